#pragma once
// The game's table for fuzz targets that feed the client what the hall or the server sends. One headless engine
// serves the whole run: the built packs (when the program folder has them) and the fonts are loaded once, the
// pictures decoded once, and it draws into a view of one pixel with canvases that keep no pixels (nothing reads
// what it draws). The scene on it is made once too: the scene root "GameFrame" with the system area and the game's
// own table view, over an application that starts afresh in the same place for each input and is set up by it,
// the area and the view laid out for it again (the system area is made for the kind of room: the inputs of each
// kind have an engine and a scene of their own). After each input the view takes the table down as after a game,
// the players leave the boards, the chat is cleared, the boxes and boards the input opened go and the number
// displays show what they showed as made, so that one input never meets what another left behind: the tests' run
// checks that every input of a set-up starts from the same scene (Picture), gives the same result the second time
// and that a second round of the inputs leaves no more objects than the first. The application and the root are
// the view tests' (tests/game/view/ViewBench.h): the requests they send are only recorded and the boxes they show
// only kept. What the input left in the scene is its result (FuzzResult) when the run asks for one.

#include <ftw.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "engine/text/FontGlyphSource.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzItems.h"
#include "app/PlayerDetailBoard.h"
#include "panels/CChatBoxCtrl.h"
#include "game/view/GameTableView.h"
#include "panels/CSubSystem.h"
#include "panels/PanelEvents.h"
#include "panels/boxes/CSystemInfoBox.h"
#include "platform/base/Time.h"
#include "tests/game/view/ViewBench.h"

class FuzzTable {
public:
    static constexpr int32_t WIDTH = 1024;
    static constexpr int32_t HEIGHT = 768;
    static constexpr int32_t AREA_WIDTH = 282;

    // prepare sets up the application, which is then as the program starts it; the scene is laid out for it anew.
    // The system area is made for the kind of room (Kind): an input of another kind than the last one's goes to a
    // scene of its own.
    template <typename Prepare> explicit FuzzTable(Prepare prepare) : m_pScene(&Scene::Get(s_nLastKind))
    {
        m_pScene->Renew();
        m_pScene->bAppFresh = false;
        prepare(App());
        if (const int nKind = Kind(App()); nKind != m_pScene->nKind) {
            s_nLastKind = nKind;
            m_pScene = &Scene::Get(nKind);
            m_pScene->Renew();
            m_pScene->bAppFresh = false;
            prepare(App());
        }
        // Laid out again only for a set-up of its own: the same one gives the same places and sizes.
        if (!m_pScene->LaidOutForSetUp()) {
            m_pScene->LayOutForSetUp();
            m_pScene->laidOutFor = m_pScene->SetUpKey();
            // Laid out, the chat shows its selection canvas again, which its clearing hides: the input starts
            // with the chat as the reset leaves it, whether the scene was laid out for it or not.
            m_pScene->pArea->ClearChat();
        }
        Step(20);
        if (FuzzResultsKept()) m_pScene->CheckStart();
    }
    // What the input left goes: the view stops its steps and takes the table down as after a game, the chat is
    // cleared, the boxes go, and the application starts afresh.
    ~FuzzTable()
    {
        if (FuzzResultsKept()) FuzzResult() = Describe();
        m_pScene->Reset();
        FuzzObjectCount() = m_pScene->bench.Objects().GetObjectCount();
    }
    FuzzTable(const FuzzTable&) = delete;
    FuzzTable& operator=(const FuzzTable&) = delete;

    viewbench::TestApp& App() { return *m_pScene->pApp; }
    CGameTableView* View() { return m_pScene->pView; }
    // Time passes in ticks of up to 100 ms: what the view queued and animates is carried out, with few frames.
    void Step(int64_t ms) { m_pScene->Step(ms); }

