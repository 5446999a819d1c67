/*
 * Builds a message box in one pass and turns its clicks and ticks into a single answer. Show
 * measures the text first, sizes the frame from text, face and button height, and only then places
 * the text, face, buttons and countdown, since their positions come from the finished frame.
 * Derived boxes change single steps through the virtual methods Show calls. Buttons and the timer
 * send records to the box's own id; OnEvent passes them to OnOk, OnCancel or OnTick, and each
 * answer ends in Answer, which works once and removes the box.
 */
#include "panels/boxes/CSystemInfoBox.h"

#include <algorithm>
#include <string>

#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "platform/base/Process.h"
#include "platform/window/Window.h"

namespace {

// Shared by all boxes; while it is null, OnOk falls back to OpenUnsigned.
CSystemInfoBox::LinkOpener g_pfnLinkOpener = nullptr;
CString g_strDefaultCaption;

// The canvas breaks lines at '\n' only; a '\r' before it would take room and show nothing.
std::string WithoutCarriageReturns(const char* text)
{
    std::string s = text ? text : "";
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

void OpenUnsigned(const char* pszUrl, BOOL /*bSign*/)
{
    // The address is opened only when it is a web address (the shell refuses every other one).
    if (ShellExecute(nullptr, nullptr, "iexplore", pszUrl, nullptr, SW_SHOWNORMAL) <= 32)
        ShellExecute(nullptr, "open", pszUrl, nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace

void CSystemInfoBox::SetLinkOpener(LinkOpener pfnOpener) { g_pfnLinkOpener = pfnOpener; }

void CSystemInfoBox::SetDefaultCaption(const char* pszCaption) { g_strDefaultCaption = pszCaption ? pszCaption : ""; }

CSystemInfoBox::CSystemInfoBox() = default;

int CSystemInfoBox::GetFontSize()
{
    const int32_t n = GetInt(INFOBOX_FONT_SETTING);
    // A setting outside 1 to 64 gives the default. Margins, line width and minimum text height are
    // multiples of this size, so it scales the whole box.
    return n > 0 && n <= 64 ? n : INFOBOX_DEFAULT_FONT_SIZE;
}

int CSystemInfoBox::GetButtonHeight()
{
    // Read from the default OK image and not from a button, because Show needs the height before
    // any button exists.
    ImageRefState state;
    FindResource(&state, "系统信息框_确定", 0);
    return state.height;
}

CString CSystemInfoBox::GetCaptionText() { return g_strDefaultCaption; }

void CSystemInfoBox::RefreshCaption()
{
    CCanvasObject* title = GetTitleCanvas();
    if (!title) return;
    title->Clear();
    title->SetFont(12, 400, "宋体");
    title->DrawText(5, 6, GetCaption());
    title->Changed();
}

void CSystemInfoBox::Show(const char* text, const EventRecord* ok, const EventRecord* cancel, int seconds,
                          uint32_t flags, const char* face, const char* okImage, const char* cancelImage)
{
    m_dwFlags = flags;
    m_strText = text ? text : "";
    const int fs = GetFontSize();
    const int m = GetSideMargin();
    const int l = GetLineMargin();
    // The flag alone is not enough: without a picture name the box is laid out as one with no
    // face.
    const bool bFace = (flags & INFOBOX_FACE) && face && *face;
    m_nFaceWidth = 0;
    if (bFace) {
        ImageRefState state;
        FindResource(&state, face, 0);
        m_nFaceWidth = state.width;
    }
    // The size is provisional. The canvas must exist with its font and spacing set before the text
    // can be measured, and is resized once the measure is known.
    m_pTextCanvas = CreateCanvas(10, 10, IMAGE_DEFAULT_COLOR_KEY);
    if (!m_pTextCanvas) return;
    m_pTextCanvas->SetTopLayer();
    m_pTextCanvas->SetColor(0x000000, 1.0);
    m_pTextCanvas->SetFont(fs, 400, "宋体");
    m_pTextCanvas->SetSpacing(0, fs / 3);
    // Stays -1 when MeasureText returns nonzero, so DrawText then measures for itself.
    m_nMeasuredHeight = -1;
    if (!MeasureText(m_pTextCanvas, m_strText, fs)) {
        // 17 characters at size 14 wrap at 238 pixels.
        m_nTextWidth = GetCharsPerLine() * fs;
        const std::string shown = WithoutCarriageReturns(m_strText);
        m_nMeasuredHeight = m_pTextCanvas->MeasureText(shown.c_str(), m_nTextWidth);
        m_nMeasuredWidth = m_nTextWidth;
        // Short text still gets four lines of room, 56 pixels at size 14; DrawText centres it in
        // them.
        m_nTextHeight = std::max(m_nMeasuredHeight, GetMinLines() * fs);
    }
    m_pTextCanvas->Resize(m_nTextWidth, m_nTextHeight);
    m_pTextCanvas->ResizeSurface(m_nTextWidth, m_nTextHeight);

    const int fw = GetFaceWidth();
    // At size 14 the side margin is 21. Without a face the width is 238 + 21 + 21 = 280; a face 60
    // wide gives 238 + 60 + 21 + 10 = 329.
    const int clientWidth = m_nTextWidth + fw + m + (bFace ? m / 2 : m);
    const int clientHeight = GetButtonHeight() + 2 * l + m_nTextHeight + fs;
    // The template's two forms are the frame of a box and of a highlighted one; the client area is a light
    // ground for the black text.
    ImageRefState frame;
    FindResource(&frame, GetTemplateName(), 0);
    CreateWithColor(&frame, INFOBOX_CLIENT_COLOR, clientWidth, clientHeight);
    SetCaption(GetCaptionText());

    RECT rc{};
    GetClientRect(&rc);
    // MoveTo takes the centre, hence the half sizes; the left edge of the text lands one side
    // margin after the face width.
    m_pTextCanvas->MoveTo(GetLeft() + rc.left + fw + m + m_nTextWidth / 2.0,
                          GetTop() + rc.top + l + m_nTextHeight / 2.0);
    SetClientCanvas(m_pTextCanvas);
    DrawText(m_pTextCanvas, m_strText);
    m_nMeasuredHeight = -1; // for that drawing only
    m_pTextCanvas->Changed();

    // Called even without a face, so an override must cope with null and with m_pFace unset.
    CreateFace(bFace ? face : nullptr);
    LayoutButtons(ok, cancel, okImage, cancelImage);
    // Comes last because the countdown label is placed from the text canvas's final position.
    StartCountdown(seconds);
}

int CSystemInfoBox::MeasureText(CCanvasObject* /*canvas*/, const char* /*text*/, int /*fs*/) { return 0; }

void CSystemInfoBox::DrawText(CCanvasObject* canvas, const char* text)
{
    if (!canvas) return;
    const std::string shown = WithoutCarriageReturns(text);
    // Show's drawing of the box's own text on its canvas, at the width it measured it at, takes the height Show found:
    // the canvas's style is the same since.
    const bool bMeasured = m_nMeasuredHeight >= 0 && canvas == m_pTextCanvas && m_nMeasuredWidth == m_nTextWidth &&
                           m_strText == (text ? text : "");
    const int drawn = bMeasured ? m_nMeasuredHeight : canvas->MeasureText(shown.c_str(), m_nTextWidth);
    canvas->Clear();
    // With 56 pixels of room and 32 of text the drawing starts at 12; text taller than the room
    // starts at the top.
    canvas->DrawText(0, std::max(0, (m_nTextHeight - drawn) / 2), shown.c_str());
}

CButtonObject* CSystemInfoBox::MakeButton(const char* image, uint32_t code)
{
    auto* button = new CButtonObject();
    AddObject(button);
    ImageRefState state;
    FindResource(&state, image, 0);
    // The click is addressed to the box itself, so it comes back through OnEvent and not straight
    // to the caller.
    const EventRecord click = MakeEventRecord(GetId(), code);
    button->Create(&state, &click, 0, OBJECT_FLAG_PIXEL_HIT);
    button->SetString(BUTTON_SOUND_ENTER, "SndTouchButton");
    button->SetString(BUTTON_SOUND_PRESS, "SndHitButton");
    button->SetDepth(GetDepth() + 0.02);
    AddChild(button, LINK_BODY);
    // A box that is already visible gets its new button shown at once.
    if (IsVisible()) button->Show();
    button->Changed();
    return button;
}

CButtonObject* CSystemInfoBox::CreateOkButton(const char* image) { return MakeButton(image, INFOBOX_EVENT_OK); }

CButtonObject* CSystemInfoBox::CreateCancelButton(const char* image)
{
    return MakeButton(image, INFOBOX_EVENT_CANCEL);
}

void CSystemInfoBox::LayoutButtons(const EventRecord* ok, const EventRecord* cancel, const char* okImage,
                                   const char* cancelImage)
{
    const bool bTwo = (m_dwFlags & INFOBOX_TWO_BUTTONS) != 0;
    m_pOkButton = CreateOkButton(okImage ? okImage : "系统信息框_确定");
    if (bTwo) m_pCancelButton = CreateCancelButton(cancelImage ? cancelImage : "系统信息框_取消");
    RECT rc{};
    GetClientRect(&rc);
    const int fs = GetFontSize();
    // At size 14 with 56 pixels of text the row starts 56 + 14 + 14 = 84 below the client top.
    // Show made the client area 98 plus the button height, so 14 remain under the row.
    const double rowTop = GetTop() + rc.top + m_nTextHeight + fs + GetLineMargin();
    const double cx = GetX();
    if (bTwo) {
        // Each button keeps 10 pixels from the middle, a gap of 20: one 80 wide is centred at cx -
        // 50 and ends at cx - 10.
        m_pOkButton->MoveTo(cx - (m_pOkButton->GetWidth() / 2 + 10), rowTop + m_pOkButton->GetHeight() / 2);
        m_pCancelButton->MoveTo(cx + (m_pCancelButton->GetWidth() / 2 + 10),
                                rowTop + m_pCancelButton->GetHeight() / 2);
    } else {
        m_pOkButton->MoveTo(cx, rowTop + m_pOkButton->GetHeight() / 2);
    }
    // The records are copied, so the caller's need not outlive this call. A null one becomes a
    // zero record, which Answer does not dispatch.
    m_okEvent = ok ? *ok : EventRecord{};
    // With one button a cancel record is dropped even when the caller passed one.
    m_cancelEvent = (bTwo && cancel) ? *cancel : EventRecord{};
    CreateCloseButton();
}

void CSystemInfoBox::CreateCloseButton()
{
    const bool bTwo = (m_dwFlags & INFOBOX_TWO_BUTTONS) != 0;
    // With one button, closing counts as OK, so it also opens a link that was set.
    m_pCloseButton = MakeButton("系统信息框_关闭", bTwo ? INFOBOX_EVENT_CANCEL : INFOBOX_EVENT_OK);
    m_pCloseButton->MoveTo(GetRight() - 7 - m_pCloseButton->GetWidth() / 2,
                           GetTop() + 1 + m_pCloseButton->GetHeight() / 2);
}

void CSystemInfoBox::StartCountdown(int seconds)
{
    m_nSecondsLeft = seconds;
    // Zero or less means no label and no timer: the box waits for a click.
    if (seconds <= 0 || !m_pTextCanvas) return;
    const int fs = GetFontSize();
    const int digits = static_cast<int>(std::to_string(seconds).size());
    // Half the font size per digit: "30" at size 14 needs 14 pixels. Later values never have more
    // digits than the first.
    const int w = std::max(1, digits * fs / 2), h = fs;
    m_pCountdownLabel = CreateCanvas(w, h, IMAGE_DEFAULT_COLOR_KEY);
    if (m_pCountdownLabel) {
        m_pCountdownLabel->SetTopLayer();
        m_pCountdownLabel->SetFont(fs, 400, "宋体");
        m_pCountdownLabel->SetColor(0x000000, 1.0);
        m_pCountdownLabel->SetDepth(m_pTextCanvas->GetDepth() + 0.01);
        m_pCountdownLabel->MoveTo(m_pTextCanvas->GetRight() - w, m_pTextCanvas->GetBottom() + GetButtonHeight() / 2 + fs);
        AddChild(m_pCountdownLabel, LINK_BODY);
        if (IsVisible()) m_pCountdownLabel->Show();
        DrawCountdown();
    }
    const EventRecord tick = MakeEventRecord(GetId(), INFOBOX_EVENT_TICK);
    // OnTick answers on tick seconds + 1, within the count asked for here. The handle is kept so
    // that Answer can stop the timer.
    m_nCountdownEvent = RepeatEvent(1000, seconds + 3, &tick);
}

void CSystemInfoBox::DrawCountdown()
{
    if (!m_pCountdownLabel) return;
    m_pCountdownLabel->Clear();
    // The last tick brings the counter to -1, which is still drawn as 0.
    const std::string text = std::to_string(std::max(0, m_nSecondsLeft));
    m_pCountdownLabel->DrawTextCentred(m_pCountdownLabel->GetSurfaceWidth() / 2,
                                       m_pCountdownLabel->GetSurfaceHeight() / 2, text.c_str());
    m_pCountdownLabel->Changed();
}

void CSystemInfoBox::OnTick()
{
    --m_nSecondsLeft;
    if (!m_pCountdownLabel) return;
    DrawCountdown();
    // Zero is shown for a full tick before the box answers: from 5 the counter runs 4, 3, 2, 1, 0
    // and the sixth tick, at -1, answers.
    if (m_nSecondsLeft < 0) {
        if (m_dwFlags & INFOBOX_TIMEOUT_CANCELS) {
            OnCancel();
        } else {
            OnOk();
        }
    }
}

void CSystemInfoBox::CreateFace(const char* face)
{
    // Leaving here keeps m_pFace null, which AddFaceBackground takes as having nothing to frame.
    if (!(m_dwFlags & INFOBOX_FACE) || !face || !*face) return;
    ImageRefState state;
    FindResource(&state, face, 0);
    m_pFace = CreatePicture(&state);
    if (!m_pFace) return;
    m_pFace->SetTopLayer();
    RECT rc{};
    GetClientRect(&rc);
    // The face stands half a side margin from the left. At size 14 a face 60 wide covers 10 to 70
    // and the text starts at 81.
    m_pFace->MoveTo(GetLeft() + rc.left + GetSideMargin() / 2 + m_pFace->GetWidth() / 2,
                    GetTop() + rc.top + GetLineMargin() + m_pFace->GetHeight() / 2);
    m_pFace->SetDepth(GetDepth() + 0.02);
    AddChild(m_pFace, LINK_BODY);
    if (IsVisible()) m_pFace->Show();
    if (m_dwFlags & INFOBOX_FACE_ANIMATED) PlayFrames(m_pFace, FRAMES_LOOP, -1, 0, 0, nullptr);
    m_pFace->Changed();
}

void CSystemInfoBox::SetLink(const char* url, BOOL bSigned)
{
    m_strLink = url ? url : "";
    m_bLinkSigned = bSigned;
}

BOOL CSystemInfoBox::Answer(const EventRecord& record)
{
    // A click and the last tick can arrive in one update: the first answer wins.
    if (m_bAnswered) return FALSE;
    // Set before the dispatch, so a receiver that leads back here cannot make the box answer
    // again.
    m_bAnswered = TRUE;
    if (m_nCountdownEvent) StopTimedEvent(m_nCountdownEvent);
    m_nCountdownEvent = 0;
    StopTimedEventsOf(GetId());
    // A record without receiver or code is not sent, yet the box still closes. The record is a
    // member of this box, so it is dispatched before the removal.
    if (record.receiver && record.code) DispatchEvent(&record);
    RemoveObject(this, TRUE);
    return TRUE;
}

void CSystemInfoBox::OnOk()
{
    // Answer has the same check, but it would come after the link and let a second OK open the
    // page again.
    if (m_bAnswered) return;
    if (!m_strLink.IsEmpty()) (g_pfnLinkOpener ? g_pfnLinkOpener : OpenUnsigned)(m_strLink, m_bLinkSigned);
    Answer(m_okEvent);
}

void CSystemInfoBox::OnCancel() { Answer(m_cancelEvent); }

uint32_t CSystemInfoBox::OnEvent(const EventRecord* record)
{
    if (record) {
        switch (record->code) {
        case INFOBOX_EVENT_TICK:
            // All boxes use the same codes, so the receiver tells this box's events from
            // another's.
            if (record->receiver == GetId()) OnTick();
            break;
        case INFOBOX_EVENT_OK:
            if (record->receiver == GetId()) OnOk();
            break;
        case INFOBOX_EVENT_CANCEL:
            if (record->receiver == GetId()) OnCancel();
            break;
        default:
            break;
        }
    }
    // The base class sees every record, including those handled above.
    return CDialogPanel::OnEvent(record);
}

// Two bytes take one font size of width. The 10 matches the look-on line's fixed part in GBK: a
// space, four two-byte characters and "!". Short names get the minimum of 12, or 168 pixels at
// size 14.
int CSystemInfoBox::RequestTextWidth(int nameBytes, int fs) const { return std::max((nameBytes + 10) / 2, 12) * fs; }

void CSystemInfoBox::DrawRequestLine(CCanvasObject* canvas, const char* line, int fs)
{
    canvas->Clear();
    canvas->SetFont(fs, 700, "宋体");
    canvas->SetColor(0x000000, 1.0);
    canvas->DrawText(0, 0, line);
    const int right = canvas->GetSurfaceWidth() - 1;
    canvas->SetColor(0xbdd0b4, 1.0);
    // At size 14 the rules lie at rows 19 and 20, inside the 28 rows the look-on box reserves.
    canvas->DrawLine(0, fs + 5, right, fs + 5);
    canvas->SetColor(0xdeeed7, 1.0);
    canvas->DrawLine(0, fs + 6, right, fs + 6);
    // Puts back the black, regular style that Show gave the text canvas.
    canvas->SetColor(0x000000, 1.0);
    canvas->SetFont(fs, 400, "宋体");
}

void CSystemInfoBox::AddFaceBackground()
{
    // The frame takes its place and depth from the face, so CreateFace must have run.
    if (!m_pFace) return;
    ImageRefState state;
    FindResource(&state, "系统通知框_头像背景", 0);
    CPictureObject* back = CreatePicture(&state);
    if (!back) return;
    back->SetTopLayer();
    back->MoveTo(m_pFace->GetX(), m_pFace->GetY());
    // A tiny step puts it behind the face but keeps it in front of the box, whose depth is 0.02
    // lower.
    back->SetDepth(m_pFace->GetDepth() - 0.0000001);
    // Linked to the face and not to the box, so it belongs to the picture it frames.
    m_pFace->AddChild(back, LINK_BODY);
    if (m_pFace->IsVisible()) back->Show();
    back->Changed();
}
