/*
 * These tests drive the buffers that hold pending births of visual effects, the graphs that fill
 * them, the control nodes that consume them, and the manager that mirrors draw layers. A birth
 * enters through CallBuffer, directly or from a stepped graph, and gets an entry in the ring
 * (index 0) or the sure buffer (index 1), chained by slot index from the list of the effect's tag.
 * ProcessBirths later walks those chains and hands the births to a control's handler. The small
 * structs assemble a one-control effect and a one-graph set, so each test can compare exact slots,
 * counts and ages.
 */
#include "LogCapture.h"
#include "UnitTreeFixture.h"

#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GenesisBuffer.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Graph = Varn::Kiva::Engine::Vfx::Kax::Graph;
namespace Layers = Varn::Kiva::Engine::Vfx::Kax::DrawLayer;
namespace Fw = Varn::Kiva::Engine::Common::ISceneObject;
using vfxtest::LogCapture;
using vfxtest::UnitTree;

// One effect whose root unit owns one control: the owner of the births it records.
struct Emitter {
    // The tree has to be filled before Build, and Root is fetched only after it. A module passed
    // in is handed on by address, so tests declare the module before the Emitter and it is
    // destroyed later.
    explicit Emitter(const vfxtest::Control::ControlModule* module = nullptr) {
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(module ? module : &tree.plain))}});
        tree.AddInstance({});
        tree.Build();
        root = tree.Root();
    }
    // A test may free the unit early, but must then set root to null, or this would free it a
    // second time. The destructor body runs before the members are destroyed, so tree still exists
    // during the free.
    ~Emitter() {
        if (root) UnitTree::Free(root);
    }
    vfxtest::Control::ControlNode* Owner() const { return root->GetControlNode(0); }
    Graph::GenesisTag& Tag() { return tree.effect.genesisTag; }
    UnitTree tree;
    vfxtest::Unit::UnitNode* root = nullptr;
};

// Follows the next indices from the list's first entry until a negative one, giving slots in list
// order rather than slot order. The cap of 64 ends the walk if broken links form a cycle, so the
// comparison fails instead of hanging; a longer chain would be cut to 64.
std::vector<std::int32_t> Chain(Graph::BaseGenesisBuffer* buffer, const Graph::GenesisList& list) {
    std::vector<std::int32_t> indices;
    for (std::int32_t i = list.first; i >= 0 && indices.size() < 64; i = buffer->EntryAt(i)->next) indices.push_back(i);
    return indices;
}

