/*
 * Registers scene objects under id, address and name, delivers events to them, steps timed events
 * and hands the paint module batches of what to redraw. Commands arrive through HandleCommand; an
 * update drains them first, then runs the timed events, then builds the draw list, so what the
 * first two change can be drawn in the same update. A changed object is first noted on its record,
 * the note later becomes dirty rectangles, and these choose the objects for a batch. Timed events
 * sit in one linked list and may belong to groups whose stages run one after another. Outside
 * teardown, m_csObjects is held where the draw order, the waiting changes or the dirty rectangles
 * are altered.
 */
#include "engine/scene/ObjectModule.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/EngineDesktop.h"
#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/image/CImageRefBase.h"
#include "engine/scene/DrawListGeometry.h"
#include "engine/scene/EngineObject.h"
#include "engine/scene/InputModule.h"

namespace {
constexpr uint32_t POOL_PIECES = 64;
} // namespace

// Keeps a record and its object alive while the object's own code runs. DestroyObject only marks a
// busy record as doomed, and the scope that brings the count back to 0 deletes it. The count, not
// a flag, makes nested dispatch work: a handler that sends its own object another event raises it
// to 2, and the inner return leaves it at 1.
class ObjectModule::BusyScope {
public:
    BusyScope(ObjectModule& module, ObjectRecord* record) : m_module(module), m_pRecord(record)
    {
        if (m_pRecord) ++m_pRecord->busy;
    }
    ~BusyScope()
    {
        if (m_pRecord && --m_pRecord->busy == 0 && m_pRecord->doomed) m_module.DeleteRecord(m_pRecord);
    }
    // A copy would lower the count a second time and could delete an object still in use.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ObjectModule& m_module;
    // Null for a timed event without a target; the scope then does nothing.
    ObjectRecord* m_pRecord;
};

ObjectModule::ObjectModule()
    : m_nLastId(0), m_bPools(false), m_nViewCentreX(0), m_nViewCentreY(0), m_rcView{0, 0, 0, 0}, m_nRedrawAll(0),
      m_nTimedIdCounter(0), m_pOpenGroup(nullptr), m_pFirstTimed(nullptr), m_pLastTimed(nullptr),
      m_dHitDepthFloor(DEFAULT_HIT_DEPTH_FLOOR), m_bReleasing(false), m_nRun(0)
{
    InitializeCriticalSection(&m_csObjects);
    m_textRenderer.Init();
}

ObjectModule::~ObjectModule()
{
    // Skipped when Release has already run: the registry is then empty and the pools are down.
    if (!m_mapRegistry.empty() || m_bPools) Release();
    // After the objects, which may hold a pointer to it.
    m_textRenderer.Release();
    // Last, because Release above destroys objects and DestroyObject takes this lock.
    DeleteCriticalSection(&m_csObjects);
}

BOOL ObjectModule::Init()
{
    m_poolEvents.Create(sizeof(EventRecord), POOL_PIECES);
    m_poolDrawRecords.Create(sizeof(DrawRecord), POOL_PIECES);
    m_poolGroups.Create(sizeof(EventGroup), POOL_PIECES);
    m_poolTimed.Create(sizeof(TimedEvent), POOL_PIECES);
    // PostEvent, NewTimedEvent, NewGroup and BuildDrawList test this flag before they allocate, so
    // before Init and after Release they give up instead of touching a pool.
    m_bPools = true;
    return TRUE;
}

BOOL ObjectModule::Release()
{
    // From here AddObject deletes what it is given, so the loop below can come to an end.
    m_bReleasing = true;
    // Links cut first, so that no destructor destroys its linked children a second time.
    for (auto& entry : m_mapRegistry)
        entry.second->object->RemoveAllChildren();
    // Starts from the first entry each time: a destructor may destroy further objects through this
    // module, which would invalidate a kept iterator.
    while (!m_mapRegistry.empty())
        DestroyObject(m_mapRegistry.begin()->first);
    // Pools go after the objects: a destructor may still post an event or stop its timed events.
    m_pFirstTimed = nullptr;
    // Events still listed are dropped without their completion records being dispatched.
    m_pLastTimed = nullptr;
    m_pOpenGroup = nullptr;
    // With the set empty, group commands still in the queue find their group not live and are
    // ignored.
    m_setLiveGroups.clear();
    m_poolEvents.Reset();
    m_poolDrawRecords.Reset();
    m_poolGroups.Reset();
    m_poolTimed.Reset();
    m_poolEvents.Destroy();
    m_poolDrawRecords.Destroy();
    m_poolGroups.Destroy();
    m_poolTimed.Destroy();
    m_bPools = false;
    m_dirty.Clear();
    m_bReleasing = false;
    return TRUE;
}

BOOL ObjectModule::Update()
{
    DrainQueue();
    RunTimedEvents();
    BuildDrawList();
    return TRUE;
}

// Not a plain query: waiting changes are turned into dirty rectangles first, since until then
// m_dirty can be empty although there is something to draw.
BOOL ObjectModule::IsIdle()
{
    if (GetQueueSize() != 0) return FALSE;
    TakeInChanges();
    // Restoring the window wakes the engine, and the first update then sends them all.
    return m_dirty.IsEmpty() || GetEngineDesktop().IsMainWindowMinimised() ? TRUE : FALSE;
}

// Milliseconds until the next update is needed: 0 for work at hand, ENGINE_NO_WAKE when no event
// is due at a known time, otherwise the shortest wait among the running events.
uint32_t ObjectModule::GetWakeDelay(uint32_t now)
{
    if (!IsIdle()) return 0;
    uint32_t wait = ENGINE_NO_WAKE;
    for (TimedEvent* e = m_pFirstTimed; e; e = e->next) {
        // A waiting stage starts when an earlier one ends, in a run that some other event brings.
        if (e->waiting) continue;
        // These need a run at once: an event not yet started, one that is stopped or has lost its
        // target and must be taken out, and one released in the last run, which that run left
        // alone.
        if (!e->started || e->stopped || e->releasedInRun == m_nRun || (e->target && !FindRecord(e->target)))
            return 0;
        // Unsigned subtraction stays right when the tick count wraps. With lastRun 1000, interval
        // 50 and now 1030, since is 30 and due is 20.
        const uint32_t since = now - e->lastRun;
        uint32_t due = since >= e->interval ? 0 : e->interval - since;
        // The event's own wait function can only lengthen the delay, because the interval is the
        // lower limit in RunTimedEvents too.
        if (e->wait) due = std::max(due, e->wait(e->target, &e->params, GetCore(), now - e->startTime));
        wait = std::min(wait, due);
    }
    return wait;
}

