// replay-fixture OUT [--variant a|b] [--seed N] [--think-ms MS]: plays one whole game of computer players on the
// stand-in server in this process and writes the replay a recorder of the room kind makes of chair 0's view.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/File.h"
#include "tools/replay/BotGameReplay.h"

int main(int argc, char** argv)
{
    const char* pszOut = nullptr;
    ReplayVariant variant = ReplayVariant::A;
    uint64_t nSeed = 26;
    uint32_t nThink = 40;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--variant") == 0 && i + 1 < argc) {
            variant = std::strcmp(argv[++i], "b") == 0 ? ReplayVariant::B : ReplayVariant::A;
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            nSeed = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--think-ms") == 0 && i + 1 < argc) {
            nThink = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            pszOut = argv[i];
        }
    }
    if (!pszOut) {
        std::fprintf(stderr, "usage: replay-fixture OUT [--variant a|b] [--seed N] [--think-ms MS]\n");
        return 2;
    }
    std::string strError;
    const std::vector<RecordedNotification> game = RecordBotGame(nSeed, nThink, 0, strError);
    if (game.empty()) {
        std::fprintf(stderr, "replay-fixture: %s\n", strError.c_str());
        return 1;
    }
    const std::vector<uint8_t> file = WriteBotGameReplay(variant, game, 0);
    if (file.empty() || !WriteAllBytesPosix(pszOut, file.data(), file.size())) {
        std::fprintf(stderr, "replay-fixture: %s cannot be written\n", pszOut);
        return 1;
    }
    std::printf("%s: %zu notifications, %zu bytes\n", pszOut, game.size(), file.size());
    return 0;
}
