/*
 * Shows the bar's picture as its body and spreads the buttons evenly across the width.
 */
#include "panels/COperateBar.h"

#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"

void COperateBar::OnCreate()
{
    SetName("OpereateBar");
    ImageRefState image;
    FindResource(&image, "SystemOperateBar", 0);
    if (CPictureObject* picture = CreatePicture(&image)) {
        SetBody(picture, LINK_BODY);
        picture->Show();
    }
}

void COperateBar::Layout()
{
    if (!m_pButtons[0]) return;
    // Three buttons leave four equal gaps: a bar of 400 with buttons of 80 gives 40, and centres
    // at 80, 200 and 320.
    const double gap = (GetWidth() - 3 * m_pButtons[0]->GetWidth()) / 4;
    double x = GetLeft() + gap;
    for (CButtonObject* button : m_pButtons) {
        if (!button) continue;
        button->MoveTo(x + button->GetWidth() / 2, GetY());
        x += button->GetWidth() + gap;
    }
}
