#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/UnconformableEffect.h>
#include <Kiva/Engine/Vfx/Kax/EffectFactory.h>

namespace Varn::Kiva::Engine::Vfx::Kax {

BaseUpdatableEffect* EffectFactory::Create(std::uint32_t kind, const Data::Leaf* leaf, void*, std::uint32_t callerWord) {
    switch (kind) {
    case kKindUnconformable: return UnconformableEffect::CreateEffect_Static_(nullptr, callerWord, leaf);
    case kKindEffect: return Effect::CreateEffect_Static_(nullptr, callerWord, leaf);
    default: break;
    }
    // Group effects are made by their owners from effects, never from one leaf.
    Common::Io::Printer::GetInstance()->Print(1, "[EffectFactory] no effect of kind %u from a leaf", kind);
    return nullptr;
}

EffectFactory* EffectFactory::GetBase() {
    static EffectFactory factory;
    return &factory;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax
