// The pieces of program entry that run inside one process: the instance guards (with the
// manual clock for the restart wait), the memory regions and the start-up configuration.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <plat/audio/Audio.h>
#include <plat/gpu/Gpu.h>
#include <plat/os/Clock.h>
#include <plat/os/Instance.h>

#include "app/common/GameMain/startup/GameInitialConfiguration.h"
#include "app/common/GameMain/startup/WinMain.h"
#include "app/common/io/ExeConfig.h"

namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
using plat::os::NamedGuard;

constexpr char kGuid[] = "00000000-test-guid-0000-000000000000";

class InstanceGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/entry-guard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        plat::os::testing::setRuntimeFolder(folder);
    }
    void TearDown() override {
        plat::os::testing::setRuntimeFolder("");
        std::filesystem::remove_all(folder);
    }
    std::string folder;
};

TEST_F(InstanceGuardTest, TheFirstRunsASecondFindsItAndAFreedGuardCanBeHadAgain) {
    auto first = std::make_unique<vireo::InstanceGuard>(kGuid);
    EXPECT_EQ(first->outcome, vireo::InstanceGuard::Outcome::Run);
    vireo::InstanceGuard second(kGuid);
    EXPECT_EQ(second.outcome, vireo::InstanceGuard::Outcome::SecondInstance);
    EXPECT_FALSE(second.MayRun());
    first.reset();
    vireo::InstanceGuard third(kGuid);
    EXPECT_TRUE(third.MayRun());
}

// A restarting instance lets its entrance go while it still holds the reboot guard: the new
// one, waiting for the reboot guard, then finds the entrance free.
TEST_F(InstanceGuardTest, AReleasedEntranceIsFreeWhileTheRebootGuardIsHeld) {
    vireo::InstanceGuard old(kGuid);
    ASSERT_TRUE(old.MayRun());
    NamedGuard reboot;
    ASSERT_EQ(reboot.Create((std::string(kGuid) + ":Reboot").c_str()), NamedGuard::Result::Created);
    old.Release();
    NamedGuard entrance;
    EXPECT_EQ(entrance.Create((std::string(kGuid) + ":Entrance").c_str()), NamedGuard::Result::Created);
    entrance.Close();
    reboot.Close();
    vireo::InstanceGuard next(kGuid);
    EXPECT_TRUE(next.MayRun());
}

TEST_F(InstanceGuardTest, ARestartingInstanceIsWaitedForInSixteenMillisecondSteps) {
    plat::os::testing::ManualClock clock;
    NamedGuard reboot;
    ASSERT_EQ(reboot.Create((std::string(kGuid) + ":Reboot").c_str()), NamedGuard::Result::Created);
    const std::uint32_t start = plat::os::milliseconds();
    vireo::InstanceGuard waiting(kGuid, 160);
    // Still held after the bounded wait: give up rather than run beside it.
    EXPECT_EQ(waiting.outcome, vireo::InstanceGuard::Outcome::Failed);
    ASSERT_NE(waiting.reason, nullptr);
    EXPECT_EQ(plat::os::milliseconds() - start, 160u);
    reboot.Close();
    vireo::InstanceGuard after(kGuid, 160);
    EXPECT_TRUE(after.MayRun());
}

TEST_F(InstanceGuardTest, TheRebootGuardIsHeldAfterItsCreation) {
    ASSERT_TRUE(vireo::CreateRebootGuard(kGuid));
    NamedGuard probe;
    EXPECT_EQ(probe.Create((std::string(kGuid) + ":Reboot").c_str()), NamedGuard::Result::AlreadyExisted);
}

TEST(InstanceGuardNoFolder, NoRuntimeFolderIsAFailureNotASecondInstance) {
    plat::os::testing::setRuntimeFolder("/proc/no-such-folder");
    vireo::InstanceGuard guard(kGuid, 0);
    plat::os::testing::setRuntimeFolder("");
    EXPECT_EQ(guard.outcome, vireo::InstanceGuard::Outcome::Failed);
    ASSERT_NE(guard.reason, nullptr);
}

TEST(MemoryRegions, RegionsFollowOneAnotherAndAZeroSizeGetsNoBase) {
    unsigned char block[64];
    const std::size_t sizes[6] = {10, 0, 20, 5, 0, 29};
    vireo::MemoryRegion regions[6];
    vireo::CarveMemoryRegions(block, sizes, regions, 6);
    unsigned char* const expected[6] = {block, nullptr, block + 10, block + 30, nullptr, block + 35};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(regions[i].size, sizes[i]) << i;
        EXPECT_EQ(regions[i].base, expected[i]) << i;
    }
}

TEST(GameInitialConfiguration, DefaultsAddUpTo587MiBAndItPublishesItself) {
    char a0[] = "hollinfall";
    char* argv[] = {a0, nullptr};
    {
        vireo::InitialConfiguration configuration(1, argv);
        EXPECT_EQ(Fw::GetInitialConfiguration(), &configuration);
        constexpr std::size_t kMiB = 0x100000;
        const std::size_t expected[] = {90 * kMiB, 4 * kMiB, 381 * kMiB, 96 * kMiB, 3 * kMiB, 13 * kMiB};
        std::size_t total = 0;
        for (int i = 0; i < vireo::InitialConfiguration::kRegionCount; ++i) {
            EXPECT_EQ(configuration.RegionSize(i), expected[i]) << i;
            total += configuration.RegionSize(i);
        }
        EXPECT_EQ(total, 587 * kMiB);
        EXPECT_TRUE(configuration.SizesAddUp());
        configuration.spareSizeA = 1;
        EXPECT_FALSE(configuration.SizesAddUp());
        configuration.spareSizeA = 0;
    }
    EXPECT_EQ(Fw::GetInitialConfiguration(), nullptr);
}

}  // namespace

