// The markup reader of the rich text box. Markup comes from the server's chat lines and notices as much as from
// the program itself, so the reader never reads past the terminating NUL, never splits a double-byte character,
// makes every step move forward, and reads the tags in place (RichTextTag), so that a text of n bytes costs O(n)
// however its '<' and '>' fall.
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
// A long text is linked in and trimmed to the box's lines as it is read, a block of items at a time, so that the
// box holds what it keeps rather than the whole text.
constexpr int COMMIT_EVERY_ITEMS = static_cast<int>(RICHTEXT_ITEMS_PER_BLOCK);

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

int MarkupSize(const CString& text)
{
    return std::clamp(ToInt(text), 0, MAX_MARKUP_OBJECT_SIZE);
}

// "TRUE" is 1, "FALSE" 0, anything else its number.
int TruthValue(const char* text)
{
    if (std::strcmp(text, "TRUE") == 0) return 1;
    if (std::strcmp(text, "FALSE") == 0) return 0;
    return ToInt(text);
}

// Whether the first n bytes of text, of which available bytes are left, end on a character boundary.
bool EndsOnCharacter(const char* text, size_t n, size_t available)
{
    size_t i = 0;
    while (i < n)
        i += RichTextCharSize(text + i, available - i);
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
    RichTextScan scan(markup, length);

    size_t pos = 0;
    while (pos < length) {
        // Text going in at the caret is laid out with the tail after it, so only text at the end goes in early.
        if (m_nRunCount >= COMMIT_EVERY_ITEMS && !(m_pCaretItem && m_pFirstItem)) CommitLine();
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
                if (ApplyTagAttributes(RichTextTag(at, 2)))
                    pos += 2;
                else
                    pos += AppendChar(at);
            } else if (rest >= 5 && EndsOnCharacter(at, 5, rest)) {
                // Never a window that ends inside a double-byte character: reading would go on at its trail.
                if (ParseObjectTag(RichTextTag(at, 5)))
                    pos += 5;
                else
                    pos += AppendChar(at);
            } else {
                pos += AppendChar(at);
            }
            break;
        }
        case '<': {
            const size_t close = scan.Next(">", 1, pos + 1);
            if (close == RichTextScan::NONE) {
                pos += AppendChar(at);
            } else if (close == pos + 1) {
                m_font = saved.font;
                m_crText = saved.color;
                m_nStyleFlags = saved.styleFlags;
                pos += 2;
            } else {
                const RichTextTag tag(scan, pos + 1, close);
                const size_t after = close + 1;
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
    const bool doubleByte = static_cast<unsigned char>(text[0]) >= 0x81;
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

int CRichTextBox::ApplyTagAttributes(const RichTextTag& tag)
{
    if (tag.Find("notify") >= 0) return 1;
    // Every key but the colour letter ends in '=': a tag without one is looked at for that letter alone.
    const bool keyed = tag.Find('=') >= 0;
    int handled = 0;
    int at;
    if (keyed && tag.Find("e=b") >= 0) {
        m_nStyleFlags |= RICHTEXT_ITEM_BOLD;
        handled = 1;
    }
    if (keyed && tag.Find("e=u") >= 0) {
        m_nStyleFlags |= RICHTEXT_ITEM_UNDERLINE;
        handled = 1;
    }
    if (keyed && tag.Find("e=i") >= 0) {
        m_nStyleFlags |= RICHTEXT_ITEM_ITALIC;
        handled = 1;
    }
    if (keyed && (at = tag.Find("c=")) >= 0) {
        m_crText = static_cast<COLORREF>(tag.Int(at + 2));
        handled = 1;
    }
    if (keyed && (at = tag.Find("color=")) >= 0) {
        // Three pairs, red first; whatever is not a digit, and what the tag lacks, counts as 0.
        int digits[6] = {};
        for (int i = 0; i < 6; ++i)
            digits[i] = HexDigit(tag.At(at + 6 + i));
        m_crText = static_cast<COLORREF>((digits[0] << 4 | digits[1]) | (digits[2] << 4 | digits[3]) << 8 |
                                         (digits[4] << 4 | digits[5]) << 16);
        handled = 1;
    }
    if ((at = tag.Find('#')) >= 0) {
        static const struct {
            char letter;
            COLORREF color;
        } COLOURS[] = {{'w', 0xffffff}, {'b', 0xff0000}, {'k', 0x000000},
                       {'r', 0x0000ff}, {'g', 0x00ff00}, {'y', 0x00ffff}};
        const char letter = tag.At(at + 1);
        for (const auto& c : COLOURS)
            if (letter == c.letter || letter == c.letter - 'a' + 'A') {
                m_crText = c.color;
                handled = 1;
            }
    }
    if (keyed && (at = tag.Find("size=")) >= 0) {
        m_font.lfHeight = std::min(tag.Int(at + 5), m_nMaxFontSize);
        // A size of nothing or less would make glyphs without room, or negative ones.
        if (m_font.lfHeight < 1) m_font.lfHeight = 1;
        handled = 1;
    }
    if (keyed && (at = tag.Find("face=")) >= 0) {
        const CString face = tag.Text(at + 5);
        CopyFaceName(m_font.lfFaceName, face.GetString(), static_cast<size_t>(face.GetLength()));
        handled = 1;
    }
    if (keyed && (at = tag.Find("url=")) >= 0) {
        const CString url = tag.Text(at + 4);
        AppendLinkText(url, url, "");
        handled = 1;
    }
    if (keyed && (at = tag.Find("url_text=")) >= 0) {
        const int items = tag.ListSize(at + 9, 3);
        if (items >= 2) {
            AppendLinkText(tag.ListItem(at + 9, 0), tag.ListItem(at + 9, 1),
                           items >= 3 ? tag.ListItem(at + 9, 2).GetString() : "");
            handled = 1;
        }
    }
    if (keyed && (m_nBoxFlags & RICHTEXT_URL_LOAD) && (at = tag.Find("url_load=")) >= 0) {
        // The hook may take no tag, so that every '<' of a run before one '>' offers it: its texts are copies
        // that the run shares.
        const int items = tag.ListSize(at + 9, 4);
        if (items >= 2)
            handled = OnUrlLoad(tag.ListItemText(at + 9, 1), tag.ListItemText(at + 9, 0),
                                items >= 3 ? TruthValue(tag.ListItemText(at + 9, 2)) : 0,
                                items >= 4 ? tag.ListItemText(at + 9, 3) : nullptr);
    }
    return handled;
}

int CRichTextBox::ReadTaggedText(const RichTextTag& /*tag*/, const char* /*after*/)
{
    return -1;
}

int CRichTextBox::ParseObjectTag(const RichTextTag& tag)
{
    // Each object key ends in '='.
    if (tag.Find('=') < 0) return 0;
    int at;
    if ((at = tag.Find("z=")) >= 0 || (at = tag.Find("m=")) >= 0) {
        const bool picture = tag.At(at) == 'z';
        const int items = tag.ListSize(at + 2, 5);
        if (items == 0) return 0;
        const CString name = tag.ListItem(at + 2, 0);
        const uint32_t frame = (picture && items >= 2) ? static_cast<uint32_t>(ToInt(tag.ListItem(at + 2, 1))) : 0;
        const int width = items == 4 ? MarkupSize(tag.ListItem(at + 2, 2)) : 0;
        const int height = items == 4 ? MarkupSize(tag.ListItem(at + 2, 3)) : 0;
        ImageRefState image;
        FindResource(&image, name, frame);
        // A missing image takes its tag and shows nothing.
        if (!image.record) return 1;
        auto* object = new CInlineObject();
        AddObject(object);
        if (picture)
            object->CreateInlinePicture(image, width, height);
        else
            object->CreateAnimation(name, width, height);
        object->SetPlainText("[图片]");
        InsertItem(NewObjectItem(object));
        return 1;
    }
    if ((m_nBoxFlags & RICHTEXT_LINKS) && (at = tag.Find("url_btn=")) >= 0) {
        const int items = tag.ListSize(at + 8, 5);
        if (items < 2) return 0;
        const CString url = tag.ListItem(at + 8, 0);
        const CString button = tag.ListItem(at + 8, 1);
        ImageRefState image;
        FindResource(&image, button, 0);
        if (!image.record) return 1;
        const int width = items == 4 ? MarkupSize(tag.ListItem(at + 8, 2)) : 0;
        const int height = items == 4 ? MarkupSize(tag.ListItem(at + 8, 3)) : 0;
        auto* object = new CInlineObject();
        AddObject(object);
        object->CreateButton(button, GetId(), width, height);
        object->SetUrl(url);
        object->SetPlainText(url);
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
