/*
 * Turns the records of screen, light and shadow clips into parameter blocks for the post effect
 * listener. A clip with fixed values typically fills its block from the record in OnEnter and
 * passes it once. An animated one loads a curve resource there, and TakeGroup sorts the named
 * channels into numbered slots, which later updates read to build the block again. The template
 * bases share the record, the curves and the slots, so the slot numbers used in OnEnter must match
 * those read in Pass. Some clips only load curves, and the IBL value is written straight to the
 * draw manager.
 */
#include <Kiva/Engine/Cut/Plugins/PostEffectClips.h>

#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutPostEffectListener.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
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

// Null when there is no holder or it gives no post effect listener. The clips ask again on each
// call instead of keeping the pointer.
ICutPostEffectListener* ListenerOf(const Sched::ClipBase& clip) {
    IClipListenerHolder* holder = clip.GetListenerHolder();
    return holder ? holder->GetPostEffectListener() : nullptr;
}

// The order matters: TakeGroup takes the first count names, so a count of 4 means tx, ty, tz and
// rx.
constexpr const char* kXYZ[] = {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"};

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

template <std::size_t N>
bool CurveClip<N>::LoadCurves(Sched::ClipParameter& parameter, std::uint32_t index, const char* clipName) {
    // The slots point at channels of the previous resource, so they are cleared before the load.
    // After a failed load they stay null.
    for (auto*& c : channels_) c = nullptr;
    if (curves_.Load(parameter, static_cast<std::int32_t>(index), "fcr")) return true;
    char line[160];
    std::snprintf(line, sizeof line, "[WARNING][%s] curve resource %u not found", clipName, index);
    EngineLog(line, 2);
    return false;
}

template <std::size_t N>
ClipCurves::Lookup CurveClip<N>::TakeGroup(const char* group, std::size_t first, const char* const* names,
                                           std::size_t count, const char* warnTag) {
    // A group fills count slots starting at first. Slots are written even when the lookup fails,
    // as null, so no older channel stays behind.
    ClipCurves::Lookup lookup = ClipCurves::Lookup::Unknown;
    const auto channels = curves_.Group(group, &lookup);
    // The second test stops at the end of the slot array; names beyond it are dropped without a
    // message.
    for (std::size_t i = 0; i < count && first + i < std::size(channels_); ++i)
        channels_[first + i] = lookup == ClipCurves::Lookup::Found ? ClipCurves::Channel(channels, names[i]) : nullptr;
    // Only a definite Missing is reported; an Unknown lookup stays silent, and so does a null
    // warnTag. The message says that the curve was not found and asks for the clip to be checked.
    if (lookup == ClipCurves::Lookup::Missing && warnTag) {
        char line[256];
        std::snprintf(line, sizeof line, "[WARNING][%s] Curve %s が見つからない。クリップを見直してください。", warnTag,
                      group);
        EngineLog(line, 3);
    }
    return lookup;
}

template <std::size_t N>
float CurveClip<N>::Frame() const {
    // The division is done in double and narrowed afterwards, which keeps the fraction of a frame
    // for large elapsed times. If a frame had 100 ticks, 250 elapsed would give 2.5.
    return static_cast<float>(static_cast<double>(this->GetElapsed()) / Sched::GetTicksPerFrame());
}

template <std::size_t N>
void SwitchedCurveClip<N>::OnUpdate(Sched::ClipParameter& parameter) {
    Sched::ClipBase::OnUpdate(parameter);
    // Fixed values were passed once by EnterSwitched, so only enabled, animated clips with loaded
    // curves send anything here.
    if (!enabled_ || !animated_) return;
    ICutPostEffectListener* listener = this->Listener();
    if (!listener || !this->curves_.IsLoaded()) return;
    Pass(listener, true);
}

// True means the curves are loaded and the caller should now take its groups. False covers three
// cases that need nothing more from the caller: no listener, a failed load, or fixed values that
// have already been passed.
template <std::size_t N>
bool SwitchedCurveClip<N>::EnterSwitched(Sched::ClipParameter& parameter, const char* clipName) {
    Sched::ClipBase::OnEnter(parameter);
    this->curves_.Release();
    ICutPostEffectListener* listener = this->Listener();
    if (!listener) return false;
    const std::uint32_t flags = ReadU32(this->record_ + 20);
    enabled_ = (flags & 1) != 0;
    animated_ = (flags & 2) != 0;
    // The bytes at 24 have two uses: a 16-bit curve index when bit 1 is set, otherwise the start
    // of the fixed values that Pass reads.
    if (animated_) return this->LoadCurves(parameter, ReadU16(this->record_ + 24), clipName);
    Pass(listener, false);
    return false;
}

// The template bodies are defined in this .cpp, so other sources can link only against the sizes
// instantiated here. A clip with a new record size needs its own lines in this list.
template class SwitchedCurveClip<40>;
template class SwitchedCurveClip<44>;
template class SwitchedCurveClip<52>;
template class CurveClip<24>;
template class CurveClip<36>;
template class CurveClip<40>;
template class CurveClip<44>;
template class CurveClip<52>;
template class CurveClip<68>;
template class CurveClip<92>;
template class CurveClip<104>;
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

// The strings are the keys under which the factory finds the clip classes, so they must match the
// class names used in the schedule data.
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
    clips.Regist("IblValueClip", &Sched::CreateClip<IblValueClip>);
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
    if (!EnterSwitched(parameter, "DOFClip")) return;
    // The groups fill slots 0-2, 3-4 and 5-6, in the same order as the seven floats of the fixed
    // record, so Pass can use one index for both sources.
    TakeGroup("DOFFocus", 0, kXYZ, 3, "DOFClip");
    TakeGroup("DOFRange", 3, kXYZ, 2, "DOFClip");
    TakeGroup("DOFLimit", 5, kXYZ, 2, "DOFClip");
}

