// The battle's settlement over score and item sheets written by vireo-pack's sheet writer:
// what goes into the result record for won, lost and debug-decided battles, best records, the
// battle count and its trophies, the scene's drop item, items handed to the field or the bag,
// and the run of result records that stage placement starts over.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>
#include <util/lib_gf/PlayLog.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::Row;

// Stands in for the game around the battle. A test sets the plain fields to choose what the
// settlement is told, and reads back the battle count, trophies, field drops and bag items that
// the settlement hands out. The lists only grow, so a test that loops over cases clears the ones
// it checks.
class SettleServices : public BattleServices {
public:
    bool isDeathZoneBattle() override { return deathZone; }
    std::uint32_t fieldBattleFlags() override { return fieldFlags; }
    std::uint32_t applicationGameFlags() override { return appFlags; }
    std::uint32_t applicationFlags() override { return appWord; }
    std::int32_t sceneEndingKind(std::int32_t) override { return endKind; }
    std::int32_t battleConstant(const char* name, std::int32_t fallback) override {
        // Only the death zone's GP bonus has a value of its own; every other constant takes the
        // caller's fallback. Comparing as std::string matches the text of the name and not its
        // address.
        return std::string(name) == "iDZGpAdd" ? 1500 : fallback;
    }
    // The requested range is ignored, so a test has to choose a draw that fits the range itself.
    std::int32_t randomIndex(std::int32_t) override { return draw; }
    // This reports a drop for every scene. A test that wants none leaves the drop
    // value-initialized, whose chance of 0 never adds an item.
    bool sceneDropItem(std::int32_t, db::BattleSceneDrop* out) override {
        *out = drop;
        return true;
    }
    std::int32_t battleCount() override { return count; }
    void setBattleCount(std::int32_t c) override { count = c; }
    void unlockTrophy(std::int32_t index) override { trophies.push_back(index); }
    void sendFieldDrop(const FixedName& item, std::int32_t n, const float position[4]) override {
        fieldDrops.emplace_back(item.c_str(), n);
        // The position is copied element by element because the pointer is only known to be valid
        // during the call; the fourth component is dropped. Entry i here belongs to entry i of
        // fieldDrops.
        fieldDropPlaces.push_back({position[0], position[1], position[2]});
    }
    void addInventoryItem(const FixedName& item, std::int32_t n) override { bagged.emplace_back(item.c_str(), n); }

    bool deathZone = false;
    std::uint32_t fieldFlags = 0;
    std::uint32_t appFlags = 0;
    std::uint32_t appWord = 0;
    std::int32_t endKind = 0;
    std::int32_t draw = 0;
    db::BattleSceneDrop drop{};
    std::int32_t count = 0;
    std::vector<std::int32_t> trophies;
    std::vector<std::pair<std::string, std::int32_t>> fieldDrops, bagged;
    std::vector<std::array<float, 3>> fieldDropPlaces;
};

