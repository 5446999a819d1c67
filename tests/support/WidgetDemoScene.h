#pragma once
// A small card-table scene with one of each engine widget, drawn from generated images and the engine's own
// text: action buttons (one disabled) with a tooltip, a score in image digits, a player plate with its popup
// menu, a framed settings dialog with check boxes, a volume slider and a scrolled rules text, a "换桌" text
// item, the engine's message board with OK, Cancel and a countdown, and a status line fed through an event
// queue object. Tests of a real display click it and read the screen.

#include <cstdint>

#include "engine/host/LumadexWnd.h"
#include "engine/host/RectPanelObject.h"
#include "platform/window/GdiSurface.h"

class CButtonObject;
class CCanvasObject;
class CCheckBox;
class CDialogPanel;
class CEventQueueObject;
class CItemList;
class CNumberDisplay;
class CScrollBar;
class CSlider;
class CTextItem;
class CTooltip;

namespace widgetdemo {

constexpr int VIEW_WIDTH = 640;
constexpr int VIEW_HEIGHT = 480;

// Button and check-box images, and where the scene puts them (centres, view pixels).
constexpr int BUTTON_WIDTH = 96, BUTTON_HEIGHT = 36;
constexpr int PLAY_X = 200, HINT_X = 310, PASS_X = 420, BUTTONS_Y = 430;
constexpr int CHECK_SIZE = 20;

// What the widgets send the scene.
constexpr uint32_t DEMO_PLAY = 80000146;
constexpr uint32_t DEMO_HINT = 80000147;
constexpr uint32_t DEMO_SOUND_ON = 80000150;
constexpr uint32_t DEMO_SOUND_OFF = 80000151;
constexpr uint32_t DEMO_MUSIC_ON = 80000152;
constexpr uint32_t DEMO_MUSIC_OFF = 80000153;
constexpr uint32_t DEMO_MENU = 80000160;
constexpr uint32_t DEMO_CHANGE_TABLE = 80000161;
constexpr uint32_t DEMO_LEAVE = 80000162;
constexpr uint32_t DEMO_STAY = 80000163;
constexpr uint32_t DEMO_STATUS = 80000170; // through the event queue: param1 the status text, param2 its length

// The colour (0x00RRGGBB) of a button image pixel in a frame, and of a check-box pixel in a frame.
uint32_t ButtonPixel(uint32_t frame, int x, int y);
uint32_t CheckPixel(uint32_t frame, int x, int y);
// Colours within 2 of each other in every channel: an opaque sprite drawn over an opaque screen may come out a
// shade darker than its image.
bool SameColour(uint32_t a, uint32_t b);

class WidgetDemoRoot : public CRectPanelObject {
public:
    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    // The music check box's centre, in view pixels.
    int MusicBoxX() const;
    int MusicBoxY() const;

    CButtonObject* m_pPlay = nullptr;
    CButtonObject* m_pHint = nullptr;
    CButtonObject* m_pPass = nullptr;
    CTooltip* m_pTooltip = nullptr;
    CNumberDisplay* m_pScore = nullptr;
    CItemList* m_pMenu = nullptr;
    CDialogPanel* m_pSettings = nullptr;
    CCheckBox* m_pSound = nullptr;
    CCheckBox* m_pMusic = nullptr;
    CSlider* m_pVolume = nullptr;
    CScrollBar* m_pRulesBar = nullptr;
    CTextItem* m_pChangeTable = nullptr;
    CEventQueueObject* m_pQueue = nullptr;
    CCanvasObject* m_pStatus = nullptr;

    int m_nPlays = 0;
    int m_nHints = 0;
    int m_nMusicOn = 0;
    int m_nMusicOff = 0;
    int m_nStatusShown = 0;

private:
    void MakeArt();
    void MakePlates();
    void MakeButtons();
    void MakeSettings();
    void MakeMenu();
    void ShowStatus(const char* text);
    void DrawRules(int firstLine);
    CCanvasObject* PlateCanvas(int w, int h, double x, double y);

    double m_dRulesTop = 0;
};

// Writes the w x h pixels from (x, y) of a screen as a binary PPM file (for looking at the scene).
void SaveScreenPpm(const GdiSurface& screen, int x, int y, int w, int h, const char* path);

} // namespace widgetdemo
