// The scene side of damage sources as the scene API gives it; what the scene does not offer
// yet (obstacle shapes, attaching one object under another) answers absent, said once.
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/damage/BattleDamageSourceSweep.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/object/SceneObjects.h>
#include <Kiva/Engine/Kinet/Controller/BaseInstance.h>
#include <Kiva/Engine/Kinet/Controller/PhbRecords.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/GeneralSe.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::battle {

namespace {
// The actor's action code while an ability's action plays (the battle's locked motion).
constexpr std::int32_t kAbilityActionCode = 512;

// Each caller hands in its own function-local static, so a gap met every frame is logged once per
// method and not once for the whole class. The text completes "the scene has no ... yet", so it
// must be a noun phrase.
void sayOnce(::Varn::Kiva::Engine::SaidOnce& said, const char* what) {
    if (said.First()) debugPrintf("[battle] the scene has no %s yet\n", what);
}
}  // namespace

// Answers -1 when the label is empty or has no record, otherwise a frame count of 0 or more. A
// stored delay of -5 comes back as 0, so a negative delay cannot be mistaken for a missing record.
std::int32_t BattleServices::damageSourceStartDelay(const FixedName& label) {
    db::BattleDamageSourceInfo info;
    if (label.isEmpty() || !info.assign(label)) return -1;
    const std::int32_t frames = info.getDelay();
    return frames > 0 ? frames : 0;
}

// The empty name is ruled out first, so it never reaches the database lookup.
bool BattleServices::abilityExists(const FixedName& label) {
    db::BattleAbilityInfo info;
    return !label.isEmpty() && info.assign(label);
}

void BattleServices::setActorPlayersState(std::int32_t object, std::int32_t state) {
    scene::Scene* scene = scene::Scene::getInstance();
    scene::SceneActor* actor = scene != nullptr ? scene->findActor(object) : nullptr;
    if (actor == nullptr) return;
    // The controller pointer is tested and used between lock and unlock. An early return added in
    // between would leave the actor locked.
    actor->lock();
    if (actor->actionController != nullptr) actor->actionController->setPartsState(state);
    actor->unlock();
}

// The part number goes to the scene unchecked, whereas finishActorBoundEffects takes only 1 to 4
// as parts.
bool BattleServices::actorHasPart(std::int32_t object, std::int32_t part) {
    return scene::api::GetActorPartKivaActor(object, part) != nullptr;
}

bool BattleServices::objectHasActor(std::int32_t object) { return scene::api::GetKivaActor(object) != nullptr; }

// The answer tells whether an actor was found to search, not whether an effect was ended: true
// also comes back when nothing matched the resource and leaf.
bool BattleServices::finishActorBoundEffects(std::int32_t object, std::int32_t part, const FixedName& resource,
                                             std::int32_t leaf) {
    // Parts 1 to 4 pick the actor of that part. Other values, such as 0 or 5, mean the object's
    // own actor.
    scene::SceneKivaActor* actor = part >= 1 && part <= 4 ? scene::api::GetActorPartKivaActor(object, part)
                                                          : scene::api::GetKivaActor(object);
    if (actor == nullptr) return false;
    effect::finishActorEffectsByResource(resource, leaf, actor);
    return true;
}

// The handle belongs to the caller, who gives it back through deleteSceneObject.
std::int32_t BattleServices::createObstacle() { return scene::api::CreateObject(scene::kSceneObjectObstacle); }

void BattleServices::deleteSceneObject(std::int32_t object) { scene::api::DeleteObject(object); }

void BattleServices::setObstacleShape(std::int32_t, std::int32_t, std::int32_t, const Vector&, bool, const Vector&) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "obstacle shapes");
}

