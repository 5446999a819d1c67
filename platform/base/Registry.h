#pragma once
// The registry calls the game makes, over a small store of our own: one file (VESK_REGISTRY_FILE, else
// registry.dat in the layer's user data folder, Path.h), read at every call and replaced atomically at every change.
// Key paths are GBK text with '\\' separators; key and value names match without regard to ASCII case. Only REG_SZ
// and REG_DWORD values are kept. A null or empty value name is the key's default value.
// All calls are safe from any thread (one process-wide lock).

#include "platform/base/LastError.h"
#include "platform/base/Types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u));

#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

// Accepted and not checked: the store has no access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens the sub key (and its missing parents), creating it when missing. disposition (optional) receives
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. The class and security arguments are ignored.
LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                       void* securityAttributes, PHKEY result, LPDWORD disposition);
// ERROR_FILE_NOT_FOUND when the sub key does not exist. A null or empty sub key opens the key itself again.
LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCloseKey(HKEY key);

// REG_SZ data is kept with exactly one terminating NUL (added when the caller's bytes lack it); REG_DWORD data must
// be 4 bytes. Other types give ERROR_INVALID_PARAMETER.
LSTATUS RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
// type and data are optional. With data null, *dataSize receives the size needed. When *dataSize is too small the
// answer is ERROR_MORE_DATA and *dataSize the size needed (nothing is copied). ERROR_FILE_NOT_FOUND when the value
// (or the key) does not exist.
LSTATUS RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
