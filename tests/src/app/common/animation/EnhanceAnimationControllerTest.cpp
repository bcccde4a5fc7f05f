// The enhance controller on a test actor part: the request pool and stack, the pickers'
// draws, the hand-over through scene command 250, lip-sync lines and their streams (made
// by the writers library), and damaged streams.
#include <app/common/animation/EnhanceAnimationController.h>
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstring>
#include <memory>
#include <string>

#include <writers/LipSyncStreamWriter.h>
#include "TestEnhanceActor.h"

using lipsync::gesture;
using lipsync::mouth;

namespace vireo::animation::test {
namespace {

using Controller = EnhanceAnimationController;

std::int32_t screenMessagesWith(const char* text) {
    std::int32_t n = 0;
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row) {
        ScreenMessage m{};
        if (getScreenMessage(row, &m) && std::strstr(m.text, text)) ++n;
    }
    return n;
}

class EnhanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        vireo::testing::clearScreenMessages();
        DebugOptionFlags[0] &= ~(1u << 31);
        Gf::randomSeed(77);
    }
    void TearDown() override { DebugOptionFlags[0] &= ~(1u << 31); }
    Controller& make() {
        controller_ = std::make_unique<Controller>(&actor_);
        return *controller_;
    }
    // The names posted through command 250 since the last call.
    std::vector<std::string> posted() {
        std::vector<std::string> names;
        for (const auto& p : actor_.posted250) names.push_back(p.first);
        actor_.posted250.clear();
        return names;
    }
    TestEnhanceActor actor_;
    std::unique_ptr<Controller> controller_;
};

TEST_F(EnhanceTest, StackOrdersByPriority) {
    Controller& c = make();
    EnhanceRequest* low = c.pushRequest(4, 10, false, 1);
    ASSERT_NE(low, nullptr);
    EnhanceRequest* high = c.pushRequest(45, 20, false, 1);
    ASSERT_EQ(c.getCurrentRequest(), high);
    EnhanceRequest* mid = c.pushRequest(45, 15, false, 1);
    EXPECT_EQ(c.stackEntry(1), mid);
    EXPECT_EQ(c.stackEntry(2), low);
    // Same type, priority and key: null on top, moved up otherwise (past equal priorities).
    EXPECT_EQ(c.pushRequest(45, 20, false, 1), nullptr);
    // Another key: a new request, in front of the first entry of its priority or lower.
    EnhanceRequest* same = c.pushRequest(4, 10, false, 2);
    EXPECT_NE(same, low);
    EXPECT_EQ(c.stackEntry(2), same);
    EXPECT_EQ(c.stackEntry(3), low);
    EXPECT_EQ(c.pushRequest(4, 10, false, 1), low);  // moves up past the equal-priority one
    EXPECT_EQ(c.stackEntry(2), low);
    EXPECT_EQ(c.stackEntry(3), same);
    // Flags: context requests stay, contact is one-shot.
    EXPECT_EQ(low->flags, 1u << 2);
    EXPECT_EQ(c.pushRequest(5, 1, true)->flags, 1u << 7);
    // Removal closes the gap and applies the new top.
    c.removeRequest(high, true);  // a context request removed at once stays
    EXPECT_EQ(c.getCurrentRequest(), high);
    c.removeRequest(high, false);
    EXPECT_EQ(c.getCurrentRequest(), mid);
    EXPECT_EQ(high->type, 1);
    c.removeRequest(nullptr, false);
}

TEST_F(EnhanceTest, FullStackAndFullPoolReturnNull) {
    Controller& c = make();
    for (std::int32_t i = 0; i < 8; ++i) ASSERT_NE(c.pushRequest(6 + i, std::uint8_t(100 + i), false), nullptr);
    EXPECT_EQ(c.pushRequest(30, 50, false), nullptr);  // every stacked one is higher
    // Higher than the last entry, but every pool entry is in use: nothing is pushed out.
    EXPECT_EQ(c.pushRequest(30, 200, false), nullptr);
    EXPECT_EQ(c.pushNamedRequest(N("w_a"), 250, false), nullptr);
    EXPECT_EQ(c.stackEntry(7)->priority, 100);
    EXPECT_EQ(c.getCurrentRequest()->priority, 107);
}

