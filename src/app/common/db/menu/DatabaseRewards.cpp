/*
 * Decides which rewards are available or pending and delivers them by setting delivered marks and
 * clearing new marks. A RewardRef pairs a sheet row with its category, and getRewardKey turns that
 * into the number lookups compare. collect gathers the item names of available rows, grantRewards
 * uses those names to find the bits to clear, and deliverRewards calls it after recording a
 * delivery. State is split between the menu record and the party manager, and either may be
 * absent. Trophy and content questions go through function pointers installed at run time, with a
 * fixed answer while none is set.
 */
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::db {

namespace {

using Rewards = DatasheetRef<ds::schema::kRewardFields>;
// The columns are resolved by name at compile time, so reading a row needs no string search.
constexpr std::size_t kItemId = fieldIndex(ds::schema::kRewardFields, "sItemId");
constexpr std::size_t kCategory = fieldIndex(ds::schema::kRewardFields, "u2Category");
constexpr std::size_t kWebIndex = fieldIndex(ds::schema::kRewardFields, "u8WebRewardIndex");
constexpr std::size_t kTrophyId = fieldIndex(ds::schema::kRewardFields, "u6TrophyId");
constexpr std::size_t kSaveDataKind = fieldIndex(ds::schema::kRewardFields, "u2SaveDataKind");

// Each pointer has a flag beside it that limits the log line about its absence to one. The flags
// are never reset, so a query taken back later does not bring a second line.
std::atomic<TrophyQuery> gTrophyQuery{nullptr};
std::atomic<bool> gTrophyQueryReported{false};
std::atomic<TrophyProgressSink> gTrophyProgress{nullptr};
std::atomic<bool> gTrophyProgressReported{false};
// Not atomic, unlike its neighbours, so it must stay on the main thread.
bool gSaveDataRewardsDisabled = false;
std::atomic<TrophyInfoQuery> gTrophyInfoQuery{nullptr};
std::atomic<bool> gTrophyInfoReported{false};
std::atomic<ContentQuery> gContentQuery{nullptr};
std::atomic<bool> gContentReported{false};

MenuData* menuData() {
    DatabaseMenu* menu = DatabaseMenu::instance();
    return menu != nullptr ? &menu->data() : nullptr;
}

// The null test is included, so a caller that returns on false may use the record afterwards
// without a check of its own.
bool noticeSet(const MenuData* m) {
    return m != nullptr && ((m->wordsB[8] >> kRewardNoticeBit) & 1u) != 0;
}

// Bit 37 is bit 5 of word 1. There is no range check; the caller keeps bit within the table.
bool bitOf(const std::uint32_t* words, std::int32_t bit) {
    return ((words[bit >> 5] >> (bit & 31)) & 1u) != 0;
}

void putBitOf(std::uint32_t* words, std::int32_t bit, bool on) {
    const std::uint32_t mask = 1u << (bit & 31);
    words[bit >> 5] = on ? (words[bit >> 5] | mask) : (words[bit >> 5] & ~mask);
}

// The 64-bit new-reward table of bit category 0, 2 or 4: two words, low first.
std::uint32_t* bitCategoryTable(MenuData* m, std::int32_t bitCategory) {
    // Categories 0, 2 and 4 give wordsB[1], [3] and [5]. The division rounds down, so an odd
    // category would share its even neighbour's table.
    return &m->wordsB[1 + 2 * (bitCategory / 2)];
}

// Marks the reward seen in the menu record: its table bit, its category's bit and the
// new-rewards mark.
void clearNewMarks(MenuData* m, std::int32_t bitCategory, std::int32_t bit) {
    // bit must stay below 64, or the write lands beyond this category's two words.
    putBitOf(bitCategoryTable(m, bitCategory), bit, false);
    // The category number itself is the bit position: category 4 clears 0x10.
    m->wordsB[kRewardCategoryWord] &= ~(1u << bitCategory);
    m->wordsB[kRewardMarkWord] &= ~kNewRewardsBit;
}

bool webUnlocked(const MenuData* m, std::int32_t i) {
    return bitOf(m->unlockBitsA, i);
}

bool webDelivered(const MenuData* m, std::int32_t i) {
    return bitOf(m->unlockBitsB, i);
}

// pm must not be null here or in trophyPending; the callers test it.
bool countedPending(const DatabasePartyManager* pm, std::int32_t i) {
    return pm->getRewardCounter(i) != 0 && !pm->isRewardDelivered(i);
}

bool trophyPending(const DatabasePartyManager* pm, std::int32_t id) {
    return pm->getTrophyRewardWord(id) != 0 && !pm->isTrophyRewardDelivered(id);
}

// Appends after the count names already in out and returns the new total, so calls can be chained.
// With anyKey the key is ignored. Without the sheet, count comes back unchanged.
std::int32_t collectOne(std::int32_t category, std::int32_t key, bool anyKey, FixedName* out, std::int32_t max,
                        std::int32_t count) {
    const Rewards sheet("r_reward");
    for (std::int32_t i = 0; sheet.ok() && i < sheet.count() && count < max; ++i) {
        const RewardRef reward{sheet.row(i), std::int32_t(Rewards::u(sheet.row(i), kCategory))};
        if (reward.category != category || (!anyKey && getRewardKey(reward) != key)) continue;
        if (!isRewardAvailable(reward)) continue;
        getRewardItemName(reward, &out[count]);
        ++count;
    }
    return count;
}

std::int32_t collect(std::int32_t category, std::int32_t key, bool anyKey, FixedName* out, std::int32_t max) {
    if (out == nullptr || max <= 0) return 0;
    if (category == kRewardWebAndSaveData) {
        const std::int32_t n = collectOne(kRewardWeb, key, anyKey, out, max, 0);
        // The second pass continues where the first stopped: with max 5 and three web items, at
        // most two save-data items follow.
        return collectOne(kRewardSaveData, key, anyKey, out, max, n);
    }
    return collectOne(category, key, anyKey, out, max, 0);
}

}  // namespace

ds::Datasheet* findRewardSheet() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (manager == nullptr || !Rewards("r_reward").ok()) return nullptr;
    return manager->find(FixedName::fromText("r_reward"));
}

