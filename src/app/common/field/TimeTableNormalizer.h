// Puts a day timetable of music change points in order: by time of day, one point per time
// (a window start beats a window end; of two alike the first stays), and, around the day's
// circle, no end point right after another end point (the later goes). Records of 25 to 32
// bytes begin with a ChangePointPrefix; the rest of each record travels along.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::field {

struct ChangePointPrefix {
    FixedName music;
    std::uint64_t time;  // world-clock ticks; only the time of day counts
    std::uint8_t windowStart;
};

class TimeTableNormalizer {
public:
    static constexpr std::int32_t kMaxPoints = 511;

    // Normalises count records in place; the count left. More than 511 points are reported and
    // only the first 511 taken; a null table, a count below 1 or a record size outside
    // 25-32 bytes gives 0.
    static std::int32_t normalize(void* records, std::int32_t count, std::size_t recordSize);
};

}  // namespace vireo::field
