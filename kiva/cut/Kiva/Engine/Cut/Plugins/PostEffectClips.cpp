#include <Kiva/Engine/Cut/Plugins/PostEffectClips.h>

#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutPostEffectListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

using Sched::ReadS32;
using Sched::ReadU16;
using Sched::ReadU32;

float F32(const std::uint8_t* record, std::size_t offset) {
    const std::uint32_t bits = ReadU32(record + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ICutPostEffectListener* ListenerOf(const Sched::ClipBase& clip) {
    IClipListenerHolder* holder = clip.GetListenerHolder();
    return holder ? holder->GetPostEffectListener() : nullptr;
}

// Curve data is not loaded by these clips yet: an animated form passes nothing.
void NoteNoCurves(const char* clip) {
    char line[128];
    std::snprintf(line, sizeof line, "[WARNING][%s] animated form not played: curve data is not loaded", clip);
    EngineLog(line, 2);
}

}  // namespace

template <std::size_t N>
std::int32_t SpanClip<N>::GetEndTime() const {
    return ReadS32(this->record_ + 16);
}
template <std::size_t N>
ICutPostEffectListener* SpanClip<N>::Listener() const {
    return ListenerOf(*this);
}
template <std::size_t N>
ICutPostEffectListener* PlainClip<N>::Listener() const {
    return ListenerOf(*this);
}

template class SpanClip<24>;
template class SpanClip<36>;
template class SpanClip<40>;
template class SpanClip<44>;
template class SpanClip<52>;
template class SpanClip<60>;
template class SpanClip<68>;
template class SpanClip<92>;
template class SpanClip<100>;
template class SpanClip<104>;
template class PlainClip<16>;
template class PlainClip<20>;
template class PlainClip<24>;
template class PlainClip<32>;
template class PlainClip<40>;
template class PlainClip<808>;
template class PlainClip<16404>;

void RegistPostEffectClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("DepthOfFieldClip", &Sched::CreateClip<DepthOfFieldClip>);
    clips.Regist("FadeScreenClip", &Sched::CreateClip<FadeScreenClip>);
    clips.Regist("GlareClip", &Sched::CreateClip<GlareClip>);
    clips.Regist("ShadowClip", &Sched::CreateClip<ShadowClip>);
    clips.Regist("ShadowDirectionClip", &Sched::CreateClip<ShadowDirectionClip>);
    clips.Regist("VolumetricLightClip", &Sched::CreateClip<VolumetricLightClip>);
    clips.Regist("IndividualShadowClip", &Sched::CreateClip<IndividualShadowClip>);
    clips.Regist("CameraVibrationDisableClip", &Sched::CreateClip<CameraVibrationDisableClip>);
    clips.Regist("PostEffectCutModeClip", &Sched::CreateClip<PostEffectCutModeClip>);
    clips.Regist("ColorLookUpTableClip", &Sched::CreateClip<ColorLookUpTableClip>);
    clips.Regist("IblEnableClip", &Sched::CreateClip<IblEnableClip>);
    clips.Regist("FuzzClip", &Sched::CreateClip<FuzzClip>);
    clips.Regist("AlphaModeClip", &Sched::CreateClip<AlphaModeClip>);
    clips.Regist("VfxDepthOfFieldClip", &Sched::CreateClip<VfxDepthOfFieldClip>);
    clips.Regist("CircleShadowClip", &Sched::CreateClip<CircleShadowClip>);
    clips.Regist("MsaaModeClip", &Sched::CreateClip<MsaaModeClip>);
    clips.Regist("CullingOnOffClip", &Sched::CreateClip<CullingOnOffClip>);
    clips.Regist("WeatherParameterClip", &Sched::CreateClip<WeatherParameterClip>);
    clips.Regist("LatitudeClip", &Sched::CreateClip<LatitudeClip>);
    clips.Regist("ColorCorrectionClip", &Sched::CreateClip<ColorCorrectionClip>);
    clips.Regist("VignettingClip", &Sched::CreateClip<VignettingClip>);
    clips.Regist("FilmGrainClip", &Sched::CreateClip<FilmGrainClip>);
    clips.Regist("AtmosphericPerspectiveClip", &Sched::CreateClip<AtmosphericPerspectiveClip>);
    clips.Regist("FogClip", &Sched::CreateClip<FogClip>);
    clips.Regist("BlurClip", &Sched::CreateClip<BlurClip>);
    clips.Regist("LUTColorCorrectionClip", &Sched::CreateClip<LUTColorCorrectionClip>);
}

