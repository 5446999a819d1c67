#pragma once
// Windows-form paths and the program's folders.
//
// The game's code builds paths as GBK text with '\\' separators ("skins\\frame.kwr", "%susers\\%d.dat") and joins
// them to folders it takes from GetModuleFileName and GetSystemDirectory. Those calls therefore answer in Windows
// form: the POSIX path with every '/' turned into '\\' and its UTF-8 turned into GBK, so that "/opt/vesk/vesk"
// reads "\\opt\\vesk\\vesk" and cutting after the last backslash gives the folder. Every file call of the layer
// maps the text back to POSIX before it reaches the file system:
//   - '\\' and '/' both become '/'; a double-byte GBK character (lead 0x81..0xFE and the non-NUL byte after it) is
//     copied whole, so a trail byte 0x5C is not a separator;
//   - the GBK text becomes UTF-8; text that is not valid GBK fails the call;
//   - each component that does not exist under its exact name is looked up without regard to ASCII case in its
//     folder; from the first component that has no match on, the mapped names are used as they are (so creating
//     "Replays\\new.zrrep" lands in an existing "replays/").
//
// Folders (each an environment setting for tests, else a default):
//   program folder   VESK_PROGRAM_DIR, else the folder of the running executable;
//   system folder    VESK_SYSTEM_DIR, else $XDG_DATA_HOME/vesk/system (the Windows system folder's stand-in,
//                    where the machine identity file lives);
//   platform folder  VESK_PLATFORM_DIR, else $XDG_DATA_HOME/vesk/platform (where the hall keeps its files).
// The system and platform folders are created when asked for, since a writer expects them to exist.
// All functions are safe to call from any thread.

#include "platform/base/Types.h"

#include <string>
#include <string_view>

// As the window layer declares it.
struct HINSTANCE__;
using HMODULE = HINSTANCE__*;

// The Windows form of the running executable: program folder + the executable's file name. Only module NULL is
// known. Returns the length written without the NUL; when the buffer is too small, the path is cut to size - 1
// and size is returned (as Windows does). 0 on failure.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

// The Windows form of the system folder, without a trailing backslash. Returns the length written without the
// NUL, or the size needed including the NUL when the buffer is too small; 0 on failure.
UINT GetSystemDirectory(LPSTR buffer, UINT size);

// Folders in Windows form with a trailing backslash; empty on failure.
std::string GetProgramFolder();
std::string GetSystemFolder();
std::string GetPlatformFolder();

// Windows form -> POSIX without looking at the file system. false when the text is not valid GBK.
bool MapPath(std::string_view windowsPath, std::string& posixPath);
// Windows form -> POSIX with the case-insensitive lookup above. false when the text is not valid GBK. pbMissing,
// when given, tells that a name on the way was found in no form (nothing is at the path then).
bool ResolvePath(std::string_view windowsPath, std::string& posixPath, bool* pbMissing = nullptr);
// POSIX -> Windows form ('/' -> '\\', UTF-8 -> GBK). false when a name has no GBK form.
bool ToWindowsPath(std::string_view posixPath, std::string& windowsPath);

// POSIX forms of the folders, for code that talks to the file system directly; empty on failure.
std::string GetProgramFolderPosix();
std::string GetSystemFolderPosix();
std::string GetPlatformFolderPosix();
// The folder for the layer's own data (the registry store): $XDG_DATA_HOME/vesk, created when asked for.
std::string GetUserDataFolderPosix();
