/*
 * Gives an engine object short calls into the core's modules, the engine boards and the timed
 * animations. Module access goes through m_pCore, and a missing core or module mostly turns a call
 * into nothing, or into a zero, null or false result. The animations share one path: NewTimedEvent
 * gets an event from the object module and fills its common fields, the caller writes the
 * parameters its step function works on, and PostTimedEvent queues it and returns its id. They
 * return 0 when nothing was posted, and then the completion record is not sent either.
 */
#include "engine/host/ServiceObject.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/core/NameKey.h"
#include "engine/core/RunLog.h"
#include "engine/host/EngineBoardService.h"
#include "engine/host/TimedAnimations.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/paint/PaintModule.h"
#include "engine/scene/InputModule.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"
#include "engine/sound/MusicModule.h"
#include "platform/window/Cursor.h"

namespace {

// A free function, so that PlayEngineSound, which has a core but no service object, finds the
// module in the same way as GetMusicModule. The cast gives null when the module found is of
// another type.
MusicModule* MusicOf(GameCore* core)
{
    return core ? dynamic_cast<MusicModule*>(core->FindModule(LUMADEX_MODULE_MUSIC)) : nullptr;
}

} // namespace

// Returns 0 when there is no music module or no name; otherwise the result is the module's own.
uint32_t PlayEngineSound(GameCore* core, const char* name, uint32_t times, const EventRecord* record)
{
    MusicModule* music = MusicOf(core);
    return (music && name) ? music->PlaySound(name, times, record) : 0;
}

