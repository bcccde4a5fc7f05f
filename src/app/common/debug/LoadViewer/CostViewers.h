// Where the time of a frame goes, from the task profiler's logs of frames that have ended:
// one bar per task thread and one for the GPU with every task a coloured segment at its start
// (CostBar), and the main thread's task names with their CPU and GPU times (CostList). Both
// only read the profiler, which records while the framework's profiling switch is on (the
// frame copies it at each frame start). Main thread, in the viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <Kiva/Engine/Common/Thread.h>

namespace Varn::Kiva::Engine::Common {
struct ProfileBuffer;
struct ProfileBufferSet;
class TaskProfiler;
}  // namespace Varn::Kiva::Engine::Common

namespace vireo::debug::LoadViewer {

// The published profiler while it records, else null.
const ::Varn::Kiva::Engine::Common::TaskProfiler* recordingProfiler();
// The set's log of the frame k frames back (k 1 to 3; the current one is being filled).
const ::Varn::Kiva::Engine::Common::ProfileBuffer& framesBack(const ::Varn::Kiva::Engine::Common::ProfileBufferSet& set,
                                                              std::int32_t k);
// The application configuration's base rate (29.97 without one).
float baseFrameRate();
// One nominal frame in microseconds: 1,000,000 / the base rate, truncated.
std::uint64_t nominalFrameMicroseconds();

// Task names compare by their text; null matches null only.
bool sameTaskName(const char* a, const char* b);
std::uint32_t taskNameHash(const char* name);

// An open-addressed index over a table of task names, so a frame's thousands of records find
// their rows in about one comparison each, without allocation. Slots is a power of two
// larger than the table.
template <std::uint32_t Slots>
class TaskNameIndex {
public:
    static_assert((Slots & (Slots - 1)) == 0);
    void clear() {
        for (std::uint16_t& s : slots_) s = 0;
    }
    // The table index of the name (nameOf gives the name at an index), or -1 with hole set to
    // the slot for insert.
    template <class NameOf>
    std::int32_t find(const char* name, NameOf nameOf, std::uint32_t& hole) const {
        for (std::uint32_t i = taskNameHash(name) & (Slots - 1);; i = (i + 1) & (Slots - 1)) {
            if (slots_[i] == 0) {
                hole = i;
                return -1;
            }
            const std::uint32_t at = slots_[i] - 1u;
            if (sameTaskName(nameOf(at), name)) return std::int32_t(at);
        }
    }
    void insert(std::uint32_t hole, std::uint32_t index) { slots_[hole] = std::uint16_t(index + 1); }

private:
    std::uint16_t slots_[Slots] = {};
};

class CostBar : public Pane {
public:
    // The segments of one bar, in microseconds from the window's start.
    class Band : public ::Varn::Kiva::Engine::Memory::Object {
    public:
        static constexpr std::uint32_t kMaxSegments = 256;
        struct Segment {
            std::uint64_t begin, end;
        };
        // Ignored once the band is full.
        void addSegment(std::uint64_t begin, std::uint64_t end, std::uint32_t color);
        void setOverflowMarker(bool on) { overflowMarker_ = on ? 1 : 0; }
        void setRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
        // The segments scaled so one nominal frame fills the bar, the square red when a
        // segment ran past it; then the band is empty.
        void draw();
        std::uint32_t count() const { return count_; }
        const Segment& segment(std::uint32_t i) const { return segments_[i]; }

    private:
        std::uint32_t count_ = 0;
        Segment segments_[kMaxSegments] = {};
        std::uint32_t colors_[kMaxSegments] = {};
        std::uint32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
        std::uint32_t overflowMarker_ = 0;
    };

    struct Row {
        enum Kind : std::int32_t { kCpu = -2, kGpu = 0, kInformation = 1 };

