#include "engine/widgets/CLinkObject.h"

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CRichTextBox.h"
#include "engine/widgets/HoverCursor.h"

CLinkObject::~CLinkObject()
{
    // The picture may already be gone with the scene; only a registered one is removed, at once: nothing of it
    // runs now, and a removal put off would outlive the scene when the scene is what is going.
    if (m_pHoverPicture && m_pObjectModule && FindObjectById(m_pHoverPicture->GetId()) == m_pHoverPicture)
        RemoveObject(m_pHoverPicture, FALSE);
}

void CLinkObject::Create(const char* url, const char* hoverImageName, uint32_t owner)
{
    m_strUrl = url ? url : "";
    m_nOwner = owner;
    if (!hoverImageName || !*hoverImageName) return;
    ImageRefState image;
    FindResource(&image, hoverImageName, 0);
    if (!image.record) return;
    m_pHoverPicture = CreatePicture(&image);
    if (m_pHoverPicture) m_pHoverPicture->Hide();
}

void CLinkObject::OnClick(int, int)
{
    if (m_strUrl.IsEmpty()) return;
    const EventRecord open =
        MakeEventRecord(m_nOwner, RICHTEXT_ID_OPEN_URL, ToEventParam(m_strUrl.GetString()), GetId());
    PostEvent(&open);
}

void CLinkObject::OnEnter(int, int)
{
    if (!m_pHoverPicture) return;
    auto* box = dynamic_cast<CRichTextBox*>(FindObjectById(m_nOwner));
    CCanvasObject* text = box ? box->GetTextCanvas() : nullptr;
    // A box that has gone shows no hover picture.
    if (!text) return;
    m_pHoverPicture->SetDepth(GetDepthAbove() + 1.0);
    m_pHoverPicture->SetAlpha(0.0);
    m_pHoverPicture->Show();
    m_pHoverPicture->MoveTo(text->GetX(), text->GetY());
    m_pHoverPicture->Changed();
    StopTimedEventsOf(m_pHoverPicture->GetId());
    FadeTo(m_pHoverPicture, 0.1, 1.0, 0, nullptr);
}

void CLinkObject::OnLeave(int, int)
{
    if (!m_pHoverPicture) return;
    m_pHoverPicture->Hide();
    m_pHoverPicture->Changed();
}

void CLinkObject::ShowHandCursor(int, int)
{
    HoverCursor::ShowHand(this);
}
