/*
 * Checks the registry calls against a store file in a temporary folder made for each test. The
 * store is chosen through the environment variable VESK_REGISTRY_FILE, which the fixture sets
 * before a test and clears afterwards, and which a test may point elsewhere halfway through.
 * Values go in and out through two small text helpers that work with byte counts including the
 * NUL. Some tests also copy, delete or edit the store file directly, to see that later calls go by
 * what is in it.
 */
#include "platform/base/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vesk-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_root = tmpl;
        UseStore(m_root / "registry.dat");
    }
    void TearDown() override
    {
        unsetenv("VESK_REGISTRY_FILE");
        fs::remove_all(m_root);
    }
    // The variable belongs to the whole process, so two of these tests cannot run at once in one
    // process. The final 1 replaces a value already set.
    void UseStore(const fs::path& file) { setenv("VESK_REGISTRY_FILE", file.c_str(), 1); }
    // The size is in bytes and may leave out the NUL, which one test does on purpose.
    static LSTATUS SetText(HKEY key, const char* name, const char* text, DWORD size)
    {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
    }
    static std::string QueryText(HKEY key, const char* name)
    {
        char buffer[260] = {};
        DWORD size = sizeof buffer, type = REG_NONE;
        // Success alone is not enough: the type has to be text and the last byte counted has to be
        // the NUL, so a value stored without one shows as "<error>".
        if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
            type != REG_SZ || size == 0 || buffer[size - 1] != '\0')
            return "<error>";
        return buffer;
    }

    fs::path m_root;
};

TEST_F(RegistryTest, CreateSetAndQueryWithSizeSemantics)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, ".zrrep", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // A null name addresses the key's unnamed value. The 9 is the eight letters of "ZrReplay" and
    // the NUL.
    ASSERT_EQ(SetText(key, nullptr, "ZrReplay", 9), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "", nullptr, &type, nullptr, &size), ERROR_SUCCESS) << "size query";
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 9u);
    BYTE small[8];
    size = sizeof small;
    // The buffer is one byte short. The call fails and puts the full size, 9, in place of the 8
    // passed in, so a caller can allocate and try again.
    EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(QueryText(key, nullptr), "ZrReplay");
    EXPECT_EQ(RegQueryValueEx(key, "Other", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // Three bytes without a NUL go in; QueryText accepts the result only because the store adds
    // one.
    ASSERT_EQ(SetText(key, "NoNul", "abc", 3), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, "nonul"), "abc") << "stored with its NUL, found without regard to case";
    // Four characters of two bytes each and the NUL make 9.
    ASSERT_EQ(SetText(key, "Text", "存盘文件", 9), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, "TEXT"), "存盘文件");

    DWORD number = 0x12345678;
    ASSERT_EQ(RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
    DWORD back = 0;
    size = sizeof back;
    EXPECT_EQ(RegQueryValueEx(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&back), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(back, number);
    // A REG_DWORD has to be exactly as long as its type, so 2 bytes are refused. The next call has
    // a full 4 bytes and is refused for its type.
    EXPECT_EQ(RegSetValueEx(key, "Bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 2), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, "Bad", 0, 3, reinterpret_cast<BYTE*>(&number), 4), ERROR_INVALID_PARAMETER);

    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, ".ZRREP", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(QueryText(again, nullptr), "ZrReplay");
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The handle was closed on the line before, and a second close reports that instead of
    // succeeding.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, NestedKeysOpenAndMissingOnesAreNotFound)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "ZrReplay\\Shell\\Open\\Command", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, nullptr, "Tapeview.exe %1", 16), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY parent = nullptr, child = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "zrreplay\\SHELL", 0, KEY_READ, &parent), ERROR_SUCCESS)
        << "parents are created with the key";
    // The path is relative to the opened key, so both opens together walk the four levels made by
    // the single create above.
    ASSERT_EQ(RegOpenKeyEx(parent, "open\\command", 0, KEY_READ, &child), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(child, ""), "Tapeview.exe %1");
    RegCloseKey(child);
    RegCloseKey(parent);

    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // key still held the closed handle from before, so this shows that a failed open sets the
    // output to null.
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "ZrReplay", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
        << "roots are apart";
}

TEST_F(RegistryTest, ValuesPersistInTheStoreFile)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\用户", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "名字", "值", 3), ERROR_SUCCESS);
    RegCloseKey(key);

    fs::copy_file(m_root / "registry.dat", m_root / "copy.dat");
    fs::remove(m_root / "registry.dat");
    // Nothing is served from memory once the file is gone: the key is missing at once.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\用户", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    UseStore(m_root / "copy.dat");
    // The copied file alone brings the key back. Case is ignored for the ASCII part of the path.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\用户", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, "名字"), "值");
    RegCloseKey(key);

    // The folder "none" does not exist, so the store file cannot be created there.
    UseStore(m_root / "none" / "registry.dat");
    EXPECT_NE(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << "a store that cannot be written is a failure, not a silent loss";
}

TEST_F(RegistryTest, ATextValueWithoutItsNulInTheStoreReadsAsMissing)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\v", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "cut", "abc", 4), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "kept", "xyz", 4), ERROR_SUCCESS);
    // The store's bytes for "abc" lose their NUL, as a damaged or hand-edited file would.
    std::string text;
    {
        std::ifstream in(m_root / "registry.dat", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The store keeps a value as hex digits at the end of its line: 61 62 63 for "abc" and 00 for
    // the NUL. The leading blank and the newline tie the match to a whole value.
    size_t at = text.find(" 61626300\n");
    ASSERT_NE(at, std::string::npos) << text;
    // The 10 characters replaced are the blank, eight hex digits and the newline; the new text has
    // two digits fewer.
    text.replace(at, 10, " 616263\n");
    std::ofstream(m_root / "registry.dat", std::ios::binary) << text;

    char buffer[16];
    DWORD size = sizeof buffer;
    // The handle was opened before the edit, yet the query goes by the edited file. The 16-byte
    // buffer is ample, so the error is not about size.
    EXPECT_EQ(RegQueryValueEx(key, "cut", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_FILE_NOT_FOUND);
    // One damaged value does not make the others in the same key unreadable.
    EXPECT_EQ(QueryText(key, "kept"), "xyz");
    RegCloseKey(key);
}

} // namespace
