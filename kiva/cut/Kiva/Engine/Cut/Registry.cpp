#include <Kiva/Engine/Cut/Registry.h>

namespace Varn::Kiva::Engine::Cut {

namespace Scheduler {

SchedulerParameter::SchedulerParameter(void* graph, void* inquiry) : worldGraph(graph), resourceInquiry(inquiry) {}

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

}  // namespace Scheduler

namespace CutScenePlayer {
namespace {
CutScenePlayer* gPlayer = nullptr;
}

CutScenePlayer* CutScenePlayer::GetInstance() {
    if (!gPlayer) gPlayer = new CutScenePlayer();
    return gPlayer;
}

void CutScenePlayer::DestroyInstance() {
    delete gPlayer;
    gPlayer = nullptr;
}

}  // namespace CutScenePlayer
}  // namespace Varn::Kiva::Engine::Cut
