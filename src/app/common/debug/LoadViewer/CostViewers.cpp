/*
 * Turns the task profiler's logs of ended frames into two pages, a bar chart over time and a table
 * of times by task name. In the viewer pass, update gathers records and builds texts, drawFrame
 * paints the panel and coloured parts, and draw prints the text. The bar page fixes a time window
 * from the main thread's log first, and its rows then clip their own records to it. Rows are kept
 * between updates and remade when their number changes; a row that could not be allocated stays
 * null and is skipped.
 */
#include <app/common/debug/LoadViewer/CostViewers.h>

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/DrawManager.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <Kiva/Engine/Common/TaskProfiler.h>
#include <Kiva/Engine/Fw/ApplicationConfiguration.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Common = ::Varn::Kiva::Engine::Common;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace vireo::debug::LoadViewer {
namespace {

void* gCostBar = nullptr;
void* gCostList = nullptr;

// Twelve characters of 6 pixels, the width of a "CPU%-2d%7u" label: 3 + 2 + 7.
constexpr std::uint32_t kLabelWidth = 72;
constexpr std::uint32_t kRed = 0xFF2020FFu;    // (255, 32, 32)
constexpr std::uint32_t kGreen = 0xFF20FF20u;  // (32, 255, 32)

// At most 31 characters of a name ("" for none).
struct ShortName {
    char chars[32] = {};
    explicit ShortName(const char* name) {
        if (name != nullptr) std::snprintf(chars, sizeof chars, "%s", name);
    }
};

}  // namespace

bool sameTaskName(const char* a, const char* b) {
    if (a == b) return true;  // most records of a name share the task's own text
    if (a == nullptr || b == nullptr) return false;
    return std::strcmp(a, b) == 0;
}

// 32-bit FNV-1a. Null hashes like the empty name, which is harmless because sameTaskName still
// tells the two apart after they meet in a slot.
std::uint32_t taskNameHash(const char* name) {
    std::uint32_t h = 2166136261u;
    if (name == nullptr) return h;
    for (const char* p = name; *p != '\0'; ++p) h = (h ^ std::uint8_t(*p)) * 16777619u;
    return h;
}

const Common::TaskProfiler* recordingProfiler() {
    const Common::TaskProfiler* profiler = Common::GetTaskProfiler();
    return profiler != nullptr && profiler->IsEnabled() ? profiler : nullptr;
}

// The mask wraps the index round the ring and needs a power-of-two buffer count. With 4 buffers,
// current 1 and k 2, -1 & 3 selects buffer 3.
const Common::ProfileBuffer& framesBack(const Common::ProfileBufferSet& set, std::int32_t k) {
    return set.buffers[(set.current - k) & (Common::ProfileBufferSet::kBufferCount - 1)];
}

float baseFrameRate() {
    namespace Fw = ::Varn::Kiva::Engine::Fw::Framework;
    if (const Fw::ApplicationConfiguration* configuration = Fw::GetApplicationConfiguration())
        return configuration->GetBaseFrameRate();
    return 29.97f;
}

std::uint64_t nominalFrameMicroseconds() {
    const float rate = baseFrameRate();
    // Written as a negated comparison so that a NaN rate also gives 0, which Band::draw takes as
    // having no scale and draws no segments. A rate of 29.97 gives 33366.
    if (!(rate > 0.0f)) return 0;
    const double us = 1000000.0 / double(rate);
    // Converting a double beyond the 64-bit range is undefined, so a tiny rate counts as no rate.
    return us >= 1.8e19 ? 0 : std::uint64_t(us);
}

// ---- CostBar::Band ----

void CostBar::Band::addSegment(std::uint64_t begin, std::uint64_t end, std::uint32_t color) {
    if (count_ >= kMaxSegments) return;
    segments_[count_] = {begin, end};
    colors_[count_] = color;
    ++count_;
}

void CostBar::Band::setRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

void CostBar::Band::draw() {
    DrawManager* batch = DrawManager::get();
    // The width must exceed the height because the difference is unsigned and would wrap. The part
    // taken off the bar's length leaves room for the marker square at its right end.
    if (batch != nullptr && count_ != 0 && width_ != 0 && width_ > height_) {
        const std::uint64_t barLength = width_ - height_;
        const std::uint64_t frameUs = nominalFrameMicroseconds();
        const auto x = std::int32_t(x_), y = std::int32_t(y_);
        const auto segmentHeight = std::int32_t(height_) - 4;
        bool overflow = false;
        if (frameUs != 0) {
            for (std::uint32_t i = 0; i < count_; ++i) {
                // A band 558 wide and 12 high has a bar of 546 pixels; with a 33366 microsecond
                // frame, a segment ending at 16683 ends at pixel 273.
                const std::uint64_t p = segments_[i].begin * barLength / frameUs;
                const std::uint64_t q = segments_[i].end * barLength / frameUs;
                // Tested before the clamp below, which would hide that the segment ran past the
                // nominal frame.
                overflow = overflow || p > barLength || q > barLength;
                const std::uint64_t left = std::min(p, barLength), right = std::min(q, barLength);
                batch->fillRect(x + 2 + std::int32_t(left), y + 2, std::int32_t(right - left), segmentHeight,
                                colors_[i]);
            }
        }
        if (overflowMarker_ != 0)
            batch->fillRect(x + std::int32_t(barLength) + 4, y + 2, 8, 8, overflow ? kRed : kGreen);
    }
    // Emptied even when nothing could be drawn, because collecting only appends segments.
    count_ = 0;
}

