// The cinema controller and its script contexts over recording game services: creation and
// its refusals, the step machine, the exit sequence, the running table and the debug line.
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vireo::cinema::CinemaCamera;
using vireo::cinema::CinemaContext;
using vireo::cinema::CinemaContextScript;
using vireo::cinema::CinemaController;
using vireo::cinema::CinemaExitRecord;
using vireo::cinema::CinemaListener;
using vireo::cinema::SuccessionRow;
using vireo::main::ScriptTaskIdServer;

FixedName N(const char* text) { return FixedName::fromText(text); }

// Word 0 of a succession row: entry trigger, wait state, skippable, user control mode.
std::uint32_t word0(std::int32_t enterTrigger, std::int32_t wait, bool skippable, std::int32_t userControl = 1) {
    return (static_cast<std::uint32_t>(userControl) & 3u) << 7 | (static_cast<std::uint32_t>(enterTrigger) & 0x1FFu) << 9 |
           (static_cast<std::uint32_t>(wait) & 0x1FFu) << 18 | (skippable ? 1u << 27 : 0u);
}
std::uint32_t word1(std::int32_t exitTrigger, std::int32_t exitState) {
    return (static_cast<std::uint32_t>(exitTrigger) & 0x1FFu) | (static_cast<std::uint32_t>(exitState) & 0x1FFu) << 9;
}

struct Services : vireo::cinema::CinemaServices {
    std::map<std::string, SuccessionRow> rows;
    std::vector<std::string> log;
    std::int32_t state = 0;
    bool refuseTriggers = false;
    std::uint32_t now = 0;
    std::int32_t deny = 0;
    std::int32_t camerasMade = 0;
    std::int32_t camerasDestroyed = 0;
    bool ready = true;
    // Frames a script method runs before its context has finished, by method name.
    std::map<std::string, int> scriptFrames;
    std::map<std::string, int> scriptCalls;
    int contextsTaken = 0;
    int contextsReleased = 0;
    int slot = 0;

    std::uint32_t elapsedMs() override { return now; }
    bool findSuccession(const FixedName& name, SuccessionRow* row) override {
        auto it = rows.find(name.c_str());
        if (it == rows.end()) {
            return false;
        }
        *row = it->second;
        return true;
    }
    std::int32_t zoneState() override { return state; }
    bool sendZoneTrigger(std::int32_t trigger, const FixedName& succession) override {
        log.push_back("trigger " + std::to_string(trigger) + " " + succession.c_str());
        return !refuseTriggers;
    }
    void zoneCinemaBegin(std::uint32_t* flags) override {
        log.push_back("begin");
        *flags |= 0x30;
    }
    void zoneCinemaEnd(std::uint32_t*) override { log.push_back("end"); }
    void raiseDenyCounter() override { ++deny; }
    void lowerDenyCounter() override {
        --deny;
        log.push_back("deny-");
    }
    bool fieldReady() override { return ready; }
    std::int32_t nextObject = 100;
    std::int32_t refuseObject = -1;  // the scene cannot make this object
    std::int32_t createSceneObject(std::int32_t type, const char* name) override {
        log.push_back(std::string("object ") + std::to_string(type) + " " + name);
        const std::int32_t handle = nextObject++;
        if (handle == refuseObject) {
            return -1;
        }
        ++camerasMade;
        return handle;
    }
    void deleteSceneObject(std::int32_t) override { ++camerasDestroyed; }
    std::map<std::string, std::uint32_t> movies;
    bool movieRecordWord(const FixedName& movie, std::uint32_t* word) override {
        auto it = movies.find(movie.c_str());
        if (it == movies.end()) {
            return false;
        }
        *word = it->second;
        return true;
    }
    void setMovieRequestHold(std::int32_t hold) override { log.push_back("hold " + std::to_string(hold)); }
    void setLoaderRunWord(std::int32_t run) override { log.push_back("run " + std::to_string(run)); }
    void postCameraOverride(bool on) override { log.push_back(on ? "command17 1" : "command17 0"); }
    // Camera sweeps: a wall at z = wallZ (none while wallZ is 0) that a sweep of mode 0 or 1
    // crossing it meets, with its normal toward -z; every call is counted.
    float wallZ = 0.0f;
    int sweeps = 0;
    bool cameraSweepSphere(const float from[3], const float to[3], float radius, float hit[3], float normal[3],
                           std::int32_t) override {
        ++sweeps;
        if (wallZ == 0.0f || (from[2] - wallZ) * (to[2] - wallZ) > 0.0f) return false;
        const float t = (wallZ - radius - from[2]) / (to[2] - from[2]);
        for (int k = 0; k < 3; ++k) hit[k] = from[k] + (to[k] - from[k]) * t;
        normal[0] = 0.0f;
        normal[1] = 0.0f;
        normal[2] = -1.0f;
        return true;
    }
    // A blend that keeps the stored frame, with the rate it was given.
    bool holdStoredFrame = false;
    float blendRate = -1.0f;
    std::uint32_t lastStepMs() override { return 33; }
    bool cameraBlendFrame(const float stored[16], const float[16], float rate, float out[16]) override {
        blendRate = rate;
        if (!holdStoredFrame) return false;
        std::memcpy(out, stored, 16 * sizeof(float));
        return true;
    }
    void* takeScriptContext(std::int32_t) override {
        ++contextsTaken;
        return &slot;
    }
    void releaseScriptContext(void*) override { ++contextsReleased; }
    void pauseScript(void*, bool on) override { log.push_back(on ? "pause" : "resume"); }
    void stopScript(void*) override { log.push_back("stop"); }
    bool runScript(void*, const FixedName&, const FixedName& method, const FixedName*) override {
        const int calls = ++scriptCalls[method.c_str()];
        return calls > scriptFrames[method.c_str()];
    }
    void callStatic(const FixedName& cls, const FixedName& method) override {
        log.push_back(std::string("static ") + cls.c_str() + "." + method.c_str());
    }
    void screenFade(std::int32_t direction, std::uint8_t r, std::uint8_t, std::uint8_t, std::int32_t time) override {
        log.push_back("screen " + std::to_string(direction) + " " + std::to_string(r) + " " + std::to_string(time));
    }
    void layerFade(std::int32_t target, std::int32_t direction, std::uint8_t r, std::uint8_t, std::uint8_t,
                   std::int32_t time, std::int32_t parameter) override {
        log.push_back("layer " + std::to_string(target) + " " + std::to_string(direction) + " " + std::to_string(r) +
                      " " + std::to_string(time) + " " + std::to_string(parameter));
    }
    void layerOwnFade(std::int32_t target, std::int32_t time, std::int32_t parameter) override {
        log.push_back("own " + std::to_string(target) + " " + std::to_string(time) + " " + std::to_string(parameter));
    }

