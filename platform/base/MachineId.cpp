/*
 * Makes random UUIDs and reports the machine's Ethernet adapters as Windows-shaped records. For
 * the adapters, ListEthernetAdapters scans the system's interfaces into plain records,
 * GetAdaptersInfo keeps the first scan for the life of the process, and FillAdaptersInfo copies it
 * into the caller's buffer. A caller usually asks twice, first for the size and then for the
 * records.
 */
#include "platform/base/MachineId.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <uuid/uuid.h>

RPC_STATUS UuidCreate(UUID* uuid)
{
    if (!uuid) return RPC_S_UUID_NO_ADDRESS;
    uuid_t bytes;
    uuid_generate_random(bytes);
    // Built by shifts so the result doesn't depend on the machine's byte order: bytes 12 34 56 78
    // give 0x12345678, where a plain copy on a little-endian machine would give 0x78563412.
    uuid->Data1 = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
                  (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
    uuid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    uuid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(uuid->Data4, bytes + 8, 8);
    return RPC_S_OK;
}

DWORD FillAdaptersInfo(const AdapterAddress* list, size_t count, PIP_ADAPTER_INFO adapters, ULONG* size)
{
    if (!size) return ERROR_INVALID_PARAMETER;
    if (count == 0) return ERROR_NO_DATA;
    const size_t needed = count * sizeof(IP_ADAPTER_INFO);
    // With 8-byte pointers a record takes 424 bytes, so two adapters need 848; a smaller buffer
    // gets no partial list.
    if (!adapters || *size < needed) {
        *size = static_cast<ULONG>(needed);
        return ERROR_BUFFER_OVERFLOW;
    }
    for (size_t i = 0; i < count; ++i) {
        IP_ADAPTER_INFO& info = adapters[i];
        // The zeroing also ends both strings, since the copies below leave out the terminator.
        // Description is the shorter field and cuts a name at 131 characters.
        std::memset(&info, 0, sizeof info);
        info.Next = i + 1 < count ? &adapters[i + 1] : nullptr;
        info.ComboIndex = list[i].Index;
        info.Index = list[i].Index;
        size_t nameLength = strnlen(list[i].Name, sizeof list[i].Name - 1);
        std::memcpy(info.AdapterName, list[i].Name, std::min(nameLength, sizeof info.AdapterName - 1));
        std::memcpy(info.Description, list[i].Name, std::min(nameLength, sizeof info.Description - 1));
        info.AddressLength = 6;
        std::memcpy(info.Address, list[i].Address, 6);
        info.Type = MIB_IF_TYPE_ETHERNET;
    }
    *size = static_cast<ULONG>(needed);
    return ERROR_SUCCESS;
}

std::vector<AdapterAddress> ListEthernetAdapters()
{
    std::vector<AdapterAddress> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return list;
    for (ifaddrs* it = all; it; it = it->ifa_next) {
        // An interface appears once per address family, and its ifa_addr can be null; the
        // AF_PACKET entry is the one that carries the link address.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || !it->ifa_name) continue;
        if (it->ifa_flags & IFF_LOOPBACK) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6) continue;
        if (std::all_of(link->sll_addr, link->sll_addr + 6, [](unsigned char b) { return b == 0; })) continue;
        size_t nameLength = std::strlen(it->ifa_name);
        if (nameLength >= sizeof AdapterAddress::Name) continue;
        // Only devices with hardware behind them: virtual ones appear and vanish with containers and bridges.
        std::string device = std::string("/sys/class/net/") + it->ifa_name + "/device";
        if (access(device.c_str(), F_OK) != 0) continue;
        AdapterAddress adapter{};
        std::memcpy(adapter.Name, it->ifa_name, nameLength);
        adapter.Index = static_cast<DWORD>(link->sll_ifindex);
        std::memcpy(adapter.Address, link->sll_addr, 6);
        bool seen =
            std::any_of(list.begin(), list.end(), [&](const AdapterAddress& a) { return a.Index == adapter.Index; });
        if (!seen) list.push_back(adapter);
    }
    freeifaddrs(all);
    // Sorted by index so that the order doesn't depend on how the system listed the interfaces.
    std::sort(list.begin(), list.end(),
              [](const AdapterAddress& a, const AdapterAddress& b) { return a.Index < b.Index; });
    return list;
}

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO adapters, ULONG* size)
{
    if (!size) return ERROR_INVALID_PARAMETER;
    // Read at the first call: every request that carries the machine's id asks again, and the scan of the
    // system's interfaces (a file look-up for each) costs more than the rest of such a request.
    static const std::vector<AdapterAddress> list = ListEthernetAdapters();
    // An empty list, also the result of a failed scan, ends as ERROR_NO_DATA before its data
    // pointer is used.
    return FillAdaptersInfo(list.data(), list.size(), adapters, size);
}
