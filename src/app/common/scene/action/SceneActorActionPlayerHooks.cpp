// The action player's user data, its character proxy and the engine actor's per-frame hooks.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <app/common/animation/EnhanceAnimationController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <app/common/scene/action/SceneActorIKRaycast.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cmath>

namespace vireo::scene {

namespace C = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}
// The physics hooks require both bits; having only one of them is not enough.
constexpr std::uint32_t kVisibleAndSkinned = bit(22) | bit(28);
}  // namespace

// Only the main part gets a proxy, and only one for each bound engine actor; bindEngineActor
// clears both pointers when the actor changes, which allows a new one.
bool SceneActorActionPlayer::createCharacterProxy_(RD::World* world) {
    if (partIndex_ != 0 || !engineActor_ || !world || proxy_) return false;
    auto* proxy = new SceneActorCharacterProxy(world);
    // The engine actor deletes the proxy itself when it already has a controller.
    C::CharacterController* controller = engineActor_->CreateCharacterController(proxy);
    // With no controller returned, the new proxy is already deleted, so it must not be touched or
    // stored. The members are therefore set only after this check.
    if (!controller) return false;
    proxy_ = proxy;
    proxyController_ = controller;
    proxy->setOwnerHandle(owner_ ? owner_->ownerHandle : -1);
    proxy->setCollisionMove(true);
    return true;
}

// Gives a cast to each IK layer that has feet and returns how many layers received one. A model
// without an IK controller gives 0.
std::int32_t SceneActorActionPlayer::createIkRaycasts_(RD::World* world) {
    auto* model = engineActor_ ? engineActor_->GetModelObject() : nullptr;
    C::IKController* ik = model ? model->GetIKController() : nullptr;
    if (!ik) return 0;
    std::int32_t made = 0;
    for (std::int32_t i = 0; i < ik->GetLayerCount(); ++i) {
        auto* layer = ik->GetIKLayer(i);
        const std::int32_t feet = layer ? layer->GetRaycastCount() : 0;
        if (feet <= 0) continue;
        // The layer owns the cast from here on.
        if (IKRaycast* cast = IKRaycast::create(feet, world, &layoutHandle_)) {
            layer->SetRaycast(cast);
            ++made;
        }
    }
    return made;
}

// Teleports, or moves the proxy through its transform. The second way reads the current matrix and
// replaces only the translation row, so the rotation is kept. The w component is forced to 1 in
// both cases, whatever the caller passes.
bool SceneActorActionPlayer::setProxyPosition(const Vector& position, bool teleport) {
    if (!proxyController_) return false;
    if (teleport) {
        proxyController_->Teleport(Vector(position.x, position.y, position.z, 1.0f));
        return true;
    }
    Matrix44 m;
    proxyController_->GetTransform(&m);
    m[3] = Vector(position.x, position.y, position.z, 1.0f);
    proxyController_->SetTransform(m, false);
    return true;
}

// A snap mode of 2 leaves the walking snap as it is, 0 turns it off, and other values turn it on.
void SceneActorActionPlayer::setProxyGrounded(bool on, std::int32_t snapMode) {
    if (!proxy_) return;
    proxy_->SetFlag(SceneActorCharacterProxy::kStickToGround, on);
    if (snapMode != 2) proxy_->setSnapWhileWalking(snapMode != 0);
}

void SceneActorActionPlayer::setProxySuspended(bool on) {
    if (proxy_) proxy_->setSuspended(on);
}

