/*
 * Applies the lighting clips and a few per-actor switches of a cutscene. The lighting clips write
 * scene-wide overrides into the cinema services when they enter and put them back on release:
 * scales to 1, the coefficient override to null and the debug value to what it was before. The
 * services are fetched anew for each use and may be null, in which case the write is skipped.
 * Clips that act on a character resolve its scene object through actorBinding and do nothing to it
 * when that gives -1. Curves and the coefficient block are held by the clip from enter until
 * release.
 */
#include <app/common/cinema/cutclip/CutClipLight.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

#include <bit>
#include <cstring>

namespace vireo::cinema::cutclip {

namespace {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;
namespace api = ::vireo::scene::api;
constexpr const char* kSource = "CutClipLight";
constexpr std::uint32_t kRoleEvent = 20;

// Null when there is no cinema controller, so callers test the result before they write.
CinemaServices* services() {
    CinemaController* cinema = controller();
    return cinema ? &cinema->services() : nullptr;
}

// Takes the four bytes as the bits of a float, not as a number to convert: 0x3F800000 reads as
// 1.0.
float readFloat(const std::uint8_t* at) { return std::bit_cast<float>(Sched::ReadU32(at)); }

// Three floats in a row, 4 bytes apart, at offsets 0, 4 and 8 from the start.
void readScale(const std::uint8_t* at, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = readFloat(at + 4 * k);
}

// The scene object of the schedule actor's bound character, -1 without one.
std::int32_t boundObject(const Sched::ClipParameter& parameter, std::int32_t actorIndex) {
    return actorBinding(parameter, actorIndex).object;
}

}  // namespace

void BakedLightScaleClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Records of another revision are not read for a scale; their release still writes 1.
    if (type_.Version() != 2) return;
    float rgb[3];
    readScale(record_ + Record::kScale, rgb);
    if (CinemaServices* out = services()) out->setBakedLightScale(rgb[0], rgb[1], rgb[2]);
    SetWaiting(2);
}

void BakedLightScaleClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    // Goes back to the neutral scale of 1, not to a scale that was set before the clip entered.
    if (CinemaServices* out = services()) out->setBakedLightScale(1.0f, 1.0f, 1.0f);
}

void EnvironmentLightScaleClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Follows the same rule as the baked light clip: only revision 2 is applied, and release
    // returns the scale to 1 in any case.
    if (type_.Version() != 2) return;
    float rgb[3];
    readScale(record_ + Record::kScale, rgb);
    if (CinemaServices* out = services()) out->setEnvironmentLightScale(rgb[0], rgb[1], rgb[2]);
    SetWaiting(2);
}

void EnvironmentLightScaleClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    if (CinemaServices* out = services()) out->setEnvironmentLightScale(1.0f, 1.0f, 1.0f);
}

std::int32_t DebugValueClip::GetEndTime() const { return spanEndTime(record_); }

// The "tx" channel of the curve group "Root" of "@FCURVE" entry `index`; null, with one
// report naming the clip, when the entry or the channel is missing.
static ::Varn::Kiva::Engine::Dw::Animation::ICurve* rootTx(Plugins::ClipCurves& curves, Sched::ClipParameter& parameter,
                                                  std::uint16_t index, const char* clip) {
    // On success the curves stay loaded, because the returned channel comes out of them; the
    // calling clip lets them go in its OnRelease. The clip's name serves the reports.
    if (!curves.Load(parameter, index, clip)) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "%s: curve resource %u is not in the schedule",
                         clip, static_cast<unsigned>(index));
        return nullptr;
    }
    auto* channel = Plugins::ClipCurves::Channel(curves.Group("Root"), "tx");
    if (!channel) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "%s: curve resource %u has no \"Root\" track with a \"tx\" channel", clip,
                         static_cast<unsigned>(index));
        // The entry loaded but has no usable channel, so it is let go at once and the caller is
        // left with nothing to sample.
        curves.Release();
    }
    return channel;
}

void LightControlClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    auto* channel = rootTx(curves_, parameter, Sched::ReadU16(record_ + Record::kCurve), "LightControlClip");
    if (!channel) return;
    CinemaServices* out = services();
    float hours = 0.0f;
    // Without services or a clock there is no hour to sample at, so the scale is left untouched.
    // The curves remain loaded until release.
    if (!out || !out->worldTimeOfDay(&hours)) {
        debugPrintf("[LightControlClip] no world clock: the light scale stays\n");
        return;
    }
    // The curve runs over the hours of the day, so at half past six in the evening it is sampled
    // at 18.5. This happens once, at enter; the scale does not follow the clock while the clip
    // lasts.
    out->setTimeLightScale(Plugins::ClipCurves::Sample(channel, hours, 1.0f));
    SetWaiting(2);
}

void LightControlClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    if (CinemaServices* out = services()) out->setTimeLightScale(1.0f);
    curves_.Release();
}

void DebugValueClip::OnEnter(Sched::ClipParameter& parameter) {
    CinemaServices* out = services();
    // The old value is read before this clip writes its own, so release can put it back; without
    // services 0 is kept.
    saved_ = out ? out->lightDebugValue() : 0.0f;
    entered_ = true;
    channel_ = nullptr;
    ClipBase::OnEnter(parameter);
    // The flag decides how the value field is read: as a float written once here when clear, as a
    // 16-bit curve index when set.
    if ((Sched::ReadU32(record_ + Record::kFlags) & Record::kFromCurve) == 0) {
        if (out) out->setLightDebugValue(readFloat(record_ + Record::kValue));
        return;
    }
    channel_ = rootTx(curves_, parameter, Sched::ReadU16(record_ + Record::kValue), "DebugValueClip");
}

void DebugValueClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    const std::int32_t step = parameter.GetTicksPerFrame();
    CinemaServices* out = services();
    // The channel is null for a constant value or a curve that was not found, so updates then
    // leave the debug value alone. The step test keeps the division below from a zero divisor.
    if (!channel_ || !out || step <= 0) return;
    // The curve is sampled by frames since the start, with fractions: 25,000 elapsed ticks at
    // 10,000 per frame give 2.5.
    const float frames = static_cast<float>(static_cast<double>(GetElapsed()) / step);
    out->setLightDebugValue(Plugins::ClipCurves::Sample(channel_, frames));
}

void DebugValueClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    // Dropped before the curves it points into are released, so no later update can sample it.
    channel_ = nullptr;
    curves_.Release();
    // A release without an enter before it, or a second one, must not write a stale saved value
    // over the current one.
    if (!entered_) return;
    entered_ = false;
    if (CinemaServices* out = services()) out->setLightDebugValue(saved_);
}

void SelectSHClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
    // A block still held from an earlier enter is used again, so entering twice without a release
    // does not allocate a second one.
    if (!block_) {
        Mem::Space* space = Mem::GetGlobalSpace();
        block_ = space ? static_cast<float*>(space->Allocate(Record::kFloats * sizeof(float), "Kiva.Cut")) : nullptr;
    }
    if (!block_) {
        // Without a block the probes keep lighting the scene.
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "SelectSHClip: no memory for the coefficients");
        return;
    }
    // Decodes the record's coefficients into the clip's own block, which is then handed over as
    // the override and kept until release.
    for (std::size_t k = 0; k < Record::kFloats; ++k) block_[k] = readFloat(record_ + Record::kCoefficients + 4 * k);
    if (CinemaServices* out = services()) out->setShOverride(block_);
}

void SelectSHClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    // The override is cleared before the block is freed, so the services are not left with a
    // pointer to freed memory. The null stored afterwards makes a later enter allocate anew.
    if (CinemaServices* out = services()) out->setShOverride(nullptr);
    if (block_) Mem::FreeBlock(block_);
    block_ = nullptr;
}

void DebuClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    // The value is written once at enter, only for a usable actor with a bound object, and is not
    // taken back later.
    if (!actor || !actor->IsUsable()) return;
    const std::int32_t object = boundObject(parameter, GetActorIndex());
    if (object == -1) return;
    api::SetEngineActorValue(object, Sched::ReadS32(record_ + Record::kValue));
}

