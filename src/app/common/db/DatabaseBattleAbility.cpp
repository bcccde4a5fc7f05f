/*
 * Reads the columns of one battle ability row and derives times, costs and kind tests from them.
 * An object is bound to a row by name through assign; after that each accessor asks record() for
 * the row and reads a column by its schema index. Accessors with an index check it first, and a
 * bad one is reported and answered with 0, false or an empty name. The cost methods also draw on
 * the shared battle constants and the current difficulty, so their results can change while the
 * row stays the same.
 */
#include <app/common/db/DatabaseBattleAbility.h>

#include <cstring>

#include <app/common/db/DatabaseBattleConstants.h>
#include <app/common/db/DatabaseConfig.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kBtAbilityFields, kSheetBattleAbility>;
// Finds a column of the ability schema by name. DatabaseBattleAggressive.cpp has a macro of the
// same name for another schema, so an accessor cannot be moved between the two files unchanged.
#define FI(name) fieldIndex(ds::schema::kBtAbilityFields, name)
constexpr std::uint32_t kRoleProgrammer = 22;

// Caps the upper end alone; the value is unsigned, so it cannot fall below 0.
std::uint32_t atMost(std::uint32_t value, std::uint32_t maximum) { return value > maximum ? maximum : value; }
}  // namespace

// The result of assign is dropped here. A caller that must know whether the name was found should
// call assign itself.
BattleAbilityInfo::BattleAbilityInfo(const FixedName& name, std::int32_t userValue) { assign(name, userValue); }

// The base copies its part before the Hold is taken; the Hold then covers the write of userValue_
// until the end of the scope.
BattleAbilityInfo::BattleAbilityInfo(const BattleAbilityInfo& other) : Base(other) {
    Hold hold;
    userValue_ = other.userValue_;
}

BattleAbilityInfo& BattleAbilityInfo::operator=(const BattleAbilityInfo& other) {
    Base::operator=(other);
    Hold hold;
    userValue_ = other.userValue_;
    return *this;
}

// userValue_ is stored before the name is looked up, so it changes even when this returns false.
// The Hold stays alive across Base::assign, so both changes fall within one scope.
bool BattleAbilityInfo::assign(const FixedName& name, std::int32_t userValue) {
    Hold hold;
    userValue_ = userValue;
    return Base::assign(name);
}

// Accepts 0 to count - 1. what is the name of the calling accessor and goes into the report with
// the ability name and the bad index; the caller then returns its own neutral value.
bool BattleAbilityInfo::indexInRange(std::int32_t index, std::int32_t count, const char* what) const {
    if (index >= 0 && index < count) return true;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "アビリティ<%.16s>の%sに番号%dはありません",
                     getStoredName().chars, what, index);
    return false;
}

// out must not be null. All three members are written even when the result is false, which means
// the row names no script.
bool BattleAbilityInfo::getScript(BattleAbilityScript* out) const {
    const std::uint8_t* row = record();
    out->scriptId = R::name(row, FI("sScriptId"));
    out->argument0 = R::i(row, FI("i16ScriptArg0"));
    out->argument1 = R::i(row, FI("i16ScriptArg1"));
    return !out->scriptId.isEmpty();
}

// The column counts frames at 60 per second: 90 frames give 1500 ms. Multiplying before dividing
// keeps short times from vanishing, so 1 frame gives 16 and not 0.
std::int32_t BattleAbilityInfo::getAutoStatusEffectTimeMs(std::int32_t index) const {
    if (!indexInRange(index, 1, "getAutoStatusEffectTimeMs")) return 0;
    return R::i(record(), FI("i16AutoAblStEfTi0")) * 1000 / 60;
}

// Checks the index itself so that the report names this accessor; the check inside
// getReplaceAbility then passes.
bool BattleAbilityInfo::hasReplaceAbility(std::int32_t index) const {
    if (!indexInRange(index, 4, "hasReplaceAbility")) return false;
    return !getReplaceAbility(index).isEmpty();
}

// Frames to milliseconds with the fraction dropped: 45 frames give 750, 50 give 833.
std::int32_t BattleAbilityInfo::getArtsNameTimeMs() const {
    return std::int32_t(R::u(record(), FI("u14ArtsNameFrame")) * 1000 / 60);
}

std::int32_t BattleAbilityInfo::getTechInputTimeMs() const {
    return std::int32_t(R::u(record(), FI("u16TechInputFrame")) * 1000 / 60);
}

