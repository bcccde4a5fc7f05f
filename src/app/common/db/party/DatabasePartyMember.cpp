/*
 * Keeps one party member's record: base numbers, worn equipment and learned abilities, together
 * with the derived numbers worked out from them. Changing a base number or a worn item runs
 * recalculate, which replaces the derived numbers and auto abilities and rescales HP and gauge
 * from stored ratios; recalcEnabled at 0 holds that back while several changes are made. Abilities
 * are taught through learnAbility, singly or from whole sheets. The saved form is a fixed run of
 * bytes whose writer and reader must name the fields in the same order. Derived numbers and auto
 * abilities aren't in it, and reading doesn't work them out again.
 */
#include <app/common/db/api/DatabaseApiLocal.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/ds/DsBytes.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace vireo::db {
namespace {
using Ability = SheetReader<ds::schema::kBtAbilityFields, kSheetBattleAbility>;
using AutoAbility = SheetReader<ds::schema::kBtAutoAbilityFields, kSheetBattleAutoAbility>;
using Spec = SheetReader<ds::schema::kBtChspecFields, kSheetBattleCharaSpec>;
using Item = SheetReader<ds::schema::kItemFields, kSheetItem>;
constexpr const char* kSource = "src/app/common/db/DatabasePartyMember";
constexpr std::uint32_t kRoleSomePlanner = 21;
constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kParamHp = 1, kParamAttack = 5, kParamMagic = 6;

std::string_view textOf(const FixedName& name) {
    // strnlen stops at kSize, so a name that fills its array without a terminator is handled too.
    // The view points into the name and must not outlive it.
    return {name.chars, strnlen(name.chars, FixedName::kSize)};
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Character codes ("c" or "k" and three digits), monster skills ("ms...") and the element
// and weapon variants are never taught from the sheet.
bool teachableCommandName(std::string_view n) {
    // Besides refusing very short names, this makes the size() - 2 below valid.
    if (n.size() < 3) return false;
    // Only the first four characters count: "c101" and "c101abc" are both refused, while "ca01"
    // gets past this line.
    if (n.size() >= 4 && (n[0] == 'c' || n[0] == 'k') && digit(n[1]) && digit(n[2]) && digit(n[3])) return false;
    if (n.substr(0, 2) == "ms") return false;
    for (std::string_view end : {"fr", "ic", "td", "wt"})
        if (n.substr(n.size() - 2) == end) return false;
    return true;
}

bool isCommandAbility(const std::uint8_t* row) {
    return Ability::u(row, fieldIndex(ds::schema::kBtAbilityFields, "u1ComAbility")) != 0;
}

// Sets or clears one bit in the shared equipment entry and leaves its other flags alone. A missing
// manager, a negative id or an entry without a name is passed over silently.
void markWorn(std::int32_t equipmentId, bool on) {
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    EquipmentEntry* e = equipment != nullptr && equipmentId >= 0 ? equipment->getEntry(equipmentId) : nullptr;
    if (e == nullptr || e->name.isEmpty()) return;
    if (on)
        e->flags |= EquipmentEntry::kWorn;
    else
        e->flags &= std::uint8_t(~EquipmentEntry::kWorn);
}

std::int32_t clamp64(std::int64_t value, std::int64_t low, std::int64_t high) {
    // std::clamp needs its bounds in order, so they are sorted first. With a maximum of -5 and a
    // low bound of 0 the range becomes -5..0, and a value of 3 gives 0. The bounds must fit 32
    // bits for the cast to keep the result.
    return std::int32_t(std::clamp(value, std::min(low, high), std::max(low, high)));
}

// Writer and reader of the saved payload, bounds checked against the buffer.
struct Out {
    // Moves forward with every write. The steps don't test for the end themselves: writeSavedForm
    // compares the capacity with kSectionSize once, before the first one.
    std::uint8_t* p;
    void u8(std::uint8_t v) { *p++ = v; }
    void u16(std::uint32_t v) {
        p[0] = std::uint8_t(v >> 8);
        p[1] = std::uint8_t(v);
        p += 2;
    }
    void u32(std::uint32_t v) {
        ds::writeBe32(p, v);
        p += 4;
    }
    // The value 0x00012345 is stored as 23 45 00 01, where u32 would give 00 01 23 45. The two
    // forms aren't interchangeable, so each field must be read with the partner of the call that
    // wrote it.
    void halves(std::int32_t v) {  // low half first, each big-endian
        u16(std::uint32_t(v) & 0xFFFFu);
        u16(std::uint32_t(v) >> 16);
    }
    void name(const FixedName& n) {
        FixedName::encodeForSave(n, p);
        p += FixedName::kSaveSize;
    }
};

struct In {
    // As with Out, the size is tested once by readSavedForm before this cursor starts.
    const std::uint8_t* p;
    std::uint8_t u8() { return *p++; }
    std::uint16_t u16() {
        const std::uint16_t v = std::uint16_t(p[0] << 8 | p[1]);
        p += 2;
        return v;
    }
    std::uint32_t u32() {
        const std::uint32_t v = ds::readBe32(p);
        p += 4;
        return v;
    }
    std::int32_t halves() {
        // The low half is read in its own statement so that it is certain to come first; the bytes
        // 23 45 00 01 give 0x00012345.
        const std::uint32_t low = u16();
        return std::int32_t(low | std::uint32_t(u16()) << 16);
    }
    FixedName name() {
        const FixedName n = FixedName::decodeForSave(p);
        p += FixedName::kSaveSize;
        return n;
    }
};
}  // namespace

// Scales current out of reference to max in 64 bits, dropping the fraction. A nonzero current
// never ends as 0: max 100 with 1 of 300 gives 1, so rounding alone can't bring a living member to
// 0 HP. A reference of 0 gives 0.
std::int32_t memberRatio(std::int64_t max, std::int64_t current, std::int64_t reference) {
    if (reference == 0) return 0;
    const std::int64_t value = max * current / reference;
    return value == 0 && current != 0 ? 1 : std::int32_t(value);
}

// reset leaves slot alone, so the number given here stays with the record.
DatabasePartyMember::DatabasePartyMember(std::uint8_t slotNumber) : slot(slotNumber) {
    reset();
}

// The record's section name comes from its slot: slot 3 gives "db_ptmem0003". Saves are found
// again by it, so changing the pattern cuts off existing ones.
void DatabasePartyMember::getName(FixedName* out) {
    char text[FixedName::kSize] = {};
    formatString(text, sizeof text, "db_ptmem%04d", std::int32_t(slot));
    *out = FixedName::fromText(text);
}

void DatabasePartyMember::reset() {
    name = battleCharaSpec = battleCharaSpecOverride = FixedName{};
    chara = DatabaseCharaHandle();
    specByte = 0;
    partyIndex = battleSlot = battlePosition = fieldSlot = fieldPosition = statusByteK = kPlacementNone;
    statusByteF = 1;
    statusByteG = statusByteH = statusByteI = 0;
    statusBytesJ[0] = statusBytesJ[1] = 0;
    for (FixedName& n : learned) n = FixedName{};
    learnedCount = 0;
    memberFlags = 0;
    hp = gauge = points = 0;
    levelWordA = 0;
    // A reference of 0 means that no ratio is known yet: the next recalculate then fills HP to the
    // derived maximum and leaves the gauge at 0.
    hpRatio[0] = hpRatio[1] = gaugeRatio[0] = gaugeRatio[1] = 0;
    // Must come before the StyleParamCalc below, which is built from these numbers.
    std::fill(params, params + kParams, 0);
    std::fill(derived, derived + kParams, 0);
    // The calculation's own starting words are the database's defaults.
    const StyleParamCalc defaults(params);
    defaults.copyExtraWords(derivedExtra);
    // -1 marks an empty slot. The ids are dropped directly, so the kWorn flags of the items are
    // not changed here; setEquipment does that.
    std::fill(equipment, equipment + kMemberEquipmentSlots, -1);
    altName = FixedName{};
    partyRow = nullptr;
    for (FixedName& n : autoAbilities) n = FixedName{};
    autoAbilityCount = 0;
    recalcEnabled = 1;
    cappedValue = 0;
    recalcSpare = 0;
    styleText = FixedName{};
    colour = 0;
    text = nullptr;
}

// Only the first learnedCount entries count. An empty name is never known, although the unused
// entries are empty too.
bool DatabasePartyMember::knowsAbility(const FixedName& ability) const {
    if (ability.isEmpty()) return false;
    for (std::int32_t i = 0; i < learnedCount; ++i)
        if (learned[i] == ability) return true;
    return false;
}

bool DatabasePartyMember::learnAbility(const FixedName& ability) {
    if (ability.isEmpty()) return false;
    // A name with "rk" anywhere in it skips both sheet checks and is accepted unseen.
    if (textOf(ability).find("rk") == std::string_view::npos) {
        const std::uint8_t* row = findResidentRow(kSheetBattleAbility, ability);
        // A row in the ability sheet decides by itself: if it isn't a command ability the name is
        // refused, even if the auto ability sheet has it as well.
        if (row != nullptr && !isCommandAbility(row)) {
            reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner,
                             "<%s>はコマンドアビリティではないので直接習得できません", ability.c_str());
            return false;
        }
        // Names missing from the ability sheet must at least be in the auto ability sheet.
        if (row == nullptr && findResidentRow(kSheetBattleAutoAbility, ability) == nullptr) {
            reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner,
                             "<%s>がアビリティシートまたはオートアビリティシート内に定義されていません", ability.c_str());
            return false;
        }
    }
    // Tested before the duplicate check, so with a full list even a known ability is reported and
    // returns false. The sheet loops below ask knowsAbility first and avoid that.
    if (learnedCount >= kLearnedMax) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner, "アビリティの習得個数が最大数(%d)を超えました<%s>",
                         kLearnedMax, ability.c_str());
        return false;
    }
    // Learning a known ability again counts as success and adds nothing, so the list has no
    // duplicates from here.
    if (!knowsAbility(ability)) learned[learnedCount++] = ability;
    return true;
}

