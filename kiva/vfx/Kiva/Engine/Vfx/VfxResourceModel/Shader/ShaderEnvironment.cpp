/*
 * Gives the effect drawing code one shared copy of its light environment, sampler records and draw
 * flags, handed out by reference or pointer so that writers and readers meet in the same storage.
 */
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

namespace {
SamplerSettings gSamplerSettings[kSamplerSettingsCount];
std::uint8_t gDrawFlags = 0;
}  // namespace

EffectLightEnvironment& GetEffectLightEnvironment() {
    static EffectLightEnvironment environment{};
    return environment;
}

SamplerSettings* GetSamplerSettings(std::int32_t slot) {
    if (slot < 0 || slot >= kSamplerSettingsCount) return nullptr;
    return &gSamplerSettings[slot];
}

const SamplerSettings& GetNoSlotSamplerSettings() {
    // Differs from a freshly reset record in mip bias, 0 against -1, and W.
    static const SamplerSettings settings{0.0f, 0, 0, 0, 1, 2, 2, 2, 7};
    return settings;
}

void ResetSamplerSettings() {
    for (SamplerSettings& s : gSamplerSettings) s = SamplerSettings{-1.0f, 0, 0, 2, 1, 2, 2, 2, 7};
}

std::uint8_t& EffectDrawFlags() {
    return gDrawFlags;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
