/*
 * Runs unit trees built from small hand-made records and checks how their nodes keep time, create
 * children by keys, drive controls, resolve links and step graphs. A test adds controls, units and
 * instances to a UnitTree, builds it, takes the root and frees it at the end. The root's children
 * appear in GenerateKeys or UpdateTime, so links and handler answers must be set before those
 * calls. Handlers are plain functions without captures and report through globals, which are
 * cleared before use. Refused data is checked through both the return value and the captured log.
 */
#include "LogCapture.h"
#include "UnitRecordBuilder.h"
#include "UnitTreeFixture.h"

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Control = Varn::Kiva::Engine::Vfx::Kax::Control;
namespace Data = Varn::Kiva::Engine::Vfx::Kax::Data;
namespace Graph = Varn::Kiva::Engine::Vfx::Kax::Graph;
namespace Unit = Varn::Kiva::Engine::Vfx::Kax::Unit;
using vfxtest::InstanceFields;
using vfxtest::LogCapture;
using vfxtest::UnitFields;
using vfxtest::UnitRecordBuilder;
using vfxtest::Calls;
using vfxtest::calls;
using vfxtest::CountingModule;
using vfxtest::UnitEffect;
using vfxtest::UnitTree;

class UnitNodeTest : public ::testing::Test {
protected:
    // The counters are a global that the module handlers write to, so they would otherwise carry
    // over from the test before.
    void SetUp() override { calls = Calls{}; }
};

TEST_F(UnitNodeTest, UnitTimesRepeatWrapAndEndAsTheRecordsSay) {
    // In the first row, five steps of 30 reach 150, the end of the loop, and go back to 100. After
    // twelve steps, 360 less two wraps of 50 is 260, because the third loop counts without a wrap.
    // The endless row takes 40 * 30 = 1200 less 22 * 50, which leaves 100, and its loop counter
    // stays at 0.
    const struct {
        const char* name;
        std::uint8_t count;
        bool finish;
        std::int32_t step;
        int updates;
        std::int32_t time;
        std::uint8_t loops;
        int repeats;
        std::int32_t result;
    } cases[] = {
        // Start 100, length 50, end 1,000: three loops, then straight on to the end.
        {"first wrap", 3, false, 30, 5, 100, 1, 1, Unit::kUpdateRunning},
        {"third loop reached, no more wraps", 3, false, 30, 12, 260, 3, 2, Unit::kUpdateRunning},
        {"runs out to the end", 3, false, 30, 40, 999, 3, 2, Unit::kUpdateEnded},
        {"endless keeps wrapping", 255, false, 30, 40, 100, 0, 22, Unit::kUpdateRunning},
        {"endless told to finish runs out", 255, true, 30, 40, 999, 0, 0, Unit::kUpdateEnded},
        {"one step over two lengths wraps once", 5, false, 260, 1, 110, 3, 1, Unit::kUpdateRunning},
        {"one step past the last loop does not wrap", 3, false, 260, 1, 260, 3, 0, Unit::kUpdateRunning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row as well, since the repeat counts are compared exactly.
        calls = Calls{};
        UnitTree tree;
        UnitFields unit;
        unit.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.module))};
        unit.repeatStart = 100;
        unit.repeatLength = 50;
        unit.repeatCount = c.count;
        tree.AddUnit(unit);
        // Flag 2 on the instance makes it repeat. The start, length and count come from the unit
        // record.
        tree.AddInstance({.flags = 2});
        ASSERT_TRUE(tree.Build());
        // The request to finish comes from the effect, not the unit. With it set, even an endless
        // unit runs past its loop to the end.
        tree.effect.updateFlags = c.finish ? 1 : 0;
        Unit::UnitNode* root = tree.Root();
        ASSERT_NE(root, nullptr);
        std::int32_t result = 0;
        // Stops at the first result other than 0, so an ended unit is not stepped again. The row
        // that runs out ends on its 37th step: 37 * 30 - 100 = 1010, past the end of 1000, and the
        // time is held at 999.
        for (int i = 0; i < c.updates && result == 0; ++i) result = root->UpdateTime(c.step, false, true);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(root->GetTime(), c.time);
        EXPECT_EQ(root->GetLoopsDone(), c.loops);
        EXPECT_EQ(calls.repeat, c.repeats);
        // Without a repeat the handler never ran, and there is no length to compare. A single step
        // over several loops makes one call that still carries the plain length: 260 becomes 110,
        // three lengths back, with one repeat.
        if (c.repeats) {
            EXPECT_EQ(calls.lastRepeat, 50);
        }
        EXPECT_EQ((root->GetFlags() & Unit::UnitNode::kEnded) != 0, c.result == Unit::kUpdateEnded);
        UnitTree::Free(root);
    }
}

