/*
 * Tests the layout controller against doubles for its proxy, load queue and storage. A waiting
 * name travels from the proxy's offer to a load request, and once the queue no longer knows the
 * request's id, a later update moves it to the playing list. Tests steer this by changing the
 * doubles between updates, then read the recorded commands, plays, stops and releases. The hosts
 * and the schedule state are global, so the fixture sets them up before each test and clears the
 * hosts afterwards.
 */
#include <app/common/loader/LoaderBase.h>
#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundLayoutController.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/layout/LayoutSoundHost.h>
#include <plat/os/Process.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SoundTestHeaps.h"

using namespace vireo::sound;
using namespace vireo::sound::layout;
using Varn::Kiva::Engine::Math::Vector;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
std::string S(const FixedName& name) { return name.c_str(); }
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The world as the controller sees it: instances that exist, which are audible, and the
// placed sounds waiting to start, with every play and stop recorded.
class ProxyDouble final : public ILayoutProxy {
public:
    struct Play {
        std::string name;
        std::int32_t elapsed, count, value;
    };
    struct Stop {
        std::string name;
        std::int32_t fade;
    };
    FixedName getResourceName(const FixedName& name) override {
        // The resource name is the instance name with "r" in front, so "se_bird" loads "rse_bird".
        // A name without an instance gives the empty name.
        return instances.count(S(name)) ? N("r" + S(name)) : FixedName{};
    }
    void activateObstructionA(const FixedName&) override {}
    void activateObstructionB(const FixedName&) override {}
    bool playPlaced(const FixedName& name, std::int32_t elapsed, std::int32_t count, std::int32_t value) override {
        // The attempt is recorded before the answer is chosen, so a refused play appears in the
        // list as well.
        plays.push_back({S(name), elapsed, count, value});
        return !refusePlay;
    }
    void stopPlaced(const FixedName& name, std::int32_t fade) override { stops.push_back({S(name), fade}); }
    bool isInArea(const FixedName&, const FixedName&, Varn::Kiva::Engine::Sd::Driver::ISoundCallback*) override {
        return false;
    }
    bool isAreaAllowed(const FixedName&, const FixedName&, bool) override { return true; }
    bool isAudibleByName(const FixedName& name, const Vector& position, std::int32_t mask) override {
        // Mask and position are stored even when the answer is false, so they show the latest
        // query and not the latest audible sound.
        lastMask = mask;
        lastPosition = position;
        return instances.count(S(name)) && !inaudible.count(S(name));
    }
    void processPending(IOperator& op, const Vector& position, std::int32_t mask, const FixedName&, bool) override {
        ++pendingCalls;
        // Names stay in the waiting list after a request, so every pass offers them again. Only
        // the operator's isNew keeps a loading or playing sound from being requested twice.
        for (const std::string& name : waiting)
            if (op.isNew(N(name)) && isAudibleByName(N(name), position, mask)) op.request(N(name));
    }
    void setExternalControlCallback(Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback* callback) override {
        this->callback = callback;
        ++callbackSets;
    }
    void setExternalValue(float value) override { values.push_back(value); }
    PlacedInstance* findInstance(const FixedName& name) override {
        // The address of the map entry serves as an opaque handle: it is non-null exactly while
        // the name has an instance, and the schedule hooks in this fixture ignore it.
        return instances.count(S(name)) ? reinterpret_cast<PlacedInstance*>(&instances[S(name)]) : nullptr;
    }
    void onBlockLoaded(std::int32_t, std::int32_t) override {}
    void onBlockUnloaded(std::int32_t, std::int32_t) override {}
    void clearPending() override {}
    void setTag(const FixedName&, std::int32_t) override {}
    void clearTag(std::int32_t) override {}

    void add(const std::string& name) {
        instances[name] = 0;
        waiting.push_back(name);
    }

    std::map<std::string, int> instances;
    // Names listed here keep their instance but fail the audibility test, which is how a test
    // moves a sound out of range without unloading it.
    std::set<std::string> inaudible;
    std::vector<std::string> waiting;
    std::vector<Play> plays;
    std::vector<Stop> stops;
    std::vector<float> values;
    std::int32_t lastMask = 0;
    Vector lastPosition;
    int pendingCalls = 0;
    int callbackSets = 0;
    bool refusePlay = false;
    Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback* callback = nullptr;
};

