#pragma once
// A card table put together from the built packs, as a player would see one in mid-game: the felt, four seats
// with their boards and avatars, a hand of cards, the plays on the table, the deck and the trump call, the
// action buttons and the window's title bar. The engine draws it; nothing here is painted by hand.

#include <string>
#include <vector>

#include "engine/host/RectPanelObject.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "tests/support/BuiltAssets.h"

class AssetTableScene : public CRectPanelObject {
public:
    // A picture with its top-left corner at (left, top); names are GBK, as the game spells them.
    CPictureObject* Place(const char* name, uint32_t frame, double left, double top, double depth)
    {
        ImageRefState state;
        FindResource(&state, name, frame);
        CPictureObject* picture = CreatePicture(&state);
        if (!picture) return nullptr;
        picture->MoveTo(left + state.width / 2.0, top + state.height / 2.0);
        picture->SetDepth(depth);
        picture->Show();
        picture->Changed();
        ++m_nPlaced;
        return picture;
    }

    // A line of text on a transparent canvas with its top-left corner at (left, top), as the boards write names.
    void Write(const char* text, double left, double top, int size, uint32_t rgb, double depth)
    {
        const int w = 90, h = size + 4;
        CCanvasObject* canvas = CreateCanvas(w, h, IMAGE_DEFAULT_COLOR_KEY);
        if (!canvas) return;
        // COLORREF: blue in the high byte.
        canvas->SetColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF), 1.0);
        canvas->SetFont(size, 700, "宋体");
        canvas->DrawText(0, 1, text);
        canvas->MoveTo(left + w / 2.0, top + h / 2.0);
        canvas->SetDepth(depth);
        canvas->Show();
        canvas->Changed();
    }

    void OnCreate() override
    {
        ResourceModule* resources = GetResourceModule();
        if (!resources) return;
        m_nPacks = builtassets::LoadBuiltPacks(resources);
        // The seats' faces come from the platform folder's avatar files, as the client registers them.
        for (int c = 0; c < 4; ++c) {
            const std::string file =
                builtassets::ProgramFolder() + "/platform/Share/Image/Character/" + std::to_string(c) + "/48x48.png";
            resources->AddFile(nullptr, file.c_str(), ("Character" + std::to_string(c) + "Type2").c_str());
        }
        const double W = GetViewWidth(), H = GetViewHeight();
        FillBackground(0x000000);
        Place("bit_BkgPattern", 0, (W - 1280) / 2, (H - 800) / 2, -999990);
        Place("TableHalo", 0, W / 2 - 240, H / 2 - 150, -999000);
        TitleBar(W);
        Place("TableCornerLT", 0, 4, 29, -1000);
        Place("TableCornerRT", 0, W - 52, 29, -1000);
        Place("TableCornerLB", 0, 4, H - 52, -1000);
        Place("TableCornerRB", 0, W - 52, H - 52, -1000);

        // Seats: own at the bottom, then right, top and left.
        struct Seat {
            double x, y;
            int frame, role, character;
            const char* name;
            const char* silver;
        };
        const Seat seats[4] = {{W / 2 - 330, H - 150, 2, 0, 0, "牌桌新秀", "银子 12800"},
                               {W - 170, H / 2 - 60, 0, 1, 1, "梅花三弄", "银子 5600"},
                               {W / 2 - 75, 40, 0, 2, 2, "老李头", "银子 30500"},
                               {20, H / 2 - 60, 0, -1, 3, "小桃红", "银子 880"}};
        for (const Seat& s : seats) {
            Place("PlayerBoardSmall", s.frame, s.x, s.y, 1000);
            Write(s.name, s.x + 58, s.y + 11, 12, 0xFFE59A, 1001);
            Write(s.silver, s.x + 58, s.y + 32, 12, 0xEFE3C2, 1001);
            Place(("Character" + std::to_string(s.character) + "Type2").c_str(), 0, s.x + 4, s.y + 4, 1001);
            if (s.role >= 0) Place("图标_主助挨", s.role, s.x + 124, s.y + 2, 1002);
        }
        Place("animation_Ready", 0, seats[2].x + 158, seats[2].y + 14, 1002);
        Place("bit_Duan", 0, seats[3].x + 124, seats[3].y + 30, 1002);
        // The turn clock beside the own board.
        Place("digiti_Clock", 1, seats[0].x + 61, seats[0].y - 26, 1003);
        Place("digiti_Clock", 5, seats[0].x + 75, seats[0].y - 26, 1003);

        // Opponents' hands: backs fanned.
        for (int i = 0; i < 6; ++i) {
            Place("牌背面50x68", 0, W - 230, H / 2 - 95 + i * 14, 2000 + i);
            Place("牌背面50x68", 0, W / 2 - 90 + i * 14, 118, 2000 + i);
            Place("牌背面50x68", 0, 180, H / 2 - 95 + i * 14, 2000 + i);
        }
        // The deck with the flipped trump card under it, and the trump call.
        Place("底框_71_96", 0, 150, 150, 2900);
        Place("牌正面71x96", 2 * 13 + 10, 154, 170, 2901);
        for (int i = 0; i < 4; ++i)
            Place("牌背面71x96", 0, 182 + i * 2, 154 - i * 2, 2910 + i);
        Place("定主框_left", 0, W - 190, 40, 3000);
        Place("定主框_middle", 0, W - 178, 40, 3000);
        Place("定主框_right", 0, W - 58, 40, 3000);
        Place("牌角", 2 * 13 + 10, W - 176, 48, 3001);
        Place("叫主红桃", 1, W - 130, 52, 3001);
        Place("叫主黑桃", 0, W - 90, 52, 3001);

        // Plays on the table: attacks and the defence laid across them.
        const int attacks[3] = {0 * 13 + 7, 1 * 13 + 7, 3 * 13 + 2};
        const int defences[2] = {0 * 13 + 11, 2 * 13 + 9};
        for (int i = 0; i < 3; ++i)
            Place("牌正面82x110", attacks[i], W / 2 - 170 + i * 115, H / 2 - 95, 3100 + i);
        for (int i = 0; i < 2; ++i)
            Place("牌正面82x110", defences[i], W / 2 - 150 + i * 115, H / 2 - 70, 3110 + i);
        Place("提示文字_收牌", 0, W / 2 - 48, H / 2 + 50, 3120);

        // The own hand, two cards raised for play.
        const int hand[14] = {52,          53,         3 * 13 + 12, 3 * 13 + 11, 2 * 13 + 10, 2 * 13 + 9, 2 * 13 + 4,
                              1 * 13 + 12, 1 * 13 + 8, 1 * 13 + 0,  0 * 13 + 11, 0 * 13 + 8,  0 * 13 + 3, 0 * 13 + 1};
        const double step = 24, x0 = W / 2 - (13 * step + 71) / 2 + 60;
        for (int i = 0; i < 14; ++i) {
            const bool raised = i == 4 || i == 5;
            Place("牌正面71x96", hand[i], x0 + i * step, H - 112 - (raised ? 14 : 0), 4000 + i);
        }
        // Action buttons: normal, hovered and one unavailable.
        Place("btnThrow", 0, W / 2 - 150, H - 180, 5000);
        Place("btnRemaind", 1, W / 2 - 70, H - 180, 5000);
        Place("btnPass", 0, W / 2 + 10, H - 180, 5000);
        Place("按钮_收牌", 3, W / 2 + 90, H - 180, 5000);
        Place("btn_Sort1", 0, W - 200, H - 36, 5000);
        Place("btn_Sort2", 2, W - 136, H - 36, 5000);
        Place("btn_AutoPlay", 0, W - 72, H - 36, 5000);
        // The information box with the base score and the flipped card.
        Place("游戏信息框", 0, 14, 36, 6000);
        Place("str_基础分", 0, 26, 50, 6001);
        Place("digit_Pen", 1, 78, 50, 6001);
        Place("digit_Pen", 0, 90, 50, 6001);
        Place("str_分", 0, 104, 50, 6001);
        Place("str_翻牌", 0, 26, 84, 6001);
        Place("牌角", 2 * 13 + 10, 99, 76, 6001);
    }

    int m_nPacks = 0;
    int m_nPlaced = 0;

private:
    void TitleBar(double W)
    {
        for (double x = 0; x < W; x += 64)
            Place("Frame_Top", 0, x, 0, 100100);
        Place("FramePatternLeft", 0, 0, 0, 100101);
        Place("FramePatternRight", 0, W - 120 - 100, 0, 100101);
        Place("GameIcon", 0, 8, 2, 100102);
        Place("btnSet2", 0, W - 150, 2, 100102);
        Place("btnFrameMin", 0, W - 100, 2, 100102);
        Place("btnFrameMax", 0, W - 74, 2, 100102);
        Place("btnFrameClose", 0, W - 48, 2, 100102);
    }
};
