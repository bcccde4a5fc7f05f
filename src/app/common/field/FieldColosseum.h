// The colosseum's timetable: the bouts of resident sheet 104 by time of day and their texts and
// values, for the colosseum scripts' natives. A row: word 0 the bout number, words 1, 3, 5, 6
// and 7 texts 0-4, word 2 the value of information type 0, word 8 packed (bits 0-3 kind, 4-8
// opening hour, 9-14 opening minute, 15-19 closing hour, 20-25 closing minute, 27-29 the
// value of information type 1). Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

constexpr std::int32_t kColosseumSheet = 104;

// The row's text of that type (0-4), at most 15 characters; the empty name (reported) for
// another type or a bout without a row.
void getColosseumText(std::int32_t bout, std::int32_t type, FixedName* out);
// Word 2 for type 0, bits 27-29 of word 8 for type 1; -1 for another type (reported) or
// without the table or the row.
std::int32_t getColosseumValue(std::int32_t bout, std::int32_t type);
std::int32_t getColosseumWord2(std::int32_t bout);
// The number of the first row of the kind open at the world clock's time of day (a window
// may pass midnight; equal opening and closing is never open); -1 when none.
std::int32_t findOpenBout(std::int32_t kind);

}  // namespace vireo::field
