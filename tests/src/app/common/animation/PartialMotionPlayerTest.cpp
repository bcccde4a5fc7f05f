// The partial motion player over a test actor part: slots, priorities and pre-emption,
// marker fades, the actor-state stops, the ambient track and the refusals.
#include <app/common/animation/PartialMotionPlayer.h>
#include <gtest/gtest.h>

#include "TestEnhanceActor.h"

namespace vireo::animation::test {
namespace {

// Drives a PartialMotionPlayer against a fake actor whose state, kind, posture and motions the
// tests set directly. play() asks the actor for a layer and returns a slot number, or kNone when
// it refuses; update() then applies stops, fades and ambient weights to the layers and frees the
// slots of ended ones. The layer's position advances through the actor, while the player is told
// elapsed milliseconds, so run-out tests must move both. Ending and freeing take two updates: the
// layer ends in one and its slot is released in the next.
constexpr std::uint8_t kNone = PartialMotionPlayer::kNone;

// The player keeps a pointer to the actor, so actor_ must stay declared before player_ to be built
// first and destroyed last.
class PartialMotionPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        actor_.addMotion("w_a");
        actor_.addMotion("w_b");
        actor_.addMotion("w_amb", {7, 90.0f, {}});
    }
    // play with the usual flags: not looping, no marker fades.
    std::uint8_t start(const char* name, std::uint8_t priority, std::uint8_t loop = 0, std::uint8_t force = 0,
                       std::uint8_t fadeOnStop = 0, std::uint8_t fadeAtEnd = 0) {
        // The arguments after the name are priority, loop, second option, force, busy, fade on
        // stop, fade at end and the idle flag. The second option, busy and idle flags stay 0 here;
        // tests that need them call play directly.
        return player_.play(N(name), priority, loop, 0, force, 0, fadeOnStop, fadeAtEnd, 0);
    }
    // Frames of 1/30 second: 100 ms is three frames.
    void frames(std::int32_t n) {
        // The actor moves first so that the player sees the new position in the same frame. 100 /
        // 3 is integer division and passes 33 ms.
        for (std::int32_t i = 0; i < n; ++i) {
            actor_.advance(1.0f);
            player_.update(100 / 3);
        }
    }
    TestEnhanceActor actor_;
    PartialMotionPlayer player_{&actor_};
};

TEST_F(PartialMotionPlayerTest, EightSlotsThenRefusal) {
    // The motions loop because a one-shot of equal priority would be pre-empted by the next play
    // and not keep its slot.
    for (std::uint8_t i = 0; i < 8; ++i) EXPECT_EQ(start("w_a", 5, 1), i);
    EXPECT_EQ(start("w_a", 5, 1), kNone);
    EXPECT_TRUE(player_.isAnyPlaying());
    EXPECT_FALSE(player_.isFinished(kNone));
    EXPECT_FALSE(player_.isFinished(0));
}

TEST_F(PartialMotionPlayerTest, LayerConfiguredForPartialPlay) {
    actor_.phase = 0.25f;
    ASSERT_EQ(player_.play(N("w_amb"), 40, 1, 1, 0, 0, 0, 0, 0), 0);
    TestLayer* l = actor_.layer(0);
    EXPECT_EQ(l->priority, 40);
    EXPECT_EQ(l->playOption, 1);
    EXPECT_EQ(l->secondOption, 1);
    EXPECT_EQ(l->blend, 0xFF142000u);
    EXPECT_FALSE(l->enabled[0]);
    EXPECT_FALSE(l->enabled[6]);
    EXPECT_TRUE(l->enabled[3]);
    EXPECT_FLOAT_EQ(l->weights[3], 1.0f);
    EXPECT_FLOAT_EQ(l->phase, 0.25f);
    EXPECT_EQ(player_.findSlotByLayer(l), 0);
    EXPECT_EQ(player_.findSlotByLayer(nullptr), kNone);
}

