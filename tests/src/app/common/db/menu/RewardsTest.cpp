// Rewards: the rows of "r_reward" by category, their availability from the menu record, the
// party manager and the trophy query, collection within a maximum, the pending checks behind
// the notice flag, and delivery that marks each reward once and clears its new marks.
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

Row reward(const char* row, const char* item, int category, int web, int trophy, int saveKind) {
    return {row,
            {{"sItemId", item},
             {"u2Category", std::to_string(category)},
             {"u8WebRewardIndex", std::to_string(web)},
             {"u6TrophyId", std::to_string(trophy)},
             {"u2SaveDataKind", std::to_string(saveKind)}}};
}

Row item(const char* row, int category) {
    return {row, {{"u8ItemCategory", std::to_string(category)}}};
}

std::int32_t gTrophyAsked = -1;
bool gTrophyAnswer = false;

class RewardsTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_item", {item("potion", 0), item("ether", 3), item("ring", 2), item("gem", 6), item("key", 4)});
        DatabaseMenu::createInstance();
        DatabasePartyManager::createInstance();
        setSaveDataRewardsDisabled(false);
        gTrophyAsked = -1;
        gTrophyAnswer = false;
    }
    void TearDown() override {
        setTrophyQuery(nullptr);
        setSaveDataRewardsDisabled(false);
        DatabasePartyManager::destroyInstance();
        DatabaseMenu::destroyInstance();
        DbSheetTest::TearDown();
    }
    // The rows are kept in name order: a_ web 3, b_ web 7, c_ web 9, d_ save kind 1,
    // e_ save kind 2, f_ trophy 5, g_ web 11 with an item of no kind.
    void addRewards() {
        addSheet("r_reward", {reward("a_web", "potion", 1, 3, 0, 0), reward("b_web", "ether", 1, 7, 0, 0),
                              reward("c_web", "ring", 1, 9, 0, 0), reward("d_save", "key", 3, 0, 0, 1),
                              reward("e_save", "gem", 3, 0, 0, 2), reward("f_trophy", "gem", 2, 0, 5, 0),
                              reward("g_web", "ghost", 1, 11, 0, 0)});
    }
    MenuData& menu() { return DatabaseMenu::instance()->data(); }
    DatabasePartyManager& party() { return *DatabasePartyManager::instance(); }
    void setNotice() { setMenuFlagTable1(kRewardNoticeBit); }
    static std::vector<std::string> names(const FixedName* out, std::int32_t n) {
        std::vector<std::string> v;
        for (std::int32_t i = 0; i < n; ++i) v.emplace_back(out[i].chars);
        return v;
    }
};

using Names = std::vector<std::string>;

TEST_F(RewardsTest, CollectsAvailableRowsInSheetOrderWithinTheMaximum) {
    addRewards();
    setUnlockBitA(3, true);
    setUnlockBitA(7, true);
    FixedName out[8];
    // Category 4: the web rewards first, then the save-data ones, within one maximum.
    EXPECT_EQ(3, collectAvailableRewards(kRewardWebAndSaveData, out, 3));
    EXPECT_EQ((Names{"potion", "ether", "key"}), names(out, 3));
    EXPECT_EQ(4, collectAvailableRewards(kRewardWebAndSaveData, out, 8));
    EXPECT_EQ((Names{"potion", "ether", "key", "gem"}), names(out, 4));
    EXPECT_EQ(2, collectAvailableRewards(kRewardWeb, out, 8));
    EXPECT_EQ(0, collectAvailableRewards(kRewardWeb, out, 0));
    // By key: only the row of that web index, and only while it is unlocked.
    EXPECT_EQ(1, collectRewardItems(kRewardWeb, 7, out, 8));
    EXPECT_EQ("ether", std::string(out[0].chars));
    EXPECT_EQ(0, collectRewardItems(kRewardWeb, 9, out, 8));
    EXPECT_EQ(1, collectRewardItems(kRewardSaveData, 2, out, 8));
    EXPECT_EQ("gem", std::string(out[0].chars));
    // Trophy 5 is neither unlocked nor has its word.
    EXPECT_EQ(0, collectAvailableRewards(kRewardTrophy, out, 8));
    party().setTrophyRewardWord(5, 1);
    EXPECT_EQ(1, collectAvailableRewards(kRewardTrophy, out, 8));
}

