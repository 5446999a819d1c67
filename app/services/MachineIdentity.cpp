#include "app/services/MachineIdentity.h"

#include <cstring>
#include <vector>

#include "app/services/GuidText.h"
#include "app/services/TextHelpers.h"
#include "platform/base/CString.h"
#include "platform/base/MachineId.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"

namespace {

constexpr int ADAPTER_BUFFER_SIZE = 128;
constexpr int ID_CHARS = 31;

// The addresses of the Ethernet adapters, one after the other; the count, negative on failure.
int CollectAdapterAddresses(BYTE* buffer)
{
    ULONG size = 0;
    DWORD result = GetAdaptersInfo(nullptr, &size);
    if (result == ERROR_NO_DATA) return 0;
    if (result != ERROR_BUFFER_OVERFLOW || size == 0) return -1;
    std::vector<BYTE> storage(size);
    auto* adapters = reinterpret_cast<PIP_ADAPTER_INFO>(storage.data());
    if (GetAdaptersInfo(adapters, &size) != ERROR_SUCCESS) return -1;
    int count = 0;
    size_t offset = 0;
    for (PIP_ADAPTER_INFO p = adapters; p; p = p->Next) {
        if (p->Type != MIB_IF_TYPE_ETHERNET) continue;
        const size_t length = p->AddressLength > MAX_ADAPTER_ADDRESS_LENGTH ? MAX_ADAPTER_ADDRESS_LENGTH : p->AddressLength;
        if (offset + length > ADAPTER_BUFFER_SIZE) break;
        std::memcpy(buffer + offset, p->Address, length);
        offset += length;
        ++count;
    }
    return count;
}

} // namespace

std::string GetMachineIdentityFile() { return GetSystemFolder() + "mrqt.ini"; }

void GetMachineUniqueId(char* out)
{
    if (!out) return;
    std::memset(out, 0, MACHINE_ID_SIZE);
    BYTE buffer[ADAPTER_BUFFER_SIZE] = {};
    // The identity file is looked for only when there is no adapter: the id goes with every log-in.
    if (CollectAdapterAddresses(buffer) > 0) {
        // The id is the first digits of the addresses' hex text: only the bytes behind them are written out.
        const std::string hex = BytesToHex(buffer, (ID_CHARS + 1) / 2);
        std::memcpy(out, hex.data(), ID_CHARS);
    } else {
        GetPrivateProfileString("SYSTEM", "UniqueID", "", out, ID_CHARS + 1, GetMachineIdentityFile().c_str());
    }
    TrimBlanks(out);
    if (!out[0]) {
        NewGuidText(out);
        WritePrivateProfileString("SYSTEM", "UniqueID", out, GetMachineIdentityFile().c_str());
    }
}

std::string GetPlatformExePath()
{
    char path[MAX_PATH] = {};
    GetPrivateProfileString("SYSTEM", "ExePath", "", path, sizeof(path), GetMachineIdentityFile().c_str());
    return path;
}

std::string GetPlatformDir()
{
    // The text is GBK: only a whole-character search finds the real separator.
    const CString exe(GetPlatformExePath().c_str());
    const int slash = exe.ReverseFind('\\');
    if (slash < 0) return GetPlatformFolder();
    return std::string(exe.Left(slash + 1).GetString());
}

int GetOsVersionFlags(DWORD* flags)
{
    if (!flags) return 0;
    *flags = 0x10000000u | 0x20000u;
    return 1;
}

BOOL RandomBytes(BYTE* out, size_t n)
{
    if (!out) return FALSE;
    size_t offset = 0;
    while (offset < n) {
        UUID uuid{};
        if (UuidCreate(&uuid) != RPC_S_OK) return FALSE;
        const size_t take = n - offset < sizeof(uuid) ? n - offset : sizeof(uuid);
        std::memcpy(out + offset, &uuid, take);
        offset += take;
    }
    return TRUE;
}
