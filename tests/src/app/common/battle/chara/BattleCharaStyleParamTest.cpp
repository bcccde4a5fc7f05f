// The style auto-ability tables: the kind classes, combined and per-style queries, the lists
// with their re-arming, and the character's queries with the battle's current style.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaStyleParam.h>
#include <gtest/gtest.h>

#include <string>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

FixedName nameOf(const char* text) { return FixedName::fromText(text); }

TEST(StyleAutoAbilityTableTest, KindClasses) {
    struct Row {
        std::int32_t kind, arg0, arg1;
    };
    struct Case {
        const char* what;
        std::initializer_list<Row> rows;
        std::int32_t kind;
        bool has;
        std::int32_t sum0, sum1;
    };
    // Two rows of 30000 add up to 60000, which wraps to 60000 - 65536 = -5536 in a signed 16-bit
    // value. Rows of kind 266 are stored under other kinds: arguments 4 and 1 give 5 under kind
    // 284, their second argument is dropped, kind 285 only gets its bit, and 266 itself reads as
    // absent.
    const Case cases[] = {
        {"summed adds both columns", {{40, 5, 1}, {40, 7, 2}}, 40, true, 12, 3},
        {"summed wraps at 16 bits", {{41, 30000, 0}, {41, 30000, 0}}, 41, true, -5536, 0},
        {"ignored kind", {{7, 9, 9}}, 7, false, 0, 0},
        {"ignored kind 292", {{292, 9, 9}}, 292, false, 0, 0},
        {"listed sets the bit only", {{172, 9, 9}}, 172, true, 0, 0},
        {"strongest keeps the larger", {{22, 3, 0}, {22, 8, 0}, {22, 5, 0}}, 22, true, 8, 0},
        {"266 adds to 284", {{266, 4, 6}, {266, 1, 0}}, 284, true, 5, 0},
        {"266 also sets 285", {{266, 4, 6}}, 285, true, 0, 0},
        {"266 not itself", {{266, 4, 6}}, 266, false, 0, 0},
        {"267 adds to 98", {{267, 3, 0}}, 98, true, 3, 0},
        {"267 also sets 286", {{267, 3, 0}}, 286, true, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty table, so sums and bits do not carry over from the one
        // before.
        StyleAutoAbilityTable table;
        for (const Row& r : c.rows) table.add(r.kind, r.arg0, r.arg1, nameOf("t"), nameOf("aa"));
        EXPECT_EQ(table.hasKind(c.kind), c.has) << c.what;
        EXPECT_EQ(table.getValue(c.kind, 0), c.sum0) << c.what;
        EXPECT_EQ(table.getValue(c.kind, 1), c.sum1) << c.what;
    }
}

TEST(StyleAutoAbilityTableTest, StrongestTextAndEqualArgumentsKeepTheFirst) {
    StyleAutoAbilityTable table;
    table.add(22, 5, 0, nameOf("first"), nameOf("a"));
    // An equal argument does not displace the entry already held, so the order of the adds decides
    // a tie. Only a larger one, such as the 6 below, replaces the text.
    table.add(22, 5, 0, nameOf("second"), nameOf("b"));
    EXPECT_EQ(table.strongestText(22), nameOf("first"));
    table.add(22, 6, 0, nameOf("third"), nameOf("c"));
    EXPECT_EQ(table.strongestText(22), nameOf("third"));
    table.add(23, 1, 0, nameOf("other"), nameOf("d"));
    EXPECT_EQ(table.strongestText(23), nameOf("other"));
    // A kind that was never added answers with an empty text.
    EXPECT_TRUE(table.strongestText(40).isEmpty());
}

class StyleParamTest : public BattleTest {};

TEST_F(StyleParamTest, KindsPastTheTableAreReportedAndNotAdded) {
    StyleAutoAbilityTable table;
    // Reading the reports also empties them, so this call drops older text and the next one holds
    // only what the five adds produced.
    reports();
    for (std::int32_t kind : {293, 300, 303, 304, 511}) table.add(kind, 1, 1, nameOf(""), nameOf("far"));
    const std::string text = reports();
    EXPECT_NE(text.find("far"), std::string::npos);
    EXPECT_NE(text.find("511"), std::string::npos);
    for (std::int32_t kind : {293, 300, 303}) EXPECT_FALSE(table.hasKind(kind)) << kind;
    EXPECT_EQ(table.getValue(300, 0), 0);
    // Kind 291 is still inside the table and goes in without a report, as the last check of this
    // test confirms.
    table.add(291, 2, 0, nameOf(""), nameOf("last"));
    EXPECT_EQ(table.getValue(291, 0), 2);
    // The last kinds have a word of their own in the kind bits.
    EXPECT_TRUE(table.hasKind(291));
    // The neighbouring kind stays clear, so setting the bit for 291 does not spill onto 290.
    EXPECT_FALSE(table.hasKind(290));
    EXPECT_EQ(reports().find("last"), std::string::npos);
}

TEST_F(StyleParamTest, CombinedQueriesAndLists) {
    BattleCharaStyleParam set;
    for (StyleAutoAbilityTable& t : set.styleTable) t.allocateList(3);
    // A capacity of two is chosen so that the later adds can overflow the shared list: one entry
    // for kind 172, one for kind 14, and no room for kind 18.
    set.sharedTable.allocateList(2);
    set.styleTable[1].add(40, 5, 0, nameOf(""), nameOf("s"));
    set.styleTable[1].add(40, 2, 0, nameOf(""), nameOf("s2"));
    set.sharedTable.add(40, 10, 0, nameOf(""), nameOf("sh"));
    EXPECT_EQ(set.getStyleValue(40, 0, 1), 7);
    // Style 1 holds 5 + 2 = 7 and the shared table 10, which makes 17. Style 0 has nothing of kind
    // 40, so its combined value is the shared 10 alone.
    EXPECT_EQ(set.getCombinedValue(40, 0, 1), 17);
    EXPECT_EQ(set.getCombinedValue(40, 0, 0), 10);
    EXPECT_EQ(set.getSharedValue(40, 0), 10);
    // Style 2 has no row of kind 40 either; the shared table alone makes the answer true.
    EXPECT_TRUE(set.hasKind(40, 2));
    // A member auto ability goes into every style: once per combined query.
    for (StyleAutoAbilityTable& t : set.styleTable) t.add(172, 0, 0, nameOf(""), nameOf("gauge"));
    set.sharedTable.add(172, 0, 0, nameOf(""), nameOf("gaugeShared"));
    set.styleTable[0].add(198, 60, 0, nameOf(""), nameOf("timed"));
    // Style 0 lists its 172 and 198 entries and then the shared 172, three in all. Style 1 has no
    // 198 entry and comes to two.
    EXPECT_EQ(set.getCombinedListCount(0), 3);
    EXPECT_EQ(set.getCombinedListCount(1), 2);
    // The style's own entries come first and the shared ones follow, so index 2 is the shared
    // entry. An index outside the list gives null.
    EXPECT_EQ(set.getCombinedListItem(0, 2)->name, nameOf("gaugeShared"));
    EXPECT_EQ(set.getCombinedListItem(0, 3), nullptr);
    EXPECT_EQ(set.getCombinedListItem(0, -1), nullptr);
    for (std::int32_t i = 0; i < 3; ++i) set.getCombinedListItem(0, i)->word |= ListedAutoAbility::kUsed;
    // Re-arming works by kind across both the style's list and the shared list, so entries 0 and 2
    // are cleared and the 198 entry between them stays used.
    set.rearmKind(172, 0);
    EXPECT_FALSE(set.getCombinedListItem(0, 0)->used());
    EXPECT_TRUE(set.getCombinedListItem(0, 1)->used());  // kind 198
    EXPECT_FALSE(set.getCombinedListItem(0, 2)->used());
    // A list that is full takes no more items; the bit is still set.
    set.sharedTable.add(14, 0, 0, nameOf(""), nameOf("x"));
    set.sharedTable.add(18, 0, 0, nameOf(""), nameOf("y"));
    EXPECT_EQ(set.sharedTable.listCount(), 2);
    EXPECT_TRUE(set.sharedTable.hasKind(18));
    // A style outside 0..2.
    for (std::int32_t s : {-1, 3}) {
        EXPECT_FALSE(set.hasKind(40, s));
        EXPECT_EQ(set.getCombinedValue(40, 0, s), 0);
        EXPECT_EQ(set.getCombinedListCount(s), 0);
        EXPECT_EQ(set.getCombinedListItem(s, 0), nullptr);
        EXPECT_TRUE(set.getStrongestText(22, s).isEmpty());
    }
}

TEST_F(StyleParamTest, TheCharacterAsksWithTheCurrentStyle) {
    BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
    // The character has no styleParam at first, and its queries must then answer false and 0.
    EXPECT_FALSE(c->hasAutoAbility(40, 0));
    EXPECT_EQ(c->getAutoAbilityValue(40, 0), 0);
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    // Only style 2 gets a row, with different arguments 3 and 4, so a query using the wrong style
    // or the wrong column shows up.
    c->styleParam->styleTable[2].add(40, 3, 4, nameOf(""), nameOf("a"));
    EXPECT_TRUE(c->hasAutoAbility(40, 2));
    EXPECT_EQ(c->getAutoAbilityValue2(40, 2), 4);
    // Before the leader has a style, -1 resolves to -1 and answers false.
    EXPECT_FALSE(c->hasAutoAbility(40, -1));
    // Once the battle has a current style, -1 stands for it and finds the row in style 2.
    battle_->currentStyle = 2;
    EXPECT_TRUE(c->hasAutoAbility(40, -1));
    EXPECT_EQ(c->getAutoAbilityValue(40, -1), 3);
    battle_->releaseBattleChara(c->getHandle());
    // The style query is static and can be called with no battle in existence; it must then answer
    // -1. The character is released first, while its battle is still there.
    destroyBattleMain();
    EXPECT_EQ(BattleMain::getCurrentStyleIndex(), -1);
    // A new battle is made so that battle_ does not stay behind as a pointer to the destroyed one.
    battle_ = createBattleMain();
}

}  // namespace
}  // namespace vireo::battle::test

