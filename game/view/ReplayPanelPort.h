#pragma once
// The replay panel as the table view sees it: the bar that plays a replay file back and the recorder that writes
// one. The panel itself lives above the view; the program registers the one factory that makes it, and the view
// asks for a panel only when recording is allowed or a replay is played. Without a factory no panel exists.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CPanelObject;

constexpr uint32_t REPLAY_PANEL_DEFAULT_MAX_GAP_MS = 10000;
// The chat line in place of the saved line when the file could not be written.
constexpr char REPLAY_NOT_SAVED_LINE[] = " <z=zr系统通知><c=255> 游戏录像保存失败\r\n";

class CReplayPanelPort {
public:
    virtual ~CReplayPanelPort() = default;

    // The engine object of the panel, to be added to the scene by its maker.
    virtual CPanelObject* GetPanelObject() = 0;
    // The longest wait between two replayed records.
    virtual void SetMaxGap(uint32_t nMs) = 0;

    // Reads a replay file and starts it from its first record; FALSE when it cannot be read or is refused.
    virtual BOOL LoadFile(LPCSTR /*pszPath*/) { return FALSE; }
    // The dealt hands of the played replay: 4 chairs of 54 card ids, -1 in empty places; null without one.
    virtual const int32_t* GetSnapshot() { return nullptr; }
    // With FALSE the previous-step button stays disabled.
    virtual void SetPrevStepEnabled(BOOL /*bOn*/) {}
    virtual void TogglePlay() {}
    virtual BOOL IsPlaying() const { return FALSE; }
    virtual void SetResetEnabled(BOOL /*bOn*/) {}

    virtual BOOL IsRecording() = 0;
    // Opens a new recording; one already open is dropped.
    virtual void StartRecord() = 0;
    virtual void RecordTableBlock() = 0;
    virtual void RecordMessage(DWORD dwId, const BYTE* pData, DWORD nLength) = 0;
    virtual void RecordSnapshot(const BYTE* pData, DWORD nLength) = 0;
    // Closes the recording, writing the file when bSave; the file's path, empty when nothing was written.
    virtual CString StopRecordAndSave(BOOL bSave) = 0;
};

// Makes a panel for a tournament room (bMatch) or a normal one; null when it cannot.
using ReplayPanelFactory = CReplayPanelPort* (*)(BOOL bMatch);
void SetReplayPanelFactory(ReplayPanelFactory factory);
ReplayPanelFactory GetReplayPanelFactory();
