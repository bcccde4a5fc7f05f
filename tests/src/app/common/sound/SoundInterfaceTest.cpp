/*
 * Drives the sound interface and its free play functions against a real sound root, with fake
 * actors, objects and scene-host callbacks in place of the game. A test usually loads named banks,
 * makes a call, lets the driver settle and then asks which banks sound, what the fakes were bound
 * to, or what text reached the debug output. Bus effects are read from a recording proxy that
 * SetUp puts under a fresh bus manager. SetUp must run before a test touches the interface or the
 * fakes, since the host callbacks reach the fakes through two global pointers. Tests that need
 * loading or debug drawing install a host of their own, which replaces the fixture's lookups
 * altogether.
 */
#include <app/common/sound/SoundInterface.h>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/sound/GeneralSe.h>
#include <app/common/sound/Listener.h>
#include <app/common/sound/StateSound.h>
#include <app/common/sound/lazy/LazyPlayer.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/ThreadUtil.h>

#include <chrono>
#include <thread>

#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>

#include "SoundRootFixture.h"

using namespace vireo::sound;
using namespace roottest;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

namespace {

// Asks the driver for the banks sounding right now, with room for 32 ids; the count it returns
// bounds the copy.
std::vector<std::uint32_t> playingBanks() {
    std::uint32_t ids[32];
    const std::int32_t n = SoundSystem::GetPlayingSoundBanks(ids, 32);
    return std::vector<std::uint32_t>(ids, ids + n);
}
// A started sound may not show here at once, so tests call settle() or poll before relying on the
// answer.
bool playing(std::uint32_t bank) {
    for (std::uint32_t id : playingBanks())
        if (id == bank) return true;
    return false;
}

// An actor with fixed answers that logs what the interface asks of it, so a test can tell which
// joint was chosen and whether a sound had started.
class FakeActor final : public ISoundActor {
public:
    // One known joint, "head" at index 4. Other names give -1, which the interface must treat as
    // an invalid joint.
    std::int32_t getJointIndex(const FixedName& joint) override { return joint == N("head") ? 4 : -1; }
    // The position is the same for each joint; only the index asked for is kept.
    void getJointPosition(std::int32_t joint, float out[4]) override {
        positionsAsked.push_back(joint);
        out[0] = 3.0f;
        out[1] = 1.0f;
        out[2] = 0.0f;
        out[3] = 1.0f;
    }
    std::uint32_t ownerId() override { return 77; }
    // The started state is copied at the moment of the bind, because tests reuse one handle for
    // several plays and its later state would say nothing about this one.
    void bindSe(const SoundHandle& handle, std::int32_t joint, std::int32_t, std::int32_t argument) override {
        bound.push_back({joint, argument, handle.isStarted()});
    }
    void stopSound(const FixedName& name, float) override { stopped.push_back(name); }
    struct Bound {
        std::int32_t joint, argument;
        bool started;
    };
    std::vector<std::int32_t> positionsAsked;
    std::vector<Bound> bound;
    std::vector<FixedName> stopped;
};

// A scene object that takes binds by element name and gives one fixed position for whatever
// element is named.
class FakeObject final : public IBind {
public:
    // A handle that has not started leaves no entry, so an entry in boundTo proves both the bind
    // and the start.
    void bind(const SoundHandle& handle, const FixedName& element) override {
        if (handle.isStarted()) boundTo.push_back(element);
    }
    Varn::Kiva::Engine::Math::Vector getElementPosition(const FixedName&) override {
        return Varn::Kiva::Engine::Math::Vector(2, 0, 2, 1);
    }
    std::vector<FixedName> boundTo;
};

// The host callbacks capture nothing and read these when called. They are null outside a running
// test.
FakeActor* gActor = nullptr;
FakeObject* gObject = nullptr;

}  // namespace

