/*
 * Gives effects one interface to a game actor, in one of two modes. Normally it works on the bound
 * actor from GetTarget, through the VfxActor base, through the actor's model, or through the
 * effect services by handle. Once kVfxParamBindProxy has been sent it is a proxy, and most calls
 * are forwarded to the game view of a placed instance's effect actor, looked up anew on each call.
 * A missing actor or proxy target is an ordinary case: setters then do nothing and getters give a
 * fixed fallback, which differs from method to method.
 */
#include <app/common/effect/VireoVfxActor.h>

#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/object/EffectMemory.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

namespace vireo::effect {

namespace {

namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
namespace VfxMemory = Varn::Kiva::Engine::Vfx::Common::Memory;
using Matrix44 = VireoVfxActor::Matrix44;
using Vector = VireoVfxActor::Vector;

constexpr std::uint32_t kUserDataFadeMark = 0x400;
constexpr std::uint32_t kUserDataNoSuppression = 0x100000;
// The one kind isEffectSuppressed looks at; for other kinds it answers false.
constexpr std::uint32_t kSuppressionKind = 2;

Matrix44 identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// Passes a null actor through as a null model, so callers need only one check for both cases.
SO::ModelObject* modelOf(SO::Actor* actor) { return actor ? actor->GetModelObject() : nullptr; }

}  // namespace

VireoVfxActor::VireoVfxActor(const char* name) : VfxActor(name, nullptr) {}

VireoVfxActor::~VireoVfxActor() = default;

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so creators must check for it. The matching operator delete returns the block to
// the same allocator.
void* VireoVfxActor::operator new(std::size_t size) noexcept {
    return VfxMemory::Malloc(size, kVfxMemoryTypeDefault, 16, "vireo::effect::VireoVfxActor");
}

void VireoVfxActor::operator delete(void* block) noexcept { VfxMemory::Free(block); }

// Resolved on every call and not kept, because the instance's external objects and effect actor
// are asked for afresh each time. Callers must handle null, which covers an instance that was not
// found, one without external objects and one without an effect actor.
IVireoVfxActor* VireoVfxActor::getProxyTarget() {
    if (!proxyInstance_) return nullptr;
    IEffectServices& services = effectServices();
    if (services.getInstanceExternalObjectCount(proxyInstance_) <= 0) return nullptr;
    Varn::Kiva::Engine::KivaVfx::Kax::KivaActor* actor = services.getInstanceEffectActor(proxyInstance_);
    if (!actor) return nullptr;
    // The number is read back as an IVireoVfxActor pointer, so whoever answers kVfxParamGameView
    // must convert to that interface first, as getParameter does; a 0 becomes null.
    return reinterpret_cast<IVireoVfxActor*>(actor->GetParameter(kVfxParamGameView, 0));
}

// The key to nearly every service call here. -1 means there is no bound actor, and callers test
// for it before using the handle.
std::int32_t VireoVfxActor::getBoundHandle() {
    Actor* bound = GetTarget();
    return bound ? effectServices().getHandleOfKivaActor(bound) : -1;
}

// ---- The actor chain ----

const Matrix44& VireoVfxActor::GetWorldMatrix() {
    if (!isProxy()) return VfxActor::GetWorldMatrix();
    // A proxy's answer is a copy; each thread keeps its own until its next question.
    thread_local Matrix44 answer;
    answer = getWorldMatrix();
    return answer;
}

// An index stored through kVfxParamJointName wins over the name passed in: with 7 stored, every
// name answers 7. Sending that parameter with 0 puts the index back to -1 and lookups by name
// resume.
std::int32_t VireoVfxActor::FindJointIndex(const char* name) {
    return cachedJointIndex_ != -1 ? cachedJointIndex_ : getJointIndex(name);
}

// The cheap opt-outs come first: the effect's own user data bit, then this actor's flag. Only then
// is the service asked, and an unbound actor is not suppressed.
bool VireoVfxActor::isEffectSuppressed(std::uint32_t kind, IEffect* effect) {
    if (kind != kSuppressionKind || isProxy()) return false;
    if (effect && (effect->GetUserData() & kUserDataNoSuppression) != 0) return false;
    if ((flags_ & kFlagNoSuppression) != 0) return false;
    const std::int32_t handle = getBoundHandle();
    return handle != -1 && effectServices().isObjectSuppressed(handle);
}

std::uintptr_t VireoVfxActor::getParameter(std::uint32_t kind, std::uintptr_t arg) {
    switch (kind) {
    case kVfxParamEngineActor:
        // Unlike most forwarded calls, a proxy without a target falls through to its own GetTarget
        // here instead of a fixed answer.
        if (isProxy()) {
            if (IVireoVfxActor* target = getProxyTarget()) return target->getParameter(kind, arg);
        }
        return reinterpret_cast<std::uintptr_t>(GetTarget());
    case kVfxParamSceneHandle:
        // Widened through the signed type, so -1 arrives with all bits set and reads as -1 again
        // when cast back to a signed integer.
        return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(getBoundHandle()));
    case kVfxParamGameView:
        return reinterpret_cast<std::uintptr_t>(static_cast<IVireoVfxActor*>(this));
    // The mask set for the effect comes first, with -1 meaning none; after that the bound actor's
    // mask for actorPart_ is used. If there is no handle either, the answer is 0xffffffff. The
    // cast through 32 bits leaves the upper half clear, unlike the scene handle above.
    case kVfxParamMeshMask: {
        const std::int32_t mask = getEffectMeshMask(reinterpret_cast<IEffect*>(arg));
        if (mask != -1) return static_cast<std::uintptr_t>(static_cast<std::uint32_t>(mask));
        const std::int32_t handle = getBoundHandle();
        const std::int32_t partMask =
            handle == -1 ? -1 : effectServices().getActorPartMeshMask(handle, static_cast<std::int32_t>(actorPart_));
        return static_cast<std::uintptr_t>(static_cast<std::uint32_t>(partMask));
    }
    case kVfxParamFadeMark: {
        IEffect* effect = reinterpret_cast<IEffect*>(arg);
        return effect && (effect->GetUserData() & kUserDataFadeMark) != 0 ? 1 : 0;
    }
    case kVfxParamAttachOption:
        return (flags_ & kFlagAttachOption) != 0 ? 1 : 0;
    case kVfxParamSpecialState: {
        const std::int32_t handle = getBoundHandle();
        return handle == -1 ? 0 : (effectServices().getActorSpecialStateFlag(handle) != 0 ? 1 : 0);
    }
    case kVfxParamOwnerActor:
        return reinterpret_cast<std::uintptr_t>(ownerActor_);
    case kVfxParamActorPart:
        return actorPart_;
    default:
        return 0;
    }
}

