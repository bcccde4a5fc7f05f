/*
 * Drives the process-wide SoundSystem functions on a null audio output and checks start-up,
 * shutdown, locking, frame and millisecond updates, volume curves and bank registration. The state
 * under test is global, so the fixture shuts the system down and resets both it and the audio
 * hooks after each test. A test usually starts the system from a short text configuration, calls
 * the functions, and reads the effect back through the driver, a manager or the captured log.
 * Tests that measure time install a manual clock before the start, because the driver's creation
 * time is the base of the first measurement.
 */
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/Reverb.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutManager.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/os/Clock.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "../memory/LogCapture.h"
#include <writers/QzbWriter.h>

namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace Layout = Varn::Kiva::Engine::Sd::Layout;

namespace {

// Tests read these values back: MAX_BANK 8 is the bank limit, and VIREO reads back as curve type
// 2, which differs from the 1 reported while there is no driver.
const char kSmallText[] = "MAX_SOUND 4\nMAX_BANK 8\nVOLUME_CURVE VIREO\nBUS A 4 3D\nEND\n";

class SoundSystemTest : public ::testing::Test {
protected:
    // The output is chosen before the test body runs, so whichever start function the test calls
    // already finds it set.
    void SetUp() override { plat::audio::setOutput(plat::audio::Output::Null); }
    void TearDown() override {
        // This also runs for tests that never started the system or have already shut it down, so
        // Shutdown must accept having no driver. The system goes down before the audio hooks under
        // it are reset.
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        plat::audio::testing::reset();
    }
    // Whether another thread can take the global lock right now.
    static bool LockIsFree() {
        bool free = false;
        // The lock is recursive, so a try on the calling thread would succeed even while that
        // thread holds it. A fresh thread gives the real answer, and join() completes before the
        // plain bool is read.
        std::thread([&] {
            free = SoundSystem::testing::GlobalLock().TryEnter();
            // The thread that entered has to leave; otherwise the probe itself would end with the
            // lock held and block every later operation.
            if (free) SoundSystem::testing::GlobalLock().Leave();
        }).join();
        return free;
    }
    // Built with the fixture, before SetUp runs, so messages logged during start-up are captured
    // as well.
    memtest::LogCapture log_;
};

// Every driver operation with the answer it gives while there is no driver.
void ExpectDefaultsWithoutADriver() {
    // Operations without a result return true from their lambda. For those, a case shows only that
    // the call comes back without a driver and gives up the lock.
    struct Case {
        const char* name;
        std::function<bool()> answersDefault;
    };
    const float origin[4] = {0, 0, 0, 1};
    // At 300 ticks to the millisecond this is a fade of 1000 ms.
    const std::uint32_t ticks = 300000;
    const Case cases[] = {
        {"AddBank", [] { return SoundSystem::AddBank(nullptr, false) == 0; }},
        {"AddStreamBank", [] { return SoundSystem::AddStreamBank(nullptr, nullptr, 2) == 0; }},
        {"RemoveBank", [] { return SoundSystem::RemoveBank(0x100001, false); }},
        {"RemoveBank forced", [] { return SoundSystem::RemoveBank(0x100001, true); }},
        {"IsBankRemovable", [] { return SoundSystem::IsBankRemovable(0x100001); }},
        {"PlaySoundForId", [&] { return SoundSystem::PlaySoundForId(0x100001, 0, 1.0f, origin) == 0; }},
        {"PlaySound",
         [] {
             // The controller starts out holding 5, so finding it empty afterwards shows that the
             // call cleared it and did not just leave it alone.
             Driver::SoundController c{5, nullptr};
             return SoundSystem::PlaySound(c, 0x100001, 0, 0, 0).IsEmpty() && c.IsEmpty();
         }},
        {"StopAllSounds",
         [&] {
             SoundSystem::StopAllSounds(&ticks);
             return true;
         }},
        {"StopAllSoundsMs",
         [] {
             SoundSystem::StopAllSoundsMs(10);
             return true;
         }},
        {"AreAllSoundsStopped", [] { return SoundSystem::AreAllSoundsStopped(); }},
        {"PauseAllSounds",
         [] {
             SoundSystem::PauseAllSounds(true, 5);
             return true;
         }},
        {"GetSoundController",
         [] {
             Driver::SoundController c{5, nullptr};
             return SoundSystem::GetSoundController(c, 7).IsEmpty();
         }},
        {"GetBankController",
         [] {
             Driver::BankController c{5};
             return SoundSystem::GetBankController(c, 7).IsEmpty();
         }},
        {"GetBusController",
         [] {
             Driver::BusController c{5};
             return SoundSystem::GetBusController(c, 1).IsEmpty();
         }},
        {"GetReverbController",
         [] {
             Driver::ReverbController c{0};
             return SoundSystem::GetReverbController(c, 0).IsEmpty();
         }},
        {"GetGranularSynthesizerController",
         [] {
             Driver::EffectController c;
             return SoundSystem::GetGranularSynthesizerController(c, 0).IsEmpty();
         }},
        {"StopPageSounds",
         [&] {
             SoundSystem::StopPageSounds(&ticks);
             return true;
         }},
        {"SetStreamBanksHold",
         [] {
             SoundSystem::SetStreamBanksHold(true);
             return true;
         }},
        {"GetBankMemorySize", [] { return SoundSystem::GetBankMemorySize(0) == 0; }},
        {"SetGlobalPitch",
         [] {
             // With no driver the value is dropped: the GetGlobalPitch case further down still
             // expects 1.0. The setter has to stay ahead of the getter in this table for that to
             // be checked.
             SoundSystem::SetGlobalPitch(2.0f, 0);
             return true;
         }},
        {"GetGlobalPitch", [] { return SoundSystem::GetGlobalPitch() == 1.0f; }},
        {"GetBankCountInUse", [] { return SoundSystem::GetBankCountInUse() == 0; }},
        {"SetVolumeCurveType",
         [] {
             // Same pairing as the pitch: the 3 must not be remembered, since the
             // GetVolumeCurveType case that follows expects 1.
             SoundSystem::SetVolumeCurveType(3);
             return true;
         }},
        {"GetVolumeCurveType", [] { return SoundSystem::GetVolumeCurveType() == 1; }},
        {"GetPlayingSoundBanks",
         [] {
             // The 9s are markers. A call that reports no banks must also leave the caller's array
             // untouched.
             std::uint32_t ids[4] = {9, 9, 9, 9};
             return SoundSystem::GetPlayingSoundBanks(ids, 4) == 0 && ids[0] == 9;
         }},
        {"SetGorsegearSendVolume",
         [] {
             const float v = 0.5f;
             SoundSystem::SetGorsegearSendVolume(&v);
             return true;
         }},
        {"GetDeviceChannelCount", [] { return SoundSystem::GetDeviceChannelCount() == 2; }},
        {"StopEverything",
         [] {
             SoundSystem::StopEverything();
             return true;
         }},
        {"UpdateMSEC",
         [] {
             SoundSystem::UpdateMSEC();
             return true;
         }},
        {"WriteStatusReport",
         [] {
             // The buffer already holds an x, but the length counts what goes through the builder,
             // so 0 means the report added nothing.
             char buffer[16] = "x";
             Driver::TextBuilder text(buffer, sizeof buffer);
             SoundSystem::WriteStatusReport(text);
             return text.Length() == 0;
         }},
        {"GetSoundDriver", [] { return SoundSystem::GetSoundDriver() == nullptr; }},
        {"IsProLogicEncodingEnabled", [] { return !SoundSystem::IsProLogicEncodingEnabled(); }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.answersDefault()) << c.name;
        bool free = false;
        // Repeats the probe of LockIsFree, which is a protected member of the fixture and out of
        // reach for this free function. Probing after each case lets the failure name the
        // operation that kept the lock.
        std::thread([&] {
            free = SoundSystem::testing::GlobalLock().TryEnter();
            if (free) SoundSystem::testing::GlobalLock().Leave();
        }).join();
        EXPECT_TRUE(free) << c.name << " left the global lock held";
    }
}

}  // namespace