class SoundInterfaceTest : public SoundRootTest {
protected:
    void SetUp() override {
        SoundRootTest::SetUp();
        // The module is brought up before the interface is asked for; the returned value is not
        // needed.
        SoundModule::getInstance();
        sound = SoundInterface::getInstance();
        ASSERT_NE(sound, nullptr);
        // From here on, bus calls land in the calls list, where tests count them by kind and bus.
        BusManager::setInstance(new BusManager(new RecordingBusProxy(&calls)));
        SoundSceneHost host;
        // The owner is written even when the name is unknown. A null result for anything but
        // "chest" is what sends an object play on to the engine actor lookup below.
        host.findSceneObject = [](const FixedName& name, std::uint32_t* owner) -> IBind* {
            *owner = 9;
            return name == N("chest") ? gObject : nullptr;
        };
        host.findEngineActor = [](const FixedName& name) -> ISoundActor* { return name == N("hero") ? gActor : nullptr; };
        setSoundSceneHost(host);
        gActor = &actor;
        gObject = &object;
    }
    void TearDown() override {
        // Cleared before the base teardown, so a lookup made while the sound root goes down finds
        // no actor or object.
        gActor = nullptr;
        gObject = nullptr;
        SoundRootTest::TearDown();
    }
    // The calls on the driver buses a game bus drives, of one kind.
    std::int32_t callsOn(std::int32_t gameBus, char kind) const {
        // Recorded calls carry driver bus numbers, so each is mapped back to its game bus. The
        // tests read kind 'h' as a pause, 'r' as a resume and 's' as a stop.
        std::int32_t n = 0;
        for (const auto& c : calls)
            if (c.kind == kind && BusManager::ownerOf(c.bus) == gameBus) ++n;
        return n;
    }
    // A point distance units from the listener along x.
    void awayFromListener(float distance, float out[4]) {
        // Only x is shifted, so the straight-line distance to the listener is the one asked for.
        Varn::Kiva::Engine::Math::Vector at;
        SoundModule::getListener()->getPosition(at);
        out[0] = at.x + distance;
        out[1] = at.y;
        out[2] = at.z;
        out[3] = 1.0f;
    }

    SoundInterface* sound = nullptr;
    // The proxy holds this vector's address, so tests empty it in place between checks.
    std::vector<RecordingBusProxy::Call> calls;
    FakeActor actor;
    FakeObject object;
};