namespace vireo::battle::test {
namespace {

TEST_F(StyleParamTest, ATimedAutoAbilityFiresOnceAtItsChannelTime) {
    BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
    // The ability fires only while flag 1 is set, as the last step of this test shows by clearing
    // it.
    c->setFlag(1);
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    c->styleParam->styleTable[0].allocateList(2);
    c->styleParam->styleTable[0].add(198, 60, 0, FixedName::fromText(""), FixedName::fromText("timed"));
    battle_->currentStyle = 0;
    c->channelTime = 999;
    // The update passes 16 but does not add it to channelTime before the check: 999 + 16 would
    // already have passed 1000 and fired.
    c->update(16, 16);
    EXPECT_EQ(c->timedAutoAbilitiesFired, 0);
    c->channelTime = 1000;
    c->update(16, 16);
    EXPECT_EQ(c->timedAutoAbilitiesFired, 1);
    EXPECT_TRUE(c->styleParam->getCombinedListItem(0, 0)->used());
    // The time is far past the limit, so only the used mark holds back a second firing.
    c->channelTime = 5000;
    c->update(16, 16);
    EXPECT_EQ(c->timedAutoAbilitiesFired, 1);
    // Not the leader: nothing fires.
    c->styleParam->rearmKind(198, 0);
    c->clearFlag(1);
    c->update(16, 16);
    EXPECT_EQ(c->timedAutoAbilitiesFired, 1);
}

}  // namespace
}  // namespace vireo::battle::test