// The loader's sound commands: each finishes when the test says.
class QueueDouble final : public ISoundLoadQueue {
public:
    std::uint32_t requestSoundBank(const FixedName& group, const FixedName& name, std::int32_t, bool, bool) override {
        commands.push_back({S(group), S(name)});
        // The id stays in the running set until finishAll, so a load takes as many updates as the
        // test wants. Ids start at 1, which leaves 0 free as the answer for the unused pair
        // request.
        running.insert(next);
        return next++;
    }
    std::uint32_t requestSoundBankPair(const FixedName&, const FixedName&, const FixedName&) override { return 0; }
    bool cancel(std::uint32_t) override { return false; }
    // An id that is no longer valid is the only sign of completion this double gives; there is no
    // separate success or failure result.
    bool isValidId(std::uint32_t id) override { return running.count(id) != 0; }
    void finishAll() { running.clear(); }

    std::vector<std::pair<std::string, std::string>> commands;
    std::set<std::uint32_t> running;
    std::uint32_t next = 1;
};

// Hands out empty resource nodes and logs each release as "group/name", so a test can check both
// parts in one string, such as "placed/rse_bird".
class StorageDouble final : public ResourceStorage {
public:
    StorageDouble() : ResourceStorage(nullptr) {}
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> getResourceNode(const FixedName&,
                                                                                       const FixedName&) override {
        return {};
    }
    bool releaseResource(const FixedName& group, const FixedName& name) override {
        released.push_back(S(group) + "/" + S(name));
        return true;
    }
    std::vector<std::string> released;
};

// Static members let the captureless lambdas of the host reach this state. It outlives a single
// test, so SetUp has to reset every member.
struct Schedule {
    static inline std::set<std::string> governed;
    static inline std::vector<std::string> ready, stopped;
    static inline bool menuOpen = false;
};

class LayoutControllerTest : public SoundHeapsTest {
protected:
    void SetUp() override {
        SoundHeapsTest::SetUp();
        Schedule::governed.clear();
        Schedule::ready.clear();
        Schedule::stopped.clear();
        Schedule::menuOpen = false;
        LayoutSoundHost host;
        host.scheduleGoverns = [](const FixedName& name, PlacedInstance*) {
            return Schedule::governed.count(S(name)) != 0;
        };
        host.scheduleReady = [](const FixedName& name, PlacedInstance*) { Schedule::ready.push_back(S(name)); };
        host.scheduleStop = [](const FixedName& name, PlacedInstance*) { Schedule::stopped.push_back(S(name)); };
        host.mainMenuOpen = [] { return Schedule::menuOpen; };
        setLayoutSoundHost(host);
        proxy = new ProxyDouble;
        storage = std::make_unique<StorageDouble>();
        controller = std::make_unique<LayoutController>(proxy, storage.get(), &queue, nullptr);
        // The name given here is the group that later shows up in load commands and releases.
        // Starting also comes before any update, because a stopped controller requests nothing
        // new.
        controller->start(N("placed"));
    }
    void TearDown() override {
        // The controller goes first because it was given a raw pointer to the storage, and the
        // hosts are reset only after both are gone.
        controller.reset();
        storage.reset();
        setLayoutSoundHost({});
        setSoundLoaderHost({});
        SoundHeapsTest::TearDown();
    }
    // Loads and starts every waiting audible sound.
    void startAll() {
        // Two updates are needed: the first turns audible waiting names into requests, and the
        // second sees their loads finished and starts them. Requests left from earlier updates
        // finish here too.
        controller->update();
        queue.finishAll();
        controller->update();
    }

    ProxyDouble* proxy = nullptr;
    QueueDouble queue;
    std::unique_ptr<StorageDouble> storage;
    std::unique_ptr<LayoutController> controller;
};

TEST_F(LayoutControllerTest, AWaitingAudibleSoundIsLoadedIntoTheGroupThenStartedOnce) {
    proxy->add("se_bird");
    proxy->add("se_far");
    proxy->inaudible.insert("se_far");
    controller->setMask(0x30);
    controller->update();
    ASSERT_EQ(queue.commands.size(), 1u);
    EXPECT_EQ(queue.commands[0].first, "placed");
    EXPECT_EQ(queue.commands[0].second, "rse_bird");
    EXPECT_TRUE(controller->isRequested(N("se_bird")));
    EXPECT_EQ(proxy->lastMask, 0x30) << "the mask reaches the audibility test";
    controller->update();
    EXPECT_TRUE(proxy->plays.empty()) << "the load is still running";
    EXPECT_EQ(queue.commands.size(), 1u) << "a requested name is not new";
    queue.finishAll();
    controller->update();
    ASSERT_EQ(proxy->plays.size(), 1u);
    EXPECT_EQ(proxy->plays[0].name, "se_bird");
    EXPECT_EQ(proxy->plays[0].elapsed, 0);
    EXPECT_EQ(proxy->plays[0].count, 0);
    EXPECT_EQ(proxy->plays[0].value, -1);
    EXPECT_TRUE(controller->isPlaying(N("se_bird")));
    EXPECT_EQ(controller->requestCount(), 0);
    controller->update();
    EXPECT_EQ(queue.commands.size(), 1u) << "a playing name is not new";
}

