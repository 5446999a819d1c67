/*
 * Builds a chat bar and keeps its parts in place: a background canvas, a text box on a backing
 * strip, the phrase and send buttons, a row of icons and a pop-up list of phrases. OnCreate makes
 * the fixed parts once and Layout places them from the bar's current rectangle, running again
 * whenever an icon is added. The buttons, the text box and the phrases send their events to the
 * object named SubSystem, while the bar's own OnEvent handles the silver commands and the menu
 * that goes with them.
 */
#include "panels/CInputBar.h"

#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CItemList.h"
#include "engine/widgets/CRichEditBox.h"
#include "panels/PanelDrawing.h"
#include "panels/PanelEvents.h"

namespace {

constexpr uint32_t INPUT_FLAGS = 0x42000;
constexpr COLORREF INPUT_TEXT_COLOUR = 0x414a28;
constexpr int INPUT_WIDTH = 168;
constexpr COLORREF PHRASE_LIST_COLOUR = 0x2e7412;
constexpr COLORREF PHRASE_COLOUR = 0xa40755;
constexpr double PHRASE_LIST_DEPTH = 10000.0;

ImageRefState Image(CServiceObject* from, const char* name)
{
    ImageRefState state;
    from->FindResource(&state, name, 0);
    return state;
}

} // namespace

// The button must be accepted by AddObject before it is set up; a refused one is still owned here,
// so it is deleted and null is returned. Its click goes to m_nAreaId and it hangs on m_pBody, so
// both have to be set before this is called.
CButtonObject* CInputBar::MakeButton(const char* image, uint32_t code, double depth)
{
    auto* button = new CButtonObject();
    if (!AddObject(button)) {
        delete button;
        return nullptr;
    }
    const ImageRefState state = Image(this, image);
    const EventRecord click = MakeEventRecord(m_nAreaId, code);
    button->Create(&state, &click, 0, 4);
    button->SetString(1, "SndTouchButton");
    button->SetString(2, "SndHitButton");
    button->SetDepth(depth);
    button->Show();
    m_pBody->AddChild(button, LINK_BAR_PART);
    return button;
}

void CInputBar::OnCreate()
{
    SetName("InputBar");
    CEngineObject* area = FindObjectByName("SubSystem");
    m_nAreaId = area ? area->GetId() : 0;
    const ImageRefState bar = Image(this, "SystemInputBar");
    const ImageRefState back = Image(this, "InputBoxBkg");
    // A picture without a size still gives a canvas of one pixel, because the other parts are
    // attached to this body and Layout gives it its real size later.
    m_pBody = CreateCanvas(bar.width > 0 ? bar.width : 1, bar.height > 0 ? bar.height : 1, 0xff00ff);
    if (!m_pBody) return;
    if (bar.record) m_pBody->DrawImage(&bar, 0, 0, 0, 0, 0.0, 1.0);
    m_pBody->Show();
    SetBody(m_pBody, LINK_BODY);
    m_pInputBack = CreateCanvas(back.width > 0 ? back.width : 1, back.height > 0 ? back.height : 1, 0xff00ff);
    if (m_pInputBack) {
        if (back.record) m_pInputBack->DrawImage(&back, 0, 0, 0, 0, 0.0, 1.0);
        // The offsets 0.1, 0.2 and 0.3 keep strip, text box and buttons in a fixed order relative
        // to the bar, whatever depth the bar itself has.
        m_pInputBack->SetDepth(GetDepth() + 0.1);
        m_pInputBack->Show();
        m_pBody->AddChild(m_pInputBack, LINK_BAR_PART);
    }
    m_pInput = new CRichEditBox();
    if (AddObject(m_pInput)) {
        // The text box is 4 lower than the strip: a strip 24 high gives 20. A strip of 5 or less
        // falls back to 16.
        m_pInput->Create(INPUT_WIDTH, back.height - 4 > 1 ? back.height - 4 : 16, INPUT_FLAGS);
        m_pInput->SetBackColor(0xff00ff);
        m_pInput->SetTextColor(INPUT_TEXT_COLOUR);
        m_pInput->SetFontSize(12);
        m_pInput->SetDepth(GetDepth() + 0.2);
        m_pInput->Show();
        m_pInput->SetSubmitTarget(m_nAreaId, EVT_SUBSYS_MY_CHAT, FALSE);
        m_pBody->AddChild(m_pInput, LINK_BAR_PART);
    } else {
        delete m_pInput;
        // Later methods test this pointer, so the bar goes on working without a text box.
        m_pInput = nullptr;
    }
    m_pQuickChat = MakeButton("btnQuickChat", EVT_SUBSYS_QUICK_CHAT, GetDepth() + 0.3);
    if (m_pQuickChat) m_pQuickChat->SetFireOnPress();
    m_pSend = MakeButton("btnSendChat", EVT_SUBSYS_SEND_CHAT, GetDepth() + 0.3);
    Layout();
}

