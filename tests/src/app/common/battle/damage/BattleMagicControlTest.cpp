// The program registry and the direction helpers the programs share.
#include <app/common/battle/damage/BattleMagicControl.h>
#include <app/common/battle/damage/BattleMagicControlBullet.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <gtest/gtest.h>

#include <cmath>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::name;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
// Radians in one degree, so that the tables below can be written in degrees: 90 * kDegree is about
// 1.5708.
constexpr float kDegree = 3.14159265f / 180.0f;

// Records what the shared start hands on. lastStep begins at -1 so that a step of 0 can be told
// from no call, and update returns its running count: the first call returns 1, so a start that
// returns 0 is not passing update's result through.
struct Counting : BattleMagicControlBase<Counting> {
    std::int32_t update(BattleDamageSourceControl*, std::int32_t, std::int32_t step) override {
        lastStep = step;
        return ++updates;
    }
    std::int32_t updates = 0;
    std::int32_t lastStep = -1;
};
IBattleMagicControl* makeCounting() { return new Counting(); }
// Takes both roles of a bad factory: as a second registration it must not replace makeCounting,
// and under its own name it makes creation yield null.
IBattleMagicControl* makeNothing() { return nullptr; }

// The registry exists only while a battle does, so the sheets are set up first, then the battle,
// and TearDown undoes them in reverse.
class RegistryTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        battle_ = createBattleMain();
    }
    void TearDown() override {
        destroyBattleMain();
        DbSheetTest::TearDown();
    }
    BattleMain* battle_ = nullptr;
};

TEST_F(RegistryTest, NamesCompareByteForByteAndRegisterOnce) {
    BattleMagicProgramRegistry* registry = programRegistry();
    ASSERT_NE(registry, nullptr);
    // The battle has already registered its own programs, so counts are compared with this one and
    // not with 0.
    const std::int32_t before = registry->count();
    EXPECT_TRUE(registry->registerProgram(name("Counting"), &makeCounting));
    EXPECT_FALSE(registry->registerProgram(name("Counting"), &makeNothing));
    EXPECT_TRUE(registry->registerProgram(name("Nothing"), &makeNothing));
    createProgramRegistry();  // a second creation keeps the registry
    EXPECT_EQ(programRegistry(), registry);
    // Of the three registrations two were taken, and the repeated createProgramRegistry added
    // nothing.
    EXPECT_EQ(registry->count(), before + 2);
    IBattleMagicControl* p = createProgram(name("Counting"));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<Counting*>(p), nullptr);
    EXPECT_EQ(p->affectedByDurask, 0);
    for (std::int32_t v : p->params) EXPECT_EQ(v, 0);
    // The shared start runs one update with step 0.
    EXPECT_EQ(p->start(nullptr, 5), 0);
    EXPECT_EQ(static_cast<Counting*>(p)->updates, 1);
    EXPECT_EQ(static_cast<Counting*>(p)->lastStep, 0);
    // The caller owns what createProgram returns, so each program made here is deleted by hand.
    delete p;
    EXPECT_EQ(createProgram(name("counting")), nullptr);
    // A known name whose factory gives null looks the same to the caller as an unknown name.
    EXPECT_EQ(createProgram(name("Nothing")), nullptr);
    IBattleMagicControl* bullet = createProgram(name("Bullet"));
    EXPECT_NE(dynamic_cast<BattleMagicControlBullet*>(bullet), nullptr);
    delete bullet;
    EXPECT_EQ(createProgram(name("bullet")), nullptr);
}

TEST_F(RegistryTest, TheRegistryGoesWithTheBattle) {
    programRegistry()->registerProgram(name("Counting"), &makeCounting);
    // Ends the battle early; a new one is made below, so TearDown again has one to destroy.
    destroyBattleMain();
    EXPECT_EQ(programRegistry(), nullptr);
    EXPECT_EQ(createProgram(name("Counting")), nullptr);
    battle_ = createBattleMain();
    // The programs alone: the test's registration went with the old registry.
    EXPECT_EQ(programRegistry()->count(), 17);
    EXPECT_EQ(createProgram(name("Counting")), nullptr);
}

