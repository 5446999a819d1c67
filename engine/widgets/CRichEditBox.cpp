/*
 * Makes an editable field of the rich text box. Key and character events arrive in OnEvent and
 * become caret moves, deletions or text added through AddText, which keeps the length limit. Enter
 * in a single-line box with a target, or any edit when RICHEDIT_NOTIFY is set, leads to Submit,
 * which records the history and hands a copy of the text to the receiver. A hint is ordinary
 * content marked by m_bHintShown, so it has to be cleared before real input.
 */
#include "engine/widgets/CRichEditBox.h"

#include <cstring>

#include "engine/core/EngineEvents.h"
#include "engine/scene/InputState.h"
#include "engine/widgets/CInlineObject.h"
#include "platform/window/Input.h"

namespace {

constexpr const char* OBJECT_TEXT = "[控件]";
// The length of OBJECT_TEXT in GBK bytes: two brackets and two double-byte characters. The two
// must change together, or GetLength no longer agrees with GetText.
constexpr int OBJECT_LENGTH = 6;

int ItemLength(const RichTextItem* item)
{
    if (item->flags & RICHTEXT_ITEM_DOUBLE_BYTE) return 2;
    if (item->flags & RICHTEXT_ITEM_SINGLE_BYTE) return 1;
    return OBJECT_LENGTH;
}

} // namespace

void CRichEditBox::Create(int width, int height, uint32_t flags)
{
    CRichTextBox::Create(width, height, flags | RICHEDIT_CREATE_FLAGS, RICHEDIT_CREATE_EXTRA);
    SetFontSize(height - 2);
    SetFocusable(TRUE);
    Bind(LUMADEX_EVENT_CHAR, GetId(), LUMADEX_EVENT_CHAR, 0, 0);
    RequestLayout();
}

uint32_t CRichEditBox::OnEvent(const EventRecord* record)
{
    // Both codes end here and never reach the base OnEvent; OnKeyEvent itself passes on the keys
    // this class does not handle.
    if (record && record->code == LUMADEX_EVENT_KEY_DOWN) {
        OnKeyEvent(FromEventParam<const InputState>(record->param2));
        return 1;
    }
    if (record && record->code == LUMADEX_EVENT_CHAR) {
        OnChar(FromEventParam<const InputState>(record->param2));
        return 1;
    }
    return CRichTextBox::OnEvent(record);
}

int CRichEditBox::ParseObjectTag(const RichTextTag&)
{
    return 0;
}

void CRichEditBox::AddText(const char* markup)
{
    // A limit of 0 or less means no limit. A box that is already full reports it and leaves its
    // content as it is.
    if (m_nMaxLength > 0 && GetLength() >= m_nMaxLength) {
        OnFull();
        return;
    }
    // Markup is not as long as the items it makes, so the text goes in first and is measured
    // afterwards.
    CRichTextBox::AddText(markup);
    if (m_nMaxLength <= 0 || GetLength() <= m_nMaxLength) return;
    // Cutting the last item until the text fits leaves the longest beginning that fits: cut there at once.
    int length = 0;
    RichTextItem* cut = m_pFirstItem;
    // With a limit of 5 and three double-byte characters, two fit with 4 bytes and the third would
    // make 6, so the cut starts at the third. A double-byte character or an object is never split.
    while (cut && length + ItemLength(cut) <= m_nMaxLength) {
        length += ItemLength(cut);
        cut = cut->next;
    }
    if (cut) DeleteItems(cut, nullptr);
    RequestLayout();
}

void CRichEditBox::OnLButtonDown(int x, int y)
{
    CRichTextBox::OnLButtonDown(x, y);
    // The hint goes; the next key clears once more before it acts.
    if (m_bHintShown) Clear();
}

void CRichEditBox::SetSubmitTarget(uint32_t receiver, uint32_t code, BOOL hideOnSubmit)
{
    // Both the receiver and the code must be nonzero for a submission; with either at 0, Submit
    // only records the history.
    m_nSubmitReceiver = receiver;
    m_nSubmitCode = code;
    m_bHideOnSubmit = hideOnSubmit != FALSE;
}