namespace vireo::battle::test {
namespace {

TEST_F(StyleParamTest, FillingAGaugeReArmsItsKind172AbilitiesOnce) {
    BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    c->styleParam->styleTable[1].allocateList(1);
    c->styleParam->styleTable[1].add(172, 0, 0, FixedName::fromText(""), FixedName::fromText("refill"));
    ListedAutoAbility* item = c->styleParam->getCombinedListItem(1, 0);
    c->styleGauges[1].max = 30000;
    c->styleGauges[1].value = 25000;
    item->word |= ListedAutoAbility::kUsed;
    // 25000 + 10000 would be 35000 and is cut to the maximum of 30000. Reaching the maximum is
    // what clears the used mark.
    c->changeStyleGauge(10000, false, 1);
    EXPECT_EQ(c->styleGauges[1].value, 30000);
    EXPECT_FALSE(item->used());
    item->word |= ListedAutoAbility::kUsed;
    // The gauge was full before the call, so it is not filled anew and the used mark has to stay.
    c->changeStyleGauge(500, false, 1);  // stays at the maximum
    EXPECT_TRUE(item->used());
    // Only 30000 is there to take, so the value stops at 0, yet spentThisAction records the full
    // 40000 asked for.
    c->changeStyleGauge(-40000, false, 1);
    EXPECT_EQ(c->styleGauges[1].value, 0);
    EXPECT_EQ(c->styleGauges[1].spentThisAction, 40000);
    // With the second argument true the change raises spentGauge and leaves the running total at
    // 40000.
    c->changeStyleGauge(-10, true, 1);
    EXPECT_TRUE(c->spentGauge);
    EXPECT_EQ(c->styleGauges[1].spentThisAction, 40000);
    // Without a battle style, -1 changes nothing.
    c->styleGauges[0].max = 100;
    c->changeStyleGauge(50, false, -1);
    for (const BattleChara::StyleGauge& g : c->styleGauges) EXPECT_EQ(g.value, 0);
    battle_->currentStyle = 0;
    c->changeStyleGauge(50, false, -1);
    EXPECT_EQ(c->styleGauges[0].value, 50);
}

TEST_F(StyleParamTest, ReArmingKind198RestartsTheChannelTime) {
    BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    c->styleParam->styleTable[0].allocateList(1);
    c->styleParam->styleTable[0].add(198, 1, 0, FixedName::fromText(""), FixedName::fromText("t"));
    c->styleParam->getCombinedListItem(0, 0)->word |= ListedAutoAbility::kUsed;
    c->channelTime = 700;
    // Without a current style the channel time is still reset, but no list can be chosen, so the
    // entry keeps its used mark.
    c->rearmKind198AutoAbilities();  // no style yet
    EXPECT_EQ(c->channelTime, 0);
    EXPECT_TRUE(c->styleParam->getCombinedListItem(0, 0)->used());
    battle_->currentStyle = 0;
    // Now -1 resolves to style 0 and the same call also re-arms the entry.
    c->rearmKind198AutoAbilities();
    EXPECT_FALSE(c->styleParam->getCombinedListItem(0, 0)->used());
}

}  // namespace
}  // namespace vireo::battle::test