TEST_F(UnitNodeTest, TimeExactlyAtTheEndEndsTheUnitOneTickBefore) {
    UnitTree tree;
    tree.AddUnit({.end = 1000});
    tree.AddInstance({});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    // 999 is still inside a unit that ends at 1000. The next tick reaches 1000, which counts as
    // ended, and the time is put back to the last valid one.
    EXPECT_EQ(root->UpdateTime(999, false, true), Unit::kUpdateRunning);
    EXPECT_EQ(root->UpdateTime(1, false, true), Unit::kUpdateEnded);
    EXPECT_EQ(root->GetTime(), 999);
    EXPECT_EQ(root->GetLastStep(), 0);  // the step less the overshoot of 1
    EXPECT_TRUE(tree.effect.Has(Kax::kStateUnitEnded));
    EXPECT_TRUE(root->IsReadyToDrop(true));
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, KeysFireWhenDueAndTwoKeysAtOneTimeFireInOneUpdate) {
    UnitTree tree;
    // Each key pairs a time with the index of the instance to create, so all four here create
    // instance 1. They are listed in order of time.
    tree.AddUnit({.keys = {{0, 1}, {500, 1}, {500, 1}, {800, 1}}, .end = 10000});
    tree.AddUnit({.end = 100000, .flags = 1});
    tree.AddInstance({});
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GenerateKeys(true), 0);
    // The key at 0 fired in this first pass, so the next one is number 1.
    EXPECT_EQ(root->GetNextKey(), 1);
    EXPECT_EQ(tree.effect.GetUnitCount(), 2);
    EXPECT_FALSE(tree.effect.Has(Kax::kStateRestarted));  // the initial pass
    root->UpdateTime(499, false, true);
    EXPECT_EQ(tree.effect.GetUnitCount(), 2);  // the keys at 500 wait
    // The time is now 600, past both keys at 500. Two children appear in one update and the next
    // key is number 3.
    root->UpdateTime(101, false, true);
    EXPECT_EQ(tree.effect.GetUnitCount(), 4);
    EXPECT_EQ(root->GetNextKey(), 3);
    EXPECT_TRUE(tree.effect.Has(Kax::kStateRestarted));
    // A child created late catches up on the time it missed.
    const Unit::UnitNode* late = root->GetChildren().Head()->next->owner;
    // The child was due at 500 and created at 600, so its first step is the 100 in between.
    EXPECT_EQ(late->GetLastStep(), 100);
    EXPECT_EQ(late->GetDepth(), 1);
    root->UpdateTime(300, false, true);
    // -1 means no key is left: the time is 900 and the last key was at 800.
    EXPECT_EQ(root->GetNextKey(), -1);
    EXPECT_EQ(tree.effect.GetUnitCount(), 5);
    UnitTree::Free(root);
    // Freeing the root takes its four children along, which brings the effect's count back to
    // zero.
    EXPECT_EQ(tree.effect.GetUnitCount(), 0);
}

TEST_F(UnitNodeTest, KeyListsUpTo32766BuildAndLongerAreRefused) {
    // 32766 is the longest list that builds. One more is refused in Build, with a log line that
    // names the count.
    for (std::uint32_t count : {32766u, 32767u}) {
        SCOPED_TRACE(count);
        UnitTree tree;
        UnitFields unit;
        unit.keys.assign(count, {5, 0});
        tree.AddUnit(unit);
        tree.AddInstance({});
        LogCapture capture;
        EXPECT_EQ(tree.Build(), count == 32766u);
        EXPECT_EQ(capture.Contains("[UnitNode] generate key over. 32767 keys."), count == 32767u);
        if (count == 32766u) {
            Unit::UnitNode* root = tree.Root();
            ASSERT_NE(root, nullptr);
            // The unit's block holds one byte for each key on top of the node itself, so it grows
            // with the list.
            EXPECT_GE(tree.units[0].GetBlockSize(), sizeof(Unit::UnitNode) + count);
            UnitTree::Free(root);
        }
    }
}

TEST_F(UnitNodeTest, ARepeatingInstanceWithoutLengthIsRefusedAndNeverDivides) {
    UnitTree tree;
    // The number of loops in a step comes from dividing by the repeat length, so a repeating unit
    // with length 0 has to be caught before that.
    tree.AddUnit({.end = 1000, .repeatStart = 0, .repeatLength = 0, .repeatCount = 3});
    tree.AddInstance({.flags = 2});
    LogCapture capture;
    EXPECT_FALSE(tree.Build());
    EXPECT_TRUE(capture.Contains("repeating unit without a repeat length"));
    // The refused instance used by hand: the unit runs as if it did not repeat.
    Unit::UnitNode* root = tree.Root();
    ASSERT_NE(root, nullptr);
    // Five steps of 100 give 500 with no loop counted, the same as for a unit that does not
    // repeat.
    for (int i = 0; i < 5; ++i) root->UpdateTime(100, false, true);
    EXPECT_EQ(root->GetTime(), 500);
    EXPECT_EQ(root->GetLoopsDone(), 0);
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, RandomStretchSpeedsStayFiniteAndPositive) {
    // End 1000 with range 1000 stretches the life to somewhere between 1000 and 2000, which gives
    // speeds from 1.0 down to 0.5. The random part makes the exact value unknown, so only the
    // limits are checked.
    const struct {
        std::int32_t end;
        std::int32_t range;
        float low, high;
    } cases[] = {
        {1000, 0, 1.0f, 1.0f},
        {1000, 1000, 0.5f, 1.0f},
        {-5, 0, 1.0f, 1.0f},       // E + rR below 0: speed 1 (mend)
        {0, 0, 1.0f, 1.0f},        // E + rR of 0: speed 1 (mend)
        {-100, 50, 1.0f, 1.0f},    // negative throughout
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        UnitTree tree;
        tree.AddUnit({.end = c.end});
        tree.AddInstance({.randomLifeType = 2, .stretchRange = c.range});
        ASSERT_TRUE(tree.Build());
        Unit::UnitNode* root = tree.Root();
        ASSERT_NE(root, nullptr);
        EXPECT_GE(root->GetSpeed(), c.low);
        EXPECT_LE(root->GetSpeed(), c.high);
        // The flag follows the speed: it is set exactly when the speed is not 1, so the draw of
        // exactly 1.0 leaves it clear.
        EXPECT_EQ((root->GetFlags() & Unit::UnitNode::kSpeedScaled) != 0, root->GetSpeed() != 1.0f);
        UnitTree::Free(root);
    }
}