bool DatabasePartyMember::forgetAbility(const FixedName& ability) {
    for (std::int32_t i = 0; i < learnedCount; ++i) {
        if (learned[i] != ability) continue;
        // Closes the gap and keeps the order: forgetting A in A, B, C leaves B, C and an empty
        // entry. Copying forward is allowed because the target starts before the source.
        std::copy(learned + i + 1, learned + learnedCount, learned + i);
        learned[--learnedCount] = FixedName{};
        return true;
    }
    return false;
}

std::int32_t DatabasePartyMember::sortAbilities() {
    // Orders by the raw bytes of the whole name array, so upper-case ASCII letters come before
    // lower-case ones. Only the used entries are sorted; the empty ones would otherwise move to
    // the front.
    std::sort(learned, learned + learnedCount, [](const FixedName& a, const FixedName& b) {
        return std::memcmp(a.chars, b.chars, FixedName::kSize) < 0;
    });
    return 1;
}

std::int32_t DatabasePartyMember::clearAbilities() {
    for (FixedName& n : learned) n = FixedName{};
    learnedCount = 0;
    return 1;
}

// Returns the number learned, not the number copied. A null out asks for the count alone, and a
// result above capacity tells the caller the list was cut.
std::int32_t DatabasePartyMember::getLearnedAbilities(FixedName* out, std::int32_t capacity) const {
    for (std::int32_t i = 0; out != nullptr && i < std::min<std::int32_t>(learnedCount, capacity); ++i)
        out[i] = learned[i];
    return learnedCount;
}