// The levels nest: two music pauses (0x10) take pause and bgm to 2, yet the driver is paused only
// on the way from 0 to 1 and resumed only on the way back from 1 to 0. Attribute 0x20 counts the
// menu level in the same way.
TEST_F(SoundInterfaceTest, PauseLevelsCountPerAttributeAndReportUnbalancedResumes) {
    struct Step {
        bool on;
        std::uint32_t attributes;
        // Written in the order pause, menu, bgm: a single 0x20 pause gives {1, 1, 0} and a single
        // 0x10 pause gives {1, 0, 1}.
        SoundInterface::PauseLevels after;
        std::int32_t musicPauses, musicResumes;  // driver calls on the music bus so far
        const char* report;                       // null: no report
    };
    // The interface is shared by the cases, so the last step of each must bring the three levels
    // back to 0 or the next case would start off balance.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"music twice",
         {{true, 0x10, {1, 0, 1}, 1, 0, nullptr},
          {true, 0x10, {2, 0, 2}, 1, 0, nullptr},
          {false, 0x10, {1, 0, 1}, 1, 0, nullptr},
          {false, 0x10, {0, 0, 0}, 1, 1, nullptr}}},
        {"resume without pause", {{false, 0x0, {0, 0, 0}, 0, 0, "pauseOn を発行しない状態で pauseOff がコールされた"}}},
        {"music resumed that was never paused",
         {{true, 0x0, {1, 0, 0}, 0, 0, nullptr},
          {false, 0x10, {0, 0, 0}, 0, 0, "つじつまがあってません"},
          {false, 0x10, {0, 0, 0}, 0, 0, "pauseOn を発行しない状態で"}}},
        {"menu bus", {{true, 0x20, {1, 1, 0}, 0, 0, nullptr}, {false, 0x20, {0, 0, 0}, 0, 0, nullptr}}},
        {"menu resumed that was never paused",
         {{true, 0x0, {1, 0, 0}, 0, 0, nullptr},
          {false, 0x20, {0, 0, 0}, 0, 0, "PAUSE_ATR_STOP_MENU_BUS でpauseOn を発行しない状態で"}}},
        {"music left paused at the last resume",
         {{true, 0x10, {1, 0, 1}, 1, 0, nullptr}, {false, 0x0, {0, 0, 0}, 1, 1, "BGMのポーズが解除されていません"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pause and resume totals in the steps count from the start of their case.
        calls.clear();
        for (const Step& step : c.steps) {
            // A new capture for each step ties a report to the call that made it, and the count of
            // 1 shows it is not repeated.
            plat::os::testing::DebugOutputCapture capture;
            if (step.on)
                sound->pauseOn(step.attributes);
            else
                sound->pauseOff(step.attributes);
            const SoundInterface::PauseLevels levels = sound->pauseLevels();
            EXPECT_EQ(levels.pause, step.after.pause);
            EXPECT_EQ(levels.menu, step.after.menu);
            EXPECT_EQ(levels.bgm, step.after.bgm);
            EXPECT_EQ(callsOn(1, 'h'), step.musicPauses);
            EXPECT_EQ(callsOn(1, 'r'), step.musicResumes);
            if (step.report)
                EXPECT_EQ(count(capture.Text(), step.report), 1) << capture.Text();
            else
                EXPECT_FALSE(has(capture.Text(), "pauseOff")) << capture.Text();
        }
        // Balanced or not, everything is back at full volume once the last pause is gone.
        BusManager* buses = BusManager::getInstance();
        for (std::int32_t bus : {1, 2, 3, 4, 5, 6, 7, 22}) EXPECT_FLOAT_EQ(buses->getLayerVolume(1, bus), 1.0f) << bus;
    }
}

// With the levels at 0, a resume must not even reach the buses: a stray call could lift a pause or
// volume set elsewhere.
TEST_F(SoundInterfaceTest, AResumeWithoutAPauseChangesNothing) {
    sound->pauseOff(0);
    EXPECT_TRUE(calls.empty());
}

// A fanfare passes as an effect while "music_x" is refused by name, although both banks are
// loaded. Playing in 2d, stopping in 2d and playing in 3d each have their own report text.
TEST_F(SoundInterfaceTest, TwoDimensionalPlaysRefuseOnlyMusicNames) {
    const std::uint32_t fanfare = load("general", "a_fanfa_b");
    const std::uint32_t music = load("general", "music_x");
    {
        plat::os::testing::DebugOutputCapture capture;
        playSe2d(N("general"), N("music_x"), 0.0f);
        EXPECT_EQ(count(capture.Text(), "サウンド: BGM素材 [music_x] を 2d-SEとして再生しようとした"), 1) << capture.Text();
        stopSe2d(N("general"), N("music_x"), 0.0f);
        EXPECT_EQ(count(capture.Text(), "を 2d-SEとして停止しようとした"), 1);
        const float here[4] = {1, 0, 1, 1};
        playSe3d(N("general"), N("music_x"), here, 0.0f);
        // The capture still holds the two 2d reports, but they read "を 2d-SE", which this pattern
        // does not match, so the count is 1.
        EXPECT_EQ(count(capture.Text(), "を SEとして再生しようとした"), 1);
    }
    playSe2d(N("general"), N("a_fanfa_b"), 0.0f);
    settle();
    EXPECT_TRUE(playing(fanfare));
    EXPECT_FALSE(playing(music));
}

// The bank is loaded with an audible distance of 10. At 10.5 units it is out of reach with no
// margin but in reach with a margin of 0.5, and exactly 10 counts as audible, so the limit is
// inclusive.
TEST_F(SoundInterfaceTest, FootstepsPlayOnlyWithinTheirAudibleDistance) {
    const std::uint32_t step = load("general", "fstep_a", 10.0f);
    float far[4], edge[4];
    awayFromListener(10.5f, far);
    awayFromListener(10.0f, edge);
    EXPECT_FALSE(isAudible(far, step, 0.0f, 0));
    EXPECT_TRUE(isAudible(far, step, 0.5f, 0));
    EXPECT_TRUE(isAudible(edge, step, 0.0f, 0));
    EXPECT_TRUE(isAudible(far, 0, 0.0f, 0)) << "a bank that cannot answer is audible";
    // The same check by name, looking the bank up in the general group.
    EXPECT_FALSE(isGeneralAudible(far, N("fstep_a"), 0.0f));

    SoundHandle handle;
    // Too far away: the play is dropped before it starts and the handle stays empty. The same call
    // at the edge distance below does start.
    sound->playFootstep(&handle, N("fstep_a"), 0, 0.8f, far, 1);
    EXPECT_FALSE(handle.isStarted());
    settle();
    EXPECT_FALSE(playing(step));
    sound->playFootstep(&handle, N("fstep_a"), 0, 0.8f, edge, 1);
    EXPECT_TRUE(handle.isStarted());
    EXPECT_TRUE(handle.isFromBank(step));
}

// The substitute sounds by itself and is not handed to the caller, whose handle stays unstarted.
TEST_F(SoundInterfaceTest, AMissingFootstepIsReportedAndSoundsTheSubstitute) {
    const std::uint32_t substitute = load("resident", "system_syserr2");
    float here[4];
    awayFromListener(1.0f, here);
    plat::os::testing::DebugOutputCapture capture;
    SoundHandle handle;
    sound->playFootstep(&handle, N("fstep_none"), 0, 1.0f, here, 1);
    EXPECT_FALSE(handle.isStarted());
    EXPECT_EQ(count(capture.Text(), "サウンド: 足音の音素材 [fstep_none] が読み込まれていない"), 1) << capture.Text();
    settle();
    EXPECT_TRUE(playing(substitute));
}

// The substitute itself missing from the footsteps: reported once, and not asked for in its
// own place (which would report it missing again and sound the error sound instead).
TEST_F(SoundInterfaceTest, AMissingFootstepSubstituteIsNotSubstitutedAgain) {
    // Loaded so that it could sound: without it, the check that the error sound stays silent would
    // pass for the wrong reason.
    const std::uint32_t error = load("resident", "system_syserr");
    float here[4];
    awayFromListener(1.0f, here);
    plat::os::testing::DebugOutputCapture capture;
    SoundHandle handle;
    sound->playFootstep(&handle, N("system_syserr2"), 0, 1.0f, here, 1);
    EXPECT_FALSE(handle.isStarted());
    EXPECT_EQ(count(capture.Text(), "足音の音素材 [system_syserr2] が読み込まれていない"), 1) << capture.Text();
    // This is the wording of the general missing-sound report, which differs from the footstep
    // wording above, so a 0 here shows that the general play path was not entered.
    EXPECT_EQ(count(capture.Text(), "Sound素材 [system_syserr2]"), 0) << capture.Text();
    settle();
    EXPECT_FALSE(playing(error));
    EXPECT_TRUE(playingBanks().empty());
}

// The 5 is the argument passed through to the actor and the 2 is the fallback joint index, used
// only when the joint name is empty.
TEST_F(SoundInterfaceTest, BoundPlaysFollowTheJointByNameOrIndex) {
    load("general", "se_bound");
    SoundHandle handle;
    sound->playBoundToActor(&handle, N("general"), N("se_bound"), &actor, FixedName{}, 0.0f, 5, 2, 1);
    EXPECT_TRUE(handle.isStarted());
    ASSERT_EQ(actor.bound.size(), 1u);
    EXPECT_EQ(actor.bound[0].joint, 2) << "no joint name: the given index";
    EXPECT_EQ(actor.bound[0].argument, 5);
    // A given name wins over the index: "head" resolves to 4 and the 2 is ignored.
    sound->playBoundToActor(&handle, N("general"), N("se_bound"), &actor, N("head"), 0.0f, 0, 2, 1);
    ASSERT_EQ(actor.bound.size(), 2u);
    EXPECT_EQ(actor.bound[1].joint, 4);

    plat::os::testing::DebugOutputCapture capture;
    // An unknown name does not fall back to index 2. The play is cancelled before the bind, and
    // the handle, which held a started sound, comes back unstarted.
    sound->playBoundToActor(&handle, N("general"), N("se_bound"), &actor, N("tail"), 0.0f, 0, 2, 1);
    EXPECT_FALSE(handle.isStarted());
    EXPECT_EQ(count(capture.Text(), "不正な階層ＩＤ -1 : \"tail\""), 1) << capture.Text();
    EXPECT_EQ(actor.bound.size(), 2u);
}

TEST_F(SoundInterfaceTest, AMissingActorIsReportedAndSoundsTheErrorSound) {
    const std::uint32_t error = load("resident", "system_syserr");
    // The wanted sound is present, so the missing actor is the only cause left for the cancelled
    // play.
    load("general", "se_bound");
    plat::os::testing::DebugOutputCapture capture;
    SoundHandle handle;
    sound->playBoundToActor(&handle, N("general"), N("se_bound"), nullptr, FixedName{}, 0.0f, 0, 0, 1);
    EXPECT_FALSE(handle.isStarted());
    EXPECT_EQ(count(capture.Text(), "SubKivaACtorが存在しない。座標が取得できないので[se_bound]の再生をキャンセルします"), 1)
        << capture.Text();
    settle();
    EXPECT_TRUE(playing(error));
}

// "chest" is known to the scene and is bound by element name. "hero" is not, so the play goes to
// the engine actor, where the element name "head" is resolved as a joint.
TEST_F(SoundInterfaceTest, PlaysBoundToAnObjectUseItsBindOrFallBackToTheEngineActor) {
    load("general", "se_bound");
    SoundHandle handle;
    playGeneralBoundToObject(&handle, N("se_bound"), N("chest"), N("lid"), 0.0f, 0, 0, 1);
    EXPECT_TRUE(handle.isStarted());
    EXPECT_EQ(object.boundTo, std::vector<FixedName>{N("lid")});

    playGeneralBoundToObject(&handle, N("se_bound"), N("hero"), N("head"), 0.0f, 3, 0, 0);
    EXPECT_TRUE(handle.isStarted());
    ASSERT_EQ(actor.bound.size(), 1u);
    EXPECT_EQ(actor.bound[0].joint, 4);
    EXPECT_EQ(actor.bound[0].argument, 3);
}

// The stop is passed on by sound name to the actor found; when none is found, the report names the
// actor, not the sound.
TEST_F(SoundInterfaceTest, ActorSoundsStopThroughTheEngineActorOrAreReported) {
    sound->stopActorSound(N("se_x"), N("hero"), 0.5f);
    EXPECT_EQ(actor.stopped, std::vector<FixedName>{N("se_x")});
    plat::os::testing::DebugOutputCapture capture;
    sound->stopActorSound(N("se_x"), N("nobody"), 0.5f);
    EXPECT_EQ(count(capture.Text(), "SceneActorActionPlayerが存在しない。座標が取得できないので[nobody]の停止を"), 1)
        << capture.Text();
}

using SoundInterfaceDeathTest = SoundInterfaceTest;
TEST_F(SoundInterfaceDeathTest, PlaysBoundToObjectsAndActorStopsStopOnAWorkerThread) {
    // This style runs the death test in a freshly started process, since forking one that already
    // has other threads is unreliable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vireo::ThreadUtil::initialize();
    // Registers the new thread with ThreadUtil before the call, so the interface can recognise it
    // as a worker. The join keeps the captured references alive until the thread is done.
    auto onWorker = [](auto call) {
        std::thread worker([&] {
            const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
            vireo::ThreadUtil::registerThread(id);
            call();
            vireo::ThreadUtil::unregisterThread(id);
        });
        worker.join();
    };
    EXPECT_DEATH(onWorker([this] {
                     SoundHandle handle;
                     sound->playBoundToObject(&handle, N("general"), N("se"), N("chest"), N("lid"), 0.0f, 0, 0, 1);
                 }),
                 "worker thread");
    EXPECT_DEATH(onWorker([this] { sound->stopActorSound(N("se"), N("hero"), 0.0f); }), "worker thread");
}

// The mute works on volume layer 2, while the pause test checks layer 1. Bus 4 is left out of the
// mute and keeps its full volume.
TEST_F(SoundInterfaceTest, ScriptMuteFadesLayerTwoOfTheScriptBuses) {
    BusManager* buses = BusManager::getInstance();
    setScriptMute(true);
    for (std::int32_t bus : {1, 2, 3, 5, 6}) EXPECT_FLOAT_EQ(buses->getLayerVolume(2, bus), 0.0f) << bus;
    EXPECT_FLOAT_EQ(buses->getLayerVolume(2, 4), 1.0f) << "the system bus stays";
    setScriptMute(false);
    for (std::int32_t bus : {1, 2, 3, 5, 6}) EXPECT_FLOAT_EQ(buses->getLayerVolume(2, bus), 1.0f) << bus;
}

// The code comparison is case-sensitive. The battle field check rewrites the caller's name,
// turning the first four characters into "fbtl" before looking it up: "xxxx_hit" becomes
// "fbtl_hit".
TEST_F(SoundInterfaceTest, TechCodesAndBattleFieldNames) {
    EXPECT_TRUE(isTechCode("tech"));
    EXPECT_FALSE(isTechCode("tecH"));
    load("general", "fbtl_hit");
    FixedName name = N("xxxx_hit");
    EXPECT_TRUE(isBattleFieldSeLoaded(name));
    EXPECT_EQ(name, N("fbtl_hit"));
}

namespace {
// Shared with host callbacks that capture nothing. These values outlast a test, so each test
// resets the ones it uses before it starts.
std::vector<std::string> gLines;
std::uint32_t gDebugFlags = 0;
std::int32_t gLoadPolls = 0;
std::vector<FixedName> gReleasedPacks;
}  // namespace

TEST_F(SoundInterfaceTest, DebugLinesAppearOnlyUnderTheirFlag) {
    SoundSceneHost host;
    host.debugFlags = [] { return gDebugFlags; };
    host.drawDebugLine = [](const char* text, std::uint32_t) { gLines.push_back(text); };
    setSoundSceneHost(host);
    gLines.clear();
    gDebugFlags = 0;
    sound->onDebugDraw();
    EXPECT_TRUE(gLines.empty());
    gDebugFlags = kSoundDebugLinesFlag;
    // Gives the last line a known number to show, "[num 4]".
    setWallaCount(4);
    // The music pause is held only around the draw, so the first line shows the pause mark, and it
    // is released before a failing check could end the test.
    sound->pauseOn(0x10);
    sound->onDebugDraw();
    sound->pauseOff(0x10);
    ASSERT_EQ(gLines.size(), 5u);
    // A search from position 0 that must match at 0, which makes it a starts-with test.
    EXPECT_EQ(gLines[0].rfind("BUS VOL  MASTER:(", 0), 0u) << gLines[0];
    EXPECT_TRUE(has(gLines[0], "]v) SE:(")) << "the music bus shows its pause: " << gLines[0];
    EXPECT_TRUE(has(gLines[1], "[AutoSe:Enable] SE RESOURCE SIZE: ")) << gLines[1];
    EXPECT_EQ(gLines[3].rfind("BGM Resources [", 0), 0u) << gLines[3];
    EXPECT_EQ(gLines[4].rfind("Walla [num 4] PoolHeap[", 0), 0u) << gLines[4];
    EXPECT_TRUE(has(gLines[4], "] / free ")) << "the sound heap's usage: " << gLines[4];
}

TEST_F(SoundInterfaceTest, ResidentRequestsPlayOnceLoadedAndEndAfterTheirFadeOut) {
    load("resident", "system_b");
    gLoadPolls = 0;
    gReleasedPacks.clear();
    SoundSceneHost host;
    host.requestResidentPack = [](const FixedName&) -> std::uint32_t { return 5; };
    // The first poll for id 5 says the load is running and the second says it is done, so the
    // sound can play on the second update at the earliest.
    host.isLoadRunning = [](std::uint32_t id) { return id == 5 && ++gLoadPolls < 2; };
    host.releaseResidentPack = [](const FixedName& pack) { gReleasedPacks.push_back(pack); };
    setSoundSceneHost(host);
    sound->requestResidentSe(N("pack_b"), N("system_b"), 0.0f);
    // A frame is 10000 units at 300000 units per second, or 1/30 s.
    std::int32_t frame = 300000 / 30;
    sound->onUpdate(&frame);  // the load still runs
    EXPECT_EQ(sound->residentRequestCount(), 1);
    sound->onUpdate(&frame);  // done: it plays
    settle();
    const std::uint32_t bank = SoundModule::getResourceStorage()->getDataId(N("resident"), N("system_b"));
    EXPECT_TRUE(playing(bank));
    sound->releaseResidentSe(N("system_b"), 0.05f);
    sound->onUpdate(&frame);  // 1/30 s of the 0.05 s fade
    EXPECT_EQ(sound->residentRequestCount(), 1);
    // The second frame brings the elapsed time to about 0.067 s, past the 0.05 s fade, so the
    // request is dropped and its pack released once.
    sound->onUpdate(&frame);
    EXPECT_EQ(sound->residentRequestCount(), 0);
    EXPECT_EQ(gReleasedPacks, std::vector<FixedName>{N("pack_b")});
}

// The current volume of the live sound of a bank (-1 when none), read under the sound lock.
float volumeOfBankSound(std::uint32_t bank) {
    namespace Driver = Varn::Kiva::Engine::Sd::Driver;
    Driver::SoundContainer* sounds = SoundSystem::GetSoundDriver()->GetSoundContainer();
    // Held from listing the ids until the volume is read, so that a sound found by id cannot go
    // away in between.
    sounds->Lock().Enter();
    std::int32_t ids[32];
    const std::int32_t n = sounds->GetSoundIds(ids, 32, false);
    float volume = -1.0f;
    // The -1 also marks "not found yet", so the loop ends at the first sound of the bank. An id
    // may no longer have a sound, hence the null check.
    for (std::int32_t i = 0; i < n && volume < 0.0f; ++i)
        if (Driver::RootSound* s = sounds->GetSound(ids[i]); s && s->GetBankId() == bank) volume = s->GetVolume();
    sounds->Lock().Leave();
    return volume;
}

TEST_F(SoundInterfaceTest, AResidentSoundStoppedWhileItsBankLoadsStillPlaysAndEndsWithItsTimer) {
    load("resident", "system_c");
    gLoadPolls = 0;
    gReleasedPacks.clear();
    SoundSceneHost host;
    host.requestResidentPack = [](const FixedName&) -> std::uint32_t { return 5; };
    host.isLoadRunning = [](std::uint32_t id) { return id == 5 && ++gLoadPolls < 2; };
    host.releaseResidentPack = [](const FixedName& pack) { gReleasedPacks.push_back(pack); };
    setSoundSceneHost(host);
    sound->requestResidentSe(N("pack_c"), N("system_c"), 0.0f);
    sound->releaseResidentSe(N("system_c"), 0.1f);  // before the load has ended
    std::int32_t frame = 300000 / 30;
    sound->onUpdate(&frame);  // the load still runs: the stop's time does not run yet
    EXPECT_EQ(sound->residentRequestCount(), 1);
    // This frame uses 1/30 s of the 0.1 s stop time, which leaves about 0.067 s for the fade.
    sound->onUpdate(&frame);  // done: it plays, fading out over what is left of the stop
    settle();
    const std::uint32_t bank = SoundModule::getResourceStorage()->getDataId(N("resident"), N("system_c"));
    EXPECT_TRUE(playing(bank));
    // The fade was asked for as the sound started: 30 ms into its 67 ms the volume has fallen.
    for (int i = 0; i < 3; ++i) settle();
    const float volume = volumeOfBankSound(bank);
    EXPECT_LT(volume, 0.9f);
    // A negative value would mean that no sound of the bank is left, which would also satisfy the
    // upper limit above.
    EXPECT_GE(volume, 0.0f);
    EXPECT_EQ(sound->residentRequestCount(), 1);
    EXPECT_TRUE(gReleasedPacks.empty());
    // Two frames cover the remaining 0.067 s; the third allows for rounding in the time left. The
    // bound keeps a request that never ends from hanging the test.
    for (int i = 0; i < 3 && sound->residentRequestCount() > 0; ++i) sound->onUpdate(&frame);
    EXPECT_EQ(sound->residentRequestCount(), 0);
    EXPECT_EQ(gReleasedPacks, std::vector<FixedName>{N("pack_c")});
}

// A play that starts returns a positive value and a missing sound returns -1. Both attempts are
// logged, so two calls are taken at the end.
TEST_F(SoundInterfaceTest, TheScenesGeneralSoundsPlayThroughTheInterface) {
    const std::uint32_t bank = load("general", "se_scene");
    float here[4];
    awayFromListener(1.0f, here);
    EXPECT_GT(playGeneralSe3d(N("se_scene"), here, 0.0f, 0.0f, 0.0f, 1), 0);
    settle();
    EXPECT_TRUE(playing(bank));
    EXPECT_EQ(playGeneralSe3d(N("se_none"), here, 0.0f, 0.0f, 0.0f, 1), -1);
    EXPECT_EQ(vireo::sound::testing::takeGeneralSe3dCalls().size(), 2u);
}

TEST_F(SoundInterfaceTest, ALazyBoundPlayOfALoadedSoundBindsToTheObjectAtOnce) {
    load("general", "se_lazy");
    // The bank is already there, so the bind happens inside the call and nothing is left in the
    // lazy player's queue.
    EXPECT_TRUE(sound->requestBindPlay(N("se_lazy"), N("chest"), N("lid"), 0.0f));
    EXPECT_EQ(object.boundTo, std::vector<FixedName>{N("lid")});
    EXPECT_EQ(SoundModule::getLazyPlayer()->queuedCount(), 0);
    // Not loaded, with no loader to ask: nothing plays or waits.
    EXPECT_FALSE(sound->requestBindPlay(N("se_absent"), N("chest"), N("lid"), 0.0f));
    EXPECT_EQ(object.boundTo.size(), 1u);
    EXPECT_EQ(SoundModule::getLazyPlayer()->queuedCount(), 0);
}

TEST_F(SoundInterfaceTest, TheEffectBusesStopInTheirOrderAndTheKeptBankSurvivesTheStopOfTheRest) {
    // Returns the driver buses stopped since the last call, in order, and empties the log so the
    // next sequence starts fresh.
    auto stops = [&] {
        std::vector<std::int32_t> buses;
        for (const auto& c : calls)
            if (c.kind == 's') buses.push_back(c.bus);
        calls.clear();
        return buses;
    };
    sound->stopEffectBuses();
    const std::vector<std::int32_t> stopped = stops();
    // Builds the expected sequence by stopping the four game buses one by one, so the test does
    // not depend on which driver buses each one drives.
    for (std::int32_t bus : {2, 3, 4, 6}) BusManager::getInstance()->stopBusSounds(bus, 0.0f);
    EXPECT_EQ(stopped, stops()) << "the effect, voice, system and footstep buses, in that order";
    // Two empty lists would also compare equal, so this makes sure that something was stopped.
    EXPECT_FALSE(stopped.empty());

    const std::uint32_t kept = load("general", "se_kept");
    const std::uint32_t other = load("general", "se_other");
    SoundHandle a, b;
    sound->play2d(&a, N("general"), N("se_kept"), 0.0f, 1);
    sound->play2d(&b, N("general"), N("se_other"), 0.0f, 1);
    // The bank is chosen by group and name after its sound has started; the stop below must then
    // spare that running sound.
    sound->selectKeptBank(N("general"), N("se_kept"));
    sound->stopAllExceptKept(0.0f);
    // The stop does not show at once, so the test polls, and gives up after 10 s to fail rather
    // than hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (playing(other) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_FALSE(playing(other));
    EXPECT_TRUE(playing(kept));
}

TEST_F(SoundInterfaceTest, AResidentRequestTheLoaderRefusedTriesItsSoundOnce) {
    plat::os::testing::DebugOutputCapture capture;
    sound->requestResidentSe(N("pack_none"), N("system_none"), 0.0f);
    std::int32_t frame = 300000 / 30;
    // Three updates but one report: after the failed try the request stays without asking for its
    // sound again.
    for (int i = 0; i < 3; ++i) sound->onUpdate(&frame);
    EXPECT_EQ(count(capture.Text(), "[system_none] がグループ[resident]に読み込まれていない"), 1) << capture.Text();
    EXPECT_EQ(sound->residentRequestCount(), 1) << "kept until released";
    sound->releaseResidentSe(N("system_none"), 0.0f);
    // With a fade of 0 seconds, one update is enough to drop the released request.
    sound->onUpdate(&frame);
    EXPECT_EQ(sound->residentRequestCount(), 0);
}

// The crowd level follows the shown mobs' count: count / 15, clamped to 0..1.
TEST(SoundCrowdLevel, FollowsTheShownMobCountClampedToOne) {
    // The stored count is raised to 0 when negative but has no upper limit here: 20 stays 20 while
    // its level stops at 1. A count of 9 gives 9 / 15 = 0.6.
    const struct {
        std::int32_t count, kept;
        float level;
    } cases[] = {{9, 9, 0.6f}, {0, 0, 0.0f}, {15, 15, 1.0f}, {20, 20, 1.0f}, {1, 1, 1.0f / 15.0f}, {-3, 0, 0.0f}};
    for (const auto& c : cases) {
        setCrowdCount(c.count);
        EXPECT_EQ(c.kept, crowdCount()) << c.count;
        EXPECT_FLOAT_EQ(c.level, crowdLevel()) << c.count;
    }
    // The count outlives the test, so it is put back to 0 for those that follow.
    setCrowdCount(0);
}
