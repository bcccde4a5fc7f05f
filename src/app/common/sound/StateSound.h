// The state sounds of the actors' voices as far as the sound layer has them: a pool that
// hands out state sounds, each with a single listener told of every state change through a
// sound handle. No sound plays yet: the handles name a voice and its state only.
#pragma once
#include <app/common/sound/driver/SoundControllerProxy.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vireo::sound {

// The proxy of a state sound's handle: it names the state the voice is in (-1 none) and
// otherwise answers as the null proxy, since no state sound plays yet. From the global heap.
class SoundProxy final : public driver::NullSoundControllerProxy {
public:
    explicit SoundProxy(std::int32_t state = -1) : state_(state) {}
    std::int32_t state() const { return state_; }

private:
    std::int32_t state_;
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

    // A state sound or voice of a kind from the set named soundSet for the object. The sound
    // sets are not loaded yet: nothing plays (an empty set name never plays); the request is
    // counted with its kind, which the actor layer's checks read.
    void playState(const char* soundSet, const char* objectName, std::int32_t kind, bool notPlayer);
    void playVoice(const char* soundSet, const char* objectName, std::int32_t kind, bool notPlayer,
                   std::int32_t voiceValue);
    struct Requests {
        std::int32_t states = 0, lastState = -1;
        std::int32_t voices = 0, lastVoice = -1;
    };
    Requests requests() const;
    // A sound given back to the pool forgets its requests.
    void clearRequests();

private:
    mutable std::mutex lock_;
    IListener* listener_ = nullptr;
    Requests requests_;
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
