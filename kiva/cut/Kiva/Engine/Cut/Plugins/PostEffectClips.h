// Clips that drive the screen's post-process state (fade colour, depth of field, glare,
// shadows, volumetric light, colour look-up table, per-actor shadow values, camera vibration,
// the post-effect cut mode) for a clip's span. Every value goes through the clip's post-effect
// listener, fetched anew on each call; parameter records are built on the stack per call.
// Curve-driven variants load no curves here: only their constant forms pass values.
// Scheduler thread only.
#pragma once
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

class DepthOfFieldClip : public SpanClip<52> {
public:
    using SpanClip::SpanClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class FadeScreenClip : public SpanClip<24> {
public:
    using SpanClip::SpanClip;
    void OnExit(Sched::ClipParameter& parameter) override;
};

class GlareClip : public SpanClip<44> {
public:
    using SpanClip::SpanClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class ShadowClip : public SpanClip<92> {
public:
    using SpanClip::SpanClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class ShadowDirectionClip : public SpanClip<40> {
public:
    using SpanClip::SpanClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
};

class VolumetricLightClip : public SpanClip<104> {
public:
    using SpanClip::SpanClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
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
using LatitudeClip = SpanClip<36>;
using ColorCorrectionClip = SpanClip<68>;

// Byte 20 non-zero ends the clip at once.
template <std::size_t N>
class EndOnByte20Clip : public SpanClip<N> {
public:
    using SpanClip<N>::SpanClip;
    void OnEnter(Sched::ClipParameter& parameter) override {
        Sched::ClipBase::OnEnter(parameter);
        if (this->record_[20] != 0) this->SetForceEnd(true);
    }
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
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
