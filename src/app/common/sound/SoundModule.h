// The sound root: the one object that owns every long-lived service of the game sound layer
// (loader, storage, banks, sound service, registrant, lazy player, listener, layout sounds,
// cut sounds, script sessions, captions, the snapshot section). Made on first use under the
// root lock, shut down and destroyed in reverse by setInstance (null at application end).
// What it needs of the layers above (the asynchronous loader's sound commands, the loader's
// sound frame, the placed-sound world, the application's mode flags) comes through the host
// the application installs; a hook not installed answers absent with one log line.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::os {
class CriticalSection;
}

namespace vireo {
class AppGameFrame;
}

namespace vireo::sound {

class IDataStream;
class IResourceLoader;
class ISoundLoadQueue;
class AsyncRegistrant;
class Listener;
class ResourceLoader;
class ResourceStorage;
class SnapshotProcessor;
class SoundInterface;
class StateSound;
namespace driver {
class IBankService;
class ISoundService;
}  // namespace driver
namespace lazy {
class LazyPlayer;
}
namespace layout {
class IPlacedSoundWorld;
class LayoutController;
}  // namespace layout
namespace cut {
class CutResourceManager;
}
namespace java {
class SessionRecord;
}
namespace caption {
class CaptionStorage;
}

// Application mode flags the root reads.
constexpr std::uint32_t kModeSingleStream = 0x40;
constexpr std::uint32_t kModeSilentMissing = 0x200;

struct SoundRootHost {
    // The application's mode flags; absent: 0.
    std::uint32_t (*modeFlags)() = nullptr;
    // The asynchronous loader's sound commands (not owned; outlives the root).
    ISoundLoadQueue* loadQueue = nullptr;
    // The map's placed sounds; absent: the layout controller loads and plays nothing.
    layout::IPlacedSoundWorld* placedWorld = nullptr;
    // The loader's sound frame over the storage and the resource loader (the root runs its
    // onInitialize, onTerminate and deletes it); absent or null: no loader frame.
    AppGameFrame* (*createLoaderFrame)(ResourceStorage* storage, IResourceLoader* loader) = nullptr;
};
// Takes effect for the next root made.
void setSoundRootHost(const SoundRootHost& host);

class SoundModule {
public:
    static constexpr std::int64_t kCutReleaseTicks = 600000;
    static constexpr float kResetFade = 0.25f;

    // The root, made and initialised on the first call (any thread; once set, read unlocked).
    static SoundModule* getInstance();
    // The root if one exists, never making one.
    static SoundModule* peekInstance();
    // Under the root lock: shuts the current root down and destroys it, then initialises next
    // (when not null) and installs it.
    static void setInstance(SoundModule* next);

    // Builds the twelve services in order (the host as installed now).
    SoundModule();
    // Deletes the services in reverse, then the memory bank.
    ~SoundModule();
    SoundModule(const SoundModule&) = delete;
    SoundModule& operator=(const SoundModule&) = delete;

    static layout::LayoutController* getLayoutController();
    static cut::CutResourceManager* getCutResourceManager();
    static java::SessionRecord* getSessionRecord();
    static caption::CaptionStorage* getCaptionStorage();
    static ResourceStorage* getResourceStorage();
    static driver::ISoundService* getSoundService();
    // Stops the program without a listener.
    static Listener* getListener();
    static SnapshotProcessor* getSnapshotProcessor();
    static lazy::LazyPlayer* getLazyPlayer();
    static ResourceLoader* getResourceLoader();
    static driver::IBankService* getBankService();
    // A new state sound with the root's services, from the sound object pool (the caller
    // deletes it).
    static StateSound* createStateSound();

    // Tries the root lock; with it and a root, the registrant progresses and released groups
    // are collected. Never waits.
    static void updateAsync();
    static void resetSounds();
    static void resetSoundsKeepingGeneral();
    // The layout controller's mask as one 32-bit word; the stream's answer.
    static bool writeSnapshot(IDataStream& stream);

    // A state sound from the pool (made when the free list is empty); never null. It has the
    // root's services when a root exists.
    static StateSound* takeStateSound();
    // Back on the free list; null does nothing.
    static void returnStateSound(StateSound* sound);
    static std::int32_t freeStateSounds();

private:
    void initialize();
    void shutdown();
    // Both resets; the general group is released too unless keepGeneral (its kept sounds play on).
    static void reset_(bool keepGeneral);

    ResourceLoader* resourceLoader_ = nullptr;
    driver::IBankService* bankService_ = nullptr;
    ResourceStorage* resourceStorage_ = nullptr;
    driver::ISoundService* soundService_ = nullptr;
    AsyncRegistrant* asyncRegistrant_ = nullptr;
    lazy::LazyPlayer* lazyPlayer_ = nullptr;
    Listener* listener_ = nullptr;
    layout::LayoutController* layoutController_ = nullptr;
    cut::CutResourceManager* cutResourceManager_ = nullptr;
    java::SessionRecord* sessionRecord_ = nullptr;
    caption::CaptionStorage* captionStorage_ = nullptr;
    SnapshotProcessor* snapshotProcessor_ = nullptr;
    ISoundLoadQueue* loadQueue_ = nullptr;
};

// Bit 9 of the application mode flags.
bool isMissingSoundSilent();
// The single-stream bit (0x40) of the application mode flags.
bool isSingleStreamMode();
// Stores count and sets the driver's walla level to count / 15, clamped to 0..1.
void setWallaCount(const std::int32_t& count);
std::int32_t getWallaCount();

// The loader's sound frame while a root has one, else null.
AppGameFrame* getSoundLoaderFrame();

namespace testing {
// The root lock itself, for tests that hold it from another thread.
plat::os::CriticalSection& soundRootLock();
}  // namespace testing

}  // namespace vireo::sound
