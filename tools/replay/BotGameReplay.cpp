/*
 * Turns the notifications of one recorded game into a replay file of either variant. A zero-filled
 * header is patched by offset and handed to the image, followed by one table block, four player
 * blocks and then the kept notifications as records. Names, silver, dates and room fields are
 * fixed values; only the records and the snapshot come from the game. Filtering starts at the
 * game's start message, from which record times are counted, and ends with the first result, whose
 * body also supplies the snapshot.
 */
#include "tools/replay/BotGameReplay.h"

#include <cstring>

#include "app/services/PlayerRecord.h"
#include "net/protocol/MessageIds.h"
#include "platform/base/CodePage.h"
#include "replay/format/CReplayImage.h"

namespace {

constexpr int32_t FIXTURE_DATE = 20261219;
constexpr int32_t FIXTURE_TIME = 120000;
const char* const BOT_NAMES[4] = {"录像玩家", "梅花三弄", "老李头", "小桃红"};

// The game's plays, which come as notifications of their own and which the game's recorder keeps.
bool IsPlay(uint32_t dwId) { return dwId == NTF_CARDS_PLAYED || dwId == NTF_GAVE_UP || dwId == NTF_BOTTOM_SWAPPED || dwId == NTF_CARDS_PASSED; }

// Copies the four bytes, so the offset need not be aligned; it must leave room for them, as
// nothing here checks the vector's size.
void Put(std::vector<uint8_t>& b, size_t nOffset, int32_t v) { std::memcpy(b.data() + nOffset, &v, 4); }

} // namespace

std::vector<uint8_t> WriteBotGameReplay(ReplayVariant variant, const std::vector<RecordedNotification>& game,
                                        int nChair)
{
    CReplayImage image(variant);
    const ReplayLayout& l = image.Layout();
    std::vector<uint8_t> header(l.nHeaderSize, 0);
    std::memcpy(header.data(), REPLAY_MAGIC, REPLAY_MAGIC_LENGTH);
    // Copies the four letters without a terminator; the header was zero-filled, so the bytes after
    // them are zero until another field is written.
    std::memcpy(header.data() + l.nNameOffset, "Vesk", 4);
    Put(header, l.nVersionOffset, 5);
    // Uses the same numbering as the player blocks below, so the header's user is found among
    // them: chair 2 is user 1002 in both places.
    Put(header, l.nUserIdOffset, 1000 + nChair);
    Put(header, l.nChairOffset, nChair);
    Put(header, l.nStartDateOffset, FIXTURE_DATE);
    Put(header, l.nStartDateOffset + 4, FIXTURE_TIME);
    if (variant == ReplayVariant::A) {
        Put(header, offsetof(ReplayHeaderA, nGameId), 30);
    } else {
        CopyGbkField(reinterpret_cast<ReplayHeaderB*>(header.data())->szMatchName, "周末杯");
        Put(header, offsetof(ReplayHeaderB, nMatchExtra), 3);
    }
    image.BeginHeader(header.data());
    if (variant == ReplayVariant::A) {
        ReplayTableBlockA t{};
        t.nRoomId = 1;
        t.nChairCount = 4;
        t.nBaseScore = 1;
        t.nBaseSilver = 100;
        image.AppendBlock(&t, sizeof t);
    } else {
        ReplayTableBlockB t{};
        t.nRoomId = 1;
        // The same value as nMatchExtra in the B header above.
        t.nMatchExtra = 3;
        t.nPlayerCount = 4;
        CopyGbkField(t.szText144, "定局淘汰");
        CopyGbkField(t.szText160, "每桌打满一局，积分高者晋级");
        image.AppendBlock(&t, sizeof t);
    }
    for (int c = 0; c < 4; ++c) {
        if (variant == ReplayVariant::A) {
            ReplayPlayerBlockA block{};
            PlayerRecord128 p{};
            p.nUserId = 1000 + c;
            p.nChairNo = c;
            p.nCharacterId = c % 4;
            CopyGbkField(p.szName, BOT_NAMES[c]);
            CopyGbkField(p.szLevelText, "长工");
            p.nSilver = 12800;
            // The record is filled as its own struct and then copied into the block's player128
            // bytes; the rest of the block stays zero.
            std::memcpy(block.player128, &p, sizeof p);
            image.AppendBlock(&block, sizeof block);
        } else {
            ReplayPlayerBlockB block{};
            const int32_t nUser = 1000 + c;
            std::memcpy(block.head, &nUser, 4);
            CopyGbkField(block.szName, BOT_NAMES[c]);
            block.nSilver = 12800;
            image.AppendBlock(&block, sizeof block);
        }
    }
    // bRecording serves variant A and bStarted variant B; messages before the flag is set are
    // dropped, so a game without a start message gives a file without records.
    bool bRecording = false;
    bool bStarted = false;
    uint32_t nStart = 0;
    for (const RecordedNotification& m : game) {
        bool bKeep = false;
        if (variant == ReplayVariant::A) {
            if (m.dwId == NTF_GAME_START || m.dwId == NTF_PLATFORM_211028) {
                // Either of the two messages can open the recording. Whichever comes first becomes
                // time zero and is kept; a later one of either kind is left out.
                if (bRecording) continue;
                bRecording = true;
                nStart = m.nTime;
                bKeep = true;
            } else {
                bKeep = bRecording && (m.dwId == NTF_CARD_GAME_DATA || m.dwId == NTF_TURN_STATE ||
                                       m.dwId == NTF_CARD_TO_TABLE || m.dwId == NTF_GAME_RESULT || IsPlay(m.dwId));
            }
        } else {
            // The match start opened the recording; the game's records begin with its start.
            if (m.dwId == NTF_GAME_START && !bStarted) {
                bStarted = true;
                nStart = m.nTime;
            }
            // Unlike variant A, a repeated NTF_GAME_START is kept as a record here, but it does
            // not move time zero.
            bKeep = bStarted && (m.dwId == NTF_GAME_START || m.dwId == NTF_TABLE_STATE || m.dwId == NTF_CARD_GAME_DATA ||
                                 m.dwId == NTF_GAME_RESULT);
        }
        if (!bKeep) continue;
        // Times are rebased to the start message: with a start at 1500 ms, a message at 2300 ms is
        // recorded at 800. The unsigned difference cannot wrap as long as the game's times do not
        // run backwards.
        image.AppendRecord(m.nTime - nStart, m.dwId, m.body.data(), static_cast<uint32_t>(m.body.size()));
        if (m.dwId == NTF_GAME_RESULT) {
            // A result body too short to hold the whole snapshot is still kept as a record, but no
            // snapshot is set from it.
            if (m.body.size() >= REPLAY_SNAPSHOT_RESULT_OFFSET + REPLAY_SNAPSHOT_SIZE)
                image.HoldSnapshot(m.body.data() + REPLAY_SNAPSHOT_RESULT_OFFSET, REPLAY_SNAPSHOT_SIZE);
            break;
        }
    }
    // The end time is 120000 + 500 = 120500 on the same date, whatever the length of the game.
    return image.MakeFile(FIXTURE_DATE, FIXTURE_TIME + 500);
}
