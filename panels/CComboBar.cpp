/*
 * Adds a drop button and a list of earlier values to the edit bar. The button and the rows both
 * report back to this object by event: one opens or closes the list, the other copies the chosen
 * text into the field. The list is created by the first AddEntry, so until then the button has
 * nothing to open. The stored texts and the rows must stay in step, since a row's event points
 * into its text.
 */
#include "panels/CComboBar.h"

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "panels/CDropList.h"
#include "panels/CEditField.h"
#include "panels/PanelEvents.h"

namespace {

constexpr COLORREF DROP_LIST_COLOUR = 0x2e7412;
constexpr COLORREF DROP_ENTRY_COLOUR = 0xa40755;
constexpr double DROP_LIST_DEPTH = 95000.0;

} // namespace

void CComboBar::OnCreate()
{
    // The field is made 20 narrower than the picture, leaving room for the button that Layout puts
    // at the right end.
    MakeParts(20);
    if (!m_pBody) return;
    m_pDropButton = new CButtonObject();
    if (AddObject(m_pDropButton)) {
        ImageRefState image;
        FindResource(&image, "btnQuickChat", 0);
        const EventRecord click = MakeEventRecord(GetId(), EVT_COMBO_DROP);
        m_pDropButton->Create(&image, &click, 0, 4);
        m_pDropButton->SetString(1, "SndTouchButton");
        m_pDropButton->SetString(2, "SndHitButton");
        m_pDropButton->SetFireOnPress();
        m_pDropButton->SetDepth(GetDepth() + 0.2);
        m_pBody->AddChild(m_pDropButton, LINK_EDIT_PART);
    } else {
        delete m_pDropButton;
        m_pDropButton = nullptr;
    }
    Layout();
}

void CComboBar::Layout()
{
    const int width = LayoutBackground();
    const double bw = m_pDropButton ? m_pDropButton->GetWidth() : 0;
    if (m_pField && m_pBackground) {
        m_pField->SetTextAreaSize(static_cast<int>(width - bw), m_pField->GetTextAreaHeight());
        m_pField->SetBackSize(static_cast<int>(width - bw), static_cast<int>(m_pField->GetHeight()));
        // Positions are centres. With a width of 120 and a button of 20 the field is 100 wide, and
        // its centre moves 10 to the left, then 3 back.
        m_pField->MoveTo(m_pBackground->GetX() - bw / 2 + 3, m_pBackground->GetY());
        m_pField->Show();
        m_pField->Changed();
    }
    if (m_pDropButton && m_pBackground) {
        m_pDropButton->MoveTo(m_pBackground->GetRight() - bw / 2 + 1, m_pField ? m_pField->GetY() : GetY());
        m_pDropButton->Show();
        m_pDropButton->Changed();
    }
}

void CComboBar::AddEntry(const char* pszText)
{
    if (!pszText) return;
    if (!m_pDropList) {
        m_pDropList = new CDropList();
        if (!AddObject(m_pDropList)) {
            delete m_pDropList;
            m_pDropList = nullptr;
            return;
        }
        AddChild(m_pDropList, 0x1);
        m_pDropList->Create(static_cast<int>(GetWidth()) - 2, 20, 12, DROP_LIST_COLOUR);
        m_pDropList->SetTopLayer();
        m_pDropList->SetInputEnabled(TRUE);
        m_pDropList->SetDepth(DROP_LIST_DEPTH);
    }
    // Makes room before the new entry goes in. The row is removed first, as its caption is read
    // from the front text; with equal captions the first match is also the oldest row.
    while (m_entries.size() >= COMBO_ENTRIES) {
        m_pDropList->RemoveItem(m_entries.front().c_str());
        m_entries.pop_front();
    }
    m_entries.emplace_back(pszText);
    // The event carries the address of the stored copy, because the caller's text need not outlive
    // this call.
    const EventRecord click =
        MakeEventRecord(GetId(), EVT_COMBO_PICK, ToEventParam(m_entries.back().c_str()), ToEventParam(m_pDropList));
    m_pDropList->AddItem(pszText, &click, DROP_ENTRY_COLOUR, 0);
    m_pDropList->Hide();
}

void CComboBar::ToggleDropList()
{
    if (!m_pDropList) return;
    if (m_pDropList->IsVisible()) {
        m_pDropList->Hide();
        m_pDropList->Changed();
        return;
    }
    SetFocusObject(m_pDropList->GetId());
    // Centres again: half the list's size is taken off or added so that its right edge meets the
    // button's and its top touches the button's bottom.
    if (m_pDropButton)
        m_pDropList->MoveTo(m_pDropButton->GetRight() - m_pDropList->GetWidth() / 2,
                            m_pDropButton->GetBottom() + m_pDropList->GetHeight() / 2);
    m_pDropList->Show();
    m_pDropList->Changed();
}

uint32_t CComboBar::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_COMBO_DROP) {
        ToggleDropList();
    } else if (record && record->code == EVT_COMBO_PICK) {
        // The text is the entry's own; copy it before the field changes anything.
        const std::string text = record->param1 ? FromEventParam<const char>(record->param1) : "";
        // SetText appends, so without this a pick of 500 over a typed 20 would give 20500.
        Clear();
        SetText(text.c_str());
        if (m_pDropList) {
            m_pDropList->Hide();
            m_pDropList->Changed();
        }
    }
    return CPanelObject::OnEvent(record);
}