std::int32_t BattleServices::createWeaponProp(const FixedName& name) {
    std::int32_t prop = -1;
    // The handle starts at -1, so a call that reports success without writing one still counts as
    // a failure.
    if (scene::api::CreateCharaActor(&prop, name, 0x101, FixedName{}, 0) < 0 || prop == -1) return -1;
    for (std::int32_t flag : {11, 65, 70, 10, 9}) scene::api::ClearObjectFlag(prop, flag);
    scene::api::PostCommand43(prop, 0, 0);
    // The prop is handed over inactive, so the caller has to activate it before use.
    scene::api::SetObjectActive(prop, false);
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "main model flag for weapon props");
    return prop;
}

// Answers -1, the same as a failed createWeaponProp, so callers need one test for both.
std::int32_t BattleServices::createBoundChara(const FixedName&, const FixedName&, std::int32_t) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "bound characters for damage sources");
    return -1;
}

void BattleServices::clearSceneObjectFlag(std::int32_t object, std::int32_t flag) {
    scene::api::ClearObjectFlag(object, flag);
}

// A negative node asks for the object's own global matrix, zero and above for a joint's. Only the
// scene's answer 1 counts as success, so any other code reads as false.
bool BattleServices::sceneMatrix(std::int32_t object, std::int32_t node, Matrix44* out) {
    if (node < 0) return scene::api::GetObjectGlobalMatrix(object, out) == 1;
    return scene::api::GetObjectJointMatrix(object, out, node) == 1;
}

std::int32_t BattleServices::sceneParent(std::int32_t object) { return scene::api::GetObjectParent(object); }

// The vector is written although there is nothing to read, so callers can add it without a test
// and get no movement from it.
void BattleServices::sceneMotionVelocity(std::int32_t, Vector* out) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] scene objects keep no motion velocity yet: it reads 0\n");
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

// Unlike sceneMatrix, this has no special case for a negative node: the index goes to the scene as
// it is.
bool BattleServices::sceneNodeMatrix(std::int32_t object, std::int32_t node, Matrix44* out) {
    return scene::api::GetObjectNodeMatrix(object, out, node) == 1;
}

// The whole matrix is replaced, rotation included. A caller that only wants to move an object must
// start from its present matrix and change row 3, as the stage code's moveTo does.
void BattleServices::setSceneMatrix(std::int32_t object, const Matrix44& matrix) {
    scene::api::SetObjectMatrix(object, matrix, 0);
}

bool BattleServices::attachSceneObject(std::int32_t, std::int32_t, std::int32_t) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "object attachment for damage sources");
    return false;
}

void BattleServices::detachSceneObject(std::int32_t) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "object detachment for damage sources");
}

std::int32_t BattleServices::createSegmentElement(const Vector&) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "segment elements for beams");
    return -1;
}

// The output vector is not written, so callers must read it only after a true answer.
bool BattleServices::collisionRay(const Vector&, const Vector&, Vector*) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "collision rays for damage sources");
    return false;
}

void BattleServices::postSceneCommand202(std::int32_t object, std::int32_t value) {
    scene::api::PostCommand202(object, value);
}

// The hit record is reset before any test, so after a false answer it holds defaults and not the
// contact of an earlier ray. Only x, y and z of the two points are used; their w is replaced.
bool BattleServices::physicsRay(const Vector& from, const Vector& to, std::uint32_t filter, BattleRayHit* hit) {
    namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
    *hit = BattleRayHit{};
    RD::World* world = scene::Scene::physicsWorld();
    const Vector d(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negated comparison so that a NaN length is turned away together with zero; both
    // would spoil the division that makes the direction a unit vector.
    if (world == nullptr || !world->IsInitialized() || !(length > 0.0f)) return false;
    // The direction has length 1 and the distance is passed separately, so the ray ends at the
    // target point: from (0, 0, 0) to (0, 0, 5) gives direction (0, 0, 1) and distance 5.
    const RD::Ray ray{Vector(from.x, from.y, from.z, 1.0f), Vector(d.x / length, d.y / length, d.z / length, 0.0f)};
    RD::RaycastHit out{};
    // The call's own result is not used. The record was zeroed above, so a shape pointer that is
    // still null means the ray met nothing.
    world->RaycastFiltered(&out, &ray, filter, length, nullptr, 0, nullptr);
    if (out.shapeObject == nullptr) return false;
    hit->point = Vector(out.point.x, out.point.y, out.point.z, 1.0f);
    // Bodies do not name their scene object or hittable mark yet: the contact is reported
    // as belonging to nothing.
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "scene objects for the physics bodies that damage-source rays meet");
    return true;
}

