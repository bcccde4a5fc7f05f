/*
 * Checks the functions over the monster book, the shops and the story monsters against small
 * sheets made in the test and a live DatabaseMenu record. The main fixture adds the sheets, then
 * creates the record; sheet rows give the limits, names and bit numbers, while the record keeps
 * kills, masks and unlock bits. An observer counts kill and extinction events into globals that
 * SetUp clears. A second fixture covers unviewed monsters per type, and one plain test covers a
 * string copy. Some tests destroy the record halfway to see what the functions answer without it.
 */
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/field/FieldApi.h>
#include <util/lib_gf/WorldTime.h>

#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

int gIncreases = 0;
int gIncreaseTotal = 0;
int gExtinctions = 0;

// The map is a copy, so the two fixed fields can be added to it; they replace entries of the same
// key.
Row monster(const char* name, int index, int extinct, std::map<std::string, std::string> more = {}) {
    more["u9SaveIndex"] = std::to_string(index);
    more["u16ExtinctCount"] = std::to_string(extinct);
    return {name, more};
}

// A version of a shop names its base in sBaseId and the day it starts in u4Day; the base itself
// has an empty base id.
Row shop(const char* name, const char* base, int day, int category = 0,
         std::map<std::string, std::string> more = {}) {
    more["sBaseId"] = base;
    more["u4Day"] = std::to_string(day);
    more["u3Category"] = std::to_string(category);
    return {name, more};
}

class MenuApiTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        gIncreases = gIncreaseTotal = gExtinctions = 0;
        MonsterBookObserver observer;
        observer.killIncrease = [](const FixedName&, std::int32_t, std::int32_t delta) {
            ++gIncreases;
            gIncreaseTotal += delta;
        };
        observer.extinction = [](const FixedName&, std::int32_t) { ++gExtinctions; };
        setMonsterBookObserver(observer);
        // The rows set up the special cases: "bat" is an alias of "boar", "gone" has the retired
        // race, "kin" names its last survivor, and five names end in "wolf", one more than the
        // name list holds.
        addSheet("r_monsbk", {monster("boar", 3, 10, {{"u16FewThreshold", "4"}}), monster("newt", 4, 0),
                              monster("bat", 5, 0, {{"sAliasSpec", "boar"}}),
                              monster("gone", 6, 5, {{"u7NewRace", "76"}}),
                              monster("kin", 7, 6, {{"sLastOneSpec", "kinlord"}}), monster("kinlord", 8, 1),
                              monster("wolf", 9, 2), monster("xwolf", 10, 2), monster("ywolf", 11, 2),
                              monster("zwolf", 12, 2), monster("{wolf", 13, 2), monster("xorc", 14, 3)});
        addSheet("r_shop",
                 {shop("shop_a", "", 0, 2, {{"u8SaveIndex", "1"}}),
                  shop("shop_a1", "shop_a", 1, 1, {{"u8SaveIndex", "2"}, {"sItemLabel1", "potion"}}),
                  shop("shop_a4", "shop_a", 4, 1,
                       {{"u8SaveIndex", "3"},
                        {"sItemLabel1", "potion"},
                        {"sItemLabel32", "elixir"},
                        {"u2ItemFlag32", "3"},
                        {"u2ItemFlag1", "1"}}),
                  shop("bazaar", "", 0, 0)});
        addSheet("r_storymonster", {{"dragon", {{"u4Index", "15"}}}, {"imp", {{"u4Index", "0"}}}});
        DatabaseMenu::createInstance();
    }
    void TearDown() override {
        DatabaseMenu::destroyInstance();
        setMonsterBookObserver(MonsterBookObserver{});
        // The clock is global, so the shop test's day must not carry over into the next test.
        vireo::field::api::SetWorldTime(0);
        DbSheetTest::TearDown();
    }
};

TEST_F(MenuApiTest, NamesResolveThroughPrefixesAliasesAndRetiredRows) {
    FixedName orc = name("orc"), bat = name("bat"), gone = name("gone"), none = name("none");
    // No row is called "orc"; the search finds "xorc", index 14. An alias keeps its own index, 5
    // for "bat", though its kills are counted on "boar".
    EXPECT_EQ(14, getMonsterIndex(&orc));
    EXPECT_EQ(-1, getMonsterIndex(&gone));
    EXPECT_EQ(-1, getMonsterIndex(&none));
    EXPECT_EQ(5, getMonsterIndex(&bat));
    // Kill counts go to the row the alias names.
    setKillCount(&bat, 2);
    FixedName boar = name("boar");
    EXPECT_EQ(2, getKillCount(&boar));
    EXPECT_EQ(findMonsterBookRow(&boar), resolveMonsterBookRow(&bat));
    EXPECT_EQ(findMonsterBookRow(&boar), getMonsterBookRowByIndex(3));
    EXPECT_EQ(nullptr, getMonsterBookRowByIndex(500));
    // Rows before the first prefixed name, without the retired race.
    EXPECT_EQ(6, getMonsterBookRowCount());
    EXPECT_EQ(0, getRegisteredMonsterCount());
    // The two mask arguments are the high and the low word: 1, 0 gives bit 32. With its mask no
    // longer zero the monster counts as registered.
    setMonsterMask(&boar, 1, 0);
    EXPECT_EQ(1ull << 32, getMonsterMask(&boar));
    EXPECT_EQ(1, getRegisteredMonsterCount());
    setMonsterLevel(&orc, 4);
    EXPECT_EQ(4, getMonsterLevel(&orc));
}

