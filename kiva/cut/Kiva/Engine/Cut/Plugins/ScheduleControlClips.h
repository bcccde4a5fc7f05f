// Clips that steer the schedule itself: they hold it until other clips end or a frame is
// reached, force other clips to end, produce a value or a text for later clips and conditions,
// hand a message to the game, and mark places in a motion schedule. Scheduler thread only.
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

// Adds the control clips to a registry of its own (tests, fuzzing); the game's registries get
// them from the framework's class tables.
void RegistScheduleControlClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// u16 at 16: bit 15 all mode, bits 0-14 the count; s16 clip indices from 20.
struct ClipSyncClipRecord {
    static constexpr std::size_t kRecordLength = 18;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};
struct FrameSyncClipRecord {  // s32 frame at 16, u16 random range at 20
    static constexpr std::size_t kRecordLength = 22;
};
struct RandomClipRecord {  // s32 count at 16; entries {u16 low, u16 high, f32 threshold} from 20
    static constexpr std::size_t kRecordLength = 20;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};
struct KillClipRecord {  // s16 count at 16; s16 clip indices from 20
    static constexpr std::size_t kRecordLength = 18;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};
// u32 flags at 16 (bit 0 text form, bit 1 open end); number form: s32 values at 20 and 24,
// end time at 28; text form: 32-byte texts at 20 and 52, end time at 84.
struct GetNumberClipRecord {
    static constexpr std::size_t kRecordLength = 20;
    static constexpr std::uint32_t kTextForm = 1, kOpenEnd = 2;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};
struct BaseClipRecord {
    static constexpr std::size_t kRecordLength = 16;
};
struct MotionLabelClipRecord {  // 24 bytes of label data read by the motion code
    static constexpr std::size_t kRecordLength = 40;
};

class ClipSyncClip : public Sched::BaseClipImpl<ClipSyncClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override;

private:
    std::uint32_t word_ = 0;
};

class FrameSyncClip : public Sched::BaseClipImpl<FrameSyncClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override { return record_ + 24; }
    std::int64_t GetTarget() const { return target_; }

private:
    std::int64_t target_ = 0;  // 64-bit: a large frame times ticks per frame overflows 32 bits
};

class RandomClip : public Sched::BaseClipImpl<RandomClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override;
};

class KillClip : public Sched::BaseClipImpl<KillClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override;
};

class GetNumberClip : public Sched::BaseClipImpl<GetNumberClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
    const std::uint8_t* GetDataTail() const override { return record_ + (IsTextForm() ? 88 : 32); }
    // The record's texts are 32-byte fields, not always terminated.
    virtual void OnNumber(std::int32_t first, std::int32_t second, Sched::ClipParameter& parameter);
    virtual void OnText(const char* first, const char* second, Sched::ClipParameter& parameter);

protected:
    bool IsTextForm() const;
    bool IsOpenEnd() const;
    void Dispatch(Sched::ClipParameter& parameter);
};

class GetStringClip : public GetNumberClip {
public:
    static constexpr std::size_t kTextBytes = 32;
    using GetNumberClip::GetNumberClip;
    const char* GetText() const override { return text_; }
    // Keeps at most 31 characters so the text stays terminated.
    void SetText(const char* text) override;
    void OnNumber(std::int32_t first, std::int32_t second, Sched::ClipParameter& parameter) override;
    void OnText(const char* first, const char* second, Sched::ClipParameter& parameter) override;

private:
    void Keep(const char* text, std::size_t limit);
    char text_[kTextBytes] = {};
};

// The game's message clip derives from this one and overrides the hooks.
class SendMessageClip : public GetNumberClip {
public:
    using GetNumberClip::GetNumberClip;
    void OnEnter(Sched::ClipParameter& parameter) override { ClipBase::OnEnter(parameter); }
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnNumber(std::int32_t, std::int32_t, Sched::ClipParameter&) override {}
    void OnText(const char*, const char*, Sched::ClipParameter&) override {}
};

class MotionLabelClip : public Sched::BaseClipImpl<MotionLabelClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;

private:
    std::uint32_t word_ = 0;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
