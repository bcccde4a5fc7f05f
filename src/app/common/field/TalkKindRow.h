// A talk table row: its first four bytes are row numbers into sub-sheets 0 to 3 of the talk
// data sheet. Each accessor answers the row of its sub-sheet, or the shared empty record
// (all zeros) when the sub-sheet or the row is absent; never null.
#pragma once
#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field {

struct TalkKindRow {
    static constexpr std::uint32_t kEmptyRecordSize = 256;
    static const std::uint8_t* emptyRecord();

    static const std::uint8_t* getRow0(const ds::Datasheet& sheet, const std::uint8_t* row);
    static const std::uint8_t* getRow1(const ds::Datasheet& sheet, const std::uint8_t* row);
    static const std::uint8_t* getRow2(const ds::Datasheet& sheet, const std::uint8_t* row);
    static const std::uint8_t* getRow3(const ds::Datasheet& sheet, const std::uint8_t* row);
};

}  // namespace vireo::field
