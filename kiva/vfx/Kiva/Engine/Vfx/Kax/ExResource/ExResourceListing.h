// Debug listings of the runtime resources: the resource statistics page (totals, the two
// pools, one line per type) drawn line by line through a sink at a cursor, 16 pixels apart,
// and the pager that splits a listing into pages of 16 lines. Lines are formatted into a
// 4,096-byte buffer.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Unit {
class UnitNode;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Control {
class ControlNode;
}

namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
class GroupEffect;
}

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

class ExResourceManager;

// Where the next line goes; Reset returns to the start.
struct DebugCursor {
    float startX = 0, startY = 0, x = 0, y = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    float colour[2] = {1.0f, 1.0f};
    void Reset() { x = startX, y = startY; }
};

// Receives one formatted line at (x, y).
using DebugLineSink = void (*)(void* context, float x, float y, const char* text);

inline constexpr float kDebugLineHeight = 16.0f;

// Draws the statistics page of manager; returns the y after the last line.
float DrawResourceStatistics(const ExResourceManager& manager, DebugCursor& cursor, DebugLineSink sink, void* context);

// The memory page: a heading, the totals and one line per category that has allocations,
// from the process-wide memory map (only the heading and zero totals without one).
float DrawMemoryInfo(DebugCursor& cursor, DebugLineSink sink, void* context);

// The four lines of an effect: its address, leaf id (-1: leaves carry no id yet), memory
// size and data name; its data and resource; its state; its elapsed time in 1/60 s. The
// start delay reads through the effects world's clock factor, which comes with the bridge
// world: "wait" reads 0 until then.
float DrawEffect(const BaseUpdatableEffect& effect, DebugCursor& cursor, DebugLineSink sink, void* context);
// "GroupEffect(x...), count(n)", then each child's lines 16 pixels further right.
float DrawGroupEffect(const GroupEffect& group, DebugCursor& cursor, DebugLineSink sink, void* context);
// The effect object and the unit data blocks of its unit tree, in bytes.
std::uint32_t GetEffectMemorySize(const BaseUpdatableEffect& effect);

// The three lines of a unit and of a control node. A unit's process is "Exception" while in
// its effect's list of new and ended units, "Calc" while in the calc list, else "All". The
// per-phase timings belong to the debug state manager: until it exists they read 0; a
// control shows no static work and no control instance (0) yet.
float DrawUnitNode(const Unit::UnitNode& unit, DebugCursor& cursor, DebugLineSink sink, void* context);
float DrawControlNode(const Control::ControlNode& node, DebugCursor& cursor, DebugLineSink sink, void* context);

// Pages over a listing of lineCount lines, 16 lines a page.
class DebugPager {
public:
    static constexpr std::uint32_t kLinesPerPage = 16;
    void SetLineCount(std::uint32_t count);
    void NextPage() { page_ = (page_ + 1) % pageCount_; }
    void PreviousPage() { page_ = (page_ + pageCount_ - 1) % pageCount_; }
    // A new restraint recounts the pages (the caller gives the new line count) and clamps.
    void SetRestraint(std::uint8_t restraint, std::uint32_t lineCount);
    // "page(%03d/%03d), restraint(%d)" (pages counted from 1) into buffer.
    void FormatHeading(char* buffer, std::uint32_t size) const;
    std::uint32_t GetPage() const { return page_; }
    std::uint32_t GetPageCount() const { return pageCount_; }
    std::uint8_t GetRestraint() const { return restraint_; }

private:
    std::uint32_t page_ = 0;
    std::uint32_t pageCount_ = 1;
    std::uint32_t lineCount_ = 0;
    std::uint8_t restraint_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