// Follows the same contract as getLearnedAbilities. The names come from the last recalculate.
std::int32_t DatabasePartyMember::getAutoAbilities(FixedName* out, std::int32_t capacity) const {
    for (std::int32_t i = 0; out != nullptr && i < std::min<std::int32_t>(autoAbilityCount, capacity); ++i)
        out[i] = autoAbilities[i];
    return autoAbilityCount;
}

// An index out of range gives 0, which can't be told from a number that is 0.
std::int32_t DatabasePartyMember::getParam(std::int32_t index) const {
    return index >= 0 && index < kParams ? params[index] : 0;
}

void DatabasePartyMember::setParam(std::int32_t index, std::int32_t value) {
    if (index < 0 || index >= kParams) return;
    // Only these three have an upper limit, and nothing here raises a negative value.
    if (index == kParamHp || index == kParamAttack || index == kParamMagic) {
        const BattleConstants constants;
        const std::int32_t limit = index == kParamHp       ? constants.getHpMaxParam()
                                   : index == kParamAttack ? constants.getAtkPhyMaxParam()
                                                           : constants.getAtkMagMaxParam();
        value = std::min(value, limit);
    }
    params[index] = value;
    // Skipped while applyCharaSpec sets all the numbers in a row.
    if (recalcEnabled != 0) recalculate();
}

