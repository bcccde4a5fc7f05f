/*
 * Checks the bounding-volume trees that the physics core builds over its shapes, together with the
 * record pools and the memory report behind them. The fixture places bodies and shapes, runs the
 * same three update stages each time, and collects what a tree's box and ray searches return as
 * sets of shape record indices. Those sets, the leaf chain and the raw node bytes are then
 * compared with brute force, with a plain reference split, or with a build that had no earlier
 * leaves to start from. Trees read records and poses only when they are built, so a change to a
 * body or shape shows in a search only after the stages have run again.
 */
#include "PhyTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include <Kiva/Engine/Kinet/RigidDynamics/BvTree.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>

namespace phytest {
namespace {

using RD::Detail::BvNode;
using RD::Detail::BvTree;
using RD::Detail::Ray;

// Bodies made through Body() belong to the fixture. Tests that call world->CreateRigidBody()
// directly own the result and delete it themselves.
class TreeTest : public WorldTest {
protected:
    // The bodies are deleted before the base class tears down, so none of them is destroyed after
    // WorldTest has finished.
    void TearDown() override {
        for (RD::RigidBody* b : bodies) delete b;
        bodies.clear();
        WorldTest::TearDown();
    }
    // The returned pointer stays in the bodies list. A test that deletes such a body early must
    // first erase it from the list, or TearDown deletes it a second time.
    RD::RigidBody* Body() {
        bodies.push_back(world->CreateRigidBody());
        return bodies.back();
    }
    // A box shape of the given half size whose local matrix puts it at p.
    RD::Shape* BoxAt(RD::RigidBody* body, const Vector& p, float half = 0.5f, std::uint8_t group = 0) {
        // The vector holds half extents: with half 0.5 at y = 100 the box reaches up to 100.5.
        RD::Shape* s = body->AddBoxShape(Vector(half, half, half, 0));
        Matrix44 m;
        m.setIdentity();
        m[3] = Vector(p.x, p.y, p.z, 1);
        s->SetLocalMatrix(m);
        s->SetCollisionGroup(group);
        return s;
    }
    // What the step does before its searches: body matrices, shape poses, trees.
    void Rebuild() {
        // The order matters: shape poses are computed from the body records, and trees from the
        // poses. Running a later stage first would build on the values of the previous round.
        auto& c = Core();
        RD::Detail::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
        RD::Detail::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(),
                                     std::int32_t(c.ShapePool().FlagCount()), c.BodyPool().Records());
        c.BuildTrees();
    }
    // Walks the search from its first leaf until null, handing each node back to get the next. The
    // set makes a leaf that comes up twice fail the test, which a plain count would not tell from
    // an extra shape.
    std::set<std::int32_t> BoxHits(const BvTree& t, const Vector& min, const Vector& max) {
        std::set<std::int32_t> hits;
        for (const BvNode* n = t.FirstBoxOverlap(min, max); n; n = t.NextBoxOverlap(n, min, max))
            EXPECT_TRUE(hits.insert(n->shape).second) << "leaf met twice";
        return hits;
    }
    std::set<std::int32_t> RayHits(const BvTree& t, const Ray& r) {
        std::set<std::int32_t> hits;
        for (const BvNode* n = t.FirstRayHit(r); n; n = t.NextRayHit(n, r))
            EXPECT_TRUE(hits.insert(n->shape).second) << "leaf met twice";
        return hits;
    }
    // Follows the nextLeaf links up to -1 and uses neither the search links nor the parents, so it
    // checks the leaf chain on its own.
    int ChainLength(const BvTree& t) {
        int n = 0;
        for (std::int32_t at = t.GetFirstLeaf(); at != -1; at = t.Nodes()[at].nextLeaf) ++n;
        return n;
    }
    std::vector<RD::RigidBody*> bodies;
};

TEST_F(TreeTest, OneShapeIsALeafRootAndNoShapeIsAnEmptyTree) {
    // With no shapes at all, each search must return null on a root of -1 instead of reading node
    // 0.
    Rebuild();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(Core().Tree(t).GetRoot(), -1);
        EXPECT_EQ(Core().Tree(t).FirstBoxOverlap(Vector(-1e9f, -1e9f, -1e9f, 0), Vector(1e9f, 1e9f, 1e9f, 0)), nullptr);
        EXPECT_EQ(Core().Tree(t).FirstRayHit(Ray{Vector(0, 0, 0, 1), Vector(1, 0, 0, 0)}), nullptr);
        EXPECT_EQ(Core().Tree(t).FirstSweptSphereHit(Ray{Vector(0, 0, 0, 1), Vector(1, 0, 0, 0)}, 1), nullptr);
    }
    RD::RigidBody* body = Body();
    RD::Shape* s = BoxAt(body, Vector(0, 0, 0, 1));
    // The shape stays in its pool and only its body is inactive, so this tells a tree without
    // active shapes from a pool without shapes.
    body->SetActive(false);
    Rebuild();
    EXPECT_EQ(Core().Tree(1).GetRoot(), -1);  // no active shape
    body->SetActive(true);
    Rebuild();
    const BvTree& t = Core().Tree(1);
    ASSERT_EQ(t.GetRoot(), 0);
    const BvNode& root = t.Nodes()[0];
    EXPECT_EQ(root.shape, s->GetRecordIndex());
    // A lone leaf has nowhere to go next, so both links are -1 and a search ends after it whether
    // the box was met or not.
    EXPECT_EQ(root.hit, -1);
    EXPECT_EQ(root.miss, -1);
    EXPECT_EQ(root.parent, -1);
    EXPECT_EQ(root.body, std::uint32_t(body->GetDataIndex()));
    EXPECT_EQ(t.GetFirstLeaf(), 0);
}

