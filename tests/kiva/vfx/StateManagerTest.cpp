// The effects debug state manager over effects of writer-built "veff" blocks, with pad record
// 7 fed by the test: accelerated steps, pages, items and selection, peak meters, the selected
// control's debug drawing, solo and released selections.
#include "EffectScope.h"

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>
#include <Kiva/Engine/Vfx/Kax/Debug/PerformanceLog.h>
#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Thread/ThreadManager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vfxtest::scope;
namespace Dbg = Varn::Kiva::Engine::Vfx::Kax::Debug;

// Drives the state manager as a user with a pad would: a test writes button states into the viewer
// pad, calls Update and then reads the selection, the flags or what was drawn. The fixture builds
// a scope with its context, loads one effect resource into it and makes that context current
// before the manager is enabled. Text and shapes go to recorder targets that keep each call with
// its position and colour. Timings travel through a process-wide table, which UpdatePeakMeters
// copies into the meters and DrawText prints, so they must be written before the first and drawn
// after it.
class StateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the resource is loaded into the scope's context, and the state
        // manager and pads belong to the scope's effects manager.
        scope = std::make_unique<Scope>();
        loaded = std::make_unique<Loaded>(VeffWriter(Plain()).Build(1), scope->context);
        state = scope->effects.GetStateManager();
        pads = scope->effects.GetDebugPads();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(pads, nullptr);
        // The state manager looks for effects in the current context, so this has to be set before
        // the first Update.
        scope->effects.SetCurrentContext(scope->context);
        state->Enable();
        pad = &pads->GetViewerPad();
        // Clears held frames and trigger counts as well as button states, which Press leaves
        // alone.
        pad->Reset();
        // The timing table is process-wide: every test starts from zeros.
        for (std::int32_t g = 0; g < Dbg::StateManager::kMeterGroups; ++g)
            for (std::int32_t e = 0; e < Dbg::StateManager::kMeterEntries; ++e) Dbg::StateManager::SetTiming(g, e, 0);
    }
    void TearDown() override {
        // A test may already have taken the scope down itself to see what goes with it.
        if (!scope) return;
        // Effects go before the resource they were made from, and the resource before the scope
        // that holds its context.
        scope->context->DestroyAllEffects();
        loaded.reset();
        scope.reset();
    }
    Kax::BaseUpdatableEffect* Make() { return loaded->resource->GetLeaf()->CreateEffect(0, nullptr); }
    // One update with these buttons held and pressed (state cleared before and after).
    void Press(std::initializer_list<std::uint32_t> held, std::initializer_list<std::uint32_t> pressed) {
        for (std::uint32_t b : held) pad->state[b] |= Dbg::DebugPad::kHeld;
        // A pressed button is also held, as on a real pad. Press({L1}, {Up}) shows L1 held and Up
        // both held and newly pressed.
        for (std::uint32_t b : pressed) pad->state[b] |= Dbg::DebugPad::kHeld | Dbg::DebugPad::kPressed;
        state->Update();
        // The button states alone are wiped. Held frames and trigger counters keep their values,
        // so tests that set those call Reset on the pad.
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
    // With the boxes shown again and the curtain off no bit is left, so the 2 read at the start
    // was the curtain alone.
    EXPECT_EQ(state->GetFlags(), 0u);
    state->SetBlackCurtain(true);
    pad->state[3] = Dbg::DebugPad::kTriggered;
    pad->triggerCount[3] = 2;
    EXPECT_EQ(pad->GetTriggerCount(3), 2);
    pad->ClearTrigger(3);
    EXPECT_EQ(pad->GetTriggerCount(3), 0);
    // Button numbers from 16 on lie past the pad's records. The queries must answer false or 0 for
    // them, and clearing one must do nothing.
    EXPECT_FALSE(pad->IsHeld(16)) << "a button past the sixteen";
    EXPECT_EQ(pad->GetHeldFrames(40), 0);
    pad->ClearTrigger(40);
}

TEST_F(StateManagerTest, AcceleratedStepsGrowWithTheHeldFramesUpToEightMore) {
    // The step grows by (held - 16) / 8, from 0 up to 8: 20 frames add 4 / 8 = 0.5 to the base of
    // 3, and 80 add 64 / 8 = 8. 200 frames still add 8.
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
    // Up steps back from page 0 to the last page, 11, and Down wraps forward to 0 again.
    Press({Dbg::kPadL1}, {Dbg::kPadUp});
    EXPECT_EQ(state->GetPage(), 11);
    Press({Dbg::kPadL1}, {Dbg::kPadDown});
    EXPECT_EQ(state->GetPage(), 0);

    Make();
    Make();
    // The effects are gathered during Update, so the count is right after this call and not
    // straight after Make.
    state->Update();
    ASSERT_GE(state->GetEffectCount(), 2);
    state->SetPage(10);
    // The restraint already stands at its highest value, 4, so one more step up must leave it
    // there.
    Press({Dbg::kPadL2}, {Dbg::kPadRight});
    EXPECT_EQ(state->GetRestraint(), 4) << "at most 4";
    state->SetRestraint(0);
    Press({Dbg::kPadL2}, {Dbg::kPadLeft});
    EXPECT_EQ(state->GetRestraint(), 0) << "at least 0";
    const std::int32_t before = state->GetEffectIndex();
    // One L2 and two R2 add up to one step forward. If page 10 let them through the index would
    // change, which an even number of opposite steps would hide.
    Press({}, {Dbg::kPadL2});
    Press({}, {Dbg::kPadR2});
    Press({}, {Dbg::kPadR2});
    EXPECT_EQ(state->GetEffectIndex(), before) << "page 10 keeps L2 and R2 for itself";
    state->SetPage(0);
    Press({}, {Dbg::kPadR2});
    // Page 0 gives the buttons back, and a step past the last effect wraps to the first.
    EXPECT_EQ(state->GetEffectIndex(), (before + 1) % state->GetEffectCount());
}

TEST_F(StateManagerTest, APeakHoldsForThirtyOneUpdatesThenFalls) {
    // This feed and the thirty zeros after it make the thirty-one updates for which the peak reads
    // 100. The next feed lets it fall straight to the current value, 0.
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
    // Meter 6 shows the computed total, so the 16 written to entry 6 of the table must not turn up
    // here.
    EXPECT_EQ(state->GetMeter(1, 6).current, 10 + 11 + 12 + 14 + 15 + 17);
    for (std::int32_t e = 0; e < 9; ++e) Dbg::StateManager::SetTiming(1, e, 0);
}

