// The object draw: every particle of the many-generate driver is drawn as a small group of
// objects (models or vertex-animated models) taken from weighted groups, each object with its
// own animation, drawn in age order within each block of the particle array.
#pragma once
#include "../Common/ManyDrawObject.h"
#include "../Common/ManyGenerate.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawObject {

inline constexpr std::uint32_t kParameterSize = 27;
inline constexpr std::uint32_t kGroupRecordSize = 12;
// The first instance of a group is kept in a byte.
inline constexpr std::int32_t kMaxDescriptions = 255;

struct ObjectParameters {
    float spawnOffsetStep[3] = {0, 0, 0};
    std::int32_t maxCount = 0;
    std::uint32_t groupsOffset = 0;  // in the effect image
    std::int32_t groupCount = 0;
    std::uint8_t space = 0;     // 1 also takes the unit's scale and rotation at birth
    std::uint8_t sortMode = 0;  // 1 array order, 3 oldest first, others youngest first
};
bool readParameters(ObjectParameters& out, const std::uint8_t* block, std::uint32_t size);

struct GroupEntry {
    float weight;  // normalised
    std::uint8_t firstInstance;
    std::int32_t count;
    const std::uint8_t* descriptions;
};

struct SortItem {
    std::int32_t age;
    std::int16_t index;
    std::uint16_t spare;
};

struct ParticleObjects {
    std::int32_t age;
    std::int32_t life;
    std::uint8_t group;
    std::uint8_t spare[7];
};

struct ObjectState {
    ControlBounds bounds;
    LinkArray* particles;
    void* block;  // instances, group table, sort buffer, per-block item counts
    ObjectInstance* instances;
    GroupEntry* groups;
    SortItem* sortItems;
    std::int32_t* sortCounts;
    std::int32_t groupCount;
    std::int32_t instanceCount;
    std::int32_t largestGroup;
    float offsets[3];
    std::uint16_t motionSize;
    std::uint8_t space;
};

// The particle's data after its header and motion data: with space 1 its scale and
// orientation first.
ParticleObjects& particleObjects(void* element, const ObjectState& state);
ObjectAnimationState* animationStates(void* element, const ObjectState& state);
Vector* particleScale(void* element, const ObjectState& state);
Varn::Kiva::Engine::Math::Quaternion* particleOrientation(void* element, const ObjectState& state);

// Fails with "resource error!" for groups or descriptions outside the image, more than 255
// descriptions in all, a description the check refuses or one without an instance; with
// "null ptr" when memory is not had.
bool construct(ObjectState& state, const ObjectParameters& parameters, const ImageSpan& image,
               std::uint16_t motionSize, ControlMemory& memory);
void destruct(ObjectState& state, ControlMemory& memory);
// unitMatrix: the unit's matrix (null: identity).
void calc(ObjectState& state, const ObjectParameters& parameters, const std::uint8_t* block,
          std::int32_t elapsedTicks, const ManyGenerateInputs& inputs, const Matrix44* unitMatrix,
          EffectRandom& random, const void* work);
void retransform(ObjectState& state, const ObjectParameters& parameters, const Matrix44& matrix);
void draw(ObjectState& state, const ObjectParameters& parameters, const Vector& unitColour, const Matrix44& matrix,
          const Matrix44* unitMatrix, const void* work);

struct alignas(16) ObjectWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    ObjectState state;
    const Vector* colour;
    const Matrix44* matrix;
    const void* generator;
    const void* form;
    const void* motion;
    const void* sixth;
};

void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawObject
