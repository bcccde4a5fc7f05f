// The path behind a thunder bolt: a jagged polyline rebuilt between the targets (optionally
// blended from one random path to the next), a head running along it at a speed with an
// optional tail, and the child units spawned at the targets and along the path.
#pragma once
#include "../Thunder/Thunder.h"
#include "ControlCommon.h"
#include "Generate.h"

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

struct ThunderSettings {
    std::uint8_t flags = 0;  // bit 3 limited length, bit 4 stop at it, bit 6 periodic rebuild, bit 7 blend
    bool speedFromDuration = false;
    float speed = 0.0f;     // length a time unit
    float duration = 0.0f;  // time units to cross the path
    std::int32_t subdivisions = 0;
    float jagDistance = 0.0f;
    float maxLengthBase = 0.0f;
    float maxLengthRange = 0.0f;
    float blendFactor = 0.0f;
    std::uint8_t rebuildInterval = 0;  // time units
    std::uint8_t spanFlags = 0;        // bit 0 on, bit 1 once per span, bit 2 only the newest span
    float spanRate = 0.0f;
    float spanDelay = 0.0f;
    const void* spanUnit = nullptr;
    float spanValueA = 0.0f;
    float spanValueB = 0.0f;
    std::uint8_t pointFlags = 0;  // bit 0 on
    float pointDensity = 0.0f;
    float pointRate = 0.0f;
    float pointDelay = 0.0f;
    const void* pointUnit = nullptr;
    float pointValueA = 0.0f;
    float pointValueB = 0.0f;

    bool limited() const { return (flags & 0x08) != 0; }
    bool stopsAtLength() const { return (flags & 0x10) != 0; }
    bool periodic() const { return (flags & 0x40) != 0; }
    bool blends() const { return (flags & 0x80) != 0; }
    bool spanSpawning() const { return (spanFlags & 1) != 0; }
    bool pointSpawning() const { return (pointFlags & 1) != 0; }
};

// One frame's input. A target whose flag byte is set is mirrored through the path point before it.
struct ThunderTiming {
    std::int32_t elapsed = 0;
    float jagDivisor = 1.0f;
    std::int32_t targetCount = 0;
    const Thunder::ThunderTarget* targets = nullptr;
};

enum ThunderPointKind : std::int32_t {
    kThunderTarget = 0,
    kThunderJag = 1,
    kThunderInterpolated = 2,
    kThunderUnbuilt = 3,
};

struct ThunderPointRecord {
    std::int32_t kind;
    std::uint8_t spawnMark;
    std::uint8_t reached;
    std::uint8_t spawned;
    std::uint8_t pad;
};

// Where a child was last placed.
struct ThunderPlacement {
    Vector position;
    Vector direction;
    Vector angles;  // degrees
    Vector scale;
};

// Length of the polyline through the targets' positions.
float thunderPathLength(const Thunder::ThunderTarget* targets, std::int32_t count);
// The work block of a path of subdivisions x (targets - 1) segments. The path holds one point
// more than it has segments: the first target, then per span its interior points and its end.
std::size_t thunderBufferSize(std::int32_t segments, std::int32_t targets, bool spanSpawning);

class ThunderPath {
public:
    // Points the arrays into a block of thunderBufferSize bytes (16-aligned). Fewer than two
    // targets or no segments leave the path empty: nothing is built, walked or drawn.
    void attachBuffer(void* block, std::int32_t segments, std::int32_t targets, bool spanSpawning);

    void reset(const ThunderSettings& settings, const ThunderTiming& timing, EffectRandom& random);
    // update, advance, then the two spawn clocks (host may be null: nothing spawns).
    void step(const ThunderSettings& settings, const Matrix44& unit, const ThunderTiming& timing, EffectRandom& random,
              GenerationHost* host, const GenerationTarget& target);
    void update(const ThunderSettings& settings, const Matrix44& unit, const ThunderTiming& timing, EffectRandom& random);
    void build(const ThunderSettings& settings, const ThunderTiming& timing, EffectRandom& random);
    void advance(const ThunderSettings& settings, const ThunderTiming& timing);
    void tickSpanSpawns(const ThunderSettings& settings, const ThunderTiming& timing, const Matrix44& unit,
                        GenerationHost* host, const GenerationTarget& target);
    void tickPointSpawns(const ThunderSettings& settings, const ThunderTiming& timing, const Matrix44& unit,
                         GenerationHost* host, const GenerationTarget& target);
    void spawnAtSpan(const ThunderSettings& settings, const ThunderTiming& timing, std::int32_t span,
                     const Matrix44& unit, GenerationHost& host, const GenerationTarget& target);
    void spawnAtPoint(const ThunderSettings& settings, std::int32_t point, const Matrix44& unit, GenerationHost& host,
                      const GenerationTarget& target);
    // Creates a unit from the template and sends it the generation record at every input of
    // slot 0; nothing without a template, a unit or inputs.
    static bool spawnUnit(GenerationHost& host, const void* unitTemplate, const Vector& position,
                          const Vector& direction, float valueA, float valueB, const GenerationTarget& target);

    void copyToNext();
    void copyToCurrent();

    bool empty() const { return segments_ <= 0; }
    std::int32_t segments() const { return segments_; }
    std::int32_t pointCount() const { return empty() ? 0 : segments_ + 1; }
    const Vector* current() const { return current_; }
    const Vector* next() const { return next_; }
    const ThunderPointRecord* records() const { return records_; }
    const std::uint8_t* spanReached() const { return spanReached_; }
    const std::uint8_t* spanPending() const { return spanPending_; }
    float totalLength() const { return total_; }
    float head() const { return head_; }
    float tail() const { return tail_; }
    float maxLength() const { return maxLength_; }
    float speed() const { return speed_; }
    const Vector& startPoint() const { return startPoint_; }
    const Vector& endPoint() const { return endPoint_; }
    std::int32_t visiblePoints() const { return visible_; }
    std::int32_t hiddenPoints() const { return hidden_; }
    std::int32_t pointsWalked() const { return walked_; }
    bool currentValid() const { return currentValid_; }
    bool nextValid() const { return nextValid_; }
    const ThunderPlacement& lastPlacement() const { return placement_; }

private:
    void markJagPoints(const ThunderSettings& settings, std::int32_t first, float stepLength);
    void fillLine(Vector* points, std::int32_t from, std::int32_t to);
    void resetSpawnMarks(const ThunderSettings& settings);
    void markSpans(const ThunderSettings& settings, std::int32_t lastSpan);
    void markPoints();
    void place(const Vector& position, const Vector& direction, const Matrix44& unit, GenerationHost& host);

    std::int32_t segments_ = 0;
    std::int32_t targets_ = 0;
    Vector* current_ = nullptr;
    Vector* next_ = nullptr;
    ThunderPointRecord* records_ = nullptr;
    std::uint8_t* spanReached_ = nullptr;
    std::uint8_t* spanPending_ = nullptr;
    float total_ = 0.0f;
    float head_ = 0.0f;
    float tail_ = 0.0f;
    Vector startPoint_{0, 0, 0, 1};
    Vector endPoint_{0, 0, 0, 1};
    std::int32_t visible_ = 0;
    std::int32_t hidden_ = 0;
    std::int32_t walked_ = 0;
    float maxLength_ = 0.0f;
    float speed_ = 0.0f;
    std::int32_t rebuildClock_ = 0;
    float spanClock_ = 0.0f;
    float pointClock_ = 0.0f;
    bool currentValid_ = false;
    bool nextValid_ = false;
    ThunderPlacement placement_{};
};

}  // namespace vireo::effect::KaxControl::Controls
