// The action player's engine actor made from a character spec row: the resource checks, the
// engine actor from the world's actor container, the proxy and the two body capsules sized
// by the spec, the collision mode, and the release with its thread rule.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorModelUpdateListener.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <cmath>

namespace vireo::scene {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace C = SO::Controllers;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr const char* kReportFile = "src/app/common/scene/SceneActorActionPlayer";
constexpr std::uint32_t kRoleActor = 21;

// n must stay below 32, as a wider shift is undefined; callers with a value from data check it
// first.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

// The spec row's creation columns, by their names in the sheet's layout.
std::int32_t column(const std::uint8_t* row, const char* name) {
    return static_cast<std::int32_t>(SceneDataSheet::getCharaSpecRowValue(row, name));
}

float size(const std::uint8_t* row, const char* name) {
    return SceneDataSheet::getCharaSpecRowFloat(row, name);
}

// Gives null when there is no controller or the controller has no actor, so callers test the
// result before reading flags.
SceneActor* ownerActor(SceneActorActionController* owner) {
    return owner ? owner->owner : nullptr;
}

// Takes and returns plain words so that the same routine serves the direct call and the queued
// one. The model goes first, while the actor is still alive, and an actor that belongs to a
// container is destroyed by it. The pointer is dead afterwards.
std::uintptr_t deleteEngineActorCall(std::uintptr_t actor, std::uintptr_t, std::uintptr_t) {
    auto* a = reinterpret_cast<SO::Actor*>(actor);
    a->DeleteModel();
    if (auto* container = a->GetContainer())
        container->DestroyActor(a);
    else
        delete a;
    return 0;
}

DelegateQueue::Word deleteEngineActorQueued(DelegateQueue::Word actor, DelegateQueue::Word, DelegateQueue::Word) {
    return static_cast<DelegateQueue::Word>(deleteEngineActorCall(static_cast<std::uintptr_t>(actor), 0, 0));
}

// The proxy body's capsule (radius, height), or false for any other first shape.
bool proxyCapsule(const SceneActorCharacterProxy* proxy, float* r, float* h) {
    // Each step may be missing: no proxy, no body yet, or no shape. On false the two outputs are
    // left untouched, and callers use fixed extents instead.
    RD::RigidBody* body = proxy ? proxy->GetBody() : nullptr;
    RD::Shape* shape = body ? body->GetFirstShape() : nullptr;
    if (!shape || shape->GetType() != RD::kCapsule) return false;
    *r = shape->GetShapeData()->params.x;
    *h = shape->GetShapeData()->params.y;
    return true;
}

}  // namespace

// Turns the spec's percentages into modelScale_. A scale of 90 with a range of 20 adds 0 to 19,
// giving 0.90 to 1.09. Two zero columns or flag bit 20 give 1, and an unknown spec keeps the
// present scale. The value is only stored here; createEngineActor_ reads it for the actor, the
// proxy sizes and the overlap bodies, so it has to be set before the creation.
float SceneActorActionPlayer::applySpecScale(const FixedName& spec, std::uint32_t flags) {
    const std::uint8_t* row = SceneDataSheet::findCharaSpecRow(spec);
    if (!row) return modelScale_;
    const std::uint32_t scale = static_cast<std::uint32_t>(column(row, "u9Scale"));
    const std::uint32_t range = static_cast<std::uint32_t>(column(row, "u9ScaleRnd"));
    if ((scale != 0 || range != 0) && !(flags & bit(20))) {
        // The modulo is guarded because a range of zero would divide by zero.
        const std::uint32_t extra = range ? ::Varn::Kiva::Engine::Common::RandomUint32() % range : 0;
        modelScale_ = static_cast<float>(scale + extra) * 0.01f;
    } else {
        modelScale_ = 1.0f;
    }
    return modelScale_;
}