// Animated passes run only while enabled.
void DepthOfFieldClip::Pass(ICutPostEffectListener* listener, bool animated) {
    DepthOfFieldParameter p{};
    p.enable = enabled_ ? 1 : 0;
    for (std::size_t i = 0; i < 7; ++i) p.values[i] = animated ? Value(i) : F32(record_, 24 + 4 * i);
    listener->SetDepthOfField(&p);
}

// ---- FadeScreenClip: always animated (u16 curve index at 20); leaves the screen clear at exit

void FadeScreenClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    curves_.Release();
    if (!Listener()) return;
    // A failed load leaves the curves unloaded, and OnUpdate then sends no colour.
    if (!LoadCurves(parameter, ReadU16(record_ + 20), "FadeScreenClip")) return;
    TakeGroup("Color", 0, kXYZ, 3);
    TakeGroup("Alpha", 3, kXYZ, 1);
}

void FadeScreenClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    ICutPostEffectListener* listener = Listener();
    if (!listener || !curves_.IsLoaded()) return;
    // Slots 0 to 2 come from the "Color" group and slot 3 from "Alpha", which gives the listener
    // its four components in order.
    const float colour[4] = {Value(0), Value(1), Value(2), Value(3)};
    listener->SetFadeColor(this, parameter.GetActor(GetActorIndex()), colour);
}

void FadeScreenClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    // The clear colour is sent whether or not the curves were ever loaded, so a fade cannot
    // outlast its clip while a listener is present.
    if (ICutPostEffectListener* listener = Listener()) {
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        listener->SetFadeColor(this, parameter.GetActor(GetActorIndex()), clear);
    }
}

// ---- GlareClip: flags at 20 (bit 0 enable, bit 1 reset, bit 2 animated), f32 from 24

void GlareClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    curves_.Release();
    ICutPostEffectListener* listener = Listener();
    if (!listener) {
        SetForceEnd(true);
        return;
    }
    // EnterSwitched does not fit here: bit 1 means reset in this record, and the animated flag is
    // bit 2. Flags of 5 are enabled and animated, while flags of 3 only reset.
    const std::uint32_t flags = ReadU32(record_ + 20);
    enabled_ = (flags & 1) != 0;
    animated_ = (flags & 4) != 0;
    // Reset comes before the other modes: a null block goes to the listener, the clip is ended and
    // its values are not read.
    if (flags & 2) {
        listener->SetGlare(nullptr);
        SetForceEnd(true);
        return;
    }
    if (animated_) {
        if (LoadCurves(parameter, ReadU16(record_ + 24), "GlareClip")) TakeGroup("Glare", 0, kXYZ, 5);
        return;
    }
    Pass(listener, false);
}

void GlareClip::Pass(ICutPostEffectListener* listener, bool animated) {
    GlareParameter p{};
    p.enable = enabled_ ? 1 : 0;
    // The second field and the strength are fixed here and do not come from the record; only the
    // five values can be animated.
    p.second = 0;
    p.strength = 0.8f;
    for (std::size_t i = 0; i < 5; ++i) p.values[i] = animated ? Value(i) : F32(record_, 24 + 4 * i);
    listener->SetGlare(&p);
}

// ---- ShadowClip: flags at 20 (bit 0 enable, bit 1 animated, bit 3 reset)

void ShadowClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    curves_.Release();
    // direction_ decides whether OnUpdate passes anything, so it is cleared before the early
    // returns; a value from an earlier run must not carry over.
    direction_ = false;
    ICutPostEffectListener* listener = Listener();
    if (!listener) return;
    const std::uint32_t flags = ReadU32(record_ + 20);
    reset_ = (flags & 8) != 0;
    if (reset_) {
        listener->SetShadow(nullptr);
        SetForceEnd(true);
        return;
    }
    if (flags & 2) {
        // The 16-bit index shares offset 84 with the first fixed camera float; bit 1 decides which
        // of the two is read.
        if (LoadCurves(parameter, ReadU16(record_ + 84), "ShadowClip")) {
            TakeGroup("Camera", 0, kXYZ, 2);
            ClipCurves::Lookup lookup = ClipCurves::Lookup::Unknown;
            // The group's channels are not needed, only the lookup result: its presence is what
            // lets the clip play on.
            curves_.Group("Direction", &lookup);
            direction_ = lookup == ClipCurves::Lookup::Found;
        }
        return;
    }
    Pass(listener, false);
}

void ShadowClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    // Only an animated clip whose data has its "Direction" group plays on.
    if (!direction_ || reset_) return;
    if (ICutPostEffectListener* listener = Listener()) Pass(listener, true);
}

void ShadowClip::Pass(ICutPostEffectListener* listener, bool animated) {
    const std::uint8_t* r = record_;
    ShadowParameter p{};
    p.enable = (ReadU32(r + 20) & 1) ? 1 : 0;
    p.byte24 = r[24];
    // Only the two camera values can be animated. The other fields come from the record or are
    // constants, in animated passes too.
    p.camera[0] = animated ? Value(0) : F32(r, 84);
    p.camera[1] = animated ? Value(1) : F32(r, 88);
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
    // Records older than version 5 do not supply this byte, so 1 is used: version 4 gives 1 and
    // version 5 gives r[26].
    p.byte26 = type_.Version() < 5 ? 1 : r[26];
    p.f20 = 20.0f;
    listener->SetShadow(&p);
}

// ---- ShadowDirectionClip: flags at 20 (bit 0 enable, bit 1 animated), f32 x, y, z from 24

void ShadowDirectionClip::OnEnter(Sched::ClipParameter& parameter) {
    if (EnterSwitched(parameter, "ShadowDirectionClip")) TakeGroup("ShadowDirection", 0, kXYZ, 3);
}

