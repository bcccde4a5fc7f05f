// The general command clip: small settings of the schedule actor's character by command
// number, and a ramp of the actor controller parts' scalar. Record layout in
// CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct VireoGeneralClipData {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kCommand = 16, kInteger = 20, kFloat = 24, kName = 28;
};

class VireoGeneralClip : public Sched::BaseClipImpl<VireoGeneralClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    bool AcceptsFilter(std::uint16_t filter) const override;

private:
    float step_ = 0.0f;  // the ramp's step per frame at speed 1
};

}  // namespace vireo::cinema::cutclip
