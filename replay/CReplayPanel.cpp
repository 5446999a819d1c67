#include "replay/CReplayPanel.h"

#include <algorithm>
#include <cstring>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "app/NotifyHandlerBase.h"
#include "app/TableViewPort.h"
#include "app/services/MachineIdentity.h"
#include "engine/core/EngineEvents.h"
#include "engine/core/EngineFiles.h"
#include "engine/core/EngineStrings.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CSlider.h"
#include "game/view/CardTableView.h"
#include "app/services/LogFile.h"
#include "game/view/TierAccess.h"
#include "platform/base/Time.h"
#include "platform/mfc/Afx.h"
#include "replay/ReplayPath.h"

namespace {

constexpr COLORREF BOARD_KEY = 0xff00ff;
constexpr double CHILD_DEPTH_STEP = 0.01;
constexpr uint32_t CHILD_LINK = LINK_BODY;

ReplayFileChooser g_chooser = nullptr;

// The payload of an empty record: handlers get a valid pointer and a length of 0.
const uint8_t NO_PAYLOAD[4] = {};

const char* LabelText(CReplayPanel* pPanel, uint32_t nId)
{
    if (pPanel->GetPlayButton() && nId == pPanel->GetPlayButton()->GetId()) return "播放";
    if (pPanel->GetResetButton() && nId == pPanel->GetResetButton()->GetId()) return "停止";
    if (pPanel->GetPrevButton() && nId == pPanel->GetPrevButton()->GetId()) return "上一步";
    if (pPanel->GetNextButton() && nId == pPanel->GetNextButton()->GetId()) return "下一步";
    if (pPanel->GetOpenButton() && nId == pPanel->GetOpenButton()->GetId()) return "选择录像";
    return nullptr;
}

void Enable(CButtonObject* pButton, BOOL bOn)
{
    if (!pButton) return;
    pButton->SetEnabled(bOn);
    pButton->SetFrame(bOn ? BUTTON_FRAME_NORMAL : BUTTON_FRAME_DISABLED);
    pButton->Changed();
}

} // namespace

void SetReplayFileChooser(ReplayFileChooser chooser) { g_chooser = chooser; }

CReplayPanel::CReplayPanel(ReplayVariant variant, CGameApp* pApp) : m_pApp(pApp), m_image(variant) {}

CReplayPanel::~CReplayPanel() = default;

CGameApp* CReplayPanel::App() { return m_pApp; }

void CReplayPanel::OnCreate()
{
    ImageRefState board;
    FindResource(&board, "Rep_bitBoard", 0);
    m_pBoard = CreateCanvas(std::max(board.width, 1), std::max(board.height, 1), BOARD_KEY);
    if (!m_pBoard) return;
    SetBody(m_pBoard, LINK_BODY);
    m_pBoard->SetFont(10, 400, "宋体");
    const double dDepth = m_pBoard->GetDepth() + CHILD_DEPTH_STEP;
    const double cy = m_pBoard->GetY();
    const double left = m_pBoard->GetLeft(), right = m_pBoard->GetRight();

    auto makeButton = [&](const char* pszImage, uint32_t nCode) {
        auto* pButton = new CButtonObject();
        if (!AddObject(pButton)) {
            delete pButton;
            return static_cast<CButtonObject*>(nullptr);
        }
        ImageRefState image;
        const EventRecord click = MakeEventRecord(GetId(), nCode);
        pButton->Create(FindResource(&image, pszImage, 0), &click, 0, 4);
        pButton->SetDepth(dDepth);
        pButton->SetString(BUTTON_SOUND_ENTER, "SndTouchButton");
        pButton->SetString(BUTTON_SOUND_PRESS, "SndHitButton");
        pButton->Bind(LUMADEX_EVENT_HOVER_TIME, GetId(), EVT_REPLAY_LABEL_SHOW, pButton->GetId(), 0);
        pButton->Bind(LUMADEX_EVENT_HOVER_END, GetId(), EVT_REPLAY_LABEL_HIDE, pButton->GetId(), 0);
        AddChild(pButton, CHILD_LINK);
        return pButton;
    };
    // Each button is centred 15 pixels right of the right edge of the one before.
    auto placeAfter = [&](CButtonObject* pButton, double dEdge) {
        if (pButton) pButton->MoveTo(dEdge + 15, cy);
    };
    m_pPlay = makeButton("Rep_btnPlay", EVT_REPLAY_PLAY);
    if (m_pPlay) m_pPlay->MoveTo(left + 30, cy);
    m_pReset = makeButton("Rep_btnReset", EVT_REPLAY_RESET);
    placeAfter(m_pReset, m_pPlay ? m_pPlay->GetRight() : left + 30);
    m_pPrev = makeButton("Rep_btnPreStep", EVT_REPLAY_PREV);
    placeAfter(m_pPrev, m_pReset ? m_pReset->GetRight() : left + 60);
    m_pNext = makeButton("Rep_btnNextStep", EVT_REPLAY_NEXT);
    placeAfter(m_pNext, m_pPrev ? m_pPrev->GetRight() : left + 90);
    m_pOpen = makeButton("Rep_btnOpenFile", EVT_REPLAY_OPEN);
    if (m_pOpen) m_pOpen->MoveTo(right - 30, cy);

    m_pProgress = new CSlider();
    if (AddObject(m_pProgress)) {
        ImageRefState bar, fill;
        // Frame 0 is the empty track, frame 1 the played part drawn over it.
        FindResource(&bar, "Rep_Rrogressbar", 0);
        FindResource(&fill, "Rep_Rrogressbar", 1);
        m_pProgress->Create(bar, fill, 0.0);
        const double dLeft = (m_pNext ? m_pNext->GetRight() : left + 120) + 10;
        m_pProgress->MoveTo(dLeft + m_pProgress->GetWidth() / 2, cy);
        m_pProgress->SetDepth(dDepth);
        AddChild(m_pProgress, CHILD_LINK);
    } else {
        delete m_pProgress;
        m_pProgress = nullptr;
    }
    UpdateButtons();
    RefreshTimeLabel();
}

