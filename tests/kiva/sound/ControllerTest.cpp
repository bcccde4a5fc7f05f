// Controllers: sound, bank, bus, reverb and effect handles over the sound system, their
// defaults when empty or stale, the refused values and fade rules, ticks conversion.
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/IEffect.h>

#include <cstring>
#include <limits>

#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
using Driver::SoundController;

// The track waits 100 seconds, far longer than any test runs, so a sound ends only because the
// test stops it.
const char kLong[] = "Wait ms=100000\nEnd";

class ControllerTest : public SoundFixture {
protected:
    // Bank 1: sound 0 (fade-in 300 ms, fade-out 0), sound 1 (fade-out 200 ms, ranges set).
    std::uint32_t AddFadeBank() {
        // The parameter records are written by byte offset: 48 holds the maximum range, 52 the
        // minimum, 80 the doppler value, 88 the interior range, 116 the fade-in and 118 the
        // fade-out, the last two as 16 bit milliseconds. Sound 0 takes the first record and sound
        // 1 the second.
        qzbtest::BankSpec spec;
        spec.sounds = {Sound(1, {0}), Sound(1, {0}, 1, 7, 1)};
        spec.sounds[1].gameValue = 42;
        spec.tracks = {tracktest::Assemble(kLong)};
        spec.audio = {qzbtest::PcmAudio(Tone(480, 1000.0), 1, 48000)};
        spec.params.resize(2);
        // Stores the low byte first: 300 is written as 44, then 1.
        auto put16 = [](std::array<std::uint8_t, 128>& p, std::size_t at, std::uint16_t v) {
            p[at] = std::uint8_t(v), p[at + 1] = std::uint8_t(v >> 8);
        };
        auto putF = [](std::array<std::uint8_t, 128>& p, std::size_t at, float v) { std::memcpy(&p[at], &v, 4); };
        put16(spec.params[0], 116, 300);
        put16(spec.params[1], 118, 200);
        putF(spec.params[1], 48, 40.0f);
        putF(spec.params[1], 52, 2.0f);
        putF(spec.params[1], 88, 0.5f);
        putF(spec.params[1], 80, 0.25f);
        return AddSpec(spec);
    }
    SoundController Make(std::uint32_t bank, std::int32_t index) {
        SoundController c;
        // This only creates the sound and binds the handle to it; nothing plays until a test calls
        // Start.
        driver_->PlaySoundUnplaced(c, bank, index, nullptr, 0, 0, 0);
        return c;
    }
};

TEST_F(ControllerTest, AStaleCopyKeepsItsIdAndAnswersDefaults) {
    const std::uint32_t bank = AddFadeBank();
    const SoundController c = Make(bank, 1);
    ASSERT_NE(0, c.GetId());
    // The copy holds the id and not the sound, so both handles reach the same sound and both go
    // stale together.
    const SoundController copy = c;
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(Driver::kStarted, copy.Start(0, 0));
    EXPECT_EQ(4, copy.Start(0, 0));  // already playing
    EXPECT_EQ(7, copy.GetPriority());
    EXPECT_EQ(42, copy.GetSoundCategory());
    EXPECT_EQ(1, copy.GetBus());
    EXPECT_EQ(bank, copy.GetBankId());
    EXPECT_FALSE(copy.IsFinished());
    EXPECT_NE(0u, copy.GetCreateOrder());
    c.Stop(0);
    Run(20);
    EXPECT_FALSE(copy.IsValid());
    // The id is kept after the sound has gone. It is the lookup that fails, and the defaults below
    // follow from that.
    EXPECT_EQ(c.GetId(), copy.GetId());
    EXPECT_TRUE(copy.IsFinished());
    EXPECT_EQ(0u, copy.GetStatus());
    EXPECT_EQ(-1, copy.GetPlayPosition());
    EXPECT_EQ(0u, copy.GetCreateOrder());
    EXPECT_EQ(Driver::kNoSound, copy.Start(0, 0));
    // The 9s show which outputs are written: a stale handle fills in the position as 0, 0, 0, 1,
    // while GetRange returns false and leaves its output alone. Null is accepted for the ranges
    // the caller does not want.
    float p[4] = {9, 9, 9, 9};
    copy.GetPosition(p);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), std::vector<float>(p, p + 4));
    float range = -1.0f;
    EXPECT_FALSE(copy.GetRange(&range, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1.0f, range);
    // The empty handle answers the same defaults.
    const SoundController empty;
    EXPECT_EQ(Driver::kNoSound, empty.Start(0, 0));
    EXPECT_TRUE(empty.IsFinished());
    EXPECT_FALSE(empty.IsValid());
}