// Spreads the image's alpha with a 3 by 3 box average into a grid one pixel larger on each side,
// row by row. A single opaque pixel (alpha 255) gives a 3 by 3 grid with 28 in the centre (255 /
// 9), 42 in the middle of each edge (255 / 6) and 63 in each corner (255 / 4).
std::vector<uint32_t> MakeShadowPixels(const CImageRef& image, int32_t w, int32_t h)
{
    // Negative sizes give an empty vector; a size of 0 by 0 still gives the border alone, 2 by 2
    // clear pixels.
    if (w < 0 || h < 0) return {};
    const int32_t gw = w + 2;
    const int32_t gh = h + 2;
    // The border of zeros gives the blur room to reach one pixel past the image's edges; the image
    // itself starts at cell (1, 1).
    std::vector<uint32_t> alpha(static_cast<size_t>(gw) * gh, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            alpha[static_cast<size_t>(y + 1) * gw + (x + 1)] = image.AlphaAt(x, y) & 0xff;
    // Summed-area table with a zero row and column in front.
    std::vector<uint64_t> sum(static_cast<size_t>(gw + 1) * (gh + 1), 0);
    // Entry (r, c) is the sum of the cells in rows before r and columns before c. The zero row and
    // column let the first cells be summed without edge tests.
    auto at = [&](int32_t r, int32_t c) -> uint64_t& { return sum[static_cast<size_t>(r) * (gw + 1) + c]; };
    // The sum above and the sum to the left both contain the block up to the diagonal neighbour,
    // so that block is taken off once.
    for (int32_t r = 0; r < gh; ++r)
        for (int32_t c = 0; c < gw; ++c)
            at(r + 1, c + 1) = alpha[static_cast<size_t>(r) * gw + c] + at(r, c + 1) + at(r + 1, c) - at(r, c);
    std::vector<uint32_t> out(alpha.size(), 0);
    for (int32_t r = 0; r < gh; ++r) {
        // The window is cut at the grid's edges; r0, r1, c0 and c1 are all inclusive.
        const int32_t r0 = std::max(r - 1, 0);
        const int32_t r1 = std::min(r + 1, gh - 1);
        for (int32_t c = 0; c < gw; ++c) {
            const int32_t c0 = std::max(c - 1, 0);
            const int32_t c1 = std::min(c + 1, gw - 1);
            // Four lookups give the window's sum. The +1 turns the inclusive bounds into the
            // table's exclusive ones. An intermediate result may wrap below zero, but unsigned
            // arithmetic brings the final sum out right.
            const uint64_t total = at(r1 + 1, c1 + 1) - at(r0, c1 + 1) - at(r1 + 1, c0) + at(r0, c0);
            // Dividing by the cells really inside the window keeps the cut windows at the rim a
            // true average: 4 cells in a corner, 6 along an edge, 9 inside, for grids of at least
            // 3 by 3.
            const uint64_t cells = static_cast<uint64_t>(r1 - r0 + 1) * (c1 - c0 + 1);
            // The average is at most 255, so it fits the top byte; the three lower bytes stay
            // zero, which leaves only the alpha to shape the shadow.
            out[static_cast<size_t>(r) * gw + c] = static_cast<uint32_t>(total / cells) << 24;
        }
    }
    return out;
}

// Modules and core.

ObjectModule* CServiceObject::GetObjectModule()
{
    // The lookup is made again on every call and nothing is cached. Callers must test for null,
    // which comes back without a core as well as for a module of another type.
    return m_pCore ? dynamic_cast<ObjectModule*>(m_pCore->FindModule(LUMADEX_MODULE_OBJECT)) : nullptr;
}

PaintModule* CServiceObject::GetPaintModule()
{
    return m_pCore ? dynamic_cast<PaintModule*>(m_pCore->FindModule(LUMADEX_MODULE_PAINT)) : nullptr;
}

ResourceModule* CServiceObject::GetResourceModule()
{
    return m_pCore ? dynamic_cast<ResourceModule*>(m_pCore->FindModule(LUMADEX_MODULE_RESOURCE)) : nullptr;
}

MusicModule* CServiceObject::GetMusicModule()
{
    return MusicOf(m_pCore);
}

InputModule* CServiceObject::GetInputModule()
{
    return m_pCore ? dynamic_cast<InputModule*>(m_pCore->FindModule(LUMADEX_MODULE_INPUT)) : nullptr;
}

// The engine's boards.

void CServiceObject::ShowMessageBoard(const char* text, const EventRecord* ok, const EventRecord* cancel,
                                      int32_t seconds)
{
    // Without a board service the request is dropped, and neither the ok nor the cancel record is
    // passed on.
    if (EngineBoardService* boards = GetEngineBoardService()) boards->ShowMessageBoard(this, text, ok, cancel, seconds);
}

void CServiceObject::ShowSystemDetails()
{
    if (EngineBoardService* boards = GetEngineBoardService()) boards->ShowSystemDetails(this);
}

void CServiceObject::ShowSystemNote(BOOL show)
{
    if (EngineBoardService* boards = GetEngineBoardService()) boards->ShowSystemNote(this, show);
}

void CServiceObject::ShowSystemBoard(const char* text, int32_t seconds)
{
    if (EngineBoardService* boards = GetEngineBoardService()) boards->ShowSystemBoard(this, text, seconds);
}

void CServiceObject::HideSystemBoard()
{
    if (EngineBoardService* boards = GetEngineBoardService()) boards->HideSystemBoard(this);
}

CEngineObject* CServiceObject::GetSystemBoard()
{
    EngineBoardService* boards = GetEngineBoardService();
    return boards ? boards->GetSystemBoard(this) : nullptr;
}

// The receiver's id and the event code are read from two core settings, so the target can be
// changed without touching the callers. For a code that frees its block, param1 is a block the
// caller must not use or free after this call.
void CServiceObject::SendSystemEvent(EventParam param1, EventParam param2)
{
    const int32_t receiver = GetInt(LUMADEX_SETTING_NOTE_RECEIVER);
    const int32_t code = GetInt(LUMADEX_SETTING_NOTE_EVENT);
    // Worked out before the receiver is looked for, because the path without a receiver needs it.
    // The test for a positive code comes first: GetInt gives -2 without a core, which the cast
    // would turn into a huge code.
    const bool blockFreeing = code > 0 && IsBlockFreeingEventCode(static_cast<uint32_t>(code));
    ObjectModule* objects = GetObjectModule();
    // A set id is not enough, since it may belong to no object at the moment; then the event is
    // not sent.
    if (receiver > 0 && code > 0 && objects && objects->FindById(static_cast<uint32_t>(receiver))) {
        EventRecord record =
            MakeEventRecord(static_cast<uint32_t>(receiver), static_cast<uint32_t>(code), param1, param2);
        DispatchEvent(&record);
        // Leaving here keeps a dispatched block away from the free below, which is meant for
        // undelivered ones only.
        return;
    }
    // Callers give the block away; nobody else will free it.
    if (blockFreeing && param1) FreeEventBlock(param1);
}

int32_t CServiceObject::GetViewWidth()
{
    // The paint module's size wins when there is one; with neither module the width is 0.
    if (PaintModule* paint = GetPaintModule()) return static_cast<int32_t>(paint->GetViewWidth());
    // Without the engine's paint module the view is the object module's, which the host window sizes alike.
    ObjectModule* objects = GetObjectModule();
    if (!objects) return 0;
    const RECT rc = objects->GetViewRect();
    return rc.right - rc.left;
}

// Chooses its source exactly as GetViewWidth does, so that both sides describe the same view.
int32_t CServiceObject::GetViewHeight()
{
    if (PaintModule* paint = GetPaintModule()) return static_cast<int32_t>(paint->GetViewHeight());
    ObjectModule* objects = GetObjectModule();
    if (!objects) return 0;
    const RECT rc = objects->GetViewRect();
    return rc.bottom - rc.top;
}

// Reads the object module only, even when a paint module supplies the width and height. Without an
// object module the rectangle is empty, and a null out is handed back untouched.
RECT* CServiceObject::GetViewRect(RECT* out)
{
    if (!out) return out;
    ObjectModule* objects = GetObjectModule();
    *out = objects ? objects->GetViewRect() : RECT{0, 0, 0, 0};
    return out;
}

// The core's clock, not the system's; WaitElapsed takes its starting point from here.
uint32_t CServiceObject::GetTime()
{
    return m_pCore ? m_pCore->GetTime() : 0;
}

void CServiceObject::SetInt(uint32_t index, int32_t value)
{
    if (m_pCore) m_pCore->SetInt(index, value);
}

int32_t CServiceObject::GetInt(uint32_t index)
{
    // The -2 stands for a missing core. A caller that tests for a value above 0, as
    // SendSystemEvent does, treats it like an unset entry.
    return m_pCore ? m_pCore->GetInt(index) : -2;
}

void CServiceObject::SetString(uint32_t index, const char* text)
{
    if (m_pCore) m_pCore->SetString(index, text);
}

const char* CServiceObject::GetString(uint32_t index)
{
    return m_pCore ? m_pCore->GetString(index) : nullptr;
}

// Resources and images.

uint32_t CServiceObject::AddResourceFile(const char* path, const char* name)
{
    ResourceModule* resources = GetResourceModule();
    if (!resources || !path) return 0;
    // Zeroed first, so that the result is 0 if AddFile leaves the key alone.
    NameKey key{};
    resources->AddFile(&key, path, name);
    return key.rs;
}

void CServiceObject::AddResourceFolder(const char* path)
{
    // The pointer itself travels as the command's parameter; this call makes no copy of the path.
    if (m_pCore) m_pCore->SendCommand(LUMADEX_MODULE_RESOURCE, LUMADEX_CMD_ADD_FOLDER, ToModuleParam(path), 0);
}

void CServiceObject::LoadResourcePack(const char* path)
{
    if (m_pCore) m_pCore->SendCommand(LUMADEX_MODULE_RESOURCE, LUMADEX_CMD_LOAD_PACK, ToModuleParam(path), 0);
}

// Passes on the block's address, not a copy made here, so the block must be valid when the command
// is handled.
void CServiceObject::LoadResourcePackMemory(const void* block, size_t length)
{
    // The length goes along so that the pack's directory can be checked against it.
    if (m_pCore)
        m_pCore->SendCommand(LUMADEX_MODULE_RESOURCE, LUMADEX_CMD_LOAD_PACK_MEMORY, ToModuleParam(block),
                             static_cast<ModuleParam>(length));
}

// A null record in out is the sign of a miss, whether the name is null, unknown, or there is no
// paint module. The state is built in a local and then written to out as a whole, on a hit and on
// a miss alike.
ImageRefState* CServiceObject::FindResource(ImageRefState* out, const char* name, uint32_t frame)
{
    if (!out) return out;
    ImageRefState state{};
    PaintModule* paint = GetPaintModule();
    if (paint && name) paint->MakeImageState(&state, name, frame);
    if (!state.record) {
        RunLog("res \"%s\" does not exists!", name ? name : "");
        // A miss leaves nothing behind from an earlier state: callers test the record pointer.
        state = ImageRefState{};
    }
    *out = state;
    return out;
}

void CServiceObject::UnloadImage(const char* name, BOOL alsoResource)
{
    PaintModule* paint = GetPaintModule();
    if (!paint || !name) return;
    // The resource entry is removed by the key from the image's state, so that state is fetched
    // before FreeImage gives the image up.
    if (alsoResource) {
        ImageRefState state{};
        paint->MakeImageState(&state, name, 0);
        if (ResourceModule* resources = GetResourceModule()) resources->RemoveEntry(state.key);
    }
    paint->FreeImage(name);
}

// Saves frame 0 only. False covers an unknown name, a null path, a failed encoding and a failed
// write.
BOOL CServiceObject::SaveImage(const char* name, const char* path)
{
    // Needs no initial value, because FindResource fills it in every case before the record is
    // tested.
    ImageRefState state;
    FindResource(&state, name, 0);
    if (!state.record || !path) return FALSE;
    static const uint8_t PALETTE_BLOCK[32] = {};
    // The encoder's buffer belongs to this method, which must release it with delete[] whether or
    // not the write worked.
    uint8_t* file = EncodePpsImage(state.record, PALETTE_BLOCK, 6);
    if (!file) return FALSE;
    // A file that could not be written is a failure, not a saved image.
    const int written = SavePpsFile(file, path);
    delete[] file;
    return written ? TRUE : FALSE;
}

const void* CServiceObject::FindResourceEntry(const char* name)
{
    ResourceModule* resources = GetResourceModule();
    if (!resources || !name) return nullptr;
    const NameKey key = MakeNameKey(name);
    // GetEntryData is asked only for a key that is known to exist; an unknown name gives null.
    return resources->HasEntry(key) ? resources->GetEntryData(key) : nullptr;
}

void CServiceObject::DrawToBackground(const ImageRefState* state, int32_t x, int32_t y, int32_t width, int32_t height,
                                      double angle)
{
    PaintModule* paint = GetPaintModule();
    if (!paint || !state) return;
    // Each side falls back to the view's on its own: in a view of 800 by 600, a width of 0 with a
    // height of 300 draws 800 by 300.
    if (width <= 0) width = GetViewWidth();
    if (height <= 0) height = GetViewHeight();
    paint->DrawToBackground(state, x, y, width, height, angle);
}

void CServiceObject::FillBackground(uint32_t color)
{
    if (PaintModule* paint = GetPaintModule()) paint->FillBackground(color);
}

void CServiceObject::RedrawAll()
{
    if (ObjectModule* objects = GetObjectModule()) objects->RedrawAll();
}

// Input.

void CServiceObject::BindInputEvent(uint32_t code, const EventRecord* record)
{
    if (InputModule* input = GetInputModule()) input->BindListenerEvent(code, record);
}

void CServiceObject::UnbindInputEvent(uint32_t code)
{
    if (InputModule* input = GetInputModule()) input->UnbindListenerEvent(code);
}

uint32_t CServiceObject::SetInputListener(uint32_t id)
{
    InputModule* input = GetInputModule();
    return input ? input->SetListener(id) : 0;
}

void CServiceObject::SetModalObject(uint32_t id)
{
    if (InputModule* input = GetInputModule()) input->SetModalObject(id);
}

void CServiceObject::RefreshHover()
{
    if (InputModule* input = GetInputModule()) input->RefreshMouse();
}

uint32_t CServiceObject::SetFocusObject(uint32_t id)
{
    InputModule* input = GetInputModule();
    return input ? input->SetFocusObject(id) : 0;
}

InputState* CServiceObject::GetInputState(InputState* out)
{
    // A caller's state is written even without an input module, as an empty one, so it never reads
    // leftovers.
    if (!out) return out;
    if (InputModule* input = GetInputModule())
        input->GetInputState(out);
    else
        *out = InputState{};
    return out;
}

// Cursor.

void CServiceObject::SetCursor(HCURSOR cursor)
{
    if (InputModule* input = GetInputModule()) input->SetCursorHandle(cursor);
}

void CServiceObject::SetCursorFromFile(const char* path)
{
    // LoadCursorFromFile gives null for a file it cannot load, and that null is passed on as the
    // handle.
    SetCursor(::LoadCursorFromFile(path));
}

void CServiceObject::ShowSystemCursor(BOOL show)
{
    if (InputModule* input = GetInputModule()) input->SetCursorVisible(show);
}

// Objects.

CEngineObject* CServiceObject::CreateElement()
{
    ObjectModule* objects = GetObjectModule();
    return objects ? objects->CreateElement(this) : nullptr;
}

CPictureObject* CServiceObject::CreatePicture(const ImageRefState* state)
{
    ObjectModule* objects = GetObjectModule();
    // Tested before the picture is made, so that no object is created that could not be handed to
    // the module.
    if (!objects) return nullptr;
    auto* picture = new CPictureObject();
    objects->AddObject(picture, this);
    if (state) picture->SetImage(state, TRUE);
    return picture;
}

CCanvasObject* CServiceObject::CreateCanvas(int32_t width, int32_t height, uint32_t backColor)
{
    ObjectModule* objects = GetObjectModule();
    if (!objects) return nullptr;
    auto* canvas = new CCanvasObject();
    objects->AddObject(canvas, this);
    // The canvas gets the object module's text renderer, which is why creation goes through that
    // module and not the paint module.
    canvas->Create(width, height, backColor, objects->GetTextRenderer());
    return canvas;
}

// Builds a blurred copy of the picture's alpha on a canvas of its own and hangs it on the picture.
// Null comes back only when there is no picture or no canvas could be made.
CCanvasObject* CServiceObject::CreateShadow(CPictureObject* picture)
{
    if (!picture) return nullptr;
    const int32_t w = picture->GetImageRef().GetWidth();
    const int32_t h = picture->GetImageRef().GetHeight();
    // Two larger each way, to match the border MakeShadowPixels adds: a picture of 100 by 60 gets
    // a canvas of 102 by 62.
    CCanvasObject* canvas = CreateCanvas(w + 2, h + 2, IMAGE_DEFAULT_COLOR_KEY);
    if (!canvas) return nullptr;
    // Two pixels right of and below the picture, just behind it.
    canvas->MoveTo(picture->GetLeft() + w / 2 + 2.0, picture->GetTop() + h / 2 + 2.0);
    // The step is tiny so that objects lying lower than the picture by more than this stay behind
    // the shadow too.
    canvas->SetDepth(picture->GetDepth() - 0.0000001);
    if (picture->IsVisible()) canvas->Show();
    // Placed, layered and shown first, so those calls act on a canvas not yet tied to the picture.
    picture->AddChild(canvas, LINK_BODY);
    const std::vector<uint32_t> pixels = MakeShadowPixels(picture->GetImageRef(), w, h);
    uint32_t* target = canvas->GetPixels();
    // The copy is one flat block, so the surface must have exactly the size of the pixel grid;
    // with any other size a row would land in the wrong place or past the end. On a mismatch the
    // canvas is kept as it was created.
    if (target && canvas->GetSurfaceWidth() == w + 2 && canvas->GetSurfaceHeight() == h + 2)
        std::memcpy(target, pixels.data(), pixels.size() * sizeof(uint32_t));
    // The pixels were written straight into memory, which the image cannot notice by itself, so it
    // has to be told; Changed then does the same for the canvas object.
    if (auto* ref = dynamic_cast<CImageRef*>(canvas->GetImage())) ref->MarkChanged();
    canvas->Changed();
    return canvas;
}

CEngineObject* CServiceObject::FindObjectByName(const char* name)
{
    ObjectModule* objects = GetObjectModule();
    return objects ? objects->FindByName(name) : nullptr;
}

CEngineObject* CServiceObject::FindObjectById(uint32_t id)
{
    ObjectModule* objects = GetObjectModule();
    return objects ? objects->FindById(id) : nullptr;
}

// The direct way hands the object to the module's destroy command, after which the caller must not
// use the pointer. The deferred way needs the timed events.
void CServiceObject::RemoveObject(CEngineObject* object, BOOL deferred)
{
    if (!object || !m_pCore) return;
    if (!deferred) {
        m_pCore->SendCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_DESTROY_OBJECT, ToModuleParam(object), 0);
        return;
    }
    // The object disappears from view at once but lives on until its destroy event is run, so code
    // still working on it can finish.
    object->Hide();
    object->Changed();
    DestroyLater(object, nullptr);
}

