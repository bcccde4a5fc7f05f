#include <app/common/cinema/cutclip/CutClipCommon.h>

#include <app/common/cinema/CinemaController.h>

#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstring>

namespace vireo::cinema::cutclip {

bool isActorOfType(const Sched::ClipParameter& parameter, const Sched::IScheduleActor* actor, const char* name) {
    if (!actor || !name) return false;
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

CinemaController* controller() { return getCinemaController(); }

}  // namespace vireo::cinema::cutclip
