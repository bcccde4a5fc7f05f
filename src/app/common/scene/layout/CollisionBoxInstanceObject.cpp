/*
 * Prepares the info records of placed collision boxes and effects, switches placed effects with
 * their enabled state and resizes collision shapes. The info words have to be converted before
 * getInfoFlags answers anything but null. Effects are not held here; the effect manager is asked
 * for them by the instance's id. The shape methods work on the first shape of the engine
 * instance's rigid body and do nothing when a link on the way to it is null.
 */
#include "app/common/scene/layout/CollisionBoxInstanceObject.h"

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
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
    // The part is switched off even when the info could not be prepared; the answer reports only
    // the preparation.
    if (CollisionPart* part = getCollisionObject()) part->SetActive(false);
    return prepared;
}

void VireoVFXInstanceObject::onEnabledChanged() {
    effect::EffectManager* manager = effect::EffectManager::getInstance();
    if (!manager) {
        // exchange returns the earlier value, so the message appears once per run, whichever
        // thread comes first.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[Layout] no effect manager: placed effects are not switched\n");
        return;
    }
    // The manager keeps the layout's effects by the instance's id.
    FixedName id;
    getId(&id);
    const char* name = id.c_str();
    // Switching on replays an effect that has already ended and plays one that has not.
    if (!isEnabled()) manager->exitLoopFieldEffect(name);
    else if (manager->isFieldEffectEnded(name)) manager->replayFieldEffect(name);
    else manager->playFieldEffect(name);
}

namespace {
::Varn::Kiva::Engine::Kinet::RigidDynamics::Shape* firstCollisionShape(VireoLayoutInstanceObject::EngineInstance* engine) {
    L::ILayoutInstanceObjectProperty* property = engine ? engine->GetProperty() : nullptr;
    auto* part = property ? property->GetRigidBodyManipulator() : nullptr;
    auto* body = part ? part->GetBody() : nullptr;
    return body ? body->GetFirstShape() : nullptr;
}
}  // namespace

void VireoLayoutInstanceObject::resizeCollisionShape(float width, float height) {
    auto* shape = firstCollisionShape(getLayoutInstance());
    if (!shape || !shape->GetShapeData()) return;
    // Width serves both horizontal axes. The new local matrix replaces the old one and shifts the
    // shape by height - 2, so a height of 3 raises it by 1 and a height of 2 leaves it at the
    // origin.
    shape->SetRadii(::Varn::Kiva::Engine::Math::Vector(width, height, width, 1.0f));
    Matrix44 local;
    Matrix44::makeTranslation(local, ::Varn::Kiva::Engine::Math::Vector(0.0f, height - 2.0f, 0.0f, 1.0f));
    shape->SetLocalMatrix(local);
}

void VireoLayoutInstanceObject::setCollisionShapeSize(float x, float y, float z) {
    auto* shape = firstCollisionShape(getLayoutInstance());
    if (!shape || !shape->GetShapeData()) return;
    // Unlike resizeCollisionShape, this leaves the shape's local matrix alone.
    shape->SetRadii(::Varn::Kiva::Engine::Math::Vector(x, y, z, 0.0f));
}

bool VireoVFXInstanceObject::prepareInfo() {
    const std::uint32_t offsets[] = {32, 36};
    return convertInfoWords(info_, offsets, 2);
}

const std::uint32_t* VireoVFXInstanceObject::getInfoFlags() const {
    // 36 bytes cover only the word at 32, so the second converted word must not be read through
    // the returned pointer.
    if (!info_.present() || info_.size < 36 || recordState(info_.data) != RecordState::Converted) return nullptr;
    return reinterpret_cast<const std::uint32_t*>(info_.data + 32);
}

bool VireoVFXInstanceObject::initialize() {
    const bool prepared = VireoLayoutInstanceObject::initialize();
    const std::uint32_t* flags = getInfoFlags();
    // Without readable flags the enabled state stays as it was.
    if (flags && (*flags & kStartsOff) != 0) markEnabled(false);
    return prepared;
}

}  // namespace vireo::scene::Layout