// Equal centres give bounds of no extent, so no plane can part them. The split must still put one
// leaf on each side, or the recursion would go on with the same two shapes.
TEST_F(TreeTest, TwoShapesWithOneCentreGoOneToEachSide) {
    RD::RigidBody* body = Body();
    BoxAt(body, Vector(1, 1, 1, 1));
    BoxAt(body, Vector(1, 1, 1, 1), 2.0f);
    Rebuild();
    const BvTree& t = Core().Tree(1);
    // Two leaves and the one inner node above them.
    ASSERT_EQ(t.NodeCount(), 3u);
    const BvNode& root = t.Nodes()[t.GetRoot()];
    EXPECT_EQ(root.shape, -1);
    EXPECT_GE(t.Nodes()[root.left].shape, 0);
    EXPECT_GE(t.Nodes()[root.right].shape, 0);
    // The links thread the tree so that a search needs no stack: a met inner node leads to its
    // left child, a left leaf leads on to its right sibling, and -1 after the last right leaf ends
    // the walk.
    EXPECT_EQ(root.hit, root.left);
    EXPECT_EQ(t.Nodes()[root.left].hit, root.right);
    EXPECT_EQ(t.Nodes()[root.right].miss, -1);
    EXPECT_EQ(ChainLength(t), 2);
}

TEST_F(TreeTest, RayTests) {
    RD::RigidBody* body = Body();
    const RD::Shape* inside = BoxAt(body, Vector(0, 0, 0, 1), 1.0f);
    const RD::Shape* ahead = BoxAt(body, Vector(10, 0, 0, 1), 1.0f);
    const RD::Shape* above = BoxAt(body, Vector(10, 3, 0, 1), 1.0f);
    const RD::Shape* aside = BoxAt(body, Vector(10, 0, 3, 1), 1.0f);
    Rebuild();
    const BvTree& t = Core().Tree(1);
    // An origin inside a box passes it whatever the direction.
    for (const Vector& d : {Vector(1, 0, 0, 0), Vector(0, -1, 0, 0), Vector(0.6f, 0, 0.8f, 0)})
        EXPECT_TRUE(RayHits(t, Ray{Vector(0.5f, 0, 0, 1), d}).count(inside->GetRecordIndex()));
    // Along +x: boxes whose y or z range leaves out the origin's are missed.
    const auto hits = RayHits(t, Ray{Vector(-5, 0, 0, 1), Vector(1, 0, 0, 0)});
    // The ray runs along y = 0 and z = 0. The box above spans y from 2 to 4 and the one aside
    // spans z from 2 to 4, so both are missed, while the other two straddle the line.
    EXPECT_TRUE(hits.count(inside->GetRecordIndex()));
    EXPECT_TRUE(hits.count(ahead->GetRecordIndex()));
    EXPECT_FALSE(hits.count(above->GetRecordIndex()));
    EXPECT_FALSE(hits.count(aside->GetRecordIndex()));
    // The test is on the whole line: a box behind the origin is met too.
    EXPECT_TRUE(RayHits(t, Ray{Vector(20, 0, 0, 1), Vector(1, 0, 0, 0)}).count(ahead->GetRecordIndex()));
    // A swept sphere reaches boxes within its radius of the line.
    std::set<std::int32_t> swept;
    // The nearest faces of the two offset boxes lie 2 units from the line, within the radius of
    // 2.5, so all four boxes are met.
    const Ray r{Vector(-5, 0, 0, 1), Vector(1, 0, 0, 0)};
    for (const BvNode* n = t.FirstSweptSphereHit(r, 2.5f); n; n = t.NextSweptSphereHit(n, r, 2.5f)) swept.insert(n->shape);
    EXPECT_EQ(swept.size(), 4u);
}

