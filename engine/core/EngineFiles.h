#pragma once
// Paths relative to the program folder, whole-file reading and writing, and folder creation. Paths are GBK
// text in Windows form ('\\' separators; '/' is accepted); the platform layer maps them to the file system.

#include <cstdint>
#include <string>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

// The program folder with its trailing backslash.
std::string GetExeDir();
std::string GetExeRelativePath(const char* name);
// TRUE when a file or folder matches the path (wildcards allowed in its last component).
BOOL FileExists(const char* path);
BOOL FileExistsInExeDir(const char* name);

// The file's bytes in a new[] buffer of size + 1 with a terminating zero byte, and the size; null for an
// empty path, a file that cannot be read, no regular file or one larger than maxBytes, the bound of what the
// caller reads (logged in the error log, checked from the file's size before anything is read). The caller
// deletes the buffer.
uint8_t* ReadWholeFile(const char* path, uint32_t* size, size_t maxBytes);
// Creates or replaces the file with the bytes; TRUE when they were written.
BOOL WriteWholeFile(const char* path, const void* data, uint32_t size);
// Checks, and with create set makes, every folder of the path after its first component; a path without a
// final backslash names a folder too. FALSE when one is missing (create 0) or cannot be made (a box says so).
BOOL MakeDirectoryPath(const char* path, BOOL create);

// The extension with its dot, lower-cased ("" when there is none).
CString GetExtensionLower(const char* path);
// The file name without folder and extension.
CString GetFileTitle(const char* path);
// The file name followed by its lower-cased extension.
CString GetFileNameWithExt(const char* path);
