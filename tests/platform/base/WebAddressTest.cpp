/*
 * Tests which strings ShellExecute passes to the web address opener, in which encoding, and how a
 * browser is looked for. The fixture installs Record as the opener, so accepted addresses land in
 * g_opened instead of a browser, and removes it afterwards. The browser test does without the
 * fixture and changes PATH and BROWSER, which belong to the whole process.
 */
#include "platform/base/Process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

std::vector<std::string> g_opened;

bool Record(const std::string& address)
{
    g_opened.push_back(address);
    // Reports success, so an address that gets this far must make ShellExecute answer above 32.
    return true;
}

class WebAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        platform::SetWebAddressOpener(&Record);
    }
    void TearDown() override { platform::SetWebAddressOpener(nullptr); }
};

TEST_F(WebAddressTest, OnlyPlainWebAddressesReachTheOpener)
{
    struct Case {
        const char* address;
        bool opened;
    };
    // The scheme may be in either case, but it has to start at the first character and be followed
    // by two slashes and something more. Blanks, quotes, backslashes, control characters and
    // incomplete multibyte characters spoil an otherwise good address.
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
        // Answers above 32 mean success. IsOpenableWebAddress must reach the same verdict without
        // opening anything, which is why the size check comes after both calls.
        const INT_PTR answer = ShellExecute(nullptr, nullptr, "iexplore", c.address, nullptr, 1);
        EXPECT_EQ(answer > 32, c.opened) << c.address;
        EXPECT_EQ(IsOpenableWebAddress(c.address), c.opened) << c.address;
        // Has to be an ASSERT, since element 0 is read next.
        ASSERT_EQ(g_opened.size(), c.opened ? 1u : 0u) << c.address;
        if (c.opened) {
            EXPECT_EQ(g_opened[0], c.address);
        } else {
            EXPECT_EQ(answer, SE_ERR_NOASSOC) << c.address;
        }
    }
    EXPECT_LE(ShellExecute(nullptr, nullptr, "iexplore", nullptr, nullptr, 1), 32);
}

TEST_F(WebAddressTest, TheAddressMayStandInTheFileAndGbkBecomesUtf8)
{
    // Without parameters the file argument is taken as the address. The GBK bytes D6 D0 are the
    // single character U+4E2D, which is E4 B8 AD in UTF-8.
    EXPECT_GT(ShellExecute(nullptr, "open", "http://example.com/\xd6\xd0", nullptr, nullptr, 1), 32);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], "http://example.com/\xe4\xb8\xad");
    // Another program is never started; its parameters never reach the opener.
    EXPECT_EQ(ShellExecute(nullptr, "open", "sh", "-c true", nullptr, 1), SE_ERR_NOASSOC);
    EXPECT_GT(ShellExecute(nullptr, "open", "http://a.com", "--x", nullptr, 1), 32);
    // Still only two entries: the refused call added nothing, and "--x" was dropped instead of
    // being joined to the address.
    EXPECT_EQ(g_opened, (std::vector<std::string>{"http://example.com/\xe4\xb8\xad", "http://a.com"}));
}

// A desktop with no browser: links open nothing, and the client can tell before it tries. A browser is one xdg-open
// would find: BROWSER, or one of the browser programs on PATH.
TEST(WebBrowserTest, ABrowserIsFoundWhereXdgOpenLooksForOne)
{
    TempFolder folder;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The pointer is kept only to tell an unset variable from an empty one. The value is copied,
    // because changing the environment may invalidate what getenv returned.
    const char* browser = std::getenv("BROWSER");
    const std::string saved = browser ? browser : "";
    unsetenv("BROWSER");
    unsetenv("VESK_URL_OPENER");
    // PATH now names only the empty temporary folder, so a browser installed on the machine cannot
    // be found.
    setenv("PATH", folder.Path().c_str(), 1);
    EXPECT_FALSE(platform::HasWebBrowser()) << "nothing on PATH";
    // No program of this name is in the folder, so setting the variable is enough for a yes.
    setenv("BROWSER", "my-browser", 1);
    EXPECT_TRUE(platform::HasWebBrowser());
    unsetenv("BROWSER");
    ASSERT_TRUE(folder.Write("firefox", "#!/bin/sh\n"));
    chmod(folder.File("firefox").c_str(), 0755);
    EXPECT_TRUE(platform::HasWebBrowser()) << "a browser on PATH";
    setenv("PATH", path.c_str(), 1);
    // Put back only if it was set before, as an empty BROWSER is not the same as none.
    if (browser) setenv("BROWSER", saved.c_str(), 1);
}

} // namespace
