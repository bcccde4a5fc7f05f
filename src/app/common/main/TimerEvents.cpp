/*
 * Keeps delayed events in a table of slots and fires them from a per-frame update, and supplies
 * script events from a separate fixed pool. addEvent fills a free slot under the generator's lock;
 * update collects what is due under that lock, then runs the handlers after releasing it. A script
 * event draws on both halves: its storage comes from the pool and its task id from the published
 * generator. initTimerScriptEventPool must run before the first script event is allocated.
 */
#include <app/common/main/ScriptStaticCall.h>
#include <app/common/main/TimerEventGenerator.h>
#include <app/common/main/TimerScriptEvent.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/FreeBits.h>

#include <atomic>
#include <new>

namespace vireo::time {
namespace {

using ThreadUtil::MutexEx;

constexpr std::uint32_t kReportRoleSystem = 8;

std::atomic<TimerEventGenerator*> gGenerator{nullptr};

// The pool of script events: storage, a one-word bitmap, a count, its lock.
alignas(TimerScriptEvent) unsigned char gPool[kTimerScriptEventPoolSize][sizeof(TimerScriptEvent)];
// Bit i set means gPool[i] is in use. The one word covers 32 objects, so a larger pool would need
// more words here and in the search.
std::uint32_t gPoolBitmap[1] = {0};
std::uint32_t gPoolCount = 0;
MutexEx gPoolLock;
bool gPoolReady = false;

void requirePool() {
    if (!gPoolReady) plat::os::fatal("timer script event pool used before initTimerScriptEventPool");
}

}  // namespace

TimerEventGenerator::TimerEventGenerator() {
    MutexEx::prepare(&lock_);
    MutexEx::create(&lock_);
    gGenerator.store(this);
}

TimerEventGenerator::~TimerEventGenerator() {
    TimerEventGenerator* self = this;
    // Withdraws the pointer only if it still names this object. A failed exchange overwrites its
    // first argument, hence the local copy of this.
    gGenerator.compare_exchange_strong(self, nullptr);
    MutexEx::destroy(&lock_);
}

TimerEventGenerator* TimerEventGenerator::get() { return gGenerator.load(); }

void TimerEventGenerator::onIdReleased(std::uint32_t) {}

std::uint32_t TimerEventGenerator::now() { return plat::os::milliseconds(); }

bool TimerEventGenerator::addEvent(std::int32_t delayMs, ITimerEvent* event, ITimerEventContextOwner* owner) {
    std::uint32_t due = now() + std::uint32_t(delayMs);
    MutexEx::lock(&lock_);
    std::uint32_t slot;
    bool found = findFreeBit64(bitmap_, &slot);
    if (found) {
        ++count_;
        // Slot 37, for example, is bit 5 of word 1. A freed slot keeps its old pointers, so
        // readers test this bit before touching them.
        bitmap_[slot / 32] |= 1u << (slot % 32);
        slots_[slot] = Slot{due, event, owner};
    }
    MutexEx::unlock(&lock_);
    return found;
}

void TimerEventGenerator::update() {
    struct Firing {
        ITimerEvent* event;
        ITimerEventContextOwner* owner;
    };
    Firing firing[kSlotCount];
    std::uint32_t firingCount = 0;

    // One clock reading judges all slots. With a due time of 0x10, t = 0xFFFFFFF8 gives a
    // difference of -24 and the event waits; t = 0x12 gives 2 and it is due.
    const std::uint32_t t = now();
    MutexEx::lock(&lock_);
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (!(bitmap_[slot / 32] & (1u << (slot % 32)))) continue;
        // The difference, not the raw values, decides: the clock wraps every 49.7 days.
        if (std::int32_t(t - slots_[slot].dueTime) < 0) continue;
        if (slots_[slot].owner && !slots_[slot].owner->canFire()) continue;
        firing[firingCount++] = Firing{slots_[slot].event, slots_[slot].owner};
        // Freed before any handler runs, so onTimer can schedule into this slot even when the
        // table was full. Such an event waits for a later update, since this batch is already
        // collected.
        bitmap_[slot / 32] &= ~(1u << (slot % 32));
        --count_;
    }
    MutexEx::unlock(&lock_);

