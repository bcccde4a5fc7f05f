// The effects debug state manager over effects of writer-built "veff" blocks, with pad record
// 7 fed by the test: accelerated steps, pages, items and selection, peak meters, the selected
// control's debug drawing, solo and released selections.
#include "EffectScope.h"

#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace vfxtest::scope;
namespace Dbg = Varn::Kiva::Engine::Vfx::Kax::Debug;

class StateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scope = std::make_unique<Scope>();
        loaded = std::make_unique<Loaded>(VeffWriter(Plain()).Build(1), scope->context);
        state = scope->effects.GetStateManager();
        pads = scope->effects.GetDebugPads();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(pads, nullptr);
        scope->effects.SetCurrentContext(scope->context);
        state->Enable();
        pad = &pads->GetViewerPad();
        pad->Reset();
    }
    void TearDown() override {
        scope->context->DestroyAllEffects();
        loaded.reset();
        scope.reset();
    }
    Kax::BaseUpdatableEffect* Make() { return loaded->resource->GetLeaf()->CreateEffect(0, nullptr); }
    // One update with these buttons held and pressed (state cleared before and after).
    void Press(std::initializer_list<std::uint32_t> held, std::initializer_list<std::uint32_t> pressed) {
        for (std::uint32_t b : held) pad->state[b] |= Dbg::DebugPad::kHeld;
        for (std::uint32_t b : pressed) pad->state[b] |= Dbg::DebugPad::kHeld | Dbg::DebugPad::kPressed;
        state->Update();
        std::memset(pad->state, 0, sizeof pad->state);
    }
    std::unique_ptr<Scope> scope;
    std::unique_ptr<Loaded> loaded;
    Dbg::StateManager* state = nullptr;
    Dbg::DebugPadArray* pads = nullptr;
    Dbg::DebugPad* pad = nullptr;
};

TEST_F(StateManagerTest, ThePadsStartWithTheirDefaultTimingAndTheStateManagerWithTheCurtain) {
    for (const Dbg::DebugPad& p : pads->pads) {
        EXPECT_EQ(p.timingA, 12);
        EXPECT_EQ(p.timingB, 3);
        EXPECT_EQ(p.timingC, 10);
    }
    EXPECT_EQ(&pads->GetViewerPad(), &pads->pads[7]);
    EXPECT_EQ(state->GetFlags(), 2u) << "the black curtain";
    EXPECT_TRUE(state->AreUnconformableBoxesShown());
    state->HideUnconformableBoxes();
    EXPECT_FALSE(state->AreUnconformableBoxesShown());
    state->ShowUnconformableBoxes();
    state->SetBlackCurtain(false);
    EXPECT_EQ(state->GetFlags(), 0u);
    state->SetBlackCurtain(true);
    pad->state[3] = Dbg::DebugPad::kTriggered;
    pad->triggerCount[3] = 2;
    EXPECT_EQ(pad->GetTriggerCount(3), 2);
    pad->ClearTrigger(3);
    EXPECT_EQ(pad->GetTriggerCount(3), 0);
    EXPECT_FALSE(pad->IsHeld(16)) << "a button past the sixteen";
    EXPECT_EQ(pad->GetHeldFrames(40), 0);
    pad->ClearTrigger(40);
}

TEST_F(StateManagerTest, AcceleratedStepsGrowWithTheHeldFramesUpToEightMore) {
    const struct {
        std::uint8_t held;
        float step;
    } cases[] = {{15, 3.0f}, {16, 3.0f}, {20, 3.5f}, {80, 11.0f}, {200, 11.0f}};
    for (const auto& c : cases) {
        pad->heldFrames[Dbg::kPadRight] = c.held;
        EXPECT_FLOAT_EQ(state->AcceleratedStep(Dbg::kPadRight, 3.0f), c.step) << int(c.held);
    }
}

