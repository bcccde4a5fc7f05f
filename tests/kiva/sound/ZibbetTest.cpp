// The Zibbet manager over a running driver: bank number 0 holds the three fly-by sounds
// (153-155), positions are reported at hand-set frame times and the listener stands still.
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Zibbet/ZibbetManager.h>
#include <Kiva/Engine/Sd/Zibbet/ZibbetObject.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "Layout/LayoutTestSupport.h"
#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
namespace Layout = Varn::Kiva::Engine::Sd::Layout;
namespace Z = Varn::Kiva::Engine::Sd::Zibbet;
using Layout::Vector;

// Copies the four bytes of v in host order. The copy itself checks no bounds, so at must be 124 or
// less; the offsets used here are 80 and 88.
void PutF32(std::array<std::uint8_t, 128>& p, std::size_t at, float v) { std::memcpy(p.data() + at, &v, 4); }

class ZibbetTest : public SoundFixture {
protected:
    const char* Config() const override { return "MAX_SOUND 8\nOUTPUT_CHANNELS 2\nBUS A 8 2D\nEND\n"; }
    // The base SetUp comes first because driver_ and the bank loading belong to the base fixture.
    // The manager is then given its driver and listeners before a test reports anything.
    void SetUp() override {
        SoundFixture::SetUp();
        qzbtest::BankSpec spec;
        spec.bankNumber = 0;
        spec.sounds = {Sound(1, {0}, 1, 0, 153), Sound(1, {0}, 1, 0, 154), Sound(1, {0}, 1, 0, 155)};
        // The track waits 100 seconds, far longer than a test runs, so a sound stays alive until
        // something stops it. The checks on IsPlaying and FindSound rely on this.
        spec.tracks = {tracktest::Assemble("Wait ms=100000\nEnd")};
        spec.audio = {qzbtest::PcmAudio(Tone(4800, 16000.0), 1, 48000)};
        spec.params.resize(3);
        const float weights[3] = {0.5f, 1.0f, 0.0f};
        // One 128-byte parameter record goes with each sound in order, so sound index 0 gets
        // weight 0.5, index 1 gets 1.0 and index 2 gets 0.0. The pitch tests pick their weight by
        // choosing a reach that selects the matching sound.
        for (int i = 0; i < 3; ++i) {
            PutF32(spec.params[i], 88, 0.7f);        // the 3-D value
            PutF32(spec.params[i], 80, weights[i]);  // the pitch weight
            spec.params[i][3] = 1;                   // the flag bytes count: ZibbetFlag on
            spec.params[i][109] = 0x01;
        }
        bank_ = AddSpec(spec);
        zibbet_.SetSoundDriver(driver_);
        zibbet_.SetListenerManager(&listeners_);
        ListenAt(0, 0, 0);
    }
    void TearDown() override {
        // The global pitch outlives the fixture, and the passing test leaves it at 2.0 after its
        // last row. Without this reset later tests would start with that pitch.
        SoundSystem::SetGlobalPitch(1.0f, 0);
        SoundFixture::TearDown();
    }
    // Called from SetUp alone. A failed ASSERT returns just from this helper, but GoogleTest then
    // skips the test body because SetUp had a fatal failure.
    void ListenAt(float x, float y, float z) {
        ASSERT_TRUE(listeners_.SetMatrix(1, sdlayouttest::ViewAt(x, y, z)));
        ASSERT_TRUE(listeners_.Update(16));
    }
    // One frame at time t, then a report of p for id.
    void Frame(std::uint32_t t, std::int32_t id, Vector p, float range, float reach) {
        // The update must come before the report, since it sets the time the report is recorded
        // under. The reported position is therefore not judged until the next Update.
        zibbet_.Update(t);
        zibbet_.ReportPositionWithRange(p, id, range, reach);
    }
    // Claims id, then reports b at t0 and a at t1.
    Z::ZibbetObject* Path(std::int32_t id, float range, float reach, Vector b, Vector a, std::uint32_t t0,
                          std::uint32_t t1) {
        // This first report makes the claim; the two frames after it supply the timed positions b
        // and a. The returned pointer refers to an entry inside the manager, and a test that needs
        // a to be judged must call Update once more.
        zibbet_.ReportPositionWithRange(b, id, range, reach);
        Frame(t0, id, b, range, reach);
        Frame(t1, id, a, range, reach);
        return zibbet_.FindObject(id);
    }
    RootSound* SoundOf(const Z::ZibbetObject* o) const { return sounds_->FindSound(o->GetController().GetId()); }

