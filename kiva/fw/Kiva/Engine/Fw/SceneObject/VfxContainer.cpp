#include <Kiva/Engine/Fw/SceneObject/VfxContainer.h>
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Fw::SceneObject {

using Guard = plat::os::ScopedCriticalSection;

VfxContainer::VfxContainer(Actor* actor) : actor_(actor) {
    effects_.reserve(kReserve);
}

VfxContainer::~VfxContainer() {
    RemoveAllEffects();
}

void VfxContainer::AddEffect(IEffect* effect) {
    if (!effect) return;
    Guard guard(lock_);
    // The effect keeps playing as its creator left it: the holder places it and ends it.
    effect->AddListener(this);
    effects_.push_back(effect);
}

void VfxContainer::RemoveAtLocked(std::size_t index) {
    effects_[index]->RemoveListener(this);
    effects_.erase(effects_.begin() + std::ptrdiff_t(index));
}

void VfxContainer::RemoveEffectAt(std::int32_t index) {
    Guard guard(lock_);
    if (index < 0 || std::size_t(index) >= effects_.size()) return;
    RemoveAtLocked(std::size_t(index));
}

void VfxContainer::RemoveEffect(IEffect* effect) {
    Guard guard(lock_);
    const auto it = std::find(effects_.begin(), effects_.end(), effect);
    if (it != effects_.end()) RemoveAtLocked(std::size_t(it - effects_.begin()));
}

void VfxContainer::RemoveAllEffects() {
    Guard guard(lock_);
    for (IEffect* effect : effects_) effect->RemoveListener(this);
    effects_.clear();
}

std::int32_t VfxContainer::GetEffectCount() {
    Guard guard(lock_);
    return std::int32_t(effects_.size());
}

VfxContainer::IEffect* VfxContainer::GetEffect(std::int32_t index) {
    Guard guard(lock_);
    if (index < 0 || std::size_t(index) >= effects_.size()) return nullptr;
    return effects_[std::size_t(index)];
}

void VfxContainer::SetMatrix(const Matrix44& matrix) {
    // Under the lock: an effects thread may otherwise finish and delete an effect mid-walk.
    Guard guard(lock_);
    for (IEffect* effect : effects_) effect->SetMatrix(matrix);
}

void VfxContainer::OnEffectFinished(IEffect* effect) {
    Guard guard(lock_);
    delete effect;  // its destructor calls OnEffectDestroyed, which unlists it
}

void VfxContainer::OnEffectDestroyed(IEffect* effect, std::int32_t) {
    // No lock: this runs inside the effect's destruction, either under ours (OnEffectFinished)
    // or under the effects engine's own lock; taking ours there would invert the lock order.
    const auto it = std::find(effects_.begin(), effects_.end(), effect);
    if (it != effects_.end()) effects_.erase(it);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
