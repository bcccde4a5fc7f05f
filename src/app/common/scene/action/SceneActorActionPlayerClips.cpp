// The action player's clip reading: root transforms sampled from the motions an action plays.
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

#include <cstring>

namespace vireo::scene {

namespace {
// Passed to reportDebugError with __LINE__, so a message from this code carries this label as its
// place.
constexpr const char* kReportFile = "src/app/common/scene/SceneActorActionPlayerClips";
constexpr std::uint32_t kRoleActor = 21;
namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;
using ::Varn::Kiva::Engine::Common::ISceneObject::IMccObject;
using ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::kScheduleTicksPerFrame;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

// Both clip classes carry their schedule's resource id at offset 16 of their record.
template <class Record>
std::int32_t clipResourceId(const Sched::IClip* clip) {
    // The data tail is the end of the record, so the field is found by stepping back the whole
    // record length and then forward 16 bytes. A wrong kRecordLength would read a neighbouring
    // word and look up another resource.
    return Sched::ReadS32(clip->GetDataTail() - Record::kRecordLength + 16);
}

// The division is done in floats, so a time between two frames keeps its fraction.
float frameOf(std::int32_t ticks) {
    return static_cast<float>(ticks) / static_cast<float>(kScheduleTicksPerFrame);
}

// A 16-character name fills the array and leaves no room for a terminator. The extra byte supplies
// one, so fromText stops at the right place.
FixedName nameOf(const char (&text)[16]) {
    char buffer[17];
    std::memcpy(buffer, text, 16);
    buffer[16] = '\0';
    return FixedName::fromText(buffer);
}
}  // namespace

// Takes the time in frames. The reported flag lives for one outer call and is shared by the whole
// recursion, so several branches that nest too deep give one message between them.
bool SceneActorActionPlayer::sampleRootTransform(Matrix44& out, IScheduleObject* clip, float frame) {
    bool reported = false;
    return sampleRootAt_(out, clip, frame, 0, reported);
}

// Hands the motion name and the actor's spec, model and weapon spec id to the sampling service.
// With no service installed it returns false and leaves out as it was.
bool SceneActorActionPlayer::sampleMotionNamed_(Matrix44& out, const char* motion, float frame) const {
    const auto sample = actionPlayerServices().sampleMotionRoot;
    if (!sample) return false;
    char buffer[17];
    // strncpy adds no terminator when it copies all 16 characters, so the last byte is set by
    // hand.
    std::strncpy(buffer, motion, 16);
    buffer[16] = '\0';
    return sample(FixedName::fromText(buffer), charaSpec_, modelName_, wspecId_, frame, out);
}

// Resolves a schedule to a motion and samples its root. A motion object is sampled by name; a kind
// 2 schedule is searched for motion clips first and for nested action clips after that, each
// nested level calling this method again with depth + 1.
bool SceneActorActionPlayer::sampleRootAt_(Matrix44& out, IScheduleObject* clip, float frame, std::int32_t depth,
                                           bool& reported) {
    // schedules_ is needed further down to create and remove the temporary schedules.
    if (!clip || !schedules_) return false;
    if (depth >= kMaxRootNesting) {
        // A schedule that names itself, directly or through others, would never end.
        if (!reported) {
            char name[16] = {};
            clip->GetScheduleName(name);
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor,
                             "root sampling nested more than %d schedules deep <%.16s> [actor:%s]", kMaxRootNesting,
                             name, modelName_.c_str());
            reported = true;
        }
        return false;
    }
    // Any kind but 2 has to be a motion object itself; if the cast fails there is no root to
    // sample.
    if (clip->GetScheduleKind() != 2) {
        auto* motion = dynamic_cast<IMccObject*>(clip);
        if (!motion) return false;
        char name[16] = {};
        motion->GetMotionResourceName(name);
        return sampleMotionNamed_(out, name, frame);
    }

