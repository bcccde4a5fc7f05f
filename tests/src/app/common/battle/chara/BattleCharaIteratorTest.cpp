// The character iterator over a small battle: every kind with the three usual flag sets.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaIterator.h>
#include <app/common/battle/main/BattleMain.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

class BattleCharaIteratorTest : public BattleTest {
protected:
    // L leader (group 0, slot 0), M member (group 3, slot 2), C companion (group 2), E living
    // enemy, D dead enemy, T the player's target (flag 34), U an enemy that has not joined.
    void SetUp() override {
        BattleTest::SetUp();
        add('L', 0, 0, {1});
        add('M', 3, 2, {});
        add('C', 2, -1, {});
        add('E', 1, -1, {});
        add('D', 1, -1, {4});
        add('T', 1, -1, {34});
        BattleChara* u = add('U', 5, -1, {});
        u->setJoined(0);
    }
    BattleChara* add(char name, std::int32_t group, std::int32_t slot, std::initializer_list<std::int32_t> flags) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(group);
        c->setPartySlot(slot);
        c->setJoined(1);
        for (std::int32_t f : flags) c->setFlag(f);
        names_[c] = name;
        return c;
    }
    std::string walk(BattleCharaIterator it) {
        std::string seen;
        for (; it.current != nullptr; it.next()) seen += names_[it.current];
        return seen;
    }
    std::map<const BattleChara*, char> names_;
};

TEST_F(BattleCharaIteratorTest, EveryKindWithEachFlagSet) {
    struct Case {
        std::int32_t kind;
        const char* flags0;  // living joined
        const char* flags4;  // joined, dead too
        const char* flags1;  // living, not joined too
    };
    const Case cases[] = {
        {0, "LMCET", "LMCEDT", "LMCETU"}, {1, "MCET", "MCEDT", "MCETU"}, {2, "LM", "LM", "LM"},
        {3, "M", "M", "M"},               {4, "ET", "EDT", "ETU"},       {5, "", "", ""},
        {6, "L", "L", "L"},               {7, "T", "T", "T"},            {8, "E", "ED", "EU"},
        {9, "L", "L", "L"},               {10, "", "", ""},              {11, "M", "M", "M"},
        {12, "L", "L", "L"},              {13, "C", "C", "C"},           {14, "", "", ""},
        {-1, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walk(BattleCharaIterator(c.kind, 0)), c.flags0) << c.kind;
        EXPECT_EQ(walk(BattleCharaIterator(c.kind, 4)), c.flags4) << c.kind;
        EXPECT_EQ(walk(BattleCharaIterator(c.kind, 1)), c.flags1) << c.kind;
    }
    // Flags 2 without 1 selects nobody; 2 with 1 only those not joined.
    EXPECT_EQ(walk(BattleCharaIterator(0, 2)), "");
    EXPECT_EQ(walk(BattleCharaIterator(0, 3)), "U");
    // The default walk is kind 0 with flags 4.
    EXPECT_EQ(walk(BattleCharaIterator()), "LMCEDT");
}

TEST_F(BattleCharaIteratorTest, AnEndedWalkKeepsAnsweringNull) {
    BattleCharaIterator it(5, 4);
    EXPECT_EQ(it.current, nullptr);
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_EQ(it.next(), nullptr);
    destroyBattleMain();
    battle_ = createBattleMain();
    BattleCharaIterator empty;
    EXPECT_EQ(empty.current, nullptr);
    EXPECT_EQ(empty.next(), nullptr);
}

}  // namespace
}  // namespace vireo::battle::test
