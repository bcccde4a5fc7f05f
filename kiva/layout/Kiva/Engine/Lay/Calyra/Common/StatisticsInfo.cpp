/*
 * Keeps per-category object counts in one array addressed by index. Reset sizes and zeroes it and
 * must come first, since the other calls ignore an index outside it. A frozen record skips both
 * counting calls.
 */
#include <Kiva/Engine/Lay/Calyra/Common/StatisticsInfo.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

bool StatisticsInfo::Reset(std::size_t count) {
    records_.Reset();
    if (!records_.Resize(count)) return false;
    for (StatisticRecord& r : records_) r = StatisticRecord{};
    return true;
}

const StatisticRecord* StatisticsInfo::Get(std::size_t index) const {
    return index < records_.GetCount() ? &records_[index] : nullptr;
}

// A creation skipped while frozen stays uncounted, so destroying that object after unfreezing
// takes live from 0 to -1.
void StatisticsInfo::Created(std::size_t index) {
    if (index >= records_.GetCount() || records_[index].frozen) return;
    StatisticRecord& r = records_[index];
    ++r.live;
    ++r.creations;
    if (r.live > r.highest) r.highest = r.live;
}

void StatisticsInfo::Destroyed(std::size_t index) {
    if (index >= records_.GetCount() || records_[index].frozen) return;
    StatisticRecord& r = records_[index];
    --r.live;
    ++r.destructions;
    // lowest starts at 0, so it moves only once live drops below zero.
    if (r.live < r.lowest) r.lowest = r.live;
}

void StatisticsInfo::SetFrozen(std::size_t index, bool frozen) {
    if (index < records_.GetCount()) records_[index].frozen = frozen ? 1 : 0;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