TEST(GenesisBufferTest, AFullRingReusesItsOldestSlotsAndTheirListsForgetThem) {
    // The first argument is the ring's capacity, the second the sure buffer's starting capacity.
    // The ring is reached through FindBuffer here, so this also checks that an entry alone leads
    // back to the buffer that holds it.
    Graph::GenesisManager manager(4, 8);
    auto* ring = manager.FindBuffer(static_cast<Graph::BaseGenesisBuffer*>(
        static_cast<Graph::RingGenesisBuffer*>(manager.GetBuffer(0)))->EntryAt(0));
    Emitter a, b, c;
    // a takes slots 0 and 1, b slots 2 and 3; c's two adds reuse 0 and 1.
    manager.CallBuffer(0, &a.Tag(), 1, nullptr, a.Owner());
    manager.CallBuffer(0, &a.Tag(), 2, nullptr, a.Owner());
    manager.CallBuffer(0, &b.Tag(), 3, nullptr, b.Owner());
    manager.CallBuffer(0, &b.Tag(), 4, nullptr, b.Owner());
    manager.CallBuffer(0, &c.Tag(), 5, nullptr, c.Owner());
    manager.CallBuffer(0, &c.Tag(), 6, nullptr, c.Owner());
    auto* r = static_cast<Graph::RingGenesisBuffer*>(manager.GetBuffer(0));
    EXPECT_EQ(r->GetCount(), 4);
    // Six adds into four slots leave the head at 6 - 4 = 2, the slot the next add will take. The
    // list of a lost slot 0 to the fifth add and slot 1 to the sixth, so both its ends must be -1.
    EXPECT_EQ(r->GetHead(), 2);
    EXPECT_EQ(a.Tag().lists[0].first, -1);
    EXPECT_EQ(a.Tag().lists[0].last, -1);
    EXPECT_EQ(Chain(ring, b.Tag().lists[0]), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(Chain(ring, c.Tag().lists[0]), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(r->EntryAt(0)->value, 5u);
    // Recording a birth also marks its owner control as waiting and the owner's unit as pending.
    EXPECT_TRUE(c.Owner()->GetFlags() & vfxtest::Control::ControlNode::kGenesisWaiting);
    EXPECT_TRUE(c.root->GetFlags() & vfxtest::Unit::UnitNode::kGenerationPending);
    EXPECT_NE(r->GetEntry(3), nullptr);
}

// A ring of one slot reuses the only entry of its list every add: stopping the program there
// would end any effect that emits into it twice.
TEST(GenesisBufferTest, AListWhoseOnlyEntryIsReusedRelinksWithoutStopping) {
    Graph::GenesisManager manager(1, 8);
    Emitter a;
    manager.CallBuffer(0, &a.Tag(), 1, nullptr, a.Owner());
    // The second add must take slot 0 out of the list and then append the same slot to it. Both
    // ends come back to 0 and next must be -1; a next of 0 would make the entry follow itself.
    manager.CallBuffer(0, &a.Tag(), 2, nullptr, a.Owner());
    auto* ring = static_cast<Graph::RingGenesisBuffer*>(manager.GetBuffer(0));
    EXPECT_EQ(a.Tag().lists[0].first, 0);
    EXPECT_EQ(a.Tag().lists[0].last, 0);
    EXPECT_EQ(ring->EntryAt(0)->value, 2u);
    EXPECT_EQ(ring->EntryAt(0)->next, -1);
    // Without an owner the list is the one given.
    Graph::GenesisTag loose;
    manager.CallBuffer(0, &loose, 3, nullptr, nullptr);
    manager.CallBuffer(0, &loose, 4, nullptr, nullptr);
    EXPECT_EQ(loose.lists[0].first, 0);
    EXPECT_EQ(loose.lists[0].last, 0);
}

// A busy effect filling its sure buffer would otherwise stop the program; growing keeps the
// births (up to what the 16-bit links reach).
TEST(GenesisBufferTest, ASureBufferGrowsInsteadOfStopping) {
    Graph::GenesisManager manager(4, 8);
    Graph::GenesisTag tag;
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(manager.CallBuffer(1, &tag, i, nullptr, nullptr));
    // The eighth add already leaves 8 + 256 = 264 slots, so growth comes no later than the filling
    // of the last slot and does not wait for a ninth birth.
    EXPECT_EQ(manager.GetBuffer(1)->GetCapacity(), 264);
    EXPECT_EQ(manager.GetBuffer(1)->GetCount(), 8);
    auto* sure = static_cast<Graph::BaseGenesisBuffer*>(static_cast<Graph::SureGenesisBuffer*>(manager.GetBuffer(1)));
    EXPECT_EQ(Chain(sure, tag.lists[1]).size(), 8u);
    EXPECT_EQ(sure->EntryAt(7)->value, 7u);
    EXPECT_EQ(sure->EntryAt(6)->value, 6u);  // kept across the growth
    manager.ClearAll();
    EXPECT_EQ(manager.GetBuffer(1)->GetCount(), 0);
}

// Removes the only entry, then the tail, then a middle one, because each case repairs different
// links: both list ends, the last index with its new tail's next, or just the neighbour's next.
TEST(GenesisManagerTest, UnlinkKeepsChainsWhole) {
    Graph::GenesisManager manager(8, 8);
    Graph::GenesisTag tag;
    auto* ring = static_cast<Graph::BaseGenesisBuffer*>(static_cast<Graph::RingGenesisBuffer*>(manager.GetBuffer(0)));
    manager.CallBuffer(0, &tag, 0, nullptr, nullptr);
    manager.Unlink(&tag, ring->EntryAt(0));
    EXPECT_EQ(tag.lists[0].first, -1);
    EXPECT_EQ(tag.lists[0].last, -1);
    // Unlinking slot 0 does not move the ring's head back, so these births start at slot 1.
    for (int i = 0; i < 3; ++i) manager.CallBuffer(0, &tag, 0, nullptr, nullptr);  // slots 1, 2, 3
    manager.Unlink(&tag, ring->EntryAt(3));
    EXPECT_EQ(tag.lists[0].last, 2);
    EXPECT_EQ(ring->EntryAt(2)->next, -1);
    manager.CallBuffer(0, &tag, 0, nullptr, nullptr);  // slot 4
    // The chain is 1, 2, 4 at this point, so entry 1 has to be linked straight to entry 4.
    manager.Unlink(&tag, ring->EntryAt(2));
    EXPECT_EQ(Chain(ring, tag.lists[0]), (std::vector<std::int32_t>{1, 4}));
    Graph::GenesisTag other;
    // Unlinking through a tag that does not list the entry ends the program, as does looking up an
    // entry that lies in no buffer. EXPECT_DEATH runs its statement in a child process, so the
    // manager in this process stays as it was.
    EXPECT_DEATH(manager.Unlink(&other, ring->EntryAt(1)), "weird UserInfo");
    Graph::GenesisEntry stranger{};
    EXPECT_DEATH(manager.FindBuffer(&stranger), "strange tag");
}

TEST(GenesisManagerTest, ARingSlotTakenOutOfItsChainIsReusedWithoutRepair) {
    Graph::GenesisManager manager(2, 8);
    Emitter a;
    auto* ring = static_cast<Graph::BaseGenesisBuffer*>(static_cast<Graph::RingGenesisBuffer*>(manager.GetBuffer(0)));
    manager.CallBuffer(0, &a.Tag(), 1, nullptr, a.Owner());
    manager.CallBuffer(0, &a.Tag(), 2, nullptr, a.Owner());
    manager.Unlink(&a.Tag(), ring->EntryAt(0));  // handed over: slot 0 is in no chain now
    EXPECT_EQ(ring->EntryAt(0)->sourceOwner, nullptr);
    manager.CallBuffer(0, &a.Tag(), 3, nullptr, a.Owner());  // the full ring reuses slot 0
    // The reused slot is appended behind slot 1, which gives {1, 0}. The chain keeps the order of
    // the births even where the slot numbers run backwards. Slot 0 had already left the list, so
    // reusing it must not touch the links of slot 1.
    EXPECT_EQ(Chain(ring, a.Tag().lists[0]), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(ring->EntryAt(0)->value, 3u);
}

TEST(GenesisManagerTest, IterationVisitsTheRingChainThenTheSureChain) {
    Graph::GenesisManager manager(8, 8);
    Graph::GenesisTag tag;
    Graph::GenesisManager::Iterator it;
    manager.BeginIteration(&tag, &it);
    EXPECT_EQ(manager.Next(&tag, &it), nullptr);
    // The adds alternate between the buffers on purpose: the expected 1, 2, 10, 11 shows that
    // order is kept within a buffer but not across the two.
    manager.CallBuffer(1, &tag, 10, nullptr, nullptr);
    manager.CallBuffer(0, &tag, 1, nullptr, nullptr);
    manager.CallBuffer(1, &tag, 11, nullptr, nullptr);
    manager.CallBuffer(0, &tag, 2, nullptr, nullptr);
    std::vector<std::uint32_t> seen;
    manager.BeginIteration(&tag, &it);
    while (Graph::GenesisEntry* entry = manager.Next(&tag, &it)) seen.push_back(entry->value);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 10, 11}));
    EXPECT_EQ(manager.GetBufferIndex(manager.GetBuffer(1)), 1);
}