void VireoVfxActor::setParameter(std::uint32_t kind, std::uintptr_t value) {
    switch (kind) {
    case kVfxParamBindProxy: {
        // A proxy from here on, whether or not the instance is found.
        flags_ |= kFlagProxy;
        const VfxProxyBinding* binding = reinterpret_cast<const VfxProxyBinding*>(value);
        // Returning here leaves the proxy flag set with no new instance. If none was found
        // earlier, getProxyTarget gives null and the forwarded calls use their fallbacks.
        if (!binding || !binding->instanceName) return;
        const FixedName name = FixedName::fromText(binding->instanceName);
        IEffectServices& services = effectServices();
        void* instance = services.findPlacedInstance(kProxyCategory, name);
        // An instance without external objects is not kept, since getProxyTarget would refuse it
        // as well.
        if (instance && services.getInstanceExternalObjectCount(instance) > 0) proxyInstance_ = instance;
        return;
    }
    // The value is not read here or for kVfxParamAttachOption: sending the parameter sets the
    // flag, even with 0.
    case kVfxParamFadeMark:
        flags_ |= kFlagFadeSet;
        return;
    case kVfxParamJointName:
        // The name is resolved once, in the mode the actor is in now. For a proxy,
        // kVfxParamBindProxy therefore has to come first, or the index belongs to the actor's own
        // joints.
        cachedJointIndex_ = value ? getJointIndex(reinterpret_cast<const char*>(value)) : -1;
        return;
    case kVfxParamAttachOption:
        flags_ |= kFlagAttachOption;
        return;
    case kVfxParamOwnerActor:
        ownerActor_ = reinterpret_cast<Actor*>(value);
        return;
    case kVfxParamActorPart:
        actorPart_ = static_cast<std::uint32_t>(value);
        return;
    default:
        return;
    }
}

