/*
 * Turns pointer and key events into a push button's looks, sounds and one stored event. Create
 * must come first: it makes the picture, installs it as the body and binds its pointer events to
 * this object's id, so that they arrive in OnEvent. OnEvent offers a record to the shared press
 * handling, then deals with clicks and the Enter key itself, and leaves the rest to the panel. The
 * flags decide whether the stored event goes out on the press or on the click, and whether the
 * button is held down. The caption canvas is made only when first asked for.
 */
#include "engine/widgets/CButtonObject.h"

#include "engine/core/EngineEvents.h"
#include "engine/image/CImageRef.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/HoverCursor.h"
#include "engine/widgets/PressableEvents.h"

namespace {

constexpr uint32_t VK_ENTER = 13;

} // namespace

CButtonObject::CButtonObject() = default;

void CButtonObject::Create(const ImageRefState* image, const EventRecord* click, uint32_t flags, uint32_t bodyFlags)
{
    m_pPicture = CreatePicture(image);
    // Without a picture (no engine to make it in) the button stays inert.
    if (!m_pPicture) return;
    m_pPicture->SetFrame(BUTTON_FRAME_NORMAL);
    m_pPicture->SetTopLayer();
    m_pPicture->AddFlags(bodyFlags);
    SetBody(m_pPicture, LINK_BODY);
    const uint32_t id = GetId();
    // Each code is bound to itself under the button's own id, so OnEvent can switch on the same
    // codes the picture receives.
    for (uint32_t code :
         {LUMADEX_EVENT_MOUSE_ENTER, LUMADEX_EVENT_MOUSE_LEAVE, LUMADEX_EVENT_LBUTTON_DOWN, LUMADEX_EVENT_LCLICK})
        m_pPicture->Bind(code, id, code, 0, 0);
    if (flags & BUTTON_FLAG_ENTER_KEY) {
        // The button itself, not its picture, is the focus a press gives; keys reach it there.
        SetFocusable(TRUE);
        Bind(LUMADEX_EVENT_KEY_DOWN, id, LUMADEX_EVENT_KEY_DOWN, 0, 0);
    }
    // The flags are added to those already set, so a SetFireOnPress made before Create still
    // holds.
    m_nFlags |= flags;
    if (click) m_click = *click;
}

void CButtonObject::SetClickEvent(const EventRecord* click)
{
    if (click) m_click = *click;
}

void CButtonObject::SetImage(const ImageRefState* image, uint32_t resize)
{
    if (m_pPicture) m_pPicture->SetImage(image, resize ? TRUE : FALSE);
}

CCanvasObject* CButtonObject::GetCaptionCanvas()
{
    // Without a picture there is no size to copy, so the result is null. A failed creation also
    // leaves the member null, and the next call tries again.
    if (m_pCaption || !m_pPicture) return m_pCaption;
    const int32_t w = static_cast<int32_t>(m_pPicture->GetWidth());
    const int32_t h = static_cast<int32_t>(m_pPicture->GetHeight());
    m_pCaption = CreateCanvas(w, h, IMAGE_DEFAULT_COLOR_KEY);
    if (!m_pCaption) return nullptr;
    m_pCaption->SetTopLayer();
    m_pCaption->MoveTo(m_pPicture->GetX(), m_pPicture->GetY());
    // The small offset keeps the caption's depth from tying with the picture's.
    m_pCaption->SetDepth(m_pPicture->GetDepth() + 0.01);
    // A caption made after the button was shown would otherwise wait for the next Show.
    if (m_pPicture->IsVisible()) m_pCaption->Show();
    m_pPicture->AddChild(m_pCaption, LINK_BODY);
    return m_pCaption;
}

void CButtonObject::SetString(int index, const char* name)
{
    if (index < 0 || index >= BUTTON_SOUND_COUNT) return;
    m_strSounds[index] = name ? name : "";
}

bool CButtonObject::InputAccepted()
{
    return m_pPicture && m_pPicture->IsInputEnabled();
}

void CButtonObject::ShowFrame(uint32_t frame)
{
    if (!m_pPicture) return;
    m_pPicture->SetFrame(frame);
    m_pPicture->Changed();
}

void CButtonObject::PlayButtonSound(int index)
{
    // The index is not checked here: callers pass the BUTTON_SOUND_* constants, which lie inside
    // the array.
    if (!m_strSounds[index].IsEmpty()) PlaySound(m_strSounds[index], 1, nullptr);
}

bool CButtonObject::PointerOver(const EventRecord* record)
{
    // This local must outlive the test below, because the pointer may refer to it when the record
    // carries no state.
    InputState state{};
    const InputState* at = record ? FromEventParam<const InputState>(record->param2) : nullptr;
    if (!at) at = GetInputState(&state);
    return HitTest(at->x, at->y) != FALSE;
}

void CButtonObject::OnMouseEnter()
{
    // A held button ignores hovering altogether: frame, sound and cursor stay as they are.
    if (!InputAccepted() || (m_nFlags & BUTTON_FLAG_DOWN)) return;
    ShowFrame(BUTTON_FRAME_HOVER);
    PlayButtonSound(BUTTON_SOUND_ENTER);
    if (m_nHandCursor) ShowHandCursor();
}

