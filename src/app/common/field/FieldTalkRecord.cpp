/*
 * Decodes fields out of a raw talk record and turns the indices among them into names through the
 * lookup the creator hands in; sheetNameAt is the lookup that reads the sheet itself.
 */
#include <app/common/field/FieldTalkRecord.h>

#include <app/common/ds/Datasheet.h>

#include <cstring>

namespace vireo::field {

std::uint32_t FieldTalkRecord::readWord(const std::uint8_t* record, std::uint32_t size, std::int32_t i) {
    // Widening i before the multiply keeps a huge index from wrapping past the check. With size
    // 44, i = 10 ends exactly at byte 44 and is read; i = 11 gives 0.
    if (!record || i < 0 || (std::uint64_t(i) + 1) * 4 > size) return 0;
    const std::uint8_t* p = record + 4 * i;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t FieldTalkRecord::readHalfWord(const std::uint8_t* record, std::uint32_t size, std::int32_t i) {
    if (!record || i < 0 || (std::uint64_t(i) + 1) * 2 > size) return 0;
    const std::uint8_t* p = record + 2 * i;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

FixedName FieldTalkRecord::name(std::int32_t column, std::uint32_t index) const {
    // Without a record every index reads 0, which could name a real row, so no lookup is made.
    const char* text = record_ && names_ ? names_(column, index) : nullptr;
    return FixedName::fromText(text ? text : "");
}

const char* FieldTalkRecord::sheetNameAt(std::int32_t column, std::uint32_t index) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_talk")) : nullptr;
    return sheet ? sheet->getArrayString(column, std::int32_t(index)) : "";
}

}  // namespace vireo::field