TEST_F(StateManagerTest, TheSelectedUnitsControlsDrawTheirDebugAndFlagTwoNarrowsItToOne) {
    Kax::BaseUpdatableEffect* effect = Make();
    ASSERT_NE(effect, nullptr);
    // Update fills the selection on its own: the first effect found, with one of its units and one
    // of that unit's controls.
    state->Update();
    ASSERT_EQ(state->GetSelectedEffect(), effect);
    Kax::Unit::UnitNode* unit = state->GetSelectedUnit();
    ASSERT_NE(unit, nullptr);
    ASSERT_GE(unit->GetControlCount(), 2u);
    ASSERT_NE(state->GetSelectedControl(), nullptr);
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i)
        EXPECT_TRUE(state->IsDebugDrawSelected(unit->GetControlNode(i))) << i;
    // The bit is added to the flags already set, so the curtain stays on. Without it all the
    // unit's controls draw their debug shapes; with it the selected one alone does.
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
    // The state manager listens to the effect it has selected, which is how it learns of the
    // release below.
    EXPECT_EQ(state->GetListenedCount(), 1u);
    effect->Release(false);
    // No Update of the state manager comes between this and the checks. The selection has to be
    // dropped by the release itself, or a pointer to a dead effect would remain until the next
    // frame.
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
    // Solo has to change two things in the other effect, its playing and its visibility, and
    // ShowAllEffects has to give both back.
    state->SoloEffect(a);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_FALSE(b->IsVisible());
    state->ShowAllEffects();
    EXPECT_TRUE(b->IsPlaying());
    EXPECT_TRUE(b->IsVisible());
}

// The overlay's lines and curtains as drawn.
struct Recorder : Dbg::Debug2DTarget {
    struct Line {
        float x, y;
        std::string text;
        float color[4];
    };
    std::vector<Line> lines;
    std::vector<std::vector<float>> fills;
    void Text(float x, float y, const char* text, const float color[4]) override {
        // The text is copied into a string, so the record stays good after the caller reuses its
        // buffer.
        lines.push_back({x, y, text, {color[0], color[1], color[2], color[3]}});
    }
    void Fill(float x0, float y0, float x1, float y1, const float color[4]) override {
        // A fill is kept as eight floats: left, top, right, bottom, then the four colour parts.
        fills.push_back({x0, y0, x1, y1, color[0], color[1], color[2], color[3]});
    }
    // The lines in white (the shadows left out).
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        // A line passes if one colour part is not zero, so yellow and red headings are kept too
        // and just the black shadows drop out.
        for (const Line& l : lines)
            if (l.color[0] != 0 || l.color[1] != 0 || l.color[2] != 0) out.push_back(l.text);
        return out;
    }
    bool Has(const std::string& text) const {
        for (const Line& l : lines)
            if (l.text == text) return true;
        return false;
    }
};

TEST_F(StateManagerTest, TwoDoublePressesOfCrossTurnTheFreeCameraOnAndRestoreTheScreenCamera) {
    scope->context->SetWorld(nullptr);  // the screens, without a world camera
    Kax::Draw::ScreenManager* screens = scope->context->GetScreenManager();
    ASSERT_NE(screens, nullptr);
    ASSERT_TRUE(screens->AddScreen(0));
    ASSERT_TRUE(screens->SelectScreen(0, false));
    Varn::Kiva::Engine::Vfx::IVfxObject::ICamera* camera = screens->GetCurrentScreenItem()->GetCamera(0);
    ASSERT_NE(camera, nullptr);
    Varn::Kiva::Engine::Math::Matrix44 view, projection;
    view.setIdentity();
    projection.setIdentity();
    // Unusual values in both matrices, so that an identity, or one matrix put in the other's
    // place, cannot pass for a restored camera.
    view[3].x = 4.0f, view[1].y = 0.5f, projection[0].x = 1.75f, projection[2].w = -1.0f;
    camera->SetViewMatrix(view);
    camera->SetProjectionMatrix(projection);
    // Builds the pad as it looks on the second press of cross, runs one Update and checks that
    // both the count and the timer were zeroed. If they were not, the same double press would
    // toggle the camera again on the next update.
    auto doublePress = [&] {
        pad->state[Dbg::kPadCross] = Dbg::DebugPad::kHeld | Dbg::DebugPad::kTriggered;
        pad->triggerCount[Dbg::kPadCross] = 2;
        pad->triggerTimer[Dbg::kPadCross] = 5;
        state->Update();
        EXPECT_EQ(pad->triggerCount[Dbg::kPadCross], 0) << "the double press is consumed";
        EXPECT_EQ(pad->triggerTimer[Dbg::kPadCross], 0);
        pad->Reset();
    };
    EXPECT_FALSE(state->IsFreeCameraOn());
    // One press alone does nothing.
    pad->state[Dbg::kPadCross] = Dbg::DebugPad::kHeld | Dbg::DebugPad::kTriggered;
    pad->triggerCount[Dbg::kPadCross] = 1;
    state->Update();
    EXPECT_FALSE(state->IsFreeCameraOn());
    pad->Reset();

    doublePress();
    EXPECT_TRUE(state->IsFreeCameraOn());
    // Something else moves the screen camera meanwhile.
    Varn::Kiva::Engine::Math::Matrix44 other;
    other.setIdentity();
    other[3].y = -9.0f;
    // The matrices are overwritten while the free camera is on. Turning it off must bring back
    // those saved at the first double press, not the ones in place at the second.
    camera->SetViewMatrix(other);
    camera->SetProjectionMatrix(other);
    doublePress();
    EXPECT_FALSE(state->IsFreeCameraOn());
    // Compared byte for byte: the saved matrices are put back as they were, without being worked
    // out anew.
    EXPECT_EQ(std::memcmp(camera->GetBaseViewMatrix(), &view, sizeof view), 0);
    EXPECT_EQ(std::memcmp(camera->GetBaseProjectionMatrix(), &projection, sizeof projection), 0);
}