// Values beyond the last known one are brought down to it, so callers can rely on 0 to 22 here, 0
// to 3 for the range check type and 0 to 7 for the camera selection type.
std::uint32_t BattleAbilityInfo::getSoundKind() const { return atMost(R::u(record(), FI("u8AblSndKind")), 22); }
std::uint32_t BattleAbilityInfo::getYRangeCheckType() const { return atMost(R::u(record(), FI("u4YRgCheckType")), 3); }
std::uint32_t BattleAbilityInfo::getCamArtsSelType() const { return atMost(R::u(record(), FI("u8CamArtsSelType")), 7); }

// A negative count reads as 0, which agrees with hasQvtStay, true just for counts above 0.
std::int32_t BattleAbilityInfo::getQvtStayCount() const {
    const std::int32_t count = R::i(record(), FI("i12QvtStayCount"));
    return count < 0 ? 0 : count;
}

void BattleAbilityInfo::getReplaceCategories(std::uint32_t out[3]) const {
    for (std::int32_t i = 0; i < 3; ++i) out[i] = getReplaceCategory(i);
}

// Returns the signed column as stored. A negative value means the row sets no count of its own,
// and each caller decides what to use instead.
std::int32_t BattleAbilityInfo::rawQvtCount() const { return R::i(record(), FI("i17QvtCount")); }

// def replaces a negative count; a stored 0 is a real value and is returned.
std::int32_t BattleAbilityInfo::getQvtCount(std::int32_t def) const {
    const std::int32_t count = rawQvtCount();
    return count < 0 ? def : count;
}

// For an attack without a count of its own the result is base, and value is ignored. Otherwise
// value is added to the count and the sum is held at 0 or more: a count of 20 gives 30 with value
// 10, and 0 with value -30. Kinds that are not attacks give 0.
std::int32_t BattleAbilityInfo::getAttackQvtCount(std::int32_t base, std::int32_t value) const {
    if (!isAttackKind()) return 0;
    const std::int32_t count = rawQvtCount();
    if (count < 0) return base;
    const std::int32_t sum = value + count;
    return sum < 0 ? 0 : sum;
}

// On difficulty 0 an ability listed in the constants costs less, by its listed number of gpUnit
// steps. With a count of 3000, a gpUnit of 1000 and a listed 1, the cost is 2000; with a listed 4
// it would be -1000 and becomes 0. A negative count also gives 0, so isFixedCostAttack is needed
// to tell that case from a free ability.
std::int32_t BattleAbilityInfo::getCost() const {
    const BattleConstantsCache& constants = battleConstantsCache();
    std::int64_t reduction = 0;
    if (getDifficulty() == 0) {
        // The list holds up to five names and ends at the first empty one, so entries after a gap
        // are not seen.
        for (std::int32_t i = 0; i < 5 && !constants.easyGpAbilityNames[i].isEmpty(); ++i) {
            if (constants.easyGpAbilityNames[i] == getStoredName()) {
                reduction = constants.easyGpAbilityCosts[i];
                break;
            }
        }
    }
    // Worked out in 64 bits so that neither the product nor the difference overflows before the
    // limits are applied.
    const std::int64_t cost = std::int64_t(rawQvtCount()) - reduction * constants.gpUnit;
    return cost < 0 ? 0 : cost > 0x7fffffff ? 0x7fffffff : std::int32_t(cost);
}

// Whole units, rounded down: a cost of 2500 with a unit of 1000 gives 2. A unit of 0 gives 0
// instead of dividing by it.
std::int32_t BattleAbilityInfo::getCostInGpUnits() const {
    const std::int32_t unit = battleConstantsCache().gpUnit;
    return unit == 0 ? 0 : getCost() / unit;
}

// Kinds 16 to 21 and 22 to 27 run in parallel, so two kinds six apart share a class: 17 and 23
// both give 2. The last pair gives 7, and 6 is never returned. Any other kind, 15 among them, is
// decided by the menu category.
std::int32_t BattleAbilityInfo::getUseClass() const {
    switch (getKind()) {
    case 16: case 22: return 1;
    case 17: case 23: return 2;
    case 18: case 24: return 3;
    case 19: case 25: return 4;
    case 20: case 26: return 5;
    case 21: case 27: return 7;
    default: return getMenuCategory() == 2 ? 3 : 1;
    }
}

// Kinds 8 and 10 lie between the attack ranges but are not attacks.
bool BattleAbilityInfo::isAttackKind() const {
    const std::uint32_t kind = getKind();
    return (kind >= 2 && kind <= 7) || kind == 9 || (kind >= 11 && kind <= 14);
}

