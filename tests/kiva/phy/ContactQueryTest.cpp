/*
 * Checks a rigid body's contact query from the pair filters down to the list the caller receives.
 * The fixture stands one querying box at the origin, lets each test place other boxes around it,
 * and swaps in a scripted narrow phase, so a test can count the pairs that passed the filters and
 * knows the contacts in advance. Bodies have to be placed before the poses and trees are rebuilt,
 * because the query works from those. Later tests return to the default narrow phase to check
 * geometry, offsets and two queries running at once.
 */
#include "PhyTestSupport.h"

#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>
#include <Kiva/Engine/Kinet/RigidDynamics/NarrowPhase.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace phytest {
namespace {

// A narrow phase that reports `perPair` contacts for every pair it is given, alternating
// which side is first, and records the pairs.
struct FakeDetector {
    // Detect is static and has no object to write to, so the record lives in a function-local
    // static. It outlasts each test, which is why SetUp clears it.
    static std::vector<std::pair<std::int32_t, std::int32_t>>& Pairs() {
        static std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
        return pairs;
    }
    static int& PerPair() {
        static int n = 1;
        return n;
    }
    // Ignores the poses and the filter, so a pair missing from the record was dropped before the
    // narrow phase was called. The loop stops at capacity because out has no room beyond it.
    static std::int32_t Detect(const RD::ShapeData& query, std::int32_t qi, const RD::ShapePose&,
                               const RD::ShapeData& other, std::int32_t oi, const RD::ShapePose&,
                               const RD::AttributeFilter*, RD::ContactPoint* out, std::int32_t capacity) {
        Pairs().emplace_back(qi, oi);
        std::int32_t n = 0;
        for (; n < PerPair() && n < capacity; ++n) {
            RD::ContactPoint& c = out[n];
            c = RD::ContactPoint{};
            const bool queryFirst = n % 2 == 0;
            c.point = Vector(float(n), 0, 0, 1);
            c.normal = Vector(0, 1, 0, 0);
            c.depth = 0.5f;
            c.ownerA = std::int32_t(queryFirst ? query.owner : other.owner);
            c.ownerB = std::int32_t(queryFirst ? other.owner : query.owner);
            c.shapeA = queryFirst ? qi : oi;
            c.shapeB = queryFirst ? oi : qi;
            // The other shape's side carries 9 or 7 and the querying side 0, so an entry that took
            // over the other side's feature would show a nonzero value.
            c.featureA = queryFirst ? 0 : 7;
            c.featureB = queryFirst ? 9 : 0;
        }
        return n;
    }
};

class ContactQueryTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        FakeDetector::Pairs().clear();
        FakeDetector::PerPair() = 1;
        RD::testing::SetNarrowPhase(&FakeDetector::Detect);
        self = world->CreateRigidBody();
        selfShape = self->AddBoxShape(Vector(1, 1, 1, 0));
    }
    void TearDown() override {
        // The hook is not part of this fixture's world, so it is put back to the default here for
        // whatever test runs next. The bodies go before the base TearDown, as they were created
        // from its world.
        RD::testing::SetNarrowPhase(nullptr);
        for (RD::RigidBody* b : others) delete b;
        delete self;
        WorldTest::TearDown();
    }
    // The box extents count from the centre, so two of these boxes overlap along an axis while
    // their centres are less than 2 apart.
    RD::Shape* Other(const Vector& at, std::uint8_t group = 0) {
        others.push_back(world->CreateRigidBody());
        others.back()->SetPosition(at);
        RD::Shape* s = others.back()->AddBoxShape(Vector(1, 1, 1, 0));
        s->SetCollisionGroup(group);
        return s;
    }
    // Order matters: shape poses are derived from the body records, so the body matrices come
    // first and the trees last. Call it after placing bodies and before querying.
    void Rebuild() {
        auto& c = Core();
        RD::Detail::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
        RD::Detail::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(),
                                     std::int32_t(c.ShapePool().FlagCount()), c.BodyPool().Records());
        c.BuildTrees();
    }
    RD::RigidBody* self = nullptr;
    RD::Shape* selfShape = nullptr;
    std::vector<RD::RigidBody*> others;
};