// Builds the engine actor for a character spec, then sets up what depends on it: physics drive,
// proxy limits, bounding extents and mesh groups. An unknown spec is reported and changes nothing.
bool SceneActorActionPlayer::setUpCharacterActor(const FixedName& spec, const char* resourceRoot) {
    const std::uint8_t* row = SceneDataSheet::findCharaSpecRow(spec);
    if (!row) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor, "キャラスペック<%s>がありません", spec.c_str());
        return false;
    }
    // Has to come before createEngineActor_, which finds its row through charaSpec_ and not
    // through the spec it is passed.
    setCharaSpec(spec);
    const FixedName model = SceneDataSheet::getCharaSpecRowText(row, "s12ModelResourceName");
    bool familyFlag = false;
    if (const std::uint8_t* family =
            SceneDataSheet::findCharaFamilyRow(SceneDataSheet::getCharaSpecRowText(row, "s12FamilyResName"))) {
        familyFlag = (ds::readRecordWord(family, 17) & bit(30)) != 0;
        // Takes bits 28 to 30 and drops bit 31: 0xD0000000 shifts to 13 and is masked to 5.
        // Without a family row familyBits_ keeps its value and the flag stays false.
        familyBits_ = (ds::readRecordWord(family, 15) >> 28) & 0x7;
    }
    // The owner's kind word keeps no no-physics bit yet: the main part always asks for physics.
    if (!createEngineActor_(spec, model, resourceRoot, true, true, true, familyFlag)) return false;
    setPhysicsDriven(true);
    if (proxyController_) {
        proxyController_->SetVelocity(Vector(0.0f, 0.0f, 0.0f, 0.0f));
        // The angle is pi / 3, sixty degrees in radians.
        if (proxy_) proxy_->SetSlopeLimit(1.0471976f);
    }
    // The room the body takes, a little wider than the proxy so neighbours keep apart.
    float r = 0.0f, h = 0.0f;
    // These are half sizes, so the height is half the cylinder plus one cap. A radius of 0.3 and a
    // length of 1.2 give 0.55 across and 0.6 + 0.3 + 0.1 = 1.0 up.
    boundingExtents_ = proxyCapsule(proxy_, &r, &h) ? Vector(r + 0.25f, h * 0.5f + r + 0.1f, r + 0.25f, 1.0f)
                                                   : Vector(0.5f, 1.08f, 0.5f, 1.0f);
    // Only the main part, index 0, gets this controller.
    if (partIndex_ == 0) createEnhanceController();
    applyMeshGroups();
    return true;
}

// Follows the same path as the character set-up but without family data, physics drive or an
// enhance controller.
bool SceneActorActionPlayer::setUpWeaponActor(const FixedName& spec, const char* resourceRoot) {
    const std::uint8_t* row = SceneDataSheet::findCharaSpecRow(spec);
    if (!row) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor, "キャラスペック<%s>がありません", spec.c_str());
        return false;
    }
    setCharaSpec(spec);
    const FixedName model = SceneDataSheet::getCharaSpecRowText(row, "s12ModelResourceName");
    if (!createEngineActor_(spec, model, resourceRoot, true, true, true, false)) return false;
    float r = 0.0f, h = 0.0f;
    boundingExtents_ =
        proxyCapsule(proxy_, &r, &h) ? Vector(r, std::max(r, h), r, 1.0f) : Vector(0.5f, 1.08f, 0.5f, 1.0f);
    // Mode A off makes updateCollision_ choose group 16 and switch the bodies off.
    setCollisionModeA(false);
    return true;
}

