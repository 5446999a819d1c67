#pragma once
// A notice with a multi-line input field under its text: OK hands a new copy of the typed text to the OK record's
// receiver (param1, a new[] block it frees with delete[]). UI thread.

#include "panels/boxes/CSystemInfoBox.h"

class CRichEditBox;

class CInputNoticeBox : public CSystemInfoBox {
public:
    CInputNoticeBox() = default;
    ~CInputNoticeBox() override = default;

    // The text, the records, two buttons and a time-out that cancels, no face, the default images.
    virtual void ShowInput(const char* text, const EventRecord* ok, const EventRecord* cancel, int lines);
    // The field takes at most that many bytes.
    virtual void SetMaxLength(int nBytes);
    // The keyboard and the input method go to the field (once the box is shown).
    void FocusField();

    int MeasureText(CCanvasObject* canvas, const char* text, int fs) override;
    void DrawText(CCanvasObject* canvas, const char* text) override;
    void OnOk() override;

    CRichEditBox* GetField() const { return m_pField; }
    int GetMaxLength() const { return m_nMaxLength; }
    // The typed text in a new[] block (a lone NUL when nothing was typed).
    char* CopyTypedText();

protected:
    CRichEditBox* m_pField = nullptr;
    int m_nLines = 3;
    int m_nMaxLength = 0;
};
