// The play-statistics record sent with every post: 64 entries, headed by "version"
// "2013040300", built from the game database each time and never kept (the layout is in
// PlayStatisticsFormat.txt). Runs on the post request's worker thread.
#pragma once
#include <app/common/sns/SnsParamList.h>

#include <cstdint>

namespace vireo::sns {

constexpr const char* kPlayStatisticsVersion = "2013040300";
constexpr std::int32_t kPlayStatisticsEntries = 64;
constexpr std::size_t kPlayStatisticsScratch = 1280;

// Appends the record's entries to list in table order; false when an entry could not be
// appended (the list then holds those before it).
bool writePlayStatistics(SnsParamList& list);

// The ranks (1 to 4) of the owned weapons (kind 1) or shields (kind 9) by item number.
void computeEquipmentRanks(std::int32_t kind, std::uint8_t out[128]);

}  // namespace vireo::sns