// One genesis graph with the given keys, owned by an emitter's control.
struct GenesisGraph {
    GenesisGraph(std::uint8_t code, std::vector<std::int32_t> times, std::vector<float> keys, Emitter& emitter,
                 Graph::GenesisManager& manager)
        : GenesisGraph(code, std::move(times), Raw{BytesOf(keys)}, emitter, manager) {}
    // Keeps keys given as ready-made bytes apart from keys given as floats, so that the two
    // constructors can be told apart. Polynomial keys need it, since they begin with a byte
    // header.
    struct Raw {
        std::vector<std::uint8_t> bytes;
    };
    static std::vector<std::uint8_t> BytesOf(const std::vector<float>& keys) {
        std::vector<std::uint8_t> bytes(keys.size() * 4);
        std::memcpy(bytes.data(), keys.data(), bytes.size());
        return bytes;
    }
    // In the codes used below, a low digit of 5 records into buffer 0 and 6 into buffer 1. The
    // high digit picks the form of the keys: 0 immediate, 1 linear, 2 parabola, 3 polynomial. The
    // emitter and the manager are only referred to, so both must outlive the graph.
    GenesisGraph(std::uint8_t code, std::vector<std::int32_t> times, const Raw& raw, Emitter& emitter,
                 Graph::GenesisManager& manager) {
        const std::uint32_t at = builder.GraphSet(code, 0, {{times, raw.bytes}});
        built = layout.Build(builder.Block(), at, false);
        // The layout must be built first, since it gives the size. Division plus one rounds up and
        // never yields zero chunks: 40 bytes take 3 chunks, and 32 also take 3, one of them spare.
        // The vector must not be resized afterwards, because the instance is built on its address.
        memory.resize(layout.GetByteSize() / 16 + 1);
        instance.Build(nullptr, &layout, memory.data());
        instance.SetGenesisManager(&manager);
        // The work lies in the instance's state, so the owner can be set only after the instance
        // is built. It has to be set before the first step for births to reach the emitter's
        // control.
        Work()->owner = emitter.Owner();
    }
    Graph::GenesisWork* Work() { return static_cast<Graph::GenesisWork*>(instance.GetState(0)->GetWork()); }
    vfxtest::UnitRecordBuilder builder;
    Graph::GraphSetLayout layout;
    struct alignas(16) Chunk {
        unsigned char bytes[16];
    };
    std::vector<Chunk> memory;
    Graph::GraphSetInstance instance;
    bool built = false;
};