// Sounds.

uint32_t CServiceObject::PlaySound(const char* name, uint32_t times, const EventRecord* record)
{
    return PlayEngineSound(m_pCore, name, times, record);
}

void CServiceObject::StopSound(uint32_t channel)
{
    if (MusicModule* music = GetMusicModule()) music->StopChannel(channel);
}

void CServiceObject::ResumeSound(uint32_t channel, BOOL restart)
{
    if (MusicModule* music = GetMusicModule()) music->ResumeChannel(channel, restart ? 1 : 0);
}

void CServiceObject::PauseSound(uint32_t channel)
{
    if (MusicModule* music = GetMusicModule()) music->PauseChannel(channel);
}

void CServiceObject::UnloadSound(const char* name)
{
    MusicModule* music = GetMusicModule();
    if (music && name) music->UnloadSound(name);
}

void CServiceObject::StopAllSounds()
{
    if (MusicModule* music = GetMusicModule()) music->StopAll();
}

void CServiceObject::SetSoundOff(BOOL off)
{
    if (MusicModule* music = GetMusicModule()) music->SetMute(off ? 1 : 0);
}

BOOL CServiceObject::HasSoundOutput()
{
    MusicModule* music = GetMusicModule();
    // The music module can be there without its sound library, so both are tested.
    return music && music->IsLibraryLoaded() ? TRUE : FALSE;
}

