// A schedule run inside another for the life of a clip. The nested schedule binary is one of
// the parent schedule's local resources; its proxy actors are bound to parent actors through
// the record's map. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// For registries of its own (tests); the game's registries get it from the framework's tables.
void RegistNestedScheduleClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// s32 local resource index at 16 (negative: none); binding count at 28; one parent actor
// index per proxy from 29 (255: unbound).
struct ScheduleClipRecord {
    static constexpr std::size_t kRecordLength = 29;
    static constexpr std::uint8_t kUnbound = 255;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class ScheduleClip : public Sched::BaseClipImpl<ScheduleClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~ScheduleClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override { return record_ + ((record_[28] + 31) & ~3); }
    bool IsScheduleClip() const override { return true; }
    Sched::Scheduler* GetNestedScheduler() const override { return nested_; }

private:
    void DropNested();
    Sched::Scheduler* nested_ = nullptr;  // owned
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
