/*
 * Answers the effects engine's questions about joints and matrices by passing them to the actor in
 * target_. Each forwarding call checks target_ first, so an object without a target can still be
 * asked: counts and indexes come back as 0 and setters do nothing.
 */
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/VfxActor.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace VfxMemory = ::Varn::Kiva::Engine::Vfx::Common::Memory;

// The target's name is read only here; a later SetTarget leaves this object's name alone.
VfxActor::VfxActor(Actor* target) : KivaActor(target ? target->GetName() : ""), target_(target) {}

VfxActor::VfxActor(const char* name, Actor* target) : KivaActor(name), target_(target) {}

VfxActor::~VfxActor() = default;

std::int32_t VfxActor::GetJointCount() { return target_ ? target_->GetJointCount() : 0; }

void* VfxActor::operator new(std::size_t size) noexcept {
    return VfxMemory::Malloc(size, VfxMemory::kCategoryActor, 16,
                             "Varn::Kiva::Engine::Fw::SceneObject::VfxActor");
}

void VfxActor::operator delete(void* block) noexcept {
    VfxMemory::Free(block);
}

const VfxActor::Matrix44& VfxActor::GetWorldMatrix() {
    ModelObject* model = target_ ? target_->GetModelObject() : nullptr;
    return model ? model->GetMatrix() : KivaActor::GetWorldMatrix();
}

std::int32_t VfxActor::GetJointIndex(const char* name) {
    if (!name || !target_) return 0;
    return target_->FindJoint(name);
}

VfxActor::Matrix44& VfxActor::GetJointLocalMatrix(Matrix44& out, std::int32_t joint) {
    // Without a target, out goes back exactly as the caller filled it, so it needs a usable value
    // beforehand.
    if (target_) target_->GetJointRelativeMatrix(out, joint);
    return out;
}

VfxActor::Matrix44& VfxActor::GetJointWorldMatrix(Matrix44& out, std::int32_t joint) {
    if (target_) target_->GetJointWorldMatrix(out, joint);
    return out;
}

// The names cross over: SetJointMatrix here is the actor's world setter, while SetJointLocalMatrix
// goes to the actor's plain SetJointMatrix.
void VfxActor::SetJointMatrix(std::int32_t joint, const Matrix44& matrix) {
    if (target_) target_->SetJointWorldMatrix(joint, matrix);
}

void VfxActor::SetJointLocalMatrix(std::int32_t joint, const Matrix44& matrix) {
    if (target_) target_->SetJointMatrix(joint, matrix);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
