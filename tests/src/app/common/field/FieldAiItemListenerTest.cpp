// The field AI item listeners: the global list and the Grell follower's pace.
#include <app/common/field/ai/FieldAi.h>
#include <app/common/field/ai/FieldAiItemListener.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo::field::ai {
namespace {

// Checks the pace calculation on its own, then the listener that applies it through a host, then
// the linked list that holds listeners. Host answers the listener's questions from plain fields
// that a test sets beforehand, and counts the follow and stop calls that come back. The list is
// global state, so the list test has to leave it empty.
struct Host : IGrellFollowHost {
    bool distanceToPlayer(const FieldAiItem&, float* d) override {
        *d = distance;
        return measured;
    }
    std::int32_t motionCount(const FieldAiItem&) override { return motions; }
    bool isRiding() override { return riding; }
    void setFollow(const FieldAiItem&, float s, float p) override {
        speed = s;
        parameter = p;
        ++follows;
    }
    void stopAndResetFollow(const FieldAiItem&) override { ++stops; }
    float distance = 0.0f;
    bool measured = true, riding = false;
    std::int32_t motions = 2, follows = 0, stops = 0;
    float speed = 0.0f, parameter = 0.0f;
};

TEST(GrellFollowTest, PaceFollowsTheDistanceToThePlayer) {
    const float pi = 3.1415927f;
    // The factor grows in a line from 1 at distance 4 to 2 at distance 19 and stays at 2 beyond:
    // 11.5 gives 1 + 7.5 / 15 = 1.5. It scales both speed and parameter, from 5.2 and pi on foot
    // or 8.3 and 3 pi when riding. Below 4, or with a single motion, there is no follow.
    struct Case {
        float distance;
        std::int32_t motions;
        bool riding, follow;
        float speed, parameter;
    } cases[] = {
        {19.0f, 2, false, true, 2.0f * 5.2f, 2.0f * pi}, {40.0f, 2, false, true, 2.0f * 5.2f, 2.0f * pi},
        {4.0f, 2, false, true, 5.2f, pi},                {11.5f, 2, false, true, 1.5f * 5.2f, 1.5f * pi},
        {3.9f, 2, false, false, 0.0f, 0.0f},             {10.0f, 1, false, false, 0.0f, 0.0f},
        {4.0f, 2, true, true, 8.3f, 3.0f * pi},          {19.0f, 2, true, true, 2.0f * 8.3f, 6.0f * pi},
    };
    for (const Case& c : cases) {
        const FollowPace p = grellFollowPace(c.distance, c.motions, c.riding, pi);
        EXPECT_EQ(p.follow, c.follow) << c.distance;
        EXPECT_NEAR(p.speed, c.speed, 1e-4f) << c.distance << " riding " << c.riding;
        EXPECT_NEAR(p.parameter, c.parameter, 1e-4f) << c.distance << " riding " << c.riding;
    }
}

TEST(GrellFollowTest, ListenerSetsOrStopsTheFollow) {
    Host host;
    GrellAiItemListener listener(&host);
    FieldAiItem item;
    EXPECT_FLOAT_EQ(followParameter(), 3.1415927f);
    host.distance = 19.0f;
    listener.onItem(&item);
    EXPECT_EQ(host.follows, 1);
    EXPECT_FLOAT_EQ(host.speed, 10.4f);
    host.distance = 3.9f;
    listener.onItem(&item);
    EXPECT_EQ(host.stops, 1);
    host.distance = 19.0f;
    host.measured = false;  // no player object: no follow
    listener.onItem(&item);
    EXPECT_EQ(host.stops, 2);
    // A null item causes neither a follow nor a stop, so the total stays at one follow and two
    // stops.
    listener.onItem(nullptr);
    EXPECT_EQ(host.follows + host.stops, 3);
}

TEST(ItemListenerListTest, AppendsUnlinksAndIgnoresRepeats) {
    Host host;
    GrellAiItemListener a(&host), b(&host), c(&host);
    addItemListener(&a);
    addItemListener(&b);
    addItemListener(&c);
    addItemListener(&b);  // already listed
    addItemListener(nullptr);
    EXPECT_EQ(itemListeners().count, 3);
    // Taking out the middle entry must join its neighbours in both directions, hence the checks of
    // a.next and c.prev.
    removeItemListener(&b);
    EXPECT_EQ(itemListeners().head, &a);
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.prev, &a);
    removeItemListener(&b);  // not listed
    // The listeners are locals that the global list links to directly, so they must be unlinked
    // before the test returns.
    removeItemListener(&a);
    removeItemListener(&c);
    EXPECT_EQ(itemListeners().count, 0);
    EXPECT_EQ(itemListeners().head, nullptr);
    EXPECT_EQ(itemListeners().tail, nullptr);
}

}  // namespace
}  // namespace vireo::field::ai
