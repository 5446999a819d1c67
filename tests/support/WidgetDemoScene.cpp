/*
 * Builds a 640 x 480 card-table screen from generated images and engine widgets, and answers the
 * events those widgets send back. OnCreate registers the art first, because what is made later
 * looks its images up by name, then makes the event queue, the widgets and at last the message
 * board. Clicks reach OnEvent, which counts some of them and pushes a status text to the queue;
 * the text returns as DEMO_STATUS and is then drawn. Scroll events skip the queue and redraw the
 * rules text directly.
 */
#include "tests/support/WidgetDemoScene.h"

#include "tests/support/ScreenPpm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "engine/sound/AudioBackendRecorder.h"
#include "engine/sound/MusicModule.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CCheckBox.h"
#include "engine/widgets/CDialogPanel.h"
#include "engine/widgets/CEventQueueObject.h"
#include "engine/widgets/CItemList.h"
#include "engine/widgets/CMenuItem.h"
#include "engine/widgets/CNumberDisplay.h"
#include "engine/widgets/CScrollBar.h"
#include "engine/widgets/CSlider.h"
#include "engine/widgets/CTextItem.h"
#include "engine/widgets/CTooltip.h"
#include "tests/support/ImageResources.h"
#include "tests/support/WidgetArt.h"

namespace widgetdemo {

namespace {

using namespace widgetart;

// COLORREF (0x00BBGGRR) of an 0xRRGGBB colour.
constexpr COLORREF Ref(uint32_t rgb)
{
    // Red and blue trade places while green stays: 0x3A2410 gives 0x100000 | 0x2400 | 0x3A =
    // 0x10243A.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

constexpr COLORREF INK = Ref(0x3A2410);
constexpr COLORREF CREAM = Ref(0xFFF2D0);
constexpr COLORREF GOLD = Ref(0xFFC83C);
constexpr COLORREF PARCHMENT = Ref(0xF6ECD4);

// Where the settings dialog and its client area stand.
constexpr int DIALOG_X = 531, DIALOG_Y = 250;
// MakeSettings and DrawRules place text and controls by fixed offsets inside these 170 x 150
// pixels, so a change of size needs new offsets there.
constexpr int CLIENT_W = 170, CLIENT_H = 150;
constexpr int FRAME_SIZE = 64, FRAME_SIDE = 14, FRAME_TITLE = 34;
constexpr int RULES_LINES_SHOWN = 4;

// One entry is one line on screen, and the scroll position is the index of the first one shown:
// position 0 shows entries 0 to 3, position 4 entries 4 to 7.
const char* const RULES[] = {
    "1. 每人八张，翻牌定主", "2. 进攻出牌，防守压牌", "3. 压不住时可以收牌", "4. 助攻方可补牌进攻",
    "5. 大王最大小王次之",   "6. 先出完牌者获胜",     "7. 中途逃跑将扣分",   "8. 文明游戏快乐你我",
};
// Counted from the array, so an added rule also lengthens the scroll range.
constexpr int RULES_COUNT = sizeof(RULES) / sizeof(RULES[0]);

// Built on the first call and kept for the rest of the run, so MakeArt registers the same pixels
// that ButtonPixel later reads.
const Pixmap& GoldButtonArt()
{
    static const Pixmap art = ButtonFrames(BUTTON_WIDTH, BUTTON_HEIGHT, GoldButton());
    return art;
}

const Pixmap& CheckArt()
{
    static const Pixmap art = CheckFrames(CHECK_SIZE);
    return art;
}

// Width, height and frame count are narrowed to 16 bits, so each must stay within 65535.
void Register(ResourceModule* resources, const char* name, const Pixmap& p, int16_t hotX = 0, int16_t hotY = 0)
{
    testimages::RegisterImageFrames(resources, name, static_cast<uint16_t>(p.w), static_cast<uint16_t>(p.h),
                                    static_cast<uint16_t>(p.frames), p.argb, hotX, hotY);
}

// Text with a dark rim, as the digits of a score are drawn.
void DrawRimmedText(CCanvasObject* canvas, int x, int y, const char* text, COLORREF face, COLORREF rim)
{
    // The rim is the same text drawn at the eight neighbouring pixel offsets. The face must come
    // last, or the rim would cover it.
    canvas->SetColor(rim, 1.0);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) canvas->DrawTextCentred(x + dx, y + dy, text);
    canvas->SetColor(face, 1.0);
    canvas->DrawTextCentred(x, y, text);
}

// The canvas's pixels as a pixmap of frames of frameHeight.
Pixmap FromCanvas(CCanvasObject* canvas, int frameHeight)
{
    // Frames lie one under the other: a 16 x 240 canvas with frameHeight 24 becomes 10 frames of
    // 16 x 24. Rows left over below the last full frame are dropped, and frameHeight must not be
    // zero.
    const int w = canvas->GetSurfaceWidth(), h = canvas->GetSurfaceHeight();
    Pixmap p(w, frameHeight, h / frameHeight);
    const uint32_t* pixels = canvas->GetPixels();
    // The copy relies on rows of exactly w pixels with no padding between them.
    if (pixels) p.argb.assign(pixels, pixels + static_cast<size_t>(w) * frameHeight * p.frames);
    return p;
}

} // namespace

uint32_t ButtonPixel(uint32_t frame, int x, int y)
{
    // The mask drops the alpha byte. The const_cast serves only to call At on the shared art,
    // which is read here and must not be written.
    return const_cast<Pixmap&>(GoldButtonArt()).At(static_cast<int>(frame), x, y) & 0xFFFFFFu;
}

uint32_t CheckPixel(uint32_t frame, int x, int y)
{
    return const_cast<Pixmap&>(CheckArt()).At(static_cast<int>(frame), x, y) & 0xFFFFFFu;
}

bool SameColour(uint32_t a, uint32_t b)
{
    // Shifts 0, 8 and 16 take blue, green and red; the top byte is not compared. 0x102030 and
    // 0x122030 differ by 2 in red and match, while 0x132030 does not.
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 2 || d < -2) return false;
    }
    return true;
}

