/*
 * Pages that show the state of the program's heaps. In general an update reads the heaps or the
 * tag statistics into the page's own members and sizes the window from them, and the draw that
 * follows only formats what was stored, so a draw shows the figures of the last update. The block
 * map, the one part plotted point by point, goes through the draw manager in a separate overlay
 * pass. The leak page also depends on earlier state: a snapshot taken when its space is selected
 * is what later updates compare against. The two heaps of the label analysis can be replaced by
 * test heaps held in file-level pointers.
 */
#include <app/common/debug/LoadViewer/MemoryViewers.h>

#include <app/common/debug/LoadViewer/DrawManager.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Memory/TagStatistics.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

namespace vireo::debug::LoadViewer {
namespace {

const std::uint32_t kText = 0xFFE0E0E0u;  // (224, 224, 224, 255)

// One slot for each page type, handed to claimInstance by the constructor and to releaseInstance
// by the destructor. The slots are untyped, so the compiler does not notice a page that passes
// another page's slot.
void* gMemoryList = nullptr;
void* gMemoryBlock = nullptr;
void* gMemoryBlockAlternative = nullptr;
void* gMemoryLeak = nullptr;
void* gMemoryWatchman = nullptr;
void* gMemoryDumper = nullptr;
// Test heaps by analyzer index; null means the engine's own space is used.
Alt::ISpace* gHeapOverride[2] = {};

// The position of a name is the index that selectSpace and spaceName take, and the page opens on
// the first. The names are looked up with findInformerSpace, so they have to match the ones it
// knows.
constexpr const char* kLeakSpaces[MemoryLeak::kSpaceCount] = {"DefaultSpace", "LaySpace", "VFXSpace",
                                                              "VFXResourceSpace", "GUISpace", "ApplicationTalkSpace"};

// Rounds up to a multiple of alignment, which need not be a power of two: 20 at 16 gives 35 / 16 =
// 2, then 32. An alignment of 0 or 1 returns the size as it is, which also avoids a division by
// zero.
std::uint32_t roundUp(std::uint32_t size, std::uint32_t alignment) {
    return alignment > 1 ? (size + alignment - 1) / alignment * alignment : size;
}

// Rounds down, so anything under 1024 bytes shows as 0.
std::uint32_t kib(std::uint32_t bytes) { return bytes / 1024; }

}  // namespace

// ---- MemoryAnalyzer ----

Alt::ISpace* getAnalyzerHeap(int index) {
    // An index other than 0 or 1 gives null, which analyze reports as false. The override is
    // looked up on every call, so a change takes effect at the next analysis.
    if (index < 0 || index > 1) return nullptr;
    if (gHeapOverride[index] != nullptr) return gHeapOverride[index];
    return index == 0 ? Mem::GetManagedSpace() : Mem::GetSoundSpace();
}

// Every index but 1 gets the managed space's name, including those for which getAnalyzerHeap
// returns null.
const char* getAnalyzerHeapName(int index) { return index == 1 ? "SoundSpace" : "ManagedSpace"; }

// Walks the heap's blocks once, adding each to the totals and, if it is in use, to the entry of
// its label. Everything is reset before the heap is looked up, so a false return leaves zero
// totals and the single "(NULL)" entry, and callers can print the result without checking it.
bool MemoryAnalyzer::analyze(int index) {
    heapIndex = index;
    totalSize = usedBytes = freeBytes = blockCount = handleCount = listenerCount = 0;
    std::memset(labels, 0, sizeof labels);
    // Entry 0 collects the used blocks that have no label. It exists even when there are none, so
    // labelCount is at least 1.
    std::strcpy(labels[0].label, "(NULL)");
    labelCount = 1;
    Alt::ISpace* heap = getAnalyzerHeap(index);
    if (heap == nullptr) return false;
    // Held for the whole walk, because First and Next step through the heap's own blocks. Nothing
    // between here and Unlock returns early; a new exit would have to unlock first.
    heap->Lock();
    totalSize = std::uint32_t(heap->GetSize());
    // Without a debug space there is nothing to walk: only the total size is filled in, and the
    // result is still true.
    if (Alt::IDebugSpace* walk = heap->GetDebugSpace()) {
        for (Alt::IDebugBlock* block = walk->First(); block != nullptr; block = walk->Next()) {
            ++blockCount;
            // Sizes are counted in 16-byte steps for used and free blocks alike, so a 20-byte
            // block adds 32.
            const std::uint32_t size = roundUp(block->GetSize(), 16);
            // Free blocks count towards blockCount and freeBytes but reach no label entry, so the
            // entries' block counts can add up to less than blockCount.
            if (!block->IsUsed()) {
                freeBytes += size;
                continue;
            }
            usedBytes += size;
            // The block itself counts as one handle: a block with 2 sub-handles adds 3.
            const std::uint32_t handles = 1 + block->GetSubHandleCount();
            const std::uint32_t listeners = block->GetListenerCount();
            handleCount += handles;
            listenerCount += listeners;
            const char* label = block->GetLabel();
            int entry = 0;
            if (label != nullptr) {
                entry = -1;
                // The search starts at 1, so a block actually labelled "(NULL)" is kept apart from
                // the unlabelled ones. Only the first kLabelLength characters are compared, the
                // same number that is stored, so longer labels that agree that far share an entry.
                for (int i = 1; i < labelCount; ++i)
                    if (std::strncmp(labels[i].label, label, kLabelLength) == 0) {
                        entry = i;
                        break;
                    }
                if (entry < 0 && labelCount < kLabelCapacity) {
                    entry = labelCount++;
                    // strncpy writes no terminator when the label has kLabelLength characters or
                    // more, hence the explicit one after it.
                    std::strncpy(labels[entry].label, label, kLabelLength);
                    labels[entry].label[kLabelLength] = '\0';
                }
            }
            if (entry < 0) continue;  // the table is full: the totals hold it
            labels[entry].size += size;
            labels[entry].handles += handles;
            labels[entry].listeners += listeners;
            labels[entry].blocks += 1;
        }
    }
    heap->Unlock();
    // Has to come after the walk, which relies on entry 0 being the unlabelled one; sorting may
    // move it. The labels are copies, so the heap no longer needs to be locked.
    std::sort(labels, labels + labelCount,
              [](const Entry& a, const Entry& b) { return std::strcmp(a.label, b.label) < 0; });
    return true;
}

// ---- MemoryList ----

MemoryList::MemoryList() { claimInstance(gMemoryList, this, "MemoryList"); }
MemoryList::~MemoryList() { releaseInstance(gMemoryList, this, "MemoryList"); }

void MemoryList::update() {
    Component::update();
    // The count and the entries below are read from this snapshot, so it has to be taken first.
    Mem::TagStatistics::TakeSnapshot();
    const auto labels = int(Mem::TagStatistics::GetSnapshotCount());
    // Tags beyond kMaxRows are left out, which keeps the writes inside rows_.
    rowCount_ = std::min(labels, kMaxRows);
    for (int i = 0; i < rowCount_; ++i) {
        const Mem::TagStatisticsEntry& e = Mem::TagStatistics::GetSnapshotEntry(std::uint32_t(i));
        std::snprintf(rows_[i].text, sizeof rows_[i].text, "  %-34s(%7u)%7u %5u %5u", e.label, kib(e.bytes),
                      e.bytes, e.liveBlocks, e.totalAllocations);
        rows_[i].color = nameColor(e.label);
    }
    const std::uint32_t width = std::uint32_t(rowCount_ / kRowsPerColumn) * 432 + 430;
    // Rows are 12 apart, as in draw, and the extra 16 leaves room for the heading line: 10 rows in
    // a column give 136.
    const std::uint32_t height = std::uint32_t(std::min(rowCount_, kRowsPerColumn)) * 12 + 16;
    setSize(width, height);
}

void MemoryList::draw() {
    const auto x = std::int32_t(getClientX()), y = std::int32_t(getClientY());
    // Rounded up so that a partly filled column gets its heading too; an empty list still shows
    // one.
    const int columns = rowCount_ == 0 ? 1 : (rowCount_ + kRowsPerColumn - 1) / kRowsPerColumn;
    for (int c = 0; c < columns; ++c)
        printText("  Tag                                        Size      Block Allocation", x + c * 408, y, kText);
    // Rows run down a column before moving to the next: row kRowsPerColumn is the first of the
    // second column. The added 12 skips the heading.
    for (int i = 0; i < rowCount_; ++i)
        printText(rows_[i].text, x + (i / kRowsPerColumn) * 408, y + 12 + (i % kRowsPerColumn) * 12, rows_[i].color);
}

// ---- MemoryBlock ----

MemoryBlock::MemoryBlock() { claimInstance(gMemoryBlock, this, "MemoryBlock"); }
MemoryBlock::~MemoryBlock() { releaseInstance(gMemoryBlock, this, "MemoryBlock"); }

void MemoryBlock::update() {
    Component::update();
    // The second argument is the room for map cells, one per pixel of the map area; 0 is passed
    // while the map is off.
    informer_.scan(spaceIndex, mapOn ? std::uint32_t(kMapWidth * kMapHeight) : 0u, page, pages);
    const bool map = mapOn && informer_.map() != nullptr;
    // The 88 leaves room for the text, at most seven lines of 12, or 84. The map's height is added
    // only when the scan produced one.
    setSize(256, (map ? kMapHeight : 0) + 88);
}

void MemoryBlock::drawOverlay() {
    DrawManager* batch = DrawManager::get();
    const std::uint32_t* map = informer_.map();
    if (batch == nullptr || !mapOn || map == nullptr) return;
    const auto x = std::int32_t(getClientX()), y = std::int32_t(getY()) + 86;
    const std::uint32_t n = informer_.mapLength();
    // The map is a flat array laid out row by row: cell kMapWidth is the first point of the second
    // row. Each cell is passed on as the point's colour.
    for (std::uint32_t i = 0; i < n; ++i)
        batch->plotPoint(x + std::int32_t(i % kMapWidth), y + std::int32_t(i / kMapWidth), map[i]);
}

void MemoryBlock::draw() {
    const auto x = std::int32_t(getClientX());
    auto y = std::int32_t(getClientY());
    char line[96];
    // Prints the buffer and moves down one line, so a line that is skipped below leaves no gap.
    auto put = [&] {
        printText(line, x, y, kText);
        y += 12;
    };
    std::snprintf(line, sizeof line, "%-20s  %20s", informer_.getSpaceName(), informer_.getKindName());
    put();
    std::snprintf(line, sizeof line, "TotalSize                       %10u", informer_.size);
    put();
    std::snprintf(line, sizeof line, "UsingSize                       %10u", informer_.usedBytes);
    put();
    std::snprintf(line, sizeof line, "BlockCount                      %10u", informer_.blockCount);
    put();
    // A limit of 0 drops the line, and the lines after it move up; the listener count works the
    // same way.
    if (informer_.handleLimit != 0) {
        std::snprintf(line, sizeof line, "HandleCount(Common)        %6u / %6u", informer_.handleCount,
                      informer_.handleLimit);
        put();
    }
    if (informer_.listenerLimit != 0) {
        std::snprintf(line, sizeof line, "ListenerCount(Common)      %6u / %6u", informer_.listenerCount,
                      informer_.listenerLimit);
        put();
    }
    std::snprintf(line, sizeof line, "                         Page( %3d / %3d )", page, pages);
    put();
}

// ---- MemoryBlockAlternative ----

MemoryBlockAlternative::MemoryBlockAlternative() {
    claimInstance(gMemoryBlockAlternative, this, "MemoryBlockAlternative");
}
MemoryBlockAlternative::~MemoryBlockAlternative() {
    releaseInstance(gMemoryBlockAlternative, this, "MemoryBlockAlternative");
}

void MemoryBlockAlternative::update() {
    Component::update();
    // The result can be ignored: a missing heap leaves one "(NULL)" row of zeros, for a height of
    // 112.
    analyzer_.analyze(heapIndex);
    setSize(496, std::uint32_t(analyzer_.labelCount) * 12 + 100);
}

void MemoryBlockAlternative::draw() {
    const auto x = std::int32_t(getClientX());
    auto y = std::int32_t(getClientY());
    char line[128];
    auto put = [&](std::uint32_t color) {
        printText(line, x, y, color);
        y += 12;
    };
    std::snprintf(line, sizeof line, "%-20s", getAnalyzerHeapName(heapIndex));
    put(kText);
    const struct {
        const char* name;
        std::uint32_t value;
    } totals[] = {{"TotalSize", analyzer_.totalSize},   {"UsingSize", analyzer_.usedBytes},
                  {"BlockCount", analyzer_.blockCount}, {"ChildCount", analyzer_.handleCount},
                  {"ListenerCount", analyzer_.listenerCount}};
    for (const auto& t : totals) {
        std::snprintf(line, sizeof line, "%-32s%10u", t.name, t.value);
        put(kText);
    }
    std::snprintf(line, sizeof line, "  Tag                                        Size      Block      Child   Listener");
    put(kText);
    for (int i = 0; i < analyzer_.labelCount; ++i) {
        const MemoryAnalyzer::Entry& e = analyzer_.labels[i];
        // The label is cut at 35 characters and padded to 36, so a long one cannot push the number
        // columns out of line.
        std::snprintf(line, sizeof line, "  %-36.35s %10u %10u %10u %10u", e.label, e.size, e.blocks, e.handles,
                      e.listeners);
        put(nameColor(e.label));
    }
}

// ---- MemoryLeak ----

const char* MemoryLeak::spaceName(int index) {
    return index >= 0 && index < kSpaceCount ? kLeakSpaces[index] : "";
}

MemoryLeak::MemoryLeak() {
    claimInstance(gMemoryLeak, this, "MemoryLeak");
    // Takes the first snapshot, so the page compares against the moment it was opened until
    // another space is selected.
    selectSpace(0);
}
MemoryLeak::~MemoryLeak() { releaseInstance(gMemoryLeak, this, "MemoryLeak"); }

// Starts a new comparison: the old space is let go, and a fresh snapshot is taken if the new one
// can be attached. Selecting the current space again therefore resets the baseline.
void MemoryLeak::selectSpace(int index) {
    // Clamped, so -1 selects the first space and kSpaceCount the last. draw indexes the name table
    // with space_ unchecked and relies on this.
    space_ = std::clamp(index, 0, kSpaceCount - 1);
    snapper_.detach();
    // A name without a space of its own shows the header with zero counts.
    const int informer = findInformerSpace(kLeakSpaces[space_]);
    if (snapper_.attach(getInformerSpace(informer).space)) snapper_.take();
}

void MemoryLeak::update() {
    Component::update();
    snapper_.compare();
    // Only the listing is capped at kMaxListed; the "Changed" line in draw gives the full number.
    const int listed = std::min(int(snapper_.newBlocks().size()), kMaxListed);
    setSize(std::uint32_t(listed / kRowsPerColumn) * 330 + 328,
            std::uint32_t(std::min(listed, kRowsPerColumn)) * 12 + 40);
}

void MemoryLeak::draw() {
    const auto x = std::int32_t(getClientX()), y = std::int32_t(getClientY());
    char line[96];
    std::snprintf(line, sizeof line, "%-16s", kLeakSpaces[space_]);
    printText(line, x, y, kText);
    std::snprintf(line, sizeof line, "Snaped  : %6d Blocks : Gap : %6d Blocks", int(snapper_.takenCount()),
                  int(snapper_.gapBlocks()));
    printText(line, x, y + 12, kText);
    std::snprintf(line, sizeof line, "Changed : %6d Blocks : Gap : %6d Bytes ", int(snapper_.newBlocks().size()),
                  int(snapper_.gapSize()));
    printText(line, x, y + 24, kText);
    const auto& blocks = snapper_.newBlocks();
    const int listed = std::min(int(blocks.size()), kMaxListed);
    for (int i = 0; i < listed; ++i) {
        const SnapBlock& b = blocks[std::size_t(i)];
        std::snprintf(line, sizeof line, "%-32s %10d 0x%08x", b.label != nullptr ? b.label : "(NULL)", int(b.size),
                      unsigned(b.address));
        printText(line, x + (i / kRowsPerColumn) * 330, y + 36 + (i % kRowsPerColumn) * 12, nameColor(b.label));
    }
}

// ---- MemoryWatchman ----

MemoryWatchman::MemoryWatchman() { claimInstance(gMemoryWatchman, this, "MemoryWatchman"); }
MemoryWatchman::~MemoryWatchman() { releaseInstance(gMemoryWatchman, this, "MemoryWatchman"); }

void MemoryWatchman::update() {
    Component::update();
    // Each space is scanned into its own informer with no room for a map, since this page prints
    // only figures.
    for (int i = 0; i < kInformerSpaceCount; ++i) informers_[i].scan(i, 0, 0, 1);
    setSize(412, 172);
}

void MemoryWatchman::draw() {
    const auto x = std::int32_t(getClientX());
    auto y = std::int32_t(getClientY());
    char line[128];
    auto put = [&] {
        printText(line, x, y, kText);
        y += 12;
    };
    std::snprintf(line, sizeof line, "%-20s %11s %11s %11s %11s", "Type", "Allocatable", "Balance", "Consumption",
                  "Budget");
    put();
    // A space's budget is its size; what it has used is its consumption (KiB).
    for (const MemoryInformer& m : informers_) {
        // The balance below subtracts the smaller of the two values, so a consumption above the
        // budget gives 0 and not a wrapped unsigned number: 100 and 120 give 100 - 100.
        const std::uint32_t budget = kib(m.size), consumption = kib(m.usedBytes);
        std::snprintf(line, sizeof line, "%-20s %11u %11u %11u %11u", m.getSpaceName(), kib(m.largestFree),
                      budget - std::min(budget, consumption), consumption, budget);
        put();
    }
    // The handle and listener records the movable heaps share (the managed space's reading).
    const MemoryInformer& managed = informers_[6];
    const std::uint32_t freeHandles = managed.handleLimit - std::min(managed.handleLimit, managed.handleCount);
    std::snprintf(line, sizeof line, "%-20s %11u %11u %11u %11u", "HandleCount", freeHandles, managed.handleCount,
                  freeHandles, managed.handleLimit);
    put();
    const std::uint32_t freeListeners =
        managed.listenerLimit - std::min(managed.listenerLimit, managed.listenerCount);
    std::snprintf(line, sizeof line, "%-20s %11u %11u %11u %11u", "ListenerCount", freeListeners,
                  managed.listenerCount, freeListeners, managed.listenerLimit);
    put();
    // Divided before the cast to unsigned, which leaves more room in the narrower type: 8 GiB is
    // 8388608 KiB.
    std::snprintf(line, sizeof line, "AvailavleSystemMemory: %u",
                  unsigned(plat::os::availablePhysicalMemory() / 1024));
    put();
}

// ---- MemoryDumper ----

MemoryDumper::MemoryDumper() { claimInstance(gMemoryDumper, this, "MemoryDumper"); }
MemoryDumper::~MemoryDumper() { releaseInstance(gMemoryDumper, this, "MemoryDumper"); }

namespace testing {
// Only the pointer is kept, so the heap has to outlive its use here; passing null brings the
// engine's space back. Other indices are ignored.
void setAnalyzerHeap(int index, Alt::ISpace* heap) {
    if (index >= 0 && index < 2) gHeapOverride[index] = heap;
}
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
