// Conditions on clip results, the connections of the block graph and the choice of the next
// block instance. They read records that ScheduleBinary::Open has already checked (an IfClip's
// branches are checked by its own class), and find clips through IClipResults.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

// The results of a schedule's clips by clip index, as conditions compare them.
class IClipResults {
public:
    virtual ~IClipResults() = default;
    // False when no clip has that index (an index outside the container included).
    virtual bool FindResult(std::int16_t clipIndex, std::int16_t* value, const char** text) const = 0;
};

// Length of a condition record: 20 for a text comparison (kind 1), else 8.
std::size_t ConditionLength(const std::uint8_t* condition);
// Length of a connection record: 4 plus its conditions.
std::size_t ConnectionLength(const std::uint8_t* connection);

bool EvaluateCondition(const std::uint8_t* condition, const IClipResults& clips);
// count condition records from `conditions`; combination 0 all (none: holds), 1 any (none:
// fails), anything else fails.
bool EvaluateConditions(std::uint8_t combination, const std::uint8_t* conditions, int count,
                        const IClipResults& clips);
bool EvaluateConnection(const std::uint8_t* connection, const IClipResults& clips);

// The next block instance after the instance record: -1 with no connections (the schedule
// ends), the target of the first connection that holds, else 0.
std::int32_t ChooseNextInstance(const std::uint8_t* instance, const IClipResults& clips);

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
