// Small schedule-control clips: a text label written to the engine log (held back while a
// resource it names is not ready), the clip that cancels a pending stop or skip request and
// holds the schedule for that frame, and the clip that chooses what a skip-or-stop request
// becomes. Scheduler thread only.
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

// Adds the three clips to a registry of its own (tests, fuzzing); the game's registries get
// them from the framework's class tables.
void RegistLabelAndSkipClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// s32 end time at 16, 32-byte text at 20, u32 resource value at 52 (data version 2 on).
struct TextLabelClipRecord {
    static constexpr std::size_t kRecordLength = 56;
};
struct StopSkipClipRecord {
    static constexpr std::size_t kRecordLength = 16;
};
struct SelectSkipClipRecord {  // the skip selection byte at 16
    static constexpr std::size_t kRecordLength = 20;
};

class TextLabelClip : public Sched::BaseClipImpl<TextLabelClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
    // A clip filter never skips a label.
    bool AcceptsFilter(std::uint16_t) const override { return true; }

private:
    std::uint8_t flag_ = 0;
};

class StopSkipClip : public Sched::BaseClipImpl<StopSkipClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;

private:
    std::int32_t counter_ = 0;
};

class SelectSkipClip : public Sched::BaseClipImpl<SelectSkipClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
