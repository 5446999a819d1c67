#pragma once
// What the whole-game test reads off a client's screen and where it clicks: the frame, the chat box and its input
// line, the table's buttons, the own hand, the result box. The client's window fills the screen, its system area
// stands at the right edge, and the table view fills the rest.

#include <cstdint>
#include <cstdlib>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tests/client/PictureFinder.h"
#include "tests/support/XScreen.h"

namespace tablepixels {

inline int R(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int G(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int B(uint32_t p) { return static_cast<int>(p & 0xFF); }
inline bool IsFelt(uint32_t p) { return G(p) > R(p) + 20 && G(p) > B(p) + 10; }
inline bool IsCardWhite(uint32_t p) { return R(p) > 0xD8 && G(p) > 0xD8 && B(p) > 0xD0; }

// The system area's width at the right edge of the window.
constexpr int SIDE_WIDTH = 286;

// Pixels of the rectangle that differ by more than a little between the two shots.
inline int CountChanged(const ScreenShot& a, const ScreenShot& b, int x0, int y0, int x1, int y1)
{
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = a.At(x, y), q = b.At(x, y);
            n += std::abs(R(p) - R(q)) + std::abs(G(p) - G(q)) + std::abs(B(p) - B(q)) > 48;
        }
    return n;
}

// The frame: the felt in the middle of the table, a title bar above it and the system area beside it.
inline bool ShowsFrame(const ScreenShot& s)
{
    if (s.width < 640) return false;
    const int cx = (s.width - SIDE_WIDTH) / 2;
    int nFelt = 0;
    for (int y = s.height / 4; y < s.height * 3 / 4; y += 16)
        nFelt += IsFelt(s.At(cx, y));
    return nFelt > (s.height / 2 / 16) * 2 / 3 && s.At(cx, 10) != s.At(cx, s.height / 2) &&
           !IsFelt(s.At(s.width - SIDE_WIDTH / 2, s.height / 2));
}

// The chat input line at the foot of the system area, left of its two buttons.
inline ScreenPoint ChatInput(int nWidth, int nHeight) { return {nWidth - SIDE_WIDTH + 80, nHeight - 28}; }

// The chat box: the system area between the player list and the input bar.
inline bool ChatBoxChanged(const ScreenShot& before, const ScreenShot& after)
{
    const int x0 = after.width - SIDE_WIDTH + 4, x1 = after.width - 24;
    const int y0 = after.height * 46 / 100, y1 = after.height - 60;
    return CountChanged(before, after, x0, y0, x1, y1) > 40;
}

} // namespace tablepixels

namespace tablepixels {

// The pictures of the table's buttons and the result box, found wherever the view puts them.
class TableEyes {
public:
    TableEyes();
    bool Loaded() const { return m_strMissing.empty(); }
    const std::string& Missing() const { return m_strMissing; }
    // A button that is there to press (normal or hover look), by its picture's name (GBK).
    std::optional<ScreenPoint> Button(const ScreenShot& shot, const std::string& strName) const;
    // A button that shows in any look, the disabled one too.
    std::optional<ScreenPoint> Shown(const ScreenShot& shot, const std::string& strName) const;
    bool ShowsResultBox(const ScreenShot& shot) const;
    // Presses start, or the result box's button that starts the next game; false when neither shows.
    bool PressStart(const XScreen& screen) const;
    // Presses the auto-play button and waits for the view to show the button that ends it.
    bool TurnAutoPlayOn(const XScreen& screen) const;

private:
    const PictureFinder* Finder(const std::string& strName) const;
    std::map<std::string, PictureFinder> m_finders;
    std::string m_strMissing;
};

// Cards on the felt: enough of the cards' white in the table's part of the screen.
bool ShowsCards(const ScreenShot& shot);

// The driven player. On its turn it picks its own cards one at a time with clicks, each put back when the play
// button stays disabled, until the button takes one; then it presses the button. Where nothing can be played it
// declines, takes, passes the cards on or gives nothing, as the buttons offer; giving to a taker, it gives a card
// the give button takes, else nothing.
class Player {
public:
    Player(const XScreen& screen, const TableEyes& eyes) : m_screen(screen), m_eyes(eyes) {}
    void Step();
    // Where the player tells what it saw and tried (the test's timeline).
    void SetLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }
    int Actions() const { return m_nActions; }
    int CardClicks() const { return m_nCardClicks; }
    // What it did, the buttons it pressed in order (UTF-8), and the latest of them.
    const std::string& Trace() const { return m_strTrace; }
    const std::string& LastAction() const { return m_strLast; }

private:
    // Tries the own cards under the button; true when one was played.
    bool PlayACard(const char* pszButton);
    bool Press(const ScreenShot& shot, const char* pszName);
    bool PressAnyLook(const ScreenShot& shot, const char* pszName);
    bool ClickButton(const ScreenPoint& at, const char* pszName);

    const XScreen& m_screen;
    const TableEyes& m_eyes;
    int m_nActions = 0;
    int m_nCardClicks = 0;
    std::string m_strTrace;
    std::string m_strLast;
    std::function<void(const std::string&)> m_log;
};

} // namespace tablepixels
