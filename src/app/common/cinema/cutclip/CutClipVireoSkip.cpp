/*
 * Decides at a cutscene's skip-cancel point whether a pending skip stops, from the main state, the
 * zone state and a configuration switch.
 */
#include <app/common/cinema/cutclip/CutClipVireoSkip.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>

namespace vireo::cinema::cutclip {

namespace {

constexpr std::int32_t kMainCinemaDebug = 13;
// STATE_EVENT_ON_FIELD_IDLE, _BATTLE_IDLE, _LIVE_EVENT_IDLE, _FIELD_EVENT_IDLE.
constexpr std::int32_t kEventIdleStates[] = {14, 17, 43, 65};

}  // namespace

bool skipCancelAllowed(std::int32_t mainState, std::int32_t zoneState, bool configEnabled) {
    // Tested before the switch, so main state 13 allows the cancel even with it off. Otherwise
    // zone state 17 passes with the switch on and fails with it off.
    if (mainState == kMainCinemaDebug) return true;
    if (!configEnabled) return false;
    for (std::int32_t state : kEventIdleStates)
        if (zoneState == state) return true;
    return false;
}

void VireoCancelSkipClip::OnEnter(Sched::ClipParameter& parameter) {
    CinemaController* cinema = controller();
    CinemaServices* services = cinema ? &cinema->services() : nullptr;
    // Without a controller the answer is no, so the skip continues.
    const bool allowed =
        services && skipCancelAllowed(services->mainState(), services->zoneState(), services->skipCancelEnabled());
    if (allowed)
        StopSkipClip::OnEnter(parameter);
    else
        ClipBase::OnEnter(parameter);  // the pending skip goes on
}

}  // namespace vireo::cinema::cutclip
