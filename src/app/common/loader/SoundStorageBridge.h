// The loader's doors into the game sound layer, which sits below it: bank commands load into
// and release from the sound resource storage through the sound load command, and the sound
// layer's asynchronous registrant queues its requests with an asynchronous loader. The sound
// root hands these to the sound loader and the registrant.
#pragma once
#include <app/common/loader/SoundLoader.h>
#include <app/common/sound/AsyncRegistrant.h>

namespace vireo::sound {
class ResourceStorage;
}

namespace vireo::loader {

class AsyncLoader;

class SoundResourceStorageBridge final : public ISoundResourceStorage {
public:
    // storage is not owned.
    explicit SoundResourceStorageBridge(sound::ResourceStorage* storage) : storage_(storage) {}
    // resourceLoader is the sound layer's IResourceLoader; a loader thread only.
    bool loadBank(const FixedName& group, const FixedName& file, bool flag, void* resourceLoader) override;
    void releaseBank(const FixedName& group, const FixedName& file) override;
    void releaseGroup(const FixedName& group) override;

private:
    sound::ResourceStorage* storage_;
};

class SoundLoadQueueBridge final : public sound::ISoundLoadQueue {
public:
    // loader is not owned.
    explicit SoundLoadQueueBridge(AsyncLoader* loader) : loader_(loader) {}
    std::uint32_t requestSoundBank(const FixedName& group, const FixedName& name, std::int32_t value, bool streamFlag,
                                   bool flush) override;
    std::uint32_t requestSoundBankPair(const FixedName& group, const FixedName& first,
                                       const FixedName& second) override;
    bool cancel(std::uint32_t taskId) override;
    bool isValidId(std::uint32_t taskId) override;

private:
    AsyncLoader* loader_;
};

}  // namespace vireo::loader