bool BattleAbilityInfo::isFixedCostAttack() const { return rawQvtCount() < 0 && isAttackKind(); }
bool BattleAbilityInfo::isKind22To27() const { return getKind() >= 22 && getKind() <= 27; }
bool BattleAbilityInfo::isKind15To21() const { return getKind() >= 15 && getKind() <= 21; }
bool BattleAbilityInfo::hasQvtStay() const { return R::i(record(), FI("i12QvtStayCount")) > 0; }
bool BattleAbilityInfo::isAblType3() const { return getAbilityType() == 3; }

// Text that starts with '?' adds the characters after it to the name: "abc" with "?_2" gives
// "abc_2". Other text, a lone "?" or null leaves the name as it is. Characters beyond kMaxLength
// are dropped. No terminator is written, so the bytes after the end of name must be zero. out may
// be the same object as name.
void BattleAbilityInfo::appendSuffix(FixedName* out, const FixedName& name, const char* text) {
    FixedName result = name;
    if (text != nullptr && text[0] == '?' && text[1] != 0) {
        std::size_t length = ::strnlen(name.chars, FixedName::kMaxLength);
        for (const char* p = text + 1; *p != 0 && length < FixedName::kMaxLength; ++p) result.chars[length++] = *p;
    }
    *out = result;
}

FixedName BattleAbilityInfo::getInfoTextId() const {
    const std::uint8_t* row = record();
    return R::name(row, FI("sInfoStResId"));
}

// Minimum and maximum are separate columns returned as stored; nothing here checks that the
// minimum is the smaller.
float BattleAbilityInfo::getDistanceMin() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("fDistanceMin"));
}

float BattleAbilityInfo::getDistanceMax() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("fDistanceMax"));
}

float BattleAbilityInfo::getMaxJumpHeight() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("fMaxJumpHeight"));
}

float BattleAbilityInfo::getYDistanceMin() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("fYDistanceMin"));
}

float BattleAbilityInfo::getYDistanceMax() const {
    const std::uint8_t* row = record();
    return R::f(row, FI("fYDistanceMax"));
}

// The damage source accessors return a character pointer, where the id accessors return a
// FixedName by value.
const char* BattleAbilityInfo::getRtDamageSource() const {
    const std::uint8_t* row = record();
    return R::text(row, FI("sRtDamSrc"));
}

const char* BattleAbilityInfo::getRefDamageSource() const {
    const std::uint8_t* row = record();
    return R::text(row, FI("sRefDamSrc"));
}

const char* BattleAbilityInfo::getSlamDamageSource() const {
    const std::uint8_t* row = record();
    return R::text(row, FI("sSlamDamSrc"));
}

bool BattleAbilityInfo::isOverKill() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1OvKill")) != 0;
}

std::uint32_t BattleAbilityInfo::getMenuCategory() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4MenuCategory"));
}

std::uint32_t BattleAbilityInfo::getArtsNameHideKind() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4ArtsNameHideKd"));
}

// Signed, so a sort number may be negative.
std::int32_t BattleAbilityInfo::getMenuSortNumber() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i12MenuSortNo"));
}

// The column behind isAttackKind, the two kind range tests and getUseClass. A new kind number must
// be placed in each of them.
std::uint32_t BattleAbilityInfo::getKind() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u8AbilityKind"));
}

std::uint32_t BattleAbilityInfo::getUpAbilityKind() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4UpAblKind"));
}

bool BattleAbilityInfo::isQvtOverHeat() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1QvtOverHeat")) != 0;
}

std::uint32_t BattleAbilityInfo::getLevel() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4Lv"));
}

std::uint32_t BattleAbilityInfo::getAbilityType() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4AblType"));
}

bool BattleAbilityInfo::isNoDespel() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoDespel")) != 0;
}

bool BattleAbilityInfo::isTargetPain() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1TgPain")) != 0;
}

std::int32_t BattleAbilityInfo::getAtRandom() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i12AtRnd"));
}

bool BattleAbilityInfo::isTargetFoge() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1TgFoge")) != 0;
}

bool BattleAbilityInfo::isNoBackStep() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1NoBackStep")) != 0;
}

bool BattleAbilityInfo::isAIWander() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u1AIWanderFlag")) != 0;
}

std::uint32_t BattleAbilityInfo::getTechBonusRate() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u10TechBonusRate"));
}

std::int32_t BattleAbilityInfo::getKeepValue() const {
    const std::uint8_t* row = record();
    return R::i(row, FI("i16KeepVal"));
}

std::uint32_t BattleAbilityInfo::getTargetElemId() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u14TgElemId"));
}

std::uint32_t BattleAbilityInfo::getExecAngle() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u8ExecAngle"));
}

std::uint32_t BattleAbilityInfo::getReplaceFinishExecCount() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u4ReplaceFinishExecCt"));
}