// Works in a fixed order: check the resources, take an actor from the world's container, bind it
// with its hooks, create the model, then build the proxy, bodies and physics on that model. Every
// way out rebuilds the foot sounds, and a false return leaves no engine actor bound by this call.
bool SceneActorActionPlayer::createEngineActor_(const FixedName& spec, const FixedName& model,
                                                 const char* resourceRoot, bool createProxy, bool createBodies,
                                                 bool physics, bool familyFlag) {
    // A second set-up would orphan the first engine actor and its bodies: they go first.
    if (engineActor_ || bodies_[0] || bodies_[1]) releaseActor();
    SceneActor* owner = ownerActor(owner_);
    // An owner with this bit skips the model lookup, so the check below fails for it. It then
    // returns false without any message, as having no resource is expected there.
    const bool resourceLess = owner && (owner->stateFlags & bit(30)) != 0;
    const ActionPlayerServices& services = actionPlayerServices();
    SO::BaseWorld* world = SO::GetCurrentWorld();
    const std::uint8_t* row = SceneDataSheet::findCharaSpecRow(charaSpec_);
    ResourceNode* modelResource =
        (!resourceLess && services.findModelResource) ? services.findModelResource(model) : nullptr;
    const bool loaded = services.isSpecLoaded && services.isSpecLoaded(spec);
    // Cleared before the checks, so a failed creation doesn't leave the names of an earlier model
    // behind.
    modelName_ = FixedName{};
    userData_.skeletonResource = FixedName{};
    constraintElement_ = FixedName{};
    if (!modelResource || !row || !loaded) {
        if (!resourceLess) {
            if (!modelResource)
                reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor,
                                 "<%s>のリそースがないのにアクター<%s>を生成しようとしました。", spec.c_str(),
                                 model.c_str());
            if (!row)
                reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor,
                                 "キャラスペック <%s>がDBに登録されていません。", spec.c_str());
            if (!loaded)
                reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor, "キャラスペック <%s>が読まれていません。",
                                 spec.c_str());
        }
        rebuildFootSounds(false);
        return false;
    }
    auto* container = world ? world->GetActorContainer() : nullptr;
    auto* created = container ? container->CreateActor(resourceRoot ? resourceRoot : model.c_str(), 1) : nullptr;
    auto* actor = dynamic_cast<SO::Actor*>(created);
    if (!actor) {
        // An object of another type can't be used here, so it is handed back to its container
        // instead of being left in the world.
        if (created) container->DestroyActor(created);
        rebuildFootSounds(false);
        return false;
    }
    actor->SetUpParts();
    modelName_ = model;
    userData_.charaSpec = spec;
    // The skeleton's name is the text column the loaders read as the action pack.
    userData_.skeletonResource = SceneDataSheet::getCharaSpecRowText(row, "s10sActionPack");
    actor->SetUniformScale(modelScale_);
    bindEngineActor(actor);
    // Tells the release methods that the actor is this player's to delete. Without it they only
    // unbind the actor.
    ownsEngineActor_ = true;
    setEngineActorUserData(true);
    // The hooks are in place before CreateModel, so they are already set when the model and its
    // physics come to life. The lambdas capture nothing; each handler gets just the actor and has
    // to reach the player from there.
    if (auto* kiva = dynamic_cast<SceneKivaActor*>(actor)) {
        kiva->setPhysicsFirstHook([](SceneKivaActor* a, std::int32_t* t) -> std::int32_t {
            physicsFirstHook(a, t);
            return 0;
        });
        kiva->setPhysicsSecondHook([](SceneKivaActor* a, std::int32_t* t) -> std::int32_t {
            physicsSecondHook(a, t);
            return 0;
        });
        kiva->setPhysicsWaitHook([](SceneKivaActor* a, std::int32_t*) -> std::int32_t {
            physicsWaitHook(a);
            return 0;
        });
        kiva->setTransformUpdatedHook([](SceneKivaActor* a, std::int32_t* t) -> std::int32_t {
            transformUpdatedHook(a, t);
            return 0;
        });
        kiva->setAttachmentHook([](SceneKivaActor* a, std::int32_t* t) -> std::int32_t {
            attachmentHook(a, t);
            return 0;
        });
    }
    actor->CreateModel(modelResource, physics, true);
    RD::World* physicsWorld = Scene::physicsWorld();
    createIkRaycasts_(physicsWorld);
    auto* kiva = dynamic_cast<SceneKivaActor*>(actor);
    // A movable floor draws in the ordinary rows.
    if (kiva) kiva->setDrawSetting65(owner && owner->testFlagBit(28) ? 0 : 50);

    SO::ModelObject* object = actor->GetModelObject();
    if (kiva && object) {
        const std::int32_t centre = actor->FindJointExact("body_center");
        // A negative index means that the model has no such joint, and the actor keeps the centre
        // it has.
        if (centre >= 0) kiva->setCentreJoint(centre);
        SceneActorActionPlayer* first = owner_ ? owner_->getPart(0) : nullptr;
        auto* firstActor = first ? dynamic_cast<SceneKivaActor*>(first->getEngineActor()) : nullptr;
        // Other parts take over the main part's option bit. The comparison leaves out the main
        // part itself.
        if (firstActor && firstActor != kiva) kiva->setModelOptionBit(firstActor->modelOptionBit());
    }
    const std::uint32_t variation = static_cast<std::uint32_t>(column(row, "u5ModelVariation"));
    if (variation != 0) {
        if (variation < 6)
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor, "ModelVariationは6以上でお願いします。<%s>",
                             spec.c_str());
        // The low six mesh groups are kept and everything above them is replaced by the
        // variation's own bit. Variation 8 turns the mask 0x43 into 0x03 | 0x100 = 0x103. A
        // variation below 6 is reported but still applied, and falls among the kept groups.
        const std::uint32_t keep = bit(6) - 1;
        // A shift by 32 or more is undefined, so such a variation selects no group.
        const std::uint32_t group = variation < 32 ? bit(static_cast<int>(variation)) : 0;
        meshGroupMaskA_ = static_cast<std::int32_t>((static_cast<std::uint32_t>(meshGroupMaskA_) & keep) | group);
        meshGroupMaskB_ = static_cast<std::int32_t>((static_cast<std::uint32_t>(meshGroupMaskB_) & keep) | group);
    }
    if (kiva) {
        kiva->setMustCalculate(column(row, "u1IsPhysicsMustCalc") != 0);
        kiva->setCompress16Bit(column(row, "u1NoSpuCompress16bit") == 0);
    }

    const bool skinned = object && actor->GetJointCount() > 0;
    // Bit 28 records whether the model has joints. The proxy, the bodies and the physics set-up
    // below all depend on the same condition.
    setBehaviourBit(28, skinned, false);
    if (partIndex_ == 0 && skinned) createProxyAndBodies_(row, physicsWorld, createProxy, createBodies);
    if (object) object->SetUpdateListener(modelListener_);
    applyAlpha();
    if (physics && skinned && object) {
        C::PhysicsController* controller = object->GetPhysicsController();
        // A controller the model already has is reused; one is created only when there is none.
        if (!controller) controller = object->CreatePhysicsController(modelResource);
        // The model controls were set up at binding, before the model had its physics.
        modelControls_.release();
        modelControls_.setUp(this, controller, partIndex_ == 0, familyFlag);
        std::uint32_t stateFlags = familyFlag ? ActorPhysicsState::kSetUpFamily : 0u;
        if (owner && owner->testFlagBit(28)) stateFlags |= ActorPhysicsState::kSetUpObjectFlag28;
        physicsState.setUp(this, controller, partIndex_ == 0, stateFlags);
        if (controller) {
            SceneActor* owner = ownerActor(owner_);
            // The overlap controller keeps a pointer to modelControls_ and to the actor, which is
            // why releaseActor resets it before either of them is released.
            overlap_ = std::make_unique<SceneActorOverlapController>(&modelControls_, actor,
                                                                     owner ? owner->handle() : -1);
            overlap_->setResult(&overlapResult_);
            // The spec's resources are loaded by now: the bodies are bound at once.
            overlap_->bindAdditionalData();
            if (modelScale_ != 1.0f) overlap_->applyScale(modelScale_);
        }
    }
    rebuildFootSounds(false);
    return true;
}

