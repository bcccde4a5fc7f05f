/*
 * Reads auto ability and item fields, binds kSheetBtChbns rows together with their row id, and
 * lets one name stand for either an ability or an auto ability. The field getters are templates
 * shared by info records and bare rows, and they hand the row to SheetReader without a null test
 * of their own. AbilityOrAutoAbilityInfo keeps one record of each sort; assign tries the ability
 * first, and the getters ask in the same order. Its menu category is built on its own getKind, so
 * the kind numbers of both sorts share one range.
 */
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <app/common/ds/DatasheetSchemas.h>

#include <cstring>

namespace vireo::db {
namespace {
using RAuto = SheetReader<ds::schema::kBtAutoAbilityFields, kSheetBattleAutoAbility>;
using RItem = SheetReader<ds::schema::kItemFields, kSheetItem>;
#define FA(name) fieldIndex(ds::schema::kBtAutoAbilityFields, name)
#define FT(name) fieldIndex(ds::schema::kItemFields, name)
}  // namespace

template <class Source>
std::int32_t BattleAutoAbilityFields<Source>::getMenuSortNumber() const {
    return RAuto::i(fieldRow(), FA("i16MenuSortNo"));
}
template <class Source>
std::uint32_t BattleAutoAbilityFields<Source>::getKind() const {
    return RAuto::u(fieldRow(), FA("u9AutoAblKind"));
}

template <class Source>
bool BattleAutoAbilityFields<Source>::getReserveFlag(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FA("u1RsvFlag0"), FA("u1RsvFlag1"), FA("u1RsvFlag2"),
                                              FA("u1RsvFlag3")};
    // The check has to stand before the array access, which has no bounds test itself.
    checkFieldIndex(index, 4, "BattleAutoAbilityInfo::getReserveFlag");
    return RAuto::u(fieldRow(), kFields[index]) != 0;
}

template <class Source>
std::int32_t BattleAutoAbilityFields<Source>::getArgInt(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FA("i16AutoAblArgInt0"), FA("i16AutoAblArgInt1")};
    checkFieldIndex(index, 2, "BattleAutoAbilityInfo::getArgInt");
    return RAuto::i(fieldRow(), kFields[index]);
}

template <class Source>
FixedName BattleAutoAbilityFields<Source>::getArgString(std::int32_t index) const {
    static constexpr std::size_t kFields[] = {FA("sAutoAblArgStr0"), FA("sAutoAblArgStr1")};
    checkFieldIndex(index, 2, "BattleAutoAbilityInfo::getArgString");
    return RAuto::name(fieldRow(), kFields[index]);
}

template <class Source>
FixedName BattleAutoAbilityFields<Source>::getInfoName() const {
    return RAuto::name(fieldRow(), FA("sInfoStResId"));
}

template <class Source>
std::int32_t ItemFields<Source>::getCategory() const {
    // The stored category is renumbered through this table: 3 becomes 7 and 7 becomes 1.
    // Categories 4 and 5 give -1 and -2, so callers must not use the result as an index untested.
    // Values from 10 up read as 0, the same as category 0.
    static constexpr std::int32_t kMap[10] = {0, 2, 3, 7, -1, -2, 6, 1, 4, 5};
    const std::uint32_t category = RItem::u(fieldRow(), FT("u8ItemCategory"));
    return category < 10 ? kMap[category] : 0;
}

template <class Source>
std::uint16_t ItemFields<Source>::getSortCategory() const {
    return std::uint16_t(RItem::u(fieldRow(), FT("u16SortCategoryByCategory")));
}

template <class Source>
std::uint16_t ItemFields<Source>::getKanaOrder() const {
    return std::uint16_t(RItem::u(fieldRow(), FT("u16SortAllByKCategory")));
}

BtChbnsInfo::BtChbnsInfo(const FixedName& name) {
    assign(name);
}

BtChbnsInfo::BtChbnsInfo(std::int32_t rowNumber) {
    Hold hold;
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetBtChbns);
    const std::uint8_t* row =
        sheet != nullptr ? checkedRow(kSheetBtChbns, sheet, sheet->getRecordById(rowNumber, true)) : nullptr;
    FixedName label{};
    // A row whose name cannot be read is dropped, because the row id is looked up by name
    // afterwards. A non-null row also implies a non-null sheet, which makes the call through sheet
    // valid.
    if (row != nullptr && sheet->getRowNameById(&label, rowNumber, true) < 0) row = nullptr;
    bindRecord(row, label);
    rowId_ = computeRowId();
}

