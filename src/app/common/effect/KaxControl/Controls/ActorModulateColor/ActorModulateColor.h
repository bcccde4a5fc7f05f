// Tints the effect's bound actor (its whole model or one mesh group) while the control lives
// and restores white afterwards, through one colour layer of the actor: the layer is claimed,
// the colour written only while no higher layer covers it, and released when restoring.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include "../../../IVireoVfxActor.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>
#include <memory>

namespace vireo::effect::KaxControl::Controls::ActorModulateColor {

inline constexpr std::uint8_t kOneMeshGroup = 1u << 0;
inline constexpr std::uint8_t kNoRestore = 1u << 1;

// The modulate record of the effect data.
struct ModulateRecord {
    std::uint8_t flags = 0;
    std::uint8_t hasIntensity = 0;
    std::uint8_t layer = 0;
    const Vector* intensity = nullptr;  // its value (null: 0)
};

// The actor's side (the scene's actor owns the layers).
class ModulateTarget {
public:
    virtual ~ModulateTarget() = default;
    virtual std::int32_t meshGroup() = 0;  // -1: the whole model
    virtual bool refusesColourReturn() = 0;
    virtual bool refusesAlphaFade() = 0;
    virtual void claimLayer(std::uint8_t layer, std::uint8_t value) = 0;
    virtual std::uint8_t currentLayer() = 0;
    virtual void setColour(const Vector& colour, float alpha) = 0;
    virtual void setGroupColour(std::int32_t group, const Vector& colour, float alpha) = 0;
    virtual void setIntensity(float intensity) = 0;
};

struct ApplyInput {
    Vector colour{1, 1, 1, 1};
    bool restoring = false;
    bool effectDisabled = false;
    bool inactive = false;
    const float* intensityOverride = nullptr;
};

// One application; false when nothing was done (no actor, or inactive).
bool apply(ModulateTarget* actor, const ModulateRecord& record, const ApplyInput& input);

// ---- The control ----

inline constexpr std::uint16_t kParameterSize = 8;
inline constexpr std::uint32_t kRecordSize = 8;

struct alignas(16) ModulateWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Vector restore;
    const Vector* colour;            // link 0
    const std::int32_t* actorIndex;  // link 1: the bound actor's index in its low byte
};

// The effect actor as a modulate target: the mesh group is its mesh-group mask for the effect
// (-1: the whole model), the two refusals its attach option and the effect's fade mark, the
// layers its state byte; a group's colour and alpha go to its drawable's groups. The actor
// has no intensity: setting one is said once and does nothing.
std::unique_ptr<ModulateTarget> actorTarget(const void* work);
std::unique_ptr<ModulateTarget> targetOf(IVireoVfxActor& actor, IVireoVfxActor::IEffect* effect);

// Construct: the record the block names must lie in the image ("resource error!" otherwise);
// CalcAfter tints with the colour link; Destruct restores white with alpha and intensity 1.
// Both apply under the effects context lock; nothing happens without a bound actor.
bool constructSlot(void* work);
void destructSlot(void* work);
void secondPassSlot(void* work);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ActorModulateColor
