/*
 * Sorts an array of indices instead of the records, picks the survivors into a second index array,
 * and only then moves record bytes, so the caller's table stays untouched until the last step. The
 * index arrays and the scratch copy are stack arrays sized by kMaxPoints and kMaxRecord, which is
 * why normalize checks the record size and cuts the count before it uses them.
 */
#include "TimeTableNormalizer.h"

#include <util/lib_gf/WorldTime.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>

namespace vireo::field {
namespace {

constexpr std::size_t kTimeOffset = offsetof(ChangePointPrefix, time);
constexpr std::size_t kFlagOffset = offsetof(ChangePointPrefix, windowStart);
// Sizes the scratch copy: 511 records of 32 bytes take 16,352 bytes of stack.
constexpr std::size_t kMaxRecord = 32;

// Copied out with memcpy because a record size such as 25 leaves the time unaligned.
std::uint64_t timeOfDay(const std::uint8_t* record) {
    std::uint64_t t;
    std::memcpy(&t, record + kTimeOffset, sizeof t);
    return t % std::uint64_t(Gf::WorldTime::kTicksPerDay);
}
bool isStart(const std::uint8_t* record) { return record[kFlagOffset] != 0; }

}  // namespace

std::int32_t TimeTableNormalizer::normalize(void* records, std::int32_t count, std::size_t recordSize) {
    if (records == nullptr || count < 1 || recordSize < sizeof(ChangePointPrefix) || recordSize > kMaxRecord)
        return 0;
    if (count > kMaxPoints) {
        debugPrintf("[TimeTable] %d points, only the first %d are kept\n", count, kMaxPoints);
        count = kMaxPoints;
    }
    auto* bytes = static_cast<std::uint8_t*>(records);
    std::int32_t order[kMaxPoints];
    for (std::int32_t i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order, order + count, [&](std::int32_t a, std::int32_t b) {
        const std::uint8_t* ra = bytes + std::size_t(a) * recordSize;
        const std::uint8_t* rb = bytes + std::size_t(b) * recordSize;
        if (timeOfDay(ra) != timeOfDay(rb)) return timeOfDay(ra) < timeOfDay(rb);
        return isStart(ra) && !isStart(rb);
    });
    // Keep one point per time (the first in order), then no end after an end.
    std::int32_t kept[kMaxPoints];
    std::int32_t keptCount = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = bytes + std::size_t(order[i]) * recordSize;
        if (keptCount > 0) {
            const std::uint8_t* last = bytes + std::size_t(kept[keptCount - 1]) * recordSize;
            if (timeOfDay(last) == timeOfDay(r)) continue;
            // Ends at 6:00 and 8:00 with no start between them keep only the 6:00 one.
            if (!isStart(last) && !isStart(r)) continue;
        }
        kept[keptCount++] = order[i];
    }
    // Around the circle the first point follows the last one.
    std::int32_t first = 0;
    if (keptCount > 1) {
        const std::uint8_t* head = bytes + std::size_t(kept[0]) * recordSize;
        const std::uint8_t* tail = bytes + std::size_t(kept[keptCount - 1]) * recordSize;
        // Dropping one is enough: kept[1] is a start, since the loop let no two ends stand
        // together.
        if (!isStart(head) && !isStart(tail)) first = 1;
    }
    std::uint8_t scratch[kMaxPoints * kMaxRecord];
    // A move may land on a record that is still to be read, so the moves read from this copy.
    std::memcpy(scratch, bytes, std::size_t(count) * recordSize);
    std::int32_t out = 0;
    for (std::int32_t i = first; i < keptCount; ++i, ++out)
        std::memcpy(bytes + std::size_t(out) * recordSize, scratch + std::size_t(kept[i]) * recordSize, recordSize);
    // Slots from here on still hold old bytes, so the caller must go by the returned count.
    return out;
}

}  // namespace vireo::field
