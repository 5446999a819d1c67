#pragma once
// The table's settings board: one check box with its caption per setting (music, sound effects, the pass and
// start sounds, the dialect voices in rooms with voices, look requests). OK stores the boxes into the
// application's settings and tells the view "MainGame" to apply them at once; cancel puts the boxes back to the
// settings. The settings reach the ini file at the application's exit. "SoundEffect" is stored as the program
// reads it, 1 for muted effects, so its box "打开游戏音效" shows the opposite. UI thread.

#include <cstdint>

#include "engine/host/PanelObject.h"

class CGameApp;
class CCanvasObject;
class CCheckBox;
struct GameSettings;

constexpr uint32_t EVT_GAMESET_OK = 19840378;
constexpr uint32_t EVT_GAMESET_CANCEL = 19840379;
constexpr uint32_t EVT_GAMESET_SOUND = 80000097;
constexpr uint32_t EVT_GAMESET_MUSIC = 80000098;
constexpr uint32_t EVT_GAMESET_PASS_SOUND = 80000099;
constexpr uint32_t EVT_GAMESET_KANPAI = 80000100;
constexpr uint32_t EVT_GAMESET_START_SOUND = 80000101;
constexpr uint32_t EVT_GAMESET_DIALECT = 80000102;
constexpr double GAMESET_BOARD_DEPTH = 80000.0;

class CGameSetBoard : public CPanelObject {
public:
    // pApp: the application whose stored settings the board shows and changes.
    CGameSetBoard(int bSixRows, CGameApp* pApp);
    ~CGameSetBoard() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;
    virtual void ApplySettings();

    // The box of a caption event's row; null for a row the layout does not have.
    CCheckBox* BoxOf(uint32_t nCaptionEvent);
    CCanvasObject* CaptionOf(uint32_t nCaptionEvent);
    int IsSixRows() const { return m_bSixRows; }

private:
    struct Row;
    // The rows of the layout, top to bottom.
    int Rows(const Row** ppRows);
    GameSettings* Settings();
    static int* Field(GameSettings* pSettings, const Row& row);
    static int BoxState(GameSettings* pSettings, const Row& row);

    CCheckBox* m_pSoundEffect = nullptr;
    CCheckBox* m_pMusic = nullptr;
    CCheckBox* m_pPassSound = nullptr;
    CCheckBox* m_pKanPai = nullptr;
    CCheckBox* m_pStartSound = nullptr;
    CCheckBox* m_pDialect = nullptr;
    int m_bSixRows = 0;
    CCanvasObject* m_pCaptions[6] = {};
    CGameApp* const m_pApp;
};
