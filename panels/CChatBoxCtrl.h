#pragma once
// The text control of the chat box: a rich text box whose markup reader also knows the chat's own keys: sizes in
// twips ("s=240" is 16), a bold run that grows by one with every tag, labelled links ("<e=l>label<>") and faces
// ("#" and a four-byte name, shown as the animation "kwf" + name). Its links open local folders of the client in
// the file manager and web addresses in the browser, signed only for the platform's own hosts.

#include "engine/widgets/CRichTextBox.h"
#include "panels/PanelApp.h"

class CChatBoxCtrl : public CRichTextBox {
public:
    explicit CChatBoxCtrl(CPanelApp app) : m_app(app) {}
    ~CChatBoxCtrl() override = default;

    void SetTextAreaSize(int width, int height) override;
    void DrawBackImage(const ImageRefState* image, int x, int y, int width, int height) override;
    int ApplyTagAttributes(const RichTextTag& tag) override;
    int ParseObjectTag(const RichTextTag& tag) override;
    int ReadTaggedText(const RichTextTag& tag, const char* after) override;
    void OpenUrl(const char* url) override;
    void OnFocusLost() override;

    // Black text in 宋体 12, neither bold, italic nor underlined.
    virtual void ResetStyle();
    int GetMaxFontSize() const { return m_nMaxFontSize; }

protected:
    CPanelApp m_app;
};