TEST(GenesisGraphTest, ALinearKeyRecordsEachBirthAtItsTime) {
    Graph::GenesisManager manager(64, 8);
    Emitter emitter;
    GenesisGraph graph(0x15, {0}, {0, 10}, emitter, manager);
    ASSERT_TRUE(graph.built);
    // A step of 5000 ticks covers one whole unit of key time. The key starts at 0 and rises by 10
    // per unit, so it passes a whole number every 500 ticks, and the recorded ages run 4500, 4000,
    // down to 0.
    graph.instance.Step(5000, 5000);  // one sixtieth
    EXPECT_EQ(graph.Work()->emitted, 10.0f);
    auto* ring = static_cast<Graph::BaseGenesisBuffer*>(static_cast<Graph::RingGenesisBuffer*>(manager.GetBuffer(0)));
    const std::vector<std::int32_t> chain = Chain(ring, emitter.Tag().lists[0]);
    ASSERT_EQ(chain.size(), 10u);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // Born 0.1 (i + 1) into the key: its age at the end of the frame.
        EXPECT_NEAR(double(ring->EntryAt(chain[i])->value), (1.0 - 0.1 * double(i + 1)) * 5000, 1.0) << i;
        EXPECT_EQ(ring->EntryAt(chain[i])->sourceOwner, emitter.Owner());
    }
    EXPECT_TRUE(emitter.root->GetFlags() & vfxtest::Unit::UnitNode::kGenerationPending);
}

TEST(GenesisGraphTest, ImmediateKeysEmitOnEntryAndSureGraphsUseTheSureBuffer) {
    Graph::GenesisManager manager(64, 8);
    Emitter emitter;
    GenesisGraph graph(0x06, {0, 2500}, {0, 3}, emitter, manager);  // SureGenesis, Immediate
    ASSERT_TRUE(graph.built);
    graph.instance.Step(5000, 5000);
    EXPECT_EQ(graph.Work()->emitted, 3.0f);
    EXPECT_EQ(manager.GetBuffer(1)->GetCount(), 3);
    EXPECT_EQ(manager.GetBuffer(0)->GetCount(), 0);
    auto* sure = static_cast<Graph::BaseGenesisBuffer*>(static_cast<Graph::SureGenesisBuffer*>(manager.GetBuffer(1)));
    // The second key begins at tick 2500 of a step ending at 5000, so a birth made on entry has
    // age 5000 - 2500 = 2500.
    EXPECT_EQ(sure->EntryAt(0)->value, 2500u);  // entered half way into the frame
}

TEST(GenesisGraphTest, ALinkedGraphOnlyFollowsItsValue) {
    Graph::GenesisManager manager(64, 8);
    Emitter emitter;
    GenesisGraph graph(0x15, {0}, {2, 10}, emitter, manager);
    int other = 0;
    // Any non-null link stops the recording. The value still moves to 2 + 10 * 1 = 12, while the
    // emitted count stays at 0.
    graph.instance.GetState(0)->link = &other;
    graph.instance.Step(5000, 5000);
    EXPECT_EQ(graph.Work()->value, 12.0f);
    EXPECT_EQ(graph.Work()->emitted, 0.0f);
    EXPECT_EQ(manager.GetBuffer(0)->GetCount(), 0);
}

TEST(GenesisGraphTest, AHugeKeyValueRecordsAtMostTheBufferAndStillAdvances) {
    Graph::GenesisManager manager(16, 8);
    Emitter emitter;
    GenesisGraph graph(0x05, {0}, {1e20f}, emitter, manager);  // Genesis, Immediate
    graph.instance.Step(5000, 5000);
    EXPECT_EQ(manager.GetBuffer(0)->GetCount(), 16);
    // The count is limited to the largest 32-bit signed integer, which as a float rounds up to
    // 2147483648. The number of entries recorded is limited separately, to the 16 slots of the
    // ring.
    EXPECT_EQ(graph.Work()->emitted, 2147483647.0f);
}