uint32_t CReplayPanel::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    switch (record->code) {
    case EVT_REPLAY_PLAY: TogglePlay(); break;
    case EVT_REPLAY_TICK:
        m_pendingTick = 0;
        PlayTick();
        break;
    case EVT_REPLAY_RESET: Reset(); break;
    case EVT_REPLAY_PREV: OnPrevStep(); break;
    case EVT_REPLAY_NEXT: OnNextStep(); break;
    case EVT_REPLAY_OPEN: OnOpenFile(); break;
    case LUMADEX_EVENT_SCROLL_POS: break;
    case EVT_REPLAY_LABEL_SHOW: ShowButtonLabel(static_cast<uint32_t>(record->param1)); return 1;
    case EVT_REPLAY_LABEL_HIDE:
        if (m_pLabel) {
            m_pLabel->Hide();
            m_pLabel->Changed();
        }
        return 1;
    case LUMADEX_EVENT_SLIDER_RELEASE:
        if (!m_image.IsEmpty() && record->param1) {
            const double d = std::clamp(*FromEventParam<const double>(record->param1), 0.0, 1.0);
            SeekToTime(static_cast<uint32_t>(static_cast<double>(m_image.GetLastRecordTime()) * d));
            UpdateButtons();
            RefreshTimeLabel();
        }
        return 1;
    default: return CPanelObject::OnEvent(record);
    }
    RefreshTimeLabel();
    return 1;
}

// Playback.

void CReplayPanel::StopTick()
{
    if (m_pendingTick) StopTimedEvent(m_pendingTick);
    m_pendingTick = 0;
}

void CReplayPanel::SetPlayImage(const char* pszImage)
{
    if (!m_pPlay) return;
    ImageRefState image;
    m_pPlay->SetImage(FindResource(&image, pszImage, 0), 0);
    m_pPlay->Changed();
}

void CReplayPanel::TogglePlay()
{
    m_bPlaying = !m_bPlaying;
    if (!m_bPlaying) {
        StopTick();
        SetPlayImage("Rep_btnPlay");
        return;
    }
    m_nScheduledTime = m_nCurrentTime;
    SetPlayImage("Rep_btnStop");
    PlayTick();
}

int64_t CReplayPanel::PlayNextStep()
{
    if (m_image.IsEmpty() || m_nRecordIndex < 0 || static_cast<uint32_t>(m_nRecordIndex) >= m_image.GetRecordCount())
        return -1;
    const ReplayRecordView record = m_image.GetRecord(static_cast<uint32_t>(m_nRecordIndex));
    // The cursor moves before the record is fed: a handler that asks the panel sees it past the record.
    ++m_nRecordIndex;
    m_nCurrentTime = record.nTime;
    FeedRecord(record.dwId, record.pPayload ? record.pPayload : NO_PAYLOAD, record.nLength);
    const uint32_t nLast = m_image.GetLastRecordTime();
    if (nLast != 0 && m_pProgress)
        m_pProgress->SetPosition(static_cast<double>(record.nTime) / static_cast<double>(nLast));
    if (static_cast<uint32_t>(m_nRecordIndex) >= m_image.GetRecordCount()) return -1;
    return m_image.GetRecord(static_cast<uint32_t>(m_nRecordIndex)).nTime;
}