// Settles battles on a real BattleMain and result manager, with SettleServices as the
// surroundings. The usual path is decide(), then settleBattle(), then committed() to read the
// stored record. One BattleMain serves the whole test, so fields set for one case stay set for the
// next unless the test resets them.
class BattleSettleTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_item", {{"potion", {{"u8ItemCategory", "3"}}}, {"ore", {{"u8ItemCategory", "4"}}}});
        // Scene 42 has a score row with a title and can be scored; scene 43 has a row without a
        // title, for the case where the row alone is not enough. Other scene numbers have no row
        // at all.
        addSheet("r_bt_score_rslt",
                 {{"boss", {{"sTitleId", "sc_boss"}, {"i18BattleSituationId", "42"}, {"u1LastOne", "1"}}},
                  {"plain", {{"i18BattleSituationId", "43"}, {"u1LastOne", "1"}}}});
        db::DatabaseBattleResultManager::createInstance();
        // The services are in place before the battle is created, and TearDown removes them only
        // after it is destroyed, so the battle never exists without them. They belong to the
        // fixture, so the global pointer must be cleared before the fixture ends.
        setBattleServices(&services_);
        battle_ = createBattleMain();
    }
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        db::testing::destroyBattleResultManager();
        DbSheetTest::TearDown();
    }
    // A decided battle of the scene with its player at hp of 100.
    void decide(std::int32_t scene, std::int32_t result, std::int32_t hp = 100) {
        battle_->sceneId = scene;
        battle_->battleResult = result;
        // Each call creates another character and points playerHandle at it, so a test that
        // decides several battles always settles with the latest player.
        BattleChara* player = BattleMain::getBattleChara(battle_->createBattleChara());
        player->setMaxHp(100);
        player->setHp(hp);
        battle_->playerHandle = player->getHandle();
    }
    static std::int32_t index() { return db::DatabaseBattleResultManager::instance()->getCurrentIndex(); }
    // The record the settlement committed.
    static db::DatabaseBattleResult committed() {
        db::DatabaseBattleResult r;
        // Settling moves the current index on by one, so the finished record is the previous one.
        // EXPECT is used because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(db::DatabaseBattleResultManager::instance()->copyPreviousResult(&r));
        return r;
    }
    bool unlocked(std::int32_t trophy) const {
        for (std::int32_t t : services_.trophies)
            if (t == trophy) return true;
        return false;
    }
    SettleServices services_;
    BattleMain* battle_ = nullptr;
};

TEST_F(BattleSettleTest, AWonScoredBattleFillsTheRecordAndCommitsIt) {
    // A draw of 9999 against a chance of 5000 misses, which keeps the drop count at 0 further
    // down.
    services_.draw = 9999;  // the scene drop is not drawn
    services_.drop = {FixedName::fromText("ore"), 1, 5000, false};
    decide(42, 1);
    battle_->resultTimeMs = 65400;
    battle_->pausedTotalMs = 400;
    battle_->gpGained = 3000;
    battle_->settleBattle();
    EXPECT_EQ(index(), 1);
    const db::DatabaseBattleResult r = committed();
    EXPECT_STREQ(r.scoreName.c_str(), "sc_boss");
    // Paused time is taken off: 65400 - 400 = 65000 ms. The best record holds the same time in
    // whole seconds, 65.
    EXPECT_EQ(r.resultTimeMs, 65000);
    EXPECT_EQ(r.outcome, 1);
    EXPECT_EQ(r.difficulty, 1);  // no configuration: normal
    EXPECT_EQ(r.percent, 150);   // 3000 / 2000 GP units x 100
    EXPECT_GE(r.score, 1);       // points never below 1
    // No best was stored for scene 42, so any score is a new record and becomes the best itself.
    EXPECT_EQ(r.newRecord, 1);
    EXPECT_EQ(r.bestScore, r.score);
    EXPECT_EQ(r.getDropCount(), 0);
    const db::BattleScore* best = db::findBattleBestScore(42, 1);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->value, r.score);
    EXPECT_EQ(best->value2, 65);  // seconds
    EXPECT_EQ(best->mark, r.grade);
    EXPECT_EQ(services_.count, 1);
    EXPECT_TRUE(unlocked(42));  // one scored scene has a record
    EXPECT_FALSE(unlocked(43));
}

