#pragma once
// Machine identity sources: new UUIDs and the hardware addresses of the network adapters.
// Both calls are safe from any thread.

#include "platform/base/LastError.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16 && offsetof(GUID, Data4) == 8);
using UUID = GUID;

using RPC_STATUS = LONG;
constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_UUID_NO_ADDRESS = 1739;
constexpr RPC_STATUS RPC_S_UUID_LOCAL_ONLY = 1824;

// A new random (version 4) UUID from the system's random source. Data1..Data3 hold the first eight bytes read
// big-endian, so the usual text form of the GUID is the UUID's. RPC_S_UUID_NO_ADDRESS only for a null argument.
RPC_STATUS UuidCreate(UUID* uuid);

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_NO_DATA
#define ERROR_NO_DATA 232L
#endif

constexpr size_t MAX_ADAPTER_NAME_LENGTH = 256;
constexpr size_t MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr size_t MAX_ADAPTER_ADDRESS_LENGTH = 8;
constexpr UINT MIB_IF_TYPE_ETHERNET = 6;

// One adapter; the records form a list through Next inside the caller's buffer. In memory only.
struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

// The Ethernet adapters of the machine (Type MIB_IF_TYPE_ETHERNET): network devices backed by hardware with a
// 6-byte, non-zero link address, in interface order. Loopback, tunnels and virtual devices (bridges, veth pairs,
// which come and go) are not adapters, so the list stays the same from start to start.
// With a null buffer or *size too small: ERROR_BUFFER_OVERFLOW and *size = the bytes needed. ERROR_NO_DATA when
// there is no adapter; ERROR_INVALID_PARAMETER when size is null. The list is read once a process, at the first
// call, so the size the first call of the pair gives always fits the second.
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO adapters, ULONG* size);

// One Ethernet adapter as the system lists it.
struct AdapterAddress {
    char Name[MAX_ADAPTER_NAME_LENGTH];
    DWORD Index;
    BYTE Address[6];
};
std::vector<AdapterAddress> ListEthernetAdapters();
// The buffer protocol of GetAdaptersInfo over a given list.
DWORD FillAdaptersInfo(const AdapterAddress* list, size_t count, PIP_ADAPTER_INFO adapters, ULONG* size);