TEST_F(SoundSystemTest, EveryDriverOperationAnswersItsDefaultBeforeStartAndAfterShutdown) {
    {
        SCOPED_TRACE("before Start");
        ExpectDefaultsWithoutADriver();
    }
    SoundSystem::Initialize(0, kSmallText);
    // Without this check the second pass could succeed merely because the start had failed and no
    // driver ever existed.
    ASSERT_NE(nullptr, SoundSystem::GetSoundDriver());
    SoundSystem::Shutdown(false);
    {
        SCOPED_TRACE("after Shutdown");
        ExpectDefaultsWithoutADriver();
    }
}

TEST_F(SoundSystemTest, OperationsWaitForTheGlobalLock) {
    SoundSystem::Initialize(0, kSmallText);
    SoundSystem::testing::GlobalLock().Enter();
    // Atomic because the main thread reads it while the worker may be writing it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        SoundSystem::SetVolumeCurveType(5);
        done = true;
    });
    // Bounded: the worker cannot finish while the lock is held, whatever the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A worker that has not been scheduled yet passes too, so slow timing cannot fail this check;
    // only an operation that ignores the lock can.
    EXPECT_FALSE(done.load());
    // Must come before the join, or the worker would wait for the lock and this thread for the
    // worker.
    SoundSystem::testing::GlobalLock().Leave();
    worker.join();
    EXPECT_TRUE(done.load());
    // The configuration had set 2, so reading 5 shows that the delayed call took effect once the
    // lock was free.
    EXPECT_EQ(5, SoundSystem::GetVolumeCurveType());
    // Recursive: an operation under the lock may call others that take it.
    SoundSystem::testing::GlobalLock().Enter();
    // With a lock that is not recursive this thread would block on itself here. The probe at the
    // end shows that nested enters and leaves balance out.
    SoundSystem::StopEverything();
    EXPECT_EQ(5, SoundSystem::GetVolumeCurveType());
    SoundSystem::testing::GlobalLock().Leave();
    EXPECT_TRUE(LockIsFree());
}

TEST_F(SoundSystemTest, StartLogsItsVersionAndASecondStartKeepsTheDriver) {
    Driver::ConfigReader config(kSmallText);
    // Drops anything logged while the configuration was read, so that the first line left is the
    // one written by Start.
    log_.Clear();
    SoundSystem::Start(config);
    ASSERT_FALSE(log_.Lines().empty());
    EXPECT_EQ("SoundSystem : Version 2013/1/8\n", log_.Lines()[0].second);
    EXPECT_EQ(2, log_.Lines()[0].first);
    Driver::SoundDriver* driver = SoundSystem::GetSoundDriver();
    ASSERT_NE(nullptr, driver);
    EXPECT_EQ(2, SoundSystem::GetVolumeCurveType());  // the configuration's curve
    // 4 differs from the configured 2, which makes it visible that the second Start applies the
    // configuration again while keeping the same driver.
    SoundSystem::SetVolumeCurveType(4);
    SoundSystem::Start(config);
    EXPECT_EQ(driver, SoundSystem::GetSoundDriver());
    EXPECT_EQ(2, SoundSystem::GetVolumeCurveType());  // the wiring is repeated
}

// The layout engine's sound bridge reaches the running system's layout manager, and nothing
// once the system is shut down.
TEST_F(SoundSystemTest, TheLayoutBridgeReachesTheLayoutManagerWhileTheSystemRuns) {
    SoundSystem::Start(Driver::ConfigReader(kSmallText));
    Layout::LayoutBridge* bridge = Layout::GetSoundLayoutManager();
    ASSERT_NE(nullptr, bridge);
    // The page is made through the bridge and then looked up in the layout manager, which shows
    // that both work on the same set of pages.
    ASSERT_EQ(7, bridge->CreatePage(7));
    EXPECT_NE(nullptr, SoundSystem::GetLayoutManager()->FindPage(7));
    EXPECT_TRUE(Layout::LayoutPageController(bridge, 7).Exists());
    SoundSystem::Shutdown(false);
    EXPECT_EQ(nullptr, Layout::GetSoundLayoutManager());
}

