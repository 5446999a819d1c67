// The edit box: the greatest length in bytes, the length and text with objects, submitting and the history,
// Enter, the notify flag, the hint, paste, the editing keys and the caret, focus, and input switched off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/CInlineObject.h"
#include "tests/engine/widgets/RichTextFixture.h"

using namespace richtext;

namespace {

constexpr uint32_t SUBMIT = 80000068;

// Takes the submitted texts and frees them, as the chat box does.
class SubmitReceiver : public CPanelObject {
public:
    uint32_t OnEvent(const EventRecord* record) override
    {
        if (record->code != SUBMIT) return CPanelObject::OnEvent(record);
        char* text = FromEventParam<char>(record->param1);
        texts.emplace_back(text);
        senders.push_back(FromEventParam<CRichEditBox>(record->param2));
        delete[] text;
        return 0;
    }
    std::vector<std::string> texts;
    std::vector<CRichEditBox*> senders;
};

class CountingEditBox : public CRichEditBox {
public:
    void OnFull() override { ++full; }
    int full = 0;
};

class RichEditBoxTest : public RichTextTest {
protected:
    RichEditBoxTest()
    {
        b.AddSolid("pic", 12, 12, {0x3060c0});
        receiver = b.Add<SubmitReceiver>();
    }
    CRichEditBox* Single(uint32_t flags = RICHEDIT_HISTORY)
    {
        CRichEditBox* box = MakeEdit(200, 20, RICHTEXT_SINGLE_LINE | flags);
        box->SetSubmitTarget(receiver->GetId(), SUBMIT, FALSE);
        box->TakeFocus();
        return box;
    }
    CRichEditBox* Multi()
    {
        CRichEditBox* box = MakeEdit(200, 100, 0);
        box->SetFontSize(12);
        box->SetSubmitTarget(receiver->GetId(), SUBMIT, FALSE);
        box->TakeFocus();
        return box;
    }
    void Type(CRichEditBox* box, const char* text)
    {
        for (const char* p = text; *p;) {
            TypeChar(box, p);
            p += static_cast<uint8_t>(*p) >= 0x81 && p[1] ? 2 : 1;
        }
    }
    void CtrlV(CRichEditBox* box)
    {
        Control(true);
        Key(box, 'V');
        Control(false);
    }
    std::string TextOf(CRichEditBox* box)
    {
        char* text = box->GetText();
        std::string copy(text);
        delete[] text;
        return copy;
    }
    SubmitReceiver* receiver = nullptr;
};

TEST_F(RichEditBoxTest, TheGreatestLengthIsInBytesAndCutsWholeCharacters)
{
    auto* box = b.Add<CountingEditBox>();
    box->Create(200, 20, RICHTEXT_SINGLE_LINE);
    box->TakeFocus();
    box->SetMaxLength(10);
    Type(box, "123456789");
    Type(box, "中"); // 11 bytes: the character goes again
    EXPECT_EQ(TextOf(box), "123456789");
    Type(box, "a"); // exactly at the limit
    EXPECT_EQ(TextOf(box), "123456789a");
    EXPECT_EQ(box->full, 0);
    Type(box, "b");
    EXPECT_EQ(TextOf(box), "123456789a");
    EXPECT_EQ(box->full, 1);
    // An insertion that crosses the limit is cut back from the end of the whole text.
    box->Clear();
    box->AddText("abcdefgh中文");
    EXPECT_EQ(TextOf(box), "abcdefgh中");
    for (int none : {0, -1}) {
        box->Clear();
        box->SetMaxLength(none);
        box->AddText(std::string(300, 'x').c_str());
        EXPECT_EQ(box->GetLength(), 300) << none;
    }
}

TEST_F(RichEditBoxTest, ObjectsCountAsControlsAndMarkupMakesNone)
{
    CRichEditBox* box = Single();
    box->AddText("ab中<z=pic>");
    EXPECT_EQ(TextOf(box), "ab中<z=pic>"); // an edit box makes no pictures from markup
    box->Clear();
    box->AddText("ab中");
    EXPECT_EQ(box->GetLength(), 4);
    auto* object = new CInlineObject();
    box->AddObject(object);
    object->CreateInlinePicture(b.Image("pic"), 0, 0);
    box->AppendObjectItem(object);
    EXPECT_EQ(box->GetLength(), 10);
    EXPECT_EQ(TextOf(box), "ab中[控件]");
}

TEST_F(RichEditBoxTest, EnterSubmitsAndTheHistoryCycles)
{
    CRichEditBox* box = Single();
    Type(box, "a");
    Key(box, VK_RETURN);
    box->Clear();
    Type(box, "b");
    Key(box, VK_RETURN);
    EXPECT_EQ(receiver->texts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(receiver->senders[0], box);
    EXPECT_EQ(TextOf(box), "b"); // a submit does not clear the box
    Key(box, VK_UP);
    EXPECT_EQ(TextOf(box), "a");
    EXPECT_EQ(box->GetSelectionFirst(), box->FirstItem()); // selected, so that typing replaces it
    Key(box, VK_UP);
    EXPECT_EQ(TextOf(box), "b");
    Key(box, VK_UP);
    Key(box, VK_DOWN);
    EXPECT_EQ(TextOf(box), "b");
    Type(box, "c");
    EXPECT_EQ(TextOf(box), "c");
    // Without a target, or in a multi-line box, Enter breaks the line.
    CRichEditBox* lone = MakeEdit(200, 20, RICHTEXT_SINGLE_LINE);
    Type(lone, "x");
    Key(lone, VK_RETURN);
    EXPECT_EQ(TextOf(lone), "x\n");
    CRichEditBox* multi = Multi();
    Type(multi, "y");
    Key(multi, VK_RETURN);
    Type(multi, "z");
    EXPECT_EQ(TextOf(multi), "y\nz");
    EXPECT_EQ(receiver->texts.size(), 2u);
    // A box that hides on submit hides.
    box->SetSubmitTarget(receiver->GetId(), SUBMIT, TRUE);
    Key(box, VK_RETURN);
    EXPECT_FALSE(box->IsVisible());
    // A submit to nobody frees its text (the sanitizers watch).
    lone->SetBoxFlags(lone->GetBoxFlags() | RICHEDIT_NOTIFY);
    Type(lone, "w");
}

TEST_F(RichEditBoxTest, TheNotifyFlagSubmitsEveryChange)
{
    CRichEditBox* box = Single(RICHEDIT_NOTIFY);
    Type(box, "ab中");
    EXPECT_EQ(receiver->texts, (std::vector<std::string>{"a", "ab", "ab中"}));
    Key(box, VK_BACK);
    EXPECT_EQ(receiver->texts.back(), "ab");
    Key(box, VK_LEFT);
    Key(box, VK_DELETE);
    EXPECT_EQ(receiver->texts.back(), "a");
    EXPECT_EQ(receiver->texts.size(), 5u);
}

TEST_F(RichEditBoxTest, TheHintGoesBeforeTheFirstKeyOrClick)
{
    CRichEditBox* box = Single();
    box->SetTextColor(0x000000);
    box->ShowHint("请输入", 0x808080);
    EXPECT_TRUE(box->IsHintShown());
    EXPECT_EQ(TextOf(box), "请输入");
    EXPECT_EQ(box->FirstItem()->color, 0x808080u);
    EXPECT_EQ(box->GetTextColor(), 0x000000u); // the box's own colour comes back
    Key(box, VK_RIGHT);
    EXPECT_FALSE(box->IsHintShown());
    EXPECT_EQ(TextOf(box), "");
    // A click clears the hint; the next key clears once more before it acts.
    box->ShowHint("请输入", 0x808080);
    b.Click(LEFT + 5, TOP + 5);
    EXPECT_EQ(TextOf(box), "");
    box->AddText("x");
    Key(box, VK_LEFT);
    EXPECT_EQ(TextOf(box), "");
    Type(box, "y");
    EXPECT_EQ(TextOf(box), "y");
}

TEST_F(RichEditBoxTest, CtrlVPastesAtTheCaretAndVAloneDoesNothing)
{
    CRichEditBox* box = Single();
    Type(box, "ad");
    Key(box, VK_LEFT);
    SetClipboardText("bc");
    Key(box, 'V');
    EXPECT_EQ(TextOf(box), "ad");
    CtrlV(box);
    EXPECT_EQ(TextOf(box), "abcd");
    EXPECT_EQ(box->GetCaretItem(), Items(box)[3]);
    // Pasted text is markup; typed text shows as typed.
    box->Clear();
    SetClipboardText("<c=255>red");
    CtrlV(box);
    EXPECT_EQ(TextOf(box), "red");
    EXPECT_EQ(box->FirstItem()->color, 0x0000ffu);
    Type(box, "<c=1>#r");
    EXPECT_EQ(TextOf(box), "red<c=1>#r");
}

TEST_F(RichEditBoxTest, EditingKeysMoveTheCaretAndDelete)
{
    CRichEditBox* box = Multi();
    Type(box, "ac");
    Key(box, VK_LEFT);
    Type(box, "b");
    EXPECT_EQ(TextOf(box), "abc");
    Key(box, VK_RIGHT);
    Key(box, VK_BACK);
    EXPECT_EQ(TextOf(box), "ab");
    Key(box, VK_LEFT);
    Key(box, VK_LEFT);
    Key(box, VK_DELETE);
    EXPECT_EQ(TextOf(box), "b");
    // Up and down keep the column.
    box->Clear();
    box->TakeFocus();
    Type(box, "abcd");
    Key(box, VK_RETURN);
    Type(box, "efgh");
    for (int i = 0; i < 2; ++i)
        Key(box, VK_LEFT);
    Key(box, VK_UP);
    Type(box, "X");
    EXPECT_EQ(TextOf(box), "abXcd\nefgh");
    Key(box, VK_DOWN);
    Type(box, "Y");
    EXPECT_EQ(TextOf(box), "abXcd\nefgYh");
    // A selection typed over is replaced.
    box->SelectAll();
    Type(box, "z");
    EXPECT_EQ(TextOf(box), "z");
}

TEST_F(RichEditBoxTest, TabEscAndInputSwitchedOff)
{
    CRichEditBox* first = Single();
    CRichEditBox* second = MakeEdit(200, 20, RICHTEXT_SINGLE_LINE);
    first->SetNextFocus(second);
    first->TakeFocus();
    b.Deliver();
    b.KeyDown(VK_TAB);
    b.Input().OnChar('q', 1, 0);
    b.Deliver();
    EXPECT_EQ(TextOf(second), "q");
    EXPECT_EQ(TextOf(first), "");
    b.KeyDown(VK_ESCAPE);
    b.Input().OnChar('r', 1, 0);
    b.Deliver();
    EXPECT_EQ(TextOf(second), "q");
    // Switched off, the box takes no keys or characters; switched on, it does again.
    second->TakeFocus();
    second->DisableInput();
    b.Input().OnChar('s', 1, 0);
    b.KeyDown(VK_BACK);
    EXPECT_EQ(TextOf(second), "q");
    second->EnableInput();
    b.Input().OnChar('t', 1, 0);
    b.Deliver();
    EXPECT_EQ(TextOf(second), "qt");
}

} // namespace