TEST_F(TreeTest, TreesTakeTheirGroupsAndTheWideFlagWidensTreesOneToThreeOnly) {
    RD::RigidBody* body = Body();
    // Each row gives a group, a user value and whether trees 0 to 3 take the shape. Rows one and
    // two differ only in the user value: -1 keeps a group 0 shape out of tree 0 but not out of the
    // other three.
    const struct {
        std::uint8_t group;
        std::int32_t userValue;
        bool in[4];
    } cases[] = {
        {0, 0, {true, true, true, true}},    {0, -1, {false, true, true, true}}, {5, 0, {true, false, false, false}},
        {13, 0, {false, false, true, false}}, {28, 0, {false, false, false, true}}, {1, 0, {false, true, true, false}},
        {3, 0, {false, false, false, false}}, {19, 0, {true, true, false, false}},
    };
    std::vector<std::int32_t> index;
    float x = 0;
    for (const auto& c : cases) {
        RD::Shape* s = BoxAt(body, Vector(x, 0, 0, 1), 0.5f, c.group);
        // Written straight into the record, which works because the trees are not built until all
        // the shapes are in place.
        s->GetShapeData()->userValue = c.userValue;
        index.push_back(s->GetRecordIndex());
        x += 10;
    }
    Rebuild();
    const Vector all0(-1e9f, -1e9f, -1e9f, 0), all1(1e9f, 1e9f, 1e9f, 0);
    for (int t = 0; t < 4; ++t) {
        const auto hits = BoxHits(Core().Tree(t), all0, all1);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(hits.count(index[i]) == 1, cases[i].in[t]) << "tree " << t << " case " << i;
    }

    RD::Shape* wide = BoxAt(body, Vector(0, 100, 0, 1), 0.5f, 0);
    // The widening must happen inside the tree build: the flag is set on the record, and the last
    // check of this test finds the pose's own bounds unchanged.
    wide->GetShapeData()->flags |= RD::kShapeWide;
    Rebuild();
    // 2.9 units beyond the pose's box: only the widened trees meet it.
    const Vector q0(-0.1f, 103.4f, -0.1f, 0), q1(0.1f, 103.4f, 0.1f, 0);
    // The box ends at y = 100.5 and the query lies at 103.4, so a hit in trees 1 to 3 shows that
    // their leaves grew by at least 2.9.
    EXPECT_FALSE(BoxHits(Core().Tree(0), q0, q1).count(wide->GetRecordIndex()));
    for (int t = 1; t < 4; ++t) EXPECT_TRUE(BoxHits(Core().Tree(t), q0, q1).count(wide->GetRecordIndex())) << t;
    EXPECT_FLOAT_EQ(Core().WorkPool()[wide->GetRecordIndex()].boundsMax.y, 100.5f);  // the pose stays as it was
}

TEST_F(TreeTest, ARandomWorldAnswersLikeBruteForce) {
    // The fixed seed gives the same world on each run with a given standard library, so a failure
    // can be repeated.
    std::mt19937 rng(46);
    std::uniform_real_distribution<float> pos(-100, 100), size(0.1f, 6), unit(-1, 1);
    std::uniform_int_distribution<int> group(0, 31);
    std::vector<RD::Shape*> shapes;
    for (int b = 0; b < 50; ++b) {
        RD::RigidBody* body = Body();
        body->SetPosition(Vector(pos(rng), pos(rng), pos(rng), 1));
        for (int i = 0; i < 20; ++i) {
            RD::Shape* s = body->AddBoxShape(Vector(size(rng), size(rng), size(rng), 0));
            Matrix44 m;
            m.setIdentity();
            m[3] = Vector(pos(rng) * 0.3f, pos(rng) * 0.3f, pos(rng) * 0.3f, 1);
            s->SetLocalMatrix(m);
            s->SetCollisionGroup(std::uint8_t(group(rng)));
            shapes.push_back(s);
        }
        // Takes bodies 3, 10, 17 and so on to 45 out, seven in all, so 140 of the 1000 shapes must
        // not turn up in any answer.
        if (b % 7 == 3) body->SetActive(false);
    }
    Rebuild();
    const BvTree& tree = Core().Tree(1);
    // Asks the tree itself which groups and user values it takes, so this test judges the searches
    // and not the choice of shapes. The group table in the test above covers that choice.
    auto inTree = [&](const RD::Shape* s) {
        const RD::ShapeData& r = *s->GetShapeData();
        return (r.flags & RD::kShapeActive) && tree.Includes(r.group, r.userValue);
    };
    for (int q = 0; q < 200; ++q) {
        const Vector c(pos(rng), pos(rng), pos(rng), 0);
        const float e = size(rng) * 4;
        const Vector min(c.x - e, c.y - e, c.z - e, 0), max(c.x + e, c.y + e, c.z + e, 0);
        std::set<std::int32_t> expected;
        // The comparisons include equality, so boxes that only touch count as overlapping. The
        // tree's search has to treat a shared face the same way for the sets to match.
        for (const RD::Shape* s : shapes) {
            const RD::ShapePose& p = Core().WorkPool()[s->GetRecordIndex()];
            if (inTree(s) && max.x >= p.boundsMin.x && p.boundsMax.x >= min.x && max.y >= p.boundsMin.y &&
                p.boundsMax.y >= min.y && max.z >= p.boundsMin.z && p.boundsMax.z >= min.z)
                expected.insert(s->GetRecordIndex());
        }
        ASSERT_EQ(BoxHits(tree, min, max), expected) << "box query " << q;

        Vector d(unit(rng), unit(rng), unit(rng), 0);
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = Vector(d.x / l, d.y / l, d.z / l, 0);
        const Vector o(pos(rng), pos(rng), pos(rng), 1);
        std::set<std::int32_t> rayExpected;
        for (const RD::Shape* s : shapes) {
            if (!inTree(s)) continue;
            const RD::ShapePose& p = Core().WorkPool()[s->GetRecordIndex()];
            // The interval starts out practically unbounded on both sides instead of at 0, because
            // the tree tests the whole line and also meets boxes behind the origin. Doubles keep
            // the rounding of the reference below that of the float test.
            double enter = -1e300, leave = 1e300;
            for (int a = 0; a < 3; ++a) {
                double t0 = (double(p.boundsMin[a]) - o[a]) / d[a], t1 = (double(p.boundsMax[a]) - o[a]) / d[a];
                // With a negative direction component the line reaches the upper face first, so
                // the two distances are put in order before they narrow the interval.
                if (t0 > t1) std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
            }
            if (leave > enter) rayExpected.insert(s->GetRecordIndex());
        }
        ASSERT_EQ(RayHits(tree, Ray{o, d}), rayExpected) << "ray query " << q;
    }
}