TEST_F(RewardsTest, RowsAnswerTheirKeysAndNamesByCategory) {
    addRewards();
    ASSERT_NE(nullptr, findRewardSheet());
    ASSERT_EQ(7, rewardRowCount());
    const RewardRef web = getRewardRef(1), save = getRewardRef(4), trophy = getRewardRef(5);
    EXPECT_EQ(kRewardWeb, web.category);
    EXPECT_EQ(7, getRewardKey(web));
    EXPECT_EQ(2, getRewardKey(save));
    EXPECT_EQ(5, getRewardKey(trophy));
    EXPECT_EQ(nullptr, getRewardRef(7).row);
    EXPECT_EQ(nullptr, getRewardRef(-1).row);
    FixedName out = name("junk");
    EXPECT_STREQ("ether", getRewardItemNameIf(web, &out, kRewardWeb, 7)->chars);
    EXPECT_STREQ("", getRewardItemNameIf(web, &out, kRewardWeb, 3)->chars);
    EXPECT_STREQ("", getRewardItemNameIf(web, &out, kRewardTrophy, 7)->chars);
    EXPECT_STREQ("", getRewardItemName(RewardRef{}, &out)->chars);
    EXPECT_TRUE(isRewardAvailable(save));  // kinds 1 and 2 always are
    EXPECT_FALSE(isRewardAvailable(RewardRef{}));
    EXPECT_TRUE(isTrophyRewardDefined(5));
    EXPECT_FALSE(isTrophyRewardDefined(6));
}

TEST_F(RewardsTest, TrophyRewardsAskTheStoreThroughTheInstalledQuery) {
    addRewards();
    const RewardRef trophy = getRewardRef(5);
    captureReports();
    EXPECT_FALSE(isRewardAvailable(trophy));
    EXPECT_FALSE(isTrophyUnlocked(5));
    setTrophyQuery([](std::int32_t id) {
        gTrophyAsked = id;
        return gTrophyAnswer;
    });
    gTrophyAnswer = true;
    EXPECT_TRUE(isRewardAvailable(trophy));
    EXPECT_EQ(5, gTrophyAsked);
    // Being unlocked in the store makes it available; only its word makes it pending.
    setNotice();
    EXPECT_FALSE(hasPendingRewards(kRewardTrophy));
}

TEST_F(RewardsTest, TrophyRewardIsPendingOnlyWhileItsWordIsSetAndNotDelivered) {
    addRewards();
    setNotice();
    EXPECT_FALSE(hasPendingRewards(kRewardTrophy));
    party().setTrophyRewardWord(6, 1);  // no row for trophy 6
    EXPECT_FALSE(hasPendingRewards(kRewardTrophy));
    party().setTrophyRewardWord(5, 2);
    EXPECT_TRUE(hasPendingRewards(kRewardTrophy));
    party().markTrophyRewardDelivered(5);
    EXPECT_FALSE(hasPendingRewards(kRewardTrophy));
}

TEST_F(RewardsTest, PendingChecksPerCategory) {
    addRewards();
    setNotice();
    menu().wordsB[kRewardMarkWord] = kSaveDataRewardBits[0] | kSaveDataRewardBits[1];
    for (std::int32_t c = 0; c <= 4; ++c) EXPECT_FALSE(hasPendingRewards(c)) << c;
    party().setRewardCounter(63, 4);
    EXPECT_TRUE(hasPendingRewards(kRewardCounted));
    party().markRewardDelivered(63);
    EXPECT_FALSE(hasPendingRewards(kRewardCounted));
    setUnlockBitA(255, true);
    EXPECT_TRUE(hasPendingRewards(kRewardWeb));
    EXPECT_TRUE(hasPendingRewards(kRewardWebAndSaveData));
    setUnlockBitB(255, true);
    EXPECT_FALSE(hasPendingRewards(kRewardWebAndSaveData));
    menu().wordsB[kRewardMarkWord] = kSaveDataRewardBits[1];
    EXPECT_TRUE(hasPendingRewards(kRewardSaveData));
    EXPECT_TRUE(hasPendingRewards(kRewardWebAndSaveData));
    setSaveDataRewardsDisabled(true);
    EXPECT_FALSE(hasPendingRewards(kRewardSaveData));
    EXPECT_FALSE(hasPendingRewards(5));
}

