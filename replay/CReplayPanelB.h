#pragma once
// The replay panel of tournament rooms: a 172-byte header with the match name and no game id, the table block from
// the tournament's start record and one player block per tournament player. A recording ends with the game
// result, and when the tournament asks for it the saved file is uploaded.

#include "replay/CReplayPanel.h"

class CReplayPanelB : public CReplayPanel {
public:
    explicit CReplayPanelB(CGameApp* pApp) : CReplayPanel(ReplayVariant::B, pApp) {}
    ~CReplayPanelB() override = default;

    void RecordTableBlock() override;
    virtual void RecordPlayerBlock(int nIndex);
    void StartPlayback() override;
    CString StopRecordAndSave(BOOL bSave) override;

protected:
    void BuildHeader(uint8_t* pHeader) override;
    CString GetReplayStem() override;
};
