/*
 * Checks the random side of effect graphs, first alone and then inside a unit. The first tests
 * call the random source table directly, passing a raw state buffer and a RandomModule to the
 * functions of a row. The later ones use RandomUnit to build a tree in which a random graph set is
 * linked to a base set, so that a control parameter reads base + factor * key value. There the
 * order matters: build the tree, adjust module or binding, create the unit with Root(), read
 * values, then free the unit. Graph times are integers with 5000 to a sixtieth, while the sources
 * count in sixtieths.
 */
#include "LogCapture.h"
#include "UnitTreeFixture.h"

#include <Kiva/Engine/Vfx/Kax/Graph/GenesisBuffer.h>
#include <Kiva/Engine/Vfx/Kax/Graph/RandomSource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

namespace Graph = Varn::Kiva::Engine::Vfx::Kax::Graph;
using vfxtest::Control::ControlNode;
using vfxtest::LogCapture;
using vfxtest::UnitTree;
using Fields = vfxtest::UnitRecordBuilder::GraphFields;

// Storage large and aligned enough for the state of any row, whatever its kind and component
// count. It starts as zeros, and the test of range mode 7 relies on that to see an untouched
// factor.
struct alignas(16) SourceState {
    unsigned char bytes[Graph::kMaxSourceStateSize] = {};
};

// Packs floats into raw key bytes in the machine's own byte order, as the record builder takes
// them.
std::vector<std::uint8_t> Floats(std::initializer_list<float> values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST(RandomSourceTest, LinkCodesCopyTheLowestComponentOfEachMask) {
    // Each half of the code is a mask over x, y, z and w, and the components it selects take the
    // value of the lowest one. For example, 0x0C selects z and w, so w becomes 3. A mask with a
    // single bit changes nothing. The low half is applied first: 0x63 in the other order would end
    // as (1, 1, 2, 4).
    const struct {
        std::uint8_t code;
        float expected[4];
    } cases[] = {
        {0x37, {1, 1, 1, 4}}, {0x03, {1, 1, 3, 4}}, {0x05, {1, 2, 1, 4}}, {0x06, {1, 2, 2, 4}},
        {0x07, {1, 1, 1, 4}}, {0x09, {1, 2, 3, 1}}, {0x0A, {1, 2, 3, 2}}, {0x0B, {1, 1, 3, 1}},
        {0x0C, {1, 2, 3, 3}}, {0x0D, {1, 2, 1, 1}}, {0x0E, {1, 2, 2, 2}}, {0x0F, {1, 1, 1, 1}},
        {0x00, {1, 2, 3, 4}}, {0x01, {1, 2, 3, 4}}, {0x28, {1, 2, 3, 4}}, {0xC4, {1, 2, 3, 3}},
        {0x63, {1, 1, 1, 4}},  // low 3 gives (1, 1, 3, 4), then high 6 makes z = y
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        // Linking works in place, so each code needs fresh values.
        float v[4] = {1, 2, 3, 4};
        Graph::LinkComponents(v, c.code);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.expected[i]) << i;
    }
}

TEST(RandomSourceTest, TheTableHasThreeKindsOfFourRowsWithTheirStateSizes) {
    // Indexed by kind and component count; column 0 is only filler. Three components take as much
    // state as four in the first two kinds, and as much as two in the last.
    const std::uint8_t sizes[3][5] = {{0, 4, 16, 16, 16}, {0, 4, 16, 16, 16}, {0, 24, 48, 48, 64}};
    for (std::uint32_t kind = 0; kind < 3; ++kind) {
        // Component counts outside 1 to 4 and kinds from 3 upwards give null, not a neighbouring
        // row.
        EXPECT_EQ(Graph::GetRandomSource(kind, 0), nullptr);
        EXPECT_EQ(Graph::GetRandomSource(kind, 5), nullptr);
        for (std::uint32_t n = 1; n <= 4; ++n) {
            const Graph::RandomSource* row = Graph::GetRandomSource(kind, n);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->stateSize, sizes[kind][n]);
            EXPECT_EQ(row->components, n);
        }
    }
    EXPECT_EQ(Graph::GetRandomSource(3, 1), nullptr);
}