TEST_F(ContactQueryTest, CandidatesPassTheFiltersAndContactsTurnToTheQueryingSide) {
    RD::Shape* near = Other(Vector(1, 0, 0, 1));
    RD::Shape* far = Other(Vector(50, 0, 0, 1));
    RD::Shape* grouped = Other(Vector(0, 1, 0, 1), 4);
    RD::Shape* overlapOnly = Other(Vector(0, -1, 0, 1));
    overlapOnly->SetOverlapOnly(true);
    RD::Shape* asleep = Other(Vector(-1, 0, 0, 1));
    RD::Shape* sameData = Other(Vector(0, 0, 1, 1));
    RD::Shape* attributed = Other(Vector(0, 0, -1, 1));
    attributed->GetShapeData()->attribute = 0x0F;
    int tag = 0;
    self->SetUserData(&tag);
    sameData->GetShapeData()->userData = &tag;
    Rebuild();
    asleep->GetBody()->SetActive(false);  // after the build: the query reads the shape's flags
    (void)far;

    const RD::AttributeFilter filter{0x0F, 0x00, 0};  // rejects attribute 0x0F
    RD::ContactListRef list;
    // The mask has bit 4 cleared, which drops the shape in group 4, and the filter drops the one
    // with attribute 0x0F.
    self->QueryContacts(&list, Vector(0, 0, 0, 0), ~(1u << 4), &filter);
    ASSERT_EQ(FakeDetector::Pairs().size(), 1u);
    EXPECT_EQ(FakeDetector::Pairs()[0].second, near->GetRecordIndex());
    ASSERT_EQ(list.Count(), 1);
    const RD::ContactEntry& e = list.Entry(0);
    EXPECT_EQ(e.shape, near);
    EXPECT_FLOAT_EQ(e.normal.y, -1.0f);  // the querying body was first: the normal turns
    EXPECT_FLOAT_EQ(e.depth, 0.5f);
    EXPECT_EQ(e.feature, 0);  // not a mesh
    (void)grouped;

    // Without the filter and with every group: the others join; the second contact of a pair
    // has the querying body second, so its depth turns instead.
    FakeDetector::PerPair() = 2;
    FakeDetector::Pairs().clear();
    RD::ContactListRef all;
    self->QueryContacts(&all, Vector(0, 0, 0, 0), ~0u, nullptr);
    // The shapes that are far, overlap-only, inactive or share the body's user data stay out,
    // since neither the mask nor the filter was holding them back. Three pairs with two contacts
    // each give six entries.
    EXPECT_EQ(FakeDetector::Pairs().size(), 3u);  // near, grouped, attributed
    ASSERT_EQ(all.Count(), 6);
    EXPECT_FLOAT_EQ(all.Entry(1).depth, -0.5f);
    EXPECT_FLOAT_EQ(all.Entry(1).normal.y, 1.0f);
}

TEST_F(ContactQueryTest, TheOffsetMovesTheQueryAndListsGrowByWholeChunks) {
    Other(Vector(30, 0, 0, 1));
    Rebuild();
    RD::ContactListRef list;
    self->QueryContacts(&list, Vector(0, 0, 0, 0), ~0u, nullptr);
    EXPECT_EQ(list.Get(), nullptr);  // nothing near: no list taken
    FakeDetector::PerPair() = 70;
    // The offset carries the box from 0 to 29, one unit from the box at 30, so the two now
    // overlap.
    self->QueryContacts(&list, Vector(29, 0, 0, 0), ~0u, nullptr);
    ASSERT_EQ(list.Count(), 70);
    // 70 entries need two chunks and 140 need three, so these expectations hold only while a chunk
    // takes between 47 and 69 entries.
    EXPECT_EQ(list.Get()->chunkCount, 2);
    EXPECT_FLOAT_EQ(list.Entry(69).point.x, 69.0f);
    self->QueryContacts(&list, Vector(29, 0, 0, 0), ~0u, nullptr);  // appended
    EXPECT_EQ(list.Count(), 140);
    EXPECT_EQ(list.Get()->chunkCount, 3);
    // The second batch starts at index 70, so entry 139 is its contact 69.
    EXPECT_FLOAT_EQ(list.Entry(139).point.x, 69.0f);
    EXPECT_EQ(Core().TakenScratchCount(), 0);
    list.Reset();
    // Resetting the reference has to hand all three chunks back to the pool.
    EXPECT_EQ(Core().ChunkPool().FreeChunkCount(), 32u);
}

