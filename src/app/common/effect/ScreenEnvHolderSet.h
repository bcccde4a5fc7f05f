// Which owner of the screen environment (debug, GUI, effects, cutscene, application, layout
// and the others) has a say over each of the thirteen screen effects: per holder the address
// of its on/off byte for each effect, null where it has none. One set, published through a
// global pointer; no owner registers a holder in this build, so none is published and readers
// see no holder at all.
#pragma once
#include <cstdint>

namespace vireo::effect {

class ScreenEnvHolderSet {
public:
    static constexpr std::int32_t kHolderCount = 13;
    static constexpr std::int32_t kEffectCount = 13;
    // Holder slots of the owners the debug tools name.
    enum Owner : std::int32_t { kDebug = 1, kGui = 2, kEffects = 3, kCutscene = 4, kApplication = 5, kLayout = 12 };
    // The effects in holder order.
    enum Effect : std::int32_t {
        kShadow, kShadowDirection, kPropagateMesh, kCelestialSphere, kDepthSphere, kVolumetricLight, kDepthOfField,
        kDepthOfField2, kChromaticAberration, kGlare, kFilmicCorrection, kColorCorrectionMatrix,
        kColorCorrectionLookUpTable,
    };
    // Fifteen words: two of the holder's own, then the thirteen on/off byte addresses.
    struct Holder {
        std::uintptr_t header[2] = {};
        const std::uint8_t* effects[kEffectCount] = {};
    };
    static_assert(sizeof(Holder) == 15 * sizeof(void*));

    Holder holders[kHolderCount] = {};
};

// The published set, or null (said once).
ScreenEnvHolderSet* getScreenEnvHolderSet();
void setScreenEnvHolderSet(ScreenEnvHolderSet* set);

}  // namespace vireo::effect