TEST_F(StateManagerTest, WhileTheFreeCameraIsOnEveryScreenLooksThroughIt) {
    scope->context->SetWorld(nullptr);
    Kax::Draw::ScreenManager* screens = scope->context->GetScreenManager();
    ASSERT_NE(screens, nullptr);
    ASSERT_TRUE(screens->AddScreen(0));
    ASSERT_TRUE(screens->AddScreen(3));
    // The second of two screens is the one tested, so a free camera that reached the first screen
    // alone would fail.
    ASSERT_TRUE(screens->SelectScreen(3, false));
    Kax::Draw::ScreenItem* item = screens->GetCurrentScreenItem();
    using Matrix = Varn::Kiva::Engine::Math::Matrix44;
    Matrix view, projection;
    view.setIdentity();
    projection.setIdentity();
    view[3].z = 7.0f, projection[0].x = 2.5f;
    for (std::uint32_t i = 0; i < 2; ++i) {
        item->GetCamera(i)->SetViewMatrix(view);
        item->GetCamera(i)->SetProjectionMatrix(projection);
    }
    const auto same = [](const Matrix* a, const Matrix* b) { return std::memcmp(a, b, sizeof(Matrix)) == 0; };
    // Off: the screens keep their own matrices (no engine camera to follow here).
    item->UpdateFromEngine();
    EXPECT_TRUE(same(item->GetCamera(0)->GetBaseViewMatrix(), &view));
    pad->state[Dbg::kPadCross] = Dbg::DebugPad::kHeld | Dbg::DebugPad::kTriggered;
    pad->triggerCount[Dbg::kPadCross] = 2;
    state->Update();
    pad->Reset();
    ASSERT_TRUE(state->IsFreeCameraOn());
    Varn::Kiva::Engine::Vfx::Common::Camera::SphereCamera& free = state->GetFreeCamera();
    // Moves the free camera away from where it started and rebuilds its matrices.
    free.SetDistance(12.0f);
    free.Update();
    // Guards the test itself: if both views were equal, the check after UpdateFromEngine would
    // prove nothing.
    ASSERT_FALSE(same(state->GetFreeCameraView(), &view));
    item->UpdateFromEngine();
    EXPECT_TRUE(same(item->GetCamera(0)->GetBaseViewMatrix(), state->GetFreeCameraView()));
    EXPECT_TRUE(same(item->GetCamera(0)->GetBaseProjectionMatrix(), state->GetFreeCameraProjection()));
    EXPECT_TRUE(same(item->GetCamera(1)->GetBaseViewMatrix(), state->GetFreeCameraView()));
    // Camera 1 takes over the free view but keeps its own projection, so it looks from the same
    // place through its own lens.
    EXPECT_TRUE(same(item->GetCamera(1)->GetBaseProjectionMatrix(), &projection)) << "camera 0 only";
}

TEST_F(StateManagerTest, SteeringTheFreeCameraKeepsTheElevationAndDistanceInBounds) {
    pad->state[Dbg::kPadCross] = Dbg::DebugPad::kHeld | Dbg::DebugPad::kTriggered;
    pad->triggerCount[Dbg::kPadCross] = 2;
    state->Update();
    pad->Reset();
    ASSERT_TRUE(state->IsFreeCameraOn());
    Varn::Kiva::Engine::Vfx::Common::Camera::SphereCamera& camera = state->GetFreeCamera();
    // name, direction held, what is read after each frame, its bound
    struct Case {
        const char* name;
        std::uint32_t button;
        float (*read)(const Varn::Kiva::Engine::Vfx::Common::Camera::SphereCamera&);
        float low, high;
    };
    // One camera is used for all the cases, so each starts where the last one ended: the climb
    // begins at -89.9 and has to cover nearly 180 degrees within its 100 frames.
    const Case cases[] = {
        {"cross + down", Dbg::kPadDown, [](const auto& c) { return c.GetElevation(); }, -89.9f, 90.0f},
        {"cross + up", Dbg::kPadUp, [](const auto& c) { return c.GetElevation(); }, -90.0f, 89.9f},
        {"cross + left", Dbg::kPadLeft, [](const auto& c) { return c.GetDistance(); }, 1.0f, 1e9f},
    };
    for (const Case& c : cases) {
        float last = c.read(camera);
        for (int frame = 0; frame < 100; ++frame) {
            pad->state[Dbg::kPadCross] = Dbg::DebugPad::kHeld;
            pad->state[c.button] = Dbg::DebugPad::kHeld;
            // The growing count stands in for a button held down, so the steps become longer with
            // time. The bounds are checked after each frame because a long step is the one most
            // likely to jump past them.
            pad->heldFrames[c.button] = std::uint8_t(std::min(frame, 255));
            state->Update();
            EXPECT_EQ(state->GetFrameFlags() & Dbg::StateManager::kFrameCameraSteered, 8u);
            last = c.read(camera);
            ASSERT_GE(last, c.low) << c.name << " frame " << frame;
            ASSERT_LE(last, c.high) << c.name << " frame " << frame;
            pad->Reset();
        }
        // Staying in bounds is not enough: the value must also get there, -89.9 for down, 89.9 for
        // up and a distance of 1 for left.
        EXPECT_FLOAT_EQ(last, c.button == Dbg::kPadUp ? 89.9f : c.low) << c.name << ": reaches its bound";
    }
    // Square + right moves the target by the accelerated target step.
    const float x = camera.GetTarget()->x;
    pad->state[Dbg::kPadSquare] = Dbg::DebugPad::kHeld;
    pad->state[Dbg::kPadRight] = Dbg::DebugPad::kHeld;
    state->Update();
    // The last Reset set the held frames to 0, so this is the plain step of 0.05 without
    // acceleration.
    EXPECT_FLOAT_EQ(camera.GetTarget()->x, x + 0.05f);
    pad->Reset();
    state->Update();
    EXPECT_EQ(state->GetFrameFlags(), 0u) << "cleared every update";
}

TEST_F(StateManagerTest, TheOverlayPrintsItsHeadingsAndMetersAsSpelledWithTheCurtainBehindEachLine) {
    Recorder out;
    state->SetDebug2DTarget(&out);
    // Budgets are in the same unit as the CPU entries, while the GPU entry is in thousandths of
    // it: 8332000 prints as 8332.
    state->cpuBudget = 16666;
    state->gpuBudget = 16666;
    Dbg::StateManager::SetTiming(0, 0, 1000);   // r
    Dbg::StateManager::SetTiming(0, 2, 3333);   // calc
    Dbg::StateManager::SetTiming(0, 8, 8332000); // gpu, thousandths
    state->UpdatePeakMeters();
    state->DrawText();
    // The text is already recorded, so the shared table can be cleared before the checks, one of
    // which may end the test early.
    for (int e : {0, 2, 8}) Dbg::StateManager::SetTiming(0, e, 0);
    const std::vector<std::string> texts = out.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "vfx StateManager(L1 + u,d,l,r), toggle camera(cross*2), eye(cross + u,d,L1,R1), "
              "regard(square + u,d,l,r,L1,R1), distance(cross + l,r), change effect(cross + L2,R2), "
              "allstop(sel + start)");
    // 4333 of 16666 is 25.99...%, 8332 is 49.99...%: truncated.
    EXPECT_EQ(texts[1],
              "all per-ave(16666,16666)     total( 4333, 4333/ 25%, 25%)[r( 1000, 1000),graph(    0,    0),"
              "calc( 3333, 3333),pdraw(    0,    0),end(    0,    0),draw(    0,    0)],gpu( 8332, 8332/ 49%, 49%)");
    // Every line has its shadow one pixel down and right, and its curtain.
    ASSERT_EQ(out.lines.size(), 2 * texts.size());
    EXPECT_EQ(out.lines[0].x, 33.0f);
    EXPECT_EQ(out.lines[0].y, 657.0f);
    EXPECT_EQ(out.lines[1].x, 32.0f);
    ASSERT_EQ(out.fills.size(), texts.size());
    // The curtain is sized from the text: 6 pixels for each character and 12 high, from 656 to
    // 668, in black at 0.45 alpha.
    EXPECT_EQ(out.fills[0], (std::vector<float>{32, 656, 32 + 6.0f * float(texts[0].size()), 668, 0, 0, 0, 0.45f}));

    // Without the curtain flag, no curtain; page 11 draws nothing at all.
    out = Recorder{};
    state->SetBlackCurtain(false);
    state->DrawText();
    EXPECT_TRUE(out.fills.empty());
    EXPECT_FALSE(out.lines.empty());
    Press({Dbg::kPadL1}, {Dbg::kPadUp});
    ASSERT_EQ(state->GetPage(), 11);
    out = Recorder{};
    state->DrawText();
    EXPECT_TRUE(out.lines.empty());

    // The free camera's heading shows its eye and target with the toggle in red.
    Press({Dbg::kPadL1}, {Dbg::kPadDown});
    pad->state[Dbg::kPadCross] = Dbg::DebugPad::kHeld | Dbg::DebugPad::kTriggered;
    pad->triggerCount[Dbg::kPadCross] = 2;
    state->Update();
    pad->Reset();
    out = Recorder{};
    state->DrawText();
    ASSERT_FALSE(out.lines.empty());
    // While the camera is on, the toggle's words are left blank in the white line, so that they
    // can be drawn in red over the gap.
    EXPECT_EQ(out.lines[1].text.rfind("vfx StateManager(L1 + u,d,l,r),                       , eye(", 0), 0u);
    EXPECT_NE(out.lines[1].text.find("), regard(  0.0,  0.0,  0.0), distance(cross + l,r)"), std::string::npos)
        << out.lines[1].text;
    EXPECT_EQ(out.lines[3].text, "toggle camera(cross*2)");
    // The 32 characters before the gap take 6 pixels each: 32 + 32 * 6 = 224. A change to the
    // words in front of the toggle moves this position.
    EXPECT_EQ(out.lines[3].x, 224.0f);
    EXPECT_EQ(out.lines[3].color[0], 1.0f);
    EXPECT_EQ(out.lines[3].color[1], 0.0f);
}

