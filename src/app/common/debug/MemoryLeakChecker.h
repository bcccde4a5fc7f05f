// Checks that a game run gives back the memory it took: a snapshot of the viewer's six
// spaces and two movable-block heaps when a game starts, and a report of every difference
// through debugPrintf when it ends. Does nothing until enabled (debug tools on). Main thread
// only.
#pragma once
#include <app/common/debug/MemorySnapper.h>

#include <cstdint>

namespace vireo::debug {

class MemoryLeakChecker {
public:
    MemoryLeakChecker() = default;
    MemoryLeakChecker(const MemoryLeakChecker&) = delete;
    MemoryLeakChecker& operator=(const MemoryLeakChecker&) = delete;

    void setEnabled(bool on) { enabled_ = on ? 1 : 0; }
    bool isEnabled() const { return enabled_ != 0; }

    // At the start of a game, before the movie memory is created.
    void takeLeakSnapshot();
    // At the end of a game, after the movie memory is destroyed: prints the spaces and heaps
    // whose counts moved, with every new block, then detaches everything.
    void checkLeaks();

private:
    std::uint8_t enabled_ = 0;
    LoadViewer::MemorySnapper spaces_[LoadViewer::kViewerSpaceCount];
    LoadViewer::MemorySnapper2 heaps_[LoadViewer::kViewerHeapCount];
};

namespace testing {
// Where the report lines go instead of debugPrintf (null restores debugPrintf).
void setLeakPrinter(void (*print)(const char* line));
}

}  // namespace vireo::debug