    // Every card sprite holds no card or one of the deck's. The check runs after every message and tells nothing of
    // how far an input got into the client: libFuzzer's hooks stay out of it (they were most of its time).
    FUZZ_UNTRACED bool SpritesHoldCards()
    {
        for (const CCardSprite* p : m_pScene->sprites)
            if (!p || p->m_nCardId < -1 || p->m_nCardId >= GAME_CARDS) return false;
        return true;
    }

private:
    // What the system area is made for: a tournament has the match list and no advert bar or player list, a silver
    // room more columns in the list and its own tab, and where the player may move silver the safe box's button.
    static constexpr int KIND_TOURNAMENT = 1, KIND_SILVER = 2, KIND_MOVE_SILVER = 4, KINDS = 8;
    static int Kind(viewbench::TestApp& app)
    {
        const CGameSession& session = app.Session();
        return (app.IsMatch() ? KIND_TOURNAMENT : 0) | (session.IsSilverRoom() ? KIND_SILVER : 0) |
               (session.CanMoveSilver() ? KIND_MOVE_SILVER : 0);
    }

    // The scene as the input left it: the requests, boxes, events and system lines the
    // application was given, the players and the table state it keeps, the cards and the chat.
    std::string Describe()
    {
        std::string out;
        char line[64];
        const auto hex = [&out](const void* p, size_t n) {
            static const char DIGITS[] = "0123456789abcdef";
            for (size_t i = 0; i < n; ++i) {
                const uint8_t b = static_cast<const uint8_t*>(p)[i];
                out += DIGITS[b >> 4];
                out += DIGITS[b & 15];
            }
            out += '\n';
        };
        for (const viewbench::SentRequest& r : App().sender.sent) {
            std::snprintf(line, sizeof(line), "request %lu %d ", static_cast<unsigned long>(r.dwId), r.bWait);
            out += line;
            hex(r.body.data(), r.body.size());
        }
        for (const viewbench::Box& box : m_pScene->pRoot->boxes)
            out += "box " + box.text + '\n';
        for (const EventRecord& e : m_pScene->pRoot->events) {
            std::snprintf(line, sizeof(line), "event %lu\n", static_cast<unsigned long>(e.code));
            out += line;
        }
        for (const std::string& text : App().lines)
            out += "line " + text + '\n';
        for (int nChair = 0; nChair < SESSION_CHAIRS; ++nChair) {
            out += "chair ";
            hex(App().Session().ChairSlot(nChair), sizeof(PlayerRecord));
        }
        out += "table ";
        hex(App().GetTableState(), sizeof(VeskTableState));
        out += "cards";
        for (int i = 0; i < GAME_CARDS; ++i)
            out += ' ' + std::to_string(View()->Sprite(i) ? View()->Sprite(i)->m_nCardId : -2);
        out += '\n';
        if (CChatBoxCtrl* pChat = m_pScene->pArea->GetChatCtrl()) AppendItems(out, *pChat);
        return out;
    }

