// What the clip tests share: an engine actor linked to a scene object, the schedule actor
// class "BoundActor" that stands for it, and the opening of a written schedule the way the
// cutscene player opens one.
#pragma once
#include <app/common/scene/object/SceneObject.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <cstdint>
#include <memory>

#include "../../../../kiva/common/NullActor.h"
#include <writers/ScheduleWriter.h>

namespace cliptest {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace P = ::Varn::Kiva::Engine::Cut::CutScenePlayer;

// Ticks of one frame.
constexpr std::int32_t F = 10010;

class LinkedActor : public kivatest::NullActor, public vireo::scene::ISceneObjectLinkProvider {
public:
    const vireo::scene::SceneObjectLink* sceneLink() const override { return &link; }
    vireo::scene::SceneObjectLink link{};
};

// The engine actor every "BoundActor" of a schedule answers with; a test sets it in its set-up.
inline LinkedActor* gEngine = nullptr;
class BoundActor final : public S::BaseActorImpl<S::CommonActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
    IActor* GetIActor() const override { return gEngine; }
};

// Lets a schedule go in the order its parts need one another: the scheduler reads its binary
// (type names, records) while it ends, and tells its cutscene object. A fixture calls it
// before it writes a new image over the one the binary reads.
inline void CloseSchedule(std::unique_ptr<S::ScheduleBinary>& binary, std::unique_ptr<S::Scheduler>& scheduler,
                          std::unique_ptr<P::CutSceneObject>& object) {
    scheduler.reset();
    object.reset();
    binary.reset();
}

// Opens `image` into `binary`, makes its scheduler and a cutscene object owning it; false when
// the image does not open or the factory makes no scheduler. An earlier schedule is closed
// first (its image must still be there).
inline bool OpenSchedule(const cuttest::Bytes& image, S::ActorFactory& actors, S::RegistClassFactory<S::IClip>& clips,
                         std::unique_ptr<S::ScheduleBinary>& binary, std::unique_ptr<S::Scheduler>& scheduler,
                         std::unique_ptr<P::CutSceneObject>& object) {
    CloseSchedule(binary, scheduler, object);
    binary = std::make_unique<S::ScheduleBinary>();
    if (!binary->Open(image.data(), image.size())) return false;
    S::SchedulerFactory factory(binary.get(), S::kFullSchedule, actors, clips);
    scheduler.reset(factory.Create(-1));
    if (!scheduler) return false;
    object = std::make_unique<P::CutSceneObject>(scheduler.get());
    scheduler->SetOwner(object.get());
    return true;
}

}  // namespace cliptest