Matrix44 VireoVfxActor::getWorldMatrix() {
    if (isProxy()) {
        IVireoVfxActor* target = getProxyTarget();
        return target ? target->getWorldMatrix() : identity();
    }
    return VfxActor::GetWorldMatrix();
}

// ---- Joints ----

std::int32_t VireoVfxActor::getJointIndex(const char* name) {
    if (isProxy()) {
        IVireoVfxActor* target = getProxyTarget();
        return target ? target->getJointIndex(name) : 0;
    }
    return VfxActor::GetJointIndex(name);
}

Matrix44& VireoVfxActor::getJointLocalMatrix(Matrix44& out, std::int32_t index) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) return target->getJointLocalMatrix(out, index);
        out.setIdentity();
        return out;
    }
    // The base is still called when unbound; setting identity first gives out a defined value in
    // case that call does not write it.
    if (!GetTarget()) out.setIdentity();
    return VfxActor::GetJointLocalMatrix(out, index);
}

Matrix44& VireoVfxActor::getJointWorldMatrix(Matrix44& out, std::int32_t index) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) return target->getJointWorldMatrix(out, index);
        out.setIdentity();
        return out;
    }
    if (!GetTarget()) out.setIdentity();
    return VfxActor::GetJointWorldMatrix(out, index);
}

// Without a proxy target the matrix is dropped, not held back for a target that turns up later.
void VireoVfxActor::setJointMatrix(std::int32_t index, const Matrix44& matrix) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setJointMatrix(index, matrix);
        return;
    }
    VfxActor::SetJointMatrix(index, matrix);
}

void VireoVfxActor::setJointLocalMatrix(std::int32_t index, const Matrix44& matrix) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setJointLocalMatrix(index, matrix);
        return;
    }
    VfxActor::SetJointLocalMatrix(index, matrix);
}

std::int32_t VireoVfxActor::getJointCount() {
    if (isProxy()) {
        IVireoVfxActor* target = getProxyTarget();
        return target ? target->getJointCount() : 0;
    }
    return VfxActor::GetJointCount();
}

// Builds a matrix that follows the actor but sits at its surface height. With the joint at (2,
// 1.5, 7) and a height of 0.25, the position becomes (2, 0.25, 7) and the rotation is kept.
// Proxies, unbound actors and actors without a surface height get identity and false, so callers
// should test the result.
bool VireoVfxActor::getSurfaceTransMatrix(Matrix44& out) {
    const std::int32_t handle = isProxy() ? -1 : getBoundHandle();
    float height = 0.0f;
    Actor* bound = GetTarget();
    if (handle == -1 || !bound || !effectServices().getActorSurfaceHeight(handle, height)) {
        out.setIdentity();
        return false;
    }
    // -1 is kept too: the lookup is simply tried again next time.
    if (transJointIndex_ == -1) transJointIndex_ = bound->FindJoint("trans");
    if (transJointIndex_ != -1) {
        bound->GetJointWorldMatrix(out, transJointIndex_);
    } else {
        // An actor without that joint uses its own world matrix, still with the height replaced
        // below.
        out = VfxActor::GetWorldMatrix();
    }
    out.row[3].y = height;
    return true;
}

// ---- Model, drawable and colours ----

IVireoVfxActor::DrawableObject* VireoVfxActor::getDrawable() {
    if (isProxy()) {
        IVireoVfxActor* target = getProxyTarget();
        return target ? target->getDrawable() : nullptr;
    }
    // The owner actor's model takes precedence over the bound actor's. If the owner has a model
    // but no drawable, the answer is null and the bound actor is not tried. The mesh layer and
    // group setters for vectors and scalars inherit this choice.
    if (SO::ModelObject* owner = modelOf(ownerActor_)) return owner->GetDrawable();
    if (SO::ModelObject* model = modelOf(GetTarget())) return model->GetDrawable();
    return nullptr;
}

