/*
 * Gives the animation code's partial layers and facial motion their access to one scene actor and
 * its action part. A partial layer starts as an additive action of the part and keeps the slot it
 * was given, which is looked up again in the part's active list before each use. Facial joints
 * read and write poses directly on the engine skeleton behind the part. Availability records, lip
 * sync, facial curves and the environment index come from callbacks installed through
 * setEnhanceServices, with a fallback answer where none is set. Facial curve sets are handed out
 * as pointers into a small fixed cache, which starts over when another curve container is bound.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionComponent.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/animation/FacialController.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorEnhanceHost.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>

#include <mutex>

namespace vireo::scene {

namespace {

constexpr std::int32_t kTableCharaSpec = 1;
constexpr std::int32_t kTableEnhanceAct = 20;
constexpr std::uint32_t kEventLock = 1u << 30;

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Dw = ::Varn::Kiva::Engine::Dw;
namespace Math = ::Varn::Kiva::Engine::Math;

EnhanceServices gServices;
std::mutex gServicesLock;

// A missing sheet, table or row gives an empty record. The size comes from the table, because the
// row pointer alone does not tell how long the row is.
animation::EnhanceRecord sheetRecord(std::int32_t table, const FixedName& name) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    ds::Datasheet* t = sheet ? sheet->getTable(table) : nullptr;
    const std::uint8_t* row = t ? t->findRecord(name) : nullptr;
    if (!row) return {};
    return {row, t->body().recordSize()};
}

// Each link from part to skeleton may be null, and a break anywhere gives null. The chain is
// walked on every call and nothing is cached, so a changed model is picked up at once.
SG::Skeleton* skeletonOf(const SceneActorActionPlayer* part) {
    auto* engine = part ? part->getEngineActor() : nullptr;
    auto* model = engine ? engine->GetModelObject() : nullptr;
    auto* motion = model ? model->GetMotionController() : nullptr;
    return motion ? motion->GetSkeleton() : nullptr;
}

// The range test lets callers pass on the -1 of a failed findJoint: readPose then returns false,
// and the writing methods do nothing.
SG::JointPose* poseOf(const SceneActorActionPlayer* part, std::int32_t joint) {
    SG::Skeleton* s = skeletonOf(part);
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
    // A pose stores its rotation as a quaternion or as Euler angles, depending on its flags, so it
    // is read through GetRotation and not straight from the field.
    out.rotation = SG::Skeleton::GetRotation(*pose);
    return true;
}

void SceneActorFacialJoints::writePose(std::int32_t joint, const animation::FacialPose& in) {
    SG::JointPose* pose = poseOf(part_, joint);
    if (!pose) return;
    pose->translation = in.translation;
    pose->scale = in.scale;
    // The pose keeps the form its flag names. Writing quaternion components into an angle pose, or
    // the reverse, would make the stored rotation be read wrongly.
    if (pose->flags & SG::kPoseQuaternion) {
        pose->rotation = Math::Vector{in.rotation.x, in.rotation.y, in.rotation.z, in.rotation.w};
    } else {
        Math::Matrix44 m;
        m.makeRotationQuaternion(in.rotation);
        Math::Vector angles;
        m.toEuler(angles);
        // Only three angles come out of the matrix, so the fourth component keeps the value the
        // pose already had.
        pose->rotation = Math::Vector{angles.x, angles.y, angles.z, pose->rotation.w};
    }
}

// Adds to the pose's separate offset and not to its rotation, so calls accumulate: an offset y of
// 0.1 and a second of 0.2 leave 0.3. writePose does not reset it, and x is not touched.
void SceneActorFacialJoints::addRotationAngles(std::int32_t joint, float second, float third) {
    if (SG::JointPose* pose = poseOf(part_, joint)) {
        pose->rotationOffset.y += second;
        pose->rotationOffset.z += third;
    }
}

// Layers are reused, so all track weights return to 1 here; otherwise a new action would report
// the weights of the one before it.
void SceneActorPartialLayer::bind(SceneActorActionPlayer* part, ActionSlot* slot, const FixedName& name) {
    part_ = part, slot_ = slot, name_ = name;
    blend_ = 0, second_ = 0;
    for (float& w : weights_) w = 1.0f;
}

// The slot must still be in the active list, have a clip and carry the name given at bind. A slot
// since taken by another action therefore counts as gone. Callers rely on this and use s->clip
// without testing it again.
ActionSlot* SceneActorPartialLayer::live() const {
    if (!part_ || !slot_) return nullptr;
    for (ActionSlot* s = part_->pool().active().head(); s; s = s->next)
        if (s == slot_) return s->clip && s->actionId == name_ ? s : nullptr;
    return nullptr;
}

namespace {
using IMccObject = ::Varn::Kiva::Engine::Common::ISceneObject::IMccObject;
// The IsMotion test must come before the cast, as other kinds of schedule are not IMccObject. Null
// here makes the track methods do nothing.
IMccObject* motionOf(ActionSlot* slot) {
    return slot && slot->clip && slot->clip->IsMotion() ? static_cast<IMccObject*>(slot->clip) : nullptr;
}
// Converts schedule time to frames: a time of 25000 is frame 2.5.
constexpr float kTicksPerFrame = 10000.0f;
}  // namespace

void SceneActorPartialLayer::setPriority(std::uint8_t priority) {
    if (ActionSlot* s = live()) s->priority = priority;
}

void SceneActorPartialLayer::setPlayOption(std::int32_t value) {
    if (ActionSlot* s = live()) s->clip->SetLoop(value != 0);
}

std::int32_t SceneActorPartialLayer::trackCount() const {
    IMccObject* m = motionOf(live());
    auto* parameter = m ? m->GetParameter() : nullptr;
    return parameter ? static_cast<std::int32_t>(parameter->GetTrackCount()) : 0;
}

void SceneActorPartialLayer::setTrackEnabled(std::int32_t track, bool on) {
    // A negative track would become a huge index in the unsigned cast, so it is refused first.
    if (IMccObject* m = motionOf(live()); m && track >= 0) m->SetTrackEnable(std::uint32_t(track), on);
}

// The weight is stored even when no motion is live, and trackWeight answers from this array
// without asking the engine.
void SceneActorPartialLayer::setTrackWeight(std::int32_t track, float weight) {
    if (track < 0 || track >= kTracks) return;
    weights_[track] = weight;
    if (IMccObject* m = motionOf(live())) m->SetTrackWeight(std::uint32_t(track), weight);
}

float SceneActorPartialLayer::trackWeight(std::int32_t track) const {
    return track >= 0 && track < kTracks ? weights_[track] : 1.0f;
}

// The time stays 0 when the layer is not live, so a lost layer reads as frame 0. Use state() to
// tell that apart from a motion at its start.
float SceneActorPartialLayer::currentFrame() const {
    ActionSlot* s = live();
    std::int32_t t = 0;
    if (s) s->clip->GetCurrentTime(&t);
    return float(t) / kTicksPerFrame;
}

float SceneActorPartialLayer::endFrame() const {
    ActionSlot* s = live();
    std::int32_t t = 0;
    if (s) s->clip->GetLength(&t);
    return float(t) / kTicksPerFrame;
}

bool SceneActorPartialLayer::isLooping() const {
    ActionSlot* s = live();
    return s && s->clip->IsLoop();
}

// A layer whose slot is gone, flagged as ended or in clip state 3 reports kEnded. State 3 is what
// stop() sets.
std::int32_t SceneActorPartialLayer::state() const {
    ActionSlot* s = live();
    return s && (s->flags & ActionSlot::kEnded) == 0 && s->clip->GetState() != 3 ? kPlaying : kEnded;
}

void SceneActorPartialLayer::stop() {
    if (ActionSlot* s = live()) s->clip->SetState(3);
}

// Sets the engine's tracks only. weights_ keeps the values given per track, so trackWeight does
// not show this one.
void SceneActorPartialLayer::setWeight(float weight) {
    if (IMccObject* m = motionOf(live())) m->SetAllTrackWeights(weight);
}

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
    return part_ ? sheetRecord(kTableEnhanceAct, part_->charaSpec()) : animation::EnhanceRecord{};
}

animation::EnhanceRecord SceneActorEnhanceHost::availabilityRecord() const {
    const auto record = enhanceServices().availabilityRecord;
    return record && part_ ? record(part_->charaSpec()) : animation::EnhanceRecord{};
}

bool SceneActorEnhanceHost::isPlayer() const {
    return actor_ && actor_->isPlayer(true);
}

bool SceneActorEnhanceHost::hasLayerContainer() const {
    return part_ && part_->getEngineActor() != nullptr;
}

bool SceneActorEnhanceHost::hasMotionResource(const FixedName& name) const {
    return findMotion(name);
}

// Returns null when every layer is in use or the action does not start. The layer is bound only
// after the part has delivered a slot, so a failed start leaves it free for the next call.
animation::PartialLayer* SceneActorEnhanceHost::createLayer(const FixedName& name) {
    if (!part_) return nullptr;
    SceneActorPartialLayer* free = nullptr;
    for (SceneActorPartialLayer& l : layers_)
        if (!l.inUse()) {
            free = &l;
            break;
        }
    if (!free) return nullptr;
    ActionRequest request;
    request.flags = 1u << 13;  // additive: beside the main action
    ActionSlot* slot = nullptr;
    if (!part_->playAction_(name, -1, request, nullptr, &slot) || !slot) return nullptr;
    free->bind(part_, slot, name);
    return free;
}

// stop() must come before unbind(), because it finds the clip through the bound slot. A pointer
// that is not one of this host's layers matches nothing and is ignored.
void SceneActorEnhanceHost::releaseLayer(animation::PartialLayer* layer) {
    for (SceneActorPartialLayer& l : layers_)
        if (&l == layer) {
            l.stop();  // the part releases the stopped slot in its update
            l.unbind();
        }
}

// The value is the part's current frame, not a fraction of the action's length; -1 means that no
// action is current.
float SceneActorEnhanceHost::currentActionPhase() const {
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

// Both fields use -1 for nobody, so either one holding another value is enough.
bool SceneActorEnhanceHost::ridesOrCarries() const {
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
    // kEnded is not tested, so an ended slot still counts as playing for as long as it stays in
    // the active list.
    for (const ActionSlot* s = part_->pool().active().head(); s; s = s->next)
        if (s->actionId == name) return true;
    return false;
}

std::int32_t SceneActorEnhanceHost::weatherCode() const {
    return api::GetWeatherCode();
}

// Any hour outside 0 to 23 is replaced too: 23 is kept, while 24 gives 12.
std::int32_t SceneActorEnhanceHost::worldHour() const {
    const auto hour = actionPlayerServices().worldHour;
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

// The lines are looked up by the action pack named in the actor's spec row. Without a part or a
// row the visitor is still called, with an empty pack name. False is also the answer when no
// loader is installed.
bool SceneActorEnhanceHost::visitLipSync(const FixedName& name, animation::LipSyncVisitor& visitor) {
    const auto visit = enhanceServices().visitLipSync;
    if (!visit) {
        detail::logAbsentOnce("the lip-sync loader for the actors' lines (no reader is installed)");
        return false;
    }
    const std::uint8_t* row = part_ ? SceneDataSheet::findCharaSpecRow(part_->charaSpec()) : nullptr;
    const FixedName pack = row ? SceneDataSheet::getCharaSpecRowText(row, "s10sActionPack") : FixedName{};
    return visit(pack, name, visitor);
}

// An installed callback has the last word, even if it returns null. The actor's own joints serve
// only when there is no callback, and only while a skeleton can be reached.
animation::FacialSkeleton* SceneActorEnhanceHost::facialSkeleton() {
    if (const auto skeleton = enhanceServices().facialSkeleton) return skeleton(part_);
    return face_.hasSkeleton() ? &face_ : nullptr;
}

// A complete animation from the services wins over bare curves. Bare curves are wrapped in
// facialCurves_, which this host owns, so the returned pointer must not outlive the host.
animation::FacialAnimation* SceneActorEnhanceHost::requestFacialAnimation() {
    if (const auto animation = enhanceServices().facialAnimation) return animation(part_);
    const auto curves = enhanceServices().facialCurves;
    if (!curves) {
        detail::logAbsentOnce("the action pack's facial parameter animation");
        return nullptr;
    }
    const Dw::Animation::IMotionCurveContainer* found = curves(part_);
    if (!found) return nullptr;
    // Rebinding only on a change matters: bind() empties the set cache, and curve sets handed out
    // earlier for the same container would be overwritten by later lookups.
    if (found != facialCurves_.curves()) facialCurves_.bind(found);
    return &facialCurves_;
}

// ---- The facial parameter motion ----

void SceneActorFacialAnimation::bind(const Dw::Animation::IMotionCurveContainer* curves) {
    curves_ = curves;
    // The entries are not erased, only made free to overwrite, so a set pointer obtained before
    // this call must not be used after it.
    setCount_ = 0;
}

// Finds a target by the hash of its name and returns an entry of sets_ as an opaque pointer, meant
// to be passed back to sample(). mask receives the channels present and stays 0 when the result is
// null. Although const, the method fills the cache.
const void* SceneActorFacialAnimation::findCurveSet(std::uint32_t nameHash, std::int16_t& mask) const {
    mask = 0;
    if (!curves_) return nullptr;
    for (std::uint32_t track = 0; track < curves_->GetTrackCount(); ++track) {
        for (std::uint32_t target = 0; target < curves_->GetTargetCount(track); ++target) {
            const char* name = curves_->GetTargetName(track, std::uint16_t(target));
            if (!name || animation::FacialController::curveSetHash(name) != nameHash) continue;
            const Dw::Animation::ChannelList channels = curves_->GetChannels(track, std::uint16_t(target));
            // The first target with a matching name decides. If it has no curves the search ends
            // with null, and later tracks are not tried.
            if (!channels.curves || channels.count == 0) return nullptr;
            // Entries are recognised by the address of their curve array, so asking again for the
            // same joint returns the same pointer and uses up no further place.
            for (std::int32_t k = 0; k < setCount_; ++k)
                if (sets_[k].curves == reinterpret_cast<void* const*>(channels.curves)) {
                    mask = std::int16_t(sets_[k].mask);
                    return &sets_[k];
                }
            // One set per facial joint: a motion naming more than the face has gives no more.
            if (setCount_ == kSets) return nullptr;
            Set& set = sets_[setCount_++];
            set.curves = reinterpret_cast<void* const*>(channels.curves);
            set.count = channels.count;
            set.mask = channels.mask;
            mask = std::int16_t(set.mask);
            return &set;
        }
    }
    return nullptr;
}

// Curves are packed with no gaps: each channel bit set in the mask has one curve, in a fixed
// order. With Tx, Tz, Rx and Sx present, curve 0 goes to translation x, 1 to translation z, 2 is
// Euler and 3 goes to scale x.
void SceneActorFacialAnimation::sample(const void* curveSet, float frame, animation::FacialPose& pose) const {
    namespace Anim = Dw::Animation;
    const auto* set = static_cast<const Set*>(curveSet);
    if (!set) return;
    auto* const* curves = reinterpret_cast<Anim::ICurve* const*>(set->curves);
    std::uint16_t next = 0;
    // The records follow the engine's channel order: translation, Euler, scale, rotation.
    auto take = [&]() -> Anim::ICurve* { return next < set->count ? curves[next++] : nullptr; };
    // A missing curve or a rest-pose curve leaves the pose's value alone, so the caller must fill
    // the pose with its defaults before sampling.
    auto scalar = [&](float& out) {
        const Anim::ICurve* curve = take();
        if (curve && curve->GetKind() != Anim::kRestPoseCurve) out = curve->Evaluate(frame);
    };
    constexpr std::uint16_t kTranslation[3] = {Anim::kChanTx, Anim::kChanTy, Anim::kChanTz};
    constexpr std::uint16_t kEuler[3] = {Anim::kChanRx, Anim::kChanRy, Anim::kChanRz};
    constexpr std::uint16_t kScale[3] = {Anim::kChanSx, Anim::kChanSy, Anim::kChanSz};
    for (int i = 0; i < 3; ++i)
        if (set->mask & kTranslation[i]) scalar(pose.translation[i]);
    // Euler curves are taken but not evaluated. Without this step the scale channels would read
    // them in place of their own curves.
    for (int i = 0; i < 3; ++i)
        if (set->mask & kEuler[i]) take();
    for (int i = 0; i < 3; ++i)
        if (set->mask & kScale[i]) scalar(pose.scale[i]);
    // The whole quaternion sits in one curve, unlike the other channels with one curve for each
    // axis. It comes last, so its place depends on all the takes before it.
    if (set->mask & Anim::kChanQrot) {
        const Anim::ICurve* curve = take();
        if (curve && curve->GetKind() != Anim::kRestPoseCurve) curve->EvaluateRotation(pose.rotation, frame);
    }
}

}  // namespace vireo::scene
