// The two sides of streaming a sound package into sound memory, as the sound layer sees them:
// the listener told about each entry cut out of the streamed block, and the sound memory
// bank that makes room and records new blocks. The loaders, above the sound layer, run the
// read and call both; the sound layer implements them, so they are declared at its level.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}  // namespace Varn::Kiva::Engine::Memory::Alternative

namespace vireo::loader {

using StreamHandle = Varn::Kiva::Engine::Memory::Alternative::IHandle;

constexpr std::uint64_t kNoneFileId = 0x000000ffffffffffull;  // low word 0xffffffff, high word 255

// Told about the entries of a sound package as they are cut out of its block.
class ILoadVideoMemoryListener {
public:
    virtual void onEntryLoaded(const FixedName& name, StreamHandle* subBlock) = 0;
    virtual void onNoFile() {}
    virtual void onNoMemory() {}
    virtual void onNoHandle() {}
    virtual void onEntryFailed(const FixedName& name) {}
    virtual ~ILoadVideoMemoryListener() = default;
};

// The sound memory bank: makes room and records new blocks. Installed by the sound module
// (null: nothing to make room in).
class ISoundMemoryBank {
public:
    virtual void makeRoom(std::uint32_t bytes) = 0;
    virtual void recordHandle(StreamHandle* handle) = 0;
    virtual ~ISoundMemoryBank() = default;
};

}  // namespace vireo::loader
