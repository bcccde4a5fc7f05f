// Clips: the timed operations of a schedule block. ClipBase holds the state every clip goes
// through (0 idle, 1 entered, 2 running, 3 exited, 4 released or skipped) and reads the
// common 16-byte record header; plug-in clips derive from BaseClipImpl<T>. Clips live in the
// schedule block and are linked into the scheduler's lists through their own node. The
// record is in the schedule binary and is re-pointed by the scheduler after a move.
// Scheduler thread only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Plugins {
class IClipListenerHolder;
}

namespace Varn::Kiva::Engine::Cut::Scheduler {

class ActorFactory;
class ClipBase;
class ISEVolume;
class IScheduleActor;
class ResourceReference;
class Scheduler;
class ScheduleBinary;
class ScheduleRegister;
template <class T>
class RegistClassFactory;
class IClip;

// Ticks per frame for every scheduler (300,000 / frame rate); 10,010 until set.
std::int32_t GetTicksPerFrame();
void SetTicksPerFrame(std::int32_t ticks);  // values below 1 are ignored

// A clip or actor type entry of the binary's type tables, kept as an index so it survives a
// move of the binary.
struct TypeEntry {
    const ScheduleBinary* binary = nullptr;
    std::uint32_t index = 0;
    bool actor = false;
    const char* Name() const;     // "" when there is no such entry
    std::uint8_t Version() const;
};

// What the scheduler hands every clip call: the scheduler, the clip's lateness and the
// scheduler's services. Every look-up answers null, 0 or "" without a scheduler or outside
// its tables (indices come from clip records).
class ClipParameter {
public:
    explicit ClipParameter(Scheduler* scheduler) : scheduler_(scheduler) {}
    ClipParameter(const ClipParameter&) = delete;
    ClipParameter& operator=(const ClipParameter&) = delete;
    Scheduler* GetScheduler() const { return scheduler_; }
    std::int64_t GetLateness() const { return lateness_; }
    void SetLateness(std::int64_t ticks) { lateness_ = ticks; }

    IScheduleActor* GetActor(std::int32_t index) const;
    IScheduleActor* FindAddressableActor(std::uint32_t id) const;  // full schedules only
    ClipBase* GetClip(std::int32_t clipIndex) const;
    std::uint32_t GetClipGid(std::int32_t clipIndex) const;
    const char* GetActorTypeName(std::uint32_t typeIndex) const;
    const char* GetClipTypeName(std::uint32_t typeIndex) const;
    std::int32_t GetTicksPerFrame() const;
    std::int32_t GetFrameRate() const;  // 300,000 / ticks per frame
    float GetEffectiveSpeed() const;
    std::uint8_t GetStatus() const;
    ResourceReference* GetResourceReference() const;
    ActorFactory* GetActorFactory() const;
    RegistClassFactory<IClip>* GetClipFactory() const;
    const std::uint8_t* GetCurveEntry(std::int32_t index) const;             // "@FCURVE" entry k
    const std::uint8_t* GetLightEntry(std::int32_t light, int which) const;  // "Light" entries 2j, 2j+1
    const std::uint8_t* GetTrackProperty(std::int32_t track, std::int16_t kind) const;
    void SelectTrack(std::int32_t track);
    void DisableTrackChildren(std::int32_t track);
    const char* GetString(std::int32_t index) const;
    void RequestStop();
    void RequestSkip();
    void RequestStopAtBlock(const char* name);
    ScheduleRegister* GetRegister() const;

private:
    Scheduler* scheduler_;
    std::int64_t lateness_ = 0;
};

class IClip {
public:
    virtual ~IClip() = default;
    virtual void OnEnter(ClipParameter& parameter) = 0;
    virtual void OnUpdate(ClipParameter& parameter) = 0;
    virtual void OnExit(ClipParameter& parameter) = 0;
    virtual void OnRelease(ClipParameter& parameter) = 0;
    virtual std::uint8_t GetTypeIndex() const = 0;
    virtual std::uint8_t GetActorIndex() const = 0;
    virtual std::int32_t GetStartTime() const = 0;
    virtual std::int32_t GetEndTime() const = 0;
    virtual std::int64_t GetElapsed() const = 0;
    virtual void SetState(std::uint8_t state) = 0;
    virtual std::uint8_t GetState() const = 0;
    virtual void SetWaiting(std::uint8_t value) = 0;
    virtual std::uint8_t GetWaiting() const = 0;
    virtual void SetValue(std::uint16_t value) = 0;
    virtual std::int32_t GetValue() const = 0;
    virtual const char* GetText() const = 0;
    virtual void SetText(const char* text) = 0;  // text clips copy it; others ignore it
    virtual void SetForceEnd(bool end) = 0;
    virtual bool IsForceEnd() const = 0;
    virtual std::int16_t GetClipIndex() const = 0;
    virtual std::int16_t GetTrackIndex() const = 0;
    virtual std::uint8_t GetRecordByte10() const = 0;
    virtual bool IsScheduleClip() const = 0;
    virtual bool IsPersistent() const = 0;
    virtual bool SkipsOnStop() const = 0;
    virtual bool SkipsWithoutStop() const = 0;
    virtual bool GetFlag1() const = 0;
    virtual bool IsHourRestricted() const = 0;
    virtual Scheduler* GetScheduler() const = 0;
    virtual const std::uint8_t* GetDataTail() const = 0;
    virtual bool AcceptsFilter(std::uint16_t filter) const = 0;
    virtual bool NeedsPlayback() const = 0;
    virtual bool EndsFor(const void* object, ClipParameter& parameter) = 0;
    virtual void Restore() = 0;
    virtual void Suspend() = 0;
    virtual std::int64_t GetDelta() const = 0;
    virtual Scheduler* GetNestedScheduler() const = 0;
    virtual void PassValue(std::int32_t value) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

class ClipBase : public IClip {
public:
    static constexpr std::size_t kRecordLength = 16;
    // Flag bits of record byte 11.
    static constexpr std::uint8_t kPersistent = 1, kFlag1 = 2, kSkipOnStop = 4, kSkipWithoutStop = 8,
                                  kHourRestricted = 16;

