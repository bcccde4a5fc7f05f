/*
 * Creates, uses and deletes the system objects behind the lock wrappers, with a null pointer
 * meaning "not created". Entering or leaving a missing section does nothing, so a lock taken
 * before create excludes nobody. The pointers themselves are unguarded, so create and destroy must
 * not run beside other uses of the same wrapper.
 */
#include <Kiva/Engine/Common/LockWrappers.h>

#include <Kiva/Engine/Common/Thread.h>

#include <atomic>
#include <new>

namespace Varn::Kiva::Engine::Common {
namespace {

std::atomic<testing::LockTrace> gTrace{nullptr};

void trace(const char* what, const void* wrapper) {
    // Loads the pointer once, so a trace removed between the test and the call cannot lead to a
    // null call.
    if (testing::LockTrace t = gTrace.load(std::memory_order_acquire)) t(what, wrapper);
}

}  // namespace

bool CriticalSection::create() {
    if (section_) return false;
    section_ = new (std::nothrow) plat::os::CriticalSection();
    return section_ != nullptr;
}

void CriticalSection::destroy(CriticalSection& section) {
    if (!section.section_) return;
    delete section.section_;
    section.section_ = nullptr;
    trace("delete section", &section);
}

void CriticalSection::enter() {
    if (section_) section_->Enter();
}

void CriticalSection::leave() {
    if (section_) section_->Leave();
}

void CriticalSectionLock::unlock() {
    if (!section_) return;
    section_->leave();
    section_ = nullptr;
}

bool EventHandle::create(bool initiallySet) {
    if (event_) return false;
    event_ = new (std::nothrow) plat::os::Event(true, initiallySet);
    return event_ != nullptr;
}

void EventHandle::close() {
    if (!event_) return;
    delete event_;
    event_ = nullptr;
    trace("close event", this);
}

void destroyEventLock(EventLock& lock) {
    lock.handle.close();
    CriticalSection::destroy(lock.section);
}

// The members' own destructors later find null pointers and trace nothing more.
void destroyEventTwoLocks(EventTwoLocks& locks) {
    locks.event.close();
    CriticalSection::destroy(locks.b);
    CriticalSection::destroy(locks.a);
}

void joinThread(Thread& thread) {
    thread.Join();
}

void testing::setLockTrace(LockTrace trace) {
    gTrace.store(trace, std::memory_order_release);
}

}  // namespace Varn::Kiva::Engine::Common