TEST(RandomSourceTest, DrawnOnceKeepsItsFactorsAndPerEvaluationDrawsAgain) {
    Graph::RandomModule module;
    module.rangeMode = 1;
    SourceState once, each;
    const Graph::RandomSource* kind0 = Graph::GetRandomSource(0, 4);
    const Graph::RandomSource* kind1 = Graph::GetRandomSource(1, 4);
    std::vector<float> first(kind0->generate(once.bytes, &module), kind0->generate(once.bytes, &module) + 4);
    // generate drew again above; keep what it now holds
    first.assign(kind0->current(once.bytes, &module), kind0->current(once.bytes, &module) + 4);
    kind1->generate(each.bytes, &module);
    std::vector<float> previous(kind1->current(each.bytes, &module), kind1->current(each.bytes, &module) + 4);
    int changed = 0;
    for (int i = 0; i < 20; ++i) {
        const float* a = kind0->atTime(once.bytes, &module, float(i));
        // Neither evaluating, entering a key nor joining a loop may draw again for kind 0.
        kind0->onEnterKey(once.bytes, &module, 1.0f);
        kind0->onJoinLoop(once.bytes, &module, 1.0f, 0.0f);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(a[c], first[c]);
        const float* b = kind1->atTime(each.bytes, &module, float(i));
        // Counts evaluations whose four factors differ from the ones before. All 20 must, since
        // kind 1 draws at every atTime.
        changed += std::memcmp(b, previous.data(), 16) != 0;
        previous.assign(b, b + 4);
    }
    EXPECT_EQ(changed, 20);
}

TEST(RandomSourceTest, RangeModesBoundTheFactorsAndLinkModeOneLinksTheDraws) {
    const Graph::RandomSource* row = Graph::GetRandomSource(1, 4);
    for (std::uint8_t mode : {0, 1, 2, 7}) {
        SCOPED_TRACE(int(mode));
        Graph::RandomModule module;
        module.rangeMode = mode;
        SourceState state;
        // Both start outside every range on the wrong side, so the first draw replaces them.
        float low = 2, high = -2;
        // 8000 draws per mode make it practically certain that the outer half of each range is
        // reached, which the bounds below ask for.
        for (int i = 0; i < 2000; ++i) {
            const float* r = row->atTime(state.bytes, &module, 0);
            for (int c = 0; c < 4; ++c) low = std::fmin(low, r[c]), high = std::fmax(high, r[c]);
        }
        // Mode 0 gives [-1, 1), mode 1 [0, 1) and mode 2 (-1, 0]. The fourth entry serves mode 7,
        // which writes nothing and so shows the zeros of the state.
        const bool within[] = {low >= -1 && high < 1 && low < -0.5f && high > 0.5f,
                               low >= 0 && high < 1 && high > 0.5f, high <= 0 && low > -1 && low < -0.5f,
                               low == 0 && high == 0};  // mode 7: the factor stays as it was
        EXPECT_TRUE(within[mode == 7 ? 3 : mode]) << low << " " << high;
    }
    Graph::RandomModule linked;
    linked.rangeMode = 1;
    linked.linkMode = 1;
    // Ties y and z to x and leaves w with a draw of its own.
    linked.linkCodes = 0x37;
    SourceState state;
    const float* r = Graph::GetRandomSource(0, 4)->generate(state.bytes, &linked);
    EXPECT_EQ(r[1], r[0]);
    EXPECT_EQ(r[2], r[0]);
    EXPECT_NE(r[3], r[0]);
}