// Groups and stopping: posted, so they keep their order with the events posted around them.

EventGroup* CServiceObject::PostNewGroup(uint32_t command)
{
    // The group is made at once and only its command is posted. The caller can therefore pass the
    // pointer to StopGroup before the group has begun. A group that is not null implies a core, so
    // m_pCore needs no test of its own.
    ObjectModule* objects = GetObjectModule();
    EventGroup* group = objects ? objects->NewGroup() : nullptr;
    if (group) m_pCore->PostCommand(LUMADEX_MODULE_OBJECT, command, ToModuleParam(group), 0);
    return group;
}

EventGroup* CServiceObject::BeginGroup()
{
    return PostNewGroup(LUMADEX_CMD_BEGIN_GROUP);
}

EventGroup* CServiceObject::NextGroup()
{
    return PostNewGroup(LUMADEX_CMD_NEXT_GROUP);
}

void CServiceObject::EndGroup()
{
    // Carries no group pointer; it relies on its place in the queue, after the command that opened
    // the group.
    if (m_pCore) m_pCore->PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_END_GROUP, 0, 0);
}

void CServiceObject::StopGroup(EventGroup* group)
{
    if (m_pCore && group) m_pCore->PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_STOP_GROUP, ToModuleParam(group), 0);
}

void CServiceObject::StopTimedEventsOf(uint32_t id)
{
    // The id is turned into an object now, and the command carries the pointer. An unknown id
    // posts nothing.
    CEngineObject* object = FindObjectById(id);
    if (object) m_pCore->PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_STOP_OBJECT_EVENTS, ToModuleParam(object), 0);
}