void ObjectModule::WakeCore()
{
    if (GameCore* core = GetCore()) core->Wake();
}

// Object pointers in commands are looked up by address before they are used, so a command about an
// object destroyed since it was posted is dropped. Groups and added timed events are checked in
// the same way by the methods called here.
int32_t ObjectModule::HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2)
{
    switch (cmd) {
    case LUMADEX_CMD_DESTROY_OBJECT:
        if (ObjectRecord* r = FindRecord(FromModuleParam<const CEngineObject>(param1))) DestroyObject(r->key.id);
        return 0;
    case LUMADEX_CMD_DISPATCH_AND_FREE:
        DispatchAndFree(FromModuleParam<EventRecord>(param1));
        return 1;
    case LUMADEX_CMD_DISPATCH_EVENT:
        return static_cast<int32_t>(DispatchEvent(FromModuleParam<const EventRecord>(param1)));
    case LUMADEX_CMD_POST_EVENT:
        return static_cast<int32_t>(PostEvent(FromModuleParam<const EventRecord>(param1)));
    // The record changes hands with this command: the completion function in param2 receives it
    // after the dispatch, or, without one, it is deleted here. It must therefore come from new
    // when param2 is 0.
    case LUMADEX_CMD_DISPATCH_NOTIFY: {
        EventRecord* record = FromModuleParam<EventRecord>(param1);
        if (!record) return 0;
        DispatchEvent(record);
        if (param2)
            reinterpret_cast<EventNotifyCompletion>(param2)(0, record, 0);
        else
            delete record;
        return 0;
    }
    case LUMADEX_CMD_DISPATCH_INPUT: {
        EventRecord* record = FromModuleParam<EventRecord>(param1);
        // The record and its state belong to the input module's pools; one unloaded since is gone.
        auto* input = dynamic_cast<InputModule*>(FindModule(LUMADEX_MODULE_INPUT));
        if (!record || !input || !input->OwnsEventRecord(record)) return 0;
        DispatchEvent(record);
        // Posted after the dispatch, so the record and the state it carries stay valid for the
        // whole of the handler.
        PostCommand(LUMADEX_MODULE_INPUT, LUMADEX_CMD_RELEASE_INPUT_EVENT, param1, 0);
        return 0;
    }
    case LUMADEX_CMD_OBJECT_CHANGED:
        ObjectChanged(FromModuleParam<CEngineObject>(param1));
        return 0;
    case LUMADEX_CMD_ADD_TIMED_EVENT:
        AddTimedEvent(FromModuleParam<TimedEvent>(param1));
        return 0;
    case LUMADEX_CMD_BEGIN_GROUP:
        BeginGroup(FromModuleParam<EventGroup>(param1));
        return 0;
    case LUMADEX_CMD_NEXT_GROUP:
        NextGroup(FromModuleParam<EventGroup>(param1));
        return 0;
    case LUMADEX_CMD_END_GROUP:
        EndGroup();
        return 0;
    case LUMADEX_CMD_STOP_TIMED_EVENT:
        // Posters pass the low 32 bits of the id; a full 64-bit id is taken as it is.
        StopTimedEvent((param1 >> 32) == 0 ? static_cast<int64_t>(static_cast<int32_t>(param1))
                                           : static_cast<int64_t>(param1));
        return 0;
    case LUMADEX_CMD_STOP_GROUP:
        StopGroup(FromModuleParam<EventGroup>(param1));
        return 0;
    case LUMADEX_CMD_STOP_OBJECT_EVENTS:
        if (ObjectRecord* r = FindRecord(FromModuleParam<const CEngineObject>(param1))) StopObjectEvents(r->key.id);
        return 0;
    case LUMADEX_CMD_REDRAW_ALL:
        RedrawAll();
        return 0;
    default:
        return 0;
    }
}

ObjectModule::ObjectRecord* ObjectModule::FindRecord(uint32_t id) const
{
    auto it = m_mapById.find(id);
    return it == m_mapById.end() ? nullptr : it->second;
}

// Compares the address without reading through it, so a pointer to an object already deleted may
// be passed and gives null.
ObjectModule::ObjectRecord* ObjectModule::FindRecord(const CEngineObject* object) const
{
    if (!object) return nullptr;
    auto it = m_mapByAddress.find(object);
    return it == m_mapByAddress.end() ? nullptr : it->second;
}

bool ObjectModule::IsRegistered(const CEngineObject* object) const
{
    return FindRecord(object) != nullptr;
}

// Both are needed: a disabled object is taken out of the draw order just like an invisible one,
// and so is not found by FindAtPoint either.
bool ObjectModule::IsShown(CEngineObject* object)
{
    return object->IsVisible() && object->IsEnabled();
}

// Files the record under the object's present layer and depth. The old entry has to go first,
// while record->key still holds the values it was filed with; once the key is overwritten, the old
// entry could no longer be found.
void ObjectModule::InsertDrawOrder(ObjectRecord* record)
{
    RemoveDrawOrder(record);
    CEngineObject* o = record->object;
    record->key = DrawKey{o->GetLayer(), o->GetDepth(), record->key.id, record};
    m_setDrawOrder.insert(record->key);
    record->inDrawOrder = 1;
}

void ObjectModule::RemoveDrawOrder(ObjectRecord* record)
{
    if (!record->inDrawOrder) return;
    // Erases by the stored key, not by the object's present layer and depth, which may have
    // changed since it was filed.
    m_setDrawOrder.erase(record->key);
    record->inDrawOrder = 0;
}

