// The game's leaf matrix control: a leaf bound to a joint of one of the effect's actors takes
// its matrix from the joint's, with selectable handling of the joint's rotation and scale, its
// own local transform on top, optionally snapped onto the ground. An unbound leaf takes the base
// matrix the game hands it. LeafMatrixFullRand adds a random part to the local transform.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Io {
class Printer;
}

namespace vireo::effect::KaxControl::Controls::LeafMatrix {

inline constexpr std::size_t kRecordSize = 80;
inline constexpr std::size_t kRandRecordSize = 128;
inline constexpr std::size_t kRangesSize = 48;

// The random ranges (48 bytes in the file): translation ranges, the common scale range,
// rotation ranges, three "take the parent's" bytes and scale ranges.
struct RandomRanges {
    float translation[3] = {};
    float commonScale = 0;
    float rotation[3] = {};
    std::uint8_t takeParent[3] = {};  // translation, rotation, scale
    float scale[3] = {};
};
RandomRanges readRanges(const std::uint8_t* bytes);
void writeRanges(const RandomRanges& ranges, std::uint8_t* bytes);

// The leaf's record (little-endian); ranges only for the random member.
struct MatrixRecord {
    std::uint8_t actorIndex = 0;
    std::uint8_t elementName = 0;
    std::uint8_t rowScaleMode = 0;
    std::uint8_t rowScaleAxes = 0;
    std::uint8_t offsetScaleMode = 0;
    std::uint8_t offsetScaleAxes = 0;
    float rowScaleArgs[2] = {};
    float translation[3] = {};
    float rotation[3] = {};
    float scale[3] = {1, 1, 1};
    std::uint8_t leafFlags = 0;  // bit 0 ground snap; bit 1 (merging) take the parent's
    std::uint8_t secondChannel = 16;
    std::uint8_t firstChannel = 16;
    std::int32_t freezeTime = -1;
    float offsetScaleArgs[2] = {};
    RandomRanges ranges;
};
MatrixRecord readRecord(const std::uint8_t* bytes, bool withRanges);
void writeRecord(const MatrixRecord& record, std::uint8_t* bytes, bool withRanges);

struct alignas(16) LeafMatrixWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Matrix44 output;  // read by the engine
    Matrix44 local;
    Matrix44 base;
    Matrix44 result;
    Matrix44 pending;
    Vector localTranslation;
    std::int32_t jointIndex;
    std::int32_t freezeTime;
    float rowScaleArgs[2];
    float offsetScaleArgs[2];
    std::uint8_t secondChannel, firstChannel;
    std::uint8_t rowScaleMode, rowScaleAxes, offsetScaleMode, offsetScaleAxes;
    std::uint8_t actorIndex, elementName;
    std::uint8_t groundSnap;
    std::uint8_t dirty;  // a pending base matrix waits for the next frame
};

// A basis aimed along v with component removed (0-2; another value removes none): v is the
// third row, the first row is up x v normalised (up (0, 1, 0)), the second completes a
// right-handed basis; translation (0, 0, 0, 1). A non-finite or degenerate basis gives the
// identity rows.
Matrix44 aimedBasis(const Vector& v, std::int32_t removed);
// The rotation and scale rows a decomposition code takes from source s and actor matrix a.
Matrix44 decompose(const Matrix44& s, const Matrix44& a, std::uint8_t code);

// What one update reads besides the work.
class LeafMatrixWorld {
public:
    virtual ~LeafMatrixWorld() = default;
    virtual std::int32_t elapsed() const = 0;
    // The joint's world matrix; false without an actor.
    virtual bool jointMatrix(std::int32_t jointIndex, Matrix44& out) const = 0;
    virtual Matrix44 actorMatrix() const = 0;
    // The actor's scale; false when no actor answers.
    virtual bool actorScale(Vector& out) const = 0;
    // One factor from a scale by a mode and two arguments (the effects engine's rule).
    virtual float scaleFactor(const Vector& scale, std::uint8_t mode, float a, float b) const = 0;
    // The ground height below a point (the ray goes straight down from it); false: no hit.
    virtual bool groundBelow(const Vector& from, float& height) const = 0;
    virtual float stageHeight() const = 0;
    virtual bool managerModeSet() const = 0;
};

// Construction from the record: matrices identity, the local transform (random part added
// when random is given), the joint index (-1 for an empty name) and one update.
void leafConstruct(LeafMatrixWork& w, const MatrixRecord& record, std::int32_t jointIndex,
                   const LeafMatrixWorld& world, EffectRandom* random);
void update(LeafMatrixWork& w, const LeafMatrixWorld& world);
// The local transform's random part, drawn once.
void addRandomPart(MatrixRecord& record, EffectRandom& random);

// {code, pointer, flag}: codes 0 and 2 hand a base matrix to unbound and bound leaves, 1, 3
// and 4 answer addresses (null where not applicable), 5 takes the pending base matrix.
std::uintptr_t rootOnce(LeafMatrixWork& w, std::uint32_t code, const Matrix44* matrix, bool immediate,
                        const LeafMatrixWorld& world);

// Merges a child's record over the parent's; the engine combines the two local transforms.
// An actor or element index of 255 is not set and takes the parent's.
void mergeRecords(MatrixRecord& out, const MatrixRecord& parent, const MatrixRecord& child, bool withRanges);

// The ground-ray service the game installs (null: none, nothing is hit below the leaf).
using GroundRay = bool (*)(const Vector& from, float& height);
void setLeafGroundRay(GroundRay ray);
GroundRay leafGroundRay();

// Slots.
bool leafConstructSlot(void* work, const void* record);
bool leafConstructRandSlot(void* work, const void* record);
bool calcSlot(void* work, std::int32_t step);
void calcAfterSlot(void* work);
void eventSlot(void* work, const void* event);
void rootOnceSlot(void* work, Varn::Kiva::Engine::Vfx::Kax::Control::ControlCommand* command);
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer);
bool leafHookSlot(Varn::Kiva::Engine::Vfx::Kax::Control::LeafMergeContext* context, const char* parentName,
                  const void* parentValue, const char* ownName, const void* ownValue);
bool leafHookRandSlot(Varn::Kiva::Engine::Vfx::Kax::Control::LeafMergeContext* context, const char* parentName,
                      const void* parentValue, const char* ownName, const void* ownValue);

// Fill the module rows (indices 7 and 8).
void describe(ControlModule& module);
void describeRand(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::LeafMatrix
