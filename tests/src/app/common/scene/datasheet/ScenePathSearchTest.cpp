// The index path search on fixture graphs and random graphs against a breadth-first
// reference, and the request list over the three slots (assignment, retries, result chains,
// the leak warning on a manual clock, and a time-bounded run of three slot threads against
// adding, removing and registering threads).
#include "PathFixture.h"

#include <plat/os/Clock.h>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <random>
#include <thread>

namespace vireo::scene::test {
namespace {

// Stands for "no node": an empty open list hands it out, and the request tests pass it as a
// missing start.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// A direction with four components, x first; the fourth stays 0.
const float kAlongX[4] = {1, 0, 0, 0};

// These tests drive slot 0 directly, with no request list between, so each one chooses how many
// steps run and can look at the open list in the middle of a search.
class ScenePathSearchTest : public PathFixture {
protected:
    SceneIndexPathSearch& s() { return *slots_[0]; }
};

// A line 0 - 1 - 2 - 3 along x, and node 4 alone.
const char* kLine = R"(
block 0 line
node 0 0 0
node 1 0 0
node 2 0 0
node 3 0 0
node 9 0 9
edge 0 1
edge 1 2
edge 2 3
)";

TEST_F(ScenePathSearchTest, StartEqualToGoalGivesTwoAndAOneNodePath) {
    load(kLine);
    s().startBetween(id(0, 2), id(0, 2), 0, 0, 0, 1);
    // Codes from step, as these tests use them: 1 failed, 2 start equals goal, 3 more to do, 4
    // found. Code 2 comes from the first call, before any edge is followed.
    EXPECT_EQ(s().step(10), 2);
    EXPECT_EQ(chain(s(), id(0, 2)), std::vector<std::uint32_t>{id(0, 2)});
}

TEST_F(ScenePathSearchTest, BetweenLeadsFromTheStartToTheGoalWithEdges) {
    load(kLine);
    s().startBetween(id(0, 0), id(0, 3), 0, 0, 0, 1);
    ASSERT_EQ(run(s()), 4);
    EXPECT_EQ(chain(s(), id(0, 0)), (std::vector<std::uint32_t>{id(0, 0), id(0, 1), id(0, 2), id(0, 3)}));
    // The search grows from the goal, so each parent link points one node closer to it and the
    // chain reads forwards from the start. Node 0 reaches node 1 over edge 0. Its score of 3000 is
    // three edges of squared length 1, each times 1000.
    EXPECT_EQ(s().getDynamicInfo(id(0, 0))->parentEdge, id(0, 0));
    // Scores: squared lengths times 1000 from the goal.
    EXPECT_EQ(s().getDynamicInfo(id(0, 0))->score, 3000);
}

TEST_F(ScenePathSearchTest, AGoalWithoutPassableEdgesFailsOnTheSecondStep) {
    load(kLine);
    s().startBetween(id(0, 0), id(0, 4), 0, 0, 0, 1);
    // Node 4 exists but has no edges, so the first step still reports 3 and only the next one
    // reports failure. Index 7 lies past the five nodes of the graph and fails on the first step.
    EXPECT_EQ(s().step(1), 3);
    EXPECT_EQ(s().step(1), 1);
    s().startBetween(id(0, 0), id(0, 7), 0, 0, 0, 1);  // no such node
    EXPECT_EQ(s().step(1), 1);
}

TEST_F(ScenePathSearchTest, AnAwaySearchWithinMinDistanceFailsWithTheFarthestDistance) {
    load(kLine);
    // The fourth argument is the least distance. The line is only 3 long, so 5 cannot be met, and
    // farthest() keeps the 3 that was reached. With 2, node 2 at exactly that distance is
    // accepted, so the limit is inclusive.
    s().startFrom(id(0, 0), kAlongX, 0, 5.0f, 0, 0, 0, 1);
    EXPECT_EQ(run(s()), 1);
    EXPECT_FLOAT_EQ(s().farthest(), 3.0f);
    s().startFrom(id(0, 0), kAlongX, 0, 2.0f, 0, 0, 0, 1);
    EXPECT_EQ(run(s()), 4);
    EXPECT_EQ(s().target(), id(0, 2));
    // An away search grows from the start, so its links run from the target back to the start, the
    // reverse of a between search.
    EXPECT_EQ(chain(s(), id(0, 2)), (std::vector<std::uint32_t>{id(0, 2), id(0, 1), id(0, 0)}));
}

TEST_F(ScenePathSearchTest, EqualScoresLeaveTheHeapByPositionWithRightChildTies) {
    // The root's four neighbours cost the same; after the first pop the last one moves to
    // the root and stays there (ties between children go right, and no child is less).
    load(R"(
block 0 star
node 0 0 0
node 1 0 0
node 0 0 1
node -1 0 0
node 0 0 -1
node 5 5 5
edge 0 1
edge 0 2
edge 0 3
edge 0 4
)");
    // Node 5 has no edges, so the search cannot finish and the four neighbours of the goal stay in
    // the open list for the checks below.
    s().startBetween(id(0, 5), id(0, 0), 0, 0, 0, 1);
    ASSERT_EQ(s().step(1), 3);
    ASSERT_EQ(s().openCount(), 4);
    // The heap starts as 1, 2, 3, 4, all with score 1000. Taking 1 moves 4 to the root, giving 4,
    // 2, 3; taking 4 moves 3 up, giving 3, 2; then 3 and 2 leave. Results for equal scores depend
    // on this order, so a change to the sift rule shows here.
    EXPECT_EQ(s().takeFromOpen(), id(0, 1));
    EXPECT_EQ(s().takeFromOpen(), id(0, 4));
    EXPECT_EQ(s().takeFromOpen(), id(0, 3));
    EXPECT_EQ(s().takeFromOpen(), id(0, 2));
    EXPECT_EQ(s().takeFromOpen(), kNone);
}

TEST_F(ScenePathSearchTest, TraversalRulesInBothModes) {
    // 0 - 1 through an edge with the given directions; both nodes carry the attributes and
    // class bits (each mode tests the node it enters, never its root).
    struct Case {
        const char* name;
        // Nonzero attributes must share at least one bit with a nonzero required mask and none
        // with the forbidden one: 0x3 passes required 0x1 but fails forbidden 0x2. Class bits
        // shifted right by two must not exceed the allowance, so class 4 needs an allowance of 1.
        std::uint32_t attr, classBits, dirs, flags;
        std::uint32_t required, forbidden;
        std::int32_t allowance;
        bool between, away;  // found in mode 0 (0 to 1) and mode 1 (from 0)
    } cases[] = {
        {"plain", 0, 0, 3, 0xF00, 0, 0, 0, true, true},
        {"attributes 0 pass any masks", 0, 0, 3, 0xF00, 0x1, 0xFFFFFFFF, 0, true, true},
        {"required bit missing", 0x2, 0, 3, 0xF00, 0x1, 0, 0, false, false},
        {"required bit present", 0x3, 0, 3, 0xF00, 0x1, 0, 0, true, true},
        {"forbidden bit", 0x3, 0, 3, 0xF00, 0, 0x2, 0, false, false},
        {"restricted with allowance 0", 0, 4, 3, 0xF00, 0, 0, 0, false, false},
        {"restricted with allowance 1", 0, 4, 3, 0xF00, 0, 0, 1, true, true},
        {"closed", 0, 0, 3, 0xF02, 0, 0, 0, false, false},
        // directions 1: leave from node1 only; mode 0 travels from 0 to 1 (leaves node0).
        {"directions 1", 0, 0, 1, 0xF00, 0, 0, 0, false, false},
        {"directions 2", 0, 0, 2, 0xF00, 0, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        // One fixture object serves the whole loop, so the searches are made anew before each case
        // loads its own block 0.
        makeSearches();
        char text[256];
        // Both nodes get the same attributes and class because mode 0 enters node 0 from the goal,
        // while mode 1 enters node 1 from the start. The edge is 3 long, above the least distance
        // of 1 used below, so a failure in mode 1 comes from the rules and not from the distance.
        std::snprintf(text, sizeof text,
                      "block 0 rules\nnode 0 0 0 attr %u class %u\nnode 3 0 0 attr %u class %u\nedge 0 1 dirs %u flags %u\n",
                      c.attr, c.classBits, c.attr, c.classBits, c.dirs, c.flags);
        load(text);
        s().startBetween(id(0, 0), id(0, 1), 0, c.required, c.forbidden, c.allowance);
        EXPECT_EQ(run(s()) == 4, c.between) << c.name;
        s().startFrom(id(0, 0), kAlongX, 0, 1.0f, c.required, c.forbidden, 0, c.allowance);
        EXPECT_EQ(run(s()) == 4, c.away) << c.name;
    }
}

TEST_F(ScenePathSearchTest, ARestrictedRootIsLeftWithAllowanceZero) {
    load("block 0 r\nnode 0 0 0 class 4\nnode 3 0 0\nedge 0 1\n");
    s().startFrom(id(0, 0), kAlongX, 0, 1.0f, 0, 0, 0, 0);
    EXPECT_EQ(run(s()), 4);
    s().startBetween(id(0, 1), id(0, 0), 0, 0, 0, 0);
    EXPECT_EQ(run(s()), 4);  // node 1 is entered from the restricted goal
    // Here the root is the goal, node 1, and the search has to enter restricted node 0. Allowance
    // 0 refuses it, although the same node was accepted as a root in both searches above.
    s().startBetween(id(0, 0), id(0, 1), 0, 0, 0, 0);
    EXPECT_EQ(run(s()), 1);
}

TEST_F(ScenePathSearchTest, LanesFollowTheSecondaryPermissions) {
    struct Case {
        const char* name;
        // Class bit 0x2 marks a lane node. The trip leaves node0 of the edge, which needs 0x800
        // between ordinary nodes and 0x200 between lane nodes; that is why 0x400 alone and 0x100
        // alone fail. From a lane node to an ordinary one, even all four bits do not help.
        std::uint32_t fromClass, toClass, flags;
        bool found;
    } cases[] = {
        {"primary both ways", 0, 0, 0xC00, true},
        {"primary from node1 only", 0, 0, 0x400, false},
        {"no primary permission", 0, 0, 0x300, false},
        {"lane to lane", 2, 2, 0x300, true},
        {"lane to lane from node1 only", 2, 2, 0x100, false},
        {"lane node may not leave the lanes", 2, 0, 0xF00, false},
    };
    for (const Case& c : cases) {
        makeSearches();
        char text[256];
        std::snprintf(text, sizeof text, "block 0 lanes\nnode 0 0 0 class %u\nnode 3 0 0 class %u\nedge 0 1 flags %u\n",
                      c.fromClass, c.toClass, c.flags);
        load(text);
        // The third argument, 1 here and 0 in the other searches, selects the permissions held in
        // the edge flags.
        s().startFrom(id(0, 0), kAlongX, 1, 1.0f, 0, 0, 0, 0);
        EXPECT_EQ(run(s()) == 4, c.found) << c.name;
    }
}

TEST_F(ScenePathSearchTest, DirectionalCostPrefersTheGivenDirection) {
    load("block 0 d\nnode 0 0 0\nnode 1 0 0\nnode -1 0 0\nnode 0 0 0\nedge 0 1\nedge 0 2\nedge 0 3\n");
    // Starts at a value none of the calls should give, so a call that wrote nothing would fail the
    // first check.
    std::int32_t cost = -1;
    s().directionalCost(id(0, 0), id(0, 1), 0, &cost, kAlongX);
    // Moving along the given direction costs the most and moving against it costs nothing. The
    // three results fit 10000 times c cubed, with c at 1, 0 and 0.5: 10000, 0 and 1250.
    EXPECT_NEAR(cost, 10000, 2);
    s().directionalCost(id(0, 0), id(0, 2), 0, &cost, kAlongX);
    EXPECT_EQ(cost, 0);
    s().directionalCost(id(0, 0), id(0, 3), 0, &cost, kAlongX);  // coincident: c = 0.5
    EXPECT_EQ(cost, 1250);
    s().startFrom(id(0, 0), kAlongX, 0, 0.5f, 0, 0, 0, 1);
    EXPECT_EQ(run(s()), 4);
    // Nodes 1 and 2 both lie beyond the least distance of 0.5, and node 3 at distance 0 does not.
    // The lower cost leaves the open list first, so node 2 is the target.
    EXPECT_EQ(s().target(), id(0, 2));  // against the direction first
}

TEST_F(ScenePathSearchTest, AFullOpenListRefusesPushesAndKeepsTheHeap) {
    // A root with 40 children of 120 far grandchildren each: every child is expanded before
    // any grandchild leaves the list, so more than 4,096 nodes wait at once.
    std::string text = "block 0 wide\nnode 0 0 0\n";
    std::string edges;
    std::uint32_t next = 1;
    for (int a = 0; a < 40; ++a) {
        // Nodes are numbered by their place in the text, so next must advance once for each node
        // line, in the same order. Child a gets index 1 + 121 * a, followed by its 120
        // grandchildren.
        const std::uint32_t child = next++;
        text += "node " + std::to_string(a) + " 1 0\n";
        edges += "edge 0 " + std::to_string(child) + "\n";
        for (int b = 0; b < 120; ++b) {
            text += "node " + std::to_string(a) + " 100 " + std::to_string(b * 0.01) + "\n";
            edges += "edge " + std::to_string(child) + " " + std::to_string(next++) + "\n";
        }
    }
    // 1 + 40 * 121 = 4841, the index of the node line appended last. It has no edges, so the
    // search never reaches its start and keeps filling the list.
    const std::uint32_t lone = next;
    load(text + "node 500 500 500\n" + edges);
    s().startBetween(id(0, lone), id(0, 0), 0, 0, 0, 1);
    // One step expands the root and 40 expand the children. The dearest child scores (39 * 39 + 1)
    // * 1000 = 1,522,000, while the cheapest grandchild scores (1 + 99 * 99) * 1000 = 9,802,000,
    // so no grandchild is expanded yet and 4,800 of them compete for places.
    for (int i = 0; i < 41; ++i) ASSERT_EQ(s().step(1), 3);
    EXPECT_EQ(s().openCount(), SceneIndexPathSearch::kOpenListCapacity);
    // A refused push answers with the capacity itself.
    EXPECT_EQ(s().addToOpen(id(0, 1)), SceneIndexPathSearch::kOpenListCapacity);
    // The list is a binary heap with the least score at entry 0: the parent of entry i is (i - 1)
    // / 2 and may not score higher. Refused pushes must leave this intact.
    for (std::int32_t i = 1; i < s().openCount(); ++i) {
        const std::int32_t parent = (i - 1) / 2;
        ASSERT_LE(s().getDynamicInfo(s().openEntry(parent))->score, s().getDynamicInfo(s().openEntry(i))->score) << i;
    }
    std::int32_t last = -1;
    // Taking everything out must give scores that never fall; equal ones are allowed. The starting
    // value of -1 lies below the first score.
    while (s().openCount() > 0) {
        const std::int32_t score = s().getDynamicInfo(s().takeFromOpen())->score;
        ASSERT_LE(last, score);
        last = score;
    }
}

TEST_F(ScenePathSearchTest, FoundAgreesWithBreadthFirstReachabilityOnRandomGraphs) {
    // The fixed seed makes a failing round repeatable, and the round number is printed with the
    // failure.
    std::mt19937 rng(12345);
    for (int round = 0; round < 60; ++round) {
        makeSearches();
        const int nodes = 2 + int(rng() % 40);
        std::string text = "block 0 random\n";
        std::vector<std::uint32_t> attrs(static_cast<std::size_t>(nodes)), classes(static_cast<std::size_t>(nodes));
        for (int i = 0; i < nodes; ++i) {
            // Zero attributes are made common on purpose, since they pass any masks and would
            // otherwise turn up in only one node of eight.
            attrs[std::size_t(i)] = rng() % 4 == 0 ? 0 : rng() & 7;
            classes[std::size_t(i)] = rng() % 5 == 0 ? 4 : 0;
            text += "node " + std::to_string(rng() % 20) + " 0 " + std::to_string(rng() % 20) + " attr " +
                    std::to_string(attrs[std::size_t(i)]) + " class " + std::to_string(classes[std::size_t(i)]) + "\n";
        }
        struct E {
            int a, b;
            std::uint32_t dirs, flags;
        };
        std::vector<E> edges;
        for (int k = 0; k < nodes * 2; ++k) {
            // The ends are drawn independently, so loops on one node and repeated edges occur, and
            // both sides must cope with them. About one edge in six carries the closed bit 0x2.
            E e{int(rng() % nodes), int(rng() % nodes), std::uint32_t(1 + rng() % 3), rng() % 6 == 0 ? 0xF02u : 0xF00u};
            edges.push_back(e);
            text += "edge " + std::to_string(e.a) + " " + std::to_string(e.b) + " dirs " + std::to_string(e.dirs) +
                    " flags " + std::to_string(e.flags) + "\n";
        }
        load(text);
        const std::uint32_t required = rng() % 3 == 0 ? 0 : rng() & 7;
        const std::uint32_t forbidden = rng() % 3 == 0 ? 0 : rng() & 4;
        const std::int32_t allowance = std::int32_t(rng() % 2);
        const int start = int(rng() % nodes), goal = int(rng() % nodes);
        // The reference's own copy of the node rules, kept apart from the search so that a mistake
        // in one is not shared by the other. A change to the traversal rules has to be made here
        // too.
        auto passes = [&](int node) {
            const std::uint32_t a = attrs[std::size_t(node)];
            if (a != 0 && required != 0 && (a & required) == 0) return false;
            if (a != 0 && forbidden != 0 && (a & forbidden) != 0) return false;
            return std::int32_t(classes[std::size_t(node)] >> 2) <= allowance;
        };
        // Backwards from the goal: o -> n may be travelled when leaving o is allowed.
        std::vector<bool> seen(std::size_t(nodes), false);
        // The goal enters the queue without being tested, just as the search never tests its root.
        std::deque<int> queue{goal};
        seen[std::size_t(goal)] = true;
        while (!queue.empty()) {
            const int n = queue.front();
            queue.pop_front();
            for (const E& e : edges) {
                if (e.flags & 2) continue;
                if (e.a != n && e.b != n) continue;
                // On a loop o equals n, which is already marked as seen, so the edge adds nothing.
                const int o = e.a == n ? e.b : e.a;
                const std::uint32_t need = (o == e.b) ? 1u : 2u;  // leaving o
                if ((e.dirs & need) == 0 || !passes(o) || seen[std::size_t(o)]) continue;
                seen[std::size_t(o)] = true;
                queue.push_back(o);
            }
        }
        s().startBetween(id(0, std::uint32_t(start)), id(0, std::uint32_t(goal)), 0, required, forbidden, allowance);
        const std::int32_t code = run(s());
        // Code 2 counts as reachable too: when start and goal are the same node, the reference has
        // marked it from the outset.
        EXPECT_EQ(code == 4 || code == 2, bool(seen[std::size_t(start)])) << "round " << round;
    }
}

// ---- Requests ----

class PathRequestTest : public PathFixture {
protected:
    // Slots are assigned before they are processed, so a new request that gets a slot is worked on
    // in the same frame.
    void frame() {
        requests_->assignSlots();
        for (int slot = 0; slot < 3; ++slot) requests_->processSlot(slot);
    }
};

TEST_F(PathRequestTest, KeysMustBeSetAndUnique) {
    load(kLine);
    EXPECT_FALSE(requests_->addBetween(0, 1, 0, FixedName{}, 0, 0, 1));
    EXPECT_TRUE(requests_->addBetween(0, 1, 0, key("a"), 0, 0, 1));
    // Between and away requests share one set of keys, so the second "a" is refused although its
    // kind differs. The first stays as it was.
    EXPECT_FALSE(requests_->addAway(0, kAlongX, 0, 1.0f, key("a"), 0, 0, 0, 0, 1));
    EXPECT_EQ(requests_->count(), 1);
    EXPECT_TRUE(requests_->contains(key("a")));
    requests_->remove(key("b"));
    EXPECT_EQ(requests_->count(), 1);
}

TEST_F(PathRequestTest, FourRequestsTakeThreeSlotsAndTheFourthWaitsForARemoval) {
    load(kLine);
    for (const char* k : {"r0", "r1", "r2", "r3"}) ASSERT_TRUE(requests_->addBetween(id(0, 0), id(0, 3), 0, key(k), 0, 0, 1));
    frame();
    for (int f = 0; f < 5; ++f) frame();
    // Free slots go to requests in the order they were added. A finished request keeps its slot,
    // and with it the parent links that chain reads, until it is removed; so r3 is still waiting
    // after six frames.
    for (int i = 0; i < 3; ++i) {
        PathSearchItem* done = requests_->findFinished(key(("r" + std::to_string(i)).c_str()));
        ASSERT_NE(done, nullptr) << i;
        EXPECT_EQ(done->slot, i);
        EXPECT_EQ(done->result, 4);
        EXPECT_EQ(slots_[i]->ownerState(), SceneIndexPathSearch::kOwnerHeld);
        EXPECT_EQ(chain(*slots_[i], id(0, 0)).size(), 4u);
    }
    EXPECT_EQ(requests_->findFinished(key("r3")), nullptr);
    // Removal is what frees the slot. r3 then takes slot 1, the only free one.
    requests_->remove(key("r1"));
    EXPECT_EQ(slots_[1]->ownerState(), SceneIndexPathSearch::kOwnerFree);
    for (int f = 0; f < 3; ++f) frame();
    PathSearchItem* fourth = requests_->findFinished(key("r3"));
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->slot, 1);
    EXPECT_EQ(fourth->result, 4);
}

TEST_F(PathRequestTest, MissingEndsFinishAtOnceWithResultZero) {
    load(kLine);
    ASSERT_TRUE(requests_->addBetween(kNone, id(0, 3), 0, key("a"), 0, 0, 1));
    ASSERT_TRUE(requests_->addAway(kNone, kAlongX, 0, 1.0f, key("b"), 0, 0, 0, 0, 1));
    frame();
    ASSERT_NE(requests_->findFinished(key("a")), nullptr);
    // Result 0 means the search had no start to work from, as distinct from 1, where it ran and
    // failed.
    EXPECT_EQ(requests_->findFinished(key("a"))->result, 0);
    EXPECT_EQ(requests_->findFinished(key("b"))->result, 0);
}

TEST_F(PathRequestTest, AnAwayRequestRetriesOnceAtTheFarthestDistanceLessOne) {
    load(kLine);
    // The request's direction is negated: asking along -x searches along +x.
    const float back[4] = {-1, 0, 0, 0};
    ASSERT_TRUE(requests_->addAway(id(0, 0), back, 0, 10.0f, key("far"), 0, 0, 0, 0, 1));
    for (int f = 0; f < 6; ++f) frame();
    PathSearchItem* done = requests_->findFinished(key("far"));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->retried, 1);
    // The first run asks for 10 and fails with a farthest distance of 3; the retry asks for 3 - 1
    // = 2 and finds node 2. The request itself holds the lowered distance afterwards.
    EXPECT_FLOAT_EQ(done->minDistance, 2.0f);
    EXPECT_EQ(done->result, 4);
    EXPECT_EQ(done->goal, id(0, 2));
    EXPECT_FLOAT_EQ(done->direction[0], 1.0f);
    // keepResultChain 0: parent links now lead from the start to the result.
    EXPECT_EQ(chain(*slots_[0], id(0, 0)), (std::vector<std::uint32_t>{id(0, 0), id(0, 1), id(0, 2)}));
    EXPECT_EQ(slots_[0]->getDynamicInfo(id(0, 0))->parentEdge, id(0, 0));
}

TEST_F(PathRequestTest, KeepResultChainLeavesLinksFromTheResultBack) {
    load(kLine);
    // The last argument but one is keepResultChain. With 1 the links stay as the away search left
    // them, so a reader has to begin at the goal instead of the start.
    ASSERT_TRUE(requests_->addAway(id(0, 0), kAlongX, 0, 2.0f, key("keep"), 0, 0, 0, 1, 1));
    for (int f = 0; f < 3; ++f) frame();
    PathSearchItem* done = requests_->findFinished(key("keep"));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(chain(*slots_[0], done->goal), (std::vector<std::uint32_t>{id(0, 2), id(0, 1), id(0, 0)}));
}

TEST_F(PathRequestTest, AFailedRetryLeavesTheStartAlone) {
    load(kLine);
    ASSERT_TRUE(requests_->addAway(id(0, 4), kAlongX, 0, 2.0f, key("alone"), 0, 0, 0, 0, 1));
    for (int f = 0; f < 4; ++f) frame();
    PathSearchItem* done = requests_->findFinished(key("alone"));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->result, 1);
    EXPECT_EQ(done->retried, 0);  // farthest stayed 0: no retry
    // After a failure the goal is set to the start, so a caller that follows the chain gets a path
    // of one node.
    EXPECT_EQ(done->goal, id(0, 4));
    EXPECT_EQ(chain(*slots_[0], id(0, 4)), std::vector<std::uint32_t>{id(0, 4)});
}

TEST_F(PathRequestTest, ARequestKeptPastTenSecondsWarnsEveryFrame) {
    plat::os::testing::ManualClock clock(50000000);
    load(kLine);
    ASSERT_TRUE(requests_->addBetween(id(0, 0), id(0, 3), 0, key("leaky"), 0, 0, 1));
    frame();
    // Drops what was printed so far, so only warnings from the three later frames are counted.
    capture_.Clear();
    // One microsecond past the ten seconds.
    clock.AdvanceMicroseconds(10000001);
    for (int f = 0; f < 3; ++f) frame();
    const std::string text = printed();
    std::size_t count = 0;
    for (std::size_t at = text.find("[leaky]のPathSearchがリークしている可のう性があります。index(Slot)[0]");
         at != std::string::npos; at = text.find("[leaky]のPathSearch", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
}

TEST_F(PathRequestTest, MasksShapeTheRequiredAttributes) {
    load(kLine);
    requests_->addExcludedBits(0x3);
    ASSERT_TRUE(requests_->addBetween(0, 1, 0, key("b"), 0, 0, 1));
    ASSERT_TRUE(requests_->addAway(0, kAlongX, 0, 1.0f, key("a"), 0, 0, 0, 0, 1));
    for (int f = 0; f < 3; ++f) frame();
    // Excluded bits are cleared from the mask of a between request: 0x7FFFFFF without 0x3 is
    // 0x7FFFFFC. The away request keeps its full mask.
    EXPECT_EQ(requests_->findFinished(key("b"))->requiredAttributes, 0x7FFFFFCu);
    EXPECT_EQ(requests_->findFinished(key("a"))->requiredAttributes, 0xFFFFFFFu);
    // Static storage lets the lambda read the flag without a capture.
    static bool riding = false;
    PathSearchRequestList::setRidingQuery([]() { return riding; });
    EXPECT_EQ(requests_->effectiveRequiredAttributes(), 0u);
    riding = true;
    EXPECT_EQ(requests_->effectiveRequiredAttributes(), 0x7FFFFFFu);
    requests_->addRiderBits(0x10);
    // Once rider bits are set, riding no longer gives the wide mask but 0x1000000 together with
    // those bits; without riding, the rider bits stand alone.
    EXPECT_EQ(requests_->effectiveRequiredAttributes(), 0x1000010u);
    riding = false;
    EXPECT_EQ(requests_->effectiveRequiredAttributes(), 0x10u);
    // The query belongs to the class and not to this list, so it would outlast the test if it were
    // not taken back.
    PathSearchRequestList::setRidingQuery(nullptr);
}

TEST_F(PathRequestTest, SlotThreadsRunAgainstRequestersAndRegistration) {
    load(kLine);
    std::atomic<bool> stop{false};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    std::vector<std::thread> threads;
    for (int slot = 0; slot < 3; ++slot)
        threads.emplace_back([&, slot]() {
            while (!stop.load()) requests_->processSlot(slot);
        });
    threads.emplace_back([&]() {
        int n = 0;
        while (!stop.load()) {
            // Only 16 keys are used, so many adds meet a key still in the list and are refused;
            // the refusal path runs under load as well.
            const std::string k = "k" + std::to_string(n++ % 16);
            requests_->addBetween(id(0, 0), id(0, 3), 0, key(k.c_str()), 0, 0, 1);
            requests_->findFinished(key(k.c_str()));
            // n has already moved on, so n = 3 removes k5 just after k2 was added. Multiples of 3
            // times 7 run through all 16 keys, so none stays in the list for good.
            if (n % 3 == 0) requests_->remove(key(("k" + std::to_string((n * 7) % 16)).c_str()));
            requests_->assignSlots();
        }
    });
    threads.emplace_back([&]() {
        fixtures::Bytes copy = resource_;
        while (!stop.load()) {
            slots_[0]->setEdgeEnabled(id(0, 1), false);
            slots_[0]->setEdgeEnabled(id(0, 1), true);
            slots_[0]->registerBlock(0, nullptr);
            std::uint32_t words[7];
            // Seven little-endian words, read from bytes 20 to 47 of the resource.
            for (int w = 0; w < 7; ++w) words[w] = le32At(copy, 20 + 4 * w);
            auto* info = new AttributeInfoToNodeId(copy.data(), words, 1, 7);
            info->pathSize = std::uint32_t(copy.size());
            if (slots_[0]->registerBlock(0, info)) {
                // The block is taken out before its info is deleted, because the slot threads may
                // be searching at that moment.
                slots_[0]->registerBlock(0, nullptr);
                delete info;
            }
        }
        // Puts the fixture's own block back, since the loop leaves block 0 unregistered.
        slots_[0]->registerBlock(0, owned_.front());
    });
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.store(true);
    for (std::thread& t : threads) t.join();
    // All threads are joined first, so nothing can add a request or assign a slot between clearing
    // and the checks.
    requests_->clearAll();
    EXPECT_EQ(requests_->count(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(slots_[i]->ownerState(), SceneIndexPathSearch::kOwnerFree);
}

}  // namespace
}  // namespace vireo::scene::test
