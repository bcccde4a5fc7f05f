// The one place the game starts, stops and re-levels loaded sounds: a (group, name) pair is
// looked up in the resource storage for its driver bank, a driver sound is made on it and
// started, and a handle to it comes back. A sound missing from its group is reported and
// stands in as "system_syserr" of "resident" unless the silent-missing switch is on. Sounds
// started under a caller's key (at most 128 live) can be stopped by that key. Any game thread
// may call; only the key table has a lock of its own (the driver serialises the rest).
#pragma once
#include <app/common/sound/driver/SoundControllerProxy.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo::sound {
class ResourceStorage;
}

namespace vireo::sound::driver {

inline const FixedName kErrorGroup = FixedName::fromText("!!error!!");
inline const FixedName kMissingSound = FixedName::fromText("system_syserr");

class ISoundService {
public:
    virtual ~ISoundService() = default;
    virtual void update() = 0;
    virtual bool isLoaded(const FixedName& group, const FixedName& name) = 0;
    virtual void play2d(SoundHandle* out, const FixedName& group, const FixedName& name, float fadeIn,
                        std::uint8_t createFlag) = 0;
    virtual void play2dFrom(SoundHandle* out, const FixedName& group, const FixedName& name, float fadeIn,
                            float startOffset, std::uint8_t createFlag) = 0;
    virtual void play3d(SoundHandle* out, const FixedName& group, const FixedName& name, const float position[4],
                        float fadeIn, std::uint8_t createFlag, float startOffset, float range) = 0;
    virtual void play3dBound(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint32_t owner,
                             std::uint32_t ownerDetail, const float position[4], float fadeIn,
                             std::uint8_t createFlag) = 0;
    virtual void stop(const FixedName& group, const FixedName& name, float fadeSeconds) = 0;
    virtual void stopAll(float fadeSeconds) = 0;
    virtual bool play3dByKey(const FixedName& key, const FixedName& group, const FixedName& name,
                             const float position[4], float fadeIn, std::uint8_t createFlag) = 0;
    virtual bool stopByKey(const FixedName& key, float fadeSeconds) = 0;
    virtual bool setVolume(const FixedName& group, const FixedName& name, float volume, float fadeSeconds) = 0;
    virtual float getValue(const FixedName& group, const FixedName& name) = 0;
    virtual bool pause(const FixedName& group, const FixedName& name, float fadeSeconds) = 0;
    virtual bool resume(const FixedName& group, const FixedName& name, float fadeSeconds) = 0;
    virtual bool setLevel(const FixedName& group, const FixedName& name, float value) = 0;
    virtual bool getStreamProgress(const FixedName& group, const FixedName& name, std::uint32_t* position,
                                   std::uint32_t* total) = 0;
    virtual void stopAllExceptKept(float fadeSeconds) = 0;
    virtual void selectKeptBank(const FixedName& group, const FixedName& name) = 0;
    virtual void stopEverything(float fadeSeconds) = 0;
};

class SoundService final : public ISoundService {
public:
    static constexpr std::int32_t kKeyCapacity = 128;
    static constexpr std::int32_t kBankListCapacity = 256;

    // storage is not owned and must outlive the service.
    SoundService(ResourceStorage* storage, bool silentMissing);
    ~SoundService() override;
    SoundService(const SoundService&) = delete;
    SoundService& operator=(const SoundService&) = delete;

    void update() override;
    bool isLoaded(const FixedName& group, const FixedName& name) override;
    void play2d(SoundHandle* out, const FixedName& group, const FixedName& name, float fadeIn,
                std::uint8_t createFlag) override;
    void play2dFrom(SoundHandle* out, const FixedName& group, const FixedName& name, float fadeIn, float startOffset,
                    std::uint8_t createFlag) override;
    void play3d(SoundHandle* out, const FixedName& group, const FixedName& name, const float position[4], float fadeIn,
                std::uint8_t createFlag, float startOffset, float range) override;
    void play3dBound(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint32_t owner,
                     std::uint32_t ownerDetail, const float position[4], float fadeIn,
                     std::uint8_t createFlag) override;
    void stop(const FixedName& group, const FixedName& name, float fadeSeconds) override;
    void stopAll(float fadeSeconds) override;
    bool play3dByKey(const FixedName& key, const FixedName& group, const FixedName& name, const float position[4],
                     float fadeIn, std::uint8_t createFlag) override;
    bool stopByKey(const FixedName& key, float fadeSeconds) override;
    bool setVolume(const FixedName& group, const FixedName& name, float volume, float fadeSeconds) override;
    float getValue(const FixedName&, const FixedName&) override { return 0.0f; }
    bool pause(const FixedName& group, const FixedName& name, float fadeSeconds) override;
    bool resume(const FixedName& group, const FixedName& name, float fadeSeconds) override;
    bool setLevel(const FixedName&, const FixedName&, float) override { return true; }
    bool getStreamProgress(const FixedName& group, const FixedName& name, std::uint32_t* position,
                           std::uint32_t* total) override;
    void stopAllExceptKept(float fadeSeconds) override;
    void selectKeptBank(const FixedName& group, const FixedName& name) override;
    void stopEverything(float fadeSeconds) override;

    std::int32_t keyCount();
    std::int32_t keptBank() const { return keptBank_; }

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

private:
    struct KeyEntry {
        FixedName key;
        SoundHandle handle;
    };
    struct PlayRequest {
        FixedName group, name;
        std::uint32_t owner = 0, ownerDetail = 0;
        const float* position = nullptr;
        float fadeIn = 0.0f, startOffset = 0.0f, range = 0.0f;
        bool twoD = false;
        std::uint8_t createFlag = 1;
    };
    void play(SoundHandle* out, const PlayRequest& request);
    void removeKeyAt(std::int32_t index);

    plat::os::CriticalSection lock_;
    ResourceStorage* storage_;
    bool silentMissing_;
    KeyEntry* keys_;
    std::int32_t keyCount_ = 0;
    std::int32_t keptBank_ = -1;
};

// A driver start code as the service reads it: 0, 1, 5 and 8 are "success"; any other is
// reported with the code and the failed step (Start or FadeIn) and is "fail".
FixedName readStartOutcome(std::int32_t code, const FixedName& name, bool fadeIn);

}  // namespace vireo::sound::driver
