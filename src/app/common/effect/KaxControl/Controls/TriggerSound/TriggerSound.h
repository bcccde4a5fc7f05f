// A 3-D sound played once at the unit's position when the unit starts; a looping unit does
// not play it again until the control is made anew.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::TriggerSound {

inline constexpr std::uint8_t kStatePlay = 2;
inline constexpr std::uint8_t kRequiredByte = 2;
inline constexpr std::uint8_t kPlayed = 1u << 0;

// The sound side: the effect sound sheet's name of sound number n (empty: none) and the
// one-shot 3-D play. Installed by the layers that own them.
class TriggerSoundServices {
public:
    virtual ~TriggerSoundServices() = default;
    // Writes the name (at most size - 1 characters) of sound n; "" when the sheet has none.
    virtual void soundName(std::uint8_t n, char* out, std::uint32_t size) = 0;
    virtual void play3d(const char* name, const Vector& position) = 0;
};
void setTriggerSoundServices(TriggerSoundServices* services);
TriggerSoundServices* triggerSoundServices();

// Construct: the played bit cleared; true only when the block's byte 5 is 2.
bool construct(std::uint8_t& work, std::uint8_t requiredByte);

struct TriggerInput {
    std::uint8_t state = 0;
    std::uint8_t sound = 0;
    Vector aimDirection{0, 0, 0, 0};
    float aimDistance = 0.0f;
    const Matrix44* unit = nullptr;  // null: the origin
};
// The aim point: the unit's position plus the matrix's rotation of the normalised aim
// direction times the distance.
Vector aimPoint(const TriggerInput& input);
// Once per construction (the first call sets the played bit) and only in state 2: plays the
// sheet's sound at the unit's position. True when a sound was played.
bool calc(std::uint8_t& work, const TriggerInput& input, TriggerSoundServices* services);

inline constexpr std::uint32_t kTriggerParameterSize = 8;
inline constexpr std::uint32_t kTriggerValueBlockSize = 33;  // aim at 16, distance at 28, sound at 32

// The work after the engine's header: the played bit, then the two static links (the first
// not read, the unit's matrix).
struct alignas(16) TriggerWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    std::uint8_t played;
    const void* links[2];
};

// The block's byte 5 must be 2 (a block that is not there refuses too).
bool constructSlot(void* work);
// The value block is found through the effect data's checked view; one that does not fit
// plays nothing.
bool calcSlot(void* work, std::int32_t step);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::TriggerSound
