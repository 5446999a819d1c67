/*
 * A click on the picture comes back to OnEvent through the binding made in Create, and Toggle then
 * shows the other frame, stores the new state and posts the record kept for it. SetCheck takes the
 * same steps for a state given from outside, whereas Create posts nothing. The records are held by
 * value and start zeroed, so PostIfValid drops them until the two setters have filled them.
 */
#include "engine/widgets/CCheckBox.h"

#include "engine/core/EngineEvents.h"
#include "engine/scene/PictureObject.h"

int CCheckBox::Create(const ImageRefState* image, int checked)
{
    m_pPicture = CreatePicture(image);
    if (!m_pPicture) return m_nState;
    m_pPicture->SetTopLayer();
    m_pPicture->SetInputEnabled(TRUE);
    m_pPicture->Changed();
    SetBody(m_pPicture, LINK_BODY);
    m_pPicture->Bind(LUMADEX_EVENT_LBUTTON_DOWN, GetId(), LUMADEX_EVENT_LBUTTON_DOWN, 0, 0);
    m_nState = checked;
    // The state itself is the frame number here, whereas SetCheck shows frame 1 for every nonzero
    // state.
    ShowFrame(static_cast<uint32_t>(checked) & 0xFFFF);
    return m_nState;
}

void CCheckBox::ShowFrame(uint32_t frame)
{
    if (!m_pPicture) return;
    m_pPicture->SetFrame(frame);
    m_pPicture->Changed();
}

void CCheckBox::PostIfValid(const EventRecord& record)
{
    if (record.receiver && record.code) PostEvent(&record);
}

void CCheckBox::SetCheck(int state)
{
    m_nState = state;
    ShowFrame(state ? 1 : 0);
    PostIfValid(state ? m_checked : m_unchecked);
}

void CCheckBox::SetCheckedEvent(const EventRecord* record)
{
    if (record) m_checked = *record;
}

void CCheckBox::SetUncheckedEvent(const EventRecord* record)
{
    if (record) m_unchecked = *record;
}

void CCheckBox::Toggle()
{
    if (m_nState == 1) {
        ShowFrame(0);
        m_nState = 0;
        PostIfValid(m_unchecked);
    } else if (m_nState == 0) {
        ShowFrame(1);
        m_nState = 1;
        PostIfValid(m_checked);
    }
}

uint32_t CCheckBox::OnEvent(const EventRecord* record)
{
    if (record && record->code == LUMADEX_EVENT_LBUTTON_DOWN) {
        Toggle();
        return 1;
    }
    return CPanelObject::OnEvent(record);
}