    bool logged(const std::string& line) const {
        for (const auto& l : log) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }
};

struct Listener : CinemaListener {
    int started = 0;
    int finished = 0;
    int exits = 0;
    void onStarted() override { ++started; }
    void onFinished() override { ++finished; }
    void onExit(CinemaExitRecord*) override { ++exits; }
    std::vector<std::string> cameras;
    void onCamerasActive(std::int32_t count) override { cameras.push_back("on " + std::to_string(count)); }
    void onCamerasInactive(std::int32_t count) override { cameras.push_back("off " + std::to_string(count)); }
};

struct TalkManager : vireo::cinema::ICinemaTalkManager {
    int entered = 0;
    int left = 0;
    void enterSkip() override { ++entered; }
    void leaveSkip() override { ++left; }
};

class Cinema : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        vireo::main::initScriptTaskIds(1);
        services.rows["suc_default"] = SuccessionRow{{word0(-1, -1, false), word1(-1, -1), 0}};
        controller = std::make_unique<CinemaController>(&services);
        controller->setZoneSync(true);
    }
    void TearDown() override {
        controller.reset();
        vireo::main::testing::resetScriptTaskIds();
    }

    std::uint32_t create(const char* name, const char* succession = "suc_default", CinemaListener* listener = nullptr,
                         std::int32_t kind = 0, const char* exitMethod = "", const char* controlClass = "") {
        const FixedName n = N(name), s = N(succession), e = N(exitMethod), c = N(controlClass);
        return controller->createCinema(kind, &n, &s, listener, nullptr, &e, &c, nullptr, nullptr);
    }
    // Frames until the named cinema is gone (at most limit).
    int runUntilGone(const char* name, int limit = 100) {
        for (int frame = 1; frame <= limit; ++frame) {
            controller->update();
            if (controller->findContext(N(name)) == nullptr && !controller->hasRunning()) {
                return frame;
            }
        }
        return -1;
    }

    Services services;
    std::unique_ptr<CinemaController> controller;
};