bool SceneActorActionPlayer::isProxyTouchingCharacter() const {
    return proxy_ && proxy_->isTouchingCharacter();
}
bool SceneActorActionPlayer::isProxyTouchingWall() const {
    return proxy_ && proxy_->isTouchingWall();
}
bool SceneActorActionPlayer::isProxySuspended() const {
    return proxy_ && proxy_->HasFlag(SceneActorCharacterProxy::kSuspended);
}
bool SceneActorActionPlayer::isProxySnapWhileWalking() const {
    return proxy_ && proxy_->HasFlag(SceneActorCharacterProxy::kSnapWhileWalking);
}
bool SceneActorActionPlayer::isProxyWithoutGround() const {
    return proxy_ && proxy_->HasFlag(SceneActorCharacterProxy::kNoGround);
}
bool SceneActorActionPlayer::isProxyOnObject() const {
    return proxy_ && proxy_->groundObjectId() != 0;
}
void* SceneActorActionPlayer::getProxyBodyUserData() const {
    return proxy_ && proxy_->GetBody() ? proxy_->GetBody()->GetUserData() : nullptr;
}
std::int32_t SceneActorActionPlayer::getProxyMapBlockWall() const {
    return proxy_ ? proxy_->mapBlockWallValue() : 0;
}

// Without a proxy the output is still written, as the origin with w = 1, so a caller that ignores
// the result does not read an unset vector. A null output is allowed in that case.
bool SceneActorActionPlayer::getProxyLastGround(Vector* out) const {
    if (!proxy_) {
        if (out) *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return false;
    }
    return proxy_->getLastGroundPosition(out);
}

void SceneActorActionPlayer::invalidateProxyProbe() {
    if (proxy_) proxy_->invalidateProbeCache();
}

Vector SceneActorActionPlayer::getProxyAuxVectorA() const {
    return proxy_ ? proxy_->spareVector(0) : Vector(0.0f, 0.0f, 0.0f, 1.0f);
}
Vector SceneActorActionPlayer::getProxyAuxVectorB() const {
    return proxy_ ? proxy_->spareVector(1) : Vector(0.0f, 0.0f, 0.0f, 1.0f);
}

// This switches the engine hooks on and off for the part: with the user data cleared,
// fromEngineActor returns null and the hooks below return at once.
void SceneActorActionPlayer::setEngineActorUserData(bool on) {
    if (engineActor_) engineActor_->SetUserData(on ? reinterpret_cast<std::uintptr_t>(&userData_) : 0);
}

void SceneActorActionPlayer::setProxyBodyUserData(bool on) {
    RD::RigidBody* body = proxy_ ? proxy_->GetBody() : nullptr;
    if (!body) return;
    if (!on)
        body->SetUserData(nullptr);
    else if (!body->GetUserData())
        body->SetUserData(&userData_);
}

bool SceneActorActionPlayer::getControllerPosition(Vector* out) const {
    if (!proxyController_) {
        if (out) *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return false;
    }
    Matrix44 m;
    proxyController_->GetTransform(&m);
    if (out) *out = m[3];
    return true;
}

// Finds the start speed whose steps at 30 frames a second add up to the height. c is the speed
// lost per frame and e that loss as distance. Gravity 900 and height 10 give c = 30, e = 1 and 30
// * (9 - 1) * 0.5 = 120, or 4 + 3 + 2 + 1 = 10 units over four frames. Gravity must be above 0, as
// e is a divisor.
float SceneActorActionPlayer::jumpStartSpeed(float gravity, float height) {
    const float c = gravity * 0.033333335f;
    const float e = c * 0.033333335f;
    return c * (std::sqrt(8.0f * height / e + 1.0f) - 1.0f) * 0.5f;
}

// The user data is cast without a check, so an engine actor passed here must carry either zero or
// an ActorUserData block.
SceneActorActionPlayer* SceneActorActionPlayer::fromEngineActor(Actor* actor) {
    if (!actor) return nullptr;
    auto* data = reinterpret_cast<ActorUserData*>(actor->GetUserData());
    return data ? data->player : nullptr;
}

bool SceneActorActionPlayer::footstepsAudible(std::int32_t rangeType, std::uint8_t distanceFlags) {
    // A distant actor's steps are not analysed: each range type gives up at its distance bit.
    switch (rangeType) {
        case 0: return true;
        case 1: return (distanceFlags & (1u << 3)) == 0;
        case 2: return (distanceFlags & (1u << 4)) == 0;
        case 3: return (distanceFlags & (1u << 5)) == 0;
        default: return false;
    }
}

