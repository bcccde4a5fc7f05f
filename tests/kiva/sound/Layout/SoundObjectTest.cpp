// The placed-object base: record header layout, start state, the update gates (enable, pause,
// bus pause, wait countdown), the live-sound rules, callbacks at destruction, and the shared
// calculations the sound kinds use.
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "../support/SoundFixture.h"

namespace {

using namespace soundtest;
namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::SoundObject;
using Layout::SoundObjectHeader;
using Layout::Vector;

// Lets the base be tested without one of the real sound kinds. CopyDataOut is stubbed to report 0,
// and the setters write inherited members directly, so a test can put the object on a bus, hand it
// a live sound or give it a movement history without going through the normal update path.
class TestObject : public SoundObject {
public:
    using SoundObject::SoundObject;
    std::int32_t CopyDataOut(void*, std::int32_t) override { return 0; }
    void SetBus(std::uint8_t bus) { bus_ = bus; }
    void SetController(const Driver::SoundController& c) { controller_ = c; }
    // Replaces both positions and the count together. The count matters by itself: the Doppler
    // calculation ignores the positions while it is 1.
    void SetHistory(const Vector& previous, const Vector& current, std::int32_t count) {
        previous_ = previous, current_ = current, historyCount_ = count;
    }
};

// Zeroes the whole header before setting fields, so group, version and volume scales start at 0.
// The callers keep the returned header in a local declared before the object, because the object
// is given its address.
SoundObjectHeader Header(std::uint8_t flags = 0, std::uint8_t flags2 = 0) {
    SoundObjectHeader h{};
    h.size = 128;
    h.type = 3;
    h.flags = flags;
    h.flags2 = flags2;
    h.bankId = 5;
    h.localId = 9;
    return h;
}

// Pins the header to its byte layout. Inserting, widening or reordering a field moves the ones
// after it, which would make record data land in the wrong members without any compile error.
TEST(SoundObjectHeaderTest, FieldsSitAtTheirRecordOffsets) {
    EXPECT_EQ(0u, offsetof(SoundObjectHeader, size));
    EXPECT_EQ(2u, offsetof(SoundObjectHeader, type));
    EXPECT_EQ(3u, offsetof(SoundObjectHeader, version));
    EXPECT_EQ(4u, offsetof(SoundObjectHeader, flags));
    EXPECT_EQ(5u, offsetof(SoundObjectHeader, groupNo));
    EXPECT_EQ(6u, offsetof(SoundObjectHeader, localId));
    EXPECT_EQ(8u, offsetof(SoundObjectHeader, bankId));
    EXPECT_EQ(12u, offsetof(SoundObjectHeader, flags2));
    EXPECT_EQ(14u, offsetof(SoundObjectHeader, abGroupNo));
    EXPECT_EQ(16u, offsetof(SoundObjectHeader, volumeScales));
}

TEST(SoundObjectBaseTest, StartsEnabledWithKeepAndFirstUpdatePending) {
    const SoundObjectHeader h = Header();
    TestObject o(&h, nullptr, 2, 11);
    EXPECT_EQ(Layout::kStateKeep | Layout::kStateFirstUpdatePending, o.GetStateFlags());
    EXPECT_EQ(std::uint32_t(Layout::kRunEnabled), o.GetRunFlags());
    EXPECT_TRUE(o.IsPlaying());  // no sound and not failed
    // IsPlaying is true here merely because nothing has failed, whereas the filter query needs a
    // live sound and gives 0 without one.
    EXPECT_FLOAT_EQ(0.0f, o.GetFilterIfPlaying());
    // With no sound attached, Play accepts the request by returning 0 and leaves a pending fade-in
    // in the state flags. The refusal code for a live sound is 7.
    EXPECT_EQ(0, o.Play(100, 0.5f, 0.0f));
    EXPECT_TRUE(o.GetStateFlags() & Layout::kStateFadeInPending);
    EXPECT_EQ(0, o.SetSeekPass(30));
    std::uint32_t bank = 0;
    std::int32_t sound = 0;
    // An ordinary local id needs no lookup: bank 5 and sound 9 come straight from the header, so
    // this works with no driver running.
    ASSERT_TRUE(o.ResolveBankIds(bank, sound));
    EXPECT_EQ(5u, bank);
    EXPECT_EQ(9, sound);
}

// When localId holds kLocalIdIsLabel, the bankId field carries a label that has to be looked up,
// and without a driver the lookup has to fail cleanly instead of treating 12003 as a bank.
TEST(SoundObjectBaseTest, ALabelWithoutADriverDoesNotResolve) {
    SoundObjectHeader h = Header();
    h.localId = Layout::kLocalIdIsLabel;
    h.bankId = 12003;
    TestObject o(&h, nullptr, 0, 1);
    std::uint32_t bank = 7;
    std::int32_t sound = 7;
    EXPECT_FALSE(o.ResolveBankIds(bank, sound));
}

TEST(SoundObjectBaseTest, UpdateFrameGatesOnEnableAndPause) {
    const SoundObjectHeader h = Header();
    TestObject o(&h, nullptr, 0, 1);
    EXPECT_TRUE(o.UpdateFrame(16));
    o.SetEnable(false);
    EXPECT_FALSE(o.UpdateFrame(16));
    o.SetEnable(true);
    o.SetPauseState(true, 0);
    EXPECT_FALSE(o.UpdateFrame(16));
    o.SetPauseState(false, 0);
    EXPECT_FALSE(o.UpdateSound());  // won a place, no sound yet
    // The active flag is set by UpdateSound even though it returned false, and the next
    // UpdateFrame clears it again. It therefore has to be won anew on each frame.
    EXPECT_TRUE(o.GetStateFlags() & Layout::kStateActive);
    EXPECT_TRUE(o.UpdateFrame(16));
    EXPECT_FALSE(o.GetStateFlags() & Layout::kStateActive);
}

TEST(SoundObjectBaseTest, WaitCountsDownWithAMessageEachUpdate) {
    memtest::LogCapture log;
    const SoundObjectHeader h = Header();
    TestObject o(&h, nullptr, 0, 1);
    o.SetWait(100);
    EXPECT_FALSE(o.UpdateFrame(40));
    EXPECT_FALSE(o.UpdateFrame(40));
    // The wait goes 100, 60, 20 and then runs out. The third update overshoots by 20, is held at 0
    // and passes the gate in that same call, without a message, which is why only two lines are
    // logged.
    EXPECT_TRUE(o.UpdateFrame(40));
    EXPECT_EQ(0, o.GetWait());
    ASSERT_EQ(2u, log.Lines().size());
    EXPECT_EQ(2, log.Lines()[0].first);
    EXPECT_EQ("Wait=60\n", log.Lines()[0].second);
    EXPECT_EQ("Wait=20\n", log.Lines()[1].second);
}

// SetPos leaves a jump to be picked up: the first UpdateSound shows it as kStateJumped and the
// second drops the flag. A move through AddPos with false as its second argument raises no jump.
TEST(SoundObjectBaseTest, JumpsAreReportedOnceByUpdateSound) {
    const SoundObjectHeader h = Header();
    TestObject o(&h, nullptr, 0, 1);
    o.SetPos(Vector(1.0f, 2.0f, 3.0f, 1.0f));
    o.UpdateSound();
    EXPECT_TRUE(o.GetStateFlags() & Layout::kStateJumped);
    o.UpdateSound();
    EXPECT_FALSE(o.GetStateFlags() & Layout::kStateJumped);
    o.AddPos(Vector(), false);
    o.UpdateSound();
    EXPECT_FALSE(o.GetStateFlags() & Layout::kStateJumped);
}

class SoundObjectSoundTest : public SoundFixture {
protected:
    // Starts a sound whose track waits 100000 ms, far longer than these tests run, so it ends only
    // when something stops it. PlaySoundUnplaced fills in the controller and Start then sets the
    // sound going. Each call adds a bank of its own, so it can be used repeatedly within a test.
    Driver::SoundController Start() {
        const std::uint32_t bank = AddBank({Sound(1, {0})}, {"Wait ms=100000\nEnd"});
        Driver::SoundController c;
        driver_->PlaySoundUnplaced(c, bank, 0, nullptr, 0, 0, 0);
        c.Start(0, 0);
        return c;
    }
};

TEST_F(SoundObjectSoundTest, ALiveSoundRefusesPlayAndSeek) {
    const SoundObjectHeader h = Header();
    TestObject o(&h, nullptr, 0, -5);
    o.SetController(Start());
    o.SetVolume(0.25f, 0);
    // Both calls return 7 and change nothing while a sound is live; in particular, no fade-in is
    // left pending to take effect later.
    EXPECT_EQ(7, o.Play(0, 1.0f, 0.0f));
    EXPECT_EQ(7, o.SetSeekPass(10));
    EXPECT_FALSE(o.GetStateFlags() & Layout::kStateFadeInPending);
    EXPECT_TRUE(o.IsPlaying());
    EXPECT_FLOAT_EQ(1.0f, o.GetFilterIfPlaying());
    // The second stop finds nothing left to stop and reports false, so callers can tell a real
    // stop from a repeated one. The controller is empty afterwards.
    EXPECT_TRUE(o.StopSound(0));
    EXPECT_FALSE(o.StopSound(0));
    EXPECT_TRUE(o.GetController().IsEmpty());
}

TEST_F(SoundObjectSoundTest, APausedBusSetsThePausedFlag) {
    const SoundObjectHeader h = Header();
    TestObject o(&h, nullptr, 0, 1);
    o.SetBus(1);
    EXPECT_TRUE(o.UpdateFrame(16));
    Driver::BusController bus;
    SoundSystem::GetBusController(bus, 1).Pause(0, true);
    // A paused bus does more than close the gate for this frame: UpdateFrame also marks the object
    // itself as paused. Resuming the bus does not undo that mark, so the object needs its own
    // SetPauseState(false).
    EXPECT_FALSE(o.UpdateFrame(16));
    EXPECT_TRUE(o.IsPaused());
    bus.Resume(0);
    EXPECT_FALSE(o.UpdateFrame(16));  // stays silent until resumed itself
    o.SetPauseState(false, 0);
    EXPECT_TRUE(o.UpdateFrame(16));
}

// Callbacks still registered when an object is destroyed must not be lost. Without a sound the
// destructor calls them itself; with one they are passed on to the sound and called when it ends.
// Either way they receive the object's id.
TEST_F(SoundObjectSoundTest, CallbacksGoToTheSoundOrAreCalledAtOnce) {
    const SoundObjectHeader h = Header();
    EndCallback now, later;
    {
        TestObject o(&h, nullptr, 0, -77);
        o.AddCallback(&now);
        // There is room for four callbacks. The first slot is taken by now, so three of these four
        // additions fit, and the same callback may fill several slots and is then called once for
        // each.
        for (int i = 0; i < 4; ++i) o.AddCallback(&later);  // the fifth is ignored
    }
    ASSERT_EQ(1u, now.ids.size());
    EXPECT_EQ(-77, now.ids[0]);
    EXPECT_EQ(3u, later.ids.size());

    // A removal fade of 0 has to behave like one of 50: the sound is still stopping when the
    // destructor returns, so the callback comes later in both cases.
    for (const std::int32_t fade : {0, 50}) {
        // Declared outside the object's scope because it is registered by address and is called
        // only after the object is gone.
        EndCallback handed;
        const Driver::SoundController sound = Start();
        {
            TestObject o(&h, nullptr, 0, -78);
            o.SetController(sound);
            o.SetRemovalFade(fade);
            o.AddCallback(&handed);
        }
        EXPECT_TRUE(handed.ids.empty()) << fade;  // the sound is stopping, not gone
        // Long enough to cover the 50 fade, after which the sound count of 0 confirms that the
        // sound has really ended.
        Run(200);
        ASSERT_EQ(1u, handed.ids.size()) << fade;
        EXPECT_EQ(-78, handed.ids[0]);
        EXPECT_EQ(0, sounds_->GetSoundCount());
    }
}

TEST_F(SoundObjectSoundTest, SoundInfoComesFromTheBank) {
    qzbtest::BankSpec spec;
    // The last two arguments are the bus and the priority, so sound 0 is on bus 2 with priority 9
    // and sound 1 on bus 1 with priority 3.
    spec.sounds = {Sound(1, {0}, 2, 9), Sound(1, {0}, 1, 3)};
    spec.sounds[1].extraFlags = 1;  // keep
    spec.tracks = {tracktest::Assemble("Wait ms=100\nEnd")};
    spec.audio = {qzbtest::PcmAudio(Tone(480, 1000.0), 1, 48000)};
    spec.params.resize(2);
    // Byte 108 of a sound's parameter block holds the bank flags, and the four bytes from 120 hold
    // the send maximum as a float, copied in bytewise because the block is a plain byte array.
    spec.params[0][108] = 0x03;
    const float send = 0.625f;
    std::memcpy(&spec.params[0][120], &send, 4);
    const std::uint32_t bank = AddSpec(spec);

    Layout::LayoutTuning tuning;
    // Without this switch the bank's priority is ignored: object b below has no tuning and gets 0,
    // although its sound has priority 3 in the bank.
    tuning.useBankPriorities = true;
    SoundObjectHeader h = Header();
    h.bankId = bank;
    h.localId = 0;
    TestObject a(&h, &tuning, 0, 1);
    ASSERT_TRUE(a.ResolveSoundInfo());
    EXPECT_EQ(2, a.GetBus());
    EXPECT_EQ(9, a.GetPriority());
    EXPECT_EQ(0x03, a.GetBankFlags());
    EXPECT_FLOAT_EQ(0.625f, a.GetSendMaximum());
    EXPECT_FALSE(a.HasKeepFlag());
    EXPECT_TRUE(a.GetStateFlags() & Layout::kStateResolved);

    SoundObjectHeader h1 = h;
    h1.localId = 1;
    TestObject b(&h1, nullptr, 0, 2);  // bank priorities off
    // This query resolves the sound first when needed, so the bus read on the next line is already
    // filled in without a separate ResolveSoundInfo call.
    EXPECT_TRUE(b.HasKeepFlagResolved());
    EXPECT_EQ(1, b.GetBus());
    EXPECT_EQ(0, b.GetPriority());

    SoundObjectHeader missing = h;
    // The bank holds only sounds 0 and 1, so the lookup fails and the bus stays at 0.
    missing.localId = 5;
    TestObject c(&missing, nullptr, 0, 3);
    EXPECT_FALSE(c.ResolveSoundInfo());
    EXPECT_EQ(0, c.GetBus());
    SoundObjectHeader noBank = h;
    noBank.bankId = bank + 1;
    TestObject d(&noBank, nullptr, 0, 4);
    EXPECT_FALSE(d.HasKeepFlagResolved());

    // The loop flag is the same record bit, read from the bank without a resolve first.
    TestObject loops(&h1, nullptr, 0, 5);
    EXPECT_TRUE(loops.IsLoop());
    EXPECT_FALSE(a.IsLoop());
    EXPECT_FALSE(c.IsLoop());  // no such sound in the bank
    EXPECT_FALSE(d.IsLoop());  // no such bank
}

TEST(SoundObjectCalcTest, DopplerFactor) {
    const SoundObjectHeader h = Header();
    TestObject o(&h, nullptr, 0, 1);
    // Both positions lie 5 from the origin (3-4-5 and straight ahead), so the object moves
    // sideways without getting nearer or farther.
    o.SetHistory(Vector(3.0f, 0.0f, 4.0f, 1.0f), Vector(0.0f, 0.0f, 5.0f, 1.0f), 2);
    EXPECT_EQ(1.0f, o.CalcDopplerFactor(0.7f, false));  // exactly, at a constant distance
    o.SetHistory(Vector(0.0f, 0.0f, 10.0f, 1.0f), Vector(0.0f, 0.0f, 5.0f, 1.0f), 2);
    const double c = 34.0 / 3.0;
    // Coming closer, from 10 to 5, raises the factor. The first argument blends between no shift
    // and the full one: at 0.5 it is half of 1 plus half of (1 + c) / c, about 1.044, and at 0 it
    // is exactly 1.
    EXPECT_FLOAT_EQ(float(0.5 + 0.5 * (1.0 + c) / c), o.CalcDopplerFactor(0.5f, false));
    EXPECT_EQ(1.0f, o.CalcDopplerFactor(0.0f, false));
    // With a count of 1 there is no earlier position to compare with, so the same movement gives
    // no shift.
    o.SetHistory(Vector(0.0f, 0.0f, 10.0f, 1.0f), Vector(0.0f, 0.0f, 5.0f, 1.0f), 1);
    EXPECT_EQ(1.0f, o.CalcDopplerFactor(0.5f, false));
    // Only the height changes: counted only when asked.
    o.SetHistory(Vector(0.0f, 100.0f, 0.0f, 1.0f), Vector(0.0f, 0.0f, 0.0f, 1.0f), 3);
    EXPECT_EQ(1.0f, o.CalcDopplerFactor(1.0f, false));
    EXPECT_GT(o.CalcDopplerFactor(1.0f, true), 1.0f);
    // Far away fast: clamped at 0.
    o.SetHistory(Vector(0.0f, 0.0f, 0.0f, 1.0f), Vector(0.0f, 0.0f, 1000.0f, 1.0f), 3);
    EXPECT_EQ(0.0f, o.CalcDopplerFactor(1.0f, false));
}

// Brings a height y towards h within a vertical extent. If h lies inside the extent, y becomes h,
// which removes the vertical distance; otherwise y moves towards h by the full extent and the
// result is false. An infinity flag removes the limit on its side.
TEST(SoundObjectCalcTest, ClampToVerticalRangeTable) {
    struct Case {
        std::uint8_t flags;
        float h, y, expectY;
        bool inside;
    } cases[] = {
        {0, 7.0f, 10.0f, 7.0f, true},                        // 3 below, below extent 5
        {0, 4.0f, 10.0f, 5.0f, false},                       // 6 below: down by 5
        {Layout::kBottomInfinity, -90.0f, 10.0f, -90.0f, true},
        {0, 12.0f, 10.0f, 12.0f, true},                      // 2 above, above extent 2
        {0, 13.0f, 10.0f, 12.0f, false},                     // 3 above: up by 2
        {Layout::kTopInfinity, 90.0f, 10.0f, 90.0f, true},
        {0, 10.0f, 10.0f, 10.0f, true},
    };
    // The first entry reaches upwards and the second downwards, so an object at 10 covers 5 to 12.
    const float extents[2] = {2.0f, 5.0f};
    for (const Case& c : cases) {
        const SoundObjectHeader h = Header(c.flags);
        // The height is both input and output, so each case needs a fresh copy.
        float y = c.y;
        EXPECT_EQ(c.inside, Layout::ClampToVerticalRange(c.h, y, h, extents)) << c.h;
        EXPECT_FLOAT_EQ(c.expectY, y) << c.h;
    }
}

// Extends the clamp with a margin where the sound fades. With x the distance past the extent, the
// factor falls from 1 to the minimum over the inner fade, 1 - 0.8 x 0.5 = 0.6 at x 0.5, and then
// from the minimum to 0 over the rest of the margin. Both parts meet at 0.2 when x is 1.
TEST(SoundObjectCalcTest, FadeToVerticalRangeTable) {
    // Above extent 2, below 5, inner fade 1, margin 4, minimum 0.2.
    struct Case {
        float h, expectY, expectFactor;
        bool inside;
    } cases[] = {
        {11.0f, 11.0f, -1.0f, true},          // inside: factor untouched
        {12.5f, 12.5f, 0.6f, true},           // x 0.5 < inner fade
        {14.0f, 14.0f, 0.2f * (2.0f / 3.0f), true},  // x 2: (1 - 1/3) x m
        {16.0f, 16.0f, 0.0f, false},          // x equals the margin: at the listener, silenced
        {16.5f, 16.0f, -1.0f, false},         // beyond above + margin
        {0.5f, 1.0f, -1.0f, false},           // beyond below + margin: y - 9
    };
    const float extents[2] = {2.0f, 5.0f};
    const SoundObjectHeader h = Header();
    for (const Case& c : cases) {
        float y = 10.0f;
        // A value no fade can produce, so the cases expecting -1 prove that the factor was not
        // written. Callers must therefore set it beforehand.
        float factor = -1.0f;
        const bool inside = Layout::FadeToVerticalRange(c.h, y, h, extents, 1.0f, 4.0f, 0.2f, factor);
        EXPECT_EQ(c.inside, inside) << c.h;
        EXPECT_FLOAT_EQ(c.expectY, y) << c.h;
        EXPECT_FLOAT_EQ(c.expectFactor, factor) << c.h;
    }
}

TEST(SoundObjectCalcTest, RearAttenuation) {
    Layout::LayoutTuning tuning;
    tuning.listenerPanMode = 1;
    const SoundObjectHeader h = Header();
    TestObject o(&h, &tuning, 0, 1);
    float volume = 0.8f, filter = 0.9f;
    // In front (negative z is ahead of the listener in this frame: a lies within +-pi/2).
    EXPECT_EQ(0.0f, o.CalcRearAttenuation(Vector(0.0f, 0.0f, -10.0f, 0.0f), volume, filter));
    EXPECT_EQ(0.8f, volume);
    EXPECT_EQ(0.9f, filter);
    // Directly behind, the returned amount is 1 and both volume and filter are multiplied by 0.82.
    // They are changed in place, so calling this twice on the same variables would attenuate
    // twice.
    const float r = o.CalcRearAttenuation(Vector(0.0f, 0.0f, 10.0f, 0.0f), volume, filter);
    EXPECT_NEAR(1.0f, r, 1e-5f);
    EXPECT_NEAR(0.8f * 0.82f, volume, 1e-5f);
    EXPECT_NEAR(0.9f * 0.82f, filter, 1e-5f);

    const SoundObjectHeader fixed = Header(0, Layout::kFixedVolume);
    TestObject f(&fixed, &tuning, 0, 2);
    volume = 0.8f;
    EXPECT_EQ(0.0f, f.CalcRearAttenuation(Vector(0.0f, 0.0f, 10.0f, 0.0f), volume, filter));
    EXPECT_EQ(0.8f, volume);
    // Changed after the object was built and still effective, because the object reads the tuning
    // through its pointer at each call. The tuning must therefore outlive the objects using it.
    tuning.listenerPanMode = 0;
    EXPECT_EQ(0.0f, o.CalcRearAttenuation(Vector(0.0f, 0.0f, 10.0f, 0.0f), volume, filter));
    EXPECT_EQ(0.8f, volume);
}

TEST(SoundObjectCalcTest, DistanceFilterAndSend) {
    const SoundObjectHeader off = Header();
    const SoundObjectHeader on = Header(0, Layout::kUseDistanceFilters);
    TestObject plain(&off, nullptr, 0, 1);
    // Without kUseDistanceFilters the filter stays at 1 even at a distance where the flagged
    // object below drops to 0.075.
    plain.CalcDistanceFilter(2000.0f);
    EXPECT_EQ(1.0f, plain.GetDistanceFilter());
    TestObject o(&on, nullptr, 0, 2);
    const float expected[][2] = {{50.0f, 1.0f}, {800.0f, 0.5f * 0.8625f + 0.075f}, {2000.0f, 0.075f}};
    for (const auto& e : expected) {
        o.CalcDistanceFilter(e[0]);
        EXPECT_FLOAT_EQ(e[1], o.GetDistanceFilter()) << e[0];
    }
    Layout::LayoutTuning tuning;
    tuning.hasSendOverride = true;
    tuning.sendOverride = 0.4f;
    TestObject s(&off, &tuning, 0, 3);
    // The send rises linearly between the two distances, up to the override of 0.4: at 15 it is
    // (15 - 10) / (20 - 10) x 0.4 = 0.2. It is 0 up to 10 and stays at 0.4 past 20. The header has
    // no filter flag, so the send does not depend on it.
    const float sends[][2] = {{5.0f, 0.0f}, {10.0f, 0.0f}, {15.0f, 0.2f}, {30.0f, 0.4f}};
    for (const auto& e : sends) {
        s.CalcDistanceSend(e[0], 10.0f, 20.0f);
        EXPECT_FLOAT_EQ(e[1], s.GetDistanceSend()) << e[0];
    }
}

// Normally the amount falls from 1 at distance 0 to 0 at a reach e, here 20 x 0.5 = 10, so
// distance 5 gives 0.5; a reach of 0 gives 0. With kInteriorFromInner it stays at 1 up to the
// inner distance and falls from there: at 12 it is 1 - 2 / 5 = 0.6.
TEST(SoundObjectCalcTest, InteriorAmountTable) {
    struct Case {
        std::uint8_t flags2;
        float d, outer, inner, factor, expect;
    } cases[] = {
        {0, 5.0f, 20.0f, 10.0f, 0.5f, 0.5f},   // e 10
        {0, 12.0f, 20.0f, 10.0f, 0.5f, 0.0f},  // beyond e
        {0, 5.0f, 20.0f, 10.0f, 0.0f, 0.0f},   // e 0
        {Layout::kInteriorFromInner, 8.0f, 20.0f, 10.0f, 0.5f, 1.0f},
        {Layout::kInteriorFromInner, 12.0f, 20.0f, 10.0f, 0.5f, 0.6f},
    };
    for (const Case& c : cases) {
        const SoundObjectHeader h = Header(0, c.flags2);
        TestObject o(&h, nullptr, 0, 1);
        o.CalcInteriorAmount(c.d, c.outer, c.inner, c.factor);
        EXPECT_FLOAT_EQ(c.expect, o.GetInteriorAmount()) << c.d;
    }
}

TEST(SoundObjectCalcTest, ObstructionModeTwoAndNoListenerChangeNothing) {
    Layout::LayoutTuning tuning;
    tuning.obstructionMode = 2;
    const SoundObjectHeader h = Header(0, Layout::kUseDistanceFilters);
    TestObject o(&h, &tuning, 0, 1);
    float volume = 0.6f, filter = 0.7f;
    // The header asks for distance filters and 2000 is far enough to lower them, so a distance
    // filter still at 1 shows that the call returns before that step as well.
    o.CalcObstruction(Vector(0.0f, 0.0f, 2000.0f, 1.0f), volume, filter, 100.0f, 10.0f, 0.5f, 1.0f);
    EXPECT_EQ(0.6f, volume);
    EXPECT_EQ(0.7f, filter);
    EXPECT_EQ(1.0f, o.GetDistanceFilter());
    tuning.obstructionMode = 1;  // no listener manager: no view matrix, nothing happens
    o.CalcObstruction(Vector(0.0f, 0.0f, 2000.0f, 1.0f), volume, filter, 100.0f, 10.0f, 0.5f, 1.0f);
    EXPECT_EQ(1.0f, o.GetDistanceFilter());
}

// Turns a direction into a pan vector and returns the adjusted volume. The last argument sets an
// angle from 0 to a quarter turn: z shrinks with its cosine while the volume gains its sine times
// 0.1. At 0.5 that gives 0.6 + 0.707 x 0.1, about 0.671. The direction is normalised first, so its
// length of 4 has no effect.
TEST(SoundObjectCalcTest, RotationPanning) {
    Vector r;
    EXPECT_FLOAT_EQ(0.6f, Layout::CalcRotation(r, Vector(0.0f, 0.0f, 4.0f, 0.0f), 0.6f, 0.0f));
    EXPECT_NEAR(1.0f, r.z, 1e-4f);
    EXPECT_FLOAT_EQ(0.7f, Layout::CalcRotation(r, Vector(0.0f, 0.0f, 4.0f, 0.0f), 0.6f, 1.0f));
    EXPECT_EQ(0.0f, r.z);
    EXPECT_EQ(1.0f, r.w);
    const float v = Layout::CalcRotation(r, Vector(0.0f, 0.0f, 4.0f, 0.0f), 0.6f, 0.5f);
    EXPECT_NEAR(0.6f + std::sin(0.25f * 3.14159265f) * 0.1f, v, 1e-5f);
    EXPECT_NEAR(std::cos(0.25f * 3.14159265f), r.z, 1e-3f);
    // The gain would take 0.95 to 1.05, so the result is capped at 1.
    EXPECT_EQ(1.0f, Layout::CalcRotation(r, Vector(1.0f, 0.0f, 0.0f, 0.0f), 0.95f, 1.0f));
}

// Stands in for a connected tool: the link is always active, its byte order can be switched and
// messages are dropped.
struct LinkDouble : Layout::IToolLink {
    bool little = false;
    bool IsLinkActive() const override { return true; }
    bool IsLinkLittleEndian() const override { return little; }
    void SendLinkMessage(const std::uint8_t*, std::uint32_t) override {}
};

TEST(SoundObjectCalcTest, ToolHeadByteOrder) {
    LinkDouble link;
    Layout::LayoutTuning tuning;
    tuning.link = &link;
    const SoundObjectHeader h = Header();
    TestObject o(&h, &tuning, 0x0102, 0x0A0B0C0D);
    std::uint8_t buffer[16];
    // The nonzero fill makes sure that the four zero bytes at the end of the head are really
    // written and not left over.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(buffer + 16, o.WriteToolHead(buffer, 128));
    // The head is 16 bytes, and the size in it counts the head as well: 128 + 16 = 144. Two 16-bit
    // fields come first, then the object's two numbers as 32-bit values and four zero bytes.
    const std::uint8_t big[16] = {0, 3, 0, 144, 0, 0, 1, 2, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(big, buffer, 16));
    // The byte order is asked of the link at each write. Bytes are swapped within each field while
    // the fields keep their places, so 0, 3 becomes 3, 0 at the start.
    link.little = true;
    o.WriteToolHead(buffer, 128);
    const std::uint8_t little[16] = {3, 0, 144, 0, 2, 1, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(little, buffer, 16));
}

}  // namespace