TEST_F(Cinema, RefusedRequestsAnswerZeroAndReleaseTheirId) {
    ASSERT_NE(0u, create("a"));
    const std::int16_t depth = controller->eventDepth();
    services.log.clear();

    EXPECT_EQ(0u, create("a"));  // duplicate name
    EXPECT_EQ(1, controller->contextCount());
    EXPECT_EQ(depth, controller->eventDepth());

    EXPECT_EQ(0u, create("b", "suc_default", nullptr, 7));  // unknown kind: no trigger, no count
    EXPECT_EQ(0, controller->skippableCount());
    EXPECT_TRUE(services.log.empty());

    controller->setZoneSync(false);
    const std::uint32_t id = create("c");
    EXPECT_EQ(0u, id);
    EXPECT_EQ(depth, controller->eventDepth());
    EXPECT_EQ(1, controller->contextCount());
}

TEST_F(Cinema, RefusedIdsAreNotLeftLive) {
    struct Probe : ScriptTaskIdServer {
        std::uint32_t getKind() const override { return 1; }
        std::vector<std::uint32_t> released;
        void onIdReleased(std::uint32_t id) override { released.push_back(id); }
    } probe;
    controller->setZoneSync(false);
    EXPECT_EQ(0u, create("x"));
    ASSERT_EQ(1u, probe.released.size());
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(probe.released[0]));
    EXPECT_EQ(3u, probe.released[0] >> 27);
}

TEST_F(Cinema, UnknownSuccessionBehavesAsTheDefault) {
    services.rows["suc_default"] = SuccessionRow{{word0(12, -1, true), word1(-1, -1), 0}};
    ASSERT_NE(0u, create("a", "nothing_like_it"));
    EXPECT_TRUE(services.logged("trigger 12 nothing_like_it"));
    EXPECT_EQ(1, controller->skippableCount());
    EXPECT_EQ(N("nothing_like_it"), controller->lastSuccession());
}

TEST_F(Cinema, RefusedEntryTriggerUnderAParentWithoutOneRestoresTheCounts) {
    services.rows["skip_trig"] = SuccessionRow{{word0(20, -1, true), word1(-1, -1), 0}};
    ASSERT_NE(0u, create("parent", "suc_default"));
    const FixedName before = controller->lastSuccession();
    services.refuseTriggers = true;
    struct Probe : ScriptTaskIdServer {
        std::uint32_t getKind() const override { return 1; }
        int released = 0;
        void onIdReleased(std::uint32_t) override { ++released; }
    } probe;
    EXPECT_EQ(0u, create("child", "skip_trig", nullptr, 0, "", "parent"));
    EXPECT_EQ(1, probe.released);
    EXPECT_EQ(0, controller->skippableCount());
    EXPECT_EQ(before, controller->lastSuccession());
    EXPECT_EQ(1, controller->contextCount());
}

TEST_F(Cinema, EventDepthCapsAndCamerasFollowZero) {
    controller->beginEvent();
    EXPECT_EQ(32, services.camerasMade);
    EXPECT_TRUE(services.logged("object 2 cinemacam000"));
    EXPECT_TRUE(services.logged("object 2 cinemacam031"));
    for (int i = 0; i < 5000; ++i) {
        controller->beginEvent();
    }
    EXPECT_EQ(4096, controller->eventDepth());
    EXPECT_EQ(32, services.camerasMade);
    for (int i = 0; i < 4095; ++i) {
        controller->endEvent();
    }
    EXPECT_EQ(0, services.camerasDestroyed);
    EXPECT_TRUE(controller->cameraManager().hasCamera(31));
    controller->endEvent();
    EXPECT_EQ(32, services.camerasDestroyed);
    EXPECT_FALSE(controller->cameraManager().hasCamera(0));
}

TEST_F(Cinema, PlayDisabledPassesStartAndFinishWithoutPlaying) {
    Listener listener;
    controller->setPlayEnabled(0);
    ASSERT_NE(0u, create("a", "suc_default", &listener));
    EXPECT_GT(runUntilGone("a"), 0);
    EXPECT_EQ(1, listener.started);
    EXPECT_EQ(1, listener.finished);
    EXPECT_EQ(1, listener.exits);
    EXPECT_EQ(0, services.scriptCalls["a"]);
    EXPECT_EQ(0, controller->eventDepth());
    EXPECT_EQ(0, controller->createdCount());
    EXPECT_TRUE(services.logged("begin"));
    EXPECT_TRUE(services.logged("end"));
}

