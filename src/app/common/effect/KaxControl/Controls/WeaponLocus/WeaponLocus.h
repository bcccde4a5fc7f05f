// The weapon trail's samples: up to eight points along the weapon sampled into a ring of at
// most 128 (plus the live head), by time with a lifetime or each time the tip has moved one
// distance step; samples age, fade and retire, follow world shifts, and carry a colour
// gradient along the weapon. The ribbon through them is the locus shape's to draw.
#pragma once
#include "../BufferWriter.h"
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::WeaponLocus {

inline constexpr std::int32_t kMaxPoints = 8;
inline constexpr std::int32_t kMaxSamples = 128;
inline constexpr std::uint32_t kWeaponPointSize = 80;
inline constexpr std::uint8_t kModeDistance = 0;
inline constexpr std::uint8_t kModeTime = 1;

struct WeaponPoint {
    float offset[3];
    float split;
    Vector start, end, middle;
    std::uint8_t flags;  // bit 0 three-colour gradient
};
// False when count points do not fit size bytes.
bool readWeaponPoints(const std::uint8_t* bytes, std::uint32_t size, std::int32_t count, WeaponPoint* out);

// The gradient colour of a point at x in [0, 1] along the trail.
Vector gradient(const WeaponPoint& point, float x);

struct TrailSettings {
    std::uint8_t mode = kModeTime;
    std::int32_t points = 0;
    std::int32_t samples = 0;
    float trailLength = 0.0f;
    std::int16_t interval = 0;  // frames, 0 every frame
    float lifetime = 0.0f;      // frames, time mode
    float fadeRate = 0.0f;      // per frame, 0 no fading
    float stamp = 0.0f;         // a new sample's stamp
};
// Eight points and 128 samples at most (and at least one of each); false otherwise.
bool acceptsSettings(const TrailSettings& settings);

struct TrailSample {
    Vector direction;
    float length;  // cumulative, recomputed when drawing
    float age;
    float stamp;
    std::uint16_t index;
    std::uint8_t live;
};

// The ring over one block sized at construction.
class TrailRing {
public:
    static std::size_t bytesFor(std::int32_t points, std::int32_t samples);
    // block: bytesFor bytes, 16-aligned. False when the settings are refused.
    bool init(void* block, const TrailSettings& settings, const WeaponPoint* points);

    // One frame of ticks with the weapon's world matrix.
    void step(const Matrix44& weapon, std::int32_t ticks);
    // The world moved: every live sample's positions through the matrix.
    void shift(const Matrix44& moved);
    bool bounds(ControlBounds& out) const;
    // The draw-time walk from the head over the live samples: each position pulled toward
    // the newer sample's by its age and pushed along its direction by its stamp, the running
    // length of the last point stored in each sample; normalised (per slot) gets 0 at the
    // head to 1 at the far end. Answers the samples walked.
    std::int32_t measure(float* normalised);
    // A sample's position for a point as drawn (newer: the slot walked before it, -1 none).
    Vector drawPosition(std::int32_t slot, std::int32_t point, std::int32_t newer) const;

    std::int32_t live() const { return live_; }
    std::int32_t head() const { return head_; }
    std::int32_t slots() const { return settings_.samples + 1; }
    const TrailSample& sample(std::int32_t slot) const { return samples_[slot]; }
    const Vector& position(std::int32_t slot, std::int32_t point) const {
        return positions_[slot * settings_.points + point];
    }
    // Normalised position of each weapon point along the weapon (0 for the first).
    float alongWeapon(std::int32_t point) const { return along_[point]; }

private:
    void sampleAt(std::int32_t slot, const Matrix44& weapon);
    void advance();
    std::int32_t oldestLive() const;

    TrailSettings settings_;
    const WeaponPoint* points_ = nullptr;
    TrailSample* samples_ = nullptr;
    Vector* positions_ = nullptr;
    float* along_ = nullptr;
    std::int32_t head_ = 0;
    std::int32_t previousHead_ = -1;
    std::int32_t live_ = 0;
    float countdown_ = 0.0f;
    float distanceStep_ = 0.0f;
    std::int32_t trailAge_ = 0;
    bool expired_ = false;
    Vector anchorTip_{0, 0, 0, 1};
};

}  // namespace vireo::effect::KaxControl::Controls::WeaponLocus

namespace vireo::effect::KaxControl::Controls::Resource {
class LocusShape;
}

namespace vireo::effect::KaxControl::Controls::WeaponLocus {

// Where the parameter block keeps what the trail reads.
inline constexpr std::uint16_t kParameterSize = 190;
inline constexpr std::uint32_t kFlagsAt = 68;  // bit 3: Hermite smoothing
inline constexpr std::uint32_t kModeAt = 83;
inline constexpr std::uint32_t kPointTableAt = 84;  // image offset of the weapon points
inline constexpr std::uint32_t kPointCountAt = 88;
inline constexpr std::uint32_t kTrailLengthAt = 92;
inline constexpr std::uint32_t kStampAt = 96;  // image offset of a float
inline constexpr std::uint32_t kIntervalAt = 122;
inline constexpr std::uint32_t kLifetimeAt = 124;
inline constexpr std::uint32_t kMaterialAt = 136;
inline constexpr std::uint32_t kTextureUAt = 173;
inline constexpr std::uint32_t kSampleCountAt = 176;
inline constexpr std::uint32_t kFadeRateAt = 180;
// A 16-bit count: the block ends two bytes after it.
inline constexpr std::uint32_t kSubdivisionsAt = 188;
inline constexpr std::uint8_t kSmoothFlag = 1u << 3;

// The trail block: the shape, the ring, the weapon points, per-slot trail positions, the
// ring's storage and, when smoothing, the curve's scratch.
struct TrailBlock;

struct alignas(16) WeaponLocusWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    ControlBounds bound;
    TrailBlock* trail;
    Resource::LocusShape* shape;
    const void* values[1];
    const void* links[3];  // the unit colour, the weapon's world matrix, a third
};

// What one frame's draw writes: vertices and strip triangles (0 when nothing is drawn).
struct TrailDrawCounts {
    std::int32_t vertices = 0;
    std::int32_t primitives = 0;
};
// The vertices of the live samples (newest first, each weapon point from the last) through the
// writer; the counts the shape then draws.
TrailDrawCounts writeTrailVertices(WeaponLocusWork& work, VertexBufferWriter& writer);

bool constructSlot(void* work);
void destructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
void drawSlot(void* work, void* argument);
void eventSlot(void* work, const void* record);
bool boundsSlot(void* work, void* report);
bool drawConstructSlot(void* work);
void drawDestructSlot(void* work);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::WeaponLocus