std::uint32_t BattleAbilityInfo::getActSelType() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u5ActSelType"));
}

std::uint32_t BattleAbilityInfo::getShortCutNumber() const {
    const std::uint8_t* row = record();
    return R::u(row, FI("u8ShortCutNo"));
}

// The index is checked before the table is read. The length of kFields and the count given to
// indexInRange must change together, here and in the accessors below.
std::int32_t BattleAbilityInfo::getArgInt(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("i16AblArgInt0"), FI("i16AblArgInt1")};
    if (!indexInRange(index, 2, "getArgInt")) return 0;
    const std::uint8_t* row = record();
    return R::i(row, kFields[index]);
}

FixedName BattleAbilityInfo::getArgString(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sAblArgStr0"), FI("sAblArgStr1")};
    if (!indexInRange(index, 2, "getArgString")) return FixedName{};
    const std::uint8_t* row = record();
    return R::name(row, kFields[index]);
}

// Index 0 is the one slot. This name, hasAutoStatusEffectEnd and getAutoStatusEffectTimeMs
// describe the same effect.
FixedName BattleAbilityInfo::getAutoStatusEffect(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sAutoAblStEff0")};
    if (!indexInRange(index, 1, "getAutoStatusEffect")) return FixedName{};
    const std::uint8_t* row = record();
    return R::name(row, kFields[index]);
}

bool BattleAbilityInfo::hasAutoStatusEffectEnd(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1AutoAblStEfEd0")};
    if (!indexInRange(index, 1, "hasAutoStatusEffectEnd")) return false;
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]) != 0;
}

// The number is the contract with callers: 0 reads sReplaceAirAttack, 1 sReplaceAirAir, 2
// sReplaceFinish and 3 sReplaceEnAttr.
FixedName BattleAbilityInfo::getReplaceAbility(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sReplaceAirAttack"), FI("sReplaceAirAir"), FI("sReplaceFinish"), FI("sReplaceEnAttr")};
    if (!indexInRange(index, 4, "getReplaceAbility")) return FixedName{};
    const std::uint8_t* row = record();
    return R::name(row, kFields[index]);
}

FixedName BattleAbilityInfo::getActionId(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sActionId0"), FI("sActionId1"), FI("sActionId2"), FI("sActionId3")};
    if (!indexInRange(index, 4, "getActionId")) return FixedName{};
    const std::uint8_t* row = record();
    return R::name(row, kFields[index]);
}

FixedName BattleAbilityInfo::getCamArtsSequence(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sCamArtsSeqId0"), FI("sCamArtsSeqId1"), FI("sCamArtsSeqId2"), FI("sCamArtsSeqId3")};
    if (!indexInRange(index, 4, "getCamArtsSequence")) return FixedName{};
    const std::uint8_t* row = record();
    return R::name(row, kFields[index]);
}

// Use the same index with readRedirectTo to get the other half of the pair.
FixedName BattleAbilityInfo::readRedirectAbility(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sRedirectAbility0"), FI("sRedirectAbility1"), FI("sRedirectAbility2"), FI("sRedirectAbility3")};
    if (!indexInRange(index, 4, "readRedirectAbility")) return FixedName{};
    const std::uint8_t* row = record();
    return R::name(row, kFields[index]);
}

FixedName BattleAbilityInfo::readRedirectTo(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sRedirectTo0"), FI("sRedirectTo1"), FI("sRedirectTo2"), FI("sRedirectTo3")};
    if (!indexInRange(index, 4, "readRedirectTo")) return FixedName{};
    const std::uint8_t* row = record();
    return R::name(row, kFields[index]);
}

// Indexes 4 to 7 are the reserved flags 0 to 3. Index 0 is the column learnAbilitiesFromSheet
// requires, and index 7 the one it can leave rows out by.
bool BattleAbilityInfo::getFlag(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1ComAbility"), FI("u1SeqParts"), FI("u1SeqTermination"), FI("u1CheckAutoRpl"), FI("u1RsvFlag0"), FI("u1RsvFlag1"), FI("u1RsvFlag2"), FI("u1RsvFlag3")};
    if (!indexInRange(index, 8, "getFlag")) return false;
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]) != 0;
}

// The columns are numbered from 1 and the index from 0, so index 0 reads u10ReplaceCtg1.
std::uint32_t BattleAbilityInfo::getReplaceCategory(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u10ReplaceCtg1"), FI("u10ReplaceCtg2"), FI("u10ReplaceCtg3")};
    if (!indexInRange(index, 3, "getReplaceCategory")) return 0;
    const std::uint8_t* row = record();
    return R::u(row, kFields[index]);
}

}  // namespace vireo::db
