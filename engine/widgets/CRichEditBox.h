#pragma once
// The rich text box made editable: a caret, typed characters, editing keys, paste, a greatest length in bytes and
// a submit event. In single-line mode Enter submits the text to a receiver and Up and Down browse the texts
// submitted before; in multi-line mode Enter starts a new line. A hint text in a colour of its own can stand in
// the empty box until the first key or click. The text lives in the box's items: markup pasted or set by the
// program shows its colours, and every inline object counts as "[控件]".
//
// Names, settled once for the classes that derive from this one: EditKeyDown is the edit box's own key handling
// (it answers whether it took the key; the box's OnKeyDown, which answers nothing, runs when it did not).
// Other pieces call SetSubmitTarget "SetEnterEvent" or "SetSubmitEvent", and GetText "GetPlainText".

#include <cstdint>
#include <string>
#include <vector>

#include "engine/widgets/CRichTextBox.h"

struct InputState;

// Flag bits only the edit box reads.
constexpr uint32_t RICHEDIT_HISTORY = 0x40000; // submitted texts are kept; Up and Down recall them (single line)
constexpr uint32_t RICHEDIT_NOTIFY = 0x100000; // the submit event also follows every change by a key
// What Create adds: follow, selection and keys, caret, immediate painting.
constexpr uint32_t RICHEDIT_CREATE_FLAGS = RICHTEXT_FOLLOW | RICHTEXT_SELECTION | RICHTEXT_CARET | RICHTEXT_IMMEDIATE;
constexpr int32_t RICHEDIT_CREATE_EXTRA = 0x200;

class CRichEditBox : public CRichTextBox {
public:
    CRichEditBox() = default;
    ~CRichEditBox() override = default;

    // 0 or less: no limit.
    void SetMaxLength(int n) { m_nMaxLength = n; }
    int GetMaxLength() const { return m_nMaxLength; }

    uint32_t OnEvent(const EventRecord* record) override;
    // Markup in an edit box makes no pictures, animations or buttons.
    int ParseObjectTag(const RichTextTag& tag) override;
    // Bounded by the greatest length: a full box takes nothing, an insertion that crosses the limit is cut back
    // from the end of the whole text.
    void AddText(const char* markup) override;
    void OnLButtonDown(int x, int y) override;

    using CRichTextBox::Create;
    virtual void Create(int width, int height, uint32_t flags);
    virtual void SetSubmitTarget(uint32_t receiver, uint32_t code, BOOL hideOnSubmit);
    // 1 when it took the key.
    virtual int EditKeyDown(uint32_t key, uint32_t flags);
    virtual void OnEnter();
    // Dispatches {receiver, code, text from new[] that the receiver frees with delete[], this box}.
    virtual void Submit();
    virtual void AddHistory(const char* text);
    virtual void OnChar(const InputState* state);
    virtual void OnKeyEvent(const InputState* state);
    virtual void Paste();
    virtual void FocusNext();
    virtual void DropFocus();
    virtual void OnFull() {}
    // The plain text in a new[] buffer the caller frees with delete[].
    virtual char* GetText();
    // In bytes: 2 for a double-byte glyph, 1 for a single-byte one (a line break too), 6 for an object.
    virtual int GetLength();
    virtual void SetPassword(BOOL on);
    virtual void SetNextFocus(CRichEditBox* box);
    virtual void TakeFocus();
    virtual void DisableInput();
    virtual void EnableInput();
    virtual void ShowHint(const char* text, COLORREF colour);

    bool IsHintShown() const { return m_bHintShown; }
    const std::vector<CString>& GetHistory() const { return m_vecHistory; }
    uint32_t GetHistoryIndex() const { return m_nHistoryIndex; }

private:
    std::string PlainText();
    void Recall(bool back);
    void NotifyChange();

    bool m_bHintShown = false;
    bool m_bHideOnSubmit = false;
    uint32_t m_nNextFocus = 0; // by id: the next box may go before this one
    uint32_t m_nSubmitReceiver = 0;
    uint32_t m_nSubmitCode = 0;
    std::vector<CString> m_vecHistory;
    uint32_t m_nHistoryIndex = 0;
    int m_nMaxLength = -1;
};
