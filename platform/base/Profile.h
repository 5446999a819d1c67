#pragma once
// Ini profile calls with the Windows semantics the game relies on.
//
// - The file is named in Windows form (Path.h). Its text is GBK bytes; lines end in CRLF or LF.
// - Section and key names match without regard to ASCII case (a double-byte character is compared whole, so its
//   trail byte is never folded); the blanks around names and values are ignored; a value enclosed in a pair of
//   double or single quotes loses them. Lines starting with ';' are comments.
// - A missing file, section or key reads as the default.
// - A write changes or adds one line and keeps every other line of the file, in order, comments included; a new
//   file is created (its folder must exist). The file keeps its line ending (CRLF for a new file) and is replaced
//   atomically.
// - A file once read is kept parsed and read again when it has changed: its stamp (FileStamp.h) is taken at every
//   call, and a read just after a change is not kept. A write here drops what was kept of the file.
// All calls take one process-wide lock, so writers on any thread never lose each other's lines (the settings are
// read on the communication thread as on the main one).

#include "platform/base/Types.h"

#include <span>
#include <string>

// The value as a decimal integer with an optional sign, read up to the first other character (0 when there is no
// digit). The default when the key is missing or its value is empty. Values beyond 32 bits saturate.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Copies the value (or the default; null means "") into out: at most size - 1 bytes, never splitting a double-byte
// character, always NUL-terminated when size > 0. Returns the bytes copied without the NUL. A null section or key
// (the Windows listing forms) is not supported: out is emptied and 0 returned.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size, LPCSTR fileName);

// One value of a profile as a read finds it: ReadPrivateProfile looks the file up and takes its stamp once for all
// the reads it is given, each then giving what the single calls above give for it at that moment.
struct ProfileRead {
    LPCSTR section = nullptr;
    LPCSTR key = nullptr;
    // What the file holds for the key (up to a NUL), when found.
    std::string value;
    bool found = false;

    // As GetPrivateProfileInt reads the value.
    UINT Int(INT defaultValue) const;
    // As GetPrivateProfileString copies the value, or the default when not found.
    DWORD Copy(LPCSTR defaultValue, LPSTR out, DWORD size) const;
};
void ReadPrivateProfile(std::span<ProfileRead> reads, LPCSTR fileName);

// Sets key = value in the section, adding the section at the end and the key after the section's last entry when
// missing. A null value deletes the key; a null key deletes the section with all its lines. FALSE when the section
// is null or the file cannot be written.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