void ObjectModule::AddDirtyRectangle(const RECT& rect)
{
    {
        platform::CriticalSectionLock lock(m_csObjects);
        m_dirty.Add(rect, m_rcView);
    }
    WakeCore();
}

// Takes ownership of the object, except when it is null or already registered. The module then
// gives it an id, files it under all its keys, and calls OnCreate as the last step.
void ObjectModule::AddObject(CEngineObject* object, CEngineObject* creator)
{
    if (!object || IsRegistered(object)) return;
    // A destructor that makes objects while the scene is torn down would keep the teardown going.
    if (m_bReleasing) {
        delete object;
        return;
    }
    auto owned = std::make_unique<ObjectRecord>();
    ObjectRecord* record = owned.get();
    *record = ObjectRecord{};
    // Ids start at 1, which leaves 0 free to mean no object, as in FindFocusTarget.
    uint32_t id = ++m_nLastId;
    object->Init(GetCore(), id);
    // A later object gets a greater depth and so wins hit tests over earlier ones on its layer: id
    // 1 gets -9999, id 2 gets -9998. It is set before the draw key is made, which copies it.
    object->SetDepth(id - 10000.0);
    object->GetGeometry(&record->filed);
    record->object = object;
    record->key.id = id;
    m_mapRegistry.emplace(id, std::move(owned));
    m_mapById.emplace(id, record);
    m_mapByAddress.emplace(object, record);
    if (const char* name = object->GetName()) IndexName(name, id);
    // These two links let the object report changes through FiledObjectChanged without a map
    // lookup. DestroyObject clears them.
    object->m_pFiledBy = this;
    object->m_pFiling = record;
    if (IsShown(object)) {
        platform::CriticalSectionLock lock(m_csObjects);
        RECT screen = ScreenRect(record->filed);
        RECT inView;
        // An object outside the view is registered but gets no place in the draw order;
        // MarkChanged or RefreshView gives it one when it comes into view.
        if (IntersectRect(&inView, &screen, &m_rcView)) {
            m_dirty.Add(inView, m_rcView);
            InsertDrawOrder(record);
        }
    }
    // The new object shares its creator's owner; the creator itself does not become the owner.
    if (creator && creator->GetOwner()) object->SetOwner(creator->GetOwner());
    WakeCore();
    // Last, so that the handler finds its object registered, filed and with its owner set.
    object->OnCreate();
}

CEngineObject* ObjectModule::CreateElement(CEngineObject* creator)
{
    auto* object = new CEngineObject();
    AddObject(object, creator);
    return object;
}

void ObjectModule::ObjectChanged(CEngineObject* object)
{
    if (ObjectRecord* record = FindRecord(object)) MarkChanged(record);
}

// The quick way in for a live object: it is read at once, unlike in ObjectChanged, which first
// looks the address up. An object filed by another module, or by none, is ignored.
void ObjectModule::FiledObjectChanged(CEngineObject* object)
{
    if (object->m_pFiledBy != this) return;
    MarkChanged(static_cast<ObjectRecord*>(object->m_pFiling));
}

// Notes a change without adding any rectangle yet. record->filed keeps the geometry last taken in,
// record->changedTo the newest one, so several moves between two updates cost two places at most:
// where the object was and where it ended up. The draw order, by contrast, is brought up to date
// here at once.
void ObjectModule::MarkChanged(ObjectRecord* record)
{
    CEngineObject* object = record->object;
    {
        platform::CriticalSectionLock lock(m_csObjects);
        const bool bShown = IsShown(object);
        // Hidden and not drawn where it was filed (no change waits and it is out of the order): neither place shows
        // it, so it is filed where it is with nothing to redraw (a hidden board's badges at a reset).
        if (!bShown && !record->changed && !record->inDrawOrder) {
            CopyGeometry(record->filed, object->Geometry());
            return;
        }
        const GeometryBlock& now = object->Geometry();
        // Marked again as its waiting change left it (a canvas at every line it draws): shown as then, with the
        // same geometry, in the draw order as then and there at the same layer and depth, it is drawn where and
        // as that change files it already (the view has not moved since: that takes the changes in).
        if (record->changed && bShown == record->changedShown && record->inDrawOrder == record->changedDrawn &&
            SameGeometry(record->changedTo, now) &&
            (!record->inDrawOrder ||
             (record->key.layer == object->GetLayer() && record->key.depth == object->GetDepth())))
            return;
        CopyGeometry(record->changedTo, now);
        // Only an object that is shown and meets the view has a place in the draw order.
        const bool bDrawn = bShown && RectsMeet(ScreenRect(record->changedTo), m_rcView);
        record->changedShown = bShown;
        record->changedDrawn = bDrawn;
        // An object that stays in the order at the same layer and depth keeps its place: most changes are of what
        // it shows, not where it is drawn among the others.
        const bool bSamePlace = record->inDrawOrder && record->key.layer == object->GetLayer() &&
                                record->key.depth == object->GetDepth();
        if (!bDrawn)
            RemoveDrawOrder(record);
        else if (!bSamePlace)
            InsertDrawOrder(record);
        // Already in the list; the new geometry stored above is all that was needed, and a second
        // entry would break the position kept in changed.
        if (record->changed) return;
        m_vecChanged.push_back(record);
        // Holds the position in m_vecChanged plus 1, so that 0 can mean that no change waits.
        // ForgetChange relies on it.
        record->changed = static_cast<uint32_t>(m_vecChanged.size());
    }
    WakeCore();
}

void ObjectModule::TakeInChanges()
{
    platform::CriticalSectionLock lock(m_csObjects);
    for (ObjectRecord* record : m_vecChanged) {
        record->changed = 0;
        TakeInChange(record);
    }
    m_vecChanged.clear();
}