TEST_F(StateManagerTest, TheEffectPagesHeadTheirLevelInYellowAndShowTheSelectedEffectsSize) {
    Recorder out;
    state->SetDebug2DTarget(&out);
    // With nothing to select: the headings with zero counts.
    state->SetPage(1);
    state->Update();
    state->DrawText();
    EXPECT_TRUE(out.Has("effect(  0/  0), calc[(L1)L3](of), draw[(L1)R3](of)"));
    EXPECT_TRUE(out.Has("unit(  0/  0), draw[L1(R3)](of)"));
    EXPECT_TRUE(out.Has("control(  0/  0)"));
    Kax::BaseUpdatableEffect* effect = Make();
    ASSERT_NE(effect, nullptr);
    state->Update();
    ASSERT_EQ(state->GetSelectedEffect(), effect);
    out = Recorder{};
    state->SetPage(2);
    state->DrawText();
    bool sized = false;
    // The same text is also drawn as a shadow one pixel lower, so the height is tested to find the
    // line itself.
    for (const Recorder::Line& l : out.lines) sized |= l.text.rfind("effect size(", 0) == 0 && l.y == 688.0f;
    EXPECT_TRUE(sized);
    const Recorder::Line* unitLine = nullptr;
    // Yellow is full red without blue. The shadow has the same text but no red, so it is passed
    // over.
    for (const Recorder::Line& l : out.lines)
        if (l.text.rfind("unit(  0/", 0) == 0 && l.color[2] == 0.0f && l.color[0] == 1.0f) unitLine = &l;
    ASSERT_NE(unitLine, nullptr) << "page 2 heads the unit line in yellow";
    EXPECT_EQ(unitLine->x, 32.0f);
    // The effect's four listing lines lie between: 16 right of and below its heading.
    EXPECT_EQ(unitLine->y, 352.0f + 16.0f + 4 * 16.0f);
    bool listed = false, unitListed = false;
    for (const Recorder::Line& l : out.lines) {
        // A listing starts 16 right of and 16 below its heading: 48 and 368 under the effect
        // heading, and 448 under the unit heading at 432.
        listed |= l.x == 48.0f && l.y == 368.0f && l.text.rfind("Effect(x", 0) == 0;
        unitListed |= l.x == 48.0f && l.y == unitLine->y + 16.0f;
    }
    EXPECT_TRUE(listed) << "the effect listing";
    EXPECT_TRUE(unitListed) << "the unit listing";

    // R3 on page 2 switches the selected unit's drawing off and on.
    Kax::Unit::UnitNode* unit = state->GetSelectedUnit();
    ASSERT_NE(unit, nullptr);
    const std::uint16_t drawBit = Kax::Unit::UnitNode::kDrawEnabledRootOnce;
    ASSERT_NE(unit->GetFlags() & drawBit, 0);
    // The switch is read in Update while page 2 is set, so each press flips the bit once.
    Press({}, {Dbg::kPadR3});
    EXPECT_EQ(unit->GetFlags() & drawBit, 0);
    Press({}, {Dbg::kPadR3});
    EXPECT_NE(unit->GetFlags() & drawBit, 0);
}

