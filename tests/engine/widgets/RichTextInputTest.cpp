// The box under the mouse and keys: selection and copy to the clipboard, double clicks, the caret and the input
// method's window, focus loss, the private events, hover over links, and links and buttons opening addresses
// (only http and https, at the next update, never through a sender that went away).

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/PictureObject.h"
#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CLinkObject.h"
#include "platform/backend/HeadlessBackend.h"
#include "tests/engine/widgets/RichTextFixture.h"
#include "tests/support/RecordingPanel.h"

using namespace richtext;

namespace {

// 12-pixel text: a single-byte glyph is 6 pixels wide, a line 14 pixels below the one before.
constexpr int LEFT = RichTextTest::LEFT;
constexpr int TOP = RichTextTest::TOP;
constexpr int ROW = TOP + 6; // the middle of the first line
int Col(int glyph)
{
    return LEFT + glyph * 6 + 1; // the left half of a single-byte glyph
}

// A derived box whose "run" tag marks an address run, as the chat text control does.
class RunBox : public CRichTextBox {
public:
    int ApplyTagAttributes(const RichTextTag& tag) override
    {
        if (tag.ToString() == "run") {
            m_nStyleFlags |= RICHTEXT_ITEM_URL_RUN;
            return 1;
        }
        return CRichTextBox::ApplyTagAttributes(tag);
    }
};

class RichTextInputTest : public RichTextTest {
protected:
    RichTextInputTest()
    {
        b.AddSolid("pic", 12, 12, {0x3060c0});
        b.AddSolid("btn", 24, 12, {0x808080, 0xa0a0a0, 0x606060});
        SetClipboardText("untouched");
    }
    CRichTextBox* Box(uint32_t flags = RICHTEXT_SELECTION | RICHTEXT_LINKS)
    {
        return Make(200, 100, flags | RICHTEXT_IMMEDIATE);
    }
    void CtrlKey(uint32_t key)
    {
        Control(true);
        b.KeyDown(key);
        Control(false);
    }
    std::string Selected(CRichTextBox* box)
    {
        std::string text;
        for (RichTextItem* it = box->GetSelectionFirst(); it && it != box->GetSelectionEnd(); it = it->next)
            text += it->IsObject() ? std::string("@") : std::string(it->text);
        return text;
    }
};

TEST_F(RichTextInputTest, DraggingSelectsAndCtrlCCopiesWithObjectsAsText)
{
    CRichTextBox* box = Box();
    box->AddText("ab<z=pic>cd ef");
    b.Drag(Col(1), ROW, Col(5) + 3, ROW); // from the left half of b to the right half of d
    EXPECT_EQ(Selected(box), "b@cd");
    CtrlKey('C');
    EXPECT_EQ(ClipboardText(), "b[图片]cd");
    // The copy event does the same; a plain C copies nothing.
    SetClipboardText("untouched");
    b.KeyDown('C');
    EXPECT_EQ(ClipboardText(), "untouched");
    const EventRecord copy = MakeEventRecord(box->GetId(), RICHTEXT_ID_COPY);
    box->OnEvent(&copy);
    EXPECT_EQ(ClipboardText(), "b[图片]cd");
    // A click without a drag leaves nothing selected: the copy is empty, which empties the clipboard.
    b.Click(Col(2), ROW);
    CtrlKey('C');
    EXPECT_EQ(ClipboardText(), "<none>");
}

TEST_F(RichTextInputTest, NothingIsCopiedWhenTheClipboardIsHeldOrFromAPasswordBox)
{
    CRichTextBox* box = Box();
    box->AddText("secret");
    box->SelectAll();
    std::promise<void> opened, done;
    std::thread holder([&] {
        OpenClipboard(nullptr);
        opened.set_value();
        done.get_future().wait();
        CloseClipboard();
    });
    opened.get_future().wait();
    box->CopySelection();
    done.set_value();
    holder.join();
    EXPECT_EQ(ClipboardText(), "untouched");

    CRichEditBox* password = MakeEdit(200, 20, RICHTEXT_SINGLE_LINE);
    password->SetPassword(TRUE);
    password->AddText("hunter2");
    password->SelectAll();
    password->CopySelection();
    Key(password, 'C');
    EXPECT_EQ(ClipboardText(), "untouched");
}

// A selection marks exactly what selecting each of its items alone marks: glyphs of mixed sizes and pictures,
// lines broken by width and by '\n', glyphs cut by the view's edges, a scrolled view and a single line scrolled
// sideways.
TEST_F(RichTextInputTest, ASelectionMarksWhatItsItemsMarkOneByOne)
{
    struct Case {
        const char* name;
        int width, height;
        uint32_t flags;
        const char* markup;
        int scroll; // ScrollTo, after the text
    };
    const std::vector<Case> cases = {
        {"one line", 200, 100, 0, "abc def", 0},
        {"sizes and pictures", 200, 100, 0, "ab<size=20>CD<size=3>ef<z=pic>g<size=1>hi<size=2>jk", 0},
        {"lines", 60, 100, 0, "abcdefghijklmnop\nq\n\nrs中文tuvwxyz", 0},
        {"scrolled", 60, 30, 0, "abcdefghijklmnopqrstuvwxyz0123456789abcdefghij", 20},
        {"wider than the view", 9, 60, 0, "a<size=30>W<>bc", 0},
        {"single line", 40, 20, RICHTEXT_SINGLE_LINE, "abcdefghijklmnopqrstuvwxyz", 17},
    };
    auto marked = [](CRichTextBox* box) {
        CCanvasObject* canvas = box->GetSelectionCanvas();
        const size_t n = static_cast<size_t>(canvas->GetSurfaceWidth()) * canvas->GetSurfaceHeight();
        std::vector<bool> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(canvas->GetPixels()[i] != 0); // cleared to the colour key: zero words
        return out;
    };
    for (const Case& c : cases) {
        CRichTextBox* box = Make(c.width, c.height, c.flags | RICHTEXT_SELECTION | RICHTEXT_IMMEDIATE);
        box->AddText(c.markup);
        if (c.scroll) box->ScrollTo(c.scroll);
        std::vector<bool> expected;
        for (RichTextItem* it = box->FirstItem(); it; it = it->next) {
            box->SetSelection(it, it->next);
            const std::vector<bool> one = marked(box);
            if (expected.empty()) expected.assign(one.size(), false);
            for (size_t i = 0; i < one.size(); ++i)
                expected[i] = expected[i] || one[i];
        }
        box->SelectAll();
        const std::vector<bool> all = marked(box);
        EXPECT_EQ(all, expected) << c.name;
        EXPECT_NE(std::count(all.begin(), all.end(), true), 0) << c.name;
        box->Hide();
    }
}

TEST_F(RichTextInputTest, DoubleClicksSelectACharacterOrAWord)
{
    CRichTextBox* box = Box();
    box->AddText("中文 hello world");
    for (int x : {LEFT + 13, LEFT + 22}) { // either half of 文
        b.Click(x, ROW);
        b.LeftDown(x, ROW);
        b.LeftUp(x, ROW);
        EXPECT_EQ(Selected(box), "文") << x;
    }
    b.Click(LEFT + 24 + 6 * 3, ROW); // in "hello"
    b.LeftDown(LEFT + 24 + 6 * 3, ROW);
    b.LeftUp(LEFT + 24 + 6 * 3, ROW);
    EXPECT_EQ(Selected(box), "hello");
    b.Click(LEFT + 24 + 6 * 8, ROW); // in "world", which runs to the end
    b.LeftDown(LEFT + 24 + 6 * 8, ROW);
    b.LeftUp(LEFT + 24 + 6 * 8, ROW);
    EXPECT_EQ(Selected(box), "world");
    EXPECT_EQ(box->GetSelectionEnd(), nullptr);
}

TEST_F(RichTextInputTest, DraggingAboveTheBoxScrollsUpAndSelectsToTheTop)
{
    CRichTextBox* box = Box();
    for (int i = 0; i < 30; ++i)
        box->AddText(("line" + std::to_string(i) + "\r\n").c_str());
    box->ScrollTo(14 * 20);
    const int start = box->GetScrollY();
    b.MouseMove(Col(2), ROW + 14 * 3);
    b.LeftDown(Col(2), ROW + 14 * 3);
    b.MouseMove(Col(2), TOP - 10);
    EXPECT_EQ(box->GetScrollY(), start - 36); // three lines of the top line's height
    b.MouseMove(Col(3), TOP - 20);
    EXPECT_EQ(box->GetScrollY(), start - 72);
    b.LeftUp(Col(3), TOP - 20);
    // From the top-left corner of the view down to where the press was.
    RichTextItem* first = box->GetSelectionFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, box->ItemAt(0, box->GetScrollY())); // the glyph at the view's top-left corner
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(Selected(box).substr(Selected(box).size() - 2), "li");
}