TEST_F(TreeTest, ADeepTreeStillThreadsCompletelyAfterOneStackOverflowLine) {
    RD::RigidBody* body = Body();
    int count = 0;
    // Centres spaced by powers of two on each axis in turn: every split parts one shape off.
    for (int k = 1; k <= 100; ++k)
        for (int axis = 0; axis < 3; ++axis) {
            // One coordinate is a power of two and the others are 0. With k up to 100 on three
            // axes this makes 300 shapes, and the middle of a range leaves most of them crowded
            // near the origin.
            Vector p(0, 0, 0, 1);
            p[axis] = std::ldexp(1.0f, k);
            BoxAt(body, p, 0.25f, 2);  // group 2: tree 1 only
            ++count;
        }
    Rebuild();
    int overflowLines = 0;
    // Counts lines whose whole text matches. However many nodes lie past the limit, the build may
    // report it only once.
    for (const auto& m : handler.messages) overflowLines += m.first == "Tree-Stack Overflow!!";
    EXPECT_EQ(overflowLines, 1);
    const BvTree& t = Core().Tree(1);
    EXPECT_EQ(ChainLength(t), count);
    // Past 256 levels ranges are halved by count, so the depth stays bounded.
    int deepest = 0;
    // Depth is found by climbing the parent links from each node to the root, so this also checks
    // that every node leads back to a root.
    for (std::size_t n = 0; n < t.NodeCount(); ++n) {
        int depth = 0;
        for (std::int32_t at = std::int32_t(n); t.Nodes()[at].parent != -1; at = t.Nodes()[at].parent) ++depth;
        deepest = std::max(deepest, depth);
    }
    EXPECT_GT(deepest, 128);
    // Each split takes at least one shape off, so at level 256 a range holds at most 300 - 256 =
    // 44 shapes. Halving by count gives 22, 11, 6, 3, 2 and 1, which is 6 more levels and fits in
    // the 8 allowed.
    EXPECT_LE(deepest, 256 + 8);
    // The far centres lie near 1.3e30, well outside the 1e9 box that other tests use to catch
    // everything.
    const float big = std::numeric_limits<float>::max();
    EXPECT_EQ(int(BoxHits(t, Vector(-big, -big, -big, 0), Vector(big, big, big, 0)).size()), count);
    // Each shape alone is found by a query around it.
    const auto far = BoxHits(t, Vector(std::ldexp(1.0f, 100) - 1, -1, -1, 0), Vector(std::ldexp(1.0f, 100) + 1, 1, 1, 0));
    // At 2^100 neighbouring floats are 2^77 apart, so adding or taking away 1 changes nothing and
    // the query has no width in x. It still finds the shape because equal bounds overlap.
    EXPECT_EQ(far.size(), 1u);
}

