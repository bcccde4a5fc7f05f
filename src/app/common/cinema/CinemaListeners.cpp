/*
 * Connects the game's cutscene listeners to the engine and finds the cinema a schedule runs for.
 * Two listener sets are built, one handed to the cutscene player and one to the scene object
 * controllers; each is wrapped in a holder, and a container around the holder is what the engine
 * receives. The sets share a single post-effect listener, which belongs to the cutscene set, and
 * this governs the order of work in both installing and removing.
 */
#include <app/common/cinema/CinemaListeners.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CutCameraListener.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/CutMotionListener.h>
#include <app/common/cinema/CutPackListener.h>
#include <app/common/cinema/CutPostEffectListener.h>
#include <app/common/cinema/CutResourceListener.h>
#include <app/common/cinema/CutSoundListener.h>
#include <app/common/cinema/SceneEffectListener.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Listeners/ListenerInstances.h>
#include <Kiva/Engine/Cut/Plugins/ICutEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutPostEffectListener.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>

namespace vireo::cinema {

namespace {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace L = ::Varn::Kiva::Engine::Cut::Listeners;
using ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer;

constexpr const char* kLabel = "Vireo.Cinema";

// Deletes what the slot holds before storing the new listener, so a later install can refill it;
// an empty slot is fine, as deleting null does nothing. The listener must not be the one already
// in the slot. T has to come out the same for both arguments, hence the casts to the interface
// type at the calls.
template <class T>
void replace(T*& slot, T* listener) {
    delete slot;
    slot = listener;
}

}  // namespace

CinemaContext* cinemaContextOf(const Sched::Scheduler* scheduler) {
    // The user data is cast without a check, so only a full schedule's is read as a cinema
    // context; a null word comes back as null.
    if (!scheduler || scheduler->GetKind() != Sched::kFullSchedule) return nullptr;
    return static_cast<CinemaContext*>(scheduler->GetUserData());
}

CinemaContext* cinemaContextOfClip(const Sched::IClip* clip) {
    return clip ? cinemaContextOf(clip->GetScheduler()) : nullptr;
}

// Can run again: the sets and holders are created once and kept, while the slots are filled with
// new listeners.
void CinemaController::installListeners() {
    // The schedule set shares the cutscene set's post-effect listener: it lets go of it first,
    // so that neither set deletes it twice.
    if (scheduleListeners_) scheduleListeners_->postEffect = nullptr;

    if (!cutSceneListeners_) cutSceneListeners_ = new (kLabel) L::ListenerInstances();
    L::ListenerInstances& cut = *cutSceneListeners_;
    cut.CreateDefaultListeners();
    replace(cut.camera, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutCameraListener*>(
                            new (kLabel) CutCameraListener(cameraManager_)));
    replace(cut.motion, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutMotionListener*>(
                            new (kLabel) CutMotionListener()));
    replace(cut.character, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutCharacterListener*>(
                               new (kLabel) CutCharacterListener()));
    replace(cut.sound, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutSoundListener*>(
                           new (kLabel) CutSoundListener()));
    replace(cut.postEffect, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutPostEffectListener*>(
                                new (kLabel) CutPostEffectListener()));
    replace(cut.pack, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutPackListener*>(
                          new (kLabel) CutPackListener()));
    replace(cut.resource, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener*>(
                              new (kLabel) CutResourceListener()));
    if (!cutSceneHolder_) cutSceneHolder_ = new (kLabel) L::ClipListenerHolder(cutSceneListeners_);
    // Without a player this step is skipped and the schedule set is still installed.
    if (CutScenePlayer* player = CutScenePlayer::GetInstance())
        player->SetClipListenerHolders(new Sched::ClipListenerHolderContainer(cutSceneHolder_));

    if (!scheduleListeners_) scheduleListeners_ = new (kLabel) L::ListenerInstances();
    L::ListenerInstances& schedules = *scheduleListeners_;
    schedules.CreateDefaultListeners();
    replace(schedules.camera, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutCameraListener*>(
                                  new (kLabel) CutCameraListener(cameraManager_)));
    replace(schedules.motion, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutMotionListener*>(
                                  new (kLabel) CutMotionListener()));
    replace(schedules.character, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutCharacterListener*>(
                                     new (kLabel) CutCharacterListener()));
    replace(schedules.sound, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutSoundListener*>(
                                 new (kLabel) CutSoundListener()));
    replace(schedules.pack, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutPackListener*>(
                          new (kLabel) CutPackListener()));
    replace(schedules.resource, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener*>(
                                    new (kLabel) CutResourceListener()));
    // Only the schedule set has its effect listener replaced; the cutscene set keeps what
    // CreateDefaultListeners leaves there.
    replace(schedules.effect, static_cast<::Varn::Kiva::Engine::Cut::Plugins::ICutEffectListener*>(
                                  new (kLabel) SceneEffectListener()));
    // From here both sets point at one object. This has to follow the cutscene set's own
    // replacement above, which deletes the earlier listener and would leave a pointer copied
    // before it dangling.
    replace(schedules.postEffect, cut.postEffect);
    if (!scheduleHolder_) scheduleHolder_ = new (kLabel) L::ClipListenerHolder(scheduleListeners_);
    ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::SetClipListenerHolders(
        new Sched::ClipListenerHolderContainer(scheduleHolder_));
}

void CinemaController::removeListeners() {
    // A second call, or one before any install, ends here.
    if (!cutSceneListeners_ && !scheduleListeners_) return;
    // Nothing may reach the holders once they are gone.
    if (CutScenePlayer* player = CutScenePlayer::PeekInstance()) player->SetClipListenerHolders(nullptr);
    ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::SetClipListenerHolders(nullptr);
    // Drops the borrowed pointer, so that the shared listener goes with the cutscene set alone.
    if (scheduleListeners_) scheduleListeners_->postEffect = nullptr;
    // The holders go before the sets they were built on.
    delete scheduleHolder_;
    delete cutSceneHolder_;
    delete scheduleListeners_;
    delete cutSceneListeners_;
    // The nulls make a later installListeners build everything afresh.
    scheduleHolder_ = cutSceneHolder_ = nullptr;
    scheduleListeners_ = cutSceneListeners_ = nullptr;
}

}  // namespace vireo::cinema