TEST(RandomSourceTest, ASmoothWaveMovesContinuouslyBetweenLevelsAndRestartsOnLongSteps) {
    const Graph::RandomSource* row = Graph::GetRandomSource(2, 1);
    std::int32_t period = 50000;  // ten sixtieths
    Graph::RandomModule module;
    // The module holds a pointer to the period, so the later assignments to the local variable
    // change the wave directly.
    module.period = &period;
    module.rangeMode = 1;
    SourceState state;
    // Opens the state to the test, which both reads the phase, flags and time base and sets the
    // phase.
    auto* wave = reinterpret_cast<Graph::SmoothWaveState<1>*>(state.bytes);
    // A new wave begins at phase 2048 with output 0 and amplitude 0.5, half the width of the range
    // [0, 1].
    EXPECT_EQ(row->generate(state.bytes, &module)[0], 0.0f);
    EXPECT_EQ(wave->phase, 2048);
    EXPECT_EQ(wave->amplitude[0], 0.5f);
    // Small steps: the wave never leaves [0, 1], never jumps, and reaches new levels.
    float last = row->atTime(state.bytes, &module, 0.1f)[0];
    float low = last, high = last;
    int halves = 0;
    std::uint8_t flag = wave->flags;
    // Each step is a tenth of a sixtieth, a hundredth of the period. The 2998 steps cover about
    // 300 sixtieths, or nearly 60 half periods of 5, so more than 50 changes of the flag must be
    // seen.
    for (int i = 2; i < 3000; ++i) {
        const float now = row->atTime(state.bytes, &module, 0.1f * float(i))[0];
        ASSERT_GE(now, 0.0f);
        ASSERT_LE(now, 1.0f);
        // A sine swinging over the whole range would move by at most about 0.031 per step, so 0.05
        // lets a smooth wave pass and catches a jump.
        ASSERT_LT(std::fabs(now - last), 0.05f) << i;
        low = std::fmin(low, now), high = std::fmax(high, now);
        halves += wave->flags != flag;
        flag = wave->flags;
        last = now;
    }
    EXPECT_GT(halves, 50);
    EXPECT_LT(low, 0.3f);
    EXPECT_GT(high, 0.7f);
    // A step of half a period or more restarts the wave at phase 2048, and so does a period of
    // no length at every evaluation.
    wave->phase = 100;
    // The last evaluation was at 299.9 and this one is at 305. The step of 5.1 is longer than half
    // the period of 10, so the wave starts afresh.
    row->atTime(state.bytes, &module, 0.1f * 3000 + 5.0f);
    EXPECT_EQ(wave->phase, 2048);
    EXPECT_EQ(wave->flags & 1, 1);
    for (std::int32_t bad : {0, -5000}) {
        period = bad;
        // Moves the phase away from 2048, so that the check sees a new restart and not the
        // previous one.
        wave->phase = 100;
        const float out = row->atTime(state.bytes, &module, 1e9f)[0];
        EXPECT_EQ(wave->phase, 2048);
        EXPECT_TRUE(std::isfinite(out));
    }
    // Range mode 2 mirrors the wave below zero.
    period = 50000;
    module.rangeMode = 2;
    for (int i = 0; i < 200; ++i) EXPECT_LE(row->atTime(state.bytes, &module, 1e9f + float(i))[0], 0.0f);
    // A join restarts the time base; the key durations then move it on.
    row->onJoinLoop(state.bytes, &module, 3.0f, 1.5f);
    EXPECT_EQ(wave->timeBase, -1.0f);
    EXPECT_EQ(wave->lastTime, 1.5f);
    // A time base of -1 means that nothing has been evaluated since the join, and a key entered in
    // that state adds nothing.
    row->onEnterKey(state.bytes, &module, 2.0f);
    EXPECT_EQ(wave->timeBase, -1.0f);
    // The first evaluation after the join turns -1 into 0. From then on an entered key adds its
    // duration, here 2.
    row->atTime(state.bytes, &module, 1.6f);
    EXPECT_EQ(wave->timeBase, 0.0f);
    row->onEnterKey(state.bytes, &module, 2.0f);
    EXPECT_EQ(wave->timeBase, 2.0f);
}

// A unit with a base graph set (0) and a random set (1) of one graph each, and one control
// whose single parameter follows them.
struct RandomUnit {
    // Builds the tree but not the unit: root stays null until a test calls Root(), which leaves
    // room to change module and binding first. The record codes and keys pass through to the
    // builder unchanged.
    RandomUnit(std::uint8_t baseCode, const Fields& base, std::uint8_t randomCode, const Fields& random,
               std::uint8_t sourceKind, std::uint8_t rangeMode = 1) {
        tree.setRecords.clear();
        // The order decides the indices: the base becomes set 0 and the random graphs set 1,
        // matching the flags in randomSets and the pairs given to AddUnit.
        tree.setRecords.push_back(tree.builder.GraphSet(baseCode, 0, {base}));
        tree.setRecords.push_back(tree.builder.GraphSet(randomCode, 0, {random}));
        tree.randomSets = {false, true};
        module.rangeMode = rangeMode;
        bound = vfxtest::CountingModule("test/RandomBound");
        // The table with the single parameter pointer lies directly behind the work header, and
        // workSize leaves 16 bytes for it.
        bound.parameterTableOffset = vfxtest::Data::kWorkHeaderSize;
        bound.parameterCount = 1;
        bound.workSize = vfxtest::Data::kWorkHeaderSize + 16;
        binding = {0, 0, 0, 1, 0, sourceKind, &module};
        const std::uint32_t control = tree.AddControl(&bound);
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(control)}, .graphs = {{{0, 1}, {1, 1}}, {}}, .end = 1000000});
        tree.AddInstance({});
        built = tree.Build();
        // The binding is passed by address, and it points at module in turn. Changes to either
        // before Root() therefore still count, which the case without a module uses, and a
        // RandomUnit must stay at its address.
        if (built) tree.controls[control].SetGraphBindings(&binding, 1, 1);
    }
    // Follows the pointer stored in the control's work, so it gives the graph's live values and
    // not a copy. It needs root to be set and has to be read again after each calculation.
    float* Parameter() {
        ControlNode* node = root->GetControlNode(0);
        return *reinterpret_cast<float**>(static_cast<char*>(node->GetWork()) + bound.parameterTableOffset);
    }
    UnitTree tree;
    Graph::RandomModule module;
    vfxtest::Control::ControlModule bound;
    vfxtest::Control::GraphBinding binding{};
    vfxtest::Unit::UnitNode* root = nullptr;
    bool built = false;
};

