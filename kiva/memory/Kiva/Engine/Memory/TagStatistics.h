// Per-label allocation statistics of the tracked spaces (DefaultSpace, VolatileSpace,
// DebugSpace). One program-wide table of 128 entries; entry 0 "(NULL)" collects blocks
// without a label. Once the table is full, new labels are silently not counted. The hooks
// run inside the space lock and take a bare spin lock (space lock first, then this one).
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {

struct TagStatisticsEntry {
    char label[52];  // at most 51 characters
    std::uint32_t bytes;
    std::uint32_t peakBytes;
    std::uint32_t liveBlocks;
    std::uint32_t totalAllocations;
};

constexpr std::uint32_t kTagStatisticsCapacity = 128;
constexpr std::uint32_t kTagLabelLength = 51;

class TagStatistics {
public:
    // The three space hooks.
    static void OnAllocate(std::uint32_t size, const char* label);
    static void OnFree(std::uint32_t size, const char* label);
    static void OnResize(std::uint32_t oldSize, std::uint32_t newSize, const char* label);

    // Index of a label in the live table: 0 for null, -1 when absent. Compares 51 characters.
    static int Find(const char* label);

    // Copies the live table into the snapshot, sorted by label; only while DefaultSpace or
    // VolatileSpace tracking is switched on.
    static void TakeSnapshot();
    static std::uint32_t GetSnapshotCount();
    static const TagStatisticsEntry& GetSnapshotEntry(std::uint32_t index);  // index < count

    // The switch bytes that the tracking setters store (Spaces.h).
    static void SetDefaultSpaceTracked(bool on);
    static void SetVolatileSpaceTracked(bool on);
};

namespace testing {
// The table, the snapshot and both switches as at program start, so each test starts clean.
void ResetTagStatistics();
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Memory