// Foot sounds are analysed only for a main part whose owner is not riding and is near enough for
// its range type, while the physics state is updated for any part that passes the first test. A
// null elapsed counts as 0 ms for the sounds.
void SceneActorActionPlayer::physicsFirstHook(Actor* actor, std::int32_t* elapsed) {
    SceneActorActionPlayer* player = fromEngineActor(actor);
    if (!player || (player->behaviour_ & kVisibleAndSkinned) != kVisibleAndSkinned) return;
    SceneActor* owner = player->owner_ ? player->owner_->owner : nullptr;
    if (player->partIndex_ == 0 && player->engineActor_ && owner && player->footSe_ && owner->ridingTarget == -1 &&
        footstepsAudible(owner->getSoundRangeType(), owner->distanceFlags))
        player->footSe_->update(elapsed ? static_cast<std::uint32_t>(*elapsed) : 0u);
    // The part's model controls (and with them the IK target list) are updated by the part's
    // own update, once a frame; the physics state folds its masks here.
    player->physicsState.update(elapsed);
}

void SceneActorActionPlayer::physicsSecondHook(Actor* actor, std::int32_t* /*elapsed*/) {
    SceneActorActionPlayer* player = fromEngineActor(actor);
    if (!player || (player->behaviour_ & kVisibleAndSkinned) != kVisibleAndSkinned) return;
    if (player->partIndex_ != 0 || !player->engineActor_) return;
    SceneActor* owner = player->owner_ ? player->owner_->owner : nullptr;
    if (!owner) return;
    // Comes before the mask below on purpose: a ground query rewrites bit 1 of the owner's layout
    // flags, which the mask reads. Bit 21 turns the query off, and the mask then uses the flags as
    // they stand.
    if (!(player->behaviour_ & bit(21))) player->updateGroundSurface(owner);
    if (player->footSe_) {
        // What the foot sounds read of this frame's ground besides the query's names.
        player->footGround_.inWater = (owner->modelFlags & bit(7)) != 0;
        player->footGround_.charaPack = charaSpecSoundPack(player->charaSpec_);
    }
    // The physics ground mask: foot IK refused by the surface turns the ground features on.
    std::uint32_t mask = (owner->objectFlagWord2 & bit(14)) ? 1u : 0u;
    // With layout bit 1 clear, an actor outside the party gets 0x2026, which is the party's 0x26
    // plus bit 13. If bit 0 was set above as well, the result is 0x2027.
    if (!(owner->layoutFlags & bit(1))) mask |= owner->isPlayerOrPartyMember(false) ? 0x26u : 0x2026u;
    player->modelControls_.setGroundMask(mask);
    player->physicsState.setGroundMask(mask);
}

// A character without a row gives an empty name, not an error.
FixedName SceneActorActionPlayer::charaSpecSoundPack(const FixedName& charaSpec) {
    const std::uint8_t* row = SceneDataSheet::findCharaSpecRow(charaSpec);
    return row ? SceneDataSheet::getCharaSpecRowText(row, "s10sSound1") : FixedName{};
}

