#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/SoundStorageBridge.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/thread/LoadCommand.h>

namespace vireo::loader {

bool SoundResourceStorageBridge::loadBank(const FixedName& group, const FixedName& file, bool flag,
                                          void* resourceLoader) {
    return sound::thread::loadResource(group, file, storage_, static_cast<sound::IResourceLoader*>(resourceLoader),
                                       flag);
}

void SoundResourceStorageBridge::releaseBank(const FixedName& group, const FixedName& file) {
    storage_->releaseResource(group, file);
}

void SoundResourceStorageBridge::releaseGroup(const FixedName& group) { storage_->releaseGroup(group); }

std::uint32_t SoundLoadQueueBridge::requestSoundBank(const FixedName& group, const FixedName& name, std::int32_t value,
                                                     bool streamFlag, bool flush) {
    return loader_->requestSoundBank(group, name, std::uint32_t(value), streamFlag ? 1u : 0u, flush ? 1u : 0u);
}

std::uint32_t SoundLoadQueueBridge::requestSoundBankPair(const FixedName& group, const FixedName& first,
                                                         const FixedName& second) {
    return loader_->requestSoundBankPair(group, first, second);
}

bool SoundLoadQueueBridge::cancel(std::uint32_t taskId) { return loader_->cancel(taskId); }

bool SoundLoadQueueBridge::isValidId(std::uint32_t taskId) { return main::ScriptTaskIdServer::isValidId(taskId); }

}  // namespace vireo::loader
