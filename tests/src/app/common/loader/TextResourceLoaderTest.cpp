// The text resource loader over an archive of text packs, with a recording text registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/TextResourceLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_gf/FileIdProbe.h>

#include "../io/IoFixture.h"

using namespace vireo::loader;

namespace {

struct Registry {
    std::vector<std::string> added;
    std::vector<std::string> removed;
    bool refuse = false;
};
// The registry callbacks are plain functions without a context argument, so they find the running
// test's record here. It is null between tests.
Registry* gRegistry = nullptr;

// A refused pack returns before it is recorded, so added lists just the accepted names.
std::int32_t recordAdd(const FixedName& name, const std::uint8_t*, std::size_t) {
    if (gRegistry->refuse) return -1;
    gRegistry->added.push_back(name.c_str());
    return 0;
}
void recordRemove(const FixedName& name) { gRegistry->removed.push_back(name.c_str()); }

// Packs are stored under the ids the loader composes from a name, which is how load finds them.
std::uint64_t textId(const char* name) { return FileIdProbe::makeFileId(13, FixedName::fromText(name), 0, nullptr); }

class TextLoading : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        gRegistry = &registry_;
        // From here on the loader's registrations end up in registry_ instead of a real text
        // system.
        setTextRegistry({&recordAdd, &recordRemove});
        std::vector<vireo::pack::PackEntry> entries;
        // Ids of kind 13 depend on the first letter only; "s..." names differ by nothing, so
        // the packs here are told apart by their kinds: system (1), mission (6), gui (2), ...
        const std::vector<std::uint8_t> table(24, 1);
        entries.push_back(vireo::io::test::entry(textId("system"), table, false, "text/system.txb"));
        entries.push_back(vireo::io::test::entry(textId("mission"), table, false, "text/mission.txb"));
        entries.push_back(vireo::io::test::entry(textId("gshort"), std::vector<std::uint8_t>(19, 1), false, "text/g.txb"));
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(entries), 0, "sys/text_img.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
    }
    void TearDown() override {
        // Unloading can call recordRemove, which goes through gRegistry, so it has to come before
        // the registry is taken away and the pointer is cleared.
        loader_.unloadAll();
        setTextRegistry({});
        gRegistry = nullptr;
        ControllerFixture::TearDown();
    }
    Registry registry_;
    TextResourceLoader loader_;
};

TEST_F(TextLoading, PacksRegisterAndUnregister) {
    ASSERT_EQ(0, loader_.load(FixedName::fromText("system")));
    EXPECT_EQ(1u, loader_.inUseCount());
    loader_.unload(FixedName::fromText("system"));
    EXPECT_EQ(0u, loader_.inUseCount());
    EXPECT_EQ((std::vector<std::string>{"system"}), registry_.added);
    EXPECT_EQ((std::vector<std::string>{"system"}), registry_.removed);
    loader_.unload(FixedName::fromText("system"));  // not loaded: the registry is not asked
    EXPECT_EQ(1u, registry_.removed.size());
}

TEST_F(TextLoading, MissionIsKeptByTheTextSystemOnly) {
    ASSERT_EQ(0, loader_.load(FixedName::fromText("mission")));
    // The pack is registered but not counted as in use, unlike "system", which raises the count to
    // 1.
    EXPECT_EQ(0u, loader_.inUseCount());
    EXPECT_EQ((std::vector<std::string>{"mission"}), registry_.added);
}

TEST_F(TextLoading, ShortMissingAndRefusedPacksFail) {
    EXPECT_EQ(-1, loader_.load(FixedName::fromText("gshort")));  // 19 bytes
    EXPECT_EQ(-1, loader_.load(FixedName::fromText("rmissing")));  // kind 8: no such file
    // This time the file itself is fine and the registry says no; the load must fail without
    // leaving a pack counted as in use.
    registry_.refuse = true;
    EXPECT_EQ(-1, loader_.load(FixedName::fromText("system")));
    EXPECT_EQ(0u, loader_.inUseCount());
    EXPECT_TRUE(registry_.added.empty());
}

TEST_F(TextLoading, TheSeventeenthPackIsRefusedAndUnregistered) {
    // The same file under 17 names of one id form (names beginning with "s" compose one id).
    for (int i = 0; i < 16; ++i) {
        // "s0" to "s15" share the id of "system", so each load finds that one file but registers a
        // name of its own.
        const FixedName name = FixedName::fromText(("s" + std::to_string(i)).c_str());
        ASSERT_EQ(0, loader_.load(name)) << i;
    }
    // The message about the limit is looked for in the debug output, so the log switch has to be
    // on during the failing load.
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(-1, loader_.load(FixedName::fromText("s16")));
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
    EXPECT_NE(std::string::npos, capture.Text().find("テキストリそースパックの最大数を超えました"));
    EXPECT_EQ(16u, loader_.inUseCount());
    // 16 kept packs plus the refused one make 17: load registers a pack before it finds that there
    // is no room, then has to take that registration back. This is why "s16" shows up in removed.
    EXPECT_EQ(17u, registry_.added.size());
    EXPECT_EQ((std::vector<std::string>{"s16"}), registry_.removed);
}

TEST_F(TextLoading, CommandsThirtyNineAndFortyRunOnALoaderThread) {
    vireo::main::initScriptTaskIds(0);
    auto* manager = new AsyncLoaderManager;
    AsyncLoadServices services;
    services.textLoader = &loader_;
    manager->setServices(services);
    AsyncLoader* l = manager->loader(0);
    // Polls every millisecond until the loader is idle and no longer executing. Both are asked, so
    // that a command still running doesn't pass as done. After 20 seconds it gives up, so a stuck
    // loader fails the test instead of hanging it.
    auto drained = [l] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!l->isIdle(0) || l->isExecuting(0)) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    // The flag picks the direction: true loads the pack and false unloads it, as the counts 1 and
    // 0 show.
    l->requestText(FixedName::fromText("system"), true);
    // The count belongs to an object the loader thread changes, so it is read only once that
    // thread is done.
    ASSERT_TRUE(drained());
    EXPECT_EQ(1u, loader_.inUseCount());
    l->requestText(FixedName::fromText("system"), false);
    ASSERT_TRUE(drained());
    EXPECT_EQ(0u, loader_.inUseCount());
    // The manager's services point at loader_, so its threads must be finished before the fixture
    // unloads and destroys that member.
    delete manager;
    vireo::main::testing::resetScriptTaskIds();
    EXPECT_EQ((std::vector<std::string>{"system"}), registry_.removed);
}

}  // namespace