void CServiceObject::StopTimedEvent(uint64_t id)
{
    // Only the low 32 bits of the id travel in the command: 0x100000007 is sent as 7.
    if (m_pCore)
        m_pCore->PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_STOP_TIMED_EVENT,
                             static_cast<ModuleParam>(static_cast<uint32_t>(id)), 0);
}

// Timed animations.

TimedEvent* CServiceObject::NewTimedEvent(CEngineObject* target, const EventRecord* record, TimedStepFunction step,
                                          uint32_t interval)
{
    // Fills only what all timed events have in common. The wait function, the phase and the
    // parameters are left to the caller, who must set them before PostTimedEvent. A null target is
    // allowed for events that act on no object.
    ObjectModule* objects = GetObjectModule();
    TimedEvent* event = objects ? objects->NewTimedEvent() : nullptr;
    if (!event) return nullptr;
    event->target = target;
    // Copied by value, so the caller's record may be gone by the time the event ends.
    if (record) event->completion = *record;
    event->step = step;
    event->interval = interval;
    return event;
}

uint64_t CServiceObject::PostTimedEvent(TimedEvent* event)
{
    // Read before posting, because from then on the event belongs to the object module and must
    // not be touched here. The event itself came through the core, so m_pCore cannot be null.
    const uint64_t id = event->id;
    m_pCore->PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_ADD_TIMED_EVENT, ToModuleParam(event), 0);
    return id;
}