TEST_F(UnitNodeTest, AChildTakesTheSpeedOfTheAncestorItNames) {
    UnitTree tree;
    tree.AddUnit({.keys = {{0, 1}}, .end = 1000});
    tree.AddUnit({.end = 1000, .flags = 1});
    tree.AddInstance({.randomLifeType = 2, .stretchRange = 1000});
    // This life type draws nothing of its own. One level up is the root, whose random speed the
    // child copies, and that is why exact equality can be expected.
    tree.AddInstance({.unit = 1, .randomLifeType = 1, .levelsUp = 1});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    root->GenerateKeys(true);
    ASSERT_FALSE(root->GetChildren().IsEmpty());
    const Unit::UnitNode* child = root->GetChildren().Head()->owner;
    EXPECT_EQ(child->GetSpeed(), root->GetSpeed());
    // The scaled step is cut to a whole number, not rounded. With true as the second argument the
    // step passes through unscaled.
    EXPECT_EQ(child->ScaleStep(1000, false), static_cast<std::int32_t>(1000 * root->GetSpeed()));
    EXPECT_EQ(child->ScaleStep(1000, true), 1000);
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, RootControlsWaitForTheLeafConstructAndChildControlsAreConstructed) {
    UnitTree tree;
    const std::uint16_t c0 = static_cast<std::uint16_t>(tree.AddControl(&tree.module, 0, -1));
    const std::uint16_t c1 = static_cast<std::uint16_t>(tree.AddControl(&tree.module));
    const std::uint16_t c2 = static_cast<std::uint16_t>(tree.AddControl(&tree.module, 1));  // root units only
    tree.AddUnit({.controls = {c0}, .keys = {{0, 1}}, .end = 1000});
    tree.AddUnit({.controls = {c1, c2}, .end = 1000, .flags = 1});
    tree.AddInstance({});
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    ASSERT_NE(root, nullptr);
    // Creating the root sets its controls up but does not construct them. BindLeafParameters does
    // that through the leaf handler, which is counted separately.
    EXPECT_EQ(calls.construct, 0);
    const std::uint8_t block[64] = {};
    Control::LeafControlTable* table = Control::DefaultLeafControl::CreateLeafParamsHeader_(nullptr, nullptr, nullptr);
    root->BindLeafParameters(table);
    // The table is needed only during the bind and belongs to the caller, who returns it to the
    // engine's allocator.
    Varn::Kiva::Engine::Vfx::Common::Memory::Free(table);
    (void)block;
    EXPECT_EQ(calls.leaf, 1);
    EXPECT_EQ(root->GenerateKeys(true), 0);
    EXPECT_EQ(calls.construct, 1);  // the child's first control; the root-only one is skipped
    const Unit::UnitNode* child = root->GetChildren().Head()->owner;
    // The root-only control is missing from the child's list altogether, so later passes over the
    // list never meet it.
    EXPECT_EQ(child->GetControlList(0).Head()->next, nullptr);
    EXPECT_EQ(child->GetEventMask(), 1u << 3);
    // One control of the root and two of the child: the skipped one still counts here.
    EXPECT_EQ(tree.effect.GetControlCount(), 3);
    // An effect reset: destruct then construct on every root control.
    root->DestructControls();
    root->ReconstructControls();
    // Only the root's control is destructed and constructed again. The child's earlier construct
    // makes the total of 2.
    EXPECT_EQ(calls.destruct, 1);
    EXPECT_EQ(calls.construct, 2);
    root->RunCalcHandlers(5000, false);
    root->RunSecondPass();
    // One call for two nodes: the calculation and second passes of a node run its own controls,
    // not those of its children.
    EXPECT_EQ(calls.calc, 1);
    EXPECT_EQ(calls.lastCalc, 5000);
    EXPECT_EQ(calls.second, 1);
    root->BroadcastEvent(3, nullptr, true);
    root->BroadcastEvent(4, nullptr, true);
    // Event 3 reaches the root's control and the child's. Event 4 has no bit in their masks, which
    // hold bit 3 alone, and so adds nothing.
    EXPECT_EQ(calls.event, 2);
    // A request is good for one call. The first pass uses it up, so the second finds nothing to
    // do.
    root->GetControlNode(0)->RequestRootOnce();
    EXPECT_TRUE(tree.effect.Has(Kax::kStateRootOncePending));
    root->RunRootOncePass();
    root->RunRootOncePass();
    EXPECT_EQ(calls.byKax, 1);
    // The second argument decides whether children are searched too. The control sits in the
    // child, so the root alone does not find it.
    EXPECT_EQ(root->FindControl(&tree.controls[c1], true), child->GetControlNode(0));
    EXPECT_EQ(root->FindControl(&tree.controls[c1], false), nullptr);
    UnitTree::Free(root);
    EXPECT_EQ(calls.destruct, 3);  // each listed control once; the skipped one was never set up
    EXPECT_EQ(tree.effect.GetUnitCount(), 0);
    EXPECT_EQ(tree.effect.GetControlCount(), 0);
}

TEST_F(UnitNodeTest, AFailingChildConstructFailsTheUnitWithUnitErrorTwo) {
    UnitTree tree;
    const std::uint16_t c = static_cast<std::uint16_t>(tree.AddControl(&tree.module));
    tree.AddUnit({.keys = {{0, 1}}, .end = 1000});
    tree.AddUnit({.controls = {c}, .end = 1000, .flags = 1});
    tree.AddInstance({});
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    // From here the counting module's construct handler answers false, which makes the child's
    // creation fail.
    calls.constructAnswer = false;
    LogCapture capture;
    EXPECT_EQ(root->GenerateKeys(true), Unit::kUnitErrorControl);
    EXPECT_EQ(Unit::UnitNode::GetUnitError(), Unit::kUnitErrorControl);
    EXPECT_TRUE(capture.Contains("[vfx.w2] [CreateUnitNode_Static] control construct error. (test/Counting)"));
    // A failed child is removed completely: it is not in the list, and neither its unit nor its
    // control is counted. Only the root remains.
    EXPECT_TRUE(root->GetChildren().IsEmpty());
    EXPECT_EQ(tree.effect.GetUnitCount(), 1);
    EXPECT_EQ(tree.effect.GetControlCount(), 0);
    // An update whose key generation fails ends the unit with a failure.
    EXPECT_EQ(root->UpdateTime(10, false, true), Unit::kUpdateFailed);
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, ARootFromAnotherUnitRecordIsRefused) {
    UnitTree tree;
    tree.AddUnit({});
    tree.AddUnit({});
    // The root is made from instance 0, and that instance must point to unit record 0. Here it
    // points to record 1, so no root is made.
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());
    LogCapture capture;
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_EQ(Unit::UnitNode::GetUnitError(), Unit::kUnitErrorControl);
    EXPECT_TRUE(capture.Contains("root unit from unit record 1"));
}

