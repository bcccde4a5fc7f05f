// The animation runtime over real skeleton and motion binaries from the fixture writers: the
// owner's per-frame order is played by the tests (clocks, fades, resolve, evaluate, remainder,
// finalize).
#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionComponent.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Animation/MotionLayerStack.h>
#include <Kiva/Engine/Dw/Animation/RootMotion.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "AnimationTestSupport.h"

namespace {

using namespace animtest;
using namespace skeltest;

// ---- clock ----

TEST(MotionClock, WrapTable) {
    // Each row puts the clock at from, applies one operation with t, then compares the time and
    // the end flag. The first member of t is the unit: 0 counts frames, and 1 counts seconds,
    // where 0.5 gives 15, so a second is 30 frames here.
    struct Case {
        const char* what;
        bool loop;
        float from;
        int op;  // 0 advance, 1 set, 2 rewind
        A::TimeValue t;
        float want;
        bool passed;
    };
    // On the 0 to 30 range, 29.5 + 1 = 30.5 wraps to 0.5, while a holding clock stops at 30.
    // Landing exactly on 30 wraps to 0, so a looping clock does not show its end value. Going
    // below the start adds the length: -5 becomes 25 and 1 - 2 becomes 29. An unknown unit reads
    // as time 0, whatever the current time was.
    const Case cases[] = {
        {"loop past end", true, 29.5f, 0, {0, 1}, 0.5f, true},
        {"hold at end", false, 29.5f, 0, {0, 1}, 30.0f, true},
        {"onto end wraps", true, 29.0f, 0, {0, 1}, 0.0f, true},
        {"set before start loops", true, 0, 1, {0, -5}, 25.0f, false},
        {"set before start holds", false, 0, 1, {0, -5}, 0.0f, false},
        {"rewind below start", true, 1.0f, 2, {0, 2}, 29.0f, false},
        {"seconds", true, 0, 1, {1, 0.5f}, 15.0f, false},
        {"unknown unit", true, 12.0f, 1, {2, 9}, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto layer_ = MakeLayer();
        A::MotionControlLayer& layer = *layer_;
        A::MotionClock clock = A::MotionClock::Running(0, 30);
        // The loop flag and start time are changed on the clock value first, because SetClock
        // hands the layer the whole clock at once.
        clock.loop = c.loop;
        clock.current = c.from;
        layer.SetClock(clock);
        if (c.op == 0) layer.Advance(c.t);
        if (c.op == 1) layer.SetTime(c.t);
        if (c.op == 2) layer.Rewind(c.t);
        EXPECT_NEAR(layer.GetTime().value, c.want, 1e-3f);
        EXPECT_EQ(layer.HasPassedEnd() != 0, c.passed);
    }
    // Times far outside the range wrap in one step, into the range.
    for (float far : {1e9f, -1e9f, 3.4e38f, -3.4e38f, 30.000002f, -1e-7f}) {
        // Repeated subtraction could not handle the largest values: 3.4e38f - 30 is still 3.4e38f
        // in float, so the loop would not end.
        SCOPED_TRACE(far);
        auto layer = MakeLayer();
        layer->SetClock(A::MotionClock::Running(0, 30));
        layer->SetTime({0, far});
        EXPECT_GE(layer->GetTime().value, 0.0f);
        // The bound is strict for the sake of -1e-7f: adding 30 to it in float rounds to exactly
        // 30, which must still come out below the end.
        EXPECT_LT(layer->GetTime().value, 30.0f);
        // Running past the end forwards sets the flag; wrapping backwards from a negative time
        // does not.
        EXPECT_EQ(layer->HasPassedEnd() != 0, far > 0);
    }
}

// A range of length zero leaves nothing to wrap by, so a division by the length would yield NaN.
// The time has to stay at the start for ordinary steps, NaN and infinity alike.
TEST(MotionClock, ClockWithoutLengthHoldsAtItsStart) {
    auto layer_ = MakeLayer();  // constructed clock: 0 to 0, looping
    A::MotionControlLayer& layer = *layer_;
    for (int i = 0; i < 1000; ++i) layer.Advance({0, 1});
    EXPECT_EQ(layer.GetTime().value, 0.0f);
    // Although a thousand steps were taken, a looping clock of length zero does not report its
    // end. The same clock with looping off does, after one step.
    EXPECT_EQ(layer.HasPassedEnd(), 0);
    layer.SetTime({0, std::nanf("")});
    EXPECT_EQ(layer.GetTime().value, 0.0f);
    layer.SetTime({0, INFINITY});
    EXPECT_EQ(layer.GetTime().value, 0.0f);
    layer.SetLoop(0);
    layer.Advance({0, 3});
    EXPECT_EQ(layer.GetTime().value, 0.0f);
    EXPECT_EQ(layer.HasPassedEnd(), 1);
}

// ---- fade curves ----

TEST(FadeCurves, ShapesEndsAndFloor) {
    FadeTableScope scope;
    // The curve itself runs over 0 to 100, while FadeCurveTable::Evaluate below takes progress
    // from 0 to 1 and adds the fade direction as its last argument.
    A::ICurve* linear = A::FadeCurveTable::GetCurve(0);
    ASSERT_NE(linear, nullptr);
    EXPECT_NEAR(linear->Evaluate(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(linear->Evaluate(50.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(linear->Evaluate(100.0f), 1.0f, 1e-6f);
    EXPECT_EQ(A::FadeCurveTable::Evaluate(0, 1.0f, true), 0.000001f);  // a fade-out ends above 0
    // The floor holds at both ends: a fade-in at progress 0 and a fade-out at progress 1 give
    // 0.000001 instead of 0. The comparison is exact, so the value must be this very float.
    EXPECT_EQ(A::FadeCurveTable::Evaluate(0, 0.0f, false), 0.000001f);
    for (int n = 1; n < 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(A::FadeCurveTable::Evaluate(n, 0.0f, false), 0.000001f);
        // The curves have to arrive early: at 99 percent the weight is already 1 to within 1e-4.
        EXPECT_NEAR(A::FadeCurveTable::Evaluate(n, 0.99f, false), 1.0f, 1e-4f);
        float last = 0;
        // The integer counter keeps the sample points free of accumulated rounding, and steps of 3
        // make 99 the last one.
        for (int p = 0; p <= 99; p += 3) {
            const float v = A::FadeCurveTable::Evaluate(n, p / 100.0f, false);
            EXPECT_GE(v, last - 0.02f);  // rises (Hermite may dip a little between keys)
            last = v;
        }
    }
    // Kinds outside the table: fading in is at full weight at once, fading out at the floor.
    EXPECT_EQ(A::FadeCurveTable::Evaluate(10, 0.3f, false), 1.0f);
    EXPECT_EQ(A::FadeCurveTable::Evaluate(-2, 0.3f, true), 0.000001f);
}

// ---- layers and weights ----

TEST_F(AnimationRuntimeTest, TrackWeightsClampAndMultiply) {
    // The motion drives one channel, mask 0x1, which is the x translation of joint j1, with the
    // constant 4. One target gives the layer one track.
    A::MotionControlLayer* layer = Play(M({T("j1", 0x1, {Const(4)})}));
    ASSERT_EQ(layer->GetTrackCount(), 1u);
    layer->SetTrackWeight(0, 1.7f);
    EXPECT_EQ(layer->GetTrackWeight(0), 1.0f);
    layer->SetTrackWeight(0, -0.2f);
    EXPECT_EQ(layer->GetTrackWeight(0), 0.0f);
    layer->SetTrackWeight(0, 0.5f);
    layer->SetTrackBlendFactor(0, 0.5f);
    layer->SetTrackExternalFactor(0, 1.0f);
    // The weight read back is the product of three stored factors: 0.5 * 0.5 * 1 = 0.25. A caller
    // therefore cannot expect GetTrackWeight to return what SetTrackWeight was given.
    EXPECT_EQ(layer->GetTrackWeight(0), 0.25f);
    // Track 1 does not exist. Its weight reads as a neutral 1, so the weight cannot tell whether a
    // track is there; IsTrackEnabled can.
    EXPECT_EQ(layer->GetTrackWeight(1), 1.0f);
    EXPECT_EQ(layer->SetTrackWeight(5, 0.1f), 5u);  // ignored
    EXPECT_FALSE(layer->IsTrackEnabled(1));
    EXPECT_EQ(layer->GetClock().end, 30.0f);
    EXPECT_EQ(layer->fades.size(), 1u);
    EXPECT_TRUE(layer->MotionAttributeC());
    EXPECT_FALSE(layer->MotionAttributeA());
}

TEST_F(AnimationRuntimeTest, ReleasedMotionWarnsAndStillPlays) {
    // The capture has to come before the frame, because the remainder step reads the captured pose
    // for the half of the weight that no layer covers.
    controller_->CapturePose();
    A::MotionControlLayer* layer = Play(M({T("j1", 0x1, {Const(4)})}));
    motions_.clear();  // the layer now holds the only reference
    A::MotionLayerStack stack;
    stack.AddLayer(layer, 0, 1);
    layer->SetTrackWeight(0, 0.5f);
    Frame(stack);
    // The Japanese message asks whether a discarded motion is being played. It is runtime text
    // matched here as a literal, so both places must change together.
    EXPECT_TRUE(log_.Has(2, "破棄されたモーションを再生しようとしてませんか？？？"));
    // The first writer replaces (4), then the uncovered half returns toward the capture (1).
    EXPECT_NEAR(Pose(1).translation.x, 2.5f, 1e-5f);
}

// ---- stack ----

TEST_F(AnimationRuntimeTest, StackCoverageRescaleAndActiveList) {
    // Both low and high play this one motion, so they compete for the same track and the coverage
    // arithmetic below applies to them.
    const Motion m = M({T("j1", 0x1, {Const(4)})});
    A::MotionControlLayer* low = Play(m);
    A::MotionControlLayer* high = Play(m);
    // The last argument, 1, sets the header flag that makes the motion additive.
    A::MotionControlLayer* add = Play(M({T("j1", 0x1, {Const(1)})}, 30, 1));
    ASSERT_TRUE(add->IsAdditive());
    add->SetAllTrackWeights(0.0f);
    {
        A::MotionLayerStack stack;
        stack.AddLayer(low, 0, 1);
        stack.UpdateFades();
        stack.Resolve();
        ASSERT_EQ(stack.Count(), 1u);
        EXPECT_EQ(*stack.GetLayerAt(0), low);
        EXPECT_EQ(stack.GetCoverage(), std::vector<float>{1.0f});
        EXPECT_EQ(low->GetBlendFactor(0), 1.0f);
    }
    {
        A::MotionLayerStack stack;
        // The arguments are layer, slot and priority. Slots and priorities are deliberately in
        // different orders, so a sort by slot or by order of insertion would fail the checks
        // below.
        stack.AddLayer(high, 1, 9);
        stack.AddLayer(add, 2, 5);
        stack.AddLayer(low, 0, 1);
        high->SetTrackWeight(0, 0.7f);
        stack.UpdateFades();
        stack.Resolve();
        ASSERT_EQ(stack.Count(), 3u);
        // Priority 9 comes before 1, yet the additive layer with 5 goes behind both: additive
        // layers are listed after the normal ones, whatever their priority.
        EXPECT_EQ(*stack.GetLayerAt(0), high);
        EXPECT_EQ(*stack.GetLayerAt(1), low);
        EXPECT_EQ(*stack.GetLayerAt(2), add);  // additive at weight 0, still last and active
        EXPECT_TRUE(add->IsActive());
        EXPECT_EQ(stack.GetCoverage()[0], 1.0f);
        // The high layer takes 0.7 of the track, which leaves 1 - 0.7 = 0.3 for the low one. Its
        // own weight is still 1, so GetTrackWeight gives 0.3 as well, and the coverage adds up to
        // 1.
        EXPECT_NEAR(low->GetBlendFactor(0), 0.3f, 1e-6f);
        EXPECT_NEAR(low->GetTrackWeight(0), 0.3f, 1e-6f);
        EXPECT_EQ(stack.FindPriority(add, 2), 5);
        // For this additive layer the two lookups disagree on the same arguments: FindPriority
        // finds it and Contains says no. Contains cannot be used as a check before asking for its
        // priority.
        EXPECT_FALSE(stack.Contains(add, 2));

        // At full weight the high layer leaves nothing for the low one, which drops out of the
        // active list. The two that remain are high and add.
        high->SetTrackWeight(0, 1.0f);
        stack.UpdateFades();
        stack.Resolve();
        ASSERT_EQ(stack.Count(), 2u);
        EXPECT_EQ(*stack.GetLayerAt(0), high);
        EXPECT_FALSE(low->IsActive());

        // The -1 fill cannot be mistaken for a slot number, so an entry that was not written would
        // stand out.
        std::int32_t slots[5] = {-1, -1, -1, -1, -1};
        // The second argument is the room in the array. It caps the returned count too, so a
        // result equal to the room does not show that the list ended there.
        EXPECT_EQ(stack.GetSlots(slots, 1), 1u);
        stack.AddLayer(low, 3, 2);
        EXPECT_EQ(stack.GetSlots(slots, 2), 2u);
        EXPECT_EQ(stack.GetSlots(slots, 5), 3u);
        EXPECT_EQ(slots[2], 3);
        // Adding a layer makes the resolved order stale, so Resolve has to run again before the
        // active list can be relied on.
        EXPECT_FALSE(stack.IsResolved());
        EXPECT_EQ(stack.Count(), 3u);  // the normal list until the next resolve
    }
}

TEST_F(AnimationRuntimeTest, FadeProgressAndCancelledFutureFades) {
    A::MotionControlLayer* layer = Play(M({T("j1", 0x1, {Const(4)})}, 30));
    A::MotionLayerStack stack;
    stack.AddLayer(layer, 0, 1);
    // The record holds kind, length and start time. With a length of 10 and a start of 0, frame 5
    // is progress 0.5, where this kind gives a weight of 0.5.
    layer->fades[0] = A::FadeRecord{1, 10.0f, 0.0f};
    layer->SetTime({0, 5});
    stack.UpdateFades();
    EXPECT_NEAR(layer->GetBlendFactor(0), 0.5f, 1e-5f);
    EXPECT_TRUE(stack.IsFading());
    layer->SetTime({0, 10});
    stack.UpdateFades();
    EXPECT_EQ(layer->GetBlendFactor(0), 1.0f);
    // A finished fade clears its own kind, and that is what lets IsFading turn false without the
    // owner removing anything.
    EXPECT_EQ(layer->fades[0].kind, 0);
    EXPECT_FALSE(stack.IsFading());
    // The absolute time counts loops: at loop 1, frame 5 is 35.
    layer->fades[0] = A::FadeRecord{1, 10.0f, 30.0f};
    layer->loopCount = 1;
    // SetTime must leave loopCount alone here. If it went back to 0, the absolute time would be 5,
    // ahead of the start at 30, and the fade would be cancelled instead of standing at (35 - 30) /
    // 10 = 0.5.
    layer->SetTime({0, 5});
    stack.UpdateFades();
    EXPECT_NEAR(layer->GetBlendFactor(0), 0.5f, 1e-5f);
    // A fade whose start lies ahead is cancelled at once.
    layer->fades[0] = A::FadeRecord{1, 10.0f, 100.0f};
    stack.UpdateFades();
    EXPECT_EQ(layer->fades[0].kind, 0);
    // Fading out without a fade: nothing of the layer.
    layer->fadeOut = 1;
    stack.UpdateFades();
    EXPECT_EQ(layer->GetBlendFactor(0), 0.0f);
}

// ---- controller ----

TEST_F(AnimationRuntimeTest, DirectThenBlendedWithCapturedRemainder) {
    controller_->CapturePose();  // rest pose
    A::MotionControlLayer* layer = Play(M({T("j1", 0x1, {Const(4)}), T("j2", 0x2, {Const(6)})}));
    A::MotionLayerStack stack;
    stack.AddLayer(layer, 0, 1);
    Frame(stack);
    // One layer at full weight needs no mixing, so its values are written directly and compare
    // exactly. The half weight below forces the blended path.
    EXPECT_FALSE(controller_->IsBlendMode());
    EXPECT_EQ(Pose(1).translation.x, 4.0f);
    EXPECT_EQ(Pose(2).translation.y, 6.0f);

    // Half weight: the first writer replaces, then the uncovered half comes from the capture.
    layer->SetTrackWeight(0, 0.5f);
    Frame(stack);
    EXPECT_TRUE(controller_->IsBlendMode());
    EXPECT_NEAR(Pose(1).translation.x, 2.5f, 1e-5f);  // 4 toward captured 1 by 0.5
    // The motion has no y channel for j1, so y has to survive both the blend and the remainder
    // step at its rest value of 2.
    EXPECT_NEAR(Pose(1).translation.y, 2.0f, 1e-5f);
}

TEST_F(AnimationRuntimeTest, BindingRulesAndForeignLayers) {
    A::MotionControlLayer* layer = controller_->AddLayer();
    A::AnimationResourceNode* first = Load(M({T("j1", 0x1, {Const(4)})}));
    A::AnimationResourceNode* second = Load(M({T("j1", 0x1, {Const(9)})}));
    // The counts are compared with this starting value, so the test does not depend on how many
    // references Load itself leaves.
    const std::uint32_t count = first->GetRefCount();
    controller_->BindMotion(layer, first);
    // A layer keeps its first motion. The second bind is ignored and takes no reference, as the
    // unchanged count of second shows.
    controller_->BindMotion(layer, second);
    EXPECT_EQ(layer->GetResource(), first);
    EXPECT_EQ(first->GetRefCount(), count + 1);
    EXPECT_EQ(second->GetRefCount(), count);

    // This layer uses the controller's pose but was not made by AddLayer. The controller checks
    // membership in its own list, so binding and removing both leave the layer and the list
    // untouched.
    auto foreignLayer = MakeLayer(&controller_->GetPose());
    A::MotionControlLayer& foreign = *foreignLayer;
    controller_->BindMotion(&foreign, second);
    EXPECT_EQ(foreign.GetResource(), nullptr);
    controller_->RemoveLayer(&foreign);
    EXPECT_EQ(controller_->GetLayers().size(), 1u);
    controller_->RemoveLayer(layer);
    EXPECT_TRUE(controller_->GetLayers().empty());
    // Removing the layer gives back the reference that binding took, so the count is at its
    // starting value again.
    EXPECT_EQ(first->GetRefCount(), count);
}

TEST_F(AnimationRuntimeTest, SignatureChoosesFullOrEmptyBinding) {
    EXPECT_EQ(controller_->GetSignature(), 4u);  // ids 0-2
    for (int tracks : {4, 3}) {
        SCOPED_TRACE(tracks);
        Motion m = M({});
        // The targets all write x of j1, with values from 10 up, but each is assigned to a track
        // of its own. The final value thus tells which track wrote last: with four tracks, 10 + 3
        // = 13.
        for (int i = 0; i < tracks; ++i) {
            m.tracks.push_back("T" + std::to_string(i));
            Target t = T("j1", 0x1, {Const(float(10 + i))});
            t.type = m.tracks.back();
            m.targets.push_back(t);
        }
        // The pass with four tracks leaves 13 behind. Without this reset the pass with three could
        // not show that nothing was written.
        Pose(1).translation.x = 1.0f;
        A::MotionControlLayer* layer = Play(m);
        // The track count is right even when the binding is empty, so it says nothing about
        // whether the layer will write to the pose.
        ASSERT_EQ(layer->GetTrackCount(), std::uint32_t(tracks));
        A::MotionLayerStack stack;
        stack.AddLayer(layer, 0, 1);
        Frame(stack);
        layer->Advance({0, 3});
        EXPECT_EQ(layer->GetTime().value, 3.0f);  // the clock runs either way
        EXPECT_EQ(Pose(1).translation.x, tracks == 4 ? 13.0f : 1.0f);  // the last track writes last
        controller_->RemoveLayer(layer);
    }
}

TEST(AnimationControllerMemory, CountedArrayBytesSaturate) {
    // The result is header plus count times element size: 16 + 3 * 64 = 208.
    EXPECT_EQ(A::CountedArrayBytes(16, 3, 64), 16u + 192u);
    // SIZE_MAX / 32 elements of 64 bytes come to almost twice SIZE_MAX. A wrapped product would
    // ask for far too small a block, whereas SIZE_MAX is a request that cannot be met.
    EXPECT_EQ(A::CountedArrayBytes(16, SIZE_MAX / 32, 64), SIZE_MAX);
    EXPECT_EQ(A::CountedArrayBytes(16, 0, 64), 16u);
}

// ---- components ----

TEST_F(AnimationRuntimeTest, FullEvaluationTranslationEulerAndRestCurves) {
    Pose(1).translation = Math::Vector(7, 8, 9, 1);
    // Mask 0x2001 joins x translation with rotation about x, and the channels follow the bits from
    // low to high. The angle is in degrees, so 90 becomes kPi / 2 in the check.
    A::MotionControlLayer* layer = Play(M({T("j1", 0x2001, {Const(5), Const(90)}), T("j2", 0x2, {RestPose()})}));
    Pose(2).translation = Math::Vector(3, 3, 3, 1);
    A::MotionLayerStack stack;
    stack.AddLayer(layer, 0, 1);
    Frame(stack);
    // In the direct path, components without a channel keep what the pose held: y and z stay at 8
    // and 9. The blended path in the next test treats them differently.
    ExpectNear(Pose(1).translation, Math::Vector(5, 8, 9, 1));
    const Math::Quaternion q = Math::Quaternion::fromEuler(kPi / 2, 0, 0);
    ExpectNear(Pose(1).rotation, Math::Vector(q.x, q.y, q.z, q.w));
    // A rest-pose channel counts as present: it sets y to the joint's rest value, while x and z,
    // which have no channel, stay at 3.
    ExpectNear(Pose(2).translation, Math::Vector(3, Pose(2).restTranslation.y, 3, 1));
}

TEST_F(AnimationRuntimeTest, BlendedEvaluationPullsMissingComponentsToRest) {
    Pose(1).translation = Math::Vector(3, 6, 4, 1);  // rest (1, 2, 0)
    A::MotionControlLayer* under = Play(M({T("j0", 0x1, {Const(0)})}));
    A::MotionControlLayer* layer = Play(M({T("j1", 0x1, {Const(9)})}));
    A::MotionLayerStack stack;
    stack.AddLayer(under, 0, 1);  // the first writer of track 0
    stack.AddLayer(layer, 1, 2);
    layer->SetTrackWeight(0, 0.5f);
    stack.UpdateFades();
    stack.Resolve();
    // Resolve runs highest first; apply the under layer first so that the half-weight one blends.
    controller_->ResetWriterFlags();
    under->ApplyBlended();
    layer->ApplyBlended();
    // The layer at 0.5 moves every translation component halfway: x to (3 + 9) / 2 = 6, and y and
    // z, which have no curve, toward rest with (6 + 2) / 2 = 4 and (4 + 0) / 2 = 2.
    ExpectNear(Pose(1).translation, Math::Vector(6, 4, 2, 1));
}

TEST_F(AnimationRuntimeTest, AdditivePathsAndScale) {
    const float s0 = Pose(1).scale.x;
    A::MotionControlLayer* add = Play(M({T("j1", 0x1, {Const(2)})}, 30, 1));
    A::MotionComponent* track = add->GetTrack(0);
    ASSERT_NE(track, nullptr);
    Pose(1).translation = Math::Vector(1, 1, 1, 1);
    // A weight this near 1 counts as full, so the whole 2 is added: 1 + 2 = 3. At 0.98 below, the
    // weight is used and adds 1.96, which puts the switch between the two values.
    track->ApplyAdditive(0, 0.995f);  // full path: weight ignored
    EXPECT_NEAR(Pose(1).translation.x, 3.0f, 1e-6f);
    EXPECT_EQ(Pose(1).scale.x, s0);  // no scale channel, not deferred: unchanged
    track->ApplyAdditive(0, 0.98f);  // weighted
    EXPECT_NEAR(Pose(1).translation.x, 3.0f + 0.98f * 2.0f, 1e-5f);

    A::MotionControlLayer* scaled = Play(M({T("j1", 0x10, {Const(1)})}, 30, 1));
    scaled->GetTrack(0)->ApplyAdditive(0, 0.5f);
    // Additive scale multiplies: the curve value 1 at weight 0.5 gives a factor of 1 + 0.5 * 1 =
    // 1.5.
    EXPECT_NEAR(Pose(1).scale.x, s0 * 1.5f, 1e-5f);
}

TEST_F(AnimationRuntimeTest, ExtraChannelsReachTheJointEveryFrame) {
    AttributeSink sink;
    sk_->GetJoint(1)->SetDelegate(&sink);
    A::MotionControlLayer* layer =
        Play(M({T("j1", 0x1, {Const(4), Const(0.25f, "MoveRatio"), Const(0.5f, "MoveRatio")})}));
    const auto& names = controller_->GetPose().GetRecords()[1].extraNames;
    // Both extra channels carry the same name, and the joint's record lists it once.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].name, "MoveRatio");
    A::MotionLayerStack stack;
    stack.AddLayer(layer, 0, 1);
    Frame(stack);
    Frame(stack);
    // Two frames with two extra channels make four calls. The shared name does not merge them: the
    // delegate gets 0.25 and then 0.5 in every frame.
    ASSERT_EQ(sink.calls.size(), 4u);
    EXPECT_EQ(sink.calls[0], std::make_pair(std::string("MoveRatio"), 0.25f));
    EXPECT_EQ(sink.calls[3], std::make_pair(std::string("MoveRatio"), 0.5f));
    EXPECT_NE(layer->FindCurve("j1", "MoveRatio"), nullptr);
    EXPECT_NE(layer->FindCurve("j1", "tx"), nullptr);
    EXPECT_EQ(layer->FindCurve("j2", "tx"), nullptr);
    // The joint holds a plain pointer to the sink on this test's stack, so it has to be cleared
    // before the sink goes out of scope.
    sk_->GetJoint(1)->SetDelegate(nullptr);
}

TEST_F(AnimationRuntimeTest, DeferredAdditiveScaleResolvesAgainstTheParent) {
    // Header flag bit 6: scale is deferred to the finalize step.
    A::MotionControlLayer* layer =
        Play(M({T("j0", 0x10, {Const(2)}), T("j1", 0x10, {Const(6)})}, 30, 1 | 0x40));
    ASSERT_TRUE(layer->NeedsFinalize());
    Pose(0).scale = Math::Vector(1, 1, 1, 1);
    Pose(1).scale = Math::Vector(2, 1, 1, 1);
    A::MotionLayerStack stack;
    stack.AddLayer(layer, 0, 1);
    layer->SetTrackWeight(0, 0.5f);
    stack.UpdateFades();
    stack.Resolve();
    // The test makes no separate finalize call, so the deferred scales have to be worked out
    // before Evaluate returns.
    controller_->Evaluate(stack);  // an additive layer at 0.5 is applied weighted
    // Parent: secondary (2, 0, 0, 0.5); child: (6, 0, 0, 0.5). q = 3 on x, p = 0.5.
    EXPECT_NEAR(Pose(1).scale.x, (0.5f * 3.0f + 1.0f) * 2.0f, 1e-5f);
    EXPECT_NEAR(Pose(0).scale.x, (0.5f * 2.0f + 1.0f) * 1.0f, 1e-5f);
    // These two bits mark work for the finalize step. Left set, they would carry a stale scale
    // into the next frame.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Pose(i).flags & 0xC0u, 0u);
}

// ---- ownership ----

TEST_F(AnimationRuntimeTest, OnDemandContainerOnAPlainHandleIsGivenBack) {
    const std::vector<std::uint8_t> bytes = motiontest::WriteMotion(M({T("j1", 0x1, {Const(4)})})).bytes;
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the length is
    // rounded up: 300 bytes would become 384.
    void* copy = std::aligned_alloc(128, (bytes.size() + 127) & ~std::size_t(127));
    std::memcpy(copy, bytes.data(), bytes.size());
    {
        // The handle points into copy, which is why it lives in an inner scope that closes before
        // copy is freed.
        Alt::Handle handle(copy, std::uint32_t(bytes.size()), 128);
        struct Plain : A::IAnimationAllocator {
            void* AllocateTagged(std::size_t size, const ::Varn::Kiva::Engine::Memory::AllocTag&) override {
                return std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
            }
            void* Allocate(std::size_t size) override { return std::aligned_alloc(16, (size + 15) & ~std::size_t(15)); }
            void Free(void* block) override { std::free(block); }
        } allocator;
        A::AnimationAllocatorHolder holder{&allocator};
        A::AnimationResourceNode* node = factory_.CreateOnHandle(&A::kTypeMotion, "e0walk", &handle, &holder);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->GetContainer(), nullptr);  // built on demand
        node->AddRef();
        // The count is taken after the test's own AddRef, so an equal count later means that the
        // layer's reference was returned and the test's is still held.
        const std::uint32_t count = node->GetRefCount();
        A::MotionControlLayer* layer = controller_->AddLayer();
        controller_->BindMotion(layer, node);
        EXPECT_FALSE(layer->HasRegistration());  // a plain handle keeps no listener
        // Binding is what builds the container, and its curves raise the live count above the
        // level from before the test.
        EXPECT_GT(A::GetCurveLiveCount(), liveBefore_);
        controller_->RemoveLayer(layer);
        // Removing the layer takes the container's curves down again although the node is still
        // referenced, so the container's life follows the binding here and not the node.
        EXPECT_EQ(A::GetCurveLiveCount(), liveBefore_);
        EXPECT_EQ(node->GetRefCount(), count);
        node->Release();
        // The node is destroyed through the same allocator that its creation received in holder.
        A::AnimationResourceNode::DestroyWithAllocator(node, &allocator);
    }
    std::free(copy);
}

// ---- module ----

TEST(AnimationModule, StartupRegistersAndShutdownUndoes) {
    namespace R2 = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    A::AnimationModuleStartup();
    EXPECT_TRUE(A::FadeCurveTable::IsBuilt());
    EXPECT_EQ(A::GetCurveHeapCount(), 20u);
    EXPECT_TRUE(A::HasMotionBuildLock());
    ASSERT_NE(R2::GetResourceFactorySet(), nullptr);
    EXPECT_NE(dynamic_cast<A::AnimationResourceNodeFactory*>(R2::GetResourceFactorySet()->GetFactory(&A::kTypeMotion)),
              nullptr);
    EXPECT_GT(A::GetCurvePageCount(), 0u);
    A::AnimationModuleShutdown();
    EXPECT_FALSE(A::FadeCurveTable::IsBuilt());
    // Shutdown takes out the motion factory but leaves the factory set itself in place, so the set
    // can still be asked.
    EXPECT_EQ(R2::GetResourceFactorySet()->GetFactory(&A::kTypeMotion), nullptr);
    EXPECT_EQ(A::GetCurveLiveCount(), 0u);
    EXPECT_EQ(A::GetKeyBlockLiveCount(), 0u);
    EXPECT_EQ(A::GetCurveHeapCount(), 0u);
    EXPECT_FALSE(A::HasMotionBuildLock());
    // The manager makes sure of the smallest key-block heap by itself.
    A::AnimationManager* manager = A::CreateAnimationManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(A::GetAnimationManager(), manager);
    EXPECT_EQ(manager->initialised, 1);
    EXPECT_NE(A::KeyBlockHeap(0).First(), nullptr);
    // Shutdown had brought the count to 0, and the manager adds one heap, not the 20 that startup
    // makes.
    EXPECT_EQ(A::GetCurveHeapCount(), 1u);
    delete manager;
    A::ReleaseCurveHeaps();
    // A build after shutdown makes the lock again.
    const std::vector<std::uint8_t> bytes = motiontest::WriteMotion(M({T("j1", 0x1, {Const(4)})})).bytes;
    // The handle is given a writable copy, since bytes is const. The copy is declared outside the
    // inner scope so that it outlives both handle and node.
    std::vector<std::uint8_t> copy(bytes);
    {
        A::AnimationResourceNodeFactory factory;
        ::Varn::Kiva::Engine::Memory::Alternative::Handle handle(copy.data(), std::uint32_t(copy.size()), 16);
        SG::ReferencePtr<A::AnimationResourceNode> node(factory.CreateOnHandle(&A::kTypeMotion, "m", &handle, nullptr));
        ASSERT_TRUE(node);
        EXPECT_TRUE(A::HasMotionBuildLock());
        // The node goes first, because the calls after this scope delete the build locks and the
        // heaps.
        node.Reset();
    }
    // No second shutdown follows, so the lock and the heaps made since the first one have to be
    // removed by hand, or later tests would find them.
    A::DeleteMotionBuildLocks();
    A::ReleaseCurveHeaps();
}

}  // namespace

// ---- root motion ----

namespace {

// The curve has two keys, value 0 at frame 0 and perFrame * end at frame end. Ramp(10) reaches 300
// at frame 30, so the difference between neighbouring frames is the 10 that was passed in.
Channel Ramp(float perFrame, float end = 30.0f) {
    Channel c;
    c.code = 4;
    c.keys16 = {{0, 0, 0}, {perFrame * end, std::int32_t(end), 0}};
    return c;
}

// The builders here give a root that moves by a fixed amount per frame, so an expected delta can
// be read straight from the arguments of Mover.
class RootMotionTest : public AnimationRuntimeTest {
protected:
    // A layer whose first target moves the root: per frame tx by dx, and about x or z.
    A::MotionControlLayer* Mover(float dx, float rxDegrees = 0, float rzDegrees = 0) {
        std::uint16_t mask = 0x1;
        std::vector<Channel> channels = {Ramp(dx)};
        // The comma keeps the mask bit and its channel under one condition. They must be added
        // together and in bit order, because channels are matched to the set bits by position.
        if (rxDegrees != 0) mask |= 0x2000, channels.push_back(Ramp(rxDegrees));
        if (rzDegrees != 0) mask |= 0x8000, channels.push_back(Ramp(rzDegrees));
        return Play(M({T("root", mask, channels)}));
    }
    void Attach(A::RootMotionTrack& track, A::MotionControlLayer* layer) {
        // The layer must already have a motion bound, since its curve container is used without a
        // check.
        track.Attach(layer, layer->GetCurveContainer()->GetChannels(0, 0), 0);
    }
    const Math::Vector kOnes{1, 1, 1, 1};
};

TEST_F(RootMotionTest, FirstUpdateReportsNoMovementFromTheStart) {
    A::MotionControlLayer* layer = Mover(1.0f);
    // A new track is made for each force value, since the case at stake is the first update after
    // Attach.
    for (std::uint8_t force : {0, 1}) {
        A::RootMotionTrack track;
        Attach(track, layer);
        layer->SetTime({0, 0});
        track.Update(0, kOnes, kOnes, 1, 1, force);
        ExpectNear(track.DeltaTranslation(), Math::Vector(0, 0, 0, 1));
    }
    // Started later, the first update measures one step back.
    A::RootMotionTrack track;
    Attach(track, layer);
    track.Update(10, kOnes, kOnes, 1, 1, 0);
    // At time 10 with a step of 1, the comparison is with frame 9: 10 - 9 = 1 on x.
    ExpectNear(track.DeltaTranslation(), Math::Vector(1, 0, 0, 1));
}

TEST_F(RootMotionTest, LoopingFrameReportsTheEndSegment) {
    A::MotionControlLayer* layer = Mover(1.0f);
    A::RootMotionTrack track;
    Attach(track, layer);
    A::RootMotionTrack* tracks[] = {&track};
    A::RootMotionSet set{tracks, 1};
    layer->SetTime({0, 28.5f});
    // This update gives the track a previous sample to measure from, so its own delta is not
    // checked.
    set.Update(kOnes, kOnes, 1, 0);
    // ResetAll runs between one frame's update and the next frame's advance, an order the test
    // repeats for every frame.
    set.ResetAll();
    layer->Advance({0, 1});  // 29.5
    set.Update(kOnes, kOnes, 1, 0);
    ExpectNear(track.DeltaTranslation(), Math::Vector(1, 0, 0, 1));
    set.ResetAll();
    // Comparing the wrapped times directly would give 0.5 - 29.5 = -29, a jump back over nearly
    // the whole motion.
    layer->Advance({0, 1});  // loops to 0.5
    ASSERT_TRUE(layer->HasPassedEnd());
    set.Update(kOnes, kOnes, 1, 0);
    // CaptureEnd sampled frames 28 and 29: the looping frame moves by that one frame, not back.
    ExpectNear(track.DeltaTranslation(), Math::Vector(1, 0, 0, 1));
    set.ResetAll();
    layer->Advance({0, 1});
    set.Update(kOnes, kOnes, 1, 0);
    ExpectNear(track.DeltaTranslation(), Math::Vector(1, 0, 0, 1));
}

TEST_F(RootMotionTest, RotationScaleDropsAnAxis) {
    // This goes in as the rotation scale. Its zero z removes turning about z and leaves x as it
    // is, so the second case expects no rotation.
    const Math::Vector dropZ(1, 1, 0, 1);
    struct Case {
        float rx, rz;
        Math::Quaternion want;
    };
    const Case cases[] = {
        {10, 0, Math::Quaternion::fromEuler(10 * kPi / 180, 0, 0)},
        {0, 10, Math::Quaternion()},
    };
    for (const Case& c : cases) {
        A::MotionControlLayer* layer = Mover(0.0f, c.rx, c.rz);
        A::RootMotionTrack track;
        Attach(track, layer);
        track.Update(5, kOnes, dropZ, 1, 1, 0);
        ExpectSameRotation(track.DeltaRotation(), c.want);
    }
}

TEST_F(RootMotionTest, BlendAveragesTranslationsAndSlerpsRotations) {
    A::MotionControlLayer* a = Mover(1.0f, 0, 10);
    A::MotionControlLayer* b = Mover(3.0f, 0, 30);
    // The later track is blended over the earlier one by its weight, so 0.5 lands midway: 10 and
    // 30 degrees give 20. An average normalised by the weights 1 and 0.5 would give about 16.7.
    b->SetTrackWeight(0, 0.5f);
    A::RootMotionTrack ta, tb, idle;
    Attach(ta, a);
    Attach(tb, b);
    // The idle track was not attached to a layer. It sits in the middle to show that Blend skips
    // it and does not count it in the average.
    A::RootMotionTrack* tracks[] = {&ta, &idle, &tb};
    A::RootMotionSet set{tracks, 3};
    a->SetTime({0, 9});
    b->SetTime({0, 9});
    set.Update(kOnes, kOnes, 1, 0);
    set.ResetAll();
    a->Advance({0, 1});
    b->Advance({0, 1});
    set.Update(kOnes, kOnes, 1, 0);
    Math::Vector t, s;
    Math::Quaternion r;
    set.Blend(t, r, s);
    // Both deltas are taken in the previous orientation: each turns its x move by -rz(9).
    const Math::Vector da = ta.DeltaTranslation(), db = tb.DeltaTranslation();
    // The expected value is built from the tracks' own deltas. By frame 9 the roots have turned 90
    // and 270 degrees, so the plain average of the x moves, 2, would not match.
    ExpectNear(t, Math::Vector((da.x + db.x) / 2, (da.y + db.y) / 2, 0, (da.w + db.w) / 2));
    ExpectSameRotation(r, Math::Quaternion::fromEuler(0, 0, 20 * kPi / 180));
    ExpectNear(s, Math::Vector(1, 1, 1, 1));

    A::RootMotionSet none{tracks + 1, 1};
    // With no attached track, Blend must still write its outputs: t and r hold the previous result
    // here and have to become no movement and no rotation.
    none.Blend(t, r, s);
    ExpectNear(t, Math::Vector(0, 0, 0, 1));
    ExpectSameRotation(r, Math::Quaternion());
}

}  // namespace

namespace {

// Without room for the joint records the controller keeps an empty pose: motions still bind
// and play their clocks, and nothing is written.
TEST_F(AnimationRuntimeTest, ControllerWithoutJointRecordsEvaluatesNothing) {
    namespace Mem = ::Varn::Kiva::Engine::Memory;
    // The buffer is static so that it outlasts the space built on it, and it is small enough for
    // the joint records not to fit.
    alignas(16) static unsigned char memory[2048];
    Mem::Space* tiny = Mem::CreateSpace(Mem::kComplexLink, sizeof(memory), memory, "Tiny");
    ASSERT_NE(tiny, nullptr);
    std::vector<A::Joint*> joints = sk_->GetJoints();
    // The list is padded to 40 entries by repeating joint 1.
    joints.resize(40, joints[1]);  // more records than the space holds
    // The small space is current during construction alone. The controller object is placed in the
    // global space, so the records are what runs short, and the layers added later are not
    // affected.
    Mem::PushCurrentSpace(tiny);
    std::unique_ptr<A::AnimationController> starved(
        new (Mem::GetGlobalSpace(), A::kAnimationTag) A::AnimationController(joints, 0));
    Mem::PopCurrentSpace();
    EXPECT_EQ(starved->GetPose().GetJointCount(), 0);
    A::MotionControlLayer* layer = starved->AddLayer();
    starved->BindMotion(layer, Load(M({T("j1", 0x1, {Const(4)})})));
    // The motion would write 4, so a value still at 1 at the end shows that no write reached the
    // joint.
    Pose(1).translation.x = 1.0f;
    A::MotionLayerStack stack;
    stack.AddLayer(layer, 0, 1);
    stack.UpdateFades();
    stack.Resolve();
    starved->Evaluate(stack);
    // The second round at half weight takes the empty pose through blending and the remainder step
    // as well, not just the direct path.
    layer->SetTrackWeight(0, 0.5f);
    stack.Resolve();
    starved->Evaluate(stack);
    starved->ApplyCapturedRemainder(stack);
    EXPECT_EQ(Pose(1).translation.x, 1.0f);
    // The controller was built while the small space was current, so it has to be gone before that
    // space is destroyed.
    starved.reset();
    Mem::DestroySpace(tiny);
}

}  // namespace
