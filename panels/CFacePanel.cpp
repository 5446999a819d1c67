/*
 * Shows the chat faces as a paged grid, previews the one under the mouse and reports the chosen
 * one to the object named "SubSystem". Create builds the canvases and buttons, AddFace fills the
 * list, and DrawPage paints the current page and counts the pages. Mouse events arrive in OnEvent,
 * are turned into panel positions, and go through FaceAt, which maps a cell to an index in the
 * list. The page number, the grid size and the capacity tie drawing and hit testing together, so
 * both must use the same formula.
 */
#include "panels/CFacePanel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "panels/PanelEvents.h"

namespace {

constexpr uint32_t LINK_HIGHLIGHT = 0x3C02B;
constexpr uint32_t LINK_PREVIEW_FRAME = 0x13C02B;
constexpr int PREVIEW_SIZE = 48;
constexpr int PREVIEW_FRAME_SIZE = 64;

// Text without a leading number gives 0, and values beyond an int are held at its limits.
int ClampedNumber(const std::string& s)
{
    const long n = std::strtol(s.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(n, INT32_MIN, INT32_MAX));
}

} // namespace

// Entries are parted by '|' and may carry a number after '='. An entry without one takes the
// number last read: a=3|b||c=7 gives a 3, b 3 and c 7, and the empty entry is dropped.
std::vector<FaceEntry> CFacePanel::ParseFaceIndex(const char* pszText)
{
    std::vector<FaceEntry> faces;
    if (!pszText) return faces;
    const std::string text(pszText);
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        const std::string entry = text.substr(start, end - start);
        if (!entry.empty()) {
            const size_t eq = entry.find('=');
            std::string name = entry;
            if (eq != std::string::npos) {
                name = entry.substr(0, eq);
                number = ClampedNumber(entry.substr(eq + 1));
            }
            if (!name.empty()) faces.push_back(FaceEntry{name, "#" + name, number});
        }
        if (last) break;
        start = end + 1;
    }
    return faces;
}

// The body must exist, since the button takes its depth from it and is attached to it. The result
// may be null, which DrawPage allows for.
CButtonObject* CFacePanel::MakePageButton(const char* image, uint32_t code)
{
    auto* button = new CButtonObject();
    if (!AddObject(button)) {
        delete button;
        return nullptr;
    }
    ImageRefState state;
    FindResource(&state, image, 0);
    const EventRecord click = MakeEventRecord(GetId(), code);
    button->Create(&state, &click, 0, 4);
    button->SetDepth(m_pBody->GetDepth() + 0.2);
    button->RemoveFlags(4);
    m_pBody->AddChild(button, LINK_FOLLOWER);
    return button;
}

void CFacePanel::Create(int columns, int rows, int cell, int spacing)
{
    if (columns == 0 || rows == 0) return;
    m_nCell = cell;
    m_nSpacing = spacing;
    const int pitch = GetPitch();
    m_pBody = CreateCanvas(pitch * columns, pitch * rows, 0xffffff);
    m_pHighlight = CreateCanvas(pitch, pitch, 0xff00ff);
    if (!m_pBody || !m_pHighlight) return;
    m_pBody->SetBackColor(0xffffff);
    m_pBody->Clear();
    m_pHighlight->Clear();
    m_pHighlight->DrawBorder(0xff0000, 1);
    m_pHighlight->SetDepth(m_pBody->GetDepth() + 0.001);
    m_pBody->AddChild(m_pHighlight, LINK_HIGHLIGHT);
    m_pPrev = MakePageButton("kwf向前翻页", EVT_FACE_PREV_PAGE);
    m_pNext = MakePageButton("kwf向后翻页", EVT_FACE_NEXT_PAGE);
    SetBody(m_pBody, LINK_BODY);
    SetTopLayer();
    for (uint32_t code : {LUMADEX_EVENT_MOUSE_MOVE, LUMADEX_EVENT_MOUSE_ENTER, LUMADEX_EVENT_MOUSE_LEAVE,
                          LUMADEX_EVENT_LBUTTON_DOWN, LUMADEX_EVENT_RBUTTON_DOWN})
        SubscribeSelf(code);
    m_nColumns = columns;
    m_nRows = rows;
    // Tested only after the columns and rows are stored. A grid with no room for a face stays
    // hidden, with no pages.
    if (GetCapacity() <= 0) {
        m_nPageCount = 0;
        Hide();
        Changed();
    }
}