TEST_F(UnitNodeTest, GenerationStaysPendingUntilACallWithoutWithinStep) {
    UnitTree tree;
    Control::ControlModule generating = CountingModule("test/Generating");
    // Answers that generation goes on at every call, so the changes of the flag below come from
    // GenerationStep and not from this answer.
    generating.handlers.generation = [](void*, std::int32_t, void*) { return true; };
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&generating))}});
    tree.AddInstance({});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    root->SetFlags(Unit::UnitNode::kGenerationPending);
    EXPECT_TRUE(root->GenerationStep(5000, false, true));
    EXPECT_TRUE(root->GetFlags() & Unit::UnitNode::kGenerationPending);
    // The last argument is now false, and this clears the pending flag even though the handler
    // still answers true.
    EXPECT_TRUE(root->GenerationStep(0, false, false));
    EXPECT_FALSE(root->GetFlags() & Unit::UnitNode::kGenerationPending);
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, UnitDataOrsModuleFlagsAndLaysOutAlignedWorks) {
    UnitTree tree;
    tree.module.flags = 0x2000;
    tree.plain.flags = 0x2000000;
    tree.plain.workAlignment = 16;
    // The unit's flags are the OR of its modules' flags: 0x2000 and 0x2000000 give 0x2002000.
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.module)),
                               static_cast<std::uint16_t>(tree.AddControl(&tree.plain))},
                  .keys = {{0, 0}, {1, 0}, {2, 0}}});
    tree.AddInstance({.orderingType = 2, .order = 7});
    ASSERT_TRUE(tree.Build());
    const Data::UnitData& data = tree.units[0];
    EXPECT_EQ(data.GetFlags(), 0x2002000u);
    EXPECT_EQ(data.GetKeyBytesOffset(), sizeof(Unit::UnitNode));
    // One block holds everything in order: the node, one byte for each of the three keys, the
    // control nodes, and then the aligned works.
    EXPECT_GE(data.GetControlNodesOffset(), sizeof(Unit::UnitNode) + 3);
    const std::uint32_t w0 = tree.controls[0].GetWorkOffset(), w1 = tree.controls[1].GetWorkOffset();
    EXPECT_EQ(w0 % 16, 0u);
    EXPECT_EQ(w1 % 16, 0u);
    EXPECT_EQ(w1 - w0, 48u);  // header and 16 own bytes
    EXPECT_EQ(data.GetBlockSize() % 16, 0u);
    // The last work must lie inside the block, at least as far as its header.
    EXPECT_GE(data.GetBlockSize(), w1 + Data::kWorkHeaderSize);
    EXPECT_EQ(tree.effect.instances[0].GetDrawOrder(), 7);
    // The work headers name their nodes.
    Unit::UnitNode* root = tree.Root();
    for (std::uint32_t i = 0; i < 2; ++i) {
        Control::ControlNode* node = root->GetControlNode(i);
        // The work starts with its header, which leads back to the node. A handler that is given
        // only the work can reach its control that way.
        EXPECT_EQ(Control::ControlNode::FromWork(node->GetWork()), node);
        EXPECT_EQ(static_cast<Control::WorkHeader*>(node->GetWork())->marker, Control::kWorkMarker);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(node->GetWork()) % 16, 0u);
    }
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, GraphsFollowTheUnitsRepeatsContinuously) {
    UnitTree tree;
    // Two graph kinds with one set each. CalcGraphs steps the first kind and CalcGraphsAfter the
    // second.
    tree.AddUnit({.graphs = {{{0, 1}}, {{0, 1}}}, .end = 100000, .repeatStart = 0, .repeatLength = 10000,
                  .repeatCount = 255});
    tree.AddInstance({.flags = 2});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    ASSERT_NE(root, nullptr);
    Graph::GraphSetInstance* first = root->GetGraphSet(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetUnit(), root);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first->GetState(0)->GetWork()) % 16, 0u);
    // From 0 to 12,000: up to the repeat end at 10,000 (key 1, value 3), then one join back
    // to the start and 2,000 more: the value stays 3, offset 2.
    root->CalcGraphs(12000, false, 12000);
    // The graph's work starts with the current value, and its third float is the offset that grows
    // at a join, so the curve goes on without a jump.
    const float* value = static_cast<const float*>(first->GetState(0)->GetWork());
    EXPECT_EQ(value[0], 3.0f);
    EXPECT_EQ(value[2], 2.0f);
    // The time in a key is kept as a fraction of the key's length: 2000 of 5000 is 0.4.
    EXPECT_EQ(first->GetState(0)->timeInKey, 2000.0f / 5000);
    // The second kind is untouched until the pass after.
    EXPECT_EQ(root->GetGraphSet(1, 0)->GetState(0)->currentKey, -1);
    root->CalcGraphsAfter(5000, false, 5000);
    // A step of 5000 is exactly the length of the first key, so the second key's value of 3
    // applies.
    EXPECT_EQ(static_cast<const float*>(root->GetGraphSet(1, 0)->GetState(0)->GetWork())[0], 3.0f);
    // Each kind has one set, so index 1 answers null.
    EXPECT_EQ(root->GetGraphSet(0, 1), nullptr);
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, BoundGraphsFillTheParameterTable) {
    UnitTree tree;
    Control::ControlModule bound = CountingModule("test/Bound");
    // The parameter table comes right after the work header, inside the 16 bytes the control owns.
    bound.parameterTableOffset = Data::kWorkHeaderSize;
    bound.parameterCount = 1;
    bound.workSize = Data::kWorkHeaderSize + 16;
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&bound))}, .graphs = {{{0, 1}}, {}}});
    tree.AddInstance({});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    Control::ControlNode* node = root->GetControlNode(0);
    const Control::ControlNode::GraphBinding bindings[] = {{0, 0, 0}};
    ASSERT_TRUE(node->BindGraphs(bindings, 1, 1));
    void* work = root->GetGraphSet(0, 0)->GetState(0)->GetWork();
    // The table stores the address of the graph's work and not a copy of the value, so the control
    // sees each new value without another bind.
    EXPECT_EQ(*reinterpret_cast<void**>(static_cast<char*>(node->GetWork()) + bound.parameterTableOffset), work);
    // Valid right after the bind, before any step of the graphs.
    EXPECT_EQ(static_cast<const float*>(work)[0], 1.0f);  // the first key's value
    const Control::ControlNode::GraphBinding outside[] = {{0, 0, 4}};
    LogCapture capture;
    EXPECT_FALSE(node->BindGraphs(outside, 1, 1));
    // The binding that was accepted above is refused here, only because the last argument is 2 and
    // not 1.
    EXPECT_FALSE(node->BindGraphs(bindings, 1, 2));
    EXPECT_TRUE(capture.Contains("[vfx.w2] [ControlNode]"));
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, GraphsOfAUnitWithoutRepeatLengthStepOnlyByTheirStep) {
    UnitTree tree;
    tree.AddUnit({.graphs = {{{0, 1}}, {}}, .end = 100000, .repeatLength = 0, .repeatCount = 3});
    tree.AddInstance({.flags = 2});
    EXPECT_FALSE(tree.Build());  // refused; used by hand below
    Unit::UnitNode* root = tree.Root();
    ASSERT_NE(root, nullptr);
    // With no repeat length there is no join to compute. The 6000 ticks simply pass the second key
    // at 5000, where the value is 3.
    root->CalcGraphs(6000, false, 6000);
    EXPECT_EQ(static_cast<const float*>(root->GetGraphSet(0, 0)->GetState(0)->GetWork())[0], 3.0f);
    UnitTree::Free(root);
}

