// The lip-sync dispatcher over a scene actor's state sound: one dispatch per report, the
// voice row's column by state index, the Prisma translation and its report, the hand-over
// from another thread and the state-sound pool.
#include <app/common/scene/actor/SceneActorLipSync.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using sound::SoundHandle;
using sound::SoundProxy;

std::string gTranslated;  // what 'R' and 'M' names translate to ("" none)

bool voiceRows(const FixedName& voice, std::int32_t column, const char** text) {
    // There are two ways to have no data here. State 3 yields an empty string, and a state outside
    // 0 to 10 yields null. Both still return true, because the voice itself has a row.
    static const char* const kColumns[11] = {"ls0", "ls1", "ls2", "", "ls4", "ls5", "ls6", "ls7", "ls8", "ls9", "ls10"};
    if (voice != FixedName::fromText("v_hero") && voice != FixedName::fromText("v_real")) return false;
    *text = column >= 0 && column < 11 ? kColumns[column] : nullptr;
    return true;
}

void translate(const char name[16], char out[16]) {
    std::memset(out, 0, 16);
    // The whole string is copied, so gTranslated must not exceed 16 bytes. When it is empty, the
    // zero fill above is the entire result.
    std::memcpy(out, gTranslated.data(), gTranslated.size());
}

class LipSyncTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        setVoiceColumnSource(&voiceRows);
        setPrismaTranslateHook(&translate);
        gTranslated.clear();
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(actor_, nullptr);
    }
    void TearDown() override {
        // Both hooks outlive the fixture object, so they are cleared here to keep these functions
        // out of later tests.
        setVoiceColumnSource(nullptr);
        setPrismaTranslateHook(nullptr);
        SceneTest::TearDown();
    }
    void report(const char* name, std::int32_t state, bool started = true) {
        // The handle lives just for this call. What a later dispatch() needs has to be held by a
        // reference taken during the report.
        SoundHandle h(new SoundProxy(state), started, name);
        actor_->stateSound.sound->reportState(h);
    }
    SceneActor* actor_ = nullptr;
};

TEST_F(LipSyncTest, TheDispatcherIsTheStateSoundsOnlyListener) {
    EXPECT_EQ(actor_->stateSound.sound->listener(), &actor_->lipSyncDispatcher);
}

TEST_F(LipSyncTest, OnlyTheLastReportBeforeADispatchPlaysAndOnlyOnce) {
    report("v_hero", 1);
    report("v_hero", 2);
    actor_->lipSyncDispatcher.dispatch();
    EXPECT_EQ(actor_->lipSyncDispatcher.requestCount(), 1);
    // "ls2" rather than "ls1" shows that the second report replaced the first instead of queueing
    // behind it.
    EXPECT_EQ(actor_->lipSyncDispatcher.lastRequested(), FixedName::fromText("ls2"));
    actor_->lipSyncDispatcher.dispatch();
    EXPECT_EQ(actor_->lipSyncDispatcher.requestCount(), 1);
}

TEST_F(LipSyncTest, AHandleGivenDirectlyIsDispatchedLikeAReport) {
    SoundProxy* proxy = new SoundProxy(2);
    {
        SoundHandle held(proxy, true, "v_hero");
        // Counts are compared with this baseline, so the test does not depend on how many
        // references a new proxy and its handle start with.
        const std::int32_t start = proxy->refCount();
        actor_->notifyLipSync(held);
        EXPECT_EQ(proxy->refCount(), start + 1);  // the dispatcher's own reference
        actor_->lipSyncDispatcher.dispatch();
        EXPECT_EQ(proxy->refCount(), start);
    }
    EXPECT_EQ(actor_->lipSyncDispatcher.lastRequested(), FixedName::fromText("ls2"));
}