TEST_F(StateManagerTest, PagesWrapAndPageTenKeepsItsRestraintAndTheSelection) {
    Press({Dbg::kPadL1}, {Dbg::kPadUp});
    EXPECT_EQ(state->GetPage(), 11);
    Press({Dbg::kPadL1}, {Dbg::kPadDown});
    EXPECT_EQ(state->GetPage(), 0);

    Make();
    Make();
    state->Update();
    ASSERT_GE(state->GetEffectCount(), 2);
    state->SetPage(10);
    Press({Dbg::kPadL2}, {Dbg::kPadRight});
    EXPECT_EQ(state->GetRestraint(), 4) << "at most 4";
    state->SetRestraint(0);
    Press({Dbg::kPadL2}, {Dbg::kPadLeft});
    EXPECT_EQ(state->GetRestraint(), 0) << "at least 0";
    const std::int32_t before = state->GetEffectIndex();
    Press({}, {Dbg::kPadL2});
    Press({}, {Dbg::kPadR2});
    Press({}, {Dbg::kPadR2});
    EXPECT_EQ(state->GetEffectIndex(), before) << "page 10 keeps L2 and R2 for itself";
    state->SetPage(0);
    Press({}, {Dbg::kPadR2});
    EXPECT_EQ(state->GetEffectIndex(), (before + 1) % state->GetEffectCount());
}

TEST_F(StateManagerTest, APeakHoldsForThirtyOneUpdatesThenFalls) {
    state->FeedMeter(0, 0, 100);
    for (int i = 1; i <= 30; ++i) {
        state->FeedMeter(0, 0, 0);
        ASSERT_EQ(state->GetMeter(0, 0).peak, 100) << i;
    }
    state->FeedMeter(0, 0, 0);
    EXPECT_EQ(state->GetMeter(0, 0).peak, 0);
    EXPECT_EQ(state->GetMeter(0, 0).current, 0);

    // The total of a group sums entries 0-2, 4, 5 and 7 (not 3, not 8).
    for (std::int32_t e = 0; e < 9; ++e) Dbg::StateManager::SetTiming(1, e, 10 + e);
    state->UpdatePeakMeters();
    EXPECT_EQ(state->GetMeter(1, 6).current, 10 + 11 + 12 + 14 + 15 + 17);
    for (std::int32_t e = 0; e < 9; ++e) Dbg::StateManager::SetTiming(1, e, 0);
}

TEST_F(StateManagerTest, TheSelectedUnitsControlsDrawTheirDebugAndFlagTwoNarrowsItToOne) {
    Kax::BaseUpdatableEffect* effect = Make();
    ASSERT_NE(effect, nullptr);
    state->Update();
    ASSERT_EQ(state->GetSelectedEffect(), effect);
    Kax::Unit::UnitNode* unit = state->GetSelectedUnit();
    ASSERT_NE(unit, nullptr);
    ASSERT_GE(unit->GetControlCount(), 2u);
    ASSERT_NE(state->GetSelectedControl(), nullptr);
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i)
        EXPECT_TRUE(state->IsDebugDrawSelected(unit->GetControlNode(i))) << i;
    state->SetFlags(state->GetFlags() | Dbg::StateManager::kFlagSelectedControlOnly);
    std::int32_t drawn = 0;
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i)
        drawn += state->IsDebugDrawSelected(unit->GetControlNode(i)) ? 1 : 0;
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(state->IsDebugDrawSelected(state->GetSelectedControl()));
    EXPECT_FALSE(state->IsDebugDrawSelected(nullptr));
}

TEST_F(StateManagerTest, ReleasingTheSelectedEffectClearsTheSelection) {
    Kax::BaseUpdatableEffect* effect = Make();
    state->Update();
    ASSERT_EQ(state->GetSelectedEffect(), effect);
    EXPECT_EQ(state->GetListenedCount(), 1u);
    effect->Release(false);
    scope->context->Settle();
    EXPECT_EQ(state->GetSelectedEffect(), nullptr);
    EXPECT_EQ(state->GetSelectedUnit(), nullptr);
    EXPECT_EQ(state->GetListenedCount(), 0u);
    state->Update();
    EXPECT_EQ(state->GetEffectCount(), 0);
    // With nothing to select, solo and item moves do nothing.
    state->SoloEffect(nullptr);
    state->NextItem(1);
    state->NextItem(2);
    EXPECT_EQ(state->GetSelectedEffect(), nullptr);
}

TEST_F(StateManagerTest, SoloStopsAndHidesTheOthersAndShowAllBringsThemBack) {
    // Effects hang from the context's root effect, which solo leaves alone.
    scope->context->CreateRootEffect_();
    Kax::BaseUpdatableEffect* a = Make();
    Kax::BaseUpdatableEffect* b = Make();
    a->Play();
    b->Play();
    state->SoloEffect(a);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_FALSE(b->IsVisible());
    state->ShowAllEffects();
    EXPECT_TRUE(b->IsPlaying());
    EXPECT_TRUE(b->IsVisible());
}

}  // namespace