TEST_F(TreeTest, AShapeWithANonFiniteBoxStaysOutWithOneReport) {
    RD::RigidBody* body = Body();
    BoxAt(body, Vector(0, 0, 0, 1));
    RD::Shape* bad = body->AddBoxShape(Vector(std::numeric_limits<float>::quiet_NaN(), 1, 1, 0));
    BoxAt(body, Vector(5, 0, 0, 1));
    Rebuild();
    // The second round gathers the same bad shape again. Over two rounds of four trees the report
    // must still appear once, not eight times.
    Rebuild();
    for (int t = 0; t < 4; ++t) {
        const float big = std::numeric_limits<float>::max();
        const auto hits = BoxHits(Core().Tree(t), Vector(-big, -big, -big, 0), Vector(big, big, big, 0));
        EXPECT_FALSE(hits.count(bad->GetRecordIndex()));
    }
    // The two sound shapes on either side of the bad one must both survive, so leaving it out may
    // not cut the gathering short.
    EXPECT_EQ(ChainLength(Core().Tree(1)), 2);
    int reports = 0;
    for (const auto& m : handler.messages) reports += m.first.find("not finite") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(TreeTest, PoolsHandOutTheLowestFreeSlotAndDoubleWhenFull) {
    std::vector<RD::RigidBody*> many;
    for (int i = 0; i < 10; ++i) many.push_back(world->CreateRigidBody());
    const std::int32_t five = many[5]->GetDataIndex();
    delete many[5];
    delete many[7];
    many[5] = world->CreateRigidBody();
    // Slots 5 and 7 were both free here, and slots past 9 as well. The new body must get 5, the
    // lowest.
    EXPECT_EQ(many[5]->GetDataIndex(), five);
    many[7] = world->CreateRigidBody();
    // Ten bodies are alive already, so this brings the count to 1537, one more than the 1536 slots
    // the pool holds before it doubles to 3072.
    for (int i = 10; i < 1537; ++i) many.push_back(world->CreateRigidBody());
    EXPECT_EQ(Core().BodyPool().Capacity(), 3072u);
    EXPECT_EQ(Core().BodyPool().RecordCount(), 3072u);
    EXPECT_EQ(Core().BodyPool().UsedCount(), 1537);
    LogLines().clear();
    world->DumpMemoryReport();
    const auto& lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    // Searching backwards from position 0 can only match at the start of the line, so this tests
    // the prefix and leaves the rest of the text open.
    EXPECT_EQ(lines[0].first.rfind("rigidBodyDataPool_ - Memory Over (3072) - ", 0), 0u) << lines[0].first;
    EXPECT_EQ(lines[0].second, 2);
    EXPECT_EQ(lines[1].first, "-------------------------------------------------------------------\n");
    EXPECT_EQ(lines[2].first, "rigidBodyDataPool_ - 1537 / 3072\n");
    EXPECT_EQ(lines.back().first, lines[1].first);
    // One line for the pool that outgrew its size, a rule above and below the listing, and 24
    // lines between the rules.
    EXPECT_EQ(lines.size(), 1u + 2u + 24u);
    for (RD::RigidBody* b : many) delete b;
}

TEST_F(TreeTest, APoolThatCannotGrowRefusesTheBodyAndStaysWhole) {
    std::vector<RD::RigidBody*> many;
    for (int i = 0; i < 1536; ++i) many.push_back(world->CreateRigidBody());
    // The body object can be had, the doubled records cannot.
    allocator.refuseAbove = 100000;
    // The pool is exactly full, so this body needs the records to double. The refusal must come
    // back as null, with the old records still in use.
    EXPECT_EQ(world->CreateRigidBody(), nullptr);
    EXPECT_EQ(world->CreateRigidBody(), nullptr);  // and again: no slot beyond the records
    allocator.refuseAbove = std::size_t(-1);
    // The two refused bodies may not be counted or leave a slot taken. The next successful one
    // then gets index 1536, the first slot past the old end.
    EXPECT_EQ(world->GetRigidBodyCount(), 1536);
    RD::RigidBody* next = world->CreateRigidBody();  // grows now
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetDataIndex(), 1536);
    EXPECT_EQ(Core().BodyPool().RecordCount(), 3072u);
    many.push_back(next);
    for (RD::RigidBody* b : many) delete b;
}

TEST_F(TreeTest, TheReportIsQuietWithinCapacityAndListsOnRequest) {
    LogLines().clear();
    world->DumpMemoryReport();
    EXPECT_TRUE(LogLines().empty());
    // Asks for the full listing although no pool has outgrown its size. The dump sets the request
    // back to 0, so it holds for one report only.
    Core().dumpRequest = 1;
    world->DumpMemoryReport();
    EXPECT_EQ(LogLines().size(), 2u + 24u);
    EXPECT_EQ(Core().dumpRequest, 0);
    // The very last line is the closing rule, so the last pool's line is the one before it.
    const std::string last = LogLines()[LogLines().size() - 2].first;
    EXPECT_EQ(last.rfind("bvTree4_Node - (", 0), 0u) << last;
    EXPECT_NE(last.find(" - 0 / 48\n"), std::string::npos) << last;
    EXPECT_TRUE(Logged("overlapIndexPairContainer_ - 0 / 1536\n"));
    // Events past the reserved 768 are reported by the next dump.
    for (int i = 0; i < 769; ++i) Core().OverlapReports().PushBack(RD::ContactEvent{nullptr, nullptr, 0});
    LogLines().clear();
    world->DumpMemoryReport();
    EXPECT_TRUE(Logged("overlapReportContainer_ - Memory Over ("));
    // The events hold null pointers and serve only to fill the container, so they are removed
    // before anything else can read them.
    Core().OverlapReports().Clear();
}

// The nodes of a tree as bytes, with its root and first leaf.
struct TreeImage {
    // A copy of the bytes and not a pointer, because the next build of the same tree writes over
    // its nodes.
    std::vector<unsigned char> nodes;
    std::int32_t root, firstLeaf;
    // Stricter than comparing search results: two trees are equal only if every byte of every node
    // agrees, in the same node order.
    bool operator==(const TreeImage& o) const {
        return nodes == o.nodes && root == o.root && firstLeaf == o.firstLeaf;
    }
};
TreeImage ImageOf(const BvTree& t) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(t.Nodes());
    return {std::vector<unsigned char>(bytes, bytes + t.NodeCount() * sizeof(BvNode)), t.GetRoot(), t.GetFirstLeaf()};
}

