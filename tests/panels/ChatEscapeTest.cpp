// Other players' text escaped and read by the chat box itself: whatever bytes a player sends, the line shows the
// player's characters as plain glyphs (colour letters and faces being the player's own), and nothing of it makes a
// tag, a link, a size or a style.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/widgets/CInlineObject.h"
#include "panels/CChatBoxCtrl.h"
#include "panels/ChatText.h"
#include "tests/panels/PanelFixture.h"

namespace {

using panelfixture::PanelScene;

// Both colours go into the line that Read builds and into the glyphs that Expected lists, so the
// two sides must go on sharing them. A COLORREF holds blue, green and red from high byte to low,
// so 0xF67130 is mostly blue.
constexpr COLORREF NAME = 0xF67130;
constexpr COLORREF TEXT = 0x404040;

// Common form of both sides of the comparison. A face carries colour 0 on both, so the colour in
// force where it stands plays no part in equality.
struct Shown {
    std::string text; // a glyph's bytes, "#" + name for a face
    COLORREF color;   // 0 for a face
    bool face;
    bool operator==(const Shown& o) const { return text == o.text && color == o.color && face == o.face; }
};

// Found by the test library through the namespace of Shown, so a failed comparison prints readable
// items instead of raw memory.
std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    os << (s.face ? "face " : "") << '"';
    for (unsigned char c : s.text)
        os << (c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c));
    // The hex setting sticks to the stream, so decimal is put back for whatever is printed after
    // this item.
    return os << "\" 0x" << std::hex << s.color << std::dec;
}

// 0x80 falls outside and counts as a character of its own, while 0xff counts as a lead: in "\xff<"
// the '<' is the second half of one character and cannot open a tag.
bool IsLead(unsigned char c)
{
    return c >= 0x81;
}

// Black is 0, which is also what an unknown letter returns, so the caller has to look at known and
// not at the colour.
COLORREF ColourOfLetter(char c, bool* known)
{
    *known = true;
    // Setting bit 0x20 folds capitals onto small letters: 'B' is 0x42 and becomes 0x62, 'b'. "#B"
    // and "#b" therefore give the same blue.
    switch (c | 0x20) {
    case 'w':
        return 0xffffff;
    case 'b':
        return 0xff0000;
    case 'k':
        return 0x000000;
    case 'r':
        return 0x0000ff;
    case 'g':
        return 0x00ff00;
    case 'y':
        return 0x00ffff;
    default:
        *known = false;
        return 0;
    }
}

// Two independent readings of the same bytes meet here. Read sends the text through
// EscapePlayerText, OtherLine and the chat box's own parser and lists the items that come out;
// Expected works the list out straight from the unescaped bytes. A test passes when the lists are
// equal, so a change in the escaping rules has to be made in Expected as well.
class ChatEscapeTest : public ::testing::Test {
protected:
    // The area pointer is null until Build has run, and both Read and Expected reach the chat box
    // through it.
    ChatEscapeTest() { s.Build(); }

    // Asks the loaded packs instead of keeping a list of names, so Expected follows the faces that
    // are really there. A name without a record stays text.
    bool FaceExists(const std::string& name)
    {
        ImageRefState image;
        s.bench.Root()->FindResource(&image, ("kwf" + name).c_str(), 0);
        return image.record != nullptr;
    }

