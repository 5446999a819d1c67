#include "tests/client/TablePixels.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/base/CodePage.h"

namespace tablepixels {

namespace {

const char* const PICTURES[] = {"btn_StartGame", "btnThrow",   "btnPass",        "btnRemaind",      "按钮_挨牌",
                                "按钮_换底",     "按钮_收牌",  "按钮_放弃",      "按钮_给牌",       "按钮_过牌",
                                "btn_AutoPlay",  "btn_CancelAutoPlay", "结果框继续游戏", "结果框确定", "游戏结果框"};

void Pause(int nMs) { std::this_thread::sleep_for(std::chrono::milliseconds(nMs)); }

// Where a picture's search starts: the result box stands in the middle of the table, everything else below it.
int Top(const std::string& strName, const ScreenShot& shot)
{
    return strName.find("结果框") != std::string::npos ? shot.height / 4 : shot.height / 2;
}

} // namespace

TableEyes::TableEyes()
{
    for (const char* name : PICTURES)
        if (!m_finders[name].Load(name)) m_strMissing += std::string(name) + " ";
}

const PictureFinder* TableEyes::Finder(const std::string& strName) const
{
    auto it = m_finders.find(strName);
    return it == m_finders.end() ? nullptr : &it->second;
}

std::optional<ScreenPoint> TableEyes::Button(const ScreenShot& shot, const std::string& strName) const
{
    const PictureFinder* finder = Finder(strName);
    if (!finder) return std::nullopt;
    // The table's part only: the system area has buttons of its own; the turn's buttons stand in the lower half.
    const int x1 = shot.width - SIDE_WIDTH, y0 = Top(strName, shot);
    if (auto at = finder->Find(shot, 0, 0, y0, x1)) return at;
    return finder->Find(shot, 1, 0, y0, x1);
}

std::optional<ScreenPoint> TableEyes::Shown(const ScreenShot& shot, const std::string& strName) const
{
    const PictureFinder* finder = Finder(strName);
    if (!finder) return std::nullopt;
    const int x1 = shot.width - SIDE_WIDTH, y0 = Top(strName, shot);
    for (int frame : {0, 3, 1, 2})
        if (auto at = finder->Find(shot, frame, 0, y0, x1)) return at;
    return std::nullopt;
}

bool TableEyes::ShowsResultBox(const ScreenShot& shot) const
{
    return Button(shot, "结果框继续游戏") || Button(shot, "结果框确定");
}

bool TableEyes::PressStart(const XScreen& screen) const
{
    ScreenShot shot;
    if (!screen.Capture(&shot)) return false;
    for (const char* name : {"结果框继续游戏", "btn_StartGame"})
        if (auto at = Button(shot, name)) return screen.Click(at->x, at->y);
    return false;
}

bool TableEyes::TurnAutoPlayOn(const XScreen& screen) const
{
    for (int i = 0; i < 100; ++i) {
        ScreenShot shot;
        if (!screen.Capture(&shot)) return false;
        if (Button(shot, "btn_CancelAutoPlay")) return true;
        if (i % 10 == 0)
            if (auto at = Button(shot, "btn_AutoPlay")) screen.Click(at->x, at->y);
        Pause(200);
    }
    return false;
}

bool ShowsCards(const ScreenShot& shot)
{
    int nWhite = 0;
    for (int y = 40; y < shot.height - 40; y += 2)
        for (int x = 10; x < shot.width - SIDE_WIDTH - 10; x += 2)
            nWhite += IsCardWhite(shot.At(x, y));
    return nWhite > 2000;
}

namespace {

// Where the own hand's cards can be clicked: points along the hand's row, left to right, one per card strip at
// most, the top card last. Empty when no hand shows.
std::vector<ScreenPoint> HandPoints(const ScreenShot& shot)
{
    const int xEnd = shot.width - SIDE_WIDTH;
    int bestY = -1, bestLeft = 0, bestRight = 0;
    for (int y = shot.height - 40; y > shot.height * 3 / 5; y -= 2) {
        // The widest stretch of card white along the row, gaps of a few pixels (the cards' outlines) bridged.
        int run = 0, left = 0, right = -100, widest = 0, widestLeft = 0, widestRight = 0;
        for (int x = 10; x < xEnd; ++x) {
            if (!IsCardWhite(shot.At(x, y))) continue;
            if (x > right + 6) left = x;
            right = x;
            run = right - left;
            if (run > widest) widest = run, widestLeft = left, widestRight = right;
        }
        left = widestLeft, right = widestRight;
        if (widest > 60) {
            bestY = y, bestLeft = left, bestRight = right;
        } else if (bestY >= 0) {
            break; // above the hand's top edge
        }
    }
    std::vector<ScreenPoint> points;
    if (bestY < 0) return points;
    const int y = bestY + 24;
    for (int x = bestLeft + 6; x < bestRight - 60; x += 14)
        points.push_back({x, y});
    points.push_back({bestRight - 24, y});
    return points;
}

} // namespace

bool Player::Press(const ScreenShot& shot, const char* pszName)
{
    auto at = m_eyes.Button(shot, pszName);
    return at && ClickButton(*at, pszName);
}

bool Player::ClickButton(const ScreenPoint& at, const char* pszName)
{
    m_screen.Click(at.x, at.y);
    m_strLast = GbkToUtf8(pszName);
    m_strTrace += m_strLast + "; ";
    ++m_nActions;
    Pause(300);
    return true;
}

bool Player::PlayACard(const char* pszButton)
{
    ScreenShot shot;
    if (!m_screen.Capture(&shot)) return false;
    // A few cards spread over the hand, the top card first: enough to find a play most turns, few enough to act
    // well within the turn's time; the button that declines or takes does the rest.
    const std::vector<ScreenPoint> all = HandPoints(shot);
    constexpr size_t TRIES = 10;
    std::vector<ScreenPoint> tries;
    for (size_t i = 0; i < std::min(all.size(), TRIES); ++i)
        tries.push_back(all[all.size() - 1 - (all.size() <= TRIES ? i : i * all.size() / TRIES)]);
    if (m_log) m_log(GbkToUtf8(pszButton) + ": " + std::to_string(all.size()) + " places on the hand, " +
                     std::to_string(tries.size()) + " to try");
    // The felt just above the place: it changes when the card there rises, and again when it drops back.
    auto raised = [](const ScreenShot& a, const ScreenShot& b, const ScreenPoint& p) {
        return CountChanged(a, b, p.x - 8, p.y - 60, p.x + 8, p.y - 20) > 20;
    };
    // Waits (a little) until the client has drawn what the click did.
    auto settle = [&](const ScreenShot& from, const ScreenPoint& p, bool bChange, ScreenShot* pOut) {
        for (int waited = 0;; waited += 40) {
            if (!m_screen.Capture(pOut)) return false;
            if (raised(from, *pOut, p) == bChange || waited >= 1000) return true;
            Pause(40);
        }
    };
    // A right click on the bare felt puts every picked card back: each try starts from a hand with none picked,
    // even when the client drew a pick later than the test looked.
    const ScreenPoint felt = {(shot.width - SIDE_WIDTH) / 2, shot.height * 3 / 10};
    for (const ScreenPoint& p : tries) {
        if (!m_screen.Click(p.x, p.y)) return false;
        ScreenShot picked;
        if (!settle(shot, p, true, &picked)) return false;
        if (raised(shot, picked, p)) ++m_nCardClicks;
        if (m_eyes.Button(picked, pszButton)) return Press(picked, pszButton);
        if (!m_eyes.Shown(picked, pszButton)) return false; // the turn is over
        m_screen.ClickButton(felt.x, felt.y, 3);
        ScreenShot back;
        if (!settle(picked, p, true, &back)) return false;
        shot = std::move(back);
    }
    m_screen.ClickButton(felt.x, felt.y, 3);
    return false;
}

void Player::Step()
{
    ScreenShot shot;
    if (!m_screen.Capture(&shot)) return;
    if (m_eyes.ShowsResultBox(shot)) return;
    // A turn that ran out puts the seat on auto-play: the player takes over again.
    if (Press(shot, "btn_CancelAutoPlay")) return;
    // Attack and throw-in: lay a card, or decline.
    if (m_eyes.Shown(shot, "btnThrow")) {
        if (PlayACard("btnThrow")) return;
        if (m_screen.Capture(&shot)) Press(shot, "btnPass");
        return;
    }
    // Defence: beat the card, or take.
    if (m_eyes.Shown(shot, "按钮_挨牌")) {
        if (PlayACard("按钮_挨牌")) return;
        if (m_screen.Capture(&shot)) Press(shot, "按钮_收牌");
        return;
    }
    // Giving to a defender who takes: a card of a face on the table, or none.
    if (m_eyes.Shown(shot, "按钮_给牌")) {
        if (PlayACard("按钮_给牌")) return;
        if (m_screen.Capture(&shot)) PressAnyLook(shot, "按钮_放弃");
        return;
    }
    for (const char* name : {"按钮_过牌", "按钮_放弃", "btnPass"})
        if (Press(shot, name)) return;
}

bool Player::PressAnyLook(const ScreenShot& shot, const char* pszName)
{
    // The look that stands out (the one to press) may be none of the usual two.
    if (Press(shot, pszName)) return true;
    auto at = m_eyes.Shown(shot, pszName);
    return at && ClickButton(*at, pszName);
}

} // namespace tablepixels
