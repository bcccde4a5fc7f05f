// The debug status block of a battle character: its lines as written, the target angle that
// rounding cannot turn into NaN, and the colours; the numbered debug commands on a character.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugOptions.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

// Checks the text, colours and line segments that the debug display derives from a battle
// character, and what the numbered debug commands do to one. The status tests mostly call the
// formatting and geometry functions directly, then compare the drawn texts with that output
// through a scene that answers projection itself. The command tests start from characters of known
// HP, issue a number, and check the state left behind, often with the returned value. Status rows
// must be in their sheet before commands that look them up by name.
class DebugStatusTest : public DamageSourceTest {
protected:
    // The formatter fills fixed-length rows and returns how many it used; just those are copied
    // into strings, since the buffer ends with this call.
    std::vector<std::string> lines(const BattleChara& c) {
        char text[24][BattleChara::kDebugLineLength];
        const std::int32_t n = c.formatDebugStatus(text, 24);
        return std::vector<std::string>(text, text + n);
    }
    // Compares whole lines, so a change in padding or a trailing character fails, while the order
    // of the lines does not matter.
    static bool has(const std::vector<std::string>& all, const std::string& line) {
        for (const std::string& l : all)
            if (l == line) return true;
        return false;
    }
};

TEST_F(DebugStatusTest, LinesAsWritten) {
    BattleChara* c = get(chara(0));
    // The name is written straight to the field because the block merely prints it; no spec row
    // has to exist.
    c->currentSpecName = name("wolf");
    c->maxQvt = 300;
    c->qvt = 250;
    std::vector<std::string> all = lines(*c);
    ASSERT_GE(all.size(), 8u);
    char first[64];
    // The expected text is built from the low 16 bits of the character's own handles, so the test
    // does not depend on which scene object it was given.
    std::snprintf(first, sizeof first, "BH:%2d/OH:%2d/BtChSpec:wolf", int(c->getHandle() & 0xffff),
                  int(c->sceneObjectHandle & 0xffff));
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[0].substr(0, 4), "BH: ");  // the first slot, padded to two places
    // The gauge prints in whole hundreds: 250 shows as 2 and 300 as 3, the remaining 50 dropped.
    EXPECT_EQ(all[1], "HP:1000/1000 QVT:  2/3 (1000.00/1000)");
    EXPECT_TRUE(has(all, "AtTg:-1(Dist:--/DistH:--/Angl:--)"));
    EXPECT_TRUE(has(all, "LastAblity:---- CamAlpha:1.000000"));
    EXPECT_TRUE(has(all, "BattleState:IDLE"));
    EXPECT_TRUE(has(all, "AiState:NONE"));
    EXPECT_TRUE(has(all, "AttackedTargetCount:0"));
    c->lastAbilityName = name("bite");
    c->ai.work.state = 2;
    all = lines(*c);
    EXPECT_TRUE(has(all, "LastAbility:<bite> CamAlpha:1.000000"));
    EXPECT_TRUE(has(all, "AiState:ON_ACTION"));
}

