// The works of the engine's built-in controls: what follows the control header (the first
// 16 bytes past it are the value slot other controls link to). Inputs are parameter-table
// entries (graph outputs), offsets and sources static links to other controls' value slots;
// a null input leaves the value as it is, a null offset adds nothing. Pointers are borrowed
// from the unit block and live as long as the unit.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {
class IActor;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls {

struct alignas(16) WorkSpace {
    std::uint8_t header[Data::kWorkHeaderSize];
};

// Position3D, Angle3D, Scale3D (root, pure world, local), ColorRGBA, ColorRGBARoot,
// ColorRGBAPureWorld, ColorRGB.
struct alignas(16) ValueWork {
    WorkSpace space;
    Math::Vector value;
    const Math::Vector* input;   // parameter 0
    const Math::Vector* offset;  // static link 0
};

// The root's first word holds kNotCaptured until the first calc captures it.
inline constexpr std::uint32_t kNotCaptured = 0xFFFFFFFFu;
struct alignas(16) WorldValueWork {
    WorkSpace space;
    Math::Vector value;
    Math::Vector root;
    const Math::Vector* input;
    const Math::Vector* offset;
};

// base.w holds the elapsed ticks as an i32.
struct alignas(16) GeneratedWork {
    WorkSpace space;
    Math::Vector value;
    Math::Vector base;
    Math::Vector speed;
    Math::Vector acceleration;
    const Math::Vector* input;
    const Math::Vector* offset;
};

struct alignas(16) MergeSrtWork {
    WorkSpace space;
    Math::Vector translation, rotation, scale;
    const Math::Vector* inputs[3];  // static links 0-2
};

struct alignas(16) TurbulenceWork {
    WorkSpace space;
    Math::Vector phase;
    Math::Vector output;
    const Math::Vector* frequency;  // parameter 0
    const Math::Vector* amplitude;  // parameter 1
};

struct alignas(16) Coord2dWork {
    WorkSpace space;
    const Math::Vector* input;
};

struct alignas(16) ActorIndexWork {
    WorkSpace space;
    std::int32_t actorIndex;
};

struct alignas(16) LeafLifeWork {
    WorkSpace space;
    float life;
    std::int32_t start;
    std::int32_t fadeLength;
    std::uint8_t mode;
    std::uint8_t latched;
};
inline constexpr std::int32_t kDefaultFadeLength = 150000;

struct alignas(16) ColorLeafWork {
    WorkSpace space;
    Math::Vector colour;
    Math::Vector leafColour;
    Math::Vector gameColour;
    const float* alpha;         // static link 0: the life value
    const void* matrixControl;  // static link 1
};

struct alignas(16) MatrixLeafWork {
    WorkSpace space;
    Math::Matrix44 result, local, parent, preTransform, requestedParent, requestedPreTransform;
};

struct alignas(16) ActorBindWork {
    WorkSpace space;
    Math::Matrix44 result, local, preTransform, bound, requestedPreTransform;
    std::int32_t elementIndex;
    std::int32_t limitTime;  // negative: unlimited
    std::uint16_t actorIndex;
    std::uint16_t elementNameIndex;
    std::uint8_t translationMode;
    std::uint8_t rotationMode;
    std::uint8_t flags;     // bit 0: drop the height of the bound translation
    std::uint8_t reported;  // bit 0: a mode above 17 was reported
    IVfxObject::IActor* actor;
};

struct alignas(16) MatrixRootWork {
    WorkSpace space;
    Math::Matrix44 result;
    std::uint8_t firstUpdate;
    const Math::Vector* sources[3];  // position, rotation, scale
};

struct alignas(16) MatrixLinkWork {
    WorkSpace space;
    Math::Matrix44 result;
    const Math::Vector* sources[3];
    const Math::Matrix44* link;
};

struct alignas(16) MatrixLinkExWork {
    WorkSpace space;
    Math::Matrix44 result;
    std::uint8_t firstUpdate;
    const Math::Vector* sources[3];
    const Math::Matrix44* link;
};

struct alignas(16) MatrixSoloWork {
    WorkSpace space;
    Math::Matrix44 result;
    const Math::Vector* sources[3];
};

struct alignas(16) MatrixSolo2Work {
    WorkSpace space;
    Math::Matrix44 result;
};

// What the components handlers fill: the position a unit reports, with the provider that
// filled it (null: none).
struct Components {
    const Math::Vector* position;
    Math::Vector positionStorage;
    const Math::Vector* rotation;
    const Math::Vector* scale;
};

// The leaf parameters the leaf-construct handlers read (offsets as the effect file gives them).
struct LeafLifeSetup {
    std::int32_t first;
    std::int32_t second;
    std::uint8_t type;
};
struct alignas(4) ActorBindSetup {
    float position[4];
    float angles[3];
    std::int32_t limitTime;
    float scale[3];
    std::uint8_t actorIndex, elementNameIndex, translationMode, rotationMode, flags;
};
static_assert(offsetof(ActorBindSetup, limitTime) == 28 && offsetof(ActorBindSetup, scale) == 32 &&
                  offsetof(ActorBindSetup, actorIndex) == 44 && offsetof(ActorBindSetup, flags) == 48,
              "the effect file's offsets");

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls
