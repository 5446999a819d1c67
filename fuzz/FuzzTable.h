#pragma once
// The game's table for fuzz targets that feed the client what the hall or the server sends. One headless engine
// serves the whole run: the built packs (when the program folder has them) and the fonts are loaded once, the
// pictures decoded once, and it draws into a view of one pixel (nothing reads what it draws). Each input gets a
// fresh application and a fresh scene root "GameFrame" with the system area and the game's own table view, all
// removed from the engine again with the input, so that one input never meets what another left behind: the
// engine holds the same objects before every input. The application and the root are the view tests'
// (tests/game/view/ViewBench.h): the requests they send are only recorded and the boxes they show only kept.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/text/FontGlyphSource.h"
#include "fuzz/FuzzInput.h"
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
    template <typename Prepare> explicit FuzzTable(Prepare prepare) : m_bench(Bench())
    {
        m_objectsBefore = m_bench.Objects().GetObjectIds();
        // The system area's measures stay the panels' own, as in the program.
        m_pApp = std::make_unique<viewbench::TestApp>();
        prepare(*m_pApp);
        m_pRoot = new Root();
        m_pApp->pRoot = m_pRoot;
        m_bench.Objects().AddObject(m_pRoot, nullptr);
        auto* pArea = new CSubSystem();
        m_pArea = pArea;
        m_pRoot->AttachSubSystem(pArea);
        const RECT rcArea{WIDTH - AREA_WIDTH - 4, 25, WIDTH - 4, HEIGHT - 4};
        pArea->SetRect(&rcArea);
        pArea->OnViewResized();
        m_pView = new CGameTableView();
        m_pRoot->AttachTableView(m_pView);
        const RECT rc{0, 0, WIDTH, HEIGHT};
        m_pView->SetRect(&rc);
        Step(20);
    }
    // The scene goes from the engine first, with everything it made (the root holds most of its objects without
    // being their parent, as the program's engine takes them all down at its end), then the application.
    ~FuzzTable()
    {
        ObjectModule& objects = m_bench.Objects();
        const std::vector<uint32_t> ids = objects.GetObjectIds();
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (!std::binary_search(m_objectsBefore.begin(), m_objectsBefore.end(), *it) && objects.FindById(*it))
                objects.DestroyObject(*it);
        Step(20);
        m_pApp.reset();
        Step(20);
        FUZZ_CHECK(objects.GetObjectIds() == m_objectsBefore);
    }
    FuzzTable(const FuzzTable&) = delete;
    FuzzTable& operator=(const FuzzTable&) = delete;

    viewbench::TestApp& App() { return *m_pApp; }
    CGameTableView* View() { return m_pView; }
    // Time passes in ticks of up to 100 ms: what the view queued and animates is carried out, with few frames.
    void Step(int64_t ms)
    {
        enginebench::EngineBench& engine = m_bench.Engine();
        for (int64_t done = 0; done < ms; done += 100)
            engine.TickAt(engine.Clock().GetMilliseconds() + std::min<int64_t>(100, ms - done));
    }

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
    // The engine of the run, with the packs, the fonts and the clock.
    static widgetbench::WidgetBench& Bench()
    {
        static widgetbench::WidgetBench* s_pBench = [] {
            // The avatars of the built program folder; sleeps of the code under test pass at once.
            setenv("VESK_PLATFORM_DIR", (builtassets::ProgramFolder() + "/platform").c_str(), 1);
            SYSTEMTIME st{};
            st.wYear = 2026;
            st.wMonth = 12;
            st.wDay = 18;
            platform::SetTestClock(1000, st, true);
            auto* bench = new widgetbench::WidgetBench(WIDTH, HEIGHT);
            bench->Objects().GetTextRenderer()->SetGlyphSource(std::make_unique<SharedFonts>());
            builtassets::LoadBuiltPacks(&bench->Resources());
            bench->Paint().SetViewSize(1, 1);
            return bench;
        }();
        return *s_pBench;
    }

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

    widgetbench::WidgetBench& m_bench;
    std::vector<uint32_t> m_objectsBefore; // in id order
    std::unique_ptr<viewbench::TestApp> m_pApp;
    Root* m_pRoot = nullptr;
    CSubSystem* m_pArea = nullptr;
    CGameTableView* m_pView = nullptr;
};