    // The id AddSpec returned for the loaded bank, which entries report through GetBankId; it is
    // not the bank number 0.
    std::uint32_t bank_ = 0;
    // Declared before zibbet_, which is given its address, so it is destroyed after the manager.
    Layout::ListenerManager listeners_{4};
    Z::ZibbetManager zibbet_;
};

// The rows fit the whole part of the reach, capped at 2: 1.99 gives 1, while 5.7 and 250 both give
// 2. A plain conversion would turn -0.5 into 0, so that row shows negatives are refused instead of
// falling into class 0.
TEST_F(ZibbetTest, ClaimsTakeTheSoundOfTheReachsSpeedClass) {
    struct Case {
        float reach;
        std::int32_t index;  // -1: nothing claimed
    } const cases[] = {{0.3f, 0}, {1.2f, 1}, {1.99f, 1}, {5.7f, 2}, {250.0f, 2}, {-0.5f, -1},
                       {std::numeric_limits<float>::quiet_NaN(), -1}};
    std::int32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reach);
        zibbet_.ReportPosition(Vector(0, 0, 0, 1), id, c.reach);
        const Z::ZibbetObject* o = zibbet_.FindObject(id);
        if (c.index < 0) {
            EXPECT_EQ(o, nullptr);
        } else {
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->GetSoundIndex(), c.index);
            EXPECT_EQ(o->GetBankId(), bank_);
            // The short form of the report takes one distance, and it becomes the range as well as
            // choosing the class.
            EXPECT_EQ(o->GetRange(), c.reach);
        }
        // A new id for each row makes each report a new claim. Seven claims stay well below the 30
        // slots, so no row displaces another.
        ++id;
    }
}

TEST_F(ZibbetTest, The31stClaimReusesSlotZeroAndIdsCycle) {
    // Ids 100 to 130 are 31 claims for 30 slots. The last one wraps to slot 0 and pushes out id
    // 100, while id 101 survives and slot 1 is next in line.
    for (std::int32_t id = 100; id < 131; ++id) zibbet_.ReportPosition(Vector(0, 0, 0, 1), id, 1.0f);
    EXPECT_EQ(zibbet_.GetObject(0)->GetId(), 130);
    EXPECT_EQ(zibbet_.FindObject(100), nullptr);
    EXPECT_NE(zibbet_.FindObject(101), nullptr);
    EXPECT_EQ(zibbet_.GetNextSlot(), 1);
    EXPECT_EQ(zibbet_.GetCapacity(), 30);

    // Ids run 0..30, then 0 again, which frees the object holding 0.
    zibbet_.ReportPosition(Vector(0, 0, 0, 1), 0, 1.0f);
    ASSERT_NE(zibbet_.FindObject(0), nullptr);
    // The first pass hands out 0 although a reported entry already holds it, and leaves that entry
    // alone. The 32nd call wraps to 0 and frees it.
    for (std::int32_t expected = 0; expected <= 30; ++expected) EXPECT_EQ(zibbet_.NewId(), expected);
    EXPECT_NE(zibbet_.FindObject(0), nullptr);
    EXPECT_EQ(zibbet_.NewId(), 0);
    EXPECT_EQ(zibbet_.FindObject(0), nullptr);
    EXPECT_EQ(zibbet_.NewId(), 1);
}

TEST_F(ZibbetTest, ReportsRecordSpeedAndRefuseNaNAndRepeatedTimes) {
    Z::ZibbetObject* o = Path(1, 10.0f, 1.0f, Vector(0, 0, 0, 1), Vector(10, 0, 0, 1), 1000, 1100);
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->GetSpeed(), 100.0f);  // 10 units in 100 ms
    // No time has passed since the last report, so a speed would need a division by zero. The jump
    // to 500 would show up at once if the report were taken.
    zibbet_.ReportPositionWithRange(Vector(500, 0, 0, 1), 1, 10.0f, 1.0f);  // same frame: ignored
    EXPECT_FLOAT_EQ(o->GetSpeed(), 100.0f);
    zibbet_.Update(1200);
    zibbet_.ReportPositionWithRange(Vector(std::nanf(""), 0, 0, 1), 1, 10.0f, 1.0f);
    EXPECT_TRUE(Logged("[sd][Zibbet] input NaN."));
    EXPECT_FLOAT_EQ(o->GetSpeed(), 100.0f);
    // The refused NaN report did not use up frame 1200, so this one still counts. It is measured
    // from x = 10 at time 1100, giving 5 units in 0.1 s.
    zibbet_.ReportPositionWithRange(Vector(15, 0, 0, 1), 1, 10.0f, 1.0f);  // 5 units in 100 ms
    EXPECT_FLOAT_EQ(o->GetSpeed(), 50.0f);
}

