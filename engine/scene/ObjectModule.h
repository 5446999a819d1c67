#pragma once
// The scene's owner (module 1002): ids, the registry, the draw order (layer, then depth, then id), lookup
// by id, name and point, destruction, event delivery, the timed events and their groups, and at each update
// the draw list for the paint module built from the dirty rectangles.
//
// Records handed over by command: LUMADEX_CMD_DISPATCH_NOTIFY's record comes from new EventRecord and is
// deleted here unless a completion takes it; posted copies and timed events are pieces of this module's pools.
// Commands that name an object by pointer are ignored when that object is no longer registered.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/EngineModule.h"
#include "engine/core/EventRecord.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/DrawListDirtyRects.h"
#include "engine/scene/GeometryBlock.h"
#include "engine/scene/TimedEvent.h"
#include "engine/text/TextRenderer.h"
#include "platform/base/Sync.h"

class CEngineObject;

constexpr uint32_t OBJECT_MODULE_MAX_QUEUE = 1024 * 1024;
constexpr double DEFAULT_HIT_DEPTH_FLOOR = -9999999.99999;

class ObjectModule : public EngineModule {
public:
    ObjectModule();
    ~ObjectModule() override;

    BOOL Init() override;
    BOOL Release() override;
    BOOL Update() override;
    // No command waiting and no dirty rectangle to draw (they wait while the main window is minimised).
    BOOL IsIdle() override;
    // Until the first timed event next changes anything.
    uint32_t GetWakeDelay(uint32_t now) override;
    // The input module's cursor (scene coordinates), and whether a draw list sent since it last looked redrew
    // what lies there: objects may have moved under a still cursor.
    void WatchPoint(POINT pt) { m_ptWatched = pt; }
    bool WasWatchedPointDrawn() const { return m_bWatchedDrawn; }
    void ForgetWatchedPointDrawn() { m_bWatchedDrawn = false; }
    uint32_t GetID() override { return LUMADEX_MODULE_OBJECT; }
    const char* GetName() override { return "ObjectModule"; }
    int32_t HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2) override;
    int32_t MaxQueue() override { return static_cast<int32_t>(OBJECT_MODULE_MAX_QUEUE); }

    // Registers the object and takes it over; with a creator that has an owner, the object gets that owner.
    // While the module is being released the object is deleted instead.
    virtual void AddObject(CEngineObject* object, CEngineObject* creator);
    virtual CEngineObject* CreateElement(CEngineObject* creator);
    virtual void DestroyObject(uint32_t id);
    // x, y in window client coordinates.
    virtual CEngineObject* FindAtPoint(int32_t x, int32_t y);
    virtual uint32_t FindFocusTarget(uint32_t id);
    virtual CEngineObject* FindByName(const char* text);
    virtual CEngineObject* FindById(uint32_t id);
    virtual void SetViewSize(int32_t width, int32_t height);
    virtual void SetViewCentre(int32_t x, int32_t y);
    virtual void RedrawAll();
    virtual double GetTopDepth(uint32_t layer);
    // One less than the 0-based index in draw order; the count minus 1 for an absent object.
    virtual int32_t GetDrawIndex(uint32_t id);
    virtual BOOL IsDrawOrderSorted();
    virtual void SetHitDepthFloor(double floor) { m_dHitDepthFloor = floor; }
    virtual void SetRedrawAllMode(uint32_t on) { m_nRedrawAll = on; }
    virtual TimedEvent* NewTimedEvent();
    virtual EventGroup* NewGroup();
    virtual void ObjectChanged(CEngineObject* object);
    // ObjectChanged for an object that this module files, as the object itself tells it.
    void FiledObjectChanged(CEngineObject* object);
    // An object this module files took another name (was is the one it had, empty when none): FindByName
    // finds it by the new one.
    void FiledObjectRenamed(CEngineObject* object, const std::string& was);
    // The receiver's OnEvent answer, 0 when no object has the receiver id.
    virtual uint32_t DispatchEvent(const EventRecord* record);
    // A copy is delivered at the next update; answers 1 (0 without a pool).
    virtual uint32_t PostEvent(const EventRecord* record);

    uint32_t GetObjectCount() const { return static_cast<uint32_t>(m_mapRegistry.size()); }
    // The ids registered after the object of id after (all of them for 0), in registration order: ids only grow,
    // so what a scene gained since a moment is what lies past the last id it had then.
    std::vector<uint32_t> GetObjectIds(uint32_t after = 0) const;
    uint32_t CountTimedEvents() const;
    // The timed events still to run (not stopped), in the order they run; ids only grow, as objects' do.
    std::vector<const TimedEvent*> GetTimedEvents() const;
    RECT GetViewRect() const { return m_rcView; }
    void RefreshView();
    void AddDirtyRectangle(const RECT& rect);
    // With the changes since the last draw list in them.
    const DirtyRectList& GetDirtyRects();
    // Whether the object's last change filed it with this geometry: the frame draws it there and so.
    bool IsFiledAs(const CEngineObject* object, const GeometryBlock& geometry);
    // Whether it is filed with the geometry it has now.
    bool IsFiledAsItIs(const CEngineObject* object);
    void BuildDrawList();
    // While held, changes only gather their rectangles: a scene being built or laid out whole draws once, at the
    // end, rather than at every step that asks for a redraw. Holds nest.
    void HoldDrawing() { ++m_nDrawHolds; }
    void ReleaseDrawing()
    {
        if (m_nDrawHolds > 0) --m_nDrawHolds;
    }
    // A hold for a scope, released on every way out of it (a layout that throws among them).
    class DrawingHold {
    public:
        explicit DrawingHold(ObjectModule& objects) : m_objects(objects) { m_objects.HoldDrawing(); }
        ~DrawingHold() { m_objects.ReleaseDrawing(); }
        DrawingHold(const DrawingHold&) = delete;
        DrawingHold& operator=(const DrawingHold&) = delete;

    private:
        ObjectModule& m_objects;
    };
    uint32_t GetDrawOrderCount() const { return static_cast<uint32_t>(m_setDrawOrder.size()); }
    // Whether the object is registered (by address; a pointer to a destroyed object answers false).
    bool IsRegistered(const CEngineObject* object) const;

    void AddTimedEvent(TimedEvent* event);
    void BeginGroup(EventGroup* group);
    void NextGroup(EventGroup* group);
    void EndGroup();
    void StopTimedEvent(int64_t id);
    // Takes the group record itself (command 1028 carries the pointer); an id names a timed event, and
    // StopTimedEvent (1027) is the call for it.
    void StopGroup(EventGroup* group);
    void StopObjectEvents(uint32_t id);
    void RunTimedEvents();
    EventGroup* GetOpenGroup() const { return m_pOpenGroup; }

    BlockPool& GetEventPool() { return m_poolEvents; }
    // The engine's one text renderer, ready from construction to destruction; canvases keep a pointer to it.
    TextRenderer* GetTextRenderer() { return &m_textRenderer; }