TEST_F(Cinema, ZoneWaitHoldsUntilTheStateAndChangedStatesStepAgain) {
    services.rows["wait5"] = SuccessionRow{{word0(-1, 5, false), word1(-1, -1), 0}};
    services.rows["suc_default"].words[0] = word0(-1, 5, false);
    services.scriptFrames["a"] = services.scriptFrames["b"] = 1000;
    ASSERT_NE(0u, create("a", "wait5"));
    ASSERT_NE(0u, create("b", "no_such_row"));  // the context finds no row: no wait
    controller->update();
    CinemaContext* a = controller->findContext(N("a"));
    CinemaContext* b = controller->findContext(N("b"));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(2, a->state);  // 0 -> 1 -> 2 in one frame, then held
    EXPECT_EQ(12, b->state);
    controller->update();
    EXPECT_EQ(2, a->state);
    services.state = 5;
    controller->update();
    EXPECT_EQ(12, a->state);
    EXPECT_TRUE(a->isInPlayPhase());
}

TEST_F(Cinema, ScriptMethodRunningThreeFramesEndsOnTheFourth) {
    services.scriptFrames["a"] = 3;
    ASSERT_NE(0u, create("a"));
    auto* c = static_cast<CinemaContextScript*>(controller->findContext(N("a")));
    for (int frame = 1; frame <= 3; ++frame) {
        controller->update();
        EXPECT_EQ(frame, services.scriptCalls["a"]);
        EXPECT_FALSE(c->isIdle()) << frame;
    }
    controller->update();
    EXPECT_EQ(4, services.scriptCalls["a"]);
    EXPECT_NE(0u, c->scriptFlags() & CinemaContextScript::kScriptEnded);
    EXPECT_GT(runUntilGone("a"), 0);
    EXPECT_EQ(4, services.scriptCalls["a"]);
    EXPECT_EQ(services.contextsTaken, services.contextsReleased);
}

TEST_F(Cinema, ExitTriggerAndStateLowerTheDenyCounterTwice) {
    services.rows["exit"] = SuccessionRow{{word0(-1, -1, false), word1(30, 9), 0}};
    ASSERT_NE(0u, create("a", "exit", nullptr, 0, "on_exit", "cls"));
    for (int i = 0; i < 20 && !services.logged("trigger 30 exit"); ++i) {
        controller->update();
    }
    EXPECT_TRUE(services.logged("trigger 30 exit"));
    EXPECT_EQ(1, services.deny);
    for (int i = 0; i < 5; ++i) {
        controller->update();  // waits for the exit state
    }
    EXPECT_TRUE(controller->hasRunning());
    services.state = 9;
    EXPECT_GT(runUntilGone("a"), 0);
    EXPECT_EQ(0, services.deny);
    int lowered = 0;
    for (const auto& l : services.log) {
        lowered += l == "deny-" ? 1 : 0;
    }
    EXPECT_EQ(2, lowered);
    EXPECT_TRUE(services.logged("static a._sys_cinema_end"));
    EXPECT_EQ(1, services.scriptCalls["on_exit"]);
}

TEST_F(Cinema, WithoutZoneSyncTheExitSendsNoTrigger) {
    services.rows["exit"] = SuccessionRow{{word0(-1, -1, false), word1(30, 9), 0}};
    ASSERT_NE(0u, create("a", "exit"));
    controller->setZoneSync(false);
    EXPECT_GT(runUntilGone("a"), 0);
    EXPECT_FALSE(services.logged("trigger 30 exit"));
    EXPECT_EQ(0, services.deny);
}

TEST_F(Cinema, ContextsBeyondTheRunningTableRunWhenASlotFrees) {
    services.scriptFrames["c00"] = 2;
    for (int i = 0; i < 33; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "c%02d", i);
        services.scriptFrames[name] = i == 0 ? 2 : 1000;
        ASSERT_NE(0u, create(name));
    }
    EXPECT_EQ(33, controller->contextCount());
    CinemaContext* last = controller->findContext(N("c32"));
    ASSERT_NE(nullptr, last);
    EXPECT_FALSE(last->running);
    for (int i = 0; i < 30 && !last->running; ++i) {
        controller->update();
    }
    EXPECT_TRUE(last->running);
    EXPECT_EQ(32, controller->contextCount());
    services.scriptFrames["c32"] = 0;
    for (int i = 0; i < 30 && controller->findContext(N("c32")) != nullptr; ++i) {
        controller->update();
    }
    EXPECT_EQ(nullptr, controller->findContext(N("c32")));
    EXPECT_EQ(31, controller->contextCount());
}