// Only extends the list; the face appears, and counts towards the pages, at the next DrawPage. A
// null name or code is stored as empty text.
void CFacePanel::AddFace(const char* name, const char* code, int number)
{
    m_faces.push_back(FaceEntry{name ? name : "", code ? code : "", number});
}

void CFacePanel::DrawPage()
{
    if (!m_pBody) return;
    const int pitch = GetPitch();
    const int capacity = GetCapacity();
    if (capacity <= 0) return;
    const int w = pitch * m_nColumns, h = pitch * m_nRows;
    m_pBody->Clear();
    m_pBody->SetColor(0xe1e1e1, 1.0);
    for (int i = 1; i < m_nColumns; ++i)
        m_pBody->DrawLine(i * pitch, 0, i * pitch, h);
    for (int j = 1; j < m_nRows; ++j)
        m_pBody->DrawLine(0, j * pitch, w, j * pitch);
    // Counted afresh at each drawing, as faces may have been added: 25 faces at 10 a page give 25
    // / 10 + 1 = 3.
    m_nPageCount = static_cast<int>(m_faces.size()) / capacity + 1;
    // The buttons are separate objects placed in the coordinates of the panel's own position,
    // while the faces are painted relative to the body canvas.
    const int left = static_cast<int>(GetLeft()), top = static_cast<int>(GetTop());
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < m_nColumns; ++col) {
            // Cells are numbered along the rows. Those below the capacity hold faces; the one at
            // the capacity takes the previous button, and the next button goes to a later one.
            const int cellIndex = m_nColumns * row + col;
            const int cx = left + m_nSpacing + col * pitch + pitch / 2;
            const int cy = top + m_nSpacing + row * pitch + pitch / 2;
            if (cellIndex < capacity) {
                // On page 2 with 10 faces a page, cell 3 shows face 2 * 10 + 3 = 23. Cells past
                // the end of the list stay blank.
                const size_t face = static_cast<size_t>(m_nPage) * capacity + cellIndex;
                if (face >= m_faces.size()) continue;
                ImageRefState image;
                FindResource(&image, ("kwfs" + m_faces[face].name).c_str(), 0);
                // A missing picture leaves the cell empty, yet FaceAt still finds the face there.
                if (image.record)
                    m_pBody->DrawImage(&image, col * pitch + m_nSpacing, row * pitch + m_nSpacing, m_nCell, m_nCell,
                                       0.0, 1.0);
            } else if (cellIndex == capacity && m_pPrev) {
                m_pPrev->MoveTo(cx, cy);
                m_pPrev->SetActive(m_nPage > 0 ? TRUE : FALSE);
                m_pPrev->Changed();
            } else if (m_pNext) {
                m_pNext->MoveTo(cx, cy);
                m_pNext->SetActive(m_nPage != m_nPageCount - 1 ? TRUE : FALSE);
                m_pNext->Changed();
            }
        }
    // Drawn last, so that no face picture covers the frame.
    m_pBody->DrawBorder(0x000000, 1);
    m_pBody->Changed();
}

void CFacePanel::Resize(int columns, int rows)
{
    if (!m_pBody) return;
    const int pitch = GetPitch();
    m_pBody->ResizeSurface(pitch * columns, pitch * rows);
    m_pBody->Resize(pitch * columns, pitch * rows);
    m_nColumns = columns;
    m_nRows = rows;
    // The old page may not exist with the new capacity, so the panel starts again from the first.
    m_nPage = 0;
    if (GetCapacity() <= 0) {
        m_nPageCount = 0;
        Hide();
        Changed();
        return;
    }
    DrawPage();
}