TEST_F(LayoutControllerTest, The103rdRequestReportsThe128thFitsAndThe129thQueuesNothing) {
    for (int i = 0; i < 130; ++i) proxy->add("se_" + std::to_string(i));
    // Cuts only the waiting list to se_0 through se_101. All 130 instances still exist, so the
    // remaining names can be offered later without being added again.
    proxy->waiting.resize(102);
    controller->update();
    EXPECT_EQ(controller->requestCount(), 102);
    const char* message = "レイアウトの配置音を鳴らすための容量が枯渇しつつあります";
    {
        plat::os::testing::DebugOutputCapture capture;
        // With a single name offered, the update makes exactly one request, so the message can be
        // counted once. 103 is the first count above 80 percent of 128, which is 102.4.
        proxy->waiting = {"se_102"};
        controller->update();
        EXPECT_EQ(count(capture.Text(), message), 1u) << capture.Text();
        EXPECT_NE(capture.Text().find("(103/128)"), std::string::npos) << capture.Text();
    }
    // The list now runs from se_102 to se_129. The first is already requested, the next 25 fill
    // the array from 103 to 128, and se_128 and se_129 find no room.
    for (int i = 103; i < 130; ++i) proxy->waiting.push_back("se_" + std::to_string(i));
    {
        plat::os::testing::DebugOutputCapture capture;
        controller->update();
        EXPECT_EQ(controller->requestCount(), 128);
        EXPECT_EQ(queue.commands.size(), 128u) << "nothing is queued past the array's room";
        EXPECT_NE(capture.Text().find("(128/128)"), std::string::npos) << capture.Text();
    }
    EXPECT_FALSE(controller->isRequested(N("se_128")));
    queue.finishAll();
    controller->update();
    EXPECT_EQ(proxy->plays.size(), 128u);
    // The 128 starts have emptied the request array, and the two refused names are still waiting,
    // so this pass has room for them.
    controller->update();
    EXPECT_TRUE(controller->isRequested(N("se_128"))) << "the refused names are still new and tried again";
    EXPECT_TRUE(controller->isRequested(N("se_129")));
}

// For a governed name the ready and stop hooks take the place of the proxy's play and stop calls.
// The resource is still released through the storage, as for any other sound.
TEST_F(LayoutControllerTest, AScheduledSoundGoesToPlayingWithoutAStartAndTheScheduleStopsIt) {
    proxy->add("se_bell");
    Schedule::governed.insert("se_bell");
    startAll();
    EXPECT_TRUE(proxy->plays.empty());
    EXPECT_TRUE(controller->isPlaying(N("se_bell")));
    EXPECT_EQ(Schedule::ready, std::vector<std::string>{"se_bell"});
    proxy->inaudible.insert("se_bell");
    controller->update();
    EXPECT_EQ(Schedule::stopped, std::vector<std::string>{"se_bell"});
    EXPECT_TRUE(proxy->stops.empty());
    EXPECT_EQ(storage->released, std::vector<std::string>{"placed/rse_bell"});
    EXPECT_FALSE(controller->isPlaying(N("se_bell")));
}

TEST_F(LayoutControllerTest, OutOfRangeSoundsAreStoppedAndReleasedTheFadeFollowingSceneFlag6) {
    struct Case {
        std::uint32_t flags;
        std::int32_t fade;
    };
    for (const Case c : {Case{0u, -1}, Case{1u << 6, 100}}) {
        // Static because the hook below cannot capture a local. The assignment is a separate
        // statement since a static initializer would run only for the first case.
        static std::uint32_t word;
        word = c.flags;
        SoundLoaderHost host;
        host.sceneFlagWord = [] { return word; };
        setSoundLoaderHost(host);
        proxy->add("se_a");
        proxy->add("se_b");
        startAll();
        ASSERT_EQ(controller->playingCount(), 2);
        proxy->inaudible.insert("se_a");
        // Drops the stops and releases logged by stopEverything at the end of the previous case,
        // so that the counts below cover this update alone.
        proxy->stops.clear();
        storage->released.clear();
        controller->update();
        ASSERT_EQ(proxy->stops.size(), 1u);
        EXPECT_EQ(proxy->stops[0].name, "se_a");
        EXPECT_EQ(proxy->stops[0].fade, c.fade);
        EXPECT_EQ(storage->released, std::vector<std::string>{"placed/rse_a"});
        EXPECT_TRUE(controller->isPlaying(N("se_b")));
        EXPECT_FALSE(controller->isRequested(N("se_a"))) << "an inaudible name is not requested again";
        // Leaves the second case an empty playing list. stopEverything also disables the
        // controller, so the start call at the end of the loop is needed before anything can be
        // requested again.
        controller->stopEverything();
        proxy->inaudible.clear();
        proxy->waiting.clear();
        proxy->plays.clear();
        controller->start(N("placed"));
    }
}

