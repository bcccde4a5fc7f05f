// The heroine's awareness factor: who notices her and with which goal, over a host double, and
// the factor reading the player controller while the scene thread writes it.
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/UnaggPlayerFactor.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vireo::field {
namespace {

// Runs the awareness factor against a host double that hands out a preset player snapshot and
// records reaction goals instead of delivering them. A case fills in the double's player, installs
// the double with setAwarenessHost, asks test() whether the subject reacts and, if it does, calls
// apply() and inspects the stored goal. The factor finds its host through that installed pointer,
// so the double has to be in place before test() and is removed when the case is done. The last
// test installs no double: a second thread writes to the live PlayerController while the factor is
// asked in a loop.
struct HostDouble : AwarenessHost {
    PlayerAwareness player;
    std::vector<ReactionGoal> goals;
    void readPlayer(PlayerAwareness* out) override { *out = player; }
    bool sceneFlag6() override { return false; }
    std::uint32_t random(std::uint32_t) override { return 0; }
    // Finds a marker for whatever position is asked; 77 is a value that GoalParameters can
    // recognise in the goal's markerTask.
    bool nearestRestMarker(const float*, std::int32_t* task) override {
        *task = 77;
        return true;
    }
    void addReactionGoal(const void*, const ReactionGoal& g) override { goals.push_back(g); }
};

// The subject is placed on the x axis, so x doubles as its distance from a player left at the
// default matrix.
AwarenessSubject at(float x, std::uint32_t kindFlags) {
    AwarenessSubject s;
    s.position[0] = x;
    s.kindFlags = kindFlags;
    return s;
}

TEST(UnaggPlayerFactorTest, WhoReactsAndWithWhichGoal) {
    const struct {
        const char* what;
        // Captureless lambdas convert to this pointer, so a row changes just the fields it is
        // about on a fresh player.
        void (*player)(PlayerAwareness&);
        AwarenessSubject npc;
        bool reacts;
        std::int32_t kind, weight;
    } cases[] = {
        {"resting, no goal, 15 m", [](PlayerAwareness& p) { p.restTimer = 20; }, at(15, 0x400), true, 39, 10},
        {"resting, wide-flag character at 15 m", [](PlayerAwareness& p) { p.restTimer = 20; }, at(15, 0x10000 | 0x400),
         true, 39, 20},
        {"resting, just past 15 m", [](PlayerAwareness& p) { p.restTimer = 20; }, at(15.01f, 0x400), false, 0, 0},
        {"resting only 10 s", [](PlayerAwareness& p) { p.restTimer = 10; }, at(5, 0x400), false, 0, 0},
        {"wide notice reaches 200 m", [](PlayerAwareness& p) { p.restTimer = 20, p.wideNotice = true; },
         at(200, 0x400), true, 39, 10},
        {"costume la00", [](PlayerAwareness& p) { p.costumeLa00 = true; }, at(50, 0x18000), true, 23, 10},
        {"photo pose within 5 m", [](PlayerAwareness& p) { p.actorState = 6, p.firstMotionSlot = 1; }, at(5, 0),
         true, 32, 2},
        {"photo pose past 5 m", [](PlayerAwareness& p) { p.actorState = 6, p.firstMotionSlot = 1; }, at(5.1f, 0),
         false, 0, 0},
        {"wide-flag character within the registration", [](PlayerAwareness&) {}, at(15, 0x10000), true, 32, 2},
        {"enemies near in the menu: notice within 20 m", [](PlayerAwareness& p) { p.guiState = true, p.nearestEnemyDistance = 5; },
         at(20, 0), true, 46, 5},
        {"notice past 20 m", [](PlayerAwareness& p) { p.guiState = true, p.nearestEnemyDistance = 5; }, at(21, 0),
         false, 0, 0},
    };
    for (const auto& c : cases) {
        HostDouble host;
        c.player(host.player);
        setAwarenessHost(&host);
        UnaggPlayerFactor factor;
        AwarenessRegistration reg;
        AwarenessSubject npc = c.npc;
        EXPECT_EQ(c.reacts, factor.test(reg, npc)) << c.what;
        // A row that must not react ends here, so its zero kind and weight are never compared.
        if (c.reacts) {
            factor.apply(reg, npc);
            // Fatal on failure, because goals[0] below needs an element to read.
            ASSERT_EQ(1u, host.goals.size()) << c.what;
            EXPECT_EQ(c.kind, host.goals[0].kind) << c.what;
            EXPECT_EQ(c.weight, host.goals[0].weight) << c.what;
            EXPECT_EQ(-2, host.goals[0].owner) << c.what;
        }
        setAwarenessHost(nullptr);
    }
}

TEST(UnaggPlayerFactorTest, GoalParameters) {
    HostDouble host;
    setAwarenessHost(&host);
    UnaggPlayerFactor factor;
    AwarenessRegistration reg;
    host.player.costumeLa00 = true;
    // The 9 is a marker value: it has to turn up again in element 12 of the goal's targetMatrix.
    host.player.worldMatrix[12] = 9.0f;
    AwarenessSubject npc = at(3, 0x18000);
    npc.size = 2.0f;
    ASSERT_TRUE(factor.test(reg, npc));
    factor.apply(reg, npc);
    // The double lives for the whole test and its goals pile up, so back() is the one that apply()
    // has just added.
    EXPECT_EQ(-2, host.goals.back().target);
    EXPECT_EQ(1024, host.goals.back().extra);
    EXPECT_FLOAT_EQ(6.5f, host.goals.back().firstDistance);
    EXPECT_EQ(9.0f, host.goals.back().targetMatrix[12]);
    // The photo pose's values.
    host.player = PlayerAwareness{};
    host.player.actorState = 6, host.player.firstMotionSlot = 1;
    npc = at(1, 0);
    ASSERT_TRUE(factor.test(reg, npc));
    factor.apply(reg, npc);
    EXPECT_EQ((std::vector<std::int32_t>{2, 10, 5, 11}),
              std::vector<std::int32_t>(host.goals.back().values, host.goals.back().values + 4));
    // A rest near a marker carries its task and the player's rest marker.
    host.player = PlayerAwareness{};
    // A rest of 16 is long enough to react, where the table's 10 is not.
    host.player.restTimer = 16, host.player.restMarker = 5;
    npc = at(1, 0x400);
    ASSERT_TRUE(factor.test(reg, npc));
    factor.apply(reg, npc);
    EXPECT_EQ(77, host.goals.back().markerTask);
    EXPECT_EQ(5, host.goals.back().restMarker);
    // Field objects of kind 4 never react; inactive AI records neither.
    npc = at(1, 0x400);
    // The same subject reacted a moment ago, so the object kind alone turns the answer.
    npc.objectKind = 4;
    EXPECT_FALSE(factor.test(reg, npc));
    // The kind goes back to 0 first, so that this refusal can come only from the inactive AI
    // record.
    npc.objectKind = 0, npc.hasAiRecord = true, npc.aiActive = false;
    EXPECT_FALSE(factor.test(reg, npc));
    setAwarenessHost(nullptr);
}

// The scene thread writes the player's rest state under the controller's lock while the field
// AI asks the factor (its own host reads under the same lock); clean under ThreadSanitizer.
TEST(UnaggPlayerFactorTest, ReadsThePlayerUnderItsLockWhileTheSceneWrites) {
    initDebugLog();
    FieldInterface::create();
    PlayerController* player = PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    std::atomic<bool> done{false};
    std::thread scene([&] {
        for (int frame = 0; frame < 1000; ++frame) {
            // The guard lasts for one frame: both setters run under a single hold, and the reader
            // can take the lock between frames.
            ThreadUtil::MutexExLock guard(player->lock());
            // The timer sweeps 0 to 39, passing both 10, too short for a reaction, and 20, long
            // enough for one.
            player->setRestTimer(float(frame % 40));
            player->setRestMarkerAndWideNotice(frame, frame % 2 == 0);
        }
        done = true;
    });
    UnaggPlayerFactor factor;
    AwarenessRegistration reg;
    const auto start = std::chrono::steady_clock::now();
    int asked = 0;
    // If the writer finishes after 50 asks, the loop still goes on to 1000; the ten seconds bound
    // it if either side stalls.
    while ((!done || asked < 1000) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        AwarenessSubject npc = at(10, 0x400);
        // The answer depends on which frame was last written, so it is ignored; the access itself
        // is what is exercised.
        factor.test(reg, npc);
        ++asked;
    }
    // The thread uses the controller through a plain pointer, so it must end before the field root
    // is destroyed.
    scene.join();
    EXPECT_GE(asked, 1000);
    FieldInterface::destroy();
}

}  // namespace
}  // namespace vireo::field