std::int32_t PhysicsFollowClip::GetEndTime() const { return spanEndTime(record_); }

void PhysicsFollowClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Starts the clip afresh, so a new enter looks the node up again and may report a broken
    // binding again.
    node_ = -1;
    resolved_ = false;
    broken_ = false;
    // Revisions other than 1 are ended here, and OnUpdate ignores them as well.
    if (type_.Version() != 1) SetForceEnd(true);
}

void PhysicsFollowClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    // Once broken, the clip stays idle until the next enter, which is what limits the reports to
    // one.
    if (broken_ || type_.Version() != 1) return;
    const std::int32_t object = boundObject(parameter, GetActorIndex());
    if (object == -1) {
        // A schedule binding this clip's actor to nothing is broken; say so once.
        broken_ = true;
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "PhysicsFollowClip: actor %u has no bound character", static_cast<unsigned>(GetActorIndex()));
        return;
    }
    if (!resolved_) {
        // Marked before the lookup, so the name is resolved once whatever comes out. That update
        // ends after the lookup; the follow value is first set on the next one.
        resolved_ = true;
        const std::int32_t name = Sched::ReadS32(record_ + Record::kName);
        // A negative name index means no name is given, and node 0 is used without asking the
        // listener.
        if (name < 0) {
            node_ = 0;
            return;
        }
        const Sched::Scheduler* scheduler = parameter.GetScheduler();
        const Sched::ScheduleBinary* binary = scheduler ? scheduler->GetBinary() : nullptr;
        const std::uint8_t* entry = binary ? binary->ResourceIdName(name) : nullptr;
        if (!entry) {
            broken_ = true;
            reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                             "PhysicsFollowClip: node name %d is outside the schedule's table", name);
            return;
        }
        // The buffer is zeroed and at most 15 of its 16 bytes are filled, so the name is
        // terminated even at full length.
        char text[16] = {};
        std::memcpy(text, entry, 15);
        auto* holder = GetListenerHolder();
        auto* characters = holder ? holder->GetCharacterListener() : nullptr;
        // Without a listener the node stays -1, and later updates pass that on like any other
        // result.
        node_ = characters ? characters->GetJointIndex(this, parameter.GetActor(GetActorIndex()), text) : -1;
        return;
    }
    // Written on every update after the lookup, with the object resolved anew each time but the
    // node kept from the first.
    api::SetActorPhysicsFollow(object, node_, readFloat(record_ + Record::kValue));
}

}  // namespace vireo::cinema::cutclip

namespace vireo::clip {

namespace {

std::int32_t boundObject(const Sched::ClipParameter& parameter, std::int32_t actorIndex) {
    return cinema::cutclip::actorBinding(parameter, actorIndex).object;
}

}  // namespace

std::int32_t VireoIRTSetupClip::GetEndTime() const { return cinema::cutclip::spanEndTime(record_); }

void VireoIRTSetupClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t object = boundObject(parameter, GetActorIndex());
    if (object == -1) return;
    // One flag enables the feature, another says whether the options are to be set at all. The
    // options are bits 2, 3 and 4: with bits 2 and 4 set and bit 3 clear the call gets 1, 0, 1.
    const std::uint32_t flags = Sched::ReadU32(record_ + Record::kFlags);
    if (flags & Record::kEnable) scene::api::SetActorIrtEnable(object, 1);
    if (flags & Record::kSetOptions)
        scene::api::SetActorIrtOptions(object, (flags >> 2) & 1, (flags >> 3) & 1, (flags >> 4) & 1, 0);
}

void VireoIRTSetupClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    const std::int32_t object = boundObject(parameter, GetActorIndex());
    if (object == -1) return;
    // Puts the three options back to 1, and only if this record set them at enter. The enable
    // switch is not touched here.
    if (Sched::ReadU32(record_ + Record::kFlags) & Record::kSetOptions)
        scene::api::SetActorIrtOptions(object, 1, 1, 1, 0);
}

}  // namespace vireo::clip