TEST_F(EnhanceTest, TalkTypesTurnToLipSyncUnlessGesturesAreSuppressed) {
    Controller& c = make();
    EXPECT_EQ(c.modeFlags(), 0x70u);
    EXPECT_EQ(c.pushRequest(3, 5, false)->type, 3);
    c.setGestureSuppression(true, false, true);
    EXPECT_EQ(c.pushRequest(3, 6, false)->type, Controller::kLipSyncType);
    EXPECT_EQ(c.pushRequest(2, 7, false)->type, Controller::kLipSyncType);
    // The facial code of the current request goes to the face's row 2.
    TestFaceSkeleton face({"C_jaw"});
    actor_.face = &face;
    Controller& f = make();
    f.pushRequest(8, 5, false);
    ASSERT_NE(f.facial(), nullptr);
    EXPECT_EQ(f.facial()->rowExpression[2][2], 20);  // code 10
    EXPECT_EQ(f.getCurrentRequest()->facialCode, 10);
}

TEST_F(EnhanceTest, HabitsLeaveRoomForNothing) {
    actor_.addMotion("w_akubi1");
    actor_.addMotion("w_kaku1");
    actor_.hour = 6;
    Controller& c = make();
    DebugOptionFlags[0] |= 1u << 31;  // every timer at zero: one draw a frame
    c.pushRequest(2, 10, false);
    std::int32_t handed = 0;
    constexpr std::int32_t kDraws = 6000;
    for (std::int32_t i = 0; i < kDraws; ++i) {
        c.update(33);
        handed += std::int32_t(posted().size());
    }
    // Two candidates of weight 100 and four entries of nothing.
    EXPECT_NEAR(double(handed) / kDraws, 2.0 / 6.0, 0.03);
}

TEST_F(EnhanceTest, HabitHoursAndEnvironment) {
    // "w_fuyu1": hours 0-4 and 18-23, environments 3 and 4.
    actor_.addMotion("w_fuyu1");
    struct Case {
        std::int32_t hour, environment;
        bool drawn;
    } cases[] = {{20, 3, true}, {0, 4, true}, {4, 4, true}, {5, 4, false}, {17, 4, false}, {20, 2, false}};
    DebugOptionFlags[0] |= 1u << 31;
    for (const Case& k : cases) {
        actor_.hour = k.hour;
        actor_.environment = k.environment;
        Controller& c = make();
        c.pushRequest(2, 10, false);
        std::int32_t handed = 0;
        for (std::int32_t i = 0; i < 200; ++i) {
            c.update(33);
            for (const auto& n : posted()) {
                EXPECT_EQ(n, "w_fuyu1");
                ++handed;
            }
        }
        EXPECT_EQ(handed > 0, k.drawn) << k.hour << " " << k.environment;
    }
}

TEST_F(EnhanceTest, TalkWithEmotionZero) {
    actor_.addMotion("w_glad1");
    for (const char* n : {"w_kaiwa1_a", "w_kaiwa1_b", "w_kaiwa1_c", "w_kaiwa1_d"}) actor_.addMotion(n);
    Controller& c = make();
    c.pushRequest(25, 10, false);
    std::vector<std::string> seq;
    for (std::int32_t i = 0; i < 40; ++i) {
        c.update(6000);  // past every talk timer
        for (const auto& n : posted()) seq.push_back(n);
    }
    ASSERT_GE(seq.size(), 10u);
    ASSERT_EQ(seq[0], "w_glad1");
    std::size_t i = 1;
    while (i < seq.size()) {
        std::size_t gestures = 0;
        while (i < seq.size() && seq[i] != "w_glad1") {
            EXPECT_EQ(seq[i].rfind("w_kaiwa1_", 0), 0u) << seq[i];
            ++gestures, ++i;
        }
        if (i == seq.size()) break;
        EXPECT_GE(gestures, 2u);
        EXPECT_LE(gestures, 4u);
        ++i;
    }
    // A walking actor plays its walking version when it has one.
    actor_.addMotion("w_wk_glad1");
    actor_.kind = 0x20;
    Controller& w = make();
    w.pushRequest(25, 10, false);
    w.update(6000);
    EXPECT_EQ(posted(), std::vector<std::string>{"w_wk_glad1"});
}

TEST_F(EnhanceTest, PickersThatFindNothing) {
    struct Case {
        std::int32_t type;
        std::uint32_t motionFlags;
        bool removed;
    } cases[] = {{47, 0, true}, {5, 0x80000000u, true}, {46, 0x80000000u, true}, {45, 0x80000000u, false},
                 {2, 0x80000000u, false}};
    for (const Case& k : cases) {
        TestEnhanceActor a;
        a.addMotion("w_hello1");
        a.motionFlags = k.motionFlags;
        Controller c(&a);
        c.pushRequest(k.type, 10, false);
        c.update(33);
        EXPECT_EQ(c.getCurrentRequest() == nullptr, k.removed) << k.type;
        EXPECT_TRUE(a.posted250.empty()) << k.type;
    }
    // A walking actor's farewell falls back to the standing motion.
    actor_.addMotion("w_sayonara1");
    actor_.kind = 0x20;
    actor_.idle = 0;
    Controller& c = make();
    c.pushRequest(47, 10, false);
    ASSERT_EQ(actor_.posted145.size(), 1u);
    EXPECT_EQ(actor_.posted145[0].first, 0x90100);
    c.update(33);
    ASSERT_EQ(actor_.posted250.size(), 1u);
    EXPECT_EQ(actor_.posted250[0].first, "w_sayonara1");
    EXPECT_EQ(actor_.posted250[0].second, 0x0Cu);  // options 0, 0, 1, 1, 0 after the wait flag
}

