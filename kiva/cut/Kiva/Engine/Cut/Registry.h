// The cutscene engine's class registries: type names from schedule binaries mapped to
// creation callbacks (an ordered map in byte order; registering a name that exists keeps the
// entry, so a caller replaces one by removing it first). A new clip registry holds "IfClip";
// a new actor registry holds "CommonActor", "ProxyActor" and the light schedules' "MotionCommand",
// "LayerActor" and "ActionActor". The cutscene player owns one pair, the scheduler
// parameters own the scene objects' pair. Filled at start-up and read while schedules are
// built, on the main thread.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Arena.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstdint>
#include <map>
#include <new>
#include <string>

namespace Varn::Kiva::Engine::Cut {

namespace Scheduler {
class IClip;
class ClipBase;
class IScheduleActor;
class ResourceReference;
struct TypeEntry;
}  // namespace Scheduler

// With size non-null a callback writes the object size (rounded with ArenaSize) and returns
// null; kRecordMisfit says the record is shorter than the class's layout or its counted
// contents run past it (the clip or actor is then left out like an unregistered type).
// Otherwise it constructs the object at the arena's cursor, which advances by that size, and
// returns it; null when the arena has no room left.
constexpr std::uint32_t kRecordMisfit = 0xFFFFFFFFu;
using ClipCreate = Scheduler::ClipBase* (*)(const std::uint8_t* record, const Scheduler::TypeEntry& type,
                                         Scheduler::ScheduleArena* arena, std::uint32_t* size);
using ActorCreate = Scheduler::IScheduleActor* (*)(const std::uint8_t* record, Scheduler::ResourceReference* reference,
                                                   const Scheduler::TypeEntry& type,
                                                   Scheduler::ScheduleArena* arena, std::uint32_t* size);

namespace Scheduler {

template <class Callback>
class NameRegistry {
public:
    // False (and no change) when the name is already registered or null.
    bool Regist(const char* name, Callback callback) {
        if (!name) return false;
        return entries_.emplace(name, callback).second;
    }
    bool Remove(const char* name) { return name && entries_.erase(name) != 0; }
    Callback Find(const char* name) const {
        auto it = entries_.find(name ? name : "");
        return it == entries_.end() ? nullptr : it->second;
    }
    bool Contains(const char* name) const { return name && entries_.count(name) != 0; }
    std::size_t Count() const { return entries_.size(); }

private:
    std::map<std::string, Callback> entries_;
};

// Whether a record (its s16 size first) holds what class T reads from it.
template <class T>
bool RecordFits(const std::uint8_t* record) {
    if (!record) return false;
    const std::int16_t length = ReadS16(record);
    if (length < 0 || static_cast<std::size_t>(length) < T::Record::kRecordLength) return false;
    if constexpr (requires { T::Record::Fits(record, std::size_t{}); }) {
        return T::Record::Fits(record, static_cast<std::size_t>(length));
    } else {
        return true;
    }
}

// The creation callback of clip class T (constructed with record and type entry).
template <class T>
ClipBase* CreateClip(const std::uint8_t* record, const TypeEntry& type, ScheduleArena* arena, std::uint32_t* size) {
    if (!RecordFits<T>(record)) {
        if (size) *size = kRecordMisfit;
        return nullptr;
    }
    if (size) {
        *size = ArenaSize(sizeof(T));
        return nullptr;
    }
    void* at = arena ? arena->Take(ArenaSize(sizeof(T))) : nullptr;
    return at ? new (at) T(record, type) : nullptr;
}

// The creation callback of actor class T (constructed with record, reference and type).
template <class T>
IScheduleActor* CreateActor(const std::uint8_t* record, ResourceReference* reference, const TypeEntry& type,
                            ScheduleArena* arena, std::uint32_t* size) {
    if (!RecordFits<T>(record)) {
        if (size) *size = kRecordMisfit;
        return nullptr;
    }
    if (size) {
        *size = ArenaSize(sizeof(T));
        return nullptr;
    }
    void* at = arena ? arena->Take(ArenaSize(sizeof(T))) : nullptr;
    return at ? new (at) T(record, reference, type) : nullptr;
}

template <class T>
class RegistClassFactory;

template <>
class RegistClassFactory<IClip> : public NameRegistry<ClipCreate> {
public:
    RegistClassFactory();
    // The room the clip of `record` takes: false when its type is not registered or the
    // record does not fit its class (size 0 either way; *misfit says which).
    bool Size(const std::uint8_t* record, const TypeEntry& type, std::uint32_t* size, bool* misfit = nullptr) const;
    ClipBase* Create(const std::uint8_t* record, const TypeEntry& type, ScheduleArena* arena) const;
};

class ActorFactory : public NameRegistry<ActorCreate> {
public:
    ActorFactory();
    bool Size(const std::uint8_t* record, const TypeEntry& type, std::uint32_t* size, bool* misfit = nullptr) const;
    IScheduleActor* Create(const std::uint8_t* record, ResourceReference* reference, const TypeEntry& type,
                           ScheduleArena* arena) const;
};

}  // namespace Scheduler

}  // namespace Varn::Kiva::Engine::Cut