// Works in two rows, icons above and the input line below. MoveTo takes centres, which is why half
// widths and heights appear throughout. Parts that could not be made are skipped one by one; only
// a missing body stops the whole layout.
void CInputBar::Layout()
{
    if (!m_pBody) return;
    const double left = GetLeft(), top = GetTop(), right = GetRight();
    double offset = 20;
    for (CEngineObject* icon : m_pIcons) {
        if (!icon) continue;
        // The offset is the icon's centre, while its top edge lies 6 below the bar's. Icons 24
        // wide are centred at 20, 54 and 88, which leaves 10 between them.
        icon->MoveTo(left + offset, top + icon->GetHeight() / 2 + 6);
        icon->Changed();
        offset = static_cast<int>(offset + icon->GetWidth() + 10);
    }
    const int w = static_cast<int>(GetWidth()), h = static_cast<int>(GetHeight());
    const ImageRefState bar = Image(this, "SystemInputBar");
    if (w > 0 && h > 0) {
        // The background is drawn anew at the new size, so the old picture is cleared first; a bar
        // with no area yet keeps what it has.
        m_pBody->ResizeSurface(w, h);
        m_pBody->Clear();
        DrawStretchedAcross(m_pBody, bar, 0, 0, w, h);
        m_pBody->Changed();
    }
    const ImageRefState back = Image(this, "InputBoxBkg");
    const ImageRefState send = Image(this, "btnSendChat");
    const ImageRefState quick = Image(this, "btnQuickChat");
    // The 28 is 10 left of the strip, 8 between strip and send button, and 10 right of the button.
    // A bar 400 wide with a button of 50 gives 322: the strip runs from 10 to 332 and the button
    // from 340 to 390.
    const int ew = w - send.width - 28;
    const int ih = back.height;
    // The common centre line of the strip, text box and both buttons; it puts the strip's top 32
    // below the bar's.
    const double inputY = top + ih / 2 + 32;
    if (m_pInputBack && ew > 0 && ih > 0) {
        m_pInputBack->ResizeSurface(ew, ih);
        m_pInputBack->Resize(ew, ih);
        m_pInputBack->Clear();
        DrawEndsAcross(m_pInputBack, back, 0, 0, ew);
        m_pInputBack->MoveTo(left + ew / 2 + 10, inputY);
        m_pInputBack->Changed();
    }
    // The text stops short of the phrase button at the strip's right end. With a strip of 322 and
    // a button of 30 the text is 284 wide and runs from 17 to 301, the button from 303 to 333.
    // Only the width changes; the height is read back and passed on.
    if (m_pInput && ew - quick.width - 8 > 0) {
        m_pInput->SetTextAreaSize(ew - quick.width - 8, static_cast<int>(m_pInput->GetTextAreaHeight()));
        m_pInput->MoveTo((m_pInputBack ? m_pInputBack->GetX() : left + ew / 2 + 10) - quick.width / 2 + 3, inputY);
        m_pInput->SetBackSize(ew - quick.width - 8, static_cast<int>(m_pInput->GetHeight()));
        m_pInput->Changed();
    }
    if (m_pQuickChat && m_pInputBack) {
        m_pQuickChat->MoveTo(m_pInputBack->GetRight() - m_pQuickChat->GetWidth() / 2 + 1, inputY);
        m_pQuickChat->Changed();
    }
    if (m_pSend) {
        m_pSend->MoveTo(right - send.width / 2 - 10, inputY);
        m_pSend->Changed();
    }
    RecentreDialogs();
}

int CInputBar::AddIcon(CEngineObject* pIcon)
{
    if (!pIcon) return 0;
    // The first empty slot is taken, and its index decides the icon's place in the row. A result
    // of 0 means the icon was null or no slot was free, and nothing was attached.
    for (CEngineObject*& slot : m_pIcons)
        if (!slot) {
            slot = pIcon;
            if (m_pBody) m_pBody->AddChild(pIcon, LINK_BAR_PART);
            Layout();
            return 1;
        }
    return 0;
}

void CInputBar::SetInputText(const char* pszText)
{
    if (!m_pInput || !pszText) return;
    m_pInput->AddText(pszText);
    m_pInput->TakeFocus();
}

