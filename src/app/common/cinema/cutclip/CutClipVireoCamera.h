// The engine's camera clips, which also hold the cinema camera mode: while at least one of
// them is between its enter and its release, the scene and the field camera know that a
// cutscene camera holds the view (the camera manager's override count). An exited clip keeps
// the mode until it is released. A clip that goes withdraws its bound-camera hand-overs still
// waiting in the scene. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Plugins/CameraClips.h>

namespace vireo::cinema::cutclip {

namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;
namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

class VireoCameraClip : public Plugins::CameraClip {
public:
    using Plugins::CameraClip::CameraClip;
    ~VireoCameraClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

private:
    bool holding_ = false;  // a release without an enter (a skipped schedule) gives back nothing
};

class VireoLocalCameraClip : public Plugins::LocalCameraClip {
public:
    using Plugins::LocalCameraClip::LocalCameraClip;
    ~VireoLocalCameraClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

private:
    bool holding_ = false;
};

}  // namespace vireo::cinema::cutclip