// The names given here are the only link between an image and its user, so a renamed image must be
// renamed in OnCreate or the Make method that looks it up.
void WidgetDemoRoot::MakeArt()
{
    ResourceModule* resources = GetResourceModule();
    Register(resources, "demo_felt", Felt(VIEW_WIDTH, VIEW_HEIGHT));
    Register(resources, "demo_button", GoldButtonArt());
    Register(resources, "demo_check", CheckArt());
    Register(resources, "demo_frame", DialogFrame(FRAME_SIZE, FRAME_SIZE, FRAME_SIDE, FRAME_TITLE));

    Pixmap bar(110, 14);
    FillRoundRect(bar, 0, 0, 0, 110, 14, 7, Gradient(0x1A120A, 0x1A120A));
    FillRoundRect(bar, 0, 1, 1, 109, 13, 6, Gradient(0x2A2A2A, 0x5A5048));
    Register(resources, "demo_bar", bar);
    // The fill is 6 pixels smaller than the bar both ways, which leaves a 3-pixel edge when one is
    // centred on the other.
    Pixmap fill(104, 8);
    FillRoundRect(fill, 0, 0, 0, 104, 8, 4, Gradient(0xB4F07A, 0x3E9A2A));
    Register(resources, "demo_fill", fill);
    Register(resources, "demo_knob", Knob(16));

    // Scroll-bar parts; the hot spots make the stretched drawing keep caps of 6 (track) and 5 (thumb) pixels.
    Pixmap track(14, 40);
    FillRoundRect(track, 0, 0, 0, 14, 40, 6, Gradient(0x8A7450, 0x8A7450));
    FillRoundRect(track, 0, 1, 1, 13, 39, 5, Gradient(0xD8CCB0, 0xC8BA98));
    // The caps follow from half the height less the hot spot's offset: 40 / 2 - 14 = 6 here and 30
    // / 2 - 10 = 5 for the thumb. A new height needs a new hot spot.
    Register(resources, "demo_sb_track", track, 0, -14);
    Pixmap thumb(14, 30, 3);
    // Top and bottom colour of each thumb frame. The third pair is the first one swapped, which
    // turns the shading upside down.
    const uint32_t thumbs[3][2] = {{0xC08A4A, 0x8A5A26}, {0xD8A464, 0xA06C34}, {0x8A5A26, 0xC08A4A}};
    for (int f = 0; f < 3; ++f) {
        FillRoundRect(thumb, f, 0, 0, 14, 30, 6, Gradient(0x4A2A10, 0x4A2A10));
        FillRoundRect(thumb, f, 1, 1, 13, 29, 5, Gradient(thumbs[f][0], thumbs[f][1]));
    }
    Register(resources, "demo_sb_thumb", thumb, 0, -10);
    Pixmap grip(8, 8);
    for (int i = 0; i < 3; ++i)
        Stroke(grip, 0, 1, 1.5 + i * 2.5, 7, 1.5 + i * 2.5, 1.2, 0xF0DCB4);
    Register(resources, "demo_sb_grip", grip);
    Register(resources, "demo_sb_up", ArrowButton(14, true));
    Register(resources, "demo_sb_down", ArrowButton(14, false));

    // Image digits and the "分" after a score, drawn with the engine's own text.
    if (CCanvasObject* digits = CreateCanvas(16, 24 * 10, IMAGE_DEFAULT_COLOR_KEY)) {
        digits->SetFont(22, 700, "黑体");
        // Each digit is centred 12 rows into its own cell of 24, so 3 stands at y = 84. FromCanvas
        // cuts the same cells, which makes the frame number equal to the digit.
        for (int i = 0; i < 10; ++i) {
            const char text[2] = {static_cast<char>('0' + i), 0};
            DrawRimmedText(digits, 8, 24 * i + 12, text, GOLD, Ref(0x40200A));
        }
        Register(resources, "demo_digits", FromCanvas(digits, 24));
        // The canvas is only a drawing surface. FromCanvas has to copy its pixels before it is
        // removed.
        RemoveObject(digits, FALSE);
    }
    if (CCanvasObject* fen = CreateCanvas(24, 24, IMAGE_DEFAULT_COLOR_KEY)) {
        fen->SetFont(20, 700, "黑体");
        DrawRimmedText(fen, 12, 12, "分", GOLD, Ref(0x40200A));
        Register(resources, "demo_fen", FromCanvas(fen, 24));
        RemoveObject(fen, FALSE);
    }
}

