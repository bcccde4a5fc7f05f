#include <plat/os/Sync.h>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include <plat/os/Process.h>
#include <plat/os/Thread.h>

namespace plat::os {
namespace {

// Waits on cv until ready() holds or ms pass; kInfinite waits for ever.
template <class Pred>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint32_t ms, Pred ready) {
    if (ms == kInfinite) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

}  // namespace

struct Event::Impl {
    std::mutex m;
    std::condition_variable cv;
    bool manual;
    bool set;
};

Event::Event(bool manualReset, bool initiallySet) : impl_(new Impl{{}, {}, manualReset, initiallySet}) {}
Event::~Event() { delete impl_; }

void Event::Set() {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->set = true;
    if (impl_->manual)
        impl_->cv.notify_all();
    else
        impl_->cv.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->set = false;
}

WaitResult Event::Wait(std::uint32_t ms) {
    std::unique_lock<std::mutex> l(impl_->m);
    if (!waitFor(impl_->cv, l, ms, [this] { return impl_->set; })) return WaitResult::Timeout;
    if (!impl_->manual) impl_->set = false;
    return WaitResult::Signaled;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->set;
}

struct Semaphore::Impl {
    std::mutex m;
    std::condition_variable cv;
    std::int32_t count;
    std::int32_t maximum;
};

Semaphore::Semaphore(std::int32_t initial, std::int32_t maximum)
    : impl_(new Impl{{}, {}, initial, maximum}) {}
Semaphore::~Semaphore() { delete impl_; }

bool Semaphore::Release(std::int32_t count, std::int32_t* previous) {
    std::lock_guard<std::mutex> g(impl_->m);
    if (previous) *previous = impl_->count;
    if (count <= 0 || count > impl_->maximum - impl_->count) return false;
    impl_->count += count;
    if (count == 1)
        impl_->cv.notify_one();
    else
        impl_->cv.notify_all();
    return true;
}

WaitResult Semaphore::Wait(std::uint32_t ms) {
    std::unique_lock<std::mutex> l(impl_->m);
    if (!waitFor(impl_->cv, l, ms, [this] { return impl_->count > 0; })) return WaitResult::Timeout;
    --impl_->count;
    return WaitResult::Signaled;
}

std::int32_t Semaphore::Count() const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->count;
}

struct Mutex::Impl {
    std::mutex m;
    std::condition_variable cv;
    ThreadId owner = 0;
    std::uint32_t depth = 0;
};

Mutex::Mutex() : impl_(new Impl) {}
Mutex::~Mutex() { delete impl_; }

WaitResult Mutex::Lock(std::uint32_t ms) {
    ThreadId me = currentThreadId();
    std::unique_lock<std::mutex> l(impl_->m);
    if (impl_->owner == me) {
        ++impl_->depth;
        return WaitResult::Signaled;
    }
    if (!waitFor(impl_->cv, l, ms, [this] { return impl_->depth == 0; })) return WaitResult::Timeout;
    impl_->owner = me;
    impl_->depth = 1;
    return WaitResult::Signaled;
}

bool Mutex::Unlock() {
    std::lock_guard<std::mutex> g(impl_->m);
    if (impl_->depth == 0 || impl_->owner != currentThreadId()) return false;
    if (--impl_->depth == 0) {
        impl_->owner = 0;
        impl_->cv.notify_one();
    }
    return true;
}

static_assert(sizeof(pthread_mutex_t) <= 48, "CriticalSection storage too small");

CriticalSection::CriticalSection() {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(storage_), &a);
    pthread_mutexattr_destroy(&a);
}
CriticalSection::~CriticalSection() { pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage_)); }
void CriticalSection::Enter() { pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_)); }
bool CriticalSection::TryEnter() { return pthread_mutex_trylock(reinterpret_cast<pthread_mutex_t*>(storage_)) == 0; }
void CriticalSection::Leave() { pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_)); }

}  // namespace plat::os