// ---- the rows ----

class CostBar::Row::CPU : public CostBar::Row::Base {
public:
    CPU(CostBar& owner, std::uint32_t slot) : Base(owner, kCpu, slot) {}
    void formatText() override { std::snprintf(text_, sizeof text_, "CPU%-2d%7u", std::int32_t(index_), shownTotal_); }
    void collect() override {
        const Common::TaskProfiler* profiler = recordingProfiler();
        collectFrom(profiler != nullptr ? profiler->GetThreadSet(std::int32_t(index_)) : nullptr);
    }
};

class CostBar::Row::GPU : public CostBar::Row::Base {
public:
    explicit GPU(CostBar& owner) : Base(owner, kGpu, 0) {}
    void formatText() override { std::snprintf(text_, sizeof text_, "GPU  %7u", shownTotal_); }
    void collect() override {
        const Common::TaskProfiler* profiler = recordingProfiler();
        collectFrom(profiler != nullptr ? profiler->GetGpuSet() : nullptr);
    }
};

class CostBar::Row::Information : public CostBar::Row::Base {
public:
    explicit Information(CostBar& owner) : Base(owner, kInformation, 0) {}
    void formatText() override {
        // The difference wraps if the end lies before the start, but the comparison on the next
        // line then discards it. A window of 33366 microseconds prints as "FPS 30.0".
        const std::uint64_t window = owner_.windowEnd() - owner_.windowStart();
        const float fps = owner_.windowEnd() > owner_.windowStart() ? 1000000.0f / float(window) : 0.0f;
        std::snprintf(text_, sizeof text_, "FPS %3.1f", double(fps));
    }
};

void CostBar::Row::Base::setRect(std::uint32_t x, std::uint32_t y, std::uint32_t width) {
    x_ = x;
    y_ = y;
    width_ = width;
    band_.setRect(x + kLabelWidth, y, width > kLabelWidth ? width - kLabelWidth : 0, kLineHeight);
}

void CostBar::Row::Base::printText() {
    LoadViewer::printText(text_, std::int32_t(x_), std::int32_t(y_), colors::kLightGrey);
}

// Clips the records of one thread or of the GPU to the owner's window, so the owner must have set
// the window before this runs.
void CostBar::Row::Base::collectFrom(const Common::ProfileBufferSet* set) {
    band_.setOverflowMarker(true);
    // At least 1, since the owner returns 0 when there is no room for a band or no nominal frame,
    // and this value is a divisor below.
    const std::uint64_t perPixel = std::max<std::uint64_t>(owner_.microsecondsPerPixel(), 1);
    const std::uint64_t windowStart = owner_.windowStart(), windowEnd = owner_.windowEnd();
    std::uint32_t sum = 0;
    if (set != nullptr && recordingProfiler() != nullptr) {
        // The window is the frame two back. The logs on either side are read too, oldest first,
        // because a task that crosses a frame boundary may be logged with the neighbouring frame.
        for (std::int32_t k = 3; k >= 1; --k) {
            const Common::ProfileBuffer& log = framesBack(*set, k);
            for (std::uint32_t i = 0; i < log.count; ++i) {
                const Common::ProfileRecord& entry = log.items[i];
                // A zero start or end marks a record without a usable time; the other tests drop
                // records wholly outside the window.
                if (entry.start == 0 || entry.end == 0 || entry.start > windowEnd || entry.end < windowStart) continue;
                const std::uint64_t b = std::max(entry.start, windowStart), e = std::min(entry.end, windowEnd);
                // Records that start and end within the same pixel step get no segment, which
                // saves the band's limited slots. At 59 microseconds per pixel, 590 to 640 falls
                // in step 10 at both ends and is dropped, while 590 to 650 reaches step 11 and is
                // kept.
                if (e / perPixel != b / perPixel)
                    band_.addSegment(b - windowStart, e - windowStart, rowColor(entry.name));
                // Short records without a segment still count here. Records that overlap one
                // another each add their full time, so the sum can exceed the window.
                sum += std::uint32_t(e - b);
            }
        }
    }
    shownTotal_ = accumulating_;
    accumulating_ = sum;
}

