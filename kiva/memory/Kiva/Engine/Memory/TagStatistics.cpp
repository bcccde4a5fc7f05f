#include <Kiva/Engine/Memory/TagStatistics.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Varn::Kiva::Engine::Memory {

namespace {

struct Table {
    TagStatisticsEntry entries[kTagStatisticsCapacity];
    std::uint32_t count;
};

constexpr Table MakeEmptyTable() {
    Table t{};
    const char null[] = "(NULL)";
    for (std::size_t i = 0; i < sizeof null; ++i) t.entries[0].label[i] = null[i];
    t.count = 1;
    return t;
}

constinit Table gLive = MakeEmptyTable();
constinit Table gSnapshot = MakeEmptyTable();
std::atomic<bool> gDefaultTracked{false};
std::atomic<bool> gVolatileTracked{false};
std::atomic<int> gSpin{0};

// A bare exchange loop: the hooks hold it for a few instructions only. Waiters read the
// flag until it looks free, so that they do not take its line from the holder; leaving is
// a plain store.
struct SpinGuard {
    SpinGuard() {
        while (gSpin.exchange(1, std::memory_order_acquire) != 0)
            while (gSpin.load(std::memory_order_relaxed) != 0) {
            }
    }
    ~SpinGuard() { gSpin.store(0, std::memory_order_release); }
};

// Where a label address was last found in the live table. Every call would otherwise compare
// the label with each entry before its own; a hit is checked against its entry's text, and
// entries never match the same label twice (a label is only added when none matches), so a
// checked hit is the entry the full search finds. Guarded by the spin lock.
constexpr std::uint32_t kLabelCacheSize = 256;
struct LabelCacheEntry {
    const char* label;
    std::uint32_t index;
};
constinit LabelCacheEntry gLabelCache[kLabelCacheSize] = {};

LabelCacheEntry& CacheSlot(const char* label) {
    const std::uint64_t h = reinterpret_cast<std::uintptr_t>(label) * 0x9E3779B97F4A7C15ull;
    return gLabelCache[h >> 56];
}

int FindLocked(const char* label) {
    if (!label) return 0;
    LabelCacheEntry& slot = CacheSlot(label);
    if (slot.label == label && slot.index < gLive.count &&
        std::strncmp(gLive.entries[slot.index].label, label, kTagLabelLength) == 0)
        return static_cast<int>(slot.index);
    for (std::uint32_t i = 1; i < gLive.count; ++i)
        if (std::strncmp(gLive.entries[i].label, label, kTagLabelLength) == 0) {
            slot = LabelCacheEntry{label, i};
            return static_cast<int>(i);
        }
    return -1;
}

}  // namespace

int TagStatistics::Find(const char* label) {
    SpinGuard guard;
    return FindLocked(label);
}

void TagStatistics::OnAllocate(std::uint32_t size, const char* label) {
    SpinGuard guard;
    int index = FindLocked(label);
    if (index < 0) {
        if (gLive.count >= kTagStatisticsCapacity) return;
        index = static_cast<int>(gLive.count++);
        TagStatisticsEntry& e = gLive.entries[index];
        e = TagStatisticsEntry{};
        std::strncpy(e.label, label, kTagLabelLength);
        e.label[kTagLabelLength] = '\0';
        CacheSlot(label) = LabelCacheEntry{label, static_cast<std::uint32_t>(index)};
    }
    TagStatisticsEntry& e = gLive.entries[index];
    e.bytes += size;
    e.peakBytes = std::max(e.peakBytes, e.bytes);
    e.liveBlocks += 1;
    e.totalAllocations += 1;
}

void TagStatistics::OnFree(std::uint32_t size, const char* label) {
    SpinGuard guard;
    const int index = FindLocked(label);
    if (index < 0) return;
    gLive.entries[index].bytes -= size;
    gLive.entries[index].liveBlocks -= 1;
}

void TagStatistics::OnResize(std::uint32_t oldSize, std::uint32_t newSize, const char* label) {
    SpinGuard guard;
    const int index = FindLocked(label);
    if (index < 0) return;
    TagStatisticsEntry& e = gLive.entries[index];
    e.bytes += newSize - oldSize;
    e.peakBytes = std::max(e.peakBytes, e.bytes);
}

void TagStatistics::TakeSnapshot() {
    if (!gDefaultTracked.load() && !gVolatileTracked.load()) return;
    {
        SpinGuard guard;
        gSnapshot = gLive;
    }
    std::sort(gSnapshot.entries, gSnapshot.entries + gSnapshot.count,
              [](const TagStatisticsEntry& a, const TagStatisticsEntry& b) {
                  return std::strcmp(a.label, b.label) < 0;  // byte-wise, as unsigned char
              });
}

std::uint32_t TagStatistics::GetSnapshotCount() {
    return gSnapshot.count;
}

const TagStatisticsEntry& TagStatistics::GetSnapshotEntry(std::uint32_t index) {
    return gSnapshot.entries[index];
}

void TagStatistics::SetDefaultSpaceTracked(bool on) {
    gDefaultTracked.store(on);
}
void TagStatistics::SetVolatileSpaceTracked(bool on) {
    gVolatileTracked.store(on);
}

namespace testing {

void ResetTagStatistics() {
    {
        SpinGuard guard;
        gLive = MakeEmptyTable();
        for (LabelCacheEntry& slot : gLabelCache) slot = LabelCacheEntry{};
    }
    gSnapshot = MakeEmptyTable();
    gDefaultTracked.store(false);
    gVolatileTracked.store(false);
}

}  // namespace testing

}  // namespace Varn::Kiva::Engine::Memory