uint64_t CServiceObject::BlinkAlpha(CEngineObject* object, double step, int32_t count, uint32_t interval, double high,
                                    double low, const EventRecord* record)
{
    if (!object) return 0;
    // Intervals below the minimum are raised to it. The parameter type written below must be the
    // one that belongs to the step function named here, since the event holds only untyped room
    // for it.
    TimedEvent* e = NewTimedEvent(object, record, StepBlinkAlpha, std::max(interval, GetMinStepInterval()));
    if (!e) return 0;
    *e->params.As<BlinkAlphaParams>() = BlinkAlphaParams{step, high, low, count};
    return PostTimedEvent(e);
}

uint64_t CServiceObject::RotateTo(CEngineObject* object, double step, double target, uint32_t interval,
                                  const EventRecord* record)
{
    if (!object) return 0;
    TimedEvent* e = NewTimedEvent(object, record, StepRotateTo, std::max(interval, GetMinStepInterval()));
    if (!e) return 0;
    *e->params.As<RotateToParams>() = RotateToParams{step, target};
    return PostTimedEvent(e);
}

uint64_t CServiceObject::FadeTo(CEngineObject* object, double step, double target, uint32_t interval,
                                const EventRecord* record)
{
    if (!object) return 0;
    // The direction is judged by the alpha at the time of this call, not when the event starts.
    // From 200 to 50 a step of -10 is accepted and +10 refused. An object already at its target
    // passes with any step but 0.
    const double alpha = object->GetAlpha();
    // A fade that would move away from its target, or not at all, never ends.
    if ((alpha < target && step < 0) || (alpha > target && step > 0) || step == 0) return 0;
    TimedEvent* e = NewTimedEvent(object, record, StepFadeTo, std::max(interval, GetMinStepInterval()));
    if (!e) return 0;
    *e->params.As<FadeToParams>() = FadeToParams{step, target};
    return PostTimedEvent(e);
}

uint64_t CServiceObject::ShowHideLater(CEngineObject* object, BOOL show, const EventRecord* record)
{
    if (!object) return 0;
    // Being a posted event, the change takes its turn among the others instead of happening during
    // this call.
    TimedEvent* e = NewTimedEvent(object, record, StepShowHide, MIN_STEP_INTERVAL);
    if (!e) return 0;
    e->params.As<ShowHideParams>()->show = show ? 1 : 0;
    return PostTimedEvent(e);
}