TEST_F(EnhanceTest, CommandHandsTheMotionBackAsAPartialMotion) {
    actor_.addMotion("w_look2");
    actor_.addMotion("w_st_x");
    Controller& c = make();
    c.pushRequest(45, 10, false);
    for (std::int32_t i = 0; i < 200 && actor_.posted250.empty(); ++i) c.update(33);
    ASSERT_EQ(actor_.posted250.size(), 1u);
    // The scene's command phase runs command 250.
    EXPECT_EQ(c.playCurrentAsNamed(N(actor_.posted250[0].first.c_str()), actor_.posted250[0].second), 1);
    EXPECT_EQ(c.getCurrentRequest()->slot, 0);
    EXPECT_TRUE(c.isPartialMotionPlayingByName(N("w_look2")));
    EXPECT_TRUE(c.isPartialMotionPlayingByName(FixedName{}));
    EXPECT_FALSE(c.isPartialMotionPlayingByName(N("w_look3")));
    actor_.layers[0]->resourceName = N("w_look2_extra");
    EXPECT_TRUE(c.isPartialMotionPlayingByName(N("w_look2_extra")));
    c.update(33);
    EXPECT_GT(actor_.enhancementMarks, 0);
    c.stopPartialMotionsByName(N("w_look2"));
    EXPECT_FALSE(c.isAnyPartialMotionPlaying());
    EXPECT_EQ(actor_.released.size(), 1u);
    // A one-shot named request that cannot play is dropped by the command.
    EXPECT_NE(c.pushNamedRequest(N("w_st_x"), 248, false), nullptr);  // plays at once
    EXPECT_TRUE(c.isPartialMotionPlayingByName(N("w_st_x")));
    EnhanceRequest* contact = c.pushRequest(5, 250, false);
    ASSERT_EQ(c.getCurrentRequest(), contact);
    EXPECT_EQ(c.playCurrentAsNamed(N("w_missing"), 0), 0);
    EXPECT_EQ(contact->flags & (1u << 3), 1u << 3);  // finished, removed once motions end
    // The named request's layer reaching its end removes it.
    actor_.layers.back()->frame = actor_.layers.back()->motion.length;
    c.onLayerEnded(actor_.layers.back().get());
    EXPECT_FALSE(c.isPartialMotionPlayingByName(N("w_st_x")) && c.getCurrentRequest() &&
                 c.getCurrentRequest()->type == 0);
}

TEST_F(EnhanceTest, NamedRequestsAndTheirLayers) {
    actor_.addMotion("w_nod", {3, 30.0f, {}});
    Controller& c = make();
    EnhanceRequest* kept = c.pushNamedRequest(N("w_nod"), 20, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->slot, 0);
    EXPECT_EQ(actor_.layers[0]->playOption, 1);  // kept requests loop
    // A kept request stays when its layer ends, until it is finished.
    c.onLayerEnded(actor_.layers[0].get());
    EXPECT_EQ(c.getCurrentRequest(), kept);
    // Removal while motions play only marks it; it goes once they have ended.
    c.removeRequest(kept, false);
    EXPECT_EQ(c.getCurrentRequest(), kept);
    EXPECT_TRUE(kept->flags & (1u << 3));
    c.onLayerEnded(actor_.layers[0].get());
    EXPECT_EQ(c.getCurrentRequest(), nullptr);
    // A one-shot named request leaves when its motion has ended.
    EnhanceRequest* once = c.pushNamedRequest(N("w_nod"), 20, false);
    ASSERT_NE(once, nullptr);
    TestLayer* l = actor_.layers.back().get();
    EXPECT_EQ(l->playOption, 0);
    c.onLayerEnded(l);  // not at its end yet: ignored
    EXPECT_EQ(c.getCurrentRequest(), once);
    for (std::int32_t i = 0; i < 40 && c.getCurrentRequest(); ++i) {
        actor_.advance(1.0f);
        c.update(33);
    }
    EXPECT_EQ(c.getCurrentRequest(), nullptr);
    EXPECT_FALSE(c.isAnyPartialMotionPlaying());
}

