// The scene actor's side of its main part's contact lean and move joint controls.
#include <app/common/scene/action/SceneActorJointHost.h>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>

namespace vireo::scene {

namespace {
namespace Math = ::Varn::Kiva::Engine::Math;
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

}  // namespace vireo::scene
