/*
 * Shows a scroll position as a thumb on a track and turns mouse input on either back into a
 * position. SetScrollInfo maps the stored ScrollState to thumb length and place; OnThumbDrag and
 * OnTrackDown map the pointer the other way, pass the result through SetScrollInfo and then tell
 * the owner with NotifyPosition. Mouse events on the two canvases reach OnEvent under the private
 * ids bound in Create. Create must come first, because the other methods need its canvases and the
 * button records need its owner. Resize and AddButton end by laying the bar out again from the
 * stored state.
 */
#include "engine/widgets/CScrollBar.h"

#include <cmath>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"

void CScrollBar::Create(uint32_t owner, int width, int height, uint32_t vertical, uint32_t)
{
    // Stored before any part exists: AddButton builds its click records from the owner, and the
    // direction decides which axis Along, Start and End measure.
    m_nOwner = owner;
    m_nVertical = vertical;
    m_pThumb = CreateCanvas(width, height, IMAGE_DEFAULT_COLOR_KEY);
    m_pTrack = CreateCanvas(width, height, IMAGE_DEFAULT_COLOR_KEY);
    if (!m_pThumb || !m_pTrack) return;
    m_pThumb->SetBackColor(SCROLLBAR_THUMB_COLOUR);
    const uint32_t id = GetId();
    m_pThumb->Bind(LUMADEX_EVENT_MOUSE_ENTER, id, SCROLLBAR_ID_THUMB_ENTER, 0, 0);
    m_pThumb->Bind(LUMADEX_EVENT_MOUSE_LEAVE, id, SCROLLBAR_ID_THUMB_LEAVE, 0, 0);
    m_pThumb->Bind(LUMADEX_EVENT_LBUTTON_DOWN, id, SCROLLBAR_ID_THUMB_DOWN, 0, 0);
    m_pThumb->Bind(LUMADEX_EVENT_LCLICK, id, SCROLLBAR_ID_THUMB_CLICK, 0, 0);
    m_pThumb->Bind(LUMADEX_EVENT_DRAG, id, SCROLLBAR_ID_THUMB_DRAG, 0, 0);
    m_pTrack->SetBackColor(SCROLLBAR_TRACK_COLOUR);
    m_pTrack->Bind(LUMADEX_EVENT_LBUTTON_DOWN, id, SCROLLBAR_ID_TRACK_DOWN, 0, 0);
    SetBody(m_pTrack, LINK_BODY);
    // The thumb overlaps the track, so its depth is taken from the track's and raised a little;
    // SetPatternImage stacks the grip on the thumb in the same way.
    m_pThumb->SetDepth(m_pTrack->GetDepth() + 0.1);
    m_pTrack->AddChild(m_pThumb, LINK_SCROLLBAR_PART);
    Redraw();
}

CScrollBar::~CScrollBar()
{
    // The grip is looked up by id and not reached through m_pPattern, so a picture that has
    // already gone is simply not found instead of being used through a stale pointer.
    if (!m_nPatternId || !m_pObjectModule) return;
    if (CEngineObject* pattern = m_pObjectModule->FindById(m_nPatternId))
        ModuleCommandNow(LUMADEX_CMD_DESTROY_OBJECT, ToModuleParam(pattern), 0);
}

void CScrollBar::SetPatternImage(ImageRefState image)
{
    if (!m_pThumb) return;
    // One grip serves the whole life of the bar: a later call swaps the image in the existing
    // picture, so its id, depth and link to the thumb stay as they are.
    if (m_pPattern) {
        m_pPattern->SetImage(&image, TRUE);
        m_pPattern->Changed();
        return;
    }
    m_pPattern = CreatePicture(&image);
    if (!m_pPattern) return;
    m_nPatternId = m_pPattern->GetId();
    m_pPattern->MoveTo(m_pThumb->GetX(), m_pThumb->GetY());
    m_pPattern->SetDepth(m_pThumb->GetDepth() + 0.5);
    if (m_pThumb->IsVisible()) m_pPattern->Show();
    m_pPattern->Changed();
    m_pThumb->AddChild(m_pPattern, LINK_SCROLLBAR_GRIP);
}

