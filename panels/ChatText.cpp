/*
 * Builds the chat box's marked-up lines by filling printf formats with names, texts, numbers and
 * colours. CutLine and EscapePlayerText prepare what players typed; the builders after them insert
 * strings just as they get them, so markup in a string takes effect unless it was escaped before.
 * Format, Style, Colour and TableShown are the common helpers that keep lengths, sender styles and
 * table numbers alike in the lines.
 */
#include "panels/ChatText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/widgets/RichTextTag.h"
#include "platform/base/CodePage.h"

namespace chattext {

namespace {

const char MEMBER_BADGE[] = "<m=zrSelm>";
const char RED_BOLD_STYLE[] = "<c=255,e=b,s=240>";

std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // The measuring pass uses up an argument list, so it works on a copy and the writing pass
    // still has the original.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte is the terminator, which falls on the string's own closing null.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, pszFormat, args);
    va_end(args);
    return out;
}

// A table's number as the players read it, counted from 1, whatever number the server sends.
long long TableShown(int nTableNo)
{
    // Widened before adding, so that even the largest int does not overflow.
    return static_cast<long long>(nTableNo) + 1;
}

std::string Style(const Sender& s, const std::string& strNormal)
{
    // The red bold style replaces the normal one instead of being added to it, so a line opens at
    // most one style here.
    return s.bRedBold ? std::string(RED_BOLD_STYLE) : strNormal;
}

std::string Colour(COLORREF c)
{
    return Format("<c=%u>", static_cast<unsigned>(c));
}

} // namespace

std::string CutLine(const char* pszText, size_t nMaxBytes)
{
    if (!pszText) return std::string();
    // Reading stops two bytes past the limit: enough to hold whole a double-byte character that
    // straddles it, without measuring a very long text.
    const size_t n = strnlen(pszText, nMaxBytes + 2);
    return std::string(pszText, GbkFitLength(std::string_view(pszText, n), nMaxBytes));
}

namespace {

bool IsColourLetter(char c)
{
    // strchr also finds the closing null of its list, so a null character has to be ruled out
    // first.
    return c != '\0' && std::strchr("wWbBkKrRgGyY", c) != nullptr;
}

// Whether the '#' at text[0] starts what stays the player's own: a colour letter or a face ("#" and two
// double-byte characters, as every face name is).
bool KeepsHash(const char* text, size_t available)
{
    if (available >= 2 && IsColourLetter(text[1])) return true;
    // Five bytes are the '#' and two characters of two bytes each; the count is tested first so
    // that nothing past the text is read.
    return available >= 5 && RichTextCharSize(text + 1, available - 1) == 2 &&
           RichTextCharSize(text + 3, available - 3) == 2;
}

} // namespace

std::string EscapePlayerText(const char* pszText, size_t nMaxBytes)
{
    std::string out;
    if (!pszText) return out;
    // The limit counts bytes read. The result can be longer, since '#', '<' and '>' may each
    // become two bytes.
    const size_t n = strnlen(pszText, nMaxBytes);
    size_t end = n;
    // A line's own closing break stays; breaks inside would start lines that look like the system's.
    while (end > 0 && (pszText[end - 1] == '\n' || pszText[end - 1] == '\r'))
        --end;
    // Characters are counted as the markup reader counts them, so that no byte the escape writes can join the
    // byte before it into a character of another shape.
    for (size_t i = 0; i < end;) {
        const size_t k = RichTextCharSize(pszText + i, end - i);
        const char c = pszText[i];
        if (k == 2) {
            out.append(pszText + i, 2);
        } else if (static_cast<unsigned char>(c) >= 0x81) {
            // A lead byte cut off by the end would take the first byte of whatever the line goes on with.
        } else if (c == '#') {
            // A '#' that is not the player's own is doubled, or it would act as the escape for
            // what follows: "#<" comes out as "###<", a shown '#' and then a shown '<', while "#r"
            // stays "#r".
            out += KeepsHash(pszText + i, end - i) ? "#" : "##";
        } else if (c == '<' || c == '>') {
            out += '#';
            out += c;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            out += ' ';
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            // Other control characters match no branch and are dropped.
            out += c;
        }
        i += k;
    }
    // Puts back the closing breaks set aside above: "a\nb\r\n" has n = 5 and end = 3, so it
    // becomes "a b" followed by "\r\n".
    out.append(pszText + end, n - end);
    return out;
}

std::string MyLocalLine(const Sender& s, COLORREF crMyName, const std::string& strText)
{
    // Two styles are opened, the name's colour and the one from Style, so two "<>" close them
    // before the break.
    return Format("%s<c=%u>我说: %s%s<><>\r\n", s.bMember ? MEMBER_BADGE : " ", static_cast<unsigned>(crMyName),
                  Style(s, Colour(crMyName)).c_str(), strText.c_str());
}

std::string OtherLine(const Sender& s, COLORREF crName, COLORREF crText, const std::string& strName,
                      const std::string& strText)
{
    const std::string strBadge = Format("%s<c=%u>", s.bMember ? " <m=zrSelm>" : " ", static_cast<unsigned>(crName));
    // Player text is passed as an argument and never as the format, so a '%' in it is printed as
    // it is.
    return Format("%s%s说: %s%s\n", strBadge.c_str(), strName.c_str(), Style(s, Colour(crText)).c_str(),
                  strText.c_str());
}