    ClipBase(const std::uint8_t* record, const TypeEntry& type) : record_(record), type_(type) {}
    ClipBase(const ClipBase&) = delete;
    ClipBase& operator=(const ClipBase&) = delete;

    void OnEnter(ClipParameter& parameter) override;
    void OnUpdate(ClipParameter& parameter) override;
    void OnExit(ClipParameter&) override { state_ = 3; }
    void OnRelease(ClipParameter&) override {
        forceEnd_ = false;
        state_ = 4;
    }
    std::uint8_t GetTypeIndex() const override { return record_[2]; }
    std::uint8_t GetActorIndex() const override { return record_[3]; }
    std::int32_t GetStartTime() const override;
    std::int32_t GetEndTime() const override { return GetStartTime(); }
    std::int64_t GetElapsed() const override { return elapsed_; }
    void SetState(std::uint8_t state) override { state_ = state; }
    std::uint8_t GetState() const override { return state_; }
    void SetWaiting(std::uint8_t value) override { waiting_ = value; }
    std::uint8_t GetWaiting() const override { return waiting_; }
    void SetValue(std::uint16_t value) override { value_ = value; }
    std::int32_t GetValue() const override { return static_cast<std::int16_t>(value_); }
    const char* GetText() const override { return ""; }
    void SetText(const char*) override {}
    void SetForceEnd(bool end) override { forceEnd_ = end; }
    bool IsForceEnd() const override { return forceEnd_; }
    std::int16_t GetClipIndex() const override;
    std::int16_t GetTrackIndex() const override;
    std::uint8_t GetRecordByte10() const override { return record_[10]; }
    bool IsScheduleClip() const override { return false; }
    bool IsPersistent() const override { return (record_[11] & kPersistent) != 0; }
    bool SkipsOnStop() const override { return (record_[11] & kSkipOnStop) != 0; }
    bool SkipsWithoutStop() const override { return (record_[11] & kSkipWithoutStop) != 0; }
    bool GetFlag1() const override { return (record_[11] & kFlag1) != 0; }
    bool IsHourRestricted() const override { return (record_[11] & kHourRestricted) != 0; }
    Scheduler* GetScheduler() const override { return owner_; }
    bool AcceptsFilter(std::uint16_t filter) const override { return (filter & 0x1000) == 0; }
    bool NeedsPlayback() const override { return true; }
    bool EndsFor(const void*, ClipParameter&) override { return false; }
    void Restore() override {}
    void Suspend() override {}
    std::int64_t GetDelta() const override { return delta_; }
    Scheduler* GetNestedScheduler() const override { return nullptr; }
    void PassValue(std::int32_t) override {}
    void Pause() override {}
    void Resume() override {}

    // The volume view of a clip playing a sound effect; none for every other clip.
    virtual ISEVolume* GetSEVolume() { return nullptr; }

    // Passes when the type entry's data version is `expected`; otherwise logs the mismatch,
    // forces the end and fails.
    bool CheckDataVersion(std::uint8_t expected);

    const std::uint8_t* GetRecord() const { return record_; }
    void SetRecord(const std::uint8_t* record) { record_ = record; }
    const TypeEntry& GetType() const { return type_; }
    // The holder of the clip's type, resolved when it enters; null when none is installed.
    ::Varn::Kiva::Engine::Cut::Plugins::IClipListenerHolder* GetListenerHolder() const { return holder_; }

    // The scheduler's intrusive lists; a clip is in at most one list at a time.
    ClipBase* listPrev = nullptr;
    ClipBase* listNext = nullptr;
    void* listOwner = nullptr;

protected:
    const std::uint8_t* record_;
    TypeEntry type_;
    std::uint8_t state_ = 0;
    std::uint8_t waiting_ = 0;
    std::uint16_t value_ = 0xFFFF;
    bool forceEnd_ = false;
    std::int64_t elapsed_ = 0;
    std::int64_t delta_ = 0;
    Scheduler* owner_ = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::IClipListenerHolder* holder_ = nullptr;
};

// A clip class whose record type is T. T states kRecordLength, the bytes its fixed layout
// needs; a class with counted lists or texts also gives `static bool Fits(const uint8_t*
// record, size_t length)`.
template <class T>
class BaseClipImpl : public ClipBase {
public:
    using Record = T;
    using ClipBase::ClipBase;
    const std::uint8_t* GetDataTail() const override { return record_ + T::kRecordLength; }
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
