/*
 * Builds the engine's stock boards for a calling service object: a message dialog, a details
 * panel, a note of live counters and a system board. Install registers one static instance as the
 * board service. The message and details boards are new dialog boards on each call, while the note
 * and the system board are found by name and reused, so repeated calls change the same canvas.
 * Apart from the note, boards are centred in the view at alpha 0 and faded in through the caller.
 */
#include "engine/widgets/EngineBoards.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/core/ModuleCommand.h"
#include "engine/host/ServiceObject.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/paint/PaintModule.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/TimedEvent.h"
#include "engine/widgets/CDialogBoard.h"
#include "engine/widgets/CTextItem.h"
#include "platform/base/CString.h"

namespace {

constexpr int32_t BOARD_FONT_SIZE = 15;
constexpr int32_t MESSAGE_MIN_WIDTH = 200;
constexpr int32_t MESSAGE_MAX_WIDTH = 500;
constexpr int32_t MESSAGE_WIDTH_STEP = 50;
// The text starts 10 below the top edge, so this leaves 60 under the last line for the row of
// items.
constexpr int32_t MESSAGE_BASE_HEIGHT = 70;
constexpr COLORREF SYSTEM_BOARD_BACK = 0x8000;
constexpr uint32_t SYSTEM_NOTE_INTERVAL = 1000;

// The result has at least one entry: null or empty text gives one empty line, "a\n\nb" gives three
// with the middle one empty, and a closing newline adds an empty line at the end.
std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    lines.push_back(line);
    return lines;
}

// An empty line (two newlines in a row) keeps the height of a line of the font.
int32_t LineHeight(CCanvasObject* canvas, const std::string& line, int32_t width)
{
    return canvas->MeasureText(line.empty() ? " " : line.c_str(), width);
}

void FadeInAtViewCentre(CServiceObject* caller, CEngineObject* board)
{
    board->MoveTo(caller->GetViewWidth() / 2, caller->GetViewHeight() / 2);
    // Alpha goes to 0 before Show, so the board does not flash at full strength. With a step of
    // 0.1 the fade takes about ten steps.
    board->SetAlpha(0.0);
    board->Show();
    board->Changed();
    caller->FadeTo(board, 0.1, 1.0, 0, nullptr);
}

CDialogBoard* NewBoard(CServiceObject* caller)
{
    auto* board = new CDialogBoard();
    // A board that could not be added still belongs to this function and is deleted; after a
    // successful add it must not be.
    if (!caller->AddObject(board)) {
        delete board;
        return nullptr;
    }
    return board;
}

struct EngineCounts {
    uint32_t objects;
    uint32_t events;
    double fps;
};

// A count stays 0 when there is no core or when its module is absent or of another type, so
// callers can print the result without checks.
EngineCounts CountEngine(GameCore* core)
{
    EngineCounts counts{0, 0, 0.0};
    if (!core) return counts;
    if (auto* objects = dynamic_cast<ObjectModule*>(core->FindModule(LUMADEX_MODULE_OBJECT))) {
        counts.objects = objects->GetObjectCount();
        counts.events = objects->CountTimedEvents();
    }
    if (auto* paint = dynamic_cast<PaintModule*>(core->FindModule(LUMADEX_MODULE_PAINT))) counts.fps = paint->GetFps();
    return counts;
}

} // namespace

void EngineBoards::Install()
{
    // The static is built on the first call and lives until the program ends, so the registered
    // pointer stays valid.
    static EngineBoards boards;
    SetEngineBoardService(&boards);
}

CCanvasObject* EngineBoards::FindCanvas(CServiceObject* caller, const char* name)
{
    // Null means either that the name is free or that an object of another kind holds it; the show
    // methods look the name up again to tell these apart before creating a canvas.
    return dynamic_cast<CCanvasObject*>(caller->FindObjectByName(name));
}

