// The cost of one section of the frame (characters, background, environment, effects, menus,
// the application, sound, the framework, or all) against its CPU and GPU budgets, with the
// draw groups outside the section suspended while the page is open (SectionList), and the
// program's threads (ThreadList). Main thread, in the viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <app/common/debug/LoadViewer/CostViewers.h>
#include <app/common/debug_terminal/Shell.h>

#include <vector>

namespace vireo::debug::LoadViewer {

// The task names and their CPU and GPU times of one frame: the main thread's and the GPU's
// logs 2 frames back.
class CostInformer {
public:
    static constexpr std::uint32_t kMaxEntries = 132;
    struct Entry {
        const char* name;
        std::uint32_t cpu, gpu;
    };
    // Nothing while the profiler is not recording; names past the table go unrecorded.
    void gather();
    // The first entry of the name, or null.
    const Entry* find(const char* name) const;
    std::uint32_t count() const { return count_; }
    const Entry& entry(std::uint32_t i) const { return entries_[i]; }

private:
    Entry* findOrAppend(const char* name);
    Entry entries_[kMaxEntries] = {};
    std::uint32_t count_ = 0;
    TaskNameIndex<256> index_;
};

class SectionList : public Pane {
public:
    static constexpr std::uint32_t kSectionCount = 9;
    static constexpr std::uint32_t kModeCount = 2;
    static constexpr std::int32_t kSuspendBit = 10;
    static constexpr std::uint32_t kSamplesPerAverage = 30;

    class Measurement : public ::Varn::Kiva::Engine::Memory::Object {
    public:
        explicit Measurement(SectionList& owner) : owner_(owner) {}
        void reset();
        // One sample of the owner's section from its informer.
        void update();
        void print(std::uint32_t x, std::uint32_t y) const;
        // The frames of the two budget bars and the bars, green within budget, red past it.
        void drawBars(std::uint32_t x, std::uint32_t y, std::uint32_t clientWidth) const;

        const char* line(std::uint32_t k) const { return lines_[k]; }
        float ratioCpu() const { return ratioCpu_; }
        float ratioGpu() const { return ratioGpu_; }
        float sampleCpu() const { return sampleCpu_; }
        float sampleGpu() const { return sampleGpu_; }
        float averageCpu() const { return averageCpu_; }
        float averageGpu() const { return averageGpu_; }
        float peakCpu() const { return peakCpu_; }
        float peakGpu() const { return peakGpu_; }
        std::uint32_t sampleCount() const { return sampleCount_; }

    private:
        SectionList& owner_;
        std::uint32_t x_ = 0, y_ = 0;
        char lines_[5][256] = {};
        float ratioCpu_ = 0, ratioGpu_ = 0;
        float sampleCpu_ = 0, sampleGpu_ = 0;
        float totalCpu_ = 0, totalGpu_ = 0;
        float averageCpu_ = 0, averageGpu_ = 0;
        float peakCpu_ = 0, peakGpu_ = 0;
        std::uint32_t sampleCount_ = 0;
    };

    // Applies the whole frame's section, as the destructor does again.
    SectionList();
    ~SectionList() override;
    void update() override;
    void drawFrame() override;
    void draw() override;

    // Switches each draw group on or off for the section (bit 10 of its suspend mask).
    static void applySection(std::uint32_t section);
    // The section and mode to measure from the next update on; they are applied then and the
    // measurement starts again. False for a section or mode out of range.
    bool select(std::uint32_t section, std::uint32_t mode);

    static const char* sectionName(std::uint32_t section);
    static const char* modeName(std::uint32_t mode);
    static std::uint32_t cpuBudget(std::uint32_t section, std::uint32_t mode);
    static std::uint32_t gpuBudget(std::uint32_t section, std::uint32_t mode);
    // The section's task names, each once, and their number.
    static const char* const* sectionTasks(std::uint32_t section, std::uint32_t& count);

    std::uint32_t section() const { return section_; }
    std::uint32_t mode() const { return mode_; }
    bool restartPending() const { return restart_ != 0; }
    const CostInformer& informer() const { return informer_; }
    const Measurement& measurement() const { return measurement_; }

private:
    CostInformer informer_;
    Measurement measurement_{*this};
    std::uint32_t section_ = 0;
    std::uint32_t mode_ = 0;
    std::uint32_t restart_ = 1;
    std::uint32_t framesSinceRestart_ = 0;
};

class ThreadList : public Pane {
public:
    static constexpr std::uint32_t kMaxRows = 132;
    static constexpr std::uint32_t kRowsPerColumn = 44;

    class Row : public ::Varn::Kiva::Engine::Memory::Object {
    public:
        std::uint32_t x = 0, y = 0;
        char text[64] = {};
    };

    ThreadList();
    ~ThreadList() override;
    void update() override;
    void draw() override;

    // The status's text, "UNKNOWN" past the table.
    static const char* statusName(std::uint32_t status);

    std::uint32_t rowCount() const { return rowCount_; }
    std::uint32_t threadCount() const { return threadCount_; }

private:
    void deleteRows();
    Row* rows_[kMaxRows] = {};
    std::uint32_t rowCount_ = 0;
    std::uint32_t threadCount_ = 0;
    Row* header_ = nullptr;
};

// The shell's "viewer section <0-8> [0|1]" (the arguments after "viewer"): selects the open
// section page's section and mode, the mode kept when not given. False when the words are
// not a section command.
bool selectSection(const std::vector<terminal::ShellString>& arguments, terminal::IOutputStream& output);

}  // namespace vireo::debug::LoadViewer