// ---- CostBar ----

CostBar::CostBar() {
    claimInstance(gCostBar, this, "CostBar");
    // The width has to be there before the first update, which derives the pixel scale from it:
    // 634 leaves a client width of 630 and 558 for the band. The height follows once the rows are
    // known.
    setSize(634, 0);
}

CostBar::~CostBar() {
    deleteRows();
    releaseInstance(gCostBar, this, "CostBar");
}

CostBar::Row::Base* CostBar::createRow(std::int32_t kind, std::uint32_t index) {
    const Mem::AllocTag tag = Mem::MakeTag("Vireo.Debug.LoadViewer");
    switch (kind) {
        case Row::kCpu: return new (viewerSpace(), tag) Row::CPU(*this, index);
        case Row::kGpu: return new (viewerSpace(), tag) Row::GPU(*this);
        case Row::kInformation: return new (viewerSpace(), tag) Row::Information(*this);
        default: return nullptr;
    }
}

void CostBar::deleteRows() {
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        delete rows_[i];
        rows_[i] = nullptr;
    }
    rowCount_ = 0;
}

// With 558 pixels and a 33366 microsecond frame this is 59. It returns 0 when the label takes the
// whole width, which also keeps the subtraction from wrapping.
std::uint64_t CostBar::microsecondsPerPixel() const {
    const std::uint32_t client = getClientWidth();
    if (client <= kLabelWidth) return 0;
    return nominalFrameMicroseconds() / (client - kLabelWidth);
}

void CostBar::update() {
    const Common::TaskProfiler* profiler = recordingProfiler();
    if (profiler == nullptr) {
        // Leaves before the base update, so a page that has never seen a recording profiler
        // remains pending.
        deleteRows();
        frameCounter_ = 0;
        return;
    }
    Component::update();
    if (const Common::ProfileBufferSet* main = profiler->GetThreadSet(0)) {
        // The window runs from the start of the frame two back to the start of the one after it,
        // on the main thread's log. All rows share it, which lines their bars up in time.
        windowStart_ = framesBack(*main, 2).frameStart;
        windowEnd_ = framesBack(*main, 1).frameStart;
    }
    const std::uint32_t n = std::uint32_t(Common::GetTaskThreadCount()) + 2;
    // Rows are remade only when the thread count changes, since each carries the sum its label
    // shows on the next update. A count beyond the table leaves the present rows alone.
    if (n <= kMaxRows && n != rowCount_) {
        deleteRows();
        for (std::uint32_t slot = 0; slot + 2 < n; ++slot) rows_[rowCount_++] = createRow(Row::kCpu, slot);
        rows_[rowCount_++] = createRow(Row::kGpu, 0);
        rows_[rowCount_++] = createRow(Row::kInformation, 0);
    }
    // A row whose memory was refused stays null and is passed over from here on.
    for (std::uint32_t i = 0; i < rowCount_; ++i)
        if (rows_[i] != nullptr) rows_[i]->collect();
    for (std::uint32_t i = 0; i < rowCount_; ++i)
        if (rows_[i] != nullptr) rows_[i]->formatText();
    setSize(634, rowCount_ * kLineHeight + 4);
    ++frameCounter_;
}

// Called from both drawing passes, so bands and labels follow the pane's current position.
void CostBar::placeRows() {
    for (std::uint32_t i = 0; i < rowCount_; ++i)
        if (rows_[i] != nullptr) rows_[i]->setRect(getClientX(), getClientY() + kLineHeight * i, getClientWidth());
}

void CostBar::drawFrame() {
    if (recordingProfiler() == nullptr) return;
    Pane::drawFrame();
    placeRows();
    for (std::uint32_t i = 0; i < rowCount_; ++i)
        if (rows_[i] != nullptr) rows_[i]->drawBand();
}

void CostBar::draw() {
    if (recordingProfiler() == nullptr) return;
    placeRows();
    for (std::uint32_t i = 0; i < rowCount_; ++i)
        if (rows_[i] != nullptr) rows_[i]->printText();
}

// ---- CostList ----

CostList::CostList() { claimInstance(gCostList, this, "CostList"); }

CostList::~CostList() {
    deleteRows();
    delete header_;
    releaseInstance(gCostList, this, "CostList");
}

void CostList::deleteRows() {
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        delete rows_[i];
        rows_[i] = nullptr;
    }
    rowCount_ = 0;
}

