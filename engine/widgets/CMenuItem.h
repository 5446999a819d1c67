#pragma once
// One entry of an item list: a text item with a menu look (bold and tinted when hovered, inverted when pressed,
// faded when disabled) and the link to the next entry of its list.

#include "engine/widgets/CTextItem.h"

class CMenuItem : public CTextItem {
public:
    CMenuItem() = default;
    ~CMenuItem() override = default;

    void SetState(int state) override;

    CMenuItem* GetNext() const { return m_pNext; }
    void SetNext(CMenuItem* next) { m_pNext = next; }

private:
    void DrawCentredCaption(int weight);

    CMenuItem* m_pNext = nullptr;
};
