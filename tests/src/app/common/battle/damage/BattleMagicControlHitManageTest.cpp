// HitManage driven through doubles of its control and the scene.
#include <app/common/battle/damage/BattleMagicControlHitManage.h>

#include <algorithm>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using HitManageTest = MagicProgramTest;

// Shared setup for volley tests: fourCandidates() fills the control double before make() and
// start(), and shots() copies the linked list from h->first into a vector, so a test can index it
// while the program keeps its own nodes.
class VolleyTest : public HitManageTest {
protected:
    // Four candidates 31..34 with the source's target third; the owner (10) is not one.
    void fourCandidates() {
        // Character 10 is listed and live but also unhittable, which is why a list of five
        // characters yields four candidates.
        control_.charas = {10, 31, 32, 33, 34};
        control_.unhittable = {10};
        control_.live = {10, 31, 32, 33, 34};
        control_.target = 33;
        // Aim points differ in x alone: 31 is at 0, 32 at 1, 33 at 2 and 34 at 3. The nearest and
        // farthest test relies on this spacing.
        for (int i = 0; i < 4; ++i) control_.aims[31 + i] = Vector(float(i), 0, 5, 1);
    }
    std::vector<BattleMagicControlHitManage::Shot> shots(const BattleMagicControlHitManage& h) {
        std::vector<BattleMagicControlHitManage::Shot> out;
        for (auto* s = h.first; s != nullptr; s = s->next) out.push_back(*s);
        return out;
    }
};

TEST_F(VolleyTest, EveryCandidateOnceWithTheTargetAtTimeZero) {
    fourCandidates();
    // A count of 0 in parameter 1 gives one shot per candidate. Parameter 4 is the window in
    // sixtieths of a second, so 60 spreads the random times over [0, 1).
    auto* h = make<BattleMagicControlHitManage>("HitManage", {{0, 0}, {1, 0}, {4, 60}});
    start();
    ASSERT_EQ(h->state, 1);
    const auto list = shots(*h);
    ASSERT_EQ(list.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].target, 31 + i);
        if (i == 2) {
            EXPECT_EQ(list[i].time, 0.0f);
        } else {
            EXPECT_GE(list[i].time, 0.0f);
            EXPECT_LT(list[i].time, 1.0f);
        }
    }
    // The clock fires each shot once its time has come, at its character.
    step(16);
    ASSERT_FALSE(control_.shots.empty());
    EXPECT_EQ(control_.shots[0].second, 33);
    // Together with the first 16 ms this makes 1.116 s, past the one-second window, so no shot can
    // still be waiting.
    step(100, 11);
    EXPECT_EQ(control_.shots.size(), 4u);
}

TEST_F(VolleyTest, SuffixesRunUpToTheirLimitAndStartAgain) {
    fourCandidates();
    control_.label = FixedName::fromText("ds_volley");
    // Type 2 sends all five shots to the target. Parameter 5 is the highest suffix, so 1 gives 0,
    // 1, 0, 1, 0; the 2.5 s stepped below outlast the two-second window.
    auto* h = make<BattleMagicControlHitManage>("HitManage", {{0, 2}, {1, 5}, {2, 6}, {3, 6}, {4, 120}, {5, 1}});
    start();
    ASSERT_EQ(h->state, 1);
    step(100, 25);
    ASSERT_EQ(control_.shots.size(), 5u);
    const char* expected[] = {"ds_volley_0", "ds_volley_1", "ds_volley_0", "ds_volley_1", "ds_volley_0"};
    std::vector<std::string> labels;
    for (const auto& s : control_.shots) {
        labels.push_back(s.first);
        EXPECT_EQ(s.second, 33);
    }
    // Both sides are sorted, so the check covers how often each label occurs and not the order in
    // which the shots fired.
    std::sort(labels.begin(), labels.end());
    std::vector<std::string> want(expected, expected + 5);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(labels, want);
}