// Makes a step button and puts it in the given slot. The track keeps its length here; the space
// for buttons is taken off in Resize, so call that afterwards if the bar must keep its overall
// size.
void CScrollBar::AddButton(CButtonObject** slot, const ImageRefState& image, uint32_t code)
{
    if (!m_pTrack) return;
    auto* button = new CButtonObject();
    if (!AddObject(button)) {
        // The scene did not take the button, so it still belongs to this function; the slot keeps
        // its earlier value.
        delete button;
        return;
    }
    // An earlier button of the same end stays where it is; the bar only forgets it.
    *slot = button;
    const EventRecord click = MakeEventRecord(m_nOwner, code);
    button->Create(&image, &click, 0, OBJECT_FLAG_PIXEL_HIT);
    button->SetDepth(m_pTrack->GetDepth() + 0.1);
    m_pTrack->AddChild(button, LINK_SCROLLBAR_PART);
    if (m_pTrack->IsVisible()) button->Show();
    // Places the new button beside the track. While the stored total is 0 this returns early, and
    // the button is placed by the first SetScrollInfo with a real total.
    SetScrollInfo(m_state.position, m_state.page, m_state.total, -1.0);
}

void CScrollBar::SetUpButton(ImageRefState image)
{
    if (m_nVertical) AddButton(&m_pFirstButton, image, LUMADEX_EVENT_SCROLL_STEP_UP);
}

void CScrollBar::SetDownButton(ImageRefState image)
{
    if (m_nVertical) AddButton(&m_pSecondButton, image, LUMADEX_EVENT_SCROLL_STEP_DOWN);
}

void CScrollBar::SetLeftButton(ImageRefState image)
{
    if (m_nVertical != 1) AddButton(&m_pFirstButton, image, LUMADEX_EVENT_SCROLL_BUTTON_3);
}

void CScrollBar::SetRightButton(ImageRefState image)
{
    if (m_nVertical != 1) AddButton(&m_pSecondButton, image, LUMADEX_EVENT_SCROLL_BUTTON_4);
}

void CScrollBar::SetBackImage(ImageRefState image)
{
    if (!m_pTrack) return;
    m_pTrack->SetBackColor(IMAGE_DEFAULT_COLOR_KEY);
    m_backImage = image;
    Redraw();
}

void CScrollBar::SetThumbImage(ImageRefState image)
{
    if (!m_pThumb) return;
    const double length = m_pThumb->GetHeight();
    // The thumb takes the image's width but keeps its height, which on a vertical bar is the
    // length SetScrollInfo worked out. Surface and object size change together.
    m_pThumb->ResizeSurface(image.width, static_cast<int32_t>(length));
    m_pThumb->Resize(image.width, length);
    m_pThumb->SetBackColor(IMAGE_DEFAULT_COLOR_KEY);
    m_thumbImage = image;
    Redraw();
}

int CScrollBar::GetTotalLength()
{
    if (!m_pTrack) return 0;
    int length = static_cast<int>(Along(m_pTrack));
    if (m_pFirstButton) length = static_cast<int>(length + Along(m_pFirstButton));
    if (m_pSecondButton) length = static_cast<int>(length + Along(m_pSecondButton));
    return length;
}

int CScrollBar::GetThumbLength()
{
    return m_pThumb ? static_cast<int>(Along(m_pThumb)) : 0;
}

void CScrollBar::SetLineStep(double step)
{
    if (step > 0) m_dLineStep = step;
}

