// Game clip names whose records the schedules carry but whose work is only the clip base's:
// the screen environment blend (immediate), the capture clip, the sound resident clip and the mini game span. Registering them keeps
// their records from being left out as unregistered classes. Scheduler thread only.
#pragma once
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/io/keyboard/Keyboard.h>

#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoScreenEnvBlendClip {
    static constexpr std::size_t kRecordLength = 16;
};

struct SVireoCaptureClip {
    static constexpr std::size_t kRecordLength = 36;
};

struct SVireoAcSoundResidentClip {
    static constexpr std::size_t kRecordLength = 16;
};

struct SVireoMiniGameClip {
    static constexpr std::size_t kRecordLength = 40;
};

// Registered as "VireoScreenEnvBLendClip".
class VireoScreenEnvBlendClip : public Sched::BaseClipImpl<SVireoScreenEnvBlendClip> {
public:
    using BaseClipImpl::BaseClipImpl;
};

// Also a keyboard that is always connected with every modifier down and nothing else to
// say; its record is read by the engine only.
class VireoCaptureClip : public Sched::BaseClipImpl<SVireoCaptureClip>, public io::keyboard::IKeyboard {
public:
    using BaseClipImpl::BaseClipImpl;
    void addListener(io::keyboard::IKeyboardListener*) override {}
    void removeListener(io::keyboard::IKeyboardListener*) override {}
    void getState(io::keyboard::KeyState*) const override {}
    bool isModifierDown(const std::uint32_t*) const override { return true; }
    bool isConnected() const override { return true; }
    void deviceHook1() override {}
    void setLayout(const std::uint32_t*) override {}
    void deviceHook2(std::uint32_t) override {}
    void deviceHook3(std::uint32_t) override {}
    void setReadMode(const io::keyboard::ReadMode*) override {}
};

// No behaviour of its own.
class VireoAcSoundResidentClip : public Sched::BaseClipImpl<SVireoAcSoundResidentClip> {
public:
    using BaseClipImpl::BaseClipImpl;
};

// Lasts from its start to the end time at offset 16.
class VireoMiniGameClip : public Sched::BaseClipImpl<SVireoMiniGameClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    std::int32_t GetEndTime() const override { return cutclip::spanEndTime(record_); }
};

}  // namespace vireo::cinema::clip