TEST_F(ControllerTest, NonFiniteVolumesAndPitchesAreRefused) {
    const std::uint32_t bank = AddFadeBank();
    const SoundController c = Make(bank, 0);
    RootSound* s = sounds_->FindSound(c.GetId());
    ASSERT_NE(nullptr, s);
    // A negative id denotes a placed sound, and this one has no layout page. The value is checked
    // before the page is needed, so the same refusals are logged.
    const SoundController placed{-5, nullptr};
    for (const SoundController& target : {c, placed}) {
        // Clearing the log for each target keeps the messages of the first from satisfying the
        // checks of the second.
        log_.Clear();
        // Infinity is refused just like a NaN, and with the same message.
        target.SetVolume(std::numeric_limits<float>::infinity(), 0);
        target.SetPitch(std::numeric_limits<float>::quiet_NaN(), 0);
        EXPECT_TRUE(Logged("[sd][driver] SoundController::SetVolume input nan !!"));
        EXPECT_TRUE(Logged("[sd][driver] SoundController::SetPitch input nan !!"));
    }
    // The refused values left volume and pitch at 1; the finite ones below go through the same
    // handle and are taken.
    EXPECT_FLOAT_EQ(1.0f, s->GetVolume());
    EXPECT_FLOAT_EQ(1.0f, s->GetPitch());
    c.SetVolume(0.5f, 0);
    c.SetPitch(2.0f, 0);
    EXPECT_FLOAT_EQ(0.5f, s->GetVolume());
    EXPECT_FLOAT_EQ(2.0f, s->GetPitch());
}

TEST_F(ControllerTest, StopAndStartWithFadeTakeTheSoundsOwnTimes) {
    const std::uint32_t bank = AddFadeBank();
    // Fade-out 0: -1 stops at once.
    const SoundController quick = Make(bank, 0);
    quick.Start(0, 0);
    // A time of -1 means the sound's own fade-out, which is 0 for this sound.
    quick.Stop(-1);
    Run(10);
    EXPECT_FALSE(quick.IsValid());
    // Fade-out 200 ms: -1 fades.
    const SoundController slow = Make(bank, 1);
    slow.Start(0, 0);
    slow.Stop(-1);
    // At 100 of the 200 ms the sound still exists and reports that it is stopping; after 250 ms it
    // is gone.
    Run(100);
    EXPECT_TRUE(slow.IsValid());
    EXPECT_EQ(std::uint32_t(Driver::kSoundStopping), slow.GetStatus());
    Run(150);
    EXPECT_FALSE(slow.IsValid());
    // Fade-in 300 ms from 0 to the target.
    const SoundController in = Make(bank, 0);
    // The arguments after the time are the target volume and the starting volume. Here -1 selects
    // the sound's own fade-in of 300 ms.
    EXPECT_EQ(Driver::kStarted, in.StartWithFade(-1, 0.8f, 0.0f, 0, 0));
    RootSound* s = sounds_->FindSound(in.GetId());
    ASSERT_NE(nullptr, s);
    EXPECT_FLOAT_EQ(0.0f, s->GetVolume());
    Run(150);
    // Half of the fade gives 0.8 * 150 / 300 = 0.4, and the tolerance allows for the volume moving
    // in steps.
    EXPECT_NEAR(0.4f, s->GetVolume(), 0.03f);
    Run(200);
    EXPECT_FLOAT_EQ(0.8f, s->GetVolume());
    // Without a fade the target is taken at once.
    const SoundController flat = Make(bank, 0);
    // With a time of 0 the starting volume of 0 is passed over.
    EXPECT_EQ(Driver::kStarted, flat.StartWithFade(0, 0.3f, 0.0f, 0, 0));
    EXPECT_FLOAT_EQ(0.3f, sounds_->FindSound(flat.GetId())->GetVolume());
}