// A control with seven static and two expression link slots, and targets of 80 bytes
// (slots 0-2 fit: header + 16 k + 16 stays inside).
struct LinkTree : UnitTree {
    LinkTree() {
        linker.name = "test/Linker";
        // Seven static pointers of 8 bytes take 56 bytes, and the two expression pointers start at
        // 64 and end at 80, so the 80 own bytes hold both lists.
        linker.workSize = Data::kWorkHeaderSize + 80;
        linker.staticLinkOffset = Data::kWorkHeaderSize;
        linker.staticLinkCount = 7;
        linker.expressionLinkOffset = Data::kWorkHeaderSize + 64;
        linker.expressionLinkCount = 2;
        target.name = "test/Target";
        // With the 32-byte header this makes 80 bytes. Slot 2 ends at 32 + 32 + 16 = 80 and still
        // fits, while slot 3 would end at 96.
        target.workSize = Data::kWorkHeaderSize + 48;
        // Links of kind 1 search for a control by this module index.
        target.index = 9;
    }
    // Root (unit data 0): a target. Children by keys: unit data 1 (target), 2 (the linker),
    // 3 (target, created after the linker).
    bool BuildWith(std::vector<std::uint32_t> statics, std::vector<std::uint32_t> expressions) {
        // SetLinks gets bare pointers into these lists, so they are kept as members that live as
        // long as the tree.
        staticCodes = std::move(statics);
        expressionCodes = std::move(expressions);
        const auto t0 = static_cast<std::uint16_t>(AddControl(&target));
        const auto t1 = static_cast<std::uint16_t>(AddControl(&target));
        const auto l = static_cast<std::uint16_t>(AddControl(&linker));
        const auto t2 = static_cast<std::uint16_t>(AddControl(&target));
        const auto t3 = static_cast<std::uint16_t>(AddControl(&target));
        // All three keys are due at 0 and fire in this order. Unit 3 therefore does not exist yet
        // when the linker in unit 2 resolves its links.
        AddUnit({.controls = {t0}, .keys = {{0, 1}, {0, 2}, {0, 3}}, .end = 1000});
        AddUnit({.controls = {t1}, .end = 1000, .flags = 1});
        // The linker comes second in its unit, so a target stands before it for the expression
        // links to point to.
        AddUnit({.controls = {t2, l}, .end = 1000, .flags = 1});
        AddUnit({.controls = {t3}, .end = 1000, .flags = 1});
        for (std::uint16_t u = 0; u < 4; ++u) AddInstance({.unit = u});
        if (!Build()) return false;
        // The codes are resolved when the linker's unit is created, so they must be in place
        // before the root's GenerateKeys call.
        controls[l].SetLinks(staticCodes.data(), static_cast<std::uint32_t>(staticCodes.size()),
                             expressionCodes.data(), static_cast<std::uint32_t>(expressionCodes.size()));
        return true;
    }
    Control::ControlModule linker, target;
    std::vector<std::uint32_t> staticCodes, expressionCodes;
};