TEST_F(LayoutControllerTest, StopAllStopsAndReleasesEveryPlayingSoundAndStartsNone) {
    proxy->add("se_a");
    proxy->add("se_b");
    startAll();
    ASSERT_EQ(controller->playingCount(), 2);
    // A new audible name is added so that the missing request below results from stopAll and not
    // from a lack of candidates.
    proxy->add("se_c");
    controller->setStopAll(true);
    const int pendingBefore = proxy->pendingCalls;
    controller->update();
    EXPECT_EQ(controller->playingCount(), 0);
    EXPECT_EQ(proxy->stops.size(), 2u);
    EXPECT_EQ(storage->released.size(), 2u);
    EXPECT_EQ(proxy->pendingCalls, pendingBefore) << "nothing is offered while stopAll is set";
    EXPECT_FALSE(controller->isRequested(N("se_c")));
}

TEST_F(LayoutControllerTest, TheExternalValueIsStoredOnChangeAndOnlyNonNegativeValuesReachTheProxy) {
    EXPECT_EQ(proxy->callback, static_cast<Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback*>(controller.get()));
    controller->setExternalValue(0.5f);
    controller->setExternalValue(0.5f);
    float minusOne = -1.0f;
    // The proxy's callback is the controller itself, and the value arrives through a pointer.
    // Since -1 differs from 0.5 it replaces the stored value, but being negative it is not
    // forwarded.
    proxy->callback->Callback(3, 1, &minusOne);
    EXPECT_EQ(controller->getExternalValue(), -1.0f);
    EXPECT_EQ(proxy->values, std::vector<float>{0.5f}) << "-1 is stored, a repeated value is not passed again";
    controller->setExternalValue(0.25f);
    EXPECT_EQ(proxy->values, (std::vector<float>{0.5f, 0.25f}));
}

TEST_F(LayoutControllerTest, UnderTheMainMenuRequestsFinishButNothingIsCulledOrStartedUnlessRunUnderMenu) {
    proxy->add("se_a");
    controller->update();
    ASSERT_TRUE(controller->isRequested(N("se_a")));
    Schedule::menuOpen = true;
    proxy->add("se_b");
    proxy->add("se_c");
    // Under the menu this completes the load of se_a, which was requested earlier, while se_b and
    // se_c are not even requested.
    startAll();
    EXPECT_TRUE(controller->isPlaying(N("se_a"))) << "the request finished";
    proxy->inaudible.insert("se_a");
    controller->update();
    EXPECT_TRUE(controller->isPlaying(N("se_a"))) << "not culled";
    EXPECT_FALSE(controller->isRequested(N("se_b"))) << "not started";
    controller->setRunUnderMenu();
    controller->update();
    EXPECT_FALSE(controller->isPlaying(N("se_a")));
    EXPECT_TRUE(controller->isRequested(N("se_b")));
    // Closing the menu clears the permission.
    Schedule::menuOpen = false;
    // An update has to run while the menu is closed, because that is when the permission is
    // dropped. The load of se_b is left running so that it can finish after the menu reopens.
    controller->update();
    Schedule::menuOpen = true;
    proxy->inaudible.insert("se_b");
    queue.finishAll();
    // Although se_b is now inaudible, its finished load still moves it to playing. The following
    // update is the one that would cull it if the permission were still set.
    controller->update();
    EXPECT_TRUE(controller->isPlaying(N("se_b")));
    controller->update();
    EXPECT_TRUE(controller->isPlaying(N("se_b"))) << "runUnderMenu was cleared while the menu was closed";
}