// Adds the old place, unless the object is drawn at the same one, and the new place. The new one
// is added for a hidden object too, because what lies behind it must be drawn again where it
// vanished.
void ObjectModule::TakeInChange(ObjectRecord* record)
{
    if (!SameDrawnPlace(record->filed, record->changedTo)) m_dirty.Add(ScreenRect(record->filed), m_rcView);
    m_dirty.Add(ScreenRect(record->changedTo), m_rcView);
    CopyGeometry(record->filed, record->changedTo);
}

// Takes the record out of the list without searching or shifting. With A, B, C waiting and A
// forgotten, C moves to A's slot with changed 1, and the list becomes C, B. For the last record
// the swap is with itself, which is why changed is set to 0 only at the end.
void ObjectModule::ForgetChange(ObjectRecord* record)
{
    if (!record->changed) return;
    // The last one takes its place in the list.
    ObjectRecord* last = m_vecChanged.back();
    m_vecChanged[record->changed - 1] = last;
    last->changed = record->changed;
    m_vecChanged.pop_back();
    record->changed = 0;
}

bool ObjectModule::IsFiledAs(const CEngineObject* object, const GeometryBlock& geometry)
{
    const ObjectRecord* record = FindRecord(object);
    if (!record) return false;
    platform::CriticalSectionLock lock(m_csObjects);
    // A waiting change is newer than the filed geometry, so it is the one to compare with.
    const GeometryBlock& last = record->changed ? record->changedTo : record->filed;
    return SameGeometry(last, geometry);
}

bool ObjectModule::IsFiledAsItIs(const CEngineObject* object)
{
    return IsFiledAs(object, object->Geometry());
}

// Ids greater than the given one in ascending order; 0 gives them all. Being numbers, they can be
// checked again with FindById if objects are destroyed while the caller goes through them.
std::vector<uint32_t> ObjectModule::GetObjectIds(uint32_t after) const
{
    std::vector<uint32_t> ids;
    for (auto it = m_mapRegistry.upper_bound(after); it != m_mapRegistry.end(); ++it)
        ids.push_back(it->first);
    return ids;
}

// Takes the object out of every index before it is deleted, so that its destructor, or a handler
// still running, cannot reach it through a lookup or destroy it twice. An unknown id does no more
// than stop events.
void ObjectModule::DestroyObject(uint32_t id)
{
    // Must come while the object still exists: StopObjectEvents reads the target's id, and passes
    // over events already stopped, so it does not read through this pointer later.
    StopObjectEvents(id);
    auto it = m_mapRegistry.find(id);
    if (it == m_mapRegistry.end()) return;
    ObjectRecord* record = it->second.release();
    m_mapRegistry.erase(it);
    m_mapById.erase(id);
    CEngineObject* object = record->object;
    m_mapByAddress.erase(object);
    if (const char* name = object->GetName()) UnindexName(name, id);
    object->m_pFiledBy = nullptr;
    object->m_pFiling = nullptr;
    {
        platform::CriticalSectionLock lock(m_csObjects);
        // Where it was drawn last is drawn over too.
        if (record->changed) {
            // Off the list first, as the record is about to be deleted; its old and new places are
            // then still added as dirty.
            ForgetChange(record);
            TakeInChange(record);
        }
        if (IsShown(object)) {
            m_dirty.Add(ScreenRect(object->Geometry()), m_rcView);
        }
        RemoveDrawOrder(record);
    }
    WakeCore();
    ForgetOwner(object);
    record->doomed = true;
    // Destroyed from inside its own handler or step: deleted when that returns.
    if (record->busy) return;
    DeleteRecord(record);
}

// The record goes first, and only the pointer taken from it is used afterwards. Both must already
// be out of the maps and lists.
void ObjectModule::DeleteRecord(ObjectRecord* record)
{
    CEngineObject* object = record->object;
    delete record;
    // The destructor destroys the children linked for it through this module.
    delete object;
}

// Clears the owner link in the objects this one owns, which would otherwise point to a deleted
// object. The count spares a walk through the whole registry in the common case of none.
void ObjectModule::ForgetOwner(CEngineObject* owner)
{
    if (!owner->GetOwnedCount()) return;
    for (auto& entry : m_mapRegistry)
        if (entry.second->object->GetOwner() == owner) entry.second->object->ForgetOwner();
}

// Takes client coordinates and adds the view's corner: x 50 with the view's left at 200 tests
// scene x 250. Only objects in the draw order are candidates, so hidden ones and those out of view
// are not hit.
CEngineObject* ObjectModule::FindAtPoint(int32_t x, int32_t y)
{
    platform::CriticalSectionLock lock(m_csObjects);
    int32_t px = x + m_rcView.left;
    int32_t py = y + m_rcView.top;
    CEngineObject* best = nullptr;
    uint32_t bestLayer = 0;
    double bestDepth = m_dHitDepthFloor;
    for (const DrawKey& key : m_setDrawOrder) {
        CEngineObject* o = key.record->object;
        if (!o->IsInputEnabled() || o->IsPassThrough() || !o->HitTest(px, py)) continue;
        uint32_t layer = o->GetLayer();
        double depth = o->GetDepth();
        // The highest layer wins, then the greatest depth; on a tie the earlier one in the draw
        // order stays. The depth floor holds for layer 0 only, since any object on a higher layer
        // beats the starting values whatever its depth.
        if (layer > bestLayer || (layer == bestLayer && depth > bestDepth)) {
            best = o;
            bestLayer = layer;
            bestDepth = depth;
        }
    }
    return best;
}

// Climbs from the object through its parents and answers the first focusable one, the object
// itself included. An unknown id, or a chain with none, gives 0.
uint32_t ObjectModule::FindFocusTarget(uint32_t id)
{
    ObjectRecord* record = FindRecord(id);
    for (CEngineObject* o = record ? record->object : nullptr; o; o = o->GetParent())
        if (o->IsFocusable()) return o->GetId();
    return 0;
}

CEngineObject* ObjectModule::FindByName(const char* text)
{
    if (!text || !*text) return nullptr;
    const auto it = m_mapByName.find(text);
    // Several objects may share a name, and one of them is answered. The set is not empty here
    // because UnindexName removes a name with its last id.
    return it == m_mapByName.end() ? nullptr : FindById(*it->second.begin());
}

