// The IK data block of a model, read once while its IK controller is built. All integers
// are little-endian; every offset is counted from the field that holds it. The reader checks
// the whole block before anything is built from it: a damaged block is refused as a whole.
// The names in the result point into the block and live only while it does not move.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

inline constexpr std::uint32_t kIKDataLayerSize = 16;
inline constexpr std::uint32_t kIKDataSolverSize = 32;
inline constexpr std::uint32_t kIKDataConstraintHeaderSize = 16;
inline constexpr std::uint32_t kIKDataNamedPointSize = 32;
inline constexpr std::uint32_t kIKDataPresetBlockSize = 36;
inline constexpr std::uint32_t kIKDataRecordSize = 16;  // preset items, presets, angle sets, fat scales

// Kind 7: a 28-byte probe record.
struct IKDataJointProbe {
    const char* joint;  // null: the probe is absent (probe 2 only)
    float startHeight, rayLength, soleHeight;
    float offset[3];
};

// Kind 6: a 32-byte probe record.
struct IKDataFootProbe {
    const char* joint;  // null: the probe is absent (probe 2 only)
    float offset[3];
    float startHeight, rayLength;
};

// Kind 4: one entry; version 1 entries carry only the two names (the rest stays 0).
struct IKDataRootEntry {
    const char* feet[2];  // null: none
    float anchor[3];
    float leadThreshold;
    float tiltFactor;
};

// Kind 5: one 48-byte follower record.
struct IKDataFollower {
    std::uint32_t flags;
    const char* joint;
    const char* reference;
    float maxMove[3];
    float weight;
};

struct IKDataConstraint {
    const std::uint8_t* descriptor;  // its first byte
    std::uint32_t available;         // bytes from descriptor to the end of the block
    std::uint32_t flags;             // the flags word
    std::int32_t kind;               // flags bits 24-26
    bool skipped;                    // flags bit 27: no constraint is made
    const char* joint;               // null: none
    const char* reference;           // aiming kinds: the reference joint's name (null: none)

    // Kinds 6 and 7: probe 1, and probe 2 when its joint name is not null.
    IKDataJointProbe jointProbes[2];
    IKDataFootProbe footProbes[2];
    // Kind 4.
    std::uint32_t rootVersion;
    float initialSpeed;
    std::vector<IKDataRootEntry> rootEntries;
    // Kind 5: bytes +40 to +55 as stored, then the three time bytes (thirtieths of a second).
    std::int16_t lookDegrees[8];
    std::uint8_t lookTimes[3];
    std::vector<IKDataFollower> followers;
};

inline constexpr std::uint32_t kIKDataDirectionSize = 20;
inline constexpr std::uint32_t kIKDataRootAdjustSize = 28;
inline constexpr std::uint32_t kIKDataRootEntrySize = 32;
inline constexpr std::uint32_t kIKDataRootEntryV1Size = 16;
inline constexpr std::uint32_t kIKDataLookAtSize = 60;
inline constexpr std::uint32_t kIKDataFollowerSize = 48;
inline constexpr std::uint32_t kIKDataFootPlacementSize = 80;
inline constexpr std::uint32_t kIKDataJointPlacementSize = 76;

struct IKDataSolver {
    std::uint8_t twistRatio;  // percent
    std::uint8_t type;
    const char* mainJoint;
    std::vector<const char*> chain;
    std::vector<IKDataConstraint> constraints;  // in chain order; the chain ends early at a next offset <= 0
};

struct IKDataLayer {
    std::vector<IKDataSolver> solvers;
};

// A preset item or a fat scale.
struct IKDataJointValue {
    const char* joint;
    float x, y, z;
};

struct IKDataPreset {
    FixedName name;  // its last 15 characters
    std::int32_t firstItem;
    std::int32_t itemCount;
};

struct IKDataAngleSet {
    FixedName name;
    std::int16_t degrees[4];
};

struct IKDataNamedPoint {
    FixedName name;
    const char* joint;
    float x, y, z;
};

struct IKData {
    std::uint32_t version = 0;
    std::vector<IKDataLayer> layers;
    std::vector<const char*> jointNames;    // null entries for a name offset <= 0
    std::vector<const char*> elementNames;
    std::vector<IKDataNamedPoint> namedPoints;  // version 3 and later
    std::vector<IKDataJointValue> presetItems;
    std::vector<IKDataPreset> presets;
    std::vector<IKDataAngleSet> angleSets;
    std::vector<IKDataJointValue> fatScales;
};

// Reads size bytes at block into out. Null on success; otherwise the check that failed (a
// short constant text), said once through the engine log at level 3 with name (the
// resource's name, may be null), and out is left empty.
const char* ReadIKData(const void* block, std::size_t size, IKData& out, const char* name = nullptr);

// The byte of the preset block: 32 for version 2, 48 from version 3 on.
constexpr std::uint32_t IKDataPresetBlockOffset(std::uint32_t version) { return version >= 3 ? 48u : 32u; }

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