void CReplayPanel::PlayTick()
{
    // Records due at the scheduled time, or earlier, are fed in one go: a loop, however many there are. None is fed
    // while the table still shows the ones before: the bar and the clock keep to what the table shows, rather than
    // running to the end while the table catches up.
    for (;;) {
        if (!IsTableSettled()) {
            StopTick();
            const EventRecord tick = MakeEventRecord(GetId(), EVT_REPLAY_TICK);
            m_pendingTick = Delay(REPLAY_SETTLE_POLL_MS, &tick);
            return;
        }
        const int64_t nNext = PlayNextStep();
        if (nNext < 0) return;
        const auto nTime = static_cast<uint32_t>(nNext);
        if (nTime <= m_nScheduledTime) {
            m_nScheduledTime = nTime;
            continue;
        }
        StopTick();
        const uint32_t nWait = std::min(nTime - m_nScheduledTime, m_nMaxGap);
        const EventRecord tick = MakeEventRecord(GetId(), EVT_REPLAY_TICK);
        m_pendingTick = Delay(nWait, &tick);
        m_nScheduledTime = nTime;
        return;
    }
}

void CReplayPanel::Rewind()
{
    if (CGameApp* pApp = App()) {
        // No flight of what was shown may still land on the table laid anew.
        if (auto* pCards = GetCardTableView(pApp)) pCards->CancelSteps();
        // Records already shown are taken off the table before the game start is replayed, so that none shows
        // twice.
        if (m_nRecordIndex > 0)
            if (auto* pView = dynamic_cast<CTableViewPort*>(pApp->GetTableView())) pView->ResetCardsAndBoards();
    }
    m_nRecordIndex = 0;
    m_nCurrentTime = 0;
}

BOOL CReplayPanel::IsTableSettled()
{
    CGameApp* pApp = App();
    auto* pView = GetCardTableView(pApp);
    return !pView || pView->IsTableSettled();
}

void CReplayPanel::BeginSeek()
{
    if (m_nSeekDepth++ > 0) return;
    SetSoundOff(TRUE);
    CGameApp* pApp = App();
    if (auto* pView = GetCardTableView(pApp)) pView->SetInstant(TRUE);
}

void CReplayPanel::EndSeek()
{
    if (m_nSeekDepth <= 0 || --m_nSeekDepth > 0) return;
    CGameApp* pApp = App();
    if (auto* pView = GetCardTableView(pApp)) pView->SetInstant(FALSE);
    RestoreSound();
}

void CReplayPanel::Reset()
{
    StopTick();
    m_bPlaying = FALSE;
    SetPlayImage("Rep_btnPlay");
    if (!m_image.IsEmpty()) {
        StartPlayback();
        const int64_t nNext = PlayNextStep();
        m_nScheduledTime = nNext < 0 ? m_nCurrentTime : static_cast<uint32_t>(nNext);
    }
    UpdateButtons();
}

void CReplayPanel::SeekTo(int32_t nIndex)
{
    // A table still busy with the records before cannot be taken further at once: it is laid from the start.
    if (m_nRecordIndex > nIndex || (m_nRecordIndex < nIndex && !IsTableSettled())) Rewind();
    if (m_nRecordIndex < nIndex) {
        BeginSeek();
        while (m_nRecordIndex < nIndex)
            if (PlayNextStep() < 0) break;
        EndSeek();
    }
    GoOnAfterSeek();
}

void CReplayPanel::GoOnAfterSeek()
{
    if (!m_bPlaying) return;
    // The tick that was due belongs to the place before the seek: the next one waits for the record at the cursor
    // as long as it came after the last one fed.
    StopTick();
    m_nScheduledTime = m_nCurrentTime;
    if (m_image.IsEmpty() || static_cast<uint32_t>(m_nRecordIndex) >= m_image.GetRecordCount()) return;
    const uint32_t nNext = m_image.GetRecord(static_cast<uint32_t>(m_nRecordIndex)).nTime;
    const uint32_t nWait = nNext > m_nScheduledTime ? std::min(nNext - m_nScheduledTime, m_nMaxGap) : 0;
    const EventRecord tick = MakeEventRecord(GetId(), EVT_REPLAY_TICK);
    m_pendingTick = Delay(nWait, &tick);
    m_nScheduledTime = std::max(nNext, m_nScheduledTime);
}