void ShadowDirectionClip::Pass(ICutPostEffectListener* listener, bool animated) {
    ShadowDirectionParameter p{};
    p.enable = enabled_ ? 1 : 0;
    for (std::size_t i = 0; i < 3; ++i) p.direction[i] = animated ? Value(i) : F32(record_, 24 + 4 * i);
    // The weight follows the enable flag, so a disabled clip sends its direction with weight 0.
    p.weight = p.enable ? 1.0f : 0.0f;
    listener->SetShadowDirection(&p);
}

void ShadowDirectionClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    ICutPostEffectListener* listener = Listener();
    // Only an animated clip takes its direction back with a null block. A fixed direction is left
    // in place when the clip ends.
    if (listener && (ReadU32(record_ + 20) & 2)) listener->SetShadowDirection(nullptr);
}

// ---- VolumetricLightClip: flags at 20 (bit 0 enable, bit 1 animated, bit 25 reset)

void VolumetricLightClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    curves_.Release();
    // Cleared before the early returns so that an earlier animated run does not leave OnUpdate
    // active.
    animated_ = false;
    ICutPostEffectListener* listener = Listener();
    if (!listener) return;
    const std::uint32_t flags = ReadU32(record_ + 20);
    reset_ = (flags & (1u << 25)) != 0;
    if (reset_) {
        listener->SetVolumetricLight(nullptr);
        SetForceEnd(true);
        return;
    }
    if (flags & 2) {
        // Set before the load is known to succeed; OnUpdate tests IsLoaded as well, so a failed
        // load passes nothing.
        animated_ = true;
        if (LoadCurves(parameter, ReadU16(record_ + 40), "VolumetricLightClip")) {
            TakeGroup("VolumetricLight", 0, kXYZ, 5);  // tx ty tz rx ry
            TakeGroup("SunArea", 5, kXYZ, 2);
            // One group carries both colours: slots 7 to 9 go to sunColor and 10 to 12 to
            // sunColor2. With the position in 13 to 15, the clip needs 16 slots.
            TakeGroup("SunColor", 7, kXYZ, 6);
            TakeGroup("SunPosition", 13, kXYZ, 3);
        }
        return;
    }
    Pass(listener, false);
}

void VolumetricLightClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (!animated_ || reset_ || !curves_.IsLoaded()) return;
    if (ICutPostEffectListener* listener = Listener()) Pass(listener, true);
}

void VolumetricLightClip::Pass(ICutPostEffectListener* listener, bool animated) {
    const std::uint8_t* r = record_;
    VolumetricLightParameter p{};
    p.enable = (ReadU32(r + 20) & 1) ? 1 : 0;
    // An animated clip keeps its curve index in the bytes from 40, and byte 26 is not taken from
    // its record but sent as 0. The other header values are read from the record in both modes.
    p.byte26 = animated ? 0 : static_cast<std::int8_t>(r[26]);
    p.byte24 = static_cast<std::int8_t>(r[24]);
    p.f28 = F32(r, 28);
    p.f32 = F32(r, 32);
    p.f36 = F32(r, 36);
    if (animated) {
        for (int i = 0; i < 3; ++i) p.light[i] = Value(i);
        p.lightRx = Value(3);
        p.lightRy = Value(4);
        p.sunAreaX = Value(5);
        p.sunAreaY = Value(6);
        for (int i = 0; i < 3; ++i) {
            p.sunColor[i] = Value(7 + i);
            p.sunColor2[i] = Value(10 + i);
            p.sunPosition[i] = Value(13 + i);
        }
    } else {
        // The fixed layout does not follow the slot order: the two colours lie at 60 and 72,
        // before the sun area at 84 and 88. The position from 92 ends at byte 104.
        for (int i = 0; i < 3; ++i) p.light[i] = F32(r, 40 + 4 * i);
        p.lightRx = F32(r, 52);
        p.lightRy = F32(r, 56);
        p.sunAreaX = F32(r, 84);
        p.sunAreaY = F32(r, 88);
        for (int i = 0; i < 3; ++i) {
            p.sunColor[i] = F32(r, 60 + 4 * i);
            p.sunColor2[i] = F32(r, 72 + 4 * i);
            p.sunPosition[i] = F32(r, 92 + 4 * i);
        }
    }
    // The fourth components have no source in the record or the curves, so they are set to 1 in
    // both modes.
    p.sunColor[3] = p.sunColor2[3] = p.sunPosition[3] = 1.0f;
    listener->SetVolumetricLight(&p);
}