TEST_F(LayoutControllerTest, ALoadWhoseBlockWentMeanwhileLeavesNoRequestAndNoLoadedResource) {
    proxy->add("se_gone");
    controller->update();
    ASSERT_TRUE(controller->isRequested(N("se_gone")));
    // From here the proxy returns an empty resource name for se_gone. The release expected below
    // still names rse_gone, so the controller must use the name it had when it made the request.
    proxy->instances.erase("se_gone");
    proxy->waiting.clear();
    queue.finishAll();
    plat::os::testing::DebugOutputCapture capture;
    controller->update();
    EXPECT_EQ(controller->requestCount(), 0);
    EXPECT_FALSE(controller->isPlaying(N("se_gone")));
    EXPECT_TRUE(proxy->plays.empty());
    EXPECT_EQ(storage->released, std::vector<std::string>{"placed/rse_gone"});
    EXPECT_NE(capture.Text().find("[se_gone]"), std::string::npos) << capture.Text();
}

TEST_F(LayoutControllerTest, AFullPlayingListRefusesTheStartWithItsReport) {
    // At most 128 requests fit at once, so filling the 1024 places takes eight rounds. Names run
    // from p0 to p1023, and clearing the waiting list offers only the new ones each time.
    for (int round = 0; round < 8; ++round) {
        proxy->waiting.clear();
        for (int i = 0; i < 128; ++i) proxy->add("p" + std::to_string(round * 128 + i));
        startAll();
    }
    ASSERT_EQ(controller->playingCount(), 1024);
    proxy->waiting.clear();
    proxy->add("p_last");
    plat::os::testing::DebugOutputCapture capture;
    // Taken before the attempt, because the proxy logs refused plays too; an unchanged count shows
    // it was never asked.
    const std::size_t plays = proxy->plays.size();
    startAll();
    EXPECT_EQ(controller->playingCount(), 1024);
    EXPECT_EQ(proxy->plays.size(), plays) << "the start is refused before the proxy plays";
    EXPECT_NE(capture.Text().find("(1024/1024)"), std::string::npos) << capture.Text();
}

TEST_F(LayoutControllerTest, StopEverythingReleasesFinishedWorkAndTellsWhetherRequestsRemain) {
    proxy->add("se_a");
    startAll();
    proxy->add("se_b");
    controller->update();
    ASSERT_TRUE(controller->isRequested(N("se_b")));
    // The return value is false while a load is outstanding, so a caller has to keep updating and
    // call again. Here the second call returns true, after se_b has finished loading, started and
    // been stopped.
    EXPECT_FALSE(controller->stopEverything()) << "the running load stays";
    EXPECT_EQ(controller->playingCount(), 0);
    EXPECT_EQ(storage->released, std::vector<std::string>{"placed/rse_a"});
    EXPECT_FALSE(controller->isEnabled());
    const int pendingBefore = proxy->pendingCalls;
    controller->update();
    EXPECT_EQ(proxy->pendingCalls, pendingBefore) << "disabled: nothing starts";
    queue.finishAll();
    controller->update();
    EXPECT_TRUE(controller->isPlaying(N("se_b"))) << "a finished load still starts while disabled";
    EXPECT_TRUE(controller->stopEverything());
    EXPECT_EQ(controller->playingCount(), 0);
}

TEST_F(LayoutControllerTest, TheLoadersFlagHoldsStartsBackWhileAMapSetLoads) {
    // The hook is a static function and finds its controller through this global, so it is set
    // before the loader can raise the flag. Both registrations are undone at the end, before
    // TearDown destroys the controller.
    setLayoutController(controller.get());
    vireo::loader::setSoundLayoutLoadFlag(&LayoutController::loadFlagHook);
    proxy->add("se_a");
    vireo::loader::beginSoundLayoutLoad();
    EXPECT_TRUE(controller->areStartsSuppressed());
    controller->update();
    EXPECT_FALSE(controller->isRequested(N("se_a")));
    vireo::loader::endSoundLayoutLoad();
    EXPECT_FALSE(controller->areStartsSuppressed());
    controller->update();
    EXPECT_TRUE(controller->isRequested(N("se_a")));
    vireo::loader::setSoundLayoutLoadFlag(nullptr);
    setLayoutController(nullptr);
}

TEST_F(LayoutControllerTest, WithoutAProxyTheControllerIsTheSceneRecordAndAnswersNothing) {
    // Built without proxy, storage or queue, it still keeps the attribute and the applied layout,
    // and applying a layout makes it no longer idle. Update must cope with the absent proxy, and a
    // play request answers false.
    LayoutController record;
    record.setAttribute(N("attr_rain"));
    EXPECT_EQ(S(record.getAttribute()), "attr_rain");
    record.applyLayout("s00042");
    EXPECT_FALSE(record.isIdle());
    record.update();
    EXPECT_TRUE(record.stopEverything());
    EXPECT_FALSE(record.playWithElapsed(N("x"), 0, 0, 0));
}

}  // namespace
