// How a context turns a leaf into an effect: kind 0 an unconformable effect, 1 an effect, 2 a
// group of leaf instances. The engine's own creators serve until the bridge installs its
// factory.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {

class BaseUpdatableEffect;
class Leaf;
namespace Data {
class BaseLeaf;
class Leafins;
}

class EffectFactory {
public:
    enum Kind : std::uint32_t { kKindUnconformable = 0, kKindEffect = 1, kKindGroup = 2 };

    virtual ~EffectFactory() = default;
    // Null when the effect could not be made. resolver: the caller's actor resolver, or null.
    virtual BaseUpdatableEffect* Create(std::uint32_t kind, const Data::BaseLeaf* leaf, Leaf* resolver,
                                        std::uint32_t callerWord);
    // Kind 2: a group effect in the context of the first member with one child per valid
    // member (each made through Create), even when none could be made; null for no members.
    virtual BaseUpdatableEffect* CreateGroup(std::uint32_t kind, Data::Leafins* const* members, std::int32_t count,
                                             Leaf* resolver, std::uint32_t callerWord);

    // The engine's own factory, which every context starts with.
    static EffectFactory* GetBase();
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
