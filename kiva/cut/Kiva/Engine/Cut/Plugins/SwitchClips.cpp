/*
 * Turns packed clip records into listener calls at the moment a clip is entered. CreateClip runs
 * Fits before it builds a clip, so OnEnter and the tail getters follow the stored counts and
 * lengths without checking them again. Each OnEnter calls ClipBase::OnEnter first, because that
 * looks up the listener holder for the clip's type. Without a listener the clip is still entered
 * but makes no calls.
 */
#include <Kiva/Engine/Cut/Plugins/EffectClips.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/SwitchClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

void RegistSwitchClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("EffectTurnOffClip", &Sched::CreateClip<EffectTurnOffClip>);
    clips.Regist("PhysicsEnableClip", &Sched::CreateClip<PhysicsEnableClip>);
    clips.Regist("PhysicsResetClip", &Sched::CreateClip<PhysicsResetClip>);
}

// ---- EffectTurnOffClip

bool EffectTurnOffRecord::Fits(const std::uint8_t* record, std::size_t length) {
    // RecordFits has already required 20 bytes, so the count is readable. Three indices need 20 +
    // 2 * 3 = 26 bytes.
    const std::int16_t count = Sched::ReadS16(record + 16);
    return count <= 0 || 20 + 2 * std::size_t(count) <= length;
}

const std::uint8_t* EffectTurnOffClip::GetDataTail() const {
    // Three indices give 24 + 1 * 4 = 28, and four give 32. GetEffectDataTail answers 28 for both,
    // so the two tails are not interchangeable.
    const std::int16_t count = Sched::ReadS16(record_ + 16);
    return record_ + 24 + (count > 0 ? count / 2 : 0) * 4;
}

const std::uint8_t* EffectTurnOffClip::GetEffectDataTail() const {
    const std::int16_t count = Sched::ReadS16(record_ + 16);
    return record_ + ((20 + 2 * std::size_t(count > 0 ? count : 0) + 3) & ~std::size_t{3});
}

void EffectTurnOffClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    IClipListenerHolder* holder = GetListenerHolder();
    ICutEffectListener* listener = holder ? holder->GetEffectListener() : nullptr;
    const std::int16_t count = Sched::ReadS16(record_ + 16);
    if (!listener || count <= 0) return;
    for (std::int16_t i = 0; i < count; ++i) {
        Sched::ClipBase* target = parameter.GetClip(Sched::ReadS16(record_ + 20 + 2 * i));
        // The target must have been entered: OnEnter sets state 1 and the first OnUpdate sets 2. A
        // bad index is logged and skipped, and the rest of the list still runs.
        if (!target || (target->GetState() != 1 && target->GetState() != 2) || target->IsForceEnd()) {
            char line[1024];
            // The size is one short so that strcat has room for the newline even after truncation.
            // The index logged is the position in this list, not the target's clip index.
            std::snprintf(line, sizeof line - 1,
                          "[ERROR][%s:%d] EffectTurnOffの対象となるクリップ(index:%d)が存在しません。",
                          "kiva/cut/Kiva/Engine/Cut/Plugins/EffectTurnOffClip", 60, int(i));
            std::strcat(line, "\n");
            EngineLog(line, 3);
            continue;
        }
        // The limit of 15 exceeds the 10 characters of the name, so the terminator is compared too
        // and a longer name does not match.
        if (std::strncmp(target->GetType().Name(), "EffectClip", 15) != 0) continue;
        // Only this engine's effect clip keeps its effect where this clip can reach it.
        auto* effectClip = dynamic_cast<EffectClip*>(target);
        if (effectClip && effectClip->GetEffect()) listener->ShowEffect(this, actor, effectClip->GetEffect());
    }
}

// ---- Physics clips

bool PhysicsRecord::Fits(const std::uint8_t* record, std::size_t length) {
    std::size_t at = 20;
    for (std::uint8_t k = 0; k < record[16]; ++k) {
        if (at + kEntryHeader > length) return false;
        const std::size_t size = kEntryHeader + record[at + 4];
        // The subtraction cannot wrap, since the header check above ensures at < length. With
        // length 40, an entry at 20 with n = 5 takes 12 bytes and the next starts at 32.
        if (size > length - at) return false;
        // The name must end inside its entry wherever it is read from (6 in old records, else
        // 7), so an entry names a group in at least one byte.
        if (size == kEntryHeader || !std::memchr(record + at + kEntryHeader, 0, size - kEntryHeader))
            return false;
        at += size;
    }
    return true;
}

const std::uint8_t* PhysicsRecord::Tail(const std::uint8_t* record) {
    std::size_t at = 20;
    // Follows the length bytes unchecked, so the record must have passed Fits. Entries with n = 5
    // and n = 8 end at 20 + 12 + 15 = 47, giving a tail at 48.
    for (std::uint8_t k = 0; k < record[16]; ++k) at += kEntryHeader + record[at + 4];
    return record + ((at + 3) & ~std::size_t{3});
}

namespace {
// The actor with a bound object and the character listener, or nulls.
ICutCharacterListener* PhysicsTarget(Sched::ClipBase& clip, Sched::ClipParameter& parameter,
                                     Sched::IScheduleActor*& actor) {
    // Callers need to test only the result: a non-null listener implies an actor with a scene
    // object.
    actor = parameter.GetActor(clip.GetActorIndex());
    if (!actor || !actor->HasSceneActor()) return nullptr;
    IClipListenerHolder* holder = clip.GetListenerHolder();
    return holder ? holder->GetCharacterListener() : nullptr;
}
}  // namespace

void PhysicsEnableClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = nullptr;
    ICutCharacterListener* listener = PhysicsTarget(*this, parameter, actor);
    if (!listener) return;
    // Old records start the name at 6, where newer ones hold an extra argument byte. A type
    // without a binary reports version 0 and is read as old.
    const bool old = type_.Version() < 2;
    std::size_t at = 20;
    for (std::uint8_t k = 0; k < record_[16]; ++k) {
        const std::uint8_t* entry = record_ + at;
        const std::int32_t ticks = static_cast<std::int32_t>(Sched::ReadU32(entry));
        const std::uint8_t flags = entry[5];
        const char* name = reinterpret_cast<const char*>(entry + (old ? 6 : 7));
        // Flags of 2 pass 1 as the enable argument for an old record, but 0 for a newer one, where
        // bit 1 feeds the last argument instead.
        if (old)
            listener->SetPhysicsEnable(this, actor, name, flags != 0 ? 1 : 0, ticks, 0, 1);
        else
            listener->SetPhysicsEnable(this, actor, name, flags & 1, ticks, entry[6], (flags >> 1) & 1);
        at += PhysicsRecord::kEntryHeader + entry[4];
    }
}

void PhysicsResetClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = nullptr;
    ICutCharacterListener* listener = PhysicsTarget(*this, parameter, actor);
    if (!listener) return;
    std::size_t at = 20;
    for (std::uint8_t k = 0; k < record_[16]; ++k) {
        const std::uint8_t* entry = record_ + at;
        // The name is taken from 7 whatever the version, and points into the record rather than to
        // a copy.
        listener->ResetPhysics(this, actor, reinterpret_cast<const char*>(entry + 7),
                               static_cast<std::int32_t>(Sched::ReadU32(entry)));
        at += PhysicsRecord::kEntryHeader + entry[4];
    }
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