// Returns null when no canvas can be made, so callers test the result before writing on the plate.
CCanvasObject* WidgetDemoRoot::PlateCanvas(int w, int h, double x, double y)
{
    CCanvasObject* canvas = CreateCanvas(w, h, IMAGE_DEFAULT_COLOR_KEY);
    if (!canvas) return nullptr;
    Pixmap plate(w, h);
    FillRoundRect(plate, 0, 0, 0, w, h, 9, Gradient(0xE0B050, 0x9A6A20));
    // The dark face is inset by 1.5 pixels, and the gold shape under it stays visible as the rim.
    FillRoundRect(plate, 0, 1.5, 1.5, w - 1.5, h - 1.5, 8, Gradient(0x2A1A0C, 0x120A04), 0.8);
    // This overwrites the whole surface, so text can be drawn only after PlateCanvas returns. The
    // canvas must have the same w x h layout as the pixmap.
    if (uint32_t* pixels = canvas->GetPixels()) std::memcpy(pixels, plate.argb.data(), plate.argb.size() * 4);
    canvas->MoveTo(x, y);
    canvas->Show();
    canvas->Changed();
    return canvas;
}

void WidgetDemoRoot::MakePlates()
{
    // The score: a plate with its label and the digits over it.
    if (CCanvasObject* plate = PlateCanvas(236, 48, 128, 34)) {
        plate->SetFont(16, 400, "宋体");
        plate->SetColor(CREAM, 1.0);
        plate->DrawText(14, 16, "本局得分");
    }
    // As with the other widgets here, the object goes to AddObject before it is set up and is not
    // deleted by this class; the member only keeps it reachable.
    m_pScore = new CNumberDisplay();
    AddObject(m_pScore);
    m_pScore->CreateDigits("demo_digits", IMAGE_FONT_ALIGN_LEFT | IMAGE_FONT_PROPORTIONAL);
    ImageRefState fen;
    // The digit frames hold no "分", so it is added as a glyph of its own before SetSuffix uses it.
    m_pScore->AddGlyph("分", FindResource(&fen, "demo_fen", 0));
    m_pScore->SetSpacing(1);
    m_pScore->MoveTo(100, 34);
    m_pScore->SetSuffix("分");
    m_pScore->SetValue(12580);
    m_pScore->Show();
    m_pScore->Changed();

    // The player across the table, whose popup menu stands open below the plate.
    if (CCanvasObject* plate = PlateCanvas(150, 48, 320, 34)) {
        plate->SetFont(14, 700, "宋体");
        plate->SetColor(CREAM, 1.0);
        plate->DrawText(14, 8, "玩家  小明");
        plate->SetFont(12, 400, "宋体");
        plate->SetColor(Ref(0xC8E6A0), 1.0);
        plate->DrawText(14, 28, "手牌 8 张   防守");
    }

    m_pStatus = CreateCanvas(190, 24, IMAGE_DEFAULT_COLOR_KEY);
    if (m_pStatus) {
        m_pStatus->MoveTo(105, 462);
        m_pStatus->Show();
        // Drawn directly instead of through the queue, so m_nStatusShown is still 0 after this
        // text.
        ShowStatus("轮到你出牌");
    }
}

