// The memory viewer pages: memory per allocation label (MemoryList), one space's totals and
// block map (MemoryBlock), a movable-block heap's totals per label (MemoryBlockAlternative),
// the blocks that appeared since a snapshot (MemoryLeak) and the budgets of the informer's
// ten spaces (MemoryWatchman); the per-label heap analysis behind them and the memory dumper,
// which holds an analyzer and an informer and is no page. Main thread, in the viewer
// manager's update and draw pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <app/common/debug/MemorySnapper.h>

namespace Varn::Kiva::Engine::Memory::Alternative {
class ISpace;
}

namespace vireo::debug::LoadViewer {

// Per-label totals of a movable-block heap (0 "ManagedSpace", 1 "SoundSpace").
class MemoryAnalyzer {
public:
    static constexpr int kLabelCapacity = 128;
    static constexpr int kLabelLength = 43;
    struct Entry {
        char label[kLabelLength + 1];
        std::uint32_t size, handles, listeners, blocks;
    };
    static_assert(sizeof(Entry) == 60);

    // Walks the heap under its lock; false (every total 0, only "(NULL)" listed) without one.
    bool analyze(int heapIndex);

    int heapIndex = 0;
    std::uint32_t totalSize = 0, usedBytes = 0, freeBytes = 0, blockCount = 0, handleCount = 0, listenerCount = 0;
    int labelCount = 0;
    Entry labels[kLabelCapacity] = {};
};
// The heap the analyzer numbers index: the memory library's, or a test's stand-in.
::Varn::Kiva::Engine::Memory::Alternative::ISpace* getAnalyzerHeap(int index);
const char* getAnalyzerHeapName(int index);

class MemoryList : public Pane {
public:
    static constexpr int kMaxRows = 128;
    static constexpr int kRowsPerColumn = 36;
    MemoryList();
    ~MemoryList() override;
    void update() override;
    void drawFrame() override { Pane::drawFrame(); }
    void draw() override;
    int rowCount() const { return rowCount_; }

private:
    struct Row {
        char text[96];
        std::uint32_t color;
    };
    Row rows_[kMaxRows] = {};
    int rowCount_ = 0;
};

class MemoryBlock : public Pane {
public:
    static constexpr int kMapWidth = 252, kMapHeight = 256;
    MemoryBlock();
    ~MemoryBlock() override;
    void update() override;
    void drawOverlay() override;
    void draw() override;
    // The selection the page shows.
    int spaceIndex = 0;
    int page = 0, pages = 1;
    bool mapOn = true;
    const MemoryInformer& informer() const { return informer_; }

private:
    MemoryInformer informer_;
};

class MemoryBlockAlternative : public Pane {
public:
    MemoryBlockAlternative();
    ~MemoryBlockAlternative() override;
    void update() override;
    void draw() override;
    int heapIndex = 0;
    const MemoryAnalyzer& analyzer() const { return analyzer_; }

private:
    MemoryAnalyzer analyzer_;
};

class MemoryLeak : public Pane {
public:
    static constexpr int kMaxListed = 165;
    static constexpr int kRowsPerColumn = 55;
    static constexpr int kSpaceCount = 6;
    // The page's spaces, matched by name onto the informer's.
    static const char* spaceName(int index);
    MemoryLeak();
    ~MemoryLeak() override;
    void update() override;
    void draw() override;
    // Selects one of the six spaces and takes a new snapshot of it.
    void selectSpace(int index);
    int selectedSpace() const { return space_; }
    const MemorySnapper& snapper() const { return snapper_; }

private:
    int space_ = 0;
    MemorySnapper snapper_;
};

class MemoryWatchman : public Pane {
public:
    MemoryWatchman();
    ~MemoryWatchman() override;
    void update() override;
    void draw() override;
    const MemoryInformer& informer(int index) const { return informers_[index]; }

private:
    MemoryInformer informers_[kInformerSpaceCount];
};

// Holds an analyzer and an informer for a dump; opened and closed by its viewer switch.
class MemoryDumper : public ::Varn::Kiva::Engine::Memory::Object {
public:
    MemoryDumper();
    ~MemoryDumper() override;
    MemoryAnalyzer analyzer;
    MemoryInformer informer;
};

namespace testing {
// Replaces the analyzer's heap of index (null: the program's own).
void setAnalyzerHeap(int index, ::Varn::Kiva::Engine::Memory::Alternative::ISpace* heap);
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