    // What the chat box must show for the player's text: each character (a byte of 0x81 or more with the byte after
    // it), a colour letter changing the colour, a face where its name has an animation, blanks for the breaks and
    // tabs inside, no other control, a lead byte at the very end dropped, the line's own closing breaks kept.
    std::vector<Shown> Expected(const std::string& text)
    {
        // The line's first blank stands before its colour.
        std::vector<Shown> out = {{" ", s.Chat()->GetTextColor(), false}};
        // Must match what OtherLine writes around the sender name that Read passes.
        const std::string name = "老张说: ";
        for (size_t i = 0; i < name.size(); i += IsLead(static_cast<unsigned char>(name[i])) ? 2 : 1)
            out.push_back({name.substr(i, IsLead(static_cast<unsigned char>(name[i])) ? 2 : 1), NAME, false});
        // Only breaks at the very end are set aside. With "a\n\r\n", end is 1 and the three bytes
        // behind it are left to the last loop.
        size_t end = text.size();
        while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
            --end;
        COLORREF colour = TEXT;
        // The steps may jump past end by one when a lead byte comes last, so the test is for less
        // than end and not for equality.
        for (size_t i = 0; i < end;) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (IsLead(c)) {
                if (i + 1 < end) out.push_back({text.substr(i, 2), colour, false});
                i += 2;
                continue;
            }
            // The order of trial matters: first a colour letter, then a face, and if neither fits
            // the '#' falls through and is shown as a glyph. In "#r红 #q" the first pair emits
            // nothing and turns 红 red; the second emits '#' and 'q', still in red.
            if (c == '#') {
                bool known = false;
                // A '#' that is the last character has no letter to look at, and known stays
                // false.
                const COLORREF letter = i + 1 < end ? ColourOfLetter(text[i + 1], &known) : 0;
                if (known) {
                    colour = letter;
                    i += 2;
                    continue;
                }
                // A face takes five bytes, '#' and two double-byte characters, so the last one at
                // i + 4 must lie before end. Both lead positions are tested before the name is
                // looked up.
                if (i + 4 < end && IsLead(static_cast<unsigned char>(text[i + 1])) &&
                    IsLead(static_cast<unsigned char>(text[i + 3])) && FaceExists(text.substr(i + 1, 4))) {
                    out.push_back({"#" + text.substr(i + 1, 4), 0, true});
                    i += 5;
                    continue;
                }
            }
            // Each byte gives its own blank, so "\r\n" in the middle of a text becomes two.
            if (c == '\n' || c == '\r' || c == '\t')
                out.push_back({" ", colour, false});
            else if (c >= 0x20)
                out.push_back({std::string(1, static_cast<char>(c)), colour, false});
            ++i;
        }
        // Of the closing breaks only '\n' makes an item; a '\r' leaves nothing. The one pushed
        // after the loop is the '\n' that OtherLine itself adds, so a text ending in "\r\n" yields
        // two.
        for (size_t i = end; i < text.size(); ++i)
            if (text[i] == '\n') out.push_back({"\n", colour, false});
        out.push_back({"\n", colour, false});
        return out;
    }

    // The line as the chat box reads it: every item must be a plain glyph or a face.
    std::vector<Shown> Read(const std::string& text)
    {
        CChatBoxCtrl* chat = s.Chat();
        // The box is shared by all the rounds of a test, so the items of the round before have to
        // go first.
        chat->Clear();
        const std::string escaped = chattext::EscapePlayerText(text.c_str(), text.size());
        chat->AddText(chattext::OtherLine(chattext::Sender{}, NAME, TEXT, "老张", escaped).c_str());
        std::vector<Shown> out;
        for (RichTextItem* it = chat->FirstItem(); it; it = it->next) {
            // Flags are checked against the few that plain text and faces may carry, so a link or
            // style flag fails even where the glyph and colour agree. The expectation does not
            // stop the loop, and the whole line is still collected.
            EXPECT_EQ(it->flags & ~(RICHTEXT_ITEM_SINGLE_BYTE | RICHTEXT_ITEM_DOUBLE_BYTE | RICHTEXT_ITEM_OBJECT |
                                    RICHTEXT_ITEM_LINE_BREAK),
                      0u)
                << "escaped as " << escaped;
            if (it->IsObject()) {
                // An object of another kind, or one that can't be found, gives "?", which matches
                // no expected face and so fails the comparison.
                auto* face = dynamic_cast<CInlineObject*>(s.bench.Root()->FindObjectById(it->ObjectId()));
                out.push_back({face ? std::string(face->GetPlainText()) : "?", 0, true});
                continue;
            }
            // 12 is the font height the scene sets; a size tag that got through would show here,
            // since Shown holds no height.
            EXPECT_EQ(it->height, 12) << "escaped as " << escaped;
            out.push_back({it->text, it->color, false});
        }
        EXPECT_EQ(panelfixture::LinkCount(chat), 0) << "escaped as " << escaped;
        return out;
    }

    PanelScene s;
};

// In the first text each 0xff takes the bracket behind it as its second byte. In the second a
// control byte stands between '#' and '<'; it is not shown, yet both characters must still appear
// and must not join into markup.
TEST_F(ChatEscapeTest, TheInputsThatOpenedLinksShowAsText)
{
    for (const std::string text : {"\xff<url=http://a.example/\xff>click", "#\x1d<url=http://a.example/#\x1d>click",
                                   "##<e=l>x<>", "#<#>", "a#<b", "#微笑 #r红 #q"})
        EXPECT_EQ(Read(text), Expected(text));
}

TEST_F(ChatEscapeTest, RandomPlayerTextIsShownAsThePlayersCharacters)
{
    // Many pieces are fragments that gain a meaning only from their neighbour: "#" before "微笑"
    // makes a face, and "\xb0" before "<" makes one double-byte character. Keep the lone lead
    // bytes, since they shift the pairing of all that follows.
    const std::vector<std::string> pieces = {"<",
                                             ">",
                                             "#",
                                             "/",
                                             "##",
                                             "#<",
                                             "#>",
                                             "#/",
                                             "#r",
                                             "#B",
                                             "#q",
                                             "#1",
                                             "#12",
                                             "\xff",
                                             "\x80",
                                             "\x81",
                                             "\xfe",
                                             "\xb0",
                                             "<url=http://a.example/>",
                                             "<url_text=http://b.example,here>",
                                             "<c=255>",
                                             "<>",
                                             "<e=l>",
                                             "<e=b>",
                                             "<z=zr系统通知>",
                                             "<m=kwf微笑>",
                                             "<s=900>",
                                             "<size=99>",
                                             "<url_btn=http://c.example,btn>",
                                             "notify",
                                             "\n",
                                             "\r",
                                             "\t",
                                             "\x1d",
                                             "\x01",
                                             "微笑",
                                             "#微笑",
                                             "#大笑",
                                             "#中中",
                                             "中",
                                             "a",
                                             "z=",
                                             "m=",
                                             ";",
                                             ",",
                                             "=",
                                             "e=l",
                                             "url=l",
                                             " "};
    // The seed is fixed and the numbers are reduced with % instead of a library distribution, so a
    // round number names the same text on each run. Adding or moving a piece changes the texts of
    // the rounds.
    std::mt19937 rng(3517);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i)
            text += pieces[rng() % pieces.size()];
        const std::vector<Shown> read = Read(text);
        const std::vector<Shown> expected = Expected(text);
        // Stops at the first round that differs, because one cause would otherwise repeat over
        // many rounds.
        ASSERT_EQ(read, expected) << "round " << round;
    }
}

} // namespace