TEST_F(EnhanceTest, SeatedActivityStartsAndEnds) {
    for (const char* n : {"w_st_eat1_0", "w_st_eat1_1", "w_st_eat1_1a", "w_st_eat1_2"}) actor_.addMotion(n);
    actor_.kind = 0x8011;
    Controller& c = make();
    c.pushRequest(58, 10, false);
    c.update(33);
    ASSERT_EQ(actor_.posted250.size(), 1u);
    EXPECT_EQ(actor_.posted250[0].first, "w_st_eat1_0");
    EXPECT_EQ(actor_.posted250[0].second, 0x05u);  // options 1, 0, 1, 0, 0
    actor_.posted250.clear();
    c.update(33);
    const std::vector<std::string> next = posted();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(next[0] == "w_st_eat1_1" || next[0] == "w_st_eat1_1a") << next[0];
    // Finishing hands over the end motion and drops the request.
    EXPECT_FALSE(c.finishCurrentRequest());
    EXPECT_EQ(c.getCurrentRequest(), nullptr);
    c.update(33);
    EXPECT_EQ(posted(), std::vector<std::string>{"w_st_eat1_2"});
    EXPECT_TRUE(c.finishCurrentRequest());
    // An idle request fades out and is done.
    EnhanceRequest* idle = c.pushRequest(2, 10, false);
    EXPECT_TRUE(c.finishCurrentRequest());
    EXPECT_TRUE(idle->flags & (1u << 3));
    // The main state decides for kinds that are not seated by themselves.
    actor_.kind = 0;
    Controller& d = make();
    d.pushRequest(58, 10, false);
    d.update(33);
    EXPECT_TRUE(posted().empty());
}

TEST_F(EnhanceTest, LipSyncLines) {
    TestFaceSkeleton face({"C_jaw"});
    actor_.face = &face;
    actor_.lipSync["line01"] =
        lipsync::WriteLipSyncStream({{0, {mouth(12, 20)}}, {10, {gesture(2, 3)}}, {20, {mouth(3, 10)}}, {40, {}}});
    for (const char* n : {"w_kaiwa1_a", "w_kaiwa1_b"}) actor_.addMotion(n);
    Controller& c = make();
    c.setLipSyncData(N("bt999hyzz1"), false);
    EXPECT_TRUE(c.lineName().isEmpty());
    EXPECT_EQ(screenMessagesWith("bt999hyzz1"), 0);
    EXPECT_EQ(c.getCurrentRequest(), nullptr);
    c.setLipSyncData(N("nope"), false);
    EXPECT_TRUE(c.lineName().isEmpty());
    EXPECT_EQ(screenMessagesWith("(nope)"), 1);
    c.setLipSyncData(N("nope2"), true);
    EXPECT_EQ(screenMessagesWith("(nope2)"), 0);

    c.pushRequest(2, 10, false);  // idle: the line pushes a speaking request over it
    c.setLipSync(N("line01"), true, 1);
    EXPECT_EQ(c.lineName(), N("line01"));
    EXPECT_EQ(c.modeFlags(), 0u);
    c.setLipSync(N("line01"), true, 1);
    FacialController* f = c.facial();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lineName, N("line01"));
    EXPECT_FALSE(f->controllerFlags & FacialController::kNoLipSync);
    c.update(33);
    EXPECT_EQ(f->mouthShape, 12);
    EXPECT_EQ(f->nextMouthShape, 3);
    EXPECT_EQ(f->shapeDuration, 200);
    c.update(70);
    EXPECT_EQ(c.lastGestureEvent(), 0u);
    c.update(1);  // at 103 ms: the gesture (code 2, parameter 3) is due
    EXPECT_EQ(c.lastGestureEvent(), 0x203u);
    EXPECT_EQ(c.pendingMotion(), FixedName{});  // handed over the same frame
    EXPECT_EQ(posted(), std::vector<std::string>{"w_kaiwa1_a"});
    c.update(100);
    c.update(1);
    EXPECT_EQ(f->mouthShape, 3);
    EXPECT_EQ(f->nextMouthShape, 255);
    c.update(300);
    EXPECT_EQ(c.lineName(), N("line01"));
    c.update(1);  // the last record: the line ends
    EXPECT_TRUE(c.lineName().isEmpty());
    EXPECT_TRUE(f->controllerFlags & FacialController::kNoLipSync);
}

