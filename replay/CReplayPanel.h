#pragma once
// The replay panel: the bar of controls that plays a replay file back on the table (play and stop, reset, previous
// and next step, a progress bar that can be dragged, the time text, hover labels and the open button), and the
// recorder that writes such a file from the notifications of a live game. Playback feeds each record, at its
// recorded time, to the application's notification handler: the live path, so the table animates as it did. The
// two room variants (normal, tournament) differ in the header and the blocks; they derive from this one. UI thread.

#include <cstdint>

#include "engine/host/PanelObject.h"
#include "game/view/ReplayPanelPort.h"
#include "replay/format/CReplayImage.h"

class CButtonObject;
class CCanvasObject;
class CGameApp;
class CSlider;

constexpr uint32_t EVT_REPLAY_PLAY = 80000001;
constexpr uint32_t EVT_REPLAY_TICK = 80000002;
constexpr uint32_t EVT_REPLAY_RESET = 80000003;
constexpr uint32_t EVT_REPLAY_PREV = 80000004;
constexpr uint32_t EVT_REPLAY_NEXT = 80000005;
constexpr uint32_t EVT_REPLAY_OPEN = 80000006;
constexpr uint32_t EVT_REPLAY_LABEL_SHOW = 80000007;
constexpr uint32_t EVT_REPLAY_LABEL_HIDE = 80000008;

constexpr char REPLAY_GAME_MISMATCH_TEXT[] = "游戏类型不符，请选择本游戏的Replay";
constexpr char REPLAY_DAMAGED_TEXT[] = "录像文件已损坏，无法播放";
constexpr char REPLAY_VERSION_TEXT[] = "当前游戏版本:%d,%d，录像版本:%d,%d,可能出现无法预料的观看错误!";
constexpr int REPLAY_BOX_SECONDS = 10;
// While the table still shows earlier records (a flight, the deal) the next one waits this long and asks again.
constexpr uint32_t REPLAY_SETTLE_POLL_MS = 100;

// What the open button's chooser answered: a file (its path in strPath, Windows form), nothing (cancelled, or an
// answer that is no replay file), or that the desktop has no chooser to ask.
enum class ReplayChoice { Chosen, None, Unavailable };
using ReplayFileChooser = ReplayChoice (*)(const CString& strStartFolder, CString& strPath);
void SetReplayFileChooser(ReplayFileChooser chooser);
// Said in the system area when there is no chooser.
constexpr char REPLAY_NO_CHOOSER_TEXT[] =
    " <z=zr系统通知> 没有可用的文件选择窗口(zenity)。播放录像文件请用: scripts/play --replay 文件\r\n";

class CReplayPanel : public CPanelObject, public CReplayPanelPort {
public:
    // The program hands the panel its application when it makes it.
    CReplayPanel(ReplayVariant variant, CGameApp* pApp);
    ~CReplayPanel() override;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    // The port of the table view.
    CPanelObject* GetPanelObject() override { return this; }
    void SetMaxGap(uint32_t nMs) override { m_nMaxGap = nMs; }
    BOOL IsRecording() override { return m_bRecording; }
    BOOL LoadFile(LPCSTR pszPath) override;
    const int32_t* GetSnapshot() override;
    void SetPrevStepEnabled(BOOL bOn) override;
    void TogglePlay() override;
    BOOL IsPlaying() const override { return m_bPlaying; }
    void SetResetEnabled(BOOL bOn) override;

    // Playback.
    virtual void OnPrevStep();
    virtual void OnNextStep();
    virtual void OnOpenFile();
    virtual void Reset();
    virtual void PlayTick();
    // The variant's reading rules over a whole file; FALSE (image empty, the player told) when refused.
    virtual BOOL Load(const uint8_t* pData, uint32_t nSize);
    // Restores the table and the players from the blocks and rewinds.
    virtual void StartPlayback() = 0;
    virtual void SeekTo(int32_t nIndex);
    virtual void SeekToTime(uint32_t nMs);
    // Feeds the record at the cursor; the time of the record after it, or -1 at the end.
    virtual int64_t PlayNextStep();
    virtual void PrevStep();
    virtual uint32_t GetCurrentTime() { return m_nCurrentTime; }
    virtual void UpdateButtons();
    virtual void RefreshTimeLabel();
    virtual void ShowButtonLabel(uint32_t nButtonId);
    virtual void FeedRecord(uint32_t dwId, const uint8_t* pData, uint32_t nLength);

