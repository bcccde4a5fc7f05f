/*
 * Runs an effect through the listener from a clip's enter to its release, and sets the speed of
 * effects that other clips hold. OnEnter creates the effect and looks up its curves, OnUpdate
 * turns elapsed time into a matrix, OnExit may stop the effect and OnRelease gives it up. The
 * shared state is effect_: null means nothing is held, and the effect's own callbacks can clear it
 * between or during these calls, so it is tested again before use. EffectElapsedClip reads it
 * through GetEffect.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Plugins/EffectClips.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutEffectListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

using Math::Matrix44;
using Math::Quaternion;
using Math::Vector;

constexpr float kDegrees = 3.1415927f / 180.0f;

float F32(const std::uint8_t* record, std::size_t offset) {
    const std::uint32_t bits = Sched::ReadU32(record + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint64_t EffectRecordLength(const std::uint8_t* record) {
    // Counted in 64 bits because 12 times a large 32-bit count would wrap and let an oversized
    // record pass Fits. Counts 0 and 1 both give 48 bytes, a count of 3 gives 72.
    const std::uint64_t n = Sched::ReadU32(record + 32);
    return 36 + 12 * std::max<std::uint64_t>(n, 1);
}

}  // namespace

void RegistEffectClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("EffectClip", &Sched::CreateClip<EffectClip>);
    clips.Regist("EffectElapsedClip", &Sched::CreateClip<EffectElapsedClip>);
}

bool EffectRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return EffectRecordLength(record) <= length;
}

bool EffectElapsedRecord::Fits(const std::uint8_t* record, std::size_t length) {
    const std::int16_t count = Sched::ReadS16(record + 20);
    // A count of zero or less reads no indices, so it needs no room for them; a count of 3 needs
    // 30 bytes.
    return count <= 0 || 24 + 2 * std::size_t(count) <= length;
}

// ---- EffectClip

std::int32_t EffectClip::GetEndTime() const {
    return Sched::ReadS32(record_ + 16);
}

const std::uint8_t* EffectClip::GetDataTail() const {
    return record_ + EffectRecordLength(record_);
}

ICutEffectListener* EffectClip::Listener() const {
    IClipListenerHolder* holder = GetListenerHolder();
    return holder ? holder->GetEffectListener() : nullptr;
}

// The schedule's "Effect" resource names the resource its effects come from.
bool EffectClip::HasEffectResources() const {
    const Sched::ScheduleBinary* binary = owner_ ? owner_->GetBinary() : nullptr;
    if (!binary || !binary->Layout().effect.Present()) return false;
    // A resource that is present but starts with a zero word counts as none.
    return Sched::ReadU32(binary->Data() + binary->Layout().effect.offset) != 0;
}

void EffectClip::Restore() {
    ICutEffectListener* listener = Listener();
    if (!listener) return;
    if (effect_) Suspend();
    effect_ = listener->CreateEffect(this, actor_, owner_, record_ + 20);
    if (!effect_) {
        EngineLog("[ERROR] EffectClip: エフェクト生成に失敗: IEffect = NULL", 2);
        return;
    }
    // Registered before the start, so that a callback raised while the effect starts already
    // reaches this clip.
    listener->AddEffectListener(this, actor_, effect_, this);
    listener->StartEffect(this, actor_, effect_);
}

void EffectClip::Suspend() {
    ICutEffectListener* listener = Listener();
    if (!listener || !effect_) return;
    // The member is cleared before the release call, so a finished or destroyed callback arriving
    // from inside it no longer matches and cannot release the effect twice.
    IEffect* effect = effect_;
    listener->RemoveEffectListener(this, actor_, effect, this);
    effect_ = nullptr;
    listener->ReleaseEffect(this, actor_, effect, 0);
}

void EffectClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Results of an earlier entry are dropped ahead of the early returns; otherwise OnUpdate could
    // sample curves whose node is gone.
    curves_.Release();
    transform_ = {nullptr, 0, 0};
    ratio_ = nullptr;
    ICutEffectListener* listener = Listener();
    if (!listener) return;
    if (!HasEffectResources()) {
        SetForceEnd(true);
        return;
    }
    // Restore passes actor_ to the listener, so it has to be set first.
    actor_ = parameter.GetActor(GetActorIndex());
    Restore();
    if (effect_) listener->AttachEffectToActor(this, actor_, effect_);
    if (curves_.Load(parameter, Sched::ReadU16(record_ + 28), "frc")) {
        ClipCurves::Lookup found = ClipCurves::Lookup::Unknown;
        transform_ = curves_.Group("TransForm", &found);
        const auto ratio = curves_.Group("MoveRatio");
        ratio_ = ClipCurves::Channel(ratio, "tx");
        // Without a usable ratio curve OnUpdate returns early, and this clip sends the effect no
        // matrix.
        if (!ratio.curves) ratio_ = nullptr;
    }
    if (record_[30] & 2) SetWaiting(2);
}

void EffectClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    ICutEffectListener* listener = Listener();
    if (!HasEffectResources() || !listener || !ratio_) return;
    // The effect may have finished or been destroyed since the last update; the waiting value
    // OnEnter may have set goes back to 0.
    if (!effect_) {
        SetWaiting(0);
        return;
    }
    const float length = static_cast<float>(Sched::ReadS32(record_ + 24));
    // The end time is raised to at least 1 to avoid dividing by zero. With length 60, end time 120
    // and 30 elapsed, progress is 0.25 and the ratio is read at frame 15; if it yields 0.5, the
    // transform is read at frame 30.
    const float progress =
        static_cast<float>(GetElapsed()) / static_cast<float>(std::max<std::int32_t>(GetEndTime(), 1));
    const float m = std::clamp(ClipCurves::Sample(ratio_, length * progress), 0.0f, 1.0f);
    const float t = length * m;
    // Channels the data lacks fall back to 0 for translation and rotation but 1 for scale, so a
    // missing scale curve does not collapse the effect.
    auto at = [&](const char* channel, float fallback) {
        return ClipCurves::Sample(ClipCurves::Channel(transform_, channel), t, fallback);
    };
    Vector translation(at("tx", 0), at("ty", 0), at("tz", 0), 1.0f);
    const Vector euler(at("rx", 0) * kDegrees, at("ry", 0) * kDegrees, at("rz", 0) * kDegrees, 1.0f);
    const Vector scale(at("sx", 1), at("sy", 1), at("sz", 1), 1.0f);
    Quaternion rotation = Quaternion::fromEuler(euler.x, euler.y, euler.z);
    bool turned = false;
    if (record_[31] == 0) {
        Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
        // The actor's record byte 3 names a second actor. If that one exists but is not usable,
        // the origin step is skipped and the curve values are used as they are.
        const Sched::IScheduleActor* named = actor ? parameter.GetActor(actor->GetRecordByte3()) : nullptr;
        if (owner_ && (!named || named->IsUsable())) {
            listener->ComputeRelativeTransform(this, actor_, owner_->GetOriginRotation(),
                                               owner_->GetOriginPosition(), scale, rotation, translation);
            turned = true;
        }
    }
    // Tested again because the listener call above can lead to a callback that clears the effect.
    if (!effect_) return;
    // scale first, then the rotation, then the translation (row vectors)
    Matrix44 scaling, turn, placed, matrix;
    scaling.makeScaling(scale);
    if (turned)
        turn.makeRotationQuaternion(rotation);
    else
        turn.makeRotationEuler(euler.x, euler.y, euler.z);
    turn.multiply(placed, scaling);
    // Written in after the product, so neither scale nor rotation alters the translation.
    placed.setTranslation(translation);
    matrix = placed;
    listener->SetEffectMatrix(this, actor_, effect_, matrix);
}

void EffectClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    ICutEffectListener* listener = Listener();
    // With bit 0 set the effect is not stopped here. Either way the clip still holds it until
    // OnRelease.
    if (HasEffectResources() && listener && effect_ && !(record_[30] & 1))
        listener->StopEffect(this, actor_, effect_);
}

void EffectClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    ICutEffectListener* listener = Listener();
    if (HasEffectResources() && listener && effect_) {
        IEffect* effect = effect_;
        listener->RemoveEffectListener(this, actor_, effect, this);
        effect_ = nullptr;
        // Same order as in Suspend, but bit 0 is passed on as the last argument, where Suspend
        // passes 0.
        listener->ReleaseEffect(this, actor_, effect, (record_[30] & 1) ? 1 : 0);
    }
    curves_.Release();
    transform_ = {nullptr, 0, 0};
    ratio_ = nullptr;
}

void EffectClip::OnEffectEvent(IEffect*, std::int32_t) {}

void EffectClip::OnEffectFinished(IEffect* effect) {
    if (effect && effect == effect_) Suspend();
}

void EffectClip::OnEffectDestroyed(IEffect* effect, std::int32_t) {
    // Only forgets the pointer: the effect is already being destroyed, so it must not be released
    // again.
    if (effect == effect_) effect_ = nullptr;
}

// ---- EffectElapsedClip

void EffectElapsedClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    IClipListenerHolder* holder = GetListenerHolder();
    ICutEffectListener* listener = holder ? holder->GetEffectListener() : nullptr;
    const std::int16_t count = Sched::ReadS16(record_ + 20);
    if (!listener || count <= 0) return;
    const float speed = F32(record_, 16);
    for (std::int16_t i = 0; i < count; ++i) {
        Sched::ClipBase* clip = parameter.GetClip(Sched::ReadS16(record_ + 24 + 2 * i));
        // Only clips in state 1 or 2 that are not forced to end are accepted. A bad index is
        // logged and skipped, and the remaining ones still get their speed.
        if (!clip || (clip->GetState() != 1 && clip->GetState() != 2) || clip->IsForceEnd()) {
            char line[256];
            std::snprintf(line, sizeof line,
                          "[ERROR][%s:%d] EffectElapsedの対象となるクリップ(index:%d)が存在しません。",
                          "kiva/cut/Kiva/Engine/Cut/Plugins/EffectElapsedClip", 77, int(i));
            EngineLog(line, 3);
            continue;
        }
        // The limit of 15 reaches past the terminator of the 10-character name, so this compares
        // whole names and a longer one sharing the prefix is skipped.
        if (std::strncmp(clip->GetType().Name(), "EffectClip", 15) != 0) continue;
        // The game may register its own class under the name: only this class has a handle here.
        auto* effectClip = dynamic_cast<EffectClip*>(clip);
        if (effectClip && effectClip->GetEffect())
            listener->SetEffectSpeed(this, actor, effectClip->GetEffect(), speed);
    }
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