TEST_F(RegistryTest, TheParameterBlockComesFromTheRow) {
    db::test::addSheet("r_damagesrc", {{"prog", {{"i16ProgramArg0", "-5"}, {"i16ProgramArg7", "300"},
                                                 {"i16ScriptArg0", "12"}, {"i16ScriptArg7", "-32768"}}}});
    db::lookUpResidentDatasheets();
    const db::BattleDamageSourceInfo row(name("prog"));
    std::int32_t block[16];
    // 99 occurs nowhere in the expected block, so a slot that reads 0 afterwards was really
    // written.
    for (std::int32_t& v : block) v = 99;
    loadProgramParameters(block, row, name("prog"));
    // The eight ProgramArg columns fill slots 0 to 7 and the eight ScriptArg columns 8 to 15, so
    // ScriptArg0 lands in slot 8. Columns the row leaves out read 0, and -32768, the least 16-bit
    // value, keeps its sign when widened.
    const std::int32_t expected[16] = {-5, 0, 0, 0, 0, 0, 0, 300, 12, 0, 0, 0, 0, 0, 0, -32768};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], expected[i]) << i;
    // A row that was never looked up clears the whole block; it still holds the values from above,
    // so old parameters cannot leak through.
    const db::BattleDamageSourceInfo none;
    loadProgramParameters(block, none, FixedName{});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0) << i;
}

TEST_F(RegistryTest, TheMagicSpeedScaleSparesSourcesBetweenFriends) {
    const auto make = [&](std::int32_t group) {
        const std::int32_t h = battle_->createBattleChara();
        BattleMain::getBattleObject(h)->asBattleChara()->setGroup(group);
        return h;
    };
    // Groups 0, 2 and 3 count as one side and group 1 as the other, as the cases below show.
    const std::int32_t player = make(0), ally = make(3), guest = make(2), enemy = make(1);
    EXPECT_EQ(battle_->getMagicSpeedScale(enemy, player), 1.0f);
    battle_->timeScale = 0.5f;
    struct Case {
        std::int32_t target, owner;
        float scale;
    } cases[] = {{ally, player, 1.0f}, {guest, ally, 1.0f}, {enemy, player, 0.5f}, {player, enemy, 0.5f},
                 {-1, player, 0.5f}, {player, -1, 0.5f}};
    for (const Case& c : cases) EXPECT_EQ(battle_->getMagicSpeedScale(c.target, c.owner), c.scale) << c.target;
}

TEST(ProgramGeometryTest, YawPitchAndTheRotationTowardADirection) {
    struct Case {
        Vector d;
        float yawDegrees, pitchDegrees;
    } cases[] = {
        {Vector(0, 0, 1, 0), 0.0f, 0.0f},
        {Vector(0, 0, -1, 0), 180.0f, 0.0f},
        {Vector(0, 1, 0, 0), 0.0f, 90.0f},
        {Vector(0, -1, 0, 0), 0.0f, -90.0f},
        {Vector(1, 1, 0, 0), -90.0f, 45.0f},
        // x + z is 0 but the direction is far from vertical.
        {Vector(1, 0.1f, -1, 0), -135.0f, 4.04f},
    };
    for (const Case& c : cases) {
        // Yaw is compared by size alone, since straight back may come out as +180 or -180; the
        // rotated forward below settles the side.
        EXPECT_NEAR(std::fabs(yawOf(c.d)), std::fabs(c.yawDegrees) * kDegree, 0.01f) << c.d.x << " " << c.d.z;
        EXPECT_NEAR(pitchOf(c.d), c.pitchDegrees * kDegree, 0.01f) << c.d.x << " " << c.d.y << " " << c.d.z;
        Matrix44 m;
        rotationTowards(m, c.d);
        Vector forward;
        m.transformDirection(forward, Vector(0, 0, 1, 0));
        // The directions are not all of unit length: (1, 1, 0) is about 1.414 long, so the
        // expected forward is (0.707, 0.707, 0).
        const float len = std::sqrt(c.d.x * c.d.x + c.d.y * c.d.y + c.d.z * c.d.z);
        EXPECT_NEAR(forward.x, c.d.x / len, 1e-3f);
        EXPECT_NEAR(forward.y, c.d.y / len, 1e-3f);
        EXPECT_NEAR(forward.z, c.d.z / len, 1e-3f);
    }
}

}  // namespace
}  // namespace vireo::battle::test
