/*
 * Answers the questions cutscene clips share: what kind of actor they were given, which scene
 * object stands behind it, whether the schedule is being cut short and how long a number of frames
 * lasts. A binding runs from the actor index through actingActor to the engine actor, then to its
 * scene link and the handle in it. Nothing is cached, so each call sees the binding of that
 * moment.
 */
#include <app/common/cinema/cutclip/CutClipCommon.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObject.h>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstring>

namespace vireo::cinema::cutclip {

bool isActorOfType(const Sched::ClipParameter& parameter, const Sched::IScheduleActor* actor, const char* name) {
    if (!actor || !name) return false;
    // Only the first 15 characters count, so two longer names that differ after that are taken as
    // the same type.
    return std::strncmp(parameter.GetActorTypeName(actor->GetTypeIndex()), name, 15) == 0;
}

bool isProxyActor(const Sched::ClipParameter& parameter, const Sched::IScheduleActor* actor) {
    return isActorOfType(parameter, actor, "ProxyActor");
}

bool endOption(const Sched::ClipParameter& parameter) {
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    if (!scheduler) return false;
    const std::uint8_t request = scheduler->GetStopRequest();
    return request == Sched::kStop || request == Sched::kSkip;
}

ActorBinding actorBinding(const Sched::ClipParameter& parameter, std::int32_t actorIndex) {
    ActorBinding out;
    // An action schedule's action actor stands for the actor the action plays on.
    const Sched::IScheduleActor* actor = actingActor(parameter.GetActor(actorIndex));
    out.engine = actor ? actor->GetIActor() : nullptr;
    // The cast gives null both for a null engine actor and for one without a scene link; both end
    // as -1.
    const auto* link = dynamic_cast<const scene::ISceneObjectLinkProvider*>(out.engine);
    const scene::SceneObjectLink* data = link ? link->sceneLink() : nullptr;
    out.object = data ? data->handle : -1;
    return out;
}

std::int32_t boundSceneActor(const Sched::ClipParameter& parameter, std::int32_t actorIndex) {
    const std::int32_t object = actorBinding(parameter, actorIndex).object;
    if (object == -1 || !scene::api::IsActor(object)) return -1;
    return object;
}

float framesToSeconds(const Sched::ClipParameter& parameter, std::uint32_t frames) {
    if (!parameter.GetScheduler()) return 0.0f;
    const std::int64_t step = Sched::GetTicksPerFrame();
    if (step <= 0) return 0.0f;
    // Whole frames per second: a step of 10,000 ticks gives 30, and 15 frames become 150,000 ticks
    // or 0.5 s. A step above 300,000 gives 0, which the next test keeps out of the division.
    const std::int64_t fps = 300000 / step;
    if (fps <= 0) return 0.0f;
    const std::int64_t ticks = static_cast<std::int64_t>(frames) * 300000 / fps;
    return static_cast<float>(ticks) / 300000.0f;
}

CinemaController* controller() { return getCinemaController(); }

Sched::IScheduleActor* actingActor(Sched::IScheduleActor* actor) {
    auto* action = dynamic_cast<::Varn::Kiva::Engine::Cut::Plugins::ActionActor*>(actor);
    if (!action) return actor;
    ::Varn::Kiva::Engine::Cut::Plugins::ILightScheduleOwner* owner = action->GetOwner();
    return owner ? owner->GetOwnerActor() : nullptr;
}

}  // namespace vireo::cinema::cutclip