TEST_F(StateManagerTest, LThreeAndRThreeOnPageOneSwitchTheSelectedEffectsCalculationAndDrawing) {
    // Effects hang from the context's root effect, which the L1 forms leave alone.
    scope->context->CreateRootEffect_();
    Kax::BaseUpdatableEffect* first = Make();
    Kax::BaseUpdatableEffect* second = Make();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    state->SetPage(1);
    state->Update();
    // R2 steps the selection from the root effect to one under it.
    for (int i = 0; i < 3 && state->GetSelectedEffect() && !state->GetSelectedEffect()->GetParent(); ++i)
        Press({}, {Dbg::kPadR2});
    Kax::BaseUpdatableEffect* selected = state->GetSelectedEffect();
    ASSERT_TRUE(selected == first || selected == second);
    // Which of the two is selected depends on the list's order, so the checks below speak of the
    // selected and the other effect.
    Kax::BaseUpdatableEffect* other = selected == first ? second : first;
    Recorder out;
    state->SetDebug2DTarget(&out);
    // Draws afresh and returns the heading from "calc" on, leaving out the counts. The shadow is
    // found first, but it has the same text.
    auto heading = [&] {
        out = Recorder{};
        state->DrawText();
        for (const Recorder::Line& l : out.lines)
            if (l.text.rfind("effect(", 0) == 0) return l.text.substr(l.text.find("calc"));
        return std::string();
    };
    EXPECT_EQ(heading(), "calc[(L1)L3](on), draw[(L1)R3](on)");

    // Alone: only the selected effect, and only the switch pressed.
    Press({}, {Dbg::kPadL3});
    // Bit 0 of drawState[3] stops the calculation. L3 must leave the visibility of this effect and
    // both switches of the other as they were.
    EXPECT_EQ(selected->drawState[3] & 1, 1) << "calculation off";
    EXPECT_EQ(other->drawState[3] & 1, 0);
    EXPECT_EQ(selected->invisibility[0] & Kax::kInvisibleApplyNow, 0);
    EXPECT_EQ(heading(), "calc[(L1)L3](of), draw[(L1)R3](on)");
    Press({}, {Dbg::kPadR3});
    EXPECT_NE(selected->invisibility[0] & Kax::kInvisibleApplyNow, 0) << "hidden at once";
    EXPECT_NE(selected->invisibility[1] & Kax::kInvisibleApplyNow, 0) << "and requested";
    EXPECT_EQ(other->invisibility[1] & Kax::kInvisibleApplyNow, 0);
    EXPECT_EQ(heading(), "calc[(L1)L3](of), draw[(L1)R3](of)");

    // With L1: the selected effect's new state for every effect under the root (the root
    // effect itself is left alone).
    Press({Dbg::kPadL1}, {Dbg::kPadL3, Dbg::kPadR3});
    for (Kax::BaseUpdatableEffect* e : {first, second}) {
        EXPECT_EQ(e->drawState[3] & 1, 0);
        EXPECT_EQ(e->invisibility[0] & Kax::kInvisibleApplyNow, 0);
        EXPECT_EQ(e->invisibility[1] & Kax::kInvisibleApplyNow, 0);
    }
    // This second press is the one that proves the spread: both effects were on, and both have to
    // end with the calculation off.
    Press({Dbg::kPadL1}, {Dbg::kPadL3});
    EXPECT_EQ(first->drawState[3] & 1, 1);
    EXPECT_EQ(second->drawState[3] & 1, 1);
    int roots = 0;
    // Walks the context's whole list to find the effects without a parent. There must be exactly
    // one, still calculating after the press that stopped the two under it.
    for (auto* node = scope->context->GetList(Kax::kListAll).Head(); node; node = node->next) {
        if (node->owner->GetParent()) continue;
        ++roots;
        EXPECT_EQ(node->owner->drawState[3] & 1, 0) << "an effect without a parent";
    }
    EXPECT_EQ(roots, 1) << "the root effect";

    // Other pages leave both switches alone.
    state->SetPage(2);
    Press({}, {Dbg::kPadL3});
    // Still 1 from the press before, so L3 did nothing on page 2.
    EXPECT_EQ(selected->drawState[3] & 1, 1);
}

// A player that counts its plays and prints one status line.
struct CountingPlayer : Kax::IPackagePlayer {
    int plays = 0;
    void Update(std::int32_t) override {}
    bool PlayFromStart() override { return ++plays, true; }
    std::int32_t DrawStatus(std::int32_t x, std::int32_t y, StatusPrinter print) const override {
        print("directory(fx)", x, y);
        // Answers the height for whatever is drawn next, one line of 16 below its own.
        return y + 16;
    }
};

TEST_F(StateManagerTest, ThePlayerPageStartsTheAttachedPlayerAndShowsItsStatus) {
    Recorder out;
    state->SetDebug2DTarget(&out);
    state->SetPage(8);
    // The start button stays triggered over two updates. The first finds no player and must get
    // past that; the second finds one and starts it once.
    pad->state[Dbg::kPadStart] = Dbg::DebugPad::kTriggered;
    state->Update();  // no player: nothing
    CountingPlayer player;
    scope->effects.SetPackagePlayer(&player);
    state->Update();
    EXPECT_EQ(player.plays, 1);
    pad->Reset();
    state->SetPage(7);
    state->Update();
    EXPECT_EQ(player.plays, 1) << "only on page 8";
    state->SetPage(8);
    state->DrawText();
    EXPECT_TRUE(out.Has("veffbin player"));
    bool status = false;
    // The player gets its place from the page: 368 is one line of 16 below the heading at 352.
    for (const Recorder::Line& l : out.lines) status |= l.text == "directory(fx)" && l.x == 32.0f && l.y == 368.0f;
    EXPECT_TRUE(status);
    // The scope outlives this local player, so it has to be detached before it goes.
    scope->effects.SetPackagePlayer(nullptr);
}

// Stands outside the fixture because the thread settings have to be given when the scope is built.
TEST(StateManagerThreads, PageSevenListsTheEffectThreadsAndTheirFourCounters) {
    // Set before the scope, so that the manager already sees four processors when it makes its
    // threads.
    Varn::Kiva::Engine::Vfx::Common::Thread::SetProcessorCountForTesting(4);
    Kax::ManagerSettings settings;
    settings.mask = Kax::ManagerSettings::kThreadsGiven;
    // The mask has two bits set, and the count of 2 checked below shows one thread for each.
    settings.threads.mask = 3;
    {
        // The inner block ends the scope, and its threads with it, before the processor count goes
        // back to 0.
        Scope scope(&settings);
        scope.context->GetThreadManager()->SetThreadModeByIndex(1);
        ASSERT_EQ(scope.context->GetThreadManager()->GetThreadCount(), 2u);
        scope.effects.SetCurrentContext(scope.context);
        Dbg::StateManager* state = scope.effects.GetStateManager();
        state->Enable();
        Recorder out;
        state->SetDebug2DTarget(&out);
        state->SetPage(7);
        state->DrawText();
        EXPECT_TRUE(out.Has("multi thread on"));
        EXPECT_TRUE(out.Has("effect thread count(2)"));
        EXPECT_TRUE(out.Has("thread.    root.   graph.    calc.   pdraw."));
        EXPECT_TRUE(out.Has("      0       0,       0,       0,       0"));
        EXPECT_TRUE(out.Has("      1       0,       0,       0,       0"));
        scope.context->GetThreadManager()->SetThreadModeByIndex(0);
    }
    Varn::Kiva::Engine::Vfx::Common::Thread::SetProcessorCountForTesting(0);
}

// A global, because the draw handler below captures nothing and has nowhere else to count.
int gGpuUnitDraws = 0;