TEST_F(RichTextInputTest, AClickPutsTheCaretBetweenTheNearestGlyphs)
{
    CRichEditBox* box = MakeEdit(200, 100, 0);
    box->SetFontSize(12);
    box->AddText("abc\r\nde");
    const std::vector<RichTextItem*> items = Items(box);
    struct Case {
        int x, y;
        RichTextItem* caret;
    };
    const std::vector<Case> cases = {
        {LEFT + 1, ROW, items[0]},      {LEFT + 4, ROW, items[1]},       // the right half: after it
        {LEFT + 100, ROW, items[3]},                                     // right of the line: before its break
        {LEFT + 8, ROW + 14, items[5]}, {LEFT + 100, ROW + 14, nullptr}, // right of the last line: the end
        {LEFT + 1, ROW + 70, nullptr},
    };
    for (const Case& c : cases) {
        b.Click(c.x, c.y);
        EXPECT_EQ(box->GetCaretItem(), c.caret) << c.x << "," << c.y;
    }
    // The caret and the input method's window stand before the caret's item.
    b.Click(LEFT + 4, ROW);
    CCanvasObject* caret = box->GetCaretCanvas();
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->IsVisible());
    EXPECT_DOUBLE_EQ(caret->GetX(), LEFT + 7.0); // one pixel wide, drawn at column 6
    EXPECT_DOUBLE_EQ(caret->GetTop(), TOP + 0.0);
    EXPECT_DOUBLE_EQ(caret->GetHeight(), 12.0);
    HWND ime = nullptr;
    RECT at{};
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetImeRect(&ime, &at));
    EXPECT_EQ(ime, b.Core().GetMainWnd());
    EXPECT_EQ(at.left, LEFT + 6);
    EXPECT_EQ(at.top, TOP);
}