// Both outputs get neutral values, identity and 1, before anything can fail, so they are usable
// even after false. weaponShapes depends on this and ignores the answer. An actor without a
// "trans" node still answers true, with the identity as its pose.
bool BattleServices::sweepActorPose(std::int32_t object, float* scale, Matrix44* trans) {
    trans->setIdentity();
    *scale = 1.0f;
    if (object < 0 || !scene::api::IsActor(object)) return false;
    *scale = scene::api::GetActorScale(object);
    const std::int32_t node = scene::api::GetActorNodeIndex(object, "trans");
    // The identity is set again after a failed read, so the result does not depend on what that
    // read left in the matrix.
    if (node >= 0 && scene::api::GetActorNodeMatrix(object, node, trans) == 0) trans->setIdentity();
    return true;
}

bool BattleServices::actorNodePosition(std::int32_t object, const FixedName& node, Vector* out) {
    // One byte more than the 16 characters copied, so a name that fills all of them still ends in
    // a zero for the char pointer lookup.
    char name[17] = {};
    for (int i = 0; i < 16; ++i) name[i] = node.chars[i];
    const std::int32_t index = object >= 0 && name[0] != '\0' ? scene::api::GetActorNodeIndex(object, name) : -1;
    Matrix44 m;
    // A negative index is tested first, so the matrix is never asked for a node that was not
    // found. On false the output point keeps its old value.
    if (index < 0 || scene::api::GetActorNodeMatrix(object, index, &m) == 0) return false;
    *out = Vector(m.row[3].x, m.row[3].y, m.row[3].z, 0.0f);
    return true;
}

namespace {
using Varn::Kiva::Engine::Math::Matrix44;

// The cast is unchecked: the user pointer must be a SceneKivaActor, which is what weaponShapes
// passes along with this function. When the joint is missing the matrix stays unwritten, so the
// caller has to supply its own.
bool engineJointMatrix(void* user, const char* joint, Matrix44* world) {
    auto* actor = static_cast<scene::SceneKivaActor*>(user);
    const std::int32_t index = actor->FindJoint(joint);
    if (index < 0) return false;
    actor->GetJointWorldMatrix(*world, index);
    return true;
}
}  // namespace

// Collects the shapes of the overlap records into out and returns how many were written, at most
// capacity. The joint lookup comes in as a callback with its user pointer, so nothing here depends
// on a scene actor. The out array is not tested for null; with a capacity above 0 it must have
// room for that many entries.
std::int32_t readWeaponShapes(const ::Varn::Kiva::Engine::Kinet::Controller::PhysicsInstance& instance,
                              WeaponJointMatrix jointMatrix, void* user, const Matrix44& toFrame,
                              BattleWeaponShape* out, std::int32_t capacity) {
    namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;
    namespace Phb = KC::Phb;
    std::int32_t n = 0;
    // Both loops test the capacity: the inner one stops in the middle of a record when the array
    // is full, and the outer one then ends too. With capacity 2 and three shapes in the first
    // record, two are written.
    for (std::int32_t slot = 0; slot < instance.GetSlotCount() && n < capacity; ++slot) {
        const unsigned char* record = instance.GetRecord(slot);
        if (record == nullptr || Phb::Read<std::uint32_t>(record, 0) != std::uint32_t(KC::kOverlapKind)) continue;
        const unsigned char* list = record + 24;
        for (std::uint32_t i = 0; i < Phb::ListCount(list) && n < capacity; ++i) {
            const unsigned char* shape = Phb::Follow(Phb::ListRecord(list, 12, i));
            if (shape == nullptr || Phb::Read<std::uint32_t>(shape, 0) != 1) continue;
            // The count moves on only after a shape has passed both tests, so skipped ones leave
            // no gaps. The entry is then reset, since the caller's array may hold values from an
            // earlier read.
            BattleWeaponShape& e = out[n++];
            e = BattleWeaponShape{};
            e.bodyKind = KC::kOverlapKind;
            e.entryKind = 1;
            const char* joint = Phb::NameAt(shape + 8);
            Matrix44 world;
            // The order of the tests matters: the callback is reached only with a non-empty name,
            // and the matrix is used only after the callback has filled it. Without a joint the
            // node becomes the identity, so the local point is taken as already lying in the
            // target frame.
            if (joint != nullptr && joint[0] != '\0' && jointMatrix != nullptr && jointMatrix(user, joint, &world))
                toFrame.multiply(e.node, world);
            else
                e.node.setIdentity();
            e.local = Phb::Point3(shape, 16);
            e.radius = Phb::F(shape, 40);
        }
    }
    return n;
}