TEST_F(TreeTest, ATreeOnTheLastBuildsLeavesMatchesAFreshBuildAndAnyChangeIsTaken) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-8, 8), size(0.3f, 1.2f);
    std::vector<RD::RigidBody*> made;
    for (int b = 0; b < 60; ++b) {
        RD::RigidBody* body = Body();
        body->SetPosition(Vector(pos(rng), pos(rng), pos(rng), 1));
        if (b % 3 == 0) body->AddBoxShape(Vector(size(rng), size(rng), size(rng), 0));
        else if (b % 3 == 1) body->AddSphereShape(size(rng));
        else body->AddCapsuleShape(size(rng), size(rng));
        made.push_back(body);
    }
    auto& c = Core();
    auto poses = [&] {
        RD::Detail::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
        RD::Detail::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(),
                                     std::int32_t(c.ShapePool().FlagCount()), c.BodyPool().Records());
    };
    auto build = [&](int t) {
        c.Tree(t).Build(c.ShapePool().Records(), c.WorkPool().Records(), std::int32_t(c.ShapePool().FlagCount()));
    };
    // Tree t built after a build of nothing: made from its leaves alone.
    auto fresh = [&](int t) {
        // Building another tree over zero records leaves no leaves behind for the next build to
        // start from. It wipes that other tree, so images of tree 3, or of tree 2 when t is 3,
        // must be taken beforehand.
        c.Tree(t == 3 ? 2 : 3).Build(c.ShapePool().Records(), c.WorkPool().Records(), 0);
        build(t);
        return ImageOf(c.Tree(t));
    };
    Rebuild();
    Rebuild();  // the second time every tree meets the leaves it had
    // All four images are copied before the first call to fresh, since that call empties tree 3.
    TreeImage built[4];
    for (int t = 0; t < 4; ++t) built[t] = ImageOf(c.Tree(t));
    // Guards against a hollow pass: empty trees would also match each other byte for byte.
    EXPECT_GT(built[1].nodes.size(), 0u);
    for (int t = 0; t < 4; ++t) EXPECT_TRUE(built[t] == fresh(t)) << "tree " << t;

    const struct {
        const char* what;
        void (*change)(RD::RigidBody*);
    } changes[] = {
        {"moved a little", [](RD::RigidBody* b) {
             const Vector p = b->GetData()->position;
             b->SetPosition(Vector(p.x + 0.001f, p.y, p.z, 1));
         }},
        {"turned", [](RD::RigidBody* b) { b->SetRotationEuler(Vector(0.3f, 0.2f, 0.1f, 0)); }},
        {"reporting", [](RD::RigidBody* b) { b->SetBothSidesReport(!b->IsBothSidesReport()); }},
        {"other group", [](RD::RigidBody* b) { b->SetCollisionGroup(2); }},
        {"user value", [](RD::RigidBody* b) { b->SetShapeUserValue(7); }},
        {"user value -1", [](RD::RigidBody* b) { b->SetShapeUserValue(-1); }},
        {"asleep", [](RD::RigidBody* b) { b->SetActive(false); }},
        {"awake", [](RD::RigidBody* b) { b->SetActive(true); }},
    };
    // Runs on across changes and trees. As 7 and 60 share no factor, the 32 steps pick 32
    // different bodies: 0, 7, 14 and so on, with 63 wrapping round to 3.
    int k = 0;
    for (const auto& ch : changes) {
        for (int t = 0; t < 4; ++t) {
            Rebuild();  // tree 3 last, from the leaves before the change
            ch.change(made[std::size_t(7 * k++ % 60)]);
            poses();
            build(t);
            // The copy must be made before fresh is called, as that rebuilds tree t in place.
            const TreeImage now = ImageOf(c.Tree(t));
            EXPECT_TRUE(now == fresh(t)) << ch.what << ", tree " << t;
        }
    }
    for (RD::RigidBody* b : made) b->SetActive(true);
}

