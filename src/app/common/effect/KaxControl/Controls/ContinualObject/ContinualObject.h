// The tail of models that follows a moving point: a fixed number of tail objects, each showing
// one of up to eight models chosen at random by weight, laid along the smoothed history of the
// point at spacings drawn at construction, their size, colour and rotation varying along the
// tail through key tables and per object through seeds. Here: the block the control takes, the
// tail objects, the key segments, the walk that places the objects on the path, the path's
// curve and the draw order. The history sampling and smoothing are the continual trails'.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ContinualObject {

inline constexpr std::int32_t kMaxModels = 8;
inline constexpr float kSpinLimit = 10000000.0f;

// The counts the block is sized from (data values: no limit of their own but the models').
struct TailCounts {
    std::int32_t modelCount = 0;
    std::int32_t historyLength = 0;
    std::int32_t scaleKeyCount = 0;
    std::int32_t rotationKeyCount = 0;
    std::int32_t colourKeyCount = 0;
    std::int32_t objectCount = 0;
    std::uint8_t shapeMode = 0;  // 0: 16 bytes of velocity per history point
    std::uint8_t extraMode = 0;  // 2: a deferred draw record per object
    std::uint64_t shapeBytesPerPoint = 0;  // the shape service's, for other shape modes
};

// Offsets of the parts in the one block, in order, and its size: 64-bit sums, so that large
// counts cannot wrap into a block smaller than what is written into it.
struct TailBlockLayout {
    std::uint64_t modelTable, history, shape, scaleSegments, rotationSegments, colourSegments, objects, deferred;
    std::uint64_t total;
};
TailBlockLayout tailBlockLayout(const TailCounts& counts);

// Allocates the block through allocate (null: none given); a block it cannot give, or one
// larger than the address space, reports "null ptr" (level 2) and answers null.
using BlockAllocator = void* (*)(std::uint64_t size, void* user);
void* allocateTailBlock(const TailCounts& counts, BlockAllocator allocate, void* user, const void* work,
                        TailBlockLayout* layout);

// The model-count check: more than 8 reports and fails.
bool checkModelCount(std::int32_t modelCount, const void* work);

// One model entry as the objects read it.
struct ModelEntry {
    float weight = 0;
    float startFrameBase = 0;
    float startFrameRange = 0;
    std::uint8_t flags = 0;  // bit 3: one seed for the three model-scale axes
    std::uint8_t yFlipKind = 0;
    std::uint8_t xFlipKind = 0;
};

struct TailObject {
    Vector scale;
    Vector rotation;  // own rotation
    std::int8_t scaleSeeds[3];
    std::int8_t modelScaleSeeds[3];
    std::int8_t rotationSeeds[3];
    std::int8_t entryRotationSeeds[3];
    std::int32_t age;
    float spacing;
    float pathSize;
    std::uint8_t model;
    std::int8_t yFlip;
    std::int8_t xFlip;
    std::uint8_t state;
};

struct TailSettings {
    float spacingBase = 0;
    float spacingRange = 0;
    std::uint8_t spacingMode = 0;  // 0 random; 1 groups of modelCount at 0, then one random
    std::uint8_t tailFlags = 0;    // bit 0 path size by scale; bit 1 one seed for the scale axes
};

// The weights divided by their sum (all 0 stay 0).
void normaliseWeights(const ModelEntry* entries, std::int32_t count, float* out);
// x minus the weights in order, the first model at which it reaches 0; all weights 0: model 0.
std::uint8_t chooseModel(const float* weights, std::int32_t count, float x);
// The objects in order; answers spacingTotal, the spacings of objects 1 to n - 1.
float buildObjects(TailObject* objects, std::int32_t count, const ModelEntry* entries, const float* weights,
                   std::int32_t modelCount, const TailSettings& settings, EffectRandom& random);

// A key table as segments: the value (twice), the next value minus it, the key's position and
// the distance to the next; a closing segment repeats the last key at position 1. count + 1
// segments are written (one, at position 1, for no keys).
struct KeySegment {
    Vector value;
    Vector value2;
    Vector delta;
    float position;
    float length;
    float pad[2];
};
static_assert(sizeof(KeySegment) == 64, "a segment is 64 bytes");
void buildSegments(const Vector* keys, std::int32_t count, KeySegment* out, const float rowScale[3]);
// The curve's value at a fraction of the tail.
Vector curveAt(const KeySegment* segments, std::int32_t count, float fraction);

// The own rotation after one step: spun by speed x step, back to 0 once its length passed the
// limit.
Vector spin(const Vector& rotation, const Vector& speed, std::int32_t step);

// The length an object takes on the path.
float pathSize(const TailObject& object, std::uint8_t tailFlags);

// The path's point at t on a segment from a through control point b to c.
Vector curvePoint(const Vector& a, const Vector& b, const Vector& c, float segmentLength, float distance);

// How many objects fit on a path of these segment lengths (history - 1 of them) walking from
// the head: each object takes its spacing. A history of one point places none.
std::int32_t placeObjects(const TailObject* objects, std::int32_t count, const float* segmentLengths,
                          std::int32_t historyCount);

// The drawn scale: the object's scale x (entry base + entry range x model-scale seeds / 127)
// per axis. An object of zero scale on all three axes is not drawn.
Vector objectScale(const TailObject& object, const float entryBase[3], const float entryRange[3]);
bool drawsScale(const Vector& scale);

// scale x rotation x orientation x translation to the position (row-vector order), with the
// flip scale (x sign, y sign, 1) first when either sign is -1.
Matrix44 objectMatrix(const Vector& scale, const Matrix44& rotation, const Matrix44& orientation,
                      const Vector& position, std::int8_t xFlip, std::int8_t yFlip);

// The order the objects are drawn in: from the head, or under extra mode 2 the last first.
void drawOrder(std::int32_t placed, std::uint8_t extraMode, std::int32_t* out);

}  // namespace vireo::effect::KaxControl::Controls::ContinualObject
