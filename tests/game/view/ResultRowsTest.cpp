// The result box's rows as the program's pictures draw them: every chair's place medal, avatar and badge stand
// apart and inside the box, and the names' colours read on the box's ground.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/paint/CCanvasObject.h"
#include "tests/game/view/GameFeed.h"

using namespace viewbench;

namespace {

constexpr int OWN = 1;

struct Rect {
    double left, top, right, bottom;
};

bool Intersect(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Relative luminance of a COLORREF (red in the low byte).
double Luminance(COLORREF c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) + 0.0722 * channel((c >> 16) & 0xFF);
}

double Contrast(COLORREF a, COLORREF b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void PutWord(GameResultBlock* r, size_t offset, int32_t value)
{
    std::memcpy(reinterpret_cast<BYTE*>(r) + offset, &value, sizeof value);
}

TEST(ResultRowsTest, MedalsAvatarsAndBadgesStandApartAndTheNamesReadOnTheGround)
{
    auto bench = std::make_unique<ViewBench>(
        1024, 768,
        [](TestApp& app) {
            SeatFour(app);
            app.SetOwn(OWN, 1000 + OWN);
        },
        [] { return new CGameTableView(); });
    CGameTableView* v = gamefeed::ViewOf(*bench);
    GameResultBlock* r = v->GetGameDataHolder()->GetResultBlock();
    std::memset(r, 0, sizeof(*r));
    const int places[4] = {2, 4, 3, 1}, first[4] = {3, 0, -2, 5};
    for (int c = 0; c < 4; ++c) {
        PutWord(r, 436 + 4 * c, places[c]);
        PutWord(r, 1364 + 4 * c, first[c]);
        PutWord(r, 160 + 4 * c, first[c] * 10);
    }
    PutWord(r, 1388, 1);     // chair 0 doubled
    PutWord(r, 1404 + 8, 1); // chair 2 waived
    v->ShowResultBox();
    CPanelObject* pBox = v->GetResultBox();
    CCanvasObject* pCanvas = v->GetResultCanvas();
    ASSERT_TRUE(pBox && pCanvas);
    pBox->Show();
    pBox->Changed();
    bench->Step(100);

    ImageRefState medal, badge, waived;
    ASSERT_NE(v->FindResource(&medal, "结果框名次", 0), nullptr);
    v->FindResource(&badge, "积分加倍", 0);
    v->FindResource(&waived, "负分减免", 0);
    ASSERT_GT(medal.width, 0);
    const double left = pCanvas->GetLeft(), top = pCanvas->GetTop();
    const int width = pCanvas->GetSurfaceWidth();
    for (int c = 0; c < 4; ++c) {
        const int y = 87 + 39 * c;
        const Rect rcMedal{left + 17, top + y - 2, left + 17 + medal.width, top + y - 2 + medal.height};
        CCanvasObject* pAvatar = v->GetResultAvatar(c);
        ASSERT_NE(pAvatar, nullptr);
        const Rect rcAvatar{pAvatar->GetLeft(), pAvatar->GetTop(), pAvatar->GetRight(), pAvatar->GetBottom()};
        EXPECT_FALSE(Intersect(rcMedal, rcAvatar)) << "chair " << c << ": the medal ends at " << rcMedal.right
                                                   << ", the avatar starts at " << rcAvatar.left;
        // The name starts at 80: the avatar keeps left of it.
        EXPECT_LE(rcAvatar.right, left + 80) << c;
        // The doubled and waived badges lie wholly on the box.
        EXPECT_LE(425 + std::max(badge.width, waived.width), width) << c;
        // The ground where the names and values stand, between the name and the first value.
        const COLORREF ground = pCanvas->GetPixel(250, y + 6);
        EXPECT_GE(Contrast(ground, c == OWN ? 0x01cffb : 0xd9ece0), 3.0)
            << "chair " << c << "'s name on ground " << std::hex << ground;
    }
    GdiSurface screen;
    ASSERT_TRUE(bench->Presented(&screen));
    SavePng(screen, std::string(VESK_ARTIFACT_DIR) + "/result-rows.png");
}

} // namespace