void CReplayPanel::PrevStep()
{
    if (m_nRecordIndex <= 0) return;
    BeginSeek();
    SeekTo(m_nRecordIndex - 1);
    EndSeek();
}

void CReplayPanel::OnPrevStep()
{
    if (m_bPlaying) TogglePlay();
    PrevStep();
    UpdateButtons();
}

void CReplayPanel::OnNextStep()
{
    if (m_bPlaying) TogglePlay();
    PlayNextStep();
    UpdateButtons();
}

void CReplayPanel::SeekToTime(uint32_t nMs)
{
    if (m_image.IsEmpty()) return;
    const uint32_t nCount = m_image.GetRecordCount();
    auto at = [&] { return m_image.GetRecord(static_cast<uint32_t>(m_nRecordIndex)).nTime; };
    if (static_cast<uint32_t>(m_nRecordIndex) >= nCount || at() >= nMs || !IsTableSettled()) Rewind();
    BeginSeek();
    while (static_cast<uint32_t>(m_nRecordIndex) < nCount && at() < nMs)
        if (PlayNextStep() < 0) break;
    EndSeek();
    GoOnAfterSeek();
}

void CReplayPanel::RestoreSound()
{
    // Back to the player's own setting, which may be off.
    CGameApp* pApp = App();
    SetSoundOff(pApp && pApp->IsSoundMuted());
}

void CReplayPanel::UpdateButtons()
{
    const BOOL bLoaded = !m_image.IsEmpty();
    Enable(m_pPlay, bLoaded);
    Enable(m_pReset, bLoaded);
    BOOL bPrev = bLoaded && m_nRecordIndex != 0;
    // Only the normal rooms' panel keeps the lock.
    if (m_image.GetVariant() == ReplayVariant::A && m_bPrevLocked) bPrev = FALSE;
    Enable(m_pPrev, bPrev);
    Enable(m_pNext, bLoaded && static_cast<uint32_t>(m_nRecordIndex) < m_image.GetRecordCount());
    Enable(m_pOpen, TRUE);
}

void CReplayPanel::SetResetEnabled(BOOL bOn) { Enable(m_pReset, bOn && !m_image.IsEmpty()); }

void CReplayPanel::SetPrevStepEnabled(BOOL bOn)
{
    m_bPrevLocked = !bOn;
    Enable(m_pPrev, bOn && !m_image.IsEmpty() && m_nRecordIndex != 0);
}

void CReplayPanel::RefreshTimeLabel()
{
    if (!m_pBoard) return;
    m_pBoard->Clear();
    ImageRefState board;
    FindResource(&board, "Rep_bitBoard", 0);
    m_pBoard->DrawImage(&board, 0, 0, 0, 0, 0.0, 1.0);
    if (!m_image.IsEmpty() && m_pProgress) {
        const uint32_t nTotal = m_image.GetLastRecordTime();
        const auto nNow = static_cast<uint32_t>(m_pProgress->GetPosition() * nTotal);
        CString strText;
        strText.Format("%s/%s", static_cast<const char*>(FormatDuration(nNow)),
                       static_cast<const char*>(FormatDuration(nTotal)));
        m_pBoard->SetFont(10, 400, "宋体");
        m_pBoard->SetColor(0xffffff, 1.0);
        const int x = static_cast<int>(m_pProgress->GetRight() - m_pBoard->GetLeft()) - 5 * strText.GetLength();
        const int y = static_cast<int>(m_pProgress->GetBottom() - m_pBoard->GetTop());
        m_pBoard->DrawText(x, y, strText);
    }
    m_pBoard->Changed();
}

