// The markup reader of the rich text box. Markup comes from the server's chat lines and notices as much as from
// the program itself, so the reader never reads past the terminating NUL, never splits a double-byte character,
// makes every step move forward, and finds the '>' of every '<' in one pass over the text.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/EngineStrings.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CLinkObject.h"
#include "engine/widgets/CRichTextBox.h"
#include "platform/base/CodePage.h"

namespace {

// Width and height given in markup; larger objects would only cost memory at every paint.
constexpr int MAX_MARKUP_OBJECT_SIZE = 1024;

bool IsLead(unsigned char b)
{
    return b >= 0x81;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The text after a key: up to the first ';' after it, or to the end of the tag.
CString TextValue(const CString& tag, int keyAt, int keyLength)
{
    CString value = tag.Mid(keyAt + keyLength);
    const int end = value.Find(';');
    return end >= 0 ? value.Left(end) : value;
}

std::vector<CString> ListValue(const CString& tag, int keyAt, int keyLength)
{
    std::vector<CString> list;
    SplitComma(TextValue(tag, keyAt, keyLength), list);
    return list;
}

int MarkupSize(const CString& text)
{
    return std::clamp(ToInt(text), 0, MAX_MARKUP_OBJECT_SIZE);
}

// "TRUE" is 1, "FALSE" 0, anything else its number.
int TruthValue(const CString& text)
{
    if (text == "TRUE") return 1;
    if (text == "FALSE") return 0;
    return ToInt(text);
}

// Whether the first n bytes of text end on a character boundary (text holds at least n bytes before its NUL).
bool EndsOnCharacter(const char* text, size_t n)
{
    size_t i = 0;
    while (i < n)
        i += (IsLead(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0') ? 2 : 1;
    return i == n;
}

} // namespace

void CRichTextBox::AddText(const char* markup)
{
    if (!markup || !*markup) return;
    PrepareInsertion();
    ParseText(markup);
    AfterAppend();
    RequestLayout();
}

void CRichTextBox::AddTextAndFree(char* text)
{
    if (!text) return;
    AddText(text);
    FreeEventBlock(ToEventParam(text));
}

void CRichTextBox::ParseText(const char* markup)
{
    if (!markup) return;
    const RichTextStyle saved{m_font, m_crText, m_nStyleFlags};
    m_pRunFirst = m_pRunLast = nullptr;
    m_nRunCount = 0;
    const size_t length = std::strlen(markup);
    // The first '>' at or after closeFrom is closeAt; there is none at or after noneFrom.
    size_t closeFrom = 0;
    size_t closeAt = 0;
    bool haveClose = false;
    size_t noneFrom = length + 1;
    auto findClose = [&](size_t from) -> const char* {
        if (from >= noneFrom) return nullptr;
        if (!haveClose || from < closeFrom || from > closeAt) {
            const void* hit = std::memchr(markup + from, '>', length - from);
            if (!hit) {
                noneFrom = from;
                return nullptr;
            }
            closeFrom = from;
            closeAt = static_cast<size_t>(static_cast<const char*>(hit) - markup);
            haveClose = true;
        }
        return markup + closeAt;
    };

    size_t pos = 0;
    while (pos < length) {
        const char* at = markup + pos;
        const size_t rest = length - pos;
        switch (*at) {
        case '#': {
            const char next = at[1];
            if (next == '#' || next == '<' || next == '>' || next == '/') {
                pos += 1 + AppendChar(at + 1);
            } else if (rest >= 3 && IsAsciiDigit(next) && IsAsciiDigit(at[2])) {
                pos += AppendChar(at);
            } else if (IsAsciiLetter(next)) {
                if (ApplyTagAttributes(CString(at, 2)))
                    pos += 2;
                else
                    pos += AppendChar(at);
            } else if (rest >= 5 && EndsOnCharacter(at, 5)) {
                // Never a window that ends inside a double-byte character: reading would go on at its trail.
                if (ParseObjectTag(CString(at, 5)))
                    pos += 5;
                else
                    pos += AppendChar(at);
            } else {
                pos += AppendChar(at);
            }
            break;
        }
        case '<': {
            const char* close = findClose(pos + 1);
            if (!close) {
                pos += AppendChar(at);
            } else if (close == at + 1) {
                m_font = saved.font;
                m_crText = saved.color;
                m_nStyleFlags = saved.styleFlags;
                pos += 2;
            } else {
                const CString tag(at + 1, static_cast<int>(close - at - 1));
                const size_t after = static_cast<size_t>(close - markup) + 1;
                const int taken = ReadTaggedText(tag, markup + after);
                if (taken >= 0)
                    pos = after + std::min(static_cast<size_t>(taken), length - after);
                else if (ApplyTagAttributes(tag) || ParseObjectTag(tag))
                    pos = after;
                else
                    pos += AppendChar(at);
            }
            break;
        }
        case '\r':
            ++pos;
            break;
        default:
            pos += AppendChar(at);
            break;
        }
    }
    CommitLine();
    m_font = saved.font;
    m_crText = saved.color;
    m_nStyleFlags = saved.styleFlags;
}

int CRichTextBox::AppendChar(const char* text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const bool doubleByte = IsLead(lead);
    // A lead byte cut off by the end of the text shows nothing.
    if (doubleByte && text[1] == '\0') return 1;
    RichTextItem* item = NewItem();
    if (!item) return doubleByte ? 2 : 1;
    int32_t h = m_font.lfHeight > 0 ? m_font.lfHeight : RICHTEXT_FALLBACK_FONT_HEIGHT;
    h = std::min<int32_t>(h, 0xFFFF);
    item->height = static_cast<uint16_t>(h);
    item->color = m_crText;
    item->face = FindFontFace(m_font.lfFaceName);
    if (doubleByte) {
        item->width = static_cast<uint16_t>(h);
        item->spacing = 2 * m_nGlyphSpacing;
        item->flags = m_nStyleFlags | RICHTEXT_ITEM_DOUBLE_BYTE;
        item->text[0] = text[0];
        item->text[1] = text[1];
    } else {
        item->width = static_cast<uint16_t>(h / 2);
        item->spacing = m_nGlyphSpacing;
        item->flags = m_nStyleFlags | RICHTEXT_ITEM_SINGLE_BYTE;
        if (text[0] == '\n') item->flags |= RICHTEXT_ITEM_LINE_BREAK;
        item->text[0] = text[0];
    }
    InsertItem(item);
    return doubleByte ? 2 : 1;
}

void CRichTextBox::AppendLinkText(const char* url, const char* shown, const char* hoverImageName)
{
    const COLORREF savedColor = m_crText;
    const uint32_t savedStyle = m_nStyleFlags;
    const bool link = (m_nBoxFlags & RICHTEXT_LINKS) != 0;
    if (link) {
        m_crText = RICHTEXT_LINK_COLOUR;
        m_nStyleFlags |= RICHTEXT_ITEM_LINK_TEXT | RICHTEXT_ITEM_UNDERLINE;
    }
    RichTextItem* before = m_pRunLast;
    for (const char* p = shown; *p;)
        p += AppendChar(p);
    RichTextItem* first = before ? before->next : m_pRunFirst;
    // A link without characters would be an object nothing ever frees.
    if (link && first) {
        auto* object = new CLinkObject();
        AddObject(object);
        object->Create(url, hoverImageName, GetId());
        first->flags |= RICHTEXT_ITEM_LINK_FIRST;
        MapLinkItem(first, object->GetId());
        m_pRunLast->flags |= RICHTEXT_ITEM_LINK_LAST;
    }
    m_crText = savedColor;
    m_nStyleFlags = savedStyle;
}

int CRichTextBox::ApplyTagAttributes(CString tag)
{
    if (tag.Find("notify") >= 0) return 1;
    int handled = 0;
    int at;
    if (tag.Find("e=b") >= 0) {
        m_nStyleFlags |= RICHTEXT_ITEM_BOLD;
        handled = 1;
    }
    if (tag.Find("e=u") >= 0) {
        m_nStyleFlags |= RICHTEXT_ITEM_UNDERLINE;
        handled = 1;
    }
    if (tag.Find("e=i") >= 0) {
        m_nStyleFlags |= RICHTEXT_ITEM_ITALIC;
        handled = 1;
    }
    if ((at = tag.Find("c=")) >= 0) {
        m_crText = static_cast<COLORREF>(ToInt(tag.GetString() + at + 2));
        handled = 1;
    }
    if ((at = tag.Find("color=")) >= 0) {
        // Three pairs, red first; whatever is not a digit, and what the tag lacks, counts as 0.
        const char* hex = tag.GetString() + at + 6;
        int digits[6] = {};
        for (int i = 0; i < 6 && hex[i]; ++i)
            digits[i] = HexDigit(hex[i]);
        m_crText = static_cast<COLORREF>((digits[0] << 4 | digits[1]) | (digits[2] << 4 | digits[3]) << 8 |
                                         (digits[4] << 4 | digits[5]) << 16);
        handled = 1;
    }
    if ((at = tag.Find("#")) >= 0) {
        static const struct {
            char letter;
            COLORREF color;
        } COLOURS[] = {{'w', 0xffffff}, {'b', 0xff0000}, {'k', 0x000000},
                       {'r', 0x0000ff}, {'g', 0x00ff00}, {'y', 0x00ffff}};
        const char letter = tag.GetString()[at + 1];
        for (const auto& c : COLOURS)
            if (letter == c.letter || letter == c.letter - 'a' + 'A') {
                m_crText = c.color;
                handled = 1;
            }
    }
    if ((at = tag.Find("size=")) >= 0) {
        m_font.lfHeight = std::min(ToInt(tag.GetString() + at + 5), m_nMaxFontSize);
        // A size of nothing or less would make glyphs without room, or negative ones.
        if (m_font.lfHeight < 1) m_font.lfHeight = 1;
        handled = 1;
    }
    if ((at = tag.Find("face=")) >= 0) {
        CopyGbkField(m_font.lfFaceName, TextValue(tag, at, 5));
        handled = 1;
    }
    if ((at = tag.Find("url=")) >= 0) {
        const CString url = TextValue(tag, at, 4);
        AppendLinkText(url, url, "");
        handled = 1;
    }
    if ((at = tag.Find("url_text=")) >= 0) {
        const std::vector<CString> list = ListValue(tag, at, 9);
        if (list.size() >= 2) {
            AppendLinkText(list[0], list[1], list.size() >= 3 ? list[2].GetString() : "");
            handled = 1;
        }
    }
    if ((m_nBoxFlags & RICHTEXT_URL_LOAD) && (at = tag.Find("url_load=")) >= 0) {
        const std::vector<CString> list = ListValue(tag, at, 9);
        if (list.size() >= 2)
            handled = OnUrlLoad(list[1], list[0], list.size() >= 3 ? TruthValue(list[2]) : 0,
                                list.size() >= 4 ? list[3].GetString() : nullptr);
    }
    return handled;
}

int CRichTextBox::ReadTaggedText(CString /*tag*/, const char* /*after*/)
{
    return -1;
}

int CRichTextBox::ParseObjectTag(CString tag)
{
    int at;
    if ((at = tag.Find("z=")) >= 0 || (at = tag.Find("m=")) >= 0) {
        const bool picture = tag.GetString()[at] == 'z';
        const std::vector<CString> list = ListValue(tag, at, 2);
        if (list.empty()) return 0;
        const uint32_t frame = (picture && list.size() >= 2) ? static_cast<uint32_t>(ToInt(list[1])) : 0;
        const int width = list.size() == 4 ? MarkupSize(list[2]) : 0;
        const int height = list.size() == 4 ? MarkupSize(list[3]) : 0;
        ImageRefState image;
        FindResource(&image, list[0], frame);
        // A missing image takes its tag and shows nothing.
        if (!image.record) return 1;
        auto* object = new CInlineObject();
        AddObject(object);
        if (picture)
            object->CreateInlinePicture(image, width, height);
        else
            object->CreateAnimation(list[0], width, height);
        object->SetPlainText("[图片]");
        InsertItem(NewObjectItem(object));
        return 1;
    }
    if ((m_nBoxFlags & RICHTEXT_LINKS) && (at = tag.Find("url_btn=")) >= 0) {
        const std::vector<CString> list = ListValue(tag, at, 8);
        if (list.size() < 2) return 0;
        ImageRefState image;
        FindResource(&image, list[1], 0);
        if (!image.record) return 1;
        const int width = list.size() == 4 ? MarkupSize(list[2]) : 0;
        const int height = list.size() == 4 ? MarkupSize(list[3]) : 0;
        auto* object = new CInlineObject();
        AddObject(object);
        object->CreateButton(list[1], GetId(), width, height);
        object->SetUrl(list[0]);
        object->SetPlainText(list[0]);
        RichTextItem* item = NewObjectItem(object);
        if (item) {
            item->flags |= RICHTEXT_ITEM_BUTTON;
            item->spacing = 0;
        }
        InsertItem(item);
        return 1;
    }
    return 0;
}
