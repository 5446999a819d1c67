/*
 * Filters typed characters and explains a refused one in a tooltip. OnChar passes digits on to the
 * rich edit box and sends the rest to ShowWarning, which shows the tip and starts a delay; its
 * event returns through OnEvent and hides the tip, as a change of the text does. Create must have
 * run first, because it makes the tip that the warning calls need.
 */
#include "game/view/DigitEdit.h"

#include "engine/core/EngineEvents.h"
#include "engine/scene/GeometryBlock.h"
#include "engine/widgets/CTooltip.h"

namespace {

constexpr char NOT_A_DIGIT[] = "对不起，您只能输入数字，其他字符输入无效";
constexpr int WARNING_WIDTH = 120;

} // namespace

void CDigitEdit::Create(int width, int height, uint32_t flags)
{
    CRichEditBox::Create(width, height, flags);
    SetMaxLength(DIGIT_EDIT_MAX_LENGTH);
    CreateWarningTip();
}

void CDigitEdit::CreateWarningTip()
{
    if (m_pWarning) return;
    m_pWarning = new CTooltip();
    AddObject(m_pWarning);
    // Shown only by a warning, never with the box.
    AddChild(m_pWarning, LINK_BODY & ~LINK_SHOW);
    m_pWarning->PlaceNear(this);
    m_pWarning->MoveBy(-m_pWarning->GetWidth() / 2, 0);
    m_pWarning->Hide();
    m_pWarning->Changed();
}

void CDigitEdit::Changed()
{
    CRichEditBox::Changed();
    HideWarning();
}

uint32_t CDigitEdit::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_DIGIT_TIP_HIDE) {
        m_nPendingHide = 0;
        HideWarning();
        return 1;
    }
    return CRichEditBox::OnEvent(record);
}

bool CDigitEdit::IsDigitKey(uint32_t nVirtualKey, const uint8_t* pCharacter)
{
    // The second byte must be 0, so a character of two bytes is refused even if its first looks
    // like a digit.
    const bool bDigitKey = (nVirtualKey >= 0x30 && nVirtualKey <= 0x39) || (nVirtualKey >= 0x60 && nVirtualKey <= 0x69);
    // A shifted digit key types a sign, not a digit.
    return bDigitKey && pCharacter && pCharacter[0] >= '0' && pCharacter[0] <= '9' && pCharacter[1] == 0;
}

void CDigitEdit::OnChar(const InputState* state)
{
    if (!state) return;
    if (IsDigitKey(state->keyDown, state->character)) {
        CRichEditBox::OnChar(state);
        return;
    }
    ShowWarning(NOT_A_DIGIT, WARNING_WIDTH);
}

void CDigitEdit::ShowWarning(const char* pszText, int nMaxWidth)
{
    // Without this, a hide set 4 s ago would take the new warning away after 1 s instead of 5.
    if (m_nPendingHide) StopTimedEvent(m_nPendingHide);
    m_nPendingHide = 0;
    if (!m_pWarning) return;
    m_pWarning->Create(pszText, nMaxWidth);
    // Placed after Create, since the new text can change the width that the centring uses.
    m_pWarning->PlaceNear(this);
    m_pWarning->MoveBy(-m_pWarning->GetWidth() / 2, 0);
    m_pWarning->FadeIn(0.2, 0);
    const EventRecord hide = MakeEventRecord(GetId(), EVT_DIGIT_TIP_HIDE);
    m_nPendingHide = Delay(DIGIT_TIP_MS, &hide);
}

void CDigitEdit::HideWarning()
{
    if (!m_pWarning) return;
    m_pWarning->Hide();
    m_pWarning->Changed();
}
