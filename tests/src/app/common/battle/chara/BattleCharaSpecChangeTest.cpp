// A style change's carried ratios and the style start statuses, over status rows written by
// the sheet writer and style tables filled as the set-up fills them; spec changes over spec and
// model rows, read back from the scene queue, the command queue and the database character;
// the spec swap one frame at a time.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaStyleParam.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/chara/DatabaseChara.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCallback.h>
#include <util/lib_sys/DebugOptions.h>

#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

// Writes the kind into both the system index and the group number, so statusRow("sys10", 10) is
// found as 10 by either column.
Row statusRow(const char* n, std::int32_t kind) {
    return Row{n, {{"i16SysIdx", std::to_string(kind)}, {"i16GroupNo", std::to_string(kind)}}};
}

// Gives each test one character of group 0 with flag 1 set, the flag that marks the leader for a
// style change. The status rows cover the kinds the start statuses grant here.
class StyleChangeTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        db::test::addSheet("r_status_eff", {statusRow("sys10", 10), statusRow("sys11", 11), statusRow("sys12", 12),
                                            statusRow("sys19", 19), statusRow("sys27", 27)});
        // The lookup comes after the sheet is written, so that it finds these rows. Tests that add
        // further resident sheets call it again for the same reason.
        db::lookUpResidentDatasheets();
        c_ = get(chara(0));
        c_->setFlag(1);
    }
    BattleChara* c_ = nullptr;
};

TEST_F(StyleChangeTest, RatiosCarryAcrossIn64BitsAndAZeroMaximumGivesFullHitPointsAndNoQvt) {
    struct Case {
        std::int32_t ratioHp, ratioMaxHp, maxHp;
        bool deathHeld;
        std::int32_t ratioQvt, ratioMaxQvt;
        std::int32_t hp, qvt;
    };
    // Each row gives the kept hit point share, the new maximum, and the kept Qvt share. 1/3 of
    // 1000 is 333.3 and becomes 333, while 2/3 is 666.7 and becomes 667. In the sixth row
    // 2000000000 times 99999 is about 2 * 10^14, far past 32 bits. The last row would give 900 hit
    // points were the death not held back.
    const Case cases[] = {
        {1, 3, 1000, false, 1, 2, 333, 5000},
        {2, 3, 1000, false, 0, 5, 667, 0},                   // rounded to nearest
        {1, 100000, 10, false, 0, 1, 1, 0},                  // any share left keeps 1
        {0, 1000, 1000, false, 0, 1, 0, 0},
        {500, 0, 1000, false, 10, 0, 1000, 0},               // no kept maximum
        {2000000000, 2000000000, 99999, false, 2000000000, 2000000000, 99999, 10000},
        {900, 1000, 1000, true, 1, 2, 1, 5000},              // a death held back
    };
    for (const Case& k : cases) {
        // The flags of a held-back death would stay on the character from one row to the next, so
        // both are cleared before the row sets them again.
        c_->clearFlag(83);
        c_->clearFlag(84);
        if (k.deathHeld) c_->setFlag(83), c_->setFlag(84);
        c_->setMaxHp(k.maxHp);
        c_->ratioHp = k.ratioHp, c_->ratioMaxHp = k.ratioMaxHp;
        c_->ratioQvt = k.ratioQvt, c_->ratioMaxQvt = k.ratioMaxQvt;
        // The argument is in whole points and the gauge holds hundredths: 100 points make a
        // maximum of 10000, of which a share of 1/2 is 5000.
        c_->carryStyleRatios(100);
        EXPECT_EQ(c_->hp, k.hp) << k.ratioHp << "/" << k.ratioMaxHp;
        EXPECT_EQ(c_->qvt, k.qvt) << k.ratioQvt << "/" << k.ratioMaxQvt;
    }
    // One queue place per ten points, at most 16: 250 would give 25 and is cut to 16, 90 gives 9,
    // and 5 gives none.
    const std::pair<std::int32_t, std::int32_t> queues[] = {{250, 16}, {90, 9}, {5, 0}};
    for (const auto& [points, capacity] : queues) {
        c_->carryStyleRatios(points);
        EXPECT_EQ(c_->abilityQueue.capacity, capacity) << points;
        EXPECT_EQ(c_->abilityQueue.qvtLimit, points);
        EXPECT_EQ(c_->maxQvt, points * 100);
    }
}

// Applies the start statuses twice over one style table. What was granted once is remembered in
// the table's extra flags, so the second call brings back status 27 alone and takes no hit points.
TEST_F(StyleChangeTest, StartStatusesFireOncePerStyleWhileTheHeldStatusComesEachTime) {
    c_->styleParam = std::make_unique<BattleCharaStyleParam>();
    battle_->currentStyle = 1;
    const std::int32_t style = BattleMain::getCurrentStyleIndex();
    // The style index picks an element of styleTable, so an index outside the styles must stop the
    // test before the table is touched.
    ASSERT_TRUE(BattleCharaStyleParam::validStyle(style)) << style;
    StyleAutoAbilityTable& own = c_->styleParam->styleTable[style];
    // Room is allocated before the entries are added, one place for each of the four.
    own.allocateList(4);
    // The second argument is the amount. For kind 68 it is a percentage of hit points, so 100 asks
    // for all 1000 and the character is left with 1.
    own.add(83, 5, 0, FixedName{}, name("aab83"));
    own.add(94, 2, 0, FixedName{}, name("aab94"));
    own.add(68, 100, 0, FixedName{}, name("aab68"));
    own.add(182, 3, 1, FixedName{}, name("aab182"));
    c_->setMaxHp(1000);
    c_->setHp(1000);
    c_->applyStartStatuses();
    for (std::int32_t kind : {10, 11, 12, 19, 27}) EXPECT_TRUE(c_->hasStatusEffect(kind)) << kind;
    EXPECT_EQ(c_->hp, 1) << "a cost of all hit points leaves one";
    EXPECT_TRUE(own.testExtraFlag(0));
    EXPECT_TRUE(own.testExtraFlag(11));

    // Both statuses are taken off and the hit points refilled, so whatever differs after the
    // second call comes from that call. A second payment would show as 1 instead of 1000.
    c_->param.removeStatusOfKind(10, 0);
    c_->param.removeStatusOfKind(27, 0);
    c_->setHp(1000);
    c_->applyStartStatuses();
    EXPECT_FALSE(c_->hasStatusEffect(10)) << "granted once per style table";
    EXPECT_TRUE(c_->hasStatusEffect(27)) << "status 27 of auto ability 182 again";
    EXPECT_EQ(c_->hp, 1000) << "the cost was paid";
}

