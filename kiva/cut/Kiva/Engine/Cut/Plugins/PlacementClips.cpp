#include <Kiva/Engine/Cut/Plugins/PlacementClips.h>

#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

using Math::Quaternion;
using Math::Vector;

float F32(const std::uint8_t* record, std::size_t offset) {
    const std::uint32_t bits = Sched::ReadU32(record + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ICutCharacterListener* CharacterListenerOf(const Sched::ClipBase& clip) {
    IClipListenerHolder* holder = clip.GetListenerHolder();
    return holder ? holder->GetCharacterListener() : nullptr;
}

// The origin applies when the actor named by the moved actor's byte 3 is usable, or when no
// actor has that index.
bool OriginApplies(Sched::ClipParameter& parameter, const Sched::IScheduleActor& actor) {
    const Sched::IScheduleActor* reference = parameter.GetActor(actor.GetRecordByte3());
    return reference == nullptr || reference->IsUsable();
}

}  // namespace

void RegistPlacementClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("SetPosClip", &Sched::CreateClip<SetPosClip>);
}

// ---- SetPosClip

void SetPosClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    if (!listener) return;
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!actor || !actor->HasSceneActor()) return;

    Vector position = listener->GetPosition(this, actor);
    Quaternion rotation = listener->GetRotation(this, actor);
    Vector scale = listener->GetScale(this, actor);
    bool givenPosition[3];
    float* const positionParts[3] = {&position.x, &position.y, &position.z};
    float* const rotationParts[3] = {&rotation.x, &rotation.y, &rotation.z};
    float* const scaleParts[3] = {&scale.x, &scale.y, &scale.z};
    for (int i = 0; i < 3; ++i) {
        givenPosition[i] = record_[52 + i] != 0;
        if (givenPosition[i]) *positionParts[i] = F32(record_, 16 + 4 * i);
        if (record_[56 + i] != 0) *rotationParts[i] = F32(record_, 28 + 4 * i);
        if (record_[60 + i] != 0) *scaleParts[i] = F32(record_, 40 + 4 * i);
    }

    Sched::Scheduler* scheduler = parameter.GetScheduler();
    if (scheduler && OriginApplies(parameter, *actor)) {
        // Components the record leaves alone are already world values: no origin offset for them.
        Vector originPosition = scheduler->GetOriginPosition();
        if (!givenPosition[0]) originPosition.x = 0.0f;
        if (!givenPosition[1]) originPosition.y = 0.0f;
        if (!givenPosition[2]) originPosition.z = 0.0f;
        listener->ComputeRelativeTransform(this, actor, scheduler->GetOriginRotation(), originPosition, scale,
                                           rotation, position);
    }

    const std::uint8_t version = type_.Version();
    const bool immediate = version < 2 || (version == 2 && record_[64] != 0);
    listener->SetPosition(this, actor, position, immediate);
    listener->SetRotation(this, actor, rotation);
    listener->SetScale(this, actor, scale);
    if (immediate) listener->ResetPhysics(this, actor, nullptr, 0);
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
