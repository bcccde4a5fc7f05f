/*
 * Reads an ability's row in the battle ability sheet and derives costs, times and classes from its
 * columns. BattleAbilityFields holds the shared getters once for two sources: BattleAbilityInfo,
 * assigned by name together with a user value, and BattleAbilityRow, which finds its name from its
 * row. A getter asks fieldRow for the row and reads it by a column index looked up from the
 * column's name; getters that take an index pass it through indexInRange first. Several cost
 * methods start from rawQvtCount, and a negative count there makes them give a fallback or 0.
 */
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::db {
namespace {
using R = SheetReader<ds::schema::kBtAbilityFields, kSheetBattleAbility>;
// Turns a column name into its index in the schema, so a changed column order needs no edit in the
// getters. The kFields tables below are constexpr, which makes their lookups run at compile time.
#define FI(name) fieldIndex(ds::schema::kBtAbilityFields, name)
constexpr std::uint32_t kRoleProgrammer = 22;

std::uint32_t atMost(std::uint32_t value, std::uint32_t maximum) {
    return value > maximum ? maximum : value;
}
}  // namespace

// The result of assign is dropped here; call assign directly where success matters.
BattleAbilityInfo::BattleAbilityInfo(const FixedName& name, std::int32_t userValue) {
    assign(name, userValue);
}

// The base copies its own part before the Hold is made, so this Hold covers the copy of userValue_
// alone.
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

// One Hold spans both the value and the name. userValue_ changes whatever assignHeld returns.
bool BattleAbilityInfo::assign(const FixedName& name, std::int32_t userValue) {
    Hold hold;
    userValue_ = userValue;
    return assignHeld(name);
}

template <class Source>
bool BattleAbilityFields<Source>::indexInRange(std::int32_t index, std::int32_t count,
                                               const char* what) const {
    // count is exclusive: with a count of 4, indices 0..3 pass, and -1 or 4 is reported and
    // refused.
    if (index >= 0 && index < count) return true;
    // The template has no name of its own, so the cast reaches the derived class for it. This
    // holds only while Source is the very class that derives from BattleAbilityFields<Source>.
    const FixedName name = static_cast<const Source*>(this)->getStoredName();
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                     "アビリティ<%.16s>の%sに番号%dはありません", name.chars, what, index);
    return false;
}

