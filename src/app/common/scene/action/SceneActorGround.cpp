// The scene actor's ground view for its main part's foot adjuster and ground fit.
#include <app/common/scene/action/SceneActorGround.h>

#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo::scene {

namespace {
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
constexpr std::uint32_t kAlwaysCastBit = 1u << 22;  // the actor's state word
// Handed to testFlag as the plain number 23, unlike the constant above, which is a ready-made mask
// that alwaysCastRays tests with &.
constexpr std::int64_t kNoGroundFitBit = 23;        // the motion component's flags

void sayAbsentOnce(std::atomic<bool>& said, const char* what) {
    // exchange sets the flag and returns its old value in one step, so just one caller sees false
    // and prints, even if several threads arrive together.
    if (!said.exchange(true)) debugPrintf("[SceneActorGround] %s: absent\n", what);
}
// One flag for each absent feature. They are shared by all instances, so a feature is logged once
// per run and not once per actor.
std::atomic<bool> gNoVerticalOffset{false}, gNoRootOffset{false}, gNoRays{false}, gNoTurnTest{false},
    gNoDrivenMark{false};
}  // namespace

SceneActorGround::Vector SceneActorGround::position() const {
    if (!actor_) return Vector{0, 0, 0, 1};
    // The translation sits in row 3 of the matrix; w is set to 1 because the result is a point.
    Matrix44 m;
    actor_->getGlobalMatrix(&m);
    return Vector{m.row[3].x, m.row[3].y, m.row[3].z, 1.0f};
}

SceneActorGround::Matrix44 SceneActorGround::modelMatrix() const {
    Matrix44 m;
    // The part's engine model comes first and the scene object's matrix is the fallback, so
    // rootHeight(), which reads row 3 here, can differ from position().y, which reads the scene
    // object alone.
    if (auto* engine = part_ ? part_->getEngineActor() : nullptr) {
        engine->GetModelMatrix(m);
    } else if (actor_) {
        actor_->getGlobalMatrix(&m);
    } else {
        m.setIdentity();
    }
    return m;
}

bool SceneActorGround::hasCurrentAction() const { return part_ && part_->currentSlot() != nullptr; }

std::string SceneActorGround::currentMotionName() const {
    const ActionSlot* slot = part_ ? part_->currentSlot() : nullptr;
    // Returns a copy, so the name stays valid after the slot changes; an empty string means no
    // current action.
    return slot ? std::string(slot->actionId.c_str()) : std::string();
}

std::int32_t SceneActorGround::charaKind() const { return actor_ ? actor_->getCharaKind() : -1; }

// Without an actor this gives 0, not the -1 of charaKind(); hasSceneObject() tells whether there
// is an actor behind the value.
std::int32_t SceneActorGround::role() const { return actor_ ? actor_->role() : 0; }

float SceneActorGround::rootOffsetHeight() const {
    // The action part keeps no root-motion offset of its current action.
    sayAbsentOnce(gNoRootOffset, "the current action's root-motion offset");
    return 0.0f;
}

void SceneActorGround::setVerticalModelOffset(const Vector&) {
    // The scene object keeps no vertical model offset to receive the correction.
    sayAbsentOnce(gNoVerticalOffset, "the scene object's vertical model offset");
}

void SceneActorGround::setObjectPosition(const Vector& p) {
    if (actor_) actor_->setPosition(p, false);
}

void SceneActorGround::setObjectSpeed(float speed) {
    if (actor_) actor_->setSpeedFactor(speed, 0.0f);
}

bool SceneActorGround::alwaysCastRays() const { return actor_ && (actor_->stateFlags & kAlwaysCastBit) != 0; }

// updateClass() keeps the low eight bits of this word: 0x102 here becomes 0x02 there.
std::uint32_t SceneActorGround::levelOfDetailBits() const { return actor_ ? actor_->distanceFlags : 0u; }

bool SceneActorGround::noGroundFit() const {
    // An actor without a motion component answers false, which leaves the ground fit allowed.
    return actor_ && actor_->motionComponent && actor_->motionComponent->testFlag(kNoGroundFitBit);
}

bool SceneActorGround::intervalFrame(std::uint8_t phase, std::int32_t interval) const {
    Scene* scene = Scene::getInstance();
    // With no scene each frame counts as an interval frame, so work gated by this runs every time
    // instead of stopping.
    return !scene || scene->isIntervalFrame(phase, interval);
}

std::uint8_t SceneActorGround::nextStamp() {
    Scene* scene = Scene::getInstance();
    return scene ? scene->nextStamp() : 0;
}