std::string RecordLine(const Sender& s, bool bMine, COLORREF crMyName, COLORREF crOtherName, const std::string& strName,
                       const std::string& strText)
{
    const char* pszBadge = s.bMember ? " <m=zrSelm>" : " ";
    // With an empty normal style, an ordinary sender's text keeps the colour opened for the name;
    // only a red bold sender's text changes look.
    const std::string strStyle = Style(s, std::string());
    // Each record is a line of its own: without the break the next line, or a face sent alone, joins this one.
    if (bMine)
        return Format("%s<c=%u>我说: %s%s\r\n", pszBadge, static_cast<unsigned>(crMyName), strStyle.c_str(),
                      strText.c_str());
    return Format("%s<c=%u>%s说: %s%s\r\n", pszBadge, static_cast<unsigned>(crOtherName), strName.c_str(),
                  strStyle.c_str(), strText.c_str());
}

std::string CutLineNotice()
{
    return Format(" <c=%u>这句话太长，只发出了前面的部分。\r\n", static_cast<unsigned>(LOOKER_NOTICE_COLOUR));
}

std::string TooSoonNotice()
{
    return Format(" <c=%u>说话太快了，这句没有发出，请稍候再按发送。\r\n", static_cast<unsigned>(LOOKER_NOTICE_COLOUR));
}

std::string AmuletLine(COLORREF crName, const std::string& strName, int nPoints)
{
    // A COLORREF holds red in its lowest byte, so 255 is pure red, here and in the notices below.
    return Format(" <m=zrSelm><c=%u>%s<>发动<c=%u>会员积分护身符<>技能，补回<c=%d>%d<>分\r\n",
                  static_cast<unsigned>(crName), strName.c_str(), static_cast<unsigned>(crName), 255, nPoints);
}

std::string PlayerNotice(bool bEnter, bool bRandomSeating, const std::string& strLabel, int nTableNo)
{
    const char* pszVerb = bEnter ? "进入" : "离开";
    // With random seating the notice names no table; otherwise table 0 is shown as 第1桌.
    if (bRandomSeating) return Format(" <c=%d>%s%s \r\n", 255, strLabel.c_str(), pszVerb);
    return Format(" <c=%d>%s%s第%lld桌 \r\n", 255, strLabel.c_str(), pszVerb, TableShown(nTableNo));
}

std::string LookerNotice(bool bEnter, const std::string& strLabel)
{
    return Format(" <c=%u>%s%s \r\n", static_cast<unsigned>(LOOKER_NOTICE_COLOUR), strLabel.c_str(),
                  bEnter ? "进入旁观" : "退出旁观");
}

std::string RandomTableNotice(bool bRandomSeating, int nMyTableNo)
{
    if (bRandomSeating) return " <c=255>随机分桌成功，游戏开始\r\n";
    return Format(" <c=255>您已经被随机分配到第%lld桌\r\n", TableShown(nMyTableNo));
}

std::string TableChangedNotice(int nMyTableNo)
{
    return Format(" <c=255>您已经被换到第%lld桌\r\n", TableShown(nMyTableNo));
}

std::string SafeBoxNotice(int nKind, const std::string& strName, int nAmount, int nSilverNow)
{
    if (nKind == 1)
        return Format(" <z=zr系统通知> <c=255>%s<>从保险箱中取出<c=255>%d<>两银子, 现有<c=255>%d<>两银子 \r\n",
                      strName.c_str(), nAmount, nSilverNow);
    if (nKind == 2)
        return Format(" <z=zr系统通知> <c=255>%s<>存入<c=255>%d<>两银子到保险箱, 现有<c=255>%d<>两银子 \r\n",
                      strName.c_str(), nAmount, nSilverNow);
    // An unknown kind gives an empty string, which a caller can test for before writing a line.
    return std::string();
}

std::string BaseSilverNotice(int nBaseSilver)
{
    return Format(" <z=zr系统通知> 当前基础银为<c=255>%d<>两 \r\n", nBaseSilver);
}

std::string WelcomeNotice(bool bRandomSeating, const std::string& strArea, const std::string& strRoom, int nTableNo)
{
    // The notice is two lines long, and the "<>" after the first break ends the large style, so
    // the place on the second line is in the normal look.
    if (bRandomSeating)
        return Format(" 欢迎来到 <s=180,c=%u,e=b>%s\r\n<> 您的位置：%s\r\n", static_cast<unsigned>(WELCOME_COLOUR),
                      strArea.c_str(), strRoom.c_str());
    return Format(" 欢迎来到 <s=180,c=%u,e=b>%s\r\n<> 您的位置：%s 第%lld桌\r\n", static_cast<unsigned>(WELCOME_COLOUR),
                  strArea.c_str(), strRoom.c_str(), TableShown(nTableNo));
}

std::string LookOnNotice(const std::string& strMe, bool bAllow, const std::string& strLooker)
{
    // 2906200 is 0x2c5858, the same value as LOOKER_NOTICE_COLOUR, so a change of that colour has
    // to be made here too.
    return Format(" <c=%d>%s%s%s看牌 \r\n", 2906200, strMe.c_str(), bAllow ? "允许" : "禁止", strLooker.c_str());
}

std::string ScreenshotNotice(const std::string& strFolder)
{
    return Format(" <z=zr系统通知><c=255> 游戏截图已保存到<url_text=%s,临时目录><c=255>\r\n", strFolder.c_str());
}

std::string ScreenshotFailedNotice()
{
    return " <z=zr系统通知><c=255> 游戏截图保存失败\r\n";
}

std::string ScreenshotName(const std::string& strProgram, int nUserId, int nYear, int nMonth, int nDay, int nHour,
                           int nMinute, int nSecond)
{
    // Month and day, and likewise the time, are packed into one decimal number each: 5 December
    // 2024 at 00:07:09 gives 1205 and 709, so program "zr" and user 7 make "zr_7_20241205_709".
    return Format("%s_%d_%d%d_%d", strProgram.c_str(), nUserId, nYear, nMonth * 100 + nDay,
                  nHour * 10000 + nMinute * 100 + nSecond);
}

} // namespace chattext
