// The repertoire of enhancement motions every character draws its idle, conversation,
// reaction and gesture motions from: 198 rows, one table for the whole program, with the
// hours and environments a habit may come at and the record bits that grant or deny a row.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::animation {

struct EnhanceMotion {
    FixedName name{};
    // Bits 0-23 the hours of the day, bits 24-28 the environment indices 0-4.
    std::uint32_t hourMask = 0x1FFFFFFFu;
    // Bit of the character's enhance-availability record; -1 none.
    std::int16_t availabilityBit = -1;
    // Byte offset of the character-spec flag word (24-36) and its bit; word -1 none.
    std::int8_t exclusionWord = -1;
    std::int8_t exclusionBit = 0;
};

class EnhanceMotionTable {
public:
    static constexpr std::int32_t kRows = 198;
    static constexpr std::uint8_t kNone = 197;  // the empty row: no motion
    // Rows past the table read as the empty row.
    static const EnhanceMotion& row(std::int32_t index);
};

}  // namespace vireo::animation