    // The first motion clip covering the frame plays the root.
    Sched::ClipIterator walker;
    clip->InitClipIterator(&walker, "MotionClip");
    for (; walker.Valid(); walker.Next()) {
        Sched::IClip* c = walker.Current();
        const float start = frameOf(c->GetStartTime());
        // The end is exclusive: a clip from 10 to 20 covers 19.5 but not 20, so of two clips that
        // meet at 20 only the later one claims that frame. Written as a negation, the test also
        // skips a NaN frame.
        if (!(start <= frame && frame < frameOf(c->GetEndTime()))) continue;
        char resource[16] = {};
        clip->GetResourceName(resource, clipResourceId<Plugins::MotionClipRecord>(c));
        ResourceNode* node = findSchedule(1, nameOf(resource));
        // The first covering motion clip decides the result. If its resource is missing the search
        // ends here, without trying later motion clips or the action clips.
        if (!node) return false;
        // A passing motion clip object tells which motion the schedule plays.
        IScheduleObject* temporary = schedules_->CreateSchedule(node);
        auto* motion = dynamic_cast<IMccObject*>(temporary);
        char name[16] = {};
        if (motion) motion->GetMotionResourceName(name);
        // The name is already copied into the local buffer, so the temporary can go before the
        // sampling. It is removed even when it turns out not to be a motion.
        if (temporary) schedules_->RemoveSchedule(temporary);
        return motion && sampleMotionNamed_(out, name, frame - start);
    }

    // Reached only when no motion clip covers the frame. Unlike the loop above, an action clip
    // that can't be resolved or sampled is passed over and the next covering one is tried.
    clip->InitClipIterator(&walker, "ActionClip");
    for (; walker.Valid(); walker.Next()) {
        Sched::IClip* c = walker.Current();
        if (!(frameOf(c->GetStartTime()) <= frame && frame < frameOf(c->GetEndTime()))) continue;
        char resource[16] = {};
        clip->GetResourceName(resource, clipResourceId<Plugins::ActionClipRecord>(c));
        ResourceNode* node = findSchedule(2, nameOf(resource));
        if (!node) continue;
        IScheduleObject* temporary = schedules_->CreateSchedule(node);
        if (!temporary) continue;
        const bool sampled = sampleRootAt_(out, temporary, frame, depth + 1, reported);
        // Removed before the result is looked at, so success and failure both give the temporary
        // back.
        schedules_->RemoveSchedule(temporary);
        if (sampled) return true;
    }
    return false;
}

}  // namespace vireo::scene

namespace vireo::scene {

namespace {
constexpr std::uint32_t kTargetPointSet = 1u << 26;
constexpr std::uint32_t kAligned = 1u << 6;  // state flag
}  // namespace

// Clearing kAligned makes the next alignToHitTarget work out the root ratio again for the new
// point.
void SceneActorActionPlayer::setTargetPoint(const ::Varn::Kiva::Engine::Math::Vector& point) {
    targetPoint_ = point;
    behaviour_ |= kTargetPointSet;
    state_ &= ~kAligned;
}

void SceneActorActionPlayer::clearTargetPoint() {
    targetPoint_ = ::Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
    behaviour_ &= ~kTargetPointSet;
}

// A null list or a count of zero or less empties the targets, and a longer list is cut at
// kHitTargets. Whole entries are copied, so the referenceDistance that summariseProps_ stored in
// those slots is replaced by the caller's.
void SceneActorActionPlayer::setHitTargets(const HitTarget* entries, std::int32_t count) {
    hitTargetCount_ = entries && count > 0 ? (count < kHitTargets ? count : kHitTargets) : 0;
    for (std::int32_t i = 0; i < hitTargetCount_; ++i) hitTargets_[i] = entries[i];
    nextHit_ = 0;
}

// Gives the factor that stretches the root motion to the needed distance. Needed 3 over motion 2
// gives 1.5, and a negative ratio becomes 0. The cap of 2 applies only beyond a need of 5: 8 over
// 2 gives 2, while 4 over 1 stays 4. Motion of 0.1 or less keeps the current ratio, which also
// avoids dividing by zero.
float SceneActorActionPlayer::fitHitRatio(float needed, float scaledMotion, float current) {
    if (!(std::fabs(scaledMotion) > 0.1f)) return current;
    float ratio = needed / scaledMotion;
    if (ratio < 0.0f) ratio = 0.0f;
    if (ratio > 2.0f && needed > 5.0f) ratio = 2.0f;
    return ratio;
}

// Fits the root's z scale once per alignment, then advances nextHit_ and sends the scale to the
// motion controller on every call.
void SceneActorActionPlayer::alignToHitTarget(std::int32_t ticks) {
    const float frame = static_cast<float>(ticks) / static_cast<float>(kScheduleTicksPerFrame);
    if ((state_ & kAligned) == 0) {
        std::int32_t k = 0;
        while (k < hitTargetCount_ && hitTargets_[k].hitFrame < frame) ++k;
        // Only a hit still ahead is fitted. One exactly on this frame stops the search above but
        // leaves the scale unchanged.
        if (k < hitTargetCount_ && frame < hitTargets_[k].hitFrame) {
            const HitTarget& e = hitTargets_[k];
            // nextHit_ can rest at kHitTargets after the last hit, one past the array, so the
            // index is held to the last slot.
            const std::int32_t at = nextHit_ < kHitTargets ? nextHit_ : kHitTargets - 1;
            const float previous = frame == 0.0f ? 0.0f : hitTargets_[at].referenceDistance;
            const float motion = e.rootDistance - previous;
            Matrix44 world;
            world.setIdentity();
            getWorldMatrix(world);
            Matrix44 inverse;
            world.inverseAffine(inverse);
            ::Varn::Kiva::Engine::Math::Vector local;
            inverse.transformPoint(local, targetPoint_);
            // With the target 6 ahead, targetDistance 5, rootDistance 3 and previous 1, motion is
            // 2 and needed is 6 - (4 - 2) = 4. At model scale 1 the ratio becomes 4 / 2 = 2.
            const float needed = local.z - ((e.targetDistance - previous) - motion);
            rootRecord_.z = fitHitRatio(needed, modelScale_ * motion, rootRecord_.z);
        }
        // Set even when no target was fitted, so later calls skip the search until the flag is
        // cleared, as setTargetPoint does.
        state_ |= kAligned;
    }
    if (nextHit_ < kHitTargets) ++nextHit_;
    if (engineActor_)
        if (auto* motion = engineActor_->GetMotionController()) motion->SetRootTranslationScale(rootRecord_);
}

}  // namespace vireo::scene