// An effect drawn through the renderer's pass over the stand-in device: its layers' replay
// is bracketed by one pair of GPU marks, whose span the next root phase moves into the gpu
// row once, in thousandths.
TEST_F(StateManagerTest, TheEffectLayersGpuTimeLandsInTheGpuRowOnce) {
    namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
    namespace probe = ::plat::gpu::testing;
    using Varn::Kiva::Engine::Math::Matrix44;
    using Varn::Kiva::Engine::Math::Vector;
    probe::reset();
    probe::setTimestampFrequency(1000000);  // a tick a microsecond
    RI::Initialize();
    RI::CreateDevice(0, 0);
    RI::ResetDeviceState();
    gGpuUnitDraws = 0;
    scope->modules[1].handlers.draw = [](void*, void*) { ++gGpuUnitDraws; };
    // A box from -0.25 to 0.25 around z 0.5 lies well inside the view volume of an identity
    // matrix. The unit is therefore not clipped away, and its draw handler is reached.
    scope->modules[1].handlers.bounds = [](void*, void* out) {
        auto* report = static_cast<Kax::Unit::BoundsReport*>(out);
        report->matrix.setIdentity();
        report->matrix[3] = Vector(0, 0, 0.5f, 1);
        report->box.set(Vector(-0.25f, -0.25f, -0.25f, 1), Vector(0.25f, 0.25f, 0.25f, 1));
        return true;
    };
    {
        Varn::Kiva::Engine::Dw::Renderer::DrawManager renderer;
        const std::int32_t set = renderer.AddBucketSet(1, 1, 2);
        renderer.AddDrawLayer("other", set);
        renderer.AddDrawLayer("effects", set);
        Matrix44 identity;
        identity.setIdentity();
        renderer.context.SetViewProjection(identity);
        renderer.context.SetFrustum(identity);
        VeffDescription d = Plain();
        d.units[0].flags |= 2;
        const std::uint8_t settings[7] = {0, 1, 0, 0, 1, 0, 0};
        std::memcpy(d.instances[0].drawSettings, settings, 7);
        Loaded drawn(VeffWriter(d).Build(1), scope->context);
        Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, drawn.resource->GetLeaf());
        ASSERT_NE(effect, nullptr);
        effect->Play();
        // The device's stamps in the order it takes them: the layers' start and end, then the
        // next frame's base.
        probe::queueTimestamps({1000, 1250, 5000});
        // One whole frame in order: the context updates and settles its effects, then the renderer
        // clips, sorts and replays them. The two GPU stamps are taken during that replay.
        scope->effects.UpdateRootPhase(5000);
        scope->context->UpdateRoot(5000);
        scope->context->UpdateCalc(5000);
        scope->context->UpdateDrawConstruct();
        scope->context->Settle();
        renderer.UpdateClip();
        renderer.Schedule();
        renderer.queue.Render();
        renderer.EndFrame();
        EXPECT_EQ(gGpuUnitDraws, 1);
        // The stamps of the finished frame can be read once the next one has begun, and it is the
        // root phase after this call that moves them into the table.
        RI::BeginFrame();
        scope->effects.UpdateRootPhase(5000);
        EXPECT_EQ(Dbg::StateManager::GetTiming(0, 8), 250000);
        scope->effects.UpdateRootPhase(5000);
        EXPECT_EQ(Dbg::StateManager::GetTiming(0, 8), 0) << "taken once";
        // A device without timestamps gives no figure.
        probe::setTimestampFrequency(0);
        RI::Finalize();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        renderer.queue.Clear();
        scope->context->UpdateRoot(5000);
        scope->context->UpdateCalc(5000);
        scope->context->UpdateDrawConstruct();
        scope->context->Settle();
        renderer.UpdateClip();
        renderer.Schedule();
        renderer.queue.Render();
        renderer.EndFrame();
        // Shows that the unit was drawn again, so the 0 below comes from the absent timestamps and
        // not from an empty frame.
        EXPECT_EQ(gGpuUnitDraws, 2);
        RI::BeginFrame();
        scope->effects.UpdateRootPhase(5000);
        EXPECT_EQ(Dbg::StateManager::GetTiming(0, 8), 0);
        // The effect goes while the resource it was made from and the renderer, both locals of
        // this block, still exist.
        delete effect;
    }
    RI::Finalize();
    probe::reset();
}

TEST_F(StateManagerTest, TheManagersPhasesWriteTheirTimesIntoTheTimingTable) {
    // entry, phase
    const struct {
        std::int32_t entry;
        void (*run)(Kax::Manager&);
    } phases[] = {
        {0, [](Kax::Manager& m) { m.UpdateRootPhase(5000); }}, {1, [](Kax::Manager& m) { m.UpdateGraphLowPhase(); }},
        {2, [](Kax::Manager& m) { m.UpdateKaxLowPhase(); }},   {4, [](Kax::Manager& m) { m.UpdateDrawConstructPhase(); }},
        {5, [](Kax::Manager& m) { m.EndedGcPhase(); }},
    };
    // Put in before a phase runs, so a smaller value afterwards proves that the entry was written,
    // even when the phase took no measurable time.
    constexpr std::int64_t kSentinel = 1000000000;  // far more than a phase takes
    ASSERT_NE(Make(), nullptr);
    for (const auto& p : phases) {
        Dbg::StateManager::SetTiming(0, p.entry, kSentinel);
        p.run(scope->effects);
        const std::int64_t t = Dbg::StateManager::GetTiming(0, p.entry);
        EXPECT_GE(t, 0) << p.entry;
        EXPECT_LT(t, kSentinel) << "entry " << p.entry << " was written";
    }
    Dbg::StateManager::SetTiming(0, 3, kSentinel);
    scope->effects.UpdateRootPhase(5000);
    // The root phase writes other entries of the same group, so this also shows that it does not
    // sweep over the whole row.
    EXPECT_EQ(Dbg::StateManager::GetTiming(0, 3), kSentinel) << "entry 3 belongs to no phase";
    Dbg::StateManager::SetTiming(0, 3, 0);
    // The draw time gathered over a frame (from any thread) lands in entry 7 at the next
    // root phase, once.
    Dbg::StateManager::TakeDrawTime();
    Dbg::StateManager::AddDrawTime(250);
    Dbg::StateManager::AddDrawTime(-5);  // a clock that went back adds nothing
    std::thread drawer([] { Dbg::StateManager::AddDrawTime(100); });
    // The thread must have finished before the root phase collects the time, or its 100 could be
    // left for the following frame.
    drawer.join();
    scope->effects.UpdateRootPhase(5000);
    EXPECT_EQ(Dbg::StateManager::GetTiming(0, 7), 350);
    {
        Dbg::DrawTimer timed;
    }
    scope->effects.UpdateRootPhase(5000);
    EXPECT_GE(Dbg::StateManager::GetTiming(0, 7), 0);
    // A figure below 350 shows that the entry is replaced at each root phase and not added to.
    EXPECT_LT(Dbg::StateManager::GetTiming(0, 7), 350) << "taken once, then only the timer's scope";
    scope->effects.UpdateRootPhase(5000);
    EXPECT_EQ(Dbg::StateManager::GetTiming(0, 7), 0);
    // The meters take the written figures.
    state->UpdatePeakMeters();
    EXPECT_EQ(state->GetMeter(0, 0).current, Dbg::StateManager::GetTiming(0, 0));
}