private:
    // Work added outside a tick (objects, dirty rectangles) wakes a resting engine.
    void WakeCore();

    struct ObjectRecord;
    struct DrawKey {
        uint32_t layer;
        double depth;
        uint32_t id;
        ObjectRecord* record;
        bool operator<(const DrawKey& o) const
        {
            if (layer != o.layer) return layer < o.layer;
            if (depth != o.depth) return depth < o.depth;
            return id < o.id;
        }
    };
    struct ObjectRecord {
        CEngineObject* object;
        GeometryBlock filed; // where it was last drawn
        uint32_t inDrawOrder;
        DrawKey key;
        uint32_t busy; // inside its own handler or step: deleting it then is put off
        bool doomed;
        GeometryBlock changedTo; // where it is by its last change, while that waits to be taken in
        uint32_t changed;        // 1 + its place in m_vecChanged while a change waits, else 0
        bool changedShown;       // shown at its last change
        bool changedDrawn;       // and drawn in the view (in the draw order)
    };

    // Marks an object busy for a scope, so that a handler that destroys its own object does not pull the
    // object out from under the code still running on it.
    class BusyScope;

    // An object changes many times between two draw lists (a canvas at every line it draws): the draw order
    // follows each change at once, but the rectangles to redraw are taken in once, when they are next needed,
    // from where it was drawn last to where its last change put it.
    void TakeInChanges();
    void MarkChanged(ObjectRecord* record);
    void TakeInChange(ObjectRecord* record);
    void ForgetChange(ObjectRecord* record);
    ObjectRecord* FindRecord(uint32_t id) const;
    ObjectRecord* FindRecord(const CEngineObject* object) const;
    bool IsShown(CEngineObject* object);
    void InsertDrawOrder(ObjectRecord* record);
    void RemoveDrawOrder(ObjectRecord* record);
    void DeleteRecord(ObjectRecord* record);
    void ForgetOwner(CEngineObject* owner);
    uint32_t DispatchAndFree(EventRecord* pooled);
    void FinishEvent(TimedEvent* event, bool withCompletion);
    void FinishGroup(EventGroup* group);
    void FreeGroup(EventGroup* group);
    bool IsGroupActive(const EventGroup* group) const;
    bool IsGroupOpen(const EventGroup* group) const;
    bool IsInGroup(const EventGroup* group, const EventGroup* ancestor) const;
    void UnlinkChild(EventGroup* parent, EventGroup* child);
    void ReplaceGroup(EventGroup* old, EventGroup* group);
    void ReleaseWaiting(EventGroup* stage);
    void PostReport(const char* text);

    uint32_t m_nLastId;
    std::map<uint32_t, std::unique_ptr<ObjectRecord>> m_mapRegistry; // id order is registration order
    std::unordered_map<const CEngineObject*, ObjectRecord*> m_mapByAddress;
    // The same records by id, kept with the registry: a look-up by id (an object's timed events stopped, a box
    // looked for, an event's receiver) hashes once where the ordered registry walked a tree of thousands of nodes.
    std::unordered_map<uint32_t, ObjectRecord*> m_mapById;
    // The ids of the registered objects by name, kept with the registry and each filed object's renaming:
    // FindByName answers the first one in id order, as a walk of the registry would, without comparing the
    // name of every object (a result box looked its digit pens up so at each game's end).
    std::unordered_map<std::string, std::set<uint32_t>> m_mapByName;
    void IndexName(const std::string& name, uint32_t id);
    void UnindexName(const std::string& name, uint32_t id);
    std::set<DrawKey> m_setDrawOrder;
    CRITICAL_SECTION m_csObjects;
    BlockPool m_poolEvents;
    BlockPool m_poolDrawRecords;
    BlockPool m_poolGroups;
    BlockPool m_poolTimed;
    bool m_bPools;
    int32_t m_nViewCentreX;
    int32_t m_nViewCentreY;
    RECT m_rcView;
    DirtyRectList m_dirty;
    std::vector<ObjectRecord*> m_vecChanged; // the objects whose change waits to be taken in
    TextRenderer m_textRenderer;
    uint32_t m_nRedrawAll;
    int m_nDrawHolds = 0;
    uint64_t m_nTimedIdCounter;
    EventGroup* m_pOpenGroup;
    TimedEvent* m_pFirstTimed;
    TimedEvent* m_pLastTimed;
    std::unordered_set<const EventGroup*> m_setLiveGroups;
    double m_dHitDepthFloor;
    bool m_bReleasing;
    uint32_t m_nRun; // counts RunTimedEvents walks
    POINT m_ptWatched{0, 0};
    bool m_bWatchedDrawn = false;
};
