/*
 * Builds the settings board from a static table of rows, each tying a caption, a GameSettings
 * field, a caption event and a check box member together. Creating, looking up, cancelling and
 * applying read that same table through Rows, so a setting's box, caption and stored field stay
 * matched. Captions and buttons send their events to the board's own id. A caption event only
 * toggles its box, and the settings stay unchanged until OK copies the boxes into them and sends
 * an event to the view.
 */
#include "game/view/GameSetBoard.h"

#include "app/CardGameApp.h"
#include "app/GameSettings.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/GeometryBlock.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CCheckBox.h"
#include "game/view/CardTableView.h"
#include "game/view/GameViewBase.h"
#include "game/view/TierAccess.h"

// The two member pointers let one loop reach both the stored field and the box of a setting. A new
// setting needs a row here, a box member, and room in m_pCaptions, which holds six.
struct CGameSetBoard::Row {
    const char* pszCaption;
    int GameSettings::*pField;
    uint32_t nEvent;
    CCheckBox* CGameSetBoard::*pBox;
    // The stored value says "muted" where the caption says "on".
    bool bInverted;
};

namespace {

constexpr char BODY_IMAGE[] = "bit_gamesetboard";
constexpr char BOX_IMAGE[] = "复选框";
constexpr COLORREF KEY = 0xFF00FF;
constexpr int CAPTION_WIDTH = 170;
constexpr int ROW_STEP = 22;

} // namespace

CGameSetBoard::CGameSetBoard(int bSixRows, CGameApp* pApp) : m_bSixRows(bSixRows), m_pApp(pApp) {}

int CGameSetBoard::Rows(const Row** ppRows)
{
    // Both tables are built on the first call. The short one copies entries of the long one by
    // index, so moving or inserting a row in the long table means checking these indexes: 4, the
    // dialect, is the one skipped.
    static const Row six[] = {
        {"打开背景音乐", &GameSettings::nMusic, EVT_GAMESET_MUSIC, &CGameSetBoard::m_pMusic, false},
        {"打开游戏音效", &GameSettings::nSoundEffect, EVT_GAMESET_SOUND, &CGameSetBoard::m_pSoundEffect, true},
        {"屏蔽放弃敲桌声", &GameSettings::nRejectPassSound, EVT_GAMESET_PASS_SOUND, &CGameSetBoard::m_pPassSound, false},
        {"屏蔽新一轮战鼓声", &GameSettings::nRejectStartSound, EVT_GAMESET_START_SOUND, &CGameSetBoard::m_pStartSound,
         false},
        {"取消方言", &GameSettings::nRejectDialect, EVT_GAMESET_DIALECT, &CGameSetBoard::m_pDialect, false},
        {"不接受看牌请求", &GameSettings::nRejectKanPaiAsk, EVT_GAMESET_KANPAI, &CGameSetBoard::m_pKanPai, false},
    };
    // Without voices the dialect row is left out and the look-request row moves up.
    static const Row five[] = {six[0], six[1], six[2], six[3], six[5]};
    *ppRows = m_bSixRows ? six : five;
    // The counts are written by hand and must match the lengths of the two tables, since callers
    // index up to them.
    return m_bSixRows ? 6 : 5;
}

GameSettings* CGameSetBoard::Settings()
{
    auto* pApp = GetCardApp(m_pApp);
    return pApp ? pApp->GetGameSettingsRecord() : nullptr;
}

// Null comes back only for a missing settings record. ApplySettings dereferences the result
// directly, relying on its own test of the record.
int* CGameSetBoard::Field(GameSettings* pSettings, const Row& row)
{
    return pSettings ? &(pSettings->*row.pField) : nullptr;
}

// A box is checked when the stored flag and the inversion differ. With nSoundEffect at 1, bSet and
// bInverted are both true and the box is clear; at 0 it is checked. Without a settings record
// every flag counts as 0, so just the inverted row shows a check.
int CGameSetBoard::BoxState(GameSettings* pSettings, const Row& row)
{
    const int* pValue = Field(pSettings, row);
    const bool bSet = pValue && *pValue != 0;
    return bSet != row.bInverted ? 1 : 0;
}