// The 3-D shapes as drawn.
struct ShapeRecorder : Dbg::Debug3DTarget {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    std::vector<std::vector<float>> boxes, spheres, lines;
    void Box(const Vector& a, const Vector& b, const float c[4]) override {
        // Kept as ten floats: the two corners, then the colour. Index 0 is the first corner's x
        // and index 5 the second corner's z, which the checks compare with the effect's bounds.
        boxes.push_back({a.x, a.y, a.z, b.x, b.y, b.z, c[0], c[1], c[2], c[3]});
    }
    void Sphere(const Vector& a, float r, const float c[4]) override {
        spheres.push_back({a.x, a.y, a.z, r, c[0], c[1], c[2], c[3]});
    }
    void Line(const Vector& a, const Vector& b, const float c[4]) override {
        lines.push_back({a.x, a.y, a.z, b.x, b.y, b.z, c[0], c[1], c[2], c[3]});
    }
};

TEST_F(StateManagerTest, TheDebugDrawingBoxesTheSelectedEffectInAPulsingColourAndMarksTheRegard) {
    // counter, colour: a triangle wave of 64 updates
    const struct {
        // Red rises from 0.5 to 1 over 32 updates while blue falls from 1 to 0.5, then both turn
        // back. Counter 31 gives red 0.5 + 0.5 * 31 / 32 = 0.984375, and 48 gives the same colour
        // as 16.
        std::uint32_t counter;
        float r, b;
    } pulses[] = {{0, 0.5f, 1.0f}, {16, 0.75f, 0.75f}, {31, 0.984375f, 0.515625f}, {32, 1.0f, 0.5f},
                  {48, 0.75f, 0.75f}, {64, 0.5f, 1.0f}};
    for (const auto& p : pulses) {
        float c[4];
        Dbg::StateManager::PulseColor(p.counter, c);
        EXPECT_FLOAT_EQ(c[0], p.r) << p.counter;
        EXPECT_FLOAT_EQ(c[1], 0.25f) << p.counter;
        EXPECT_FLOAT_EQ(c[2], p.b) << p.counter;
        EXPECT_FLOAT_EQ(c[3], 1.0f) << p.counter;
    }
    ShapeRecorder shapes;
    state->SetDebug3DTarget(&shapes);
    state->DrawDebug();
    EXPECT_TRUE(shapes.boxes.empty() && shapes.spheres.empty()) << "nothing selected, nothing steered";
    ASSERT_NE(Make(), nullptr);
    state->Update();
    ASSERT_NE(state->GetSelectedEffect(), nullptr);
    state->DrawDebug();
    ASSERT_EQ(shapes.boxes.size(), 1u);
    const Kax::Data::Effect* data = state->GetSelectedEffect()->GetEffectData();
    EXPECT_FLOAT_EQ(shapes.boxes[0][0], data->GetBoundsMin().x);
    EXPECT_FLOAT_EQ(shapes.boxes[0][5], data->GetBoundsMax().z);
    EXPECT_TRUE(shapes.spheres.empty());
    // Steered this frame: the marker at the target with its three axes.
    Press({Dbg::kPadSquare}, {});
    state->DrawDebug();
    ASSERT_EQ(shapes.spheres.size(), 1u);
    EXPECT_EQ(shapes.spheres[0], (std::vector<float>{0, 0, 0, 0.2f, 1, 0.5f, 0, 1}));
    ASSERT_EQ(shapes.lines.size(), 3u);
    // The second line runs one unit along y in green, from the target outwards.
    EXPECT_EQ(shapes.lines[1], (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 1, 0, 1}));
    // An update without buttons clears the steered mark, so the marker goes from the next drawing.
    state->Update();
    shapes.spheres.clear();
    state->DrawDebug();
    EXPECT_TRUE(shapes.spheres.empty()) << "not steered in this frame";
    // The bit is added to the flags already set and keeps the marker shown without steering.
    state->SetFlags(state->GetFlags() | Dbg::StateManager::kFlagRegardMarker);
    state->DrawDebug();
    EXPECT_EQ(shapes.spheres.size(), 1u) << "flag bit 3 keeps it shown";
}

TEST_F(StateManagerTest, ThePerformanceLogIsMadeWithTheManagerAndResetEmptiesItsPages) {
    Dbg::PerformanceLog* log = Dbg::PerformanceLog::Find();
    ASSERT_NE(log, nullptr) << "the manager made it";
    EXPECT_EQ(Dbg::PerformanceLog::Get(), log) << "one per process";
    const char* titles[] = {"Performance", "Scene", "DrawInfo"};
    for (int p = 0; p < Dbg::PerformanceLog::kPages; ++p) {
        EXPECT_STREQ(log->pages[p].title, titles[p]);
        EXPECT_EQ(log->pages[p].lineCount, 0);
    }
    // The last line of a full page is filled, because a reset that cleared the first line alone
    // would otherwise go unseen.
    std::strcpy(log->pages[1].lines[511], "scene line");
    log->pages[1].lineCount = 512;
    log->counters[2] = 9;
    log->switches[1] = 1;
    log->switches[3] = 1;
    log->Reset();
    EXPECT_EQ(log->pages[1].lines[511][0], 0);
    EXPECT_EQ(log->pages[1].lineCount, 0);
    EXPECT_EQ(log->counters[2], 0);
    EXPECT_EQ(log->switches[1], 0);
    EXPECT_EQ(log->switches[3], 0);
    // Reset empties lines, counters and switches but keeps the titles.
    EXPECT_STREQ(log->pages[2].title, "DrawInfo");
    // It goes with the manager.
    scope->context->DestroyAllEffects();
    loaded.reset();
    // The members are taken down here in the same order as in TearDown, which then finds no scope
    // and returns.
    scope.reset();
    EXPECT_EQ(Dbg::PerformanceLog::Find(), nullptr);
}