// ---- DepthOfFieldClip: flags at 20 (bit 0 enable, bit 1 animated), seven f32 from 24

void DepthOfFieldClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ICutPostEffectListener* listener = Listener();
    if (!listener) return;
    const std::uint32_t flags = ReadU32(record_ + 20);
    if (flags & 2) {
        NoteNoCurves("DOFClip");
        return;
    }
    DepthOfFieldParameter p{};
    p.enable = (flags & 1) ? 1 : 0;
    for (int i = 0; i < 7; ++i) p.values[i] = F32(record_, 24 + 4 * i);
    listener->SetDepthOfField(&p);
}

// ---- FadeScreenClip: always animated; leaves the screen clear at exit

void FadeScreenClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    if (ICutPostEffectListener* listener = Listener()) {
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        listener->SetFadeColor(this, parameter.GetActor(GetActorIndex()), clear);
    }
}

// ---- GlareClip: flags at 20 (bit 0 enable, bit 1 reset, bit 2 animated), f32 from 24

void GlareClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ICutPostEffectListener* listener = Listener();
    if (!listener) {
        SetForceEnd(true);
        return;
    }
    const std::uint32_t flags = ReadU32(record_ + 20);
    if (flags & 2) {
        listener->SetGlare(nullptr);
        SetForceEnd(true);
        return;
    }
    if (flags & 4) {
        NoteNoCurves("GlareClip");
        return;
    }
    GlareParameter p{};
    p.enable = (flags & 1) ? 1 : 0;
    p.second = 0;
    p.strength = 0.8f;
    for (int i = 0; i < 5; ++i) p.values[i] = F32(record_, 24 + 4 * i);
    listener->SetGlare(&p);
}

// ---- ShadowClip: flags at 20 (bit 0 enable, bit 1 animated, bit 3 reset)

void ShadowClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ICutPostEffectListener* listener = Listener();
    if (!listener) return;
    const std::uint32_t flags = ReadU32(record_ + 20);
    if (flags & 8) {
        listener->SetShadow(nullptr);
        SetForceEnd(true);
        return;
    }
    if (flags & 2) {
        NoteNoCurves("ShadowClip");
        return;
    }
    const std::uint8_t* r = record_;
    ShadowParameter p{};
    p.enable = (flags & 1) ? 1 : 0;
    p.byte24 = r[24];
    p.camera[0] = F32(r, 84);
    p.camera[1] = F32(r, 88);
    p.f28 = F32(r, 28);
    p.f099 = 0.99f;
    p.f36 = F32(r, 36);
    p.f40 = F32(r, 40);
    p.f44 = F32(r, 44);
    p.f48 = F32(r, 48);
    p.far1 = 800.0f;
    p.far2 = 800.0f;
    p.f60 = F32(r, 60);
    p.f64 = F32(r, 64);
    p.f68 = F32(r, 68);
    p.f80 = F32(r, 80);
    p.byte25 = r[25];
    p.byte26 = type_.Version() < 5 ? 1 : r[26];
    p.f20 = 20.0f;
    listener->SetShadow(&p);
}

// ---- ShadowDirectionClip: flags at 20 (bit 0 enable, bit 1 animated), f32 x, y, z from 24

void ShadowDirectionClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ICutPostEffectListener* listener = Listener();
    if (!listener) return;
    const std::uint32_t flags = ReadU32(record_ + 20);
    if (flags & 2) {
        NoteNoCurves("ShadowDirectionClip");
        return;
    }
    ShadowDirectionParameter p{};
    p.enable = (flags & 1) ? 1 : 0;
    for (int i = 0; i < 3; ++i) p.direction[i] = F32(record_, 24 + 4 * i);
    p.weight = p.enable ? 1.0f : 0.0f;
    listener->SetShadowDirection(&p);
}

void ShadowDirectionClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    ICutPostEffectListener* listener = Listener();
    if (listener && (ReadU32(record_ + 20) & 2)) listener->SetShadowDirection(nullptr);
}

// ---- VolumetricLightClip: flags at 20 (bit 0 enable, bit 1 animated, bit 25 reset)

void VolumetricLightClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ICutPostEffectListener* listener = Listener();
    if (!listener) return;
    const std::uint32_t flags = ReadU32(record_ + 20);
    if (flags & (1u << 25)) {
        listener->SetVolumetricLight(nullptr);
        SetForceEnd(true);
        return;
    }
    if (flags & 2) {
        NoteNoCurves("VolumetricLightClip");
        return;
    }
    const std::uint8_t* r = record_;
    VolumetricLightParameter p{};
    p.enable = (flags & 1) ? 1 : 0;
    p.byte26 = static_cast<std::int8_t>(r[26]);
    p.byte24 = static_cast<std::int8_t>(r[24]);
    p.light[0] = F32(r, 40);
    p.light[1] = F32(r, 44);
    p.light[2] = F32(r, 48);
    p.f28 = F32(r, 28);
    p.lightRx = F32(r, 52);
    p.f32 = F32(r, 32);
    p.sunAreaX = F32(r, 84);
    p.f36 = F32(r, 36);
    p.sunAreaY = F32(r, 88);
    for (int i = 0; i < 3; ++i) {
        p.sunColor[i] = F32(r, 60 + 4 * i);
        p.sunColor2[i] = F32(r, 72 + 4 * i);
        p.sunPosition[i] = F32(r, 92 + 4 * i);
    }
    p.sunColor[3] = p.sunColor2[3] = p.sunPosition[3] = 1.0f;
    p.lightRy = F32(r, 56);
    listener->SetVolumetricLight(&p);
}

// ---- IndividualShadowClip: values at 20, 24, 28, "off" bytes 17-19, actor index at 32

std::int32_t IndividualShadowClip::GetEndTime() const {
    return record_[16] != 0 ? ReadS32(record_ + 36) : GetStartTime();
}

namespace {
// The listener's third setter takes 32-bit words: the value travels as its bit pattern.
std::int32_t Bits(float value) {
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
}  // namespace

void IndividualShadowClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    actor_ = parameter.GetActor(ReadS32(record_ + 32));
    ICutPostEffectListener* listener = Listener();
    if (!listener || !actor_) return;
    listener->SetActorShadowValueA(this, actor_, record_[19] == 0, F32(record_, 28));
    listener->SetActorShadowValueB(this, actor_, record_[17] == 0, F32(record_, 20));
    listener->SetActorShadowValueC(this, actor_, record_[18] == 0, Bits(F32(record_, 24)));
}

void IndividualShadowClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    ICutPostEffectListener* listener = Listener();
    if (!listener || !actor_) return;
    listener->SetActorShadowValueA(this, actor_, false, 1.0f);
    listener->SetActorShadowValueB(this, actor_, false, 1.0f);
    listener->SetActorShadowValueC(this, actor_, false, Bits(1.0f));
}

// ---- CameraVibrationDisableClip: byte 16

void CameraVibrationDisableClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ICutPostEffectListener* listener = Listener();
    if (listener && record_[16] != 0) {
        listener->SetCameraVibrationDisabled(true);
        SetWaiting(2);
    }
}

void CameraVibrationDisableClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    if (ICutPostEffectListener* listener = Listener()) listener->SetCameraVibrationDisabled(false);
}

// ---- PostEffectCutModeClip

void PostEffectCutModeClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
    if (Sched::Scheduler* scheduler = parameter.GetScheduler()) scheduler->SetPostEffectCutMode(true);
    if (ICutPostEffectListener* listener = Listener()) listener->BeginCutMode();
}

void PostEffectCutModeClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    if (Sched::Scheduler* scheduler = parameter.GetScheduler()) scheduler->SetPostEffectCutMode(false);
    if (ICutPostEffectListener* listener = Listener()) listener->EndCutMode();
}

// ---- ColorLookUpTableClip: byte 16 off, byte 17 enable, table from 20

void ColorLookUpTableClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (record_[16] != 0) {
        SetForceEnd(true);
        return;
    }
    ICutPostEffectListener* listener = Listener();
    if (!listener) return;
    ColorLookUpTableParameter p;
    p.enable = record_[17] != 0 ? 1 : 0;
    p.strength = 1.0f;
    std::memcpy(p.table, record_ + 20, sizeof p.table);
    listener->SetColorLookUpTable(&p);
}

// ---- FogClip: bit 7 of byte 20 ends it when a listener is installed

void FogClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (Listener() && (record_[20] & 0x80)) SetForceEnd(true);
}

// ---- LUTColorCorrectionClip

std::int32_t LUTColorCorrectionClip::GetEndTime() const {
    return type_.Version() != 0 ? ReadS32(record_ + 16) : GetStartTime();
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
