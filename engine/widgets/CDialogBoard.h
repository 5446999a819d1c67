#pragma once
// The engine's small message board: a draggable canvas on which its owner draws the message, an optional
// "确定" and an optional "取消" item, and an optional countdown of whole seconds after which the board answers
// as if Cancel had been chosen. The chosen record is posted to whoever asked; the board then fades out and
// destroys itself. It answers at most once: after Close, clicks and countdown ticks still on their way are
// ignored.

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/host/PanelObject.h"

class CCanvasObject;
class CTextItem;

// How the answer items and the countdown hang on the board: everything of the body's link but scaling.
constexpr uint32_t LINK_BOARD_PART = 0x1BC0AB;
// How the countdown hangs on the OK item beside which it stands.
constexpr uint32_t LINK_BOARD_COUNTDOWN = 0x180A2;
constexpr int DIALOG_BOARD_MAX_SECONDS = 99;

class CDialogBoard : public CPanelObject {
public:
    CDialogBoard() = default;
    ~CDialogBoard() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    // A null record leaves its item out; seconds <= 0 shows no countdown and never answers by itself.
    virtual CCanvasObject* Create(int width, int height, const EventRecord* ok, const EventRecord* cancel, int seconds);
    virtual CCanvasObject* GetCanvas() { return m_pCanvas; }
    virtual CTextItem* GetOkItem() { return m_pOkItem; }
    virtual CTextItem* GetCancelItem() { return m_pCancelItem; }
    // Always null: nothing of the board sets it.
    virtual void* GetExtra() { return m_pExtra; }
    virtual CCanvasObject* GetCountdownCanvas() { return m_pCountdown; }
    virtual void DrawCountdown();
    // Ends the countdown, fades the board out and destroys it.
    virtual void Close();

    int GetSecondsLeft() const { return m_nSecondsLeft; }
    bool IsClosed() const { return m_bClosed; }

private:
    CTextItem* MakeAnswerItem(const char* caption, uint32_t code, COLORREF back);
    void Answer(const EventRecord& record);
    void ScheduleTick();

    CCanvasObject* m_pCanvas = nullptr;
    CTextItem* m_pOkItem = nullptr;
    CTextItem* m_pCancelItem = nullptr;
    void* m_pExtra = nullptr;
    CCanvasObject* m_pCountdown = nullptr;
    int m_nSecondsLeft = 0;
    EventRecord m_ok{};
    EventRecord m_cancel{};
    bool m_bClosed = false;
};