        class Base : public ::Varn::Kiva::Engine::Memory::Object {
        public:
            Base(CostBar& owner, std::int32_t kind, std::uint32_t index) : owner_(owner), kind_(kind), index_(index) {}
            ~Base() override = default;
            Base(const Base&) = delete;
            Base& operator=(const Base&) = delete;
            virtual void formatText() = 0;
            virtual void collect() {}
            virtual void printText();
            virtual void drawBand() { band_.draw(); }
            // The row at (x, y); its band 72 pixels right of the label, 12 high.
            void setRect(std::uint32_t x, std::uint32_t y, std::uint32_t width);

            std::int32_t kind() const { return kind_; }
            std::uint32_t index() const { return index_; }
            const char* text() const { return text_; }
            std::uint32_t shownTotal() const { return shownTotal_; }
            const Band& band() const { return band_; }

        protected:
            // Sums the set's entries of the last complete frame into the band; the label
            // shows the previous update's sum.
            void collectFrom(const ::Varn::Kiva::Engine::Common::ProfileBufferSet* set);
            CostBar& owner_;
            std::int32_t kind_;
            std::uint32_t index_;
            char text_[64] = {};
            Band band_;
            std::uint32_t shownTotal_ = 0;
            std::uint32_t accumulating_ = 0;
            std::uint32_t x_ = 0, y_ = 0, width_ = 0;
        };
        class CPU;
        class GPU;
        class Information;
    };

    // A bar for every task thread, the GPU's and the rate line.
    static constexpr std::uint32_t kMaxRows = ::Varn::Kiva::Engine::Common::kMaxTaskThreads + 2;

    CostBar();
    ~CostBar() override;
    void update() override;
    void drawFrame() override;
    void draw() override;

    // The row class of the kind from the debug space; null when the memory is not there.
    Row::Base* createRow(std::int32_t kind, std::uint32_t index);
    void deleteRows();
    // One nominal frame over the band's width, whole microseconds.
    std::uint64_t microsecondsPerPixel() const;

    std::uint32_t rowCount() const { return rowCount_; }
    Row::Base* row(std::uint32_t i) const { return i < rowCount_ ? rows_[i] : nullptr; }
    std::uint64_t windowStart() const { return windowStart_; }
    std::uint64_t windowEnd() const { return windowEnd_; }
    std::uint32_t frameCounter() const { return frameCounter_; }

private:
    void placeRows();
    Row::Base* rows_[kMaxRows] = {};
    std::uint32_t rowCount_ = 0;
    std::uint64_t windowStart_ = 0, windowEnd_ = 0;
    std::uint32_t frameCounter_ = 0;
};

class CostList : public Pane {
public:
    static constexpr std::uint32_t kMaxNames = 1024;
    static constexpr std::uint32_t kMaxRows = 132;
    static constexpr std::uint32_t kRowsPerColumn = 44;

    class Row : public ::Varn::Kiva::Engine::Memory::Object {
    public:
        char text[64] = {};
        std::uint32_t color = 0;
        std::uint32_t x = 0, y = 0;
    };

    CostList();
    ~CostList() override;
    void update() override;
    void drawFrame() override;
    void draw() override;

    std::uint32_t rowCount() const { return rowCount_; }
    std::uint32_t nameCount() const { return nameCount_; }
    const Row* row(std::uint32_t i) const { return i < rowCount_ ? rows_[i] : nullptr; }
    const char* name(std::uint32_t i) const { return i < nameCount_ ? names_[i] : nullptr; }
    std::uint32_t cpu(std::uint32_t i) const { return i < nameCount_ ? cpu_[i] : 0; }
    std::int32_t gpu(std::uint32_t i) const { return i < nameCount_ ? gpu_[i] : -1; }

private:
    std::uint32_t find(const char* name);
    void deleteRows();
    Row* rows_[kMaxRows] = {};
    std::uint32_t rowCount_ = 0;
    std::uint32_t nameCount_ = 0;
    Row* header_ = nullptr;
    std::uint32_t cpu_[kMaxNames] = {};
    std::int32_t gpu_[kMaxNames] = {};
    const char* names_[kMaxNames] = {};
    TaskNameIndex<2048> index_;
};

}  // namespace vireo::debug::LoadViewer