namespace {

// Drops the fraction first and the sign second: -3.7 gives 3, and 0.9 gives 0. The value must fit
// a 64-bit integer for the cast to be defined.
double WholeMagnitude(double v)
{
    const double t = static_cast<double>(static_cast<int64_t>(v));
    return t < 0 ? -t : t;
}

} // namespace

uint64_t CServiceObject::MoveToOverTime(CEngineObject* object, int32_t x, int32_t y, double speed, double acceleration,
                                        double limit, const EventRecord* record)
{
    if (!object) return 0;
    TimedEvent* e = NewTimedEvent(object, record, StepMoveTo, MIN_STEP_INTERVAL);
    if (!e) return 0;
    MoveToParams* p = e->params.As<MoveToParams>();
    // The sign carries no meaning here: speeds of -5 and 5 are stored alike, and the target alone
    // can tell the direction.
    p->speed = WholeMagnitude(speed);
    p->acceleration = WholeMagnitude(acceleration);
    p->limit = WholeMagnitude(limit);
    // No limit is written as one too high to matter. A limit between -1 and 1 has become 0 by now
    // and counts as none too.
    if (p->limit == 0) p->limit = 99999999.0;
    p->targetX = x;
    p->targetY = y;
    return PostTimedEvent(e);
}

uint64_t CServiceObject::Delay(uint32_t ms, const EventRecord* record)
{
    // The delay serves both as the event's interval and as its parameter, and there is no target
    // object.
    TimedEvent* e = NewTimedEvent(nullptr, record, StepDelay, ms);
    if (!e) return 0;
    e->params.As<DelayParams>()->delay = ms;
    return PostTimedEvent(e);
}

uint64_t CServiceObject::WaitElapsed(uint32_t ms, const EventRecord* record)
{
    // The interval is 0 because the wait function, set below, decides when the time is up.
    TimedEvent* e = NewTimedEvent(nullptr, record, StepWaitElapsed, 0);
    if (!e) return 0;
    // The start time stored next is that of this call. Called at 1000 with 500, the event holds
    // 1000 and 500, however long it may then queue behind others.
    e->wait = WaitWaitElapsed;
    *e->params.As<WaitElapsedParams>() = WaitElapsedParams{GetTime(), ms};
    return PostTimedEvent(e);
}

uint64_t CServiceObject::RepeatEvent(uint32_t interval, int32_t count, const EventRecord* record)
{
    // An interval of 0 is refused, and so is a missing record, since there would be nothing to
    // send.
    if (interval == 0 || !record) return 0;
    // The record's receiver becomes the event's target, so it must exist already when the
    // repetition is requested.
    CEngineObject* receiver = FindObjectById(record->receiver);
    if (!receiver) return 0;
    // The repeated record is the event itself, not a completion.
    TimedEvent* e = NewTimedEvent(receiver, nullptr, StepRepeatEvent, interval);
    if (!e) return 0;
    *e->params.As<RepeatEventParams>() = RepeatEventParams{interval, count, 0, *record};
    return PostTimedEvent(e);
}

namespace {

// The greatest common divisor of the frames' delays: every frame of the picture begins on a multiple of it.
uint32_t FramePhase(const CPictureObject* picture)
{
    // Zero is the neutral start, as gcd(0, d) is d. Delays of 100, 150 and 250 give 50, and the
    // frames begin at 0, 100 and 250. A picture without frames gives 0.
    uint32_t phase = 0;
    for (uint32_t k = 0, count = picture->GetFrameCount(); k < count; ++k)
        phase = std::gcd(phase, picture->GetFrameDelay(k));
    return phase;
}

} // namespace