// Called once the object already has its new name, so the old one must be handed in. An empty old
// name was not in the index.
void ObjectModule::FiledObjectRenamed(CEngineObject* object, const std::string& was)
{
    if (object->m_pFiledBy != this) return;
    const uint32_t id = static_cast<ObjectRecord*>(object->m_pFiling)->key.id;
    if (!was.empty()) UnindexName(was, id);
    if (const char* name = object->GetName()) IndexName(name, id);
}

void ObjectModule::IndexName(const std::string& name, uint32_t id) { m_mapByName[name].insert(id); }

void ObjectModule::UnindexName(const std::string& name, uint32_t id)
{
    const auto it = m_mapByName.find(name);
    if (it == m_mapByName.end()) return;
    it->second.erase(id);
    if (it->second.empty()) m_mapByName.erase(it);
}

CEngineObject* ObjectModule::FindById(uint32_t id)
{
    ObjectRecord* record = FindRecord(id);
    return record ? record->object : nullptr;
}

// Lays the view around its centre; an odd size puts the extra pixel on the left or top. Width 5
// around 0 gives left -3 and right 2.
void ObjectModule::SetViewSize(int32_t width, int32_t height)
{
    m_rcView.left = m_nViewCentreX - (width + 1) / 2;
    m_rcView.right = m_rcView.left + width;
    m_rcView.top = m_nViewCentreY - (height + 1) / 2;
    m_rcView.bottom = m_rcView.top + height;
    RefreshView();
}

void ObjectModule::SetViewCentre(int32_t x, int32_t y)
{
    OffsetRect(&m_rcView, x - m_nViewCentreX, y - m_nViewCentreY);
    m_nViewCentreX = x;
    m_nViewCentreY = y;
    RefreshView();
}

// Builds the draw order anew after the view moved or changed size, since any object may have come
// into view or left it. Waiting changes are taken in first, because their stored drawn state
// refers to the old view.
void ObjectModule::RefreshView()
{
    platform::CriticalSectionLock lock(m_csObjects);
    TakeInChanges();
    // The flags are cleared together with the set, so that InsertDrawOrder does not try to erase
    // an entry that is gone.
    for (const DrawKey& key : m_setDrawOrder)
        key.record->inDrawOrder = 0;
    m_setDrawOrder.clear();
    for (auto& entry : m_mapRegistry) {
        ObjectRecord* record = entry.second.get();
        record->object->GetGeometry(&record->filed);
        if (!IsShown(record->object)) continue;
        RECT screen = ScreenRect(record->filed);
        RECT inView;
        if (!IntersectRect(&inView, &screen, &m_rcView)) continue;
        InsertDrawOrder(record);
        m_dirty.Add(inView, m_rcView);
    }
    WakeCore();
}

// The view rectangle keeps m_dirty from being empty, which would end BuildDrawList early. If
// drawing is held or the window is minimised, the rectangle waits there.
void ObjectModule::RedrawAll()
{
    AddDirtyRectangle(m_rcView);
    BuildDrawList();
}

const DirtyRectList& ObjectModule::GetDirtyRects()
{
    TakeInChanges();
    return m_dirty;
}

void ObjectModule::BuildDrawList()
{
    TakeInChanges();
    // While drawing is held, the rectangles stay and go on collecting, so the first build
    // afterwards covers them all.
    if (m_dirty.IsEmpty() || m_nDrawHolds > 0) return;
    if (GetEngineDesktop().IsMainWindowMinimised()) return;
    // Nobody would free the batch; the rectangles wait for a paint module.
    if (!FindModule(LUMADEX_MODULE_PAINT) || !m_bPools) return;

    DrawBatch* batch = nullptr;
    {
        platform::CriticalSectionLock lock(m_csObjects);
        batch = new DrawBatch{};
        batch->viewCentreX = m_nViewCentreX;
        batch->viewCentreY = m_nViewCentreY;
        // The pool goes along with the batch, because the records are allocated from it here but
        // given up by whoever receives the batch.
        batch->recordPool = &m_poolDrawRecords;
        const std::vector<RECT>& dirty = m_dirty.GetRects();
        if (m_nRedrawAll) {
            batch->rects = new RECT[1]{{0, 0, m_rcView.right - m_rcView.left, m_rcView.bottom - m_rcView.top}};
            batch->rectCount = 1;
        } else {
            batch->rects = new RECT[dirty.size()];
            batch->rectCount = static_cast<uint32_t>(dirty.size());
            for (size_t i = 0; i < dirty.size(); ++i) {
                // From scene to window coordinates: a dirty left of 250 with the view's left at
                // 200 becomes 50. The copy is moved, as the list itself is still needed in scene
                // coordinates below.
                batch->rects[i] = dirty[i];
                OffsetRect(&batch->rects[i], -m_rcView.left, -m_rcView.top);
            }
        }
        // What holds every dirty rectangle: most objects lie outside it, and one test passes them by.
        RECT bounds{};
        // UnionRect ignores an empty rectangle, so the empty start adds nothing. {10, 10, 20, 20}
        // and {50, 5, 60, 15} give {10, 5, 60, 20}.
        for (const RECT& r : dirty)
            UnionRect(&bounds, &bounds, &r);
        // Points at the link to fill next, so records are appended in draw order with no special
        // case for the first.
        DrawRecord** tail = &batch->first;
        for (const DrawKey& key : m_setDrawOrder) {
            CEngineObject* o = key.record->object;
            CImageRefBase* image = o->GetImage();
            if (!image) continue;
            const GeometryBlock& g = o->Geometry();
            if (!m_nRedrawAll) {
                const RECT reach = ObjectReachRect(g);
                if (!RectsMeet(reach, bounds)) continue;
                bool meets = false;
                for (const RECT& r : dirty) {
                    // An object not turned meets a rectangle wherever its reach does.
                    if (RectsMeet(reach, r) && (g.angle == 0.0 || RectMeetsObject(r, g))) {
                        meets = true;
                        break;
                    }
                }
                if (!meets) continue;
            }
            void* piece = m_poolDrawRecords.Alloc(sizeof(DrawRecord));
            if (!piece) break;
            auto* record = new (piece) DrawRecord{};
            GeometryBlock& drawn = record->geometry;
            CopyGeometry(drawn, g);
            drawn.x -= m_rcView.left;
            drawn.y -= m_rcView.top;
            // The clip rectangle is moved with x and y: the whole record is in window coordinates.
            drawn.clipLeft -= m_rcView.left;
            drawn.clipRight -= m_rcView.left;
            drawn.clipTop -= m_rcView.top;
            drawn.clipBottom -= m_rcView.top;
            record->image = image;
            *tail = record;
            tail = &record->next;
        }
        if (m_nRedrawAll) m_bWatchedDrawn = true;
        // Tells whether the watched point was drawn over. It is tested in scene coordinates before
        // the list is cleared; the flag is only ever set here, so an earlier hit is kept.
        for (const RECT& r : dirty) m_bWatchedDrawn = m_bWatchedDrawn || PtInRect(&r, m_ptWatched);
        m_dirty.Clear();
    }
    // Sent after the lock is let go. The batch, its rectangles and its records belong to the
    // receiver from here on.
    SendCommand(LUMADEX_MODULE_PAINT, LUMADEX_CMD_DRAW_LIST, ToModuleParam(batch), 0);
}