// Three kinds of answer: -1 when the part has no actor, 0 when there is no physics instance, no
// output array or no matching shape, and otherwise the number of shapes written.
std::int32_t BattleServices::weaponShapes(std::int32_t object, std::int32_t engineActor, bool wantBdca,
                                          BattleWeaponShape* out, std::int32_t capacity) {
    scene::SceneKivaActor* actor =
        object >= 0 && engineActor >= 0 ? scene::api::GetActorPartKivaActor(object, engineActor) : nullptr;
    if (actor == nullptr) return -1;
    // The request changes only the log; the shapes read below are the same either way.
    if (wantBdca) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        sayOnce(said, "the part names of the models' \"bdca\" blocks");
    }
    auto* model = actor->GetModelObject();
    auto* physics = model != nullptr ? model->GetPhysicsController() : nullptr;
    auto* instance = physics != nullptr ? physics->GetPhysicsInstance() : nullptr;
    if (instance == nullptr || out == nullptr) return 0;
    // The points are given in the owner's "trans" frame without its scale, as track points are.
    float scale = 1.0f;
    Matrix44 trans, toTrans;
    sweepActorPose(object, &scale, &trans);
    // The rigid inverse below expects axes of length 1, so the scale is divided out of the three
    // axis rows. At scale 2 the row (2, 0, 0) becomes (1, 0, 0). Row 3, the position, is left
    // alone, and a scale of 0 or less skips the division.
    if (scale > 0.0f && scale != 1.0f)
        for (int i = 0; i < 3; ++i)
            trans.row[i] = Vector(trans.row[i].x / scale, trans.row[i].y / scale, trans.row[i].z / scale, trans.row[i].w);
    trans.inverseRigid(toTrans);
    return readWeaponShapes(*instance, &engineJointMatrix, actor, toTrans, out, capacity);
}

