// The cutscene engine's class registries: names from schedule binaries mapped to creation
// callbacks (an ordered map compared with strcmp; inserting a name that exists keeps the
// entry), the player that owns the cutscene registries and the scheduler parameters that own
// the scene-object registries. The cutscene player itself (schedules, clips, actors) is not
// in this build; only what the framework's scheduler manager needs is. Main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace Varn::Kiva::Engine::Cut {

// An actor creation callback: with size non-null it writes the object size and returns
// null; otherwise it constructs in place at *arena, advances *arena and returns the object.
using ActorCreate = void* (*)(void* owner, std::uint32_t word0, std::uint32_t word1, std::uint8_t** arena,
                              std::uint32_t* size);
using ClipCreate = void* (*)(std::uint32_t word0, std::uint32_t word1, std::uint8_t** arena, std::uint32_t* size);

namespace Scheduler {

template <class Callback>
class NameRegistry {
public:
    // False (and no change) when the name is already registered or null.
    bool Regist(const char* name, Callback callback) {
        if (!name) return false;
        return entries_.emplace(name, callback).second;
    }
    Callback Find(const char* name) const {
        auto it = entries_.find(name ? name : "");
        return it == entries_.end() ? nullptr : it->second;
    }
    std::size_t Count() const { return entries_.size(); }

private:
    std::map<std::string, Callback> entries_;
};

class IClip;
using ActorFactory = NameRegistry<ActorCreate>;
template <class T>
using RegistClassFactory = NameRegistry<ClipCreate>;

// Created with the world's graph and the resource inquiry; owns the scene-object registries,
// made on first use.
class SchedulerParameter {
public:
    SchedulerParameter(void* worldGraph, void* resourceInquiry);
    ~SchedulerParameter();
    ActorFactory& GetActorFactory();
    RegistClassFactory<IClip>& GetClipFactory();
    void* worldGraph;
    void* resourceInquiry;

private:
    ActorFactory* actors_ = nullptr;
    RegistClassFactory<IClip>* clips_ = nullptr;
};

}  // namespace Scheduler

namespace CutScenePlayer {

class CutScenePlayer {
public:
    static CutScenePlayer* GetInstance();  // created on first use
    static void DestroyInstance();         // tests and shutdown
    Scheduler::ActorFactory& GetActorFactory() { return actors_; }
    Scheduler::RegistClassFactory<Scheduler::IClip>& GetClipFactory() { return clips_; }
    void ResetPendingObjects() { pendingObjects_ = 0; }
    std::uint32_t GetPendingObjectCount() const { return pendingObjects_; }
    // Stops and removes every running schedule (none run in this build).
    void StopAllSchedules() { runningSchedules_ = 0; }

private:
    Scheduler::ActorFactory actors_;
    Scheduler::RegistClassFactory<Scheduler::IClip> clips_;
    std::uint32_t pendingObjects_ = 0;
    std::uint32_t runningSchedules_ = 0;
};

}  // namespace CutScenePlayer
}  // namespace Varn::Kiva::Engine::Cut
