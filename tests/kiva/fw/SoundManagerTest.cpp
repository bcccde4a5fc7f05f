/*
 * Runs the sound manager through initialise, update and finalise, and checks the sound system's
 * global state after each step. Each case feeds its sound switch and optional configuration text
 * in through InitialConfiguration. Since that state outlives the manager, it is reset after each
 * case and again at tear-down.
 */
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Sound/SoundManager.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

namespace {

class SoundManagerTest : public ::testing::Test {
protected:
    // Also runs when an ASSERT leaves the loop early, so a driver still running does not reach the
    // next test.
    void TearDown() override {
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
    }
    char program_[8] = "game";
    char* arguments_[1] = {program_};
};

}  // namespace

TEST_F(SoundManagerTest, RunsTheLifeCycleWithTheStartUpText) {
    struct Case {
        const char* name;
        bool soundEnabled;
        const char* text;
        std::int32_t curve;  // the text's curve, 1 (the default) without a text
    } cases[] = {
        {"sound on, with a text", true, "MAX_SOUND 2\nVOLUME_CURVE OLD\nBUS A 2 2D\nEND\n", 3},
        {"sound off, with a text", false, "MAX_SOUND 2\nVOLUME_CURVE WII_EMU\nBUS A 2 2D\nEND\n", 4},
        {"sound on, no text", true, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock starts at 2000000 microseconds, which is 2000 ms. Advancing it by 16 ms gives
        // the 2016 expected after the update.
        plat::os::testing::ManualClock clock(2000000);
        Fw::InitialConfiguration start(1, arguments_);
        start.soundEnabled = c.soundEnabled;
        start.soundConfigurationText = c.text;
        Fw::Sound::SoundManager manager;
        manager.Initialize(&start);
        ASSERT_NE(nullptr, SoundSystem::GetSoundDriver());
        EXPECT_EQ(c.curve, SoundSystem::GetVolumeCurveType());
        // Without a device the engine runs on the null output; only sound off is silent.
        EXPECT_EQ(!c.soundEnabled, SoundSystem::IsSilentMode());
        clock.AdvanceMilliseconds(16);
        manager.Update();
        EXPECT_EQ(2016u, SoundSystem::GetLastFrameUpdateTime());
        manager.Finalize();
        EXPECT_EQ(nullptr, SoundSystem::GetSoundDriver());
        manager.Finalize();  // a second finalise does nothing
        // The last case expects the default curve, so nothing set by an earlier text may remain.
        SoundSystem::testing::Reset();
    }
}
