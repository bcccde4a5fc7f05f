#include <app/common/loader/SoundLoader.h>

#include <app/common/loader/AsyncLoader.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

namespace {

const FixedName kResident = FixedName::fromText("resident");
const FixedName kMbvA00 = FixedName::fromText("Mbv_A00_");
const FixedName kMbvCompanions[] = {FixedName::fromText("Mbv_A10_"), FixedName::fromText("Mbv_A20_"),
                                    FixedName::fromText("Mbv_A30_")};

void stopOnMainThread(const char* what) {
    if (ThreadUtil::isMainThread()) plat::os::fatal("SoundLoader::%s on the main thread (loader threads only)", what);
}

}  // namespace

void SoundLoader::onInitialize() {
    loadBank(kResident, FixedName::fromText("system_"), false);
    loadBank(kResident, FixedName::fromText("menu_"), false);
}

void SoundLoader::onTerminate() {
    if (storage_) storage_->releaseGroup(kResident);
}

void SoundLoader::releaseGroup(const FixedName& group) {
    if (storage_) storage_->releaseGroup(group);
}

bool SoundLoader::loadBank(const FixedName& group, const FixedName& file, bool flag) {
    stopOnMainThread("loadBank");
    if (group.isEmpty() && file.isEmpty()) return true;
    if (!storage_) {
        debugPrintf("[SoundLoader] no sound storage: %s not loaded into %s\n", file.c_str(), group.c_str());
        return false;
    }
    return storage_->loadBank(group, file, flag, resourceLoader_);
}

void SoundLoader::releaseBank(const FixedName& group, const FixedName& file) {
    if (storage_) storage_->releaseBank(group, file);
}

void SoundLoader::loadBankList(const FixedName& group, const FixedName* files, std::int32_t count) {
    stopOnMainThread("loadBankList");
    bool companionsLoaded = false;
    for (std::int32_t i = 0; i < count; ++i) {
        loadBank(group, files[i], false);
        if (!companionsLoaded && files[i] == kMbvA00) {
            companionsLoaded = true;
            for (const FixedName& companion : kMbvCompanions) loadBank(group, companion, false);
        }
    }
}

void SoundLoader::rebuildSoundMemory() {
    if (!host_) {
        debugPrintf("[SoundLoader] no sound rebuild host in this build: sound memory not rebuilt\n");
        return;
    }
    AsyncLoader* soundSystem = manager_ ? manager_->loader(kSoundSystemLoader) : nullptr;
    host_->suspendSoundUsers();
    if (soundSystem) soundSystem->waitIdle(0);
    host_->releaseAllCharacterResources();
    host_->reserveSoundMemory(kRebuildReserveBytes);
    host_->resumeSoundUsers();
    if (soundSystem) soundSystem->waitIdle(0);
    host_->requestCharacterResourcesAgain(kKeepSpecFlag);
}

void SoundLoader::runBankCommand(const AsyncLoadCommand& command) {
    if (command.word(56) != 0) rebuildSoundMemory();
    const FixedName group = command.name(kCommandOffsetName);
    const FixedName file = command.name(kCommandOffsetName2);
    if (file.isEmpty()) return;
    if (command.word(48) == 0) {
        releaseBank(group, file);
    } else {
        loadBank(group, file, command.word(52) == 1);
    }
}

void SoundLoader::runBankPairCommand(const AsyncLoadCommand& command) {
    FixedName files[2];
    std::int32_t count = 0;
    for (std::uint32_t offset : {kCommandOffsetName2, kCommandOffsetName3}) {
        const FixedName file = command.name(offset);
        if (!file.isEmpty()) files[count++] = file;
    }
    if (count > 0) loadBankList(command.name(kCommandOffsetName), files, count);
}

}  // namespace vireo::loader