// Starts from 0, so a layer that is empty, or whose objects all have negative depths, answers 0.
double ObjectModule::GetTopDepth(uint32_t layer)
{
    double top = 0.0;
    for (auto& entry : m_mapRegistry) {
        CEngineObject* o = entry.second->object;
        if (o->GetLayer() == layer && o->GetDepth() > top) top = o->GetDepth();
    }
    return top;
}

int32_t ObjectModule::GetDrawIndex(uint32_t id)
{
    int32_t index = 0;
    for (const DrawKey& key : m_setDrawOrder) {
        if (key.id == id) return index - 1;
        ++index;
    }
    return static_cast<int32_t>(m_setDrawOrder.size()) - 1;
}

// Compares the objects' present layer and depth with the order they are filed in. FALSE means that
// one of them changed either value without being filed again; equal depths count as sorted.
BOOL ObjectModule::IsDrawOrderSorted()
{
    uint32_t layer = 0;
    double depth = -9999999.0;
    for (const DrawKey& key : m_setDrawOrder) {
        CEngineObject* o = key.record->object;
        uint32_t l = o->GetLayer();
        double d = o->GetDepth();
        if (l < layer || (l == layer && d < depth)) return FALSE;
        layer = l;
        depth = d;
    }
    return TRUE;
}

uint32_t ObjectModule::DispatchEvent(const EventRecord* record)
{
    if (!record) return 0;
    ObjectRecord* target = FindRecord(record->receiver);
    if (!target) {
        // Nobody takes the block the record gives away: free it here rather than lose it.
        if (IsBlockFreeingEventCode(record->code)) FreeEventBlock(record->param1);
        return 0;
    }
    // The handler may destroy its own object; the deletion then waits until OnEvent has returned
    // its answer.
    BusyScope busy(*this, target);
    return target->object->OnEvent(record);
}

// Queues a copy, so the caller's record may be a local one. The receiver is looked up only at
// dispatch; an answer of 1 means queued, not delivered.
uint32_t ObjectModule::PostEvent(const EventRecord* record)
{
    if (!record) return 0;
    void* piece = m_bPools ? m_poolEvents.Alloc(sizeof(EventRecord)) : nullptr;
    if (!piece) {
        if (IsBlockFreeingEventCode(record->code)) FreeEventBlock(record->param1);
        return 0;
    }
    auto* copy = new (piece) EventRecord(*record);
    PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_DISPATCH_AND_FREE, ToModuleParam(copy), 0);
    return 1;
}

uint32_t ObjectModule::DispatchAndFree(EventRecord* pooled)
{
    // A copy posted before the pools were released is gone with them.
    if (!pooled || !m_poolEvents.Owns(pooled)) return 0;
    // Copied out and freed before the dispatch, so the piece is back in the pool even if the
    // handler posts further events or releases the module.
    EventRecord record = *pooled;
    m_poolEvents.Free(pooled);
    return DispatchEvent(&record);
}

TimedEvent* ObjectModule::NewTimedEvent()
{
    void* piece = m_bPools ? m_poolTimed.Alloc(sizeof(TimedEvent)) : nullptr;
    if (!piece) return nullptr;
    // Zero is the starting state: not started, stopped or waiting, in no group, never released by
    // a stage. The caller fills in the rest and hands the event over with the add command.
    std::memset(piece, 0, sizeof(TimedEvent));
    auto* event = static_cast<TimedEvent*>(piece);
    event->id = ++m_nTimedIdCounter;
    return event;
}

EventGroup* ObjectModule::NewGroup()
{
    void* piece = m_bPools ? m_poolGroups.Alloc(sizeof(EventGroup)) : nullptr;
    if (!piece) return nullptr;
    std::memset(piece, 0, sizeof(EventGroup));
    auto* group = static_cast<EventGroup*>(piece);
    group->id = ++m_nTimedIdCounter;
    // The set shows which group pointers are still good. Commands can arrive after their group was
    // freed, and the methods taking a group from outside look here before they read it.
    m_setLiveGroups.insert(group);
    return group;
}

uint32_t ObjectModule::CountTimedEvents() const
{
    uint32_t n = 0;
    for (const TimedEvent* e = m_pFirstTimed; e; e = e->next)
        if (!e->stopped) ++n;
    return n;
}

std::vector<const TimedEvent*> ObjectModule::GetTimedEvents() const
{
    std::vector<const TimedEvent*> events;
    for (const TimedEvent* e = m_pFirstTimed; e; e = e->next)
        if (!e->stopped) events.push_back(e);
    return events;
}