TEST_F(MenuApiTest, KillCountsStopAtTheExtinctCountAndReportTheExtinctionOnce) {
    FixedName boar = name("boar");
    EXPECT_EQ(1, setKillCount(&boar, 7));
    EXPECT_FALSE(isMonsterExtinct(3)) << "7 of 10";
    EXPECT_EQ(1, getExtinctState(&boar, nullptr, nullptr));
    EXPECT_EQ(2, getRemainState(&boar));  // 3 left: not above the threshold of 4
    // The stored count stops at the row's extinct count of 10, but the observer is told the full
    // step: 7, then 25 - 7 = 18, which makes the total of 25.
    EXPECT_EQ(1, setKillCount(&boar, 25));
    EXPECT_EQ(10, getKillCount(&boar));
    EXPECT_EQ(1, gExtinctions);
    EXPECT_EQ(2, gIncreases);
    EXPECT_EQ(25, gIncreaseTotal);
    // Already extinct: a further kill count raises no second extinction.
    setKillCount(&boar, 30);
    EXPECT_EQ(1, gExtinctions);
    // By save index (boar is 3): extinct once its kills reach the extinct count.
    EXPECT_TRUE(isMonsterExtinct(3));
    EXPECT_FALSE(isMonsterExtinct(500)) << "no row of that index";
    EXPECT_FALSE(isMonsterExtinct(-1));
    FixedName names[4];
    std::int32_t found = 0;
    EXPECT_EQ(3, getExtinctState(&boar, names, &found));
    ASSERT_EQ(1, found);
    EXPECT_EQ(boar, names[0]);
    FixedName none = name("none");
    EXPECT_EQ(0, setKillCount(&none, 3));
    EXPECT_EQ(0, getExtinctState(&none, nullptr, nullptr));
}

TEST_F(MenuApiTest, RemainAndExtinctStatesFollowTheLastSurvivor) {
    FixedName newt = name("newt"), kin = name("kin"), lord = name("kinlord"), boar = name("boar");
    // No extinct count: never extinct.
    setKillCount(&newt, 5000);
    EXPECT_EQ(5000, getKillCount(&newt));
    EXPECT_FALSE(isMonsterExtinct(getMonsterIndex(&newt)));
    EXPECT_EQ(1, getExtinctState(&newt, nullptr, nullptr));
    EXPECT_EQ(0, getRemainState(&newt));
    EXPECT_EQ(0, gExtinctions);
    // All kin killed while the lord lives: 2; the lord gone too: 3.
    setKillCount(&kin, 6);
    EXPECT_EQ(2, getExtinctState(&kin, nullptr, nullptr));
    EXPECT_EQ(2, getRemainState(&kin));
    setKillCount(&lord, 1);
    EXPECT_EQ(3, getExtinctState(&kin, nullptr, nullptr));
    EXPECT_EQ(3, getRemainState(&kin));
    // Remaining count against the rare threshold.
    setKillCount(&boar, 5);
    // The threshold is inclusive: 10 - 5 = 5 left is above 4 and reads 1, 10 - 6 = 4 left reads 2.
    EXPECT_EQ(1, getRemainState(&boar));
    setKillCount(&boar, 6);
    EXPECT_EQ(2, getRemainState(&boar));
}

TEST_F(MenuApiTest, AFifthExtinctNameIsReported) {
    FixedName wolf = name("wolf");
    // Killing "wolf" is enough to list prefixed names with it. The array holds four, so the fifth
    // of the family is left out with a report instead of being written past the end.
    setKillCount(&wolf, 2);
    FixedName names[4];
    std::int32_t found = 0;
    captureReports();
    EXPECT_EQ(3, getExtinctState(&wolf, names, &found));
    EXPECT_EQ(4, found);
    EXPECT_EQ(1u, count(reports(),
                        "1種でひょうじする絶滅名の数が想定以上です。プログラマに増やしてもらってください。"));
    EXPECT_STREQ("wolf", names[0].c_str());
    EXPECT_STREQ("xwolf", names[1].c_str());
}

