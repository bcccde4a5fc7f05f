// The work of one sound load on a loader thread: a resource already in the group only gains
// a reference; a stream becomes a stream resource; otherwise the file (its Prisma name
// translated) is read into a movable block and registered with the storage. A pack's items
// are registered in batches of at most 512 KB of child blocks, each batch's children pinned
// together only while they are registered, so the compactor keeps the rest of the pack
// movable. Never on the main thread (the program stops).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/sound/ResourceLoader.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo::sound {
class ResourceStorage;
}

namespace vireo::sound::thread {

constexpr std::int32_t kLoadItemCapacity = 256;
constexpr std::uint32_t kBatchBytes = 0x80000;

// Watches the blocks of one registration; the moves it is told of need nothing of it.
class TransferCondition final : public Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    explicit TransferCondition(std::int32_t blocks) : semaphore_(0, blocks > 0 ? blocks : 1) {}
    void OnHandleMoved(Varn::Kiva::Engine::Memory::Alternative::IHandle*, std::uint32_t, std::int32_t) override {}
    void OnHandleReleased(Varn::Kiva::Engine::Memory::Alternative::IHandle*, std::uint32_t) override {}

private:
    plat::os::Semaphore semaphore_;
};

// True once the resource is held (callers do not rely on it).
bool loadResource(const FixedName& group, const FixedName& name, ResourceStorage* storage, IResourceLoader* loader,
                  bool streamFlag);
// A loaded file as one resource; false (its child freed, the block left to the caller) when
// the storage refused it.
bool registerSingle(ResourceStorage* storage, SoundBlock* block, const FixedName& group, const FixedName& fileName);
// A loaded pack and its items, batch by batch; items the storage refuses lose their child.
// False, with every child and the block freed, when the pack itself could not be added.
bool registerPack(const FixedName& group, const FixedName& fileName, ResourceStorage* storage, SoundPackItem* items,
                  std::int32_t count, SoundBlock* block);

// How registerPack cuts items into batches: the number of items of each batch into out (at
// most capacity written); the number of batches. Items without a child are skipped.
std::int32_t planBatches(const SoundPackItem* items, std::int32_t count, std::int32_t* out, std::int32_t capacity);

}  // namespace vireo::sound::thread
