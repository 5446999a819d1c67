// Replay playback beyond the container: a file that the reader takes (its magic and name set, its body compressed
// here from the input) is loaded by the panel of its variant into the view tests' table, which takes the table
// and player blocks into the session and the recording player as the client's own; then it plays a few records
// and seeks. The client's own chair is one of a table's, every name ends inside its field, and every record fed
// is one of the file's.
//
// Input: one byte (bit 0 the tournament variant B), then the header's bytes after the name, then the body.
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

#include "fuzz/FuzzInput.h"
#include "tests/replay/ReplayBench.h"

namespace {

replaybench::ReplayScene& Scene(bool bMatch)
{
    // Gone at the end of the run, fonts and all, so that the leak checker sees nothing left behind.
    static std::unique_ptr<replaybench::ReplayScene> s_pNormal, s_pMatch;
    std::unique_ptr<replaybench::ReplayScene>& p = bMatch ? s_pMatch : s_pNormal;
    if (!p) p = std::make_unique<replaybench::ReplayScene>(false, bMatch);
    return *p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20) return 0;
    FuzzInput in(data, size);
    const bool bMatch = (in.Byte() & 1) != 0;
    const ReplayVariant variant = bMatch ? ReplayVariant::B : ReplayVariant::A;
    const ReplayLayout& l = LayoutOf(variant);
    std::vector<uint8_t> header(l.nHeaderSize, 0);
    const uint32_t nAfterName = l.nNameOffset + l.nNameSize;
    size_t n = 0;
    const uint8_t* pHead = in.Take(l.nHeaderSize - nAfterName, &n);
    std::memcpy(header.data() + nAfterName, pHead, n);
    std::memcpy(header.data(), REPLAY_MAGIC, REPLAY_MAGIC_LENGTH);
    std::memcpy(header.data() + l.nNameOffset, "Vesk", 4);
    const uint8_t* pBody = in.Rest(&n);
    const uint32_t nBody = static_cast<uint32_t>(n);
    std::memcpy(header.data() + l.nBodyLengthOffset, &nBody, 4);
    uLongf nPacked = compressBound(n);
    std::vector<uint8_t> file(header);
    file.resize(l.nHeaderSize + nPacked);
    if (compress(file.data() + l.nHeaderSize, &nPacked, pBody, n) != Z_OK) return 0;
    file.resize(l.nHeaderSize + nPacked);

    replaybench::ReplayScene& s = Scene(bMatch);
    CReplayPanel* p = s.Panel();
    FUZZ_CHECK(p != nullptr);
    s.bench.App().handler.notified.clear();
    s.bench.Root()->boxes.clear();
    if (!p->Load(file.data(), static_cast<uint32_t>(file.size()))) {
        FUZZ_CHECK(p->GetImage().IsEmpty());
        return 0;
    }
    CGameSession& session = s.bench.App().GetSession();
    FUZZ_CHECK(session.GetChairNo() >= 0 && session.GetChairNo() < REPLAY_MAX_CHAIRS);
    FUZZ_CHECK(session.GetUserId() == p->GetImage().GetUserId());
    for (int i = 0; i < REPLAY_MAX_CHAIRS; ++i)
        if (const PlayerRecord* r = session.ChairSlot(i)) {
            FUZZ_CHECK(strnlen(r->szName, sizeof r->szName) < sizeof r->szName);
            FUZZ_CHECK(strnlen(r->szTag, sizeof r->szTag) < sizeof r->szTag);
        }
    for (const MatchPlayerRecord& r : session.Data().matchPlayers)
        FUZZ_CHECK(strnlen(r.szName, sizeof r.szName) < sizeof r.szName);
    p->Reset();
    p->OnNextStep();
    p->OnNextStep();
    p->SeekToTime(p->GetImage().GetLastRecordTime() / 2);
    const uint32_t nRecords = p->GetImage().GetRecordCount();
    FUZZ_CHECK(s.bench.App().handler.notified.size() <= 4 * static_cast<size_t>(nRecords) + 4);
    for (const auto& fed : s.bench.App().handler.notified) {
        bool bFound = false;
        for (uint32_t i = 0; i < nRecords && !bFound; ++i) {
            const ReplayRecordView r = p->GetImage().GetRecord(i);
            bFound = r.dwId == fed.first && r.nLength == fed.second.size() &&
                     (r.nLength == 0 || std::memcmp(r.pPayload, fed.second.data(), r.nLength) == 0);
        }
        FUZZ_CHECK(bFound);
    }
    return 0;
}
