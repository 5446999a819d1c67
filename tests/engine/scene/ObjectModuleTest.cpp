/*
 * Checks the object module: the registry with its ids, names and draw order, hit testing,
 * dispatched and posted events, parent and owner links, teardown, and timed events with their
 * groups. A new layer or a hidden state counts in the draw order once Changed has filed it, while
 * posted events and commands wait for the module's next update, so the tests call Changed, Deliver
 * or Step before they look. Two tests take seeded random steps and compare the module's lookups
 * with a plain walk or with a record of their own. TimedEventTest extends the common fixture and
 * posts its events and group commands through the core, to be run in updates 15 ms apart.
 */
#include "engine/scene/ObjectModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/core/EngineEvents.h"
#include "tests/support/SceneBench.h"

using enginebench::SceneBench;
using enginebench::TestSprite;

namespace {

// Gives null when the object module is unloaded or of another type. The callers here use the
// result unchecked, so the object passed must be registered with a loaded module.
ObjectModule* ModuleOf(CEngineObject* o)
{
    return dynamic_cast<ObjectModule*>(o->GetCore()->FindModule(LUMADEX_MODULE_OBJECT));
}

// The tests' own random steps, the same sequence on every run.
class Steps {
public:
    explicit Steps(uint32_t seed) : m_seed(seed) {}
    // A linear congruential generator; the unsigned product wraps modulo 2^32 by design. The low
    // bits of such a generator repeat quickly, so the upper 16 are used, which also limits results
    // to below 65536. n must not be 0.
    uint32_t Next(uint32_t n)
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return (m_seed >> 16) % n;
    }
    // The list must not be empty, since Next would then divide by 0; both random tests check for
    // that first.
    uint32_t Pick(const std::vector<uint32_t>& ids) { return ids[Next(static_cast<uint32_t>(ids.size()))]; }

private:
    uint32_t m_seed;
};

class ObjectModuleTest : public ::testing::Test {
protected:
    ObjectModuleTest() : bench(800, 600, false), objects(bench.Objects()) {}
    TestSprite* Sprite(double x, double y, uint32_t layer, double depth)
    {
        TestSprite* s = bench.AddSprite(x, y, 20, 20);
        s->SetLayer(layer);
        s->SetDepth(depth);
        s->SetInputEnabled(TRUE);
        // Files the sprite under the layer and depth just set; until then the draw order would
        // still have it at its earlier place.
        s->Changed();
        return s;
    }
    // Has to come before objects, which is initialised from it.
    SceneBench bench;
    ObjectModule& objects;
};

TEST_F(ObjectModuleTest, RegistrationGivesIdsAndDefaultDepths)
{
    CEngineObject* first = bench.Add(new CEngineObject());
    CEngineObject* second = bench.Add(new CEngineObject());
    EXPECT_EQ(first->GetId(), 1u);
    EXPECT_EQ(first->GetDepth(), -9999.0);
    // The default depth rises by one with each object, and a greater depth lies in front, so later
    // objects cover earlier ones.
    EXPECT_EQ(second->GetDepth(), -9998.0);
    EXPECT_TRUE(first->HasModule());
    EXPECT_EQ(objects.FindById(2), second);
    EXPECT_EQ(objects.FindById(3), nullptr);
    EXPECT_EQ(objects.GetObjectCount(), 2u);
    // Hidden objects are registered but not in the draw order.
    EXPECT_EQ(objects.GetDrawOrderCount(), 0u);
}

TEST_F(ObjectModuleTest, IdsAfterOneAreTheObjectsRegisteredSince)
{
    const uint32_t first = bench.Add(new CEngineObject())->GetId();
    CEngineObject* gone = bench.Add(new CEngineObject());
    // The id is read before the object is destroyed, as gone dangles afterwards.
    const uint32_t mark = gone->GetId();
    objects.DestroyObject(mark);
    // A later object never takes the id of one destroyed: the mark stays a boundary.
    const uint32_t later = bench.Add(new CEngineObject())->GetId();
    const uint32_t last = bench.Add(new CEngineObject())->GetId();
    EXPECT_EQ(objects.GetObjectIds(), (std::vector<uint32_t>{first, later, last}));
    EXPECT_EQ(objects.GetObjectIds(mark), (std::vector<uint32_t>{later, last}));
    // The bound itself is left out: asking for the ids after first does not return first.
    EXPECT_EQ(objects.GetObjectIds(first), (std::vector<uint32_t>{later, last}));
    EXPECT_TRUE(objects.GetObjectIds(last).empty());
}