TEST_F(SoundSystemTest, TheListenerManagerRunsInTheFrameAndPansUntilShutdown) {
    // The gains start at -1, a value no successful pan here produces, so a refused pan can be seen
    // to leave them alone.
    float gains[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    const std::uint8_t settings[16] = {};
    EXPECT_EQ(nullptr, SoundSystem::GetListenerManager());
    EXPECT_FALSE(SoundSystem::ComputeListenerPan(0, 0, 0, settings, gains));
    EXPECT_EQ(-1.0f, gains[0]);

    SoundSystem::Initialize(0, "MAX_SOUND 4\nMAX_LAY_LISTENER 3\nBUS A 4 3D\nEND\n");
    auto* listeners = SoundSystem::GetListenerManager();
    ASSERT_NE(nullptr, listeners);
    std::int32_t count, peak, capacity;
    // The capacity is the configured MAX_LAY_LISTENER, and one listener exists right after the
    // start without anybody adding it.
    listeners->GetListenerCounts(count, peak, capacity);
    EXPECT_EQ(3, capacity);
    EXPECT_EQ(1, count);
    EXPECT_EQ(2, listeners->GetSpeakerLayout());
    ASSERT_TRUE(SoundSystem::ComputeListenerPan(0, 0, 0, settings, gains));  // straight ahead
    // Straight ahead, the two front gains share the power equally: 0.7071 squared is 0.5, and the
    // two halves add up to 1.
    EXPECT_NEAR(0.70710678f, gains[0], 1e-5f);
    EXPECT_NEAR(0.70710678f, gains[1], 1e-5f);
    EXPECT_FLOAT_EQ(0.3f, gains[3]);

    // The frame chooses the current listener and hands the frame's reverb offer to reverb 0.
    Varn::Kiva::Engine::Math::Vector position;
    // No current listener has been chosen before the first frame update, so there is no position
    // to give. The same call succeeds after UpdateVSYNC below.
    EXPECT_FALSE(listeners->GetListenerPosition(position));
    Driver::Reverb* reverb = Driver::SoundEnvironment::GetReverb(0);
    ASSERT_NE(nullptr, reverb);
    // The heaviest offer of a frame wins, and on equal weight the later one does: 0.6 replaces 0.3
    // at weight 0.5, while 0.9 at weight 0.2 is dropped. The frame then hands over 0.6 with 0.5.
    listeners->OfferReverb(0.3f, 0.5f);
    listeners->OfferReverb(0.6f, 0.5f);
    listeners->OfferReverb(0.9f, 0.2f);  // lighter: not kept
    SoundSystem::UpdateVSYNC(16);
    EXPECT_TRUE(listeners->GetListenerPosition(position));
    EXPECT_FLOAT_EQ(0.6f, reverb->GetLevelOverride());
    EXPECT_FLOAT_EQ(0.5f, reverb->GetLevelOverrideWeight());
    SoundSystem::UpdateVSYNC(16);  // no offer: the override ends
    EXPECT_FLOAT_EQ(0.0f, reverb->GetLevelOverrideWeight());
    // This override is set on the reverb directly, not offered. The frame after it must leave it
    // alone, because an override is ended just once, in the first frame without an offer.
    reverb->SetLevelOverride(0.4f, 0.25f);
    SoundSystem::UpdateVSYNC(16);  // ...once
    EXPECT_FLOAT_EQ(0.25f, reverb->GetLevelOverrideWeight());

    // This configuration has no MAX_LAY_LISTENER line, yet the manager made by the first start
    // stays in place.
    SoundSystem::Start(Driver::ConfigReader(kSmallText));
    EXPECT_EQ(listeners, SoundSystem::GetListenerManager());  // a second start keeps it
    SoundSystem::Shutdown(false);
    EXPECT_EQ(nullptr, SoundSystem::GetListenerManager());
    EXPECT_FALSE(SoundSystem::ComputeListenerPan(0, 0, 0, settings, gains));
}

TEST_F(SoundSystemTest, InitializeStartsTheEngineAndShutdownReleasesIt) {
    SoundSystem::Initialize(0, kSmallText);
    EXPECT_FALSE(SoundSystem::IsSilentMode());
    EXPECT_NE(nullptr, SoundSystem::GetXAudio2Engine());
    // Searched for in the whole captured text, since other start-up messages may surround it.
    EXPECT_NE(std::string::npos, log_.Text().find("[sd][Driver] =====Create SoundEngine XAudio2 Mode\n"));
    SoundSystem::Shutdown(false);
    EXPECT_EQ(nullptr, SoundSystem::GetXAudio2Engine());
}

TEST_F(SoundSystemTest, WithoutAnEngineBothInitialisationsRunSilent) {
    EXPECT_FALSE(SoundSystem::IsSilentMode());
    // The failure has to be armed before Initialize, which is where the engine gets created.
    plat::audio::testing::failCall(plat::audio::testing::Call::CreateEngine, plat::audio::kFail);
    SoundSystem::Initialize(0, kSmallText);
    EXPECT_TRUE(SoundSystem::IsSilentMode());
    // Silent mode still has a full driver; just the engine is missing, so callers must not take a
    // driver as proof of an engine.
    EXPECT_NE(nullptr, SoundSystem::GetSoundDriver());
    EXPECT_EQ(nullptr, SoundSystem::GetXAudio2Engine());
    EXPECT_EQ(2, SoundSystem::GetDeviceChannelCount());
    SoundSystem::Shutdown(false);
    // Clears the state of the first run, so that silent mode in the second half can be credited to
    // InitializeSilent and not to the engine that failed.
    SoundSystem::testing::Reset();
    plat::audio::testing::reset();  // an engine that starts: the silent start stays silent
    plat::audio::setOutput(plat::audio::Output::Null);
    SoundSystem::InitializeSilent(0, nullptr);
    EXPECT_TRUE(SoundSystem::IsSilentMode());
    EXPECT_NE(nullptr, SoundSystem::GetSoundDriver());
}

TEST_F(SoundSystemTest, ShutdownForStreamsOnlyKeepsTheDriver) {
    SoundSystem::Initialize(0, kSmallText);
    // The argument limits the shutdown to streams. The driver then goes with the Shutdown(false)
    // in TearDown.
    SoundSystem::Shutdown(true);
    EXPECT_NE(nullptr, SoundSystem::GetSoundDriver());
}

TEST_F(SoundSystemTest, TuningValuesAndVolumeCurves) {
    // These three are read before any start, so they do not depend on a configuration or a driver.
    EXPECT_EQ(0.125f, SoundSystem::GetTrackVolumeStep());
    EXPECT_EQ(0.85f, SoundSystem::GetDuckingFloor());
    EXPECT_EQ(6, SoundSystem::GetLayoutUpdateDivisor());
    // Type 2 is made of straight segments. The last one has slope 3.6: at 0.95 it gives 1 - 0.05 x
    // 3.6 = 0.82. Type 5 follows type 3 for ordinary sounds and type 2 for music, so 0.5 gives 0.5
    // or 0.1. The unknown type 9 returns its input, and input above 1 gives 1 while negative or
    // NaN input gives 0.
    struct Case {
        float x;
        bool music;
        std::int32_t type;
        float expected;
    } cases[] = {
        {0.5f, false, 0, 0.25f},  // AUTO before start-up is SQUARE
        {0.5f, false, 1, 0.25f},
        {0.95f, false, 2, 0.82f},
        {0.05f, false, 2, 0.01f},
        {0.5f, false, 2, 0.1f},
        {0.65f, true, 2, 0.205f},
        {0.5f, false, 3, 0.5f},
        {0.5f, false, 5, 0.5f},
        {0.5f, true, 5, 0.1f},
        {0.5f, false, 6, 0.75f},
        {0.5f, true, 6, 0.5f},
        {0.5f, false, 9, 0.5f},
        {1.0f, false, 1, 1.0f},
        {1.5f, false, 2, 1.0f},
        {0.0f, false, 3, 0.0f},
        {-0.5f, false, 3, 0.0f},
        {NAN, false, 3, 0.0f},
        {0.9999999f, false, 2, 0.9999996f},  // the last segment, never past the table
    };
    for (const Case& c : cases) {
        // A NaN result would fail here as well, because its difference from the expected value
        // never compares as within the tolerance.
        EXPECT_NEAR(c.expected, SoundSystem::ApplyVolumeCurve(c.x, c.music, c.type), 1e-6f)
            << "x " << c.x << " type " << c.type << " music " << c.music;
    }
    // WII_EMU: 10^(log10(x) x 33.22 / 20), about 0.316 at 0.5.
    EXPECT_NEAR(std::pow(10.0f, std::log10(0.5f) * 33.22f / 20.0f),
                SoundSystem::ApplyVolumeCurve(0.5f, false, 4), 1e-6f);
    SoundSystem::Initialize(0, kSmallText);  // VIREO
    // Type 0 now follows the configured curve: the 0.5 that gave 0.25 before the start gives 0.1,
    // the same as type 2.
    EXPECT_NEAR(0.1f, SoundSystem::ApplyVolumeCurve(0.5f, false, 0), 1e-6f);
}

TEST_F(SoundSystemTest, FrameUpdatesMeasureFromTheLastOneOnTheManualClock) {
    // The clock counts 1000 to the millisecond, so it starts at 10000 ms. It must exist before
    // Initialize for the driver's creation to be stamped with that time.
    plat::os::testing::ManualClock clock(10000000);
    SoundSystem::Initialize(0, kSmallText);
    EXPECT_EQ(10000u, SoundSystem::GetLastFrameUpdateTime());  // the driver's creation
    // The pitch moves from 1 to 2 over 100 ms, that is 0.01 per millisecond, which makes it a
    // measure of the time each update has used.
    SoundSystem::SetGlobalPitch(2.0f, 100);
    clock.AdvanceMilliseconds(40);
    // -1 asks for the time since the last update: 40 ms, so the pitch reaches 1.4.
    SoundSystem::UpdateVSYNC(-1);
    EXPECT_FLOAT_EQ(1.4f, SoundSystem::GetGlobalPitch());
    clock.AdvanceMilliseconds(30);
    SoundSystem::UpdateVSYNC(0);  // runs with 0 and moves the last time to now
    EXPECT_FLOAT_EQ(1.4f, SoundSystem::GetGlobalPitch());
    EXPECT_EQ(10070u, SoundSystem::GetLastFrameUpdateTime());
    clock.AdvanceMilliseconds(10);
    // The update with 0 used none of its 30 ms but moved the base, so just 10 ms count now and the
    // pitch is 1.5. Had the base stayed behind, it would be 1.8.
    SoundSystem::UpdateVSYNC(-1);
    EXPECT_FLOAT_EQ(1.5f, SoundSystem::GetGlobalPitch());
}

TEST_F(SoundSystemTest, TheMillisecondTimerInterleavesWithFrameUpdates) {
    plat::os::testing::ManualClock clock(10000000);
    SoundSystem::Initialize(0, kSmallText);
    Driver::SoundDriver* driver = SoundSystem::GetSoundDriver();
    SoundSystem::StartMsecTimer(16, 0xFFFF);
    SoundSystem::StartMsecTimer(16, 0xFFFF);  // already running: nothing
    // The timer thread writes this time under the global lock, so it is read under the same lock.
    auto lastMsec = [&] {
        SoundSystem::testing::GlobalLock().Enter();
        const std::uint64_t t = driver->GetLastUpdateMsecTime();
        SoundSystem::testing::GlobalLock().Leave();
        return t;
    };
    // Frame updates on this thread while the timer thread ticks; bounded by the loop count.
    std::uint64_t seen = 0;
    // The goal is 160 ms past the creation time of 10000, ten times the 16 given to
    // StartMsecTimer. The limit on the turns makes a dead timer fail the check below instead of
    // hanging the test.
    for (int frame = 0; frame < 2000 && seen < 10000 + 160; ++frame) {
        clock.AdvanceMilliseconds(1);
        SoundSystem::UpdateVSYNC(-1);
        // Real time, unlike the clock above: it gives the timer thread a chance to run and take
        // the lock between frames.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        seen = lastMsec();
    }
    EXPECT_GE(seen, 10000u + 160);
    SoundSystem::StopMsecTimer();
    // One stop ended the only timer: the millisecond time stands still from here on.
    const std::uint64_t stopped = lastMsec();
    clock.AdvanceMilliseconds(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stopped, lastMsec());
    SoundSystem::StopMsecTimer();  // not running: nothing
}

TEST_F(SoundSystemTest, StopAllSoundsConvertsTicksToMilliseconds) {
    // 300 ticks make a millisecond: 300000 / 300 = 1000, and 1000 / 300 is cut to 3, not rounded.
    EXPECT_EQ(1000, SoundSystem::TicksToMilliseconds(300000));
    EXPECT_EQ(3, SoundSystem::TicksToMilliseconds(1000));  // 3.33 truncated
    EXPECT_EQ(0, SoundSystem::TicksToMilliseconds(0));
}

using SoundSystemDeathTest = SoundSystemTest;

TEST_F(SoundSystemDeathTest, ThirtyTwoBusesStopTheProgramNamingTheLimit) {
    // In this style the child process runs the test binary afresh instead of going on from a bare
    // fork, which matters in a program that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string text = "MAX_SOUND 32\n";
    // One bus more than the 31 allowed. All share the name A, so the lines are counted, not the
    // distinct names.
    for (int i = 0; i < 32; ++i) text += "BUS A 1 3D\n";
    text += "END\n";
    // Initialize runs in the child process alone, so in the parent the system stays unstarted and
    // TearDown finds nothing running.
    EXPECT_DEATH(SoundSystem::Initialize(0, text.c_str()), "32 buses configured: at most 31");
}

TEST_F(SoundSystemTest, BankFunctionsReachTheRegistry) {
    SoundSystem::Initialize(0, kSmallText);  // MAX_BANK 8
    EXPECT_EQ(8, SoundSystem::GetMaxBankCount());
    qzbtest::BankSpec spec;
    qzbtest::SoundSpec sound;
    sound.bus = 1;
    spec.sounds = {sound};
    qzbtest::Bytes image = qzbtest::Build(spec);
    const std::uint32_t id = SoundSystem::AddBank(image.data(), false);
    // 0 is the answer for a bank that was not taken, as the driverless cases above also expect.
    ASSERT_NE(0u, id);
    EXPECT_EQ(1, SoundSystem::GetBankCountInUse());
    // With a single bank registered, both sizes queried below equal the size of its image.
    SoundSystem::UpdateBankStatistics(false);
    EXPECT_EQ(image.size(), SoundSystem::GetBankMemorySize(0));
    EXPECT_EQ(image.size(), SoundSystem::GetBankMemorySize(1));
    // Nothing plays from the bank, so it can go without force. It is removed while image still
    // exists; the locals of the test are gone by the time TearDown shuts the system down.
    EXPECT_TRUE(SoundSystem::IsBankRemovable(id));
    EXPECT_TRUE(SoundSystem::RemoveBank(id, false));
    EXPECT_EQ(0, SoundSystem::GetBankCountInUse());
    EXPECT_TRUE(LockIsFree());
}