TEST_F(EnhanceTest, GestureSuppression) {
    actor_.lipSync["line02"] = lipsync::WriteLipSyncStream({{0, {gesture(3, 1), gesture(4, 1)}}, {5, {}}});
    for (const char* n : {"w_kaiwa1_b", "w_kaiwa1_c"}) actor_.addMotion(n);
    Controller& c = make();
    c.setLipSync(N("line02"), true, 1);
    c.setGestureSuppression(false, true, false);  // bit 4: masks 0x10 and 0x30 stay quiet
    c.update(33);
    // Code 3 (mask 0x10) did nothing; code 4 (mask 0x20) played "w_kaiwa1_b".
    EXPECT_EQ(c.lastGestureEvent(), 0x401u);
    EXPECT_EQ(posted(), std::vector<std::string>{"w_kaiwa1_b"});
}

TEST_F(EnhanceTest, DamagedStreamsStopWithOneReport) {
    std::vector<std::uint8_t> good = lipsync::WriteLipSyncStream({{0, {mouth(1, 5)}}, {3, {mouth(2, 5)}}, {6, {}}});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"next offset past the end", good},
        {"event count past the end", good},
        {"record cut by the end", std::vector<std::uint8_t>(good.begin(), good.end() - 3)},
        {"empty resource", {}},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 14)},
    };
    cases[0].bytes[14] = 200;  // first record's next offset
    cases[1].bytes[21] = 90;  // second record's event count
    for (Case& k : cases) {
        vireo::testing::clearScreenMessages();
        TestEnhanceActor a;
        TestFaceSkeleton face({"C_jaw"});
        a.face = &face;
        a.lipSync["bad"] = k.bytes;
        Controller c(&a);
        c.setLipSync(N("bad"), false, 1);
        ASSERT_EQ(c.lineName(), N("bad")) << k.what;
        for (std::int32_t i = 0; i < 10; ++i) c.update(33);
        EXPECT_TRUE(c.lineName().isEmpty()) << k.what;
        EXPECT_EQ(screenMessagesWith("lip-sync data bad"), 1) << k.what;
    }
    // The whole stream plays without a report.
    vireo::testing::clearScreenMessages();
    TestEnhanceActor a;
    a.lipSync["ok"] = good;
    Controller c(&a);
    c.setLipSync(N("ok"), false, 1);
    for (std::int32_t i = 0; i < 10; ++i) c.update(33);
    EXPECT_TRUE(c.lineName().isEmpty());
    EXPECT_EQ(screenMessagesWith("lip-sync data"), 0);
}

TEST_F(EnhanceTest, StreamRestartsWhenTheResourceChanges) {
    actor_.lipSync["line03"] = lipsync::WriteLipSyncStream({{0, {gesture(6, 0)}}, {50, {gesture(6, 0)}}, {90, {}}});
    Controller& c = make();
    c.setLipSync(N("line03"), false, 1);
    c.update(100);
    c.update(100);
    // The resource is replaced by a shorter one: the reader starts over on it at 200 ms,
    // within the new size.
    actor_.lipSync["line03"] = lipsync::WriteLipSyncStream({{0, {}}, {10, {}}});
    c.update(100);
    EXPECT_TRUE(c.lineName().isEmpty());
    EXPECT_EQ(screenMessagesWith("lip-sync data"), 0);
    // The resource going away clears the line.
    actor_.lipSync["line04"] = lipsync::WriteLipSyncStream({{0, {}}, {90, {}}});
    c.setLipSync(N("line04"), false, 1);
    actor_.lipSync.erase("line04");
    c.update(33);
    EXPECT_TRUE(c.lineName().isEmpty());
}

}  // namespace
}  // namespace vireo::animation::test

extern "C" int LipSyncStreamFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::animation::test {
namespace {

// The fuzz entry over fixed inputs: a writer-made stream, every prefix and byte flips.
TEST_F(EnhanceTest, FuzzEntryReadsPrefixesAndCorruptions) {
    const std::vector<std::uint8_t> bytes = lipsync::WriteLipSyncStream(
        {{0, {mouth(12, 20), gesture(2, 1)}}, {10, {gesture(6, 0), mouth(100, 3)}}, {20, {gesture(11, 4)}}, {30, {}}}, 1);
    for (std::size_t n = 0; n <= bytes.size(); ++n) EXPECT_EQ(LipSyncStreamFuzzEntry(bytes.data(), n), 0) << n;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> bad = bytes;
        bad[at] ^= 0xFF;
        EXPECT_EQ(LipSyncStreamFuzzEntry(bad.data(), bad.size()), 0) << at;
    }
}

}  // namespace
}  // namespace vireo::animation::test