TEST_F(ControllerTest, TicksConvertToWholeMilliseconds) {
    const std::uint32_t bank = AddFadeBank();
    const SoundController c = Make(bank, 0);
    c.Start(0, 0);
    RootSound* s = sounds_->FindSound(c.GetId());
    // There are 300 ticks to a millisecond and the division drops the remainder: 299 gives 0 ms,
    // 300000 gives 1000 ms.
    const std::uint32_t under = 299, second = 300000;
    c.SetVolumeTicks(0.5f, &under);  // 0 ms: at once
    EXPECT_FLOAT_EQ(0.5f, s->GetVolume());
    c.SetVolumeTicks(1.0f, &second);  // 1000 ms
    Run(500);
    // Halfway from 0.5 to 1.0 after 500 of the 1000 ms.
    EXPECT_NEAR(0.75f, s->GetVolume(), 0.02f);
    Run(500);
    EXPECT_FLOAT_EQ(1.0f, s->GetVolume());
}

TEST_F(ControllerTest, UnplacedOnlyAndPlacedOnlyOperations) {
    const std::uint32_t bank = AddFadeBank();
    const SoundController c = Make(bank, 1);
    // An unplaced sound refuses new ranges but still reports those of its bank, so the values read
    // below are 40 and 2, not 10 and 1.
    EXPECT_FALSE(c.SetRange(10.0f, 1.0f));
    EXPECT_TRUE(Logged("SoundController::SetRange ignore because 2D Sound!!!"));
    float maxRange = 0, minRange = 0, interior = 0, doppler = 0;
    EXPECT_TRUE(c.GetRange(&maxRange, &minRange, &interior, &doppler));
    EXPECT_EQ((std::vector<float>{40.0f, 2.0f, 0.5f, 0.25f}), (std::vector<float>{maxRange, minRange, interior, doppler}));
    // A placed id without a layout page: refusals are logged, answers are the defaults.
    const SoundController placed{std::int32_t(0x80000001u), nullptr};
    log_.Clear();
    placed.SetSendVolume(0, 0.5f, 0);
    placed.SetLayoutVolume(0.5f);
    EXPECT_EQ(0, placed.GetAudioChannelCount());
    EXPECT_TRUE(Logged("[sd][Driver] Err: SetSendVolume(SoundObject)"));
    EXPECT_TRUE(Logged("[sd][Driver] Err: SetLayoutVolume(SoundObject)"));
    EXPECT_TRUE(Logged("[sd][Driver] Err: GetAudioChannelCount(SoundObject)"));
    EXPECT_FALSE(placed.SetRange(1.0f, 1.0f));
    EXPECT_TRUE(placed.IsFinished());
    EXPECT_EQ(Driver::kNoSound, SoundController{}.StartWithFade(0, 1.0f, 0.0f, 0, 0));
    // Levels and the control value through SetSendType and SetSend.
    c.SetSend(0.5f, 0);
    EXPECT_FLOAT_EQ(0.5f, sounds_->FindSound(c.GetId())->GetControlValue());
    c.Pause(0);
    Run(10);
    // The status is masked because it can carry other bits besides the paused one.
    EXPECT_EQ(std::uint32_t(Driver::kSoundPaused), c.GetStatus() & Driver::kSoundPaused);
    c.Resume(0);
    Run(10);
    EXPECT_EQ(0u, c.GetStatus() & Driver::kSoundPaused);
}

