// Construction, flags, fonts and the box's own geometry. The markup reader, the layout, the painting and the
// input handling live in CRichTextBoxMarkup.cpp, CRichTextBoxLayout.cpp, CRichTextBoxPaint.cpp and
// CRichTextBoxInput.cpp.
#include "engine/widgets/CRichTextBox.h"

#include <cstring>

#include "engine/core/GameCore.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/ObjectModule.h"
#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CLinkObject.h"
#include "engine/widgets/CScrollBar.h"
#include "platform/base/CodePage.h"

namespace {

// The text canvas hangs on the background; the selection canvas on the text canvas (it follows but does not
// die with it: the box removes it), the caret on the selection canvas.
constexpr uint32_t LINK_TEXT_CANVAS = 0x1980A3;
constexpr uint32_t LINK_SELECTION_CANVAS = 0x19C0A2;

} // namespace

CRichTextBox::CRichTextBox()
{
    m_itemPool.Create(sizeof(RichTextItem), RICHTEXT_ITEMS_PER_BLOCK);
}

CRichTextBox::~CRichTextBox()
{
    // The objects of the items are the box's alone; whatever of them is still registered goes with it.
    if (m_pObjectModule) {
        std::vector<uint32_t> ids;
        for (RichTextItem* item = m_pFirstItem; item; item = item->next)
            if (item->IsObject() && item->ObjectId()) ids.push_back(item->ObjectId());
        for (const auto& entry : m_linkMap)
            ids.push_back(entry.second);
        // Linked without the flag that takes a child along with its parent, the selection and caret canvases
        // would outlive the box.
        for (CCanvasObject* canvas : {m_pSelCanvas, m_pCaretCanvas})
            if (canvas && m_pObjectModule->IsRegistered(canvas)) ids.push_back(canvas->GetId());
        for (uint32_t id : ids)
            if (CEngineObject* object = m_pObjectModule->FindById(id))
                ModuleCommandNow(LUMADEX_CMD_DESTROY_OBJECT, ToModuleParam(object), 0);
    }
    m_itemPool.Destroy();
}

void CRichTextBox::Create(int width, int height, uint32_t flags, int32_t extra)
{
    m_nCreateWidth = width;
    m_nCreateHeight = height;
    CEngineObject::SetSize(width, height);
    m_pBackCanvas = CreateCanvas(width, height, 0xFFFFFF);
    m_pTextCanvas = CreateCanvas(width, height, IMAGE_DEFAULT_COLOR_KEY);
    if (!m_pBackCanvas || !m_pTextCanvas) return;
    // Glyphs are placed by the layout, one drawing call each: the renderer must neither wrap them nor drop one
    // that reaches past the right edge (it is cut there instead).
    TextStyle style;
    m_pTextCanvas->GetTextStyle(&style);
    style.wrap = 0;
    style.rightMargin = -TEXT_MAX_SIZE;
    m_pTextCanvas->SetTextStyle(&style);
    m_pTextCanvas->SetDepth(m_pBackCanvas->GetDepth() + 0.01);
    SetBody(m_pBackCanvas, LINK_BODY);
    m_pBackCanvas->AddChild(m_pTextCanvas, LINK_TEXT_CANVAS);
    m_nExtra = extra;
    SetBoxFlags(flags);
    SetTextAreaSize(width, height);
    AddFontFace("宋体");
    AddFontFace("黑体");
    AddFontFace("幼圆");
    m_nCreatedFaceCount = m_nFaceCount;
    SetFontSize(m_pCore ? m_pCore->GetInt(LUMADEX_SETTING_FONT_HEIGHT) : -1);
    Clear();
}

void CRichTextBox::SetBoxFlags(uint32_t flags)
{
    m_nBoxFlags = flags;
    SetFocusable(TRUE);
    const uint32_t id = GetId();
    if (m_pTextCanvas) m_pTextCanvas->Bind(LUMADEX_EVENT_MOUSE_MOVE, id, LUMADEX_EVENT_MOUSE_MOVE, 0, 0);
    for (uint32_t code : {LUMADEX_EVENT_FOCUS_LOST, LUMADEX_EVENT_WHEEL_UP, LUMADEX_EVENT_WHEEL_DOWN})
        Bind(code, id, code, 0, 0);
    if (flags & RICHTEXT_SELECTION) {
        EnableSelection(TRUE);
        if (!m_pSelCanvas && m_pTextCanvas) {
            m_pSelCanvas = CreateCanvas(10, 10, IMAGE_DEFAULT_COLOR_KEY);
            if (m_pSelCanvas) {
                m_pSelCanvas->SetDepth(m_pTextCanvas->GetDepth() + 0.01);
                m_pSelCanvas->SetColor(RICHTEXT_SELECTION_COLOUR, 1.0);
                m_pSelCanvas->Show();
                // Drawn by inverting what lies under its boxes.
                m_pSelCanvas->AddFlags(OBJECT_FLAG_INVERT);
                m_pTextCanvas->AddChild(m_pSelCanvas, LINK_SELECTION_CANVAS);
            }
        }
        if (flags & RICHTEXT_CARET) CreateCaret();
    }
    if (flags & RICHTEXT_SCROLLBARS) {
        CreateScrollBar();
        UpdateScrollBars();
    } else {
        for (CScrollBar** bar : {&m_pVScrollBar, &m_pHScrollBar}) {
            if (*bar) RemoveObject(*bar, FALSE);
            *bar = nullptr;
        }
        m_bVBarShown = m_bHBarShown = false;
    }
    if (flags & RICHTEXT_EXTRA) {
        CreateExtra();
    } else if (m_pExtraObject) {
        RemoveObject(m_pExtraObject, FALSE);
        m_pExtraObject = nullptr;
    }
}

