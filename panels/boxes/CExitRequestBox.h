#pragma once
// Another player's request to leave the running game: the asker's name over the reason, the asker's avatar, the
// answers "同意" and "拒绝" and a countdown without a label; a request nobody answers is refused. UI thread.

#include "panels/boxes/CSystemInfoBox.h"

class CExitRequestBox : public CSystemInfoBox {
public:
    CExitRequestBox() = default;
    ~CExitRequestBox() override = default;

    // The box titled "<c=255>name<c=0> 请求退出!", two buttons, a face, refused when the seconds run out.
    virtual void ShowRequest(const char* name, const char* reason, const char* face, const EventRecord* ok,
                             const EventRecord* cancel, int seconds);

    void CreateCloseButton() override {}
    void StartCountdown(int seconds) override;
    void CreateFace(const char* face) override;
    int MeasureText(CCanvasObject* canvas, const char* text, int fs) override;
    void DrawText(CCanvasObject* canvas, const char* text) override;
    const char* GetTemplateName() override { return "系统通知框模板"; }
    CString GetCaptionText() override { return CString(); }
    void OnTick() override;

    const CString& GetReason() const { return m_strReason; }

protected:
    int m_nNameLength = 0;
    CString m_strReason;
};