// Thumb length is the track length times page / total, and the thumb's free travel stands for
// positions 0 to total - page. With a track of 200, a page of 100 and a total of 1000 the thumb is
// 20 long and travels 180, so position 450 puts its start 90 along the track.
void CScrollBar::SetScrollInfo(double position, double page, double total, double lineStep)
{
    // Stored even when the layout below is skipped, so that a later Resize or AddButton can work
    // from it.
    m_state = ScrollState{position, page, total};
    if (total == 0 || !m_pThumb || !m_pTrack) return;
    SetLineStep(lineStep);
    const double length = Along(m_pTrack);
    double thumbLength = length * page / total;
    // Written as a negated comparison so that a NaN length also becomes the minimum. On a track of
    // 200, a page of 10 in 1000 would give a thumb of 2 and gets 15 with the default minimum.
    if (!(thumbLength >= m_dMinThumbLength)) thumbLength = m_dMinThumbLength;
    // A page larger than the content shows the whole track, not a thumb longer than it.
    if (thumbLength > length && length >= m_dMinThumbLength) thumbLength = length;
    // The size across the bar is read back from the thumb, so a layout changes nothing but its
    // length.
    const double across = m_nVertical ? m_pThumb->GetWidth() : m_pThumb->GetHeight();
    if (m_nVertical) {
        m_pThumb->ResizeSurface(static_cast<int32_t>(across), static_cast<int32_t>(thumbLength));
        m_pThumb->Resize(across, thumbLength);
    } else {
        m_pThumb->ResizeSurface(static_cast<int32_t>(thumbLength), static_cast<int32_t>(across));
        m_pThumb->Resize(thumbLength, across);
    }
    // The owner gives its state at every paint; most of the time only the position moved.
    if (m_pTrack->GetSurfaceWidth() != m_nDrawnTrackWidth || m_pTrack->GetSurfaceHeight() != m_nDrawnTrackHeight ||
        m_pThumb->GetSurfaceWidth() != m_nDrawnThumbWidth || m_pThumb->GetSurfaceHeight() != m_nDrawnThumbHeight)
        Redraw();

    // Read again after the resize, because the centre depends on the new length.
    const double half = Along(m_pThumb) * 0.5;
    const double start = Start(m_pTrack);
    const double end = End(m_pTrack);
    // Content that fits leaves nothing to scroll: the thumb stands at the start.
    const double span = total - page;
    double centre = start + half;
    if (span > 0 && std::isfinite(position)) centre += (length - Along(m_pThumb)) * position / span;
    // The thumb keeps one unit clear of the track's start. The end is checked second and wins, so
    // a thumb as long as the track still lies exactly on it.
    if (start + 1.0 > centre - half) centre = start + half + 1.0;
    if (end < centre + half) centre = end - half;
    if (m_nVertical)
        m_pThumb->MoveTo(m_pTrack->GetX(), centre);
    else
        m_pThumb->MoveTo(centre, m_pTrack->GetY());
    m_pThumb->Changed();

    // Positions are centres, so half the button's own length puts its edge against the track: with
    // the track starting at 16, a button 16 long is centred at 8.
    if (m_pFirstButton) {
        if (m_nVertical)
            m_pFirstButton->MoveTo(m_pTrack->GetX(), start - m_pFirstButton->GetHeight() * 0.5);
        else
            m_pFirstButton->MoveTo(start - m_pFirstButton->GetWidth() * 0.5, m_pTrack->GetY());
        m_pFirstButton->Changed();
    }
    if (m_pSecondButton) {
        if (m_nVertical)
            m_pSecondButton->MoveTo(m_pTrack->GetX(), end + m_pSecondButton->GetHeight() * 0.5);
        else
            m_pSecondButton->MoveTo(end + m_pSecondButton->GetWidth() * 0.5, m_pTrack->GetY());
        m_pSecondButton->Changed();
    }
}

void CScrollBar::NotifyPosition()
{
    // The record points to this local copy, so the receiver must read it during the dispatch, and
    // writing to it does not change the bar's state.
    ScrollState copy = m_state;
    const EventRecord record = MakeEventRecord(m_nOwner, LUMADEX_EVENT_SCROLL_POS, ToEventParam(&copy), 0);
    DispatchEvent(&record);
}

void CScrollBar::Redraw()
{
    auto paint = [this](CCanvasObject* canvas, const ImageRefState& image) {
        if (!canvas) return;
        canvas->Clear();
        // A part without an image gets a one-pixel black outline on its back colour.
        if (image.record) {
            if (m_nVertical)
                canvas->DrawStretchedVertical(image);
            else
                canvas->DrawStretchedHorizontal(image);
        } else {
            canvas->DrawBorder(0x000000, 1);
        }
        canvas->Changed();
    };
    paint(m_pTrack, m_backImage);
    paint(m_pThumb, m_thumbImage);
    // SetScrollInfo compares these sizes with the current ones to decide whether to draw again; a
    // new path that resizes a surface must end in one of the two.
    if (m_pTrack) {
        m_nDrawnTrackWidth = m_pTrack->GetSurfaceWidth();
        m_nDrawnTrackHeight = m_pTrack->GetSurfaceHeight();
    }
    if (m_pThumb) {
        m_nDrawnThumbWidth = m_pThumb->GetSurfaceWidth();
        m_nDrawnThumbHeight = m_pThumb->GetSurfaceHeight();
    }
}