TEST_F(DebugStatusTest, TargetExactlyAheadIsZeroDegreesNeverNaN) {
    struct Case {
        const char* what;
        // The second vector is the offset to the target, not its position. Neither needs unit
        // length, so the angle must come from the normalised dot product: 1 gives 0 degrees, 0
        // gives 90 and -1 gives 180. A zero offset has no direction and would divide by zero; it
        // is expected to read 0.
        Vector facing, to;
        std::int32_t degrees;
    };
    // A vector against itself whose dot product over the squared length rounds to 1.0000001.
    const Case cases[] = {
        {"ahead", Vector(0, 0, 1, 0), Vector(0, 0, 5, 0), 0},
        {"ahead, rounded past 1", Vector(0.003f, 0.00111f, 0.0039f, 0), Vector(0.003f, 0.00111f, 0.0039f, 0), 0},
        {"behind", Vector(0, 0, 1, 0), Vector(0, 0, -2, 0), 180},
        {"beside", Vector(0, 0, 1, 0), Vector(3, 0, 0, 0), 90},
        {"on the character", Vector(0, 0, 1, 0), Vector(0, 0, 0, 0), 0},
    };
    // The arc cosine is defined from -1 to 1 only. A cosine of 1.0000001 would give NaN, which has
    // no integer value to convert to.
    for (const Case& k : cases) EXPECT_EQ(BattleChara::debugTargetAngleDegrees(k.facing, k.to), k.degrees) << k.what;
    // Through the block: a target straight ahead along the facing.
    BattleChara* c = get(chara(0));
    BattleChara* t = get(chara(1, 0.0f, 4.0f));
    c->setLockTargetHandle(t->getHandle());
    const std::vector<std::string> all = lines(*c);
    bool found = false;
    for (const std::string& l : all) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (l.rfind("AtTg:", 0) != 0) continue;
        found = true;
        EXPECT_NE(l.find("/DistH:4.00/Angl:0)"), std::string::npos) << l;
        EXPECT_EQ(l.find("nan"), std::string::npos) << l;
    }
    // Without this, a block that lacked the target line would pass, as the loop would have checked
    // nothing.
    EXPECT_TRUE(found);
}

TEST_F(DebugStatusTest, StateOutsideTheTableAndColours) {
    BattleChara* c = get(chara(0));
    c->battleState = 46;
    EXPECT_TRUE(has(lines(*c), "BattleState:None"));
    EXPECT_EQ(c->debugStatusColour(), 0xffffffffu);
    // HP is written to the field directly, without a kill, so the colour is seen to follow the HP
    // value. Together with the joined state this gives four cases, each with its own colour.
    c->hp = 0;
    EXPECT_EQ(c->debugStatusColour(), 0xffff0000u);
    c->setJoined(0);
    EXPECT_EQ(c->debugStatusColour(), 0xffff8080u);
    c->hp = 5;
    EXPECT_EQ(c->debugStatusColour(), 0xff808080u);
}

TEST_F(DebugStatusTest, ParameterTableWrapsEveryFourteenLines) {
    BattleChara* c = get(chara(0));
    // Raw parameter values are hundredths of a unit: 4200 prints as 42, and the 3000 below as 30.
    c->param.setRawAndRecompute(5, 4200, kLayerBase);
    c->param.setRaw(25, kLayerValue, 3000);
    char text[BattleChara::kDebugParamLines][BattleChara::kDebugLineLength];
    const std::int32_t n = c->formatDebugParamTable(text, BattleChara::kDebugParamLines);
    ASSERT_GT(n, 28);
    std::vector<std::string> all(text, text + n);
    EXPECT_EQ(all[0], "MaxHP:  0");  // parameter 1 stays unset here, padded to three places
    EXPECT_TRUE(has(all, "PhysAtk: 42"));
    EXPECT_TRUE(has(all, "ResSlow: 30"));  // its layer-4 value
    struct Cell {
        std::int32_t line;
        float x, y;
    };
    for (const Cell& k : {Cell{0, 0, 0}, Cell{13, 0, 156}, Cell{14, 110, 0}, Cell{15, 110, 12}, Cell{28, 220, 0}}) {
        float x, y;
        BattleChara::debugParamTableCell(k.line, &x, &y);
        EXPECT_FLOAT_EQ(x, k.x) << k.line;
        EXPECT_FLOAT_EQ(y, k.y) << k.line;
    }
}

