/*
 * Plays a named motion on a cinema actor while a clip runs and sends the stop command when it
 * leaves. The motion and action clips both go through the shared enter and exit helpers, with a
 * bool that turns on the fields only the motion clip uses. Enter resolves the name and the actor
 * into MotionClipState, and exit and EndsFor work from that stored state instead of resolving
 * again. Enter must therefore have run before the other two give a meaningful result.
 */
#include <app/common/cinema/cutclip/CutClipVireoMotion.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstring>

namespace vireo::cinema::cutclip {

namespace {

using R = MOTION_CLIP_DATA;
constexpr const char* kSource = "CutClipVireoMotion";
constexpr std::uint32_t kRoleEvent = 20;
// Play flags.
constexpr std::uint32_t kPlay80 = 0x80, kPlay100 = 0x100, kPlay4000 = 0x4000, kPlay80000 = 0x80000,
                        kPlayAction = 0x2000000;
// Stop modes of command 96.
constexpr std::int32_t kStopPlain = 1, kStopKeepPose = 33, kStopCutShort = 5;

std::int32_t cinemaActor(const Sched::ClipParameter& parameter, std::int32_t actorIndex) {
    return CutCharacterListener::resolveCinemaActor(actingActor(parameter.GetActor(actorIndex)));
}

// Enter steps 3-5 of both clips; `motion` tells the motion clip's own fields.
void enter(Sched::ClipBase& clip, const std::uint8_t* record, Sched::ClipParameter& parameter, bool motion,
           MotionClipState& state) {
    // Starts from a blank state so that a clip entered again cannot keep the name or actor of its
    // previous run.
    state = MotionClipState{};
    const std::uint8_t flags = record[R::kFlags];
    const bool named = motionName(parameter, record, &state.name);
    // A name that cannot be resolved gives actor -1, which skips the play call here and makes exit
    // return early. The track and waiting state below are still set.
    state.actor = named ? cinemaActor(parameter, clip.GetActorIndex()) : -1;
    animation::MotionPlayParam& play = state.play;
    play.flags = (flags & R::kFlag80 ? kPlay80 : 0u) | (flags & R::kFlag4000 ? kPlay4000 : 0u);
    if (motion) {
        // These two record bits work inverted: a clear bit sets the play flag, a set bit leaves it
        // out.
        if (!(flags & R::kKeep100)) play.flags |= kPlay100;
        if (!(flags & R::kKeep80000)) play.flags |= kPlay80000;
        play.byte8 = record[R::kByte];
    } else {
        play.flags |= kPlayAction;
    }
    play.word3 = Sched::ReadU32(record + R::kValue);
    // The rate is stored in hundredths, so 150 plays at speed 1.5 and 100 at normal speed.
    play.speed = static_cast<float>(Sched::ReadU16(record + R::kRate)) / 100.0f;
    if (state.actor != -1) {
        api::PlayActorAction(state.actor, state.name, &play);
        // The listener takes the schedule actor, not the cinema actor index used for playing. Exit
        // makes the matching call with false under the same conditions, so the two must be changed
        // together.
        if (motion && (flags & R::kResumeUpdates)) {
            auto* holder = clip.GetListenerHolder();
            if (auto* characters = holder ? holder->GetCharacterListener() : nullptr)
                characters->SetVisibleWithAttached(&clip, parameter.GetActor(clip.GetActorIndex()),
                                                   parameter.GetScheduler(), true);
        }
    }
    // The byte is read as signed, so 0xFF is track -1 and anything from 0x80 up counts as
    // negative.
    const auto track = static_cast<std::int8_t>(record[R::kTrack]);
    // Tested before the track's sign: with this flag even a negative track does not hold the clip
    // waiting.
    if (flags & R::kNoTrack) {
        state.track = -1;
        clip.SetWaiting(0);
    } else if (track < 0) {
        state.track = -1;
        clip.SetWaiting(2);  // the motion stays until the schedule ends
    } else {
        state.track = track;
        clip.SetWaiting(0);
    }
}

void exit(Sched::ClipBase& clip, const std::uint8_t* record, Sched::ClipParameter& parameter, bool motion,
          const MotionClipState& state) {
    // Nothing was played, so there is nothing to stop and no visibility call to pair.
    if (state.actor == -1) return;
    const std::uint8_t flags = record[R::kFlags];
    std::int32_t mode = flags & R::kStop33 ? kStopKeepPose : kStopPlain;
    // The cut-short mode replaces either of the other two, but only with the end option on, value
    // 7 set, and at least one of values 8 and 9 set as well.
    if (endOption(parameter) && api::TestActorValue(state.actor, 7) &&
        (api::TestActorValue(state.actor, 8) || api::TestActorValue(state.actor, 9)))
        mode = kStopCutShort;
    api::SendActorCommand96(state.actor, state.name, mode);
    if (motion && (flags & R::kResumeUpdates)) {
        auto* holder = clip.GetListenerHolder();
        if (auto* characters = holder ? holder->GetCharacterListener() : nullptr)
            characters->SetVisibleWithAttached(&clip, parameter.GetActor(clip.GetActorIndex()),
                                               parameter.GetScheduler(), false);
    }
}

// Compares all 16 bytes, including those after the terminator, so the key must be a full,
// identically padded name field. A null key matches nothing.
bool sameName(const void* key, const FixedName& name) {
    return key && std::memcmp(key, name.chars, 16) == 0;
}

}  // namespace

bool motionName(const Sched::ClipParameter& parameter, const std::uint8_t* record, FixedName* out) {
    *out = FixedName{};
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    const Sched::ScheduleBinary* binary = scheduler ? scheduler->GetBinary() : nullptr;
    const auto index = static_cast<std::int32_t>(Sched::ReadU32(record + R::kName));
    // A missing scheduler or binary ends in the same null entry, and the same report, as an index
    // outside the table.
    const std::uint8_t* entry = binary ? binary->ResourceIdName(index) : nullptr;
    if (!entry) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "motion clip: motion name %d is outside the schedule's table", index);
        return false;
    }
    // Copying 15 characters into a zeroed 16-byte buffer guarantees a terminator for the strlen
    // calls below.
    char text[16] = {};
    std::memcpy(text, entry, 15);
    const char* from = text;
    // With the flag, "ab_run" becomes "_run". A name of two characters or fewer becomes empty
    // instead of being read past its terminator, and the function still returns true.
    if (record[R::kFlags] & R::kDropTwo) from = std::strlen(text) > 2 ? text + 2 : text + std::strlen(text);
    *out = FixedName::fromText(from, std::strlen(from));
    return true;
}

void VireoMotionClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    enter(*this, record_, parameter, true, state_);
}

void VireoMotionClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    exit(*this, record_, parameter, true, state_);
}

std::int32_t VireoMotionClip::GetEndTime() const {
    // A clip from 500 to 10,500 answers 30,500, while one from 500 to 10,499 answers 10,499. The
    // record itself is left as it is.
    const std::int32_t end = Sched::ReadS32(record_ + R::kEnd);
    return end - GetStartTime() == 10000 ? end + 20000 : end;
}

// Compares with the name stored on enter, after any two-character drop, so a key holding the
// undropped name does not match.
bool VireoMotionClip::EndsFor(const void* key, Sched::ClipParameter&) { return sameName(key, state_.name); }

void VireoActionClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Passing false skips the motion clip's inverted flags, its extra byte and the listener calls;
    // exit must be given the same value.
    enter(*this, record_, parameter, false, state_);
}

void VireoActionClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    exit(*this, record_, parameter, false, state_);
}

bool VireoActionClip::EndsFor(const void* key, Sched::ClipParameter&) { return sameName(key, state_.name); }

}  // namespace vireo::cinema::cutclip
