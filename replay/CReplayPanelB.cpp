/*
 * Records a tournament table from the match start record and the match player records, and
 * restores both for playback. Fields that have no name here are moved as words at fixed byte
 * offsets, through Get32 and Put32, which ignore offsets outside the given size. The recording and
 * restoring methods mirror each other and share the offset table, so the two must stay in step.
 * Playback fills the start record, then the session fields and players derived from it, and only
 * then refreshes the display and rewinds. Stopping a recording may also start an upload of the
 * saved file.
 */
#include "replay/CReplayPanelB.h"

#include <algorithm>
#include <cstring>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "app/services/LogFile.h"
#include "app/services/MachineIdentity.h"
#include "engine/core/EngineFiles.h"
#include "platform/base/CodePage.h"
#include "replay/FtpUpload.h"
#include "replay/ReplayBytes.h"
#include "replay/ReplayUploadSettings.h"

namespace {

using replaybytes::Get32;
using replaybytes::Put32;

constexpr uint32_t START_SIZE = sizeof(MatchStartRecord);
// Seven words start here and end where the next text begins: 116 + 7 * 4 = 144.
constexpr uint32_t START_WORDS_OFFSET = 116;
constexpr uint32_t START_TEXT144 = 144;
constexpr uint32_t START_TEXT160 = 160;
// The text at 160 has 64 bytes before the next field of the start record.
constexpr uint32_t START_TEXT160_SIZE = 64;

// The player fields a block keeps, by their offset in the player record and in the block.
struct PlayerWord {
    uint32_t nRecord;
    uint32_t nBlock;
};
// Recording copies from the first offset to the second, playback the other way, so a pair added
// here is both saved and restored. The block offsets begin at 68, just behind the 20-byte head,
// the 32-byte name and the 16-byte tag. Changing an existing block offset makes earlier files
// restore wrong values.
constexpr PlayerWord PLAYER_WORDS[] = {{96, 68},   {100, 72},  {264, 76},  {184, 84},  {188, 88},  {192, 92},
                                       {196, 96},  {200, 100}, {204, 104}, {208, 108}, {212, 112}};

} // namespace

// Unlike the normal-room header, this one takes the match name and the match extra value from the
// application and stores no game id.
void CReplayPanelB::BuildHeader(uint8_t* pHeader)
{
    CGameApp* pApp = App();
    ReplayHeaderB h{};
    std::memcpy(h.magic, REPLAY_MAGIC, sizeof h.magic);
    const char* pszName = pApp ? pApp->GetProgramName() : "";
    // Copied only when the name and its NUL fit. The zeroed header supplies the NUL, since the
    // copy itself leaves it out.
    if (std::strlen(pszName) < sizeof h.szGameName) std::memcpy(h.szGameName, pszName, std::strlen(pszName));
    if (pApp) {
        h.nVersionMajor = pApp->GetVersionMajor();
        h.nVersionMinor = pApp->GetVersionMinor();
        h.nUserId = pApp->GetUserId();
        h.nChairNo = pApp->GetChairNo();
        const CString strMatch = pApp->GetSession().GetMatchName();
        CopyGbkField(h.szMatchName, static_cast<const char*>(strMatch));
        h.nMatchExtra = pApp->GetMatchExtra();
    }
    h.nSnapshotOffset = -1;
    LocalDateTime(&h.nStartDate, &h.nStartTime);
    std::memcpy(pHeader, &h, sizeof h);
}

// The fixed stem is used only when there is no application to ask for a match name.
CString CReplayPanelB::GetReplayStem()
{
    CGameApp* pApp = App();
    return pApp ? pApp->GetSession().GetMatchName() : CString("match");
}

void CReplayPanelB::RecordTableBlock()
{
    if (!IsRecording()) return;
    CGameApp* pApp = App();
    if (!pApp) return;
    const GameSessionData& data = pApp->GetSession().Data();
    const auto* pStart = reinterpret_cast<const uint8_t*>(&data.matchStart);
    ReplayTableBlockB t{};
    t.nRoomId = data.matchStart.nRoomId;
    t.nMatchExtra = data.matchStart.nExtra;
    t.nTableNo = data.matchStart.nTableNo;
    // The count is limited by both the replay format and the session's player array, and a
    // negative count becomes 0. The loop below uses the clamped value, so the block's count and
    // the number of player blocks agree.
    t.nPlayerCount = std::clamp<int32_t>(data.matchStart.nPlayerCount, 0, std::min(REPLAY_MAX_MATCH_PLAYERS, MATCH_PLAYERS));
    for (int i = 0; i < 7; ++i)
        t.words116[i] = Get32(pStart, START_SIZE, START_WORDS_OFFSET + 4 * i);
    const auto* pszText144 = reinterpret_cast<const char*>(pStart + START_TEXT144);
    // The source text has 160 - 144 = 16 bytes and may fill them without a NUL, so the scan stops
    // at the start of the next text.
    CopyGbkField(t.szText144, sizeof t.szText144, pszText144, strnlen(pszText144, START_TEXT160 - START_TEXT144));
    const auto* pszText160 = reinterpret_cast<const char*>(pStart + START_TEXT160);
    CopyGbkField(t.szText160, sizeof t.szText160, pszText160, strnlen(pszText160, START_TEXT160_SIZE));
    m_image.AppendBlock(&t, sizeof t);
    for (int i = 0; i < t.nPlayerCount; ++i)
        RecordPlayerBlock(i);
}