TEST(RandomGraphTest, ARandomGraphScalesItsKeysAndAddsTheBaseValue) {
    for (std::uint8_t kind : {0, 1}) {
        SCOPED_TRACE(int(kind));
        // Base: 10 flat. Random: P(t) = 2 + t.
        RandomUnit unit(0x11, {{0}, Floats({10, 0})}, 0x11, {{0}, Floats({2, 1})}, kind);
        ASSERT_TRUE(unit.built);
        unit.root = unit.tree.Root();
        ASSERT_NE(unit.root, nullptr);
        Graph::GraphState* random = unit.root->GetGraphSet(0, 1)->GetState(0);
        Graph::GraphState* base = unit.root->GetGraphSet(0, 0)->GetState(0);
        // The two graphs point at each other. The parameter reads the random graph's work, where
        // the final sum is kept.
        EXPECT_EQ(random->link, base);
        EXPECT_EQ(base->link, random);
        EXPECT_EQ(unit.Parameter(), random->GetWork());
        // Solves value = 10 + r * P for r, with P = 2 at time 0. A value of 11 would mean r = 0.5.
        const float r0 = (unit.Parameter()[0] - 10) / 2;
        EXPECT_GE(r0, 0.0f);
        EXPECT_LT(r0, 1.0f);
        unit.root->CalcGraphs(5000, false, 5000);  // one sixtieth: P = 3
        const float r1 = (unit.Parameter()[0] - 10) / 3;
        // Kind 0 keeps its factor, so the same r comes back with P = 3; kind 1 has drawn another.
        if (kind == 0)
            EXPECT_NEAR(r1, r0, 1e-5);
        else
            EXPECT_NE(r1, r0);
        UnitTree::Free(unit.root);
    }
}

TEST(RandomGraphTest, LinkModesTwoAndThreeLinkTheScaledAndTheFinalValues) {
    // Four constants followed by four zero slopes, so the values do not depend on time.
    const std::vector<std::uint8_t> base = Floats({10, 20, 30, 40, 0, 0, 0, 0});
    const std::vector<std::uint8_t> keys = Floats({1, 2, 3, 4, 0, 0, 0, 0});
    for (std::uint8_t mode : {2, 3}) {
        SCOPED_TRACE(int(mode));
        RandomUnit unit(0x14, {{0}, base}, 0x14, {{0}, keys}, 0);
        ASSERT_TRUE(unit.built);
        // Set before Root(), because the values read below are already computed while the unit is
        // created.
        unit.module.linkMode = mode;
        // Mode 2 links y to x after scaling but before the base is added: x = 10.4 goes with y =
        // 20.4. Mode 3 links the finished sums, so with all four bits set every component equals
        // x.
        unit.module.linkCodes = mode == 2 ? 0x03 : 0x0F;
        unit.root = unit.tree.Root();
        ASSERT_NE(unit.root, nullptr);
        const float* v = unit.Parameter();
        if (mode == 2) {
            EXPECT_NEAR(v[1] - 20, v[0] - 10, 1e-5);  // y's scaled value is x's
            EXPECT_GE(v[2], 30.0f);
        } else {
            for (int i = 1; i < 4; ++i) EXPECT_EQ(v[i], v[0]) << i;
        }
        UnitTree::Free(unit.root);
    }
}

