/*
 * Drives the sound root through its whole life: made on first request, used, reset, and taken down
 * with setInstance(nullptr). A test that needs a loader frame or mode flags installs a
 * SoundRootHost first, because the root asks the host for them while it is being made. The
 * anonymous namespace supplies what the host hands out and records what the root does with it.
 * Those recorders are globals that outlive a test, so a test that compares them clears them first.
 * The fixture removes the root and empties the host after each test.
 */
#include <app/common/sound/SoundModule.h>

#include <app/common/loader/AppGameFrame.h>
#include <app/common/sound/GfSerializerStream.h>
#include <app/common/sound/driver/BankService.h>
#include <app/common/sound/driver/SoundService.h>
#include <app/common/sound/java/SoundProxy.h>
#include <app/common/sound/layout/LayoutController.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "SoundRootFixture.h"

using namespace vireo::sound;
using namespace roottest;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

namespace {

// The loader's sound frame as the root drives it: what it saw, in order.
std::vector<std::string> gFrameEvents;
// Atomic because two threads ask for the root in the first test, and makeFrame runs on whichever
// of them makes it.
std::atomic<std::int32_t> gFramesMade{0};
class LoaderFrame final : public vireo::AppGameFrame {
public:
    void onInitialize() override { gFrameEvents.push_back("init"); }
    void onTerminate() override {
        // The interface is still there: the frame goes first.
        gFrameEvents.push_back(SoundInterface::getInstance() ? "terminate with interface" : "terminate alone");
    }
    // Logged separately from onTerminate, so the event list shows both that the frame was ended
    // and that it was then freed.
    ~LoaderFrame() override { gFrameEvents.push_back("deleted"); }
};
// Fits the host's createLoaderFrame hook; the storage and loader it is offered are ignored. The
// frame is handed over with the pointer: no test deletes it, and the shutdown test expects its
// destructor to have run.
vireo::AppGameFrame* makeFrame(ResourceStorage*, IResourceLoader*) {
    ++gFramesMade;
    return new LoaderFrame;
}

// A sink that keeps integers only. Names written are dropped and reads give empty values, so a
// comparison with words covers the writeInt32 calls and their order.
class WordStream final : public IDataStream {
public:
    FixedName readName() override { return {}; }
    std::int32_t readInt32() override { return 0; }
    void writeName(const FixedName&) override {}
    void writeInt32(std::int32_t value) override { words.push_back(value); }
    std::vector<std::int32_t> words;
};

// A global so that the captureless lambda used as the host's modeFlags hook can read it. The hook
// reads it at each call, so a new value counts without installing the host again.
std::uint32_t gModeFlags = 0;

}  // namespace

// Whichever thread comes first, both must get the same pointer, and the frame count of 1 shows
// that the loser did not build a second root and throw it away.
TEST_F(SoundRootTest, TwoThreadsAskingAtOnceGetOneRootMadeOnce) {
    gFramesMade = 0;
    gFrameEvents.clear();
    SoundRootHost host;
    host.createLoaderFrame = &makeFrame;
    setSoundRootHost(host);
    std::promise<void> go;
    // Shared, since both threads wait on the same start signal; a plain future could be waited on
    // by one owner only. The lambda copies it.
    std::shared_future<void> start = go.get_future().share();
    auto ask = [start] {
        start.wait();
        return SoundModule::getInstance();
    };
    auto a = std::async(std::launch::async, ask);
    auto b = std::async(std::launch::async, ask);
    go.set_value();
    // The waits are bounded so that a deadlock in making the root shows up as a failed assertion
    // here and not as a get() that blocks without a message.
    ASSERT_EQ(a.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(b.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    SoundModule* root = a.get();
    EXPECT_EQ(b.get(), root);
    EXPECT_EQ(SoundModule::getInstance(), root);
    EXPECT_EQ(gFramesMade.load(), 1);
    EXPECT_NE(SoundInterface::getInstance(), nullptr);
    EXPECT_EQ(getSoundLoaderFrame() != nullptr, true);
    EXPECT_EQ(layout::getLayoutController(), SoundModule::getLayoutController());
}

TEST_F(SoundRootTest, SetInstanceWithoutARootDoesNothing) {
    // peekInstance looks without making anything. getInstance would create the root here and spoil
    // the precondition.
    ASSERT_EQ(SoundModule::peekInstance(), nullptr);
    SoundModule::setInstance(nullptr);
    EXPECT_EQ(SoundModule::peekInstance(), nullptr);
    EXPECT_EQ(SoundInterface::getInstance(), nullptr);
}

TEST_F(SoundRootTest, ShutdownWithSoundsPlayingReleasesEveryGroupAndReturnsEveryBlock) {
    gFrameEvents.clear();
    SoundRootHost host;
    host.createLoaderFrame = &makeFrame;
    setSoundRootHost(host);
    SoundModule::getInstance();
    load("resident", "system_a");
    load("general", "se_a");
    load("area", "se_b");
    SoundHandle handle;
    SoundInterface::getInstance()->play2d(&handle, N("area"), N("se_b"), 0.0f, 1);
    // One driver update, so the sound is really running when the root is taken down; the test is
    // about ending with a live sound.
    settle();
    ASSERT_TRUE(handle.isPlaying());
    // Proves that blocks are out before the shutdown, otherwise the zero checked afterwards would
    // say nothing.
    EXPECT_GT(liveBlocks, 0);

    // On this thread, as the game shuts down: SDL keeps per-thread state (an error text FAudio's
    // bus volume call leaves) that a thread SDL did not start loses when it ends. A watchdog
    // bounds the drain instead.
    std::atomic<bool> drained{false};
    // setInstance(nullptr) blocks this thread until the drain is over, so only another thread can
    // notice that it hangs. It looks every 5 ms and aborts the process after 20 seconds.
    std::thread watchdog([&drained] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!drained && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!drained) {
            std::fprintf(stderr, "the drain never ends\n");
            std::abort();
        }
    });
    SoundModule::setInstance(nullptr);
    // Must be set before the join: the watchdog leaves its loop early only when it sees this flag,
    // and would otherwise run to its limit and abort.
    drained = true;
    watchdog.join();
    EXPECT_EQ(SoundModule::peekInstance(), nullptr);
    EXPECT_EQ(SoundInterface::getInstance(), nullptr);
    EXPECT_EQ(getSoundLoaderFrame(), nullptr);
    EXPECT_EQ(layout::getLayoutController(), nullptr);
    EXPECT_EQ(liveBlocks, 0) << "every sound block is back in its space";
    EXPECT_EQ(checkerSound, 0) << "the sound budget counts nothing";
    // The order is the point: the frame ends while the interface still exists, and is deleted
    // after its onTerminate, once each.
    EXPECT_EQ(gFrameEvents, (std::vector<std::string>{"init", "terminate with interface", "deleted"}));
}

