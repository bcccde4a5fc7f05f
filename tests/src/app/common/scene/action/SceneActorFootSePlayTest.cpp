// What the foot-sound listener plays: the analyser's events through the cooldown, the state
// gates and the volume steps to a recording sound layer; the water entries, the skip after a
// reset, the mute, the arm slots and their eviction, the wing events; and the contact each
// foot hands the analyser, with a walk through the engine's analyser.
#include <app/common/effect/EffectApi.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/action/FootSeDebugView.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::scene::test {
namespace {

using ::Varn::Kiva::Engine::Math::Vector;

// A sound that stays valid until stopped, recording its stop fade.
class RecordingProxy : public sound::driver::NullSoundControllerProxy {
public:
    // The vector is borrowed, not owned, so it must outlive the proxy; recordPlay passes the
    // global gStops.
    explicit RecordingProxy(std::vector<float>* stops) : stops_(stops) {}
    // Stopping also ends validity. That is how a test fakes a sound that ran out: it calls stop on
    // the proxy, and the listener finds an invalid handle at its next update.
    void stop(float fadeSeconds) override {
        stops_->push_back(fadeSeconds);
        stopped_ = true;
    }
    bool isValid() override { return !stopped_; }
    void setPos(const float position[4]) override { lastX = position[0]; }
    float lastX = -1.0f;

private:
    std::vector<float>* stops_;
    bool stopped_ = false;
};

// One call of the play hook. The pack name is copied to a string, so a record does not depend on
// the caller's FixedName.
struct Played {
    std::string pack;
    std::int32_t entry;
    float volume;
};
// The recorders live at namespace scope because the hooks are installed as plain functions and
// capture-less lambdas, which carry no state. SetUp clears them before each test.
std::vector<Played> gPlayed;
std::vector<float> gStops;
// Proxies in the order their sounds started, counted from SetUp. Tests that clear gPlayed midway
// leave this list alone, so an index here can differ from the one in gPlayed.
std::vector<RecordingProxy*> gProxies;
float gFade = 0.0f;
std::int32_t gZoneState = 0;
std::vector<std::int32_t> gEffects;

// Stands in for the sound layer: it notes the request and hands back a live handle, so the
// listener has something it can follow, stop and find ended.
void recordPlay(sound::SoundHandle* out, const FixedName& pack, std::int32_t entry, float volume, const float*,
                std::uint8_t) {
    gPlayed.push_back({pack.c_str(), entry, volume});
    auto* proxy = new RecordingProxy(&gStops);
    gProxies.push_back(proxy);
    *out = sound::SoundHandle(proxy, true, pack.c_str());
}
std::int32_t recordEffect(SceneObject*, std::int32_t event, const FixedName&, const float*, const float*,
                          std::int32_t) {
    gEffects.push_back(event);
    // An arbitrary value other than -1, so a test can tell the hook's own result passed through
    // from a request the listener turned down.
    return 7;
}

class FootSePlayTest : public ::testing::Test {
protected:
    // Installs the recording hooks first, then builds a listener of kind 2 with two feet, both
    // switches on and a named pack for each source. Tests change just the parts they are about.
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        ::vireo::testing::clearScreenMessages();
        gPlayed.clear();
        gStops.clear();
        gProxies.clear();
        gEffects.clear();
        gFade = 0.0f;
        gZoneState = 0;
        FootSeHooks hooks;
        hooks.playFootSe = recordPlay;
        hooks.requestFootStepEffect = recordEffect;
        hooks.zoneState = [] { return gZoneState; };
        setFootSeHooks(hooks);
        SceneActorGuiHooks gui;
        gui.screenFadeAmount = [] { return gFade; };
        setSceneActorGuiHooks(gui);
        effect::setEffectManagerMode(0, 0);

