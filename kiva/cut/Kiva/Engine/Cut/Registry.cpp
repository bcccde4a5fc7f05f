/*
 * Looks up a record's type name and runs the registered callback in one of two modes. Size passes
 * a size pointer and no arena, so nothing is constructed and the caller can add up the room a
 * schedule needs. Create then passes the arena and no size pointer, which builds the object. Both
 * must see the same record and registry contents, or the measured block will not match what is
 * built.
 */
#include <Kiva/Engine/Cut/Registry.h>

#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/IfClip.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>

namespace Varn::Kiva::Engine::Cut {

namespace Scheduler {

RegistClassFactory<IClip>::RegistClassFactory() { Regist("IfClip", &CreateClip<IfClip>); }

bool RegistClassFactory<IClip>::Size(const std::uint8_t* record, const TypeEntry& type, std::uint32_t* size,
                                     bool* misfit) const {
    if (size) *size = 0;
    if (misfit) *misfit = false;
    ClipCreate create = Find(type.Name());
    if (!create) return false;
    std::uint32_t bytes = 0;
    create(record, type, nullptr, &bytes);
    if (bytes == kRecordMisfit) {
        if (misfit) *misfit = true;
        return false;
    }
    // The figure is already rounded for the arena: a 40-byte object counts as 48.
    if (size) *size = bytes;
    return true;
}

ClipBase* RegistClassFactory<IClip>::Create(const std::uint8_t* record, const TypeEntry& type,
                                            ScheduleArena* arena) const {
    ClipCreate create = Find(type.Name());
    // Null can mean an unregistered type, a record that does not fit or a full arena; Size tells
    // the first two apart.
    return create ? create(record, type, arena, nullptr) : nullptr;
}

ActorFactory::ActorFactory() {
    Regist("CommonActor", &CreateActor<CommonActor>);
    Regist("ProxyActor", &CreateActor<ProxyActor>);
    Regist("MotionCommand", &CreateActor<Plugins::MotionActor>);
    Regist("LayerActor", &CreateActor<Plugins::LayerActor>);
    Regist("ActionActor", &CreateActor<Plugins::ActionActor>);
}

bool ActorFactory::Size(const std::uint8_t* record, const TypeEntry& type, std::uint32_t* size, bool* misfit) const {
    if (size) *size = 0;
    if (misfit) *misfit = false;
    ActorCreate create = Find(type.Name());
    if (!create) return false;
    std::uint32_t bytes = 0;
    // The reference can be null here because only the constructor takes it, and measuring does not
    // construct.
    create(record, nullptr, type, nullptr, &bytes);
    if (bytes == kRecordMisfit) {
        if (misfit) *misfit = true;
        return false;
    }
    if (size) *size = bytes;
    return true;
}

IScheduleActor* ActorFactory::Create(const std::uint8_t* record, ResourceReference* reference, const TypeEntry& type,
                                     ScheduleArena* arena) const {
    ActorCreate create = Find(type.Name());
    return create ? create(record, reference, type, arena, nullptr) : nullptr;
}

}  // namespace Scheduler

}  // namespace Varn::Kiva::Engine::Cut