void CRichTextBox::EnableSelection(BOOL on)
{
    const uint32_t id = GetId();
    if (on) {
        if (m_pTextCanvas)
            for (uint32_t code : {LUMADEX_EVENT_LBUTTON_DOWN, LUMADEX_EVENT_LBUTTON_UP, LUMADEX_EVENT_DRAG,
                                  LUMADEX_EVENT_LDOUBLE_CLICK})
                m_pTextCanvas->Bind(code, id, code, 0, 0);
        SubscribeSelf(LUMADEX_EVENT_KEY_DOWN);
        m_nBoxFlags |= RICHTEXT_SELECTION;
    } else {
        // The button-up binding stays: a press that began with selection on still ends.
        if (m_pTextCanvas)
            for (uint32_t code : {LUMADEX_EVENT_LBUTTON_DOWN, LUMADEX_EVENT_DRAG, LUMADEX_EVENT_LDOUBLE_CLICK})
                m_pTextCanvas->Unsubscribe(code);
        Unsubscribe(LUMADEX_EVENT_KEY_DOWN);
        m_nBoxFlags &= ~RICHTEXT_SELECTION;
    }
}

void CRichTextBox::EnableLinks(BOOL on)
{
    if (on)
        m_nBoxFlags |= RICHTEXT_LINKS;
    else
        m_nBoxFlags &= ~RICHTEXT_LINKS;
}

void CRichTextBox::SetTextColor(COLORREF color)
{
    m_crText = color;
    SetCaretColor(color);
}

void CRichTextBox::SetCaretColor(COLORREF color)
{
    if (!m_pCaretCanvas) return;
    m_pCaretCanvas->SetBackColor(color);
    m_pCaretCanvas->Clear();
    m_pCaretCanvas->Changed();
}

void CRichTextBox::SetMargins(int left, int top)
{
    m_nMarginLeft = left;
    m_nMarginTop = top;
    SetTextAreaSize(OuterWidth(), OuterHeight());
}

void CRichTextBox::CopyFaceName(char* field, const char* name, size_t length)
{
    // The name's own bytes, whatever they are, as far as the field holds them without ending inside a character.
    size_t n = 0;
    while (n < length) {
        const size_t k = RichTextCharSize(name + n, length - n);
        if (n + k > RICHTEXT_FACE_SIZE - 1) break;
        n += k;
    }
    std::memcpy(field, name, n);
    field[n] = '\0';
}

void CRichTextBox::AddFontFace(const char* name)
{
    if (m_nFaceCount >= RICHTEXT_MAX_FACES) return;
    CopyFaceName(m_faceTable[m_nFaceCount], name ? name : "", name ? std::strlen(name) : 0);
    ++m_nFaceCount;
}

const char* CRichTextBox::FindFontFace(const char* name)
{
    // No face is the first face: plain text must not take whatever unregistered name came last.
    if (!name || !*name) return nullptr;
    for (int i = 0; i < m_nFaceCount; ++i)
        if (std::strcmp(m_faceTable[i], name) == 0) return m_faceTable[i];
    if (m_nFaceCount >= RICHTEXT_MAX_FACES) return nullptr;
    // Unregistered names share the first free entry; the last one written wins.
    CopyFaceName(m_faceTable[m_nFaceCount], name, std::strlen(name));
    return m_faceTable[m_nFaceCount];
}

const char* CRichTextBox::GetFaceEntry(int index) const
{
    return (index >= 0 && index < RICHTEXT_MAX_FACES) ? m_faceTable[index] : nullptr;
}

double CRichTextBox::GetObjectDepth()
{
    return (m_pTextCanvas ? m_pTextCanvas->GetDepth() : GetDepth()) + 0.01;
}

void CRichTextBox::MoveTo(double x, double y)
{
    CPanelObject::MoveTo(x, y);
    UpdateViewRect();
}

void CRichTextBox::MoveBy(double dx, double dy)
{
    CPanelObject::MoveBy(dx, dy);
    UpdateViewRect();
}

void CRichTextBox::ScaleSize(double sx, double sy)
{
    CPanelObject::ScaleSize(sx, sy);
    // The text area takes the factors the box took.
    SetTextAreaSize(static_cast<int>(OuterWidth() * sx), static_cast<int>(OuterHeight() * sy));
}

void CRichTextBox::MakeDraggable(BOOL on)
{
    if (!m_pTextCanvas) return;
    if (on)
        m_pTextCanvas->Bind(LUMADEX_EVENT_DRAG, GetId(), LUMADEX_EVENT_MOVE, 0, 0);
    else
        m_pTextCanvas->Unsubscribe(LUMADEX_EVENT_DRAG);
}