TEST_F(LipSyncTest, StatesWithoutDataCountAsDispatched) {
    // In order: a state past the last column, the empty column, a voice with no row, a sound that
    // has not started, and a negative state.
    struct Case {
        const char* voice;
        std::int32_t state;
        bool started;
    } cases[] = {{"v_hero", 11, true}, {"v_hero", 3, true}, {"v_none", 1, true}, {"v_hero", 1, false},
                 {"v_hero", -1, true}};
    for (const Case& c : cases) {
        report(c.voice, c.state, c.started);
        actor_->lipSyncDispatcher.dispatch();
        // The same actor serves every case, so the count has to stay 0 throughout the loop.
        EXPECT_EQ(actor_->lipSyncDispatcher.requestCount(), 0) << c.voice << " " << c.state;
    }
    // A valid report afterwards shows that the empty cases left nothing behind that blocks a new
    // one.
    report("v_hero", 4);
    actor_->lipSyncDispatcher.dispatch();
    EXPECT_EQ(actor_->lipSyncDispatcher.lastRequested(), FixedName::fromText("ls4"));
}

TEST_F(LipSyncTest, PrismaNamesAreLookedUpTranslatedAndAnUntranslatableOneIsReportedUntilANewState) {
    gTranslated = "v_real";
    report("R0042", 5);
    actor_->lipSyncDispatcher.dispatch();
    EXPECT_EQ(actor_->lipSyncDispatcher.lastRequested(), FixedName::fromText("ls5"));

    gTranslated.clear();
    report("M0099", 6);
    actor_->lipSyncDispatcher.dispatch();
    // The second dispatch is deliberate. The name that does not translate stays pending, so each
    // dispatch prints it once more, giving two lines, while the request count stays at 1 from
    // "R0042".
    actor_->lipSyncDispatcher.dispatch();
    const std::string shown = printed();
    EXPECT_EQ(count(shown, "PrismaResource[M0099]"), 2u) << shown;
    EXPECT_EQ(actor_->lipSyncDispatcher.requestCount(), 1);
    report("v_hero", 7);
    actor_->lipSyncDispatcher.dispatch();
    EXPECT_EQ(actor_->lipSyncDispatcher.lastRequested(), FixedName::fromText("ls7"));
}

TEST_F(LipSyncTest, ReportsFromAnotherThreadHandOverCleanlyAndReleaseTheirProxies) {
    SoundProxy* keep = new SoundProxy(1);
    SoundHandle held(keep, true, "v_hero");  // keeps the proxy alive to read its count
    const std::int32_t start = keep->refCount();
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        // The deadline bounds the thread even if the stop flag is set late.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!stop && std::chrono::steady_clock::now() < until) actor_->stateSound.sound->reportState(held);
    });
    for (int i = 0; i < 2000; ++i) actor_->lipSyncDispatcher.dispatch();
    stop = true;
    sender.join();
    // The sender may have left one last report after the loop's final dispatch. This call consumes
    // it, otherwise its reference would still be counted below.
    actor_->lipSyncDispatcher.dispatch();
    EXPECT_EQ(keep->refCount(), start);
}

TEST_F(LipSyncTest, ADestroyedActorGivesItsStateSoundBackWithoutAListener) {
    sound::StateSound* sound = actor_->stateSound.sound;
    const std::int32_t free = sound::SoundModule::freeStateSounds();
    // The actor is removed while the object table lock is held, as the fixtures in these tests do.
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(actor_->handle());
    scene_->unlock(Scene::kObjectTableLock);
    EXPECT_EQ(sound::SoundModule::freeStateSounds(), free + 1);
    EXPECT_EQ(sound->listener(), nullptr);
    SceneActor* next = scene_->findActor(scene_->createObject(kSceneObjectActor));
    // Getting the same sound back shows that the pool reuses it, and that a new owner installs its
    // own dispatcher as the listener.
    EXPECT_EQ(next->stateSound.sound, sound);
    EXPECT_EQ(sound->listener(), &next->lipSyncDispatcher);
}

}  // namespace
}  // namespace vireo::scene::test
