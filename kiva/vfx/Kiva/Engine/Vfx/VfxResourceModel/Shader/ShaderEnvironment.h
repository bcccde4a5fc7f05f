// Process-wide records the effect shaders read at every draw: the effect light environment
// (written by the effect models, draw tags and game controls), the sampler settings of the
// 16 texture slots (reset by every material construction) and the effects draw flags of the
// current pass. No lock: the thread that draws effects and the model builds share them.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

struct EffectLight {
    float colour[4];
    float direction[4];
    float parameters[4];  // spot outer, spot inner, intensity term, range term
    float position[4];
    std::uint32_t kind;  // 0 none, 1 directional, 2 spot
};

struct EffectLightEnvironment {
    static constexpr std::uint32_t kMaxLights = 4;
    static constexpr std::uint32_t kGraceTerms = 7;
    float latitude[4];
    float ambientColour[4];
    EffectLight lights[kMaxLights];
    std::uint32_t lightCount;  // more than 4 counts as 4
    float grace[kGraceTerms][4];
};
EffectLightEnvironment& GetEffectLightEnvironment();

struct SamplerSettings {
    float mipBias;  // used when flag bit 0 is set
    std::uint8_t addressU, addressV;
    std::uint8_t addressW;  // 2 at reset; samplers are bound with W = 0
    std::uint8_t flags;     // bit 0 use mip bias and mip filter; bit 1 white border (else black)
    std::uint8_t minFilter, magFilter, mipFilter;
    std::uint8_t extraAddress;  // passed after U, V and W to SetSamplerAddress
};

// Indexed by texture slot. Slots come from model files (a byte): a slot outside 0-15 has no
// record (null), binds with the settings of slot -1 and takes no writes.
constexpr std::int32_t kSamplerSettingsCount = 16;
SamplerSettings* GetSamplerSettings(std::int32_t slot);
// The settings a sampler entry of slot -1 (and of a slot without a record) binds with.
const SamplerSettings& GetNoSlotSamplerSettings();
// All 16 records to mip bias -1, U 0, V 0, W 2, flags 1, filters 2, 2, 2, extra 7.
void ResetSamplerSettings();

// The effects draw flags of the pass being drawn (set by the effect draw tags); bit 0x40:
// the pass draws without depth testing.
constexpr std::uint8_t kDrawFlagNoDepthTest = 0x40;
std::uint8_t& EffectDrawFlags();

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
