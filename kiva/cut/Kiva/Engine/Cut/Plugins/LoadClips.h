// Loading and model clips: a schedule loads and lets go of resource packs (named in the
// record, or one of the schedule's data packs) and creates and deletes its actors' models
// while it plays. The game does the work through the pack and character listeners; a load
// clip stays running until its pack is reported ready. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// Adds the four clips to a registry of its own (tests, fuzzing); the game's registries get
// them from the framework's class tables.
void RegistLoadClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// u16 data pack id 16, bit 0 of 18 the direct form, two 16-byte names at 20 and 36.
struct LoadClipRecord {
    static constexpr std::size_t kRecordLength = 52;
    static constexpr std::uint8_t kDirect = 1;
};
struct ModelClipRecord {
    static constexpr std::size_t kRecordLength = 16;
};

class LoadClip : public Sched::BaseClipImpl<LoadClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    bool IsDone() const { return done_; }
    const std::string& GetRequestedName() const { return requested_; }

private:
    std::string requested_;
    bool done_ = false;
};

class UnloadClip : public Sched::BaseClipImpl<LoadClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    bool IsDone() const { return done_; }

private:
    bool done_ = false;
};

class CreateModelClip : public Sched::BaseClipImpl<ModelClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class DeleteModelClip : public Sched::BaseClipImpl<ModelClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
