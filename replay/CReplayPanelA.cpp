/*
 * Turns a normal-room table into replay blocks and back. Recording appends the table block first
 * and the player blocks directly after it in chair order, so a block's position tells which chair
 * it belongs to. Playback copies the same blocks into the session and the table state, has the
 * view rearrange itself, then rewinds and seeks to record 0. Both directions work on the image
 * held by the base panel, so a field or offset changed on one side must change on the other.
 */
#include "replay/CReplayPanelA.h"

#include <cstring>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "engine/host/RectPanelObject.h"
#include "platform/base/CodePage.h"
#include "replay/ReplayBytes.h"

// Without an application the header still gets its magic, snapshot offset and start time; the
// remaining fields stay zero.
void CReplayPanelA::BuildHeader(uint8_t* pHeader)
{
    CGameApp* pApp = App();
    ReplayHeaderA h{};
    std::memcpy(h.szMagic, REPLAY_MAGIC, sizeof h.szMagic);
    const char* pszName = pApp ? pApp->GetProgramName() : "";
    // The name is copied whole or not at all.
    if (std::strlen(pszName) < sizeof h.szGameName) std::memcpy(h.szGameName, pszName, std::strlen(pszName));
    if (pApp) {
        h.nGameId = pApp->GetGameId();
        h.nVersionMajor = pApp->GetVersionMajor();
        h.nVersionMinor = pApp->GetVersionMinor();
        h.nUserId = pApp->GetUserId();
        h.nChairNo = pApp->GetChairNo();
    }
    // A new header has no snapshot, and -1 cannot be mistaken for a position in the file.
    h.nSnapshotOffset = -1;
    LocalDateTime(&h.nStartDate, &h.nStartTime);
    std::memcpy(pHeader, &h, sizeof h);
}

void CReplayPanelA::RecordTableBlock()
{
    if (!IsRecording()) return;
    CGameApp* pApp = App();
    if (!pApp) return;
    ReplayTableBlockA t{};
    t.nRoomId = pApp->GetRoomId();
    t.nTableNo = pApp->GetTableNo();
    // The capped count is both stored in the block and used as the loop bound below, so the file
    // holds as many player blocks as its table block announces.
    t.nChairCount = std::min(pApp->GetChairCount(), REPLAY_MAX_CHAIRS);
    t.dwRoomTypeFlags = pApp->GetSession().GetRoomTypeFlags();
    t.nSilverRoom = pApp->GetSession().IsSilverRoom() ? 1 : 0;
    DWORD nState = 0;
    // Get32 gives 0 for a word past the end of the state. With a state of 40 bytes, the word at 36
    // still fits (40 - 36 = 4) but the one at 40 reads as 0.
    if (const BYTE* pState = pApp->GetTableStateBytes(&nState)) {
        t.nStateWord32 = replaybytes::Get32(pState, nState, 32);
        t.nStateWord52 = replaybytes::Get32(pState, nState, 52);
        t.nBaseScore = replaybytes::Get32(pState, nState, 40);
        t.nBaseSilver = replaybytes::Get32(pState, nState, 36);
    }
    t.dwRoomOptions = pApp->GetSession().GetRoomOptions();
    m_image.AppendBlock(&t, sizeof t);
    for (int i = 0; i < t.nChairCount; ++i)
        RecordPlayerBlock(i);
}

// A chair without a record still appends a block, all zero. Skipping it would shift the later
// blocks down and playback would seat those players on the wrong chairs.
void CReplayPanelA::RecordPlayerBlock(int nChair)
{
    CGameApp* pApp = App();
    const PlayerRecord* pRecord = pApp ? pApp->GetSession().ChairSlot(nChair) : nullptr;
    ReplayPlayerBlockA block{};
    if (pRecord) {
        PlayerRecord128 p{};
        p.nUserId = pRecord->nUserId;
        p.nUserFlags = pRecord->nUserFlags;
        p.nStatus = pRecord->nStatus;
        p.nChairNo = pRecord->nChairNo;
        p.nCarried1 = pRecord->nCarried1;
        p.nCarried2 = pRecord->nCarried2;
        p.nCharacterId = pRecord->nCharacterId;
        // The strnlen bound covers a name that fills its field without a closing NUL.
        CopyGbkField(p.szName, sizeof p.szName, pRecord->szName, strnlen(pRecord->szName, sizeof pRecord->szName));
        CopyGbkField(p.szTag, sizeof p.szTag, pRecord->szTag, strnlen(pRecord->szTag, sizeof pRecord->szTag));
        p.nSilver = pRecord->nSilver;
        p.nLevelId = pRecord->nLevelId;
        CopyGbkField(p.szLevelText, sizeof p.szLevelText, pRecord->szLevelText,
                     strnlen(pRecord->szLevelText, sizeof pRecord->szLevelText));
        p.nScore = pRecord->nScore;
        p.nDisconnects = pRecord->nDisconnects;
        p.nWins = pRecord->nWins;
        p.nLosses = pRecord->nLosses;
        p.nDraws = pRecord->nDraws;
        p.nGames = pRecord->nGames;
        p.nTimeValue = pRecord->nTimeValue;
        std::memcpy(block.player128, &p, sizeof p);
    }
    m_image.AppendBlock(&block, sizeof block);
}

// The base class reads the file into the image first, because the game id is taken from that
// image. A refused file leaves the session's game id as it was.
BOOL CReplayPanelA::Load(const uint8_t* pData, uint32_t nSize)
{
    if (!CReplayPanel::Load(pData, nSize)) return FALSE;
    if (CGameApp* pApp = App())
        pApp->GetSession().Data().cmd.nGameId = static_cast<int32_t>(m_image.Word(offsetof(ReplayHeaderA, nGameId)));
    return TRUE;
}

void CReplayPanelA::StartPlayback()
{
    CGameApp* pApp = App();
    const uint8_t* pTable = m_image.GetTableBlock();
    if (pApp && pTable) {
        CGameSession& session = pApp->GetSession();
        session.SetRoomTableInfo(pTable, sizeof(ReplayTableBlockA));
        // The four table-state words go back where they were read from.
        DWORD nState = 0;
        if (BYTE* pState = pApp->GetTableStateBytes(&nState)) {
            // The image holds plain bytes with no promise of alignment, so the block is copied
            // into a local before its fields are read.
            ReplayTableBlockA t;
            std::memcpy(&t, pTable, sizeof t);
            replaybytes::Put32(pState, nState, 32, t.nStateWord32);
            replaybytes::Put32(pState, nState, 52, t.nStateWord52);
            replaybytes::Put32(pState, nState, 40, t.nBaseScore);
            replaybytes::Put32(pState, nState, 36, t.nBaseSilver);
        }
        for (int i = 0; i < m_image.GetPlayerCount(); ++i) {
            PlayerRecord* pSlot = session.ChairSlot(i);
            const uint8_t* pBlock = m_image.GetPlayerBlock(i);
            if (!pSlot || !pBlock) continue;
            PlayerRecord128 p;
            std::memcpy(&p, pBlock, sizeof p);
            session.UnpackPlayerRecord128(p, *pSlot);
        }
        // The view arranges the table for the restored players.
        if (CRectPanelObject* pView = pApp->GetTableView()) {
            const EventRecord arrange = MakeEventRecord(pView->GetId(), EVT_VIEW_RESET);
            pView->OnEvent(&arrange);
        }
    }
    // Reached without an application or a table block too: the records are rewound even when there
    // was nothing to restore.
    Rewind();
    SeekTo(0);
}