void CInputBar::ClearInput()
{
    if (m_pInput) m_pInput->Clear();
}

void CInputBar::SubmitInput()
{
    // Goes through the box's own Enter handling, so the text leaves by the submit target set in
    // OnCreate.
    if (m_pInput) m_pInput->OnEnter();
}

int CInputBar::GetInputLength()
{
    return m_pInput ? m_pInput->GetItemCount() : 0;
}

void CInputBar::AddQuickChatPhrase(const char* pszText)
{
    if (!pszText) return;
    // The list is made with the first phrase, so ToggleQuickChatList does nothing before that. If
    // the engine refuses it, the pointer goes back to null and the next phrase tries again.
    if (!m_pPhraseList) {
        m_pPhraseList = new CItemList();
        if (!AddObject(m_pPhraseList)) {
            delete m_pPhraseList;
            m_pPhraseList = nullptr;
            return;
        }
        AddChild(m_pPhraseList, 0x1);
        m_pPhraseList->Create(200, 20, 12, PHRASE_LIST_COLOUR);
        m_pPhraseList->SetTopLayer();
        m_pPhraseList->SetInputEnabled(TRUE);
        m_pPhraseList->SetDepth(PHRASE_LIST_DEPTH);
        m_pPhraseList->Hide();
    }
    m_phrases.emplace_back(pszText);
    // The click carries a raw pointer to the bar's own copy, since the caller's text may be gone
    // by then. The stored phrase has to stay where it is for as long as its item can be clicked.
    // The list goes along as the second parameter.
    const EventRecord click = MakeEventRecord(m_nAreaId, EVT_SUBSYS_QUICK_PHRASE, ToEventParam(m_phrases.back().c_str()),
                                              ToEventParam(m_pPhraseList));
    m_pPhraseList->AddItem(pszText, &click, PHRASE_COLOUR, 0);
    m_pPhraseList->Hide();
}

void CInputBar::ToggleQuickChatList()
{
    if (!m_pPhraseList) return;
    if (m_pPhraseList->IsVisible()) {
        m_pPhraseList->Hide();
        m_pPhraseList->Changed();
        return;
    }
    SetFocusObject(m_pPhraseList->GetId());
    // Right edges are lined up and the list's bottom rests on the button's top: a list 200 by 60
    // over a button with right 333 and top 500 is centred at 233, 470. This is worked out at each
    // opening because Layout may have moved the button.
    if (m_pQuickChat)
        m_pPhraseList->MoveTo(m_pQuickChat->GetRight() - m_pPhraseList->GetWidth() / 2,
                              m_pQuickChat->GetTop() - m_pPhraseList->GetHeight() / 2);
    m_pPhraseList->Show();
    m_pPhraseList->Changed();
}

uint32_t CInputBar::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    switch (record->code) {
    case EVT_INPUTBAR_KEY_RESULT: {
        // The key result is copied before it is forgotten, and TakeSilver then works from the
        // copy.
        const int nKey = GetKeyResult();
        ForgetKeyResult();
        TakeSilver(0, nKey);
        return 1;
    }
    case EVT_INPUTBAR_OPEN_SAFEBOX:
        OpenSafeBox();
        ToggleQuickSilverMenu(FALSE);
        return 1;
    case EVT_INPUTBAR_OPEN_SET_DEPOSIT:
        OpenSetDepositDlg();
        ToggleQuickSilverMenu(FALSE);
        return 1;
    case EVT_INPUTBAR_QUICK_AMOUNT:
        // Here param1 is an index: 0 to 5 pick a stored amount, and 6 or more sets nothing, though
        // the menu still closes.
        if (record->param1 < 6) QuickSetSilver(m_quickAmounts[record->param1]);
        ToggleQuickSilverMenu(FALSE);
        return 1;
    case EVT_INPUTBAR_QUICK_SET:
        // Here param1 is the amount itself, and the menu is left as it is.
        QuickSetSilver(static_cast<int>(record->param1));
        return 1;
    case EVT_INPUTBAR_MENU_FOCUS_LOST: {
        const InputState* state = FromEventParam<const InputState>(record->param2);
        auto* button = dynamic_cast<CButtonObject*>(FindObjectByName("系统栏划银按钮"));
        // When the menu loses focus its button is raised, unless the pointer is on that button,
        // whose state is then left alone. An event without pointer data counts as elsewhere. The
        // cast gives null when the name is not found or belongs to another type.
        if (button && !(state && button->HitTest(state->x, state->y))) button->SetDown(0);
        return 1;
    }
    default:
        return CPanelObject::OnEvent(record);
    }
}