TEST_F(ObjectModuleTest, DrawOrderByLayerThenDepthThenId)
{
    struct Entry {
        uint32_t layer;
        double depth;
    };
    const Entry entries[] = {{5, 2.0}, {0, 9.0}, {5, 2.0}, {1, -3.0}, {5, 1.0}, {1000100, 0.0}};
    std::vector<TestSprite*> sprites;
    for (const Entry& e : entries)
        sprites.push_back(Sprite(400, 300, e.layer, e.depth));
    // Expected positions: layer 0, layer 1, layer 5 depth 1, the two layer-5 depth-2 by id, top layer.
    const int expected[] = {3, 0, 4, 1, 2, 5};
    // The expected places count from 0, and GetDrawIndex answers one less. The lowest sprite, on
    // layer 0, gives -1, and the top one, at place 5, gives 4.
    for (size_t i = 0; i < sprites.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects.GetDrawIndex(sprites[i]->GetId()), expected[i] - 1);
    }
    EXPECT_TRUE(objects.IsDrawOrderSorted());
    // An id that is not in the order gives the index of the last entry, here 5 with six sprites.
    EXPECT_EQ(objects.GetDrawIndex(999), static_cast<int32_t>(sprites.size()) - 1);

    sprites[1]->SetLayer(6); // unfiled until Changed
    EXPECT_FALSE(objects.IsDrawOrderSorted());
    sprites[1]->Changed();
    EXPECT_TRUE(objects.IsDrawOrderSorted());
    // On layer 6 the sprite now stands at place 4, above the four sprites of layers 1 and 5 and
    // below the top layer, so the index is 3.
    EXPECT_EQ(objects.GetDrawIndex(sprites[1]->GetId()), 3);
    EXPECT_EQ(objects.GetTopDepth(5), 2.0);
    // Layer 1 holds nothing but a depth of -3, yet the answer is 0: the top depth of a layer does
    // not go below that.
    EXPECT_EQ(objects.GetTopDepth(1), 0.0);
    sprites[4]->BringToFront();
    // One above the deepest entry on its own layer: 2.0 + 1 = 3.0.
    EXPECT_EQ(sprites[4]->GetDepth(), 3.0);
}

TEST_F(ObjectModuleTest, FindAtPointThroughLayersDepthsClippingAndHiding)
{
    // The sprites are 20 by 20 around their centre, so this one spans 90 to 110 and the next 95 to
    // 115. The point (103, 103) lies in both.
    TestSprite* low = Sprite(100, 100, 5, 2.0);
    TestSprite* tie = Sprite(105, 105, 5, 2.0);
    // A tie does not win: the earlier entry (smaller id) is found.
    EXPECT_EQ(objects.FindAtPoint(103, 103), low);
    tie->SetDepth(2.5);
    tie->Changed();
    EXPECT_EQ(objects.FindAtPoint(103, 103), tie);
    TestSprite* top = Sprite(100, 100, 6, -50.0);
    // The layer decides before the depth: -50 on layer 6 beats 2.5 on layer 5.
    EXPECT_EQ(objects.FindAtPoint(103, 103), top);

    // Clipped away at the point, or pass-through, or without input: the next one below is found.
    top->SetClipRect(0, 0, 101, 200);
    top->Changed();
    // The clip rectangle ends at x 101, so the sprite is not hit at 103 but still is at 99.
    EXPECT_EQ(objects.FindAtPoint(103, 103), tie);
    EXPECT_EQ(objects.FindAtPoint(99, 99), top);
    tie->AddFlags(OBJECT_FLAG_PASS_THROUGH);
    // The pass-through flag and the input switch below count at once, without Changed, unlike
    // hiding.
    EXPECT_EQ(objects.FindAtPoint(103, 103), low);
    low->SetInputEnabled(FALSE);
    EXPECT_EQ(objects.FindAtPoint(103, 103), nullptr);
    // Input is switched back on so that the checks that follow depend on hiding alone.
    low->SetInputEnabled(TRUE);

    // Hidden without Changed: still hit, as filed. After Changed: gone.
    low->Hide();
    EXPECT_EQ(objects.FindAtPoint(103, 103), low);
    low->Changed();
    EXPECT_EQ(objects.FindAtPoint(103, 103), nullptr);
    // Disabled objects leave the draw order.
    top->SetEnabled(FALSE);
    // Disabling takes effect without a call to Changed.
    EXPECT_EQ(objects.FindAtPoint(99, 99), nullptr);
}

TEST_F(ObjectModuleTest, HitDepthFloorOnLayerZero)
{
    TestSprite* deep = Sprite(100, 100, 0, -9999999.99999);
    EXPECT_EQ(objects.FindAtPoint(100, 100), nullptr);
    // Objects on layer 0 are hit only when their depth clears the floor. Lowering it to -1e9
    // brings this one, at about -1e7, within reach.
    objects.SetHitDepthFloor(-1e9);
    EXPECT_EQ(objects.FindAtPoint(100, 100), deep);
}

