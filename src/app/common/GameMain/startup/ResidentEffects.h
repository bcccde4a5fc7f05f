// The resident initialiser's effect steps: the effect loader's hooks into the application
// and the pack builder, and the resident effect packs.
#pragma once
#include <cstdint>

namespace vireo::loader {
class EffectLoader;
}

namespace vireo {

// Installs (or, with null, removes) the effect loader's hooks: effects follow application
// flag 0x80, and once the application is ready new effect nodes go through its node-build
// queue instead of building at once. The effect system gets its mode from the loader's start,
// stops a pack's effects before the pack goes and finds its resource nodes in the loaded packs.
void installEffectLoader(loader::EffectLoader* effects);

// The zone's wait for the effect world: asks the installed effect loader for a rebuild of
// the world's leaf instances (the loader's world step runs it), and whether one is still to
// come or running. Without an effect loader nothing is asked and nothing is pending.
void requestEffectWorldRebuild();
bool effectWorldRebuildPending();

struct ResidentEffectPack {
    const char* name;
    std::uint64_t pack;  // the image bank is the next id
    std::int32_t category;
};
constexpr std::int32_t kResidentEffectPacks = 6;
// The resident packs in load order for a language index (8, 9 and 10 count as 1).
void residentEffectPacks(std::int32_t languageIndex, ResidentEffectPack out[kResidentEffectPacks]);
void loadResidentEffectPacks(loader::EffectLoader* effects, std::int32_t languageIndex);

}  // namespace vireo