std::int32_t rewardRowCount() {
    return Rewards("r_reward").count();
}

// An index out of range, which without rows is every index, gives the default RewardRef: null row,
// category -1.
RewardRef getRewardRef(std::int32_t index) {
    const Rewards sheet("r_reward");
    if (index < 0 || index >= sheet.count()) return {};
    return {sheet.row(index), std::int32_t(Rewards::u(sheet.row(index), kCategory))};
}

// Which column holds the key depends on the category. Counted rewards have none and answer -1 like
// a missing row.
std::int32_t getRewardKey(const RewardRef& reward) {
    if (reward.row == nullptr) return -1;
    switch (reward.category) {
    case kRewardWeb: return std::int32_t(Rewards::u(reward.row, kWebIndex));
    case kRewardTrophy: return std::int32_t(Rewards::u(reward.row, kTrophyId));
    case kRewardSaveData: return std::int32_t(Rewards::u(reward.row, kSaveDataKind));
    default: return -1;
    }
}

// Availability says nothing about delivery: a web reward stays available after it is delivered,
// because only unlockBitsA is looked at. Counted rewards are never available here, so collecting
// that category gives no names.
bool isRewardAvailable(const RewardRef& reward) {
    if (reward.row == nullptr) return false;
    const std::int32_t key = getRewardKey(reward);
    switch (reward.category) {
    case kRewardWeb: {
        const MenuData* m = menuData();
        return m != nullptr && webUnlocked(m, key);
    }
    case kRewardTrophy: {
        const DatabasePartyManager* pm = DatabasePartyManager::instance();
        // The party manager's word is enough by itself, so a trophy reward can be available while
        // the trophy query reports it locked.
        return isTrophyUnlocked(key) || (pm != nullptr && pm->getTrophyRewardWord(key) != 0);
    }
    // Neither the disabling switch nor the delivered bits matter here; hasPendingRewards and
    // deliverRewards test those.
    case kRewardSaveData: return key == 1 || key == 2;
    default: return false;
    }
}

FixedName* getRewardItemName(const RewardRef& reward, FixedName* out) {
    if (out == nullptr) return out;
    *out = FixedName{};
    if (reward.row == nullptr) return out;
    const Rewards sheet("r_reward");
    if (sheet.ok()) *out = sheet.text(reward.row, kItemId);
    return out;
}