TEST_F(VolleyTest, AShortWindowKeepsEveryChainedTimeInsideIt) {
    fourCandidates();
    // Both intervals ask for 60/60 = 1 s, but the window is 30/60 = 0.5 s. The minimum interval
    // therefore drops to 0 and the random part is cut to 0.5.
    auto* h = make<BattleMagicControlHitManage>("HitManage", {{0, 1}, {1, 12}, {2, 60}, {3, 60}, {4, 30}});
    start();
    EXPECT_EQ(h->minInterval, 0.0f);
    EXPECT_NEAR(h->randomInterval, 0.5f, 1e-6f);
    for (const auto& s : shots(*h)) {
        EXPECT_GE(s.time, 0.0f);
        EXPECT_LE(s.time, 0.5f + 1e-6f);
    }
    // In turn from the target: 33, 34, 31, 32, 33, ...
    const auto list = shots(*h);
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].target, 31 + std::int32_t((2 + i) % 4));
}

TEST_F(VolleyTest, OnHitShotsStretchTheSourcesLife) {
    fourCandidates();
    auto* h = make<BattleMagicControlHitManage>("HitManage", {{0, 3}, {2, 6}, {3, 12}, {4, 60}});
    start();
    // Type 3 has no shots after start(); they are added by onHit(), one per call.
    EXPECT_EQ(h->count, 0);
    h->onHit(&control_, 31);
    h->onHit(&control_, 33);  // the target goes first
    h->onHit(&control_, 32);
    ASSERT_EQ(h->count, 3);
    EXPECT_EQ(h->first->target, 33);
    step(16);
    ASSERT_EQ(control_.lives.size(), 3u);
    const auto list = shots(*h);
    EXPECT_LT(list[0].time, 0.2f + 1e-6f);
    EXPECT_GE(list[1].time, list[0].time + 0.1f);
    EXPECT_GE(list[2].time, list[1].time + 0.1f);
    // The source must outlive its latest shot, so each new shot sets a life of its time in whole
    // frames plus 2. A shot at 0.15 s gives 9 + 2 = 11 frames.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(control_.lives[i], 2 + std::int32_t(list[i].time * 60.0f));
}

TEST_F(VolleyTest, TheTargetTypeFiresAtADefeatedTargetAndAnUnknownTypeFiresNothing) {
    fourCandidates();
    auto* h = make<BattleMagicControlHitManage>("HitManage", {{0, 2}, {1, 2}, {4, 30}});
    start();
    EXPECT_EQ(h->count, 2);
    // Being dead is separate from being live: 33 stays in the live set, so its aim point can still
    // be found and both shots go out.
    control_.dead.insert(33);
    step(100, 6);
    ASSERT_EQ(control_.shots.size(), 2u);
    EXPECT_EQ(control_.shots[0].second, 33);
    fresh();
    // The candidates are set again because fresh() starts from a new setup, and reports are
    // captured before start() so that nothing is missed.
    fourCandidates();
    captureReports();
    h = make<BattleMagicControlHitManage>("HitManage", {{0, 9}, {1, 3}, {4, 30}});
    start();
    step(100, 6);
    EXPECT_NE(reports().find("BattleMagicControlHitManage：不正な管理タイプ"), std::string::npos);
    EXPECT_TRUE(control_.shots.empty());
}

TEST_F(VolleyTest, NearestAndFarthestAndReaimingAShotWhoseCharacterIsGone) {
    fourCandidates();
    // From x = 2.2 the candidates lie 2.2, 1.2, 0.2 and 0.8 away, in order from 31 to 34. Type 4
    // thus picks 33 and type 5 picks 31.
    scene_.matrices[1] = placedAt(2.2f, 0, 5);
    auto* h = make<BattleMagicControlHitManage>("HitManage", {{0, 4}, {1, 2}, {4, 30}});
    start();
    EXPECT_EQ(h->first->target, 33);  // aim x = 2
    fresh();
    fourCandidates();
    scene_.matrices[1] = placedAt(2.2f, 0, 5);
    h = make<BattleMagicControlHitManage>("HitManage", {{0, 5}, {1, 2}, {4, 30}});
    start();
    EXPECT_EQ(h->first->target, 31);
    // The farthest leaves: the shot goes to the farthest of those left.
    control_.live.erase(31);
    // With 31 gone after the shots were made, the distances left are 1.2, 0.2 and 0.8, so the new
    // choice is 32. Both shots still fire: losing the character changes the aim, not the count.
    step(100, 6);
    ASSERT_EQ(control_.shots.size(), 2u);
    EXPECT_EQ(control_.shots[0].second, 32);
}

}  // namespace
}  // namespace vireo::battle::test
