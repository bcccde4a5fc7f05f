// The thunder bolt's own share: the joint limit, the width and colour lists sorted along the
// bolt, the ribbon kind and the box around the targets; and its three target controls, which
// publish target arrays (fixed points with random offsets, model vertices, caster and target).
// The bolt path and ribbon geometry are the locus shape's.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::Thunder {

inline constexpr std::int32_t kMaxJoints = 256;
inline constexpr std::int32_t kMaxListItems = 255;  // a list of 256 or more is refused
inline constexpr std::int32_t kMaxVertexTargets = 128;
inline constexpr std::uint32_t kWidthEntrySize = 8;    // {position, width}
inline constexpr std::uint32_t kColourEntrySize = 32;  // key at 16
inline constexpr std::uint32_t kColourKeyOffset = 16;

// One target as the target controls publish it (48 bytes, as effect data and the bolt share).
struct alignas(16) ThunderTarget {
    Vector world;
    Vector local;
    std::uint8_t fixed;
    std::uint8_t reserved[15];
};
static_assert(sizeof(ThunderTarget) == 48, "thunder target records are 48 bytes");

// What every target control's output block holds.
struct TargetBlock {
    std::int32_t count = 0;
    ThunderTarget* targets = nullptr;
};

// More than 256 joints: "Thunder:Joint Number Max Over!! (Max:256)" at level 3, false.
bool checkJoints(const void* work, std::int32_t joints);

// Indices of count entries (stride bytes each, a float key at keyOffset) in ascending key
// order into out. A list of 256 entries or more is reported with tooMany at level 3 and
// refused (false); so are entries that do not fit the size bytes given.
bool sortListIndices(const void* work, const std::uint8_t* entries, std::uint32_t size, std::int32_t count,
                     std::uint32_t stride, std::uint32_t keyOffset, const char* tooMany, std::int32_t* out);
inline constexpr const char* kWidthTooMany = "幅リストアイテムが多すぎです";
inline constexpr const char* kColourTooMany = "カラーリストアイテムが多すぎです";

// 2, or with texture flag bit 5: 3 for sub-style 0 and 4 otherwise.
std::int32_t ribbonKind(std::uint8_t textureFlags, std::uint8_t subStyle);

// The box of the targets' positions through the unit matrix; false (box untouched) without targets.
bool targetBounds(const TargetBlock& block, const Matrix44& unit, ControlBounds& out);

// A fixed point of the normal target control (32 bytes in the effect data).
struct NormalPoint {
    float position[3];
    std::uint8_t fixed;
    std::uint8_t randomKind;  // 0 signed, 1 positive, 2 negative
    std::uint8_t flags;       // bit 0 random offset
    float range[3];
};
inline constexpr std::uint32_t kNormalPointSize = 32;
// False when count entries do not fit size bytes.
bool readNormalPoints(const std::uint8_t* bytes, std::uint32_t size, std::int32_t count, NormalPoint* out);
void setupNormalTargets(const NormalPoint* points, std::int32_t count, ThunderTarget* targets);
void calcNormalTargets(const NormalPoint* points, std::int32_t count, ThunderTarget* targets, EffectRandom& random);

// The vertex-list target count: the vertices (above 128: "Target VertexNum Max Over !!
// (ThunderTargetVertexList::Constract)" at level 3, false), plus one for the model origin.
bool vertexTargetCount(const void* work, std::int32_t vertices, bool withOrigin, std::int32_t& count);
// Targets: local points given (the origin first when asked); each frame (local + jitter) x
// (rotation x scale), the origin never jittered.
void calcVertexTargets(ThunderTarget* targets, std::int32_t count, bool withOrigin, const Matrix44& local,
                       const float jitter[3], EffectRandom& random);

// The caster and target control: the translations of its two matrices.
void calcCasterTargets(ThunderTarget targets[2], const Matrix44* caster, const Matrix44* target);

// The target controls over the engine. Their work publishes the target block first, where the
// bolt's link reads it; the caster-and-target control also keeps its two matrix links.
struct alignas(16) TargetWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    TargetBlock output;
    const void* links[2];
};
// The normal targets' block: the image offset of the point table, then its count.
inline constexpr std::uint16_t kNormalTargetParameterSize = 8;

// Normal targets: a point table that does not fit the effect data refuses the unit with
// "resource error!"; the array comes from the control's allocator ("null ptr" when it fails).
bool constructNormalSlot(void* work);
bool calcNormalSlot(void* work, std::int32_t step);
bool constructCasterSlot(void* work);
bool calcCasterSlot(void* work, std::int32_t step);
// Shared by the target controls: frees the target array.
void destructTargetSlot(void* work);
void describeNormal(ControlModule& module);
void describeCaster(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::Thunder
