// The action player's clip reading: root transforms sampled from the motions an action plays.
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>
#include <app/common/scene/SceneActorActionPlayer.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {

namespace {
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
    // The data tail is the end of the record, so stepping back by the record length reaches its
    // start, and 16 more bytes the id.
    return Sched::ReadS32(clip->GetDataTail() - Record::kRecordLength + 16);
}

float frameOf(std::int32_t ticks) {
    // Both sides are converted before dividing, so a time between two frames keeps its fraction.
    return static_cast<float>(ticks) / static_cast<float>(kScheduleTicksPerFrame);
}

FixedName nameOf(const char (&text)[16]) {
    // A name may fill all 16 bytes with no terminator; the extra byte guarantees one.
    char buffer[17];
    std::memcpy(buffer, text, 16);
    buffer[16] = '\0';
    return FixedName::fromText(buffer);
}
}  // namespace

bool SceneActorActionPlayer::sampleRootTransform(Matrix44& out, IScheduleObject* clip, float frame) {
    // One flag is shared by the whole recursion, so a nesting error is reported once per call even
    // when several branches reach the limit.
    bool reported = false;
    return sampleRootAt_(out, clip, frame, 0, reported);
}

bool SceneActorActionPlayer::sampleMotionNamed_(Matrix44& out, const char* motion, float frame) const {
    const auto sample = actionPlayerServices().sampleMotionRoot;
    if (!sample) return false;
    char buffer[17];
    // Reads at most 16 characters, which suits the callers' unterminated 16-byte names; the
    // terminator is then set by hand.
    std::strncpy(buffer, motion, 16);
    buffer[16] = '\0';
    return sample(FixedName::fromText(buffer), charaSpec_, modelName_, wspecId_, frame, out);
}

bool SceneActorActionPlayer::sampleRootAt_(Matrix44& out, IScheduleObject* clip, float frame, std::int32_t depth,
                                           bool& reported) {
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
    // Any kind other than 2 is taken as a motion itself: it is sampled directly at the given
    // frame, and fails if it has no motion interface.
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
        // The end is exclusive, so where one clip ends at frame 20 and the next starts there,
        // frame 20 belongs to the second. The negated test also skips the clip when the frame is
        // NaN.
        if (!(start <= frame && frame < frameOf(c->GetEndTime()))) continue;
        char resource[16] = {};
        clip->GetResourceName(resource, clipResourceId<Plugins::MotionClipRecord>(c));
        ResourceNode* node = findSchedule(1, nameOf(resource));
        // The first covering motion clip decides: if its schedule is missing, neither later motion
        // clips nor the action clips are tried.
        if (!node) return false;
        // A passing motion clip object tells which motion the schedule plays.
        IScheduleObject* temporary = schedules_->CreateSchedule(node);
        auto* motion = dynamic_cast<IMccObject*>(temporary);
        char name[16] = {};
        // The name must be copied out before the temporary is removed; after that the motion
        // pointer is only tested for null.
        if (motion) motion->GetMotionResourceName(name);
        if (temporary) schedules_->RemoveSchedule(temporary);
        // The motion gets time local to its clip: frame 14 in a clip starting at 10 samples motion
        // frame 4.
        return motion && sampleMotionNamed_(out, name, frame - start);
    }

    // Reached only when no motion clip covers the frame.
    clip->InitClipIterator(&walker, "ActionClip");
    for (; walker.Valid(); walker.Next()) {
        Sched::IClip* c = walker.Current();
        if (!(frameOf(c->GetStartTime()) <= frame && frame < frameOf(c->GetEndTime()))) continue;
        char resource[16] = {};
        clip->GetResourceName(resource, clipResourceId<Plugins::ActionClipRecord>(c));
        ResourceNode* node = findSchedule(2, nameOf(resource));
        // Unlike a motion clip, an action clip that cannot be resolved or sampled gives way to the
        // next one covering the frame.
        if (!node) continue;
        IScheduleObject* temporary = schedules_->CreateSchedule(node);
        if (!temporary) continue;
        const bool sampled = sampleRootAt_(out, temporary, frame, depth + 1, reported);
        // Removed before the result is looked at, so a failed sample does not leave its temporary
        // schedule behind.
        schedules_->RemoveSchedule(temporary);
        if (sampled) return true;
    }
    return false;
}

}  // namespace vireo::scene