TEST_F(Cinema, ListAndDebugLineStayInTheirBounds) {
    for (int i = 0; i < 70; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "long_name_%03d", i);
        ASSERT_NE(0u, create(name));
    }
    std::vector<CinemaController::ListRow> rows(CinemaController::kListRows + 8);
    EXPECT_EQ(64, controller->listContexts(rows.data()));
    EXPECT_EQ(N("long_name_063"), rows[63].name);
    EXPECT_EQ(N("cinema_ctrl"), rows[0].controlClass);

    // A heap buffer of exactly the line size, so that an overrun shows under the sanitizers.
    auto line = std::make_unique<char[]>(CinemaController::kDebugLineSize);
    controller->formatDebugLine(line.get(), CinemaController::kDebugLineSize);
    const std::size_t length = std::strlen(line.get());
    EXPECT_LT(length, CinemaController::kDebugLineSize);
    EXPECT_EQ(0, std::strncmp(line.get(), "CINEMA [long_name_000] [long_name_001] ", 39));
    EXPECT_EQ(' ', line[length - 1]);  // ends after a whole piece
}

TEST_F(Cinema, DebugLineNamesTheLastAutomaticCamera) {
    ASSERT_NE(0u, create("a"));
    char line[CinemaController::kDebugLineSize];
    controller->formatDebugLine(line, sizeof line);
    EXPECT_STREQ("CINEMA [a] ", line);
    vireo::cinema::createGenerator();
    const struct {
        int kind;
        const char* text;
    } cases[] = {{0, "CINEMA [a] AUTO CAMERA[NONE]"}, {5, "CINEMA [a] AUTO CAMERA[BASTP]"},
                 {10, "CINEMA [a] AUTO CAMERA[MID_M]"}, {12, "CINEMA [a] AUTO CAMERA[EMER]"}};
    for (const auto& c : cases) {
        vireo::cinema::getAutomaticCameraGenerator()->lastKind = c.kind;
        controller->formatDebugLine(line, sizeof line);
        EXPECT_STREQ(c.text, line);
    }
    vireo::cinema::deleteGenerator();
}

TEST_F(Cinema, SkipAfterTheEndLeavesTheTalkManagerAlone) {
    TalkManager talk;
    controller->talkManager = &talk;
    services.scriptFrames["a"] = 1000;
    ASSERT_NE(0u, create("a"));
    for (int i = 0; i < 3; ++i) {
        controller->update();
    }
    controller->skipCinema(N("a"));
    EXPECT_EQ(1, talk.entered);
    services.scriptFrames["a"] = 0;
    EXPECT_GT(runUntilGone("a"), 0);
    EXPECT_EQ(1, talk.left);

    // A second cinema ends first; a skip after its end does not enter the skip state.
    services.scriptFrames["b"] = 0;
    controller->setPlayEnabled(1);
    ASSERT_NE(0u, create("b", "suc_default", nullptr, 0, "hold", "cls"));
    services.scriptFrames["hold"] = 1000;
    for (int i = 0; i < 10; ++i) {
        controller->update();
    }
    CinemaContextScript* b = static_cast<CinemaContextScript*>(controller->findContext(N("b")));
    if (b != nullptr) {
        EXPECT_NE(0u, b->scriptFlags() & CinemaContextScript::kScriptEnded);
        b->skip();
    }
    EXPECT_EQ(1, talk.entered);
    controller->talkManager = nullptr;
}

TEST_F(Cinema, SkipWithoutATalkManagerDoesNotCrash) {
    services.scriptFrames["a"] = 1000;
    ASSERT_NE(0u, create("a"));
    controller->update();
    controller->skipCinema(N("a"));
    services.scriptFrames["a"] = 0;
    EXPECT_GT(runUntilGone("a"), 0);
}

TEST_F(Cinema, FadeTypesGiveTheirDirectionsAndColours) {
    services.scriptFrames["a"] = 1000;
    ASSERT_NE(0u, create("a"));
    auto* c = static_cast<CinemaContextScript*>(controller->findContext(N("a")));
    ASSERT_NE(nullptr, c);
    struct Case {
        std::int32_t type, target;
        const char* expected;
    };
    const Case cases[] = {
        {0, -1, "screen 1 0 30"},      {1, -1, "screen 0 0 30"},      {2, -1, "screen 1 255 30"},
        {3, -1, "screen 0 255 30"},    {0, 4, "layer 4 1 0 30 7"},    {3, 4, "layer 4 0 255 30 7"},
        {4, 4, "own 4 30 7"},          {5, 4, nullptr},
    };
    for (const Case& k : cases) {
        services.log.clear();
        c->setFade({k.type, k.target, 7, 30});
        if (k.expected == nullptr) {
            EXPECT_TRUE(services.log.empty()) << k.type;
        } else {
            ASSERT_EQ(1u, services.log.size()) << k.type;
            EXPECT_EQ(k.expected, services.log[0]) << k.type;
        }
    }
}