// Looks up the ground under the actor and stores its sound names and attributes. True means a
// query ran and the results were written, for a miss as well as a hit; false means it was skipped
// and the earlier results still stand.
bool SceneActorActionPlayer::updateGroundSurface(SceneActor* owner) {
    if (!owner || !engineActor_) return false;
    if (engineActor_->FindJoint("trans") < 0) {
        getTransPosition();  // reports the missing element
        return false;
    }
    const Vector at = getTransPosition();
    const float dx = at.x - groundQueryPoint_.x, dy = at.y - groundQueryPoint_.y, dz = at.z - groundQueryPoint_.z;
    // 0.0576 is 0.24 squared, tested separately for the ground plane and for height. A sideways
    // move of 0.3 gives 0.09 and goes on to the query, while one of 0.2 gives 0.04 and does not.
    if (dx * dx + dz * dz <= 0.0576f && dy * dy <= 0.0576f) return false;
    Scene* scene = Scene::getInstance();
    // Owners with this bit skip the interval test, and so does a call made while there is no
    // scene. For the others a negative phase means that none has been drawn yet; it is then kept,
    // so the actor holds its place in the interval.
    if (!(owner->objectFlagWord1 & bit(22)) && scene) {
        // The actor keeps no phase of its own: the first query draws one from the scene's stamps.
        if (groundPhase_ < 0) groundPhase_ = scene->nextStamp();
        if (!scene->isIntervalFrame(groundPhase_, 5)) return false;
    }
    // Cleared only once a query is certain, so the old hit point survives the frames on which this
    // method returns early.
    owner->clearGroundHitPoint();
    const bool bothModes = (behaviour_ & (bit(1) | bit(2))) == (bit(1) | bit(2));
    const bool lowStart = bothModes || (owner->role() == 5 && !(owner->objectFlagWord2 & bit(0)));
    // The probe starts either at the actor's own height or 100 above it: an actor at y = 20 is
    // probed from 20 or from 120.
    const float position[4] = {at.x, lowStart ? at.y : at.y + 100.0f, at.z, 1.0f};

    RD::RigidBody* excluded = scene ? scene->probeExclusionBody : nullptr;
    // Switched off so that the probe cannot hit this body. It has to be active again on every way
    // out, which is why it is restored before the hit is looked at.
    if (excluded) excluded->SetActive(false);
    // The battle style picks the part that receives the names; this one without that part.
    const auto styleSlot = sceneActorFieldHooks().battleStylePartIndex;
    const std::int32_t slot = styleSlot ? styleSlot() : 0;
    // Slots 0, 1 and 2 stand for parts 0, 10 and 20. A slot outside that range, or a part that
    // does not exist, leaves this player as the receiver.
    SceneActorActionPlayer* styled = owner_ && slot >= 0 && slot <= 2 ? owner_->getPart(10 * slot) : nullptr;
    SceneActorActionPlayer* receiver = styled ? styled : this;
    SceneDataSheet::GroundResult info;
    SceneDataSheet::GroundHitBlock block;
    SceneDataSheet* sheet = getCurrentDataSheet();
    // The probe writes the pack and material names directly into the receiver, using the
    // receiver's own character spec. Having no data sheet is handled as a miss.
    const bool hit = sheet && sheet->probeGround(position, receiver->charaSpec_, &receiver->footGround_.pack,
                                                 &receiver->footGround_.material, &info, &block,
                                                 (owner->stateFlags & bit(27)) != 0);
    if (excluded) excluded->SetActive(true);
    // Covers bits 0 to 9 and 11 to 14, that is 0x7BFF. Bit 10 lies between them and is not part of
    // the ground attributes, so both branches leave it alone.
    constexpr std::uint32_t kGroundAttributes = 0x3FFu | (0xFu << 11);
    if (!hit) {
        state_ &= ~bit(2);
        owner->modelFlags &= ~bit(7);
        owner->layoutFlags &= ~kGroundAttributes;
        receiver->footGround_.pack = receiver->footGround_.material = receiver->footGround_.secondPack = FixedName{};
        // Forgets the last query point, so an actor standing away from the origin passes the
        // distance test again and keeps looking for ground even when it does not move.
        groundQueryPoint_ = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return true;
    }
    state_ |= bit(2);
    // The lookup reports neither the hit object's area value nor a water surface, and the
    // actor keeps no area word: draw groups, areas and the in-water mark stay as they are.
    detail::logAbsentOnce("the ground's area value and water surface");
    const std::uint32_t g = info.groundFlags;
    // Packs ground bit 2 into bit 0, ground bit 8 into bit 1, the slope class from bit 2 up, and
    // ground bits 4 to 7 into bits 11 to 14. Ground flags 0x134 with slope class 2 give 1 + 2 + 8
    // + 0x1800 = 0x180B. The slope class must fit in 8 bits to stay within the mask.
    std::uint32_t attributes = ((g >> 2) & 1u) | (((g >> 8) & 1u) << 1) | (std::uint32_t(info.slopeClass) << 2) |
                               (((g >> 4) & 0xFu) << 11);
    owner->layoutFlags = (owner->layoutFlags & ~kGroundAttributes) | attributes;
    receiver->footGround_.secondPack = FixedName{};
    owner->modelFlags &= ~bit(7);
    groundQueryPoint_ = Vector(position[0], position[1], position[2], 0.0f);
    return true;
}