TEST_F(ContactQueryTest, TheDefaultNarrowPhaseFindsBoxContacts) {
    RD::testing::SetNarrowPhase(nullptr);
    // The faces lie at x = 1 and x = 1.9 - 1 = 0.9, which gives the depth of 0.1 expected below.
    Other(Vector(1.9f, 0, 0, 1));
    Rebuild();
    RD::ContactListRef list;
    self->QueryContacts(&list, Vector(0, 0, 0, 0), ~0u, nullptr);
    ASSERT_EQ(list.Count(), 4) << "a face of four points";
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(list.Entry(i).normal.x, -1.0f, 1e-5f) << "towards the asking box";
        EXPECT_NEAR(list.Entry(i).depth, 0.1f, 1e-5f);
    }
    list.Reset();
}

// A query's offset moves only the query: the world's pose of the querying shape stays where its
// body is, so that another body's query (on another thread, or later) meets it there.
TEST_F(ContactQueryTest, AnOffsetQueryLeavesTheWorldsPoseWhereTheBodyIs) {
    RD::testing::SetNarrowPhase(nullptr);
    RD::Shape* near = Other(Vector(1.5f, 0, 0, 1));
    Rebuild();
    const RD::ShapePose* poses = Core().WorkPool().Records();
    // Copied by value, because poses points at the live records and would show a moved pose in
    // both readings.
    const Vector before = poses[selfShape->GetRecordIndex()].matrix[3];
    RD::ContactListRef moved;
    self->QueryContacts(&moved, Vector(29, 0, 0, 0), ~0u, nullptr);
    EXPECT_EQ(moved.Count(), 0);
    const Vector after = poses[selfShape->GetRecordIndex()].matrix[3];
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.z, before.z);
    RD::ContactListRef touching;
    near->GetBody()->QueryContacts(&touching, Vector(0, 0, 0, 0), ~0u, nullptr);
    ASSERT_GT(touching.Count(), 0);
    EXPECT_EQ(touching.Entry(0).shape, selfShape);
}

// Two bodies query at once from two threads, each with offsets, as characters' moves do on the
// task threads: each always finds the other where it stands. Bounded by rounds and by time.
TEST_F(ContactQueryTest, QueriesOfTwoBodiesRunAtOnceFromTwoThreads) {
    // The fake appends to a static vector without a lock, so it cannot serve two threads.
    RD::testing::SetNarrowPhase(nullptr);
    RD::Shape* near = Other(Vector(1.5f, 0, 0, 1));
    Rebuild();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::atomic<int> misses{0};
    std::atomic<int> ready{0};
    auto run = [&](RD::RigidBody* body, RD::Shape* expected, float away) {
        // Each thread waits here for the other, so that the rounds overlap instead of running one
        // after the other.
        ++ready;
        while (ready.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        for (int round = 0; round < 2000 && std::chrono::steady_clock::now() < until; ++round) {
            RD::ContactListRef far;
            body->QueryContacts(&far, Vector(away, 0, 0, 0), ~0u, nullptr);
            RD::ContactListRef here;
            body->QueryContacts(&here, Vector(0, 0, 0, 0), ~0u, nullptr);
            // A round misses if the moved query touches something, or if the unmoved one fails to
            // find the other body's shape first.
            if (far.Count() != 0 || here.Count() == 0 || here.Entry(0).shape != expected) ++misses;
        }
    };
    // The offsets point away from each other: one box goes from 1.5 to 41.5, the other from 0 to
    // -40, so each ends 41.5 from where its partner stands.
    std::thread other(run, near->GetBody(), selfShape, 40.0f);
    run(self, near, -40.0f);
    other.join();
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(Core().TakenScratchCount(), 0);
}

}  // namespace
}  // namespace phytest