        // The raw pointer is kept for direct calls. The fixture does not delete it; TearDown goes
        // through releaseFootSounds on the player instead.
        listener = new FootSeEventListener();
        player.installFootSounds(listener);
        listener->setRacialType(2);
        listener->setFlagBits(BaseFootSeEventListener::kSoundsEnabled | BaseFootSeEventListener::kEffectsEnabled, true);
        // Valid limb indices are now 0 and 1. The element numbers are arbitrary but not negative,
        // since -1 marks a limb without its foot.
        listener->allocateLimbs(2);
        listener->limbs()[0].footElement = 10;
        listener->limbs()[1].footElement = 11;
        SceneActorActionPlayer::FootGround& ground = player.footGround();
        // The two packs have different names so that the recorded pack shows whether a sound came
        // from the ground or from the character.
        ground.pack = FixedName::fromText("grass");
        ground.charaPack = FixedName::fromText("chara");
    }
    // The hooks and the effect manager mode are process-wide, so they go back to their defaults
    // here; otherwise a later test would still call these recorders.
    void TearDown() override {
        player.releaseFootSounds();
        setFootSeHooks(FootSeHooks{});
        setSceneActorGuiHooks(SceneActorGuiHooks{});
        effect::setEffectManagerMode(0, 0);
        ::vireo::testing::clearScreenMessages();
    }
    // One frame of `seconds` whose analysis found a foot event.
    void step(std::int32_t event, std::int32_t limb, float strength, std::int32_t state = 0, float seconds = 0.1f,
              bool riding = false) {
        // Arm and wing events keep their defaults, and the analyser is bypassed: the event goes
        // straight to dispatchEvents, which applies the cooldown, the gates and the volume steps.
        FootFrameEvents events;
        events.foot = {event, limb, strength};
        FootFrameState frame;
        frame.rootState = state;
        frame.seconds = seconds;
        frame.riding = riding;
        listener->dispatchEvents(events, frame);
    }

    SceneActorActionPlayer player{nullptr, 0};
    FootSeEventListener* listener = nullptr;
};