void CRichEditBox::OnKeyEvent(const InputState* state)
{
    if (!state) return;
    if (m_bHintShown) {
        Clear();
        m_bHintShown = false;
    }
    // Keys answered with 0, such as V without Control, go on to the base class.
    if (!EditKeyDown(state->keyDown, state->keyFlags)) CRichTextBox::OnKeyDown(state->keyDown, state->keyFlags);
}

void CRichEditBox::NotifyChange()
{
    // Submit also records the history, so with both flags set each edit adds an entry.
    if (m_nBoxFlags & RICHEDIT_NOTIFY) Submit();
}

int CRichEditBox::EditKeyDown(uint32_t key, uint32_t)
{
    // An empty history must not count as browsing, because Recall divides by the number of
    // entries.
    const bool browse =
        (m_nBoxFlags & RICHTEXT_SINGLE_LINE) && (m_nBoxFlags & RICHEDIT_HISTORY) && !m_vecHistory.empty();
    switch (key) {
    case VK_BACK:
        DeleteBeforeCaret();
        NotifyChange();
        return 1;
    case VK_TAB:
        FocusNext();
        return 1;
    case VK_RETURN:
        OnEnter();
        return 1;
    case VK_ESCAPE:
        DropFocus();
        return 1;
    case VK_LEFT:
        CaretLeft();
        return 1;
    case VK_UP:
        if (browse)
            Recall(true);
        else
            CaretUp();
        return 1;
    case VK_RIGHT:
        CaretRight();
        return 1;
    case VK_DOWN:
        if (browse)
            Recall(false);
        else
            CaretDown();
        return 1;
    case VK_DELETE:
        DeleteAtCaret();
        NotifyChange();
        return 1;
    case 'V':
        // The high bit of GetKeyState tells that Control is down. Without it, V is left to arrive
        // as a character event.
        if (!(GetKeyState(VK_CONTROL) & 0x8000)) return 0;
        Paste();
        return 1;
    default:
        return 0;
    }
}

void CRichEditBox::Recall(bool back)
{
    const auto n = static_cast<uint32_t>(m_vecHistory.size());
    Clear();
    // Adding n keeps the unsigned index from going below zero. With three entries, going back from
    // 0 gives 2 and going forward from 2 gives 0, so browsing runs in a circle.
    m_nHistoryIndex = back ? (m_nHistoryIndex + n - 1) % n : (m_nHistoryIndex + n + 1) % n;
    AddText(m_vecHistory[m_nHistoryIndex]);
    SelectAll();
}

void CRichEditBox::OnEnter()
{
    if ((m_nBoxFlags & RICHTEXT_SINGLE_LINE) && m_nSubmitReceiver && m_nSubmitCode) {
        Submit();
        if (m_bHideOnSubmit) {
            Hide();
            Changed();
        }
        return;
    }
    AddText("\r\n");
}

void CRichEditBox::Submit()
{
    char* text = GetText();
    // Recorded before the receiver is looked up, so the history grows even when the text is not
    // delivered.
    AddHistory(text);
    // A text that reaches nobody would never be freed: it goes only to a receiver that exists.
    if (!m_nSubmitReceiver || !m_nSubmitCode || !FindObjectById(m_nSubmitReceiver)) {
        delete[] text;
        return;
    }
    // From here the receiver owns the buffer and must release it with delete[]. The second
    // parameter is the box's pointer, not its id.
    const EventRecord record =
        MakeEventRecord(m_nSubmitReceiver, m_nSubmitCode, ToEventParam(text), ToEventParam(this));
    DispatchEvent(&record);
}

void CRichEditBox::AddHistory(const char* text)
{
    if (!(m_nBoxFlags & RICHEDIT_HISTORY)) return;
    m_vecHistory.emplace_back(text ? text : "");
    // Browsing starts again from the newest entry after each addition; equal texts are stored
    // again.
    m_nHistoryIndex = static_cast<uint32_t>(m_vecHistory.size() - 1);
}

