// The six time windows of a field music schedule record, packed as bit fields in the record's
// words 1 to 5: four fields per window (start hour, start minute, end hour, end minute; hours
// 5 bits, minutes 6). One table serves both schedule users.
#pragma once
#include <cstdint>

namespace vireo::field {

struct TimeWindowField {
    std::uint8_t word, shift, width;
};

constexpr std::int32_t kTimeWindows = 6;
constexpr std::int32_t kTimeWindowFields = kTimeWindows * 4;
// Index 4 x window + (0 start hour, 1 start minute, 2 end hour, 3 end minute).
constexpr TimeWindowField kTimeWindowTable[kTimeWindowFields] = {
    {1, 2, 5},  {1, 7, 6},   {1, 13, 5}, {1, 18, 6},  //
    {1, 24, 5}, {2, 0, 6},   {2, 6, 5},  {2, 11, 6},  //
    {2, 17, 5}, {2, 22, 6},  {3, 0, 5},  {3, 5, 6},   //
    {3, 11, 5}, {3, 16, 6},  {3, 22, 5}, {4, 0, 6},   //
    {3, 27, 5}, {4, 6, 6},   {4, 12, 5}, {4, 17, 6},  //
    {4, 23, 5}, {5, 0, 6},   {5, 6, 5},  {5, 11, 6},
};

// Field index of the record (at least six words); 0 for an index outside the table.
constexpr std::uint32_t readTimeWindowField(const std::uint32_t* record, std::int32_t index) {
    if (index < 0 || index >= kTimeWindowFields) return 0;
    const TimeWindowField f = kTimeWindowTable[index];
    return (record[f.word] >> f.shift) & ((1u << f.width) - 1u);
}

}  // namespace vireo::field