// A group may run only if neither it nor any group around it still has an earlier stage before it.
// No group at all counts as active.
bool ObjectModule::IsGroupActive(const EventGroup* group) const
{
    for (const EventGroup* g = group; g; g = g->parent)
        if (g->previousStage) return false;
    return true;
}

bool ObjectModule::IsGroupOpen(const EventGroup* group) const
{
    for (const EventGroup* g = m_pOpenGroup; g; g = g->parent)
        if (g == group) return true;
    return false;
}

bool ObjectModule::IsInGroup(const EventGroup* group, const EventGroup* ancestor) const
{
    for (const EventGroup* g = group; g; g = g->parent)
        if (g == ancestor) return true;
    return false;
}

// Takes over a pooled event and appends it, so events are stepped in order of arrival. It joins
// whatever group is open at that moment, which makes the order of the begin, add, next and end
// commands matter.
void ObjectModule::AddTimedEvent(TimedEvent* event)
{
    if (!event || !m_poolTimed.Owns(event)) return;
    // A target destroyed between posting and arrival would be stepped after its deletion.
    if (event->target && !IsRegistered(event->target)) {
        m_poolTimed.Free(event);
        return;
    }
    event->next = nullptr;
    event->group = m_pOpenGroup;
    if (m_pOpenGroup) {
        // pending counts the group's unfinished events and nested groups; hadWork stays set, so
        // that EndGroup can tell a finished group from one that was always empty.
        ++m_pOpenGroup->pending;
        m_pOpenGroup->hadWork = 1;
    }
    event->waiting = (m_pOpenGroup && !IsGroupActive(m_pOpenGroup)) ? 1 : 0;
    if (m_pLastTimed)
        m_pLastTimed->next = event;
    else
        m_pFirstTimed = event;
    m_pLastTimed = event;
    WakeCore();
}

void ObjectModule::BeginGroup(EventGroup* group)
{
    if (!group || !m_setLiveGroups.count(group)) return;
    group->parent = m_pOpenGroup;
    group->previousStage = nullptr;
    group->nextStage = nullptr;
    group->firstChild = nullptr;
    group->nextSibling = nullptr;
    group->pending = 0;
    group->hadWork = 0;
    if (m_pOpenGroup) {
        EventGroup** link = &m_pOpenGroup->firstChild;
        while (*link)
            link = &(*link)->nextSibling;
        *link = group;
        // Counts the nested group once, however many stages it gets: NextGroup does not add to it,
        // and only the last stage to finish takes it off.
        ++m_pOpenGroup->pending;
        m_pOpenGroup->hadWork = 1;
    }
    m_pOpenGroup = group;
}

// Puts the new group in the old one's place in every link. pending is not copied, since NextGroup
// calls this only when it is 0.
void ObjectModule::ReplaceGroup(EventGroup* old, EventGroup* group)
{
    group->id = old->id;
    group->parent = old->parent;
    group->previousStage = old->previousStage;
    group->nextStage = old->nextStage;
    group->firstChild = old->firstChild;
    group->nextSibling = old->nextSibling;
    group->hadWork = old->hadWork;
    if (old->parent) {
        for (EventGroup** link = &old->parent->firstChild; *link; link = &(*link)->nextSibling) {
            if (*link == old) {
                *link = group;
                break;
            }
        }
    }
    if (old->previousStage) old->previousStage->nextStage = group;
    if (old->nextStage) old->nextStage->previousStage = group;
    for (EventGroup* c = group->firstChild; c; c = c->nextSibling)
        c->parent = group;
    for (TimedEvent* e = m_pFirstTimed; e; e = e->next)
        if (e->group == old) e->group = group;
    FreeGroup(old);
}

// Starts the next stage of the open group. With begin, add A, next, add B, end, A runs at once and
// B waits; when A is done, pending of the first stage falls from 1 to 0, FinishGroup releases B,
// and B is first stepped in the following run.
void ObjectModule::NextGroup(EventGroup* group)
{
    if (!group || !m_setLiveGroups.count(group)) return;
    if (!m_pOpenGroup) {
        PostReport("can't NextGroup without BeginGroup!");
        FreeGroup(group);
        return;
    }
    EventGroup* open = m_pOpenGroup;
    group->pending = 0;
    // An open stage with nothing pending is replaced rather than followed: no event is left in it
    // whose end would start the next stage.
    if (open->pending == 0) {
        ReplaceGroup(open, group);
    } else {
        group->previousStage = open;
        group->nextStage = nullptr;
        group->parent = open->parent;
        group->firstChild = nullptr;
        group->nextSibling = nullptr;
        group->hadWork = 0;
        open->nextStage = group;
    }
    m_pOpenGroup = group;
}

void ObjectModule::UnlinkChild(EventGroup* parent, EventGroup* child)
{
    if (!parent) return;
    for (EventGroup** link = &parent->firstChild; *link; link = &(*link)->nextSibling) {
        if (*link == child) {
            // A chain of stages keeps its place in the parent's list through its next stage.
            if (child->nextStage) {
                // With A1 and B as children and A2 as the next stage of A1, the list becomes A2,
                // B.
                child->nextStage->nextSibling = child->nextSibling;
                *link = child->nextStage;
            } else {
                *link = child->nextSibling;
            }
            return;
        }
    }
}

void ObjectModule::EndGroup()
{
    EventGroup* group = m_pOpenGroup;
    if (!group) {
        PostReport("can't EndGroup without BeginGroup!");
        return;
    }
    // Closed before anything else, because FinishGroup leaves an open group alone.
    m_pOpenGroup = group->parent;
    WakeCore();
    // The last of its events or nested groups to end will finish it.
    if (group->pending > 0) return;
    if (group->hadWork) {
        // Its work finished while it was still open.
        FinishGroup(group);
        return;
    }
    if (group->previousStage) {
        // An empty last stage is cut off, so that the stage before it becomes the last and reports
        // to the parent when it ends.
        group->previousStage->nextStage = nullptr;
    } else if (group->parent) {
        // Takes back what BeginGroup counted. The parent is the open group now, so it need not be
        // finished here; its own EndGroup sees to that.
        if (group->parent->pending) --group->parent->pending;
        UnlinkChild(group->parent, group);
    }
    FreeGroup(group);
}