void CRichEditBox::OnChar(const InputState* state)
{
    if (!state || !state->character[0]) return;
    // One character: a double-byte one only from a lead byte the box reads as one (0x81 and up).
    char text[3] = {static_cast<char>(state->character[0]), 0, 0};
    // The buffer starts as zeros, so the text is terminated with one byte or two.
    if (state->character[0] >= 0x81) text[1] = static_cast<char>(state->character[1]);
    AddText(text);
    NotifyChange();
}

void CRichEditBox::Paste()
{
    GetClipboardText();
    NotifyChange();
}

void CRichEditBox::FocusNext()
{
    // The next box is kept as an id and looked up here, so one that is gone simply leaves the
    // focus where it is.
    if (auto* next = dynamic_cast<CRichEditBox*>(FindObjectById(m_nNextFocus))) next->TakeFocus();
}

void CRichEditBox::DropFocus()
{
    SetFocusObject(0);
}

std::string CRichEditBox::PlainText()
{
    // Objects are written as the fixed placeholder, whatever their own plain text is.
    std::string text;
    for (const RichTextItem* it = m_pFirstItem; it; it = it->next) {
        if (it->flags & (RICHTEXT_ITEM_DOUBLE_BYTE | RICHTEXT_ITEM_SINGLE_BYTE))
            text += it->text;
        else
            text += OBJECT_TEXT;
    }
    return text;
}

char* CRichEditBox::GetText()
{
    const std::string text = PlainText();
    // The caller owns the copy and frees it with delete[]. The extra byte is zeroed by the
    // parentheses and serves as the terminator.
    char* copy = new char[text.size() + 1]();
    std::memcpy(copy, text.c_str(), text.size());
    return copy;
}

int CRichEditBox::GetLength()
{
    int length = 0;
    for (const RichTextItem* it = m_pFirstItem; it; it = it->next)
        length += ItemLength(it);
    return length;
}

void CRichEditBox::SetPassword(BOOL on)
{
    if (on)
        m_nBoxFlags |= RICHTEXT_PASSWORD;
    else
        m_nBoxFlags &= ~RICHTEXT_PASSWORD;
    // Only the flag changes, not the items, so the painted frame is dropped to have the same text
    // drawn in its new form.
    ForgetPaintedFrame();
    RequestLayout();
}

void CRichEditBox::SetNextFocus(CRichEditBox* box)
{
    m_nNextFocus = box ? box->GetId() : 0;
}

void CRichEditBox::TakeFocus()
{
    BringToFront();
    SetFocusObject(GetId());
    PlaceImeWindow(m_pCaretItem);
    if (m_bHintShown) {
        Clear();
        m_bHintShown = false;
    }
}

void CRichEditBox::DisableInput()
{
    // Only selection and the two input events stop; code can still change the content through
    // AddText.
    m_nBoxFlags &= ~RICHTEXT_SELECTION;
    Unsubscribe(LUMADEX_EVENT_CHAR);
    Unsubscribe(LUMADEX_EVENT_KEY_DOWN);
}

void CRichEditBox::EnableInput()
{
    m_nBoxFlags |= RICHTEXT_SELECTION;
    for (uint32_t code : {LUMADEX_EVENT_CHAR, LUMADEX_EVENT_KEY_DOWN}) {
        // Removing the old subscription first keeps repeated calls from binding an event twice,
        // which would enter each character twice.
        Unsubscribe(code);
        Bind(code, GetId(), code, 0, 0);
    }
}

void CRichEditBox::ShowHint(const char* text, COLORREF colour)
{
    Clear();
    // The box's own colour comes back after the hint, whatever the last glyph painted was.
    const COLORREF saved = m_crText;
    SetTextColor(colour);
    AddText(text);
    // Set after AddText, once the hint is in place. Until it is cleared, GetText and GetLength
    // count the hint as content, and the length limit applies to it as well.
    m_bHintShown = true;
    SetTextColor(saved);
}
