#pragma once
// The game's table for fuzz targets that feed the client what the hall or the server sends: one headless engine for
// the whole run (the built packs loaded once, when the program folder has them), and for each input a fresh
// application, scene root "GameFrame" with the system area and the game's own table view, gone again with the
// input. The application,
// root and view are the view tests' (tests/game/view/ViewBench.h), so the requests they send are only recorded and
// the boxes they show only kept.

#include <cstdint>
#include <memory>

#include "game/view/GameTableView.h"
#include "panels/CSubSystem.h"
#include "panels/PanelEvents.h"
#include "platform/base/Time.h"
#include "tests/game/view/ViewBench.h"

class FuzzTable {
public:
    static constexpr int32_t WIDTH = 1024;
    static constexpr int32_t HEIGHT = 768;
    static constexpr int32_t AREA_WIDTH = 282;

    // prepare sets up the application before the root and the view are made.
    template <typename Prepare> explicit FuzzTable(Prepare prepare)
    {
        widgetbench::WidgetBench& b = Engine();
        m_pApp = std::make_unique<viewbench::TestApp>();
        prepare(*m_pApp);
        m_pRoot = new Root();
        m_pApp->pRoot = m_pRoot;
        b.Objects().AddObject(m_pRoot, nullptr);
        auto* pArea = new CSubSystem();
        m_pRoot->AttachSubSystem(pArea);
        const RECT rcArea{WIDTH - AREA_WIDTH - 4, 25, WIDTH - 4, HEIGHT - 4};
        pArea->SetRect(&rcArea);
        pArea->OnViewResized();
        m_pView = new CGameTableView();
        m_pRoot->AttachTableView(m_pView);
        const RECT rc{0, 0, WIDTH, HEIGHT};
        m_pView->SetRect(&rc);
        b.Deliver();
    }
    // The root goes with the view and everything they made; then the application.
    ~FuzzTable()
    {
        widgetbench::WidgetBench& b = Engine();
        b.Objects().DestroyObject(m_pRoot->GetId());
        b.Deliver();
        m_pApp.reset();
    }
    FuzzTable(const FuzzTable&) = delete;
    FuzzTable& operator=(const FuzzTable&) = delete;

    viewbench::TestApp& App() { return *m_pApp; }
    CGameTableView* View() { return m_pView; }
    void Step(int64_t ms) { Engine().Step(ms); }

    // Every card sprite holds no card or one of the deck's.
    bool SpritesHoldCards()
    {
        for (int i = 0; i < GAME_CARDS; ++i) {
            const CCardSprite* p = m_pView->Sprite(i);
            if (!p || p->m_nCardId < -1 || p->m_nCardId >= GAME_CARDS) return false;
        }
        return true;
    }

private:
    // The view tests' root without their packs: the engine has them once for the run.
    class Root : public viewbench::RecordingRoot {
    public:
        void OnCreate() override
        {
            SetName("GameFrame");
            FillBackground(0x2E5A1E);
        }
    };

    static widgetbench::WidgetBench& Engine()
    {
        static widgetbench::WidgetBench bench(WIDTH, HEIGHT);
        static const bool ready = [] {
            // The avatars of the built program folder; sleeps of the code under test pass at once.
            setenv("VESK_PLATFORM_DIR", (builtassets::ProgramFolder() + "/platform").c_str(), 1);
            builtassets::LoadBuiltPacks(&bench.Resources());
            // The system area's measures, as the scene root sets them from the skin.
            GameCore& core = bench.Core();
            core.SetInt(LUMADEX_SETTING_FONT_HEIGHT, 12);
            core.SetInt(SETTING_TAB_HEIGHT, 28);
            core.SetInt(SETTING_HEADER_HEIGHT, 22);
            core.SetInt(SETTING_ROW_HEIGHT, 26);
            core.SetInt(SETTING_SCROLL_STEP, 70);
            ImageRefState back;
            bench.Root()->FindResource(&back, "ScrollBar_HorzBack", 0);
            core.SetInt(SETTING_HSCROLL_HEIGHT, back.height);
            SYSTEMTIME st{};
            st.wYear = 2026;
            st.wMonth = 12;
            st.wDay = 18;
            platform::SetTestClock(1000, st, true);
            return true;
        }();
        (void)ready;
        return bench;
    }

    std::unique_ptr<viewbench::TestApp> m_pApp;
    Root* m_pRoot = nullptr;
    CGameTableView* m_pView = nullptr;
};