namespace {

// "--sound FILE" sends the next engine's mixed output into FILE, made at once; without the
// option the output stays the device.
TEST(SoundOptions, TheSoundFileTakesTheMixedOutput) {
    char folder[] = "/tmp/entry-sound-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/run.wav";
    struct Case {
        std::vector<std::string> arguments;
        bool ok;
        plat::audio::Output output;  // the next engine's, when ok
    };
    const Case cases[] = {
        {{}, true, plat::audio::Output::Device},
        {{"--gpu", "stand-in"}, true, plat::audio::Output::Device},
        {{"--sound", file}, true, plat::audio::Output::WavFile},
        {{"--frames", "/tmp/x", "--sound=" + file}, true, plat::audio::Output::WavFile},
        {{"--sound"}, false, {}},
        {{"--sound="}, false, {}},
        {{"--sound", "/proc/no-sound-here/run.wav"}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> all = {"hollinfall"};
        all.insert(all.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        SCOPED_TRACE(all.size() > 1 ? all[1] : std::string("none"));
        std::filesystem::remove(file);
        plat::audio::setOutput(plat::audio::Output::Device);
        std::string error;
        const bool ok = vireo::ApplySoundOptions(int(argv.size()), argv.data(), &error);
        EXPECT_EQ(ok, c.ok) << error;
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (!ok) continue;
        EXPECT_EQ(std::filesystem::exists(file), c.output == plat::audio::Output::WavFile);
        plat::audio::Result result = plat::audio::kFail;
        plat::audio::Engine* engine = plat::audio::Engine::create(plat::audio::kAnyProcessor, nullptr, &result);
        ASSERT_NE(engine, nullptr);
        // A machine without a sound device falls back to the null output.
        if (c.output == plat::audio::Output::WavFile || !plat::audio::outputFellBack()) {
            EXPECT_EQ(plat::audio::activeOutput(), c.output);
        }
        engine->destroy();
    }
    plat::audio::setOutput(plat::audio::Output::Device);
    std::filesystem::remove_all(folder);
}

TEST(SettingOptions, SettingsGoIntoTheExecutableSectionAndBadOnesAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        bool ok;
        std::int32_t fullOpen;  // getBool of "menu_full_open" afterwards, -1 unset
        std::int32_t keyRepeat;  // how many values "keyrepeat" has
    };
    const Case cases[] = {
        {{}, true, -1, 0},
        {{"--setting", "menu_full_open=yes"}, true, 1, 0},
        {{"--setting=menu_full_open=no", "--frames", "/tmp/x", "--setting", "keyrepeat=inputchar"}, true, 0, 1},
        {{"--setting", "keyrepeat=a,b"}, true, -1, 2},
        {{"--setting", "menu_full_open"}, false, -1, 0},
        {{"--setting", "=yes"}, false, -1, 0},
        {{"--setting", std::string(64, 'k') + "=1"}, false, -1, 0},
        {{"--setting"}, false, -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> all = {"hollinfall"};
        all.insert(all.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        SCOPED_TRACE(all.size() > 1 ? all.back() : std::string("none"));
        vireo::io::getExeConfig().attach(nullptr);
        std::string error;
        const bool ok = vireo::ApplySettingOptions(int(argv.size()), argv.data(), &error);
        EXPECT_EQ(ok, c.ok) << error;
        EXPECT_EQ(error.empty(), c.ok) << error;
        EXPECT_EQ(vireo::io::getExeConfig().getBool("menu_full_open", -1), c.fullOpen);
        std::uintptr_t values[4] = {};
        EXPECT_EQ(vireo::io::getExeConfig().getIntList("keyrepeat", values, 4), c.keyRepeat);
    }
    vireo::io::getExeConfig().attach(nullptr);
}

TEST(GraphicsOptions, BackendAndFramesComeFromTheSettingAndTheArguments) {
    char folder[] = "/tmp/entry-frames-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string frames = std::string(folder) + "/deeper/frames";
    struct Case {
        std::vector<std::string> arguments;
        const char* setting;
        bool ok;
        plat::gpu::Backend backend;  // the setting afterwards, when ok
    };
    const Case cases[] = {
        {{}, nullptr, true, plat::gpu::Backend::Automatic},
        {{}, "stand-in", true, plat::gpu::Backend::StandIn},
        {{"--gpu", "vulkan"}, "stand-in", true, plat::gpu::Backend::Vulkan},  // the argument wins
        {{"-KivaDebug=Enabled", "--gpu=stand-in"}, nullptr, true, plat::gpu::Backend::StandIn},
        {{"--frames", frames, "--every", "30"}, nullptr, true, plat::gpu::Backend::Automatic},
        {{"--gpu", "direct3d"}, nullptr, false, {}},
        {{"--gpu"}, nullptr, false, {}},
        {{}, "opengl", false, {}},
        {{"--frames", frames, "--every", "0"}, nullptr, false, {}},
        {{"--frames", frames, "--every", "3x"}, nullptr, false, {}},
        {{"--every", "2"}, nullptr, false, {}},
        {{"--frames", "/proc/no-frames-here"}, nullptr, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> all = {"hollinfall"};
        all.insert(all.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        std::string error;
        plat::gpu::setBackend(plat::gpu::Backend::Automatic);
        const bool ok = vireo::ApplyGraphicsOptions(int(argv.size()), argv.data(), c.setting, &error);
        SCOPED_TRACE(all.size() > 1 ? all[1] : std::string(c.setting ? c.setting : "none"));
        EXPECT_EQ(ok, c.ok) << error;
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (ok) {
            EXPECT_EQ(plat::gpu::backendSetting(), c.backend);
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(frames));
    plat::gpu::setFrameCapture(nullptr);
    plat::gpu::setBackend(plat::gpu::Backend::Automatic);
    std::filesystem::remove_all(folder);
}

}  // namespace
