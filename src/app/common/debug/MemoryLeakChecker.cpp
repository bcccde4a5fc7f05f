/*
 * Compares the memory in use at two moments and prints what differs. takeLeakSnapshot attaches one
 * snapper to each viewer space and heap and records its state; checkLeaks compares against that
 * record, prints a block of lines for each one that moved, and detaches. Both return at once while
 * the checker is disabled. Report lines go through print, which a test can redirect.
 */
#include <app/common/debug/MemoryLeakChecker.h>

#include <util/lib_sys/DebugLog.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace vireo::debug {
namespace {

void (*gPrinter)(const char* line) = nullptr;

void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer; a longer line is cut, not overrun.
void print(const char* format, ...) {
    char line[kDebugTextBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (gPrinter != nullptr)
        gPrinter(line);
    else
        debugPrintf("%s", line);
}

constexpr const char* kDashLine = "-----------------------------------\n";
// The whole address, whatever the pointer width.
constexpr int kAddressDigits = static_cast<int>(sizeof(std::uintptr_t) * 2);

void printEntry(const char* label, std::size_t size, std::uintptr_t address) {
    print("%-46s %9zu 0x%0*" PRIxPTR "\n", label != nullptr ? label : "(no label)", size, kAddressDigits,
          address);
}

}  // namespace

void MemoryLeakChecker::takeLeakSnapshot() {
    if (!enabled_) return;
    // A snapshot is taken only where the attach succeeds.
    for (int i = 0; i < LoadViewer::kViewerSpaceCount; ++i)
        if (spaces_[i].attach(LoadViewer::getViewerSpace(i))) spaces_[i].take();
    for (int i = 0; i < LoadViewer::kViewerHeapCount; ++i)
        if (heaps_[i].attach(LoadViewer::getViewerHeap(i))) heaps_[i].take();
}

void MemoryLeakChecker::checkLeaks() {
    if (!enabled_) return;
    for (LoadViewer::MemorySnapper& snap : spaces_) {
        // Either gap is enough: 0 blocks with 64 bytes more is still reported.
        if (snap.compare() && (snap.gapBlocks() != 0 || snap.gapSize() != 0)) {
            print("Kiva Memory Leak : %s\n", snap.spaceName());
            print("%" PRId64 " Gap Blocks : %" PRId64 " Gap Size\n", snap.gapBlocks(), snap.gapSize());
            print("%zu Change blocks\n", snap.newBlocks().size());
            for (const LoadViewer::SnapBlock& block : snap.newBlocks())
                printEntry(block.label, block.size, block.address);
            print("%s", kDashLine);
        }
        // Runs whether or not anything was printed, so no snapper stays attached after the check.
        snap.detach();
    }
    for (LoadViewer::MemorySnapper2& snap : heaps_) {
        // Heaps are judged by their handle count alone, with no size test.
        if (snap.compare() && snap.gapHandles() != 0) {
            print("Kiva Memory Leak : %s\n", snap.heapName());
            print("%" PRId64 " Gap Handles\n", snap.gapHandles());
            print("%zu Change Handles\n", snap.newHandles().size());
            for (const LoadViewer::HandleInfo& handle : snap.newHandles())
                printEntry(handle.label, handle.size, handle.handle);
            print("%s", kDashLine);
        }
        snap.detach();
    }
}

namespace testing {
void setLeakPrinter(void (*printer)(const char* line)) {
    gPrinter = printer;
}
}  // namespace testing

}  // namespace vireo::debug