// A mismatch empties out, so a name left from an earlier call does not survive.
FixedName* getRewardItemNameIf(const RewardRef& reward, FixedName* out, std::int32_t category, std::int32_t key) {
    if (out == nullptr) return out;
    if (reward.row != nullptr && reward.category == category && getRewardKey(reward) == key)
        return getRewardItemName(reward, out);
    *out = FixedName{};
    return out;
}

std::int32_t collectRewardItems(std::int32_t category, std::int32_t key, FixedName* out, std::int32_t max) {
    return collect(category, key, false, out, max);
}

std::int32_t collectAvailableRewards(std::int32_t category, FixedName* out, std::int32_t max) {
    return collect(category, -1, true, out, max);
}

// With no available item the function returns early and the marks stay as they were. The 64-name
// array bounds what one call can handle.
void grantRewards(std::int32_t category, std::int32_t key) {
    FixedName names[kGrantedNamesMax];
    const std::int32_t count = collectRewardItems(category, key, names, kGrantedNamesMax);
    MenuData* m = menuData();
    if (count == 0 || m == nullptr) return;
    // Web and save-data rewards share bit category 4; trophies keep 2.
    const std::int32_t bitCategory = category == kRewardWeb || category == kRewardSaveData ? 4 : category;
    if (bitCategory != 0 && bitCategory != 2 && bitCategory != 4) return;
    for (std::int32_t i = 0; i < count; ++i) {
        // The item's kind is the bit number in the table. A trophy item of kind 5 clears bit 5 of
        // wordsB[3], and after the loop bit 2 of wordsB[0] goes too.
        const std::int32_t kind = ItemRef(names[i]).getKind();
        if (kind < 0 || kind >= kItemKindCount) {
            debugPrintf("[DB] reward item <%.16s> has no item kind\n", names[i].chars);
            continue;
        }
        putBitOf(bitCategoryTable(m, bitCategory), kind, false);
    }
    // This runs even when every item was skipped for having no kind.
    m->wordsB[kRewardCategoryWord] &= ~(1u << bitCategory);
    m->wordsB[kRewardMarkWord] &= ~kNewRewardsBit;
}

bool isTrophyRewardDefined(std::int32_t trophyId) {
    const Rewards sheet("r_reward");
    for (std::int32_t i = 0; sheet.ok() && i < sheet.count(); ++i) {
        const RewardRef reward{sheet.row(i), std::int32_t(Rewards::u(sheet.row(i), kCategory))};
        if (reward.category == kRewardTrophy && getRewardKey(reward) == trophyId) return true;
    }
    return false;
}

// noticeSet comes first because it also rules out a null record for the cases below. The combined
// category calls this function again for its two parts.
bool hasPendingRewards(std::int32_t category) {
    const MenuData* m = menuData();
    if (!noticeSet(m)) return false;
    const DatabasePartyManager* pm = DatabasePartyManager::instance();
    switch (category) {
    case kRewardWebAndSaveData: return hasPendingRewards(kRewardWeb) || hasPendingRewards(kRewardSaveData);
    case kRewardCounted:
        for (std::int32_t i = 0; pm != nullptr && i < kRewardSlots; ++i)
            if (countedPending(pm, i)) return true;
        return false;
    case kRewardWeb:
        for (std::int32_t i = 0; i < kWebRewardCount; ++i)
            if (webUnlocked(m, i) && !webDelivered(m, i)) return true;
        return false;
    // A trophy without a row in the sheet is not reported as pending, although deliverRewards
    // marks it delivered all the same.
    case kRewardTrophy:
        for (std::int32_t i = 0; pm != nullptr && i < kRewardSlots; ++i)
            if (trophyPending(pm, i) && isTrophyRewardDefined(i)) return true;
        return false;
    // Pending while either of the two bits is clear; the sheet is not consulted.
    case kRewardSaveData:
        if (gSaveDataRewardsDisabled) return false;
        return (m->wordsB[kRewardMarkWord] & kSaveDataRewardBits[0]) == 0 ||
               (m->wordsB[kRewardMarkWord] & kSaveDataRewardBits[1]) == 0;
    default: return false;
    }
}