template <class Source>
bool BattleAbilityFields<Source>::getScript(BattleAbilityScript* out) const {
    const std::uint8_t* row = fieldRow();
    // All three fields are written even when the ability has no script, so the caller must go by
    // the result and not by whether out changed.
    out->scriptId = R::name(row, FI("sScriptId"));
    out->argument0 = R::i(row, FI("i16ScriptArg0"));
    out->argument1 = R::i(row, FI("i16ScriptArg1"));
    return !out->scriptId.isEmpty();
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getAutoStatusEffectTimeMs(std::int32_t index) const {
    // There is one slot, so an index other than 0 is reported and gives 0. The column counts
    // sixtieths of a second: 90 gives 1500 ms, and -60 gives -1000, as the sign is kept.
    if (!indexInRange(index, 1, "getAutoStatusEffectTimeMs")) return 0;
    return R::i(fieldRow(), FI("i16AutoAblStEfTi0")) * 1000 / 60;
}

template <class Source>
bool BattleAbilityFields<Source>::hasReplaceAbility(std::int32_t index) const {
    // Checking here as well makes the report name this method, and returning at once keeps a bad
    // index from being reported a second time by getReplaceAbility.
    if (!indexInRange(index, 4, "hasReplaceAbility")) return false;
    return !getReplaceAbility(index).isEmpty();
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getArtsNameTimeMs() const {
    // Multiplying before dividing keeps the precision: 50 frames give 833 ms, where dividing first
    // would give 0.
    return std::int32_t(R::u(fieldRow(), FI("u14ArtsNameFrame")) * 1000 / 60);
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getTechInputTimeMs() const {
    // Even 65535 frames times 1000 is 65,535,000, well within 32 bits, so the product does not
    // wrap before the division.
    return std::int32_t(R::u(fieldRow(), FI("u16TechInputFrame")) * 1000 / 60);
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getSoundKind() const {
    // A stored 200 reads as 22. getRawSoundKind gives the same column without this cap.
    return atMost(R::u(fieldRow(), FI("u8AblSndKind")), 22);
}
template <class Source>
std::uint32_t BattleAbilityFields<Source>::getYRangeCheckType() const {
    // Larger values fall back to the top one, so a stored 9 reads as 3 here, and as 7 in
    // getCamArtsSelType.
    return atMost(R::u(fieldRow(), FI("u4YRgCheckType")), 3);
}
template <class Source>
std::uint32_t BattleAbilityFields<Source>::getCamArtsSelType() const {
    return atMost(R::u(fieldRow(), FI("u8CamArtsSelType")), 7);
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getQvtStayCount() const {
    const std::int32_t count = R::i(fieldRow(), FI("i12QvtStayCount"));
    // A negative count reads as no stay at all, which agrees with hasQvtStay answering false for
    // it.
    return count < 0 ? 0 : count;
}

template <class Source>
void BattleAbilityFields<Source>::getReplaceCategories(std::uint32_t out[3]) const {
    // out must have room for three entries; the bound in the parameter is not enforced by the
    // language. Entry 0 comes from the column numbered 1.
    for (std::int32_t i = 0; i < 3; ++i) out[i] = getReplaceCategory(i);
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::rawQvtCount() const {
    // The column as stored, sign included. A negative value is no amount but a sign that the cost
    // comes from elsewhere, so callers must test for it before adding to it.
    return R::i(fieldRow(), FI("i17QvtCount"));
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getQvtCount(std::int32_t def) const {
    const std::int32_t count = rawQvtCount();
    // Only a negative count takes the default; a stored 0 is a real count and is returned as 0.
    return count < 0 ? def : count;
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getQvtCost(std::int32_t limit, std::int32_t adjustment) const {
    const std::int64_t count = rawQvtCount();
    // A negative count gives the whole limit, and the adjustment is then ignored. The test must
    // precede the sum, or an adjustment could turn the marker into an ordinary cost.
    if (count < 0) return limit;
    // Summed in 64 bits so that a large adjustment cannot overflow before the clamp. A count of
    // 100 with an adjustment of -150 gives 0.
    const std::int64_t sum = count + adjustment;
    return sum < 0 ? 0 : sum > 0x7fffffff ? 0x7fffffff : std::int32_t(sum);
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getAttackQvtCount(std::int32_t base, std::int32_t value) const {
    // Kinds that are not attacks give 0 before the count is looked at, so they never receive base.
    if (!isAttackKind()) return 0;
    const std::int32_t count = rawQvtCount();
    if (count < 0) return base;
    const std::int32_t sum = value + count;
    // With a count of 30, a value of -50 gives 0 and a value of 20 gives 50.
    return sum < 0 ? 0 : sum;
}

// Takes the raw count and, at difficulty 0, subtracts a reduction listed for this ability in the
// battle constants. Unlike getQvtCost it has no fallback for a negative count, which simply ends
// as 0.
std::int32_t BattleAbilityInfo::getCost() const {
    const BattleConstantsCache& constants = battleConstantsCache();
    std::int64_t reduction = 0;
    if (getDifficulty() == 0) {
        // The list ends at its first empty name, so an entry placed after a gap is never reached.
        for (std::int32_t i = 0; i < 5 && !constants.easyGpAbilityNames[i].isEmpty(); ++i) {
            // The first match wins; a second entry of the same name has no effect.
            if (constants.easyGpAbilityNames[i] == getStoredName()) {
                reduction = constants.easyGpAbilityCosts[i];
                break;
            }
        }
    }
    // The reduction is in units, not points: with a unit of 100, a count of 300 and a reduction of
    // 1 give 200. 64-bit arithmetic lets the clamp see the true result.
    const std::int64_t cost = std::int64_t(rawQvtCount()) - reduction * constants.gpUnit;
    return cost < 0 ? 0 : cost > 0x7fffffff ? 0x7fffffff : std::int32_t(cost);
}

std::int32_t BattleAbilityInfo::getCostInGpUnits() const {
    const std::int32_t unit = battleConstantsCache().gpUnit;
    // A unit of 0 would divide by zero, so it answers 0. The division drops the rest: a cost of
    // 250 with a unit of 100 gives 2.
    return unit == 0 ? 0 : getCost() / unit;
}

// Kinds 16..21 and 22..27 run in step, six apart, so 17 and 23 share class 2. The last pair, 21
// and 27, gives 7; no kind gives 6.
template <class Source>
std::int32_t BattleAbilityFields<Source>::getUseClass() const {
    switch (getKind()) {
        case 16:
        case 22:
            return 1;
        case 17:
        case 23:
            return 2;
        case 18:
        case 24:
            return 3;
        case 19:
        case 25:
            return 4;
        case 20:
        case 26:
            return 5;
        case 21:
        case 27:
            return 7;
        default:
            // All other kinds, 15 among them, are decided by the menu category: 2 gives class 3,
            // the same as kinds 18 and 24, and anything else gives 1.
            return getMenuCategory() == 2 ? 3 : 1;
    }
}

template <class Source>
bool BattleAbilityFields<Source>::isAttackKind() const {
    const std::uint32_t kind = getKind();
    // Kinds 8 and 10 fall in the gaps and are not attacks. getAttackQvtCount and isFixedCostAttack
    // both rest on this set, so a change here alters costs too.
    return (kind >= 2 && kind <= 7) || kind == 9 || (kind >= 11 && kind <= 14);
}

template <class Source>
bool BattleAbilityFields<Source>::isFixedCostAttack() const {
    // True in exactly the case where getAttackQvtCount returns its base unchanged.
    return rawQvtCount() < 0 && isAttackKind();
}
template <class Source>
bool BattleAbilityFields<Source>::isKind22To27() const {
    return getKind() >= 22 && getKind() <= 27;
}
template <class Source>
bool BattleAbilityFields<Source>::isKind15To21() const {
    // Kind 15 counts here although getUseClass has no case for it.
    return getKind() >= 15 && getKind() <= 21;
}
template <class Source>
bool BattleAbilityFields<Source>::hasQvtStay() const {
    return R::i(fieldRow(), FI("i12QvtStayCount")) > 0;
}
template <class Source>
bool BattleAbilityFields<Source>::isAblType3() const {
    return getAbilityType() == 3;
}

void BattleAbilityInfo::appendSuffix(FixedName* out, const FixedName& name, const char* text) {
    // Built in a local copy, so out may point at name itself without spoiling the text still being
    // read.
    FixedName result = name;
    // Only text that starts with '?' and has something after it is appended; null, an empty text,
    // a lone "?" or text without the mark leaves the name as it was.
    if (text != nullptr && text[0] == '?' && text[1] != 0) {
        // strnlen stops at the maximum, so a name that fills the whole length is not read past its
        // end, and nothing is then appended.
        std::size_t length = ::strnlen(name.chars, FixedName::kMaxLength);
        // The '?' itself is dropped: "abc" with "?_x" gives "abc_x". What does not fit within
        // kMaxLength is cut off without a report.
        for (const char* p = text + 1; *p != 0 && length < FixedName::kMaxLength; ++p)
            result.chars[length++] = *p;
    }
    *out = result;
}

template <class Source>
FixedName BattleAbilityFields<Source>::getInfoTextId() const {
    const std::uint8_t* row = fieldRow();
    return R::name(row, FI("sInfoStResId"));
}

template <class Source>
FixedName BattleAbilityFields<Source>::getNameTextId() const {
    const std::uint8_t* row = fieldRow();
    return R::name(row, FI("sStringResId"));
}

template <class Source>
float BattleAbilityFields<Source>::getDistanceMin() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("fDistanceMin"));
}

template <class Source>
float BattleAbilityFields<Source>::getDistanceMax() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("fDistanceMax"));
}

template <class Source>
float BattleAbilityFields<Source>::getMaxJumpHeight() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("fMaxJumpHeight"));
}

template <class Source>
float BattleAbilityFields<Source>::getYDistanceMin() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("fYDistanceMin"));
}

template <class Source>
float BattleAbilityFields<Source>::getYDistanceMax() const {
    const std::uint8_t* row = fieldRow();
    return R::f(row, FI("fYDistanceMax"));
}

template <class Source>
const char* BattleAbilityFields<Source>::getRtDamageSource() const {
    const std::uint8_t* row = fieldRow();
    // The caller gets a pointer rather than a FixedName of its own, so it must not modify or free
    // the text. The two damage sources below work the same way.
    return R::text(row, FI("sRtDamSrc"));
}

template <class Source>
const char* BattleAbilityFields<Source>::getRefDamageSource() const {
    const std::uint8_t* row = fieldRow();
    return R::text(row, FI("sRefDamSrc"));
}

template <class Source>
const char* BattleAbilityFields<Source>::getSlamDamageSource() const {
    const std::uint8_t* row = fieldRow();
    return R::text(row, FI("sSlamDamSrc"));
}

template <class Source>
bool BattleAbilityFields<Source>::isOverKill() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1OvKill")) != 0;
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getMenuCategory() const {
    const std::uint8_t* row = fieldRow();
    // Category 2 also steers getUseClass for the kinds that have no class of their own.
    return R::u(row, FI("u4MenuCategory"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getArtsNameHideKind() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4ArtsNameHideKd"));
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getMenuSortNumber() const {
    const std::uint8_t* row = fieldRow();
    // Read as signed, so sort numbers below 0 are possible and must not be compared as unsigned.
    return R::i(row, FI("i12MenuSortNo"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getKind() const {
    const std::uint8_t* row = fieldRow();
    // getUseClass, isAttackKind and the kind range tests all start from this value, which is
    // returned without a cap.
    return R::u(row, FI("u8AbilityKind"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getUpAbilityKind() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4UpAblKind"));
}

template <class Source>
bool BattleAbilityFields<Source>::isQvtOverHeat() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1QvtOverHeat")) != 0;
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getJumpAttackType() const {
    return R::u(fieldRow(), FI("u4JumpAttackType"));
}

template <class Source>
bool BattleAbilityFields<Source>::keepsTarget() const {
    // This column lies outside the table of getFlag, which stops at u1RsvFlag3, so this method is
    // the way to it. The same goes for refusesChainLink and allowsAirContinuation.
    return R::u(fieldRow(), FI("u1RsvFlag6")) != 0;
}

template <class Source>
bool BattleAbilityFields<Source>::refusesChainLink() const {
    return R::u(fieldRow(), FI("u1RsvFlag7")) != 0;
}

template <class Source>
bool BattleAbilityFields<Source>::allowsAirContinuation() const {
    return R::u(fieldRow(), FI("u1RsvFlag5")) != 0;
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getRawSoundKind() const {
    // Not capped, so a value above 22 shows here while getSoundKind hides it.
    return R::u(fieldRow(), FI("u8AblSndKind"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getLevel() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4Lv"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getAbilityType() const {
    const std::uint8_t* row = fieldRow();
    // isAblType3 tests this same value against 3.
    return R::u(row, FI("u4AblType"));
}

template <class Source>
bool BattleAbilityFields<Source>::isNoDespel() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoDespel")) != 0;
}

template <class Source>
bool BattleAbilityFields<Source>::isTargetPain() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1TgPain")) != 0;
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getAtRandom() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i12AtRnd"));
}

template <class Source>
bool BattleAbilityFields<Source>::isTargetFoge() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1TgFoge")) != 0;
}

template <class Source>
bool BattleAbilityFields<Source>::isNoBackStep() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1NoBackStep")) != 0;
}

template <class Source>
bool BattleAbilityFields<Source>::isAIWander() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u1AIWanderFlag")) != 0;
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getTechBonusRate() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u10TechBonusRate"));
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getKeepValue() const {
    const std::uint8_t* row = fieldRow();
    return R::i(row, FI("i16KeepVal"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getTargetElemId() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u14TgElemId"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getExecAngle() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u8ExecAngle"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getReplaceFinishExecCount() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u4ReplaceFinishExecCt"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getActSelType() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u5ActSelType"));
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getShortCutNumber() const {
    const std::uint8_t* row = fieldRow();
    return R::u(row, FI("u8ShortCutNo"));
}

template <class Source>
std::int32_t BattleAbilityFields<Source>::getArgInt(std::int32_t index) const {
    // The table must have as many entries as the count given to indexInRange; with fewer, an index
    // that passes the check would read beyond the table. The other indexed getters keep the same
    // pairing.
    static constexpr std::size_t kFields[] = {FI("i16AblArgInt0"), FI("i16AblArgInt1")};
    if (!indexInRange(index, 2, "getArgInt")) return 0;
    const std::uint8_t* row = fieldRow();
    return R::i(row, kFields[index]);
}

template <class Source>
FixedName BattleAbilityFields<Source>::getArgString(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sAblArgStr0"), FI("sAblArgStr1")};
    // An index out of range and an empty column both give an empty name; only the first leaves a
    // report.
    if (!indexInRange(index, 2, "getArgString")) return FixedName{};
    const std::uint8_t* row = fieldRow();
    return R::name(row, kFields[index]);
}

template <class Source>
FixedName BattleAbilityFields<Source>::getAutoStatusEffect(std::int32_t index) const {
    // One entry, so only index 0 is valid, as in getAutoStatusEffectTimeMs and
    // hasAutoStatusEffectEnd, which read the other columns of that slot.
    static constexpr std::size_t kFields[] = {FI("sAutoAblStEff0")};
    if (!indexInRange(index, 1, "getAutoStatusEffect")) return FixedName{};
    const std::uint8_t* row = fieldRow();
    return R::name(row, kFields[index]);
}

template <class Source>
bool BattleAbilityFields<Source>::hasAutoStatusEffectEnd(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("u1AutoAblStEfEd0")};
    if (!indexInRange(index, 1, "hasAutoStatusEffectEnd")) return false;
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]) != 0;
}

template <class Source>
FixedName BattleAbilityFields<Source>::getReplaceAbility(std::int32_t index) const {
    // The order fixes what an index means to callers: 0 air attack, 1 air air, 2 finish, 3 the
    // sReplaceEnAttr column. Reordering the entries would silently change the answers of
    // hasReplaceAbility as well.
    static constexpr std::size_t kFields[] = {FI("sReplaceAirAttack"), FI("sReplaceAirAir"),
                                              FI("sReplaceFinish"), FI("sReplaceEnAttr")};
    if (!indexInRange(index, 4, "getReplaceAbility")) return FixedName{};
    const std::uint8_t* row = fieldRow();
    return R::name(row, kFields[index]);
}

template <class Source>
FixedName BattleAbilityFields<Source>::getActionId(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sActionId0"), FI("sActionId1"), FI("sActionId2"),
                                              FI("sActionId3")};
    // The check comes before the row is fetched, so a bad index never touches the sheet's data.
    if (!indexInRange(index, 4, "getActionId")) return FixedName{};
    const std::uint8_t* row = fieldRow();
    return R::name(row, kFields[index]);
}

template <class Source>
FixedName BattleAbilityFields<Source>::getCamArtsSequence(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sCamArtsSeqId0"), FI("sCamArtsSeqId1"),
                                              FI("sCamArtsSeqId2"), FI("sCamArtsSeqId3")};
    if (!indexInRange(index, 4, "getCamArtsSequence")) return FixedName{};
    const std::uint8_t* row = fieldRow();
    return R::name(row, kFields[index]);
}

template <class Source>
FixedName BattleAbilityFields<Source>::readRedirectAbility(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sRedirectAbility0"), FI("sRedirectAbility1"),
                                              FI("sRedirectAbility2"), FI("sRedirectAbility3")};
    if (!indexInRange(index, 4, "readRedirectAbility")) return FixedName{};
    const std::uint8_t* row = fieldRow();
    return R::name(row, kFields[index]);
}

template <class Source>
FixedName BattleAbilityFields<Source>::readRedirectTo(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FI("sRedirectTo0"), FI("sRedirectTo1"), FI("sRedirectTo2"),
                                              FI("sRedirectTo3")};
    if (!indexInRange(index, 4, "readRedirectTo")) return FixedName{};
    const std::uint8_t* row = fieldRow();
    return R::name(row, kFields[index]);
}

template <class Source>
bool BattleAbilityFields<Source>::getFlag(std::int32_t index) const {
    // Indices 0..3 are the four named flags and 4..7 are u1RsvFlag0 to u1RsvFlag3, so index 6
    // reads u1RsvFlag2. New flags belong at the end, with the count raised to match, or existing
    // indices change meaning.
    static constexpr std::size_t kFields[] = {FI("u1ComAbility"),   FI("u1SeqParts"), FI("u1SeqTermination"),
                                              FI("u1CheckAutoRpl"), FI("u1RsvFlag0"), FI("u1RsvFlag1"),
                                              FI("u1RsvFlag2"),     FI("u1RsvFlag3")};
    if (!indexInRange(index, 8, "getFlag")) return false;
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]) != 0;
}

template <class Source>
std::uint32_t BattleAbilityFields<Source>::getReplaceCategory(std::int32_t index) const {
    // The columns are numbered from 1 and the index from 0, so index 2 reads u10ReplaceCtg3.
    static constexpr std::size_t kFields[] = {FI("u10ReplaceCtg1"), FI("u10ReplaceCtg2"),
                                              FI("u10ReplaceCtg3")};
    if (!indexInRange(index, 3, "getReplaceCategory")) return 0;
    const std::uint8_t* row = fieldRow();
    return R::u(row, kFields[index]);
}

FixedName BattleAbilityRow::getStoredName() const {
    // Starts out empty, so the caller gets an empty name when the sheet is not resident.
    // indexInRange relies on this method to name the ability in its report for a row source.
    FixedName name{};
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetBattleAbility);
    if (sheet != nullptr) sheet->findRowNameByRecord(&name, row_, true);
    return name;
}

// The member templates are defined in this source file, so other files can link against them only
// through these two instantiations. They must stay below the definitions, and a further source
// class needs its own line here.
template class BattleAbilityFields<BattleAbilityInfo>;
template class BattleAbilityFields<BattleAbilityRow>;

}  // namespace vireo::db