BtChbnsInfo::BtChbnsInfo(const BtChbnsInfo& other) : Base(other) {
    Hold hold;
    // The id is copied rather than looked up again, so the copy keeps the one its source had.
    rowId_ = other.rowId_;
}

BtChbnsInfo& BtChbnsInfo::operator=(const BtChbnsInfo& other) {
    Base::operator=(other);
    Hold hold;
    rowId_ = other.rowId_;
    return *this;
}

bool BtChbnsInfo::assign(const FixedName& name) {
    Hold hold;
    const bool bound = assignHeld(name);
    // This must follow the binding, as computeRowId reads the bound state and the stored name.
    // Both change under the one Hold taken above.
    rowId_ = computeRowId();
    return bound;
}

// Takes no Hold itself; the constructor and assign that call it already have one. The id is -1
// when nothing is bound, the name is empty or the sheet is absent.
std::int32_t BtChbnsInfo::computeRowId() const {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetBtChbns);
    if (!isBound() || getStoredName().isEmpty() || sheet == nullptr) return -1;
    return sheet->findIdByName(getStoredName(), true);
}

std::uint32_t BtChbnsInfo::getKind() const {
    // The kind is the low six bits of the first word, 0 to 63: a word of 0x47 gives 7.
    return ds::readRecordWord(record(), 0) & 0x3f;
}

bool AbilityOrAutoAbilityInfo::assign(const FixedName& name) {
    // When ability_ accepts the name, the && below skips autoAbility_.assign, so without this step
    // an auto ability from an earlier call would stay in place. A name known to both sorts
    // therefore binds as an ability.
    autoAbility_.assign(FixedName{});
    if (!ability_.assign(name) && !autoAbility_.assign(name)) {
        label_ = FixedName{};
        return false;
    }
    label_ = name;
    return true;
}

FixedName AbilityOrAutoAbilityInfo::getName() const {
    if (ability_.isBound()) return ability_.getName();
    if (autoAbility_.isBound()) return autoAbility_.getName();
    return {};
}

FixedName AbilityOrAutoAbilityInfo::getInfoName() const {
    if (ability_.isBound()) return ability_.getInfoTextId();
    if (autoAbility_.isBound()) return autoAbility_.getInfoName();
    return {};
}

std::int32_t AbilityOrAutoAbilityInfo::getKind() const {
    if (ability_.isBound()) return std::int32_t(ability_.getKind());
    // Auto abilities have no kind of this range themselves; 7 stands for them and 0 for nothing
    // bound. getMenuCategory depends on that 7.
    return autoAbility_.isBound() ? 7 : 0;
}

std::int32_t AbilityOrAutoAbilityInfo::getSortNumber() const {
    if (ability_.isBound()) return ability_.getMenuSortNumber();
    if (autoAbility_.isBound()) return autoAbility_.getMenuSortNumber();
    return 0;
}

std::int32_t AbilityOrAutoAbilityInfo::getCost(std::int32_t a) const {
    // An auto ability costs 0, like an unbound record.
    if (!ability_.isBound()) return 0;
    if (ability_.isKind15To21()) return ability_.getCostInGpUnits();
    return ability_.getQvtCount(a);
}

std::int32_t AbilityOrAutoAbilityInfo::getMenuCategory() const {
    switch (getKind()) {
        case 2:
        case 3:
        case 5: {
            static const char* const kArtsNames[] = {"s301_at700", "s301_at800", "s601_at030"};
            // Kinds 2, 3 and 5 can only come from a bound ability, so its stored name is valid to
            // read here.
            const FixedName name = ability_.getStoredName();
            if (name.chars[0] == 's')
                for (const char* arts : kArtsNames)
                    if (std::strncmp(name.chars, arts, 10) == 0) return 3;
            return 2;
        }
        case 4:
        case 6:
            return 3;
        case 7:
            return 1;
        case 9:
        case 11:
        case 12:
        case 13:
        case 14:
            return 4;
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return 17;
        // Kinds without a case, such as 1, 8 and 10, share category 0 with an unbound record.
        default:
            return 0;
    }
}

// Only the sources instantiated here and below have getters to link against, so another row type
// needs its own entry.
template class BattleAutoAbilityFields<BattleAutoAbilityInfo>;
template class BattleAutoAbilityFields<BattleAutoAbilityRow>;

template class ItemFields<ItemInfo>;
template class ItemFields<ItemRow>;

}  // namespace vireo::db
