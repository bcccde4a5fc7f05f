// A singleton whose instance is made under a static lock M (create, lock and unlock over a
// record, such as vireo::ThreadUtil::MutexEx) with a second check inside, so two threads
// asking at once make one instance. getInstance is null while none exists. A class that is
// made elsewhere (by a factory) publishes itself with publishInstance and is cleared by the
// base destructor.
#pragma once
#include <util/lib_gf/GfStaticLock.h>
#include <atomic>

namespace Gf {

template <class T, class M>
class GfThreadSafeSingleton {
public:
    static T* getInstance() { return instance().load(std::memory_order_acquire); }
    // The instance, made with new T when none exists yet.
    static T* ensureInstance() {
        if (T* existing = getInstance()) return existing;
        Guard guard;
        if (T* existing = getInstance()) return existing;
        T* made = new T;
        publishInstance(made);
        return made;
    }
    static void destroyInstance() {
        Guard guard;
        T* existing = getInstance();
        delete existing;
    }

protected:
    GfThreadSafeSingleton() = default;
    // The instance is recognised by its base address: by now the T part of this object has
    // gone, so this must not be turned back into a T.
    ~GfThreadSafeSingleton() {
        GfThreadSafeSingleton* self = this;
        if (base().compare_exchange_strong(self, nullptr)) instance().store(nullptr, std::memory_order_release);
    }
    static void publishInstance(T* self) {
        base().store(self);
        instance().store(self, std::memory_order_release);
    }

private:
    static std::atomic<T*>& instance() {
        static std::atomic<T*> slot{nullptr};
        return slot;
    }
    static std::atomic<GfThreadSafeSingleton*>& base() {
        static std::atomic<GfThreadSafeSingleton*> slot{nullptr};
        return slot;
    }
    using Guard = typename GfStaticLock<GfThreadSafeSingleton, M>::Guard;
};

}  // namespace Gf
