/*
 * Drives a full-screen movie from a cutscene through the shared movie API, whose state links the
 * clips: one opens the movie, the next starts it, a third ends and closes it. Those three note on
 * enter whether playback is on, set themselves waiting, and poll the movie in their update until
 * they can release the wait. While playing, the schedule's clock is corrected toward the movie's
 * position. The mode clip does all its work on enter and either hides or restores the world around
 * the video.
 */
#include <app/common/cinema/cutclip/CutClipVireoMovie.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaMovie.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DelegateQueue.h>

#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstring>

namespace vireo::cinema::clip {

namespace {

namespace movie = ::vireo::cinema::api;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;

// The world's draw flag that hides it behind a movie; the effects' hide mask of movie mode.
constexpr std::uint32_t kWorldMovieFlag = 0x100;
constexpr std::uint32_t kMovieEffectMask = 167;

CinemaServices* services() {
    CinemaController* cinema = cutclip::controller();
    return cinema ? &cinema->services() : nullptr;
}

// False also when there is no controller, so code that runs after this test on enter uses
// services() without a null check.
bool playbackOn() {
    CinemaServices* out = services();
    return out && out->moviePlaybackEnabled();
}

DelegateQueue::Word emptyCall(DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) { return 0; }

// The main thread hears the switch through an empty call carrying it; never waited for.
void postSwitch(std::uintptr_t on) {
    CinemaServices* out = services();
    // Without a controller or a main queue the switch is dropped silently.
    if (DelegateQueue* queue = out ? out->mainQueue() : nullptr) queue->postQueued(&emptyCall, nullptr, on);
}

}  // namespace

// One frame gives 33,366 (the fraction is cut off) and 30 frames give exactly 1,001,000. The
// largest count times 100,100 still fits in 64 bits.
std::int64_t movieFramesToMicroseconds(std::uint32_t frames) {
    if (frames == 0xFFFFFFFFu) return -1;
    // frames x 10,010,000,000 / 300,000 without the 64-bit overflow of the product.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(frames) * 100100u / 3u);
}

void VireoOpenMovieClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    active_ = playbackOn();
    // Leaving before SetWaiting means a clip without playback never holds up the schedule; the
    // update tests the same stored flag.
    if (!active_) return;
    CinemaServices* out = services();
    out->resetSoundLayoutPending();
    SetWaiting(2);
    // The extra byte terminates a name that fills all 16 bytes of its field.
    char name[17] = {};
    std::memcpy(name, record_ + Record::kName, 16);
    const bool none = name[0] == '\0' || std::strcmp(name, "Empty") == 0;
    // Both bounds stay open at -1 unless the range byte is exactly 1; the loop byte, by contrast,
    // counts as set for any non-zero value.
    std::int64_t start = -1, end = -1;
    if (record_[Record::kRanged] == 1) {
        start = movieFramesToMicroseconds(Sched::ReadU32(record_ + Record::kStart));
        end = movieFramesToMicroseconds(Sched::ReadU32(record_ + Record::kEnd));
    }
    movie::PlayMovie(none ? nullptr : name, record_[Record::kLoop] != 0, start, end);
}

void VireoOpenMovieClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (!active_) return;
    // Having no open movie ends the wait too, since nothing could then become prepared.
    if (!movie::IsMovieOpened() || movie::IsMoviePrepared()) SetWaiting(0);
}

void VireoPlayMovieClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    active_ = playbackOn();
    if (!active_) return;
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    // Taken before the movie starts, because the update measures the movie's position from this
    // clock value.
    start_ = scheduler ? scheduler->GetTimerTime() : 0;
    paused_ = 0;
    SetWaiting(2);
    // With the end option the start call is made even if no movie is open; otherwise an open movie
    // is required.
    if (cutclip::endOption(parameter))
        movie::StartMovie(true);
    else if (movie::IsMovieOpened())
        movie::StartMovie(false);
}

void VireoPlayMovieClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (!active_) return;
    Sched::Scheduler* scheduler = parameter.GetScheduler();
    if (scheduler && scheduler->GetStatus() == Sched::kPaused) {
        // Paused frames add their length in ticks, scaled by speed, and no offset is set during
        // them. The sum later shifts the movie's position on the schedule's clock.
        paused_ += static_cast<std::uint64_t>(static_cast<double>(parameter.GetTicksPerFrame()) *
                                              parameter.GetEffectiveSpeed());
    } else if (scheduler && (movie::GetMovieMode() == 0 || movie::GetMovieModeOption() != 0)) {
        // Microseconds to ticks of 1/300,000 s.
        const std::int64_t movieTicks = static_cast<std::int64_t>(movie::GetMoviePosition() * 3 / 10);
        // The offset is where the clock should be minus where it is. At 2,000,000 microseconds the
        // movie is at 600,000 ticks; with a start of 30,000, 5,000 paused and a timer of 634,000,
        // the schedule is moved forward by 1,000.
        const std::int64_t offset =
            movieTicks + static_cast<std::int64_t>(paused_) + start_ - scheduler->GetTimerTime();
        scheduler->SetPendingOffset(static_cast<std::int32_t>(offset));
    }
    // Checked on paused frames as well, and whether or not the clock is being corrected.
    if (!movie::IsMoviePlaying()) SetWaiting(0);
}

void VireoPlayMovieClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    if (!active_) return;
    if (CinemaServices* out = services()) out->setSoundLayoutFlag(1);
}

void VireoEndMovieClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    active_ = playbackOn();
    if (!active_) return;
    SetWaiting(2);
    // Only an open movie is ended, but the close call is made in either case.
    if (movie::IsMovieOpened()) movie::EndMovie();
    movie::CloseMovie();
}

void VireoEndMovieClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (active_ && !movie::IsMovieActive()) SetWaiting(0);
}

void VireoMovieModeClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (!playbackOn()) return;
    CinemaServices* out = services();
    const std::int32_t value = record_[Record::kValue];
    const std::int32_t option = record_[Record::kOption] != 0 ? 1 : 0;
    if (record_[Record::kMode] == 1) {
        // A non-zero value leaves the world visible; the mode values and the switch are still
        // sent.
        if (value == 0) {
            scene::api::SetScreenEnvSwitch(0, 6, 1);
            scene::api::SetAllActorsEnableBit(0, 5);
            out->setEffectHideMask(1, kMovieEffectMask);
            out->setWorldDrawFlag(kWorldMovieFlag, true);
        }
        movie::SetMovieMode(value);
        movie::SetMovieModeOption(option);
        postSwitch(1);
        return;
    }
    // The hiding branch posts its switch last; this one posts it first, before the mode changes
    // and the world returns.
    postSwitch(0);
    movie::SetMovieMode(value);
    movie::SetMovieModeOption(option);
    // Only value 0 restores the world; with any other value this branch just sets the mode values.
    if (value != 0) return;
    out->setWorldDrawFlag(kWorldMovieFlag, false);
    scene::api::SetScreenEnvSwitch(1, 6, 1);
    scene::api::SetAllActorsEnableBit(1, 5);
    out->setEffectHideMask(1, 0);
    // The movie hid the schedule's characters: those with an id and record byte 3 clear are
    // shown again through the character listener.
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    Plugins::ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr;
    // The world, environment and effects are already back by now, so a missing listener only skips
    // the characters.
    if (!scheduler || !characters) return;
    for (std::uint32_t i = 0; i < scheduler->GetActorCount(); ++i) {
        Sched::IScheduleActor* actor = scheduler->GetActor(static_cast<std::int32_t>(i));
        if (actor && actor->GetRecordByte3() == 0 && actor->GetId() != 0xFFFFFFFFu)
            characters->SetVisible(this, actor, true);
    }
}

}  // namespace vireo::cinema::clip