void CGameSetBoard::OnCreate()
{
    ImageRefState state;
    CPictureObject* pBody = CreatePicture(FindResource(&state, BODY_IMAGE, 0));
    // Without the body picture nothing else is built. The box and caption members stay null, which
    // is why cancel and ApplySettings test each box.
    if (!pBody) return;
    pBody->SetSize(state.width, state.height);
    pBody->SetTopLayer();
    pBody->MakeDraggable(TRUE);
    pBody->Changed();
    SetBody(pBody, LINK_BODY);

    // Kept apart from the other image state, which the button loop below overwrites, while every
    // row here still needs this image and its height.
    ImageRefState box;
    FindResource(&box, BOX_IMAGE, 0);
    const int x = static_cast<int>(pBody->GetLeft() + 40);
    int y = static_cast<int>(pBody->GetTop() + 45);
    GameSettings* pSettings = Settings();
    const Row* pRows = nullptr;
    const int nRows = Rows(&pRows);
    for (int i = 0; i < nRows; ++i) {
        const Row& row = pRows[i];
        auto* pBox = new CCheckBox();
        AddObject(pBox);
        pBox->Create(&box, BoxState(pSettings, row));
        pBox->MoveTo(x, y);
        pBox->SetDepth(pBody->GetDepth() + 0.01);
        pBox->Changed();
        AddChild(pBox, LINK_BODY);
        this->*row.pBox = pBox;

        CCanvasObject* pCaption = CreateCanvas(CAPTION_WIDTH, box.height, KEY);
        if (pCaption) {
            pCaption->SetSize(CAPTION_WIDTH, box.height);
            pCaption->SetColorKey(KEY);
            pCaption->SetColor(0, 1.0);
            pCaption->SetFont(12, 400, "宋体");
            pCaption->MoveTo(pBody->GetX(), y);
            pCaption->SetDepth(pBody->GetDepth() + 0.01);
            // A click on the caption sends the row's event to this board, where OnEvent finds the
            // box through BoxOf and toggles it.
            pCaption->Bind(LUMADEX_EVENT_LBUTTON_DOWN, GetId(), row.nEvent, 0, 0);
            pCaption->DrawText(15, 4, row.pszCaption);
            pCaption->Changed();
            AddChild(pCaption, LINK_BODY);
            m_pCaptions[i] = pCaption;
        }
        y += ROW_STEP;
    }

    // The rows start 45 below the body's top and step by 22, so the last of six begins at 155 and
    // the last of five at 133; the buttons stand at 187 or 167.
    const int nButtonsY = static_cast<int>(pBody->GetTop()) + (m_bSixRows ? 187 : 167);
    const struct {
        const char* pszImage;
        uint32_t nEvent;
        int dx;
    } buttons[] = {{"btn_gameset_ok", EVT_GAMESET_OK, 84}, {"btn_gameset_cancel", EVT_GAMESET_CANCEL, 176}};
    for (const auto& b : buttons) {
        auto* pButton = new CButtonObject();
        AddObject(pButton);
        const EventRecord click = MakeEventRecord(GetId(), b.nEvent);
        pButton->Create(FindResource(&state, b.pszImage, 0), &click, 0, 4);
        pButton->SetString(BUTTON_SOUND_ENTER, "SndTouchButton");
        pButton->SetString(BUTTON_SOUND_PRESS, "SndHitButton");
        pButton->MoveTo(static_cast<int>(pBody->GetLeft()) + b.dx, nButtonsY);
        pButton->SetDepth(pBody->GetDepth() + 0.1);
        pButton->Changed();
        AddChild(pButton, LINK_BODY);
    }
    // The body gets its final depth last, after the children were given depths relative to it and
    // attached.
    pBody->SetDepth(GAMESET_BOARD_DEPTH);
    pBody->Changed();
}

CCheckBox* CGameSetBoard::BoxOf(uint32_t nCaptionEvent)
{
    const Row* pRows = nullptr;
    const int nRows = Rows(&pRows);
    for (int i = 0; i < nRows; ++i)
        if (pRows[i].nEvent == nCaptionEvent) return this->*pRows[i].pBox;
    return nullptr;
}

CCanvasObject* CGameSetBoard::CaptionOf(uint32_t nCaptionEvent)
{
    const Row* pRows = nullptr;
    const int nRows = Rows(&pRows);
    for (int i = 0; i < nRows; ++i)
        if (pRows[i].nEvent == nCaptionEvent) return m_pCaptions[i];
    return nullptr;
}

uint32_t CGameSetBoard::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    if (record->code == EVT_GAMESET_OK) {
        ApplySettings();
        Hide();
        Changed();
        return 1;
    }
    // Cancel reads the stored values again, so toggles made since the last OK are dropped before
    // the board hides.
    if (record->code == EVT_GAMESET_CANCEL) {
        GameSettings* pSettings = Settings();
        const Row* pRows = nullptr;
        const int nRows = Rows(&pRows);
        for (int i = 0; i < nRows; ++i) {
            CCheckBox* pBox = this->*pRows[i].pBox;
            if (pBox && pSettings) pBox->SetCheck(BoxState(pSettings, pRows[i]));
        }
        Hide();
        Changed();
        return 1;
    }
    if (CCheckBox* pBox = BoxOf(record->code)) {
        pBox->SetCheck(pBox->IsChecked() ? 0 : 1);
        return 1;
    }
    return CPanelObject::OnEvent(record);
}

// Stores the inverse of BoxState: a clear box on the inverted row gives false != true and so
// writes 1, muted. With five rows the dialect field is left as it was.
void CGameSetBoard::ApplySettings()
{
    if (GameSettings* pSettings = Settings()) {
        const Row* pRows = nullptr;
        const int nRows = Rows(&pRows);
        for (int i = 0; i < nRows; ++i)
            if (CCheckBox* pBox = this->*pRows[i].pBox)
                *Field(pSettings, pRows[i]) = (pBox->IsChecked() != 0) != pRows[i].bInverted ? 1 : 0;
    }
    // Called directly after the fields are written, so the view finds the new values when it
    // handles the event.
    if (CEngineObject* pView = FindObjectByName("MainGame")) {
        const EventRecord record = MakeEventRecord(0, EVT_VIEW_SETTINGS_APPLIED);
        pView->OnEvent(&record);
    }
}