bool VireoVfxActor::getCollisionSize(Vector& out) {
    if (isProxy()) {
        IVireoVfxActor* target = getProxyTarget();
        return target ? target->getCollisionSize(out) : false;
    }
    const std::int32_t handle = getBoundHandle();
    if (handle == -1 || !effectServices().getActorCollisionSize(handle, out)) return false;
    // y is rewritten from both values, so x must still be the service's own: x 0.4 and y 1.0 give
    // y 0.9.
    out.y = out.y * 0.5f + out.x;
    return true;
}

void VireoVfxActor::setVisibleByEffect(bool visible) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setVisibleByEffect(visible);
        return;
    }
    const std::int32_t handle = getBoundHandle();
    if (handle != -1) effectServices().setActorHiddenByReason(handle, kHideReasonEffect, visible);
}

// The model receives all four components, but the drawable keeps its current alpha: setting (1, 0,
// 0, 0.2) on a drawable whose alpha is 0.8 stores (1, 0, 0, 0.8) there. Both belong to the bound
// actor; the owner actor is not consulted.
void VireoVfxActor::setColor(const Vector& rgba) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setColor(rgba);
        return;
    }
    SO::ModelObject* model = modelOf(GetTarget());
    if (!model) return;
    model->SetColor(rgba);
    if (DrawableObject* drawable = model->GetDrawable()) {
        const float* kept = drawable->GetColour();
        const float colour[4] = {rgba.x, rgba.y, rgba.z, kept[3]};
        drawable->SetColour(colour);
    }
}

// The fallback is black with w 1, whereas getAlpha falls back to 0, so the two disagree when there
// is no model.
Vector VireoVfxActor::getColor() {
    if (isProxy()) {
        IVireoVfxActor* target = getProxyTarget();
        return target ? target->getColor() : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    }
    SO::ModelObject* model = modelOf(GetTarget());
    return model ? model->GetColor() : Vector{0.0f, 0.0f, 0.0f, 1.0f};
}

// Goes through getDrawable, so with an owner actor set it is the owner's meshes that change, not
// those of the bound actor.
void VireoVfxActor::setMeshLayerVector(const float value[2], std::uint32_t layerMask) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setMeshLayerVector(value, layerMask);
        return;
    }
    if (DrawableObject* drawable = getDrawable()) drawable->SetMeshLayerVector(value, layerMask);
}

void VireoVfxActor::setMeshGroupVector(const float value[2], std::uint32_t groupMask) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setMeshGroupVector(value, groupMask);
        return;
    }
    if (DrawableObject* drawable = getDrawable()) drawable->SetMeshGroupVector(value, groupMask);
}

void VireoVfxActor::setMeshLayerScalar(float value, std::uint32_t layerMask) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setMeshLayerScalar(value, layerMask);
        return;
    }
    if (DrawableObject* drawable = getDrawable()) drawable->SetMeshLayerScalar(value, layerMask);
}

void VireoVfxActor::setMeshGroupScalar(float value, std::uint32_t groupMask) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setMeshGroupScalar(value, groupMask);
        return;
    }
    if (DrawableObject* drawable = getDrawable()) drawable->SetMeshGroupScalar(value, groupMask);
}

void VireoVfxActor::setAlpha(float alpha) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setAlpha(alpha);
        return;
    }
    if (SO::ModelObject* model = modelOf(GetTarget())) model->SetAlpha(alpha);
}

float VireoVfxActor::getAlpha() {
    if (isProxy()) {
        IVireoVfxActor* target = getProxyTarget();
        return target ? target->getAlpha() : 0.0f;
    }
    SO::ModelObject* model = modelOf(GetTarget());
    return model ? model->GetAlpha() : 0.0f;
}

// Set on the bound actor's model, unlike the vector and scalar setters above, which may reach the
// owner actor's drawable.
void VireoVfxActor::setMeshGroupAlpha(float alpha) {
    if (isProxy()) {
        if (IVireoVfxActor* target = getProxyTarget()) target->setMeshGroupAlpha(alpha);
        return;
    }
    if (SO::ModelObject* model = modelOf(GetTarget())) model->SetMeshAlpha(alpha);
}