// Gives the name's table index, adding the name on first sight, so the table keeps the order of
// first appearance. Returns kMaxNames when there is no room; callers must test for it before
// indexing.
std::uint32_t CostList::find(const char* name) {
    std::uint32_t hole = 0;
    const std::int32_t at = index_.find(name, [this](std::uint32_t i) { return names_[i]; }, hole);
    if (at >= 0) return std::uint32_t(at);
    // A full table takes no more names; their times go unlisted.
    if (nameCount_ >= kMaxNames) return kMaxNames;
    // At most 1024 of the 2048 slots are ever taken, so a probe in the index always reaches an
    // empty slot and ends.
    index_.insert(hole, nameCount_);
    // Only the pointer is kept, so the text must outlive its use here, up to the next update.
    names_[nameCount_] = name;
    cpu_[nameCount_] = 0;
    // -1 stands for no GPU time and is listed as dashes, unlike a measured 0.
    gpu_[nameCount_] = -1;
    return nameCount_++;
}

void CostList::update() {
    Component::update();
    // The table is rebuilt from nothing each update. Without a recording profiler it stays empty,
    // and the rows are deleted below.
    nameCount_ = 0;
    index_.clear();
    if (const Common::TaskProfiler* profiler = recordingProfiler()) {
        if (const Common::ProfileBufferSet* main = profiler->GetThreadSet(0)) {
            const Common::ProfileBuffer& log = framesBack(*main, 2);
            for (std::uint32_t i = 0; i < log.count; ++i) {
                const Common::ProfileRecord& entry = log.items[i];
                const std::uint32_t at = find(entry.name);
                // CPU times of a name add up, whereas the GPU loop below keeps the last record's
                // time: records of 300 and 200 list as 500 here and as 200 there.
                if (at < kMaxNames && entry.start != 0 && entry.end != 0) cpu_[at] += std::uint32_t(entry.end - entry.start);
            }
        }
        if (const Common::ProfileBufferSet* gpu = profiler->GetGpuSet()) {
            const Common::ProfileBuffer& log = framesBack(*gpu, 2);
            for (std::uint32_t i = 0; i < log.count; ++i) {
                const Common::ProfileRecord& entry = log.items[i];
                const std::uint32_t at = find(entry.name);
                if (at < kMaxNames && entry.start != 0 && entry.end != 0) gpu_[at] = std::int32_t(entry.end - entry.start);
            }
        }
    }
    if (header_ == nullptr) {
        header_ = new (viewerSpace(), Mem::MakeTag("Vireo.Debug.LoadViewer")) Row();
        if (header_ != nullptr)
            std::snprintf(header_->text, sizeof header_->text, "%s", "  Task                                  CPU      GPU");
    }
    // Compared with the rows it can show: more names than rows would remake them every frame.
    const std::uint32_t wanted = std::min(nameCount_, kMaxRows);
    if (rowCount_ != wanted) {
        deleteRows();
        for (std::uint32_t i = 0; i < wanted; ++i) rows_[i] = new (viewerSpace(), Mem::MakeTag("Vireo.Debug.LoadViewer")) Row();
        rowCount_ = wanted;
    }
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        Row* row = rows_[i];
        if (row == nullptr) continue;
        // Room for the ten digits of the largest 32-bit value and the terminator.
        char cpu[11], gpu[11];
        std::snprintf(cpu, sizeof cpu, "%8u", cpu_[i]);
        if (gpu_[i] == -1)
            std::snprintf(gpu, sizeof gpu, "%s", "    ----");
        else
            std::snprintf(gpu, sizeof gpu, "%8u", std::uint32_t(gpu_[i]));
        // The name is cut to 31 characters so the columns stay aligned. Even with two ten-digit
        // times the line has 56 characters and fits the row's 64.
        std::snprintf(row->text, sizeof row->text, "  %-32s %8s %8s", ShortName(names_[i]).chars, cpu, gpu);
        row->color = rowColor(names_[i]);
    }
    // Fifty rows need a second column: 318 + 316 = 634 wide, and 44 * 12 + 16 = 544 high.
    setSize((rowCount_ / kRowsPerColumn) * 318 + 316, std::min(rowCount_, kRowsPerColumn) * kLineHeight + 16);
}

void CostList::drawFrame() {
    Pane::drawFrame();
    DrawManager* batch = DrawManager::get();
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        Row* row = rows_[i];
        if (row == nullptr) continue;
        row->x = getX() + 2 + (i / kRowsPerColumn) * 318;
        row->y = getY() + 14 + (i % kRowsPerColumn) * kLineHeight;
        // The 5-pixel colour mark sits under the two spaces that open the row's text, which are 12
        // pixels wide.
        if (batch != nullptr) batch->fillRect(std::int32_t(row->x), std::int32_t(row->y), 5, 11, row->color);
    }
}

// The header takes the line above the rows, which start 12 pixels further down.
void CostList::draw() {
    if (header_ != nullptr)
        printText(header_->text, std::int32_t(getX()) + 2, std::int32_t(getY()) + 2, colors::kLightGrey);
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        const Row* row = rows_[i];
        if (row != nullptr) printText(row->text, std::int32_t(row->x), std::int32_t(row->y), colors::kLightGrey);
    }
}

}  // namespace vireo::debug::LoadViewer