TEST_F(DebugStatusTest, LinksJoinTheTwoHeadsInGreysOfTheWantedFlags) {
    BattleChara* c = get(chara(0, 1.0f, 0.0f));
    BattleChara* t = get(chara(1, 5.0f, 2.0f));
    // Two segments, from point 0 to 1 and from 2 to 3, with one grey each. The second lies higher
    // than the first, so the two do not cover each other.
    Vector ends[4];
    float grey[2];
    EXPECT_FALSE(c->debugLinkSegments(ends, grey));  // nobody linked
    c->linkedHandle = t->getHandle();
    ASSERT_TRUE(c->debugLinkSegments(ends, grey));
    // The scene double puts every joint one metre above its object.
    EXPECT_FLOAT_EQ(ends[0].x, 1.0f);
    EXPECT_FLOAT_EQ(ends[0].y, 1.0f);
    EXPECT_FLOAT_EQ(ends[1].x, 5.0f);
    EXPECT_FLOAT_EQ(ends[1].z, 2.0f);
    EXPECT_GT(ends[2].y, ends[0].y);
    EXPECT_FLOAT_EQ(grey[0], 0.25f);
    EXPECT_FLOAT_EQ(grey[1], 0.25f);
    // Flag 87 on this character brightens the first segment and leaves the second at its resting
    // grey.
    c->setFlag(87);
    ASSERT_TRUE(c->debugLinkSegments(ends, grey));
    EXPECT_FLOAT_EQ(grey[0], 1.0f);
    EXPECT_FLOAT_EQ(grey[1], 0.25f);
    // The link itself still stands, but a partner without a scene object has no head to draw to,
    // so no segments are given. Drawing must cope with that as well.
    t->sceneObjectHandle = -1;
    EXPECT_FALSE(c->debugLinkSegments(ends, grey));
    c->drawDebugLinks();
}

// Stands in for the camera: it returns a fixed screen point, records the world positions it was
// asked about, and lets a test choose whether the point counts as on screen.
class ProjectingScene : public SceneDouble {
public:
    bool projectToScreen(const Vector& p, float* x, float* y) override {
        asked.push_back(p);
        *x = 100.0f;
        *y = 50.0f;
        return onScreen;
    }
    bool onScreen = true;
    std::vector<Vector> asked;
};

TEST_F(DebugStatusTest, DrawnAboveTheCharacterOrNotAtAll) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // The whole option word is kept and put back by the destructor, which also runs when a
        // failed ASSERT leaves the test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    ProjectingScene projecting;
    setBattleServices(&projecting);
    BattleChara* c = get(chara(0, 2.0f, 3.0f));
    c->sceneObjectHandle = -1;  // no scene: the position reads as the origin
    // Taking the texts empties the list, so the count below covers the next call alone.
    debug::testing::takeDrawnTexts();
    c->drawDebugStatus(false);
    const std::vector<std::string> drawn = debug::testing::takeDrawnTexts();
    ASSERT_EQ(drawn.size(), lines(*c).size());
    EXPECT_EQ(drawn[1], lines(*c)[1]);
    // The block is projected once as a whole, not line by line.
    ASSERT_EQ(projecting.asked.size(), 1u);
    // Off screen only the table is drawn, one text a labelled parameter.
    projecting.onScreen = false;
    c->drawDebugStatus(true);
    char table[BattleChara::kDebugParamLines][BattleChara::kDebugLineLength];
    EXPECT_EQ(std::int32_t(debug::testing::takeDrawnTexts().size()),
              c->formatDebugParamTable(table, BattleChara::kDebugParamLines));
    c->drawDebugStatus(false);
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
    // The projecting scene is a local of this test, so the services must point back to the
    // fixture's scene before it goes out of scope.
    setBattleServices(&scene_);
}

class DebugCommandTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // The names are what the commands ask for; the kinds are any free ones.
        db::test::addSheet("r_status_eff", {{"sys10", {{"i16SysIdx", "10"}, {"i16GroupNo", "10"}}},
                                            {"sys49", {{"i16SysIdx", "49"}, {"i16GroupNo", "49"}}},
                                            {"sys60", {{"i16SysIdx", "40"}, {"i16GroupNo", "40"}}},
                                            {"sys69", {{"i16SysIdx", "41"}, {"i16GroupNo", "41"}}},
                                            {"sys73", {{"i16SysIdx", "42"}, {"i16GroupNo", "42"}}},
                                            {"sys71", {{"i16SysIdx", "43"}, {"i16GroupNo", "43"}}}});
        db::lookUpResidentDatasheets();
    }
    BattleChara* fresh(std::int32_t group, std::int32_t maxHp, std::int32_t hp) {
        BattleChara* c = get(chara(group));
        c->setMaxHp(maxHp);
        c->setHp(hp);
        return c;
    }
};