void DatabasePartyMember::addToParam(std::int32_t index, std::int32_t amount) {
    // Adding in 64 bits keeps the sum from overflowing: INT32_MAX plus 1 stays INT32_MAX, and
    // setParam may then lower it further. A bad index reads as 0 and is ignored by setParam.
    setParam(index, clamp64(std::int64_t(getParam(index)) + amount, INT32_MIN, INT32_MAX));
}

std::int32_t DatabasePartyMember::getDerived(std::int32_t index) const {
    return index >= 0 && index < kParams ? derived[index] : 0;
}

// Stores the value along with the maximum it was measured against, so that recalculate can scale
// it: 50 of 100 becomes 100 once the maximum is 200. With a maximum of 0 the stored reference is 0
// too, and the next recalculate fills HP.
void DatabasePartyMember::setHp(std::int32_t value) {
    const std::int32_t max = derived[kParamHp];
    hp = clamp64(value, 0, max);
    hpRatio[0] = hp;
    hpRatio[1] = max;
}

// Keeps the pair as given instead of the rounded HP, so repeated recalculations don't add up
// rounding losses. With a maximum of 101, 1 of 2 gives 50 HP while the ratio stays 1 to 2. A
// reference of 0 changes nothing.
void DatabasePartyMember::setHpRatio(std::int32_t current, std::int32_t reference) {
    if (reference == 0) return;
    current = clamp64(current, 0, reference);
    hp = memberRatio(derived[kParamHp], current, reference);
    hpRatio[0] = current;
    hpRatio[1] = reference;
}

void DatabasePartyMember::setGauge(std::int32_t value) {
    // Clamped to the 32-bit range because gaugeRatio keeps the maximum in 32 bits.
    const std::int32_t max = clamp64(getGaugeMax(), INT32_MIN, INT32_MAX);
    gauge = clamp64(value, 0, max);
    gaugeRatio[0] = gauge;
    gaugeRatio[1] = max;
}

void DatabasePartyMember::setGaugeRatio(std::int32_t current, std::int32_t reference) {
    if (reference == 0) return;
    current = clamp64(current, 0, reference);
    // Unlike HP there is no minimum of 1: a maximum of 100 with 1 of 300 gives a gauge of 0.
    gauge = clamp64(getGaugeMax() * current / reference, INT32_MIN, INT32_MAX);
    gaugeRatio[0] = current;
    gaugeRatio[1] = reference;
}

