/*
 * Gives an inline item its body picture and turns events into frame changes on that picture. The
 * three creators share MakeBody, keep the result in m_pPicture and set a bracketed placeholder as
 * the plain text. A button also routes its picture's mouse events to the item itself, so OnEvent
 * receives them; a click there becomes a request posted to the owner, with the address SetUrl
 * stored. Without a picture the frame changes do nothing.
 */
#include "engine/widgets/CInlineObject.h"

#include "engine/host/TimedAnimations.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/HoverCursor.h"

CInlineObject::CInlineObject() : m_strPlainText("[未知物体]") {}

// Leaves the redraw to the caller: ShowFrameAndChange follows it with Changed on the picture, the
// activation events with Changed on the item.
void CInlineObject::SetFrame(uint32_t frame)
{
    if (m_pPicture) m_pPicture->SetFrame(frame);
}

// Each zero is replaced on its own and no proportion is kept: a 64 x 32 image asked for at 0 x 20
// becomes 64 x 20.
CPictureObject* CInlineObject::MakeBody(const ImageRefState& image, int width, int height)
{
    if (width == 0) width = image.width;
    if (height == 0) height = image.height;
    CPictureObject* body = CreatePicture(&image);
    if (!body) return nullptr;
    body->Resize(width, height);
    body->Changed();
    return body;
}

uint32_t CInlineObject::CreateInlinePicture(ImageRefState image, int width, int height)
{
    m_pPicture = MakeBody(image, width, height);
    if (m_pPicture) SetBody(m_pPicture, LINK_BODY);
    m_strPlainText = "[图片]";
    return GetId();
}

uint32_t CInlineObject::CreateAnimation(const char* name, int width, int height)
{
    ImageRefState image;
    FindResource(&image, name, 0);
    m_pPicture = MakeBody(image, width, height);
    if (m_pPicture) {
        SetBody(m_pPicture, LINK_BODY);
        PlayFrames(m_pPicture, FRAMES_LOOP, -1, 0, 0, nullptr);
    }
    m_strPlainText = "[动画]";
    return GetId();
}

uint32_t CInlineObject::CreateButton(const char* name, uint32_t owner, int width, int height)
{
    m_nOwner = owner;
    ImageRefState image;
    FindResource(&image, name, 0);
    m_pPicture = MakeBody(image, width, height);
    if (m_pPicture) {
        // The receiver is the item's id, not the picture's, and the codes stay the same, so
        // OnEvent can switch on them directly.
        const EventRecord templ[] = {
            MakeEventRecord(GetId(), LUMADEX_EVENT_MOUSE_ENTER), MakeEventRecord(GetId(), LUMADEX_EVENT_MOUSE_LEAVE),
            MakeEventRecord(GetId(), LUMADEX_EVENT_LBUTTON_DOWN), MakeEventRecord(GetId(), LUMADEX_EVENT_LCLICK)};
        for (const EventRecord& t : templ)
            m_pPicture->Subscribe(t.code, &t);
        SetBody(m_pPicture, LINK_BODY);
    }
    m_strPlainText = "[按钮]";
    return GetId();
}

void CInlineObject::ShowCursor(bool hand)
{
    if (hand)
        HoverCursor::ShowHand(this);
    else
        HoverCursor::Restore(this);
}

void CInlineObject::ShowFrameAndChange(uint32_t frame)
{
    SetFrame(frame);
    if (m_pPicture) m_pPicture->Changed();
}

uint32_t CInlineObject::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    switch (record->code) {
    case LUMADEX_EVENT_MOUSE_ENTER:
        ShowCursor(true);
        ShowFrameAndChange(INLINE_FRAME_HOVER);
        return 0;
    case LUMADEX_EVENT_MOUSE_LEAVE:
        ShowCursor(false);
        ShowFrameAndChange(INLINE_FRAME_NORMAL);
        return 0;
    case LUMADEX_EVENT_LBUTTON_DOWN:
        ShowFrameAndChange(INLINE_FRAME_PRESSED);
        return 0;
    case LUMADEX_EVENT_LCLICK: {
        // The pointer is still over the button after a click, so it goes back to the hover frame,
        // not to the normal one.
        ShowFrameAndChange(INLINE_FRAME_HOVER);
        // The record carries a pointer into m_strUrl, not a copy, so the address has to stay
        // unchanged until the box has handled the request.
        const EventRecord open =
            MakeEventRecord(m_nOwner, RICHTEXT_ID_OPEN_URL, ToEventParam(m_strUrl.GetString()), GetId());
        PostEvent(&open);
        return 0;
    }
    case RICHTEXT_ID_FIT_SIZE:
        FitSize(static_cast<int>(record->param1), static_cast<int>(record->param2));
        return 0;
    case LUMADEX_EVENT_PANEL_ACTIVATE:
        SetFrame(INLINE_FRAME_HOVER);
        SetInputEnabled(TRUE);
        // Comes last, so that the redraw is asked for once both the frame and the input state are
        // set.
        Changed();
        return 0;
    case LUMADEX_EVENT_PANEL_DEACTIVATE:
        SetFrame(INLINE_FRAME_INACTIVE);
        SetInputEnabled(FALSE);
        Changed();
        return 0;
    default:
        return CPanelObject::OnEvent(record);
    }
}

void CInlineObject::SetUrl(const char* text)
{
    // Null empties the address instead of reaching the string's assignment.
    m_strUrl = text ? text : "";
}

void CInlineObject::ShowObject(uint32_t /*paintTime*/)
{
    Show();
    Changed();
}

void CInlineObject::HideObject()
{
    Hide();
    Changed();
}

void CInlineObject::SetClip(const RECT* rect)
{
    if (!rect) return;
    SetClipRect(rect->left, rect->top, rect->right, rect->bottom);
    Changed();
}

void CInlineObject::SetPlainText(const char* text)
{
    m_strPlainText = text ? text : "";
}

CString CInlineObject::GetPlainText()
{
    return m_strPlainText;
}

uint32_t CInlineObject::GetBodyId()
{
    return GetBody()->GetId();
}

int CInlineObject::GetPixelWidth()
{
    return static_cast<int>(GetWidth());
}

int CInlineObject::GetPixelHeight()
{
    return static_cast<int>(GetHeight());
}
