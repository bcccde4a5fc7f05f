#include <app/common/effect/EffectManager.h>

#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>

namespace vireo::effect {

EffectManager::EffectManager() { ::Varn::Kiva::Engine::KivaVfx::Kax::SetEffectAutoRelease(true); }

}  // namespace vireo::effect
