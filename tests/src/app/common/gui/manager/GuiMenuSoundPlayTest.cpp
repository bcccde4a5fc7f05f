// The menu sounds as the player hears them: the demo's resident sound files, loaded by the
// sound loader into the real sound root on the null audio output, and the GUI's playSE
// starting the bank that bears the table's name.
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/loader/SoundLoader.h>
#include <app/common/loader/SoundStorageBridge.h>
#include <app/common/sound/ResourceLoader.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/ThreadUtil.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "../../sound/SoundRootFixture.h"

namespace {

namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
using roottest::N;

bool playing(std::uint32_t bank) {
    std::uint32_t ids[32];
    const std::int32_t n = SoundSystem::GetPlayingSoundBanks(ids, 32);
    for (std::int32_t i = 0; i < n; ++i)
        if (ids[i] == bank) return true;
    return false;
}

// While the test looks, the driver's sound time follows a manual clock that only the test
// moves: a 100 ms cursor sound would otherwise end on the driver's millisecond thread before
// it is looked at whenever the machine is slow (loaded, or under the thread sanitizer). The
// real clock is back for the take-down, whose stopped sounds must end on their own.
class GuiMenuSoundPlayTest : public SoundRootTest {
protected:
    GuiMenuSoundPlayTest() { clock.emplace().SetSleepAdvances(false); }
    void settleFrame() {
        clock->AdvanceMilliseconds(10);
        settle();
    }
    void SetUp() override {
        SoundRootTest::SetUp();
        vireo::ThreadUtil::initialize();
        vireo::sound::SoundModule::getInstance();
        for (const char* file : {"system_", "menu_"}) {
            std::ifstream in(std::string(VIREO_DEMO_SOUND) + "/" + file + ".qzb", std::ios::binary);
            Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_FALSE(bytes.empty()) << file;
            addFile(file, std::move(bytes));
        }
        bridge = std::make_unique<vireo::loader::SoundResourceStorageBridge>(
            vireo::sound::SoundModule::getResourceStorage());
        soundLoader.setStorage(bridge.get(), &reader);
        onLoaderThread([this] { soundLoader.onInitialize(); });
    }
    void TearDown() override {
        clock.reset();
        onLoaderThread([this] { soundLoader.onTerminate(); });
        bridge.reset();
        SoundRootTest::TearDown();
    }
    template <class F>
    void onLoaderThread(F f) {
        std::thread([&] {
            const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
            vireo::ThreadUtil::registerThread(id);
            f();
            vireo::ThreadUtil::unregisterThread(id);
        }).join();
    }
    static std::uint32_t bankOf(const char* name) {
        return vireo::sound::SoundModule::getResourceStorage()->getDataId(N("resident"), N(name));
    }

    std::optional<plat::os::testing::ManualClock> clock;
    vireo::sound::ResourceLoader reader;
    vireo::loader::SoundLoader soundLoader;
    std::unique_ptr<vireo::loader::SoundResourceStorageBridge> bridge;
};

TEST_F(GuiMenuSoundPlayTest, PlaySeStartsTheResidentBankOfTheTablesName) {
    const std::uint32_t decide = bankOf("menu_kettei2");
    const std::uint32_t cursor = bankOf("menu_cusor2");
    ASSERT_NE(decide, 0u);
    ASSERT_NE(cursor, 0u);
    vireo::gui::GuiManager* gui = vireo::gui::getGuiManager();
    gui->playSE(4);
    settleFrame();
    EXPECT_TRUE(playing(decide)) << vireo::gui::GuiManager::soundName(4);
    EXPECT_FALSE(playing(cursor));
    gui->playSE(5);
    settleFrame();
    EXPECT_TRUE(playing(cursor)) << vireo::gui::GuiManager::soundName(5);

    // A name the demo does not hold sounds the missing-sound substitute.
    gui->playSE(8);
    settleFrame();
    EXPECT_TRUE(playing(bankOf("system_syserr"))) << vireo::gui::GuiManager::soundName(8);
}

}  // namespace