TEST_F(StateManagerTest, TheWarningPagePagesThroughThePrintersHistoryOfItsRestraint) {
    namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;
    Io::Printer* printer = Io::Printer::GetInstance();
    ASSERT_NE(printer, nullptr);
    // History storage in this manager's memory (released when the manager goes).
    ASSERT_TRUE(printer->SetLimit(128, 64));
    // Warnings go to ring 4, the restraint the page starts with, so it shows them without a change
    // of setting.
    for (int i = 0; i < 20; ++i) printer->PrintWarning("warning line %d", i);  // kept in ring 4
    const std::int32_t count = printer->GetHistoryCount(4);
    ASSERT_GE(count, 17) << "more than one page";
    // Rounds up to whole pages of sixteen lines: 20 warnings give (20 + 15) / 16 = 2.
    const std::uint32_t pages = (std::uint32_t(count) + 15) / 16;
    state->SetPage(10);
    state->Update();
    EXPECT_EQ(state->GetWarningPager().GetPageCount(), pages);
    Recorder out;
    state->SetDebug2DTarget(&out);
    state->DrawText();
    char heading[64];
    // The heading counts pages from 1, while GetPage counts from 0 and answers 1 on the second
    // page.
    std::snprintf(heading, sizeof heading, "page(001/%03u), restraint(4)", pages);
    EXPECT_TRUE(out.Has("warning: page(L1 + l,r), restraint(L2 + l,r), print(sel)"));
    EXPECT_TRUE(out.Has(heading));
    // Asks for x 48 exactly, which passes over the shadow one pixel further right.
    auto lineAt = [&](float y) -> std::string {
        for (const Recorder::Line& l : out.lines)
            if (l.x == 48.0f && l.y == y) return l.text;
        return "";
    };
    const std::string first = printer->GetHistoryLine(4, 0);
    // The listing starts two lines of 16 below 352. History lines may end in a line break that the
    // overlay does not print, so the expected text is cut there.
    EXPECT_EQ(lineAt(352 + 32), first.substr(0, first.find_first_of("\r\n")));
    // L1 + right: the next page, its first line the seventeenth.
    Press({Dbg::kPadL1}, {Dbg::kPadRight});
    EXPECT_EQ(state->GetWarningPager().GetPage(), 1u);
    out = Recorder{};
    state->DrawText();
    const std::string seventeenth = printer->GetHistoryLine(4, 16);
    EXPECT_EQ(lineAt(352 + 32), seventeenth.substr(0, seventeenth.find_first_of("\r\n")));
    // L2 + left lowers the restraint the pager shows.
    Press({Dbg::kPadL2}, {Dbg::kPadLeft});
    EXPECT_EQ(state->GetRestraint(), 3);
    EXPECT_EQ(state->GetWarningPager().GetRestraint(), 3);
    // An empty ring still has one page: (0 + 15) / 16 is 0, and the larger of that and 1 is taken.
    EXPECT_EQ(state->GetWarningPager().GetPageCount(),
              std::max<std::uint32_t>(1, (std::uint32_t(printer->GetHistoryCount(3)) + 15) / 16));
}

TEST_F(StateManagerTest, TheMemoryAndResourcePagesDrawTheirListingsFromTheOrigin) {
    Recorder out;
    state->SetDebug2DTarget(&out);
    state->SetPage(5);
    state->DrawText();
    bool memory = false;
    // One line at the origin itself is enough; the shadows start a pixel away and do not match.
    for (const Recorder::Line& l : out.lines) memory |= l.x == 32.0f && l.y == 352.0f;
    EXPECT_TRUE(memory) << "the memory listing at the origin";
    out = Recorder{};
    state->SetPage(6);
    state->DrawText();
    // These pointers lead into out.lines, so the recorder must not be drawn to or emptied until
    // they have been used.
    std::vector<const Recorder::Line*> page;
    for (const Recorder::Line& l : out.lines)
        if (l.y >= 352.0f && l.y < 656.0f && l.color[0] == 1.0f) page.push_back(&l);  // below the headings
    ASSERT_GE(page.size(), 2u);
    EXPECT_EQ(page[0]->x, 32.0f);
    EXPECT_EQ(page[0]->text.rfind("resource intermediate data", 0), 0u);
    EXPECT_EQ(page[1]->x, 48.0f) << "the rest 16 further right";
}

// The overlay's 2-D states on the stand-in device, after other blending was left behind.
TEST_F(StateManagerTest, TwoDimensionalDebugStatesAreTheUtilityShadersAndAlphaBlendingOverTheDefaultTexture) {
    namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
    namespace probe = plat::gpu::testing;
    probe::reset();
    RI::Initialize();
    RI::CreateDevice(0, 0);
    RI::ResetDeviceState();
    auto* utility = new (Varn::Kiva::Engine::Memory::MakeTag("Test.Utility")) RI::Util::Utility();
    // D3D9 render states and values: blend op, op alpha (add 1); source, destination and their
    // alpha factors (source alpha 5, inverse source alpha 6).
    const std::pair<std::uint32_t, std::uint32_t> expected[] = {{171, 1}, {209, 1}, {19, 5}, {20, 6}, {207, 5}, {208, 6}};
    // Goes through the whole journal and keeps the last value sent for a state. -1 means that the
    // state was not sent at all.
    const auto sentLast = [](std::uint32_t state) {
        std::int64_t value = -1;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::SetRenderState && e.index == state) value = e.value;
        return value;
    };
    struct NoTarget : Dbg::Debug2DTarget {
        void Text(float, float, const char*, const float*) override { ++calls; }
        void Fill(float, float, float, float, const float*) override { ++calls; }
        int calls = 0;
    } target;
    const struct {
        const char* how;
        bool withTarget;
    } cases[] = {{"BeginDebug2D", false}, {"DrawDebugText", false}, {"a 2-D target", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        RI::renderSetVertexShader(nullptr);
        RI::renderSetPixelShader(nullptr);
        RI::renderSetTexture(0, nullptr);
        // Leaves blending unlike what the overlay needs. A state cache skips values it already
        // holds, so without this the expected states might not reach the device again.
        RI::SetBlendOps(3, 4);
        RI::SetBlendFactors(1, 0, 1, 0);
        probe::clearJournal();
        state->SetDebug2DTarget(c.withTarget ? &target : nullptr);
        if (c.withTarget || std::string(c.how) == "DrawDebugText")
            state->DrawDebugText(10, 20, "line");
        else
            state->BeginDebug2D();
        if (c.withTarget) {
            // The curtain is one fill, the shadow and the line are two texts. The count relies on
            // the curtain flag, which is on from the start.
            EXPECT_EQ(target.calls, 3) << "the target draws the curtain, the shadow and the line";
            EXPECT_EQ(sentLast(171), -1) << "nothing reaches the device";
            EXPECT_EQ(RI::GetCurrentVertexShader(), nullptr);
            // The 3 set above is still in the cache: with a target in place the overlay must not
            // touch the render states.
            EXPECT_EQ(RI::RenderStateCache().blendOp, 3u);
            continue;
        }
        EXPECT_EQ(RI::GetCurrentVertexShader(), utility->GetFlatVertexShader());
        EXPECT_EQ(RI::GetCurrentPixelShader(), utility->GetFlatPixelShader());
        EXPECT_NE(utility->GetFlatVertexShader(), nullptr);
        EXPECT_EQ(RI::GetCachedTexture(0), RI::GetDefaultTexture());
        // The engine's number for add is 0 and the device's is 1, so the cache holds 0 here while
        // the journal shows 1.
        EXPECT_EQ(RI::RenderStateCache().blendOp, 0u);
        EXPECT_EQ(RI::RenderStateCache().blendOpAlpha, 0u);
        for (const auto& [rs, value] : expected) EXPECT_EQ(sentLast(rs), std::int64_t(value)) << "state " << rs;
    }
    // The target is a local of this test, so the state manager must let go of it first.
    state->SetDebug2DTarget(nullptr);
    // Deleted while the device still exists, because it holds the flat shaders made on it.
    delete utility;
    RI::Finalize();
    probe::reset();
    // Without the utility the states are left alone (and nothing is touched without a device).
    state->BeginDebug2D();
}

}  // namespace