TEST_F(UnitNodeTest, StaticAndExpressionLinksResolveToSlotsOfTheirTargets) {
    LinkTree tree;
    // Kind 0 to unit data 1 control 0 slot 2; kind 2 (fixed) to the root's control 0 slot 1;
    // kind 1 by module 9 (the root's target) slot 0; kind 5 untouched.
    ASSERT_TRUE(tree.BuildWith({0x00012000, 0x20001000, 0x10090000, 0x50000000}, {0x00001000, 0x10000000}));
    Unit::UnitNode* root = tree.Root();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GenerateKeys(true), 0);
    auto* tag = root->GetChildren().Head();
    Unit::UnitNode* first = tag->owner;
    // Children are listed in the order of their creation: unit 1 first, then unit 2 with the
    // linker.
    Unit::UnitNode* linkerUnit = tag->next->owner;
    Control::ControlNode* node = linkerUnit->GetControlNode(1);
    auto** links = reinterpret_cast<char**>(static_cast<char*>(node->GetWork()) + tree.linker.staticLinkOffset);
    char* w = static_cast<char*>(first->GetControlNode(0)->GetWork());
    // The code 0x00012000 reads as kind 0, unit 001, slot 2 and control 000. Slots are 16 bytes
    // apart after the header, so slot 2 is at 32.
    EXPECT_EQ(links[0], w + Data::kWorkHeaderSize + 32);
    char* r = static_cast<char*>(root->GetControlNode(0)->GetWork());
    EXPECT_EQ(links[1], r + Data::kWorkHeaderSize + 16);
    EXPECT_EQ(links[2], r + Data::kWorkHeaderSize);
    EXPECT_EQ(links[3], nullptr);
    auto** expressions = reinterpret_cast<char**>(static_cast<char*>(node->GetWork()) + tree.linker.expressionLinkOffset);
    // The expression code 0x00001000 names no other unit: it points to slot 1 of control 0 in the
    // linker's own unit.
    EXPECT_EQ(expressions[0], static_cast<char*>(linkerUnit->GetControlNode(0)->GetWork()) + Data::kWorkHeaderSize + 16);
    EXPECT_EQ(expressions[1], nullptr);
    // FindUnit sees earlier siblings' subtrees, never later ones.
    EXPECT_EQ(node->FindUnit(&tree.units[1]), first);
    EXPECT_EQ(node->FindUnit(&tree.units[3]), nullptr);
    // The search goes up through the parents as well, which is how the root is found.
    EXPECT_EQ(node->FindUnit(&tree.units[0]), root);
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, LinksThatDoNotResolveFailTheUnitWithUnitErrorTwo) {
    // Each row breaks one rule: a kind that is not handled, a unit record that does not exist, a
    // target not created yet, a slot outside the work, eight codes for seven slots, a module index
    // no control has, and a control number past the unit's list.
    const struct {
        std::vector<std::uint32_t> statics, expressions;
        const char* message;
    } cases[] = {
        {{0x30000000}, {}, "[vfx.w2] not resolve static-link code."},
        {{0x00050000}, {}, "[vfx.w2] not resolve static-link. (0x00050000)"},
        {{0x00030000}, {}, "[vfx.w2] not resolve static-link."},  // a later sibling
        {{0x00013000}, {}, "[vfx.w2] not resolve static-link."},  // slot 3 leaves the 80-byte work
        {std::vector<std::uint32_t>(8, 0x50000000), {}, "[vfx.w2] static-link max over."},
        {{0x10330000}, {}, "[vfx.w2] not resolve static-link CODE_NULL."},
        {{}, {0x00000009}, "[vfx.w2] not resolve expression-link."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        calls = Calls{};
        LinkTree tree;
        ASSERT_TRUE(tree.BuildWith(c.statics, c.expressions));
        Unit::UnitNode* root = tree.Root();
        LogCapture capture;
        // The linker's unit fails in the middle of the key pass, so the third child is never
        // created.
        EXPECT_EQ(root->GenerateKeys(true), Unit::kUnitErrorControl);
        EXPECT_EQ(Unit::UnitNode::GetUnitError(), Unit::kUnitErrorControl);
        EXPECT_TRUE(capture.Contains(c.message));
        EXPECT_EQ(tree.effect.GetUnitCount(), 2);  // the root and the first child stay
        UnitTree::Free(root);
        EXPECT_EQ(tree.effect.GetUnitCount(), 0);
    }
}

TEST_F(UnitNodeTest, RecordValuesTheEngineCannotRunAreRefused) {
    const struct {
        const char* message;
        // A plain function pointer, so each row brings its own record changes without captures.
        void (*setUp)(UnitTree&);
    } cases[] = {
        {"byte over.",
         [](UnitTree& t) {
             UnitFields f;
             const auto c = static_cast<std::uint16_t>(t.AddControl(&t.plain));
             // The number of controls has to fit in a byte. 255 is the highest such value, and 256
             // is the first count to be refused.
             f.controls.assign(256, c);
             t.AddUnit(f);
         }},
        {"[Data::UnitData] error.", [](UnitTree& t) { t.AddUnit({.graphs = {{{5, 1}}, {}}}); }},
        {"[Data::UnitData] unknown random graph module.", [](UnitTree& t) { t.AddUnit({.graphs = {{}, {{1, 1}}}}); }},
        {"unknown ot type.(type=4)",
         [](UnitTree& t) {
             t.AddUnit({});
             t.AddInstance({.orderingType = 4});
         }},
        {"unknown random life type.(type=3)",
         [](UnitTree& t) {
             t.AddUnit({});
             t.AddInstance({.randomLifeType = 3});
         }},
        {"unit record 2 out of range",
         [](UnitTree& t) {
             t.AddUnit({});
             // There is one unit record, so index 0 is the only one an instance can name here.
             t.AddInstance({.unit = 2});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        UnitTree tree;
        c.setUp(tree);
        LogCapture capture;
        EXPECT_FALSE(tree.Build());
        EXPECT_TRUE(capture.Contains(c.message));
    }
}

TEST_F(UnitNodeTest, ARecordWhoseListLeavesTheBlockIsRefused) {
    UnitRecordBuilder builder;
    const std::uint32_t at = builder.Unit({.controls = {0}});
    // Overwrites the control count in the finished record. The list would then run far past the
    // block, which Read has to notice before it uses the list.
    builder.Put<std::uint32_t>(at + 0x04, 1000000);  // far more controls than the block holds
    Data::UnitRecord record;
    EXPECT_FALSE(record.Read(builder.Block(), at));
    // A failed Read leaves the count at 0, so a caller that looped over the controls would touch
    // nothing.
    EXPECT_EQ(record.controlCount, 0u);
    EXPECT_FALSE(record.Read(builder.Block(), at + 8));  // the record itself runs past the end
}

// The first call is allowed, because creating the root constructs none of its controls. The second
// one must stop the program.
void ConstructTwice() {
    UnitTree tree;
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.module))}});
    tree.AddInstance({});
    tree.Build();
    Unit::UnitNode* root = tree.Root();
    root->GetControlNode(0)->RunConstruct();
    root->GetControlNode(0)->RunConstruct();
}

void LeakOneControlBlock() {
    UnitTree tree;
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.module))}});
    tree.AddInstance({});
    tree.Build();
    Unit::UnitNode* root = tree.Root();
    Control::ControlNode* node = root->GetControlNode(0);
    void* a = node->ControlsMalloc(32, 16, "test", __FILE__, __LINE__);
    // The address is dropped on purpose. One of two blocks is freed, so the count is still 1 when
    // the control is destructed.
    node->ControlsMalloc(32, 16, "test", __FILE__, __LINE__);
    node->ControlsFree(a);
    UnitTree::Free(root);
}

void UnitDestructedWithoutClear() {
    UnitTree tree;
    tree.AddUnit({});
    tree.AddInstance({});
    tree.Build();
    // Goes straight to the final free. The clearing step has to come before it, and the destructor
    // stops when it did not.
    Unit::UnitNode::FreeUnitNode_Static(tree.Root());
}