    for (std::uint32_t i = 0; i < firingCount; ++i) {
        firing[i].event->onTimer(firing[i].owner);
        // The event is used again after onTimer, so a handler must not delete its own event.
        if (firing[i].event->isOneShot()) delete firing[i].event;
    }
}

void TimerEventGenerator::cancelFirstFor(const ITimerEventContextOwner* context) {
    MutexEx::lock(&lock_);
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (!(bitmap_[slot / 32] & (1u << (slot % 32)))) continue;
        // Events without an owner are passed over, so a null context does not cancel them.
        if (slots_[slot].owner && slots_[slot].owner->isSame(context)) {
            bitmap_[slot / 32] &= ~(1u << (slot % 32));
            --count_;
            break;
        }
    }
    MutexEx::unlock(&lock_);
}

std::uint32_t TimerEventGenerator::getPendingCount() {
    MutexEx::lock(&lock_);
    std::uint32_t count = count_;
    MutexEx::unlock(&lock_);
    return count;
}

void initTimerScriptEventPool() {
    if (gPoolReady) return;
    MutexEx::prepare(&gPoolLock);
    MutexEx::create(&gPoolLock);
    gPoolReady = true;
}

TimerScriptEvent::TimerScriptEvent() = default;

TimerScriptEvent::TimerScriptEvent(const FixedName& scriptId) : scriptId_(scriptId) {
    if (TimerEventGenerator* generator = TimerEventGenerator::get()) {
        taskId_ = generator->issueId();
    } else {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRoleSystem,
                         "[TimerScriptEvent] no timer event generator: \"%s\" gets no task id", scriptId.c_str());
    }
}

TimerScriptEvent::~TimerScriptEvent() { main::ScriptTaskIdServer::releaseId(taskId_); }

void TimerScriptEvent::onTimer(ITimerEventContextOwner*) {
    static const FixedName kEventName = FixedName::fromText("timer_event");
    main::callScriptStatic(&kEventName, &scriptId_, nullptr);
}

// The class's operator new is noexcept, so a null result here makes the new expression skip the
// constructor and yield null.
void* TimerScriptEvent::operatorNew(std::size_t size) {
    if (size != sizeof(TimerScriptEvent)) {
        plat::os::fatal("TimerScriptEvent::operatorNew: size %zu, expected %zu", size, sizeof(TimerScriptEvent));
    }
    requirePool();
    MutexEx::lock(&gPoolLock);
    void* object = nullptr;
    std::uint32_t index;
    if (findFreeBit32(gPoolBitmap, &index)) {
        gPoolBitmap[0] |= 1u << index;
        ++gPoolCount;
        object = gPool[index];
    }
    MutexEx::unlock(&gPoolLock);
    return object;
}

void TimerScriptEvent::operatorDelete(void* object) {
    auto* p = static_cast<unsigned char*>(object);
    auto* first = &gPool[0][0];
    if (p < first || p >= first + sizeof gPool || (p - first) % sizeof(TimerScriptEvent) != 0) return;
    requirePool();
    std::uint32_t index = std::uint32_t((p - first) / sizeof(TimerScriptEvent));
    MutexEx::lock(&gPoolLock);
    if (gPoolBitmap[0] & (1u << index)) {
        gPoolBitmap[0] &= ~(1u << index);
        --gPoolCount;
    }
    MutexEx::unlock(&gPoolLock);
}

std::uint32_t TimerScriptEvent::getPoolCount() {
    requirePool();
    MutexEx::lock(&gPoolLock);
    std::uint32_t count = gPoolCount;
    MutexEx::unlock(&gPoolLock);
    return count;
}

}  // namespace vireo::time
