/*
 * Takes the scene graph from a world that may be null, and makes each class registry on the first
 * request, keeping that same object until the destructor deletes it, so returned references stay
 * valid until then.
 */
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>

namespace Varn::Kiva::Engine::Cut::Scheduler {

SchedulerParameter::SchedulerParameter(IWorld* w, IInquiryPackResource* i)
    : world(w), graph(w ? w->GetResourceSceneGraph() : nullptr), inquiry(i) {}

SchedulerParameter::~SchedulerParameter() {
    delete actors_;
    delete clips_;
}

ActorFactory& SchedulerParameter::GetActorFactory() {
    if (!actors_) actors_ = new ActorFactory();
    return *actors_;
}

RegistClassFactory<IClip>& SchedulerParameter::GetClipFactory() {
    if (!clips_) clips_ = new RegistClassFactory<IClip>();
    return *clips_;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