void SceneActorActionPlayer::physicsWaitHook(Actor* actor) {
    SceneActorActionPlayer* player = fromEngineActor(actor);
    if (!player || player->partIndex_ != 0 || !player->engineActor_) return;
    SceneActor* owner = player->owner_ ? player->owner_->owner : nullptr;
    if (!owner) return;
    SceneActorCharacterProxy* proxy = player->proxy_;
    // A box has a facing, so it is turned to match the actor's world matrix; other shapes keep
    // their rotation here.
    if (proxy && proxy->GetShapeKind() == SceneActorCharacterProxy::kBox) {
        Matrix44 world;
        player->getWorldMatrix(world);
        proxy->SetRotation(world);
    }
    Scene* scene = Scene::getInstance();
    RD::RigidBody* body = proxy ? proxy->GetBody() : nullptr;
    // Only the player drives the scene's two follower bodies. The body test also covers a missing
    // proxy, so the proxy can be used freely below.
    if (!scene || !body || !owner->isPlayer(true)) return;
    RD::RigidBody* first = scene->playerFollowerBodies[0];
    RD::RigidBody* second = scene->playerFollowerBodies[1];
    // The first body copies the proxy's user data, position and active state, so a query that hits
    // it leads to the same owner as one that hits the proxy.
    if (first) {
        first->SetUserData(body->GetUserData());
        first->SetPosition(proxy->GetPosition());
        first->SetActive(body->IsActive());
    }
    // The second body is not moved here; it only carries the user data while scene flag 14 is set,
    // and loses it as soon as the flag is cleared.
    if (second) second->SetUserData((scene->flags() & bit(14)) ? body->GetUserData() : nullptr);
}

void SceneActorActionPlayer::attachmentHook(Actor* actor, std::int32_t* /*elapsed*/) {
    // The attached bodies follow the model through the physics state.
    if (SceneActorActionPlayer* player = fromEngineActor(actor)) player->physicsState.updateAttachment();
}

void SceneActorActionPlayer::transformUpdatedHook(Actor* actor, std::int32_t* elapsed) {
    SceneActorActionPlayer* player = fromEngineActor(actor);
    if (!player) return;
    // Dropped before the behaviour test, so these two state bits do not outlive the transform
    // update even on a part that goes no further.
    player->state_ &= ~(bit(1) | bit(2));
    if (!(player->behaviour_ & bit(22))) return;
    SceneActor* owner = player->owner_ ? player->owner_->owner : nullptr;
    if (player->partIndex_ == 0 && owner) {
        // While the owner rides, the carrier's main part keeps the proxy that follows it.
        SceneActorActionPlayer* holder = owner->ridingTarget != -1 ? player->owner_->linkedPart : player;
        // The rider's matrix goes to the holder's proxy, so a missing linked part or one without a
        // controller simply means that no proxy is moved.
        if (holder && holder->proxyController_) {
            Matrix44 m;
            owner->getMatrix(&m);
            holder->proxyController_->SetTransform(m, false);
        }
    }
    // Bit 23 lasts until the first transform update in which time really passes; a step of 0 keeps
    // it.
    if ((player->behaviour_ & bit(23)) && elapsed && *elapsed > 0) player->behaviour_ &= ~bit(23);
    if (player->enhance_ && elapsed) {
        // The facial state is advanced first and then applied, so the pose shows this step's
        // values and not those of the step before.
        player->enhance_->updateFacial(*elapsed);
        player->enhance_->applyFacial(*elapsed);
    }
}

}  // namespace vireo::scene
