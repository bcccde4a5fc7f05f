/*
 * Drives the sound loader and the loader commands that reach it, and compares the calls arriving
 * at the sound module with expected lists. One recorder plays both the bank storage and the
 * rebuild host and turns each call into a line of text. Requests go through the loader manager's
 * threads, so a test queues its work, waits for that loader to be idle and only then takes the
 * lines. Bank loads must stay off the main thread, while releases may be made from it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/GuiResourceLoader.h>
#include <app/common/loader/SoundLoader.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/ThreadUtil.h>

#include "FakeMovableSpace.h"

using namespace vireo::loader;

namespace {

FixedName N(const char* text) {
    return FixedName::fromText(text);
}

// The sound module's storage and rebuild owners as one recorder.
class SoundDouble : public ISoundResourceStorage, public ISoundRebuildHost {
public:
    bool loadBank(const FixedName& group, const FixedName& file, bool flag, void*) override {
        log(std::string("load ") + group.c_str() + "/" + file.c_str() + (flag ? " flag" : ""));
        return true;
    }
    void releaseBank(const FixedName& group, const FixedName& file) override {
        log(std::string("release ") + group.c_str() + "/" + file.c_str());
    }
    void releaseGroup(const FixedName& group) override { log(std::string("release group ") + group.c_str()); }
    void suspendSoundUsers() override { log("suspend"); }
    void releaseAllCharacterResources() override { log("release characters"); }
    void reserveSoundMemory(std::uint32_t bytes) override { log("reserve " + std::to_string(bytes)); }
    void resumeSoundUsers() override { log("resume"); }
    void requestCharacterResourcesAgain(std::uint32_t flag) override { log("request characters " + std::to_string(flag)); }

    // Empties the recorder as it reads, so each expectation covers only the calls since the
    // previous take().
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::string> out;
        out.swap(lines_);
        return out;
    }

private:
    void log(const std::string& line) {
        std::lock_guard<std::mutex> hold(lock_);
        lines_.push_back(line);
    }
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// The recorder and the sound loader are members, so they outlive the manager, which TearDown
// deletes explicitly.
class SoundLoading : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        vireo::ThreadUtil::initialize();
        vireo::main::initScriptTaskIds(0);
        manager_ = new AsyncLoaderManager;
        loader_.setStorage(&sound_, nullptr);
        loader_.setRebuildHost(&sound_);
        loader_.setManager(manager_);
        AsyncLoadServices services;
        services.soundLoader = &loader_;
        manager_->setServices(services);
    }
    void TearDown() override {
        delete manager_;
        vireo::main::testing::resetScriptTaskIds();
    }
    // Runs fn on loader 2, where bank loads belong, and waits for it.
    template <class F>
    void onLoaderThread(F fn) {
        // The job and the callable live on this stack frame and the loader gets only their
        // addresses, so the function must not return before waitIdle.
        struct Job : AsyncLoadJob {
            F* fn;
            void run() override { (*fn)(); }
        } job;
        job.fn = &fn;
        manager_->loader(2)->requestJob(&job);
        manager_->loader(2)->waitIdle(0);
    }

    SoundDouble sound_;
    SoundLoader loader_;
    AsyncLoaderManager* manager_ = nullptr;
};

}  // namespace

TEST_F(SoundLoading, InitializeLoadsTheResidentBanksAndTerminateReleasesThem) {
    // Initializing loads banks and so has to run on a loader thread. Terminating only releases, as
    // one call for the whole group, and runs here directly.
    onLoaderThread([&] { loader_.onInitialize(); });
    loader_.onTerminate();
    const std::vector<std::string> expected = {"load resident/system_", "load resident/menu_",
                                               "release group resident"};
    EXPECT_EQ(expected, sound_.take());
}

// The non-resident sweep's character step empties the characters' bank group.
TEST_F(SoundLoading, TheCharacterLoaderEmptiesItsBankGroup) {
    ChrLoader characters(manager_);
    characters.emptySoundGroup();
    EXPECT_EQ(std::vector<std::string>{"release group general"}, sound_.take());
    // Without a manager there is no way to the sound loader, and the call does nothing.
    ChrLoader alone(nullptr);
    alone.emptySoundGroup();
    EXPECT_TRUE(sound_.take().empty());
}

TEST_F(SoundLoading, BankListsBringTheCompanionsOfMbvA00Once) {
    struct Case {
        std::vector<const char*> files;
        std::vector<std::string> loads;
    };
    // Only "Mbv_A00_" brings companions, right after itself and once per list: its second
    // appearance loads just that file. "Mbv_A10_" named alone brings none, and an empty list loads
    // nothing.
    const std::vector<Case> cases = {
        {{"Mbv_A00_", "bgm_x", "Mbv_A00_"},
         {"load g/Mbv_A00_", "load g/Mbv_A10_", "load g/Mbv_A20_", "load g/Mbv_A30_", "load g/bgm_x",
          "load g/Mbv_A00_"}},
        {{"Mbv_A10_"}, {"load g/Mbv_A10_"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<FixedName> files;
        for (const char* f : c.files) files.push_back(N(f));
        onLoaderThread([&] { loader_.loadBankList(N("g"), files.data(), std::int32_t(files.size())); });
        EXPECT_EQ(c.loads, sound_.take());
    }
}

TEST_F(SoundLoading, Command13RebuildsReleasesOrLoads) {
    AsyncLoader* l = manager_->loader(0);
    // A last argument of 1 asks for a rebuild, and the bank group is not loaded. Users are
    // suspended before the character resources go and resume once the memory is reserved: 33554432
    // bytes, or 32 MiB. Characters are requested again last.
    l->requestSoundBank(N("field"), FixedName{}, 1, 0, 1);
    l->waitIdle(0);
    const std::vector<std::string> rebuild = {"suspend", "release characters", "reserve 33554432", "resume",
                                              "request characters 268435456"};
    EXPECT_EQ(rebuild, sound_.take());
    // Without a rebuild, the third argument chooses between release (0) and load (1). The fourth
    // sets the load's flag only when it is 1; with 2 the bank loads without it.
    l->requestSoundBank(N("field"), N("bgm_a"), 0, 0, 0);
    l->requestSoundBank(N("field"), N("bgm_b"), 1, 1, 0);
    l->requestSoundBank(N("field"), N("bgm_c"), 1, 2, 0);
    l->waitIdle(0);
    const std::vector<std::string> banks = {"release field/bgm_a", "load field/bgm_b flag", "load field/bgm_c"};
    EXPECT_EQ(banks, sound_.take());
}

TEST_F(SoundLoading, Command14LoadsTheNonEmptyFilesInOrder) {
    AsyncLoader* l = manager_->loader(2);
    // An empty name is skipped and does not stop the other file of the pair. With both empty, as
    // in the third request, nothing reaches the storage.
    l->requestSoundBankPair(N("battle"), FixedName{}, N("btl_b"));
    l->requestSoundBankPair(N("battle"), N("btl_a"), N("btl_b"));
    l->requestSoundBankPair(N("battle"), FixedName{}, FixedName{});
    l->waitIdle(0);
    const std::vector<std::string> expected = {"load battle/btl_b", "load battle/btl_a", "load battle/btl_b"};
    EXPECT_EQ(expected, sound_.take());
}

TEST_F(SoundLoading, BankLoadsOnTheMainThreadStop) {
    EXPECT_DEATH(loader_.loadBank(N("g"), N("f"), false), "main thread");
    // The thread check comes before the list is looked at, so even an empty list stops here.
    EXPECT_DEATH(loader_.loadBankList(N("g"), nullptr, 0), "main thread");
}

// Command 32 releasing everything (a negative number) takes the system stream bank "sys2_"
// out of the growth menu's sound set; a numbered unload leaves the sound alone.
TEST_F(SoundLoading, Command32ReleasingEverythingReleasesTheSystemStreamBank) {
    vireo::loader::test::FakeMovableSpace space(1 << 20);
    vireo::main::setLanguage(0);
    vireo::main::markRegionSettingsReady();
    GuiResourceLoader gui(&space);
    gui.onInitialize();
    // setServices replaces the whole set, so the sound loader is passed again beside the GUI
    // loader.
    AsyncLoadServices services;
    services.soundLoader = &loader_;
    services.guiLoader = &gui;
    manager_->setServices(services);
    AsyncLoader* l = manager_->loader(5);
    l->requestObsidiaEffectPack(false, 2);
    l->waitIdle(0);
    EXPECT_TRUE(sound_.take().empty());
    // The number travels as unsigned, so -1 is sent as 4294967295 and counts as negative on the
    // other side.
    l->requestObsidiaEffectPack(false, std::uint32_t(-1));
    l->waitIdle(0);
    EXPECT_EQ(std::vector<std::string>{"release _obsidiaium/sys2_"}, sound_.take());
    // The GUI loader is a local of this test, while the manager lives until TearDown, so its
    // pointer is cleared before the local goes away.
    manager_->setServices(AsyncLoadServices{});
    vireo::main::testing::resetRegionSettings();
}