namespace vireo::scene {

namespace {
namespace PSched = ::Varn::Kiva::Engine::Cut::Scheduler;
// The prop clip's record: the side word (0: the scene's, the only ones read here) at 20 and
// the category at 24.
constexpr std::size_t kPropRecordLength = 68, kPropSide = 20, kPropCategory = 24;
constexpr std::int32_t kPropTicks = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::kScheduleTicksPerFrame;

const std::uint8_t* propRecord(const PSched::IClip* clip) {
    return clip->GetDataTail() - kPropRecordLength;
}
float propFrame(const PSched::IClip* clip) {
    return static_cast<float>(clip->GetStartTime()) / static_cast<float>(kPropTicks);
}
}  // namespace

// Finds the category 31 or 32 event at or before the frame and the one after it. With 31 at 5, 32
// at 12 and 31 at 20, frame 15 gives last 12, state 0 and next 20. Frame 3 returns false, yet next
// is still 5.
bool SceneActorActionPlayer::findPropEvents_(float& last, float& next, std::int32_t& state, float frame,
                                             IScheduleObject* clip) const {
    last = 0.0f;
    state = 0;
    std::int32_t length = 0;
    if (clip) clip->GetLength(&length);
    // Integer division drops a part frame before the 1 is taken off: a length of 10.5 frames gives
    // 9. A null clip gives -1.
    next = static_cast<float>(length / kPropTicks - 1);
    if (!clip) return false;
    bool found = false;
    PSched::ClipIterator walker;
    clip->InitClipIterator(&walker, "VireoActionPropClip");
    for (; walker.Valid(); walker.Next()) {
        const PSched::IClip* c = walker.Current();
        const std::uint8_t* record = propRecord(c);
        if (PSched::ReadS32(record + kPropSide) != 0) continue;
        const std::int32_t category = PSched::ReadS32(record + kPropCategory);
        if (category != 31 && category != 32) continue;
        const float at = propFrame(c);
        // Stopping at the first later event relies on the iterator giving clips in order of start
        // time.
        if (at > frame) {
            next = at;
            break;
        }
        last = at;
        state = category == 31 ? 1 : 0;
        found = true;
    }
    return found;
}

// Scans the prop clips once when an action is set up, and restarts nextHit_ so alignToHitTarget
// counts from the first hit. The summary is cleared even for a null clip.
void SceneActorActionPlayer::summariseProps_(PropSummary& out, const ActionRequest& request, IScheduleObject* clip,
                                             const FixedName& id, bool battle) {
    (void)id;
    nextHit_ = 0;
    out = PropSummary{};
    if (!clip) return;
    const bool continuing = (request.flags & (1u << 20)) != 0;
    const bool propState = (stateWord_ & (1u << 1)) != 0;
    std::int32_t hitCommands = 0;
    PSched::ClipIterator walker;
    clip->InitClipIterator(&walker, "VireoActionPropClip");
    for (; walker.Valid(); walker.Next()) {
        const PSched::IClip* c = walker.Current();
        const std::uint8_t* record = propRecord(c);
        if (PSched::ReadS32(record + kPropSide) != 0) continue;
        const std::int32_t category = PSched::ReadS32(record + kPropCategory);
        const float at = propFrame(c);
        // Takes the first event whose resulting state equals the actor's present prop state: a 31
        // when the state bit is set, a 32 when it is clear. The flag then keeps later events from
        // replacing it.
        if (continuing && (out.flags & 1u) == 0 &&
            ((category == 31 && propState) || (category == 32 && !propState))) {
            out.flags |= 1u;
            out.transitionFrame = at;
        }
        if (!battle) continue;
        if (category == 36) {
            out.flags |= 1u << 2;
            // Overwritten by each category 36 clip, so the last one's frame remains, while the
            // reference distances are kept per hit up to kHitTargets.
            out.hitCommandFrame = at;
            if (hitCommands < kHitTargets) {
                Matrix44 root;
                // The sampling result isn't tested; starting from identity makes the distance 0
                // when no root can be sampled.
                root.setIdentity();
                sampleRootTransform(root, clip, at);
                hitTargets_[hitCommands++].referenceDistance = root[3].z;
            }
        } else if (category == 37) {
            out.flags |= 1u << 3;
            out.frame37 = at;
        }
    }
}

// Maps d from the range f..e to the range f2..e2 and truncates. With d 15 in 10..20 and a target
// range of 30..50, g is 0.5 and the result 40. An empty source range gives f2 instead of dividing
// by zero.
std::int32_t SceneActorActionPlayer::continuedTransitionFrame(float d, float f, float e, float f2, float e2) {
    const float g = e == f ? 0.0f : (d - f) / (e - f);
    return static_cast<std::int32_t>(f2 + g * (e2 - f2));
}

}  // namespace vireo::scene

