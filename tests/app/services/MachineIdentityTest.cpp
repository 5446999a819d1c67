// The machine identity: the same id on every start, and the platform folder named in the identity file.

#include "app/services/MachineIdentity.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/services/TextHelpers.h"
#include "platform/base/MachineId.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"

namespace {

TEST(MachineIdentityTest, TheSameIdOnEveryCall)
{
    char first[MACHINE_ID_SIZE];
    char second[MACHINE_ID_SIZE];
    GetMachineUniqueId(first);
    GetMachineUniqueId(second);
    EXPECT_STREQ(first, second);
    EXPECT_GE(std::strlen(first), 30u);
    EXPECT_LE(std::strlen(first), 31u);
    for (const char* p = first; *p; ++p)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(*p))) << first;
    if (ListEthernetAdapters().empty()) {
        // Without adapters the id is kept in the identity file.
        char stored[32] = {};
        GetPrivateProfileString("SYSTEM", "UniqueID", "", stored, sizeof(stored), GetMachineIdentityFile().c_str());
        EXPECT_STREQ(stored, first);
    }
}

TEST(MachineIdentityTest, TheIdIsTheStartOfTheAdaptersWholeHexText)
{
    // The addresses one after the other in the 128 bytes they are collected in, all of it in hex: the id is its
    // first 31 digits.
    const std::vector<AdapterAddress> adapters = ListEthernetAdapters();
    if (adapters.empty()) GTEST_SKIP() << "no Ethernet adapter";
    BYTE whole[128] = {};
    size_t offset = 0;
    for (const AdapterAddress& a : adapters) {
        if (offset + sizeof(a.Address) > sizeof(whole)) break;
        std::memcpy(whole + offset, a.Address, sizeof(a.Address));
        offset += sizeof(a.Address);
    }
    char id[MACHINE_ID_SIZE];
    GetMachineUniqueId(id);
    EXPECT_EQ(std::string(id), BytesToHex(whole, sizeof(whole)).substr(0, 31));
}

TEST(MachineIdentityTest, ThePlatformFolderIsTheFolderOfExePath)
{
    const std::string file = GetMachineIdentityFile();
    WritePrivateProfileString("SYSTEM", "ExePath", nullptr, file.c_str());
    EXPECT_EQ(GetPlatformDir(), GetPlatformFolder());
    WritePrivateProfileString("SYSTEM", "ExePath", "\\opt\\平台\\hall.exe", file.c_str());
    EXPECT_EQ(GetPlatformDir(), "\\opt\\平台\\");
    EXPECT_EQ(GetPlatformExePath(), "\\opt\\平台\\hall.exe");
    WritePrivateProfileString("SYSTEM", "ExePath", nullptr, file.c_str());
}

} // namespace
