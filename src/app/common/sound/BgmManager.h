// The one keeper of background music: a stack of the tracks started and not yet stopped (the
// top is the current music), which are paused, the volume last given to each and each one's
// handle. Tracks start at once or, through the lazy player, once loaded; only music names are
// taken, and all music plays from "general". Every operation takes the manager's lock; the
// sound service and the lazy player are called outside it except where a change needs both.
#pragma once
#include <app/common/sound/driver/SoundControllerProxy.h>
#include <app/common/sound/lazy/LazyPlayer.h>
#include <app/common/sound/thread/SoundThread.h>

#include <cstddef>
#include <cstdint>

namespace vireo::sound {

namespace driver {
class ISoundService;
}

class BgmManager {
public:
    static constexpr std::int32_t kCapacity = 8;

    static BgmManager* getInstance();
    static void setInstance(BgmManager* manager);

    BgmManager();
    ~BgmManager();
    BgmManager(const BgmManager&) = delete;
    BgmManager& operator=(const BgmManager&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // Not owned; the sound root sets both.
    void setLazyPlayer(lazy::LazyPlayer* player) { lazyPlayer_ = player; }
    void setSoundService(driver::ISoundService* service) { service_ = service; }

    SoundHandle play(const FixedName& name, float fadeIn, float startOffset, std::uint8_t createFlag);
    bool playLazy(const FixedName& name, float fade);
    void stop(const FixedName& name, float fade);
    void stopCurrent(float fade);
    void pause(const FixedName& name, float fade);
    void resume(const FixedName& name, float fade);
    void repauseAll();
    void setVolume(float volume, float fade);
    float getVolume();
    FixedName getCurrentBgm();
    SoundHandle getHandle(const FixedName& name);
    bool isLoaded(const FixedName& name);
    void setLevel(const FixedName& name, float level);
    void setAllMusicFlagOn();
    void setAllMusicFlagOff();
    void clear();
    // "BGM [name↓(volume)(filled position/total bytes) ...]", cut to size - 1 characters.
    void writeDebugText(char* buffer, std::size_t size);

    // The listener the lazy plays report to.
    lazy::IListener* lazyListener() { return &listener_; }
    std::int32_t stackCount();
    std::int32_t pausedCount();

private:
    class LazyListener final : public lazy::IListener {
    public:
        explicit LazyListener(BgmManager* owner) : owner_(owner) {}
        void onStarted(const SoundHandle& handle, const FixedName& name) override { owner_->onLazyStarted(handle, name); }
        void onFinished(const FixedName&) override {}
        void onExpired(const FixedName&) override {}
        void onCancelled(const FixedName&) override {}

    private:
        BgmManager* owner_;
    };
    struct Volume {
        FixedName name;
        float volume;
    };
    struct Handle {
        FixedName name;
        SoundHandle handle;
    };

    void push(const FixedName& name, const SoundHandle& handle);
    void onLazyStarted(const SoundHandle& handle, const FixedName& name);
    bool isCurrent(const FixedName& name);
    // Under the writer lock.
    void forget(const FixedName& name);
    void dropOldest();
    bool onStack(const FixedName& name) const;
    bool isPausedName(const FixedName& name) const;
    void levelOf(const FixedName& name, float level);

    thread::ReadWriteLock lock_;
    FixedName stack_[kCapacity];
    std::int32_t stackCount_ = 0;
    FixedName paused_[kCapacity];
    std::int32_t pausedCount_ = 0;
    Volume volumes_[kCapacity];
    std::int32_t volumeCount_ = 0;
    Handle handles_[kCapacity];
    std::int32_t handleCount_ = 0;
    LazyListener listener_{this};
    lazy::LazyPlayer* lazyPlayer_ = nullptr;
    driver::ISoundService* service_ = nullptr;
    bool allMusic_ = false;
};

SoundHandle playBgm(const FixedName& name, float fadeIn, float startOffset, std::uint8_t createFlag);
void stopBgm(const FixedName& name, float fade);
void stopCurrentBgm(float fade);

}  // namespace vireo::sound