// Writes only while the byte is below the threshold and returns the value from before. From 2, a
// call with threshold 5 and value 5 returns 2 and stores 5; repeating it returns 5 and changes
// nothing. The byte is this object's own, for proxies too.
std::uint8_t VireoVfxActor::raiseStateByte(std::uint8_t threshold, std::uint8_t value) {
    const std::uint8_t old = stateByte_;
    if (stateByte_ < threshold) stateByte_ = value;
    return old;
}

// Does nothing itself on an ordinary actor: the notice is only passed along, and a target that is
// itself a VireoVfxActor proxy passes it on again.
void VireoVfxActor::onProxyDetached() {
    if (!isProxy()) return;
    if (IVireoVfxActor* target = getProxyTarget()) target->onProxyDetached();
}

void VireoVfxActor::onProxyAttached() {
    if (!isProxy()) return;
    if (IVireoVfxActor* target = getProxyTarget()) target->onProxyAttached();
}

// ---- Winds ----

void VireoVfxActor::createPointWind(std::intptr_t& out, const Vector& position, std::int32_t level, float power) {
    if (isProxy()) {
        IVireoVfxActor* target = getProxyTarget();
        if (target) {
            target->createPointWind(out, position, level, power);
        } else {
            out = -1;
        }
        return;
    }
    const std::int32_t handle = getBoundHandle();
    out = handle == -1 ? -1 : effectServices().createPointWind(handle, position, level, power);
}

void VireoVfxActor::createDirectionalWind(std::intptr_t& out, const Vector& position, const Vector& direction,
                                          std::int32_t level, float power) {
    if (isProxy()) {
        IVireoVfxActor* target = getProxyTarget();
        if (target) {
            target->createDirectionalWind(out, position, direction, level, power);
        } else {
            out = -1;
        }
        return;
    }
    const std::int32_t handle = getBoundHandle();
    out = handle == -1 ? -1 : effectServices().createDirectionalWind(handle, position, direction, level, power);
}

// Winds are addressed by id alone, and the ids made here come from the effect services, so these
// five calls need neither the proxy step nor a bound actor. An id of -1 is passed on as it is.
void VireoVfxActor::destroyWind(std::intptr_t wind) { effectServices().destroyWind(wind); }
void VireoVfxActor::setWindDirection(std::intptr_t wind, const Vector& d) { effectServices().setWindDirection(wind, d); }
void VireoVfxActor::setWindPosition(std::intptr_t wind, const Vector& p) { effectServices().setWindPosition(wind, p); }
void VireoVfxActor::setWindLevel(std::intptr_t wind, std::int32_t level) { effectServices().setWindLevel(wind, level); }
void VireoVfxActor::setWindPower(std::intptr_t wind, float power) { effectServices().setWindPower(wind, power); }

// ---- Overlap shapes ----

std::int32_t VireoVfxActor::getOverlapShapes(OverlapShapeInfo* out, std::uint8_t kind) {
    if (isProxy() || !out) return 0;
    const std::int32_t handle = getBoundHandle();
    if (handle == -1) return 0;
    IEffectServices& services = effectServices();
    const std::int32_t count = services.getActorOverlapShapeCount(handle);
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        EffectOverlapShape shape;
        // A failed read or another kind uses no output slot: for shapes of kinds 1, 2, 1 and a
        // request for 1, the first and third land in out[0] and out[1].
        if (!services.getActorOverlapShape(handle, i, shape) || shape.kind != kind) continue;
        // The caller's array holds kMaxOverlapShapeInfos: a further match ends the walk.
        if (written == kMaxOverlapShapeInfos) break;
        out[written].matrix = shape.bodyMatrix;
        out[written].radius = shape.horizontalRadius;
        ++written;
    }
    return written;
}

// Counts shapes of every kind and without the array limit, so it can exceed what getOverlapShapes
// returns.
std::int32_t VireoVfxActor::getOverlapShapeCount() {
    if (isProxy()) return 0;
    const std::int32_t handle = getBoundHandle();
    return handle == -1 ? 0 : effectServices().getActorOverlapShapeCount(handle);
}

}  // namespace vireo::effect
