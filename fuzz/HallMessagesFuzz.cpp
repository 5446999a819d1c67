// The hall's copy-data messages as the frame window receives them, from the hall's own window: start-up data of
// both forms, lookers joining, players leaving, records to show, sign replies and kinds the client does not take,
// each payload enciphered with the hall key as the hall sends it (or sent as it stands, any length), on a fresh
// application, frame and table for each input.
//
// Input: one byte of set-up (bit 0 a tournament client, bit 1 the own player looks on, bit 2 the frame has lost its
// connection), then messages of one byte of kind (its bit 7: not enciphered), two of length and the payload.
#include <cstring>
#include <vector>

#include "app/GameFrameWnd.h"
#include "app/services/HallLinkRecords.h"
#include "app/services/LogFile.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTable.h"
#include "net/HallIpcCipher.h"
#include "platform/window/Window.h"

namespace {

constexpr BYTE HALL_KEY[16] = {0x91, 0x2f, 0x44, 0xd0, 0x6a, 0x13, 0xbe, 0x78,
                               0x05, 0xc9, 0x3e, 0xa7, 0x62, 0x1d, 0xf4, 0x8b};
// The hall window's number as the start-up command line gives it, which a leaving player's message must name.
constexpr DWORD HALL_WINDOW_ID = 0x5151;
constexpr DWORD KINDS[] = {HALL_DATA_STARTUP, HALL_DATA_LOOKER_JOIN, HALL_DATA_PLAYER_LEFT, HALL_DATA_SHOW_USER,
                           HALL_DATA_IGNORED, HALL_DATA_SIGN_REPLY,  HALL_DATA_STATE,       99};

// A window of this process stands for the hall's: what comes from it passes the sender check.
HWND HallWindow()
{
    static HWND hWnd = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "VeskFuzzHall";
        RegisterClass(&wc);
        return CreateWindowEx(0, "VeskFuzzHall", "hall", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }();
    return hWnd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The daily log's lines are made and cut as ever, but not written: the file would be one in the engine's
    // program folder that the run removes unread, opened, appended to and closed again for every line of every
    // start-up (a tenth of an input's time).
    static const bool s_bLogUnwritten = (ZebLogInit(nullptr, ZEBLOG_CRLF), true);
    (void)s_bLogUnwritten;
    FuzzInput in(data, size);
    const uint8_t setup = in.Byte();
    const HWND hHall = HallWindow();
    FuzzTable table([&](viewbench::TestApp& app) {
        app.bMatch = (setup & 1) != 0;
        app.SetOwn(0, 1000, (setup & 2) != 0);
        app.Session().Data().cmd.dwHallWindow = HALL_WINDOW_ID;
        app.GetHallLink().SetHallWindow(hHall);
        app.GetHallLink().SetKey(HALL_KEY);
    });
    viewbench::TestApp& app = table.App();
    CGameFrameWnd frame;
    frame.SetConnected((setup & 4) == 0);
    CHallIpcCipher cipher;
    cipher.SetKey(HALL_KEY);
    for (int n = 0; n < 16 && in.Left(); ++n) {
        const uint8_t kind = in.Byte();
        size_t nLength = 0;
        const uint8_t* pPayload = in.Take(in.Word(), &nLength);
        std::vector<BYTE> sent(pPayload, pPayload + nLength);
        if (!(kind & 0x80)) {
            sent.resize(CHallIpcCipher::GetEncipheredLength(static_cast<DWORD>(nLength)), 0);
            if (!sent.empty()) FUZZ_CHECK(cipher.Encipher(static_cast<DWORD>(sent.size()), sent.data(), sent.data()));
        }
        COPYDATASTRUCT cds{KINDS[(kind & 0x7F) % (sizeof(KINDS) / sizeof(KINDS[0]))], static_cast<DWORD>(sent.size()),
                           sent.empty() ? nullptr : sent.data()};
        // The sign reply goes to the communication thread's wait dialog, the rest to the frame.
        if (cds.dwData == HALL_DATA_SIGN_REPLY)
            app.OnHallSignReply(&cds);
        else
            frame.OnCopyData(nullptr, &cds);
        table.Step(20);
    }
    // Whatever the hall sent, the names the session keeps end inside their fields.
    CGameSession& session = app.Session();
    for (int nChair = 0; nChair < SESSION_CHAIRS; ++nChair) {
        const PlayerRecord* p = session.ChairSlot(nChair);
        FUZZ_CHECK(p && strnlen(p->szName, PLAYER_NAME_SIZE) < PLAYER_NAME_SIZE);
    }
    table.Step(100);
    return 0;
}