TEST_F(ObjectModuleTest, FindByNameAndFocusTarget)
{
    CEngineObject* panel = bench.Add(new CEngineObject());
    CEngineObject* inner = bench.Add(new CEngineObject());
    CEngineObject* loose = bench.Add(new CEngineObject());
    panel->AddChild(inner, LINK_DESTROY);
    panel->SetFocusable(TRUE);
    inner->SetName("系统信息框模板");
    loose->SetName("系统信息框模板");
    // Two objects share the name, and the one with the smaller id is found. The next two lines
    // show that part of a name does not match and that null finds nothing.
    EXPECT_EQ(objects.FindByName("系统信息框模板"), inner);
    EXPECT_EQ(objects.FindByName("系统"), nullptr);
    EXPECT_EQ(objects.FindByName(nullptr), nullptr);
    EXPECT_EQ(objects.FindFocusTarget(inner->GetId()), panel->GetId());
    // With no focusable object among itself and its ancestors the answer is 0, the same as for an
    // id that was never given.
    EXPECT_EQ(objects.FindFocusTarget(loose->GetId()), 0u);
    EXPECT_EQ(objects.FindFocusTarget(12345), 0u);
}

// FindByName answers from the module's index of names: after every step of objects named before and after
// they are registered, renamed (to a name a later or an earlier object holds, to the same name), destroyed
// (with the children linked for it) and made again, it answers what a walk of every registered object in id
// order answers.
TEST_F(ObjectModuleTest, FindByNameAnswersAsAWalkOfTheRegistryInIdOrder)
{
    // With just four names many objects share one, which is where an index could pick the wrong
    // holder. DigitPen is the start of DigitPen2, so a prefix match would show up as well.
    const char* const NAMES[] = {"DigitPen", "DigitPen2", "系统信息框模板", "MainGame"};
    const auto walk = [this](const char* name) -> CEngineObject* {
        // The ids come in ascending order, so the first match is the holder with the smallest id.
        // Objects without a name are skipped before strcmp, which can't take null.
        for (uint32_t id : objects.GetObjectIds()) {
            CEngineObject* p = objects.FindById(id);
            if (p->GetName() && std::strcmp(p->GetName(), name) == 0) return p;
        }
        return nullptr;
    };
    std::vector<uint32_t> live;
    Steps steps(12345);
    for (int step = 0; step < 600; ++step) {
        const uint32_t op = steps.Next(6);
        const char* name = NAMES[steps.Next(4)];
        // Of the six values 0 makes an object, 1 and 2 rename one, 3 adds a linked child, and 4
        // and 5 destroy. With nothing alive an object is made whatever the value, because Pick
        // needs a nonempty list.
        if (op == 0 || live.empty()) {
            auto* p = new CEngineObject();
            if (steps.Next(2)) p->SetName(name); // named before the module files it
            live.push_back(bench.Add(p)->GetId());
        } else if (op <= 2) {
            objects.FindById(steps.Pick(live))->SetName(name);
        } else if (op == 3) {
            // A parent and a child linked to go with it.
            CEngineObject* parent = objects.FindById(steps.Pick(live));
            auto* child = new CEngineObject();
            // The child is always a new object, so the links can't form a cycle however the
            // parents are picked.
            bench.Add(child);
            child->SetName(name);
            parent->AddChild(child, LINK_DESTROY);
            live.push_back(child->GetId());
        } else {
            objects.DestroyObject(steps.Pick(live));
        }
        // Read again after every step, because destroying one object may take linked children with
        // it. A stale id would make FindById answer null, and the next step would call through it.
        live = objects.GetObjectIds();
        for (const char* n : NAMES) ASSERT_EQ(objects.FindByName(n), walk(n)) << "step " << step << " name " << n;
    }
    EXPECT_EQ(objects.FindByName(""), nullptr);
}

// FindById answers from the module's index by id: after every step of objects made, made as children linked to go
// with their parent, and destroyed (a parent taking such children with it), every id the module gave answers the
// object it was given to while that object is registered and nothing once it is gone, as do 0 and the next id.
TEST_F(ObjectModuleTest, FindByIdAnswersEachIdsObjectWhileItIsRegistered)
{
    // Keeps every id ever given, with pointers that dangle once their object is destroyed. They
    // are only compared, and only while the id is registered.
    std::map<uint32_t, CEngineObject*> given;
    std::vector<uint32_t> live;
    Steps steps(54321);
    for (int step = 0; step < 500; ++step) {
        const uint32_t op = steps.Next(5);
        if (op == 0 || live.empty()) {
            CEngineObject* p = bench.Add(new CEngineObject());
            given[p->GetId()] = p;
        } else if (op <= 2) {
            CEngineObject* parent = objects.FindById(steps.Pick(live));
            ASSERT_NE(parent, nullptr);
            CEngineObject* child = bench.Add(new CEngineObject());
            // Half of the children go with their parent; the others are linked for Changed only
            // and must survive it.
            parent->AddChild(child, steps.Next(2) ? LINK_DESTROY : LINK_CHANGED);
            given[child->GetId()] = child;
        } else {
            objects.DestroyObject(steps.Pick(live));
        }
        std::vector<uint32_t> registered = objects.GetObjectIds();
        const std::set<uint32_t> registeredSet(registered.begin(), registered.end());
        // The ids alive for the next step are rebuilt from the record, leaving out children that
        // went with a parent.
        live.clear();
        for (const auto& [id, object] : given) {
            const bool isRegistered = registeredSet.count(id) != 0;
            if (isRegistered) live.push_back(id);
            ASSERT_EQ(objects.FindById(id), isRegistered ? object : nullptr) << "step " << step << " id " << id;
        }
        ASSERT_EQ(objects.FindById(0), nullptr);
        // The map is ordered by id, so its last key is the highest one given, and the id after it
        // belongs to nobody yet.
        ASSERT_EQ(objects.FindById(given.rbegin()->first + 1), nullptr);
    }
}

