#include <Kiva/Engine/Cut/Plugins/IKClips.h>

#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstring>
#include <vector>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

using Sched::ReadF32;

}  // namespace

void RegistIKClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("IKTargetLimitClip", &Sched::CreateClip<IKTargetLimitClip>);
}

bool IKTargetLimitClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return record[16] == 0 || kLimitsAt + kLimitSize * std::size_t{record[17]} <= length;
}

void IKTargetLimitClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr;
    if (!actor || !actor->HasSceneActor() || !characters) return;
    IKTargetSet set{};
    set.first = parameter.GetString(Sched::ReadS16(record_ + 20));
    set.second = parameter.GetString(Sched::ReadS16(record_ + 22));
    if (!set.first[0] || !set.second[0]) return;
    for (int i = 0; i < 6; ++i) set.words[i] = Sched::ReadU32(record_ + 24 + 4 * i);
    const std::uint8_t count = record_[17];
    if (record_[16] == 0 || count == 0) {
        characters->SetIKTargets(this, actor, &set, 0, nullptr);
        return;
    }
    std::vector<IKJointLimit> limits(count);
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = record_ + IKTargetLimitClipRecord::kLimitsAt + IKTargetLimitClipRecord::kLimitSize * i;
        limits[i].joint = parameter.GetString(Sched::ReadS16(entry));
        for (int v = 0; v < 8; ++v) {
            const std::uint8_t* at = entry + 4 + 12 * v;
            limits[i].vectors[v] = {ReadF32(at), ReadF32(at + 4), ReadF32(at + 8), 1.0f};
        }
    }
    characters->SetIKTargets(this, actor, &set, count, limits.data());
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