void CReplayPanel::ShowButtonLabel(uint32_t nButtonId)
{
    const char* pszText = LabelText(this, nButtonId);
    CEngineObject* pButton = pszText ? FindObjectById(nButtonId) : nullptr;
    if (!pButton) return;
    if (!m_pLabel) {
        m_pLabel = CreateCanvas(10, 10, 0xffffff);
        if (!m_pLabel) return;
        AddChild(m_pLabel, CHILD_LINK & ~(LINK_SHOW | LINK_REMEMBERED_HIDE));
        m_pLabel->SetDepth((m_pBoard ? m_pBoard->GetDepth() : GetDepth()) + 0.1);
    }
    const int w = 6 * static_cast<int>(std::strlen(pszText)) + 6, h = 18;
    m_pLabel->ResizeSurface(w, h);
    m_pLabel->SetSize(w, h);
    m_pLabel->SetBackColor(0xffffff);
    m_pLabel->Clear();
    m_pLabel->SetFont(12, 400, "宋体");
    m_pLabel->SetColor(0x000000, 1.0);
    m_pLabel->DrawText(3, 3, pszText);
    m_pLabel->DrawBorder(0x000000, 1);
    m_pLabel->MoveTo(pButton->GetRight(), GetTop() + 10 - h / 2.0);
    m_pLabel->Show();
    m_pLabel->Changed();
}

void CReplayPanel::FeedRecord(uint32_t dwId, const uint8_t* pData, uint32_t nLength)
{
    CGameApp* pApp = App();
    if (CNotifyHandlerBase* pHandler = pApp ? pApp->GetNotifyHandler() : nullptr)
        pHandler->OnNotify(dwId, pData, nLength);
    // In a seek each record is shown to its end before the next comes, as if its time had passed.
    if (m_nSeekDepth > 0)
        if (auto* pView = GetCardTableView(pApp))
            pView->FinishInstantSteps();
}

BOOL CReplayPanel::Load(const uint8_t* pData, uint32_t nSize)
{
    CGameApp* pApp = App();
    const ReplayError error = m_image.Load(pData, nSize, pApp ? pApp->GetProgramName() : "");
    m_lastError = error;
    if (error != ReplayError::None) {
        ZebLogWrite("replay refused: %s", ReplayErrorField(error));
        m_strRefusal = error == ReplayError::GameName ? REPLAY_GAME_MISMATCH_TEXT : REPLAY_DAMAGED_TEXT;
        // A box that only tells: no answer of it leaves the table or closes the client.
        if (pApp) pApp->ShowConfirmBox(m_strRefusal, nullptr, nullptr, REPLAY_BOX_SECONDS, 0, nullptr);
        return FALSE;
    }
    if (pApp && (m_image.GetVersionMajor() != pApp->GetVersionMajor() ||
                 m_image.GetVersionMinor() != pApp->GetVersionMinor())) {
        CString strText;
        strText.Format(REPLAY_VERSION_TEXT, pApp->GetVersionMajor(), pApp->GetVersionMinor(),
                       m_image.GetVersionMajor(), m_image.GetVersionMinor());
        pApp->ShowConfirmBox(strText, nullptr, nullptr, REPLAY_BOX_SECONDS, 0, nullptr);
    }
    // The recording player becomes the client's own.
    if (pApp) {
        pApp->GetSession().Data().cmd.nUserId = m_image.GetUserId();
        pApp->GetSession().Data().cmd.nChairNo = m_image.GetChairNo();
    }
    std::memset(m_snapshot, 0xFF, sizeof m_snapshot);
    if (const uint8_t* p = m_image.GetSnapshot()) std::memcpy(m_snapshot, p, sizeof m_snapshot);
    return TRUE;
}

BOOL CReplayPanel::LoadFile(LPCSTR pszPath)
{
    if (!pszPath || !*pszPath) return FALSE;
    uint32_t nSize = 0;
    uint8_t* pData = ReadWholeFile(pszPath, &nSize, REPLAY_MAX_FILE_BYTES);
    CString strLine;
    if (!pData) {
        strLine.Format("%s: 录像文件无法读取", pszPath);
        CGameApp::TellTerminal(strLine);
        return FALSE;
    }
    const BOOL bLoaded = Load(pData, nSize);
    delete[] pData;
    if (!bLoaded) {
        strLine.Format("%s: %s (%s)", pszPath, m_strRefusal.GetString(), ReplayErrorField(m_lastError));
        CGameApp::TellTerminal(strLine);
        Rewind();
        UpdateButtons();
        RefreshTimeLabel();
        return FALSE;
    }
    if (CGameApp* pApp = App()) pApp->SetReplayMode(TRUE);
    ZebLogWrite("replay: playing %s, %u records", pszPath, m_image.GetRecordCount());
    Reset();
    if (m_pProgress) m_pProgress->SetEnabled(TRUE);
    RefreshTimeLabel();
    return TRUE;
}

