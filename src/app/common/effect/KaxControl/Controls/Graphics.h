// The line buffer: a pool of short two-point lines with a colour and a time, built in memory
// its user provides (CalcBufferSize bytes). The game's line effects hand one to their effect
// to draw; the lines are addressed by 16-bit handles (-1 none).
#pragma once
#include "Common/ItemPool.h"

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// One line; 64 bytes, no pointers.
struct GraphicsLine {
    float colour[4];
    float point0[4];
    float point1[4];
    std::int32_t time;
    std::uint16_t pointCount;  // 0 to 2
    std::uint8_t reserved;
    std::uint8_t flags;
    std::uint8_t spare[8];
};
static_assert(sizeof(GraphicsLine) == 64, "a line entry is 64 bytes");

// The buffer's configuration word: the low half is the largest line count.
struct GraphicsConfig {
    std::uint16_t maxLines = 128;
    std::uint16_t second = 256;
    static GraphicsConfig fromWord(std::uint32_t word) {
        return GraphicsConfig{static_cast<std::uint16_t>(word & 0xFFFF), static_cast<std::uint16_t>(word >> 16)};
    }
};

// How a caller's lines grow and fade.
struct GraphicsLineTiming {
    std::uint8_t growthMode = 0;  // 0 by time, 1 by length
    float growthValue = 0.0f;     // mode 0: ticks; mode 1: units a frame of 5,000 ticks
    std::int32_t growthDelay = 0; // ticks before growth starts
    std::int32_t fadeTime = 0;    // ticks a fading line lasts
};

class Graphics {
public:
    static constexpr std::int32_t kTicksPerFrame = 5000;
    static constexpr std::uint8_t kInUse = 0x1;
    static constexpr std::uint8_t kGrowing = 0x2;
    static constexpr std::uint8_t kGrown = 0x4;
    static constexpr std::uint8_t kFading = 0x8;
    // Bytes a buffer of that many lines needs; 0 for none.
    static std::size_t CalcBufferSize(std::uint16_t maxLines);
    // Builds the buffer in memory of CalcBufferSize bytes; null (reported) without memory.
    static Graphics* Initialize(const GraphicsConfig& config, void* memory);
    // A new white line with no points: its handle, or -1 and false when the buffer is full.
    bool CreateLine(std::int32_t* handle);
    void DeleteLine(std::int32_t handle);
    void DeleteAllLines();
    // Registers the next of the line's two points; false when the line is not in use or
    // already has both (reported).
    bool AddLinePoint(std::int32_t handle, const float point[4]);
    // Null for handles not in use.
    GraphicsLine* Line(std::int32_t handle);
    // The lines in use, newest first; -1 at the end.
    std::int32_t FirstLine() const { return pool_->firstUsed(); }
    std::int32_t NextLine(std::int32_t handle) const { return pool_->nextUsed(handle); }
    std::int32_t LineCount() const { return pool_->usedCount(); }
    static float LineLength(const GraphicsLine& line);
    // Advances one line by step ticks: a growing line becomes fully grown once its growth,
    // counted from the end of the delay, covers the growth time or its length; a fading line
    // is deleted once its time reaches the fade time. Invalid handles are printed and ignored.
    // A walk that updates takes NextLine before UpdateLine, since the line may be deleted.
    void UpdateLine(std::int32_t handle, const GraphicsLineTiming& timing, std::int32_t step);
    const GraphicsConfig& Config() const { return config_; }

private:
    ItemPool* pool_;
    GraphicsConfig config_;
    std::uint32_t reserved_;
};

}  // namespace vireo::effect::KaxControl::Controls