// Works out the two body radii and the total length from the proxy shape type, without touching
// the player. For type 1 a radius of 0.4 with no battle size gives max(0.2, 0.3) = 0.3, and a
// height below 1 is raised to 1. Type 3 uses the same columns without those minimums. Other types
// but 2 take their sizes from the finished proxy capsule.
SceneActorActionPlayer::CapsuleSizes SceneActorActionPlayer::capsuleSizes(std::int32_t shapeType, float r, float h,
                                                                          float b, float a, float shapeHalf,
                                                                          float shapeRadius, float shapeHeight) {
    CapsuleSizes out;
    switch (shapeType) {
    case 1:
        out.first = std::max(b > 0.0f ? b : r * 0.5f, 0.3f);
        out.second = a;
        out.length = h <= 1.0f ? 1.0f : h;
        break;
    case 3:
        out.first = b > 0.0f ? b : r * 0.5f;
        out.second = a;
        out.length = h;
        break;
    case 2:
        out.first = 0.0f;
        out.second = 1.0f;
        out.length = shapeHalf * 2.0f;
        break;
    default:
        out.first = shapeRadius;
        out.second = 0.0f;
        out.length = shapeHeight + 2.0f * shapeRadius;
        break;
    }
    return out;
}

// Creates the proxy, shapes it by the spec row and then adds up to two capsule bodies. It returns
// false when there is no proxy, and true once there is one, even if no bodies were asked for or no
// physics world exists.
bool SceneActorActionPlayer::createProxyAndBodies_(const std::uint8_t* row, RD::World* world, bool createProxy,
                                                    bool createBodies) {
    if (!row || partIndex_ != 0 || !createProxy) return false;
    const std::int32_t type = column(row, "i5ProxyShapeType");
    // Type 9 stands for a spec without a proxy, so it has no bodies either.
    if (type == 9) return false;
    if (!createCharacterProxy_(world)) return false;
    setProxyBodyUserData(true);
    // A floor plane asked for before the proxy existed reaches it now.
    setProxySwitch5((behaviour_ & bit(5)) != 0, proxyValue_);

    // The spec's sizes are for scale 1. A radius column of 0.4 at a model scale of 1.5 becomes
    // 0.6.
    const float s = modelScale_;
    const float r = size(row, "f14ProxyShapeSizeX") * s;
    const float h = size(row, "f14ProxyShapeSizeY") * s;
    const float b = size(row, "f14ProxyShapeSize_Battle") * s;
    const float a = size(row, "f14ProxyShapeSize_Add") * s;
    const Vector base(0.0f, 0.0f, 0.0f, 1.0f);
    switch (type) {
    case 1:
        proxyController_->SetupCapsule(r, h <= 1.0f ? 1.0f : h, base);
        break;
    case 3:
        // Resizing needs a body; a fresh proxy has none yet.
        if (!proxyController_->SetCapsuleSize(r, h, base)) proxyController_->SetupCapsule(r, h, base);
        break;
    case 2:
        proxyController_->CreateCubeProxy(1.0f, 1.0f);
        break;
    default:
        proxyController_->CreateCapsuleProxy(0.5f, 1.0f);
        break;
    }
    // Repeated after the shaping, because a fresh proxy has no body at the first call and its body
    // appears only with the shape.
    setProxyBodyUserData(true);
    RD::RigidBody* body = proxy_->GetBody();
    RD::Shape* shape = body ? body->GetFirstShape() : nullptr;
    // A box keeps its half extents; the capsule's radius and cylinder length are the proxy's.
    const float shapeHalf = shape ? shape->GetExtents().y : 0.0f;
    const float shapeRadius = proxy_->GetRadius();
    const float shapeHeight = proxy_->GetLength();
    const CapsuleSizes sizes = capsuleSizes(type, r, h, b, a, shapeHalf, shapeRadius, shapeHeight);

    const float vx = size(row, "f14VfxProxyShapeSizeX");
    const float vy = size(row, "f14VfxProxyShapeSizeY");
    // Both effect sizes must be set to count; otherwise the proxy's own columns are used. Either
    // way capsuleSize_ holds unscaled values, unlike the sizes above.
    if (std::fabs(vx) > 0.001f && std::fabs(vy) > 0.001f)
        capsuleSize_ = Vector(vx, vy, 0.0f, 0.0f);
    else
        capsuleSize_ = Vector(size(row, "f14ProxyShapeSizeX"), size(row, "f14ProxyShapeSizeY"), 0.0f, 0.0f);

    SceneActor* owner = ownerActor(owner_);
    if (owner && body) owner->addRigidBody(body);
    if (!createBodies || !world) return true;
    // The lengths are those of the cylinders, with the caps taken off. A total of 1.8 with radii
    // 0.3 and 0.2 gives 1.2 and then 1.2 - 0.4 = 0.8. The floor of 0.01 keeps a short, wide
    // capsule from getting a zero or negative length.
    const float first = std::max(sizes.length - 2.0f * sizes.first, 0.01f);
    const float second = std::max(first - 2.0f * sizes.second, 0.01f);
    const float radii[2] = {sizes.first, sizes.second};
    const float lengths[2] = {first, second};
    const std::uint8_t groups[2] = {4, 21};
    for (std::int32_t i = 0; i < 2; ++i) {
        // With no second radius bodies_[1] stays null, so code that uses the bodies must test each
        // one.
        if (i == 1 && !(sizes.second > 0.0f)) break;
        auto* capsule = new RD::RigidBody(world);
        capsule->AddCapsuleShape(radii[i], lengths[i]);
        // Lifts the centre by half the full height so that the capsule stands on the origin: 0.6 +
        // 0.3 = 0.9 for the first body in the example above.
        bodyPlaces_[i] = Vector(0.0f, lengths[i] * 0.5f + radii[i], 0.0f, 1.0f);
        capsule->SetPosition(bodyPlaces_[i]);
        capsule->SetCollisionGroup(groups[i]);
        // Bodies start switched off; updateCollision_ turns on the one that the current mode
        // needs.
        capsule->SetActive(false);
        capsule->SetUserData(&userData_);
        capsule->SetShapeUserValue(0);
        // The player owns these raw pointers until deleteBodies_ frees them.
        bodies_[i] = capsule;
    }
    return true;
}