TEST_F(UnitNodeTest, ColourAndMatrixCommandsFallBackWhenTheControlAnswersNull) {
    // Static because the handler below cannot capture. They keep their values between calls, so
    // answer is set again before each use.
    static float colour[4] = {0.25f, 0.5f, 0.75f, 1};
    static bool answer = false;
    Control::ControlModule module = CountingModule("test/Colour");
    module.handlers.byKax = [](void*, Control::ControlCommand* c) {
        // The reply travels back in the word that carried the argument. A 0 means no colour, and
        // the caller then uses white.
        if (c->command == 1) c->words[0] = answer ? reinterpret_cast<std::uintptr_t>(colour) : 0;
    };
    UnitTree tree;
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&module, 0, -2)),
                               static_cast<std::uint16_t>(tree.AddControl(&module, 0, -1))}});
    tree.AddInstance({});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    answer = false;
    const auto white = Control::GetColor(root);
    EXPECT_EQ(white.x, 1.0f);
    EXPECT_EQ(white.w, 1.0f);
    answer = true;
    EXPECT_EQ(Control::GetColor(root).y, 0.5f);
    answer = false;
    Varn::Kiva::Engine::Math::Matrix44 m;
    Control::GetMatrix(root, m);
    // Without an answer the matrix is the identity, with 1 on the diagonal and no translation.
    EXPECT_EQ(m[0].x, 1.0f);
    EXPECT_EQ(m[3].x, 0.0f);
    Control::ControlCommand command;
    // Returns false when the root has no control with the id asked for.
    EXPECT_FALSE(Control::SendControlCommand(root, -3, &command));  // no life control
    UnitTree::Free(root);
}

// What a test life and matrix control last received.
struct Received {
    // A value none of the commands here uses, so a command that never arrived would be noticed.
    std::uint32_t command = 99;
    std::uintptr_t words[2] = {};
    std::vector<Control::EffectEvent> events;
    std::vector<Varn::Kiva::Engine::Math::Matrix44> differences;
};
Received received;

TEST_F(UnitNodeTest, LifeAndMatrixCommandsCarryTheirArgumentsAndResults) {
    received = Received{};
    static Varn::Kiva::Engine::Math::Matrix44 world;
    world.setIdentity();
    world[3] = Varn::Kiva::Engine::Math::Vector(1, 2, 3, 1);
    Control::ControlModule module = CountingModule("test/LifeMatrix");
    module.handlers.byKax = [](void*, Control::ControlCommand* c) {
        received.command = c->command;
        received.words[0] = c->words[0];
        received.words[1] = c->words[1];
        // Runs after the arguments are recorded, because the reply overwrites the first word.
        // Command 0 is answered with 1 and command 4 with the address of the world matrix.
        if (c->command == 0 || c->command == 4) c->words[0] = c->command == 4 ? reinterpret_cast<std::uintptr_t>(&world) : 1;
    };
    UnitTree tree;
    // Both controls share one handler. The ids tell them apart: -3 is the life control, -1 the
    // matrix control and -2 the colour control, which is left out here.
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&module, 0, -3)),
                               static_cast<std::uint16_t>(tree.AddControl(&module, 0, -1))}});
    tree.AddInstance({});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    EXPECT_TRUE(Control::IsLifeRunning(root));
    EXPECT_TRUE(Control::SetTimeControlEnd(root, 30000));
    EXPECT_EQ(received.command, 3u);
    EXPECT_EQ(received.words[0], 30000u);
    EXPECT_TRUE(Control::SetTimeControlStart(root, 100));
    EXPECT_EQ(received.command, 2u);
    EXPECT_TRUE(Control::SetTimeControlMode(root, 2));
    EXPECT_EQ(received.command, 1u);
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    // Command numbers belong to the kind of control: 2 set the start time on the life control
    // above and sets the position on the matrix control here.
    EXPECT_TRUE(Control::SetPosition(root, m, true));
    EXPECT_EQ(received.command, 2u);
    // The command carries the address of the caller's matrix, which must therefore live until the
    // call returns.
    EXPECT_EQ(received.words[0], reinterpret_cast<std::uintptr_t>(&m));
    EXPECT_EQ(received.words[1], 1u);
    Control::GetResultMatrix(root, m);
    EXPECT_EQ(m[3].z, 3.0f);
    Control::GetLocalMatrix(root, m);  // answers null: the identity
    EXPECT_EQ(m[3].z, 0.0f);
    // No colour control: the commands say so and the colours default to white.
    EXPECT_FALSE(Control::SetColor(root, Varn::Kiva::Engine::Math::Vector(0, 0, 0, 0)));
    EXPECT_EQ(Control::GetResultColor(root).w, 1.0f);
    UnitTree::Free(root);
    UnitTree bare;
    bare.AddUnit({});
    bare.AddInstance({});
    ASSERT_TRUE(bare.Build());
    // With no controls at all, the questions are answered with false and 0 and do not stop the
    // program.
    Unit::UnitNode* lifeless = bare.Root();
    EXPECT_FALSE(Control::IsLifeRunning(lifeless));
    EXPECT_EQ(Control::GetTimeControlMode(lifeless), 0);
    UnitTree::Free(lifeless);
}

