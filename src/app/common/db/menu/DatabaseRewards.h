// Rewards from outside the story: web campaign rewards, trophy rewards, rewards for the kind
// of save data carried over, and the party manager's counted rewards. "r_reward" (found by
// name, not a resident sheet) names the item of each reward; the menu record keeps the
// notice flag, the web reward bits, the new-reward marks and the save-data bits; the party
// manager keeps the counters, the trophy-reward words and their delivered marks. Each reward
// is delivered once per game. The zone's state actions and the GUI's update call these on
// the main thread; a missing sheet, menu record or party manager gives empty results.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::db {

// Reward categories; kRewardWebAndSaveData stands for categories 1 and 3 together.
constexpr std::int32_t kRewardCounted = 0;
constexpr std::int32_t kRewardWeb = 1;
constexpr std::int32_t kRewardTrophy = 2;
constexpr std::int32_t kRewardSaveData = 3;
constexpr std::int32_t kRewardWebAndSaveData = 4;

constexpr std::int32_t kWebRewardCount = 256;
constexpr std::int32_t kGrantedNamesMax = 64;

// Where the rewards' marks lie in the menu record: the notice flag is bit 15 of menu flag
// table 1; wordsB[0] holds the bit categories' marks, wordsB[1..6] the three 64-bit tables
// of bit categories 0, 2 and 4 (low word first), wordsB[7] the new-rewards mark (bit 15) and
// the two save-data bits (18 and 19).
constexpr std::int32_t kRewardNoticeBit = 15;
constexpr std::int32_t kRewardCategoryWord = 0;
constexpr std::int32_t kRewardMarkWord = 7;
constexpr std::uint32_t kNewRewardsBit = 1u << 15;
constexpr std::uint32_t kSaveDataRewardBits[2] = {1u << 18, 1u << 19};

// One row of "r_reward" and its category (row null: no reward).
struct RewardRef {
    const std::uint8_t* row = nullptr;
    std::int32_t category = -1;
};

// "r_reward" by name; null when it is not loaded (or its rows are shorter than the layout).
ds::Datasheet* findRewardSheet();
// The rows of the loaded sheet, in sheet order; 0 without it.
std::int32_t rewardRowCount();
RewardRef getRewardRef(std::int32_t index);
// The row's key by its category: web index, trophy id or save-data kind; -1 for no row.
std::int32_t getRewardKey(const RewardRef& reward);

bool isRewardAvailable(const RewardRef& reward);
FixedName* getRewardItemName(const RewardRef& reward, FixedName* out);
// The item name when the row has that category and key; else an empty name.
FixedName* getRewardItemNameIf(const RewardRef& reward, FixedName* out, std::int32_t category, std::int32_t key);
// Item names of the available rows of the category (and key), in sheet order, at most max;
// category 4 gives category 1's and then category 3's within the same max.
std::int32_t collectRewardItems(std::int32_t category, std::int32_t key, FixedName* out, std::int32_t max);
std::int32_t collectAvailableRewards(std::int32_t category, FixedName* out, std::int32_t max);
// Clears the new-reward marks of the category's items; an item of no kind has no mark and is
// skipped with a report.
void grantRewards(std::int32_t category, std::int32_t key);
bool isTrophyRewardDefined(std::int32_t trophyId);
bool hasPendingRewards(std::int32_t category);
// Delivers every pending reward of categories 0, 1, 2 and 3, in that order.
void deliverRewards();
// Whether the party ever obtained the item (the party manager's get records); false
// without a party manager or a row.
bool wasItemObtained(const FixedName* item);

// The switch that keeps save-data rewards back (off at start).
void setSaveDataRewardsDisabled(bool disabled);
bool areSaveDataRewardsDisabled();

// Whether the store reports the trophy unlocked. The application hands in its query at
// start-up; until then (and after it is taken back with null) every trophy reads locked.
using TrophyQuery = bool (*)(std::int32_t trophyId);
void setTrophyQuery(TrophyQuery query);
bool isTrophyUnlocked(std::int32_t trophyId);
// Progress the game tells the trophy service (a trophy index). The application hands in its
// sink at start-up; until then progress is dropped with one log line.
using TrophyProgressSink = void (*)(std::int32_t trophyIndex);
void setTrophyProgressSink(TrophyProgressSink sink);
void tellTrophyProgress(std::int32_t trophyIndex);
// The store's 64-bit info of a trophy, all ones for one it does not know. Until the
// application hands in its query every trophy reads unknown (one log line).
using TrophyInfoQuery = std::uint64_t (*)(std::int32_t trophyIndex);
void setTrophyInfoQuery(TrophyInfoQuery query);
std::uint64_t trophyInfo(std::int32_t trophyIndex);
bool isTrophyKnown(std::int32_t trophyIndex);  // trophyInfo is not all ones
// Whether downloadable content 0..63 is installed. Until the application hands in its
// check every content reads absent (one log line).
using ContentQuery = bool (*)(std::int32_t contentIndex);
void setContentQuery(ContentQuery query);
bool isDownloadedContentPresent(std::int32_t contentIndex);

}  // namespace vireo::db
