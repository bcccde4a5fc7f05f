// How a context turns a leaf into an effect: kind 0 an unconformable effect, 1 an effect, 2 a
// group. The engine's own creators serve until the bridge installs its factory.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {

class BaseUpdatableEffect;
namespace Data {
class Leaf;
}

class EffectFactory {
public:
    enum Kind : std::uint32_t { kKindUnconformable = 0, kKindEffect = 1, kKindGroup = 2 };

    virtual ~EffectFactory() = default;
    // Null when the effect could not be made. resolver: the caller's actor resolver, or null.
    virtual BaseUpdatableEffect* Create(std::uint32_t kind, const Data::Leaf* leaf, void* resolver,
                                        std::uint32_t callerWord);

    // The engine's own factory, which every context starts with.
    static EffectFactory* GetBase();
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
