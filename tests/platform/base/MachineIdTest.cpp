/*
 * Checks generated UUIDs and the adapter list behind the machine's id. FillAdaptersInfo is given
 * made-up adapters, so its size negotiation and linked result can be compared exactly, while
 * GetAdaptersInfo runs on whatever the machine has. A counting getifaddrs placed in front of the
 * system's shows how often the interfaces are really read; the counter is shared by all tests of
 * the process.
 */
#include "platform/base/MachineId.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ifaddrs.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// The system's interface list, counted: this test binary's calls of getifaddrs come here first.
std::atomic<int> g_interfaceScans{0};

extern "C" int getifaddrs(ifaddrs** out)
{
    using Real = int (*)(ifaddrs**);
    // RTLD_NEXT finds the next definition after this one; calling getifaddrs by name here would
    // recurse without end. The lookup runs on the first call only.
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getifaddrs"));
    ++g_interfaceScans;
    return real ? real(out) : -1;
}

namespace {

TEST(MachineIdTest, UuidsAreRandomVersionFourAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        UUID uuid{};
        ASSERT_EQ(UuidCreate(&uuid), RPC_S_OK);
        // The version is the top four bits of Data3: 0x4ABC >> 12 is 4.
        EXPECT_EQ(uuid.Data3 >> 12, 4) << "version";
        // The mask keeps the top two bits, which must be 10, so first bytes from 0x80 to 0xBF
        // pass.
        EXPECT_EQ(uuid.Data4[0] & 0xC0, 0x80) << "variant";
        // The length is passed along because a UUID may contain zero bytes, which would otherwise
        // end the string early.
        seen.insert(std::string(reinterpret_cast<const char*>(&uuid), sizeof uuid));
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_NE(UuidCreate(nullptr), RPC_S_OK);
}

TEST(MachineIdTest, AdapterBufferProtocol)
{
    AdapterAddress list[2] = {{"eth0", 2, {0x00, 0x16, 0x3e, 0x01, 0x02, 0x03}},
                              {"eth1", 5, {0x52, 0x54, 0x00, 0xaa, 0xbb, 0xcc}}};
    ULONG size = 0;
    EXPECT_EQ(FillAdaptersInfo(list, 2, nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(FillAdaptersInfo(list, 0, nullptr, &size), static_cast<DWORD>(ERROR_NO_DATA));
    EXPECT_EQ(FillAdaptersInfo(list, 2, nullptr, &size), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    ASSERT_EQ(size, 2 * sizeof(IP_ADAPTER_INFO));

    std::vector<IP_ADAPTER_INFO> buffer(2);
    // One byte short of two entries: the call must refuse and write the full size back, so that a
    // caller can retry with it.
    ULONG shortSize = size - 1;
    EXPECT_EQ(FillAdaptersInfo(list, 2, buffer.data(), &shortSize), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(shortSize, size);
    ASSERT_EQ(FillAdaptersInfo(list, 2, buffer.data(), &size), static_cast<DWORD>(ERROR_SUCCESS));

    int count = 0;
    for (IP_ADAPTER_INFO* info = buffer.data(); info; info = info->Next, ++count) {
        // Stops the walk before list[count] is read out of bounds, should the Next chain be too
        // long or circular.
        ASSERT_LT(count, 2);
        EXPECT_EQ(info->Type, MIB_IF_TYPE_ETHERNET);
        EXPECT_EQ(info->AddressLength, 6u);
        EXPECT_EQ(std::memcmp(info->Address, list[count].Address, 6), 0);
        EXPECT_EQ(info->Address[6], 0) << "the rest of the address field is zero";
        EXPECT_STREQ(info->AdapterName, list[count].Name);
        EXPECT_EQ(info->Index, list[count].Index);
    }
    EXPECT_EQ(count, 2);
}

// Holds on any machine, with or without an Ethernet adapter.
TEST(MachineIdTest, SystemAdaptersFollowTheProtocol)
{
    EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ULONG size = 0;
    DWORD result = GetAdaptersInfo(nullptr, &size);
    if (result == static_cast<DWORD>(ERROR_NO_DATA)) {
        EXPECT_TRUE(ListEthernetAdapters().empty());
        return;
    }
    ASSERT_EQ(result, static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    ASSERT_GT(size, 0u);
    ASSERT_EQ(size % sizeof(IP_ADAPTER_INFO), 0u);
    std::vector<IP_ADAPTER_INFO> buffer(size / sizeof(IP_ADAPTER_INFO));
    // The size the first call gave fits: the list does not change between the two.
    ASSERT_EQ(GetAdaptersInfo(buffer.data(), &size), static_cast<DWORD>(ERROR_SUCCESS));
    for (IP_ADAPTER_INFO* info = buffer.data(); info; info = info->Next) {
        EXPECT_EQ(info->Type, MIB_IF_TYPE_ETHERNET);
        EXPECT_EQ(info->AddressLength, 6u);
        EXPECT_FALSE(std::all_of(info->Address, info->Address + 6, [](BYTE b) { return b == 0; }));
        EXPECT_STRNE(info->AdapterName, "lo");
    }
}

// Every request carrying the machine's id asks for the adapters: the system is asked once a process.
TEST(MachineIdTest, TheAdaptersAreReadOnceAProcess)
{
    ULONG size = 0;
    const DWORD first = GetAdaptersInfo(nullptr, &size);
    // Taken after a first call and compared with later, not with 1, since tests run earlier in
    // this process may have scanned already.
    const int scans = g_interfaceScans.load();
    ASSERT_GE(scans, 1) << "the adapters come from the system's interface list";
    for (int i = 0; i < 5; ++i) {
        ULONG again = 0;
        EXPECT_EQ(GetAdaptersInfo(nullptr, &again), first);
        EXPECT_EQ(again, size);
        // The extra entry keeps data() pointing at real storage even when size is 0 on a machine
        // without adapters.
        std::vector<IP_ADAPTER_INFO> buffer(size / sizeof(IP_ADAPTER_INFO) + 1);
        ULONG room = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
        GetAdaptersInfo(buffer.data(), &room);
    }
    EXPECT_EQ(g_interfaceScans.load(), scans);
}

} // namespace