// ---- IndividualShadowClip: values at 20, 24, 28, "off" bytes 17-19, actor index at 32

std::int32_t IndividualShadowClip::GetEndTime() const {
    // With byte 16 at zero the clip ends where it starts, and the end time at 36 is ignored.
    return record_[16] != 0 ? ReadS32(record_ + 36) : GetStartTime();
}

namespace {
// The listener's third setter takes 32-bit words: the value travels as its bit pattern.
std::int32_t Bits(float value) {
    // The bits are copied, not converted: 1.0 travels as 0x3F800000, where a cast would give the
    // integer 1.
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
}  // namespace

void IndividualShadowClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // The actor is looked up from the record and kept, so that OnExit undoes the settings on the
    // same one. A null actor makes both methods do nothing.
    actor_ = parameter.GetActor(ReadS32(record_ + 32));
    ICutPostEffectListener* listener = Listener();
    if (!listener || !actor_) return;
    // The "off" bytes are inverted into an on flag. The pairing is not in record order: A uses
    // byte 19 and offset 28, B byte 17 and offset 20, C byte 18 and offset 24.
    listener->SetActorShadowValueA(this, actor_, record_[19] == 0, F32(record_, 28));
    listener->SetActorShadowValueB(this, actor_, record_[17] == 0, F32(record_, 20));
    listener->SetActorShadowValueC(this, actor_, record_[18] == 0, Bits(F32(record_, 24)));
}

void IndividualShadowClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    ICutPostEffectListener* listener = Listener();
    if (!listener || !actor_) return;
    // Exit switches all three values off and sends 1.0 with them; the values from before the clip
    // are not saved.
    listener->SetActorShadowValueA(this, actor_, false, 1.0f);
    listener->SetActorShadowValueB(this, actor_, false, 1.0f);
    listener->SetActorShadowValueC(this, actor_, false, Bits(1.0f));
}

// ---- CameraVibrationDisableClip: byte 16

void CameraVibrationDisableClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ICutPostEffectListener* listener = Listener();
    // With byte 16 at zero the clip neither disables the vibration nor sets the waiting value.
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
    // The scheduler's flag and the listener's cut mode are set independently, so either one may be
    // absent. OnExit undoes them in the same order.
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
    // The off byte ends the clip before the listener is even looked up, so no table is sent.
    if (record_[16] != 0) {
        SetForceEnd(true);
        return;
    }
    ICutPostEffectListener* listener = Listener();
    if (!listener) return;
    ColorLookUpTableParameter p;
    p.enable = record_[17] != 0 ? 1 : 0;
    p.strength = 1.0f;
    // The size of the parameter's table decides how much is copied, so the record must hold that
    // many bytes from offset 20.
    std::memcpy(p.table, record_ + 20, sizeof p.table);
    listener->SetColorLookUpTable(&p);
}

// ---- IblValueClip: byte 24 == 1 writes the f32 at 28

void IblValueClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (record_[24] != 1) return;
    const Sched::ResourceReference* reference = parameter.GetResourceReference();
    const Sched::SchedulerParameter* settings = reference ? reference->GetSchedulerParameter() : nullptr;
    // Any link of this chain may be missing, and each step passes null along, so one test covers
    // them all.
    auto* world = settings ? settings->world : nullptr;
    ::Varn::Kiva::Engine::Dw::Renderer::DrawManager* draw = world ? world->GetDrawManager() : nullptr;
    if (!draw) {
        EngineLog("[WARNING][IblValueClip] no draw environment: the value is not set", 2);
        return;
    }
    // The value goes directly into the shared draw environment, without the listener. The old
    // value is not saved here.
    draw->environment.iblValue = F32(record_, 28);
}