TEST_F(Cinema, ScriptContextSettlesAfterOneSecond) {
    services.now = 5000;
    ASSERT_NE(0u, create("a"));
    CinemaContext* c = controller->findContext(N("a"));
    EXPECT_FALSE(c->isSettled());
    services.now = 6000;
    EXPECT_FALSE(c->isSettled());
    services.now = 6001;
    EXPECT_TRUE(c->isSettled());
    EXPECT_TRUE(controller->allContextsReady());
}

TEST_F(Cinema, ProcessSkipsAsksPlayingSkippableCinemasAndTheZone) {
    services.rows["skip"] = SuccessionRow{{word0(40, -1, true), word1(-1, -1), 0}};
    services.scriptFrames["a"] = 1000;
    ASSERT_NE(0u, create("a", "skip"));
    controller->processSkips();
    CinemaContext* c = controller->findContext(N("a"));
    EXPECT_FALSE(c->isSkipRequested());  // not yet in its play phase
    controller->update();
    ASSERT_TRUE(c->isInPlayPhase());
    services.state = CinemaController::kStateEventOnFieldIdle;
    controller->processSkips();
    EXPECT_TRUE(c->isSkipRequested());
    EXPECT_TRUE(services.logged("trigger 61 "));
}

TEST_F(Cinema, PauseResumeAndTerminateReachEveryContext) {
    services.scriptFrames["a"] = services.scriptFrames["b"] = 1000;
    ASSERT_NE(0u, create("a"));
    ASSERT_NE(0u, create("b"));
    vireo::AppGameFrame* frame = controller.get();
    services.log.clear();
    frame->onPause(2);
    frame->onResume(2);
    EXPECT_EQ((std::vector<std::string>{"pause", "pause", "resume", "resume"}), services.log);
    services.log.clear();
    frame->onTerminate();
    EXPECT_EQ((std::vector<std::string>{"stop", "stop"}), services.log);
    EXPECT_FALSE(controller->isZoneSync());
    EXPECT_EQ(0u, create("c"));
    // Stopped script cinemas end through their exits.
    EXPECT_GT(runUntilGone("a"), 0);
    EXPECT_FALSE(controller->hasContexts());
    EXPECT_EQ(0, controller->eventDepth());
}

TEST_F(Cinema, ChainedSlotMovesOnlyAlongItsStates) {
    EXPECT_TRUE(controller->isChainedIdle());
    EXPECT_FALSE(controller->requestChainedStop());  // nothing prepared: reported
    controller->prepareChainedCinema(N("first"));
    EXPECT_EQ(1, controller->chainedState());
    EXPECT_FALSE(controller->isChainedIdleOrLoaded());
    controller->prepareChainedCinema(N("second"));  // already in hand: reported, kept
    EXPECT_EQ(1, controller->chainedState());
    controller->startChainedCinema();  // not loaded yet: reported
    EXPECT_FALSE(controller->isChainedRunning());
    EXPECT_TRUE(controller->requestChainedStop());
}

TEST_F(Cinema, CameraCountReachesTheListenerOnlyWhenItChanges) {
    Listener listener;
    services.scriptFrames["a"] = 1000;
    ASSERT_NE(0u, create("a", "suc_default", &listener));
    CinemaContext* c = controller->findContext(N("a"));
    auto& cameras = controller->cameraManager();
    controller->updateActiveCameraCount(nullptr, true);
    controller->updateActiveCameraCount(c, true);  // the first count is always told
    cameras.activate(c, 3, 0, 0, true, true, false, 0, 0);
    controller->updateActiveCameraCount(c, true);
    controller->updateActiveCameraCount(c, true);
    cameras.activate(c, 3, 0, 0, false, true, false, 0, 0);
    controller->updateActiveCameraCount(c, false);
    EXPECT_EQ((std::vector<std::string>{"on 0", "on 1", "off 0"}), listener.cameras);
}