// The holder thread keeps the root lock for the whole call, so a version of updateAsync that
// waited for the lock could not finish in time.
TEST_F(SoundRootTest, UpdateAsyncReturnsAtOnceWhileAnotherThreadHoldsTheRootLock) {
    SoundModule::getInstance();
    std::promise<void> held, release;
    std::thread holder([&] {
        vireo::sound::testing::soundRootLock().Enter();
        held.set_value();
        release.get_future().wait();
        vireo::sound::testing::soundRootLock().Leave();
    });
    // Without this wait the call could run before the holder has entered the lock, and the test
    // would pass without contention.
    held.get_future().wait();
    auto call = std::async(std::launch::async, [] { SoundModule::updateAsync(); });
    EXPECT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Released only after the check above, so the call is known to have returned with the lock
    // still taken.
    release.set_value();
    holder.join();
    SoundModule::updateAsync();  // and with the lock free it runs
}

// The level is the count divided by 15, held between 0 and 1: 3 gives 3/15 = 0.2, 20 is cut to 1
// and -3 to 0. The count itself is kept as given, so getWallaCount still answers 20 or -3. Each
// case changes the level left by the one before, so a call without effect is noticed.
TEST_F(SoundRootTest, WallaCountSetsTheCrowdLevelClamped) {
    struct Case {
        std::int32_t count;
        float level;
    } const cases[] = {{20, 1.0f}, {-3, 0.0f}, {3, 0.2f}, {15, 1.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        setWallaCount(c.count);
        EXPECT_EQ(getWallaCount(), c.count);
        EXPECT_FLOAT_EQ(SoundSystem::GetWallaLevel(), c.level) << c.count;
    }
}

TEST_F(SoundRootTest, TheModeFlagsPickTheBankServiceAndTheMissingSoundSwitch) {
    gModeFlags = kModeSingleStream | kModeSilentMissing;
    SoundRootHost host;
    host.modeFlags = [] { return gModeFlags; };
    setSoundRootHost(host);
    EXPECT_TRUE(isSingleStreamMode());
    EXPECT_TRUE(isMissingSoundSilent());
    SoundModule::getInstance();
    // The concrete type is checked because the service is picked when the root is made and reached
    // afterwards through a common interface.
    EXPECT_NE(dynamic_cast<driver::DummyStreamBankService*>(SoundModule::getBankService()), nullptr);
    {
        // Silent missing: a sound not loaded plays no substitute and says so once.
        load("resident", "system_syserr");
        plat::os::testing::DebugOutputCapture capture;
        SoundHandle handle;
        SoundInterface::getInstance()->play2d(&handle, N("general"), N("se_none"), 0.0f, 1);
        EXPECT_FALSE(handle.isStarted());
        settle();
        std::uint32_t ids[8];
        // The error sound is loaded, so an empty list comes from the silent switch and not from a
        // missing substitute.
        EXPECT_EQ(SoundSystem::GetPlayingSoundBanks(ids, 8), 0);
    }
    // The bank service stays with its root, so the root has to go before other flags can pick
    // another one.
    SoundModule::setInstance(nullptr);
    // The root took the memory bank with it; the next one reads from the test's space again.
    MemoryBank::setInstance(new MemoryBank(space));
    gModeFlags = 0;
    EXPECT_FALSE(isSingleStreamMode());
    SoundModule::getInstance();
    EXPECT_NE(dynamic_cast<driver::BankService*>(SoundModule::getBankService()), nullptr);
}

// Resident sounds survive both resets, area sounds neither; general sounds survive only
// resetSoundsKeepingGeneral. A data id of 0 means the sound is no longer found in that group.
TEST_F(SoundRootTest, TheResetsKeepResidentAndOnlyOneKeepsGeneral) {
    SoundModule::getInstance();
    ResourceStorage* storage = SoundModule::getResourceStorage();
    auto loadAll = [&] {
        load("resident", "system_a");
        load("general", "se_a");
        load("area", "se_b");
    };
    loadAll();
    SoundModule::resetSoundsKeepingGeneral();
    settle();
    // A reset releases the groups; the update before and this collection then let the released
    // banks leave before the ids are asked for.
    storage->collectReleased();
    EXPECT_NE(storage->getDataId(N("resident"), N("system_a")), 0u);
    EXPECT_NE(storage->getDataId(N("general"), N("se_a")), 0u);
    EXPECT_EQ(storage->getDataId(N("area"), N("se_b")), 0u);

    // Only the area sound is loaded again, since the first reset left the other two in place.
    load("area", "se_b");
    SoundModule::resetSounds();
    settle();
    storage->collectReleased();
    EXPECT_NE(storage->getDataId(N("resident"), N("system_a")), 0u);
    EXPECT_EQ(storage->getDataId(N("general"), N("se_a")), 0u);
    EXPECT_EQ(storage->getDataId(N("area"), N("se_b")), 0u);
}

// Comparing the whole vector also catches an extra word, not just a wrong one.
TEST_F(SoundRootTest, WriteSnapshotWritesTheLayoutMaskAsOneWord) {
    SoundModule::getInstance();
    SoundInterface::getInstance()->setLayoutValue(7);
    WordStream stream;
    EXPECT_TRUE(SoundModule::writeSnapshot(stream));
    EXPECT_EQ(stream.words, std::vector<std::int32_t>{7});
}

TEST_F(SoundRootTest, ASessionWithTheScriptProxyStopsAndReleasesItsSounds) {
    SoundModule::getInstance();
    const std::uint32_t bank = load("sess", "se_s");
    SoundHandle handle;
    SoundInterface::getInstance()->play2d(&handle, N("sess"), N("se_s"), 0.0f, 1);
    ASSERT_TRUE(handle.isPlaying());
    java::SessionRecord* sessions = SoundModule::getSessionRecord();
    ASSERT_TRUE(sessions->createSession(N("sess"), 4, new java::SoundProxy));
    // Ties the loaded sound to the session, whose name is also the group name. destroySession
    // finds through it what to stop and release.
    ASSERT_TRUE(sessions->addResourceName(N("sess"), N("se_s")));
    sessions->destroySession(N("sess"), 0.0f);
    EXPECT_FALSE(sessions->hasSession(N("sess")));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ResourceStorage* storage = SoundModule::getResourceStorage();
    // The bank can go only after its sound has ended, which the driver timer started by the
    // fixture brings about. So the collection is repeated until the id is 0 or 10 seconds have
    // passed.
    while (storage->getDataId(N("sess"), N("se_s")) != 0 && std::chrono::steady_clock::now() < deadline) {
        storage->collectReleased();
        std::this_thread::yield();
    }
    EXPECT_EQ(storage->getDataId(N("sess"), N("se_s")), 0u) << "released from the session's group";
    EXPECT_FALSE(handle.isPlaying());
    (void)bank;
}

using SoundRootDeathTest = SoundRootTest;
TEST_F(SoundRootDeathTest, TheInterfaceEndingBeforeTheLoaderFrameStops) {
    // The driver's threads are running, so the child process starts the test afresh instead of
    // forking in the middle of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SoundRootHost host;
    host.createLoaderFrame = &makeFrame;
    setSoundRootHost(host);
    SoundModule::getInstance();
    ASSERT_NE(getSoundLoaderFrame(), nullptr);
    // The call runs in the child process only. The root in this process stays whole, and TearDown
    // can take it down in the normal order.
    EXPECT_DEATH(SoundInterface::getInstance()->onTerminate(), "loader's sound frame still exists");
}
