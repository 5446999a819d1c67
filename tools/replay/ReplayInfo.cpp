/*
 * Loads a replay through CReplayImage and prints its contents as text lines. Once the load
 * succeeds, the header, table block, player blocks, records and snapshot are described in that
 * order. Some values come from the image's accessors, others are read straight from the blocks by
 * byte offset, with separate offsets for each variant. A failed load leaves a single error line
 * and returns 1.
 */
#include "tools/replay/ReplayInfo.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/services/PlayerRecord.h"
#include "platform/base/CodePage.h"
#include "replay/format/CReplayImage.h"

namespace {

void Line(std::string& out, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* pszFormat, ...)
{
    // Output past 511 characters is cut off; the newline is added afterwards, so a cut line still
    // ends properly.
    char sz[512];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(sz, sizeof sz, pszFormat, args);
    va_end(args);
    out += sz;
    out += '\n';
}

// A text field as UTF-8 for the terminal, read no further than its field.
std::string Text(const void* pField, size_t nSize)
{
    const auto* p = static_cast<const char*>(pField);
    // A field filled to its last byte has no terminator; strnlen then stops at nSize. Conversion
    // comes after the cut, so the size counts GBK bytes, not characters.
    return GbkToUtf8(std::string(p, strnlen(p, nSize)));
}

// Reads a 32-bit word at a byte offset of any alignment. There is no bounds check, so the caller
// must stay inside the block.
int32_t W(const uint8_t* p, uint32_t nOffset)
{
    int32_t v;
    std::memcpy(&v, p + nOffset, 4);
    return v;
}

} // namespace

int DescribeReplay(const uint8_t* pData, uint32_t nSize, ReplayVariant variant, std::string& out)
{
    CReplayImage image(variant);
    // The image is read only after this succeeds; the offsets used below rely on the blocks being
    // present.
    const ReplayError error = image.Load(pData, nSize, REPLAY_TOOL_GAME_NAME);
    if (error != ReplayError::None) {
        Line(out, "error: %s", ReplayErrorField(error));
        return 1;
    }
    const uint8_t* h = image.GetData();
    const ReplayLayout& l = image.Layout();
    Line(out, "variant %s, %u bytes in the file, %u in the image", variant == ReplayVariant::A ? "A" : "B", nSize,
         image.GetSize());
    Line(out, "game %s", Text(h + l.nNameOffset, l.nNameSize).c_str());
    if (variant == ReplayVariant::A) Line(out, "game id %d", W(h, 16));
    Line(out, "version %d.%d", image.GetVersionMajor(), image.GetVersionMinor());
    Line(out, "records %u, last at %u ms", image.GetRecordCount(), image.GetLastRecordTime());
    Line(out, "snapshot offset %d, body length %u", image.GetSnapshotOffset(), image.Word(l.nBodyLengthOffset));
    Line(out, "user %d, chair %d", image.GetUserId(), image.GetChairNo());
    if (variant == ReplayVariant::B) {
        Line(out, "match %s, extra %d", Text(h + offsetof(ReplayHeaderB, szMatchName), 64).c_str(), W(h, 152));
    }
    const uint32_t d = l.nStartDateOffset;
    // Four consecutive words: start date, start time, end date and end time, at d, d + 4, d + 8
    // and d + 12.
    Line(out, "start %08d %06d, end %08d %06d", W(h, d), W(h, d + 4), W(h, d + 8), W(h, d + 12));
    const uint8_t* t = image.GetTableBlock();
    if (variant == ReplayVariant::A) {
        Line(out, "table: room %d, table %d, chairs %d, type flags 0x%x, silver room %d, options 0x%x", W(t, 0),
             W(t, 4), W(t, 8), W(t, 16), W(t, 20), W(t, 64));
        Line(out, "table state words: %d %d, base score %d, base silver %d", W(t, 28), W(t, 32), W(t, 56), W(t, 60));
    } else {
        Line(out, "table: room %d, extra %d, table %d, players %d, upload word %d", W(t, 0), W(t, 4), W(t, 8),
             W(t, 12), W(t, 40));
        // The two texts are adjacent: the first takes bytes 44 to 59, the second bytes 60 to 251.
        // A changed size or offset must keep them from running into each other.
        Line(out, "texts: \"%s\" \"%s\"", Text(t + 44, 16).c_str(), Text(t + 60, 192).c_str());
    }
    for (int i = 0; i < image.GetPlayerCount(); ++i) {
        const uint8_t* p = image.GetPlayerBlock(i);
        // The user id is at offset 0 in both variants, but the other fields are not: silver is at
        // 76 in A and at 92 in B.
        if (variant == ReplayVariant::A)
            Line(out, "player %d: user %d, chair %d, name %s, silver %d, score %d", i, W(p, 0), W(p, 12),
                 Text(p + 28, 32).c_str(), W(p, 76), W(p, 100));
        else
            Line(out, "player %d: user %d, name %s, silver %d, wins %d", i, W(p, 0), Text(p + 20, 32).c_str(),
                 W(p, 92), W(p, 96));
    }
    for (uint32_t i = 0; i < image.GetRecordCount(); ++i) {
        const ReplayRecordView r = image.GetRecord(i);
        Line(out, "record %u: %u ms, id %u, %u bytes", i, r.nTime, r.dwId, r.nLength);
    }
    if (const uint8_t* s = image.GetSnapshot()) {
        for (uint32_t c = 0; c < REPLAY_SNAPSHOT_CHAIRS; ++c) {
            std::string strCards;
            for (uint32_t k = 0; k < REPLAY_SNAPSHOT_CARDS; ++k) {
                // The snapshot is one row of REPLAY_SNAPSHOT_CARDS words per chair, so chair 1
                // starts at byte REPLAY_SNAPSHOT_CARDS * 4.
                const int32_t id = W(s, (c * REPLAY_SNAPSHOT_CARDS + k) * 4);
                // A negative id ends the chair's cards and the rest of its row is not looked at;
                // if the first one is negative, the chair is printed with an empty list.
                if (id < 0) break;
                strCards += " " + std::to_string(id);
            }
            Line(out, "snapshot chair %u:%s", c, strCards.c_str());
        }
    } else {
        Line(out, "no snapshot");
    }
    return 0;
}
