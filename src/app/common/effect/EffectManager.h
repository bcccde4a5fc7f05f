// The game's effect manager. Its arrival tells the effects bridges that effects ending on
// their own are released by their holders at once.
#pragma once

namespace vireo::effect {

class EffectManager {
public:
    // Turns the process-wide effect auto-release switch on.
    EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;
};

}  // namespace vireo::effect
