// Clips that drive the screen's post-process state (fade colour, depth of field, glare,
// shadows, volumetric light, colour look-up table, per-actor shadow values, camera vibration,
// the post-effect cut mode) for a clip's span. Every value goes through the clip's post-effect
// listener, fetched anew on each call; parameter records are built on the stack per call.
// Animated variants sample their named curve groups at every update (elapsed ticks / ticks
// per frame); their curves are held from enter to release.
// Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Plugins/ClipCurves.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

class ICutPostEffectListener;

// Adds the post-effect clips to a registry of its own (tests, fuzzing); the game's registries
// get them from the framework's class tables.
void RegistPostEffectClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// Parameter records handed to the listener (in memory only): a one-byte enable flag padded to
// four bytes, then 32-bit fields, vectors 16-byte aligned.
struct DepthOfFieldParameter {
    std::uint8_t enable;
    float values[7];  // focus 1-3, range 1-2, limit 1-2
};
struct GlareParameter {
    std::uint8_t enable;
    std::uint8_t second;
    float strength;  // always 0.8
    float values[5];
};
struct ShadowParameter {
    std::uint8_t enable;
    std::int32_t byte24;
    float camera[2];
    float f28, f099, f36, f40, f44, f48, far1, far2, f60, f64, f68, f80;
    std::int32_t byte25;
    std::int32_t byte26;  // 1 for clip types below revision 5
    float f20;
};
struct ShadowDirectionParameter {
    std::uint8_t enable;
    float direction[3];
    float weight;  // 1 when enabled, else 0
};
struct alignas(16) VolumetricLightParameter {
    std::uint8_t enable;
    std::int32_t byte26;
    std::int32_t byte24;
    float light[3];
    float f28, lightRx, f32, sunAreaX, f36, sunAreaY;
    alignas(16) float sunColor[4];
    alignas(16) float sunColor2[4];
    alignas(16) float sunPosition[4];
    float lightRy;
};
struct ColorLookUpTableParameter {
    static constexpr std::size_t kTableBytes = 16384;
    std::uint8_t enable;
    float strength;  // always 1
    std::uint8_t table[kTableBytes];
};

template <std::size_t N>
struct PostEffectRecord {
    static constexpr std::size_t kRecordLength = N;
};

// A clip whose end time is the u32 at 16.
template <std::size_t N>
class SpanClip : public Sched::BaseClipImpl<PostEffectRecord<N>> {
public:
    using Sched::BaseClipImpl<PostEffectRecord<N>>::BaseClipImpl;
    std::int32_t GetEndTime() const override;

protected:
    ICutPostEffectListener* Listener() const;
};

template <std::size_t N>
class PlainClip : public Sched::BaseClipImpl<PostEffectRecord<N>> {
public:
    using Sched::BaseClipImpl<PostEffectRecord<N>>::BaseClipImpl;

protected:
    ICutPostEffectListener* Listener() const;
};

// A spanning clip that may hold a curve resource from enter to release.
template <std::size_t N>
class CurveClip : public SpanClip<N> {
public:
    using SpanClip<N>::SpanClip;
    void OnRelease(Sched::ClipParameter& parameter) override {
        Sched::ClipBase::OnRelease(parameter);
        curves_.Release();
        for (auto*& c : channels_) c = nullptr;
    }

protected:
    // Loads "@FCURVE" entry index as node "fcr"; a failure is logged once at level 2.
    bool LoadCurves(Sched::ClipParameter& parameter, std::uint32_t index, const char* clipName);
    // Fills channels_[first ...] with the group's channels (null where missing); returns the
    // group's lookup. Missing groups warn when warnTag is given.
    ClipCurves::Lookup TakeGroup(const char* group, std::size_t first, const char* const* names, std::size_t count,
                                 const char* warnTag = nullptr);
    float Frame() const;
    float Value(std::size_t i) const { return ClipCurves::Sample(channels_[i], Frame()); }

    ClipCurves curves_;
    ::Varn::Kiva::Engine::Dw::Animation::ICurve* channels_[16] = {};
};

// A curve clip with an enable flag whose values come from its record, or, animated, from
// its curves at every update while it is enabled.
template <std::size_t N>
class SwitchedCurveClip : public CurveClip<N> {
public:
    using CurveClip<N>::CurveClip;
    void OnUpdate(Sched::ClipParameter& parameter) override;

protected:
    // The enter of a clip switched by the flags at 20 (bit 0 enable, bit 1 animated): a
    // constant clip passes its record values; true when an animated one has loaded its curves
    // (index u16 at 24), for the caller to take its groups. Nothing without a listener.
    bool EnterSwitched(Sched::ClipParameter& parameter, const char* clipName);
    // Hands the values (record or curves) to the listener.
    virtual void Pass(ICutPostEffectListener* listener, bool animated) = 0;