// All paths end 35 or more from the listener, outside the near distance of 30, so the near rule
// cannot start the sound. The row missing by 29 begins at z = -105 and its distance falls from
// about 108.9 to 45.5, a change of 63.5; from z = -100 the change would be 58.7. The two rows of
// 65 units in 8.125 s differ only in global pitch, which shows that a higher pitch raises the
// speed needed.
TEST_F(ZibbetTest, PassingAtADistanceStartsOnlyWhenEveryTestHolds) {
    // Range 0 (near within 30), reach 50 (both distances below 110); from 100 to 35 straight at
    // the listener in 100 ms unless said otherwise.
    struct Case {
        const char* what;
        Vector b, a;
        std::uint32_t dt;
        float globalPitch;
        bool starts;
    } const cases[] = {
        {"all hold", {0, 0, -100, 1}, {0, 0, -35, 1}, 100, 1.0f, true},
        {"distance change 55", {0, 0, -90, 1}, {0, 0, -35, 1}, 100, 1.0f, false},
        {"start beyond reach + 60", {0, 0, -120, 1}, {0, 0, -35, 1}, 100, 1.0f, false},
        {"path misses by 40", {40, 0, -100, 1}, {40, 0, -35, 1}, 100, 1.0f, false},
        {"path misses by 29", {29, 0, -105, 1}, {29, 0, -35, 1}, 100, 1.0f, true},
        {"slow: 65 units in 20 s", {0, 0, -100, 1}, {0, 0, -35, 1}, 20000, 1.0f, false},
        {"8 units a second, pitch 1", {0, 0, -100, 1}, {0, 0, -35, 1}, 8125, 1.0f, true},
        {"8 units a second, pitch 2", {0, 0, -100, 1}, {0, 0, -35, 1}, 8125, 2.0f, false},
    };
    std::int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundSystem::SetGlobalPitch(c.globalPitch, 0);
        Z::ZibbetObject* o = Path(id, 0.0f, 50.0f, c.b, c.a, 1000u * id, 1000u * id + c.dt);
        ASSERT_NE(o, nullptr);
        // Path leaves position a recorded but not yet judged; this update is the one that can
        // start the sound.
        zibbet_.Update(1000u * id + c.dt + 16);
        EXPECT_EQ(o->IsPlaying(), c.starts);
        EXPECT_EQ(!o->GetController().IsEmpty(), c.starts);
        zibbet_.Release(id);
        ++id;
    }
}

TEST_F(ZibbetTest, AThingNearTheListenerStartsOnceUntilTheListenerWasAway) {
    // Range 10: near within 40.
    Z::ZibbetObject* o = Path(1, 10.0f, 1.0f, Vector(20, 0, 0, 1), Vector(25, 0, 0, 1), 100, 200);
    zibbet_.Update(216);
    ASSERT_TRUE(o->IsPlaying());
    EXPECT_TRUE(o->HasTriggerMark());
    // The test stops the sound itself and runs the driver, so the entry has to find out through
    // the next update rather than through a call of its own.
    o->GetController().StopNow();
    Run(100);
    zibbet_.Update(300);  // the refresh notices the sound is gone
    EXPECT_FALSE(o->IsPlaying());
    // Positions 20, 25, 30 and 35 all lie within 40, so the mark from the first start must keep
    // blocking a new one.
    for (std::uint32_t t = 400; t < 800; t += 100) Frame(t, 1, Vector(float(t) / 20.0f, 0, 0, 1), 10.0f, 1.0f);
    EXPECT_FALSE(o->IsPlaying());  // still near, still marked
    // The update inside this call still judges 35. The position 60, beyond 40, is seen by the
    // following update.
    Frame(900, 1, Vector(60, 0, 0, 1), 10.0f, 1.0f);
    zibbet_.Update(1000);  // away: the mark clears
    EXPECT_FALSE(o->HasTriggerMark());
    Frame(1100, 1, Vector(20, 0, 0, 1), 10.0f, 1.0f);
    zibbet_.Update(1200);
    EXPECT_TRUE(o->IsPlaying());
}