// Without the notice flag nothing is delivered and the rewards stay pending for a later call. The
// delivered marks make repeated calls harmless: a reward already marked is passed over.
void deliverRewards() {
    MenuData* m = menuData();
    if (!noticeSet(m)) return;
    if (DatabasePartyManager* pm = DatabasePartyManager::instance()) {
        for (std::int32_t i = 0; i < kRewardSlots; ++i) {
            if (!countedPending(pm, i)) continue;
            pm->markRewardDelivered(i);
            // Counted rewards have no key in the sheet, so the slot number itself serves as the
            // bit and grantRewards is not used.
            clearNewMarks(m, 0, i);
        }
    }
    for (std::int32_t i = 0; i < kWebRewardCount; ++i) {
        if (!webUnlocked(m, i) || webDelivered(m, i)) continue;
        // unlockBitsA keeps its bit, which grantRewards needs to find the reward available.
        putBitOf(m->unlockBitsB, i, true);
        grantRewards(kRewardWeb, i);
    }
    if (DatabasePartyManager* pm = DatabasePartyManager::instance()) {
        for (std::int32_t j = 0; j < kRewardSlots; ++j) {
            if (!trophyPending(pm, j)) continue;
            pm->markTrophyRewardDelivered(j);
            grantRewards(kRewardTrophy, j);
        }
    }
    // k is 0 or 1 while the sheet's keys are 1 and 2, hence k + 1 below.
    for (std::int32_t k = 0; k < 2; ++k) {
        if (gSaveDataRewardsDisabled || (m->wordsB[kRewardMarkWord] & kSaveDataRewardBits[k]) != 0) continue;
        // The delivered bits share this word with the new-rewards mark; grantRewards clears only
        // that mark, so they survive the call.
        m->wordsB[kRewardMarkWord] |= kSaveDataRewardBits[k];
        grantRewards(kRewardSaveData, k + 1);
    }
}

bool wasItemObtained(const FixedName* item) {
    const DatabasePartyManager* pm = DatabasePartyManager::instance();
    return pm != nullptr && item != nullptr && pm->wasEverObtained(*item);
}

void setTrophyInfoQuery(TrophyInfoQuery query) {
    gTrophyInfoQuery.store(query);
}

// The pointer is loaded once into a local, so replacing it between the test and the call cannot
// lead to a null call. The other queries and the progress sink do the same.
std::uint64_t trophyInfo(std::int32_t trophyIndex) {
    const TrophyInfoQuery query = gTrophyInfoQuery.load();
    if (query != nullptr) return query(trophyIndex);
    // exchange returns the old value, so even with several threads just one sees false and logs.
    if (!gTrophyInfoReported.exchange(true)) debugPrintf("[DB] no trophy service: every trophy reads unknown\n");
    return ~std::uint64_t(0);
}

// Without a query trophyInfo answers all ones, so every trophy is unknown here as well.
bool isTrophyKnown(std::int32_t trophyIndex) {
    return trophyInfo(trophyIndex) != ~std::uint64_t(0);
}

void setContentQuery(ContentQuery query) {
    gContentQuery.store(query);
}

bool isDownloadedContentPresent(std::int32_t contentIndex) {
    const ContentQuery query = gContentQuery.load();
    if (query != nullptr) return query(contentIndex);
    if (!gContentReported.exchange(true)) debugPrintf("[DB] no content check: every content reads absent\n");
    return false;
}

void setSaveDataRewardsDisabled(bool disabled) {
    gSaveDataRewardsDisabled = disabled;
}

bool areSaveDataRewardsDisabled() {
    return gSaveDataRewardsDisabled;
}

void setTrophyQuery(TrophyQuery query) {
    gTrophyQuery.store(query);
}

bool isTrophyUnlocked(std::int32_t trophyId) {
    const TrophyQuery query = gTrophyQuery.load();
    if (query != nullptr) return query(trophyId);
    if (!gTrophyQueryReported.exchange(true)) debugPrintf("[DB] no trophy service: trophies read locked\n");
    return false;
}

void setTrophyProgressSink(TrophyProgressSink sink) {
    gTrophyProgress.store(sink);
}

// Progress told while no sink is set is not stored, and installing a sink later does not replay
// it.
void tellTrophyProgress(std::int32_t trophyIndex) {
    const TrophyProgressSink sink = gTrophyProgress.load();
    if (sink != nullptr) {
        sink(trophyIndex);
        return;
    }
    if (!gTrophyProgressReported.exchange(true)) debugPrintf("[DB] no trophy service: trophy progress dropped\n");
}

}  // namespace vireo::db
