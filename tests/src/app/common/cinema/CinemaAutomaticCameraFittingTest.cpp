// Fitting two-key camera moves into a world of boxes, on the manual clock.
#include "AutoCameraTestScene.h"

#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <gtest/gtest.h>

#include <cmath>

namespace autocamtest {
namespace {

using vireo::cinema::CinemaAutomaticCameraGenerator;

AutoVector Sub(const AutoVector& a, const AutoVector& b) { return P(a.x - b.x, a.y - b.y, a.z - b.z); }
float Len(const AutoVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
float Dot(const AutoVector& a, const AutoVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
AutoVector Unit(const AutoVector& a) {
    const float l = Len(a);
    return P(a.x / l, a.y / l, a.z / l);
}

class FittingTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.clock = &clock;
        Frame(P(0, 1.5f, 0));
        head = P(0, 1.5f, 0);
    }
    void Frame(const AutoVector& origin) {
        frame.setIdentity();
        frame.row[3] = origin;
    }
    // Keys looking 1 m toward the frame origin's side (-z), up +y.
    void Keys(const AutoVector& a, const AutoVector& b) {
        p0 = a, p1 = b;
        t0 = P(a.x, a.y, a.z - 1), t1 = P(b.x, b.y, b.z - 1);
        u0 = P(0, 1, 0), u1 = P(0, 1, 0);
    }
    int Fit() { return generator.fitCameraMove(p0, t0, u0, p1, t1, u1, frame, head); }

    plat::os::testing::ManualClock clock;
    TestScene scene;
    CinemaAutomaticCameraGenerator generator{&scene};
    AutoMatrix frame;
    AutoVector head;
    AutoVector p0, t0, u0, p1, t1, u1;
};

constexpr const char* kNoFloor = "真上/真下にfloorコリジョンがないぞ";
constexpr const char* kTooClose = "2m以下";
constexpr const char* kTimeOut = "時間切れ";

TEST_F(FittingTest, FloorFixes) {
    struct Case {
        const char* what;
        AutoVector origin, key0, key1;
        std::vector<TestBox> floors;
        float y0, y1;
        int noFloorReports;
    } cases[] = {
        {"under a floor 2 m above; the other key rises too",
         P(0, 4, 0), P(0, 1, 4), P(2, 1, 0.5f),
         {{P(-5, 3, 1), P(5, 3, 6), 2, AutoVector(0, 1, 0, 0)}}, 3.0f, 3.0f, 0},
        {"opposite normal signs keep their heights",
         P(0, 1.5f, 0), P(0, 0.5f, 4), P(0, 3, -4),
         {{P(-5, 1, 1), P(5, 1, 6), 2, AutoVector(0, 1, 0, 0)},
          {P(-5, 2.5f, -6), P(5, 2.5f, -1), 2, AutoVector(0, -1, 0, 0)}},
         1.0f, 2.5f, 0},
        {"both over ceilings take the lower",
         P(0, 1.5f, 0), P(0, 3, 4), P(0, 3.5f, -4),
         {{P(-5, 2.5f, 1), P(5, 2.5f, 6), 2, AutoVector(0, -1, 0, 0)},
          {P(-5, 2.2f, -6), P(5, 2.2f, -1), 2, AutoVector(0, -1, 0, 0)}},
         2.2f, 2.2f, 0},
        {"a crossed floor with nothing above or below",
         P(0, 1.5f, 0), P(0, 0.5f, 4), P(1, 1.5f, 4),
         {{P(-5, 1, 1), P(5, 1, 3), 2, AutoVector(0, 1, 0, 0)}}, 0.5f, 1.5f, 1},
    };
    for (const Case& c : cases) {
        scene.boxes = c.floors;
        scene.reports.clear();
        Frame(c.origin);
        Keys(c.key0, c.key1);
        const float l0 = Len(Sub(p0, t0));
        Fit();
        EXPECT_NEAR(p0.y, c.y0, 1e-4f) << c.what;
        EXPECT_NEAR(p1.y, c.y1, 1e-4f) << c.what;
        EXPECT_EQ(scene.reportsWith(kNoFloor), c.noFloorReports) << c.what;
        if (c.y0 != c.key0.y) {
            // Re-aimed toward the origin at key 0's old distance.
            EXPECT_NEAR(Len(Sub(p0, t0)), l0, 1e-4f) << c.what;
            EXPECT_NEAR(Len(Sub(p1, t1)), l0, 1e-4f) << c.what;
            EXPECT_GT(Dot(Sub(t0, p0), Sub(c.origin, p0)), 0.0f) << c.what;
        }
    }
}

TEST_F(FittingTest, BothKeysBehindAWallArePulledInFront) {
    scene.addBox(P(-5, 0, 1.5f), P(5, 10, 1.7f));
    scene.addBox(P(-5, 2.9f, 0.5f), P(5, 3.1f, 1.4f));  // an overhang the raised camera meets
    Keys(P(-1, 1.5f, 4), P(1, 1.5f, 4));
    head = P(0, 1.6f, 3);
    EXPECT_EQ(Fit(), 1);
    const float a = std::sqrt(17.0f);
    EXPECT_NEAR(p0.y, 2.9f, 1e-4f);
    EXPECT_LT(p0.z, 1.5f);
    const float b = Len(Sub(p0, P(0, 1.5f, 0)));
    EXPECT_LT(b, 2.0f);
    EXPECT_GE(scene.reportsWith(kTooClose), 1);
    for (auto& r : scene.reports) EXPECT_EQ(r.first, 0x800Cu);
    EXPECT_NEAR(Len(Sub(p0, t0)), std::fmax(1.0f * b / a, 0.1f), 1e-4f);
    EXPECT_NEAR(Dot(Unit(Sub(t0, p0)), Unit(Sub(head, p0))), 1.0f, 1e-4f);
    // Key 1 is key 0 turned on by the move's own angle: the mirror image here.
    EXPECT_NEAR(p1.x, -p0.x, 1e-3f);
    EXPECT_NEAR(p1.z, p0.z, 1e-3f);
    EXPECT_NEAR(Dot(Unit(Sub(t1, p1)), Unit(Sub(head, p1))), 1.0f, 1e-4f);
    // The ups stand across the new view.
    EXPECT_NEAR(Dot(u0, Sub(t0, p0)), 0.0f, 1e-4f);
    EXPECT_NEAR(Dot(u1, Sub(t1, p1)), 0.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(u0.x) && std::isfinite(u1.y));
}

TEST_F(FittingTest, BothBlockedRaiseWithoutSecondHit) {
    scene.addBox(P(-5, 0, 1.5f), P(5, 10, 1.7f));
    Keys(P(-1, 1.5f, 4), P(1, 1.5f, 4));
    EXPECT_EQ(Fit(), 1);
    // The camera rises by what the sight line lost: a² − b².
    const float a2 = 17.0f, b2 = 0.375f * 0.375f + 1.5f * 1.5f;
    EXPECT_NEAR(p0.y, 1.5f + std::sqrt(a2 - b2), 1e-3f);
    EXPECT_NEAR(p0.z, 1.5f, 1e-4f);
    EXPECT_EQ(scene.reportsWith(kTooClose), 0);
}

TEST_F(FittingTest, BothBlockedRoundingAndOppositeKeys) {
    // Walls whose faces hold the keys: the sight line loses nothing, the raise is 0 (never NaN).
    scene.addBox(P(-5, 0, 4), P(5, 10, 4.2f));
    Keys(P(-1, 1.5f, 4), P(1, 1.5f, 4));
    EXPECT_EQ(Fit(), 1);
    EXPECT_TRUE(std::isfinite(p0.y) && std::isfinite(p1.y));
    EXPECT_NEAR(p0.y, 1.5f, 1e-2f);
    // Keys on opposite sides of the origin: key 1 is key 0 turned half round the vertical.
    scene.boxes.clear();
    scene.addBox(P(-5, 0, 2), P(5, 1.6f, 2.2f));
    scene.addBox(P(-5, 0, -2.2f), P(5, 1.6f, -2));
    Keys(P(0, 1.5f, 4), P(0, 1.5f, -4));
    EXPECT_EQ(Fit(), 1);
    EXPECT_TRUE(std::isfinite(p1.x) && std::isfinite(p1.z));
    EXPECT_NEAR(p1.x, -p0.x, 1e-3f);
    EXPECT_NEAR(p1.z, -p0.z, 1e-3f);
    EXPECT_NEAR(p1.y, p0.y, 1e-3f);
}

TEST_F(FittingTest, StartBehindAPillarSlidesTowardTheEnd) {
    // Sight lines at z = 2 pass x / 2: the start (-1), 1/2 (0) and 3/4 (0.5) are hidden, 7/8 (0.75) is seen.
    scene.addBox(P(-1.2f, 0, 1.9f), P(0.6f, 3, 2.1f));
    Keys(P(-2, 1.5f, 4), P(2, 1.5f, 4));
    const AutoVector o = P(0, 1.5f, 0);
    EXPECT_EQ(Fit(), 3);
    EXPECT_NEAR(p0.x, 1.5f, 1e-4f);
    EXPECT_NEAR(p0.z, 4.0f, 1e-4f);
    // The start looks like the end, turned back about the origin by the remaining angle.
    const float targetReach = Len(Sub(P(2, 1.5f, 3), o));
    EXPECT_NEAR(Len(Sub(t0, o)), targetReach, 1e-3f);
    EXPECT_NEAR(std::atan2(t0.x, t0.z) - std::atan2(p0.x, p0.z), std::atan2(2.0f, 3.0f) - std::atan2(2.0f, 4.0f), 1e-3f);
    // The end is carried on past its key by the move's angle (T), then found halfway back.
    const float turn = 2 * std::atan2(2.0f, 4.0f) + std::atan2(2.0f, 4.0f), reach = std::sqrt(20.0f);
    const AutoVector end = P(reach * std::sin(turn), 1.5f, reach * std::cos(turn));
    EXPECT_NEAR(p1.x, (end.x + 2) / 2, 1e-3f);
    EXPECT_NEAR(p1.z, (end.z + 4) / 2, 1e-3f);
    EXPECT_NEAR(Len(Sub(t1, o)), targetReach, 1e-3f);
    EXPECT_TRUE(scene.reports.empty());
}

TEST_F(FittingTest, BlockedEnd) {
    struct Case {
        std::uint64_t microsecondsPerCast;
        bool collapses;
    } cases[] = {{0, false}, {400, false}, {1000, true}};
    for (const Case& c : cases) {
        scene.boxes.clear();
        scene.reports.clear();
        // The end and the first midpoint are hidden; the quarter point (-1, 4) is seen.
        scene.addBox(P(-0.1f, 0, 1.9f), P(1.2f, 3, 2.1f));
        scene.advancePerCast = c.microsecondsPerCast;
        Keys(P(-2, 1.5f, 4), P(2, 1.5f, 4));
        const AutoVector start = p0, startTarget = t0;
        EXPECT_EQ(Fit(), 2);
        EXPECT_FLOAT_EQ(p0.x, start.x);
        if (c.collapses) {
            EXPECT_FLOAT_EQ(p1.x, start.x);
            EXPECT_FLOAT_EQ(t1.z, startTarget.z);
            EXPECT_EQ(scene.reportsWith(kTimeOut), 1);
        } else {
            EXPECT_NEAR(p1.x, -1.0f, 1e-4f) << c.microsecondsPerCast;
            // The start's target turned about the origin onto the new end.
            EXPECT_NEAR(Len(Sub(t1, P(0, 1.5f, 0))), Len(Sub(startTarget, P(0, 1.5f, 0))), 1e-3f);
            EXPECT_GT(t1.x, startTarget.x);
            EXPECT_EQ(scene.reportsWith(kTimeOut), 0);
        }
    }
    scene.advancePerCast = 0;
}

// Every cast hits; only the start's sight line meets a surface facing away from the origin.
class EverywhereBlocked : public TestScene {
public:
    AutoVector openEnd;
    AutoCastHit cast(const AutoVector& from, const AutoVector& to, std::uint32_t mask) override {
        ++casts;
        AutoCastHit hit;
        if (mask != 0x800) return hit;
        hit.hit = true;
        hit.position = to;
        const AutoVector d = Sub(to, from);
        const bool open = to.x == openEnd.x && to.y == openEnd.y && to.z == openEnd.z;
        hit.normal = open ? AutoVector(d.x, d.y, d.z, 0) : AutoVector(-d.x, -d.y, -d.z, 0);
        return hit;
    }
};

TEST_F(FittingTest, SearchesEndOnAStoppedClock) {
    for (bool startOpen : {true, false}) {
        EverywhereBlocked world;
        CinemaAutomaticCameraGenerator g{&world};
        Keys(P(-2, 1.5f, 4), P(2, 1.5f, 4));
        world.openEnd = startOpen ? p0 : p1;
        const int code = g.fitCameraMove(p0, t0, u0, p1, t1, u1, frame, head);
        EXPECT_EQ(code, startOpen ? 2 : 3);
        EXPECT_FLOAT_EQ(p0.x, p1.x);  // a still camera
        EXPECT_GE(world.reportsWith(kTimeOut), 1);
        EXPECT_LE(world.casts, 4 + 2 * CinemaAutomaticCameraGenerator::kSearchHalvingLimit);
    }
}

TEST_F(FittingTest, PullInFront) {
    struct Case {
        const char* what;
        AutoVector normal;
        float z;
    } cases[] = {
        {"surface facing the target pulls the camera onto it", AutoVector(0, 0, 0, 0), 2.0f},
        {"surface facing the camera leaves it", AutoVector(0, 0, 1, 0), 4.0f},
        {"nothing between", AutoVector(0, 0, 0, 0), 4.0f},
    };
    for (const Case& c : cases) {
        scene.boxes.clear();
        if (c.z != 4.0f || c.normal.z != 0.0f) scene.addBox(P(-5, 0, 2), P(5, 3, 2.2f), 0x800, c.normal);
        const AutoVector at = generator.pullInFront(P(0, 1.5f, 4), P(0, 1.5f, 0));
        EXPECT_NEAR(at.z, c.z, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(at.y, 1.5f) << c.what;
    }
    scene.boxes.clear();
    scene.addBox(P(-5, 0, 2), P(5, 3, 2.2f), 2);  // a floor is no obstacle
    EXPECT_NEAR(generator.pullInFront(P(0, 1.5f, 4), P(0, 1.5f, 0)).z, 4.0f, 1e-4f);
}

}  // namespace
}  // namespace autocamtest
