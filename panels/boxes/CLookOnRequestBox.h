#pragma once
// A looker's request to see the player's cards: the looker's name, its avatar and the answers "同意" and "拒绝";
// it waits for the player. UI thread.

#include "panels/boxes/CSystemInfoBox.h"

class CLookOnRequestBox : public CSystemInfoBox {
public:
    CLookOnRequestBox() = default;
    ~CLookOnRequestBox() override = default;

    // The box titled "<c=255>name<c=0> 请求看牌!", two buttons and a face, without a countdown.
    virtual void ShowRequest(const char* name, const char* face, const EventRecord* ok, const EventRecord* cancel);

    void CreateCloseButton() override {}
    void CreateFace(const char* face) override;
    int MeasureText(CCanvasObject* canvas, const char* text, int fs) override;
    void DrawText(CCanvasObject* canvas, const char* text) override;
    const char* GetTemplateName() override { return "系统通知框模板"; }
    CString GetCaptionText() override { return CString(); }

protected:
    int m_nNameLength = 0;
};