TEST_F(DebugCommandTest, DamageAndHealingByNumber) {
    struct Case {
        std::int32_t number, hp, after;
    };
    // The amounts grow by powers of ten: 1 takes 1, 3 takes 100 and 5 takes 10000, while 8 gives 1
    // and 11 gives 1000. Numbers 7 and 14 end at the limits, 0 and the maximum of 100000, and 0
    // leaves no HP at all.
    const Case cases[] = {
        {1, 50000, 49999}, {3, 50000, 49900}, {5, 50000, 40000}, {7, 50000, 0},
        {8, 50000, 50001}, {11, 50000, 51000}, {14, 50000, 100000}, {0, 50000, 0},
    };
    for (const Case& k : cases) {
        // A new character for each case, because a death sets flag 4 and would carry over into the
        // next.
        BattleChara* c = fresh(1, 100000, k.hp);
        EXPECT_EQ(c->debugCommand(k.number), k.after) << k.number;
        EXPECT_EQ(c->getHp(), k.after) << k.number;
        EXPECT_EQ(c->testFlag(4) != 0, k.after == 0) << "dead after " << k.number;
    }
}

TEST_F(DebugCommandTest, AKillIsPutDownToTheNearestCharacterOfTheOtherSide) {
    // The far one is made first, so choosing the first opponent found instead of the nearest would
    // fail.
    BattleChara* far = get(chara(1, 0.0f, 30.0f));
    BattleChara* near = get(chara(1, 0.0f, 2.0f));
    get(chara(0, 0.0f, 1.0f));  // on the victim's side: never the attacker
    BattleChara* victim = fresh(0, 1000, 50);
    EXPECT_EQ(victim->debugCommand(3), 0);
    EXPECT_NE(victim->testFlag(4), 0);
    EXPECT_EQ(victim->lastAttacker, near->getHandle());
    EXPECT_NE(victim->lastAttacker, far->getHandle());
    // An enemy's kill goes to the player's side: none is there apart from the one at z = 1.
    BattleChara* enemy = fresh(1, 1000, 10);
    // Command 2 takes 10, exactly the HP there is: reaching 0 kills, without any excess damage.
    EXPECT_EQ(enemy->debugCommand(2), 0);
    EXPECT_NE(enemy->lastAttacker, -1);
    EXPECT_EQ(BattleMain::getBattleChara(enemy->lastAttacker)->getGroup(), 0);
}

TEST_F(DebugCommandTest, InvincibleOrNoDamageModeIgnoresDamageAndHealing) {
    BattleChara* c = fresh(1, 1000, 500);
    // The flag that clip event 1 sets. Commands 0 and 10 would otherwise kill and heal by 100;
    // both return the unchanged HP.
    c->setFlag(172);
    EXPECT_EQ(c->debugCommand(0), 500);
    EXPECT_EQ(c->debugCommand(10), 500);
    EXPECT_EQ(c->getHp(), 500);
    EXPECT_EQ(c->testFlag(4), 0);
    c->clearFlag(172);
    c->setFlag(30);
    EXPECT_EQ(c->debugCommand(4), 500);
    c->clearFlag(30);
    battle_->noDamageMode = true;
    EXPECT_EQ(c->debugCommand(3), 500);
    battle_->noDamageMode = false;
    // The same command as before now takes its 100, which shows that the mode alone had held it
    // back.
    EXPECT_EQ(c->debugCommand(3), 400);
}

