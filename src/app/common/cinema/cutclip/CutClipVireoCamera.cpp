/*
 * Wraps the engine's two camera clips so that each takes one count of the camera manager's
 * override on enter and gives it back on release. The flag in each clip records whether it really
 * took a count, which keeps begin and end paired. Release and destruction both withdraw the clip's
 * pending hand-overs.
 */
#include <app/common/cinema/cutclip/CutClipVireoCamera.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CutCameraListener.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::cinema::cutclip {

namespace {

// Answers false when there is no controller; the clip then holds nothing, and its release will not
// end an override it never began.
bool acquire() {
    CinemaController* cinema = controller();
    if (!cinema) return false;
    cinema->cameraManager().beginOverride();
    return true;
}

// Clears the caller's flag before looking for the controller, so a second release gives nothing
// back.
void release(bool& holding) {
    if (!holding) return;
    holding = false;
    if (CinemaController* cinema = controller()) cinema->cameraManager().endOverride();
}

}  // namespace

void VireoCameraClip::OnEnter(Sched::ClipParameter& parameter) {
    // An enter repeated without a release in between must not take a second count, as only one is
    // given back.
    if (!holding_) holding_ = acquire();
    Plugins::CameraClip::OnEnter(parameter);
}

void VireoCameraClip::OnExit(Sched::ClipParameter& parameter) { Plugins::CameraClip::OnExit(parameter); }

// Covers a clip destroyed without a release: the scene would otherwise keep a hand-over pointing
// at a dead object.
VireoCameraClip::~VireoCameraClip() { withdrawBoundCameraHandOvers(static_cast<Sched::IClip*>(this)); }

void VireoCameraClip::OnRelease(Sched::ClipParameter& parameter) {
    withdrawBoundCameraHandOvers(static_cast<Sched::IClip*>(this));
    release(holding_);
    Plugins::CameraClip::OnRelease(parameter);
}

void VireoLocalCameraClip::OnEnter(Sched::ClipParameter& parameter) {
    if (!holding_) holding_ = acquire();
    debugPrintf("VireoLocalCamera %s\n", "vireo::cinema::cutclip::VireoLocalCameraClip::OnEnter");
    Plugins::LocalCameraClip::OnEnter(parameter);
}

void VireoLocalCameraClip::OnExit(Sched::ClipParameter& parameter) {
    debugPrintf("VireoLocalCamera %s\n", "vireo::cinema::cutclip::VireoLocalCameraClip::OnExit");
    Plugins::LocalCameraClip::OnExit(parameter);
}

VireoLocalCameraClip::~VireoLocalCameraClip() { withdrawBoundCameraHandOvers(static_cast<Sched::IClip*>(this)); }

void VireoLocalCameraClip::OnRelease(Sched::ClipParameter& parameter) {
    withdrawBoundCameraHandOvers(static_cast<Sched::IClip*>(this));
    release(holding_);
    debugPrintf("VireoLocalCamera %s\n", "vireo::cinema::cutclip::VireoLocalCameraClip::OnRelease");
    Plugins::LocalCameraClip::OnRelease(parameter);
}

}  // namespace vireo::cinema::cutclip