// Ages at the end of the frame of the births of a chain, in ticks.
std::vector<double> Ages(Graph::GenesisManager& manager, Emitter& emitter, std::int32_t buffer = 0) {
    // The index also selects the tag's list below, so it must be 0 or 1. Both branches are cast to
    // the common base because a conditional expression cannot combine pointers to two unrelated
    // buffer classes.
    Graph::BaseGenesisBuffer* b =
        buffer ? static_cast<Graph::BaseGenesisBuffer*>(static_cast<Graph::SureGenesisBuffer*>(manager.GetBuffer(1)))
               : static_cast<Graph::BaseGenesisBuffer*>(static_cast<Graph::RingGenesisBuffer*>(manager.GetBuffer(0)));
    std::vector<double> ages;
    for (std::int32_t i : Chain(b, emitter.Tag().lists[buffer])) ages.push_back(b->EntryAt(i)->value);
    return ages;
}

// Lays out a four-byte header that starts with the degree, then the coefficients from the constant
// term up. The caller must pass degree + 1 of them, which is not checked here: degree 1 with {0,
// 10} gives 4 + 8 = 12 bytes.
std::vector<std::uint8_t> PolyKey(std::uint8_t degree, std::initializer_list<float> c) {
    std::vector<std::uint8_t> bytes = {degree, 1, 0, 0};
    for (float f : c) {
        std::uint8_t b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

TEST(GenesisGraphTest, ParabolicalKeysBirthAtTheRootsOfEachLevel) {
    const struct {
        const char* name;
        // The key's value is c0 + c1 t + c2 t^2 / 2, which is why c2 = 20 stands for 10 t^2. For
        // the peak case, level 1 is met at (10 - sqrt(60)) / 20 = 0.1127; the later root, on the
        // way down, gives no birth.
        float c0, c1, c2;
        float emitted;
        std::vector<double> birthTimes;  // sixtieths into the key
    } cases[] = {
        // 10 t^2: levels 1 ... 10 at sqrt(L / 10).
        {"upward", 0, 0, 20, 10, {0.3162, 0.4472, 0.5477, 0.6325, 0.7071, 0.7746, 0.8367, 0.8944, 0.9487, 1.0}},
        // 10 t - 10 t^2 peaks at 2.5 half way: two births on the way up, at the earlier roots.
        {"peak", 0, 10, -20, 2, {0.1127, 0.2764}},
        // Straight 3 t: a parabola without curvature.
        {"straight", 0, 3, 0, 3, {1.0 / 3, 2.0 / 3, 1.0}},
        // 5 - t: falling, nothing is born; the count is the start value.
        {"falling", 5, -1, 0, 5, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graph::GenesisManager manager(64, 8);
        Emitter emitter;
        GenesisGraph graph(0x25, {0}, {c.c0, c.c1, c.c2}, emitter, manager);
        ASSERT_TRUE(graph.built);
        graph.instance.Step(5000, 5000);
        EXPECT_FLOAT_EQ(graph.Work()->emitted, c.emitted);
        const std::vector<double> ages = Ages(manager, emitter);
        ASSERT_EQ(ages.size(), c.birthTimes.size());
        // A birth time t becomes an age of (1 - t) * 5000. In the falling case the start value 5
        // is emitted on entry, giving five births of age 5000, and the fall afterwards adds none.
        for (std::size_t i = 0; i < ages.size(); ++i) EXPECT_NEAR(ages[i], (1.0 - c.birthTimes[i]) * 5000, 2.0) << i;
    }
}

TEST(GenesisGraphTest, PolynomialKeysEmitByTheirDegree) {
    // One ring serves the first four graphs here, but each emitter has its own tag, so their
    // chains stay apart. The 10 + 10 + 3 + 3 births fit into 64 slots, so no chain loses an entry
    // to reuse.
    Graph::GenesisManager manager(64, 8);
    Emitter linear;
    GenesisGraph one(0x35, {0}, {PolyKey(1, {0, 10})}, linear, manager);
    ASSERT_TRUE(one.built);
    one.instance.Step(5000, 5000);
    EXPECT_EQ(one.Work()->emitted, 10.0f);
    EXPECT_EQ(Ages(manager, linear).size(), 10u);
    EXPECT_NEAR(Ages(manager, linear)[0], 0.9 * 5000, 1.0);
    Emitter squared;
    GenesisGraph two(0x35, {0}, {PolyKey(2, {0, 0, 20})}, squared, manager);
    two.instance.Step(5000, 5000);
    EXPECT_EQ(two.Work()->emitted, 10.0f);
    // Degree 0 emits on entry, upwards only: the falling second key keeps the count.
    Emitter steps;
    std::vector<std::uint8_t> keys = PolyKey(0, {3});
    const std::vector<std::uint8_t> second = PolyKey(0, {1});
    // Polynomial keys lie back to back, each with its own header, here 8 + 8 bytes.
    keys.insert(keys.end(), second.begin(), second.end());
    GenesisGraph zero(0x35, {0, 2500}, GenesisGraph::Raw{keys}, steps, manager);
    zero.instance.Step(5000, 5000);
    EXPECT_EQ(zero.Work()->emitted, 3.0f);
    EXPECT_EQ(zero.Work()->value, 1.0f);
    // An Immediate key falling the same way lowers the count.
    Emitter immediate;
    GenesisGraph flat(0x05, {0, 2500}, {3, 1}, immediate, manager);
    flat.instance.Step(5000, 5000);
    EXPECT_EQ(flat.Work()->emitted, 1.0f);
    // A polynomial sure graph's work holds the genesis work on this build.
    Emitter sure;
    GenesisGraph held(0x36, {0}, {PolyKey(1, {0, 4})}, sure, manager);
    EXPECT_GE(held.layout.GetWorkSize(0), sizeof(Graph::GenesisWork));
    held.instance.Step(5000, 5000);
    // The births of the sure graph are found in list 1, so the index has to be given here.
    EXPECT_EQ(Ages(manager, sure, 1).size(), 4u);
}

TEST(GenesisGraphTest, ALoopCarriesTheUnbornFractionOver) {
    Graph::GenesisManager manager(64, 8);
    Emitter emitter;
    GenesisGraph graph(0x25, {0}, {0, 2.5f, 0}, emitter, manager);
    graph.instance.Step(5000, 5000);  // 2.5: two births, half of one owed
    EXPECT_EQ(graph.Work()->emitted, 2.0f);
    // The step ended at 2.5 with 2 emitted, which leaves 0.5 owed. Starting again at value 0 the
    // count becomes 0 - (2.5 - 2) = -0.5, so the fraction is not lost at the loop. No key is
    // current afterwards.
    graph.instance.JoinLoop(0, 5000);
    EXPECT_FLOAT_EQ(graph.Work()->emitted, -0.5f);  // v(0) - (v(1) - 2)
    EXPECT_EQ(graph.instance.GetState(0)->currentKey, -1);
}

// Births handed to a generation handler, across the tests below.
struct Births {
    std::vector<std::int32_t> times;
    std::size_t stopAt = 0;  // StopBirths on this call (1-based; 0 never)
    // What the handler returns; false stands for a birth that failed.
    bool answer = true;
};
// The generation handler captures nothing, so it reaches its settings and its record through this
// global. The fixture resets it around each test to keep one test's births out of the next.
Births births;

vfxtest::Control::ControlModule Generating() {
    vfxtest::Control::ControlModule module;
    module.name = "test/Generating";
    module.workSize = vfxtest::Data::kWorkHeaderSize;
    module.handlers.generation = [](void*, std::int32_t time, void* source) {
        EXPECT_NE(source, nullptr);
        births.times.push_back(time);
        // The new time is already stored, so the size equals the number of the current call, and a
        // stopAt of 0 can never match.
        if (births.times.size() == births.stopAt) vfxtest::Control::ControlNode::StopBirths();
        return births.answer;
    };
    return module;
}

class ProcessBirthsTest : public ::testing::Test {
protected:
    void SetUp() override { births = Births{}; }
    void TearDown() override { births = Births{}; }
};

TEST_F(ProcessBirthsTest, BirthsWithinTheStepComeAtTheirTimesAndTheRestAtZero) {
    Graph::GenesisManager manager(64, 8);
    const vfxtest::Control::ControlModule module = Generating();
    Emitter emitter(&module);
    GenesisGraph graph(0x15, {0}, {0, 10}, emitter, manager);
    graph.instance.Step(5000, 5000);  // ten births, the last of age 0
    vfxtest::Control::ControlNode* node = emitter.Owner();
    // With true, a birth is handed over at 5000 minus its age, provided that this lies before
    // 5000. Ages 4500 to 500 arrive at 500 to 4500; the birth of age 0 would come at 5000 itself,
    // so it stays listed and the control keeps waiting.
    EXPECT_TRUE(node->ProcessBirths(5000, true));
    ASSERT_EQ(births.times.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(births.times[i], 500 * (i + 1), 1) << i;
    EXPECT_EQ(Ages(manager, emitter).size(), 1u);
    EXPECT_TRUE(node->GetFlags() & vfxtest::Control::ControlNode::kGenesisWaiting);
    // With false, what remains is handed over at time 0 whatever its age. The waiting flag falls
    // only when the chain has run empty.
    EXPECT_TRUE(node->ProcessBirths(5000, false));
    ASSERT_EQ(births.times.size(), 10u);
    EXPECT_EQ(births.times[9], 0);
    EXPECT_TRUE(Ages(manager, emitter).empty());
    EXPECT_FALSE(node->GetFlags() & vfxtest::Control::ControlNode::kGenesisWaiting);
}

TEST_F(ProcessBirthsTest, StopBirthsEndsTheWalkAndEmptiesTheEffectsChains) {
    Graph::GenesisManager manager(64, 8);
    const vfxtest::Control::ControlModule module = Generating();
    Emitter emitter(&module);
    GenesisGraph graph(0x06, {0}, {6}, emitter, manager);  // six sure births at once
    graph.instance.Step(5000, 5000);
    births.stopAt = 3;
    // The third call stops the walk, yet the call still reports success and the three births not
    // handed over are dropped from the list as well.
    EXPECT_TRUE(emitter.Owner()->ProcessBirths(0, false));
    EXPECT_EQ(births.times.size(), 3u);
    EXPECT_TRUE(emitter.Tag().lists[1].IsEmpty());
    // A handler that fails keeps its birth listed.
    GenesisGraph again(0x06, {0}, {2}, emitter, manager);
    again.instance.Step(5000, 5000);
    births.answer = false;
    // The record still holds three times, so the next call is the fourth and stopAt cannot match
    // again. The walk therefore ends through the failed answer alone, and both births stay listed.
    EXPECT_FALSE(emitter.Owner()->ProcessBirths(0, false));
    EXPECT_EQ(Ages(manager, emitter, 1).size(), 2u);
}

TEST_F(ProcessBirthsTest, NoBirthOutlivesItsControlOrTheBuffersClear) {
    Graph::GenesisManager manager(4, 8);
    const vfxtest::Control::ControlModule module = Generating();
    auto gone = std::make_unique<Emitter>(&module);
    Emitter stays(&module);
    // Freeing the unit below leaves the Emitter itself alive, so this tag can still be read
    // afterwards.
    Graph::GenesisTag* goneTag = &gone->Tag();
    manager.CallBuffer(0, goneTag, 1, goneTag, gone->Owner());
    manager.CallBuffer(0, &stays.Tag(), 2, goneTag, stays.Owner());
    // The unit of the first control is freed: its birth leaves the chain with it.
    UnitTree::Free(gone->root);
    // Keeps the Emitter's destructor from freeing the same unit again.
    gone->root = nullptr;
    EXPECT_TRUE(goneTag->lists[0].IsEmpty());
    // The ring comes round to the freed control's slot without reaching for it.
    for (int i = 0; i < 4; ++i) manager.CallBuffer(0, &stays.Tag(), 3, goneTag, stays.Owner());
    EXPECT_EQ(Ages(manager, stays).size(), 4u);
    // After the per-frame clear every chain reads empty and starts again.
    manager.ClearAll();
    Graph::GenesisManager::Iterator it;
    manager.BeginIteration(&stays.Tag(), &it);
    EXPECT_EQ(manager.Next(&stays.Tag(), &it), nullptr);
    manager.CallBuffer(0, &stays.Tag(), 9, goneTag, stays.Owner());
    EXPECT_EQ(Ages(manager, stays), (std::vector<double>{9}));
    EXPECT_TRUE(stays.Owner()->ProcessBirths(0, true));  // age 9 at time 0 - 9
    // A birth older than the given time arrives with a negative time; it is not raised to zero.
    EXPECT_EQ(births.times, (std::vector<std::int32_t>{-9}));
}

// A framework draw-layer manager of n layers; the named ones get the names given.
class FakeLayers : public Fw::DrawLayer::IDrawLayerManager {
public:
    // Each entry points into the characters of names_, so names_ must not change once the entries
    // are made, and a copied object would still point at the strings of its source. Layer i gets
    // the value 10 + i, which lets a test recognise its source: 13 is layer 3.
    explicit FakeLayers(std::vector<std::string> names) : names_(std::move(names)) {
        entries_.resize(names_.size());
        groups_.resize(names_.size());
        for (std::size_t i = 0; i < names_.size(); ++i) {
            entries_[i] = Fw::DrawLayerEntry{names_[i].c_str(), static_cast<std::uint8_t>(10 + i),
                                              static_cast<std::uint8_t>(i), {0, 0}, 0, {0, 0, 0}, 0};
            groups_[i] = {static_cast<std::uint8_t>(i), 31, 2};
        }
    }
    void Setup(const Fw::DrawLayerTable*, ::Varn::Kiva::Engine::Dw::Renderer::DrawManager*) override {}
    std::int32_t UpdateLayers(std::uint32_t, std::uint32_t*) override { return 0; }
    const Fw::DrawLayerEntry* GetDefaultLayer() override { return nullptr; }
    // Returns the first exact match, or -1 when no layer has the name.
    std::int32_t FindLayer(const char* name) override {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return static_cast<std::int32_t>(i);
        return -1;
    }
    const Fw::DrawLayerEntry* GetLayer(std::int32_t index) override {
        return index >= 0 && index < GetLayerCount() ? &entries_[index] : nullptr;
    }
    std::int32_t GetLayerCount() override { return static_cast<std::int32_t>(names_.size()); }
    const Fw::DrawLayerGroupEntry* GetLayerGroup(std::int32_t index) override {
        return index >= 0 && index < GetLayerCount() ? &groups_[index] : nullptr;
    }
    void SetLayerEnabled(std::int32_t, bool) override {}
    bool IsLayerEnabled(std::int32_t) override { return true; }
    // Public so that a test can alter single entries before it calls Initialize.
    std::vector<Fw::DrawLayerEntry> entries_;

private:
    std::vector<std::string> names_;
    std::vector<Fw::DrawLayerGroupEntry> groups_;
};

TEST(DrawLayerManagerTest, RecordsMirrorTheFrameworkAndTheAliasesComeLast) {
    FakeLayers framework({"BG", "EFF", "CHR", "3DMENU", "UI"});
    framework.entries_[4].passMask = 0x30;
    framework.entries_[4].reserved0[0] = 7;
    Layers::DrawLayerManager layers;
    layers.Initialize(&framework);
    ASSERT_EQ(layers.GetLayerCount(), 5);
    const Layers::DrawLayerRecord* eff = layers.GetLayer(-1);
    const Layers::DrawLayerRecord* menu = layers.GetLayer(-2);
    ASSERT_NE(eff, nullptr);
    // The two alias records lie behind the five real ones, at positions 5 and 6, and are reached
    // only through -1 and -2. They are left out of the layer count, so GetLayer(5) gives null
    // although a record lies there.
    EXPECT_EQ(eff, layers.GetLayer(0) + 5);
    EXPECT_EQ(menu, layers.GetLayer(0) + 6);
    EXPECT_EQ(eff->number, -1);
    EXPECT_EQ(eff->alias, 1);
    EXPECT_EQ(eff->kind, 1);  // from "EFF", layer 1
    EXPECT_EQ(menu->value, 13u);
    EXPECT_EQ(layers.GetLayer(5), nullptr);
    EXPECT_EQ(layers.GetLayer(-3), nullptr);
    const Layers::DrawLayerRecord* ui = layers.GetLayer(4);
    EXPECT_EQ(ui->number, 4);
    EXPECT_EQ(ui->alias, 0);
    // Mask 0x30 has bits 4 and 5 set, and the lower one is reported; a layer with an empty mask
    // reports 8. The option reads 1 although the entry's byte is 7, so that byte is not copied as
    // it is.
    EXPECT_EQ(ui->firstMaskBit, 4);
    EXPECT_EQ(ui->options[0], 1);
    // Each pass number of the layer's group {4, 31, 2} becomes a mask of its own. Passes 4 and 2
    // give the bit of that number, while 31 gives 1 rather than bit 31.
    EXPECT_EQ(ui->passMasks[0], 1u << 4);
    EXPECT_EQ(ui->passMasks[1], 1u);  // pass 31
    EXPECT_EQ(ui->passMasks[2], 1u << 2);
    EXPECT_EQ(layers.GetLayer(0)->firstMaskBit, 8);  // no mask bit
    EXPECT_EQ(ui->screenWidth, 1280u);
    EXPECT_EQ(ui->screenHeight, 720u);
}

// Renames the layer instead of removing it, so the framework still has three layers and only the
// lookup by name can fail. Having this in a function lets EXPECT_DEATH run the whole setup as one
// statement.
void InitializeWithout(const char* missing) {
    std::vector<std::string> names = {"BG", "EFF", "3DMENU"};
    for (auto& n : names)
        if (n == missing) n = "other";
    FakeLayers framework(names);
    Layers::DrawLayerManager layers;
    layers.Initialize(&framework);
}

// Each name is taken away on its own, since either one missing must be enough to stop the program
// with the expected message.
TEST(DrawLayerManagerDeathTest, AFrameworkWithoutTheNamedLayersStops) {
    EXPECT_DEATH(InitializeWithout("EFF"), "VeffCenter");
    EXPECT_DEATH(InitializeWithout("3DMENU"), "VeffCenter");
}

}  // namespace
