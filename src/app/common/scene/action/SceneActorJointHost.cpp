// The scene actor's side of its main part's contact lean and move joint controls.
#include <app/common/scene/action/SceneActorJointHost.h>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cmath>

namespace vireo::scene {

namespace {
namespace Math = ::Varn::Kiva::Engine::Math;

// Folds three possible gaps (no such actor, no action controller, no main part) into one null, so
// callers test a single pointer.
SceneActorActionPlayer* mainPartOf(std::int32_t object) {
    SceneActor* a = api::FindActor(object);
    return a && a->actionController ? a->actionController->mainPart : nullptr;
}
}  // namespace

std::int32_t SceneActorJointHost::motionState() const { return actor_ ? actor_->getMotionStateValue() : 0; }

bool SceneActorJointHost::isPlayer() const { return actor_ && actor_->isPlayer(false); }

bool SceneActorJointHost::objectFlag(std::int32_t bit) const { return actor_ && actor_->testFlagBit(bit); }

void SceneActorJointHost::setObjectFlag(std::int32_t bit, bool on) {
    if (actor_) actor_->setFlagBit(bit, on);
}

void SceneActorJointHost::stopTurn() {
    if (actor_) api::StopObjectTurn(actor_->handle());
}

std::uint32_t SceneActorJointHost::secondFlags() const { return actor_ ? actor_->objectFlagWord2 : 0u; }

void SceneActorJointHost::setPushWordBit0(bool on) {
    // Changes bit 0 and keeps the other bits of the word: 6 becomes 7 when on, and 7 becomes 6
    // when off.
    if (actor_) actor_->pushWord = on ? actor_->pushWord | 1u : actor_->pushWord & ~1u;
}

void SceneActorJointHost::handPushVector(const Math::Vector& push) {
    if (actor_) actor_->setPushVector(push);
}

Math::Quaternion SceneActorJointHost::rootOrientation() const {
    auto* engine = part_ ? part_->getEngineActor() : nullptr;
    if (!engine) return Math::Quaternion{};
    Math::Matrix44 m;
    engine->GetModelMatrix(m);
    return Math::Quaternion::fromMatrix(m);
}

std::int32_t SceneActorJointHost::nearestPartyMember() const {
    if (!actor_) return -1;
    api::NearestActorQuery query;
    query.centre = actor_->handle();
    // The reach grows with the actor's size: a size of 0.5 gives an extra radius of 1.0.
    query.extraRadius = 2.0f * actor_->objectSize.x;
    query.halfHeight = 2.0f;
    query.roleMask = 1u << 3;  // role 4
    // Preset to -1, so a search that writes no handle reports that nobody was found.
    std::int32_t found = -1;
    api::FindNearestActors(&found, 1, query);
    return found;
}

bool SceneActorJointHost::hasMoved() const {
    if (!actor_) return false;
    const SceneObject::TransformBlock& block = actor_->currentBlock();
    const Math::Vector& now = block.matrix.row[3];
    const Math::Vector& before = block.previousMatrix.row[3];
    // Each axis is compared by itself, not the length of the move: a shift of 0.00009 on all three
    // axes counts as standing still although its length is about 0.00016.
    return std::fabs(now.x - before.x) >= 0.0001f || std::fabs(now.y - before.y) >= 0.0001f ||
           std::fabs(now.z - before.z) >= 0.0001f;
}

std::int32_t SceneActorJointHost::motionStateOf(std::int32_t object) const {
    const SceneActor* a = api::FindActor(object);
    // An unknown object also gives 0, so the result alone does not tell it from an actor whose
    // state is 0.
    return a ? a->getMotionStateValue() : 0;
}

ContactLeanControl* SceneActorJointHost::contactLeanOf(std::int32_t object) const {
    SceneActorActionPlayer* main = mainPartOf(object);
    // The control belongs to the other actor's main part and goes away when that part's model
    // controls are released, so look it up again rather than keep the pointer.
    return main ? main->modelControls().contactLean() : nullptr;
}

bool SceneActorJointHost::hasEngineActor(std::int32_t object) const {
    SceneActorActionPlayer* main = mainPartOf(object);
    return main && main->getEngineActor();
}

bool SceneActorJointHost::placementOf(std::int32_t object, Math::Matrix44& out, float& radius) const {
    const SceneActor* a = api::FindActor(object);
    // On false neither out nor radius has been written, so the caller must test the result before
    // using them.
    if (!a) return false;
    a->getMatrix(&out);
    radius = a->objectSize.x;
    return true;
}

void SceneActorJointHost::stopMove(std::int32_t object) { api::StopObjectMove(object); }

std::int32_t SceneActorJointHost::addGaze(std::int32_t from, std::int32_t toward) {
    api::ActorGazeRequest request;
    request.code = 32001;
    request.target = toward;
    request.joint = FixedName::fromText("k_kubi");
    request.targetPoint = FixedName::fromText("generate_in_front_of_eyes");
    // At the 10000 ticks per frame used by the model controls this is 30 frames.
    request.ticks = 300000;  // one second
    std::int32_t id = -1;
    api::AddActorRequest(&id, from, request);
    // The id is what removeGaze() needs later, together with the same from object; it stays -1 if
    // the request call writes none.
    return id;
}

void SceneActorJointHost::removeGaze(std::int32_t object, std::int32_t id) { api::RemoveActorRequest(object, id); }

}  // namespace vireo::scene
