// Calls after a delay in milliseconds. The application owns one TimerEventGenerator that
// keeps up to 64 pending events and, once per frame on the main thread, fires those that
// are due, in slot order and outside its lock (so an event may schedule new ones). An owner
// context may hold its events back. Events may be added and cancelled from any thread.
#pragma once
#include <cstdint>

#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::time {

class ITimerEventContextOwner;

class ITimerEvent {
public:
    // The event fires; owner is the context it was scheduled with (may be null).
    virtual void onTimer(ITimerEventContextOwner* owner) = 0;
    // True when the generator deletes the event right after firing it.
    virtual bool isOneShot() = 0;
    virtual ~ITimerEvent() = default;
};

class ITimerEventContextOwner {
public:
    // False holds this context's due events back; they are asked again next frame.
    virtual bool canFire() = 0;
    // Whether context is this one.
    virtual bool isSame(const ITimerEventContextOwner* context) = 0;
    virtual ~ITimerEventContextOwner() = default;
};

class TimerEventGenerator : public main::ScriptTaskIdServer {
public:
    static constexpr std::uint32_t kSlotCount = 64;
    static constexpr std::uint32_t kTaskKind = 7;

    // Registers the id server (initScriptTaskIds must have run) and publishes this object as
    // the application's generator until it is destroyed.
    TimerEventGenerator();
    // Pending events are neither fired nor deleted.
    ~TimerEventGenerator() override;

    std::uint32_t getKind() const override { return kTaskKind; }
    void onIdReleased(std::uint32_t id) override;
    // The millisecond clock the due times are kept on.
    virtual std::uint32_t now();

    // Schedules event at now() + delayMs. False when all 64 slots are taken: the event was
    // not scheduled and stays the caller's.
    bool addEvent(std::int32_t delayMs, ITimerEvent* event, ITimerEventContextOwner* owner);
    // Main thread, once per frame: fires every due event whose owner lets it.
    void update();
    // Frees the first slot (in slot order) whose owner isSame(context); that event is
    // neither fired nor deleted. One slot per call.
    void cancelFirstFor(const ITimerEventContextOwner* context);

    std::uint32_t getPendingCount();

    // The application's generator, or null.
    static TimerEventGenerator* get();

private:
    struct Slot {
        std::uint32_t dueTime;
        ITimerEvent* event;
        ITimerEventContextOwner* owner;
    };

    ThreadUtil::MutexEx lock_;
    Slot slots_[kSlotCount] = {};
    std::uint32_t bitmap_[2] = {};
    std::uint32_t count_ = 0;
};

}  // namespace vireo::time
