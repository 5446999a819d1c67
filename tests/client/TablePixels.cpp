#include "tests/client/TablePixels.h"

#include <thread>

namespace tablepixels {

namespace {

const char* const PICTURES[] = {"btn_StartGame", "btnThrow",   "btnPass",        "btnRemaind",      "按钮_挨牌",
                                "按钮_换底",     "按钮_收牌",  "按钮_放弃",      "按钮_给牌",       "按钮_过牌",
                                "btn_AutoPlay",  "btn_CancelAutoPlay", "结果框继续游戏", "结果框确定", "游戏结果框"};

void Pause(int nMs) { std::this_thread::sleep_for(std::chrono::milliseconds(nMs)); }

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
    // The table's part only: the system area has buttons of its own.
    const int x1 = shot.width - SIDE_WIDTH;
    if (auto at = finder->Find(shot, 0, 0, 0, x1)) return at;
    return finder->Find(shot, 1, 0, 0, x1);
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

bool Player::ClickOwnCard(const ScreenShot& shot)
{
    // The own hand lies in the lower part of the table: find the right edge of its cards' white, and click inside
    // the top-most card there, which nothing covers.
    const int xEnd = shot.width - SIDE_WIDTH;
    int bestY = -1, rightX = -1;
    for (int y = shot.height * 3 / 5; y < shot.height - 20 && bestY < 0; y += 2) {
        int run = 0;
        for (int x = 10; x < xEnd; ++x) {
            run = IsCardWhite(shot.At(x, y)) ? run + 1 : 0;
            if (run > 30) {
                bestY = y;
                rightX = x;
            }
        }
    }
    if (bestY < 0) return false;
    while (rightX + 1 < xEnd && IsCardWhite(shot.At(rightX + 1, bestY)))
        ++rightX;
    const int x = rightX - 12, y = bestY + 40;
    ScreenShot after;
    if (!m_screen.Click(x, y)) return false;
    Pause(400);
    if (!m_screen.Capture(&after)) return false;
    const bool bMoved = CountChanged(shot, after, x - 40, bestY - 40, x + 20, bestY + 60) > 200;
    // Down again, so that the hint starts from nothing picked.
    m_screen.Click(x, y - (bMoved ? 20 : 0));
    Pause(300);
    if (bMoved) ++m_nCardClicks;
    m_strTrace += bMoved ? "card up and down; " : "card click without a move; ";
    return bMoved;
}

void Player::Step()
{
    ScreenShot shot;
    if (!m_screen.Capture(&shot)) return;
    if (m_eyes.ShowsResultBox(shot)) return;
    auto press = [&](const char* name) {
        auto at = m_eyes.Button(shot, name);
        if (!at) return false;
        m_screen.Click(at->x, at->y);
        m_strTrace += std::string(name) + "; ";
        ++m_nActions;
        Pause(300);
        return true;
    };
    if (m_eyes.Button(shot, "btnThrow")) {
        if (m_nActions % 4 == 0) ClickOwnCard(shot);
        // The hint picks what may be laid; the play button then lays it.
        if (press("btnRemaind")) {
            Pause(300);
            if (!m_screen.Capture(&shot)) return;
            if (press("btnThrow")) return;
        }
    }
    for (const char* name : {"按钮_过牌", "按钮_放弃", "btnPass", "按钮_收牌", "按钮_挨牌"})
        if (press(name)) return;
}

} // namespace tablepixels