TEST_F(DebugCommandTest, DirectionalReactionsTakeTheirLayerAndKind) {
    struct Case {
        std::int32_t number, kind, motion;
    };
    // Numbers 20 and 23 share one kind and motion, 24 and 27 the next, so the change falls between
    // 23 and 24.
    const Case cases[] = {{20, 1, 0x80100}, {23, 1, 0x80100}, {24, 2, 0x80101}, {27, 2, 0x80101}};
    for (const Case& k : cases) {
        BattleChara* c = fresh(1, 1000, 1000);
        scene_.reactionMotions.clear();
        scene_.motionIds.clear();
        // Time moves on before each command, so a stamp of an earlier moment cannot match.
        battle_->battleTimeMs += 100;
        c->debugCommand(k.number);
        ASSERT_EQ(scene_.reactionMotions.size(), 1u) << k.number;
        EXPECT_EQ(scene_.reactionMotions[0], std::make_pair(c->sceneObjectHandle, k.kind)) << k.number;
        ASSERT_EQ(scene_.motionIds.size(), 1u) << k.number;
        EXPECT_EQ(scene_.motionIds[0].second, k.motion) << k.number;
        // The kind sits in bits 12 to 15 of the word; the shift binds tighter than the mask.
        EXPECT_EQ(std::int32_t(c->reactionWord >> 12 & 0xfu), k.kind) << k.number;
        EXPECT_EQ(c->damageReactionStamp, battle_->battleTimeMs) << k.number;
        EXPECT_EQ(c->getHp(), 1000) << "a reaction deals nothing";
    }
    // A character that skips its death motion is not put into a reaction.
    BattleChara* c = fresh(1, 1000, 1000);
    c->setFlag(169);
    scene_.reactionMotions.clear();
    // The command still returns 1, so the return value does not tell whether a motion was played.
    EXPECT_EQ(c->debugCommand(21), 1);
    EXPECT_TRUE(scene_.reactionMotions.empty());
}

TEST_F(DebugCommandTest, StatusesByNumberAndByNameLastThirtySeconds) {
    struct Case {
        std::int32_t number;
        const char* status;
        std::int32_t kind;
    };
    // For the rows from sys60 on, apart from sys49, name and kind differ on purpose: 69 must find
    // the row named sys60 and apply its kind 40. A lookup by kind number would miss it.
    const Case cases[] = {{38, "sys10", 10}, {69, "sys60", 40}, {78, "sys69", 41}, {79, "sys49", 49},
                          {80, "sys73", 42}, {83, "sys71", 43}};
    for (const Case& k : cases) {
        BattleChara* c = fresh(1, 1000, 1000);
        c->debugCommand(k.number);
        EXPECT_TRUE(c->hasStatusEffect(k.kind)) << k.number;
        // Battle time does not move in between, so the full 30000 ms remain.
        EXPECT_EQ(c->getStatusRemainingTimeByName(name(k.status)), 30000) << k.number;
    }
    // 35 is one of the numbers without a command: no status 7 is asked for.
    BattleChara* c = fresh(1, 1000, 1000);
    EXPECT_EQ(c->debugCommand(35), 0);
    EXPECT_EQ(c->debugCommand(89), 0);
    EXPECT_EQ(c->debugCommand(-1), 0);
    EXPECT_EQ(c->getHp(), 1000);
    EXPECT_EQ(c->param.statusList().count, 0);
}

TEST_F(DebugCommandTest, RevivalHealsInFullAndRevivesOnlyTheDead) {
    BattleChara* c = fresh(0, 800, 800);
    EXPECT_EQ(c->debugCommand(68), 0);  // alive: nothing to revive
    c->debugCommand(0);
    ASSERT_NE(c->testFlag(4), 0);
    // Revival returns 1 for success rather than the HP, which is checked separately and is back at
    // the maximum of 800.
    EXPECT_EQ(c->debugCommand(68), 1);
    EXPECT_EQ(c->testFlag(4), 0);
    EXPECT_EQ(c->getHp(), 800);
}

}  // namespace
}  // namespace vireo::battle::test
