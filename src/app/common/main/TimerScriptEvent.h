// The script flavour of a timer event: when it fires it calls the script entry named by its
// script id with the event name "timer_event". From creation until it has fired it holds a
// task id of the application's timer event generator, which the requesting script receives.
// Objects come from a fixed pool of 32: `new` gives null when all are taken.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/main/TimerEventGenerator.h>

namespace vireo::time {

constexpr std::uint32_t kTimerScriptEventPoolSize = 32;

// Creates the pool's lock; once, during the application's initialisation.
void initTimerScriptEventPool();

class TimerScriptEvent : public ITimerEvent {
public:
    // Both zero.
    TimerScriptEvent();
    // Takes a task id from the application's generator (0, with a report, when there is no
    // generator).
    explicit TimerScriptEvent(const FixedName& scriptId);
    // Releases the task id.
    ~TimerScriptEvent() override;

    void onTimer(ITimerEventContextOwner* owner) override;
    bool isOneShot() override { return true; }

    std::uint32_t getTaskId() const { return taskId_; }
    const FixedName& getScriptId() const { return scriptId_; }

    // Only the size of a TimerScriptEvent is accepted (anything else stops the program);
    // null when all 32 objects are taken. Deleting a pointer outside the pool does nothing.
    static void* operatorNew(std::size_t size);
    static void operatorDelete(void* object);
    static void* operator new(std::size_t size) noexcept { return operatorNew(size); }
    static void operator delete(void* object) { operatorDelete(object); }

    static std::uint32_t getPoolCount();

private:
    std::uint32_t taskId_ = 0;
    FixedName scriptId_ = {};
};

}  // namespace vireo::time
