// The bouncing position in its coordinate forms: the unit's position thrown and bounced by the
// shared bounce physics. The World and PureWorld forms start at the effect's position (unless a
// generator placed the unit), the others at the origin; a counted bounce that ends with a fade
// raises the has-bounced bit its colour control reads.
#pragma once
#include "../Common/Base/BoundBase.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::Position3DBound {

inline constexpr std::uint8_t kHasBounced = 1u << 0;

// The work after the engine's header, in the order the colour control links to.
struct alignas(16) BoundWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Vector output;
    BoundState* state;
    float fadeRate;  // per frame
    std::uint8_t flags;
    const Vector* offset;  // value 0
};

// Kind 2: 1 / (fade ticks / 5,000), 1 when the fade time is 0; other kinds 1.
float fadeRate(std::uint8_t kind, const BoundSettings& settings);

// Output (0, 0, 0, 1), flags clear, the state initialised in storage (null, or a kind without
// state: false).
bool construct(BoundWork& work, std::uint8_t kind, const BoundSettings& settings, BoundState* storage,
               EffectRandom& random);

// A generator's placement: the position, and direction x factor added to velocity and
// acceleration.
void onGenerate(BoundWork& work, const Vector& position, const Vector& direction, float speedFactor,
                float accelerationFactor);

// One frame: the start offset once (and the effect's translation for coordinate kinds 0 and 3
// unless placed), then the bounce; has-bounced raised once the state fades.
bool calc(BoundWork& work, BoundHost& host, std::uint8_t kind, std::uint32_t coordKind, const BoundSettings& settings,
          const Matrix44& effectMatrix, std::int32_t ticks);

inline constexpr std::uint32_t kBoundParameterSize = 8;

// Slots over the engine: the parameter block's settings offset (word 0) and kind (byte 4)
// resolved through the effect data's checked view; settings that do not fit fail Construct.
bool constructSlot(void* work);
void destructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
std::intptr_t messageSlot(void* work, std::uint32_t message, void* argument);
// Fills one of the eight rows (the coordinate kind is the row's).
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::Position3DBound