// The rule that a full cost leaves one hit point must not lift a character from 0 to 1.
TEST_F(StyleChangeTest, AHitPointCostOnACharacterWithoutHitPointsHealsNothing) {
    c_->styleParam = std::make_unique<BattleCharaStyleParam>();
    battle_->currentStyle = 1;
    StyleAutoAbilityTable& own = c_->styleParam->styleTable[BattleMain::getCurrentStyleIndex()];
    own.allocateList(1);
    own.add(68, 100, 0, FixedName{}, name("aab68"));
    c_->setMaxHp(1000);
    c_->setMinHp(0);
    c_->changeHp(-1000, true);
    // The check below says something only if the hit points really reached 0 first.
    ASSERT_EQ(c_->hp, 0);
    c_->applyStartStatuses();
    EXPECT_EQ(c_->hp, 0);
}

// Goes through damage, death and revival in turn. Status 27 and flag 8 are both checked to be off
// before the revival, so finding them on afterwards is the revival's doing.
TEST_F(StyleChangeTest, ARevivalAppliesTheStartStatusesAndHoldsTheMovement) {
    c_->styleParam = std::make_unique<BattleCharaStyleParam>();
    battle_->currentStyle = 1;
    StyleAutoAbilityTable& own = c_->styleParam->styleTable[BattleMain::getCurrentStyleIndex()];
    own.allocateList(1);
    own.add(182, 3, 1, FixedName{}, name("aab182"));
    c_->setMaxHp(1000);
    c_->changeHp(-1000, true);
    c_->die(-1, false, 0);
    ASSERT_TRUE(c_->isDead());
    EXPECT_FALSE(c_->hasStatusEffect(27)) << "death removes every status";
    EXPECT_EQ(c_->testFlag(8), 0);
    EXPECT_EQ(c_->revive(-1, false, 0), 1);
    EXPECT_TRUE(c_->hasStatusEffect(27)) << "status 27 of auto ability 182";
    EXPECT_EQ(c_->testFlag(8), 1) << "the movement is held";
}

TEST_F(StyleChangeTest, AHeldStatusComesBackUnlessTheResistanceShutsItOut) {
    // This test fills no style table: the kept time alone is what should bring status 27 back.
    // Applying it sets the time to 0, so a later call does not hand out the same time again.
    c_->heldStatus27Time = 4000;
    c_->applyStartStatuses();
    EXPECT_TRUE(c_->hasStatusEffect(27));
    EXPECT_EQ(c_->heldStatus27Time, 0);
}

