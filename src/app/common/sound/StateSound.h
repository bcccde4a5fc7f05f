// The state sounds of the actors' voices as far as the sound layer has them: a pool that
// hands out state sounds, each with a single listener told of every state change through a
// sound handle. No sound plays yet: the handles name a voice and its state only.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

namespace vireo::sound {

// The shared part of the handles of one playing sound: its reference count and the state
// index the sound is in (-1 none).
class SoundProxy {
public:
    explicit SoundProxy(std::int32_t state = -1) : state_(state) {}
    void addRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the proxy at zero.
    void release() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    std::int32_t refCount() const { return refs_.load(); }
    std::int32_t state() const { return state_; }

private:
    ~SoundProxy() = default;
    std::atomic<std::int32_t> refs_{0};
    std::int32_t state_;
};

// A reference to a sound's proxy, a started flag and the 16-byte name of the resource.
class SoundHandle {
public:
    static constexpr std::size_t kNameSize = 16;
    SoundHandle() = default;
    // Takes a reference on the proxy (null: an empty handle).
    SoundHandle(SoundProxy* proxy, bool started, const char* name);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    bool isValid() const { return proxy_ != nullptr; }
    bool isStarted() const { return started_; }
    // -1 when not started or without a proxy.
    std::int32_t stateIndex() const { return started_ && proxy_ ? proxy_->state() : -1; }
    const char* name() const { return name_; }
    SoundProxy* proxy() const { return proxy_; }
    void reset();

private:
    SoundProxy* proxy_ = nullptr;
    bool started_ = false;
    char name_[kNameSize] = {};
};

class StateSound {
public:
    class IListener {
    public:
        virtual ~IListener() {}
        virtual void onStateChanged(const SoundHandle& handle) = 0;
    };

    // A state sound has one listener; setting replaces it, removing clears it when it is that
    // listener.
    void setListener(IListener* listener);
    void removeListener(IListener* listener);
    IListener* listener() const;
    // Tells the listener (if any) of a state change.
    void reportState(const SoundHandle& handle);

private:
    mutable std::mutex lock_;
    IListener* listener_ = nullptr;
};

class SoundModule {
public:
    // A state sound from the pool (made when the free list is empty); never null.
    static StateSound* takeStateSound();
    // Back on the free list; null does nothing.
    static void returnStateSound(StateSound* sound);
    static std::int32_t freeStateSounds();
};

}  // namespace vireo::sound