// Makes a body the proxy's companion, or clears the companion when given null. One of the player's
// own bodies is also put back at its place from creation.
void SceneActorActionPlayer::setProxyExtraBody_(RD::RigidBody* body) {
    if (!proxy_) return;
    proxy_->setCompanionBody(body);
    for (std::int32_t i = 0; i < 2; ++i)
        if (body && body == bodies_[i]) body->SetPosition(bodyPlaces_[i]);
}

// Turns the two mode bits and the owner's flags into one proxy group, the active body and the
// companion. The tests run from general to special, so their order matters: mode A off beats
// everything, then mode B off, then the owner's flags. At most one of the two bodies is active
// afterwards.
void SceneActorActionPlayer::updateCollision_() {
    SceneActor* owner = ownerActor(owner_);
    if (!owner) return;
    // Cleared only once an owner is known, so without one the request stays pending.
    collisionDirty_ = false;
    const bool modeA = (behaviour_ & bit(1)) != 0;
    const bool modeB = (behaviour_ & bit(2)) != 0;
    std::int32_t group = 16;
    bool firstActive = false, secondActive = false;
    RD::RigidBody* extra = nullptr;
    // Kept apart from extra, because a null companion is a valid request. In the branches that
    // leave it false the proxy keeps the companion it has.
    bool setExtra = false;
    if (!modeA) {
        group = 16;
    } else if (!modeB) {
        group = 17;
        secondActive = true;
    } else if ((owner->stateFlags & bit(10)) || (owner->layoutFlags & bit(22))) {
        group = 19;
        secondActive = true;
    } else if (owner->objectFlagWord1 & bit(30)) {
        group = 21;
        firstActive = true;
        extra = bodies_[0];
        setExtra = true;
    } else {
        // Bit 27 of the owner's state overrides the player's own group with 23.
        group = (owner->stateFlags & bit(27)) ? 23 : collisionGroup();
        secondActive = true;
        extra = bodies_[1];
        setExtra = true;
    }
    if (bodies_[0]) bodies_[0]->SetActive(firstActive);
    if (bodies_[1]) bodies_[1]->SetActive(secondActive);
    if (setExtra) setProxyExtraBody_(extra);
    if (!proxy_) return;
    proxy_->SetCollisionGroup(group);
    RD::RigidBody* body = proxy_->GetBody();
    // Bit 15 leaves the shape value as it was last set. Otherwise the role picks it: role 3 gives
    // 16, and a role outside 1 to 4 gives 0.
    if (body && !(owner->objectFlagWord1 & bit(15))) {
        std::int32_t stamp = 0;
        switch (owner->role()) {
        case 1: stamp = 2; break;
        case 2: stamp = 8; break;
        case 3: stamp = 16; break;
        case 4: stamp = 4; break;
        default: stamp = 0; break;
        }
        body->SetShapeUserValue(stamp);
    }
    // The proxy's own body follows mode A alone, whatever the branches above chose for the two
    // capsules.
    if (body) body->SetActive(modeA);
}

