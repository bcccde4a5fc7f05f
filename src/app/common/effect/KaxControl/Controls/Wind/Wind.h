// The wind control: while its unit lives a wind source sits at the unit's position and follows
// it, in the scene's wind set (binding 1) or on the actor the effect is bound to (binding 2).
// Kind 1 is omnidirectional, kind 2 directional; other kinds make no source.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::Wind {

// Where a source lives: the scene's wind service or an actor's wind slots.
class WindTarget {
public:
    virtual ~WindTarget() = default;
    // The new source, or 0 when none could be made.
    virtual std::intptr_t createOmni(const Vector& position, std::int32_t setIndex, float radius) = 0;
    virtual std::intptr_t createDirectional(const Vector& position, const Vector& direction, std::int32_t setIndex,
                                            float radius) = 0;
    virtual void destroy(std::intptr_t source) = 0;
    virtual void setPosition(std::intptr_t source, const Vector& position) = 0;
    virtual void setSetIndex(std::intptr_t source, std::int32_t setIndex) = 0;
    virtual void setRadius(std::intptr_t source, float radius) = 0;
    virtual void setDirection(std::intptr_t source, const Vector& direction) = 0;
};

inline constexpr std::uint8_t kKindOmni = 1;
inline constexpr std::uint8_t kKindDirectional = 2;
inline constexpr std::uint8_t kBindScene = 1;
inline constexpr std::uint8_t kBindActor = 2;
inline constexpr std::int32_t kSetIndexOff = 6;

// What one step reads: the data record's kind, the binding byte, the current parameter values
// (null: 0) and the unit's world matrix (null: identity).
struct WindInput {
    std::uint8_t kind = 0;
    std::uint8_t binding = 0;
    const Vector* setIndex = nullptr;
    const Vector* radius = nullptr;
    const Vector* direction = nullptr;
    const Matrix44* world = nullptr;
};

// The work after the engine's header: the source, then the parameter table (set index,
// radius, direction) and the static links (world matrix, bound actor index).
struct alignas(16) WindWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    std::intptr_t source;
    const Vector* parameters[3];
    const Matrix44* world;
    const std::int32_t* actorIndex;
};

// A set-index value: 6 (off) for 0 or below, else truncated toward zero.
std::int32_t windSetIndex(float value);
// The direction parameter through the matrix's upper rows, normalised; (0, 0, 0) when it has
// no length.
Vector windDirection(const WindInput& input, bool normalise);

// One step: updating creates the source on first use and sends position, set index, radius
// (and for kind 2 the direction); releasing deletes it. scene is the scene's wind service,
// actor the bound actor's (null: not found, reported at level 3 for binding 2). work names the
// control in reports (null allowed).
bool step(std::intptr_t& source, const WindInput& input, WindTarget* scene, WindTarget* actor, bool releasing,
          const void* work);

// Debug drawing, recorded by tests.
class WindCanvas {
public:
    virtual ~WindCanvas() = default;
    virtual void sphere(const Matrix44& at, float radius, const float colour[4], std::int32_t mode) = 0;
    virtual void arrow(const Vector& from, const Vector& to, const float colour[4], float scale) = 0;
};
// Nothing while no source exists; else the two spheres and, for kind 2, the arrow.
void debugDraw(std::intptr_t source, const WindInput& input, WindCanvas& canvas);

// The scene's wind service the game installs (null: none, every creation fails).
void setSceneWindTarget(WindTarget* target);
WindTarget* sceneWindTarget();

// Slots.
bool construct(void* work);
void destruct(void* work);
bool update(void* work, std::int32_t step);
void debugDrawSlot(void* work);

// Fills the module row (index 2).
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::Wind
