// The loader side of the game's sound resources: loads and releases sound bank files into
// named groups of the sound module's resource storage, keeps the resident banks ("system_"
// and "menu_" in "resident") for the whole run, and carries out loader commands 13 and 14,
// with the rebuild of sound memory that a stream bank change may ask for. The sound module
// creates the one instance, hands it its storage, resource loader and host and calls
// onInitialize. Bank loads never run on the main thread (the program stops).
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>

namespace vireo::loader {

class AsyncLoaderManager;
struct AsyncLoadCommand;

// The sound module's bank storage as the loader uses it; guarded by its own lock.
class ISoundResourceStorage {
public:
    // Loads a bank file into a group (true at once when the group already holds it).
    virtual bool loadBank(const FixedName& group, const FixedName& file, bool flag, void* resourceLoader) = 0;
    virtual void releaseBank(const FixedName& group, const FixedName& file) = 0;
    virtual void releaseGroup(const FixedName& group) = 0;
    virtual ~ISoundResourceStorage() = default;
};

// The owners of the steps of a sound-memory rebuild (scene and field sound users, the
// character loader, the sound memory bank); a missing host skips them with one line.
class ISoundRebuildHost {
public:
    // The field's bank users release their banks through loader 3.
    virtual void suspendSoundUsers() = 0;
    virtual void releaseAllCharacterResources() = 0;
    virtual void reserveSoundMemory(std::uint32_t bytes) = 0;
    // The field's bank users request their banks again through loader 3.
    virtual void resumeSoundUsers() = 0;
    // Every character resource whose spec lacks flag is requested again.
    virtual void requestCharacterResourcesAgain(std::uint32_t flag) = 0;
    virtual ~ISoundRebuildHost() = default;
};

class SoundLoader : public AppGameFrameInterface<SoundLoader> {
public:
    static constexpr std::uint32_t kRebuildReserveBytes = 33554432;
    static constexpr std::uint32_t kKeepSpecFlag = 0x10000000;
    static constexpr std::int32_t kSoundSystemLoader = 3;

    void onInitialize() override;
    void onTerminate() override;

    // Both names empty: nothing, true. Otherwise the storage's answer.
    bool loadBank(const FixedName& group, const FixedName& file, bool flag);
    void releaseBank(const FixedName& group, const FixedName& file);
    // Every bank of group goes (no storage: nothing).
    void releaseGroup(const FixedName& group);
    // In order; the first "Mbv_A00_" of the call brings "Mbv_A10_", "Mbv_A20_", "Mbv_A30_".
    void loadBankList(const FixedName& group, const FixedName* files, std::int32_t count);

    // The rebuild: waits for loader 3, so it must not run there.
    void rebuildSoundMemory();
    void runBankCommand(const AsyncLoadCommand& command);      // command 13
    void runBankPairCommand(const AsyncLoadCommand& command);  // command 14

    void setStorage(ISoundResourceStorage* storage, void* resourceLoader) {
        storage_ = storage;
        resourceLoader_ = resourceLoader;
    }
    void setRebuildHost(ISoundRebuildHost* host) { host_ = host; }
    void setManager(AsyncLoaderManager* manager) { manager_ = manager; }

private:
    ISoundResourceStorage* storage_ = nullptr;
    void* resourceLoader_ = nullptr;
    ISoundRebuildHost* host_ = nullptr;
    AsyncLoaderManager* manager_ = nullptr;
};

}  // namespace vireo::loader