// Lets the events of a stage start, nested groups included. Later stages inside those groups keep
// waiting, as IsGroupActive still finds an earlier stage before them.
void ObjectModule::ReleaseWaiting(EventGroup* stage)
{
    for (TimedEvent* e = m_pFirstTimed; e; e = e->next)
        if (e->waiting && IsInGroup(e->group, stage) && IsGroupActive(e->group)) {
            e->waiting = 0;
            // Keeps the event out of the run in progress; otherwise its place in the list would
            // decide whether it started in this run or the next.
            e->releasedInRun = m_nRun;
        }
}

void ObjectModule::FinishGroup(EventGroup* group)
{
    if (!group || !m_setLiveGroups.count(group)) return;
    // Finished when its EndGroup arrives: events may still join it.
    if (IsGroupOpen(group)) return;
    EventGroup* next = group->nextStage;
    EventGroup* parent = group->parent;
    if (next) {
        next->previousStage = nullptr;
        ReleaseWaiting(next);
    }
    UnlinkChild(parent, group);
    FreeGroup(group);
    // A stage with a successor says nothing to the parent, as the chain goes on. The last one
    // takes the chain off the parent's count, which may finish the parent and so on upwards.
    if (parent && !next && parent->pending) {
        if (--parent->pending == 0) FinishGroup(parent);
    }
}

void ObjectModule::FreeGroup(EventGroup* group)
{
    // Erasing doubles as the check: a group already freed is not in the set, and its piece is not
    // returned twice.
    if (!m_setLiveGroups.erase(group)) return;
    if (m_pOpenGroup == group) m_pOpenGroup = group->parent;
    m_poolGroups.Free(group);
}

void ObjectModule::StopTimedEvent(int64_t id)
{
    for (TimedEvent* e = m_pFirstTimed; e; e = e->next)
        if (static_cast<int64_t>(e->id) == id) e->stopped = 1;
    // Stopped events end at the next run, and the stages after them start.
    WakeCore();
}

// Only marks the events of this group, its nested groups and the later stages. The groups
// themselves are taken apart as RunTimedEvents ends the events, with no completion records sent.
void ObjectModule::StopGroup(EventGroup* group)
{
    if (!group || !m_setLiveGroups.count(group)) return;
    for (EventGroup* c = group->firstChild; c; c = c->nextSibling)
        StopGroup(c);
    if (group->nextStage) StopGroup(group->nextStage);
    for (TimedEvent* e = m_pFirstTimed; e; e = e->next)
        if (e->group == group) e->stopped = 1;
    WakeCore();
}

void ObjectModule::StopObjectEvents(uint32_t id)
{
    for (TimedEvent* e = m_pFirstTimed; e; e = e->next)
        if (!e->stopped && e->target && e->target->GetId() == id) e->stopped = 1;
    WakeCore();
}

// Steps each due event once and takes out those that are done, stopped or without their target. A
// step may add, stop or destroy, so the next link is read only after it returns.
void ObjectModule::RunTimedEvents()
{
    uint32_t now = GetLastTick();
    // 0 marks events never released by a stage.
    if (++m_nRun == 0) m_nRun = 1;
    TimedEvent* prev = nullptr;
    TimedEvent* e = m_pFirstTimed;
    while (e) {
        bool finish = false;
        bool completion = false;
        // A stopped event that is still waiting also stays; it ends in a run after its stage is
        // released.
        if (e->waiting || e->releasedInRun == m_nRun) {
            prev = e;
            e = e->next;
            continue;
        }
        ObjectRecord* target = e->target ? FindRecord(e->target) : nullptr;
        if (e->stopped || (e->target && !target)) {
            finish = true;
        } else if (!e->started || now - e->lastRun >= e->interval) {
            // The first step comes at once, not after one interval. With a phase, the start is
            // moved back to a multiple of it: now 1037 and phase 100 give 1000, so the first step
            // is told 37, and events with the same phase keep in step.
            if (!e->started) {
                e->started = 1;
                e->startTime = e->phase ? now - now % e->phase : now;
            }
            // Counted from the actual run, so late steps are not made up for: with interval 100
            // and a run at 1130 instead of 1100, the next is due at 1230.
            e->lastRun = now;
            // An event without a step function is done at its first run and just sends its
            // completion record.
            uint32_t done = 1;
            {
                BusyScope busy(*this, target);
                if (e->step) done = e->step(e->target, &e->params, GetCore(), now - e->startTime);
            }
            if (done) {
                finish = true;
                completion = true;
            }
        }
        if (!finish) {
            prev = e;
            e = e->next;
            continue;
        }
        if (prev)
            prev->next = e->next;
        else
            m_pFirstTimed = e->next;
        // The event is fully unlinked before FinishEvent, whose completion handler may append new
        // events; the walk then goes on from prev and meets them too.
        if (m_pLastTimed == e) m_pLastTimed = prev;
        FinishEvent(e, completion);
        e = prev ? prev->next : m_pFirstTimed;
    }
}

void ObjectModule::FinishEvent(TimedEvent* event, bool withCompletion)
{
    // Copied because the piece goes back to the pool before the dispatch, and a handler that makes
    // a timed event may get it again.
    EventRecord completion = event->completion;
    EventGroup* group = event->group;
    m_poolTimed.Free(event);
    if (withCompletion && completion.code) DispatchEvent(&completion);
    // Checked after the dispatch, since the handler may have caused the group to be freed. The
    // completion is thus handled before a next stage is released.
    if (group && m_setLiveGroups.count(group) && group->pending) {
        if (--group->pending == 0) FinishGroup(group);
    }
}

// Posts the pointer, not the characters, so the text must outlive the message; the callers here
// pass string literals.
void ObjectModule::PostReport(const char* text)
{
    PostCommand(LUMADEX_MODULE_REPORT, LUMADEX_REPORT_MODULE_FAULT, ToModuleParam(text), 0);
}