// A new play at priority 10 stops a running motion of equal or lower priority, unless that motion
// loops or was forced. Priority 11 therefore survives, and so do the last two rows at priority 10.
TEST_F(PartialMotionPlayerTest, PreemptionByPriority) {
    struct Case {
        std::uint8_t priority, loop, force;
        bool preempted;
    } cases[] = {{10, 0, 0, true}, {9, 0, 0, true}, {11, 0, 0, false}, {10, 1, 0, false}, {10, 0, 1, false}};
    for (const Case& c : cases) {
        TestEnhanceActor actor;
        actor.addMotion("w_a");
        PartialMotionPlayer player(&actor);
        ASSERT_EQ(player.play(N("w_a"), c.priority, c.loop, 0, c.force, 0, 0, 0, 0), 0);
        // The new motion gets slot 1 even when it pre-empts, because slot 0 is still occupied
        // until its layer has ended and been released.
        ASSERT_EQ(player.play(N("w_a"), 10, 0, 0, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ((player.slot(0).flags & 0x10) != 0, c.preempted) << int(c.priority);
        player.update(33);
        // A stop without the stopped-marker flag ends at once; the freed slot goes next update.
        EXPECT_EQ(actor.layer(0)->layerState == PartialLayer::kEnded, c.preempted);
        player.update(33);
        EXPECT_EQ(player.isFinished(0), c.preempted);
    }
}

// Pre-emption happens even if the new motion never gets a layer: the priority 3 motion still ends,
// while slot 1 keeps an empty name and so counts as unused.
TEST_F(PartialMotionPlayerTest, FailedLayerCreationStillPreempts) {
    ASSERT_EQ(start("w_a", 3), 0);
    actor_.failCreate = true;
    EXPECT_EQ(start("w_b", 9), kNone);
    EXPECT_TRUE(player_.slot(1).name.isEmpty());
    player_.update(33);
    EXPECT_EQ(actor_.layer(0)->layerState, PartialLayer::kEnded);
}

// Each case changes one thing about an otherwise willing actor. A refusal must return kNone and
// must not have created a layer. Motion flag 3 is bit 3, hence the value 8.
TEST_F(PartialMotionPlayerTest, Refusals) {
    struct Case {
        const char* what;
        void (*set)(TestEnhanceActor&);
    } cases[] = {
        {"no container", [](TestEnhanceActor& a) { a.container = false; }},
        {"locked", [](TestEnhanceActor& a) { a.locked = true; }},
        {"state 3", [](TestEnhanceActor& a) { a.stateValue = 3; }},
        {"motion id 1", [](TestEnhanceActor& a) { a.motionId = 1; }},
        {"event lock", [](TestEnhanceActor& a) { a.eventLock = true; }},
        {"riding", [](TestEnhanceActor& a) { a.riding = true; }},
        {"motion flag 3", [](TestEnhanceActor& a) { a.motionFlags = 8; }},
        {"kind 769", [](TestEnhanceActor& a) { a.kind = 769; }},
        {"kind 0x801c", [](TestEnhanceActor& a) { a.kind = 0x801C; }},
        {"kind 0x8030 standing", [](TestEnhanceActor& a) { a.kind = 0x8030; }},
        {"kind 0x8031 fallen", [](TestEnhanceActor& a) { a.kind = 0x8031, a.posture = "z_taore1"; }},
        {"busy", [](TestEnhanceActor& a) { a.stateValue = 2; }},
    };
    for (const Case& c : cases) {
        TestEnhanceActor actor;
        actor.addMotion("w_a");
        c.set(actor);
        PartialMotionPlayer player(&actor);
        EXPECT_EQ(player.play(N("w_a"), 1, 0, 0, 0, 0, 0, 0, 0), kNone) << c.what;
        EXPECT_TRUE(actor.layers.empty()) << c.what;
    }
    EXPECT_EQ(start("w_missing", 1), kNone);
    // Forced plays pass the state tests, busy-state plays the busy one, the idle flag the lock.
    actor_.stateValue = 2;
    EXPECT_EQ(player_.play(N("w_a"), 1, 1, 0, 0, 1, 0, 0, 0), 0);
    actor_.stateValue = 0;
    // The same kind is refused while standing in the table above; the posture set next is what
    // lifts the block.
    actor_.kind = 0x8030;
    actor_.posture = "z_drink1";
    EXPECT_FALSE(player_.isBlocked());
    actor_.motionId = 1;
    EXPECT_TRUE(player_.isBlocked());
    // Lifts the block caused by motion id 1 without changing the actor.
    player_.ignoreSubState = 1;
    EXPECT_FALSE(player_.isBlocked());
    actor_.locked = true;
    // Slot 0 is still held by the looping motion started above, so the expected slot is 1.
    EXPECT_EQ(player_.play(N("w_a"), 1, 1, 0, 1, 0, 0, 0, 1), 1);
}

// Marker 5 is present, but without the fade-at-end flag it is ignored: the weight stays 1 up to
// frame 39 of 40, the layer ends at frame 40, and the next update releases it.
TEST_F(PartialMotionPlayerTest, RunsOutAtFullWeightWithoutMarkerFlag) {
    actor_.addMotion("w_m", {3, 40.0f, {{5, 12}}});
    ASSERT_EQ(start("w_m", 1), 0);
    TestLayer* l = actor_.layer(0);
    frames(39);
    EXPECT_FLOAT_EQ(l->weight, 1.0f);
    EXPECT_EQ(l->layerState, PartialLayer::kPlaying);
    frames(1);
    EXPECT_EQ(l->layerState, PartialLayer::kEnded);
    frames(1);
    EXPECT_TRUE(player_.isFinished(0));
    EXPECT_EQ(actor_.released.size(), 1u);
}

// The marker value sets the fade length in frames, though 40 is cut to 29 on this 60-frame motion.
// With 12, the weight is still 1 at frame 48, where 12 frames are left; at frame 54 it is 6 / 12 *
// 0.8 = 0.4.
TEST_F(PartialMotionPlayerTest, MarkerFadeAtTheEnd) {
    struct Case {
        std::uint8_t marker;
        float fadeLength;
    } cases[] = {{12, 12.0f}, {40, 29.0f}};
    for (const Case& c : cases) {
        TestEnhanceActor actor;
        actor.addMotion("w_m", {3, 60.0f, {{5, c.marker}}});
        PartialMotionPlayer player(&actor);
        ASSERT_EQ(player.play(N("w_m"), 1, 0, 0, 0, 0, 0, 1, 0), 0);
        TestLayer* l = actor.layer(0);
        l->weights[1] = 0.8f;  // the fade starts from track 1's weight
        float lastWeight = 1.0f;
        // Leaves the loop as soon as the layer ends, so the checks after it see the final state.
        for (std::int32_t f = 1; f <= 60 && l->layerState == PartialLayer::kPlaying; ++f) {
            actor.advance(1.0f);
            player.update(33);
            const float left = 60.0f - float(f);
            if (left >= c.fadeLength) {
                EXPECT_FLOAT_EQ(l->weight, 1.0f) << int(c.marker) << " frame " << f;
            } else if (left > 0.0f) {
                EXPECT_NEAR(l->weight, left / c.fadeLength * 0.8f, 1e-5f) << int(c.marker) << " frame " << f;
                EXPECT_LT(l->weight, lastWeight);
            }
            lastWeight = l->weight;
        }
        EXPECT_FLOAT_EQ(player.slot(0).fadeLength, c.fadeLength);
        EXPECT_EQ(l->layerState, PartialLayer::kEnded);
    }
}

TEST_F(PartialMotionPlayerTest, StoppedMotionFadesByMarker) {
    // Busy actors look for marker 902, falling back to marker 5.
    actor_.addMotion("w_m", {3, 300.0f, {{5, 6}, {902, 9}}});
    // Started with the busy and fade-on-stop flags: the first keeps the actor's busy state from
    // stopping it, the second makes fadeOut use a marker. Looping rules out a natural end.
    ASSERT_EQ(player_.play(N("w_m"), 1, 1, 0, 0, 1, 1, 0, 0), 0);
    actor_.stateValue = 2;
    player_.fadeOut(0);
    // The actor is never advanced here, so the fade runs on the milliseconds given to update. The
    // weight goes from 1 to 6 / 9, then 3 / 9, and the third call ends the layer.
    player_.update(100);  // three frames
    EXPECT_FLOAT_EQ(player_.slot(0).fadeLength, 9.0f);
    EXPECT_NEAR(actor_.layer(0)->weight, 6.0f / 9.0f, 1e-5f);
    player_.update(100);
    EXPECT_EQ(actor_.layer(0)->layerState, PartialLayer::kPlaying);
    player_.update(100);
    EXPECT_EQ(actor_.layer(0)->layerState, PartialLayer::kEnded);
    // fadeOut of 255 or of a free slot changes nothing.
    player_.fadeOut(kNone);
    player_.fadeOut(5);
    EXPECT_EQ(player_.slot(5).flags, 0u);
}

TEST_F(PartialMotionPlayerTest, ActorStateStopsUnprotectedMotions) {
    ASSERT_EQ(start("w_a", 1, 1), 0);
    // The forced motion is the protected one: it keeps playing when the busy state ends the other.
    ASSERT_EQ(start("w_b", 1, 1, 1), 1);
    actor_.stateValue = 2;  // busy: a motion not started for the busy state gives way
    player_.update(33);
    EXPECT_EQ(actor_.layer(0)->layerState, PartialLayer::kEnded);
    EXPECT_EQ(actor_.layer(1)->layerState, PartialLayer::kPlaying);
    player_.stopNow(1);
    player_.update(33);
    EXPECT_FALSE(player_.isAnyPlaying());
    EXPECT_TRUE(player_.isFinished(1));
    // The alternative blend mode gives way in motion state 1.
    actor_.stateValue = 0;
    ASSERT_EQ(start("w_a", 1, 1), 0);
    // Differs from the blend value that play sets only in its lowest bit.
    actor_.layers.back()->blend = 0xFF142001u;
    actor_.stateValue = 1;
    player_.update(33);
    EXPECT_EQ(actor_.layers.back()->layerState, PartialLayer::kEnded);
}

// The ambient weight on track 3 climbs by 1/12 per frame, so 3 frames give 0.25 and the 9 after
// them reach 1. Where the posture does not allow the track, the weight stays at 0.
TEST_F(PartialMotionPlayerTest, AmbientTrackRamps) {
    struct Case {
        const char* posture;
        float after10;
    } cases[] = {{"z_drink1", 1.0f}, {"z_suwaru2", 0.0f}};
    for (const Case& c : cases) {
        TestEnhanceActor actor;
        actor.addMotion("w_amb", {7, 900.0f, {}});
        actor.kind = 0x8031;
        actor.posture = c.posture;
        PartialMotionPlayer player(&actor);
        ASSERT_EQ(player.play(N("w_amb"), 1, 1, 0, 1, 0, 0, 0, 0), 0);
        player.update(100);  // 3 frames: a quarter of the way up, or down from 0
        EXPECT_NEAR(actor.layer(0)->weights[3], c.after10 > 0.5f ? 0.25f : 0.0f, 1e-5f) << c.posture;
        player.update(300);
        EXPECT_NEAR(actor.layer(0)->weights[3], c.after10, 1e-5f) << c.posture;
    }
    // Down at twice the rate.
    TestEnhanceActor actor;
    actor.addMotion("w_amb", {7, 900.0f, {}});
    actor.kind = 0x8011;
    PartialMotionPlayer player(&actor);
    // Starts at full weight under a kind that allows the track. After the change of kind, 3 frames
    // at 1/6 each bring it from 1 to 0.5.
    ASSERT_EQ(player.play(N("w_amb"), 1, 1, 1, 1, 0, 0, 0, 0), 0);
    actor.kind = 0x8031;
    player.update(100);
    EXPECT_NEAR(actor.layer(0)->weights[3], 0.5f, 1e-5f);
    EXPECT_FALSE(player.allowsAmbientTrack());
}

}  // namespace
}  // namespace vireo::animation::test