// The companion is dropped first, so the proxy doesn't point at a deleted body. Setting each slot
// to null lets the method run again without harm, as deleting null does nothing.
void SceneActorActionPlayer::deleteBodies_() {
    if (proxy_) proxy_->setCompanionBody(nullptr);
    for (RD::RigidBody*& body : bodies_) {
        delete body;
        body = nullptr;
    }
}

// Takes down everything built on the engine actor before the actor itself. An actor this player
// doesn't own has its actions stopped and is unbound, but lives on.
void SceneActorActionPlayer::releaseActor() {
    // Before the physics goes: it unbinds the bodies' user data.
    overlap_.reset();
    deleteBodies_();
    modelControls_.release();
    physicsState.release();
    if (!ownsEngineActor_) {
        stopAllActions(0);
        bindEngineActor(nullptr);
        return;
    }
    unbindEngineActor_();
}

// Lets go of the engine actor alone. The overlap controller, the bodies and the physics state are
// left to releaseActor.
void SceneActorActionPlayer::releaseEngineActor() {
    if (ownsEngineActor_) {
        unbindEngineActor_();
    } else {
        bindEngineActor(nullptr);
    }
}

// The order matters: hooks and user data go first so the engine can't call back into the player,
// then the actions stop while the actor is still bound, and the deletion comes last. The local
// pointer is needed because binding null drops engineActor_.
void SceneActorActionPlayer::unbindEngineActor_() {
    Actor* actor = engineActor_;
    // The wait and attachment hooks stay: they answer nothing once the user data is gone.
    if (auto* kiva = dynamic_cast<SceneKivaActor*>(actor)) {
        kiva->setPhysicsFirstHook(nullptr);
        kiva->setPhysicsSecondHook(nullptr);
        kiva->setTransformUpdatedHook(nullptr);
    }
    setProxyBodyUserData(false);
    setEngineActorUserData(false);
    const ActionPlayerServices& services = actionPlayerServices();
    // An installed service answers the thread question in place of ThreadUtil, here and in
    // deleteEngineActor.
    const bool mainThread = services.isMainThread ? services.isMainThread() : ThreadUtil::isMainThread();
    stopAllActions(mainThread ? 1 : 0);
    bindEngineActor(nullptr);
    ownsEngineActor_ = false;
    if (actor) deleteEngineActor(actor);
}