void EngineBoards::ShowMessageBoard(CServiceObject* caller, const char* text, const EventRecord* ok,
                                    const EventRecord* cancel, int32_t seconds)
{
    if (!caller) return;
    CDialogBoard* board = NewBoard(caller);
    // The board starts at 10 by 10 because its real size depends on the text, which can be
    // measured only once the canvas has its font and margins.
    CCanvasObject* canvas = board ? board->Create(10, 10, ok, cancel, seconds) : nullptr;
    if (!canvas) return;
    canvas->SetColor(static_cast<COLORREF>(caller->GetInt(LUMADEX_SETTING_BOARD_TEXT)), 1.0);
    canvas->SetFont(BOARD_FONT_SIZE, 400, "宋体");
    canvas->SetMargins(10, 10);

    const std::vector<std::string> lines = SplitLines(text);
    auto heightAt = [&](int32_t width) {
        int32_t height = MESSAGE_BASE_HEIGHT;
        for (const std::string& line : lines)
            height += LineHeight(canvas, line, width);
        return height;
    };
    int32_t W = MESSAGE_MIN_WIDTH;
    int32_t H = heightAt(W);
    // The board widens until it is no taller than wide or reaches 500. Ten unwrapped lines of 20
    // make a height of 270, so the width goes from 200 to 250 and stops at 300. Each width is
    // measured afresh because long lines wrap differently.
    while (H > W && W < MESSAGE_MAX_WIDTH) {
        W += MESSAGE_WIDTH_STEP;
        H = heightAt(W);
    }
    canvas->ResizeSurface(W, H);
    canvas->Resize(W, H);
    canvas->SetBackColor(static_cast<COLORREF>(caller->GetInt(LUMADEX_SETTING_BOARD_BACK)));
    canvas->Clear();
    canvas->DrawBorder(0x000000, 2);
    // The thinner border comes second so that the two-pixel one does not cover it.
    canvas->DrawBorder(static_cast<COLORREF>(caller->GetInt(LUMADEX_SETTING_BOARD_FRAME)), 1);
    int32_t y = 10;
    for (const std::string& line : lines) {
        if (!line.empty()) canvas->DrawTextLines(line.c_str(), y);
        // The same LineHeight at the final width was used to size the board, so the lines fill
        // exactly the height reserved for them. Empty lines draw nothing but still move y down.
        y += LineHeight(canvas, line, W);
    }

    const double cx = canvas->GetX();
    // The items' centres lie 20 above the bottom edge: a board 270 high puts them 115 below its
    // own centre.
    const double yb = canvas->GetY() + H / 2 - 20;
    CTextItem* okItem = board->GetOkItem();
    CTextItem* cancelItem = board->GetCancelItem();
    CCanvasObject* countdown = board->GetCountdownCanvas();
    if (okItem && cancelItem) {
        // The half widths turn centres into edges: OK ends 10 left of the board's centre line and
        // Cancel begins 10 right of it, whatever their widths.
        okItem->MoveTo(cx - okItem->GetWidth() * 0.5 - 10, yb);
        cancelItem->MoveTo(cx + cancelItem->GetWidth() * 0.5 + 10, yb);
        if (countdown) countdown->MoveTo(canvas->GetRight() - 10, okItem->GetTop() - countdown->GetHeight() * 0.5);
    } else if (okItem) {
        okItem->MoveTo(cx, yb);
        if (countdown) countdown->MoveTo(canvas->GetRight() - 10, yb);
    } else {
        // A lone Cancel stands where a lone OK would, not over the text.
        if (cancelItem) cancelItem->MoveTo(cx, yb);
        if (countdown) countdown->MoveTo(cx + countdown->GetHeight() * 0.5, yb);
    }
    canvas->Changed();

    board->SetDepth(100000.0);
    // Centring comes last, since the item positions above were worked out from where the board
    // stood until now.
    FadeInAtViewCentre(caller, board);
}

void EngineBoards::ShowSystemDetails(CServiceObject* caller)
{
    if (!caller) return;
    CDialogBoard* board = NewBoard(caller);
    CCanvasObject* canvas = board ? board->Create(300, 200, nullptr, nullptr, -1) : nullptr;
    if (!canvas) return;
    canvas->SetBackColor(SYSTEM_BOARD_BACK);
    canvas->Clear();
    canvas->DrawBorder(0x000000, 1);
    canvas->SetColor(0xFFFFFF, 1.0);
    canvas->SetFont(BOARD_FONT_SIZE, 400, "宋体");
    // The figures are read once for this board and do not change while it is shown; the system
    // note is the one that refreshes.
    const EngineCounts counts = CountEngine(caller->GetCore());
    CString line;
    canvas->DrawText(100, 0, "<size=20>系统详情");
    line.Format("实体:%d", static_cast<int>(counts.objects));
    canvas->DrawText(10, 20, line);
    line.Format("事件:%d", static_cast<int>(counts.events));
    canvas->DrawText(10, 40, line);
    line.Format("内存申请:%ld Byte", static_cast<long>(BlockPool::GetReservedBytes()));
    canvas->DrawText(10, 60, line);
    line.Format("内存使用:%ld Byte", static_cast<long>(BlockPool::GetUsedBytes()));
    canvas->DrawText(10, 80, line);
    line.Format("FPS:%.1f 帧", counts.fps);
    canvas->DrawText(10, 100, line);
    canvas->Changed();
    FadeInAtViewCentre(caller, board);
}

// Step function of the note's timed event. A target that is not a canvas gets 1 and no drawing,
// while 0 keeps the event running.
uint32_t EngineBoards::RefreshSystemNote(CEngineObject* target, TimedEventParams*, GameCore* core, uint32_t)
{
    auto* note = dynamic_cast<CCanvasObject*>(target);
    if (!note) return 1;
    const EngineCounts counts = CountEngine(core);
    note->Clear();
    // Raising the note on each step brings it back above objects that came to the front since the
    // last one.
    note->BringToFront();
    CString line;
    line.Format("实体:%ld", static_cast<long>(counts.objects));
    note->DrawText(0, 0, line);
    line.Format("事件:%ld", static_cast<long>(counts.events));
    note->DrawText(0, 20, line);
    line.Format("FPS :%0.1f", counts.fps);
    note->DrawText(0, 40, line);
    note->Changed();
    // Only a stop ends it.
    return 0;
}