// Turns the mode and n into a duration first, then chooses the interval, and leaves the timing to
// WaitPlayFrames.
uint64_t CServiceObject::PlayFrames(CPictureObject* picture, int32_t mode, int32_t n, int32_t startFrame,
                                    uint32_t interval, const EventRecord* record)
{
    if (!picture) return 0;
    // In the modes not handled below, n is stored as the duration just as it came.
    uint32_t duration = static_cast<uint32_t>(n);
    if (mode == FRAMES_LOOP) {
        // n counts whole loops: 3 loops of a picture lasting 400 in total give 1200. For -1 the
        // duration is 0, which marks the endless loop below.
        duration = n == -1 ? 0 : picture->GetTotalDelay() * static_cast<uint32_t>(n);
    } else if (mode == FRAMES_AHEAD) {
        // n counts frames from the one showing now: at frame 2 with n 3, the duration runs from
        // frame 2 to frame 5.
        const uint32_t current = picture->GetFrame();
        duration = picture->GetDelayBetween(current, current + static_cast<uint32_t>(n));
    }
    // In these three modes the caller's interval is ignored in favour of the shortest one; any
    // other mode keeps it as given, without raising it to the minimum.
    if (mode == FRAMES_LOOP || mode == FRAMES_AHEAD || mode == FRAMES_TIMED) interval = MIN_STEP_INTERVAL;
    TimedEvent* e = NewTimedEvent(picture, record, StepPlayFrames, interval);
    if (!e) return 0;
    e->wait = WaitPlayFrames;
    // An endless loop keeps to the engine's clock rather than to its own start: its first frame may show for
    // less than its delay, and every loop of the same rhythm changes frame in the same update. A loop that ends
    // keeps its whole time.
    if (mode == FRAMES_LOOP && duration == 0) e->phase = FramePhase(picture);
    *e->params.As<PlayFramesParams>() = PlayFramesParams{startFrame, mode, n, duration};
    return PostTimedEvent(e);
}

uint64_t CServiceObject::PlaySoundLater(const char* name, int32_t times, const EventRecord* record)
{
    if (!name) return 0;
    const size_t length = std::strlen(name);
    // The name must fit the event's fixed room together with its closing zero, so a name as long
    // as the room is already too long. It is refused rather than cut, as a cut name would mean
    // another sound.
    if (length >= SOUND_LATER_NAME_SIZE) return 0;
    // The record goes with the sound, to be sent when it has played; it is no completion of this event.
    TimedEvent* e = NewTimedEvent(nullptr, nullptr, StepPlaySoundLater, 0);
    if (!e) return 0;
    PlaySoundLaterParams* p = e->params.As<PlaySoundLaterParams>();
    // The extra byte is the closing zero. With the copy in the event, the caller's string may go
    // away after this call.
    std::memcpy(p->name, name, length + 1);
    p->times = times;
    if (record) p->record = *record;
    return PostTimedEvent(e);
}

uint64_t CServiceObject::DestroyLater(CEngineObject* object, const EventRecord* record)
{
    if (!object) return 0;
    // The target is all the step needs, so no parameters are written.
    TimedEvent* e = NewTimedEvent(object, record, StepDestroyLater, MIN_STEP_INTERVAL);
    if (!e) return 0;
    return PostTimedEvent(e);
}

// The starting size is the caller's width and height; the object's present size is not read.
uint64_t CServiceObject::ResizeTo(CEngineObject* object, int32_t width, int32_t height, int32_t targetWidth,
                                  int32_t targetHeight, int32_t widthStep, int32_t heightStep,
                                  const EventRecord* record)
{
    if (!object) return 0;
    TimedEvent* e = NewTimedEvent(object, record, StepResizeTo, MIN_STEP_INTERVAL);
    if (!e) return 0;
    *e->params.As<ResizeToParams>() = ResizeToParams{width, height, targetWidth, targetHeight, widthStep, heightStep};
    return PostTimedEvent(e);
}

uint64_t CServiceObject::FlipImage(CPictureObject* picture, int32_t angleStep, int32_t endAngle,
                                   const ImageRefState* other, uint32_t interval, const EventRecord* record)
{
    if (!picture) return 0;
    TimedEvent* e = NewTimedEvent(picture, record, StepFlipImage, std::max(interval, GetMinStepInterval()));
    if (!e) return 0;
    FlipImageParams* p = e->params.As<FlipImageParams>();
    p->angleStep = angleStep;
    p->endAngle = endAngle;
    p->swapped = 0;
    // The second image's state is copied into the event, so the caller's may be temporary. Without
    // one, an empty state is stored.
    p->other = other ? *other : ImageRefState{};
    // Taken before any step can change the picture's width, and cut to a whole number: 100.7
    // becomes 100.
    p->initialWidth = static_cast<int32_t>(picture->GetWidth());
    p->angle = 0;
    return PostTimedEvent(e);
}

uint64_t CServiceObject::CallLater(CallLaterFunction function, const void* data, size_t size)
{
    // The data is copied into the event; more than its room would overrun it.
    if (size > CALL_LATER_MAX_DATA || (size && !data)) return 0;
    TimedEvent* e = NewTimedEvent(nullptr, nullptr, StepCallLater, MIN_STEP_INTERVAL);
    if (!e) return 0;
    CallLaterParams* p = e->params.As<CallLaterParams>();
    p->function = function;
    // A plain byte copy: the data must be of a kind that can be copied so, and whatever its
    // pointers refer to must live until the call. With size 0, data may be null.
    if (size) std::memcpy(p->data, data, size);
    return PostTimedEvent(e);
}