void CScrollBar::Resize(double width, double height)
{
    if (!m_pTrack) return;
    int length = static_cast<int>(m_nVertical ? height : width);
    if (m_pFirstButton) length = static_cast<int>(length - Along(m_pFirstButton));
    if (m_pSecondButton) length = static_cast<int>(length - Along(m_pSecondButton));
    // Checked before anything is resized, so a bar too short for its buttons keeps its old layout.
    // A height of 200 with two buttons of 16 leaves a track of 168.
    if (length <= 0) return;
    if (m_nVertical) {
        m_pTrack->ResizeSurface(static_cast<int32_t>(width), length);
        m_pTrack->Resize(width, length);
    } else {
        m_pTrack->ResizeSurface(length, static_cast<int32_t>(height));
        m_pTrack->Resize(length, height);
    }
    Changed();
    SetScrollInfo(m_state.position, m_state.page, m_state.total, -1.0);
}

void CScrollBar::SetThumbFrame(uint32_t frame)
{
    m_thumbImage.frame = frame;
    Redraw();
}

double CScrollBar::ClampPosition(double position) const
{
    const double span = m_state.total - m_state.page;
    if (position > span) position = span;
    // Catches a negative span, where the page exceeds the total, as well as a NaN position; both
    // end at 0.
    if (!(position > 0)) position = 0;
    return position;
}

void CScrollBar::OnThumbDrag(const EventRecord* record)
{
    const InputState* input = FromEventParam<const InputState>(record->param2);
    if (!input || !m_pThumb || !m_pTrack) return;
    const double mouse = m_nVertical ? input->y : input->x;
    if (mouse < Start(m_pTrack) || mouse > End(m_pTrack)) return;
    // The pointer's movement is added to the thumb's start, so the thumb does not jump to the
    // pointer when grabbed off centre.
    const double newStart = Start(m_pThumb) + (m_nVertical ? input->dy : input->dx);
    const double room = Along(m_pTrack) - Along(m_pThumb);
    double position = 0;
    // The reverse of the placing in SetScrollInfo: with 180 of free travel and a span of 900, a
    // thumb start 90 along the track gives 450. A thumb that fills the track leaves no room to
    // divide by and gives 0.
    if (room > 0) position = (newStart - Start(m_pTrack)) * (m_state.total - m_state.page) / room;
    SetScrollInfo(ClampPosition(position), m_state.page, m_state.total, -1.0);
    NotifyPosition();
}

void CScrollBar::OnTrackDown(const EventRecord* record)
{
    const InputState* input = FromEventParam<const InputState>(record->param2);
    if (!input || !m_pTrack) return;
    const double mouse = m_nVertical ? input->y : input->x;
    const double length = Along(m_pTrack);
    double position = 0;
    // The pressed share is taken of the whole total and becomes the start of the page. On a track
    // of 200 with total 1000 and page 100, a press at 190 gives 950, which is then clamped to 900.
    if (length > 0) position = std::trunc((mouse - Start(m_pTrack)) * m_state.total / length);
    // Truncated again because the clamp may return a fractional total - page.
    position = std::trunc(ClampPosition(position));
    SetScrollInfo(position, m_state.page, m_state.total, -1.0);
    NotifyPosition();
}

uint32_t CScrollBar::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    switch (record->code) {
    case SCROLLBAR_ID_THUMB_ENTER:
    // After a click the thumb returns to the pointer-over frame, not the normal one; the leave
    // event brings back frame 0.
    case SCROLLBAR_ID_THUMB_CLICK:
        SetThumbFrame(1);
        return 1;
    case SCROLLBAR_ID_THUMB_LEAVE:
        SetThumbFrame(0);
        return 1;
    case SCROLLBAR_ID_THUMB_DOWN:
        SetThumbFrame(2);
        return 1;
    case SCROLLBAR_ID_THUMB_DRAG:
        OnThumbDrag(record);
        return 1;
    case SCROLLBAR_ID_TRACK_DOWN:
        OnTrackDown(record);
        return 1;
    default:
        return CPanelObject::OnEvent(record);
    }
}