TEST_F(ObjectModuleTest, DestroyTakesLinkedChildrenAndDetachesTheOthers)
{
    int destroyed = 0;
    TestSprite* parent = bench.AddSprite(100, 100, 20, 20);
    TestSprite* linked = bench.AddSprite(100, 100, 10, 10);
    TestSprite* grandchild = bench.AddSprite(100, 100, 5, 5);
    TestSprite* free = bench.AddSprite(100, 100, 10, 10);
    for (TestSprite* s : {parent, linked, grandchild, free})
        s->m_pDestroyed = &destroyed;
    parent->AddChild(linked, LINK_DESTROY | LINK_MOVE);
    linked->AddChild(grandchild, LINK_DESTROY);
    parent->AddChild(free, LINK_MOVE);
    // The ids are saved first because the pointers dangle once the parent is destroyed.
    uint32_t linkedId = linked->GetId();
    uint32_t grandId = grandchild->GetId();
    objects.DestroyObject(parent->GetId());
    // The parent, its linked child and, through that child's own link, the grandchild. The fourth
    // sprite is linked for moving only, so it stays registered and merely loses its parent.
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(objects.FindById(linkedId), nullptr);
    EXPECT_EQ(objects.FindById(grandId), nullptr);
    EXPECT_EQ(objects.FindById(free->GetId()), free);
    EXPECT_EQ(free->GetParent(), nullptr);
    EXPECT_TRUE(objects.IsDrawOrderSorted());
    // The command with a pointer to an object that is gone does nothing.
    objects.HandleCommand(LUMADEX_CMD_DESTROY_OBJECT, ToModuleParam(linked), 0);
    // The pointer in that command was already dangling, so the module has to match it against its
    // registered objects without reading through it.
    EXPECT_EQ(destroyed, 3);
    objects.HandleCommand(LUMADEX_CMD_DESTROY_OBJECT, ToModuleParam(free), 0);
    EXPECT_EQ(destroyed, 4);
}

TEST_F(ObjectModuleTest, ADestroyedChildLeavesItsParent)
{
    CEngineObject* parent = bench.Add(new CEngineObject());
    CEngineObject* child = bench.Add(new CEngineObject());
    parent->AddChild(child, LINK_MOVE);
    objects.DestroyObject(child->GetId());
    EXPECT_TRUE(parent->GetChildLinks().empty());
    // Moving the parent would reach into the destroyed child if its LINK_MOVE entry were still
    // there.
    parent->MoveBy(1, 1);
}

TEST_F(ObjectModuleTest, OwnerLinkCutWhenTheOwnerGoes)
{
    CEngineObject* owner = bench.Add(new CEngineObject());
    CEngineObject* dialog = bench.Add(new CEngineObject());
    dialog->SetOwner(owner);
    CEngineObject* made = bench.Add(new CEngineObject(), dialog);
    // The object was added with the dialog as second argument, but its owner is the dialog's own
    // owner. When that one goes, both links have to be cut.
    EXPECT_EQ(made->GetOwner(), owner);
    objects.DestroyObject(owner->GetId());
    EXPECT_EQ(made->GetOwner(), nullptr);
    EXPECT_EQ(dialog->GetOwner(), nullptr);
}

// Called while the object's own event is still being handled, so the module may not delete the
// object until this function has returned.
void DestroySelf(TestSprite* self, const EventRecord* record)
{
    if (record->code == 80000001) ModuleOf(self)->DestroyObject(self->GetId());
}