// Returns the number of contacts written to out. Without a ready world, a distance to travel or
// room in the array the answer is 0, so a sphere that stands still reports nothing even where it
// already touches a body.
std::int32_t BattleServices::sweepSphere(const Vector& from, const Vector& to, float radius, BattleSweepHit* out,
                                         std::int32_t capacity) {
    namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
    RD::World* world = scene::Scene::physicsWorld();
    const Vector d(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (world == nullptr || !world->IsInitialized() || !(length > 0.0f) || capacity <= 0) return 0;
    RD::RaycastInput in{};
    in.origin = Vector(from.x, from.y, from.z, 1.0f);
    in.rayDirection = Vector(d.x / length, d.y / length, d.z / length, 0.0f);
    in.maxDistance = length;
    in.groupMask = 0xffffffffu;
    in.radius = radius;
    RD::RaycastHit hits[32];
    // The request is limited by both arrays: a capacity of 8 asks for 8 hits, one of 100 for 32.
    // Limiting before the cast also matters, since 65536 cut to 16 bits would ask for none.
    const std::int32_t n = world->SpherecastAll(hits, std::uint16_t(capacity < 32 ? capacity : 32), &in);
    for (std::int32_t i = 0; i < n; ++i) {
        out[i].point = Vector(hits[i].point.x, hits[i].point.y, hits[i].point.z, 1.0f);
        out[i].normal = Vector(hits[i].normal.x, hits[i].normal.y, hits[i].normal.z, 0.0f);
        out[i].body = hits[i].body;
        out[i].owner = ::Varn::Kiva::Engine::Kinet::Controller::GetBodyGameObject(hits[i].body);
    }
    return n;
}

bool BattleServices::addObstacleContact(std::int32_t obstacle, const BattleSweepContact& contact) {
    return scene::api::AddObstacleContact(obstacle, contact.point, contact.normal, contact.end, contact.body);
}

// At most 32 overlaps are copied per call, however large the capacity. A negative count from the
// scene skips the loop and is returned as it is. Emptying the list is a separate call,
// clearObstacleOverlaps.
std::int32_t BattleServices::obstacleOverlaps(std::int32_t obstacle, BattleOverlapEntry* out, std::int32_t capacity) {
    scene::api::ObstacleOverlap records[32];
    const std::int32_t n = scene::api::GetObstacleOverlaps(obstacle, records, capacity < 32 ? capacity : 32);
    for (std::int32_t i = 0; i < n; ++i) {
        out[i].object = records[i].object;
        out[i].group = records[i].group;
        out[i].point = records[i].point;
        out[i].normal = records[i].normal;
    }
    return n;
}

void BattleServices::clearObstacleOverlaps(std::int32_t obstacle) { scene::api::ClearObstacleOverlaps(obstacle); }

// The object is ignored: all of them share the frame time of the scene.
float BattleServices::sceneTimeStepMs(std::int32_t) { return float(sceneFrameTimeMs()); }

// A factor of 1 leaves speeds unchanged when multiplied in.
float BattleServices::actorSpeedFactor(std::int32_t) { return 1.0f; }

// A character without a scene object has no action code (the scene answers -1 for it).
std::int32_t BattleServices::actorActionCode(std::int32_t object) {
    return object < 0 ? 0 : scene::api::GetActorActionCode(object);
}
// A character without a scene object has no action to wait for.
bool BattleServices::actorActionEnded(std::int32_t object) {
    return object < 0 || scene::api::IsActorActionEnded(object, 0);
}
// A negative handle counts as ended, so a wait on a character without a scene object finishes at
// once and does not hang.
bool BattleServices::actorMotionEnded(std::int32_t object) { return object < 0 || scene::api::IsActorMotionEnded(object); }
bool BattleServices::actorActionDone(std::int32_t object) { return object < 0 || scene::api::IsActorActionDone(object); }
void BattleServices::playActorMotionId(std::int32_t object, std::int32_t motion) {
    scene::api::PlayActorMotionSimple(object, motion, 0);
}
bool BattleServices::actorCancelBit(std::int32_t object) { return scene::api::IsActorCancelBitSet(object); }
std::int32_t BattleServices::actorPlacementKind(std::int32_t object) {
    FixedName placement{};
    std::int32_t kind = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    // The call fills all of its outputs together; only the kind is kept. For a negative handle it
    // is skipped and the kind stays 0.
    if (object >= 0) scene::api::GetActorPlacementInfo(object, &placement, &kind, &b, &c, &d, &e, &f, &g, &h);
    return kind;
}
bool BattleServices::sceneKnowsId(std::uint32_t id) {
    return scene::api::IsKnownId(id);
}
std::int32_t BattleServices::actorMotionSlot(std::int32_t object, std::int32_t index) {
    return scene::api::GetActorMotionSlot(object, index);
}

void BattleServices::postStopCommand(std::int32_t object) { scene::api::PostCommand(object, 39, "StopMotion"); }

// The obstacle's update is posted first and without a test, so its handle must be valid. The
// effect and the sound are optional, with exactly -1 standing for none.
void BattleServices::postFollowCommands(std::int32_t obstacle, std::int32_t effect, std::int32_t sound) {
    scene::api::PostObjectUpdate(obstacle);
    if (effect != -1) scene::api::UpdateElementOwner(effect);
    if (sound != -1) scene::api::UpdateElementOwner(sound);
}

}  // namespace vireo::battle