TEST_F(RewardsTest, DeliveryMarksEachRewardOnceAndClearsTheNewMarks) {
    addRewards();
    setNotice();
    setUnlockBitA(3, true);
    setUnlockBitA(7, true);
    party().setRewardCounter(2, 1);
    party().setTrophyRewardWord(5, 1);
    MenuData& m = menu();
    // Every new mark set: category bits, the three tables and the new-rewards bit.
    const auto markAll = [&m] {
        for (int w = 0; w < 7; ++w) m.wordsB[w] = 0xFFFFFFFFu;
        m.wordsB[kRewardMarkWord] |= kNewRewardsBit;
    };
    markAll();
    deliverRewards();
    EXPECT_TRUE(party().isRewardDelivered(2));
    EXPECT_TRUE(party().isTrophyRewardDelivered(5));
    EXPECT_TRUE(isUnlockBitB(3));
    EXPECT_TRUE(isUnlockBitB(7));
    EXPECT_FALSE(isUnlockBitB(9));
    EXPECT_EQ(kSaveDataRewardBits[0] | kSaveDataRewardBits[1], m.wordsB[kRewardMarkWord] & (3u << 18));
    EXPECT_EQ(0u, m.wordsB[kRewardMarkWord] & kNewRewardsBit);
    EXPECT_EQ(~0x15u, m.wordsB[kRewardCategoryWord]);  // bits 0, 2 and 4 cleared
    EXPECT_EQ(~(1u << 2), m.wordsB[1]);                 // counted reward 2
    EXPECT_EQ(~(1u << 6), m.wordsB[3]);                 // the trophy's gem, kind 6
    // Web and save-data items: potion 0, ether 3, key 4, gem 6.
    EXPECT_EQ(~((1u << 0) | (1u << 3) | (1u << 4) | (1u << 6)), m.wordsB[5]);
    for (std::int32_t c = 0; c <= 4; ++c) EXPECT_FALSE(hasPendingRewards(c)) << c;

    // A second delivery finds nothing to deliver and leaves the marks alone.
    markAll();
    std::uint32_t words[10], delivered[8];
    std::memcpy(words, m.wordsB, sizeof words);
    std::memcpy(delivered, m.unlockBitsB, sizeof delivered);
    deliverRewards();
    EXPECT_EQ(0, std::memcmp(words, m.wordsB, sizeof words));
    EXPECT_EQ(0, std::memcmp(delivered, m.unlockBitsB, sizeof delivered));
}

TEST_F(RewardsTest, GrantingSkipsAnItemOfNoKindWithAReport) {
    addRewards();
    setUnlockBitA(11, true);
    MenuData& m = menu();
    m.wordsB[5] = m.wordsB[6] = 0xFFFFFFFFu;
    m.wordsB[kRewardCategoryWord] = 1u << 4;
    captureReports();
    grantRewards(kRewardWeb, 11);
    EXPECT_NE(std::string::npos, reports().find("reward item <ghost> has no item kind"));
    EXPECT_EQ(0xFFFFFFFFu, m.wordsB[5]);
    EXPECT_EQ(0u, m.wordsB[kRewardCategoryWord]);
    // No available row: nothing at all changes.
    m.wordsB[kRewardCategoryWord] = 1u << 4;
    grantRewards(kRewardWeb, 9);
    EXPECT_EQ(1u << 4, m.wordsB[kRewardCategoryWord]);
}

TEST_F(RewardsTest, NothingIsPendingOrDeliveredWithoutTheNoticeFlag) {
    addRewards();
    setUnlockBitA(3, true);
    party().setRewardCounter(0, 1);
    party().setTrophyRewardWord(5, 1);
    for (std::int32_t c = 0; c <= 4; ++c) EXPECT_FALSE(hasPendingRewards(c)) << c;
    deliverRewards();
    EXPECT_FALSE(isUnlockBitB(3));
    EXPECT_FALSE(party().isRewardDelivered(0));
    EXPECT_FALSE(party().isTrophyRewardDelivered(5));
    EXPECT_EQ(0u, menu().wordsB[kRewardMarkWord]);
}

TEST_F(RewardsTest, MissingSheetOrRecordsGiveEmptyResults) {
    setNotice();
    setUnlockBitA(3, true);
    FixedName out[4];
    EXPECT_EQ(nullptr, findRewardSheet());
    EXPECT_EQ(0, rewardRowCount());
    EXPECT_EQ(0, collectAvailableRewards(kRewardWebAndSaveData, out, 4));
    EXPECT_FALSE(isTrophyRewardDefined(5));
    party().setTrophyRewardWord(5, 1);
    EXPECT_FALSE(hasPendingRewards(kRewardTrophy));
    // Delivery still marks the web and save-data rewards; there is just no item to grant.
    deliverRewards();
    EXPECT_TRUE(isUnlockBitB(3));
    DatabaseMenu::destroyInstance();
    DatabasePartyManager::destroyInstance();
    EXPECT_FALSE(hasPendingRewards(kRewardWeb));
    deliverRewards();
    addRewards();
    EXPECT_FALSE(isRewardAvailable(getRewardRef(0)));
    EXPECT_EQ(0, collectAvailableRewards(kRewardWeb, out, 4));
    EXPECT_FALSE(wasItemObtained(&out[0]));  // no party manager, no get records
}

}  // namespace
}  // namespace vireo::db::test