void DatabasePartyMember::recalculate() {
    const std::int32_t keptHp[2] = {hpRatio[0], hpRatio[1]};
    const std::int32_t keptGauge[2] = {gaugeRatio[0], gaugeRatio[1]};
    {
        StyleParamCalc calc(params);
        DatabasePartyManager* manager = DatabasePartyManager::instance();
        const DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
        // A member with the leader flag is calculated from the party's current style, not from its
        // own equipment slots. Without a manager or a current party it falls back to the slots
        // like the others.
        if ((memberFlags & kLeader) != 0 && party != nullptr) {
            calc.loadStyle(party->getCurrentStyle());
        } else {
            for (std::int32_t i = 0; i < kMemberEquipmentSlots; ++i) calc.setSlot(i, equipment[i]);
        }
        calc.recalculate();
        calc.copyValues(derived);
        calc.copyExtraWords(derivedExtra);
        FixedName names[kCalcAbilityMax];
        // The calculation may name more abilities than the member can hold; those past
        // kAutoAbilityMax are dropped.
        const std::int32_t count = std::clamp(calc.copyAbilityNames(names), 0, kAutoAbilityMax);
        // Runs over the whole list, so names left from an earlier, longer result are cleared.
        for (std::int32_t i = 0; i < kAutoAbilityMax; ++i) autoAbilities[i] = i < count ? names[i] : FixedName{};
        autoAbilityCount = std::uint8_t(count);
    }  // the calculation gives its garb ability items back here
    // HP keeps its share of the maximum: a stored 50 of 100 with a new maximum of 300 gives 150.
    // The ratio itself isn't changed, so going back to the old equipment brings back the old HP.
    if (keptHp[1] != 0) {
        hp = memberRatio(derived[kParamHp], keptHp[0], keptHp[1]);
    } else {
        hpRatio[0] = hpRatio[1] = derived[kParamHp];
        hp = derived[kParamHp];
    }
    if (keptGauge[1] != 0) {
        gauge = clamp64(getGaugeMax() * keptGauge[0] / keptGauge[1], INT32_MIN, INT32_MAX);
    } else {
        // Without a stored ratio HP starts full but the gauge starts empty.
        gauge = 0;
        gaugeRatio[0] = 0;
        gaugeRatio[1] = clamp64(getGaugeMax(), INT32_MIN, INT32_MAX);
    }
    ++recalcCount;
}

// Renews the derived numbers but puts HP, gauge and both ratios back exactly. They aren't fitted
// to the new maximum: 100 HP stays 100 even if the maximum falls to 80.
void DatabasePartyMember::recalculateKeepingGauges() {
    const std::int32_t keptHp = hp, keptGauge = gauge;
    const std::int32_t keptHpRatio[2] = {hpRatio[0], hpRatio[1]};
    const std::int32_t keptGaugeRatio[2] = {gaugeRatio[0], gaugeRatio[1]};
    recalcSpare = 0;
    recalculate();
    hp = keptHp;
    gauge = keptGauge;
    std::copy(keptHpRatio, keptHpRatio + 2, hpRatio);
    std::copy(keptGaugeRatio, keptGaugeRatio + 2, gaugeRatio);
    // Also ends any hold that a caller had placed on recalculation.
    recalcEnabled = 1;
}

// An empty name or one without a row returns false before anything changes.
bool DatabasePartyMember::applyCharaSpec(const FixedName& spec) {
    if (spec.isEmpty()) return false;
    const std::uint8_t* row = findResidentRow(kSheetBattleCharaSpec, spec);
    if (row == nullptr) return false;
    const BattleCharaSpecRow fields(row);
    // Held at 0 so that the loop doesn't run a full calculation for each of the kParams numbers;
    // one pass follows when all are in. setParam still applies its limits.
    recalcEnabled = 0;
    for (std::int32_t i = 0; i < kParams; ++i) setParam(i, fields.getParameter(i));
    recalcEnabled = 1;
    recalculate();
    specByte = std::uint8_t(fields.getPcKind());
    // The pass above scaled HP and gauge by the previous ratios. That result is replaced: the
    // member starts with full HP and an empty gauge.
    hp = derived[kParamHp];
    hpRatio[0] = hpRatio[1] = derived[kParamHp];
    gauge = 0;
    gaugeRatio[0] = 0;
    gaugeRatio[1] = clamp64(getGaugeMax(), INT32_MIN, INT32_MAX);
    return true;
}

void DatabasePartyMember::setSecondarySpec(const FixedName& spec) {
    // Stored even if the sheet has no such row. charaSpec is only replaced when a row is found and
    // otherwise keeps its previous value.
    battleCharaSpec = spec;
    if (const std::uint8_t* row = spec.isEmpty() ? nullptr : findResidentRow(kSheetBattleCharaSpec, spec))
        charaSpec = Spec::name(row, fieldIndex(ds::schema::kBtChspecFields, "sCharaSpec"));
}

