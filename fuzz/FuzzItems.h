#pragma once
// A rich text box's items as text, for the result of an input (FuzzResult): where each item stands, how large, in
// which colour and what it shows. An object's id is left out: ids run on over the whole run.

#include <cstdio>
#include <string>

#include "engine/widgets/CRichTextBox.h"

inline void AppendItems(std::string& out, CRichTextBox& box)
{
    char line[96];
    std::snprintf(line, sizeof(line), "items %d lines %d height %d\n", box.GetItemCount(), box.GetLineCount(),
                  box.GetContentHeight());
    out += line;
    for (const RichTextItem* p = box.FirstItem(); p; p = p->next) {
        std::snprintf(line, sizeof(line), "%d,%d %ux%u %x %06lx ", p->x, p->y, p->width, p->height, p->flags,
                      static_cast<unsigned long>(p->color));
        out += line;
        if (!p->IsObject()) out += p->text;
        if (p->face) out += std::string(" face ") + p->face;
        out += '\n';
    }
}