// A tree built over the leaves of the build just before it (same records and poses, not
// written since) is the tree a fresh build makes, whether its groups, user values, active
// flags and widening let it take those leaves or not.
TEST_F(TreeTest, ATreeBuiltOverTheLastBuildsArraysMatchesAFreshBuild) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-6, 6), size(0.2f, 1.0f);
    // Group 0 fills three of the nine entries, so about a third of the bodies land in it. The
    // random index is taken modulo 9 and has to follow the length of this list.
    const std::uint8_t groups[] = {0, 0, 0, 1, 3, 5, 13, 20, 28};
    auto& c = Core();
    // Passing true for unchanged is the caller's promise that no record or pose was written since
    // the last build of any tree. It lets the build start from that build's leaves.
    auto build = [&](int t, bool unchanged) {
        c.Tree(t).Build(c.ShapePool().Records(), c.WorkPool().Records(), std::int32_t(c.ShapePool().FlagCount()),
                        unchanged);
    };
    auto fresh = [&](int t) {
        c.Tree(t == 3 ? 2 : 3).Build(c.ShapePool().Records(), c.WorkPool().Records(), 0);
        build(t, false);
        return ImageOf(c.Tree(t));
    };
    const struct {
        const char* what;
        bool mixedGroups, wide, userValues, asleep;
    } scenes[] = {
        {"one group", false, false, false, false},
        {"wide shapes", false, true, false, false},
        {"mixed groups", true, false, false, false},
        {"user values -1", false, false, true, false},
        {"some asleep", false, false, false, true},
        {"all of them", true, true, true, true},
    };
    for (const auto& scene : scenes) {
        std::vector<RD::RigidBody*> made;
        for (int b = 0; b < 40; ++b) {
            RD::RigidBody* body = Body();
            body->SetPosition(Vector(pos(rng), pos(rng), pos(rng), 1));
            if (b % 2 == 0) body->AddBoxShape(Vector(size(rng), size(rng), size(rng), 0));
            else body->AddSphereShape(size(rng));
            if (scene.mixedGroups) body->SetCollisionGroup(groups[rng() % 9]);
            if (scene.userValues && b % 5 == 0) body->SetShapeUserValue(-1);
            if (scene.asleep && b % 7 == 0) body->SetActive(false);
            made.push_back(body);
        }
        if (scene.wide)
            for (std::size_t i = 0; i < c.ShapePool().FlagCount(); i += 6)
                c.ShapePool()[std::int32_t(i)].flags |= RD::kShapeWide;
        // Comes after the groups, flags and user values are written, so the poses are up to date
        // and nothing is written between the paired builds below.
        Rebuild();
        for (int last = 0; last < 4; ++last)
            for (int t = 0; t < 4; ++t) {
                // Covers all 16 pairs of a tree and the one built just before it, including a tree
                // that follows itself. The first build makes no claim, and only the second takes
                // up its leaves.
                build(last, false);
                build(t, true);
                const TreeImage taken = ImageOf(c.Tree(t));
                EXPECT_TRUE(taken == fresh(t)) << scene.what << ", tree " << t << " after tree " << last;
            }
        // Records written since the last build: the caller does not claim them unchanged,
        // and the fresh gathering sees the move.
        build(0, false);
        // Positions were drawn from -6 to 6, so this carries the body clear of all the others and
        // changes its leaf for certain.
        made[0]->SetPosition(Vector(20, 20, 20, 1));
        RD::Detail::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
        RD::Detail::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(),
                                     std::int32_t(c.ShapePool().FlagCount()), c.BodyPool().Records());
        build(1, false);
        EXPECT_TRUE(ImageOf(c.Tree(1)) == fresh(1)) << scene.what;
        for (RD::RigidBody* b : made) {
            // The body leaves the fixture's list before it is deleted, so TearDown does not delete
            // it again, and the next scene starts with none of these shapes.
            bodies.erase(std::find(bodies.begin(), bodies.end(), b));
            delete b;
        }
    }
}

// The order of a tree's leaves is the order a plain split of the whole leaf records leaves
// them in: the longest axis of the centres' bounds (z, then x, on ties), halved at its
// middle, two cursors from both ends swapping what stops them (a centre equal to the middle
// stops both), halves by count where a side would be empty. Scenes with many equal centres
// and coordinates test the cursors where they stop on ties.
std::vector<std::int32_t> PlainLeafOrder(std::vector<std::pair<Vector, std::int32_t>> leaves) {
    // Sorts a range in place by splitting it and then each part. With x centres 3, 0, 2, 1 the
    // middle is 1.5: the cursors stop on 3 and 1 and swap them, giving 1, 0, 2, 3, then cross
    // between 0 and 2, so two go to each side.
    struct Split {
        static void Range(std::vector<std::pair<Vector, std::int32_t>>& v, int first, int count) {
            if (count <= 1) return;
            Vector lo(INFINITY, INFINITY, INFINITY, 0), hi(-INFINITY, -INFINITY, -INFINITY, 0);
            for (int k = first; k < first + count; ++k)
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], v[std::size_t(k)].first[a]);
                    hi[a] = std::max(hi[a], v[std::size_t(k)].first[a]);
                }
            const float ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
            // z wins whenever it equals the longest extent. Between the other two, x must be
            // strictly longer, so extents of 4, 4 and 2 split on y.
            const int axis = (ez >= ex && ez >= ey) ? 2 : ex > ey ? 0 : 1;
            const float split = (lo[axis] + hi[axis]) * 0.5f;
            int i = first, j = first + count - 1;
            for (;;) {
                while (i <= j && v[std::size_t(i)].first[axis] < split) ++i;
                while (i <= j && v[std::size_t(j)].first[axis] > split) --j;
                // When both cursors rest on the same element its centre equals the middle, and it
                // goes to the upper part because the lower one ends before i.
                if (i >= j) break;
                // Both cursors step past the swapped pair. Without that, two centres equal to the
                // middle would be swapped for ever. Four equal centres make two swaps and part two
                // and two.
                std::swap(v[std::size_t(i++)], v[std::size_t(j--)]);
            }
            int lower = i - first;
            // A part as large as the whole range would recurse without end. For two or more
            // elements count / 2 leaves at least one on each side.
            if (lower <= 0 || lower >= count) lower = count / 2;
            Range(v, first, lower);
            Range(v, first + lower, count - lower);
        }
    };
    Split::Range(leaves, 0, int(leaves.size()));
    std::vector<std::int32_t> order;
    for (const auto& l : leaves) order.push_back(l.second);
    return order;
}

