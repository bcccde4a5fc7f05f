/*
 * Raises the wait on enter and drops it on the first update that sees input or a cut-short
 * cutscene.
 */
#include <app/common/cinema/cutclip/CutClipVireoDetectAnyKey.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>

namespace vireo::cinema::clip {

void VireoDetectAnyKeyClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
}

void VireoDetectAnyKeyClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (GetWaiting() == 0) return;  // already answered
    CinemaController* cinema = cutclip::controller();
    CinemaServices* services = cinema ? &cinema->services() : nullptr;
    const bool input = services && services->anyInput();
    // Without a controller no input can be seen, and only cutting the cutscene short ends the
    // wait.
    if (!input && !cutclip::endOption(parameter)) return;
    if (services) services->playResidentSound2d(FixedName::fromText("system_page"));
    // Moves the clip to its end: with start 100 and end 400, elapsed becomes 300. The subtraction
    // is done in 64 bits.
    elapsed_ = static_cast<std::int64_t>(GetEndTime()) - GetStartTime();
    SetWaiting(0);
}

}  // namespace vireo::cinema::clip
