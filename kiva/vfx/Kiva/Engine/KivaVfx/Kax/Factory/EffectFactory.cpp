#include <Kiva/Engine/KivaVfx/Kax/Factory/EffectFactory.h>

#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Factory {

namespace Io = ::Varn::Kiva::Engine::Vfx::Common::Io;

EffectFactory::BaseUpdatableEffect* EffectFactory::Create(std::uint32_t kind,
                                                          const ::Varn::Kiva::Engine::Vfx::Kax::Data::BaseLeaf* leaf,
                                                          Leaf* resolver, std::uint32_t callerWord) {
    switch (kind) {
    case kKindUnconformable:
        return FromSceneEffect(KivaUnconformableEffect::CreateEffect_Static_(nullptr, callerWord, leaf, resolver));
    case kKindEffect: return FromSceneEffect(KivaEffect::CreateEffect_Static_(nullptr, callerWord, leaf, resolver));
    default: Io::StopProgram("unhandled");
    }
}

EffectFactory::BaseUpdatableEffect* EffectFactory::CreateGroup(
    std::uint32_t kind, ::Varn::Kiva::Engine::Vfx::Kax::Data::Leafins* const* members, std::int32_t count,
    Leaf* resolver, std::uint32_t) {
    if (kind != kKindGroup) Io::StopProgram("unhandled");
    return FromSceneEffect(KivaGroupEffect::CreateEffect_Static_(members, count, resolver));
}

EffectFactory* EffectFactory::Get() {
    static EffectFactory factory;
    return &factory;
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Factory