TEST_F(ObjectModuleTest, AnObjectDestroyedInItsOwnHandlerGoesAfterTheHandler)
{
    int destroyed = 0;
    TestSprite* s = bench.AddSprite(100, 100, 20, 20);
    s->m_pDestroyed = &destroyed;
    s->m_fnOnEvent = DestroySelf;
    EventRecord record = MakeEventRecord(s->GetId(), 80000001);
    // The handler asks for the destruction while the dispatch is running. The object outlives the
    // handler and is gone by the time DispatchEvent returns.
    EXPECT_EQ(objects.DispatchEvent(&record), 1u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(objects.GetObjectCount(), 0u);
}

TEST_F(ObjectModuleTest, DispatchedAtOncePostedAtTheNextUpdateInOrder)
{
    TestSprite* receiver = bench.AddSprite(100, 100, 20, 20);
    TestSprite* sender = bench.AddSprite(200, 100, 20, 20);
    EventRecord posted1 = MakeEventRecord(receiver->GetId(), 80000001, 1);
    EventRecord posted2 = MakeEventRecord(receiver->GetId(), 80000002, 2);
    EventRecord now = MakeEventRecord(receiver->GetId(), 80000003, 3);
    // The handler of the dispatched event posts one more, which waits behind the two posted before.
    receiver->m_fnOnEvent = [](TestSprite* self, const EventRecord* record) {
        // Answers a single code, so the events delivered later do not post any more.
        if (record->code != 80000003) return;
        EventRecord more = MakeEventRecord(self->GetId(), 80000004);
        // The record is local to the handler; that works because posting copies it.
        self->PostEvent(&more);
    };
    EXPECT_EQ(sender->PostEvent(&posted1), 1u);
    posted1.code = 80000009; // the caller's record is copied
    EXPECT_EQ(sender->PostEvent(&posted2), 1u);
    EXPECT_EQ(sender->DispatchEvent(&now), 1u);
    EXPECT_EQ(receiver->Codes(), (std::vector<uint32_t>{80000003}));
    bench.Deliver();
    // 80000003 was handled at the dispatch. The update then delivers the two events posted before
    // it, followed by the one its handler posted behind them.
    EXPECT_EQ(receiver->Codes(), (std::vector<uint32_t>{80000003, 80000001, 80000002, 80000004}));

    EventRecord nobody = MakeEventRecord(0, 80000001);
    // A receiver of 0 is accepted for posting, whereas a code of 0 is refused both ways, and so is
    // any post from an object that is not registered.
    EXPECT_EQ(sender->PostEvent(&nobody), 1u);
    EventRecord noCode = MakeEventRecord(receiver->GetId(), 0);
    EXPECT_EQ(sender->PostEvent(&noCode), 0u);
    EXPECT_EQ(sender->DispatchEvent(&noCode), 0u);
    CEngineObject loose;
    EXPECT_EQ(loose.PostEvent(&posted2), 0u);
}

TEST_F(ObjectModuleTest, PostedEventForAReceiverDestroyedMeanwhileIsDroppedAndItsPieceReturned)
{
    TestSprite* receiver = bench.AddSprite(100, 100, 20, 20);
    TestSprite* sender = bench.AddSprite(200, 100, 20, 20);
    uint32_t freeBefore = objects.GetEventPool().GetFreeBytes();
    EventRecord record = MakeEventRecord(receiver->GetId(), 80000001);
    sender->PostEvent(&record);
    // Posting takes a piece from the event pool. It must come back even though the receiver is
    // destroyed before delivery and nobody handles the event.
    EXPECT_LT(objects.GetEventPool().GetFreeBytes(), freeBefore);
    objects.DestroyObject(receiver->GetId());
    bench.Deliver();
    EXPECT_EQ(objects.GetEventPool().GetFreeBytes(), freeBefore);
    // A block given away to nobody is freed rather than lost (ASan reports the leak otherwise).
    EventRecord note = MakeEventRecord(777, LUMADEX_EVENT_FREE_PARAM, AllocEventBlock(16));
    // The record carries an allocated block, which passes to the module with the call. No object
    // has id 777, so the module has to free the block itself.
    sender->PostEvent(&note);
    bench.Deliver();
    EventRecord note2 = MakeEventRecord(777, LUMADEX_EVENT_SYSTEM_NOTE, AllocEventBlock(16));
    EXPECT_EQ(objects.DispatchEvent(&note2), 0u);
    // Not handed over at all: to nobody, or from an object that is not registered.
    CEngineObject loose;
    struct Case {
        CEngineObject* sender;
        uint32_t receiver;
        uint32_t posted;
    } cases[] = {{sender, 0, 1}, {&loose, sender->GetId(), 0}};
    for (const Case& c : cases) {
        // Each call gets a block of its own, because each one gives its block away, even when it
        // answers 0.
        EventRecord posted = MakeEventRecord(c.receiver, LUMADEX_EVENT_FREE_PARAM, AllocEventBlock(16));
        EXPECT_EQ(c.sender->PostEvent(&posted), c.posted);
        EventRecord dispatched = MakeEventRecord(c.receiver, LUMADEX_EVENT_SYSTEM_NOTE, AllocEventBlock(16));
        EXPECT_EQ(c.sender->DispatchEvent(&dispatched), 0u);
    }
}

TEST_F(ObjectModuleTest, ChangedAndBroadcastReachOnlyTheirLinkedChildren)
{
    TestSprite* parent = Sprite(100, 100, 0, 0.0);
    TestSprite* linked = Sprite(300, 100, 0, 1.0);
    TestSprite* other = Sprite(500, 100, 0, 2.0);
    parent->AddChild(linked, LINK_CHANGED | LINK_BROADCAST);
    // A child with no link flags belongs to the parent but follows neither its Changed nor its
    // broadcasts.
    parent->AddChild(other, 0);
    // Hidden without Changed: still filed as shown until the parent's Changed reaches them.
    linked->Hide();
    other->Hide();
    parent->Changed();
    EXPECT_EQ(objects.FindAtPoint(300, 100), nullptr);
    // Hidden as well, but never filed again, so it is still hit where it was last shown.
    EXPECT_EQ(objects.FindAtPoint(500, 100), other);

    EventRecord hello = MakeEventRecord(0, 80000001, 5);
    // The record names receiver 0; the broadcast passes it to each child linked for broadcasts.
    parent->BroadcastEvent(&hello);
    EXPECT_EQ(linked->Codes(), (std::vector<uint32_t>{80000001}));
    EXPECT_TRUE(other->m_vecEvents.empty());
    // A block-freeing record would be freed by every receiver: it reaches none, and its block is freed once.
    EventRecord note = MakeEventRecord(0, LUMADEX_EVENT_FREE_PARAM, AllocEventBlock(16));
    parent->BroadcastEvent(&note);
    EXPECT_EQ(linked->Codes(), (std::vector<uint32_t>{80000001}));
}

int g_nCompletions = 0;
// Owns the record it is given, so it has to delete it. When a notify command comes without such a
// function, the module frees the record.
void CompleteNotify(UINT_PTR, EventRecord* record, UINT_PTR)
{
    ++g_nCompletions;
    delete record;
}

TEST_F(ObjectModuleTest, NotifyRecordsAreFreedOrHandedToTheirCompletion)
{
    TestSprite* receiver = bench.AddSprite(100, 100, 20, 20);
    objects.HandleCommand(LUMADEX_CMD_DISPATCH_NOTIFY,
                          ToModuleParam(new EventRecord{receiver->GetId(), 80000001, 0, 0}), 0);
    objects.HandleCommand(LUMADEX_CMD_DISPATCH_NOTIFY,
                          ToModuleParam(new EventRecord{receiver->GetId(), 80000002, 0, 0}),
                          reinterpret_cast<ModuleParam>(&CompleteNotify));
    // Both records are dispatched while the command runs, so no Deliver is needed before looking.
    EXPECT_EQ(receiver->Codes(), (std::vector<uint32_t>{80000001, 80000002}));
    EXPECT_EQ(g_nCompletions, 1);
}

TEST_F(ObjectModuleTest, ReleaseDestroysEveryObjectOnce)
{
    int destroyed = 0;
    TestSprite* a = bench.AddSprite(100, 100, 20, 20);
    TestSprite* b = bench.AddSprite(100, 100, 20, 20);
    TestSprite* c = bench.AddSprite(100, 100, 20, 20);
    for (TestSprite* s : {a, b, c})
        s->m_pDestroyed = &destroyed;
    // Chained this way, b and c can be reached through their parent as well as through the
    // registry. A count of 3 shows that each is still destroyed just once.
    a->AddChild(b, LINK_DESTROY);
    b->AddChild(c, LINK_DESTROY);
    bench.Core().UnloadModule(LUMADEX_MODULE_OBJECT);
    EXPECT_EQ(destroyed, 3);
}

// Tells another object and stops its own animations as it goes.
class FarewellSprite : public TestSprite {
public:
    // Calls back into the object module while being destroyed, so the module's registry and pools
    // must still work at that moment, also when the module itself is unloading.
    ~FarewellSprite() override
    {
        EventRecord bye = MakeEventRecord(m_nFriend, 80000001);
        PostEvent(&bye);
        m_pObjectModule->StopObjectEvents(GetId());
    }
    // Kept as an id rather than a pointer, so it does no harm if the friend was destroyed first.
    uint32_t m_nFriend = 0;
};

TEST_F(ObjectModuleTest, ReleaseTearsDownTheObjectsBeforeTheirPools)
{
    auto* leaving = bench.Add(new FarewellSprite());
    TestSprite* told = bench.AddSprite(100, 100, 20, 20);
    leaving->m_nFriend = told->GetId();
    TimedEvent* move = objects.NewTimedEvent();
    // Gives the sprite a running event, so that its destructor has something to stop in the middle
    // of the unload.
    move->target = leaving;
    move->step = [](CEngineObject*, TimedEventParams*, GameCore*, uint32_t) -> uint32_t { return 0; };
    objects.AddTimedEvent(move);
    bench.Core().UnloadModule(LUMADEX_MODULE_OBJECT);
    // Mostly a test that the unload completes: objects torn down after their pools would touch
    // freed memory in the destructor above.
    EXPECT_EQ(bench.Core().FindModule(LUMADEX_MODULE_OBJECT), nullptr);
}

TEST_F(ObjectModuleTest, OwnsOneTextRendererReadyFromItsConstruction)
{
    TestSprite* canvas = bench.AddSprite(100, 100, 20, 20);
    TextRenderer* renderer = ModuleOf(canvas)->GetTextRenderer();
    ASSERT_EQ(renderer, objects.GetTextRenderer());
    TextStyle style{};
    renderer->GetStyle(&style);
    // Read before any SetStyle call, so the colour can only come from the renderer's construction.
    EXPECT_EQ(style.color, TEXT_INITIAL_COLOR);
    std::strcpy(style.face, "宋体");
    style.size = 16;
    style.weight = 400;
    style.color = RGB(255, 255, 255);
    style.wrap = 1;
    style.alpha = 255;
    std::vector<uint32_t> pixels(64 * 32, 0);
    // The style is state kept in the renderer, so setting it and drawing with it happen under one
    // lock.
    renderer->Lock();
    renderer->SetStyle(&style);
    renderer->DrawText(pixels.data(), 64, 32, 0, 0, "牌", 0);
    renderer->Unlock();
    // The buffer starts at zero, so any alpha in the top byte of a pixel was drawn. The sum can't
    // overflow: 64 * 32 * 255 is 522240.
    uint32_t ink = 0;
    for (uint32_t p : pixels)
        ink += p >> 24;
    EXPECT_GT(ink, 0u);
}

// Timed events.

struct StepParams {
    // Lives in the parameter storage of the event itself, so the count in steps carries over from
    // one update to the next.
    int steps;
    int finishAt;
    int tag;
    // Points into the fixture, like times below; CountingStep skips either one when it is null.
    std::vector<int>* log;
    std::vector<uint32_t>* times;
};

uint32_t CountingStep(CEngineObject*, TimedEventParams* params, GameCore* core, uint32_t)
{
    StepParams* p = params->As<StepParams>();
    ++p->steps;
    if (p->log) p->log->push_back(p->tag);
    if (p->times) p->times->push_back(core->GetTime());
    // A result of 1 ends the event and 0 keeps it running. With finishAt 3 the first two steps
    // give 0 and the third gives 1.
    return p->steps >= p->finishAt ? 1 : 0;
}

uint32_t DestroyTargetStep(CEngineObject* target, TimedEventParams*, GameCore*, uint32_t)
{
    ModuleOf(target)->DestroyObject(target->GetId());
    target->MoveBy(1, 1); // still alive until the step returns
    // Asks to run again, so the event can end only because its target is gone.
    return 0;
}

// Posts timed events and group commands to the module in the order of the calls. Nothing posted
// takes effect until the next update, so a test can line up a whole arrangement before running it.
class TimedEventTest : public ObjectModuleTest {
protected:
    uint64_t Post(CEngineObject* target, int finishAt, int tag, EventRecord completion = {},
                  TimedStepFunction step = CountingStep)
    {
        // The event comes from the module and goes back to it with the posted command. Reading the
        // id afterwards works because the command is still waiting.
        TimedEvent* e = objects.NewTimedEvent();
        e->target = target;
        e->step = step;
        // With an interval of 0 the step runs at every update.
        e->interval = 0;
        *e->params.As<StepParams>() = StepParams{0, finishAt, tag, &log, &times};
        e->completion = completion;
        bench.Core().PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_ADD_TIMED_EVENT, ToModuleParam(e), 0);
        return e->id;
    }
    void Group(uint32_t cmd)
    {
        // Ending a group needs no group object, while beginning one and opening the next stage
        // each bring a new one.
        EventGroup* g = cmd == LUMADEX_CMD_END_GROUP ? nullptr : objects.NewGroup();
        bench.Core().PostCommand(LUMADEX_MODULE_OBJECT, cmd, ToModuleParam(g), 0);
    }
    // Updates of the object module run every 15 ms on the 5 ms tick.
    void Updates(int n) { bench.Step(15 * n); }
    // One tag for each step run, with the time of that step at the same index in times.
    std::vector<int> log;
    std::vector<uint32_t> times;
};