// The override wins whenever it has a name; emptying it brings the stored spec back.
FixedName DatabasePartyMember::getEffectiveBattleCharaSpec() const {
    return battleCharaSpecOverride.isEmpty() ? battleCharaSpec : battleCharaSpecOverride;
}

void DatabasePartyMember::setEquipment(std::int32_t slotIndex, std::int32_t equipmentId) {
    // Setting the id that is already worn ends here, so it costs no recalculation and leaves the
    // flags alone.
    if (slotIndex < 0 || slotIndex >= kMemberEquipmentSlots || equipment[slotIndex] == equipmentId) return;
    // The old item's mark is cleared before its id is overwritten, since the id is then lost. The
    // new item is marked last, after the recalculation, and both marks change even while
    // recalculation is held back.
    if (equipment[slotIndex] != -1) markWorn(equipment[slotIndex], false);
    equipment[slotIndex] = equipmentId;
    if (recalcEnabled != 0) recalculate();
    if (equipmentId != -1) markWorn(equipmentId, true);
}

std::int32_t DatabasePartyMember::getEquipment(std::int32_t slotIndex) const {
    // -1 stands for an empty slot as well as a slot number out of range.
    return slotIndex >= 0 && slotIndex < kMemberEquipmentSlots ? equipment[slotIndex] : -1;
}

void DatabasePartyMember::addPoints(std::int32_t amount) {
    // The sum is formed in 64 bits and capped at kMemberPointsMax. There is no floor at 0, so a
    // large negative amount leaves the points negative.
    points = clamp64(std::min<std::int64_t>(std::int64_t(points) + amount, kMemberPointsMax), INT32_MIN, INT32_MAX);
}

std::int32_t DatabasePartyMember::setCappedValue(std::int32_t value) {
    // Clamped before it is narrowed: a bare cast to 16 bits would turn 65537 into 1. The caller
    // gets back what was actually stored.
    cappedValue = std::uint16_t(std::clamp<std::int32_t>(value, 0, kMemberCappedValueMax));
    return cappedValue;
}

// The result tells whether a name is set; out is overwritten even when it is empty.
bool DatabasePartyMember::getAltName(FixedName* out) const {
    if (out != nullptr) *out = altName;
    return !altName.isEmpty();
}

// Despite the name, kinds 5 and 8 change the member. Kinds 1 and 9 ignore value, and an unknown
// kind gives 0 and changes nothing.
std::int32_t DatabasePartyMember::query(std::int32_t kind, std::int32_t value) {
    switch (kind) {
    case 1: return specByte;
    case 5:
        // Scripts set the points outright; only adding stops at the cap.
        points = value;
        return value;
    case 8: return setCappedValue(value);
    case 9: return cappedValue;
    default: return 0;
    }
}

std::int32_t DatabasePartyMember::learnAllAbilities(bool filter) {
    if (const ds::Datasheet* sheet = getResidentDatasheet(kSheetBattleAbility); sheet != nullptr && sheet->hasBody()) {
        for (std::int32_t i = 0; i < sheet->getCount(false); ++i) {
            FixedName ability{};
            // A nonzero result means the row's name couldn't be fetched, so the row is skipped.
            if (sheet->getRowNameById(&ability, i, false) != 0 || !teachableCommandName(textOf(ability))) continue;
            const std::uint8_t* row = checkedRow(kSheetBattleAbility, sheet, sheet->getRecordById(i, false));
            if (row == nullptr || !isCommandAbility(row)) continue;
            // With filter set, rows carrying this flag are left out; without it they are taught as
            // well.
            if (filter && Ability::u(row, fieldIndex(ds::schema::kBtAbilityFields, "u1RsvFlag3")) != 0) continue;
            if (!knowsAbility(ability)) learnAbility(ability);
        }
    }
    if (const ds::Datasheet* sheet = getResidentDatasheet(kSheetBattleAutoAbility);
        sheet != nullptr && sheet->hasBody()) {
        for (std::int32_t i = 0; i < sheet->getCount(false); ++i) {
            FixedName ability{};
            // Auto abilities only need a name of two characters or more; the rules of
            // teachableCommandName don't apply to them.
            if (sheet->getRowNameById(&ability, i, false) != 0 || textOf(ability).size() < 2) continue;
            const std::uint8_t* row = checkedRow(kSheetBattleAutoAbility, sheet, sheet->getRecordById(i, false));
            if (row == nullptr) continue;
            if (filter && AutoAbility::u(row, fieldIndex(ds::schema::kBtAutoAbilityFields, "u1RsvFlag0")) != 0)
                continue;
            if (!knowsAbility(ability)) learnAbility(ability);
        }
    }
    // learnAbility appends, so the list is sorted once at the end instead of after each entry. The
    // result is 1 however many were learned.
    return sortAbilities();
}