// An index out of range, or no application, still appends a zeroed block, which keeps each later
// block at its player's index.
void CReplayPanelB::RecordPlayerBlock(int nIndex)
{
    CGameApp* pApp = App();
    ReplayPlayerBlockB block{};
    if (pApp && nIndex >= 0 && nIndex < MATCH_PLAYERS) {
        const MatchPlayerRecord& r = pApp->GetSession().Data().matchPlayers[nIndex];
        std::memcpy(block.head, &r, sizeof block.head);
        CopyGbkField(block.szName, sizeof block.szName, r.szName, strnlen(r.szName, sizeof r.szName));
        CopyGbkField(block.szTag, sizeof block.szTag, r.szTag, strnlen(r.szTag, sizeof r.szTag));
        for (const PlayerWord& w : PLAYER_WORDS)
            Put32(&block, sizeof block, w.nBlock, Get32(&r, sizeof r, w.nRecord));
    }
    m_image.AppendBlock(&block, sizeof block);
}

void CReplayPanelB::StartPlayback()
{
    CGameApp* pApp = App();
    const uint8_t* pTable = m_image.GetTableBlock();
    if (pApp && pTable) {
        GameSessionData& data = pApp->GetSession().Data();
        ReplayTableBlockB t;
        std::memcpy(&t, pTable, sizeof t);
        auto* pStart = reinterpret_cast<uint8_t*>(&data.matchStart);
        data.matchStart.nRoomId = t.nRoomId;
        data.matchStart.nExtra = t.nMatchExtra;
        data.matchStart.nTableNo = t.nTableNo;
        data.matchStart.nPlayerCount = t.nPlayerCount;
        for (int i = 0; i < 7; ++i)
            Put32(pStart, START_SIZE, START_WORDS_OFFSET + 4 * i, t.words116[i]);
        // The old text is cleared first so that a shorter one leaves no bytes of the previous
        // match behind it.
        std::memset(pStart + START_TEXT144, 0, START_TEXT160 - START_TEXT144);
        CopyGbkField(reinterpret_cast<char*>(pStart + START_TEXT144), START_TEXT160 - START_TEXT144, t.szText144,
                     strnlen(t.szText144, sizeof t.szText144));
        // The block's text field is larger than the record's: at most 63 bytes and the NUL go back.
        std::memset(pStart + START_TEXT160, 0, START_TEXT160_SIZE);
        CopyGbkField(reinterpret_cast<char*>(pStart + START_TEXT160), START_TEXT160_SIZE, t.szText160,
                     strnlen(t.szText160, sizeof t.szText160));
        // The start record applied as the match-start notification applies it.
        const int n = std::clamp<int>(t.nPlayerCount, 0, MATCH_PLAYERS);
        data.room.room.nRoomId = t.nRoomId;
        data.nMatchExtra = t.nMatchExtra;
        data.cmd.nTableNo = t.nTableNo;
        data.table.nPlayerCount = n;
        data.nMatchPlayerCount = n;
        for (int i = 0; i < n; ++i) {
            const uint8_t* pBlock = m_image.GetPlayerBlock(i);
            // A player without a block keeps the record and chair slot already in the session.
            if (!pBlock) continue;
            MatchPlayerRecord& r = data.matchPlayers[i];
            // The literal sizes follow the block layout: head at 0 to 19, name at 20 to 51, tag at
            // 52 to 67, then the words of PLAYER_WORDS.
            std::memcpy(&r, pBlock, 20);
            CopyGbkField(r.szName, sizeof r.szName, reinterpret_cast<const char*>(pBlock + 20),
                         strnlen(reinterpret_cast<const char*>(pBlock + 20), 32));
            CopyGbkField(r.szTag, sizeof r.szTag, reinterpret_cast<const char*>(pBlock + 52),
                         strnlen(reinterpret_cast<const char*>(pBlock + 52), 16));
            for (const PlayerWord& w : PLAYER_WORDS)
                Put32(&r, sizeof r, w.nRecord, Get32(pBlock, sizeof(ReplayPlayerBlockB), w.nBlock));
            // The chair slot is derived from the match record, so this has to follow the copying
            // of the name, the tag and the words.
            if (PlayerRecord* pSlot = pApp->GetSession().ChairSlot(i))
                pApp->GetSession().MatchPlayerToRecord(r, t.nTableNo, i, *pSlot);
        }
        // Refreshed once after the loop, when all the restored players are in place.
        if (CMainGameBase* pRoot = pApp->GetRootObject()) pRoot->RefreshShownMatchPlayer();
    }
    Rewind();
    SeekTo(0);
}

// The base class saves the file first, since the upload reads it from disk. An empty path, meaning
// no saved file, or a zero start word ends here without an upload. The path is returned in every
// case: an upload that fails or cannot start is only logged and does not affect the saved replay.
CString CReplayPanelB::StopRecordAndSave(BOOL bSave)
{
    const CString strPath = CReplayPanel::StopRecordAndSave(bSave);
    CGameApp* pApp = App();
    if (strPath.IsEmpty() || !pApp || pApp->GetMatchStartWord35() == 0) return strPath;
    ReplayUploadSettings settings;
    std::string strWhy;
    if (!ReadReplayUploadSettings(GetPlatformDir() + REPLAY_UPLOAD_SETTINGS_FILE, settings, strWhy)) {
        ZebLogWrite("the tournament replay is not uploaded: %s", strWhy.c_str());
        return strPath;
    }
    // The empty folder means the login folder. No window is passed, so the worker frees the job
    // itself and a later failure shows up only in the log. The job takes its own copies of the
    // texts, so the local settings may go out of scope while the upload runs.
    if (!FtpUploadFile(strPath, settings.strServer.c_str(), "", GetFileNameWithExt(strPath), settings.strUser.c_str(),
                       settings.strPassword.c_str(), nullptr, 0, settings.nPort, settings.nTimeoutSeconds))
        ZebLogWrite("the tournament replay upload could not be started");
    return strPath;
}
