// The battle action clips of a character's action schedule: the command shortcut window, the
// aggressive-action span, enemy AI commands and the hit-target marker. Record layouts in
// AccClipFormat.txt. Schedule thread; the battle may end an aggressive action from its own.
#pragma once
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::accclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct VireoBtActionShortCutClipData {
    static constexpr std::size_t kRecordLength = 24;
};

// Opens the battle's command shortcut window at the clip's start frame.
class VireoBtActionShortCutInClip : public Sched::BaseClipImpl<VireoBtActionShortCutClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    bool AcceptsFilter(std::uint16_t filter) const override;
};

class VireoBtActionShortCutOutClip : public Sched::BaseClipImpl<VireoBtActionShortCutClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    bool AcceptsFilter(std::uint16_t filter) const override;
};

struct VireoBtActionHitTargetClipData {
    static constexpr std::size_t kRecordLength = 72;
};

// A marker the scene actor's action player looks up by its class name.
class VireoBtActionHitTargetClip : public Sched::BaseClipImpl<VireoBtActionHitTargetClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
};

struct VireoBtAggressiveActionClipData {
    static constexpr std::size_t kRecordLength = 68;
};

// An attack is active from the clip's enter to its end frame (offset 16) or until the battle
// ends it; the battle's action id is shared with the battle under the clip's lock.
class VireoBtAggressiveActionClip : public Sched::BaseClipImpl<VireoBtAggressiveActionClipData> {
public:
    VireoBtAggressiveActionClip(const std::uint8_t* record, const Sched::TypeEntry& type);
    ~VireoBtAggressiveActionClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
    std::int32_t actionId();

private:
    static void onRelease(void* context);
    std::int32_t m_actionId = -1;
    ThreadUtil::MutexEx m_lock;
    bool usable_ = true;  // the record's layout is the one this class reads
};

struct VireoBtAiClipData {
    static constexpr std::size_t kRecordLength = 76;
};

class VireoBtAiClip : public Sched::BaseClipImpl<VireoBtAiClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::accclip
