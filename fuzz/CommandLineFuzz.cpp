// The command line of any bytes: NUL-separated arguments after the program become the process's command line
// (UTF-8 taken to GBK), which the hall's line reader, the replay argument and the Windows argument rules read.
// A line the reader takes gives a relaunch line that it takes again with the same fields; arguments quoted by
// QuoteArgument split back into themselves.
#include <cstring>
#include <string>
#include <vector>

#include "app/CardGameApp.h"
#include "app/GameSession.h"
#include "fuzz/FuzzInput.h"
#include "platform/base/File.h"
#include "platform/base/Process.h"

namespace {

// The application as the program has it, its replay argument forgotten between inputs.
class ArgumentApp : public CCardGameApp {
public:
    ArgumentApp() : CCardGameApp("Vesk", 8080, 5, 0) {}
    int GetChairCount() override { return 4; }
    void Forget()
    {
        m_strReplayPath.Empty();
        SetReplayMode(FALSE);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    std::vector<std::string> args = {"vesk"};
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size() && args.size() < 32;) {
        const size_t end = std::min(text.find('\0', at), text.size());
        args.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    platform::SetProcessCommandLine(static_cast<int>(args.size()), argv.data());

    // The hall's line, and the relaunch line made from it.
    CGameSession session;
    std::string strError;
    if (session.ParseCommandLine(platform::GetCommandLineArguments(), 8080, strError) == CommandLineResult::Ok) {
        const CString relaunch = session.BuildRelaunchLine();
        FUZZ_CHECK(relaunch.GetLength() <= 255);
        CGameSession again;
        FUZZ_CHECK(again.ParseCommandLine(relaunch, 8080, strError) == CommandLineResult::Ok);
        FUZZ_CHECK(again.GetUserId() == session.GetUserId() && again.GetChairNo() == session.GetChairNo() &&
                   again.GetTableNo() == session.GetTableNo() && again.GetServerPort() == session.GetServerPort() &&
                   again.GetServerHost() == session.GetServerHost() &&
                   again.GetHallWindow() == session.GetHallWindow());
        FUZZ_CHECK(!again.IsLookOn());
    } else {
        FUZZ_CHECK(!strError.empty());
    }

    // The replay argument names a file that is there, or nothing.
    static ArgumentApp app;
    app.Forget();
    app.ParseReplayArgument();
    if (!app.GetReplayPath().IsEmpty()) {
        const DWORD dwAttributes = ::GetFileAttributes(app.GetReplayPath());
        FUZZ_CHECK(dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY));
    }

    // The Windows rules: quoted arguments split back into themselves.
    std::vector<std::string> gbk = platform::SplitCommandLine(platform::GetCommandLineArguments());
    std::string line;
    for (const std::string& a : gbk)
        line += (line.empty() ? "" : " ") + platform::QuoteArgument(a);
    FUZZ_CHECK(platform::SplitCommandLine(line) == gbk);
    return 0;
}
