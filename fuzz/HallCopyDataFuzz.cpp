// The stand-in hall's copy-data handler over any payload: the first byte picks the kind (the state reports, the
// text message enciphered with the hall key, or another), the rest is the payload. The event it records holds the
// payload as it came, and a report or a text only when the payload is one whole.
#include <cstring>

#include "app/services/HallLinkRecords.h"
#include "fuzz/FuzzInput.h"
#include "net/HallIpcCipher.h"
#include "peers/hall/StandInHall.h"
#include "platform/window/Message.h"

namespace {

constexpr BYTE KEY[16] = {'H', 'a', 'l', 'l', 'F', 'u', 'z', 'z', '-', '1', '2', '3', '4', '5', '6', '7'};
constexpr DWORD KINDS[] = {HALL_DATA_STATE, HALL_DATA_STATE_LOST, HALL_DATA_TEXT, 0, 1, 7, 0xFFFFFFFF};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StandInHall* s_pHall = [] {
        auto* hall = new StandInHall();
        hall->UseHallKey(KEY);
        return hall;
    }();
    FuzzInput in(data, size);
    const DWORD dwKind = KINDS[in.Byte() % (sizeof(KINDS) / sizeof(KINDS[0]))];
    const bool bEncipher = (in.Byte() & 1) != 0;
    size_t n = 0;
    const uint8_t* pRest = in.Rest(&n);
    std::vector<BYTE> payload(pRest, pRest + n);
    // A text message enciphered as the client seals it, so that the handler's deciphering is reached.
    if (bEncipher && dwKind == HALL_DATA_TEXT && !payload.empty()) {
        CHallIpcCipher cipher;
        cipher.SetKey(KEY);
        payload.resize(CHallIpcCipher::GetEncipheredLength(static_cast<DWORD>(payload.size())));
        FUZZ_CHECK(cipher.Encipher(static_cast<DWORD>(n), payload.data(), payload.data()));
    }
    COPYDATASTRUCT cds{};
    cds.dwData = dwKind;
    cds.cbData = static_cast<DWORD>(payload.size());
    cds.lpData = payload.empty() ? nullptr : payload.data();
    s_pHall->ClearEvents();
    FUZZ_CHECK(s_pHall->HandleMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) == TRUE);
    const std::vector<HallEvent> events = s_pHall->GetEvents();
    FUZZ_CHECK(events.size() == 1);
    const HallEvent& e = events[0];
    FUZZ_CHECK(e.dwData == dwKind && e.payload == payload);
    if (e.eKind == HallEvent::StateReport) FUZZ_CHECK(payload.size() == sizeof(HallStateReport));
    if (e.eKind == HallEvent::TextMessage) FUZZ_CHECK(payload.size() == sizeof(HallTextMessage));
    FUZZ_CHECK(e.eKind == HallEvent::StateReport || e.eKind == HallEvent::TextMessage || e.eKind == HallEvent::Other);
    // Without its record the message is refused.
    FUZZ_CHECK(s_pHall->HandleMessage(WM_COPYDATA, 0, 0) == FALSE);
    return 0;
}