// Takes a position inside the panel and gives -1 for points outside, button cells and blank cells.
// With a pitch of 30, 5 columns and 10 faces a page, (65, 35) on page 1 is column 2, row 1, cell
// 7, so face 17.
int CFacePanel::FaceAt(int x, int y) const
{
    const int pitch = GetPitch();
    // Negative values are refused before dividing: -5 / 30 is 0 and would pass for the first
    // column.
    if (pitch <= 0 || x < 0 || y < 0) return -1;
    const int col = x / pitch, row = y / pitch;
    if (col >= m_nColumns || row >= m_nRows) return -1;
    const int cellIndex = m_nColumns * row + col;
    if (cellIndex >= GetCapacity()) return -1;
    const size_t face = static_cast<size_t>(m_nPage) * GetCapacity() + cellIndex;
    return face < m_faces.size() ? static_cast<int>(face) : -1;
}

void CFacePanel::OnHover(int x, int y)
{
    const int pitch = GetPitch();
    if (!m_pBody || pitch <= 0 || x < 0 || y < 0) return;
    const int col = x / pitch, row = y / pitch;
    const int cx = static_cast<int>(GetLeft()) + col * pitch + pitch / 2;
    const int cy = static_cast<int>(GetTop()) + row * pitch + pitch / 2;
    // The page is part of the index, so the same cell counts as new after a page turn. Moves
    // within one cell end at the next test and do not restart the preview.
    const int index = m_nPage * GetCapacity() + m_nColumns * row + col;
    if (index == m_nHoverIndex) return;
    m_nHoverIndex = index;
    const int face = FaceAt(x, y);
    if (face < 0) {
        m_pHighlight->MoveTo(cx, cy);
        m_pHighlight->Hide();
        m_pHighlight->Changed();
        // The frames are stopped as well as hidden, or the animation would go on running unseen.
        if (m_pPreview) {
            StopTimedEventsOf(m_pPreview->GetId());
            m_pPreviewFrame->Hide();
            m_pPreviewFrame->Changed();
        }
        return;
    }
    m_pHighlight->MoveTo(cx, cy);
    m_pHighlight->SetDepth(m_pBody->GetDepth() + 0.1);
    m_pHighlight->Show();
    m_pHighlight->Changed();
    ImageRefState animation;
    FindResource(&animation, ("kwf" + m_faces[face].name).c_str(), 0);
    // The frame and its picture are made at the first face hovered and kept; later faces only
    // change the image.
    if (!m_pPreviewFrame) {
        m_pPreviewFrame = CreateCanvas(PREVIEW_FRAME_SIZE, PREVIEW_FRAME_SIZE, 0xffffff);
        if (!m_pPreviewFrame) return;
        m_pPreviewFrame->SetBackColor(0xffffff);
        m_pPreviewFrame->SetDepth(m_pBody->GetDepth() + 0.25);
        m_pBody->AddChild(m_pPreviewFrame, LINK_PREVIEW_FRAME);
        m_pPreview = CreatePicture(&animation);
        if (!m_pPreview) return;
        m_pPreview->SetDepth(m_pBody->GetDepth() + 0.3);
        m_pPreviewFrame->AddChild(m_pPreview, LINK_FOLLOWER);
    } else {
        m_pPreview->SetImage(&animation, FALSE);
    }
    m_pPreview->SetSize(PREVIEW_SIZE, PREVIEW_SIZE);
    m_pPreviewFrame->Clear();
    m_pPreviewFrame->SetFont(12, 400, "宋体");
    m_pPreviewFrame->SetColor(0xff0000, 1.0);
    m_pPreviewFrame->DrawText(2, 2, m_faces[face].code.c_str());
    m_pPreviewFrame->DrawBorder(0x000000, 1);
    double fx, fy;
    // With three or more columns the preview sits near the right edge for columns 0 to 2 and near
    // the left for later ones. A narrower grid uses the bottom for rows 0 and 1, and the top below
    // them.
    if (m_nColumns >= 3) {
        fx = col < 3 ? GetRight() - pitch : GetLeft() + pitch;
        fy = GetTop() + pitch;
    } else {
        fx = GetLeft() + pitch;
        fy = row < 2 ? GetBottom() - pitch : GetTop() + pitch;
    }
    m_pPreviewFrame->MoveTo(fx, fy);
    m_pPreview->MoveTo(fx, fy);
    m_pPreviewFrame->Show();
    m_pPreview->Show();
    m_pPreviewFrame->Changed();
    m_pPreview->Changed();
    // The previous face's frames are stopped before the new ones start on the same picture.
    StopTimedEventsOf(m_pPreview->GetId());
    PlayFrames(m_pPreview, 0, -1, 0, 0, nullptr);
}