TEST_F(TreeTest, LeavesComeInTheOrderOfAPlainTwoCursorSplit) {
    std::mt19937 rng(23);
    auto& c = Core();
    for (const int cells : {1, 2, 3, 5, 40}) {
        std::vector<RD::RigidBody*> made;
        for (int b = 0; b < 300; ++b) {
            RD::RigidBody* body = Body();
            // The grids of 1 to 5 cells use equal boxes so that centres coincide exactly; with one
            // cell all 300 do. The grid of 40 varies the size as well and has mostly distinct
            // centres.
            const float half = cells == 40 ? 0.1f + 0.01f * float(rng() % 50) : 0.5f;
            body->AddBoxShape(Vector(half, half, half, 0));
            body->SetPosition(Vector(float(int(rng() % unsigned(cells))), float(int(rng() % unsigned(cells))),
                                     0.5f * float(int(rng() % unsigned(cells))), 1));
            made.push_back(body);
        }
        Rebuild();
        const BvTree& t = c.Tree(1);
        std::vector<std::pair<Vector, std::int32_t>> leaves;
        const RD::ShapePose* poses = c.WorkPool().Records();
        // The reference starts from the leaves in record order. Swapping does not keep equal
        // centres in their first order, so another starting order could end in another result. All
        // shapes here are active and in group 0, so none needs to be left out.
        for (std::int32_t i = 0; i < std::int32_t(c.ShapePool().FlagCount()); ++i) {
            // The sum of the bounds is twice the centre. Doubling all coordinates moves the middle
            // along with them, so the split comes out the same.
            const Vector& lo = poses[i].boundsMin;
            const Vector& hi = poses[i].boundsMax;
            leaves.emplace_back(Vector(lo.x + hi.x, lo.y + hi.y, lo.z + hi.z, 0), i);
        }
        std::vector<std::int32_t> chain;
        for (std::int32_t at = t.GetFirstLeaf(); at != -1; at = t.Nodes()[at].nextLeaf) chain.push_back(t.Nodes()[at].shape);
        EXPECT_EQ(chain, PlainLeafOrder(leaves)) << cells << " cells";
        for (RD::RigidBody* b : made) {
            bodies.erase(std::find(bodies.begin(), bodies.end(), b));
            delete b;
        }
    }
}

TEST_F(TreeTest, FortyThousandShapesKeepTheirChainsAndOwners) {
    std::vector<RD::RigidBody*> owners;
    for (int b = 0; b < 100; ++b) {
        owners.push_back(Body());
        for (int s = 0; s < 400; ++s) owners.back()->AddSphereShape(1);
    }
    // Remove some from the middle of chains, then add more: indices reuse the low slots.
    for (int b = 0; b < 100; b += 9) owners[b]->RemoveShape(owners[b]->GetFirstShape()->GetNext());
    // Twelve owners, 0 to 99 in steps of 9, each lost their second shape and now get one box. That
    // brings each back to 400 shapes and the total to 40000.
    for (int b = 0; b < 100; b += 9) owners[b]->AddBoxShape(Vector(1, 1, 1, 0));
    EXPECT_EQ(Core().ShapeCount(), 40000);
    for (RD::RigidBody* body : owners) {
        int n = 0;
        std::int32_t previous = -1;
        // The object list is followed in step with the record chain, so a record that points to
        // the wrong object, or a chain in another order, fails at the first place they differ.
        RD::Shape* object = body->GetFirstShape();
        for (std::int32_t at = body->GetData()->firstShape; at != -1; at = Core().ShapePool()[at].next, ++n) {
            const RD::ShapeData& r = Core().ShapePool()[at];
            // The first record must have -1 as its previous, and each later one the index just
            // visited. This catches a removal that mended only one direction of the chain.
            ASSERT_EQ(r.previous, previous);
            ASSERT_EQ(r.owner, std::uint32_t(body->GetDataIndex()));
            ASSERT_EQ(r.shape, object);
            ASSERT_EQ(r.shape->GetBody(), body);
            object = object->GetNext();
            previous = at;
        }
        // Links that agree with each other could still end early, so the length is checked too.
        EXPECT_EQ(n, 400);
    }
    Rebuild();
    EXPECT_EQ(ChainLength(Core().Tree(1)), 40000);
}

}  // namespace
}  // namespace phytest