// ---- FogClip: bit 7 of byte 20 ends it when a listener is installed

void FogClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (Listener() && (record_[20] & 0x80)) SetForceEnd(true);
}

// ---- LUTColorCorrectionClip

std::int32_t LUTColorCorrectionClip::GetEndTime() const {
    // Version 0 records get no end time from offset 16 and end where they start.
    return type_.Version() != 0 ? ReadS32(record_ + 16) : GetStartTime();
}

void LUTColorCorrectionClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    curves_.Release();
    if (!Listener() || type_.Version() == 0 || !(record_[792] & 1)) return;
    // The curves are loaded directly and not through LoadCurves, so a missing resource leaves no
    // warning.
    if (!curves_.Load(parameter, ReadU16(record_ + 796), "fcr")) return;
    curves_.Group("LutCC");
}

void LUTColorCorrectionClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    curves_.Release();
}

// ---- Clips that load their curves and pass nothing on

void LatitudeClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    curves_.Release();
    if (record_[20] != 0 && LoadCurves(parameter, ReadU16(record_ + 28), "LatitudeClip")) {
        // These channels are not the first two of kXYZ, so the clip names its own: slot 0 gets tz
        // and slot 1 gets rx.
        static const char* const kChannels[] = {"tz", "rx"};
        TakeGroup("Latitude", 0, kChannels, 2);
    }
}

void ColorCorrectionClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    curves_.Release();
    // Both the enable and the animated bit are needed: flags of 1 or 2 load nothing, flags of 3 go
    // on to the groups in slots 0 to 9.
    if ((ReadU32(record_ + 20) & 3) != 3 || !LoadCurves(parameter, ReadU16(record_ + 28), "ColorCorrectionClip"))
        return;
    TakeGroup("ColorBalance", 0, kXYZ, 5);
    TakeGroup("Noise", 5, kXYZ, 2);
    TakeGroup("Vignetting", 7, kXYZ, 3);
}

namespace {
// Describes what a load-only clip takes: its name for warnings, the curve group and the number of
// leading kXYZ channels.
struct LoadOnlyGroup {
    const char* clip;
    const char* group;
    std::size_t channels;
};
// The record size is the key, so two clips of this kind with equal sizes would share one entry. A
// size without a specialisation gets the empty entry with no channels.
template <std::size_t N>
constexpr LoadOnlyGroup kLoadOnly{"", "", 0};
template <>
constexpr LoadOnlyGroup kLoadOnly<36>{"VignettingClip", "Vignetting2", 3};
template <>
constexpr LoadOnlyGroup kLoadOnly<40>{"FilmGrainClip", "FilmGrain", 4};
template <>
constexpr LoadOnlyGroup kLoadOnly<52>{"AtmosphericPerspectiveClip", "AtmosphericPerspective", 7};
}  // namespace

template <std::size_t N>
void EndOnByte20Clip<N>::OnEnter(Sched::ClipParameter& parameter) {
    Sched::ClipBase::OnEnter(parameter);
    this->curves_.Release();
    // Byte 20 ends the clip before anything is loaded. Otherwise byte 22 must be set for the
    // curves named by the index at 24 to be loaded.
    if (this->record_[20] != 0) {
        this->SetForceEnd(true);
        return;
    }
    if (this->record_[22] != 0 && this->LoadCurves(parameter, ReadU16(this->record_ + 24), kLoadOnly<N>.clip))
        this->TakeGroup(kLoadOnly<N>.group, 0, kXYZ, kLoadOnly<N>.channels);
}

// These instantiations come after the kLoadOnly specialisations because a specialisation must be
// declared before its first use. A new size needs both an entry above and a line here.
template class EndOnByte20Clip<36>;
template class EndOnByte20Clip<40>;
template class EndOnByte20Clip<52>;

}  // namespace Varn::Kiva::Engine::Cut::Plugins