void WidgetDemoRoot::MakeButtons()
{
    ImageRefState art;
    FindResource(&art, "demo_button", 0);
    // The slot is the address of a member pointer, which lets one loop fill all three members.
    // Centres 110 apart with 96-pixel buttons leave gaps of 14. The pass button's code 0 has no
    // case in OnEvent and would go to the base class.
    struct ButtonRow {
        CButtonObject** slot;
        const char* caption;
        int x;
        uint32_t code;
    };
    const ButtonRow rows[] = {
        {&m_pPlay, "出牌", PLAY_X, DEMO_PLAY}, {&m_pHint, "提示", HINT_X, DEMO_HINT}, {&m_pPass, "不出", PASS_X, 0}};
    for (const ButtonRow& s : rows) {
        auto* button = new CButtonObject();
        AddObject(button);
        const EventRecord click = MakeEventRecord(GetId(), s.code);
        button->Create(&art, &click, 0, OBJECT_FLAG_PIXEL_HIT);
        button->SetString(BUTTON_SOUND_ENTER, "SndTouchButton");
        button->SetString(BUTTON_SOUND_PRESS, "SndHitButton");
        button->SetHandCursor(1);
        button->MoveTo(s.x, BUTTONS_Y);
        button->SetCaption(s.caption, Ref(0xFFFFFF), 18);
        button->Show();
        button->Changed();
        *s.slot = button;
    }
    // Passing is not allowed while attacking.
    m_pPass->SetActive(FALSE);

    // Comes after the loop because Attach and PlaceNear need m_pHint. Calling FadeIn here brings
    // the tooltip up without waiting for the pointer.
    m_pTooltip = new CTooltip();
    AddObject(m_pTooltip);
    m_pTooltip->Attach(m_pHint, "选出一组可以压过的牌", 120);
    m_pTooltip->PlaceNear(m_pHint);
    m_pTooltip->FadeIn(0.2, 0);

    m_pChangeTable = new CTextItem();
    AddObject(m_pChangeTable);
    const EventRecord change = MakeEventRecord(GetId(), DEMO_CHANGE_TABLE);
    m_pChangeTable->Create("换桌", 80, 28, 16, Ref(0x2E5A8C), Ref(0xC8DCF0), &change);
    m_pChangeTable->SetTextColor(Ref(0xFFFFFF));
    m_pChangeTable->SetHandCursor(1);
    m_pChangeTable->MoveTo(584, 440);
    m_pChangeTable->Show();
    m_pChangeTable->Changed();
}