TEST_F(RichTextInputTest, LosingTheFocusHidesTheCaretAndMayHideTheBox)
{
    CRichTextBox* box = Box(RICHTEXT_SELECTION | RICHTEXT_CARET | RICHTEXT_HIDE_ON_FOCUS_LOSS);
    box->AddText("abc");
    b.Click(Col(1), ROW);
    EXPECT_TRUE(box->GetCaretCanvas()->IsVisible());
    b.Root()->SetFocusObject(0);
    b.Deliver();
    EXPECT_FALSE(box->GetCaretCanvas()->IsVisible());
    EXPECT_FALSE(box->IsVisible());
    EXPECT_EQ(box->GetCaretItem(), nullptr);
}

TEST_F(RichTextInputTest, PrivateEventsClearAppendAndOpen)
{
    CRichTextBox* box = Box();
    box->AddText("old");
    const EventRecord clear = MakeEventRecord(box->GetId(), RICHTEXT_ID_CLEAR);
    box->OnEvent(&clear);
    EXPECT_EQ(box->GetItemCount(), 0);
    for (uint32_t code : {RICHTEXT_ID_APPEND_TEXT, LUMADEX_EVENT_SYSTEM_NOTE}) {
        const EventParam text = AllocEventBlock(4);
        std::memcpy(FromEventParam<char>(text), "new", 4);
        const EventRecord append = MakeEventRecord(box->GetId(), code, text);
        b.Root()->PostEvent(&append);
        b.Deliver(); // the box frees the text (the sanitizers watch)
    }
    EXPECT_EQ(Text(box), "newnew");
    // An item posted for its address run that went back to the pool meanwhile opens nothing.
    auto* runs = Make<RunBox>(200, 40, RICHTEXT_IMMEDIATE);
    runs->AddText("see <run>http://a.cn/<>x");
    RichTextItem* stale = Items(runs)[5];
    const EventRecord run = MakeEventRecord(runs->GetId(), RICHTEXT_ID_OPEN_URL_RUN, ToEventParam(stale));
    b.Root()->PostEvent(&run);
    runs->Clear();
    b.Deliver();
    EXPECT_TRUE(OpenedAddresses().empty());
}

