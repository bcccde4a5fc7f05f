// Starting a written schedule the way the clip tests play it: the image opened as a binary,
// a scheduler made by the factory over the test's registries, its cut-scene object as owner,
// and the schedule set playing.
#pragma once
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <memory>

#include <writers/ScheduleWriter.h>

namespace cuttest {

namespace CS = ::Varn::Kiva::Engine::Cut::Scheduler;
using CutSceneObject = ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject;

// The test's own parts the schedule is started in; they stay the fixture's members.
struct ScheduleSlots {
    CS::ScheduleBinary& binary;
    CS::ActorFactory& actors;
    CS::RegistClassFactory<CS::IClip>& clips;
    std::unique_ptr<CS::Scheduler>& scheduler;
    std::unique_ptr<CutSceneObject>& object;
};

struct NoFactorySetUp {
    void operator()(CS::SchedulerFactory&) const {}
};

// Opens the image (which must outlive the scheduler) and makes the whole schedule, setUp
// adding to the factory first; the scheduler gets the holders when given. False, the
// scheduler slot untouched, when the image does not open; false when no scheduler is made.
template <class SetUp = NoFactorySetUp>
bool StartSchedule(const Bytes& image, const ScheduleSlots& slots, CS::ClipListenerHolderContainer* holders,
                   SetUp setUp = {}) {
    if (!slots.binary.Open(image.data(), image.size())) return false;
    CS::SchedulerFactory factory(&slots.binary, CS::kFullSchedule, slots.actors, slots.clips);
    setUp(factory);
    slots.scheduler.reset(factory.Create(-1));
    if (!slots.scheduler) return false;
    slots.object = std::make_unique<CutSceneObject>(slots.scheduler.get());
    slots.scheduler->SetOwner(slots.object.get());
    if (holders) slots.scheduler->SetClipListenerHolders(holders);
    slots.scheduler->SetStatus(CS::kPlaying);
    return true;
}

}  // namespace cuttest
