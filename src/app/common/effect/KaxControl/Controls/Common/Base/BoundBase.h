// The bounce physics the bouncing controls share: a unit thrown with a random velocity under an
// acceleration that bounces on the ground with energy loss and sideways scatter, counting its
// bounces (kind 2) and spawning children at bounces. The ground comes from a downward ray cast
// the host answers; settings are read from effect data through a size-checked view.
#pragma once
#include "../ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

inline constexpr std::uint8_t kBoundSimple = 1;
inline constexpr std::uint8_t kBoundCounted = 2;
inline constexpr std::uint32_t kBoundSettingsSize = 116;
inline constexpr std::uint32_t kBoundChildBlockSize = 5;

// The bounce settings as the effect data lays them out (byte offsets in the comments).
struct BoundSettings {
    float velocity[4];          // 0: x, y, z; w the start height offset
    float velocityRange[4];     // 16: x, y, z; w the ground offset added to ray-cast heights
    float acceleration[4];      // 32 (w, at 44, is the restitution base)
    float accelerationRange[4]; // 48 (w, at 60, is the restitution range)
    float scatterX;             // 64
    float scatterZ;             // 72
    float stopHeight;           // 76
    std::uint8_t groundMode;    // 80
    const std::uint8_t* childBlock;  // 84: the child generation block, inside the settings
    std::uint8_t bounceBase, bounceRange;  // 89, 90
    std::uint8_t childBase, childRange;    // 91, 97
    std::uint8_t sourceKind;               // 96
    std::uint8_t flags;                    // 98: bit 0 keep moving after the last counted bounce
    std::int32_t fadeTicks;                // 108
    float childHeight;                     // 112

    float startHeight() const { return velocity[3]; }
    float groundOffset() const { return velocityRange[3]; }
    float restitution() const { return acceleration[3]; }
    float restitutionRange() const { return accelerationRange[3]; }
};
inline constexpr std::uint8_t kBoundKeepMoving = 1u << 0;

// False (nothing read) when fewer than kBoundSettingsSize bytes are there.
bool readBoundSettings(const std::uint8_t* bytes, std::uint32_t size, BoundSettings& out);

enum BoundFlag : std::uint8_t {
    kBoundGroundKnown = 1u << 0,
    kBoundStopped = 1u << 1,
    kBoundPlaced = 1u << 2,  // placed by a generator
    kBoundFading = 1u << 3,
    kBoundStarted = 1u << 4,  // the start offset has been applied (once, even if the first ray cast fails)
};

struct BoundState {
    float velocity[4];
    float acceleration[4];
    float restitution;
    float groundHeight;
    std::uint8_t flags;
    std::int16_t bouncesLeft;   // kind 2
    std::int16_t childrenLeft;  // kind 2
};

// What the bounce needs from the engine and the world.
class BoundHost {
public:
    virtual ~BoundHost() = default;
    // The height of the ground below position by a downward ray cast; false when there is no
    // collision world or nothing was hit.
    virtual bool castGround(const Vector& position, float& height) = 0;
    // Asks the unit to end.
    virtual void endUnit() = 0;
    // One child generation at a translation matrix of the position (count 1, mode 2).
    virtual void generateChild(const std::uint8_t* childBlock, const Vector& position) = 0;
    virtual EffectRandom& random() = 0;
    virtual const void* work() const = 0;  // for reports, may be null
};


// The state size a kind takes (44 simple, 48 counted), 0 for a kind without state; sources 4
// and 5 (vertex-emitting models) are reported and refused for kind 2.
std::uint32_t boundStateSize(const void* work, std::uint8_t kind, const BoundSettings& settings);
// False without a state or kind.
bool initBoundState(const BoundSettings& settings, std::uint8_t kind, BoundState* state, EffectRandom& random);
// Half a step of acceleration, a whole step of velocity, half a step of acceleration.
void stepVelocity(float position[4], float velocity[4], const float acceleration[4], std::int32_t ticks);
// One bounce step; givenHeight null: none. False when nothing moved (no state, stopped, or the
// frame was skipped for want of ground).
bool updateBound(BoundHost& host, const BoundSettings& settings, std::uint8_t kind, BoundState* state,
                 std::int32_t ticks, float position[4], const float* givenHeight);

}  // namespace vireo::effect::KaxControl::Controls
