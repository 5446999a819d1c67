#pragma once
// The scene object every visible thing of the program derives from (through CPanelObject or CRectPanelObject).
// It has no data: it is the short road from any object to the engine of its own core, so that game code never
// keeps module pointers: modules, settings and clock, resources and images, object creation and lookup, input
// binding, focus and cursor, sounds, and the timed animations with their groups.
//
// Every operation works on the core the object was initialised with. A module that is not loaded makes its
// operations do nothing and answer 0 or null.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/EngineDesktop.h"
#include "engine/host/TimedAnimations.h"
#include "engine/image/CImageRef.h"
#include "engine/scene/EngineObject.h"
#include "engine/scene/InputState.h"
#include "engine/scene/TimedEvent.h"

class CCanvasObject;
class CPictureObject;
class InputModule;
class MusicModule;
class ObjectModule;
class PaintModule;
class ResourceModule;

// The sound operations of the core's music module, shared by the service object and the timed sounds.
// Without a music module nothing plays and the channel is 0.
uint32_t PlayEngineSound(GameCore* core, const char* name, uint32_t times, const EventRecord* record);

// The pixels of a soft shadow of an image of w x h: a (w + 2) x (h + 2) grid of black whose alpha is the
// image's, offset by one cell and blurred with a 3 x 3 box. Row-major, B, G, R, A bytes per pixel.
std::vector<uint32_t> MakeShadowPixels(const CImageRef& image, int32_t w, int32_t h);

class CServiceObject : public CEngineObject {
public:
    CServiceObject() = default;
    ~CServiceObject() override = default;

    // Modules of the object's core; null when not loaded.
    virtual ObjectModule* GetObjectModule();
    virtual PaintModule* GetPaintModule();
    virtual ResourceModule* GetResourceModule();
    virtual MusicModule* GetMusicModule();
    virtual InputModule* GetInputModule();

    // The engine's boards on top of the scene (see EngineBoardService; nothing happens until the widgets have
    // installed them). A message board answers the OK record, or the Cancel record on Cancel and when its
    // countdown of seconds (none for 0 or less) runs out, posted, once.
    virtual void ShowMessageBoard(const char* text, const EventRecord* ok, const EventRecord* cancel, int32_t seconds);
    virtual void ShowSystemDetails();
    virtual void ShowSystemNote(BOOL show);
    // A null text shows the board again as it was; seconds > 0 hides it after that long.
    virtual void ShowSystemBoard(const char* text, int32_t seconds);

    // Dispatches {receiver setting, event setting, param1, param2} when both settings are non-zero. With a
    // code whose param1 is a heap block, a block that reaches nobody is freed here.
    virtual void SendSystemEvent(EventParam param1, EventParam param2);
    virtual void HideSystemBoard();
    // Null before the system board's first use.
    virtual CEngineObject* GetSystemBoard();

    // The view in pixels.
    virtual int32_t GetViewWidth();
    virtual int32_t GetViewHeight();
    virtual RECT* GetViewRect(RECT* out);
    // The core clock in ms, the clock the animations run on.
    virtual uint32_t GetTime();
    virtual void SetInt(uint32_t index, int32_t value);
    // -1 for an index never set, -2 without a core.
    virtual int32_t GetInt(uint32_t index);
    virtual void SetString(uint32_t index, const char* text);
    virtual const char* GetString(uint32_t index);

    // Resources. AddResourceFile answers the first hash of the file's key, 0 when it cannot be opened.
    virtual uint32_t AddResourceFile(const char* path, const char* name);
    virtual void AddResourceFolder(const char* path);
    virtual void LoadResourcePack(const char* path);
    virtual void LoadResourcePackMemory(const void* block, size_t length);
    // The state of the named image (decoded and cached on first use); a missing image gives a zeroed state
    // and one run-log line.
    virtual ImageRefState* FindResource(ImageRefState* out, const char* name, uint32_t frame);
    virtual void UnloadImage(const char* name, BOOL alsoResource);
    // 1 when the image was written as an engine image file.
    virtual BOOL SaveImage(const char* name, const char* path);
    // The bytes of the resource of exactly that name, or null.
    virtual const void* FindResourceEntry(const char* name);
    // Width or height <= 0 stand for the view's.
    virtual void DrawToBackground(const ImageRefState* state, int32_t x, int32_t y, int32_t width, int32_t height,
                                  double angle);
    virtual void FillBackground(uint32_t color);
    virtual void RedrawAll();

    // Input.
    virtual void BindInputEvent(uint32_t code, const EventRecord* record);
    virtual void UnbindInputEvent(uint32_t code);
    // Answers the previous listener id.
    virtual uint32_t SetInputListener(uint32_t id);
    virtual void SetModalObject(uint32_t id);
    virtual void RefreshHover();

    // Objects, created under this object.
    virtual CEngineObject* CreateElement();
    virtual CPictureObject* CreatePicture(const ImageRefState* state);
    virtual CCanvasObject* CreateCanvas(int32_t width, int32_t height, uint32_t backColor);
    // A soft drop shadow of the picture, as a canvas child of it.
    virtual CCanvasObject* CreateShadow(CPictureObject* picture);
    virtual CEngineObject* FindObjectByName(const char* name);
    virtual CEngineObject* FindObjectById(uint32_t id);
    // Deferred: hidden at once and destroyed a tick or two later, so an object can remove itself from its
    // own handler.
    virtual void RemoveObject(CEngineObject* object, BOOL deferred);

    // Sounds. A channel of 0 is the MIDI player.
    virtual uint32_t PlaySound(const char* name, uint32_t times, const EventRecord* record);
    virtual void StopSound(uint32_t channel);
    virtual void ResumeSound(uint32_t channel, BOOL restart);
    virtual void PauseSound(uint32_t channel);
    virtual void UnloadSound(const char* name);
    virtual void StopAllSounds();
    virtual void SetSoundOff(BOOL off);
    // The sound output opened (waiting for its opening); FALSE when the machine has none.
    BOOL HasSoundOutput();

    // Groups: BeginGroup, the first batch, NextGroup, the next batch, ..., EndGroup. Groups nest.
    virtual EventGroup* BeginGroup();
    virtual EventGroup* NextGroup();
    virtual void EndGroup();
    virtual void StopGroup(EventGroup* group);
    virtual void StopTimedEventsOf(uint32_t id);
    virtual void StopTimedEvent(uint64_t id);

    // Cursor.
    virtual void SetCursor(HCURSOR cursor);
    virtual void SetCursorFromFile(const char* path);
    virtual void ShowSystemCursor(BOOL show);

    // Answers the previous focus id, 0 when nothing changed.
    virtual uint32_t SetFocusObject(uint32_t id);
    virtual InputState* GetInputState(InputState* out);

    // Timed animations. Each answers the event's id, 0 when it started nothing; a record is copied and
    // dispatched when the event finishes by itself (not when stopped).
    virtual uint32_t GetMinStepInterval() { return MIN_STEP_INTERVAL; }
    virtual uint64_t BlinkAlpha(CEngineObject* object, double step, int32_t count, uint32_t interval, double high,
                                double low, const EventRecord* record);
    virtual uint64_t RotateTo(CEngineObject* object, double step, double target, uint32_t interval,
                              const EventRecord* record);
    virtual uint64_t FadeTo(CEngineObject* object, double step, double target, uint32_t interval,
                            const EventRecord* record);
    virtual uint64_t ShowHideLater(CEngineObject* object, BOOL show, const EventRecord* record);
    virtual uint64_t MoveToOverTime(CEngineObject* object, int32_t x, int32_t y, double speed, double acceleration,
                                    double limit, const EventRecord* record);
    virtual uint64_t Delay(uint32_t ms, const EventRecord* record);
    virtual uint64_t WaitElapsed(uint32_t ms, const EventRecord* record);
    virtual uint64_t RepeatEvent(uint32_t interval, int32_t count, const EventRecord* record);
    virtual uint64_t PlayFrames(CPictureObject* picture, int32_t mode, int32_t n, int32_t startFrame, uint32_t interval,
                                const EventRecord* record);
    virtual uint64_t PlaySoundLater(const char* name, int32_t times, const EventRecord* record);
    virtual uint64_t DestroyLater(CEngineObject* object, const EventRecord* record);
    virtual uint64_t ResizeTo(CEngineObject* object, int32_t width, int32_t height, int32_t targetWidth,
                              int32_t targetHeight, int32_t widthStep, int32_t heightStep, const EventRecord* record);
    virtual uint64_t FlipImage(CPictureObject* picture, int32_t angleStep, int32_t endAngle, const ImageRefState* other,
                               uint32_t interval, const EventRecord* record);
    // data is copied (at most CALL_LATER_MAX_DATA bytes; more starts nothing).
    virtual uint64_t CallLater(CallLaterFunction function, const void* data, size_t size);

private:
    // A new group of the object module, posted with the command; null without an object module.
    EventGroup* PostNewGroup(uint32_t command);
    TimedEvent* NewTimedEvent(CEngineObject* target, const EventRecord* record, TimedStepFunction step,
                              uint32_t interval);
    uint64_t PostTimedEvent(TimedEvent* event);
};