TEST_F(MenuApiTest, ShopVersionsChangeByDayAtSixInTheMorning) {
    FixedName base = name("shop_a"), out;
    struct Case {
        Gf::WorldTime time;
        const char* version;
    };
    // A shop's day starts at six: one second before 6:00 on day 4 "shop_a1" still holds, and
    // "shop_a4" takes over at 6:00. Between versions the last one started stays, as on day 3.
    for (const Case c :
         {Case{0, "shop_a"}, Case{Gf::WorldTime::fromDayHourMinuteSecond(1, 6, 0, 0), "shop_a1"},
          Case{Gf::WorldTime::fromDayHourMinuteSecond(3, 12, 0, 0), "shop_a1"},
          Case{Gf::WorldTime::fromDayHourMinuteSecond(4, 5, 59, 59), "shop_a1"},
          Case{Gf::WorldTime::fromDayHourMinuteSecond(4, 6, 0, 0), "shop_a4"}}) {
        vireo::field::api::SetWorldTime(c.time);
        EXPECT_STREQ(c.version, getCurrentShopVersion(&out, &base)->c_str()) << c.time.ticks;
    }
    FixedName a4 = name("shop_a4"), a1 = name("shop_a1"), none = name("none");
    // Going back runs from "shop_a4" over "shop_a1" to the base, and from the base to an empty
    // name.
    EXPECT_STREQ("shop_a1", getPreviousShopVersion(&out, &a4)->c_str());
    EXPECT_STREQ("shop_a", getPreviousShopVersion(&out, &a1)->c_str());
    EXPECT_TRUE(getPreviousShopVersion(&out, &base)->isEmpty());
    EXPECT_TRUE(getPreviousShopVersion(&out, &none)->isEmpty());
}

TEST_F(MenuApiTest, ShopItemsUnlocksAndTheSortedList) {
    FixedName a4 = name("shop_a4"), a1 = name("shop_a1"), base = name("shop_a");
    FixedName potion = name("potion"), elixir = name("elixir"), empty{};
    EXPECT_TRUE(shopSells(&a4, &elixir));
    EXPECT_FALSE(shopSells(&a1, &elixir));
    EXPECT_TRUE(isShopUnlocked(&base));  // no base id
    EXPECT_FALSE(isShopUnlocked(&a4));
    // An item is new in a version when the one before does not sell it and the version is still
    // locked: "elixir" first comes in "shop_a4", "potion" was in "shop_a1" already. Unlocking ends
    // it.
    EXPECT_TRUE(isShopItemNew(&a4, &elixir));
    EXPECT_FALSE(isShopItemNew(&a4, &potion));
    EXPECT_FALSE(isShopItemNew(&a4, &empty));
    setShopUnlocked(&a4, true);
    EXPECT_TRUE(isShopUnlockedAt(3));
    EXPECT_FALSE(isShopItemNew(&a4, &elixir));
    const std::uint8_t* row = ds::DatasheetManager::instance()->find(name("r_shop"))->findRecord(a4, false);
    FixedName label;
    // Item positions count from 0 while the fields count from 1: position 31 is sItemLabel32 and
    // u2ItemFlag32, and 32 is past the last and gives an empty name.
    EXPECT_STREQ("elixir", getShopItemLabel(&label, row, 31)->c_str());
    EXPECT_TRUE(getShopItemLabel(&label, row, 32)->isEmpty());
    EXPECT_EQ(3, getShopItemFlag(row, 31));
    EXPECT_EQ(1, getShopItemFlag(row, 0));
    FixedName list[kShopListCapacity];
    // Sorted by category first: "bazaar" has 0, "shop_a1" and "shop_a4" 1, "shop_a" 2. By name
    // alone "shop_a" would come before its versions.
    ASSERT_EQ(4, listShopsSorted(list));
    const char* expected[] = {"bazaar", "shop_a1", "shop_a4", "shop_a"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(expected[i], list[i].c_str()) << i;
}

TEST_F(MenuApiTest, StoryMonstersAndWithoutTheRecord) {
    FixedName dragon = name("dragon"), imp = name("imp"), none = name("none");
    EXPECT_EQ(0, isStoryMonster(&dragon));
    setStoryMonster(&dragon);
    // The row's u4Index is the bit in storyBits, 15 for "dragon". A known monster reads 0 or 1; -1
    // means no row or, further down, no record.
    EXPECT_EQ(1, isStoryMonster(&dragon));
    EXPECT_EQ(0, isStoryMonster(&imp));
    EXPECT_EQ(1u << 15, DatabaseMenu::instance()->data().storyBits);
    EXPECT_EQ(-1, isStoryMonster(&none));
    DatabaseMenu::destroyInstance();
    FixedName boar = name("boar");
    EXPECT_EQ(-1, isStoryMonster(&dragon));
    EXPECT_EQ(0, setKillCount(&boar, 3));
    EXPECT_EQ(0, getKillCount(&boar));
    EXPECT_EQ(0, getRemainState(&boar));
    EXPECT_FALSE(isShopUnlocked(&boar));
    EXPECT_EQ(0, getMonsterBookRowCount());
}

TEST(DoubleTerminated, SecondTerminatorWhenThereIsRoom) {
    char out[6];
    std::memset(out, 'x', sizeof out);
    // "abc" takes 3 characters and two zeros, and the sixth byte stays untouched. Of eight
    // characters five fit, and the single zero left goes to out[5]. The result counts characters
    // without zeros.
    EXPECT_EQ(3u, copyDoubleTerminated(out, sizeof out, "abc"));
    EXPECT_EQ(0, out[3]);
    EXPECT_EQ(0, out[4]);
    EXPECT_EQ('x', out[5]);
    EXPECT_EQ(5u, copyDoubleTerminated(out, sizeof out, "abcdefgh"));
    EXPECT_EQ(0, out[5]);
    EXPECT_EQ(0u, copyDoubleTerminated(out, 1, "abc"));
    EXPECT_EQ(0, out[0]);
}

}  // namespace
}  // namespace vireo::db::test

