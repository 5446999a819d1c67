// The hand-over of notifications to the replay recorder (the view's replay panel): one policy for normal rooms and
// one for tournament rooms, each deciding which notification opens a recording, which are kept and when the file
// is written. The notification handlers offer each notification only while the application allows recording.

#include "app/GameApp.h"
#include "game/view/CardTableView.h"
#include "game/view/MarkupText.h"
#include "game/view/ReplayPanelPort.h"
#include "net/protocol/MessageIds.h"

namespace {

// The folder part of a path: up to its last '\', the whole path when it has none.
CString FolderOf(const CString& strPath)
{
    const int nAt = strPath.ReverseFind('\\');
    return nAt < 0 ? strPath : strPath.Left(nAt);
}

} // namespace

void CCardTableView::RecordNotification(DWORD dwId, const BYTE* pData, DWORD nLength)
{
    if (!m_pReplayPanel) return;
    CGameApp* pApp = GetApp();
    if (pApp && pApp->IsMatch())
        RecordMatchNotification(dwId, pData, nLength);
    else
        RecordNormalNotification(dwId, pData, nLength);
}

void CCardTableView::RecordMatchNotification(DWORD dwId, const BYTE* pData, DWORD nLength)
{
    if (!m_pReplayPanel) return;
    if (dwId == NTF_PLATFORM_211150) {
        m_pReplayPanel->StartRecord();
        m_pReplayPanel->RecordTableBlock();
        return;
    }
    if (!m_pReplayPanel->IsRecording()) return;
    switch (dwId) {
    case NTF_GAME_START:
    case NTF_TABLE_STATE:
    case NTF_CARD_GAME_DATA:
        m_pReplayPanel->RecordMessage(dwId, pData, nLength);
        break;
    case NTF_GAME_RESULT: {
        m_pReplayPanel->RecordMessage(dwId, pData, nLength);
        RecordReplaySnapshot();
        CGameApp* pApp = GetApp();
        m_pReplayPanel->StopRecordAndSave(pApp && pApp->IsRecordingEnabled());
        break;
    }
    default:
        break;
    }
}

void CCardTableView::RecordNormalNotification(DWORD dwId, const BYTE* pData, DWORD nLength)
{
    if (!m_pReplayPanel) return;
    if (dwId == NTF_GAME_START || dwId == NTF_PLATFORM_211028) {
        m_pReplayPanel->StartRecord();
        m_pReplayPanel->RecordTableBlock();
        m_pReplayPanel->RecordMessage(dwId, pData, nLength);
        return;
    }
    if (!m_pReplayPanel->IsRecording()) return;
    switch (dwId) {
    case NTF_GAME_RESULT: {
        m_pReplayPanel->RecordMessage(dwId, pData, nLength);
        RecordReplaySnapshot();
        CGameApp* pApp = GetApp();
        const BOOL bSave = pApp && pApp->IsRecordingEnabled();
        const CString strPath = m_pReplayPanel->StopRecordAndSave(bSave);
        if (pApp && !strPath.IsEmpty()) {
            CString strLine;
            strLine.Format(" <z=zr系统通知><c=255> 游戏录像已保存到<url_text=%s,录像目录><c=255>\r\n",
                           static_cast<const char*>(MarkupSafeText(FolderOf(strPath))));
            pApp->AddSystemText(strLine);
        } else if (bSave) {
            // A file that could not be written is not announced as saved.
            pApp->AddSystemText(REPLAY_NOT_SAVED_LINE);
        }
        break;
    }
    case NTF_CARD_GAME_DATA:
    case NTF_TURN_STATE:
    case NTF_CARD_TO_TABLE:
        m_pReplayPanel->RecordMessage(dwId, pData, nLength);
        break;
    default:
        break;
    }
}
