// The camera shake of an action schedule: the current camera is moved by the "tx", "ty" and
// "tz" channels of the "Shake" curves that the record's curve entry holds, sampled at the
// clip's elapsed frames. The field camera and the cinema cameras are shaken only when the
// record asks for it. The offset is zero before the first update, after the exit and after
// the release. Record layout in AccClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Plugins/ClipCurves.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {
class ICurve;
}  // namespace Varn::Kiva::Engine::Dw::Animation

namespace vireo::accclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SHAKE_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kFieldCamera = 32, kCinemaCamera = 34, kEnd = 36, kCurves = 40;
};

class VireoShakeClip : public Sched::BaseClipImpl<SHAKE_CLIP_DATA> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~VireoShakeClip() override = default;

    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;

    // The camera it shakes (-1: none) and the offset it last gave that camera.
    std::int32_t target() const { return target_; }
    const ::Varn::Kiva::Engine::Math::Vector& offset() const { return offset_; }
    bool hasCurves() const { return tx_ || ty_ || tz_; }

private:
    void forget();
    void setOffset(const ::Varn::Kiva::Engine::Math::Vector& offset);

    ::Varn::Kiva::Engine::Cut::Plugins::ClipCurves curves_;
    ::Varn::Kiva::Engine::Dw::Animation::ICurve* tx_ = nullptr;
    ::Varn::Kiva::Engine::Dw::Animation::ICurve* ty_ = nullptr;
    ::Varn::Kiva::Engine::Dw::Animation::ICurve* tz_ = nullptr;
    std::int32_t target_ = -1;
    ::Varn::Kiva::Engine::Math::Vector offset_{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace vireo::accclip
