#pragma once
// The game's table for fuzz targets that feed the client what the hall or the server sends. One headless engine
// serves the whole run: the built packs (when the program folder has them) and the fonts are loaded once, the
// pictures decoded once, and it draws into a view of one pixel (nothing reads what it draws). Each input gets a
// fresh application and a fresh scene root "GameFrame" with the system area and the game's own table view, all
// removed from the engine again with the input, so that one input never meets what another left behind: the
// engine holds the same objects before every input. The application and the root are the view tests'
// (tests/game/view/ViewBench.h): the requests they send are only recorded and the boxes they show only kept.
// What the input left in the scene is its result (FuzzResult) when the run asks for one.

#include <ftw.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/FontGlyphSource.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzItems.h"
#include "panels/CChatBoxCtrl.h"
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
        auto* pArea = new CSubSystem(m_pApp.get());
        m_pArea = pArea;
        m_pRoot->AttachSubSystem(pArea);
        const RECT rcArea{WIDTH - AREA_WIDTH - 4, 25, WIDTH - 4, HEIGHT - 4};
        pArea->SetRect(&rcArea); // lays the area out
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
        if (FuzzResultsKept()) FuzzResult() = Describe();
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
    // The scene as the input left it: the objects it holds, the requests, boxes, events and system lines the
    // application was given, the players and the table state it keeps, the cards and the chat.
    std::string Describe()
    {
        std::string out;
        char line[64];
        std::snprintf(line, sizeof(line), "objects %u\n", m_bench.Objects().GetObjectCount());
        out += line;
        const auto hex = [&out](const void* p, size_t n) {
            static const char DIGITS[] = "0123456789abcdef";
            for (size_t i = 0; i < n; ++i) {
                const uint8_t b = static_cast<const uint8_t*>(p)[i];
                out += DIGITS[b >> 4];
                out += DIGITS[b & 15];
            }
            out += '\n';
        };
        for (const viewbench::SentRequest& r : m_pApp->sender.sent) {
            std::snprintf(line, sizeof(line), "request %lu %d ", static_cast<unsigned long>(r.dwId), r.bWait);
            out += line;
            hex(r.body.data(), r.body.size());
        }
        for (const viewbench::Box& box : m_pRoot->boxes)
            out += "box " + box.text + '\n';
        for (const EventRecord& e : m_pRoot->events) {
            std::snprintf(line, sizeof(line), "event %lu\n", static_cast<unsigned long>(e.code));
            out += line;
        }
        for (const std::string& text : m_pApp->lines)
            out += "line " + text + '\n';
        for (int nChair = 0; nChair < SESSION_CHAIRS; ++nChair) {
            out += "chair ";
            hex(m_pApp->Session().ChairSlot(nChair), sizeof(PlayerRecord));
        }
        out += "table ";
        hex(m_pApp->GetTableState(), sizeof(VeskTableState));
        out += "cards";
        for (int i = 0; i < GAME_CARDS; ++i)
            out += ' ' + std::to_string(m_pView->Sprite(i) ? m_pView->Sprite(i)->m_nCardId : -2);
        out += '\n';
        if (CChatBoxCtrl* pChat = m_pArea->GetChatCtrl()) AppendItems(out, *pChat);
        return out;
    }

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
            // The engine stays for the run; its program folder, with the run's log, goes at the end.
            static std::string s_folder = bench->Engine().Folder().Path();
            std::atexit([] { nftw(s_folder.c_str(), enginebench::RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); });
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