    bool enabled_ = false, animated_ = false;
};

class DepthOfFieldClip : public SwitchedCurveClip<52> {
public:
    using SwitchedCurveClip::SwitchedCurveClip;
    void OnEnter(Sched::ClipParameter& parameter) override;

private:
    void Pass(ICutPostEffectListener* listener, bool animated) override;
};

class FadeScreenClip : public CurveClip<24> {
public:
    using CurveClip::CurveClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
};

class GlareClip : public SwitchedCurveClip<44> {
public:
    using SwitchedCurveClip::SwitchedCurveClip;
    void OnEnter(Sched::ClipParameter& parameter) override;

private:
    void Pass(ICutPostEffectListener* listener, bool animated) override;
};

class ShadowClip : public CurveClip<92> {
public:
    using CurveClip::CurveClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;

private:
    void Pass(ICutPostEffectListener* listener, bool animated);
    bool direction_ = false, reset_ = false;
};

class ShadowDirectionClip : public SwitchedCurveClip<40> {
public:
    using SwitchedCurveClip::SwitchedCurveClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;

private:
    void Pass(ICutPostEffectListener* listener, bool animated) override;
};

class VolumetricLightClip : public CurveClip<104> {
public:
    using CurveClip::CurveClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;

private:
    void Pass(ICutPostEffectListener* listener, bool animated);
    bool animated_ = false, reset_ = false;
};

class IndividualShadowClip : public PlainClip<40> {
public:
    using PlainClip::PlainClip;
    std::int32_t GetEndTime() const override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;

private:
    Sched::IScheduleActor* actor_ = nullptr;
};

class CameraVibrationDisableClip : public PlainClip<20> {
public:
    using PlainClip::PlainClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
};

class PostEffectCutModeClip : public PlainClip<20> {
public:
    using PlainClip::PlainClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
};

class ColorLookUpTableClip : public PlainClip<16404> {
public:
    using PlainClip::PlainClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// Byte 24 set to 1: the f32 at 28 becomes the image-based-lighting value of the draw
// environment of the schedule's world. No listener.
class IblValueClip : public PlainClip<32> {
public:
    using PlainClip::PlainClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// Hold at enter, always (holdByte false) or when byte 16 is non-zero.
template <std::size_t N, bool HoldByte>
class HoldClip : public PlainClip<N> {
public:
    using PlainClip<N>::PlainClip;
    void OnEnter(Sched::ClipParameter& parameter) override {
        Sched::ClipBase::OnEnter(parameter);
        if (!HoldByte || this->record_[16] != 0) this->SetWaiting(2);
    }
};
using IblEnableClip = HoldClip<16, false>;
using FuzzClip = HoldClip<20, false>;
using AlphaModeClip = HoldClip<20, true>;
using VfxDepthOfFieldClip = HoldClip<32, true>;
using CircleShadowClip = PlainClip<24>;
using MsaaModeClip = PlainClip<20>;
using CullingOnOffClip = PlainClip<20>;
using WeatherParameterClip = SpanClip<40>;

// Loads its curves and passes nothing on.
class LatitudeClip : public CurveClip<36> {
public:
    using CurveClip::CurveClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};
class ColorCorrectionClip : public CurveClip<68> {
public:
    using CurveClip::CurveClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// Byte 20 non-zero ends the clip at once; else byte 22 loads one curve group (index at 24).
template <std::size_t N>
class EndOnByte20Clip : public CurveClip<N> {
public:
    using CurveClip<N>::CurveClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};
using VignettingClip = EndOnByte20Clip<36>;
using FilmGrainClip = EndOnByte20Clip<40>;
using AtmosphericPerspectiveClip = EndOnByte20Clip<52>;

class FogClip : public SpanClip<100> {
public:
    using SpanClip::SpanClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// Passes nothing. It keeps the base enter step: without it the clip is never seen as entered
// and never leaves the schedule.
using BlurClip = SpanClip<60>;

// Spans only for clip types of a non-zero data revision.
class LUTColorCorrectionClip : public PlainClip<808> {
public:
    using PlainClip::PlainClip;
    std::int32_t GetEndTime() const override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

private:
    ClipCurves curves_;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