    // Recording: the header is the variant's.
    void StartRecord() override;
    void RecordMessage(DWORD dwId, const BYTE* pData, DWORD nLength) override;
    void RecordSnapshot(const BYTE* pData, DWORD nLength) override;
    CString StopRecordAndSave(BOOL bSave) override;
    // The folder and name the next saved file takes, the folder made; also rewrites "user.text".
    virtual CString MakeReplayPath();

    const CReplayImage& GetImage() const { return m_image; }
    int32_t GetRecordIndex() const { return m_nRecordIndex; }
    uint64_t GetPendingTick() const { return m_pendingTick; }
    uint32_t GetScheduledTime() const { return m_nScheduledTime; }
    uint32_t GetMaxGap() const { return m_nMaxGap; }
    CButtonObject* GetPlayButton() const { return m_pPlay; }
    CButtonObject* GetPrevButton() const { return m_pPrev; }
    CButtonObject* GetNextButton() const { return m_pNext; }
    CButtonObject* GetResetButton() const { return m_pReset; }
    CButtonObject* GetOpenButton() const { return m_pOpen; }
    CSlider* GetProgressBar() const { return m_pProgress; }
    CCanvasObject* GetHoverLabel() const { return m_pLabel; }
    CCanvasObject* GetBoard() const { return m_pBoard; }

protected:
    // The header of a new recording, in the variant's layout.
    virtual void BuildHeader(uint8_t* pHeader) = 0;
    // The local date (yyyymmdd) and time (hhmmss) now.
    static void LocalDateTime(int32_t* pnDate, int32_t* pnTime);
    // The name stem of a saved file: the match name in tournament rooms, else the game name.
    virtual CString GetReplayStem();
    // Stops the pending tick and forgets it.
    void StopTick();
    void Rewind();
    // The sounds after a silent seek.
    void RestoreSound();
    void SetPlayImage(const char* pszImage);
    // A seek's records go to the view one after the other with every animation run to its end at once, and
    // silently: the table shows where they leave it. Nested seeks (a step back) share one.
    void BeginSeek();
    void EndSeek();
    // Playback that ran through a seek goes on from the record at the cursor at the records' pace.
    void GoOnAfterSeek();
    // FALSE while the table still shows a record's animation or holds records behind it.
    BOOL IsTableSettled();

    CGameApp* App();

    CGameApp* const m_pApp;
    CReplayImage m_image;
    // Why the last file was refused, for the terminal.
    ReplayError m_lastError = ReplayError::None;
    CString m_strRefusal;
    uint32_t m_nMaxGap = REPLAY_PANEL_DEFAULT_MAX_GAP_MS;
    CButtonObject* m_pPlay = nullptr;
    CButtonObject* m_pPrev = nullptr;
    CButtonObject* m_pNext = nullptr;
    CButtonObject* m_pReset = nullptr;
    CButtonObject* m_pOpen = nullptr;
    CCanvasObject* m_pBoard = nullptr;
    CSlider* m_pProgress = nullptr;
    CCanvasObject* m_pLabel = nullptr;
    uint64_t m_pendingTick = 0;
    uint32_t m_nScheduledTime = 0;
    // The next record to feed; also the number fed since the first.
    int32_t m_nRecordIndex = 0;
    uint32_t m_nStartTicks = 0;
    uint32_t m_nCurrentTime = 0;
    BOOL m_bPlaying = FALSE;
    BOOL m_bRecording = FALSE;
    BOOL m_bPrevLocked = FALSE;
    int m_nSeekDepth = 0;
    // An aligned copy of the loaded snapshot.
    int32_t m_snapshot[REPLAY_SNAPSHOT_CHAIRS * REPLAY_SNAPSHOT_CARDS] = {};
};