void DatabasePartyMember::learnAbilitiesFromSheet(const FixedName& sheetName) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    if (m == nullptr || sheets == nullptr || sheetName.isEmpty()) return;
    const ds::Datasheet* table = sheets->find(sheetName);
    if (table == nullptr || !table->hasBody()) return;
    for (std::int32_t i = 0; i < table->getCount(false); ++i) {
        FixedName rowName{};
        if (table->getRowNameById(&rowName, i, false) != 0 || rowName.isEmpty()) continue;
        // The row name can be an item. If that item has a script id, the script id is the ability
        // to learn, while the row name is still what goes into the bag.
        FixedName ability = rowName;
        if (const std::uint8_t* item = findResidentRow(kSheetItem, rowName)) {
            const FixedName script = Item::name(item, fieldIndex(ds::schema::kItemFields, "sScriptId"));
            if (!script.isEmpty()) ability = script;
        }
        const std::uint8_t* abilityRow = findResidentRow(kSheetBattleAbility, ability);
        // Abilities of kinds 15 to 21 are learned without an item.
        const bool direct = abilityRow != nullptr && BattleAbilityRow(abilityRow).isKind15To21();
        // An item is added only if no free one is found, so a second run adds no copy while the
        // first is still free. This doesn't depend on the ability being new: a known one can still
        // bring its item.
        if (!direct && findFreeAbilityItem(m, rowName).isNone()) m->addAbilityItemToBag(rowName, false);
        if (!knowsAbility(ability)) learnAbility(ability);
    }
    sortAbilities();
}

// Must list the same fields with the same widths as readSavedForm; a change to one side alone
// shifts everything after it. Returns the bytes written, or -1 if the buffer can't take the
// section.
std::int32_t DatabasePartyMember::writeSavedForm(std::uint8_t* bytes, std::int32_t capacity) const {
    if (bytes == nullptr || capacity < kSectionSize) return -1;
    Out out{bytes};
    out.u8(slot);
    // The handle, the character id and the equipment ids are stored low half first, while the
    // other 32-bit fields are plainly big-endian.
    out.halves(handle);
    out.name(name);
    out.name(charaSpec);
    out.name(battleCharaSpec);
    out.name(battleCharaSpecOverride);
    out.u8(specByte);
    out.u8(partyIndex);
    out.halves(chara.getId());
    out.u32(memberFlags);
    out.u8(battleSlot);
    out.u8(battlePosition);
    out.u8(fieldSlot);
    out.u8(fieldPosition);
    out.u16(learnedCount);
    // All entries are written, used or not, so the length doesn't depend on how many abilities are
    // learned.
    for (const FixedName& n : learned) out.name(n);
    out.u8(statusByteF);
    out.u8(statusByteG);
    out.u8(statusByteH);
    out.u8(statusByteI);
    out.u8(statusBytesJ[0]);
    out.u8(statusBytesJ[1]);
    out.u32(std::uint32_t(hp));
    out.u32(std::uint32_t(gauge));
    out.u32(std::uint32_t(points));
    for (std::int32_t v : params) out.u32(std::uint32_t(v));
    for (std::int32_t v : equipment) out.halves(v);
    out.u16(levelWordA);
    out.u16(cappedValue);
    out.name(altName);
    out.u32(std::uint32_t(hpRatio[0]));
    out.u32(std::uint32_t(hpRatio[1]));
    out.u32(std::uint32_t(gaugeRatio[0]));
    out.u32(std::uint32_t(gaugeRatio[1]));
    // kSectionSize has to equal this length, as the reader refuses anything shorter than that
    // constant.
    return std::int32_t(out.p - bytes);
}

