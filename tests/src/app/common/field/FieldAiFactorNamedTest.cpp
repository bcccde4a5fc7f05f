// The AI factor pool's named factors: the AI points of three families as the destination
// search takes them, the interest points and the NPCs' own factors, which no search finds.
#include <app/common/field/ai/FieldAiFactorManager.h>
#include <gtest/gtest.h>

#include <memory>

namespace vireo::field::ai {
namespace {

using Family = FieldAiFactorManager::PointFamily;

Matrix44 namedFactorMatrix(float x, float z) {
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(x, 0.0f, z, 1.0f);
    return m;
}

// One point of each family 15 away from the searcher, and one 25 away: each search takes its
// own family within its radius and outside its least distance.
TEST(FieldAiFactorNamedTest, EachSearchModeTakesItsOwnFamilyOfPoints) {
    const struct {
        Family family;
        float distance;
        std::int32_t mode;
        bool found, held;
    } cases[] = {
        {Family::kFree, 15.0f, 0, true, true},      {Family::kFree, 15.0f, 1, true, true},
        {Family::kFree, 15.0f, 2, false, false},    {Family::kFree, 15.0f, 4, false, false},
        {Family::kStanding, 15.0f, 2, true, false}, {Family::kStanding, 11.0f, 2, false, false},
        {Family::kStanding, 15.0f, 0, false, false}, {Family::kStanding, 15.0f, 4, false, false},
        {Family::kIdle, 25.0f, 4, true, true},      {Family::kIdle, 15.0f, 4, false, false},
        {Family::kIdle, 25.0f, 0, false, false},    {Family::kFree, 31.0f, 0, false, false},
    };
    for (const auto& c : cases) {
        auto pool = std::make_unique<FieldAiFactorManager>();
        const FixedName name = FixedName::fromText("ms_07");
        ASSERT_NE(0u, pool->addPoint(name, namedFactorMatrix(c.distance, 0.0f), c.family));
        FixedName found{};
        Matrix44 at;
        const bool got = pool->findDestinationPoint(Vector(0.0f, 0.0f, 0.0f, 1.0f), 30.0f, c.mode, &found, &at);
        EXPECT_EQ(c.found, got) << int(c.family) << " mode " << c.mode << " at " << c.distance;
        if (!got) {
            EXPECT_TRUE(found.isEmpty());
            continue;
        }
        EXPECT_EQ(name, found);
        EXPECT_FLOAT_EQ(c.distance, at[3].x);
        // A held point is no later search's; a standing one stays everyone's.
        FixedName second{};
        EXPECT_EQ(!c.held, pool->findDestinationPoint(Vector(0.0f, 0.0f, 0.0f, 1.0f), 30.0f, c.mode, &second, &at));
        EXPECT_TRUE(pool->releasePoint(name));
        EXPECT_TRUE(pool->findDestinationPoint(Vector(0.0f, 0.0f, 0.0f, 1.0f), 30.0f, c.mode, &second, &at));
    }
}

TEST(FieldAiFactorNamedTest, APointIsClaimedOnceAndANameRegisteredOnce) {
    auto pool = std::make_unique<FieldAiFactorManager>();
    const FixedName name = FixedName::fromText("mp_00");
    ASSERT_NE(0u, pool->addPoint(name, namedFactorMatrix(1.0f, 1.0f), Family::kFree));
    EXPECT_EQ(0u, pool->addPoint(name, namedFactorMatrix(2.0f, 2.0f), Family::kIdle));
    EXPECT_EQ(0u, pool->addInterestPoint(name, nullptr, nullptr, namedFactorMatrix(0.0f, 0.0f)));
    EXPECT_EQ(0u, pool->addPoint(FixedName{}, namedFactorMatrix(0.0f, 0.0f), Family::kFree));
    EXPECT_TRUE(pool->pointExists(name));
    EXPECT_TRUE(pool->claimPoint(name, 17, true));
    EXPECT_FALSE(pool->claimPoint(name, 18, false));
    EXPECT_EQ(17, pool->findByKey(name)->bound);
    EXPECT_NE(0u, pool->findByKey(name)->flags & FieldAiFactor::kFlagBindExtra);
    EXPECT_TRUE(pool->releasePoint(name));
    EXPECT_EQ(0u, pool->findByKey(name)->flags & FieldAiFactor::kFlagBindExtra);
    EXPECT_TRUE(pool->claimPoint(name, 18, false));
    const FixedName missing = FixedName::fromText("mp_09");
    EXPECT_FALSE(pool->claimPoint(missing, 1, false));
    EXPECT_FALSE(pool->releasePoint(missing));
    EXPECT_FALSE(pool->occupyPoint(missing, 1, true));
    EXPECT_FALSE(pool->pointExists(missing));
}

// A factor the scripts or the player made (the player's own stands where she stands) is no AI
// point: the destination search passes it, the scripts' near search takes it.
TEST(FieldAiFactorNamedTest, TheDestinationSearchTakesOnlyTheNamedPoints) {
    auto pool = std::make_unique<FieldAiFactorManager>();
    const std::uint32_t player =
        pool->createFactor(0, &pool->playerGenerator, namedFactorMatrix(0.0f, 6.0f), 10.0f, -1, 255, 0, -1, 0);
    ASSERT_NE(0u, player);
    FixedName found{};
    Matrix44 at;
    EXPECT_FALSE(pool->findDestinationPoint(Vector(0.0f, 0.0f, 6.0f, 1.0f), 30.0f, 0, &found, &at));
    EXPECT_EQ(FieldAiFactor::kFree, pool->getFactor(player)->bound);
    ASSERT_NE(0u, pool->addPoint(FixedName::fromText("mp_00"), namedFactorMatrix(-11.0f, -6.0f), Family::kFree));
    ASSERT_TRUE(pool->findDestinationPoint(Vector(0.0f, 0.0f, 6.0f, 1.0f), 30.0f, 0, &found, &at));
    EXPECT_STREQ("mp_00", found.c_str());
    ASSERT_TRUE(pool->findDestinationPoint(Vector(0.0f, 0.0f, 6.0f, 1.0f), 30.0f, 0, &found, &at, true));
    EXPECT_EQ(pool->getFactor(player)->key, found);
}

// Interest points and NPC factors are found by name or object, never as a destination, and an
// interest point is removed by its name only; the map's points go together.
TEST(FieldAiFactorNamedTest, InterestPointsAndNpcFactorsAreNoDestination) {
    auto pool = std::make_unique<FieldAiFactorManager>();
    const std::uint8_t row[8] = {};
    const int owner = 0, factor = 0;
    const FixedName look = FixedName::fromText("look_demo"), npc = FixedName::fromText("en_npc_1008");
    ASSERT_NE(0u, pool->addMapInterestPoint(look, row, namedFactorMatrix(1.0f, 0.0f)));
    EXPECT_EQ(0u, pool->addMapInterestPoint(look, row, namedFactorMatrix(1.0f, 0.0f)));
    ASSERT_NE(0u, pool->addInterestPoint(npc, row, &owner, namedFactorMatrix(2.0f, 0.0f)));
    const std::uint32_t id = pool->addFactor(&owner, &factor, namedFactorMatrix(3.0f, 0.0f), 100.0f, -1, 10, 0.0f);
    ASSERT_NE(0u, id);
    EXPECT_EQ(&owner, pool->findByKey(npc)->owner);
    EXPECT_EQ(row, pool->findByKey(look)->record);
    EXPECT_EQ(id, pool->findByObject(&factor)->id);
    EXPECT_EQ(nullptr, pool->findByObject(nullptr));
    for (std::int32_t mode : {0, 1, 2, 4}) {
        FixedName found{};
        Matrix44 at;
        EXPECT_FALSE(pool->findDestinationPoint(Vector(0.0f, 0.0f, 0.0f, 1.0f), 100.0f, mode, &found, &at)) << mode;
    }
    EXPECT_FALSE(pool->pointExists(look));
    EXPECT_FALSE(pool->claimPoint(look, 1, false));

    ASSERT_NE(0u, pool->addPoint(FixedName::fromText("mp_00"), namedFactorMatrix(0.0f, 5.0f), Family::kFree));
    EXPECT_FALSE(pool->removeInterestPoint(FixedName::fromText("mp_00")));  // a point, not an interest
    EXPECT_TRUE(pool->removeInterestPoint(npc));
    EXPECT_FALSE(pool->removeInterestPoint(npc));
    EXPECT_EQ(nullptr, pool->findByKey(npc));
    EXPECT_EQ(1, pool->removePoints());
    EXPECT_EQ(2, pool->activeCount());  // the map's interest and the NPC factor stay
    EXPECT_TRUE(pool->releaseFactor(id));
    EXPECT_TRUE(pool->removeInterestPoint(look));
    EXPECT_EQ(0, pool->activeCount());
}

}  // namespace
}  // namespace vireo::field::ai