TEST(RandomGraphTest, APolynomialLoopCarriesTheScaledJumpInTheBaseOffset) {
    // A key is four header bytes followed by the coefficients, for the value c0 + c1 * t.
    auto poly = [](float c0, float c1) {
        std::vector<std::uint8_t> key = {1, 1, 0, 0};
        const std::vector<std::uint8_t> c = Floats({c0, c1});
        key.insert(key.end(), c.begin(), c.end());
        return key;
    };
    std::vector<std::uint8_t> keys = poly(1, 1);
    const std::vector<std::uint8_t> second = poly(5, 1);
    keys.insert(keys.end(), second.begin(), second.end());
    RandomUnit unit(0x11, {{0}, Floats({10, 0})}, 0x31, {{0, 5000}, keys}, 0);
    ASSERT_TRUE(unit.built);
    unit.root = unit.tree.Root();
    ASSERT_NE(unit.root, nullptr);
    const float r = unit.Parameter()[0] - 10;  // P(0) of the first key is 1
    Graph::GraphSetInstance* randomSet = unit.root->GetGraphSet(0, 1);
    // Moves into the second key, which starts at 5000. The join then leaves at 10000, one sixtieth
    // into it, and returns to time 0.
    randomSet->Step(5000, 5000);
    randomSet->JoinLoop(0, 10000);
    // From the second key one sixtieth in (6) back to the first at its start (1).
    const auto* baseWork = static_cast<const float*>(unit.root->GetGraphSet(0, 0)->GetState(0)->GetWork());
    // The jump from 6 to 1 is 5, scaled by the same factor r. It is kept in the base graph's work
    // so that the sum stays continuous over the loop. OffsetOffset counts in bytes, hence the
    // division by 4.
    EXPECT_NEAR(baseWork[Graph::OffsetOffset(Graph::kFloat32) / 4], 5 * r, 1e-5);
    UnitTree::Free(unit.root);
}

TEST(RandomGraphTest, BindingsTheUnitCannotRunFailItsCreationWithUnitErrorTwo) {
    LogCapture capture;
    // A source kind beyond the table's three.
    RandomUnit kind3(0x11, {{0}, Floats({10, 0})}, 0x11, {{0}, Floats({2, 1})}, 3);
    // The tree itself builds; the refusal comes only when Root() creates the unit.
    ASSERT_TRUE(kind3.built);
    EXPECT_EQ(kind3.tree.Root(), nullptr);
    EXPECT_EQ(vfxtest::Unit::UnitNode::GetUnitError(), vfxtest::Unit::kUnitErrorControl);
    EXPECT_TRUE(capture.Contains("unknown random source kind 3"));
    // A random set of another value kind than its base.
    RandomUnit mixed(0x11, {{0}, Floats({10, 0})}, 0x12, {{0}, Floats({2, 2, 0, 0, 1, 1, 0, 0})}, 0);
    ASSERT_TRUE(mixed.built);
    EXPECT_EQ(mixed.tree.Root(), nullptr);
    EXPECT_EQ(vfxtest::Unit::UnitNode::GetUnitError(), vfxtest::Unit::kUnitErrorControl);
    // No random module.
    RandomUnit bare(0x11, {{0}, Floats({10, 0})}, 0x11, {{0}, Floats({2, 1})}, 0);
    // Changed after the build, which works because the control was given the binding's address.
    bare.binding.randomModule = nullptr;
    EXPECT_EQ(bare.tree.Root(), nullptr);
    // Every unit made and failed is uncounted again.
    EXPECT_EQ(kind3.tree.effect.GetUnitCount(), 0);
    EXPECT_EQ(mixed.tree.effect.GetControlCount(), 0);
}

TEST(RandomGraphTest, RandomGenesisCountsBirthsInTheBaseGraph) {
    // Declared before the unit, so it is still alive when the unit's tree is destroyed.
    Graph::GenesisManager manager(64, 8);
    // Base: an Immediate genesis graph of value 0. Random: Linear genesis 0 + 30 t.
    RandomUnit unit(0x05, {{0}, Floats({0})}, 0x15, {{0}, Floats({0, 30})}, 0);
    ASSERT_TRUE(unit.built);
    unit.root = unit.tree.Root();
    ASSERT_NE(unit.root, nullptr);
    // Both sets need the manager before the calculation, since births are recorded during it.
    unit.root->GetGraphSet(0, 0)->SetGenesisManager(&manager);
    unit.root->GetGraphSet(0, 1)->SetGenesisManager(&manager);
    unit.root->CalcGraphs(5000, false, 5000);
    auto* base = static_cast<Graph::GenesisWork*>(unit.root->GetGraphSet(0, 0)->GetState(0)->GetWork());
    auto* random = static_cast<Graph::GenesisWork*>(unit.root->GetGraphSet(0, 1)->GetState(0)->GetWork());
    // After one sixtieth the key value is 30, so the scaled value lies in [0, 30).
    EXPECT_GE(random->value, 0.0f);
    EXPECT_LT(random->value, 30.0f);
    // Whole births are counted: a value of 17.4 gives 17, both in the base graph's counter and in
    // the buffer. The random graph's own counter stays 0, so no birth is counted twice.
    EXPECT_EQ(base->emitted, std::floor(random->value));
    EXPECT_EQ(manager.GetBuffer(0)->GetCount(), static_cast<std::int32_t>(std::floor(random->value)));
    EXPECT_EQ(random->emitted, 0.0f);  // the base counts
    UnitTree::Free(unit.root);
}

}  // namespace