namespace vireo::battle {

void BattleServices::activateCamera(std::int32_t object, std::int32_t blendMs) { scene::api::SetCamera(object, blendMs); }

// The scene holds object controls only while it runs.
void BattleServices::holdObjectControls(std::int32_t object) {
    if (scene::Scene::getInstance() != nullptr) scene::api::PauseObjectControls(object);
}

void BattleServices::releaseObjectControls(std::int32_t object) {
    // The same test as in holdObjectControls, so a release that arrives after the scene has gone
    // does nothing.
    if (scene::Scene::getInstance() != nullptr) scene::api::ResumeObjectControls(object);
}

void BattleServices::setCameraClip(std::int32_t object, float nearPlane, float farPlane) {
    scene::api::SetCameraNearFar(object, nearPlane, farPlane);
}

void BattleServices::play2d(const char* set, const char* name, float volume, std::uint32_t flags) {
    // Only the low 8 bits of the flags are passed on: 0x101 arrives as 0x01.
    sound::play2d(nullptr, FixedName::fromText(set), FixedName::fromText(name), volume, std::uint8_t(flags));
}

void BattleServices::setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float seconds) {
    sound::setBusVolume(layer, bus, volume, seconds);
}

void BattleServices::play3d(const char* set, const char* name, const Varn::Kiva::Engine::Math::Vector& point) {
    // The fourth component is set to 1 whatever the point holds, so directions and points with w 0
    // can be passed too.
    const float position[4] = {point.x, point.y, point.z, 1.0f};
    sound::play3d(nullptr, FixedName::fromText(set), FixedName::fromText(name), position, 0.0f, 1);
}

// The sound plays; the scene has no way yet to carry a playing sound with one of its objects.
void BattleServices::play2dAttached(const char* set, const char* name, std::int32_t sceneObject) {
    sound::play2d(nullptr, FixedName::fromText(set), FixedName::fromText(name), 0.0f, 1);
    // A negative handle means that no object was named, so the log line is kept for a call that
    // really wanted one.
    if (sceneObject >= 0) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        sayOnce(said, "way to carry a playing sound with a scene object");
    }
}

}  // namespace vireo::battle

namespace vireo::battle {

// An unknown ability costs 0, the same as a free one; abilityExists tells the two apart.
std::int32_t BattleServices::abilityCost(const char* ability) {
    db::BattleAbilityInfo info;
    return info.assign(FixedName::fromText(ability)) ? info.getCost() : 0;
}

std::int32_t BattleServices::currentGp() { return db::getGp(); }

void BattleServices::refundGp(std::int32_t amount) { db::addGp(amount, 0); }

void BattleServices::releaseSceneObjectEffects(std::int32_t, bool) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] the effect manager cannot release a scene object's effects yet\n");
}

// The name in the log is that of the first voice asked for; later requests answer 0 silently.
std::int32_t BattleServices::loadLongVoice(const FixedName& resource) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] the sound loader is not reachable: long voice %s not loaded\n", resource.c_str());
    return 0;
}

// The callback is neither kept nor called, so on false the user pointer stays the caller's to use
// or free.
bool BattleServices::postGameUpdate(void (*)(void*), void*) {
    return false;
}

}  // namespace vireo::battle