// Each case settles one battle and checks the record, the battle count and the trophies. Result 2
// is not settled at all, while 1 and 3 are. storedPoints of -1 means that no best is stored
// beforehand, and countBefore of -1 that no count is kept.
TEST_F(BattleSettleTest, BestRecordsOutcomesAndTheBattleCountFollowTheirRules) {
    struct Case {
        const char* what;
        std::int32_t scene, result, storedPoints, countBefore, endKind, resultMark;
        bool debugDecided;
        bool scored, committed, newRecord;
        std::int32_t countAfter;
        std::vector<std::int32_t> trophies;
    };
    // Trophies for the battle count are given for every threshold already reached, in rising
    // order: a count of 100 gives 34, 300 gives 34 and 35, and the maximum gives all three. The
    // maximum case also shows that the count does not overflow.
    const Case cases[] = {
        {"a scene without a score row counts as fought", 7, 1, -1, 99, 0, -1, false, false, true, false, 100, {34}},
        {"a score row without a name is not scored", 43, 1, -1, 299, 0, -1, false, false, true, false, 300, {34, 35}},
        {"equal points keep the stored best", 42, 1, 1, 0, 0, -1, false, true, true, false, 1, {42}},
        {"a higher stored best stays shown", 42, 3, 50, 0, 0, -1, false, true, true, false, 1, {42}},
        {"a lost battle is not settled", 42, 2, -1, 5, 0, -1, false, false, false, false, 5, {}},
        {"the count stops at its maximum", 7, 1, -1, 2147483647, 0, -1, false, false, true, false, 2147483647,
         {34, 35, 36}},
        {"no count kept: nothing counted", 7, 1, -1, -1, 0, -1, false, false, true, false, -1, {}},
        {"a debug-decided battle keeps only its difficulty", 42, 1, -1, 5, 0, -1, true, false, true, false, 5, {}},
        {"scene 11900 unlocks its trophy", 11900, 1, -1, 0, 0, -1, false, false, true, false, 1, {32}},
        {"scene 4990 unlocks its trophy", 4990, 1, -1, 0, 0, -1, false, false, true, false, 1, {33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services_.count = c.countBefore;
        services_.trophies.clear();
        services_.endKind = c.endKind;
        // Every committed case uses up one of the four records of a run, so without this reset the
        // table would run out of records and index() could not be compared with 1.
        db::resetBattleResults();
        db::DatabaseBattleResultManager::instance()->clearScores();
        if (c.storedPoints >= 0) db::updateBattleBestScore(42, c.storedPoints, 9, 3, 1);
        decide(c.scene, c.result);
        battle_->resultTimeMs = 10000;
        battle_->resultMark = c.resultMark;
        // The flag is written for both values, since a debug-decided case would otherwise leave it
        // set for the cases that follow.
        battle_->setFlag(53, c.debugDecided);
        battle_->settleBattle();
        EXPECT_EQ(index(), c.committed ? 1 : 0);
        EXPECT_EQ(services_.count, c.countAfter);
        EXPECT_EQ(services_.trophies, c.trophies);
        // An unsettled battle commits nothing, so there is no previous record to read.
        if (!c.committed) continue;
        const db::DatabaseBattleResult r = committed();
        EXPECT_EQ(r.difficulty, 1);
        EXPECT_EQ(!r.scoreName.isEmpty(), c.scored);
        EXPECT_EQ(r.newRecord, c.newRecord ? 1 : 0);
        if (c.debugDecided) {
            EXPECT_EQ(r.outcome, 0);
            EXPECT_EQ(r.resultTimeMs, 0);
        } else {
            EXPECT_EQ(r.outcome, c.result);
            EXPECT_EQ(r.resultTimeMs, 10000);
        }
        if (c.scored) {
            if (c.storedPoints == 1) {
                EXPECT_EQ(r.score, 1);  // the equal case is equal
            }
            EXPECT_EQ(r.bestScore, std::max(c.storedPoints, r.score));
            // Each scored case in this table stores a best that is at least as high as its score,
            // so the stored value must survive and the lookup finds a record. A case that sets a
            // new record would need a different expectation here.
            EXPECT_EQ(db::findBattleBestScore(42, 1)->value, c.storedPoints);
        } else {
            EXPECT_EQ(r.score, 0);
        }
    }
}

TEST_F(BattleSettleTest, TheSceneDropAndTheDeathZoneGpComeOnlyWithAFullSettlement) {
    struct Case {
        const char* what;
        std::int32_t chance, draw, endKind, resultMark;
        std::uint32_t fieldFlags;
        bool added, printed, deathZoneGp;
    };
    // The chance is out of 10,000 and a draw must lie below it: with 5000, a draw of 4999 adds the
    // item and 5000 does not. Chances of 0 and 10,000 are decided without printing a check. The
    // last three cases vary what makes a settlement full, which governs the drop and the death
    // zone's GP together.
    const Case cases[] = {
        {"10,000 always adds and prints nothing", 10000, 9999, 0, -1, 0, true, false, true},
        {"0 never adds", 0, 0, 0, -1, 0, false, false, true},
        {"a draw below the chance adds", 5000, 4999, 0, -1, 0, true, true, true},
        {"a draw at the chance does not", 5000, 5000, 0, -1, 0, false, true, true},
        {"end kind 5 with a result mark is not a full settlement", 10000, 0, 5, 1, 0, false, false, false},
        {"end kind 5 without a mark is", 10000, 0, 5, 0, 0, true, false, true},
        {"a field battle without rewards", 10000, 0, 0, -1, 1u << 15, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::resetBattleResults();
        services_.bagged.clear();
        services_.drop = {FixedName::fromText("ore"), 3, c.chance, false};
        services_.draw = c.draw;
        services_.endKind = c.endKind;
        services_.fieldFlags = c.fieldFlags;
        services_.deathZone = true;
        decide(7, 1);
        battle_->resultMark = c.resultMark;
        // The settlement itself puts the bonus into gpGained, so it has to start from 0 for the
        // 1500 below to come from this case alone.
        battle_->gpGained = 0;
        // Capture starts again for each case, so a check line printed by an earlier case does not
        // count for one that should print nothing.
        captureReports();
        battle_->settleBattle();
        const std::string printed = reports();
        EXPECT_EQ(printed.find("scene drop item check") != std::string::npos, c.printed);
        if (c.printed) {
            // The text has a fixed prob(5000), so a case that expects the line to be printed must
            // use that chance.
            const std::string line =
                std::string(c.added ? "0=OK" : "0=NG") + " | rand(" + std::to_string(c.draw) + ") : prob(5000)";
            EXPECT_NE(printed.find(line), std::string::npos);
        }
        const db::DatabaseBattleResult r = committed();
        EXPECT_EQ(r.getDropCount(), c.added ? 1 : 0);
        // The drawn item goes into the record and is also handed to the bag in the same
        // settlement, with its count of 3.
        EXPECT_EQ(services_.bagged.size(), c.added ? 1u : 0u);
        if (c.added) {
            EXPECT_EQ(services_.bagged[0], std::make_pair(std::string("ore"), 3));
        }
        EXPECT_EQ(battle_->gpGained, c.deathZoneGp ? 1500 : 0);
        // The percentage already includes the bonus: 1500 / 2000 x 100 = 75.
        EXPECT_EQ(r.percent, c.deathZoneGp ? 75 : 0);
    }
}

TEST_F(BattleSettleTest, FieldDropsStayOutOfTheListedScenesAndResultItemsAreLeftToTheScreen) {
    // Scene 1802 is the counterexample: it lies next to listed scenes but still gets its field
    // drop.
    for (std::int32_t scene : {1800, 1801, 5900, 5901, 5902, 6800, 7800, 7801, 1802}) {
        SCOPED_TRACE(scene);
        db::resetBattleResults();
        services_.fieldDrops.clear();
        services_.bagged.clear();
        services_.drop = {};
        // Kind 0x20 marks the ore as a field drop. The potion with the ability bit goes neither to
        // the field nor to the bag. Both stay in the committed record, even where the scene holds
        // the field drop back.
        db::addBattleResultItem(FixedName::fromText("ore"), 2, 0, 0x20);
        db::addBattleResultItem(FixedName::fromText("potion"), 1, 0, db::kDropKindAbilityBit);
        decide(scene, 1);
        battle_->settleBattle();
        EXPECT_EQ(services_.fieldDrops.size(), scene == 1802 ? 1u : 0u);
        EXPECT_TRUE(services_.bagged.empty());
        EXPECT_EQ(committed().getDropCount(), 2);
    }
}

TEST_F(BattleSettleTest, FieldDropsLieWhereTheirCharacterFellOrAtTheStageCentre) {
    db::addBattleResultItem(FixedName::fromText("ore"), 0, 0, 0x20);
    db::addBattleResultItem(FixedName::fromText("potion"), 0, 0, 0x20);
    // The same item appears twice with different kinds, and the kind decides where each goes: 0x20
    // puts one on the field, and kind 0 sends the other to the bag with its count of 2.
    db::addBattleResultItem(FixedName::fromText("potion"), 2, 0, 0);
    decide(7, 1);
    // Row 3 of the stage matrix is its translation, which serves as the place for the potion
    // because no place is noted for it.
    battle_->stageMatrix.row[3] = Varn::Kiva::Engine::Math::Vector(-4.0f, 1.0f, 6.0f, 1.0f);
    battle_->noteFieldDropPlace(FixedName::fromText("ore"), Varn::Kiva::Engine::Math::Vector(1.0f, 0.0f, 2.0f, 1.0f));
    // A second character of the same drop moves its place to where it fell.
    battle_->noteFieldDropPlace(FixedName::fromText("ore"), Varn::Kiva::Engine::Math::Vector(3.0f, 0.5f, 9.0f, 1.0f));
    battle_->settleBattle();
    ASSERT_EQ(services_.fieldDrops.size(), 2u);
    // Places are looked up by item name, so the test does not depend on the order in which the
    // drops are sent.
    std::map<std::string, std::array<float, 3>> places;
    for (std::size_t i = 0; i < services_.fieldDrops.size(); ++i)
        places[services_.fieldDrops[i].first] = services_.fieldDropPlaces[i];
    EXPECT_EQ(places["ore"], (std::array<float, 3>{3.0f, 0.5f, 9.0f}));
    EXPECT_EQ(places["potion"], (std::array<float, 3>{-4.0f, 1.0f, 6.0f}));
    EXPECT_EQ(services_.bagged, (std::vector<std::pair<std::string, std::int32_t>>{{"potion", 2}}));
    // The next battle starts without the places.
    battle_->prepareBattle();
    EXPECT_EQ(battle_->fieldDropPlaceCount, 0);
}

TEST_F(BattleSettleTest, StagePlacementStartsTheRunOverUnlessTheGameContinuesIt) {
    BattleSceneRequest request;
    request.scene = 7;
    // Two advances leave the index at 2, so a run that continues (2) can be told from one that
    // starts over (0).
    db::advanceBattleResult();
    db::advanceBattleResult();
    services_.appFlags = 8;  // a run of battles
    PlaceBattleStage(request, 0);
    // Flag 22 follows the continue bit on every placement: it is set here and cleared again by the
    // second placement on the same battle.
    EXPECT_TRUE(battle_->flag(22));
    EXPECT_EQ(index(), 2);
    services_.appFlags = 0;
    PlaceBattleStage(request, 0);
    EXPECT_FALSE(battle_->flag(22));
    EXPECT_EQ(index(), 0);
}

// Five won battles in one run of the game, whose flag word has its main-archive, debug-files
// and main-services bits set: each placement starts the run over, so the fifth commits as the
// first did (the result records hold four), and each battle's items reach the bag and the field.
TEST_F(BattleSettleTest, FiveWonBattlesInOneRunEachStartTheRunOverAndKeepTheirItems) {
    // 0x1c is 4 + 8 + 16, so it contains the same bit 8 that continues a run when it is set in the
    // game flags. Here it sits in the other flag word, and appFlags stays 0, so each placement
    // must still start over.
    services_.appWord = 0x1cu;
    services_.draw = 9999;
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        BattleSceneRequest request;
        request.scene = 42;
        PlaceBattleStage(request, 0);
        EXPECT_FALSE(battle_->flag(21));
        EXPECT_FALSE(battle_->flag(22));
        ASSERT_EQ(index(), 0);
        // The items are added after the placement, so they go into the record that the restart has
        // just made current.
        db::addBattleResultItem(FixedName::fromText("potion"), 1, 0, 0);
        db::addBattleResultItem(FixedName::fromText("ore"), 0, 0, 0x20);
        decide(42, 1);
        battle_->settleBattle();
        EXPECT_EQ(index(), 1);
    }
    // The lists are not cleared between battles, so five entries mean that each battle handed over
    // its items exactly once.
    EXPECT_EQ(services_.bagged, (std::vector<std::pair<std::string, std::int32_t>>(5, {"potion", 1})));
    ASSERT_EQ(services_.fieldDrops.size(), 5u);
    for (const auto& drop : services_.fieldDrops) EXPECT_EQ(drop.first, "ore");
}

TEST_F(BattleSettleTest, TheDatabaseHearsOfTheDeathZoneGpAndOfTheScenePlayedAtItsDifficulty) {
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    // The maximum is raised so that two bonuses of 1500 fit; the ASSERT below confirms that the
    // limit does not cut the sum short.
    party->setMaxGp(9999);
    const std::int32_t gpBefore = party->getGp();
    services_.deathZone = true;
    for (int i = 0; i < 2; ++i) {
        decide(42, 1);
        battle_->settleBattle();
    }
    ASSERT_GE(party->getMaxGp(), gpBefore + 3000);
    // The party's own GP grows by 2 x 1500, one bonus for each settled battle.
    EXPECT_EQ(party->getGp(), gpBefore + 3000);
    // Boss slot 0 (the row's save index): played twice at normal, a time from the first best.
    EXPECT_EQ(party->getBossDefeatedCount(1, 0), 2);
    EXPECT_EQ(party->getBossDefeatedCount(0, 0), 0);
    db::DatabasePartyManager::destroyInstance();
}

TEST_F(BattleSettleTest, PreparationStartsTheScoreTalliesAndTheBattlePlayLogFromZero) {
    battle_->gpGained = 4000;
    battle_->gpInUse = 300;
    battle_->usedItemCount = 9;
    battle_->highestEnemyRank = 12;
    // findOrAdd returns the existing entry when the name is known, so the values written here are
    // the ones read back after the preparation.
    PlayLogParamTable::instance().findOrAdd("battle.dead").setInt(3);
    PlayLogParamTable::instance().findOrAdd("battle.qvtRecoverTime").setInt(800);
    battle_->prepareBattle();
    EXPECT_EQ(battle_->gpGained, 0);
    EXPECT_EQ(battle_->gpInUse, 0);
    EXPECT_EQ(battle_->usedItemCount, 0);
    EXPECT_EQ(battle_->highestEnemyRank, 0);  // nobody joined
    EXPECT_EQ(PlayLogParamTable::instance().findOrAdd("battle.dead").getInt(), 0);
    EXPECT_EQ(PlayLogParamTable::instance().findOrAdd("battle.qvtRecoverTime").getInt(), 0);
}

TEST_F(BattleSettleTest, ScenesNineThousandNineHundredAndItsNextUseTwoLongVoiceSlots) {
    for (const auto& [scene, dual] : {std::pair{9900, 1}, {9901, 1}, {9902, 0}, {42, 0}}) {
        battle_->sceneId = scene;
        // The field starts at the opposite of the expected value, so a preparation that left it
        // alone would fail for every scene, including those that expect 0.
        battle_->longVoiceDual = std::uint8_t(1 - dual);
        battle_->prepareBattle();
        EXPECT_EQ(battle_->longVoiceDual, dual) << scene;
    }
}

using BattleSettleDeathTest = BattleSettleTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has an alias. Four settlements without a reset fill the run's records, and the fifth must stop
// the program instead of writing past them. EXPECT_DEATH runs its statement in a child process, so
// the battle here stays unsettled and TearDown still works on it.
TEST_F(BattleSettleDeathTest, AFifthBattleInOneRunStops) {
    for (int i = 0; i < 4; ++i) {
        decide(7, 1);
        battle_->settleBattle();
    }
    EXPECT_EQ(index(), 4);
    decide(7, 1);
    EXPECT_DEATH(battle_->settleBattle(), "more than 4 battles in one run");
}

}  // namespace
}  // namespace vireo::battle::test