    // The view tests' root without their packs: the table has them already.
    class Root : public viewbench::RecordingRoot {
    public:
        void OnCreate() override
        {
            SetName("GameFrame");
            FillBackground(0x2E5A1E);
        }
        // The boxes an input opened (a notice, another player's exit or look-on request, the reason asked for) go
        // unanswered, as the frame's end takes them; nothing but the root's reason box is kept by anyone. Only the
        // objects made after the scene (past its last id) are looked at.
        void CloseBoxes(ObjectModule& objects, uint32_t nLastMadeId)
        {
            const std::vector<uint32_t> ids = objects.GetObjectIds(nLastMadeId);
            for (auto it = ids.rbegin(); it != ids.rend(); ++it)
                if (dynamic_cast<CSystemInfoBox*>(objects.FindById(*it))) objects.DestroyObject(*it);
            m_pReasonBox = nullptr;
            // The player details close, and the system board and the quit board (made once and kept) are hidden
            // as their OK hides them.
            Detail().Close();
            for (CCanvasObject* pBoard : {GetSystemBoard(), GetQuitBoard()})
                if (pBoard && pBoard->IsVisible()) {
                    pBoard->Hide();
                    pBoard->Changed();
                }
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

    // The engine of the run with its packs, fonts and clock, and on it the application, the scene root "GameFrame",
    // the system area and the game's own table view, made once.
    struct Scene {
        // One of each kind, each with an engine of its own (the scene's objects find each other by name), made
        // when first needed and kept for the run.
        static Scene& Get(int nKind)
        {
            static Scene* s_pScenes[KINDS] = {};
            Scene*& p = s_pScenes[nKind];
            if (!p) p = new Scene(nKind);
            return *p;
        }
        explicit Scene(int kind) : bench(WIDTH, HEIGHT), nKind(kind)
        {
            // The avatars of the built program folder; sleeps of the code under test pass at once.
            setenv("VESK_PLATFORM_DIR", (builtassets::ProgramFolder() + "/platform").c_str(), 1);
            SYSTEMTIME st{};
            st.wYear = 2026;
            st.wMonth = 12;
            st.wDay = 18;
            platform::SetTestClock(1000, st, true);
            bench.Objects().GetTextRenderer()->SetGlyphSource(std::make_unique<SharedFonts>());
            builtassets::LoadBuiltPacks(&bench.Resources());
            // Nothing looks at what the scene draws: a view of one pixel, and canvases that keep no pixels. The
            // scene's own view is that pixel too (its corner stays where it was, so that nothing placed by the
            // window's coordinates moves): the changes outside it mark nothing to redraw, and the draw lists,
            // which walked every object shown for them, hold what lies on that pixel.
            bench.Paint().SetViewSize(1, 1);
            bench.Objects().SetViewCentre(1, 1);
            bench.Objects().SetViewSize(1, 1);
            CCanvasObject::SetPixelsDrawn(false);
            pApp = new (appStorage) viewbench::TestApp();
            pApp->bMatch = (nKind & KIND_TOURNAMENT) != 0;
            pApp->SetTypeFlags((nKind & KIND_SILVER) ? ROOM_TYPE_SILVER : 0);
            pApp->SetRoomOptions((nKind & KIND_MOVE_SILVER) ? ROOM_OPTION_MOVE_SILVER : 0);
            pRoot = new Root();
            pApp->pRoot = pRoot;
            bench.Objects().AddObject(pRoot, nullptr);
            // The system area's measures stay the panels' own, as in the program.
            pArea = new CSubSystem(pApp);
            pRoot->AttachSubSystem(pArea);
            pView = new CGameTableView();
            pRoot->AttachTableView(pView);
            LayOut();
            laidOutFor = SetUpKey();
            for (int i = 0; i < GAME_CARDS; ++i) sprites[i] = pView->Sprite(i);
            // Long enough for what the scene does of itself once made (the advert bar goes back from the scores to
            // the advert after its seconds): every input finds it done.
            Step(60000);
            const std::vector<uint32_t> made = bench.Objects().GetObjectIds();
            nLastMadeId = made.empty() ? 0 : made.back();
            for (const TimedEvent* e : bench.Objects().GetTimedEvents())
                nLastTimedId = std::max(nLastTimedId, e->id);
            for (uint32_t id : made)
                if (auto* p = dynamic_cast<CNumberDisplay*>(bench.Objects().FindById(id)))
                    displays.push_back({p, p->GetValue(), p->IsVisible() != FALSE});
            for (uint32_t id : made)
                if (auto* p = dynamic_cast<CButtonObject*>(bench.Objects().FindById(id)))
                    buttons.push_back({p, p->IsInputEnabled() != FALSE});
            // The first input starts from a scene as the reset leaves it, as every other does (the chat's
            // selection canvas, shown as the box is made, is hidden by its clearing).
            Reset();
            // The engine's program folder, with the run's log, goes at the end.
            static std::vector<std::string> s_folders;
            if (s_folders.empty())
                std::atexit([] {
                    for (const std::string& folder : s_folders)
                        nftw(folder.c_str(), enginebench::RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
                });
            s_folders.push_back(bench.Engine().Folder().Path());
        }
        // A fresh application in the same place, as the view and the boards know it there. The reset leaves one
        // that nothing has used since, which stays (making one reads the skin's and the program's ini files),
        // unless another scene's was made since: the process knows one application, the last one made.
        void Renew()
        {
            if (bAppFresh && s_pRenewedLast == this) return;
            bAppFresh = true;
            pApp->~TestApp();
            pApp = new (appStorage) viewbench::TestApp();
            pApp->pRoot = pRoot;
            s_pRenewedLast = this;
        }
        // The window's size once more: the area and the view lay themselves out for the application as it is now.
        void LayOut()
        {
            const RECT rcArea{WIDTH - AREA_WIDTH - 4, 25, WIDTH - 4, HEIGHT - 4};
            pArea->SetRect(&rcArea);
            const RECT rc{0, 0, WIDTH, HEIGHT};
            pView->SetRect(&rc);
        }
        // The window's size stays: of the system area the bars whose heights follow from the room's options and
        // the own player's looking on are laid out again. The view places what follows from the set-up (the
        // seats of the own chair, the own player's figure, the turn's clock, the hands) when it shows it, and the
        // reset leaves none of it shown: laid out again for the set-up, it would give the same scene (the tests'
        // run checks it).
        void LayOutForSetUp()
        {
            pArea->OnRoomChanged();
            if (!FuzzResultsKept()) return;
            const std::string picture = Picture();
            pView->OnViewResized();
            SameScene(picture, Picture(), "the view laid out again for the set-up is not as it was");
        }
        // Everything of the application a set-up may change, in the order its parts are listed.
        template <typename Part> void SetUpParts(Part part)
        {
            const GameSessionData& data = pApp->Session().Data();
            part(&data.cmd, sizeof(data.cmd));
            part(&data.room, sizeof(data.room));
            part(data.chairs, sizeof(data.chairs));
            part(pApp->GetTableState(), sizeof(VeskTableState));
            const char match = static_cast<char>(pApp->IsMatch());
            part(&match, 1);
        }
        std::string SetUpKey()
        {
            std::string key;
            SetUpParts([&key](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); });
            return key;
        }
        // Whether SetUpKey() is laidOutFor, told without making the key (every input asks).
        bool LaidOutForSetUp()
        {
            size_t at = 0;
            bool same = true;
            SetUpParts([&](const void* p, size_t n) {
                same = same && at + n <= laidOutFor.size() && std::memcmp(laidOutFor.data() + at, p, n) == 0;
                at += n;
            });
            return same && at == laidOutFor.size();
        }
        // Ticks at every 100 ms from now and at the end, but, as the host window lets a resting engine be, none
        // that would find nothing to do: an idle engine's clock goes on to the tick at which its work is due.
        void Step(int64_t ms)
        {
            enginebench::EngineBench& engine = bench.Engine();
            const int64_t start = engine.Clock().GetMilliseconds();
            for (int64_t done = std::min<int64_t>(100, ms); done > 0;) {
                const int64_t at = start + done;
                const uint32_t wait = engine.Core().GetWakeDelay();
                if (wait == 0 || (wait != ENGINE_NO_WAKE && engine.Clock().GetMilliseconds() + wait <= at)) {
                    engine.TickAt(at);
                    // Nothing waits for a sound to end: each plays out by the next tick.
                    bench.Audio().EndAllStreams();
                }
                if (done == ms) break;
                done = std::min<int64_t>(done + 100, ms);
            }
            if (ms > 0) engine.Clock().Set(start + ms);
        }
        // What an input meets of the scene: every object of the scene as made with its flags, links and
        // subscriptions, and where it is when it is shown, and every other object that is shown. Where a hidden
        // object lies is left out: whatever shows it places it first.
        std::string Picture()
        {
            std::string out;
            char line[192];
            // Object ids only grow: the scene's own objects are those up to the last one it was made with.
            const auto made = [this](uint32_t id) { return id <= nLastMadeId; };
            for (uint32_t id : bench.Objects().GetObjectIds()) {
                CEngineObject* p = bench.Objects().FindById(id);
                GeometryBlock g{};
                p->GetGeometry(&g);
                if (!made(id) && !g.visible) continue;
                std::snprintf(line, sizeof(line), "%s %s f%x l%u v%u", made(id) ? std::to_string(id).c_str() : "new",
                              typeid(*p).name(), g.flags, g.layer, g.visible);
                out += line;
                if (g.visible) {
                    std::snprintf(line, sizeof(line), " %.2f,%.2f %.2fx%.2f d%.4f a%.2f r%.2f c%d,%d,%d,%d", g.x, g.y,
                                  g.width, g.height, g.depth, g.alpha, g.angle, g.clipLeft, g.clipTop, g.clipRight,
                                  g.clipBottom);
                    out += line;
                }
                for (const ChildLink& link : p->GetChildLinks())
                    if (made(link.child->GetId()) || link.child->IsVisible()) {
                        std::snprintf(line, sizeof(line), " %u:%x", made(link.child->GetId()) ? link.child->GetId() : 0,
                                      link.flags);
                        out += line;
                    }
                for (const EventSubscription& sub : p->GetSubscriptions().GetAll()) {
                    std::snprintf(line, sizeof(line), " s%u>%u:%u", sub.code,
                                  made(sub.templ.receiver) ? sub.templ.receiver : 0, sub.templ.code);
                    out += line;
                }
                out += '\n';
            }
            // And what is still to run: an input's timer left behind reaches the next one (when it is due depends
            // on the clock, which goes on from input to input, and is left out).
            std::vector<std::string> timed;
            const auto object = [&made](CEngineObject* p) {
                return !p ? std::string("-") : made(p->GetId()) ? std::to_string(p->GetId()) : std::string("new");
            };
            for (const TimedEvent* e : bench.Objects().GetTimedEvents()) {
                const uint32_t receiver = e->completion.receiver;
                std::snprintf(line, sizeof(line), "timed %s %p i%u g%d w%u > %s:%u\n", object(e->target).c_str(),
                              reinterpret_cast<void*>(e->step), e->interval, e->group != nullptr, e->waiting,
                              !receiver ? "-" : made(receiver) ? std::to_string(receiver).c_str() : "new",
                              e->completion.code);
                timed.push_back(line);
            }
            std::sort(timed.begin(), timed.end());
            for (const std::string& t : timed) out += t;
            return out;
        }
        // Every input of a set-up starts from the same scene; the first one's is kept for the others.
        void CheckStart()
        {
            const std::string picture = Picture();
            const auto [it, first] = starts.try_emplace(laidOutFor, picture);
            if (!first) SameScene(it->second, picture, "the input starts from another scene than the first of its set-up");
        }
        // The lines of the two pictures that differ, and a finding, when they do.
        static void SameScene(const std::string& was, const std::string& now, const char* what)
        {
            if (was == now) return;
            const auto lines = [](const std::string& text) {
                std::multiset<std::string> out;
                for (size_t i = 0, end; i < text.size(); i = end + 1)
                    out.insert(text.substr(i, (end = text.find('\n', i)) - i));
                return out;
            };
            const std::multiset<std::string> a = lines(was), b = lines(now);
            std::fprintf(stderr, "%s:\n", what);
            for (const std::string& l : a)
                if (!b.count(l)) std::fprintf(stderr, "- %s\n", l.c_str());
            for (const std::string& l : b)
                if (!a.count(l)) std::fprintf(stderr, "+ %s\n", l.c_str());
            FUZZ_CHECK(was == now);
        }
        void Reset()
        {
            pView->CancelSteps();
            // Nor does anything the input set going run on into the next one: the timers the application set
            // (a tournament round's, whose request went with the next input) and what the panels animate.
            for (const TimedEvent* e : bench.Objects().GetTimedEvents())
                if (e->id > nLastTimedId) bench.Objects().StopTimedEvent(static_cast<int64_t>(e->id));
            pApp->SetStatus(0);
            pView->ResetAfterGameAndTable();
            pArea->ClearChat();
            // The next input's application seats its own players: the ones of this input leave the boards.
            for (int nChair = 0; nChair < VIEW_CHAIRS; ++nChair)
                if (CCardPlayerBoard* pBoard = pView->BoardAtChair(nChair)) pBoard->ClearPlayer();
            // Nor has it entered a table yet: the start button and its slogan are hidden, as made, nobody waits
            // for the others to start, and no game has shown the deck's count and frame (the table's own reset
            // keeps them until the next start, as the client does between games).
            pView->HideWaitingAnimation();
            // A deal the input left unfinished leaves the flipped card up: the client hides it at the deal's end.
            pView->HideFlippedCard();
            for (CEngineObject* p : {static_cast<CEngineObject*>(pView->GetStartButton()),
                                     static_cast<CEngineObject*>(pView->GetSlogan()),
                                     static_cast<CEngineObject*>(pView->GetRestCounter()),
                                     static_cast<CEngineObject*>(pView->GetDeckFrame())})
                if (p && p->IsVisible()) {
                    p->Hide();
                    p->Changed();
                }
            // The table keeps the lottery as the server last told it, from game to game, and a draw's result
            // shows its winners' notice: the next input's table has none open yet.
            CLotteryBoard& lottery = pView->Boards().Lottery();
            const auto shown = [](CEngineObject* p) { return p && p->IsVisible(); };
            if (shown(lottery.GetEntryButton()) || shown(lottery.GetNoticeBoard()) || shown(lottery.GetPanel()) ||
                shown(lottery.GetChest())) {
                const LotteryStateRecord closed{};
                lottery.OnLotteryState(closed);
            }
            // The chest's glow goes at the end of its frames, which the view's steps stopped with the rest.
            if (CPictureObject* pGlow = lottery.GetChestGlow(); shown(pGlow)) {
                pGlow->Hide();
                pGlow->Changed();
            }
            // Buttons are hidden as the input left them, pressable or not (the client sets that again whenever
            // it shows one: the turn's buttons, the lottery's draw): they take input as made.
            for (const MadeButton& b : buttons)
                if ((b.p->IsInputEnabled() != FALSE) != b.pressable) b.p->SetActive(b.pressable ? TRUE : FALSE);
            pRoot->CloseBoxes(bench.Objects(), nLastMadeId);
            {
                // What the reset changed is drawn with the next input's first tick, in the same draw list as what
                // its set-up changes: nothing looks at the frame in between.
                ObjectModule::DrawingHold hold(bench.Objects());
                Step(20);
            }
            bAppFresh = false;
            Renew();
            // A tournament's list shows the ranks of the fresh application (none), and its round clock stops.
            pArea->RefreshMatchList();
            const EventRecord stop = MakeEventRecord(pArea->GetId(), EVT_SUBSYS_MATCH_CLOCK_STOP);
            pArea->OnEvent(&stop);
            // The number displays (the tournament's rank and players left among them) show what they showed
            // as made: a display rolls from the value it shows to the next the server sends.
            // A display the input left as it was draws nothing anew and is not marked changed.
            for (const Display& d : displays) {
                d.p->StopRolling();
                d.p->SetValue(d.value);
                if ((d.p->IsVisible() != FALSE) == d.visible) continue;
                if (d.visible)
                    d.p->Show();
                else
                    d.p->Hide();
                d.p->Changed();
            }
            pRoot->boxes.clear();
            pRoot->events.clear();
            bench.Audio().ClearCalls();
        }

        widgetbench::WidgetBench bench;
        const int nKind;
        uint32_t nLastMadeId = 0; // the last id of the scene as it was made
        uint64_t nLastTimedId = 0; // the last timed event still running when the scene was made
        struct Display {
            CNumberDisplay* p;
            int value;
            bool visible;
        };
        std::vector<Display> displays; // the scene's number displays, with what they showed as made
        struct MadeButton {
            CButtonObject* p;
            bool pressable;
        };
        std::vector<MadeButton> buttons; // the scene's buttons, with whether they took input as made
        // The view's card sprites, made with it and kept for its life (SpritesHoldCards looks at them after every
        // message: finding each again among the view's sprites was a fortieth of the run).
        CCardSprite* sprites[GAME_CARDS] = {};
        std::string laidOutFor;         // the set-up the scene was laid out for last (SetUpKey)
        std::map<std::string, std::string> starts; // the scene each set-up's first input started from (Picture)
        alignas(viewbench::TestApp) unsigned char appStorage[sizeof(viewbench::TestApp)];
        viewbench::TestApp* pApp = nullptr;
        bool bAppFresh = false; // pApp is as made: nothing has used it since Renew made it
        static inline Scene* s_pRenewedLast = nullptr; // whose application the process knows
        Root* pRoot = nullptr;
        CSubSystem* pArea = nullptr;
        CGameTableView* pView = nullptr;
    };

    Scene* m_pScene;
    static inline int s_nLastKind = 0;
};
