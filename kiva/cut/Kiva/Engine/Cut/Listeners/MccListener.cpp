/*
 * Follows the motion schedules of the actors it has joined and carries the command id of one start
 * over to the next. Join registers it both with the actor's schedule notifications and with the
 * actor; the destructor undoes both, and OnActorReleased forgets an actor so that the destructor
 * does not touch it. The carried id is one value shared by all joined actors.
 */
#include <Kiva/Engine/Cut/Listeners/MccListener.h>

#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Cut::Listeners {

MccListener::~MccListener() {
    for (IActor* actor : joined_) {
        if (auto* schedules = actor->GetScheduleNotifications()) schedules->RemoveMccListener(this);
        actor->RemoveListener(static_cast<::Varn::Kiva::Engine::Common::ISceneObject::IActorListener*>(this));
    }
}

bool MccListener::Join(IActor* actor) {
    auto* schedules = actor ? actor->GetScheduleNotifications() : nullptr;
    if (!schedules) return false;
    schedules->AddMccListener(this);
    // Joining the same actor again must not store it twice, or the destructor would visit it
    // twice.
    if (std::find(joined_.begin(), joined_.end(), actor) == joined_.end()) {
        joined_.push_back(actor);
        actor->AddListener(static_cast<::Varn::Kiva::Engine::Common::ISceneObject::IActorListener*>(this));
    }
    return true;
}

// The actor's controller goes with it: nothing is left to leave.
void MccListener::OnActorReleased(IActor* actor) {
    joined_.erase(std::remove(joined_.begin(), joined_.end(), actor), joined_.end());
}

::Varn::Kiva::Engine::Cut::Plugins::MccScheduler* MccListener::GetMotionSchedule(IScheduleObject* object) {
    auto* clip = dynamic_cast<::Varn::Kiva::Engine::Cut::Scheduler::IClip*>(object);
    // A dynamic_cast of null gives null, so a clip with no nested scheduler needs no test of its
    // own.
    return clip ? dynamic_cast<::Varn::Kiva::Engine::Cut::Plugins::MccScheduler*>(clip->GetNestedScheduler())
                : nullptr;
}

void MccListener::OnMccEvent(IScheduleObject* object) {
    ::Varn::Kiva::Engine::Cut::Plugins::MccScheduler* motion = GetMotionSchedule(object);
    if (!motion) return;
    // The request must come before lastId_ changes. With starts carrying 5 and then 9, the first
    // requests -1, the second 5, and 9 waits for the third.
    motion->RequestAllLayersByCommand(static_cast<std::int16_t>(lastId_), 0, true, -1);
    const ::Varn::Kiva::Engine::Cut::Plugins::MotionActor* command = motion->GetMotionActor();
    const std::uint8_t* record = command ? command->GetRecord() : nullptr;
    // Kept as 0 to 65535 and narrowed to 16 bits signed at the next request, so 65535 goes out as
    // -1. Without a record the old id stays.
    if (record) lastId_ = ::Varn::Kiva::Engine::Cut::Scheduler::ReadU16(record + 10);
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
