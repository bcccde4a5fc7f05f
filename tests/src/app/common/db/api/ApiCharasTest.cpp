// The ability-item functions of the flat API over ability sheets written with vireo-pack's
// sheet writer: the battle's ability reward found by the level walk, the item values and
// names, and the absent answers of the character functions.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>

#include <string>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Gives one ability a ladder of item levels and checks the flat functions that hand those items
// out and read them back. SetUp writes the sheets first, then creates the managers and resolves
// the ability records. A reward goes from an item name to an id stored in the bag, and back
// through the ability item manager to an item name. The last test takes the managers away one
// after the other.
class ApiCharasTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_item", {{"abi_fire1", {{"u8ItemCategory", "5"}}},
                            {"abi_fire2b", {{"u8ItemCategory", "5"}}},
                            {"abi_fire3", {{"u8ItemCategory", "5"}}}});
        addSheet("r_bt_abi_grow", {{"fire", {{"u2Category", "1"}}}});
        // Sheet order: level 1, the fixed level 2, level 2, level 3.
        addSheet("r_item_abi", {{"abi_fire1", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}},
                                {"abi_fire2a", {{"sAbilityId", "fire"}, {"u4Lv", "2"}, {"u1Fixed", "1"}}},
                                {"abi_fire2b", {{"sAbilityId", "fire"}, {"u4Lv", "2"}}},
                                {"abi_fire3", {{"sAbilityId", "fire"}, {"u4Lv", "3"}}}});
        addSheet("r_bt_ability", {{"fire", {}}});
        DatabaseEquipmentManager::createInstance();
        DatabaseAbilityItemManager::createInstance();
        DatabaseAbilityItemManager::instance()->resolveRecords();
        DatabasePartyManager::createInstance();
    }
    void TearDown() override {
        DatabasePartyManager::destroyInstance();
        DatabaseAbilityItemManager::destroyInstance();
        DatabaseEquipmentManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // The item name the reward's id names; empty for no reward.
    std::string reward(const char* item, std::int32_t offset, std::int32_t boosted = 0) {
        const FixedName itemName = name(item);
        // The junk start value shows that the call itself empties the name when there is no
        // reward.
        FixedName out = name("junk");
        addAbilityItemReward(&out, &itemName, offset, boosted);
        if (out.isEmpty()) return "";
        const AbilityItem* added = DatabaseAbilityItemManager::instance()->getItem(AbilityId::fromName(out));
        EXPECT_NE(added, nullptr);
        // An id without an item yields "?", which no case expects, so the comparison fails as
        // well.
        return added != nullptr ? added->getItemName().c_str() : "?";
    }
};

TEST_F(ApiCharasTest, RewardTakesTheWalksItemAtTheLevelPlusTheOffset) {
    struct Case {
        const char* item;
        std::int32_t offset;
        const char* expected;
    } cases[] = {
        {"abi_fire1", 0, "abi_fire1"},
        {"abi_fire1", 1, "abi_fire2b"},  // the fixed row of level 2 never counts
        {"abi_fire1", 2, "abi_fire3"},
        {"abi_fire2b", -1, "abi_fire1"},
        {"abi_fire3", 5, "abi_fire3"},  // past the last level: the highest there is
        {"nope", 0, ""},
    };
    std::int32_t held = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, reward(c.item, c.offset)) << c.item << " " << c.offset;
        // Five of the six cases expect an item, so held ends at 5 and the bag must have exactly
        // five used entries: each reward adds one, and the refused one adds none.
        if (*c.expected != 0) ++held;
    }
    const ItemBag* bag = DatabasePartyManager::instance()->itemBags().bag(5);
    std::int32_t entries = 0;
    for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i) entries += bag->getEntry(i).name.isEmpty() ? 0 : 1;
    EXPECT_EQ(held, entries);
}

TEST_F(ApiCharasTest, ItemValuesAndNamesReadTheSlot) {
    const AbilityId id = DatabasePartyManager::instance()->addAbilityItemToBag(name("abi_fire1"), false);
    ASSERT_FALSE(id.isNone());
    FixedName out = name("junk");
    EXPECT_EQ(name("fire"), *getAbilityItemName(id.value(), &out));
    EXPECT_EQ(DatabaseAbilityItemManager::instance()->getItem(id)->getValue(0), getAbilityItemValue(id.value(), 0));
    EXPECT_EQ(FixedName{}, *getAbilityItemName(-1, &out));
    EXPECT_EQ(0, getAbilityItemValue(-1, 0));
    // One item was added to a fresh manager, so slot 3 is a valid id with nothing in it; -1 above
    // is no slot at all.
    EXPECT_EQ(FixedName{}, *getAbilityItemName(AbilityId::fromSlot(3).value(), &out));  // an empty slot
}

TEST_F(ApiCharasTest, WithoutTheirManagersNothingIsFoundOrAdded) {
    // The ability item manager still exists here, so the empty reward is due to the missing party
    // manager alone. TearDown destroys both managers once more, so destroyInstance must accept an
    // instance that is already gone.
    DatabasePartyManager::destroyInstance();
    EXPECT_EQ("", reward("abi_fire1", 0));
    DatabaseAbilityItemManager::destroyInstance();
    FixedName out = name("junk");
    EXPECT_EQ(FixedName{}, *getAbilityItemName(0, &out));
    EXPECT_EQ(0, getAbilityItemValue(0, 10));
    const FixedName a = name("c_a"), b = name("c_b");
    // These calls have no result to compare or answer false; the test is that they return without
    // a manager.
    renameChara(&a, &b);
    EXPECT_FALSE(checkCharasInBattleArea(1));
    ignoreHandle(nullptr);
}

}  // namespace
}  // namespace vireo::db::test
