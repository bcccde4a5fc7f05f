// What the sound files' loading reaches of the layers above the sound layer, installed by the
// application: the memory state checker, the asynchronous loader manager's file lock and the
// loader system's streamed read. The sound layer sits below the loaders and the game's main
// code, so it takes them through these hooks. A hook not installed answers none: nothing is
// reported or registered, reads run unlocked, and the streamed read answers null with one
// log line.
// The whole-file reads go through the file controller unless a reader is installed (tools and
// tests read from elsewhere).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace vireo::io {
class IFileMemoryAllocator;
}

namespace vireo::loader {
class ILoadVideoMemoryListener;
}

namespace vireo::sound {

struct SoundLoaderHost {
    // A signed byte change of one memory category.
    void (*addMainMemory)(std::int32_t category, std::int32_t bytes) = nullptr;
    // Around every whole-file read, so that one sound file is read at a time.
    void (*lockFileRead)() = nullptr;
    void (*unlockFileRead)() = nullptr;
    // The loader system's streamed read of a sound package (existing: walk that block only).
    Varn::Kiva::Engine::Memory::Alternative::IHandle* (*streamedRead)(
        std::uint64_t fileId, loader::ILoadVideoMemoryListener* listener,
        Varn::Kiva::Engine::Memory::Alternative::IHandle* existing) = nullptr;
    // The lip-sync registry's voice data (a sound file holding an "SRD" block).
    void (*registerVoiceData)(const FixedName& name, Varn::Kiva::Engine::Memory::Alternative::IHandle* block) = nullptr;
    void (*unregisterVoiceData)(const FixedName& name) = nullptr;
    // Whole-file reads; null: the file controller's.
    std::int64_t (*fileSize)(std::uint64_t fileId) = nullptr;
    void* (*readFile)(std::uint64_t fileId, std::int32_t* outSize, io::IFileMemoryAllocator* allocator) = nullptr;
    // The scene's flag word (bit 5 makes big stream buffers refill at every request).
    std::uint32_t (*sceneFlagWord)() = nullptr;
};

// Replaces every hook at once (a default-made host removes them all).
void setSoundLoaderHost(const SoundLoaderHost& host);
const SoundLoaderHost& soundLoaderHost();

// The hooks as installed, each answering none when absent.
void soundAddMainMemory(std::int32_t category, std::int32_t bytes);
void soundRegisterVoiceData(const FixedName& name, Varn::Kiva::Engine::Memory::Alternative::IHandle* block);
void soundUnregisterVoiceData(const FixedName& name);
std::int64_t soundFileSize(std::uint64_t fileId);
void* soundReadFile(std::uint64_t fileId, std::int32_t* outSize, io::IFileMemoryAllocator* allocator);
std::uint32_t soundSceneFlagWord();

// Holds the file-read lock for its scope.
class SoundFileReadLock {
public:
    SoundFileReadLock();
    ~SoundFileReadLock();
    SoundFileReadLock(const SoundFileReadLock&) = delete;
    SoundFileReadLock& operator=(const SoundFileReadLock&) = delete;
};

}  // namespace vireo::sound