void WidgetDemoRoot::MakeMenu()
{
    m_pMenu = new CItemList();
    AddObject(m_pMenu);
    m_pMenu->Create(96, 24, 12, Ref(0xF6ECD4));
    const char* entries[] = {"查看资料", "加为好友", "屏蔽发言"};
    for (uint32_t i = 0; i < 3; ++i) {
        // The entries share one code and differ only in the index i, which OnEvent does not read,
        // so each pick gives the same status text.
        const EventRecord pick = MakeEventRecord(GetId(), DEMO_MENU, i, 0);
        m_pMenu->AddItem(entries[i], &pick, INK, 0);
    }
    m_pMenu->MoveTo(320, 100);
    m_pMenu->Show();
    m_pMenu->Changed();
    SetFocusObject(m_pMenu->GetId());
}

void WidgetDemoRoot::MakeSettings()
{
    m_pSettings = new CDialogPanel();
    AddObject(m_pSettings);
    ImageRefState frame;
    FindResource(&frame, "demo_frame", 0);
    m_pSettings->CreateWithColor(&frame, PARCHMENT, CLIENT_W, CLIENT_H);
    m_pSettings->SetCaption("游戏设置");
    m_pSettings->MoveTo(DIALOG_X, DIALOG_Y);
    m_pSettings->Show();
    m_pSettings->Changed();
    // The controls below are added to the root, not to the dialog, so they need view coordinates:
    // the dialog's left and top plus the client offset. MoveTo must therefore come before this.
    RECT client{};
    m_pSettings->GetClientRect(&client);
    const double left = m_pSettings->GetLeft() + client.left, top = m_pSettings->GetTop() + client.top;

    CCanvasObject* canvas = m_pSettings->GetClientCanvas();
    if (canvas) {
        canvas->SetFont(14, 400, "宋体");
        canvas->SetColor(INK, 1.0);
        canvas->DrawText(32, 9, "音效");
        canvas->DrawText(114, 9, "音乐");
        canvas->DrawText(8, 39, "音量");
        canvas->SetColor(Ref(0xB89C68), 1.0);
        canvas->DrawRect(5, 61, 151, 145, FALSE);
        // Set before the first DrawRules call, which takes the top of the text from it.
        m_dRulesTop = 66;
        DrawRules(0);
    }

    ImageRefState box;
    FindResource(&box, "demo_check", 0);
    struct CheckRow {
        CCheckBox** slot;
        int x;
        int state;
        uint32_t on, off;
    };
    // Sound starts checked and music unchecked, so the first click on the music box gives
    // DEMO_MUSIC_ON.
    const CheckRow boxes[] = {{&m_pSound, 18, 1, DEMO_SOUND_ON, DEMO_SOUND_OFF},
                          {&m_pMusic, 100, 0, DEMO_MUSIC_ON, DEMO_MUSIC_OFF}};
    for (const CheckRow& s : boxes) {
        auto* check = new CCheckBox();
        AddObject(check);
        check->Create(&box, s.state);
        const EventRecord on = MakeEventRecord(GetId(), s.on), off = MakeEventRecord(GetId(), s.off);
        check->SetCheckedEvent(&on);
        check->SetUncheckedEvent(&off);
        check->MoveTo(left + s.x, top + 16);
        check->Show();
        check->Changed();
        *s.slot = check;
    }

    m_pVolume = new CSlider();
    AddObject(m_pVolume);
    ImageRefState bar, fill, knob;
    // The results of FindResource are dereferenced at once, here and for the scroll bar, so
    // MakeArt must have registered these names. Bar and fill have separate ImageRefState objects
    // because both are in use in one call.
    m_pVolume->Create(*FindResource(&bar, "demo_bar", 0), *FindResource(&fill, "demo_fill", 0), 0.6);
    m_pVolume->SetThumb(*FindResource(&knob, "demo_knob", 0), GetId());
    m_pVolume->EnableDrag(1);
    m_pVolume->SetTopLayer();
    m_pVolume->MoveTo(left + 108, top + 46);
    m_pVolume->Show();
    m_pVolume->Changed();

    m_pRulesBar = new CScrollBar();
    AddObject(m_pRulesBar);
    m_pRulesBar->Create(GetId(), 14, 84, 1, 0);
    ImageRefState part;
    m_pRulesBar->SetBackImage(*FindResource(&part, "demo_sb_track", 0));
    m_pRulesBar->SetThumbImage(*FindResource(&part, "demo_sb_thumb", 0));
    m_pRulesBar->SetPatternImage(*FindResource(&part, "demo_sb_grip", 0));
    m_pRulesBar->SetUpButton(*FindResource(&part, "demo_sb_up", 0));
    m_pRulesBar->SetDownButton(*FindResource(&part, "demo_sb_down", 0));
    m_pRulesBar->Resize(14, 84);
    m_pRulesBar->SetTopLayer();
    m_pRulesBar->MoveTo(left + 161, top + 103);
    // Four of eight lines fit, so the position runs from 0 to 4.
    m_pRulesBar->SetScrollInfo(0, RULES_LINES_SHOWN, RULES_COUNT, 1);
    m_pRulesBar->Show();
    m_pRulesBar->Changed();
}