namespace vireo::battle {

// Builds one static volume of the stage; createStageVolume calls it once per volume with form 2
// for a box and 3 otherwise. The caller owns the object and removes it through deleteSceneObject,
// as releaseStageVolume does.
std::int32_t BattleServices::createStageVolumeObject(std::int32_t formCode, const Vector& size,
                                                     const Matrix44& placement, std::int32_t collisionKind,
                                                     const std::int32_t switches[3]) {
    const std::int32_t object = scene::api::CreateObject(scene::kSceneObjectBgRuntime);
    // Any negative handle is turned into -1, the value that marks an empty slot in the stage's
    // volume list.
    if (object < 0) return -1;
    scene::api::SetObjectShape(object, formCode);
    scene::api::SetObjectSize(object, size);
    scene::api::SetObjectMatrix(object, placement, 1);
    scene::api::SetObjectFlag(object, 6);
    scene::api::SetBgRuntimeCollisionGroup(object, collisionKind);
    // The rigid body is built last, once shape, size, placement and collision group are set. Keep
    // new settings that concern the body above this call.
    scene::api::BuildBgRuntimeRigidBody(object, switches[0], switches[1], switches[2]);
    return object;
}

// The scene's field of view is halved here and placeStage doubles it again to store the full
// angle: 1.0 becomes 0.5 and then 1.0. A change to one side needs the other changed as well. Both
// pointers must be valid.
void BattleServices::currentCamera(Matrix44* matrix, float* halfFov) {
    scene::api::GetCameraMatrix(matrix);
    *halfFov = scene::api::GetFieldOfView() * 0.5f;
}

// The handle must be a live volume; isInsideStage answers true by itself when the stage has none.
bool BattleServices::stageVolumeContains(std::int32_t object, const Vector& point) {
    return scene::api::ObjectShapeContains(object, point);
}

auto BattleServices::clampToStageVolume(std::int32_t object, const Vector& point, float margin) -> Vector {
    // The result starts as the given point, so if the clamp writes nothing the point comes back
    // unchanged.
    Vector out = point;
    scene::api::ClampToObjectShape(object, point, Vector(margin, margin, 1.0f, 0.0f), &out);
    return out;
}

void BattleServices::requestActorAbilityAction(std::int32_t object, const FixedName& action, std::uint32_t flags,
                                               std::int32_t slot, std::int32_t reactionSlot, std::int32_t value,
                                               bool replace) {
    // The ability's action code: the character waits on it until the action has played. The
    // motion slots are the action's short cut-ins (a chain's start point, the reaction's one
    // as its fallback) and the value their offset.
    scene::api::PlayActorCodedAction(object, action, flags, kAbilityActionCode, slot, reactionSlot, value, replace);
}

// The answer false tells the caller that there is no screen to wait for.
bool BattleServices::openResultScreen() {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] the database keeps no result screen yet: the battle's result closes at once\n");
    return false;
}

FixedName BattleServices::styleName(std::int32_t style) {
    // The lookup's result is not checked; the name starts zeroed, so a style that fills nothing in
    // gives an empty name. The two lookups below work the same way.
    FixedName out{};
    db::getStyleName(style, &out);
    return out;
}

FixedName BattleServices::styleAbilityName(std::int32_t style, std::int32_t slot) {
    FixedName out{};
    db::getStyleAbilityName(style, slot, &out);
    return out;
}

FixedName BattleServices::styleEquipmentName(std::int32_t style, std::int32_t part) {
    FixedName out{};
    db::getStyleEquipmentName(style, part, &out);
    return out;
}

void BattleServices::showWeaponSet(std::int32_t object, std::int32_t set) {
    scene::api::SetupActorWeaponParts(object, set);
}

bool BattleServices::attachModel(std::int32_t, const FixedName&, std::int32_t, std::int32_t) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "model attachment at a slot");
    return false;
}

// Answers -1 for no element, which is also the value postFollowCommands skips.
std::int32_t BattleServices::modelElementId(const FixedName&, const FixedName&) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    sayOnce(said, "a model's element lookup by name");
    return -1;
}

void BattleServices::applySlowTimeRate(float) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] the effects, sound driver and field objects cannot take slow time yet\n");
}

// One flag serves all abilities, so only the first one asked for is named in the log.
void BattleServices::applyGodAbilityEffect(std::int32_t, const FixedName& ability, float) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] no god ability effect can act on the player yet (%s)\n", ability.c_str());
}

}  // namespace vireo::battle