bool SceneActorGround::attachPoint(const char* name, Vector& offset, std::string& joint) const {
    auto* engine = part_ ? part_->getEngineActor() : nullptr;
    auto* model = engine ? engine->GetModelObject() : nullptr;
    auto* motion = model ? model->GetMotionController() : nullptr;
    SG::Skeleton* skeleton = motion ? motion->GetSkeleton() : nullptr;
    const std::int32_t index = skeleton && name ? skeleton->FindJointIndex(name) : -1;
    // A non-negative index proves that engine and skeleton are both non-null, which is why the
    // code below uses them untested. On false, offset and joint keep their old contents.
    if (index < 0) return false;
    // The model's attach points are joints: the point lies where its joint does, on the
    // joint it hangs from.
    Matrix44 m;
    engine->GetJointMatrix(m, index);
    offset = Vector{m.row[3].x, m.row[3].y, m.row[3].z, 1.0f};
    const SG::Detail::Joint* point = skeleton->GetJoint(index);
    const SG::Detail::Joint* parent = point->GetParent();
    // A joint without a parent has nothing to hang from, so it reports its own name.
    joint = parent ? parent->GetName() : point->GetName();
    return true;
}

bool SceneActorGround::jointWorldMatrix(std::int32_t joint, Matrix44& out) const {
    auto* engine = part_ ? part_->getEngineActor() : nullptr;
    // With 40 joints, 0 to 39 pass. The -1 that findJoint() gives for a failed lookup is refused
    // here, so its result can be passed straight in.
    if (!engine || joint < 0 || joint >= engine->GetJointCount()) return false;
    engine->GetJointWorldMatrix(out, joint);
    return true;
}

bool SceneActorGround::castRay(const Vector& from, const Vector& to, Vector& hit, Vector& normal) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    // A missing data sheet and a ray that hits nothing both return false; the log line is the one
    // difference. hit and normal are written only on a hit.
    if (!sheet) {
        sayAbsentOnce(gNoRays, "the scene data sheet's ray cast");
        return false;
    }
    const float a[4] = {from.x, from.y, from.z, 1.0f};
    const float b[4] = {to.x, to.y, to.z, 1.0f};
    PhysicsRayHit h;
    // The walkable ground the character proxy's own probe stands on.
    if (!sheet->raycastBetween(a, b, &h, SceneActorCharacterProxy::kGroundMask)) return false;
    hit = Vector{h.position[0], h.position[1], h.position[2], 1.0f};
    // w is 0 because a normal is a direction, which a matrix translation must not shift.
    normal = Vector{h.normal[0], h.normal[1], h.normal[2], 0.0f};
    return true;
}

bool SceneActorGround::turnFrame(std::uint32_t, std::int32_t) const {
    // The scene offers its interval test in 1/32 s units, not a turn test by frame slot.
    sayAbsentOnce(gNoTurnTest, "the scene's turn test");
    return false;
}

std::uint32_t SceneActorGround::frameCount() const {
    Scene* scene = Scene::getInstance();
    return scene ? scene->frameCounter() : 0u;
}

std::int32_t SceneActorGround::findJoint(const char* name) const {
    auto* engine = part_ ? part_->getEngineActor() : nullptr;
    return engine && name ? engine->FindJointExact(name) : -1;
}

void SceneActorGround::setJointWorldMatrix(std::int32_t joint, const Matrix44& m) {
    auto* engine = part_ ? part_->getEngineActor() : nullptr;
    // An index out of range drops the write silently, whereas jointWorldMatrix() reports it by
    // returning false.
    if (engine && joint >= 0 && joint < engine->GetJointCount()) engine->SetJointWorldMatrix(joint, m);
}

void SceneActorGround::markJointDriven(std::int32_t) {
    // The engine's joints carry no mark for a joint a game controller drives.
    sayAbsentOnce(gNoDrivenMark, "a joint's driven mark");
}

bool SceneActorGround::proxySize(float& radius, float& height) const {
    const SceneActorCharacterProxy* proxy = part_ ? part_->characterProxy() : nullptr;
    // A proxy that has no body yet also counts as absent, and radius and height are then left as
    // they were.
    if (!proxy || !proxy->HasBody()) return false;
    radius = proxy->GetRadius();
    // The length excludes the two round caps, each one radius high: length 1.2 and radius 0.3 give
    // a height of 1.8. radius must be filled first, as this line reads it.
    height = proxy->GetLength() + 2.0f * radius;
    return true;
}

}  // namespace vireo::scene
