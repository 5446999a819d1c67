/*
 * Feeds key file texts to CZebKeyFile::Parse and checks which keys come out, then goes through
 * Load and LoadFromPlatformFolder with real paths. The packet key is required and the hall key
 * optional: a text without a hall key still parses, but a malformed one fails the whole parse.
 * Failures are also judged by their error text, which must name the source and must not repeat key
 * digits. The tests that touch the disk work in a fresh directory under /tmp and remove it at the
 * end.
 */
#include "net/ZebKeyFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/support/WatchedFifo.h"

TEST(ZebKeyFile, ReadsBothKeys)
{
    CZebKeyFile keys;
    std::string error;
    // One text mixes the accepted variations: a comment before the section, a lower-case section
    // name, CRLF and LF line ends, spaces around the equals sign and hex digits of both cases.
    ASSERT_TRUE(keys.Parse("; made at install\n[keys]\r\nPacketCipherKey = 000102030405060708090a0b0c0d0e0F\r\n"
                           "HallIpcKey=ffeeddccbbaa99887766554433221100\n",
                           "test", error))
        << error;
    ASSERT_TRUE(keys.HasPacketKey());
    EXPECT_EQ(keys.GetPacketKey()[0], 0x00);
    EXPECT_EQ(keys.GetPacketKey()[15], 0x0F);
    ASSERT_TRUE(keys.HasHallKey());
    EXPECT_EQ(keys.GetHallKey()[0], 0xFF);
}

TEST(ZebKeyFile, RefusesMissingAndMalformedKeysWithoutShowingThem)
{
    // A key is exactly 32 hex digits: 30 digits (15 bytes) and 34 digits (17 bytes) both fail. In
    // the hall key row the packet key is valid, yet it must not be kept once the parse has failed.
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"empty", ""},
        {"outside the section", "PacketCipherKey=000102030405060708090a0b0c0d0e0f\n"},
        {"too short", "[Keys]\nPacketCipherKey=000102030405060708090a0b0c0d0e\n"},
        {"not hex", "[Keys]\nPacketCipherKey=000102030405060708090a0b0c0d0eZZ\n"},
        {"hall key malformed", "[Keys]\nPacketCipherKey=000102030405060708090a0b0c0d0e0f\nHallIpcKey=12abcd\n"},
        {"34 digits", "[Keys]\nPacketCipherKey=000102030405060708090a0b0c0d0e0f10\n"},
    };
    for (const Case& c : cases) {
        CZebKeyFile keys;
        std::string error;
        EXPECT_FALSE(keys.Parse(c.text, "keys.ini", error)) << c.what;
        EXPECT_FALSE(keys.HasPacketKey()) << c.what;
        EXPECT_NE(error.find("keys.ini"), std::string::npos) << c.what;
        // This run of digits is in the middle of the packet key values above, so finding it would
        // mean the message quotes the key.
        EXPECT_EQ(error.find("0a0b0c"), std::string::npos) << c.what;
        EXPECT_EQ(error.find("12abcd"), std::string::npos) << c.what;
    }
}

TEST(ZebKeyFile, ANameHoldingANulIsNotTheSetting)
{
    // The damaged files: a NUL inside the packet key's name, and one inside the hall key's name followed by key
    // digits and a malformed value.
    auto Read = [](const char* name) {
        std::string path = std::string(VESK_FIXTURES_DIR) + "/damaged/" + name;
        FILE* f = std::fopen(path.c_str(), "rb");
        // Appending by length keeps the NUL bytes. A file that cannot be opened gives an empty
        // string, which the callers' search for a NUL then catches.
        std::string text;
        char buf[256];
        for (size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            text.append(buf, n);
        if (f) std::fclose(f);
        return text;
    };
    std::string nulName = Read("keyfile-nul-name.ini");
    ASSERT_NE(nulName.find('\0'), std::string::npos);
    CZebKeyFile keys;
    std::string error;
    EXPECT_FALSE(keys.Parse(nulName, "keys.ini", error));
    EXPECT_FALSE(keys.HasPacketKey());
    EXPECT_NE(error.find("no PacketCipherKey"), std::string::npos) << error;
    EXPECT_EQ(error.find("junk"), std::string::npos);

    std::string nulHall = Read("keyfile-nul-name-error.ini");
    ASSERT_NE(nulHall.find('\0'), std::string::npos);
    CZebKeyFile other;
    // The damaged name is not the hall key's, so its malformed value is never judged and the parse
    // succeeds on the packet key alone.
    EXPECT_TRUE(other.Parse(nulHall, "keys.ini", error)) << error;
    EXPECT_TRUE(other.HasPacketKey());
    EXPECT_FALSE(other.HasHallKey());
}

TEST(ZebKeyFile, AKeyFileThatIsNoRegularFileIsAClearErrorAndNothingWaits)
{
    char dir[] = "/tmp/vesk-keys-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pipe = std::string(dir) + "/pipe.ini";
    {
        WatchedFifo fifo(pipe);
        ASSERT_TRUE(fifo.Made());
        CZebKeyFile keys;
        std::string error;
        // Opening a FIFO for reading normally blocks until a writer comes, so Load has to look at
        // the file type before it opens anything.
        EXPECT_FALSE(keys.Load(pipe, error));
        EXPECT_EQ(error, "key file " + pipe + " is not a regular file");
        EXPECT_FALSE(keys.Load(dir, error));
        EXPECT_FALSE(fifo.WasOpened());
    }
    // rmdir removes an empty directory and nothing else, so the FIFO's scope ends before it.
    rmdir(dir);
}

TEST(ZebKeyFile, MissingFileIsAClearError)
{
    char dir[] = "/tmp/vesk-keys-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/" + CZebKeyFile::FILE_NAME;
    CZebKeyFile keys;
    std::string error;
    EXPECT_FALSE(keys.Load(path, error));
    EXPECT_NE(error.find(path), std::string::npos);

    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("[Keys]\nPacketCipherKey=000102030405060708090a0b0c0d0e0f\n", f);
    std::fclose(f);
    // The object whose Load just failed is used again: a failure does not stop a later load.
    EXPECT_TRUE(keys.Load(path, error)) << error;
    EXPECT_FALSE(keys.HasHallKey());

    // The platform folder is where the installation keeps it.
    setenv("VESK_PLATFORM_DIR", dir, 1);
    EXPECT_EQ(CZebKeyFile::GetDefaultPath(), path);
    CZebKeyFile fromFolder;
    EXPECT_TRUE(fromFolder.LoadFromPlatformFolder(error)) << error;
    unsetenv("VESK_PLATFORM_DIR");
    std::remove(path.c_str());
    rmdir(dir);
}