// Battle specs "sp_a" .. "sp_d" over scene specs with models: a and b share a model at scales
// 100 and 120, c has another model, d shares a's model and scale.
class SpecChangeTest : public DamageSourceTest {
protected:
    // Every battle spec names its scene spec through sCharaSpec, "sp_a" naming "ca" and so on.
    // Checks on the database character therefore compare with the scene names and checks on the
    // battle character with the "sp_" names.
    void SetUp() override {
        DamageSourceTest::SetUp();
        battle_->setFlag(5, true);
        db::test::addSheet("r_charaspec", {{"ca", {{"s12ModelResourceName", "mdl_a"}, {"u9Scale", "100"}}},
                                           {"cb", {{"s12ModelResourceName", "mdl_a"}, {"u9Scale", "120"}}},
                                           {"cc", {{"s12ModelResourceName", "mdl_c"}, {"u9Scale", "100"}}},
                                           {"cd", {{"s12ModelResourceName", "mdl_a"}, {"u9Scale", "100"}}}});
        // sp_b differs most: twice the hit points, and two resistances of 100 that the status test
        // needs for kinds 24 and 27. u8StatusDef1 is the resistance to kind 22 used by the
        // endurance test, and sp_d alone has a recovery speed of its own.
        db::test::addSheet("r_bt_chspec",
                           {{"sp_a", {{"sCharaSpec", "ca"}, {"u24MaxHp", "1000"}, {"u8StatusDef1", "40"}}},
                            {"sp_b", {{"sCharaSpec", "cb"}, {"u24MaxHp", "2000"}, {"u8StatusDef1", "20"},
                                      {"u8StatusDef3", "100"}, {"u8StatusDef6", "100"}}},
                            {"sp_c", {{"sCharaSpec", "cc"}, {"u24MaxHp", "1000"}, {"u8StatusDef1", "10"}}},
                            {"sp_d", {{"sCharaSpec", "cd"}, {"u24MaxHp", "1000"}, {"u8StatusDef1", "40"},
                                      {"i16StEfEndRecSpd", "7"}}}});
        db::test::addSheet("r_bt_const", {{"iStEfDownSpeed", {{"ffVal", "3"}}}, {"iStEfEndEnmRec", {{"ffVal", "5"}}}});
        db::test::addSheet("r_status_eff", {statusRow("sys24", 24), statusRow("sys27", 27)});
        db::lookUpResidentDatasheets();
        h_ = chara(1);
        c_ = get(h_);
        ASSERT_TRUE(c_->applySpec(name("sp_a"), -1, 0));
        // Applying the first spec may queue scene commands. They are dropped so that a test sees
        // just the ones its own change sends.
        scene::testing::takeCommands();
    }
    void TearDown() override {
        // Only some tests create the character manager, and one destroys it itself, hence the null
        // check.
        if (db::DatabaseCharaManager::instance() != nullptr) db::testing::destroyCharaManager();
        DamageSourceTest::TearDown();
    }
    // A database character showing the character's scene object.
    db::DatabaseCharaHandle bindDatabaseChara() {
        db::DatabaseCharaManager::createInstance();
        const db::DatabaseCharaHandle hero = db::createChara(nullptr, name("hero"), name("ca"));
        // Both sides now name the same scene object, so a model replacement in battle can be read
        // back from the database character's spec.
        db::attachCharaSceneObject(hero, c_->sceneObjectHandle);
        c_->databaseChara = hero;
        return hero;
    }
    // Empties the scene queue and returns the numbered commands in the order sent. Calls numbered
    // 0, such as DeleteObject, are told apart by their call text and are left out here. Tests also
    // call it just to clear the queue.
    std::vector<std::int32_t> numbers() {
        std::vector<std::int32_t> out;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.number != 0) out.push_back(call.number);
        return out;
    }
    // Walks the linked list and removes nothing, so commands of earlier changes still count: a
    // second replacement makes the result 2.
    std::int32_t queued(std::int32_t kind) const {
        std::int32_t n = 0;
        for (const BattleCommand* k = battle_->timedCommands.first; k != nullptr; k = k->next) n += k->kind == kind ? 1 : 0;
        return n;
    }
    std::int32_t h_ = -1;
    BattleChara* c_ = nullptr;
};

// From sp_a to sp_b the model is the same and the scale goes from 100 to 120, so the object is
// kept and gets a scale command followed by the new scene spec name. From sp_a to sp_d the scale
// is equal too, and the name alone is sent.
TEST_F(SpecChangeTest, TheSameModelIsRescaledOrOnlyToldItsNewSpec) {
    const std::int32_t object = c_->sceneObjectHandle;
    std::vector<scene::SceneApiCall> calls;
    EXPECT_EQ(c_->changeSpec(name("sp_b"), 0, 0), 0);
    calls = scene::testing::takeCommands();
    std::vector<std::int32_t> sent;
    for (const auto& call : calls) {
        if (call.number == 0) continue;
        sent.push_back(call.number);
        // The sheet holds the scale in percent and the command carries a factor: 120 becomes 1.2.
        if (call.number == 101) {
            EXPECT_FLOAT_EQ(call.reals[0], 1.2f);
        }
        if (call.number == 123) {
            EXPECT_STREQ(call.name.c_str(), "cb");
        }
    }
    EXPECT_EQ(sent, (std::vector<std::int32_t>{101, 123}));
    EXPECT_EQ(c_->sceneObjectHandle, object) << "not replaced";
    EXPECT_EQ(c_->currentSpecName, name("sp_b"));
    EXPECT_EQ(c_->getMaxHp(), 2000);
    // a -> d: one model, one scale.
    c_->changeSpec(name("sp_a"), 1, 0);
    // Drops the commands of the way back from sp_b to sp_a, which has a rescale of its own.
    numbers();
    c_->changeSpec(name("sp_d"), 1, 0);
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{123}));
    // Flag 127 stays down as long as the model was not replaced. The replacement test below
    // expects it up.
    EXPECT_EQ(c_->testFlag(127), 0);
}

// The first three rows name a real spec with a type that does nothing, the others an unknown spec
// with types that would otherwise act. Either way the spec name, the scene object and the command
// queue must be untouched.
TEST_F(SpecChangeTest, TypesTwoAndAboveFiveAndUnknownNamesChangeNothingAndFiveKeepsTheModel) {
    const struct {
        const char* spec;
        std::uint32_t type;
    } none[] = {{"sp_c", 2}, {"sp_c", 6}, {"sp_c", 99}, {"sp_x", 0}, {"sp_x", 3}, {"sp_x", 5}};
    bindDatabaseChara();
    const std::int32_t object = c_->sceneObjectHandle;
    for (const auto& k : none) {
        // The result is thrown away on purpose, so that the search further down concerns this row
        // and not the one before it.
        reports();
        c_->changeSpec(name(k.spec), k.type, 0);
        EXPECT_EQ(c_->currentSpecName, name("sp_a")) << k.spec << " " << k.type;
        EXPECT_EQ(c_->sceneObjectHandle, object) << k.spec << " " << k.type;
        EXPECT_TRUE(numbers().empty()) << k.spec << " " << k.type;
        if (k.type == 3) {
            EXPECT_NE(reports().find("sp_x"), std::string::npos) << "an unknown name for type 3 is said";
        }
    }
    // Type 5 re-reads the parameters only: the model and the scene object stay.
    c_->changeSpec(name("sp_c"), 5, 0);
    EXPECT_EQ(c_->sceneObjectHandle, object);
    EXPECT_TRUE(numbers().empty());
    // sp_c has another model, so keeping the object is a real difference from types 0 and 3. The
    // parameters do come from the new row, as the spec record's name shows.
    EXPECT_EQ(c_->specHandle.getStoredName(), name("sp_c"));
    EXPECT_EQ(c_->testFlag(127), 0);
}

TEST_F(SpecChangeTest, ANewModelReplacesTheSceneObjectOnTheGroundAndKeepsTheFirstModelName) {
    const db::DatabaseCharaHandle hero = bindDatabaseChara();
    const std::int32_t old = c_->sceneObjectHandle;
    // The old object floats at height 5. The new placement must take over x and z but not the
    // height, which comes from the ground at 0.
    scene_.matrices[old] = at(3.0f, 5.0f, 4.0f);
    // Flags 168 to 175 are raised beforehand so that their clearing by the replacement can be
    // seen.
    for (std::int32_t f = 168; f <= 175; ++f) c_->setFlag(f);
    c_->changeSpec(name("sp_c"), 0, 0);
    bool deleted = false;
    for (const scene::SceneApiCall& call : scene::testing::takeCommands())
        deleted |= call.number == 0 && call.object == old && std::string(call.call) == "DeleteObject";
    EXPECT_TRUE(deleted) << "the old object goes";
    EXPECT_EQ(c_->keptSceneObject, -1);
    // A second handle to the same database character, not const, so its spec can be both read and
    // set below.
    db::DatabaseCharaHandle view = hero;
    EXPECT_EQ(view.getCharaSpec(), name("cc")) << "the database character shows the new spec";
    EXPECT_EQ(c_->testFlag(127), 1);
    // The name kept is that of the scene spec, "ca", and not the model resource "mdl_a".
    EXPECT_EQ(c_->savedModelName, name("ca"));
    for (std::int32_t f = 168; f <= 175; ++f) EXPECT_EQ(c_->testFlag(f), 0) << f;
    EXPECT_EQ(c_->placement.row[3].x, 3.0f);
    EXPECT_EQ(c_->placement.row[3].y, 0.0f) << "on the field's ground";
    EXPECT_EQ(c_->placement.row[3].z, 4.0f);
    EXPECT_EQ(queued(81), 1);
    // A second replacement keeps the first model name; type 3 always replaces.
    c_->sceneObjectHandle = 150;
    // The character and its database character are given the same new handle, keeping them in step
    // as bindDatabaseChara left them.
    db::attachCharaSceneObject(hero, 150);
    c_->changeSpec(name("sp_a"), 3, 0);
    EXPECT_EQ(c_->savedModelName, name("ca"));
    EXPECT_EQ(view.getCharaSpec(), name("ca"));
    EXPECT_EQ(queued(81), 2);
    // Release gives the database character its first model back.
    view.setCharaSpec(name("cc"));
    c_->releaseBattleSceneObjects();
    EXPECT_EQ(view.getCharaSpec(), name("ca"));
}