void CReplayPanel::OnOpenFile()
{
    CString strPath;
    const ReplayChoice choice =
        g_chooser ? g_chooser(CString(GetExeRelativePath("replays\\").c_str()), strPath) : ReplayChoice::Unavailable;
    if (choice == ReplayChoice::Chosen) {
        LoadFile(strPath);
    } else if (choice == ReplayChoice::Unavailable) {
        ZebLogWrite("replay: no file chooser (zenity is not installed); play a file with scripts/play --replay FILE");
        if (CGameApp* pApp = App()) pApp->AddSystemText(REPLAY_NO_CHOOSER_TEXT);
    }
}

const int32_t* CReplayPanel::GetSnapshot() { return m_image.GetSnapshot() ? m_snapshot : nullptr; }

// Recording.

void CReplayPanel::LocalDateTime(int32_t* pnDate, int32_t* pnTime)
{
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    *pnDate = st.wYear * 10000 + st.wMonth * 100 + st.wDay;
    *pnTime = st.wHour * 10000 + st.wMinute * 100 + st.wSecond;
}

void CReplayPanel::StartRecord()
{
    m_bRecording = FALSE;
    m_nStartTicks = ::GetTickCount();
    m_image.Clear();
    std::vector<uint8_t> header(m_image.Layout().nHeaderSize, 0);
    BuildHeader(header.data());
    // A game name that does not fit its field makes no recording.
    if (header[m_image.Layout().nNameOffset] == 0) return;
    m_image.BeginHeader(header.data());
    m_bRecording = TRUE;
}

void CReplayPanel::RecordMessage(DWORD dwId, const BYTE* pData, DWORD nLength)
{
    if (!m_bRecording) return;
    m_image.AppendRecord(::GetTickCount() - m_nStartTicks, dwId, pData, nLength);
}

void CReplayPanel::RecordSnapshot(const BYTE* pData, DWORD nLength)
{
    if (!m_bRecording) return;
    m_image.HoldSnapshot(pData, nLength);
}

CString CReplayPanel::GetReplayStem()
{
    CGameApp* pApp = App();
    return pApp ? pApp->GetGameName() : CString("replay");
}

CString CReplayPanel::MakeReplayPath()
{
    CGameApp* pApp = App();
    if (!pApp) return CString();
    const int nUser = pApp->GetUserId();
    const std::string strPlatform = GetPlatformDir();
    CString strFolder;
    strFolder.Format("%sreplays\\%d\\%s\\", strPlatform.c_str(), nUser,
                     SafePathComponent(pApp->GetGameName()).c_str());
    MakeDirectoryPath(strFolder, TRUE);
    CString strUser;
    strUser.Format("%sreplays\\%d\\user.text", strPlatform.c_str(), nUser);
    const CString strName = pApp->GetSession().GetUserName(nUser);
    WriteWholeFile(strUser, static_cast<const char*>(strName), static_cast<uint32_t>(strName.GetLength()));
    CString strIcon;
    strIcon.Format("%sreplays\\skins\\ico_%s.pps", strPlatform.c_str(),
                   SafePathComponent(pApp->GetGameName()).c_str());
    if (!FileExists(strIcon)) {
        CString strSkins;
        strSkins.Format("%sreplays\\skins\\", strPlatform.c_str());
        if (MakeDirectoryPath(strSkins, TRUE)) SaveImage("GameIcon", strIcon);
    }
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    CString strStem;
    strStem.Format("%s_%d年%d月%d日%d时%d分%d秒", SafePathComponent(GetReplayStem()).c_str(), st.wYear, st.wMonth,
                   st.wDay, st.wHour, st.wMinute, st.wSecond);
    return CString(UnusedReplayPath(static_cast<const char*>(strFolder), static_cast<const char*>(strStem)).c_str());
}

CString CReplayPanel::StopRecordAndSave(BOOL bSave)
{
    if (!m_bRecording) return CString();
    m_bRecording = FALSE;
    CString strPath = MakeReplayPath();
    BOOL bWritten = FALSE;
    if (bSave && !strPath.IsEmpty()) {
        int32_t nDate = 0, nTime = 0;
        LocalDateTime(&nDate, &nTime);
        const std::vector<uint8_t> file = m_image.MakeFile(nDate, nTime);
        bWritten = !file.empty() && WriteWholeFile(strPath, file.data(), static_cast<uint32_t>(file.size()));
    }
    m_image.Clear();
    // Only a file that was written is reported.
    return bWritten ? strPath : CString();
}