// With f = ((dB - dC) / 5 + 34/3) / (34/3), the pitch is f * weight + (1 - weight). In the first
// row the distance grows by 10, so f is about 1.176 and weight 0.5 gives 1.088. All distances are
// within range 20 + 30, so the near rule starts each sound.
TEST_F(ZibbetTest, PitchFollowsTheDistanceChangeByTheSoundsWeight) {
    // Reach class 0 has weight 0.5, class 1 weight 1.0. C, B then A; the refresh compares the
    // distances of B and C.
    struct Case {
        float reach;
        float dC, dB;
        float pitch;
    } const cases[] = {
        {0.5f, 20.0f, 30.0f, float((10.0 / 5.0 + 34.0 / 3.0) / (34.0 / 3.0) * 0.5 + 0.5)},
        {0.5f, 30.0f, 20.0f, float((-10.0 / 5.0 + 34.0 / 3.0) / (34.0 / 3.0) * 0.5 + 0.5)},
        {1.5f, 30.0f, 20.0f, float((-10.0 / 5.0 + 34.0 / 3.0) / (34.0 / 3.0))},
        {1.5f, 39.0f, 10.0f, float((-29.0 / 5.0 + 34.0 / 3.0) / (34.0 / 3.0))},
    };
    std::int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        const std::uint32_t t = 1000u * id;
        zibbet_.ReportPositionWithRange(Vector(c.dC, 0, 0, 1), id, 20.0f, c.reach);
        Frame(t, id, Vector(c.dC, 0, 0, 1), 20.0f, c.reach);
        Frame(t + 100, id, Vector(c.dB, 0, 0, 1), 20.0f, c.reach);
        // A third position one unit further on makes dB the middle one. A refresh that compared
        // the newest pair would see a change of 1 and miss the expected pitch.
        Frame(t + 200, id, Vector(c.dB + 1.0f, 0, 0, 1), 20.0f, c.reach);
        Z::ZibbetObject* o = zibbet_.FindObject(id);
        ASSERT_NE(o, nullptr);
        o->Refresh(&listeners_);
        if (!o->IsPlaying()) {
            zibbet_.Update(t + 216);
            ASSERT_TRUE(o->IsPlaying());
        }
        RootSound* s = SoundOf(o);
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->GetPitch(), c.pitch, 1e-5f);
        zibbet_.Release(id);
        ++id;
    }
}

// Here f is about -0.235, and the result must be exactly zero, hence the exact comparison. The
// first position, 90, is outside the near distance of 50, so the start waits for the report at 20.
TEST_F(ZibbetTest, APitchBelowZeroIsZero) {
    // Weight 1: f = (-70 / 5 + 34/3) / (34/3) < 0.
    Z::ZibbetObject* o = nullptr;
    zibbet_.ReportPositionWithRange(Vector(0, 0, 90, 1), 1, 20.0f, 1.5f);
    Frame(100, 1, Vector(0, 0, 90, 1), 20.0f, 1.5f);
    Frame(200, 1, Vector(0, 0, 20, 1), 20.0f, 1.5f);
    Frame(300, 1, Vector(0, 0, 21, 1), 20.0f, 1.5f);
    o = zibbet_.FindObject(1);
    zibbet_.Update(316);
    ASSERT_TRUE(o->IsPlaying());
    o->Refresh(&listeners_);
    EXPECT_EQ(SoundOf(o)->GetPitch(), 0.0f);
}