TEST_F(FootSePlayTest, EventsThroughStateGatesToEntriesAndVolumes) {
    struct Case {
        const char* what;
        std::int32_t event, state;
        float strength;
        bool manual, battle;
        std::int32_t entry;  // -1: nothing plays
        const char* pack;
        // Expected volume after the offsets and the clamp. Manual contact gives 0.5 + 0.2 = 0.7.
        // Battle gives 0.9 + 0.4 = 1.3, clamped to 1.0. With both set only the battle offset
        // counts: 0.1 + 0.4 = 0.5.
        float volume;
    } cases[] = {
        {"walk", 0, 0, 0.5f, false, false, 0, "grass", 0.5f},
        {"run", 1, 0, 0.7f, false, false, 1, "grass", 0.7f},
        {"squat takes the character pack", 6, 0, 0.5f, false, false, 6, "chara", 0.5f},
        {"stand", 7, 0, 0.5f, false, false, 7, "chara", 0.5f},
        {"hard landing", 9, 0, 0.5f, false, false, 3, "grass", 0.5f},
        {"strength above one clamps", 0, 0, 3.0f, false, false, 0, "grass", 1.0f},
        {"manual contact adds 0.2", 0, 0, 0.5f, true, false, 0, "grass", 0.7f},
        {"battle adds 0.4 and clamps", 0, 0, 0.9f, false, true, 0, "grass", 1.0f},
        {"battle wins over manual", 0, 0, 0.1f, true, true, 0, "grass", 0.5f},
        {"zero strength gets the offset", 0, 0, 0.0f, true, false, 0, "grass", 0.2f},
        {"ladder exit plays at full volume", 0, 36, 0.2f, false, false, 0, "grass", 1.0f},
        {"ladder lets the ladder step through", 8, 34, 0.4f, false, false, 1, "grass", 0.4f},
        {"ladder stops a walk", 0, 33, 0.4f, false, false, -1, "", 0.0f},
        {"ladder stops a walk (35)", 0, 35, 0.4f, false, false, -1, "", 0.0f},
        {"state 40", 0, 40, 0.4f, false, false, -1, "", 0.0f},
        {"ledge 49", 1, 49, 0.4f, false, false, -1, "", 0.0f},
        {"ledge 51", 1, 51, 0.4f, false, false, -1, "", 0.0f},
        {"no event", -1, 0, 0.4f, false, false, -1, "", 0.0f},
        {"arm event is no foot event", 10, 0, 0.4f, false, false, -1, "", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPlayed.clear();
        // Every case uses foot 0 with a step of 0.1 s, less than the rest of a third of a second,
        // so without this the previous case's sound would silence the next one.
        listener->limbs()[0].cooldown = 0.0f;
        // Both modes are written for every case, true or false, so none carries over from the row
        // before.
        listener->setFlagBits(BaseFootSeEventListener::kManualContact, c.manual);
        effect::setEffectManagerMode(c.battle ? 1 : 0, 0);
        step(c.event, 0, c.strength, c.state);
        if (c.entry < 0) {
            EXPECT_TRUE(gPlayed.empty());
            continue;
        }
        // Fatal on purpose: the lines below index gPlayed[0], which does not exist when nothing
        // played.
        ASSERT_EQ(1u, gPlayed.size());
        EXPECT_EQ(c.pack, gPlayed[0].pack);
        EXPECT_EQ(c.entry, gPlayed[0].entry);
        EXPECT_FLOAT_EQ(c.volume, gPlayed[0].volume);
    }
}

// A foot that sounded rests a third of a second; a jump or a riding player sounds anyway.
TEST_F(FootSePlayTest, CooldownOfOneFoot) {
    step(0, 0, 0.5f, 0, 0.1f);
    step(0, 0, 0.5f, 0, 0.1f);
    EXPECT_EQ(1u, gPlayed.size()) << "0.1 s later the same foot is silent";
    step(0, 1, 0.5f, 0, 0.1f);
    EXPECT_EQ(2u, gPlayed.size()) << "the other foot has its own cooldown";
    // The jump comes while foot 0 is still resting from its first sound, so it can only be heard
    // by passing over the cooldown.
    step(2, 0, 0.5f, 0, 0.1f);
    EXPECT_EQ(3u, gPlayed.size()) << "a jump always sounds";
    step(0, 0, 0.5f, 0, 0.1f, true);
    EXPECT_EQ(4u, gPlayed.size()) << "riding sounds";
    // The forced sounds restarted the rest. Foot 0's own steps since its first sound add up to 0.5
    // s, which would be enough, but only 0.2 s have passed since the riding step.
    step(0, 0, 0.5f, 0, 0.2f);
    EXPECT_EQ(4u, gPlayed.size());
    // Now 0.2 + 0.2 = 0.4 s since the riding step, more than a third of a second.
    step(0, 0, 0.5f, 0, 0.2f);
    EXPECT_EQ(5u, gPlayed.size()) << "past a third of a second it sounds again";

    gPlayed.clear();
    // The fixture allocated two limbs, so 2 is one past the end and -1 lies before the start; both
    // must be turned away before a record is read.
    step(0, 2, 0.5f);
    step(0, -1, 0.5f);
    EXPECT_TRUE(gPlayed.empty()) << "a limb outside the records plays nothing";
    listener->limbs()[1].footElement = -1;
    // A full second is passed so that a running cooldown cannot be the reason for the silence.
    step(0, 1, 0.5f, 0, 1.0f);
    EXPECT_TRUE(gPlayed.empty()) << "a limb without its foot plays nothing";
}

TEST_F(FootSePlayTest, WaterEntriesFromTheSpecPack) {
    SceneActorActionPlayer::FootGround& ground = player.footGround();
    // With this material the contact events 0 to 3 take their entries from the character pack
    // instead of "grass", and inWater picks between two entries per event: a walk is 14 in water
    // and 12 out of it.
    ground.material = FixedName::fromText("Water");
    ground.secondPack = FixedName::fromText("splash");
    struct Case {
        std::int32_t event;
        bool inWater;
        std::int32_t entry;
    } cases[] = {{0, true, 14}, {0, false, 12}, {1, true, 15}, {1, false, 13}, {2, true, 19},
                 {2, false, 18}, {3, true, 17},  {3, false, 16}, {6, true, -1}, {4, false, -1}};
    for (const Case& c : cases) {
        // The trace number packs the case into one value: event 3 in water reads as 31, event 3
        // out of water as 30.
        SCOPED_TRACE(c.event * 10 + c.inWater);
        gPlayed.clear();
        ground.inWater = c.inWater;
        listener->limbs()[0].cooldown = 0.0f;
        step(c.event, 0, 0.5f);
        if (c.entry < 0) {
            EXPECT_TRUE(gPlayed.empty());
            continue;
        }
        // A contact event plays again from the second ground pack.
        ASSERT_EQ(2u, gPlayed.size());
        EXPECT_EQ("chara", gPlayed[0].pack);
        EXPECT_EQ(c.entry, gPlayed[0].entry);
        EXPECT_EQ("splash", gPlayed[1].pack);
    }
}

// After a reset exactly the next sound that found a pack is skipped; an event without a pack
// leaves the skip pending.
TEST_F(FootSePlayTest, ResetSkipsTheNextSoundWithAPack) {
    // No ground pack, so the first step finds nothing to play and must not use up the skip.
    player.footGround().pack = FixedName();
    listener->reset(true);
    // The steps of this test last a second each, well past the cooldown, so what silences a step
    // is the missing pack or the pending skip.
    step(0, 0, 0.5f, 0, 1.0f);
    EXPECT_TRUE(gPlayed.empty());
    EXPECT_NE(0u, listener->flags() & BaseFootSeEventListener::kSkipNextSound);
    player.footGround().pack = FixedName::fromText("grass");
    // This step finds a pack: the sound is swallowed and the flag cleared, which leaves the third
    // step free to play.
    step(0, 0, 0.5f, 0, 1.0f);
    EXPECT_TRUE(gPlayed.empty());
    EXPECT_EQ(0u, listener->flags() & BaseFootSeEventListener::kSkipNextSound);
    step(0, 0, 0.5f, 0, 1.0f);
    EXPECT_EQ(1u, gPlayed.size());
}

// Screen fade and zone state 5 silence sounds and effects together, while kSoundsEnabled silences
// the sounds alone. The rows at 0.01 and 0.02 bracket the fade limit.
TEST_F(FootSePlayTest, MutedOrSwitchedOff) {
    struct Case {
        const char* what;
        float fade;
        std::int32_t zone;
        bool sounds;
        std::size_t played, effects;
    } cases[] = {
        {"clear screen", 0.0f, 0, true, 1, 1},
        {"barely fading", 0.01f, 0, true, 1, 1},
        {"fading", 0.02f, 0, true, 0, 0},
        {"encounter", 0.0f, 5, true, 0, 0},
        {"other zone state", 0.0f, 6, true, 1, 1},
        {"sounds off", 0.0f, 0, false, 0, 1},
    };
    const float at[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPlayed.clear();
        gEffects.clear();
        gFade = c.fade;
        gZoneState = c.zone;
        listener->setFlagBits(BaseFootSeEventListener::kSoundsEnabled, c.sounds);
        listener->limbs()[0].cooldown = 0.0f;
        step(0, 0, 0.5f);
        EXPECT_EQ(c.played, gPlayed.size());
        // Without an event of its own the analyser asks for a walk's effect only when the
        // caller names a mode.
        EXPECT_EQ(-1, listener->spawnFootEffect(nullptr, FixedName::fromText("Soil"), at, at, -1));
        // Mode 0 names the walk, so the effect goes out as event 0 and the hook's 7 comes back.
        // When muted, the listener answers -1 and the hook is not reached.
        const std::int32_t result = listener->spawnFootEffect(nullptr, FixedName::fromText("Soil"), at, at, 0);
        EXPECT_EQ(c.effects, gEffects.size());
        EXPECT_EQ(c.effects ? 7 : -1, result);
        if (!gEffects.empty()) {
            EXPECT_EQ(0, gEffects[0]);
        }
    }
    // Fade and zone are cleared first, so the effects switch is the one thing left that can refuse
    // the request.
    gFade = 0.0f;
    gZoneState = 0;
    listener->setFlagBits(BaseFootSeEventListener::kEffectsEnabled, false);
    EXPECT_EQ(-1, listener->spawnFootEffect(nullptr, FixedName::fromText("Soil"), at, at, 0)) << "effects off";
}

// Arm swings of a two-legged actor sound from the character pack and are followed; a fifth evicts
// the oldest with a 0.1 s fade, and a slot whose sound ended is freed.
TEST_F(FootSePlayTest, ArmSoundsFillFourSlotsThenEvictTheOldest) {
    // Kind 1 is the two-legged one here. Arm sounds also need a forearm element on the limb; 20
    // and 21 differ so that a slot shows which arm it follows.
    listener->setRacialType(1);
    listener->limbs()[0].forearm = 20;
    listener->limbs()[1].forearm = 21;
    FootFrameEvents events;
    FootFrameState frame;
    frame.seconds = 0.1f;
    for (int i = 0; i < 4; ++i) {
        // Alternates event 10 on limb 0 with event 11 on limb 1. All four sound although each arm
        // swings again after 0.2 s: the rest of a third of a second that holds for feet does not
        // apply to arms.
        events.arm = {10 + (i & 1), i & 1, 0.6f};
        listener->dispatchEvents(events, frame);
    }
    ASSERT_EQ(4u, gPlayed.size());
    EXPECT_EQ(8, gPlayed[0].entry);
    EXPECT_EQ(9, gPlayed[1].entry);
    EXPECT_EQ("chara", gPlayed[0].pack);
    EXPECT_FLOAT_EQ(0.6f, gPlayed[0].volume);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(listener->armSlot(i).active) << i;
    EXPECT_TRUE(gStops.empty());

    // All four slots are taken, so this fifth swing has to evict one. The stop recorded below is
    // the evicted sound's.
    events.arm = {10, 0, 0.6f};
    listener->dispatchEvents(events, frame);
    ASSERT_EQ(1u, gStops.size());
    EXPECT_FLOAT_EQ(0.1f, gStops[0]);
    EXPECT_EQ(gProxies[4], listener->armSlot(0).handle.proxy()) << "the first slot held the oldest";
    EXPECT_EQ(20, listener->armSlot(0).element);

    // The slot of an ended sound is freed by the next frame's follow; the next sound takes it.
    gProxies[2]->stop(0.0f);
    // Stopping the proxy alone does not free the slot; it stays active until this update finds the
    // handle invalid.
    listener->update(0);
    EXPECT_FALSE(listener->armSlot(2).active);
    events.arm = {11, 1, 0.6f};
    listener->dispatchEvents(events, frame);
    EXPECT_EQ(gProxies[5], listener->armSlot(2).handle.proxy());
    // One stop is the earlier eviction and the other is the test's own call on gProxies[2]; the
    // new sound added none.
    EXPECT_EQ(2u, gStops.size()) << "no eviction while a slot is free";

    // No strength, no forearm or no character pack: nothing.
    gPlayed.clear();
    events.arm = {10, 0, 0.0f};
    listener->dispatchEvents(events, frame);
    listener->limbs()[1].forearm = -1;
    // Event 10 is sent to limb 1, whose forearm was just removed, with a non-zero strength, so the
    // missing element is the sole reason for silence.
    events.arm = {10, 1, 0.5f};
    listener->dispatchEvents(events, frame);
    EXPECT_TRUE(gPlayed.empty());
    // Limb 0 still has its forearm and the strength is non-zero; only the pack is missing now.
    player.footGround().charaPack = FixedName();
    events.arm = {10, 0, 0.5f};
    listener->dispatchEvents(events, frame);
    EXPECT_TRUE(gPlayed.empty());
}

// The winged kind sounds its wing beats from the second wing element; foot events of other
// kinds' wings do nothing.
TEST_F(FootSePlayTest, WingBeats) {
    listener->setRacialType(3);
    const std::int32_t second = 31;
    // For the winged kind the storage of heightThreshold holds the wing's element number as an
    // integer. The bits are copied because an assignment would convert 31 to the float 31.0, which
    // has another bit pattern.
    std::memcpy(&listener->limbs()[1].heightThreshold, &second, sizeof second);
    const std::int32_t none = -1;
    // All bits set reads back as the integer -1, so limb 0 has no wing element and its beat in the
    // table below must stay silent.
    std::memcpy(&listener->limbs()[0].heightThreshold, &none, sizeof none);
    struct Case {
        std::int32_t event, limb;
        float strength;
        std::int32_t entry;
    } cases[] = {{12, 1, 0.5f, 10}, {13, 1, 0.5f, 11}, {12, 0, 0.5f, -1}, {12, 1, 0.0f, -1},
                 {11, 1, 0.5f, -1}, {12, -1, 0.5f, -1}, {12, 2, 0.5f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event * 10 + c.limb);
        gPlayed.clear();
        FootFrameEvents events;
        events.wing = {c.event, c.limb, c.strength};
        listener->dispatchEvents(events, FootFrameState{});
        if (c.entry < 0) {
            EXPECT_TRUE(gPlayed.empty());
            continue;
        }
        ASSERT_EQ(1u, gPlayed.size());
        EXPECT_EQ(c.entry, gPlayed[0].entry);
        EXPECT_FLOAT_EQ(c.strength, gPlayed[0].volume);
    }
    listener->setRacialType(2);
    FootFrameEvents events;
    // The same event that played entry 10 above, so the changed kind alone explains the silence.
    events.wing = {12, 1, 0.5f};
    gPlayed.clear();
    listener->dispatchEvents(events, FootFrameState{});
    EXPECT_TRUE(gPlayed.empty()) << "only the winged kind beats";
}

// The contact each foot hands the analyser: by height above the reference in automatic mode
// (halved for the player in battle, 1.5 times in locomotion mode 3, a just-planted foot up to
// four times higher), by the just-planted bit in manual mode.
TEST_F(FootSePlayTest, FootContactByHeightOrByTheManualBit) {
    listener->analyzer().Setup(2, 0, 0, 0.33f);
    listener->limbs()[0].heightThreshold = 0.1f;
    struct Case {
        const char* what;
        float y;
        bool moved, manual, battlePlayer, groundTest;
        std::int32_t mode, state;
        // Limits worked out from the threshold of 0.1: halved for the battle player it is 0.05, so
        // 0.07 misses; mode 3 gives 0.15, so 0.14 touches; a just-planted foot reaches 0.4, so
        // 0.25 touches and 0.45 does not. State 0x230 is 560, where the planted allowance does not
        // apply.
        bool contact;
    } cases[] = {
        {"on the ground", 0.05f, true, false, false, true, 0, 0, true},
        {"at the threshold", 0.1f, true, false, false, true, 0, 0, true},
        {"above it, moving", 0.15f, true, false, false, true, 0, 0, false},
        {"battle player halves it", 0.07f, true, false, true, true, 0, 0, false},
        {"mode 3 raises it", 0.14f, true, false, false, true, 3, 0, true},
        {"planted above: elevated plant", 0.25f, false, false, false, true, 0, 0, true},
        {"planted too high", 0.45f, false, false, false, true, 0, 0, false},
        {"planted above in state 560", 0.25f, false, false, false, true, 0, 0x230, false},
        {"no ground test", 0.05f, true, false, false, false, 0, 0, false},
        {"manual, moving", 0.0f, true, true, false, true, 0, 0, false},
        {"manual, just planted", 0.9f, false, true, false, true, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener->setFlagBits(BaseFootSeEventListener::kManualContact, c.manual);
        FootFeedState state;
        state.locomotionMode = c.mode;
        state.rootState = c.state;
        state.battlePlayer = c.battlePlayer;
        state.groundTest = c.groundTest;
        // The foot comes from 1.0 away (moving) or from its last place lifted (just planted).
        FootLimbRecord& r = listener->limbs()[0];
        // The history is rewritten for each case. A foot counts as just planted when it is still
        // now but was not in the last frame: same place as last time with stillLastFrame at 0.
        r.lastX = 0.0f;
        r.lastY = c.y;
        r.lastZ = 0.0f;
        r.stillLastFrame = 0;
        // Only x differs from the last position. A moving foot covers 1.0, a planted one covers
        // nothing, and the height is the same in both, so height and motion are tested apart.
        const Vector p(c.moved ? 1.0f : 0.0f, c.y, 0.0f, 1.0f);
        EXPECT_EQ(c.contact, listener->feedFoot(0, p, nullptr, nullptr, 0.0f, state));
        // The analyser receives the contact as the w of the joint's position, 1 for touching and 0
        // for not, while y stays the measured height.
        EXPECT_EQ(c.contact ? 1.0f : 0.0f, listener->analyzer().Input().feet[0].joint[0].position.w);
        EXPECT_EQ(c.y, listener->analyzer().Input().feet[0].joint[0].position.y);
    }
    FootFeedState state;
    // Two records exist, so limb 2 has none; the call reports no contact instead of reading past
    // the end.
    EXPECT_FALSE(listener->feedFoot(2, Vector(0.0f, 0.0f, 0.0f, 1.0f), nullptr, nullptr, 0.0f, state))
        << "past the records";
}


// In battle the style slot picks the part whose ground and pack a step sounds from: part 0,
// 10 or 20 of the actor, the listener's own part when that one does not exist.
std::int32_t gStyleSlot = 0;
TEST_F(FootSePlayTest, TheBattleStyleSlotPicksTheSoundingPart) {
    SceneActorActionController controller;
    // Part 10 is made and part 20 is not, so slot 1 finds its part and slot 2 shows the fallback.
    ASSERT_TRUE(controller.createPart(10));
    SceneActorActionPlayer* main = controller.getPart(0);
    auto* own = new FootSeEventListener();
    main->installFootSounds(own);
    own->setRacialType(2);
    own->setFlagBits(BaseFootSeEventListener::kSoundsEnabled, true);
    own->allocateLimbs(1);
    own->limbs()[0].footElement = 3;
    main->footGround().pack = FixedName::fromText("grass");
    controller.getPart(10)->footGround().pack = FixedName::fromText("style_b");
    SceneActorFieldHooks field;
    field.battleStylePartIndex = [] { return gStyleSlot; };
    setSceneActorFieldHooks(field);
    struct Case {
        std::int32_t slot;
        const char* pack;
    } cases[] = {{0, "grass"}, {1, "style_b"}, {2, "grass"}, {7, "grass"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        gStyleSlot = c.slot;
        gPlayed.clear();
        own->limbs()[0].cooldown = 0.0f;
        FootFrameEvents events;
        events.foot = {0, 0, 0.5f};
        FootFrameState frame;
        frame.rootState = 0;
        own->dispatchEvents(events, frame);
        ASSERT_EQ(1u, gPlayed.size());
        EXPECT_EQ(c.pack, gPlayed[0].pack);
    }
    // The field hooks are shared by the whole process, and the base fixture's TearDown does not
    // reset them, so the test does it here.
    setSceneActorFieldHooks(SceneActorFieldHooks{});
    main->releaseFootSounds();
}

// ---- The development view: switches, print lines and the marker collector ----

std::vector<std::pair<std::string, int>> gLogged;
// The text is copied because the pointer need not stay valid after the call.
int recordLog(const char* text, int level) {
    gLogged.emplace_back(text, level);
    return 0;
}

class FootSeDebugTest : public FootSePlayTest {
protected:
    // The base fixture runs first because it starts the debug log; the callback is saved and
    // replaced after that, and the switches begin at their defaults.
    void SetUp() override {
        FootSePlayTest::SetUp();
        gLogged.clear();
        savedLog_ = ::Varn::Kiva::Engine::engineLogCallback;
        ::Varn::Kiva::Engine::engineLogCallback = recordLog;
        footSeDebug() = FootSeDebugSwitches{};
    }
    void TearDown() override {
        // This also drops the collector pointer. view_ is a member of the fixture, so a pointer
        // left behind would dangle once the test object is gone.
        footSeDebug() = FootSeDebugSwitches{};
        ::Varn::Kiva::Engine::engineLogCallback = savedLog_;
        setDebugOptionBits(kDebugDrawWord, kDebugDrawSwitch, false);
        // Takes and discards what was drawn, since the record of shapes would otherwise carry over
        // into the next test.
        debug::testing::takeDrawnShapes();
        FootSePlayTest::TearDown();
    }
    ::Varn::Kiva::Engine::EngineLogFunction savedLog_ = nullptr;
    FootSeDebugView view_;
};

TEST_F(FootSeDebugTest, WithoutTheCollectorNothingIsKeptOrDrawn) {
    const float at[4] = {1, 2, 3, 1}, white[4] = {1, 1, 1, 1};
    // Each add reports by its result whether the record was kept; with no collector set there is
    // nowhere to keep it.
    EXPECT_FALSE(addFootSeValueMarker(at, white, 0.5f, false, -1));
    EXPECT_FALSE(addFootSeContactBox(at, white));
    EXPECT_FALSE(addFootSeLine(FootSeLine{}));
    EXPECT_FALSE(addFootSeAxisCross(at, 0.3f, white));
    setDebugOptionBits(kDebugDrawWord, kDebugDrawSwitch, true);
    drawFootSeDebugView(false);
    EXPECT_TRUE(debug::testing::takeDrawnShapes().empty()) << "no legend without the collector";
    // A played step with every switch but the collector: nothing printed, no marker.
    step(0, 0, 0.5f);
    ASSERT_EQ(1u, gPlayed.size());
    EXPECT_TRUE(gLogged.empty());
}

TEST_F(FootSeDebugTest, RecordsAsTheAddsBuildThem) {
    footSeDebug().collector = &view_;
    // The w of 0 is deliberate: the marker is expected to store 1 there whatever the caller
    // passed.
    const float at[4] = {1, 2, 3, 0}, red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    ASSERT_TRUE(addFootSeValueMarker(at, red, 7.9f, true, FootSeMarker::kAxisCross));
    ASSERT_TRUE(addFootSeContactBox(at, green));
    ASSERT_EQ(2u, view_.markerCount());
    const FootSeMarker& value = view_.marker(0);
    EXPECT_EQ(1.0f, value.position[3]);
    // The integer option is only a flag for display; the stored value remains 7.9 and is not
    // truncated.
    EXPECT_EQ(7.9f, value.value);
    EXPECT_EQ(FootSeMarker::kShowValue | FootSeMarker::kInteger, value.flags);
    EXPECT_EQ(FootSeMarker::kAxisCross, value.shape);
    const FootSeMarker& box = view_.marker(1);
    EXPECT_EQ(-1.0f, box.value);
    EXPECT_EQ(FootSeMarker::kBox | FootSeMarker::kShowValue, box.flags);
    EXPECT_EQ(-1, box.shape);
    // A reset marker: white, value 0, size 0.1, default shape, only the value shown.
    FootSeMarker reset = value;
    reset.reset();
    EXPECT_EQ(255.0f, reset.colour[0]);
    EXPECT_EQ(0.0f, reset.value);
    EXPECT_EQ(0.1f, reset.size);
    EXPECT_EQ(-1, reset.shape);
    EXPECT_EQ(FootSeMarker::kShowValue, reset.flags);
    // An axis cross of two colours is two lines, x then y, each of the length about the centre.
    ASSERT_TRUE(addFootSeAxisCross(at, 0.3f, red, green));
    ASSERT_EQ(2u, view_.lineCount());
    // Half the length lies on each side of the centre: 1 + 0.15 and 1 - 0.15 along x, then 2 +
    // 0.15 and 2 - 0.15 along y for the second line.
    EXPECT_FLOAT_EQ(1.15f, view_.line(0).start[0]);
    EXPECT_FLOAT_EQ(0.85f, view_.line(0).end[0]);
    EXPECT_FLOAT_EQ(2.15f, view_.line(1).start[1]);
    EXPECT_FLOAT_EQ(1.85f, view_.line(1).end[1]);
    EXPECT_EQ(2.0f, view_.line(0).start[1]);
}

TEST_F(FootSeDebugTest, FullListsRefuseAndADrawEmptiesThemAndDrawsTheLegend) {
    footSeDebug().collector = &view_;
    const float at[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < FootSeDebugView::kMarkerCapacity; ++i) ASSERT_TRUE(addFootSeContactBox(at, white));
    // A full list refuses the new record and keeps the old ones; nothing is overwritten.
    EXPECT_FALSE(addFootSeContactBox(at, white));
    for (std::size_t i = 0; i < FootSeDebugView::kLineCapacity; ++i) ASSERT_TRUE(addFootSeLine(FootSeLine{}));
    EXPECT_FALSE(addFootSeLine(FootSeLine{}));
    setDebugOptionBits(kDebugDrawWord, kDebugDrawSwitch, true);
    // Empties the record of drawn shapes, so what is taken later comes from the two draws below.
    debug::testing::takeDrawnShapes();
    drawFootSeDebugView(true);
    EXPECT_EQ(FootSeDebugView::kMarkerCapacity, view_.markerCount()) << "suppressed: nothing drawn or emptied";
    drawFootSeDebugView(false);
    EXPECT_EQ(0u, view_.markerCount());
    EXPECT_EQ(0u, view_.lineCount());
    const std::vector<debug::testing::DrawnShape> legend = debug::testing::takeDrawnShapes();
    // The draw also went through the full marker and line lists, yet 14 legend boxes are all that
    // is expected in this record.
    ASSERT_EQ(14u, legend.size());
    // Boxes are 16 high and 16 apart, with one row left empty after the tenth and after the
    // twelfth (164 to 196, 212 to 244). That separates events 0 to 9 of the feet, 10 and 11 of the
    // arms, and 12 and 13 of the wings.
    const float rows[14] = {20, 36, 52, 68, 84, 100, 116, 132, 148, 164, 196, 212, 244, 260};
    for (std::size_t i = 0; i < legend.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(legend[i].rectangle);
        EXPECT_EQ(600.0f, legend[i].x0);
        EXPECT_EQ(610.0f, legend[i].x1);
        EXPECT_EQ(rows[i], legend[i].y0);
        EXPECT_EQ(rows[i] + 16.0f, legend[i].y1);
        // The box index is the event number, so the legend must agree with the colour that event's
        // markers get.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(footSeEventColour(std::int32_t(i))[c], legend[i].colour[c]);
    }
    // Markers added after the draw wait for the next one; without the legend switch only they draw.
    EXPECT_TRUE(addFootSeContactBox(at, white));
    footSeDebug().legend = false;
    drawFootSeDebugView(false);
    EXPECT_EQ(0u, view_.markerCount());
    EXPECT_TRUE(debug::testing::takeDrawnShapes().empty());
}

TEST_F(FootSeDebugTest, PlayedEventsPrintAtLevelTwoAndLeaveAMarkerInTheirColour) {
    footSeDebug().collector = &view_;
    footSeDebug().eventPrint = true;
    step(1, 0, 0.5f);
    ASSERT_EQ(1u, gPlayed.size());
    ASSERT_EQ(1u, gLogged.size());
    // The line is the event's name, the strength with six decimals and a newline; event 1 is the
    // run.
    EXPECT_EQ("FOOT_STEP_RUNS 0.500000\n", gLogged[0].first);
    EXPECT_EQ(2, gLogged[0].second);
    ASSERT_EQ(1u, view_.markerCount());
    EXPECT_EQ(0.5f, view_.marker(0).value);
    EXPECT_EQ(0.0f, view_.marker(0).colour[1]) << "RUNS is red";
    // A sound that does not play (an empty pack) prints nothing and marks the place in red.
    gLogged.clear();
    player.footGround().pack = FixedName{};
    // Clears any rest on the other foot, so the empty pack is what keeps this step silent.
    listener->limbs()[1].cooldown = 0.0f;
    step(0, 1, 0.5f);
    EXPECT_TRUE(gLogged.empty());
    ASSERT_EQ(2u, view_.markerCount());
    // The marker is left even though nothing played, in a fixed colour rather than the event's
    // own, so a silent contact can still be seen in the view.
    EXPECT_EQ(255.0f, view_.marker(1).colour[0]);
    EXPECT_EQ(32.0f, view_.marker(1).colour[1]);
    EXPECT_EQ(0u, view_.marker(1).flags) << "no value shown";
    // The skipped sound after a reset prints nothing either.
    player.footGround().pack = FixedName::fromText("grass");
    listener->reset(false);
    gLogged.clear();
    // Half a second is past the cooldown, so this step is lost to the skip that reset left
    // pending, and the identical step after it prints.
    step(0, 0, 0.5f, 0, 0.5f);
    EXPECT_TRUE(gLogged.empty());
    step(0, 0, 0.5f, 0, 0.5f);
    ASSERT_EQ(1u, gLogged.size());
    EXPECT_EQ("FOOT_STEP_WALKS 0.500000\n", gLogged[0].first);
}

}  // namespace
}  // namespace vireo::scene::test