TEST_F(Cinema, CameraManagerKeepsItsIdsInRange) {
    services.refuseObject = 105;  // the scene cannot make cinemacam005
    controller->beginEvent();
    auto& cameras = controller->cameraManager();
    EXPECT_FALSE(cameras.hasCamera(5));
    cameras.activate(nullptr, 5, 0, 0, true, true, false, 0, 0);
    EXPECT_EQ(-1, cameras.currentCamera());

    // Activating 3 as primary clears the primary flag of the other active cameras.
    cameras.activate(nullptr, 1, 0, 0, true, true, false, 0, 0);
    cameras.activate(nullptr, 2, 0, 0, true, true, true, 0, 0);
    cameras.activate(nullptr, 3, 0, 0, true, true, false, 0, 0);
    EXPECT_EQ(CinemaCamera::kActive, cameras.getFlags(1));
    EXPECT_EQ(CinemaCamera::kActive | CinemaCamera::kCollision, cameras.getFlags(2));
    EXPECT_EQ(CinemaCamera::kActive | CinemaCamera::kPrimary, cameras.getFlags(3));
    EXPECT_EQ(3, cameras.currentCamera());
    cameras.activate(nullptr, 2, 0, 0, false, false, false, 0, 0);
    EXPECT_EQ(0u, cameras.getFlags(2));  // deactivation drops collision too

    // "None" and ids past the table do nothing; getters answer their defaults.
    for (std::int32_t id : {-1, 32, 40, -100}) {
        cameras.setFov(id, 10.0f);
        cameras.setPrimary(id, true);
        cameras.setCollision(id);
        cameras.activate(nullptr, id, 0, 0, true, true, true, 0, 0);
        EXPECT_EQ(60.0f, cameras.getFov(id));
        EXPECT_EQ(0u, cameras.getFlags(id));
    }
    EXPECT_EQ(3, cameras.currentCamera());
    cameras.setFov(4, 35.0f);
    EXPECT_EQ(35.0f, cameras.getFov(4));
    controller->endEvent();
}

TEST_F(Cinema, CollisionCorrectionPullsTheEyeOutOfWallsAndKeepsDegenerateFramesFinite) {
    controller->beginEvent();
    auto& cameras = controller->cameraManager();
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const float target[3] = {0.0f, 0.0f, 0.0f};
    const float eye[3] = {0.0f, 0.0f, 10.0f};
    float m[16];
    // Without collision the frame is the one given: no sweep is asked.
    cameras.setLookAt(0, eye, target, up);
    ASSERT_TRUE(cameras.getMatrix(0, m));
    EXPECT_FLOAT_EQ(10.0f, m[14]);
    EXPECT_EQ(0, services.sweeps);

    // With collision and nothing near: three sweeps, the same frame.
    cameras.activate(nullptr, 1, 0, 0, true, false, true, 0, 0);
    cameras.setLookAt(1, eye, target, up);
    float plain[16];
    ASSERT_TRUE(cameras.getMatrix(1, plain));
    EXPECT_EQ(0, std::memcmp(plain, m, sizeof m));
    EXPECT_EQ(3, services.sweeps);

    // A wall at z = 4 between target and eye: the eye comes in front of it, the view keeps
    // looking at the target from the same distance.
    services.wallZ = 4.0f;
    cameras.activate(nullptr, 2, 0, 0, true, false, true, 0, 0);
    cameras.setLookAt(2, eye, target, up);
    ASSERT_TRUE(cameras.getMatrix(2, m));
    EXPECT_LT(m[14], 4.0f);
    EXPECT_GT(m[14], 3.0f);
    EXPECT_NEAR(0.0f, m[12], 1e-5f);
    EXPECT_GT(m[13], 0.0f);            // raised by half the radius off the hit
    EXPECT_NEAR(1.0f, m[10], 1e-3f);  // still looking down -z, toward the target

    // A camera with a stored frame blends toward the new one at (33 ms / 1000) x 10.
    services.holdStoredFrame = true;
    const float other[3] = {0.0f, 0.0f, 8.0f};
    float before[16];
    ASSERT_TRUE(cameras.getMatrix(2, before));
    cameras.setLookAt(2, other, target, up);
    ASSERT_TRUE(cameras.getMatrix(2, m));
    EXPECT_FLOAT_EQ(0.33f, services.blendRate);
    EXPECT_NEAR(before[14], m[14], 1e-4f);  // the blend held the eye where it was
    services.holdStoredFrame = false;

    // Eye on the target (and an up along the view): a finite frame at the eye.
    services.wallZ = 0.0f;
    const float along[3] = {0.0f, 0.0f, 1.0f};
    struct Case {
        const float* eye;
        const float* target;
        const float* up;
    };
    for (const Case& c : {Case{target, target, up}, Case{eye, target, along}}) {
        for (std::int32_t id : {1, 3}) {  // with and without collision
            cameras.setLookAt(id, c.eye, c.target, c.up);
            ASSERT_TRUE(cameras.getMatrix(id, m));
            for (float v : m) EXPECT_TRUE(std::isfinite(v));
            EXPECT_FLOAT_EQ(c.eye[2], m[14]);
        }
    }
    controller->endEvent();
}