void CButtonObject::OnMouseLeave()
{
    if (!InputAccepted() || (m_nFlags & BUTTON_FLAG_DOWN)) return;
    ShowFrame(BUTTON_FRAME_NORMAL);
    PlayButtonSound(BUTTON_SOUND_LEAVE);
    if (m_nHandCursor) RestoreCursor();
}

void CButtonObject::OnMouseDown()
{
    if (!InputAccepted()) return;
    ShowFrame(BUTTON_FRAME_PRESSED);
    PlayButtonSound(BUTTON_SOUND_PRESS);
    // A code of 0 means no event is stored. With flags 2 the event goes out here and OnClick
    // withholds it, so a press and its click dispatch it once; with flags 0 it is the reverse.
    if ((m_nFlags & BUTTON_FLAG_FIRE_ON_PRESS) && m_click.code) DispatchEvent(&m_click);
}

void CButtonObject::OnClick()
{
    // Input is not checked here; OnEvent does that before calling. The frame changes before the
    // dispatch, so a handler of the event already finds the hover look.
    ShowFrame(BUTTON_FRAME_HOVER);
    if (!(m_nFlags & BUTTON_FLAG_FIRE_ON_PRESS) && m_click.code) DispatchEvent(&m_click);
}

void CButtonObject::ShowPressedFrame()
{
    ShowFrame(BUTTON_FRAME_PRESSED);
}

void CButtonObject::ShowNormalFrame()
{
    ShowFrame(BUTTON_FRAME_NORMAL);
}

BOOL CButtonObject::HitTest(int32_t x, int32_t y)
{
    return m_pPicture ? m_pPicture->HitTest(x, y) : FALSE;
}

void CButtonObject::SetFrame(int frame)
{
    ShowFrame(static_cast<uint32_t>(frame));
}

int CButtonObject::GetFrame()
{
    // Without a picture the result equals BUTTON_FRAME_NORMAL, so 0 does not prove that a picture
    // exists.
    return m_pPicture ? static_cast<int>(m_pPicture->GetFrame()) : 0;
}

void CButtonObject::FireClick()
{
    DispatchEvent(&m_click);
}

void CButtonObject::SetCaption(const char* text, COLORREF colour, int size)
{
    CCanvasObject* canvas = GetCaptionCanvas();
    // The canvas is fetched before the text is tested, so a null text draws nothing but can still
    // create the canvas.
    if (!canvas || !text) return;
    canvas->SetColor(colour, 1.0);
    canvas->SetFont(size, 400, "宋体");
    // The centre is cut to whole pixels: a canvas 101 wide gives 50.
    canvas->DrawTextCentred(static_cast<int32_t>(canvas->GetWidth() * 0.5),
                            static_cast<int32_t>(canvas->GetHeight() * 0.5), text);
    canvas->Changed();
}

void CButtonObject::SetFireOnPress()
{
    m_nFlags |= BUTTON_FLAG_FIRE_ON_PRESS;
}

void CButtonObject::ClearFireOnPress()
{
    m_nFlags &= ~BUTTON_FLAG_FIRE_ON_PRESS;
}

void CButtonObject::SetDown(int down)
{
    if (down) {
        m_nFlags |= BUTTON_FLAG_DOWN;
        ShowFrame(BUTTON_FRAME_PRESSED);
    } else {
        m_nFlags &= ~BUTTON_FLAG_DOWN;
        // No event is at hand, so the null record makes PointerOver use the current input state; a
        // button released under the pointer goes straight to hover.
        ShowFrame(PointerOver(nullptr) ? BUTTON_FRAME_HOVER : BUTTON_FRAME_NORMAL);
    }
}

int CButtonObject::IsDown()
{
    return (m_nFlags & BUTTON_FLAG_DOWN) ? 1 : 0;
}

void CButtonObject::ShowHandCursor()
{
    HoverCursor::ShowHand(this);
}

void CButtonObject::RestoreCursor()
{
    HoverCursor::Restore(this);
}

uint32_t CButtonObject::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    auto showLook = [this](PressLook look) {
        m_pPicture->SetFrame(look == PressLook::Hover      ? BUTTON_FRAME_HOVER
                             : look == PressLook::Disabled ? BUTTON_FRAME_DISABLED
                                                           : BUTTON_FRAME_NORMAL);
    };
    if (HandlePressableEvent(*this, *record, m_pPicture, showLook)) return 0;
    switch (record->code) {
    case LUMADEX_EVENT_LCLICK:
        // The engine reports a click also when the release lies off the picture's opaque pixels.
        if (PointerOver(record) && InputAccepted()) OnClick();
        return 0;
    case LUMADEX_EVENT_KEY_DOWN:
        if (const InputState* state = FromEventParam<const InputState>(record->param2))
            if ((m_nFlags & BUTTON_FLAG_ENTER_KEY) && state->keyDown == VK_ENTER && InputAccepted()) OnClick();
        return 0;
    default:
        return CPanelObject::OnEvent(record);
    }
}
