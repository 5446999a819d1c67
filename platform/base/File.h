#pragma once
// File calls on Windows-form paths (GBK text, '\\' separators; see Path.h for the mapping and the case-insensitive
// lookup). GetFileAttributes, CreateDirectory, DeleteFile and the Find calls leave the calling thread's last-error
// code (LastError.h) on failure as Windows would; FileOpen leaves errno.
// All functions are safe to call from any thread.

#include "platform/base/LastError.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#endif

#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18L
#endif

#ifndef INVALID_FILE_ATTRIBUTES
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#endif
#ifndef FILE_ATTRIBUTE_READONLY
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#endif
#ifndef FILE_ATTRIBUTE_DIRECTORY
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#endif
#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#endif

// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for anything else (READONLY added when the file
// cannot be written), INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD GetFileAttributes(LPCSTR path);

// Creates one folder (mode 0755 before the umask); FALSE when it exists already or its parent is missing.
// The security argument is ignored.
BOOL CreateDirectory(LPCSTR path, void* securityAttributes);
// Removes a file (never a folder).
BOOL DeleteFile(LPCSTR path);

// fopen on a Windows-form path. Modes as fopen's; 't' (text) is accepted and ignored: no line-ending translation
// takes place, so "\r\n" written reaches the file as it is. Only regular files are opened, never waiting: a
// FIFO, a folder or a device is refused (ERROR_BAD_FILE_TYPE), for reading and for writing.
FILE* FileOpen(LPCSTR path, const char* mode);

// Reads a whole file. FALSE when it cannot be opened or read, is no regular file (ERROR_BAD_FILE_TYPE, found
// without opening it, so nothing waits), or is larger than maxBytes (ERROR_FILE_TOO_LARGE, known from its size
// before anything is read); out is then empty. pFileSize, when given, receives the size seen (0 when none).
BOOL ReadAllBytes(LPCSTR path, std::vector<uint8_t>& out, size_t maxBytes, uint64_t* pFileSize = nullptr);
// Creates or replaces a file with the bytes: they go to a temporary file beside it, which is then renamed over the
// target, so a reader never sees a half-written file. FALSE on failure (the old file is then unchanged).
BOOL WriteAllBytes(LPCSTR path, const void* data, size_t size);
// The same on POSIX paths (UTF-8, no lookup), for the layer's own files.
BOOL ReadAllBytesPosix(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
                       uint64_t* pFileSize = nullptr);
// A descriptor of a regular file, opened with the open flags (O_CLOEXEC added) and never waiting; -1 with the last
// error set (ERROR_BAD_FILE_TYPE for what is no regular file). pSize, when given, receives its size.
int OpenRegularFile(const std::string& path, int flags, uint64_t* pSize);
BOOL IsRegularFilePosix(const std::string& path);
BOOL WriteAllBytesPosix(const std::string& path, const void* data, size_t size);

// Folder scans and existence tests. The pattern's last component may hold the wildcards '*' and '?', matched
// without regard to ASCII case ("*.*" matches every name, as on Windows); "." and ".." are never listed. Names are
// GBK; a name without a GBK form is skipped.
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    CHAR cFileName[MAX_PATH];
};
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

// INVALID_HANDLE_VALUE when nothing matches. The handle is released with FindClose.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data);
// FALSE when no further name matches.
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);