TEST_F(Cinema, CameraNamesAndOverrides) {
    auto& cameras = controller->cameraManager();
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(12 + k, cameras.registerName(N(("cam" + std::to_string(k)).c_str())));
    }
    EXPECT_EQ(-1, cameras.registerName(N("cam12")));
    EXPECT_EQ(17, cameras.findName(N("cam5")));
    cameras.removeName(N("cam5"));
    EXPECT_EQ(-1, cameras.findName(N("cam5")));
    EXPECT_EQ(17, cameras.registerName(N("again")));

    cameras.beginOverride();
    cameras.beginOverride();
    cameras.endOverride();
    EXPECT_EQ((std::vector<std::string>{"command17 1"}), services.log);
    cameras.endOverride();
    EXPECT_EQ((std::vector<std::string>{"command17 1", "command17 0"}), services.log);
}

TEST_F(Cinema, DeletedContextsOwnNoCameraAndScriptSkipsHoldTheirs) {
    services.scriptFrames["a"] = 1000;
    ASSERT_NE(0u, create("a"));
    CinemaContext* c = controller->findContext(N("a"));
    auto& cameras = controller->cameraManager();
    cameras.activate(c, 7, 0, 0, true, false, false, 0, 0);
    EXPECT_EQ(c, cameras.getOwner(7));
    controller->skipCinema(N("a"));
    EXPECT_NE(0u, cameras.getFlags(7) & CinemaCamera::kScriptHeld);
    services.scriptFrames["a"] = 0;
    controller->update();  // the skipped script ends and releases the hold
    EXPECT_EQ(0u, cameras.getFlags(7) & CinemaCamera::kScriptHeld);
    ASSERT_GT(runUntilGone("a"), 0);
    controller->beginEvent();  // keep the cameras for the look
    EXPECT_EQ(nullptr, cameras.getOwner(7));
    controller->endEvent();
}

TEST_F(Cinema, MovieModeHoldsFilesAndLoadersOnce) {
    services.movies["op_movie"] = 1u << 25;
    services.movies["plain"] = 0;
    controller->enterMovieMode(N("plain"));
    EXPECT_EQ(0u, controller->flags() & CinemaController::kMovieModeByRecord);
    controller->enterMovieMode(N("op_movie"));  // already in movie mode: only the record bit
    EXPECT_NE(0u, controller->flags() & CinemaController::kMovieModeByRecord);
    EXPECT_EQ((std::vector<std::string>{"hold 1", "run 0"}), services.log);
    controller->leaveMovieMode();
    controller->leaveMovieMode();
    EXPECT_EQ((std::vector<std::string>{"hold 1", "run 0", "hold 0", "run 1"}), services.log);
    EXPECT_EQ(0u, controller->flags() & (CinemaController::kMovieMode | CinemaController::kMovieModeByRecord));
}

TEST_F(Cinema, DebugDrawPrintsOnlyWithItsOptionBit) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    const bool wasOn = (vireo::debugOptionWord(0) & (1u << 21)) != 0;
    vireo::debug::testing::takeDrawnTexts();
    services.scriptFrames["a"] = services.scriptFrames["b"] = 1000;
    ASSERT_NE(0u, create("a"));
    ASSERT_NE(0u, create("b"));
    controller->setStandbyOverride(N("ride_off_gloon"));
    vireo::setDebugOptionBits(0, 1u << 21, false);
    controller->onDebugDraw();
    EXPECT_TRUE(vireo::debug::testing::takeDrawnTexts().empty());
    vireo::setDebugOptionBits(0, 1u << 21, true);
    controller->onDebugDraw();
    EXPECT_EQ((std::vector<std::string>{"*** Ride on Galloon !!!", "CINEMA [a] [b] "}),
              vireo::debug::testing::takeDrawnTexts());
    vireo::setDebugOptionBits(0, 1u << 21, wasOn);
}

TEST_F(Cinema, SkipByteFollowsTheTestSetting) {
    vireo::cinema::testing::setFlags(CinemaController::kFlagSkip);
    EXPECT_TRUE(CinemaController::isSkipping());
    EXPECT_TRUE(vireo::db::isCinemaSkipping());  // the database's waits see the same byte
    vireo::cinema::testing::setFlags(0);
    EXPECT_FALSE(CinemaController::isSkipping());
    EXPECT_FALSE(vireo::db::isCinemaSkipping());
}

}  // namespace