namespace vireo::scene {

namespace {
namespace CSched = ::Varn::Kiva::Engine::Cut::Scheduler;
// The short cut-in clip's record: its id at 16.
constexpr std::size_t kShortCutInRecordLength = 24, kShortCutInId = 16;
}  // namespace

// The wanted id wins wherever it stands in the schedule, so the scan goes on after a fallback
// match. Only the first fallback is remembered, and a fallback of -1 turns that search off. With
// no match, id is -1 and frame 0.
bool SceneActorActionPlayer::findShortCutIn_(std::int32_t& id, float& frame, std::int32_t wanted,
                                             std::int32_t fallback, IScheduleObject* clip) const {
    id = -1;
    frame = 0.0f;
    if (!clip) return false;
    bool found = false;
    CSched::ClipIterator walker;
    clip->InitClipIterator(&walker, "VireoBtActionShortCutInClip");
    for (; walker.Valid(); walker.Next()) {
        const CSched::IClip* c = walker.Current();
        const std::int32_t at = CSched::ReadS32(c->GetDataTail() - kShortCutInRecordLength + kShortCutInId);
        if (at == wanted) {
            id = at;
            frame = frameOf(c->GetStartTime());
            return true;
        }
        if (!found && fallback != -1 && at == fallback) {
            id = at;
            frame = frameOf(c->GetStartTime());
            found = true;
        }
    }
    return found;
}

// With cutIn 3, request id 5 and offset 100, the ids are tried in the order 103, 105, 3, 5. An
// offset fallback therefore beats the plain wanted id. An offset of -1 goes straight to the plain
// ids.
bool SceneActorActionPlayer::cutInStart_(float& frame, std::int32_t cutIn, const ActionRequest& request,
                                         IScheduleObject* clip) const {
    std::int32_t id = -1;
    const std::int32_t offset = request.cutInOffset;
    if (offset != -1 &&
        findShortCutIn_(id, frame, cutIn + offset, request.cutInId != -1 ? request.cutInId + offset : -1, clip))
        return true;
    return findShortCutIn_(id, frame, cutIn, request.cutInId, clip);
}

}  // namespace vireo::scene
