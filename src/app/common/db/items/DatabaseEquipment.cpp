/*
 * Keeps equipment pieces in a fixed table of ids and works out their values, upgrade limits, costs
 * and refunds from resident datasheet rows. An entry holds a piece's name and the rows found for
 * it, while an upgrade record, reached through the same id, holds the amounts added on top of a
 * base row. The name drives both: resolveEntry and deriveUpgradeData turn it into row pointers,
 * and the value, limit and rank queries read through those. Queries take a position, which maps to
 * a status index for sheet fields and to a slot for stored amounts. Saving writes names, flags and
 * amounts, and loading looks the rows up again.
 */
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/ds/DsBytes.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace vireo::db {
namespace {
// The leader wears the current style: a changed piece of a style changes its values.
void refreshLeaderWearing(const EquipmentEntry& e) {
    // A piece outside a style cannot affect the leader's values, so the refresh is skipped for it.
    if ((e.flags & EquipmentEntry::kInStyle) == 0) return;
    if (DatabasePartyManager* party = DatabasePartyManager::instance())
        party->refreshMember(party->getCurrentPartyLeader());
}

using Wp = SheetReader<ds::schema::kItemWpFields, kSheetItemWeapon>;
using Up = SheetReader<ds::schema::kBtUpgradeFields, kSheetUpgrade>;
using Mat = SheetReader<ds::schema::kItemMatFields, kSheetItemMaterial>;
using Item = SheetReader<ds::schema::kItemFields, kSheetItem>;
// These give field indices by name; the constexpr tables below need them to be constant
// expressions.
#define WI(name) fieldIndex(ds::schema::kItemWpFields, name)
#define UI(name) fieldIndex(ds::schema::kBtUpgradeFields, name)
#define MI(name) fieldIndex(ds::schema::kItemMatFields, name)
constexpr const char* kSource = "src/app/common/db/DatabaseEquipment";
constexpr std::uint32_t kRolePlanner = 19;
constexpr std::uint32_t kRoleProgrammer = 22;
constexpr int kLineSubParams = 507;
constexpr int kLineLimit = 1157;
// One saved entry: 14 bytes of encoded name, two flag bytes and a 16-bit word, 14 + 2 + 2 = 18.
constexpr std::int32_t kEntryBytes = 18;
// One saved upgrade record: five 32-bit amounts and the 32-bit count, 5 x 4 + 4 = 24.
constexpr std::int32_t kUpgradeBytes = 24;
// The upgrade block starts right behind the saved entries, so a change to the entry size or to the
// regular range moves it and breaks existing saves.
constexpr std::int32_t kUpgradesAt = kEquipmentRegularEnd * kEntryBytes;

DatabaseEquipmentManager* gManager = nullptr;

// Status indices 0..7: the kind each reads and the "r_bt_upgrade" fields of each.
constexpr std::int32_t kIndexKind[6] = {5, 6, 8, 1, 13, 14};
// Eight names against six kinds: indices 6 and 7 are the two abilities, which have no status kind
// and a base value of 0. The four field tables below share this order and must stay in step with
// it.
constexpr const char* kIndexName[8] = {"腕力", "魔力", "崩し", "ＨＰ", "ＱＶＴ", "ダメ減", "アビ１", "アビ２"};
constexpr std::size_t kLimitField[8] = {UI("i16PhyAtkLimit"), UI("i16MagAtkLimit"), UI("i16BrkBonusLimit"),
                                        UI("i16MaxHpLimit"),  UI("i16QvtSpdLimit"), UI("i16GuardLimit"),
                                        UI("i16Abi1Limit"),   UI("i16Abi2Limit")};
constexpr std::size_t kMaterialField[8] = {UI("sPhyAtkItemId"), UI("sMagAtkItemId"), UI("sBrkBonusItemId"),
                                           UI("sMaxHpItemId"),  UI("sQvtSpdItemId"), UI("sGuardItemId"),
                                           UI("sAbi1ItemId"),   UI("sAbi2ItemId")};
constexpr std::size_t kCountField[8] = {UI("u6PhyAtkItemCount"), UI("u6MagAtkItemCount"), UI("u6BrkBonusItemCount"),
                                        UI("u6MaxHpItemCount"),  UI("u6QvtSpdItemCount"), UI("u6GuardItemCount"),
                                        UI("u6Abi1ItemCount"),   UI("u6Abi2ItemCount")};
constexpr std::size_t kPriceField[8] = {UI("u16PhyAtkDovin"), UI("u16MagAtkDovin"), UI("u16BrkBonusDovin"),
                                        UI("u16MaxHpDovin"),  UI("u16QvtSpdDovin"), UI("u16GuardDovin"),
                                        UI("u16Abi1Dovin"),   UI("u16Abi2Dovin")};
constexpr std::size_t kMaterialValueField[6] = {MI("iPhyModVal"), MI("iMgkModVal"), MI("iBrkModVal"),
                                                MI("iMhpModVal"), MI("iSpdModVal"), MI("iGrdModVal")};

// Kinds 3 and 7 can be read from a row but have no index here, so they give -1 and cannot be
// upgraded.
std::int32_t indexOfKind(std::int32_t kind) {
    for (std::int32_t i = 0; i < 6; ++i)
        if (kIndexKind[i] == kind) return i;
    return -1;
}

// Sums are made in 64 bits and clamped here, so 2,000,000,000 + 500,000,000 gives 2,147,483,647
// instead of wrapping to a negative value.
std::int32_t saturate(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The placeholder row name of an item's kind, from its first letter (empty: no placeholder).
FixedName placeholderFor(const FixedName& name) {
    return itemPlaceholderName(itemKindOfName(name));
}

// The empty name is ruled out first: a kind without placeholder also yields an empty name, and the
// two would compare equal.
bool isPlaceholderName(const FixedName& name) {
    return !name.isEmpty() && name == placeholderFor(name);
}

// Which row the limit report was last given for, per position.
const std::uint8_t* gReported[EquipmentUpgrade::kPositions];
}  // namespace

FixedName EquipmentId::getName(std::int32_t id) {
    return FixedName::formatHexIdPair(0, std::uint32_t(id));
}

// The first number starts at 1, a value that is refused, so a parse that leaves it untouched ends
// as -1. The unsigned comparison turns away ids past the table.
std::int32_t EquipmentId::fromName(const FixedName& name) {
    if (name.isEmpty()) return -1;
    std::uint32_t first = 1, second = 0;
    FixedName::parseHexIdPair(name, &first, &second);
    return first == 0 && second < std::uint32_t(kEquipmentCount) ? std::int32_t(second) : -1;
}

// A missing row and an unknown kind both count as 0, so callers can add the result without
// checking.
std::int32_t equipmentKindValue(const std::uint8_t* row, std::int32_t kind) {
    if (row == nullptr) return 0;
    switch (kind) {
    case 1: return Wp::i(row, WI("i16HpModVal"));
    case 3: return Wp::i(row, WI("i16QvtModVal"));
    case 5: return Wp::i(row, WI("i16AttackModVal"));
    case 6: return Wp::i(row, WI("i16MagicModVal"));
    case 7: return Wp::i(row, WI("i16QvtStartModVal"));
    case 8: return Wp::i(row, WI("iBreakBonus"));
    case 13: return Wp::i(row, WI("i16QvtSpeedModVal"));
    case 14: return Wp::i(row, WI("iGuardModVal"));
    default: return 0;
    }
}

// Rebuilds everything that follows from the name: rows, rank, stage tables and sub parameters. The
// stored amounts and the upgrade count are left alone, so it can run again after a load or a sheet
// change; a slot given to a new piece has to be cleared beforehand.
void EquipmentUpgrade::deriveUpgradeData(const FixedName& name) {
    equipRecord_ = baseRecord_ = nullptr;
    rankTables_[0] = rankTables_[1] = rankTables_[2] = nullptr;
    subParams_[0] = subParams_[1] = 0;
    const std::uint8_t* row = findResidentRow(kSheetItemWeapon, name);
    if (row == nullptr) {
        // An unknown name borrows its kind's placeholder row, with rank 0 and no stage tables.
        equipRecord_ = findResidentRow(kSheetItemWeapon, placeholderFor(name));
        rank_ = 0;
        kindFlags_ = 1;
    } else {
        equipRecord_ = row;
        rank_ = std::uint8_t(Wp::u(row, WI("u2Rank")));
        // Bit 0 marks a placeholder and the weapon kind sits above it: kind 3 gives 6, or 7 for a
        // placeholder.
        kindFlags_ = std::uint8_t(Wp::u(row, WI("u4WeaponKind")) << 1 | (isPlaceholderName(name) ? 1 : 0));
        const std::uint8_t* t = findResidentRow(kSheetUpgrade, Wp::name(row, WI("sUpgradeId")));
        // Follows the chain from the piece's upgrade id through each row's next id, for three
        // stages at most. A missing link ends it and leaves the later tables null.
        for (std::int32_t r = 0; r < 3 && t != nullptr; ++r) {
            rankTables_[r] = t;
            t = r < 2 ? findResidentRow(kSheetUpgrade, Up::name(t, UI("sNextId"))) : nullptr;
        }
    }
    baseRecord_ = equipRecord_;
    // A ranked piece takes its base values from the rank 0 row of its family, so the stored
    // amounts keep counting from the same start when the rank rises. Bit 0x2 of debug word 1 turns
    // this off and the piece's own row stays the base.
    if (row != nullptr && rank_ >= 1 && (debugOptionWord(1) & 0x2) == 0) {
        const FixedName family = Wp::name(row, WI("sUpgradeId"));
        auto sameFamily = [&](const std::uint8_t* r) {
            // Same family means the same upgrade id; rank 0 is required as well, since the higher
            // ranks share that id.
            return r != nullptr && Wp::u(r, WI("u2Rank")) == 0 && Wp::name(r, WI("sUpgradeId")) == family;
        };
        char text[FixedName::kSize] = {};
        std::memcpy(text, name.c_str(), FixedName::kMaxLength);
        const std::size_t length = std::strlen(text);
        // Tries the cheap guess first: the same name with its last character set to 0, so a name
        // ending in 2 is looked up with 0 at the end.
        if (length > 0) text[length - 1] = '0';
        const std::uint8_t* candidate = findResidentRow(kSheetItemWeapon, FixedName::fromText(text));
        if (sameFamily(candidate)) {
            baseRecord_ = candidate;
        } else if (const ds::Datasheet* sheet = getResidentDatasheet(kSheetItemWeapon)) {
            // When the guessed name is absent or belongs to another family, the first matching row
            // in sheet order is taken. If none matches, the base stays the piece's own row.
            for (std::int32_t i = 0; i < sheet->body().getRowCount(); ++i) {
                const std::uint8_t* r = checkedRow(kSheetItemWeapon, sheet, sheet->body().getRowData(i));
                if (sameFamily(r)) {
                    baseRecord_ = r;
                    break;
                }
            }
        }
    }
    if (baseRecord_ == nullptr) return;
    // These are the three kinds that positions 0..2 do not cover for the weapon kind, so a sub
    // parameter never repeats a main one.
    static constexpr std::int32_t kCandidates[2][3] = {{1, 13, 14}, {5, 6, 8}};
    std::int32_t found = 0;
    // Non-zero base values become sub parameters in table order. For weapon kind 0 with kind 1 at
    // 50, kind 13 at 0 and kind 14 at 3, the result is {1, 14}. A third one is counted for the
    // report but not stored.
    for (std::int32_t kind : kCandidates[weaponKind() == 0 ? 0 : 1]) {
        if (equipmentKindValue(baseRecord_, kind) == 0) continue;
        if (found < 2) subParams_[found] = std::uint8_t(kind);
        ++found;
    }
    if (found > 2)
        reportDebugError(nullptr, kSource, kLineSubParams, kRolePlanner, "<%.16s>サブパラメータの数が多すぎます(%d<%d)",
                         name.c_str(), 2, found);
}

// Turns a position into the index used by the field tables. Positions 0..2 are the main values
// (0..2 for weapon kind 0, else 3..5), 3 and 4 the sub parameters, and from 5 on the abilities,
// where 5 gives 6.
std::int32_t EquipmentUpgrade::statusIndex(std::int32_t p) const {
    if (p < 0 || p >= kPositions) return -1;
    if (p <= 2) return weaponKind() == 0 ? p : p + 3;
    if (p <= 4) return isUpgradable() && subParams_[p - 3] != 0 ? indexOfKind(subParams_[p - 3]) : -1;
    return p + 1;
}

// Turns a position into one of the five stored amounts. The abilities have no slots of their own
// and use those the sub parameters leave free.
std::int32_t EquipmentUpgrade::valueSlot(std::int32_t p) const {
    if (p < 0 || p >= kPositions) return -1;
    if (p <= 2) return p;
    if (p <= 4) return subParams_[p - 3] != 0 ? p : -1;
    // With both sub parameters set, positions 5 and 6 give slots 5 and 6, past the end, so no
    // ability can be upgraded. With one missing, position 5 gets slot 4 and 6 gets none; with both
    // missing they get 3 and 4.
    const std::int32_t missing = (subParams_[0] == 0) + (subParams_[1] == 0);
    const std::int32_t slot = p - missing;
    return slot > 4 ? -1 : slot;
}

// Abilities fall outside the six kinds and start from 0.
std::int32_t EquipmentUpgrade::getBaseValue(std::int32_t p) const {
    const std::int32_t index = statusIndex(p);
    return index >= 0 && index < 6 ? equipmentKindValue(baseRecord_, kIndexKind[index]) : 0;
}

std::int32_t EquipmentUpgrade::getUpgradeValue(std::int32_t p) const {
    const std::int32_t slot = valueSlot(p);
    return isUpgradable() && slot >= 0 ? upgradeValue[slot] : 0;
}

std::int32_t EquipmentUpgrade::getValue(std::int32_t p) const {
    return saturate(std::int64_t(getBaseValue(p)) + getUpgradeValue(p));
}

// The same sum as getValue, asked by kind instead of position. The slot order must match
// statusIndex and valueSlot: main kinds in 0..2, sub parameters in 3 and 4. A kind without a slot
// gives its base value alone.
std::int32_t EquipmentUpgrade::getKindValue(std::int32_t kind) const {
    std::int32_t slot = -1;
    if (isUpgradable()) {
        static constexpr std::int32_t kSlotKinds[2][3] = {{5, 6, 8}, {1, 13, 14}};
        const auto& kinds = kSlotKinds[weaponKind() == 0 ? 0 : 1];
        for (std::int32_t s = 0; s < 3; ++s)
            if (kinds[s] == kind) slot = s;
        // Kind 0 is excluded because an unused sub parameter is stored as 0 and would match it.
        if (slot < 0 && kind != 0 && subParams_[0] == kind) slot = 3;
        if (slot < 0 && kind != 0 && subParams_[1] == kind) slot = 4;
    }
    return saturate(std::int64_t(slot >= 0 ? upgradeValue[slot] : 0) + equipmentKindValue(baseRecord_, kind));
}

// The amount one step adds at a stage; 0 means that no step is possible there.
std::int32_t EquipmentUpgrade::materialValue(std::int32_t rank, std::int32_t index) const {
    const std::uint8_t* table = rankTable(rank);
    if (table == nullptr || index < 0 || index > 7) return 0;
    const std::uint8_t* mat = findResidentRow(kSheetItemMaterial, Up::name(table, kMaterialField[index]));
    // Ability steps count as one point each, whatever the material's row holds.
    if (index >= 6) return 1;
    if (mat == nullptr) return 0;
    const std::int32_t v = Mat::i(mat, kMaterialValueField[index]);
    // A material without a value for this status falls back to its general upgrade value.
    return v != 0 ? v : Mat::i(mat, MI("iUpgradeModVal"));
}

// Walks the stages from the base value and adds up the whole steps each one allows. The result is
// the value reached and the number of steps, either for the full range up to the rank or, with
// stopAtCurrent, up to the value the piece has now.
EquipmentUpgrade::Walk EquipmentUpgrade::walk(std::int32_t p, std::int32_t rank, bool stopAtCurrent) const {
    const std::int32_t index = statusIndex(p);
    if (!isUpgradable() || valueSlot(p) < 0 || index < 0) return {0, 0};
    const std::int64_t base = getBaseValue(p);
    const std::int64_t current = getValue(p);
    std::int64_t limit = base, steps = 0;
    bool ones = false;
    // There are three stage tables, so a higher rank is cut to index 2.
    const std::int32_t last = std::min(rank, 2);
    for (std::int32_t r = 0; r <= last && rankTables_[r] != nullptr; ++r) {
        const std::int64_t c = Up::i(rankTables_[r], kLimitField[index]);
        // A zero ability cap ends the walk; for the other statuses a cap of 0 is raised to the
        // base value below.
        if (c == 0 && index >= 6) break;
        const std::int64_t f = std::max(c, base);
        std::int64_t size = f - limit;
        if (f < limit && !ones) {
            // Remembers the row last reported for this position, so that repeated queries for the
            // same piece do not repeat the message.
            if (gReported[p] != equipRecord_) {
                gReported[p] = equipRecord_;
                FixedName rowName{};
                if (const ds::Datasheet* sheet = getResidentDatasheet(kSheetItemWeapon))
                    sheet->findRowNameByRecord(&rowName, equipRecord_, true);
                reportDebugError(nullptr, kSource, kLineLimit, kRolePlanner,
                                 "<%.16s>%sの改造限界が最低値を下回っています(ランク%d:%d<%d)", rowName.c_str(),
                                 kIndexName[index], r + 1, std::int32_t(f), saturate(limit));
            }
            // Stays set for the remaining stages, which then have a size of 1 and so take a single
            // step for a positive step value, in place of a negative size.
            ones = true;
        }
        if (ones) size = 1;
        const std::int64_t h = materialValue(r, index);
        std::int64_t n = 0;
        if (size != 0) {
            if (h == 0) break;
            // Rounds up, so the last step may pass the cap: base 10, cap 25 and step 4 give a size
            // of 15, 4 steps and a limit of 26. The next stage starts from 26, not from 25.
            n = (size + h - 1) / h;
        }
        // The current value lies inside this stage, so only the steps up to it count. With base
        // 10, step 4 and value 18, 18 < 10 + 16 adds (18 - 10) / 4 = 2 steps. At exactly 26 the
        // stage counts as complete and the walk goes on.
        if (stopAtCurrent && current < limit + h * n) {
            if (h > 0) steps += std::max<std::int64_t>(0, (current - limit) / h);
            limit = current;
            break;
        }
        steps += n;
        limit += h * n;
    }
    return {saturate(limit), saturate(steps)};
}

std::int32_t EquipmentUpgrade::getLimit(std::int32_t p, std::int32_t rank) const {
    return walk(p, rank, false).limit;
}

std::int32_t EquipmentUpgrade::getSteps(std::int32_t p, std::int32_t rank) const {
    return walk(p, rank, false).steps;
}

std::int32_t EquipmentUpgrade::getStepsDone(std::int32_t p) const {
    return walk(p, rank_, true).steps;
}

// The first stage whose cap is still above the value, or one more than the piece's rank when all
// are used up. With caps 25 and 40 at rank 1, a value of 18 gives 0, 26 gives 1 and 42 gives 2. It
// compares with the sheet's cap, not with the rounded limit of walk.
std::int32_t EquipmentUpgrade::getCurrentRank(std::int32_t p) const {
    const std::int32_t index = statusIndex(p);
    if (!isUpgradable() || index < 0) return 0;
    const std::int32_t v = getValue(p);
    for (std::int32_t r = 0; r <= std::min<std::int32_t>(rank_, 2); ++r)
        if (rankTables_[r] != nullptr && Up::i(rankTables_[r], kLimitField[index]) > v) return r;
    return rank_ + 1;
}

// Adds one step at a position and changes nothing when it returns false. It touches this record
// alone: paying for the material is not done here, and the leader's values are refreshed through
// the manager's onUpgraded.
bool EquipmentUpgrade::upgrade(std::int32_t p) {
    const std::int32_t slot = valueSlot(p);
    if (!isUpgradable() || p == -1 || slot < 0) return false;
    // The count is shared by all positions. Without a table for the rank the limit is 0, so the
    // upgrade is refused.
    if (upgradeCount >= getUpgradeLimit()) {
        debugPrintf("[DEBUG]over upgrade count limit: %d >= %d\n", upgradeCount, getUpgradeLimit());
        return false;
    }
    const std::int32_t r = getCurrentRank(p);
    // A result above the rank means that the open stages are used up; the piece has to rank up
    // first.
    if (r > rank_) {
        debugPrintf("[DEBUG]over status rank: %d > %d\n", r, std::int32_t(rank_));
        return false;
    }
    const std::int64_t h = materialValue(r, statusIndex(p));
    const std::int64_t limit = getLimit(p);
    const std::int64_t v = getValue(p);
    if (v >= limit) {
        debugPrintf("[DEBUG]over upgrade value limit: %d >= %d\n", std::int32_t(v), std::int32_t(limit));
        return false;
    }
    // Stores the distance from the base, not the total: base 10, value 18 and step 4 give 22 and
    // store 12. The sum is cut at the limit.
    upgradeValue[slot] = saturate(std::min(limit, v + h) - getBaseValue(p));
    ++upgradeCount;
    return true;
}

// Takes one step back and draws how much of its material returns. The refund is emptied first, so
// a caller sees none after a failure or an unlucky draw.
bool EquipmentUpgrade::downgrade(std::int32_t p, EquipmentRefund* refund) {
    if (refund != nullptr) *refund = EquipmentRefund{};
    const std::int32_t slot = valueSlot(p);
    if (!isUpgradable() || p == -1 || slot < 0 || getStepsDone(p) <= 0) return false;
    if (upgradeCount <= 0) {
        debugPrintf("[DEBUG]over downgrade count limit: %d <= 0\n", upgradeCount);
        return false;
    }
    const std::int32_t index = statusIndex(p);
    const std::int64_t v = getValue(p);
    const std::int64_t base = getBaseValue(p);
    // getCurrentRank can answer 3 at rank 2, so the stage is cut to the last table.
    std::int32_t r = std::min(getCurrentRank(p), 2);
    // A value that exactly fills a stage already counts as the next one, but its last step was
    // made in the earlier stage. With base 10, cap 25 and step 4, a value of 26 gives stage 1; the
    // limit of stage 0 is also 26, so stage 0 supplies the step and the material.
    if (r > 0 && getLimit(p, r - 1) >= v) --r;
    if (v < base) {
        debugPrintf("[DEBUG]over downgrade value limit: %d < %d\n", std::int32_t(v), std::int32_t(base));
        return false;
    }
    const std::int64_t h = materialValue(r, index);
    // A step that would fall below the base stores 0, so the amount never turns negative here.
    upgradeValue[slot] = v - h < base ? 0 : saturate(v - h - base);

    const FixedName material = getMaterial(p, r);
    const std::int32_t total = getMaterialCount(p, r);
    std::int32_t returned = 0;
    const std::uint8_t* mat = findResidentRow(kSheetItemMaterial, material);
    if (mat == nullptr) {
        // Without a material row there is no return rate, so the amount is drawn directly, with
        // the full count as the highest result.
        returned = Gf::randomIndex(total + 1);
    } else {
        const std::int32_t chance = std::int32_t(Mat::u(mat, MI("u8DowngradeRate")));
        // The count is split into doubling chunks and each is returned or lost whole by its own
        // draw: 10 becomes 1, 2, 4 and a last 3. This takes few draws and lets the outcome vary
        // between nothing and everything.
        for (std::int32_t left = total, chunk = 1; left > 0; chunk *= 2) {
            const std::int32_t c = std::min(chunk, left);
            if (Gf::randomIndex(100) < chance) returned += c;
            left -= c;
        }
    }
    if (refund != nullptr && returned > 0) *refund = {material, returned};
    --upgradeCount;
    return true;
}

FixedName EquipmentUpgrade::getRankAbilityName(std::int32_t i) const {
    if (i < 0 || i > 1) return FixedName{};
    // A piece without upgrade stages keeps its own record's abilities at every stage.
    const std::int32_t r = rankTables_[0] == nullptr ? 0 : getCurrentRank(5 + i);
    // Stage 0 means that no ability stage is complete, so the piece's own ability applies. From
    // stage 1 on, the ability comes from the table of the stage just finished, hence r - 1.
    if (r == 0) return equipRecord_ != nullptr ? Wp::name(equipRecord_, i == 0 ? WI("sAbility") : WI("sAbility2")) : FixedName{};
    const std::uint8_t* t = rankTable(r - 1);
    return t != nullptr ? Up::name(t, i == 0 ? UI("sAbi1Id") : UI("sAbi2Id")) : FixedName{};
}

// The ability that completing the stage in progress would give, read from that stage's own table.
FixedName EquipmentUpgrade::getNextRankAbilityName(std::int32_t i) const {
    if (i < 0 || i > 1) return FixedName{};
    const std::uint8_t* t = rankTable(getCurrentRank(5 + i));
    return t != nullptr ? Up::name(t, i == 0 ? UI("sAbi1Id") : UI("sAbi2Id")) : FixedName{};
}

std::int32_t EquipmentUpgrade::getRankupItemCount(std::int32_t i) const {
    static constexpr std::size_t kFields[3] = {UI("u6RankupItem1Count"), UI("u6RankupItem2Count"),
                                               UI("u6RankupItem3Count")};
    const std::uint8_t* t = rankTable(rank_);
    return t != nullptr && i >= 0 && i < 3 ? std::int32_t(Up::u(t, kFields[i])) : 0;
}

std::int32_t EquipmentUpgrade::getRankupPrice() const {
    const std::uint8_t* t = rankTable(rank_);
    return t != nullptr ? Up::i(t, UI("iRankupDovin")) : 0;
}

FixedName EquipmentUpgrade::getRankupItem(std::int32_t i) const {
    static constexpr std::size_t kFields[3] = {UI("sRankupItem1"), UI("sRankupItem2"), UI("sRankupItem3")};
    const std::uint8_t* t = rankTable(rank_);
    return t != nullptr && i >= 0 && i < 3 ? Up::name(t, kFields[i]) : FixedName{};
}

std::int32_t EquipmentUpgrade::getUpgradeLimit() const {
    const std::uint8_t* t = rankTable(rank_);
    return t != nullptr ? std::int32_t(Up::u(t, UI("u16UpgradeLimit"))) : 0;
}

FixedName EquipmentUpgrade::getMaterial(std::int32_t p, std::int32_t rank) const {
    const std::int32_t index = statusIndex(p);
    const std::uint8_t* t = rankTable(rank);
    return t != nullptr && index >= 0 ? Up::name(t, kMaterialField[index]) : FixedName{};
}

std::int32_t EquipmentUpgrade::getMaterialCount(std::int32_t p, std::int32_t rank) const {
    const std::int32_t index = statusIndex(p);
    const std::uint8_t* t = rankTable(rank);
    return t != nullptr && index >= 0 ? std::int32_t(Up::u(t, kCountField[index])) : 0;
}

std::int32_t EquipmentUpgrade::getMaterialPrice(std::int32_t p, std::int32_t rank) const {
    const std::int32_t index = statusIndex(p);
    const std::uint8_t* t = rankTable(rank);
    return t != nullptr && index >= 0 ? std::int32_t(Up::u(t, kPriceField[index])) : 0;
}

std::int32_t EquipmentUpgrade::getSubParam(std::int32_t i) const {
    return isUpgradable() && i >= 0 && i < 2 ? subParams_[i] : 0;
}

// The rate for an attribute the piece names, or the neutral 1.0. If both fields name the same
// attribute, the first rate is used.
float EquipmentUpgrade::getBreakRate(std::int32_t attribute) const {
    if (equipRecord_ == nullptr) return 1.0f;
    if (std::int32_t(Wp::u(equipRecord_, WI("u6BreakAttr0"))) == attribute) return Wp::f(equipRecord_, WI("fBreakRate0"));
    if (std::int32_t(Wp::u(equipRecord_, WI("u6BreakAttr1"))) == attribute) return Wp::f(equipRecord_, WI("fBreakRate1"));
    return 1.0f;
}

std::int32_t EquipmentUpgrade::getUpgradeCountMax() {
    return BattleConstants().getInt(constantName("iUpgradeCntMax"), 999);
}

// Also drops the global pointer, so instance() does not return a destroyed manager.
DatabaseEquipmentManager::~DatabaseEquipmentManager() {
    if (gManager == this) gManager = nullptr;
}

// Does nothing when a manager exists. The allocation does not throw, so after a failure instance()
// returns null.
void DatabaseEquipmentManager::createInstance() {
    if (gManager == nullptr) gManager = new (std::nothrow) DatabaseEquipmentManager();
}

DatabaseEquipmentManager* DatabaseEquipmentManager::instance() {
    return gManager;
}

void DatabaseEquipmentManager::destroyInstance() {
    delete gManager;
    gManager = nullptr;
}

void DatabaseEquipmentManager::resetForNewGame() {
    for (EquipmentEntry& e : entries_) e = EquipmentEntry{};
    for (EquipmentUpgrade& u : upgrades_) u.clear();
}

EquipmentEntry* DatabaseEquipmentManager::getEntry(std::int32_t id) {
    return id >= 0 && id < kEquipmentCount ? &entries_[id] : nullptr;
}

// The records are packed: upgradable ids use their own number, and the ids from the regular end on
// follow directly behind them. The ids in between hold pieces without upgrades and give null.
EquipmentUpgrade* DatabaseEquipmentManager::getUpgrade(std::int32_t id) {
    if (id >= 0 && id < kEquipmentUpgradableEnd) return &upgrades_[id];
    if (id >= kEquipmentRegularEnd && id < kEquipmentCount)
        return &upgrades_[kEquipmentUpgradableEnd + id - kEquipmentRegularEnd];
    return nullptr;
}

// Finds the weapon and item rows of an entry's name. An unknown piece still gets its kind's
// placeholder item row, while its weapon row stays null unless placeholderOnMissing is set.
void DatabaseEquipmentManager::resolveEntry(EquipmentEntry& e, bool placeholderOnMissing) const {
    e.equipRecord = findResidentRow(kSheetItemWeapon, e.name);
    if (e.equipRecord == nullptr || isPlaceholderName(e.name))
        e.itemRecord = findResidentRow(kSheetItem, placeholderFor(e.name));
    else
        e.itemRecord = findResidentRow(kSheetItem, e.name);
    // Replaces both rows together, so that a real row is not paired with a placeholder one.
    if (placeholderOnMissing && (e.equipRecord == nullptr || e.itemRecord == nullptr)) {
        e.equipRecord = findResidentRow(kSheetItemWeapon, placeholderFor(e.name));
        e.itemRecord = findResidentRow(kSheetItem, placeholderFor(e.name));
    }
}

// Looks up every row pointer again by name, as the old ones are of no use once the sheets are
// replaced. Names, flags and upgrade amounts are kept.
void DatabaseEquipmentManager::refreshRecords() {
    for (EquipmentEntry& e : entries_)
        if (!e.name.isEmpty()) resolveEntry(e, false);
    for (std::int32_t id = 0; id < kEquipmentCount; ++id) {
        EquipmentUpgrade* u = getUpgrade(id);
        if (u != nullptr) u->deriveUpgradeData(entries_[id].name);
    }
}

std::int32_t DatabaseEquipmentManager::firstFree(std::int32_t begin, std::int32_t end) const {
    for (std::int32_t id = begin; id < end; ++id)
        if (entries_[id].name.isEmpty()) return id;
    return -1;
}

// Puts a new piece at the lowest free id of its range and returns that id, or -1 with the table
// unchanged for an empty name or a full range.
std::int32_t DatabaseEquipmentManager::addPiece(const FixedName& name) {
    if (name.isEmpty()) return -1;
    EquipmentEntry e;
    e.name = name;
    // Resolved in a local copy first, because the item row's category decides which range the
    // piece belongs to.
    resolveEntry(e, false);
    const std::uint32_t category =
        e.itemRecord != nullptr ? Item::u(e.itemRecord, fieldIndex(ds::schema::kItemFields, "u8ItemCategory")) : 0;
    const bool upgradable = category == 1 || category == 9;
    std::int32_t id = upgradable ? firstFree(0, kEquipmentUpgradableEnd) : firstFree(kEquipmentUpgradableEnd, kEquipmentRegularEnd);
    // Upgradable pieces spill into the ids behind the regular ones when their range is full; the
    // others have no such reserve.
    if (id < 0 && upgradable) id = firstFree(kEquipmentRegularEnd, kEquipmentCount);
    if (id < 0) return -1;
    entries_[id] = e;
    if (upgradable) {
        EquipmentUpgrade* u = getUpgrade(id);
        // The slot may still hold the amounts of a removed piece, and deriveUpgradeData does not
        // reset them, so the clearing comes first.
        u->clear();
        u->deriveUpgradeData(name);
    }
    return id;
}

// Brings a piece from the overflow into the lowest free upgradable id, with its upgrades. It
// returns the new id, or -1 with nothing moved; any id held elsewhere for the piece has to be
// replaced by the result.
std::int32_t DatabaseEquipmentManager::moveToRegular(std::int32_t id) {
    if (id < kEquipmentRegularEnd || id >= kEquipmentCount) return -1;
    const std::int32_t to = firstFree(0, kEquipmentUpgradableEnd);
    if (to < 0) return -1;
    entries_[to] = entries_[id];
    entries_[id].name = FixedName{};
    // The upgrades belong to the piece: they go with it rather than stay behind the empty id.
    *getUpgrade(to) = *getUpgrade(id);
    getUpgrade(id)->clear();
    return to;
}

// An empty name is what marks an id as free, so clearing the name is enough. The rest of the entry
// stays until addPiece overwrites it.
bool DatabaseEquipmentManager::removePiece(std::int32_t id) {
    EquipmentEntry* e = getEntry(id);
    if (e == nullptr) return false;
    e->name = FixedName{};
    return true;
}

// With several pieces of the same name, the lowest id is returned.
std::int32_t DatabaseEquipmentManager::findByName(const FixedName& name) const {
    if (name.isEmpty()) return -1;
    for (std::int32_t id = 0; id < kEquipmentCount; ++id)
        if (entries_[id].name == name) return id;
    return -1;
}

void DatabaseEquipmentManager::renamePiece(std::int32_t id, const FixedName& name) {
    EquipmentEntry* e = getEntry(id);
    if (e == nullptr) return;
    e->name = name;
    resolveEntry(*e, true);
    refreshLeaderWearing(*e);
}

std::int32_t DatabaseEquipmentManager::getStatusValue(std::int32_t id, std::int32_t kind) {
    EquipmentEntry* e = getEntry(id);
    if (e == nullptr) return 0;
    // An upgradable piece answers from its base row plus the stored amounts; the others read their
    // own row directly.
    if (EquipmentUpgrade* u = getUpgrade(id); u != nullptr && u->isUpgradable()) return u->getKindValue(kind);
    return equipmentKindValue(e->equipRecord, kind);
}

// Finds the id by the record's address, so the pointer must be one that getUpgrade handed out; a
// copy with equal contents gives -1.
std::int32_t DatabaseEquipmentManager::onUpgraded(const EquipmentUpgrade* record) {
    for (std::int32_t id = 0; id < kEquipmentCount; ++id) {
        if (getUpgrade(id) != record) continue;
        if (EquipmentEntry* e = getEntry(id)) refreshLeaderWearing(*e);
        return id;
    }
    return -1;
}

// Writes regular entries first, then the records of the upgradable ids, with numbers in big-endian
// order. The overflow ids are not written, so pieces there are lost unless they are moved before
// saving. A capacity that is too small gives -1 before any byte is written.
std::int32_t DatabaseEquipmentManager::writeSavedForm(std::uint8_t* out, std::int32_t capacity) const {
    if (capacity < kEquipmentSectionSize) return -1;
    for (std::int32_t id = 0; id < kEquipmentRegularEnd; ++id) {
        std::uint8_t* p = out + id * kEntryBytes;
        FixedName::encodeForSave(entries_[id].name, p);
        p[14] = entries_[id].flags;
        p[15] = entries_[id].flags2;
        p[16] = std::uint8_t(entries_[id].word >> 8);
        p[17] = std::uint8_t(entries_[id].word);
    }
    for (std::int32_t id = 0; id < kEquipmentUpgradableEnd; ++id) {
        std::uint8_t* p = out + kUpgradesAt + id * kUpgradeBytes;
        for (std::int32_t k = 0; k < 5; ++k) ds::writeBe32(p + 4 * k, std::uint32_t(upgrades_[id].upgradeValue[k]));
        ds::writeBe32(p + 20, std::uint32_t(upgrades_[id].upgradeCount));
    }
    return kEquipmentSectionSize;
}

// A short block is refused before anything changes. Otherwise the regular entries and their
// upgrades are replaced, while the overflow ids keep what they hold.
bool DatabaseEquipmentManager::readSavedForm(const std::uint8_t* in, std::int32_t size) {
    if (in == nullptr || size < kEquipmentSectionSize) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "DbEquipMan: %d bytes, %d expected; not read",
                         size, kEquipmentSectionSize);
        return false;
    }
    for (std::int32_t id = 0; id < kEquipmentRegularEnd; ++id) {
        const std::uint8_t* p = in + id * kEntryBytes;
        EquipmentEntry& e = entries_[id];
        e = EquipmentEntry{};
        e.name = FixedName::decodeForSave(p);
        e.flags = p[14];
        e.flags2 = p[15];
        e.word = std::uint16_t(p[16] << 8 | p[17]);
        if (!e.name.isEmpty()) resolveEntry(e, false);
    }
    // Runs after the entries, because each record is derived from the name just restored at the
    // same id.
    for (std::int32_t id = 0; id < kEquipmentUpgradableEnd; ++id) {
        const std::uint8_t* p = in + kUpgradesAt + id * kUpgradeBytes;
        EquipmentUpgrade& u = upgrades_[id];
        for (std::int32_t k = 0; k < 5; ++k) u.upgradeValue[k] = std::int32_t(ds::readBe32(p + 4 * k));
        u.upgradeCount = std::int32_t(ds::readBe32(p + 20));
        u.deriveUpgradeData(entries_[id].name);
    }
    return true;
}

void DatabaseEquipmentManager::serialize() {
    std::vector<std::uint8_t> bytes(kEquipmentSectionSize);
    write(bytes.data(), writeSavedForm(bytes.data(), kEquipmentSectionSize));
}

void DatabaseEquipmentManager::deserialize() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kEquipmentSectionSize));
    // Limits the read to what is left in the section. If that is less than the full size,
    // readSavedForm reports it and keeps the current pieces.
    const std::int32_t size = std::max(0, std::min(kEquipmentSectionSize, getCapacity() - getReadPos()));
    if (size > 0) read(bytes.data(), size);
    readSavedForm(bytes.data(), size);
}

}  // namespace vireo::db