void EngineBoards::ShowSystemNote(CServiceObject* caller, BOOL show)
{
    if (!caller) return;
    CCanvasObject* note = FindCanvas(caller, SYSTEM_NOTE_NAME);
    if (!note) {
        if (caller->FindObjectByName(SYSTEM_NOTE_NAME)) return; // the name is another object's
        note = caller->CreateCanvas(100, 100, IMAGE_DEFAULT_COLOR_KEY);
        if (!note) return;
        note->SetTopLayer();
        note->MoveTo(50.0, 50.0);
        note->SetName(SYSTEM_NOTE_NAME);
        note->SetColor(0x0000FF, 1.0);
        note->SetFont(BOARD_FONT_SIZE, 400, "宋体");
        note->Changed();
    }
    // Stopping comes before both branches: hiding ends the refresh, and showing a note that is
    // already up does not leave two refresh events running on it.
    caller->StopTimedEventsOf(note->GetId());
    if (!show) {
        note->Hide();
        note->Changed();
        return;
    }
    note->BringToFront();
    note->Show();
    note->Changed();
    ObjectModule* objects = caller->GetObjectModule();
    TimedEvent* refresh = objects ? objects->NewTimedEvent() : nullptr;
    if (!refresh) return;
    // The event is filled in completely before it is posted, because the object module works with
    // it from then on.
    refresh->target = note;
    refresh->interval = SYSTEM_NOTE_INTERVAL;
    refresh->step = RefreshSystemNote;
    caller->GetCore()->PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_ADD_TIMED_EVENT, ToModuleParam(refresh), 0);
}

void EngineBoards::ShowSystemBoard(CServiceObject* caller, const char* text, int32_t seconds)
{
    if (!caller) return;
    CCanvasObject* board = FindCanvas(caller, SYSTEM_BOARD_NAME);
    if (!board) {
        if (caller->FindObjectByName(SYSTEM_BOARD_NAME)) return; // the name is another object's
        board = caller->CreateCanvas(10, 10, IMAGE_DEFAULT_COLOR_KEY);
        if (!board) return;
        board->SetTopLayer();
        board->SetName(SYSTEM_BOARD_NAME);
        board->SetColor(0x000000, 1.0);
        board->SetFont(BOARD_FONT_SIZE, 400, "宋体");
        board->MakeDraggable(TRUE);
    }
    // Null text skips layout and drawing, so a board that already exists comes back with its
    // former text and size.
    if (text) {
        TextStyle style;
        board->GetTextStyle(&style);
        // A negative view width is raised to 0 first, as it would turn into a huge number when
        // made unsigned.
        const uint32_t halfView = static_cast<uint32_t>(std::max(caller->GetViewWidth(), 0)) / 2;
        // Half the font size is allowed per byte, up to half the view: at size 15, 40 bytes give
        // 300, while 80 bytes give 600 and are cut to 400 in a view 800 wide.
        uint32_t w = static_cast<uint32_t>(style.size) * static_cast<uint32_t>(std::strlen(text)) / 2;
        if (w >= halfView) w = halfView;
        const int32_t width = static_cast<int32_t>(w);
        const int32_t h = board->MeasureText(text, width);
        // The extra 20 is the margin of 10 on each of two opposite sides.
        board->ResizeSurface(width + 20, h + 20);
        board->Resize(width + 20, h + 20);
        board->SetBackColor(SYSTEM_BOARD_BACK);
        board->SetMargins(10, 10);
        board->Clear();
        board->DrawText(0, 10, text);
        board->DrawBorder(0x000000, 2);
        board->DrawBorder(0xFFFFFF, 1);
    }
    board->BringToFront();
    board->Show();
    board->MoveTo(caller->GetViewWidth() / 2, caller->GetViewHeight() / 2);
    board->SetAlpha(0.0);
    board->Changed();
    caller->FadeTo(board, 0.1, 1.0, 0, nullptr);
    if (seconds > 0) {
        const EventRecord hide = MakeEventRecord(board->GetId(), LUMADEX_EVENT_HIDE);
        // The product is formed in 64 bits and capped, since more than 4294967 seconds would
        // overflow the 32-bit delay. Zero or negative seconds set no hide at all.
        const uint64_t ms = std::min<uint64_t>(static_cast<uint64_t>(seconds) * 1000u, UINT32_MAX);
        caller->Delay(static_cast<uint32_t>(ms), &hide);
    }
}

void EngineBoards::HideSystemBoard(CServiceObject* caller)
{
    CEngineObject* board = caller ? caller->FindObjectByName(SYSTEM_BOARD_NAME) : nullptr;
    if (!board) return;
    // A running fade is stopped before hiding. The board itself is kept under its name, so the
    // next show finds it again.
    caller->StopTimedEventsOf(board->GetId());
    board->Hide();
    board->Changed();
}

CEngineObject* EngineBoards::GetSystemBoard(CServiceObject* caller)
{
    // The name alone decides here, so the object returned need not be a canvas.
    return caller ? caller->FindObjectByName(SYSTEM_BOARD_NAME) : nullptr;
}
