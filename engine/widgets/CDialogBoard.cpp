/*
 * Asks a question and passes on one answer. Create builds the canvas, the items and the countdown;
 * item clicks and one-second ticks reach OnEvent as events addressed to the board, never directly
 * to the asker. Those that settle the question go through Answer, which posts the stored record
 * and then calls Close, where m_bClosed is set.
 */
#include "engine/widgets/CDialogBoard.h"

#include <algorithm>

#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/widgets/CTextItem.h"
#include "platform/base/CString.h"

namespace {

constexpr uint32_t COUNTDOWN_TICK_MS = 1000;

} // namespace

CTextItem* CDialogBoard::MakeAnswerItem(const char* caption, uint32_t code, COLORREF back)
{
    auto* item = new CTextItem();
    if (!AddObject(item)) {
        // An item that could not be added is still owned here, so it is deleted; the board then
        // simply has no such item.
        delete item;
        return nullptr;
    }
    // The click carries a code of the board instead of the asker's record, so that Answer can
    // check m_bClosed before anything is posted.
    const EventRecord click = MakeEventRecord(GetId(), code);
    item->Create(caption, 80, 30, 18, back, 0x000000, &click);
    item->SetDepth(GetDepth() + 0.001);
    AddChild(item, LINK_BOARD_PART);
    return item;
}

CCanvasObject* CDialogBoard::Create(int width, int height, const EventRecord* ok, const EventRecord* cancel,
                                    int seconds)
{
    const COLORREF answerBack = static_cast<COLORREF>(GetInt(LUMADEX_SETTING_ANSWER_BACK));
    m_pCanvas = CreateCanvas(width, height, IMAGE_DEFAULT_COLOR_KEY);
    if (!m_pCanvas) return nullptr;
    SetBody(m_pCanvas, LINK_BODY);
    if (ok) {
        m_pOkItem = MakeAnswerItem("确定", LUMADEX_EVENT_BOARD_OK, answerBack);
        m_ok = *ok;
    }
    if (cancel) {
        m_pCancelItem = MakeAnswerItem("取消", LUMADEX_EVENT_BOARD_CANCEL, answerBack);
        m_cancel = *cancel;
    }
    m_pCanvas->Bind(LUMADEX_EVENT_DRAG, GetId(), LUMADEX_EVENT_MOVE, 0, 0);
    m_pCanvas->SetInputEnabled(TRUE);
    if (seconds > 0) {
        // With 3 seconds the board shows 3, the next three ticks draw 2, 1 and 0, and the fourth
        // tick answers. Zero is thus on view for a whole tick.
        m_nSecondsLeft = std::min(seconds, DIALOG_BOARD_MAX_SECONDS);
        m_pCountdown = CreateCanvas(40, 20, IMAGE_DEFAULT_COLOR_KEY);
        if (m_pCountdown) {
            m_pCountdown->SetDepth(GetDepth() + 0.002);
            m_pCountdown->Show();
            m_pCountdown->Changed();
            if (m_pOkItem) {
                CEngineObject* okCanvas = m_pOkItem->GetBody();
                // MoveTo takes a centre, so half of both widths is added to leave a gap of 5. An
                // OK body 80 wide at x = 100 puts the 40 wide countdown at 100 + 20 + 40 + 5 =
                // 165.
                const double x = m_pOkItem->GetX() + m_pCountdown->GetWidth() * 0.5 +
                                 static_cast<int32_t>(okCanvas->GetWidth()) / 2 + 5.0;
                m_pCountdown->MoveTo(x, m_pOkItem->GetY());
                m_pOkItem->AddChild(m_pCountdown, LINK_BOARD_COUNTDOWN);
            }
            AddChild(m_pCountdown, LINK_BOARD_PART);
            DrawCountdown();
        }
        // This stands outside the canvas check: without a countdown canvas the ticks still run and
        // the board still answers.
        ScheduleTick();
    }
    SetTopLayer();
    BringToFront();
    Changed();
    return m_pCanvas;
}

void CDialogBoard::ScheduleTick()
{
    const EventRecord tick = MakeEventRecord(GetId(), LUMADEX_EVENT_BOARD_TICK);
    // Each call asks for one tick only; the tick handler calls again, so the chain ends as soon as
    // it does not.
    Delay(COUNTDOWN_TICK_MS, &tick);
}

void CDialogBoard::DrawCountdown()
{
    if (!m_pCountdown) return;
    m_pCountdown->SetFont(20, 400, "宋体");
    m_pCountdown->SetColor(0xFFFFFF, 1.0);
    m_pCountdown->Clear();
    CString text;
    text.Format("%d", m_nSecondsLeft);
    m_pCountdown->DrawText(0, 0, text);
    m_pCountdown->Changed();
}

void CDialogBoard::Close()
{
    if (m_bClosed) return;
    m_bClosed = true;
    // A fade-in still running would hold the fade-out off for ever.
    StopTimedEventsOf(GetId());
    // The destruction goes into the group after the fade, so that the board stays alive until it
    // has faded out.
    BeginGroup();
    FadeTo(this, -0.1, 0.0, 0, nullptr);
    NextGroup();
    DestroyLater(this, nullptr);
    EndGroup();
}

void CDialogBoard::Answer(const EventRecord& record)
{
    if (m_bClosed) return;
    PostEvent(&record);
    Close();
}

uint32_t CDialogBoard::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    switch (record->code) {
    case LUMADEX_EVENT_BOARD_OK:
        Answer(m_ok);
        return 0;
    case LUMADEX_EVENT_BOARD_CANCEL:
        Answer(m_cancel);
        return 0;
    case LUMADEX_EVENT_DRAG:
        if (const InputState* state = FromEventParam<const InputState>(record->param2)) {
            MoveBy(state->dx, state->dy);
            Changed();
        }
        return 0;
    case LUMADEX_EVENT_BOARD_TICK:
        if (m_bClosed) return 0;
        if (m_nSecondsLeft <= 0) {
            // Without a Cancel record m_cancel is still zeroed, but the board closes all the same.
            Answer(m_cancel);
            return 1;
        }
        --m_nSecondsLeft;
        DrawCountdown();
        ScheduleTick();
        return 0;
    default:
        return CPanelObject::OnEvent(record);
    }
}
