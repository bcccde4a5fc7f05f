// The many-draw object operations: the 432-byte object descriptions in effect data, their
// 144-byte instances and 32-byte per-use animation states, and drawing one object. The object
// draw and footstep controls reach them through ManyDrawObjectOps. Until the mass generation
// controls install theirs, the installed operations answer absent: no description sets up an
// instance, so those controls fail Construct with their resource report.
#pragma once
#include "ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

inline constexpr std::uint32_t kObjectDescriptionSize = 432;
inline constexpr std::uint32_t kObjectInstanceSize = 144;

struct alignas(16) ObjectInstance {
    std::uint8_t bytes[kObjectInstanceSize];
    float scale() const;              // float at byte 96
    std::uint8_t flags() const { return bytes[142]; }
};
static_assert(sizeof(ObjectInstance) == kObjectInstanceSize, "an instance is 144 bytes");

// Per use: three offsets the caller may add to, the duration at byte 16 (a particle's life),
// byte 31 bit 2 finished.
struct ObjectAnimationState {
    float offset[3];
    float spare0;
    float duration;
    std::uint8_t rest[11];
    std::uint8_t flags;
    bool finished() const { return (flags & 0x4) != 0; }
};
static_assert(sizeof(ObjectAnimationState) == 32, "an animation state is 32 bytes");

// Fields of a description the controls read.
inline bool objectDrawable(const std::uint8_t* description) { return (description[404] & 0x8) == 0; }
inline std::uint8_t objectBlend(const std::uint8_t* description) { return description[21]; }
inline std::uint8_t objectOrientationMode(const std::uint8_t* description) { return description[413]; }
// Orientation modes 1 to 5 face the camera.
inline bool objectFacesCamera(const std::uint8_t* description) {
    const std::uint8_t mode = objectOrientationMode(description);
    return mode >= 1 && mode <= 5;
}

struct ObjectDrawRecord {
    const void* work = nullptr;
    const std::uint8_t* description = nullptr;
    const ObjectInstance* instance = nullptr;
    const ObjectAnimationState* state = nullptr;
    Matrix44 matrix;
    std::int32_t age = 0;
    float fade = 1.0f;
    float unitScale = 1.0f;
};

class ManyDrawObjectOps {
public:
    virtual ~ManyDrawObjectOps() = default;
    // True when the description is in error (reported).
    virtual bool check(const void* work, const std::uint8_t* description) = 0;
    // False when no instance could be made.
    virtual bool setup(const void* work, const std::uint8_t* description, ObjectInstance& instance) = 0;
    virtual void release(const void* work, const std::uint8_t* description, ObjectInstance& instance) = 0;
    virtual void start(const std::uint8_t* description, const ObjectInstance& instance,
                       ObjectAnimationState& state) = 0;
    // False once the object has finished.
    virtual bool update(const void* work, const std::uint8_t* description, ObjectInstance& instance,
                        ObjectAnimationState& state, std::int32_t age, std::int32_t elapsedTicks) = 0;
    virtual void bounds(const std::uint8_t* description, float scale, ControlBounds& out) = 0;
    // Resets the model of a single-object group and prepares its materials before its draws.
    virtual void prepare(const void* work, const std::uint8_t* description, const ObjectInstance& instance) = 0;
    virtual void draw(const ObjectDrawRecord& record) = 0;
    // A new mark's offset and velocity from its 8-byte scatter description.
    virtual void scatter(const void* work, const std::uint8_t* scatterDescription, std::uint8_t flags,
                         Vector& offset, Vector& velocity) = 0;
    // Motion kind 1 of many-draw marks over its 60-byte state.
    virtual void startMotion(const std::uint8_t* parameters, Vector& position, std::uint8_t state[60]) = 0;
    virtual void updateMotion(const void* work, const std::uint8_t* parameters, Vector& position, Vector& velocity,
                              std::uint8_t state[60], std::int32_t elapsedTicks) = 0;
};

// The installed operations; the absent ones until the game installs others (null restores them).
void setManyDrawObjectOps(ManyDrawObjectOps* ops);
ManyDrawObjectOps& manyDrawObjectOps();

}  // namespace vireo::effect::KaxControl::Controls
