/*
 * Answers questions about battle states and status effects from the rows of their two sheets. Each
 * getter is a template over the source of the row, so one body serves both a bound info record and
 * a bare row pointer. fieldRow() asks that source for the row on each call, and a null row gives
 * the getter's neutral answer. Numbered fields are reached by adding an offset to the index of the
 * first, so the schema must keep each such run consecutive and in order. Rows are only read here;
 * assign and assignSystem change which row a record is bound to.
 */
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdio>

namespace vireo::db {
namespace {
using S = SheetReader<ds::schema::kBtStateFields, kSheetBattleState>;
using E = SheetReader<ds::schema::kStatusEffectFields, kSheetStatusEffect>;
#define SI(name) fieldIndex(ds::schema::kBtStateFields, name)
#define EI(name) fieldIndex(ds::schema::kStatusEffectFields, name)
constexpr const char* kSource = "src/app/common/db/DatabaseBattleState";
constexpr std::uint32_t kRoleBattlePlanner = 19;
constexpr std::uint32_t kSlotDebugFlag = 27;

// Both ends are checked, so a negative index is refused before a caller turns it into an unsigned
// field offset. The reporting place is shared by all callers, which leaves the text in what to
// tell them apart.
bool inRange(std::int32_t value, std::int32_t count, const char* what) {
    if (value >= 0 && value < count) return true;
    reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "%s<%d>が範囲外です", what, value);
    return false;
}

// A stored 0 means "not set" and reads as 1.0, so a row cannot express a factor of zero this way;
// 50 gives 0.5 and 150 gives 1.5.
float percentOrOne(std::uint32_t value) {
    return value == 0 ? 1.0f : float(value) * 0.01f;
}

// The resistance field of a status number; 0 (none) for any other number.
std::size_t statusDefenceField(std::int32_t status) {
    // Three separate runs of status numbers map to fields: 21 gives u11StatusDef0, 35 the field 14
    // places later, 104 the one after u11StatusDef18. As 0 is the answer for "no field", none of
    // these resistances may be the first field of the schema.
    if (status >= 21 && status <= 35) return SI("u11StatusDef0") + std::size_t(status - 21);
    if (status == 101) return SI("u11StatusDef16");
    if (status >= 103 && status <= 105) return SI("u11StatusDef18") + std::size_t(status - 103);
    return 0;
}
}  // namespace

bool BattleStateInfo::assign(const FixedName& name) {
    if (Base::assign(name)) return true;
    // The precision of 16 bounds the print, so the name needs no terminator within its 16
    // characters.
    reportDebugError(nullptr, kSource, 30, kRoleBattlePlanner, "バトルステート<%.16s>がみつかりません",
                     name.chars);
    return false;
}

template <class Source>
std::int32_t BattleStateFields<Source>::getAddBreakKind(std::int32_t i) const {
    // The index is tested before the row, so a bad index is reported even on an unbound record.
    // The stored value is one higher than the slot: 0 becomes -1 and 3 becomes slot 2.
    if (!inRange(i, kBreakKinds, "break kind") || fieldRow() == nullptr) return -1;
    return std::int32_t(S::u(fieldRow(), SI("u4AddBreakKind0") + std::size_t(i))) - 1;
}

template <class Source>
float BattleStateFields<Source>::getBreakEffectRate(std::int32_t kind, std::int32_t effect) const {
    if (!inRange(kind, kBreakKinds, "break kind") || !inRange(effect, kBreakEffects, "break effect"))
        return 1.0f;
    if (fieldRow() == nullptr) return 1.0f;
    // The rates lie effect by effect, five kinds each: effect 2 with kind 3 is offset 2 * 5 + 3 =
    // 13. Unlike the defences, a stored 0 is returned as 0.
    return S::f(fieldRow(), SI("fBrkAddEff0Rate0") + std::size_t(effect * kBreakKinds + kind));
}

template <class Source>
float BattleStateFields<Source>::getElementDefence(std::int32_t i) const {
    if (!inRange(i, kElementDefences, "element") || fieldRow() == nullptr) return 1.0f;
    return percentOrOne(S::u(fieldRow(), SI("u11ElemDefEx0") + std::size_t(i)));
}

template <class Source>
float BattleStateFields<Source>::getStatusDefence(std::int32_t status) const {
    const std::size_t f = statusDefenceField(status);
    // An unknown status is not reported, since most numbers simply have no resistance field.
    if (f == 0 || fieldRow() == nullptr) return 1.0f;
    return percentOrOne(S::u(fieldRow(), f));
}

std::int32_t StatusEffectInfo::systemRowNumber(std::int32_t n) {
    if (n < 0 || n >= kSystemStatusCount) return -1;
    if (n >= 39 && n <= 48) return n + 21;
    constexpr std::int32_t kHigh[] = {73, 72, 70, 71};
    // Numbers 49 and 54 lie beside the remapped ranges and keep their own value.
    if (n >= 50 && n <= 53) return kHigh[n - 50];
    return n;
}

bool StatusEffectInfo::assignSystem(std::int32_t n) {
    if (!inRange(n, kSystemStatusCount, "system status")) {
        // The old binding is cleared as well, so a refused number cannot leave the previous status
        // readable.
        Hold hold;
        bindRecord(nullptr, FixedName{});
        return false;
    }
    char text[16];
    std::snprintf(text, sizeof text, "sys%d", systemRowNumber(n));
    return Base::assign(FixedName::fromText(text));
}

template <class Source>
std::int32_t StatusEffectFields<Source>::getSystemIndex() const {
    if (fieldRow() == nullptr) return 0;
    const std::int32_t n = E::i(fieldRow(), EI("i16SysIdx"));
    // A result of 0 covers a missing row, a stored 0 and a value out of range such as 55, so
    // callers that must tell these apart need getRawSystemIndex.
    return n >= 1 && n < kSystemStatusCount ? n : 0;
}

template <class Source>
std::int32_t StatusEffectFields<Source>::getRawSystemIndex() const {
    return fieldRow() != nullptr ? std::int32_t(E::i(fieldRow(), EI("i16SysIdx"))) : 0;
}

template <class Source>
bool StatusEffectFields<Source>::usesSlot() const {
    if (fieldRow() == nullptr) return false;
    const std::uint32_t slot = E::u(fieldRow(), EI("u2UseSlot"));
    const bool anyBit = (debugOptionWord(0) & (1u << kSlotDebugFlag)) != 0;
    // The two tests differ for stored values 2 and 3: they count as using a slot only while the
    // debug flag is set.
    return anyBit ? slot != 0 : slot == 1;
}

// The function bodies differ only in name and field, and the null test must come first because the
// reader is given the row directly.
#define VIREO_STATUS_FLAG(function, field)                                \
    template <class Source>                                               \
    bool StatusEffectFields<Source>::function() const {                   \
        return fieldRow() != nullptr && E::u(fieldRow(), EI(field)) != 0; \
    }
VIREO_STATUS_FLAG(keepsSlot, "u1KeepSlot")
VIREO_STATUS_FLAG(isBad, "u1Bad")
VIREO_STATUS_FLAG(canDispel, "u1EnableDespel")
VIREO_STATUS_FLAG(canCure, "u1EnableMendra")
VIREO_STATUS_FLAG(allowsMulti, "u1EnableMulti")
VIREO_STATUS_FLAG(hasRsvFlag3, "u1RsvFlg3")
#undef VIREO_STATUS_FLAG

#define VIREO_STATUS_NUMBER(function, reader, field)                                       \
    template <class Source>                                                                \
    std::int32_t StatusEffectFields<Source>::function() const {                            \
        return fieldRow() != nullptr ? std::int32_t(E::reader(fieldRow(), EI(field))) : 0; \
    }
VIREO_STATUS_NUMBER(getGroup, i, "i16GroupNo")
VIREO_STATUS_NUMBER(getPriority, i, "i16Priority")
VIREO_STATUS_NUMBER(getAntiGroup, i, "i16AntiGroup")
VIREO_STATUS_NUMBER(getEnchantType, u, "u4EncType")
VIREO_STATUS_NUMBER(getIcon, u, "u8IconId")
VIREO_STATUS_NUMBER(getIconFrame, u, "u4IconFrame")
VIREO_STATUS_NUMBER(getCountingMode, u, "u4StatusModExp")
VIREO_STATUS_NUMBER(getCountingInterval, i, "i16StatusModExpArg")
#undef VIREO_STATUS_NUMBER

template <class Source>
FixedName StatusEffectFields<Source>::getSubEffect() const {
    return fieldRow() != nullptr ? E::name(fieldRow(), EI("sSubEffId")) : FixedName{};
}

template <class Source>
FixedName StatusEffectFields<Source>::getDamageSource() const {
    return fieldRow() != nullptr ? E::name(fieldRow(), EI("sDamSrc")) : FixedName{};
}

template <class Source>
std::int32_t StatusEffectFields<Source>::getModifierType(std::int32_t i) const {
    if (fieldRow() == nullptr) return 0;
    // There is no range check or report: any index but 0, even a negative one, reads the second
    // modifier.
    return std::int32_t(E::u(fieldRow(), i == 0 ? EI("u4StatusModType") : EI("u4StatusModType1")));
}

template <class Source>
std::int32_t StatusEffectFields<Source>::getModifierKind(std::int32_t i) const {
    if (fieldRow() == nullptr) return 0;
    return std::int32_t(E::u(fieldRow(), i == 0 ? EI("u8StatusModKind") : EI("u8StatusModKind1")));
}

template <class Source>
std::int32_t StatusEffectFields<Source>::getModifierValue(std::int32_t i) const {
    if (fieldRow() == nullptr) return 0;
    return E::i(fieldRow(), i == 0 ? EI("i16StatusModVal") : EI("i16StatusModVal1"));
}

// The member templates are defined in this source file, so a new row source must be instantiated
// here too or its getters fail to link.
template class BattleStateFields<BattleStateInfo>;
template class BattleStateFields<BattleStateRow>;
template class StatusEffectFields<StatusEffectInfo>;
template class StatusEffectFields<StatusEffectRow>;

}  // namespace vireo::db