void WidgetDemoRoot::DrawRules(int firstLine)
{
    CCanvasObject* canvas = m_pSettings ? m_pSettings->GetClientCanvas() : nullptr;
    if (!canvas) return;
    // The old lines are wiped first, or the new ones would be drawn over them.
    canvas->SetBackColor(IMAGE_DEFAULT_COLOR_KEY);
    canvas->ClearRect(6, 62, 151, 145);
    canvas->SetFont(12, 400, "宋体");
    canvas->SetColor(INK, 1.0);
    // Stops after four lines or at the end of the list: firstLine 6 would draw two. Only the upper
    // end is checked, so firstLine must not be negative. With the top at 66 the lines start at 66,
    // 85, 104 and 123.
    for (int i = 0; i < RULES_LINES_SHOWN && firstLine + i < RULES_COUNT; ++i)
        canvas->DrawText(10, static_cast<int32_t>(m_dRulesTop) + 19 * i, RULES[firstLine + i]);
    canvas->Changed();
}

void WidgetDemoRoot::ShowStatus(const char* text)
{
    if (!m_pStatus) return;
    // After the old text is cleared, a dark copy goes one pixel right and down, then the light one
    // over it; this order makes the dark copy a shadow.
    m_pStatus->Clear();
    m_pStatus->SetFont(14, 700, "宋体");
    m_pStatus->SetColor(Ref(0x1A1008), 1.0);
    m_pStatus->DrawText(1, 5, text);
    m_pStatus->SetColor(Ref(0xFFF2B0), 1.0);
    m_pStatus->DrawText(0, 4, text);
    m_pStatus->Changed();
}

void WidgetDemoRoot::OnCreate()
{
    // The engine's boards in this table's colours: navy with a gold rim and gold answers.
    SetInt(LUMADEX_SETTING_BOARD_BACK, static_cast<int32_t>(Ref(0x1C2E4A)));
    SetInt(LUMADEX_SETTING_BOARD_FRAME, static_cast<int32_t>(Ref(0xE6BE64)));
    SetInt(LUMADEX_SETTING_ANSWER_BACK, static_cast<int32_t>(Ref(0xE8B048)));
    MakeArt();
    ImageRefState felt;
    DrawToBackground(FindResource(&felt, "demo_felt", 0), 0, 0, VIEW_WIDTH, VIEW_HEIGHT, 0.0);

    // Made before the widgets so that their events find it; without a queue OnEvent drops the
    // status texts.
    m_pQueue = new CEventQueueObject();
    AddObject(m_pQueue);
    MakePlates();
    MakeButtons();
    MakeSettings();
    MakeMenu();
    const EventRecord leave = MakeEventRecord(GetId(), DEMO_LEAVE), stay = MakeEventRecord(GetId(), DEMO_STAY);
    ShowMessageBoard("确定离开牌桌吗？\n离开后本局由电脑代打。", &leave, &stay, 30);
}

