/*
 * Checks how the tag queue sorts draw tags into buckets, lists and a grid of layers and depth
 * slots, and in which order it draws them. Test tags write their names to a shared journal when
 * drawn, so most order checks compare that journal with a list of names. Tags go in directly
 * through Insert, which needs currentSet to be chosen first, or through drawables that
 * GatherAndEnqueue asks for their tags. Render then walks the current contents under the control
 * of passFlags. The last tests cover tag filtering, box transformation and the link ring.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/LinkTag.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = Varn::Kiva::Engine::Math;

namespace {

// Shared by all tags and by the replay hooks. The fixture empties it before each test, and tests
// that render several times clear it in between.
std::vector<std::string> gJournal;

// Writes its name, and the group state it found published, when drawn.
class Tag : public R::DrawTag {
public:
    // The kind belongs to the base class, so it has to be assigned in the body and cannot stand in
    // the initializer list.
    Tag(std::string tagName, std::int32_t tagKind) : name(std::move(tagName)) { kind = tagKind; }
    // Reads the group state from the published context, just as it stands at the moment of
    // drawing. A context therefore has to be alive during Render; the fixture's context_ sees to
    // that.
    void Draw() override {
        const R::DrawContext* c = R::GetDrawContext();
        gJournal.push_back(name);
        seenColour = c->groupColour[0];
        seenLights = c->groupLights;
        seenSelection = c->currentLights;
    }
    Math::Vector GetCenter() const override { return Math::Vector(0, 0, 0, 1); }
    std::string name;
    float seenColour = -1;
    void* seenLights = nullptr;
    void* seenSelection = nullptr;
};

// A drawable that enqueues the tags it is given.
class TagDrawable : public R::DrawableNode {
public:
    // Hands over plain pointers. The tags stay owned by the test and must outlive the last render
    // that can reach them.
    void Enqueue(R::DrawTagQueue* queue) override {
        ++enqueued;
        for (Tag* t : tags) queue->Insert(t);
    }
    std::vector<Tag*> tags;
    int enqueued = 0;
};

class Queue : public ::testing::Test {
protected:
    void SetUp() override { gJournal.clear(); }
    // The defaults leave the sort key and the layer at -1, and for a translucent tag layer -1 asks
    // for the default layer. The caller owns the tag and passes a plain pointer to the queue.
    std::unique_ptr<Tag> Make(const char* name, std::int32_t kind, float depth = 0, std::int32_t sortKey = -1,
                              std::int32_t layer = -1) {
        std::unique_ptr<Tag> t(new (Varn::Kiva::Engine::Memory::MakeTag("Test")) Tag(name, kind));
        t->depth = depth;
        t->sortKey = sortKey;
        t->layer = layer;
        return t;
    }
    // Declared ahead of the queue, so the context is built first and destroyed last.
    R::DrawContext context_;
    R::DrawTagQueue queue_;
};

TEST_F(Queue, BucketSetSizesFollowTheirExponents) {
    // The arguments are powers of two for slots, buckets and layers: 3, 4 and 2 give 8 slots, 16
    // buckets and 4 layers, and so 8 * 4 = 32 cells. The slot scale is one less than the slot
    // count, so that depth 1 lands in the last slot, 7.
    ASSERT_EQ(0, queue_.AddBucketSet(3, 4, 2));
    const R::DrawTagQueue::BucketSet& s = *queue_.sets[0];
    EXPECT_EQ(16, s.bucketCount);
    EXPECT_EQ(32, s.cellCount);
    EXPECT_EQ(4, s.layerCount);
    EXPECT_EQ(8, s.slotCount);
    EXPECT_EQ(8, s.layerStride);
    EXPECT_EQ(1, s.slotStride);
    EXPECT_EQ(7.0f, s.slotScale);
    // The queue publishes itself, and it starts with all set bits and the low twelve pass bits on.
    EXPECT_EQ(R::GetDrawTagQueue(), &queue_);
    EXPECT_EQ(0xFFFFFFFFu, queue_.setMask);
    EXPECT_EQ(0xFFFu, queue_.passFlags);
    EXPECT_GE(queue_.drawables.capacity(), 2000u);
}

TEST_F(Queue, OpaqueTagsOfOneBucketDrawInReverseAndBucketsLastToFirst) {
    queue_.AddBucketSet(2, 2, 1);
    // With 4 buckets the sort key wraps: 5 falls into bucket 1 beside key 1, and 3 goes into
    // bucket 3. The disabled tag and the one of unknown kind 7 are dropped by Insert.
    auto a = Make("a", 0, 0, 1), b = Make("b", 0, 0, 5), c = Make("c", 0, 0, 3), off = Make("off", 0, 0, 3),
         odd = Make("odd", 7);
    off->enabled = 0;
    queue_.currentSet = queue_.sets[0];
    for (Tag* t : {a.get(), b.get(), c.get(), off.get(), odd.get()}) queue_.Insert(t);
    // Of the pass bits, 0x800 lets the opaque buckets draw. It comes back as 2048 in passWord.
    queue_.passFlags = 0x800;
    queue_.Render();
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), gJournal);  // bucket 3, then 1 (b after a)
    EXPECT_EQ(2048u, queue_.passWord);
}

TEST_F(Queue, TranslucentCellsDrawFarToNearAndLayersLastToFirst) {
    queue_.AddBucketSet(2, 1, 2);  // 4 slots, 4 layers
    queue_.currentSet = queue_.sets[0];
    // With 4 slots the scale is 3 and fractions are cut off. Far goes to slot 2 (2.7), while near
    // (0.3) and mid (0.9) share slot 0, so they must also be sorted by depth inside the cell.
    // Equal depths keep their order of insertion. Layer -1 means layer 3 here and layer 9 is
    // clamped to it, so default and high meet in one cell.
    auto near = Make("near", 3, 0.1f, -1, 0), far = Make("far", 3, 0.9f, -1, 0), mid = Make("mid", 3, 0.3f, -1, 0),
         midToo = Make("midToo", 3, 0.3f, -1, 0), def = Make("default", 3, 0.5f, -1, -1),
         keyed = Make("keyed", 3, std::numeric_limits<float>::max(), 2, 1),
         high = Make("high", 3, 0.5f, -1, 9);
    for (Tag* t : {near.get(), far.get(), mid.get(), midToo.get(), def.get(), keyed.get(), high.get()}) queue_.Insert(t);
    // The largest finite depth takes its sort key as slot: layer 1 slot 2.
    EXPECT_EQ(keyed.get(), queue_.sets[0]->grid[1 * 4 + 2]);
    int hooks = 0;
    // The hook lambda captures nothing, so it reaches the local counter through a static pointer.
    // It adds its argument, which makes one call with 3 show up as 3.
    static int* hookCount;
    hookCount = &hooks;
    context_.bucket3Hook = [](std::int32_t n) { *hookCount += n; };
    queue_.passFlags = 0xFF;
    queue_.Render();
    EXPECT_EQ((std::vector<std::string>{"default", "high", "keyed", "far", "mid", "midToo", "near"}), gJournal);
    EXPECT_EQ(3, hooks);
    EXPECT_EQ(255u, queue_.passWord);
    // Layer bits clear: nothing drawn, the hook after layer 3 still runs.
    gJournal.clear();
    // The hook total rises by 3 over the two renders that follow together, not by 3 for each.
    // Layers 0, 1 and 3 hold tags and must stay silent under both masks.
    queue_.passFlags = 0x100;
    queue_.Render();
    EXPECT_TRUE(gJournal.empty());
    queue_.passFlags = 0x04;
    queue_.Render();
    EXPECT_TRUE(gJournal.empty());
    EXPECT_EQ(6, hooks);
}

// The layer replay hook: "[" before the highest layer of its range the set has, "]" after
// the lowest, nothing when the range meets none of the set's layers.
TEST_F(Queue, TheLayerReplayHookBracketsItsLayersOfTheGrid) {
    queue_.AddBucketSet(1, 1, 2);  // 4 layers
    queue_.currentSet = queue_.sets[0];
    auto l0 = Make("L0", 3, 0.5f, -1, 0), l1 = Make("L1", 3, 0.5f, -1, 1), l2 = Make("L2", 3, 0.5f, -1, 2),
         l3 = Make("L3", 3, 0.5f, -1, 3);
    for (Tag* t : {l0.get(), l1.get(), l2.get(), l3.get()}) queue_.Insert(t);
    queue_.passFlags = 0xFF;
    // Ranges are inclusive and cut to the layers 0 to 3 of this set, so 0..7 opens before L3 and
    // closes after L0. The range 5..7 lies outside, and 2..1 is empty because first is above last;
    // neither calls the hook.
    const struct {
        std::int32_t first, last;
        bool installed;
        std::vector<std::string> journal;
    } cases[] = {
        {0, -1, false, {"L3", "L2", "L1", "L0"}},
        {1, 2, true, {"L3", "[", "L2", "L1", "]", "L0"}},
        {0, 7, true, {"[", "L3", "L2", "L1", "L0", "]"}},
        {3, 3, true, {"[", "L3", "]", "L2", "L1", "L0"}},
        {5, 7, true, {"L3", "L2", "L1", "L0"}},
        {2, 1, true, {"L3", "L2", "L1", "L0"}},
    };
    for (const auto& c : cases) {
        gJournal.clear();
        // A default hook stands for none installed and leaves the plain order, which is what the
        // first case expects.
        R::DrawTagQueue::LayerReplayHook hook;
        if (c.installed)
            hook = {c.first, c.last, [] { gJournal.push_back("["); }, [] { gJournal.push_back("]"); }};
        R::DrawTagQueue::SetLayerReplayHook(hook);
        // The tags are inserted once and drawn in each round, since Render does not empty the
        // grid.
        queue_.Render();
        EXPECT_EQ(c.journal, gJournal) << c.first << ".." << c.last;
    }
    // The hook is static and not tied to this queue, so leaving it installed would carry the
    // brackets over into later tests.
    R::DrawTagQueue::SetLayerReplayHook({});
}

TEST_F(Queue, DefaultLayerIsTheLastWhenThereAreFewerThanFour) {
    queue_.AddBucketSet(1, 1, 1);  // 2 layers
    queue_.currentSet = queue_.sets[0];
    auto t = Make("t", 3, 0.0f, -1, -1);
    queue_.Insert(t.get());
    // A layer of -1 asks for layer 3, or the last one if the set is smaller. Here that is layer 1,
    // and with 2 slots to a layer and depth 0 the cell is 1 * 2 + 0 = 2.
    EXPECT_EQ(t.get(), queue_.sets[0]->grid[1 * 2 + 0]);
}

TEST_F(Queue, DepthsOutsideTheGridClampToItsSlots) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The slot is used as a grid index, so whatever the depth, it has to stay within 0 to 7. In
    // range it is the depth times 7, cut off: 0.5 gives 3.5 and so slot 3. NaN and negative depths
    // go to slot 0, huge ones to 7. The largest finite float switches to the sort key, which is
    // clamped in the same way: -4 gives 0 and 99 gives 7.
    const struct {
        float depth;
        std::int32_t key;
        std::int32_t slot;
    } cases[] = {{-0.5f, -1, 0}, {nan, -1, 0}, {1e30f, -1, 7}, {0.5f, -1, 3}, {1.0f, -1, 7},
                 {-std::numeric_limits<float>::infinity(), -1, 0}, {std::numeric_limits<float>::max(), -4, 0},
                 {std::numeric_limits<float>::max(), 99, 7}};
    for (const auto& k : cases) EXPECT_EQ(k.slot, R::DrawTagQueue::SlotOf(k.depth, k.key, 7.0f, 8)) << k.depth;
    queue_.AddBucketSet(3, 1, 0);
    queue_.currentSet = queue_.sets[0];
    auto before = Make("before", 3, -0.5f, -1, 0), broken = Make("broken", 3, nan, -1, 0), beyond = Make("beyond", 3, 1e30f, -1, 0);
    for (Tag* t : {before.get(), broken.get(), beyond.get()}) queue_.Insert(t);
    EXPECT_EQ(beyond.get(), queue_.sets[0]->grid[7]);
    // Before and broken share this cell. Which of them comes first is left open, because a NaN
    // depth has no meaningful order.
    EXPECT_NE(nullptr, queue_.sets[0]->grid[0]);
}

TEST_F(Queue, GatherStampsDrawablesAndSkipsTransparentOnesAndUnknownSets) {
    queue_.AddBucketSet(1, 1, 1);
    // Differing halves show how the 64-bit stamp is split: the low word, 7, goes to words[6] and
    // the high word, 5, to words[7].
    context_.frameTimestamp = 0x0000000500000007ll;
    SG::ReferencePtr<TagDrawable> seen(new (Varn::Kiva::Engine::Memory::MakeTag("Test")) TagDrawable());
    SG::ReferencePtr<TagDrawable> clear(new (Varn::Kiva::Engine::Memory::MakeTag("Test")) TagDrawable());
    clear->colour[3] = 0.0f;
    // A leftover value that gathering has to set back to zero.
    seen->words[2] = 9;
    seen->localBox.set(Math::Vector(-1, -1, 1, 1), Math::Vector(1, 1, 3, 1));  // centre z 2
    auto t = Make("t", 1);
    seen->tags.push_back(t.get());
    const std::vector<R::CullingObject*> list{seen.Get(), clear.Get()};
    // A set index that does not exist stops the call before anything is listed.
    queue_.GatherAndEnqueue(list, 5);
    EXPECT_TRUE(queue_.drawables.empty()) << "unknown set";
    queue_.GatherAndEnqueue(list, 0);
    // Both drawables are listed, but the one with zero alpha is not asked for its tags.
    EXPECT_EQ(2u, queue_.drawables.size());
    EXPECT_EQ(1, seen->enqueued);
    EXPECT_EQ(0, clear->enqueued);
    EXPECT_EQ(0u, seen->words[2]);
    EXPECT_EQ(7u, seen->words[6]);
    EXPECT_EQ(5u, seen->words[7]);
    // The view matrix is still identity, so the depth is simply the z of the box centre, (1 + 3) /
    // 2 = 2.
    EXPECT_EQ(2.0f, seen->viewDepth);
    // Tags enqueued during gathering are tied to their drawable. Render needs this link to know
    // when the group changes.
    EXPECT_EQ(seen.Get(), t->group);
    // Appends both drawables again without asking for tags, so the list grows to four while the
    // enqueue count stays at 1.
    queue_.AddDrawables(list, 0);
    EXPECT_EQ(4u, queue_.drawables.size());
    EXPECT_EQ(1, seen->enqueued) << "listed only";
    queue_.Clear();
    EXPECT_TRUE(queue_.drawables.empty());
    EXPECT_EQ(nullptr, queue_.sets[0]->list1);
}

TEST_F(Queue, EachGroupChangePublishesItsLightsColourAndSelection) {
    queue_.AddBucketSet(1, 1, 1);
    SG::ReferencePtr<TagDrawable> red(new (Varn::Kiva::Engine::Memory::MakeTag("Test")) TagDrawable());
    SG::ReferencePtr<TagDrawable> blue(new (Varn::Kiva::Engine::Memory::MakeTag("Test")) TagDrawable());
    R::LightSet lightsA("A"), lightsB("B");
    // Blue gets no selection of its own, so its tag must see null and red's tags must see this
    // pointer.
    auto* selA = new (Varn::Kiva::Engine::Memory::MakeTag("Test")) R::ModulatedLightSet();  // the drawable owns it
    red->colour[0] = 0.25f;
    red->lightSet = &lightsA;
    red->lightSelection = selA;
    blue->colour[0] = 0.75f;
    blue->lightSet = &lightsB;
    auto r1 = Make("r1", 2), r2 = Make("r2", 2), b1 = Make("b1", 2);
    red->tags = {r1.get(), r2.get()};
    blue->tags = {b1.get()};
    queue_.GatherAndEnqueue({red.Get(), blue.Get()}, 0);
    queue_.passFlags = 0x400;
    queue_.Render();
    // The newest tag of a list is drawn first, so blue comes before red and the state has to
    // change once in the middle of the render. The values each tag saw show that the change was
    // made before its Draw.
    EXPECT_EQ((std::vector<std::string>{"b1", "r2", "r1"}), gJournal);
    EXPECT_EQ(0.75f, b1->seenColour);
    EXPECT_EQ(&lightsB, b1->seenLights);
    EXPECT_EQ(nullptr, b1->seenSelection);
    EXPECT_EQ(0.25f, r2->seenColour);
    EXPECT_EQ(&lightsA, r1->seenLights);
    EXPECT_EQ(selA, r1->seenSelection);
    // The light sets live in this test, so the context must not go on pointing to them after the
    // render.
    EXPECT_EQ(nullptr, context_.groupLights) << "cleared after the render";
    EXPECT_EQ(1024u, queue_.passWord);
}

}  // namespace

namespace {

// AddTag is stricter than Insert: it also turns away opaque tags, which Insert would file in a
// bucket. Kind 4 and disabled tags are ignored too, and a null queue or a null tag is allowed and
// does nothing.
TEST_F(Queue, AddTagFilesPassesOneToThreeAndIgnoresTheRest) {
    queue_.AddBucketSet(1, 1, 1);
    queue_.currentSet = queue_.sets[0];
    auto list1 = Make("list1", R::DrawTag::kList1);
    auto translucent = Make("translucent", R::DrawTag::kTranslucent, 5.0f);
    auto opaque = Make("opaque", R::DrawTag::kOpaque);
    auto past = Make("past", 4);
    auto disabled = Make("disabled", R::DrawTag::kList2);
    disabled->enabled = 0;
    for (R::DrawTag* t : {static_cast<R::DrawTag*>(list1.get()), static_cast<R::DrawTag*>(translucent.get()),
                          static_cast<R::DrawTag*>(opaque.get()), static_cast<R::DrawTag*>(past.get()),
                          static_cast<R::DrawTag*>(disabled.get())})
        R::DrawContext::AddTag(&queue_, t);
    R::DrawContext::AddTag(nullptr, list1.get());
    R::DrawContext::AddTag(&queue_, nullptr);
    // The pass flags are still at their default 0xFFF, which includes the opaque bit 0x800. The
    // opaque tag is therefore missing because it was never filed, not because its pass was masked
    // out.
    queue_.Render();
    std::vector<std::string> drawn = gJournal;
    // Sorted because this test is about which tags were filed, not about the order they are drawn
    // in.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"list1", "translucent"}));
}

TEST(TransformAabb, BoxOfTheTransformedCorners) {
    Math::Aabb box, out;
    box.set(Math::Vector(-1, -2, -3, 1), Math::Vector(1, 2, 3, 1));
    Math::Matrix44 m;
    // A quarter turn about z swaps the x and y extents. The y half size of 2 becomes the x half
    // size, and moved by 10 that gives 8 to 12; y now runs from -1 to 1, and z keeps its 3.
    m.makeRotationZ(1.5707964f);
    m[3] = Math::Vector(10, 0, 0, 1);
    R::TransformAabb(box, out, m);
    EXPECT_NEAR(out.min.x, 8.0f, 1e-5f);
    EXPECT_NEAR(out.max.x, 12.0f, 1e-5f);
    EXPECT_NEAR(out.min.y, -1.0f, 1e-5f);
    EXPECT_NEAR(out.max.z, 3.0f, 1e-5f);
}

TEST(LinkTagRing, NodesStartAloneAndLeaveTheRingWhenDestroyed) {
    R::LinkTag head;
    EXPECT_TRUE(head.IsAlone());
    // A plain link tag answers GetObject with its own address.
    EXPECT_EQ(&head, head.GetObject());
    R::LinkTag a, c;
    {
        // Lives in an inner scope so that its destructor runs while it still has neighbours on
        // both sides. It must join those two, or they would keep pointers to a dead node.
        R::LinkTag b;
        a.InsertAfter(&head);
        b.InsertAfter(&a);
        c.InsertAfter(&b);  // head a b c
        EXPECT_TRUE(head.next == &a && a.next == &b && b.next == &c && c.next == &head && head.prev == &c);
    }
    EXPECT_TRUE(a.next == &c && c.prev == &a) << "the destroyed node left the ring";
    // A node that is already linked is taken out of its old place first, so InsertAfter also works
    // as a move and needs no Unlink before it.
    c.InsertAfter(&head);  // moves: head c a
    EXPECT_TRUE(head.next == &c && c.next == &a && a.next == &head && a.prev == &c);
    // Unlinking leaves the node pointing to itself again. Once both are out, the head is alone as
    // it was at the start.
    a.Unlink();
    c.Unlink();
    EXPECT_TRUE(head.IsAlone() && a.IsAlone() && c.IsAlone());
}

}  // namespace