TEST_F(ZibbetTest, ReleaseLeavesTheSoundPlayingAndRefreshNeedsAListener) {
    Z::ZibbetObject* o = Path(1, 10.0f, 1.0f, Vector(20, 0, 0, 1), Vector(25, 0, 0, 1), 100, 200);
    zibbet_.Update(216);
    ASSERT_TRUE(o->IsPlaying());
    // The sound's id is read before Release, because the entry gives up its hold on the sound
    // there. The pointer o stays usable afterwards, as the entry remains in the manager with id
    // -1.
    const std::int32_t sound = o->GetController().GetId();
    // A listener is set and then destroyed, so Refresh finds no position to measure from and must
    // log that and return.
    Layout::ListenerManager none{4};
    ASSERT_TRUE(none.SetMatrix(1, sdlayouttest::ViewAt(0, 0, 0)));
    none.DestroyAllListeners();
    o->Refresh(&none);
    EXPECT_TRUE(Logged("[sd][layout] ListenerManager::GetPosition Failed!!"));
    zibbet_.Release(1);
    EXPECT_EQ(o->GetId(), -1);
    EXPECT_FALSE(o->IsPlaying());
    EXPECT_NE(sounds_->FindSound(sound), nullptr);
}

// Game threads report while the frame update runs (bounded by iterations; the test fails
// by time-out rather than hang if the locks deadlock).
TEST_F(ZibbetTest, ReportsFromGameThreadsWhileTheFrameUpdateRuns) {
    // Must equal the number of threads started, as each one takes off one when its 500 reports are
    // done and the frame loop ends at zero.
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        // k is captured by value because the loop variable changes and goes out of scope while the
        // thread runs.
        threads.emplace_back([&, k] {
            for (int i = 0; i < 500; ++i)
                zibbet_.ReportPositionWithRange(Vector(float(i % 100), float(k), 0, 1), k, 10.0f, 1.0f);
            --running;
        });
    }
    // Frames under the global lock, as the sound system runs them, until the reporters are done.
    for (std::uint32_t t = 1; running > 0 && t < 1000000; ++t) {
        // The lock is held for one frame at a time, so threads waiting for it can get in between
        // updates.
        plat::os::ScopedCriticalSection guard(SoundSystem::testing::GlobalLock());
        zibbet_.Update(t);
    }
    for (std::thread& t : threads) t.join();
    // Read after the joins, so no reporter is still running. Four ids cannot fill 30 slots, so
    // none may have been displaced.
    for (int k = 0; k < 4; ++k) EXPECT_NE(zibbet_.FindObject(k), nullptr) << k;
}

// A placed point sound with ZibbetFlag reports to the sound system's manager on each frame
// step and gives its entry back when it goes.
TEST_F(ZibbetTest, PointSoundsWithZibbetFlagReportAndRelease) {
    // The point sound reports to the sound system's own manager, so the fixture's zibbet_ plays no
    // part in this test.
    auto* zibbet = static_cast<Z::ZibbetManager*>(SoundSystem::GetZibbetManager());
    ASSERT_NE(zibbet, nullptr);
    sdlayouttest::FrameRecorder frame;
    Layout::LayoutTuning tuning;
    tuning.listeners = &listeners_;
    tuning.frame = &frame;
    Layout::PointSoundRecord r;
    Layout::PointSound::FillDefaults(r);
    r.header.bankId = bank_;
    r.header.localId = 0;
    r.position = Vector(3.0f, 0.0f, 0.0f, 1.0f);
    r.maxRange = 10.0f;
    r.minRange = 20.0f;
    r.flags109 |= Layout::kPointZibbetFlag;
    {
        // The last argument, 7, is the id the entry is found under. The inner scope destroys p
        // before the check that the entry is gone, and while tuning and frame are still alive.
        Layout::PointSound p(&r, true, &tuning, 0, 7);
        EXPECT_TRUE(p.UpdateFrame(16));
        const Z::ZibbetObject* o = zibbet->FindObject(7);
        ASSERT_NE(o, nullptr);
        // The record's maxRange arrives as the range and its minRange as the reach, so the class
        // comes from minRange.
        EXPECT_EQ(o->GetRange(), 10.0f);
        EXPECT_EQ(o->GetReach(), 20.0f);
        EXPECT_EQ(o->GetSoundIndex(), 2);  // reach 20: class 2
    }
    EXPECT_EQ(zibbet->FindObject(7), nullptr);

    // Without the flag nothing is reported.
    r.flags109 = 0;
    {
        // A fresh id, 8, so that an entry found under it could come from this sound alone.
        Layout::PointSound p(&r, true, &tuning, 0, 8);
        p.UpdateFrame(16);
    }
    EXPECT_EQ(zibbet->FindObject(8), nullptr);
}

}  // namespace
