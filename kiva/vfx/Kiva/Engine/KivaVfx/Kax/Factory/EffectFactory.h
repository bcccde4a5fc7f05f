// The bridge context's effect factory: every effect a leaf, a leaf instance or a group of
// them creates is a bridge effect (KivaEffect.h). Kinds other than the engine's stop the
// program: no leaf asks for them.
#pragma once
#include <Kiva/Engine/Vfx/Kax/EffectFactory.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Factory {

class EffectFactory final : public ::Varn::Kiva::Engine::Vfx::Kax::EffectFactory {
public:
    using BaseUpdatableEffect = ::Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect;
    using Leaf = ::Varn::Kiva::Engine::Vfx::Kax::Leaf;

    // Kind 0 an unconformable effect, 1 an effect.
    BaseUpdatableEffect* Create(std::uint32_t kind, const ::Varn::Kiva::Engine::Vfx::Kax::Data::BaseLeaf* leaf,
                                Leaf* resolver, std::uint32_t callerWord) override;
    // Kind 2.
    BaseUpdatableEffect* CreateGroup(std::uint32_t kind, ::Varn::Kiva::Engine::Vfx::Kax::Data::Leafins* const* members,
                                     std::int32_t count, Leaf* resolver, std::uint32_t callerWord) override;

    // The one the bridge context uses.
    static EffectFactory* Get();
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Factory