TEST_F(RichTextInputTest, ClickedLinksAndRunsOpenTheirAddressesAtTheNextUpdate)
{
    struct Case {
        const char* address;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"http://game.example/a?b=1", true},
        {"HTTPS://game.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-http://a.cn", false},
        {"http://a.cn/\"x", false},
        {"http://a b.cn", false},
        {"http://a.cn/\x01", false},
        {"ftp://a.cn/", false},
    };
    for (const Case& c : cases) {
        OpenedAddresses().clear();
        CRichTextBox* box = Box();
        box->AddText((std::string("<url_text=") + c.address + ",go>").c_str());
        // The press as the box receives it: the link posts its request, nothing opens during the press.
        box->OnLButtonDown(Col(1), ROW);
        EXPECT_TRUE(OpenedAddresses().empty()) << c.address;
        b.Deliver();
        ASSERT_EQ(OpenedAddresses().size(), c.opened ? 1u : 0u) << c.address;
        if (c.opened) {
            EXPECT_EQ(OpenedAddresses()[0], c.address);
        }
        box->Hide();
    }
    // A run of address glyphs opens as one address; so does a button.
    OpenedAddresses().clear();
    auto* runs = Make<RunBox>(200, 40, RICHTEXT_SELECTION | RICHTEXT_LINKS | RICHTEXT_IMMEDIATE);
    runs->AddText("see <run>http://a.cn/x<> now <url_btn=https://b.cn/,btn>");
    b.Click(Col(6), ROW);
    b.Click(Col(30), ROW);
    b.Click(LEFT + 132 + 12, ROW); // the button
    b.Deliver();
    EXPECT_EQ(OpenedAddresses(), (std::vector<std::string>{"http://a.cn/x", "https://b.cn/"}));
}

TEST_F(RichTextInputTest, AnAddressFromASenderThatWentAwayIsNotOpened)
{
    CRichTextBox* box = Box();
    box->AddText("<url=http://a.cn>");
    CLinkObject* link = box->LinkObjectOfItem(box->FirstItem());
    ASSERT_NE(link, nullptr);
    link->OnClick(0, 0);
    b.Root()->RemoveObject(link, FALSE); // gone before its request arrives
    b.Step(100);
    EXPECT_TRUE(OpenedAddresses().empty());
    box->Clear();
    // From a sender that stays, it opens.
    box->AddText("<url=http://b.cn>");
    box->LinkObjectOfItem(box->FirstItem())->OnClick(0, 0);
    b.Deliver();
    EXPECT_EQ(OpenedAddresses(), (std::vector<std::string>{"http://b.cn"}));
}

TEST_F(RichTextInputTest, HoveringALinkShowsTheHandAndItsPicture)
{
    b.AddSolid("hover", 30, 10, {0xffffff});
    CRichTextBox* box = Box();
    box->AddText("ab<url_text=http://a.cn,link,hover> cd");
    CLinkObject* link = box->LinkObjectOfItem(Items(box)[2]);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->GetHoverPicture(), nullptr);
    b.MouseMove(Col(3), ROW);
    EXPECT_EQ(b.Desktop().m_hCursor, enginebench::ScriptedDesktop::HAND);
    EXPECT_TRUE(link->GetHoverPicture()->IsVisible());
    b.MouseMove(Col(0), ROW);
    EXPECT_EQ(b.Desktop().m_hCursor, enginebench::ScriptedDesktop::ARROW);
    EXPECT_FALSE(link->GetHoverPicture()->IsVisible());
    // A drawn cursor is told instead.
    auto* cursor = b.Add<enginebench::RecordingPanel>();
    cursor->SetName("object_cursor");
    const int calls = b.Desktop().m_nSetCursorCalls;
    b.MouseMove(Col(4), ROW);
    EXPECT_EQ(cursor->Count(LUMADEX_EVENT_CURSOR_HAND), 1);
    EXPECT_EQ(b.Desktop().m_nSetCursorCalls, calls);
}

} // namespace