// The index must be valid; both callers check it with FaceAt. The record points to a local point
// and to the stored code, so a receiver that needs the point later has to copy it during the call.
// The panel closes even if the area is not found.
void CFacePanel::SendCode(int index, uint32_t code, int x, int y)
{
    CEngineObject* area = FindObjectByName("SubSystem");
    POINT point{x, y};
    if (area) {
        const EventRecord record = MakeEventRecord(area->GetId(), code, ToEventParam(m_faces[index].code.c_str()),
                                                   ToEventParam(&point));
        area->OnEvent(&record);
    }
    m_pHighlight->Hide();
    m_pHighlight->Changed();
    m_pBody->Hide();
    m_pBody->Changed();
}

void CFacePanel::PickFace(int x, int y)
{
    const int face = FaceAt(x, y);
    if (face >= 0) SendCode(face, EVT_SUBSYS_FACE_PICK, x, y);
}

void CFacePanel::InsertFace(int x, int y)
{
    const int face = FaceAt(x, y);
    if (face >= 0) SendCode(face, EVT_SUBSYS_FACE_INSERT, x, y);
}

void CFacePanel::Hide()
{
    if (m_pPreview) StopTimedEventsOf(m_pPreview->GetId());
    CPanelObject::Hide();
}

uint32_t CFacePanel::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    const InputState* state = FromEventParam<const InputState>(record->param2);
    // Turns the mouse position into one relative to the panel, as FaceAt and OnHover expect.
    const int lx = state ? static_cast<int>(state->x - GetLeft()) : 0;
    const int ly = state ? static_cast<int>(state->y - GetTop()) : 0;
    switch (record->code) {
    case LUMADEX_EVENT_MOUSE_LEAVE:
        if (m_pHighlight) {
            m_pHighlight->Hide();
            m_pHighlight->Changed();
        }
        return 1;
    case LUMADEX_EVENT_MOUSE_MOVE:
        if (state) OnHover(lx, ly);
        return 1;
    case LUMADEX_EVENT_LBUTTON_DOWN:
        if (state) PickFace(lx, ly);
        return 1;
    case LUMADEX_EVENT_RBUTTON_DOWN:
        if (state) InsertFace(lx, ly);
        return 1;
    case EVT_FACE_PREV_PAGE:
        m_nPage = std::max(0, m_nPage - 1);
        DrawPage();
        return 1;
    case EVT_FACE_NEXT_PAGE:
        // Relies on the page count left by the last DrawPage, so the page stops at the last one.
        m_nPage = std::min(m_nPage + 1, m_nPageCount - 1);
        DrawPage();
        return 1;
    default:
        // The base class sees the remaining events, but its result is dropped: 1 is returned for
        // every event.
        CPanelObject::OnEvent(record);
        return 1;
    }
}