namespace vireo::db::test {
namespace {

// "m_a" and "m_b" share type 61 and "m_c" has 62, so an answer for one type can be told from the
// other.
class MonsterTypeTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_monsbk", {{"m_a", {{"u9SaveIndex", "3"}, {"u7NewRace", "61"}, {"u1IsBoss", "1"},
                                       {"u2MemorySize", "3"}, {"u1CameraLimit", "1"}, {"u16SortNo", "9"}}},
                              {"m_b", {{"u9SaveIndex", "4"}, {"u7NewRace", "61"}}},
                              {"m_c", {{"u9SaveIndex", "5"}, {"u7NewRace", "62"}}}});
        DatabaseMenu::createInstance();
    }
    void TearDown() override {
        DatabaseMenu::destroyInstance();
        DbSheetTest::TearDown();
    }
};

TEST_F(MonsterTypeTest, ATypeHasUnviewedMonstersWhileAMetOneIsNotViewed) {
    EXPECT_FALSE(hasUnviewedMonsterOfType(61));
    // A nonzero mask makes save index 4, "m_b", a met monster; marking it seen takes the type's
    // mark away again.
    setMonsterMaskAt(4, 1);
    EXPECT_TRUE(hasUnviewedMonsterOfType(61));
    EXPECT_FALSE(hasUnviewedMonsterOfType(62));
    setMonsterSeenAt(4);
    EXPECT_FALSE(hasUnviewedMonsterOfType(61));
    // Viewed but not met counts for nothing.
    setMonsterSeenAt(5);
    EXPECT_FALSE(hasUnviewedMonsterOfType(62));
    DatabaseMenu::destroyInstance();
    EXPECT_FALSE(hasUnviewedMonsterOfType(61));
    DatabaseMenu::createInstance();
}

TEST_F(MonsterTypeTest, BossMemoryAndCameraFieldsReadBesideTheSortNumber) {
    using Book = SheetReader<ds::schema::kMonsterBookFields, 0>;
    const FixedName a = name("m_a"), b = name("m_b");
    const std::uint8_t* rowA = findMonsterBookRow(&a);
    const std::uint8_t* rowB = findMonsterBookRow(&b);
    ASSERT_NE(nullptr, rowA);
    ASSERT_NE(nullptr, rowB);
    // The fields read from "m_a" are all nonzero, so a wrong bit offset or width would mix in bits
    // of another field; "m_b" leaves u1IsBoss out, which reads 0.
    EXPECT_EQ(1u, Book::u(rowA, fieldIndex(ds::schema::kMonsterBookFields, "u1IsBoss")));
    EXPECT_EQ(3u, Book::u(rowA, fieldIndex(ds::schema::kMonsterBookFields, "u2MemorySize")));
    EXPECT_EQ(1u, Book::u(rowA, fieldIndex(ds::schema::kMonsterBookFields, "u1CameraLimit")));
    EXPECT_EQ(9u, Book::u(rowA, fieldIndex(ds::schema::kMonsterBookFields, "u16SortNo")));
    EXPECT_EQ(61u, Book::u(rowA, fieldIndex(ds::schema::kMonsterBookFields, "u7NewRace")));
    EXPECT_EQ(0u, Book::u(rowB, fieldIndex(ds::schema::kMonsterBookFields, "u1IsBoss")));
}

}  // namespace
}  // namespace vireo::db::test
