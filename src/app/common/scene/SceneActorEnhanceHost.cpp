/*
 * Answers the enhancement animation's questions about one actor and its part, and forwards its
 * requests to the actor or the scene API. Most queries tolerate a missing actor or part and give a
 * neutral answer instead, such as false, 0, -1 or an empty record. Joint access walks from the
 * part through engine actor, model and motion controller to the skeleton on each call, so no
 * skeleton pointer is kept between calls. Lip-sync, facial animation and the environment index
 * come from functions installed through setEnhanceServices, each with a fallback when unset.
 * Partial-motion layers are reported as absent.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/ActorMotionComponent.h>
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneActorEnhanceHost.h>
#include <app/common/scene/SceneApi.h>
#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/SceneLocal.h>
#include <app/common/scene/SceneObjects.h>

#include <mutex>

namespace vireo::scene {

namespace {

constexpr std::int32_t kTableCharaSpec = 1;
constexpr std::int32_t kTableEnhanceAct = 20;
// Tested against the actor's stateFlags in eventLocked.
constexpr std::uint32_t kEventLock = 1u << 30;

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = ::Varn::Kiva::Engine::Math;

EnhanceServices gServices;
std::mutex gServicesLock;

// A missing sheet, table or row all give the empty record, so callers have a single case to test.
// The size comes from the table, as the row pointer alone does not tell it.
animation::EnhanceRecord sheetRecord(std::int32_t table, const FixedName& name) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    ds::Datasheet* t = sheet ? sheet->getTable(table) : nullptr;
    const std::uint8_t* row = t ? t->findRecord(name) : nullptr;
    if (!row) return {};
    return {row, t->body().recordSize()};
}

// Any link of the chain may be null, and the result is then null too.
SG::Skeleton* skeletonOf(const SceneActorActionPlayer* part) {
    auto* engine = part ? part->getEngineActor() : nullptr;
    auto* model = engine ? engine->GetModelObject() : nullptr;
    auto* motion = model ? model->GetMotionController() : nullptr;
    return motion ? motion->GetSkeleton() : nullptr;
}

SG::JointPose* poseOf(const SceneActorActionPlayer* part, std::int32_t joint) {
    SG::Skeleton* s = skeletonOf(part);
    // The range check lets a failed findJoint result of -1 be passed straight in: it gives no
    // pose, so reads answer false and writes do nothing.
    return s && joint >= 0 && joint < s->GetJointCount() ? s->GetPose(joint) : nullptr;
}

}  // namespace

bool SceneActorFacialJoints::hasSkeleton() const {
    return skeletonOf(part_) != nullptr;
}

std::int32_t SceneActorFacialJoints::findJoint(const char* name) const {
    SG::Skeleton* s = skeletonOf(part_);
    return s && name ? s->FindJointIndex(name) : -1;
}

bool SceneActorFacialJoints::readPose(std::int32_t joint, animation::FacialPose& out) const {
    const SG::JointPose* pose = poseOf(part_, joint);
    if (!pose) return false;
    out.translation = pose->translation;
    out.scale = pose->scale;
    // The stored rotation is a quaternion or angles depending on the pose's flags, so it is read
    // through the skeleton's helper and not copied from the field.
    out.rotation = SG::Skeleton::GetRotation(*pose);
    return true;
}

void SceneActorFacialJoints::writePose(std::int32_t joint, const animation::FacialPose& in) {
    SG::JointPose* pose = poseOf(part_, joint);
    if (!pose) return;
    pose->translation = in.translation;
    pose->scale = in.scale;
    // The rotation is written back in the form the pose already uses, because the flag is left
    // unchanged and readers go by it.
    if (pose->flags & SG::kPoseQuaternion) {
        pose->rotation = Math::Vector{in.rotation.x, in.rotation.y, in.rotation.z, in.rotation.w};
    } else {
        Math::Matrix44 m;
        m.makeRotationQuaternion(in.rotation);
        Math::Vector angles;
        m.toEuler(angles);
        // Only three components are angles; w keeps the value it had.
        pose->rotation = Math::Vector{angles.x, angles.y, angles.z, pose->rotation.w};
    }
}

void SceneActorFacialJoints::addRotationAngles(std::int32_t joint, float second, float third) {
    if (SG::JointPose* pose = poseOf(part_, joint)) {
        // Adds to the offset and leaves the base rotation alone, so repeated calls accumulate
        // until something else resets the offset.
        pose->rotationOffset.y += second;
        pose->rotationOffset.z += third;
    }
}

// Replaces the whole set: a service left null in the argument is no longer installed afterwards.
void setEnhanceServices(const EnhanceServices& services) {
    std::lock_guard<std::mutex> guard(gServicesLock);
    gServices = services;
}

const EnhanceServices& enhanceServices() {
    return gServices;
}

bool SceneActorEnhanceHost::findMotion(const FixedName& name) const {
    return part_ && part_->hasAction(name);
}

animation::EnhanceRecord SceneActorEnhanceHost::charaSpecRecord() const {
    return part_ ? sheetRecord(kTableCharaSpec, part_->charaSpec()) : animation::EnhanceRecord{};
}

animation::EnhanceRecord SceneActorEnhanceHost::enhanceWeightRecord() const {
    // The weight row is found under the same character name as the row above, only in another
    // table.
    return part_ ? sheetRecord(kTableEnhanceAct, part_->charaSpec()) : animation::EnhanceRecord{};
}

bool SceneActorEnhanceHost::isPlayer() const {
    return actor_ && actor_->isPlayer(true);
}

bool SceneActorEnhanceHost::hasLayerContainer() const {
    detail::logAbsentOnce("the engine actor's motion-layer container for partial motions");
    return false;
}

bool SceneActorEnhanceHost::hasMotionResource(const FixedName& name) const {
    // A motion counts as available exactly when the part has an action of that name.
    return findMotion(name);
}

animation::PartialLayer* SceneActorEnhanceHost::createLayer(const FixedName&) {
    detail::logAbsentOnce("the engine actor's motion-layer container for partial motions");
    return nullptr;
}

// createLayer hands out only null, so there is nothing to give back.
void SceneActorEnhanceHost::releaseLayer(animation::PartialLayer*) {}

float SceneActorEnhanceHost::currentActionPhase() const {
    // The value is the current frame, not a fraction of the action; -1 means that no slot is
    // current.
    return part_ && part_->currentSlot() ? part_->getCurrentFrame() : -1.0f;
}

std::int32_t SceneActorEnhanceHost::motionStateValue() const {
    return actor_ ? actor_->getMotionStateValue() : 0;
}

std::int32_t SceneActorEnhanceHost::currentMotionId() const {
    return actor_ && actor_->motionComponent ? actor_->motionComponent->record[0] : -1;
}

bool SceneActorEnhanceHost::eventLocked() const {
    return actor_ && (actor_->stateFlags & kEventLock) != 0;
}

bool SceneActorEnhanceHost::ridesOrCarries() const {
    // Either direction counts, with -1 meaning no link; hasRider below tests only the second.
    return actor_ && (actor_->ridingTarget != -1 || actor_->rider != -1);
}

bool SceneActorEnhanceHost::hasRider() const {
    return actor_ && actor_->rider != -1;
}

std::uint32_t SceneActorEnhanceHost::motionFlagWord() const {
    return actor_ && actor_->motionComponent ? actor_->motionComponent->flags[0] : 0;
}

std::int32_t SceneActorEnhanceHost::charaKind() const {
    return actor_ ? actor_->getCharaKind() : -1;
}

// The part's action slots alone: the controller's own partial motions do not count.
bool SceneActorEnhanceHost::isPlayingAction(const FixedName& name) const {
    if (!part_) return false;
    // Walks the active slots, so an action that the part merely owns does not count.
    for (const ActionSlot* s = part_->pool().active().head(); s; s = s->next)
        if (s->actionId == name) return true;
    return false;
}

std::int32_t SceneActorEnhanceHost::weatherCode() const {
    return api::GetWeatherCode();
}

std::int32_t SceneActorEnhanceHost::worldHour() const {
    const auto hour = actionPlayerServices().worldHour;
    // A missing clock becomes -1 and shares the range check: -1 and 24 both give 12, while 0 and
    // 23 pass unchanged.
    const std::int32_t h = hour ? hour() : -1;
    // Without a clock the day stands at noon.
    return h >= 0 && h <= 23 ? h : 12;
}

std::int32_t SceneActorEnhanceHost::environmentIndex() const {
    const auto index = enhanceServices().environmentIndex;
    return index ? index() : 0;
}

void SceneActorEnhanceHost::postCommand145(std::int32_t value, std::int32_t flag) {
    if (actor_) api::PostCommand145(actor_->handle(), value, flag);
}

void SceneActorEnhanceHost::postEnhanceMotion(const FixedName& name, std::uint32_t options) {
    if (actor_) api::PlayEnhanceMotion(actor_->handle(), name, options);
}

void SceneActorEnhanceHost::markEnhancementPlaying() {
    if (actor_) actor_->markEnhanceRequest();
}

bool SceneActorEnhanceHost::visitLipSync(const FixedName& name, animation::LipSyncVisitor& visitor) {
    const auto visit = enhanceServices().visitLipSync;
    if (!visit) {
        detail::logAbsentOnce("the lip-sync loader for the actors' lines (no reader is installed)");
        return false;
    }
    const std::uint8_t* row = part_ ? SceneDataSheet::findCharaSpecRow(part_->charaSpec()) : nullptr;
    // Without a part or row the pack name stays empty and the reader is still called, so the
    // reader decides what that means.
    const FixedName pack = row ? SceneDataSheet::getCharaSpecRowText(row, "s10sActionPack") : FixedName{};
    return visit(pack, name, visitor);
}

animation::FacialSkeleton* SceneActorEnhanceHost::facialSkeleton() {
    // An installed service has the final word, even when it returns null; the part's own joints
    // serve only when none is installed. That fallback points into this host, so it must not be
    // used after the host is gone.
    if (const auto skeleton = enhanceServices().facialSkeleton) return skeleton(part_);
    return face_.hasSkeleton() ? &face_ : nullptr;
}

animation::FacialAnimation* SceneActorEnhanceHost::requestFacialAnimation() {
    const auto animation = enhanceServices().facialAnimation;
    if (!animation) detail::logAbsentOnce("the action pack's facial parameter animation");
    // Null tells the caller that there is no animation, whether the service is absent or found
    // none.
    return animation ? animation(part_) : nullptr;
}

}  // namespace vireo::scene
