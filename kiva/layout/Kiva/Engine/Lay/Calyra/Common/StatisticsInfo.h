// Counting records of the object factory: per category a live count with its lowest and
// highest values and the numbers of creations and destructions. A frozen category ignores
// changes. Not locked: its owner serialises access.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

struct StatisticRecord {
    std::int32_t live = 0;
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    std::uint32_t creations = 0;
    std::uint32_t destructions = 0;
    std::uint32_t frozen = 0;
    std::uint32_t reserved[2] = {};
};
static_assert(sizeof(StatisticRecord) == 32);

class StatisticsInfo {
public:
    // count zeroed records; false when they cannot be had.
    bool Reset(std::size_t count);
    std::size_t GetCount() const { return records_.GetCount(); }
    // Null for an index beyond the records.
    const StatisticRecord* Get(std::size_t index) const;
    void Created(std::size_t index);
    void Destroyed(std::size_t index);
    void SetFrozen(std::size_t index, bool frozen);

private:
    TDynamicArray<StatisticRecord> records_;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