TEST_F(UnitNodeTest, EffectEventsReachTheControlsThatAskForThemThroughTheTree) {
    received = Received{};
    Control::ControlModule listening = CountingModule("test/Listening");
    // Bits 2 and 3 select the visibility and matrix events. Event 1 is left out, so the first
    // broadcast below reaches nobody.
    listening.eventMask = (1u << 2) | (1u << 3);
    listening.handlers.event = [](void*, const void* record) {
        const auto* event = static_cast<const Control::EffectEvent*>(record);
        received.events.push_back(*event);
        // The matrix is copied here, as the event holds only a pointer to it.
        if (event->difference) received.differences.push_back(*event->difference);
    };
    UnitTree tree;
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&listening))}});
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&listening))}});
    tree.AddInstance({});
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    // Created by hand from instance 1, since the root has no keys. It joins the root's tree and is
    // freed with it.
    Unit::UnitNode* child = Unit::UnitNode::CreateUnitNode_Static(&tree.effect, root, &tree.effect.instances[1], 0);
    ASSERT_NE(child, nullptr);
    Control::BroadcastEffectEvent(root, Control::kEventDataMoved, 64);  // nobody asks for 1
    EXPECT_TRUE(received.events.empty());
    Control::BroadcastEffectEvent(root, Control::kEventVisibility, 1);
    ASSERT_EQ(received.events.size(), 2u);  // root and child
    EXPECT_EQ(received.events[1].value, 1);
    Varn::Kiva::Engine::Math::Matrix44 from, to;
    from.makeRotationY(0.5f);
    from.setTranslation(Varn::Kiva::Engine::Math::Vector(1, 0, 0, 1));
    to.makeRotationY(1.0f);
    to.setTranslation(Varn::Kiva::Engine::Math::Vector(0, 0, 5, 1));
    Control::BroadcastMoveEvent(root, from, to);
    // The two visibility events carried no difference matrix, so these two come from the move
    // alone, one for each unit.
    ASSERT_EQ(received.differences.size(), 2u);
    const Varn::Kiva::Engine::Math::Matrix44& d = received.differences[0];
    EXPECT_EQ(d[3].w, 0.0f);
    // A point placed by the old matrix, moved by the difference, lands where the new one puts it.
    Varn::Kiva::Engine::Math::Vector local(0.5f, 2, -1, 1), placed, moved, expected;
    from.transformPoint(placed, local);
    d.transformPoint(moved, placed);
    to.transformPoint(expected, local);
    EXPECT_NEAR(moved.x, expected.x, 1e-5);
    EXPECT_NEAR(moved.y, expected.y, 1e-5);
    EXPECT_NEAR(moved.z, expected.z, 1e-5);
    // The first two entries are the visibility events, so number 2 is the root's move event. It
    // points to the caller's own matrix.
    EXPECT_EQ(received.events[2].oldMatrix, &from);
    EXPECT_EQ(received.events[2].type, Control::kEventMatrixMoved);
    UnitTree::Free(root);
}

TEST_F(UnitNodeTest, RootLinksGiveTheColourControlTheLifeAndMatrixWorks) {
    Control::ControlModule colour = CountingModule("test/ColourLinks");
    colour.workSize = Data::kWorkHeaderSize + 16;
    colour.staticLinkOffset = Data::kWorkHeaderSize;
    // One slot for the life control's work and one for the matrix control's, in this order.
    colour.staticLinkCount = 2;
    for (bool complete : {true, false}) {
        SCOPED_TRACE(complete);
        UnitTree tree;
        std::vector<std::uint16_t> controls = {static_cast<std::uint16_t>(tree.AddControl(&colour, 0, -2)),
                                               static_cast<std::uint16_t>(tree.AddControl(&tree.plain, 0, -3))};
        // Without the matrix control the set is incomplete. The link to the life control is then
        // left empty too, although that control exists.
        if (complete) controls.push_back(static_cast<std::uint16_t>(tree.AddControl(&tree.plain, 0, -1)));
        tree.AddUnit({.controls = controls});
        tree.AddInstance({});
        ASSERT_TRUE(tree.Build());
        Unit::UnitNode* root = tree.Root();
        LogCapture capture;
        root->LinkRootControls(nullptr);
        auto** links = reinterpret_cast<char**>(static_cast<char*>(root->GetControlNode(0)->GetWork()) +
                                                Data::kWorkHeaderSize);
        if (complete) {
            // Each link points just past the work header, to the part the linked control owns.
            EXPECT_EQ(links[0], static_cast<char*>(root->GetControlNode(1)->GetWork()) + Data::kWorkHeaderSize);
            EXPECT_EQ(links[1], static_cast<char*>(root->GetControlNode(2)->GetWork()) + Data::kWorkHeaderSize);
            EXPECT_TRUE(LogCapture::Lines().empty());
        } else {
            EXPECT_EQ(links[0], nullptr);  // no abstract modules registered
            EXPECT_TRUE(capture.Contains("[vfx.w1] root UnitNode の解決に失敗"));
        }
        UnitTree::Free(root);
    }
}

void CommandWithoutByKax() {
    UnitTree tree;
    // The plain module has no handler for commands. The colour control is found, but the command
    // cannot be delivered, and that must stop the program.
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.plain, 0, -2))}});
    tree.AddInstance({});
    tree.Build();
    Control::GetColor(tree.Root());
}

TEST(UnitNodeDeathTest, GuardsOfTheLifeCycleStop) {
    EXPECT_DEATH(CommandWithoutByKax(), "ByKax");
    // The expected texts are regular expressions, so their dots are escaped. Each helper runs in a
    // child process, and the state it leaves behind ends there.
    EXPECT_DEATH(ConstructTwice(), "multi construct error\\.");
    EXPECT_DEATH(LeakOneControlBlock(), "destruct error\\.\\.\\. malloc count");
    EXPECT_DEATH(UnitDestructedWithoutClear(), "not call Clear_");
}

TEST_F(UnitNodeTest, BalancedControlAllocationsAreRecordedAndFreed) {
    UnitTree tree;
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.module))}});
    tree.AddInstance({});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    Control::ControlNode* node = root->GetControlNode(0);
    void* a = node->ControlsMalloc(48, 16, "test", __FILE__, __LINE__);
    void* b = node->ControlsMalloc(16, 16, "test", __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(node->GetAllocationCount(), 2);
    EXPECT_EQ(node->GetAllocatedBytes(), 64);
    // The allocation record is reached through a static call, not through the node. Entry 1 is the
    // second of the two blocks.
    EXPECT_EQ(Control::ControlNode::GetAllocationRecord()[1].address, b);
    // Freeing null is ignored and does not lower the count. Otherwise it would not end at exactly
    // 0 below.
    node->ControlsFree(nullptr);
    node->ControlsFree(a);
    node->ControlsFree(b);
    // Must be 0 before the root is freed, because a control destructed with open allocations stops
    // the program.
    EXPECT_EQ(node->GetAllocationCount(), 0);
    UnitTree::Free(root);
}

}  // namespace
