#pragma once
// The game's table for fuzz targets that feed the client what the hall or the server sends: for each input a
// headless engine with the built packs (when the program folder has them), a fresh application, the scene root
// "GameFrame" with the system area and the game's own table view, all gone again with the input, so that one input
// never meets what another left behind. The fonts alone are loaded once for the run. The application and the root
// are the view tests' (tests/game/view/ViewBench.h): the requests they send are only recorded and the boxes they
// show only kept.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/text/FontGlyphSource.h"
#include "game/view/GameTableView.h"
#include "panels/CSubSystem.h"
#include "platform/base/Time.h"
#include "tests/game/view/ViewBench.h"

class FuzzTable {
public:
    static constexpr int32_t WIDTH = 1024;
    static constexpr int32_t HEIGHT = 768;
    static constexpr int32_t AREA_WIDTH = 282;

    // prepare sets up the application before the root and the view are made.
    template <typename Prepare> explicit FuzzTable(Prepare prepare) : m_bench(WIDTH, HEIGHT)
    {
        static const bool ready = [] {
            // The avatars of the built program folder; sleeps of the code under test pass at once.
            setenv("VESK_PLATFORM_DIR", (builtassets::ProgramFolder() + "/platform").c_str(), 1);
            SYSTEMTIME st{};
            st.wYear = 2026;
            st.wMonth = 12;
            st.wDay = 18;
            platform::SetTestClock(1000, st, true);
            return true;
        }();
        (void)ready;
        m_bench.Objects().GetTextRenderer()->SetGlyphSource(std::make_unique<SharedFonts>());
        builtassets::LoadBuiltPacks(&m_bench.Resources());
        // The system area's measures stay the panels' own, as in the program.
        m_pApp = std::make_unique<viewbench::TestApp>();
        prepare(*m_pApp);
        m_pRoot = new Root();
        m_pApp->pRoot = m_pRoot;
        m_bench.Objects().AddObject(m_pRoot, nullptr);
        auto* pArea = new CSubSystem();
        m_pRoot->AttachSubSystem(pArea);
        const RECT rcArea{WIDTH - AREA_WIDTH - 4, 25, WIDTH - 4, HEIGHT - 4};
        pArea->SetRect(&rcArea);
        pArea->OnViewResized();
        m_pView = new CGameTableView();
        m_pRoot->AttachTableView(m_pView);
        const RECT rc{0, 0, WIDTH, HEIGHT};
        m_pView->SetRect(&rc);
        m_bench.Deliver();
    }
    // The engine goes first, as the program's window takes it down; then the application.
    ~FuzzTable() { m_bench.Core().UnloadAll(); }
    FuzzTable(const FuzzTable&) = delete;
    FuzzTable& operator=(const FuzzTable&) = delete;

    viewbench::TestApp& App() { return *m_pApp; }
    CGameTableView* View() { return m_pView; }
    void Step(int64_t ms) { m_bench.Step(ms); }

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
    // The view tests' root without their packs: the table has them already.
    class Root : public viewbench::RecordingRoot {
    public:
        void OnCreate() override
        {
            SetName("GameFrame");
            FillBackground(0x2E5A1E);
        }
    };

    // The system's fonts, found and opened once for the run; every engine draws with them.
    class SharedFonts : public GlyphSource {
    public:
        void RenderGlyph(const GlyphFont& font, const char* character, int length, uint8_t* cell, int cellWidth,
                         int cellHeight) override
        {
            static const std::unique_ptr<FontGlyphSource> fonts = FontGlyphSource::Create();
            if (fonts) fonts->RenderGlyph(font, character, length, cell, cellWidth, cellHeight);
        }
    };

    widgetbench::WidgetBench m_bench;
    std::unique_ptr<viewbench::TestApp> m_pApp;
    Root* m_pRoot = nullptr;
    CGameTableView* m_pView = nullptr;
};