// The box is placed relative to the dialog's client area, so its position is read from the widget.
// Gives 0 until MakeSettings has made it.
int WidgetDemoRoot::MusicBoxX() const
{
    return m_pMusic ? static_cast<int>(m_pMusic->GetX()) : 0;
}

int WidgetDemoRoot::MusicBoxY() const
{
    return m_pMusic ? static_cast<int>(m_pMusic->GetY()) : 0;
}

uint32_t WidgetDemoRoot::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    // Widgets' events become status lines, handed over one at a time by the event queue.
    auto status = [this](const char* text) {
        // The length is in bytes, not characters, and includes the closing zero, so the
        // DEMO_STATUS case can read the block as a C string.
        if (m_pQueue) m_pQueue->Push(GetId(), DEMO_STATUS, text, static_cast<uint32_t>(std::strlen(text) + 1));
    };
    // The play, hint and music counters rise when the event arrives, m_nStatusShown only once a
    // text has been drawn. To wait for the status line, watch the latter.
    switch (record->code) {
    case DEMO_PLAY:
        ++m_nPlays;
        status("已出牌：一对 K");
        return 0;
    case DEMO_HINT:
        ++m_nHints;
        status("提示：可以出一对 K");
        return 0;
    case DEMO_SOUND_ON:
    case DEMO_SOUND_OFF:
        status(record->code == DEMO_SOUND_ON ? "音效已打开" : "音效已关闭");
        return 0;
    case DEMO_MUSIC_ON:
        ++m_nMusicOn;
        status("音乐已打开");
        return 0;
    case DEMO_MUSIC_OFF:
        ++m_nMusicOff;
        status("音乐已关闭");
        return 0;
    case DEMO_MENU:
        status("已选择菜单");
        return 0;
    case DEMO_CHANGE_TABLE:
        status("正在换桌……");
        return 0;
    case DEMO_LEAVE:
    case DEMO_STAY:
        status(record->code == DEMO_LEAVE ? "已离开牌桌" : "继续游戏");
        return 0;
    case LUMADEX_EVENT_SLIDER_RELEASE:
        status("音量已调整");
        return 0;
    case LUMADEX_EVENT_SCROLL_POS:
        // Adding 0.5 rounds to the nearest line: position 2.6 puts RULES[3] at the top.
        if (const auto* where = FromEventParam<const ScrollState>(record->param1))
            DrawRules(static_cast<int>(where->position + 0.5));
        return 0;
    case LUMADEX_EVENT_SCROLL_STEP_UP:
    case LUMADEX_EVENT_SCROLL_STEP_DOWN: {
        // The new position is held between 0 and total - page = 8 - 4 = 4: a step down at 4 gives
        // min(4, 5) = 4, a step up at 0 gives max(0, -1) = 0. Bar and text are updated together to
        // stay in agreement.
        const ScrollState now = m_pRulesBar->GetScrollState();
        const double step = record->code == LUMADEX_EVENT_SCROLL_STEP_UP ? -1 : 1;
        const double position = std::max(0.0, std::min(now.total - now.page, now.position + step));
        m_pRulesBar->SetScrollInfo(position, now.page, now.total, 1);
        DrawRules(static_cast<int>(position));
        return 0;
    }
    case DEMO_STATUS:
        // The text lies in the event's block, so it is drawn before the block is freed. Release
        // then lets the queue hand over the next text; without it the waiting ones would be held
        // back.
        ShowStatus(FromEventParam<const char>(record->param1));
        ++m_nStatusShown;
        FreeEventBlock(record->param1);
        if (m_pQueue) m_pQueue->Release();
        return 0;
    default:
        return CRectPanelObject::OnEvent(record);
    }
}

void SaveScreenPpm(const GdiSurface& screen, int x0, int y0, int w, int h, const char* path)
{
    screenppm::Save(screen, x0, y0, w, h, path);
}

} // namespace widgetdemo
