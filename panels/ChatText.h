#pragma once
// The texts the system area writes into the chat box: chat lines in and out, notices of players and tables, the
// screenshot's name. Pure functions of their inputs, so that every format is checked without a scene.
//
// Text that players wrote (chat lines, names) goes through EscapePlayerText first: every character of it is shown
// as itself ('<', '>' and '#' too), so that a line can make no link, picture, size or system-notice look of its
// own. The typed colour letters ("#r") and faces ("#" and a four-byte name) stay theirs.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/Types.h"

constexpr size_t CHAT_LINE_MAX = 60;
constexpr size_t CHAT_LINE_MAX_MEMBER = 250;
constexpr DWORD CHAT_LINE_GAP_MS = 2000;
constexpr COLORREF LOOKER_NOTICE_COLOUR = 0x2c5858;
constexpr COLORREF WELCOME_COLOUR = 0xa3835c;

namespace chattext {

// At most maxBytes bytes of the text, cut before a double-byte character that does not fit.
std::string CutLine(const char* pszText, size_t nMaxBytes);
// The text (at most nMaxBytes bytes read) with its markup shown as characters; line breaks inside become blanks.
std::string EscapePlayerText(const char* pszText, size_t nMaxBytes);

// The badge and style of a line's sender.
struct Sender {
    bool bMember = false;   // user flag 1: the member badge
    bool bRedBold = false;  // user flag 0x1000: red, bold, large
};

// Stand-alone: my own line as the chat box shows it at once.
std::string MyLocalLine(const Sender& s, COLORREF crMyName, const std::string& strText);
// Another player's chat line (NTF_CHAT).
std::string OtherLine(const Sender& s, COLORREF crName, COLORREF crText, const std::string& strName,
                      const std::string& strText);
// A chat record of kind 8: mine ("我说") or another player's.
std::string RecordLine(const Sender& s, bool bMine, COLORREF crMyName, COLORREF crOtherName, const std::string& strName,
                       const std::string& strText);
std::string AmuletLine(COLORREF crName, const std::string& strName, int nPoints);
// Told after an own line that was longer than a line may be: the rest was not sent.
std::string CutLineNotice();
// Told when an own line comes sooner after the last than lines may: it stays in the input line, unsent.
std::string TooSoonNotice();

// Notices; table numbers count from 0 (the notice shows the next).
std::string PlayerNotice(bool bEnter, bool bRandomSeating, const std::string& strLabel, int nTableNo);
std::string LookerNotice(bool bEnter, const std::string& strLabel);
std::string RandomTableNotice(bool bRandomSeating, int nMyTableNo);
std::string TableChangedNotice(int nMyTableNo);
// Kinds 1 (taken from the safe box) and 2 (saved into it); "" for others.
std::string SafeBoxNotice(int nKind, const std::string& strName, int nAmount, int nSilverNow);
std::string BaseSilverNotice(int nBaseSilver);
std::string WelcomeNotice(bool bRandomSeating, const std::string& strArea, const std::string& strRoom, int nTableNo);
std::string LookOnNotice(const std::string& strMe, bool bAllow, const std::string& strLooker);
std::string ScreenshotNotice(const std::string& strFolder);
std::string ScreenshotFailedNotice();
// "program_user_yearmonthday_time", the numbers unpadded (2011, 109, 80503).
std::string ScreenshotName(const std::string& strProgram, int nUserId, int nYear, int nMonth, int nDay, int nHour,
                           int nMinute, int nSecond);

} // namespace chattext