// A callback the scene holds for the old object while its time stands still: delivered with
// the object it was posted for, or not at all.
class SpecChangeHeldCallback : public scene::SceneCallback {
public:
    // Notes each delivery and does nothing else. An empty list therefore means that the callback
    // was never run, for the old object or the new one.
    std::int32_t invoke(std::int32_t object, std::int32_t code, std::int32_t, const scene::SceneValue16&,
                        const scene::SceneValue16&) override {
        seen.emplace_back(object, code);
        return 0;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
};

// A new model's scene object takes over the callbacks the stopped scene holds for the old one:
// they go to the new actor's own registration (none here), never to the deleted object.
TEST_F(SpecChangeTest, ANewSceneObjectTakesOverTheCallbacksHeldWhileTheSceneIsStopped) {
    auto* world = new scene::Scene;
    const std::int32_t old = world->createObject(scene::kSceneObjectActor);
    // The character must hold the real scene's actor before bindDatabaseChara runs, because that
    // call attaches whatever handle the character has at the time.
    c_->sceneObjectHandle = old;
    bindDatabaseChara();
    auto* held = new SpecChangeHeldCallback;
    // The scene owns the callback from here on, so the test does not delete it and must read its
    // list before the scene is deleted.
    held->flags |= scene::SceneCallback::kFlagOwnedByScene;
    const std::int32_t callback = world->addCallback(held);
    // Time is stopped before the request is posted, which keeps the request waiting in the scene
    // while the spec changes.
    world->setFlagBits(scene::Scene::kFlagTimeStopped, true);
    world->postCallbackRequest(callback, old, 30, 0, {}, {});
    c_->changeSpec(name("sp_c"), 0, 0);
    const std::int32_t made = c_->sceneObjectHandle;
    ASSERT_GE(made, 0);
    ASSERT_NE(made, old);
    // Replacing the object neither ran nor dropped the request. It still waits, now for the new
    // actor.
    EXPECT_EQ(world->pendingCallbackRequests(), 1);
    world->setFlagBits(scene::Scene::kFlagTimeStopped, false);
    world->processCallbackRequests();
    EXPECT_TRUE(held->seen.empty()) << "the gone object's callback is not run";
    EXPECT_EQ(world->pendingCallbackRequests(), 0);
    // The database character refers to an object of this scene, so its manager goes first and the
    // scene after it. TearDown then finds no manager and skips its own call.
    if (db::DatabaseCharaManager::instance() != nullptr) db::testing::destroyCharaManager();
    delete world;
    scene::testing::takeCommands();
}

TEST_F(SpecChangeTest, AResistanceOf100EndsAStatusButKind27StaysForTheStartStatuses) {
    // A party member: its start statuses wait for the next start.
    db::DatabasePartyManager::createInstance();
    // A member record of 0 or more makes the character a party member, whose start statuses the
    // spec change leaves for later. Setting it to -1 further down turns the same character into an
    // ordinary one.
    c_->memberRecord = db::DatabasePartyManager::instance()->addMember(name("m001"));
    ASSERT_GE(c_->applyStatusByIndex(nullptr, 24, 5000, battle_->battleTimeMs, -1, FixedName{}, 0, false), 0);
    ASSERT_GE(c_->applyStatusByIndex(nullptr, 27, 5000, battle_->battleTimeMs, -1, FixedName{}, 0, false), 0);
    ASSERT_TRUE(c_->hasStatusEffect(24));
    c_->changeSpec(name("sp_b"), 1, 0);
    EXPECT_FALSE(c_->hasStatusEffect(24));
    EXPECT_TRUE(c_->hasStatusEffect(27));
    // No battle time passes between applying the status and the change, so the full 5000 is kept.
    EXPECT_EQ(c_->heldStatus27Time, 5000) << "the time of status 27 is kept";
    // Anyone else takes its start statuses at once, and the resistance shuts status 27 out.
    c_->memberRecord = -1;
    // Going back to sp_a first makes the next line a real change to sp_b, whose resistance of 100
    // is the one under test.
    c_->changeSpec(name("sp_a"), 1, 0);
    c_->changeSpec(name("sp_b"), 1, 0);
    EXPECT_FALSE(c_->hasStatusEffect(27));
    EXPECT_EQ(c_->heldStatus27Time, 0);
    db::DatabasePartyManager::destroyInstance();
}

TEST_F(SpecChangeTest, EnduranceRestartsScaledByTheNewResistance) {
    struct Case {
        const char* from;
        const char* to;
        std::int32_t value;
        std::int32_t rate;
    };
    // Kind 22: a 40, b 20, c 10, d 40 with its own recovery 7 (an enemy's otherwise 5); 20 whole
    // units accumulated. Above the new resistance the record drains at -"iStEfDownSpeed".
    const Case cases[] = {{"sp_d", "sp_b", 1000, 5}, {"sp_b", "sp_d", 4000, 7}, {"sp_c", "sp_d", 8000, -3}};
    for (const Case& k : cases) {
        c_->changeSpec(name(k.from), 1, 0);
        ASSERT_TRUE(c_->param.restartEndurance(22, 2000, 0)) << k.from;
        c_->changeSpec(name(k.to), 1, 0);
        const BattleCharaStatusEffect* r = c_->param.enduranceSlot(22);
        ASSERT_NE(r, nullptr) << k.from << " -> " << k.to;
        EXPECT_EQ(r->mods[0].base, k.value) << k.from << " -> " << k.to;
        EXPECT_EQ(r->mods[0].rate, k.rate) << k.from << " -> " << k.to;
        // The record is removed so that the next row's change to its starting spec has nothing
        // left to scale.
        c_->param.removeEnduranceOfKind(22);
    }
}

TEST_F(SpecChangeTest, TheSpecListLettersFollowTheChangeAndAMissingEntryIsSaid) {
    BattleChara* other = get(chara(1));
    ASSERT_TRUE(other->applySpec(name("sp_b"), -1, 0));
    // Two specs make two entries, and each entry counts its letters from 0, so both characters
    // start with letter 0.
    battle_->addToSpecList(h_, 0, -1);
    battle_->addToSpecList(other->getHandle(), 0, -1);
    EXPECT_EQ(c_->getLetterIndex(), 0);
    EXPECT_EQ(other->getLetterIndex(), 0);
    // a joins b's entry and takes the next free letter; type 1 moves nothing.
    c_->changeSpec(name("sp_b"), 0, 0);
    EXPECT_EQ(c_->getLetterIndex(), 1);
    // Moving to sp_b adds no entry, since one exists, and leaving sp_a takes none away.
    EXPECT_EQ(battle_->specListCount, 2);
    reports();
    c_->changeSpec(name("sp_c"), 1, 0);
    EXPECT_EQ(c_->getLetterIndex(), 1);
    EXPECT_EQ(battle_->specListCount, 2);
    // sp_c has no entry: leaving it is said, entering makes it with a fresh letter.
    c_->changeSpec(name("sp_d"), 4, 0);
    // The report is in Japanese and says that the character is not entered in the spec list. The
    // search needs this exact text.
    EXPECT_NE(reports().find("がスペックリストにエントリーされていません。"), std::string::npos);
    EXPECT_EQ(battle_->specListCount, 3);
    EXPECT_EQ(c_->getLetterIndex(), 0);
}

// With the current spec as the target, the swap goes from step 4 straight to 8. Compare the swap
// to another spec below, which passes through step 6.
TEST_F(SpecChangeTest, ASwapToTheCurrentSpecEndsWithNothingPending) {
    c_->pendingSpecName = c_->currentSpecName;
    c_->setSpecSwapStep(1);
    std::vector<std::int32_t> steps;
    // At most ten frames are run, so a swap that stays in one step fails the comparison instead of
    // looping forever.
    for (int frame = 0; frame < 10 && c_->getSpecSwapStep() != 0; ++frame) {
        steps.push_back(c_->getSpecSwapStep());
        c_->stepSpecSwap();
    }
    EXPECT_EQ(steps, (std::vector<std::int32_t>{1, 2, 3, 4, 8}));
    EXPECT_TRUE(c_->pendingSpecName.isEmpty());
    EXPECT_EQ(c_->overkillNesting, 0) << "the window of step 1 closes at step 8";
    // The battle steps joined characters only, one step a frame.
    c_->setSpecSwapStep(1);
    // One call moves the step from 1 to 2. After the character has left, the same call leaves it
    // at 2.
    battle_->stepSpecSwaps();
    EXPECT_EQ(c_->getSpecSwapStep(), 2);
    c_->setJoined(0);
    battle_->stepSpecSwaps();
    EXPECT_EQ(c_->getSpecSwapStep(), 2);
}

TEST_F(SpecChangeTest, ASwapToAnotherSpecLeavesTheOldPendingAndDeletesTheKeptObject) {
    bindDatabaseChara();
    const std::int32_t old = c_->sceneObjectHandle;
    c_->pendingSpecName = name("sp_c");
    c_->setSpecSwapStep(1);
    std::vector<std::int32_t> steps;
    bool keptWhileSwapping = false, deleted = false;
    for (int frame = 0; frame < 10 && c_->getSpecSwapStep() != 0; ++frame) {
        steps.push_back(c_->getSpecSwapStep());
        c_->stepSpecSwap();
        // The step is read after it was advanced, so 4 here means that step 3 has just run. By
        // then the old object must be set aside and not yet forgotten.
        if (c_->getSpecSwapStep() == 4) keptWhileSwapping = c_->keptSceneObject == old;
        // The queue is emptied every frame and the result gathered over all of them, so the test
        // does not depend on which step deletes the old object.
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            deleted |= call.number == 0 && call.object == old && std::string(call.call) == "DeleteObject";
    }
    EXPECT_EQ(steps, (std::vector<std::int32_t>{1, 2, 3, 4, 6, 8}));
    EXPECT_EQ(c_->currentSpecName, name("sp_c"));
    EXPECT_EQ(c_->pendingSpecName, name("sp_a")) << "the next swap changes back";
    EXPECT_TRUE(keptWhileSwapping) << "type 4 sets the old object aside";
    EXPECT_TRUE(deleted);
    EXPECT_EQ(c_->keptSceneObject, -1);
}

TEST_F(SpecChangeTest, AnIdleCharacterTurnsToItsLockTargetsNewSceneObject) {
    BattleChara* other = get(chara(0, 0.0f, 5.0f));
    c_->setLockTarget(other->getHandle(), true);
    // With no action target and action state 0, the lock target is what is left for the character
    // to face.
    c_->actionTarget = -1;
    c_->setActionState(0, true);
    scene::testing::takeCommands();
    // Handle 999 is the new object the change is announced with. The turn, command 87, has to be
    // sent to the character that holds the lock.
    battle_->onSceneObjectReplaced(other->getHandle(), other->sceneObjectHandle, 999);
    std::int32_t turns = 0, own = 0;
    for (const scene::SceneApiCall& call : scene::testing::takeCommands()) {
        turns += call.object == c_->sceneObjectHandle && call.number == 87 ? 1 : 0;
        own += call.object == other->sceneObjectHandle ? 1 : 0;
    }
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(own, 0) << "the changed character itself does nothing";
    // Another character's replacement leaves it be.
    battle_->onSceneObjectReplaced(h_, c_->sceneObjectHandle, 998);
    for (const scene::SceneApiCall& call : scene::testing::takeCommands())
        EXPECT_NE(call.number, 87) << call.object;
}

TEST_F(SpecChangeTest, TheOverheatShareOfAnEmptyMaximumIsNone) {
    c_->setFlag(149);
    c_->maxQvt = 0;
    c_->overheatAmount = 500;
    c_->overheatRatio = 0.0f;
    c_->changeSpec(name("sp_b"), 1, 0);
    EXPECT_EQ(c_->overheatRatio, 0.0f) << "no division by a maximum of 0";
    c_->maxQvt = 1000;
    c_->changeSpec(name("sp_a"), 1, 0);
    // The amount is still 500 and the maximum is now 1000, so the share is 0.5.
    EXPECT_FLOAT_EQ(c_->overheatRatio, 0.5f);
}

TEST_F(SpecChangeTest, ReleaseDeletesAnObjectASwapHadSetAside) {
    c_->keptSceneObject = 321;
    c_->releaseBattleSceneObjects();
    bool deleted = false;
    for (const scene::SceneApiCall& call : scene::testing::takeCommands())
        deleted |= call.number == 0 && call.object == 321 && std::string(call.call) == "DeleteObject";
    EXPECT_TRUE(deleted);
    // Once the object is deleted the handle must be forgotten, or a later release would delete the
    // same handle again.
    EXPECT_EQ(c_->keptSceneObject, -1);
}

// Step 7 holds the swap while its task lives. An id that belongs to no task counts as finished, so
// the swap cannot wait forever.
TEST_F(SpecChangeTest, ASwapWaitingOnATaskGoesOnOnceTheTaskIsGone) {
    c_->specSwapTask = 12345;
    c_->setSpecSwapStep(7);
    c_->stepSpecSwap();
    EXPECT_EQ(c_->getSpecSwapStep(), 8) << "no live task of that id";
}

// The leader's style change over a party member, its style tables as the set-up fills them and
// a battle script bridge that counts its event.
class LeaderStyleTest : public StyleChangeTest {
protected:
    // Notes the two notifications a style change sends and leaves everything else to the scene
    // double.
    struct Bridge : SceneDouble {
        void onStyleChanged() override { ++styleChanges; }
        void setActorPlayersState(std::int32_t object, std::int32_t state) override {
            playerStates.push_back({object, state});
        }
        std::int32_t styleChanges = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> playerStates;
    };
    void SetUp() override {
        StyleChangeTest::SetUp();
        setBattleServices(&bridge_);
        // An auto ability of kind 1 whose text argument names the status row "sys10". Having it
        // applied gives the character status 10.
        db::test::addSheet("r_btautoablty", {{"aa_status", {{"u9AutoAblKind", "1"}, {"sAutoAblArgStr0", "sys10"}}}});
        db::lookUpResidentDatasheets();
        db::DatabasePartyManager::createInstance();
        db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
        record_ = party->addMember(name("m001"));
        member_ = party->getMember(record_);
        member_->setParam(1, 4000);
        member_->setParam(3, 250);
        // Parameters 1 and 3 feed the derived maxima for hit points and Qvt. They are recalculated
        // after both are written, and the tests compare with the derived values and not with 4000
        // and 250.
        member_->recalculate();
        c_->memberRecord = record_;
        c_->styleParam = std::make_unique<BattleCharaStyleParam>();
        battle_->currentStyle = 1;
    }
    void TearDown() override {
        db::DatabasePartyManager::destroyInstance();
        // The services go back to the base fixture's scene, because bridge_ is destroyed with this
        // fixture and must not stay registered.
        setBattleServices(&scene_);
        StyleChangeTest::TearDown();
    }
    // Index 1 goes with the current style of 1 chosen in SetUp. Changing one means changing the
    // other.
    StyleAutoAbilityTable& own() { return c_->styleParam->styleTable[1]; }
    Bridge bridge_;
    std::int32_t record_ = -1;
    db::DatabasePartyMember* member_ = nullptr;
};

TEST_F(LeaderStyleTest, TheMembersLiveStyleGivesItsMaximaAndTheFillRatiosCarry) {
    c_->setMaxHp(1000);
    c_->setHp(500);
    // Stores the present share, 500 of 1000, which the style change then applies to the new
    // maximum.
    c_->snapshotHpRatio();
    c_->ratioQvt = 1, c_->ratioMaxQvt = 4;
    c_->changeStyle(-1);
    const std::int32_t maxHp = member_->getDerived(1), maxQvt = member_->getDerived(3);
    ASSERT_GT(maxHp, 0);
    EXPECT_EQ(c_->getMaxHp(), maxHp);
    // Adding 1 before halving rounds to nearest: a maximum of 4001 would give 2001.
    EXPECT_EQ(c_->hp, (maxHp + 1) / 2) << "half of the new maximum";
    EXPECT_EQ(c_->maxQvt, maxQvt * 100);
    EXPECT_EQ(c_->qvt, maxQvt * 100 / 4);
    EXPECT_EQ(c_->abilityQueue.qvtLimit, maxQvt);
    EXPECT_EQ(c_->abilityQueue.capacity, std::min(16, maxQvt / 10));
    EXPECT_EQ(bridge_.styleChanges, 1) << "the battle script hears of it";
    // A death held back (flags 83 and 84) keeps one hit point whatever the ratio.
    c_->setFlag(83), c_->setFlag(84);
    c_->changeStyle(-1);
    EXPECT_EQ(c_->hp, 1);
    // Only the leader changes style.
    c_->clearFlag(1);
    c_->changeStyle(-1);
    // The count stays at 2 from the two changes made as leader. Without flag 1 the call ends
    // before the script is told.
    EXPECT_EQ(bridge_.styleChanges, 2);
}

TEST_F(LeaderStyleTest, TheLearnedTablesAreRebuiltFromTheMemberAndItsStyle) {
    db::test::addSheet("r_bt_ability", {{"ab_x", {{"u1ComAbility", "1"}}}, {"ab_y", {{"u1ComAbility", "1"}}}});
    db::lookUpResidentDatasheets();
    ASSERT_TRUE(member_->learnAbility(name("ab_y")));
    // Learned as "ab_y" then "ab_x", the reverse of name order, so the lookup by name finds both
    // only if the table was sorted while it was rebuilt.
    ASSERT_TRUE(member_->learnAbility(name("ab_x")));
    member_->autoAbilities[0] = name("aa_status");
    member_->autoAbilityCount = 1;
    c_->changeStyle(-1);
    EXPECT_EQ(c_->learnedCount, 2);
    EXPECT_TRUE(c_->hasLearnedAbility(name("ab_x")));
    EXPECT_TRUE(c_->hasLearnedAbility(name("ab_y"))) << "sorted, so both are found";
    EXPECT_TRUE(c_->hasLearnedAutoAbility(name("aa_status")));
    EXPECT_EQ(c_->learnedAutoCapacity, 19) << "room for the style's auto abilities";
}

// Values are in hundredths. Kind 22 raises parameter 9 from 1000 to 3000 and kind 97 adds 500.
// Kind 23 would raise parameter 12 to 1000, below the 2000 it has, so nothing happens there. Flags
// 25 and 26 tell which of the two raises took effect.
TEST_F(LeaderStyleTest, WithdrawingUndoesTheEvasionRaiseAndEndsTheStyleStatusesOnly) {
    own().allocateList(3);
    own().add(22, 30, 0, FixedName{}, name("aab22"));
    own().add(97, 5, 0, FixedName{}, name("aab97"));
    own().add(23, 10, 0, FixedName{}, name("aab23"));
    c_->param.setValue(9, kLayerBase, 1000);
    c_->param.setValue(12, kLayerBase, 2000);
    // No learned abilities and one auto ability. The place has to exist before
    // addLearnedAutoAbility can fill it.
    c_->allocateLearnedTables(0, 1);
    LearnedAbilityEntry status;
    status.name = name("aa_status");
    ASSERT_TRUE(c_->addLearnedAutoAbility(status));
    c_->applyEntryAutoAbilities();
    EXPECT_EQ(c_->param.getValue(9, kLayerBase), 3500) << "raised to 30, then 97 adds 5";
    EXPECT_EQ(c_->testFlag(25), 1);
    EXPECT_EQ(c_->param.getValue(12, kLayerBase), 2000) << "a raise below the value changes nothing";
    EXPECT_EQ(c_->testFlag(26), 0);
    EXPECT_TRUE(c_->hasStatusEffect(10)) << "the kind-1 auto ability's status";
    // Applied directly by the test and not through an auto ability, so it must outlast the
    // withdrawal.
    ASSERT_GE(c_->applyStatusByIndex(nullptr, 11, 5000, battle_->battleTimeMs, -1, FixedName{}, 0, false), 0);
    EXPECT_TRUE(c_->withdrawStyleEffects());
    // The 5 from kind 97 comes off, 3500 - 500 = 3000. The value does not return to the 1000 it
    // had before kind 22 raised it.
    EXPECT_EQ(c_->param.getValue(9, kLayerBase), 3000);
    EXPECT_FALSE(c_->hasStatusEffect(10)) << "applied with mode 11";
    EXPECT_TRUE(c_->hasStatusEffect(11)) << "another mode stays";
    c_->clearFlag(25);
    // Without flag 25 there is no raise to undo: the call returns false and the value stays as it
    // is.
    EXPECT_FALSE(c_->withdrawStyleEffects());
    EXPECT_EQ(c_->param.getValue(9, kLayerBase), 3000);
}

// The HUD row's gauge maximum follows the new maximum Qvt only while the row shows the one
// gauge; the actor's action players go back to state 1 either way.
TEST_F(LeaderStyleTest, TheStyleChangeSetsTheHudGaugeMaximumOutsideTheStyleGauges) {
    struct Case {
        const char* what;
        bool styleGaugesOff;
    };
    const Case cases[] = {{"the leader's style gauges", false}, {"style gauges off", true}};
    c_->setStandingPosition(2, false);
    for (const Case& k : cases) {
        setDebugOptionBits(kDebugBattleQvtWord, kDebugStyleQvtOffSwitch, k.styleGaugesOff);
        BattleUiManager::HudRow* row = battle_->uiManager->hudRow(c_->getStandingPosition());
        ASSERT_NE(row, nullptr);
        // -7 is no value a style change would write, so finding it afterwards proves that the row
        // was left alone.
        row->maxGauges[0] = -7;
        bridge_.playerStates.clear();
        c_->changeStyle(-1);
        ASSERT_GT(c_->maxQvt, 0) << k.what;
        EXPECT_EQ(row->maxGauges[0], k.styleGaugesOff ? c_->maxQvt : -7) << k.what;
        ASSERT_EQ(bridge_.playerStates.size(), 1u) << k.what;
        EXPECT_EQ(bridge_.playerStates[0], std::make_pair(c_->sceneObjectHandle, 1)) << k.what;
    }
    // The debug option is not part of the fixture and would carry over into later tests, so it is
    // switched off again.
    setDebugOptionBits(kDebugBattleQvtWord, kDebugStyleQvtOffSwitch, false);
}

TEST_F(LeaderStyleTest, SwitchesResetTheGaugeSpentAndTakeTheQueuesExecutingEntry) {
    const BattleUiManager::AbilityNotices& hud = battle_->uiManager->abilityNotices();
    c_->actionStyle = 2;
    c_->actionButton = 1;
    // The gauge is picked by the action style, here 2. Changing the button clears both of its
    // spent amounts though the style stays the same.
    c_->styleGauges[2].spentThisAction = 7, c_->styleGauges[2].spentBeforeFrame = 8;
    c_->channelTime = 99;
    c_->switchActionButton(3);
    EXPECT_EQ(c_->actionButton, 3);
    EXPECT_EQ(hud.releases, 1);
    EXPECT_EQ(hud.lastReleased, 1) << "the old button goes back";
    EXPECT_EQ(hud.highlights, 1);
    EXPECT_EQ(hud.lastButton, 3) << "the new one lights up";
    EXPECT_EQ(c_->styleGauges[2].spentThisAction + c_->styleGauges[2].spentBeforeFrame, 0);
    EXPECT_EQ(c_->channelTime, 0);
    // This time the gauge of the style being entered holds a spent amount, which must be cleared
    // as that style is taken up.
    c_->styleGauges[0].spentThisAction = 4;
    c_->switchActionStyle(-1);
    EXPECT_EQ(c_->actionStyle, 2) << "-1 is ignored";
    EXPECT_EQ(hud.releases, 1) << "-1 tells the HUD nothing";
    // The button stays 3 but now belongs to another style, so the HUD gets a release and a
    // highlight for the same number.
    c_->switchActionStyle(0);
    EXPECT_EQ(c_->actionStyle, 0);
    EXPECT_EQ(c_->styleGauges[0].spentThisAction, 0);
    EXPECT_EQ(hud.releases, 2);
    EXPECT_EQ(hud.lastReleased, 3) << "the same button is released and lit again";
    EXPECT_EQ(hud.highlights, 2);
    EXPECT_EQ(hud.lastButton, 3);
    c_->clearFlag(1);
    c_->switchActionButton(1);
    EXPECT_EQ(c_->actionButton, 3) << "only the leader";
    EXPECT_EQ(hud.releases, 2);
}

}  // namespace
}  // namespace vireo::battle::test
