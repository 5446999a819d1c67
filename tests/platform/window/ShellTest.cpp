/*
 * Checks which addresses ShellExecute passes on and how it hands them over. The fixture installs
 * Record as the opener, so an accepted address lands in g_opened and nothing is started; each test
 * then compares ShellExecute's answer with what was recorded. The last test goes without the
 * fixture: it puts the default opener back and lets it run a script named xdg-open from a
 * temporary folder.
 */
#include "platform/window/Shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

// Filled by Record through ShellExecute. It has to be emptied before a call whose effect is
// counted, or an earlier address would be taken for a new one.
std::vector<std::string> g_opened;

bool Record(const std::string& address)
{
    g_opened.push_back(address);
    return true;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        SetWebAddressOpener(&Record);
    }
    void TearDown() override { SetWebAddressOpener(nullptr); }
};

// ShellExecute returns a number dressed as a handle: above 32 means success, 32 or less is an
// error code such as SE_ERR_ACCESSDENIED.
UINT_PTR Answer(HINSTANCE h)
{
    return reinterpret_cast<UINT_PTR>(h);
}

TEST_F(ShellTest, OnlyPlainWebAddressesReachTheOpener)
{
    struct Case {
        const char* address;
        bool opened;
    };
    const Case cases[] = {
        {"http://example.com/a?b=1&c=2", true},
        {"HTTPS://example.com/#top", true},
        {"http://a/$(touch${IFS}x);b|c", true}, // harmless without a shell
        {"http://", false},
        {"https:/example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-http://example.com", false},
        {" http://example.com", false},
        {"http://example.com/a b", false},
        {"http://example.com/\"x", false},
        {"http://example.com/'x", false},
        {"http://example.com/`x`", false},
        {"http://example.com/\\x", false},
        {"http://example.com/\tx", false},
        {"http://example.com/\nx", false},
        {"http://example.com/\x7f", false},
        {"http://example.com/\xb0", false}, // a lead byte cut off at the end
        {"", false},
    };
    for (const Case& c : cases) {
        g_opened.clear();
        const UINT_PTR answer = Answer(ShellExecute(nullptr, nullptr, "iexplore", c.address, nullptr, 1));
        EXPECT_EQ(answer > 32, c.opened) << c.address;
        EXPECT_EQ(IsOpenableWebAddress(c.address), c.opened) << c.address;
        // Stops the test on a wrong count, because g_opened[0] is read next and must exist.
        ASSERT_EQ(g_opened.size(), c.opened ? 1u : 0u) << c.address;
        if (c.opened) {
            EXPECT_EQ(g_opened[0], c.address);
        } else {
            EXPECT_EQ(answer, SE_ERR_ACCESSDENIED) << c.address;
        }
    }
    EXPECT_LE(Answer(ShellExecute(nullptr, nullptr, "iexplore", nullptr, nullptr, 1)), 32u);
}

TEST_F(ShellTest, TheAddressMayStandInTheFileAndGbkBecomesUtf8)
{
    EXPECT_GT(Answer(ShellExecute(nullptr, "open", "http://example.com/\xd6\xd0", nullptr, nullptr, 1)), 32u);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], "http://example.com/\xe4\xb8\xad");
    // Another program, or a file with parameters, is never started.
    EXPECT_EQ(Answer(ShellExecute(nullptr, "open", "sh", "-c true", nullptr, 1)), SE_ERR_ACCESSDENIED);
    EXPECT_EQ(Answer(ShellExecute(nullptr, "open", "http://a.com", "--x", nullptr, 1)), SE_ERR_ACCESSDENIED);
    // Still the one address from the first call: neither refused call reached the opener.
    EXPECT_EQ(g_opened.size(), 1u);
}

// The default opener hands the address to xdg-open as one argument; a stand-in xdg-open on the PATH writes
// what it was given.
TEST(ShellXdgOpenTest, TheAddressIsOneArgumentWithoutAShell)
{
    TempFolder folder;
    const std::string script = folder.Path() + "/xdg-open";
    const std::string out = folder.Path() + "/args";
    {
        std::ofstream f(script);
        // The script writes args.tmp and then renames it, so the polling loop below can't read a
        // half-written file.
        f << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out << ".tmp'\nmv '" << out << ".tmp' '" << out << "'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    // The folder goes first so that the script is found before an installed xdg-open; the old
    // entries stay because the script needs mv.
    setenv("PATH", (folder.Path() + ":" + saved).c_str(), 1);
    SetWebAddressOpener(nullptr);
    const char* address = "http://a/$(touch${IFS}pwned);b";
    const UINT_PTR answer = Answer(ShellExecute(nullptr, nullptr, "iexplore", address, nullptr, 1));
    // Put back before the assertion, which would leave the test early.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_GT(answer, 32u);
    std::string text;
    // ShellExecute may return before the script has written, so this waits up to 500 times 10 ms,
    // 5 seconds.
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
        if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(text, std::string("1\n") + address + "\n");
    // A shell would have run the touch inside the address and left this file in the current
    // folder.
    EXPECT_NE(access("pwned", F_OK), 0);
}

} // namespace