TEST_F(ControllerTest, BankAndBusControllersReachTheirSoundsOnly) {
    const std::uint32_t a = AddFadeBank();
    // The only sound of this bank goes to bus 2, so the bank and bus controllers below can be told
    // apart by which of the two sounds they stop.
    const std::uint32_t b = AddBank({Sound(1, {0}, 2)}, {kLong});
    const SoundController inA = Make(a, 1), inB = Make(b, 0);
    inA.Start(0, 0);
    inB.Start(0, 0);
    Driver::BankController bankA;
    driver_->GetBankController(bankA, a);
    EXPECT_EQ(2, bankA.GetSoundCount());
    EXPECT_EQ(1, bankA.GetSoundBus(1));
    std::uint8_t priority = 0;
    // The return value tells whether the sound was found; the priority itself comes back through
    // the pointer.
    EXPECT_TRUE(bankA.GetSoundPriority(1, &priority));
    EXPECT_EQ(7, priority);
    bankA.StopAllSoundsAtOnce();
    Run(10);
    EXPECT_FALSE(inA.IsValid());
    EXPECT_TRUE(inB.IsValid());
    const Driver::BankController none;
    EXPECT_EQ(0, none.GetSoundCount());
    EXPECT_EQ(-1, none.GetSoundBus(0));

    Driver::BusController bus2;
    driver_->GetBusController(bus2, 2);
    EXPECT_EQ(2, bus2.GetMaxSounds());
    EXPECT_EQ(1, bus2.GetRegisteredCount());
    // With a single sound registered on the bus, the search can only return that one.
    EXPECT_EQ(inB.GetId(), bus2.FindMostInconsequentialSound(true));
    bus2.Pause(0, true);
    // The paused state of the bus is visible at once, without running the engine.
    EXPECT_TRUE(bus2.IsStaticPaused());
    bus2.Resume(0);
    EXPECT_FALSE(bus2.IsStaticPaused());
    bus2.SetVolume(0.5f, 0);
    EXPECT_FLOAT_EQ(0.5f, bus2.GetVolume());
    // inA is already gone, so inB is the last sound left to stop.
    bus2.StopAllSounds(0);
    Run(10);
    EXPECT_FALSE(inB.IsValid());
    const Driver::BusController empty;
    EXPECT_EQ(0, empty.GetMaxSounds());
    EXPECT_FALSE(empty.IsStaticPaused());
    EXPECT_EQ(0.0f, empty.GetVolume());
}

// Records the last call it receives, so a test can see exactly what a controller passed on. It has
// no processor to offer and is not attached to a voice.
struct SpyEffect : Driver::IEffect {
    bool bypass = false;
    float value = 0;
    std::uint32_t id = 0, time = 0;
    void SetBypass(bool b) override { bypass = b; }
    bool IsBypassed() override { return bypass; }
    void SetParameter(float v, std::uint32_t i, std::uint32_t t) override { value = v, id = i, time = t; }
    void Update(std::int32_t) override {}
    void Attach(plat::audio::Voice*, std::int32_t) override {}
    plat::audio::Effect* GetXAPO() override { return nullptr; }
};

TEST_F(ControllerTest, EffectAndReverbControllersForwardOrAnswerDefaults) {
    SpyEffect spy;
    // The controller holds a plain pointer to the spy, which must therefore outlive it.
    const Driver::EffectController effect{&spy};
    effect.SetBypass(true);
    effect.SetParameter(0.5f, 3, 100);
    EXPECT_TRUE(spy.bypass);
    // Value, id and time arrive unchanged and in the same order.
    EXPECT_EQ(0.5f, spy.value);
    EXPECT_EQ(3u, spy.id);
    EXPECT_EQ(100u, spy.time);
    Driver::EffectController{}.SetBypass(true);  // nothing to reach
    Driver::ReverbController reverb;
    // A number without a configured reverb leaves the handle empty, and an empty handle answers as
    // a reverb that is bypassed and has level 0.
    driver_->GetReverbController(reverb, 1);  // only reverb 0 is configured
    EXPECT_TRUE(reverb.IsEmpty());
    EXPECT_EQ(-1, reverb.GetNumber());
    EXPECT_TRUE(reverb.IsBypassed());
    EXPECT_EQ(0.0f, reverb.GetLevel());
}

}  // namespace
