/*
 * Resolves the first four bytes of a row into records of the matching sub-sheets, with a shared
 * zeroed record standing in for a missing link, so callers get a non-null pointer.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/field/TalkKindRow.h>

namespace vireo::field {
namespace {

// Byte k of row is the record id in sub-sheet k: row[2] = 5 looks up id 5 in sub-sheet 2. A null
// row skips both lookups.
const std::uint8_t* rowOf(const ds::Datasheet& sheet, const std::uint8_t* row, std::int32_t k) {
    const ds::Datasheet* sub = row ? sheet.subSheet(k) : nullptr;
    const std::uint8_t* record = sub ? sub->getRecordById(row[k], false) : nullptr;
    return record ? record : TalkKindRow::emptyRecord();
}

}  // namespace

const std::uint8_t* TalkKindRow::emptyRecord() {
    // Static storage keeps the returned pointer valid for later callers.
    static const std::uint8_t empty[kEmptyRecordSize] = {};
    return empty;
}

const std::uint8_t* TalkKindRow::getRow0(const ds::Datasheet& sheet, const std::uint8_t* row) { return rowOf(sheet, row, 0); }
const std::uint8_t* TalkKindRow::getRow1(const ds::Datasheet& sheet, const std::uint8_t* row) { return rowOf(sheet, row, 1); }
const std::uint8_t* TalkKindRow::getRow2(const ds::Datasheet& sheet, const std::uint8_t* row) { return rowOf(sheet, row, 2); }
const std::uint8_t* TalkKindRow::getRow3(const ds::Datasheet& sheet, const std::uint8_t* row) { return rowOf(sheet, row, 3); }

}  // namespace vireo::field
