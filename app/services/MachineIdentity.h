#pragma once
// The machine identity that request bodies carry, and the platform folder named in the machine-identity file
// ("mrqt.ini" in the system folder: [SYSTEM] "UniqueID" and "ExePath"). The identity is never logged.

#include <string>

#include "platform/base/Types.h"

constexpr int MACHINE_ID_SIZE = 32;

// The system folder's "mrqt.ini".
std::string GetMachineIdentityFile();
// The hex text of the Ethernet adapters' addresses (31 characters), else the stored "UniqueID", else a new one
// that is then stored. out receives MACHINE_ID_SIZE bytes, NUL-terminated and zero-filled.
void GetMachineUniqueId(char* out);
// [SYSTEM] "ExePath": the platform's executable; empty when not set.
std::string GetPlatformExePath();
// The folder of "ExePath" with its trailing backslash; the layer's platform folder when "ExePath" is not set.
std::string GetPlatformDir();
// Always the flags of an NT-family system of major version 7 or above, workstation: 1.
int GetOsVersionFlags(DWORD* flags);
// n bytes from successive new UUIDs; FALSE when the system gives only local UUIDs.
BOOL RandomBytes(BYTE* out, size_t n);