// Deletes at once on the main thread. From another thread it passes the actor to the deferred
// service, or to the main queue when no service is installed. The caller must not use the pointer
// after either, since the deletion may already have run.
void deleteEngineActor(SO::Actor* actor) {
    if (!actor) return;
    const ActionPlayerServices& services = actionPlayerServices();
    const bool mainThread = services.isMainThread ? services.isMainThread() : ThreadUtil::isMainThread();
    if (mainThread) {
        deleteEngineActorCall(reinterpret_cast<std::uintptr_t>(actor), 0, 0);
        return;
    }
    if (services.destroyEngineActorLater) {
        services.destroyEngineActorLater(actor);
    } else if (DelegateQueue* queue = mainDelegateQueue()) {
        queue->postQueued(&deleteEngineActorQueued, nullptr, reinterpret_cast<DelegateQueue::Word>(actor), 0, 0);
    } else {
        // Deleting here would race the frame that still draws it; it is left for the world.
        detail::logAbsentOnce("the scene's deferred deletion of engine actors");
    }
}

}  // namespace vireo::scene

namespace vireo::scene {

// An existing overlap controller is rescaled at once. The stored value is read again when the next
// engine actor is created.
void SceneActorActionPlayer::setModelScale(float s) {
    modelScale_ = s;
    if (overlap_) overlap_->applyScale(s);
}

// Does nothing without an overlap controller, which exists only after a creation that ended with a
// physics controller.
void SceneActorActionPlayer::bindOverlapData() {
    if (overlap_) overlap_->bindAdditionalData();
}

void SceneActorActionPlayer::unbindOverlap() {
    if (overlap_) overlap_->unbind(true);
}

}  // namespace vireo::scene