bool DatabasePartyMember::readSavedForm(const std::uint8_t* bytes, std::int32_t size) {
    // Nothing has been assigned yet, so a refused section leaves the member as it was.
    if (bytes == nullptr || size < kSectionSize) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_ptmem%04d: %d bytes, %d expected; not read",
                         std::int32_t(slot), size, kSectionSize);
        return false;
    }
    In in{bytes};
    // The section was found under this record's own name: another stored slot would save it
    // under a name no load finds.
    const std::uint8_t savedSlot = in.u8();
    // A mismatch is only reported; the remaining fields are still loaded into this record.
    if (savedSlot != slot)
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_ptmem%04d: slot %d read as %d",
                         std::int32_t(slot), std::int32_t(savedSlot), std::int32_t(slot));
    handle = in.halves();
    name = in.name();
    charaSpec = in.name();
    battleCharaSpec = in.name();
    battleCharaSpecOverride = in.name();
    specByte = in.u8();
    partyIndex = in.u8();
    chara.setId(in.halves());
    memberFlags = in.u32();
    battleSlot = in.u8();
    battlePosition = in.u8();
    fieldSlot = in.u8();
    fieldPosition = in.u8();
    std::uint16_t count = in.u16();
    // A damaged count would index past the list.
    if (count > kLearnedMax) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_ptmem%04d: %d learned abilities, %d kept",
                         std::int32_t(slot), std::int32_t(count), kLearnedMax);
        count = kLearnedMax;
    }
    learnedCount = count;
    // Reads every entry even when the count is smaller or was cut, because the fields behind the
    // list start at a fixed place.
    for (FixedName& n : learned) n = in.name();
    statusByteF = in.u8();
    statusByteG = in.u8();
    statusByteH = in.u8();
    statusByteI = in.u8();
    statusBytesJ[0] = in.u8();
    statusBytesJ[1] = in.u8();
    // The cast restores the sign: -1 was stored as FF FF FF FF and comes back as -1.
    hp = std::int32_t(in.u32());
    gauge = std::int32_t(in.u32());
    points = std::int32_t(in.u32());
    for (std::int32_t& v : params) v = std::int32_t(in.u32());
    // Assigned directly and not through setEquipment, so no recalculation runs and no worn mark
    // changes in the middle of the load.
    for (std::int32_t& v : equipment) v = in.halves();
    levelWordA = in.u16();
    cappedValue = in.u16();
    altName = in.name();
    // The ratios are restored as saved, so a recalculate after the load scales HP and gauge by
    // them.
    hpRatio[0] = std::int32_t(in.u32());
    hpRatio[1] = std::int32_t(in.u32());
    gaugeRatio[0] = std::int32_t(in.u32());
    gaugeRatio[1] = std::int32_t(in.u32());
    return true;
}

void DatabasePartyMember::serialize() {
    std::vector<std::uint8_t> bytes(kSectionSize);
    // The buffer has exactly the size writeSavedForm asks for, so the -1 result can't reach write.
    write(bytes.data(), writeSavedForm(bytes.data(), kSectionSize));
}

void DatabasePartyMember::deserialize() {
    std::vector<std::uint8_t> bytes(kSectionSize);
    // Limited to what the section still holds and never below 0. A shorter section is then refused
    // by readSavedForm.
    const std::int32_t size = std::max(0, std::min(kSectionSize, getCapacity() - getReadPos()));
    if (size > 0) read(bytes.data(), size);
    // The result isn't passed on: after a failed read the member keeps its earlier state, and the
    // report is the only sign.
    readSavedForm(bytes.data(), size);
}

}  // namespace vireo::db
