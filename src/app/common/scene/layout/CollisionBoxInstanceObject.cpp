#include "app/common/scene/layout/CollisionBoxInstanceObject.h"

#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/CollisionBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <app/common/effect/EffectManager.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::scene::Layout {

namespace L = ::Varn::Kiva::Engine::Lay::Calyra::Layout;

bool CollisionBoxInstanceObjectBase::prepareInfo() {
    const std::uint32_t offset = kFlagsOffset;
    return convertInfoWords(info_, &offset, 1);
}

bool CollisionBoxInstanceObjectBase::queryTriggerFlagB() const {
    EngineInstance* engine = getLayoutInstance();
    auto* base = engine ? dynamic_cast<L::CollisionBoxBaseObject*>(engine->GetBaseObject()) : nullptr;
    if (!base) return false;
    const std::uint8_t type = base->GetCollisionGroup();
    return type == 1 || type == 2 || type == 11;
}

const std::uint32_t* CollisionBoxInstanceObjectBase::getInfoFlags() const {
    if (!info_.present() || info_.size < kFlagsOffset + 4 || recordState(info_.data) != RecordState::Converted)
        return nullptr;
    return reinterpret_cast<const std::uint32_t*>(info_.data + kFlagsOffset);
}

bool SyncCollisionBoxInstanceObject::initialize() {
    const bool prepared = prepareInfo();
    if (CollisionPart* part = getCollisionObject()) part->SetActive(false);
    return prepared;
}

void VireoVFXInstanceObject::onEnabledChanged() {
    effect::EffectManager* manager = effect::EffectManager::getInstance();
    if (!manager) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[Layout] no effect manager: placed effects are not switched\n");
        return;
    }
    // The manager keeps the layout's effects by the instance's id.
    FixedName id;
    getId(&id);
    const char* name = id.c_str();
    if (!isEnabled()) manager->exitLoopFieldEffect(name);
    else if (manager->isFieldEffectEnded(name)) manager->replayFieldEffect(name);
    else manager->playFieldEffect(name);
}

bool VireoVFXInstanceObject::prepareInfo() {
    const std::uint32_t offsets[] = {32, 36};
    return convertInfoWords(info_, offsets, 2);
}

}  // namespace vireo::scene::Layout
