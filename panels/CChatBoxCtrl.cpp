/*
 * Adds the chat's own keys to the tag reading of the rich text box and limits where its links
 * lead. Tags change the inherited font, colour and flags, so each affects the text read after it
 * until another tag or ResetStyle sets them again. A link to be opened goes to OpenUrl, which
 * parts local paths from web addresses.
 */
#include "panels/CChatBoxCtrl.h"

#include <algorithm>
#include <cstring>

#include "app/GameApp.h"
#include "engine/core/EngineStrings.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CScrollBar.h"
#include "panels/PanelApp.h"
#include "panels/PanelDrawing.h"
#include "panels/WebWhitelist.h"
#include "platform/base/CodePage.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"

namespace {

constexpr int SCROLL_BAR_SHIFT = 5;
constexpr int FACE_CODE_BYTES = 4;

bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// A folder of the client's own that a chat link may show: temp\ or replays\ under the program folder, no step up.
bool IsOwnFolder(const std::string& path)
{
    if (path.find("..") != std::string::npos) return false;
    // The sub folder is joined on directly, so a match relies on this ending in a backslash. An
    // empty result matches nothing.
    const std::string base = GetProgramFolder();
    for (const char* sub : {"temp\\", "replays\\"})
        if (!base.empty() && StartsWithNoCase(path, base + sub)) return true;
    return false;
}

// True for a drive path such as C:\x and for whatever starts with a backslash, network shares
// included.
bool IsLocalPath(const char* url)
{
    const size_t n = std::strlen(url);
    return (n >= 3 && url[1] == ':' && url[2] == '\\') || (n >= 1 && url[0] == '\\');
}

} // namespace

void CChatBoxCtrl::SetTextAreaSize(int width, int height)
{
    CRichTextBox::SetTextAreaSize(width, height);
    if (m_pVScrollBar && m_bVBarShown) m_pVScrollBar->MoveBy(SCROLL_BAR_SHIFT, 0);
}

void CChatBoxCtrl::DrawBackImage(const ImageRefState* image, int x, int y, int width, int height)
{
    if (!image || !m_pBackCanvas) return;
    if (width > image->width) {
        DrawStretchedAcross(m_pBackCanvas, *image, x, y, width, height);
        m_pBackCanvas->Changed();
        return;
    }
    CRichTextBox::DrawBackImage(image, x, y, width, height);
}

void CChatBoxCtrl::ResetStyle()
{
    m_crText = 0;
    m_nStyleFlags &= ~(RICHTEXT_ITEM_BOLD | RICHTEXT_ITEM_ITALIC | RICHTEXT_ITEM_UNDERLINE);
    if (m_font.lfHeight != 12 || std::strcmp(m_font.lfFaceName, "宋体") != 0) {
        m_font.lfHeight = 12;
        CopyGbkField(m_font.lfFaceName, "宋体");
    }
}

int CChatBoxCtrl::ApplyTagAttributes(const RichTextTag& tag)
{
    // Counts as handled at once: the tag's other attributes are not read and bold text does not
    // grow.
    if (tag.Find("notify") >= 0) return 1;
    int handled = CRichTextBox::ApplyTagAttributes(tag);
    const int at = tag.Find("s=");
    if (at >= 0 && tag.Find("size=") < 0) {
        // 240 * 96 / 1440 = 16. Integer division turns 10 into 0, which the lower bound raises to
        // 1.
        m_font.lfHeight = std::max(1, std::min(tag.Int(at + 2) * 96 / 1440, m_nMaxFontSize));
        handled = 1;
    }
    // A '#' colour letter is no tag; every tag read while bold is on grows the text by one.
    const bool bColourCode = tag.GetLength() == 2 && tag.At(0) == '#';
    // Comes after any new size is set, so s=240 inside a bold run ends at 17 if the maximum allows
    // it.
    if (!bColourCode && (m_nStyleFlags & RICHTEXT_ITEM_BOLD))
        m_font.lfHeight = std::min(m_font.lfHeight + 1, m_nMaxFontSize);
    return handled;
}

// Gives -1 for a tag that is no labelled link, 0 for one it refuses, otherwise the bytes used
// after the tag: shop<> gives 4 + 2 = 6.
int CChatBoxCtrl::ReadTaggedText(const RichTextTag& tag, const char* after)
{
    if (tag.Find("e=l") < 0 && tag.Find("url=l") < 0) return -1;
    if (!(m_nBoxFlags & RICHTEXT_LINKS) || !after) return 0;
    const char* close = std::strchr(after, '<');
    if (!close || close[1] != '>') return 0;
    const std::string label(after, static_cast<size_t>(close - after));
    if (label.empty() || label.find('>') != std::string::npos) return 0;
    AppendLinkText(label.c_str(), label.c_str(), "");
    return static_cast<int>(label.size()) + 2;
}

int CChatBoxCtrl::ParseObjectTag(const RichTextTag& tag)
{
    const int at = tag.Find('#');
    if (at < 0) return CRichTextBox::ParseObjectTag(tag);
    if (tag.GetLength() - at - 1 < FACE_CODE_BYTES) return 0;
    const CString code = tag.Mid(at + 1, FACE_CODE_BYTES);
    const CString name = CString("kwf") + code;
    if (!FindResourceEntry(name + ".imge")) return 0;
    auto* object = new CInlineObject();
    // An object that was not taken over still belongs to this method.
    if (!AddObject(object)) {
        delete object;
        return 0;
    }
    object->CreateAnimation(name, 0, 0);
    object->SetPlainText(CString("#") + code);
    InsertItem(NewObjectItem(object));
    return 1;
}

void CChatBoxCtrl::OpenUrl(const char* url)
{
    if (!url || !*url) return;
    // A local path ends here whether or not its folder opened, so it never goes on to
    // OpenPlatformPage.
    if (IsLocalPath(url)) {
        if (IsOwnFolder(url) && ShellOpenFolder(url)) return;
        return;
    }
    m_app.OpenPlatformPage(url);
}

void CChatBoxCtrl::OnFocusLost()
{
    CRichTextBox::OnFocusLost();
    ClearSelection();
}
