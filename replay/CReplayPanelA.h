#pragma once
// The replay panel of normal rooms: a 108-byte header with the game id, the room's table block and one player block
// per chair, from the application's player records.

#include "replay/CReplayPanel.h"

class CReplayPanelA : public CReplayPanel {
public:
    explicit CReplayPanelA(CGameApp* pApp) : CReplayPanel(ReplayVariant::A, pApp) {}
    ~CReplayPanelA() override = default;

    void RecordTableBlock() override;
    virtual void RecordPlayerBlock(int nChair);
    void StartPlayback() override;
    // Also takes the game id of the header: only this variant's header has one.
    BOOL Load(const uint8_t* pData, uint32_t nSize) override;

protected:
    void BuildHeader(uint8_t* pHeader) override;
};