TEST_F(TimedEventTest, NextStageWaitsForEveryEventOfTheStageBefore)
{
    Group(LUMADEX_CMD_BEGIN_GROUP);
    Post(nullptr, 3, 1);
    Post(nullptr, 1, 2);
    Group(LUMADEX_CMD_NEXT_GROUP);
    Post(nullptr, 1, 3);
    Group(LUMADEX_CMD_END_GROUP);
    Updates(6);
    // The first update runs tags 1 and 2, and 2 is finished. The next two run 1 alone, which ends
    // at its third step, and tag 3 follows in the fourth.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1, 1, 3}));
    // e3 starts at the update after the one that finished e1.
    ASSERT_EQ(times.size(), 5u);
    EXPECT_EQ(times[4], times[3] + 15);
    EXPECT_EQ(objects.CountTimedEvents(), 0u);
    EXPECT_EQ(objects.GetOpenGroup(), nullptr);
}

TEST_F(TimedEventTest, NextGroupOnAnEmptyGroupTakesItsPlace)
{
    Group(LUMADEX_CMD_BEGIN_GROUP);
    Group(LUMADEX_CMD_NEXT_GROUP);
    Post(nullptr, 1, 1);
    Group(LUMADEX_CMD_END_GROUP);
    // One update is enough: a stage with no events is replaced by the next one, not waited for.
    Updates(1);
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST_F(TimedEventTest, StagesOpenedAfterTheirPredecessorFinishedDoNotWaitForever)
{
    Group(LUMADEX_CMD_BEGIN_GROUP);
    Post(nullptr, 1, 1);
    // The first stage finishes here while its group is still open, so the next stage joins a
    // predecessor that will never report again.
    Updates(2);
    Group(LUMADEX_CMD_NEXT_GROUP);
    Post(nullptr, 1, 2);
    Group(LUMADEX_CMD_END_GROUP);
    Updates(2);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(objects.GetOpenGroup(), nullptr);
}

TEST_F(TimedEventTest, GroupCommandsWithoutAnOpenGroupAreIgnored)
{
    Group(LUMADEX_CMD_NEXT_GROUP);
    Group(LUMADEX_CMD_END_GROUP);
    Updates(2);
    EXPECT_EQ(objects.GetOpenGroup(), nullptr);
    // The reports nobody answers do not pile up in the core.
    EXPECT_EQ(bench.Core().GetPendingCount(), 0u);
    // An event posted without any group still runs after the ignored commands.
    Post(nullptr, 1, 1);
    Updates(1);
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST_F(TimedEventTest, StoppedEventsEndWithoutCompletion)
{
    TestSprite* target = bench.AddSprite(100, 100, 20, 20);
    TestSprite* told = bench.AddSprite(300, 100, 20, 20);
    EventRecord done = MakeEventRecord(told->GetId(), 80000001);
    uint64_t id = Post(target, 100, 1, done);
    Post(target, 100, 2, done);
    // Has no target, so destroying the sprite later does not touch it. It ends by itself at its
    // second step and is the only one to send its completion.
    Post(nullptr, 2, 3, done);
    Updates(1);
    bench.Core().PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_STOP_TIMED_EVENT, static_cast<uint32_t>(id), 0);
    Updates(1);
    EXPECT_EQ(told->Codes(), (std::vector<uint32_t>{80000001})); // the third finished by its step
    EXPECT_EQ(objects.CountTimedEvents(), 1u);
    // What is left to run is the second alone: a stopped event is not listed, whether or not it has ended yet.
    const std::vector<const TimedEvent*> left = objects.GetTimedEvents();
    ASSERT_EQ(left.size(), 1u);
    // Ids are given in sequence, so the event posted right after the stopped one has the next id.
    EXPECT_EQ(left[0]->id, id + 1);
    objects.DestroyObject(target->GetId());
    EXPECT_EQ(objects.CountTimedEvents(), 0u);
    Updates(2);
    EXPECT_EQ(told->Codes(), (std::vector<uint32_t>{80000001}));
    // The first update runs all three. The stop takes effect before the steps of the second
    // update, which leaves 2 and 3, and destroying the target then ends 2.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 2, 3}));
}

TEST_F(TimedEventTest, StopGroupReachesChildrenAndLaterStages)
{
    Group(LUMADEX_CMD_BEGIN_GROUP);
    EventGroup* outer = nullptr;
    // Runs the begin command, so that the open group can be read before anything else is queued.
    bench.Deliver();
    outer = objects.GetOpenGroup();
    ASSERT_NE(outer, nullptr);
    Post(nullptr, 100, 1);
    Group(LUMADEX_CMD_BEGIN_GROUP);
    Post(nullptr, 100, 2);
    Group(LUMADEX_CMD_END_GROUP);
    // The inner group was closed just before, so this opens the stage that follows the outer one.
    Group(LUMADEX_CMD_NEXT_GROUP);
    Post(nullptr, 100, 3);
    Group(LUMADEX_CMD_END_GROUP);
    Updates(1);
    bench.Core().PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_STOP_GROUP, ToModuleParam(outer), 0);
    Updates(2);
    EXPECT_EQ(objects.CountTimedEvents(), 0u);
    // The stop is handled before any step of the next update, so 1 and 2 have run once each, and
    // 3, still waiting for its stage, never does.
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    // The group is gone; a stop naming it again does nothing.
    bench.Core().PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_STOP_GROUP, ToModuleParam(outer), 0);
    Updates(1);
}

TEST_F(TimedEventTest, AStepThatDestroysItsTargetIsSafe)
{
    int destroyed = 0;
    TestSprite* target = bench.AddSprite(100, 100, 20, 20);
    target->m_pDestroyed = &destroyed;
    Post(target, 1, 0, {}, DestroyTargetStep);
    // Posted second for the same target, so it is still waiting when the first step destroys that
    // target, and it must not run at all.
    Post(target, 5, 1);
    Updates(3);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(objects.CountTimedEvents(), 0u);
}

TEST_F(TimedEventTest, AnEventForATargetDestroyedBeforeItArrivesNeverRuns)
{
    TestSprite* target = bench.AddSprite(100, 100, 20, 20);
    // The command waits in the core with a pointer to the target, which is destroyed before the
    // update. The module has to notice that when the event arrives, and must not run the step.
    Post(target, 1, 1);
    objects.DestroyObject(target->GetId());
    Updates(2);
    EXPECT_TRUE(log.empty());
}

} // namespace
