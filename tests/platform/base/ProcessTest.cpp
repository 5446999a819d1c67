// Processes and command lines: the Windows splitting rules both ways, a started program's handle and exit code,
// and web addresses handed to the desktop's opener as one argument.

#include "platform/base/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(CommandLineSplitTest, WindowsRulesAndTheirInverse)
{
    // Backslashes are special only in front of a quote: a\\"b c" gives a\b c, the quote opening a
    // quoted part, and a\"b gives a"b, while \opt\vesk\vesk keeps its backslashes.
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"30|h|0|77|1|1001|2|3|0|0|攻守 大战\"", {"30|h|0|77|1|1001|2|3|0|0|攻守 大战"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\"b", {"a\"b"}},
        {"\\opt\\vesk\\vesk x", {"\\opt\\vesk\\vesk", "x"}},
        {"\"\"", {""}},
        {"  ", {}},
        // A double-byte character whose trail byte is a backslash stays whole.
        {"\"\x95\\\" x", {"\x95\\", "x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << c.line;
        std::string joined;
        for (const std::string& a : c.args)
            joined += (joined.empty() ? "" : " ") + platform::QuoteArgument(a);
        // The joined line need not equal the original, as runs of spaces shrink to one; only
        // splitting it must give the same arguments again.
        EXPECT_EQ(platform::SplitCommandLine(joined), c.args) << joined;
    }
}

TEST(ProcessTest, AStartedProgramsHandleIsSignalledWithItsExitCode)
{
    STARTUPINFO si{sizeof(si), 0, 0};
    PROCESS_INFORMATION pi{};
    // With no program name given, the program is taken from the command line; the quotes keep exit
    // 7 together as the one script argument of sh -c.
    ASSERT_TRUE(CreateProcess(nullptr, "sh -c \"exit 7\"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_NE(pi.dwProcessId, 0u);
    // The wait comes before the exit code is read, because a program still running reports
    // STILL_ACTIVE instead of its own code.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
    DWORD dwCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &dwCode));
    EXPECT_EQ(dwCode, 7u);
    CloseHandle(pi.hProcess);
    // One that does not end by itself is ended.
    ASSERT_TRUE(CreateProcess(nullptr, "sleep 30", nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &dwCode));
    EXPECT_EQ(dwCode, STILL_ACTIVE);
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 1));
    // Five seconds is well below the thirty of the sleep, so a signalled handle here means the
    // program was ended and did not finish by itself.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    EXPECT_FALSE(CreateProcess("\\no\\such\\program", "x", nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
}

TEST(ShellExecuteTest, OnlyWebAddressesReachTheOpenerAsOneArgument)
{
    TempFolder folder;
    const std::string out = folder.File("opened.txt");
    // Each argument is written in brackets on a line of its own, so an address split in two would
    // show as two lines. Appending keeps the first call's line when the second call runs.
    ASSERT_TRUE(folder.Write("opener.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >> '" + out + "'\n"));
    chmod(folder.File("opener.sh").c_str(), 0755);
    setenv("VESK_URL_OPENER", folder.File("opener.sh").c_str(), 1);
    // The address may come as the parameter of a named browser, as here, or as the file itself, as
    // in the next call. Its ; and $(x) would be acted on by a shell and must arrive unchanged. A
    // result above 32 means success.
    EXPECT_GT(ShellExecute(nullptr, nullptr, "iexplore", "https://example.org/a%20b;$(x)", nullptr, 1), 32);
    EXPECT_GT(ShellExecute(nullptr, "open", "HTTP://127.0.0.1/x?a=1&b=2", nullptr, nullptr, 1), 32);
    for (const char* bad : {"file:///etc/passwd", "/bin/sh", "javascript:alert(1)", "http://a\nb", "http://a b", ""})
        EXPECT_EQ(ShellExecute(nullptr, "open", bad, nullptr, nullptr, 1), SE_ERR_NOASSOC) << bad;
    std::string text;
    // ShellExecute may return before the opener has written its line, so the file is read again
    // every 10 ms, for about two seconds at most, until both lines are there.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(out);
        text.assign(std::istreambuf_iterator<char>(in), {});
        if (std::count(text.begin(), text.end(), '\n') >= 2) break;
        Sleep(10);
    }
    unsetenv("VESK_URL_OPENER");
    EXPECT_NE(text.find("[https://example.org/a%20b;$(x)]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[HTTP://127.0.0.1/x?a=1&b=2]\n"), std::string::npos) << text;
}

} // namespace
