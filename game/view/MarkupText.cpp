/*
 * Copies a GBK string with its angle brackets widened, so the result cannot open a markup tag.
 */
#include "game/view/MarkupText.h"

#include "platform/base/CodePage.h"

CString MarkupSafeText(const char* pszText)
{
    CString strOut;
    if (!pszText) return strOut;
    for (const char* p = pszText; *p;) {
        const auto c = static_cast<BYTE>(*p);
        // A lead byte just before the terminator is copied singly, keeping p inside the string.
        if (IsGbkLeadByte(c) && p[1]) {
            strOut += p[0];
            strOut += p[1];
            p += 2;
            continue;
        }
        if (c == '<')
            strOut += "＜";
        else if (c == '>')
            strOut += "＞";
        else
            strOut += *p;
        ++p;
    }
    return strOut;
}
