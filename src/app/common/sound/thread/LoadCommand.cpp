/*
 * Carries one sound load through to the storage. loadResource settles the cases that need no file
 * first, then has the loader read the file into one block and passes it to registerPack when the
 * loader listed items, otherwise to registerSingle. registerPack asks planBatches for one batch at
 * a time and gives it to registerBatch, which pins the children, offers them to the storage and
 * unpins them. The parent block stays locked during registration. Temporary arrays come from one
 * work heap whose free takes a size, so each free must repeat the size that was allocated.
 */
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/sound/thread/LoadCommand.h>
#include <plat/os/Process.h>
#include <util/lib_sys/SyncHeap.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <cstring>

namespace vireo::sound::thread {

using Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement;

static_assert(sizeof(SoundPackItem) == 24, "a 16-byte name and a child pointer");

namespace {

constexpr std::uint32_t kChildAlignment = 128;

// Valid for one registerBatch call: registerPack fills the same array again for the next batch,
// and the listener and locked fields are set anew there.
struct BatchRecord {
    FixedName name;
    SoundBlock* child;
    std::uint32_t listenerId;  // its slot in the batch's listener records
    std::uint8_t locked;
};
static_assert(sizeof(BatchRecord) == 32, "name, child, listener and the locked flag");

void reportNoRoom(const FixedName& name) {
    VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 音再生領域が不足しているため、リンースの登録が出来ない [%.16s]",
                       name.chars);
}

SyncHeap* workHeap() { return soundWorkHeap("vireo::sound::thread"); }

// Works in two passes, so that each child of the batch is pinned before the first one is appended.
// The count must not exceed kLoadItemCapacity, the size of the listener array; planBatches closes
// a batch at that number.
void registerBatch(const FixedName& fileName, ResourceStorage* storage, BatchRecord* batch, std::int32_t count,
                   SoundBlock* block) {
    if (count == 0) return;
    TransferCondition condition(count);
    HandleListenerElement* listeners[kLoadItemCapacity] = {};
    for (std::int32_t i = 0; i < count; ++i) {
        batch[i].listenerId = std::uint32_t(i);
        // The listener refers to the local condition, so the second pass has to remove it before
        // this function returns.
        listeners[i] = batch[i].child->AddListener(&condition, std::uint32_t(i));
        batch[i].locked = batch[i].child->Lock() != nullptr;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        BatchRecord& record = batch[i];
        bool added = false, refused = false;
        if (record.locked) added = storage->appendPackedItem(fileName, {record.name, record.child}, &refused);
        if (record.locked) record.child->Unlock();
        if (HandleListenerElement* listener = listeners[record.listenerId]) record.child->RemoveListener(listener);
        // A child that could not be locked was never offered to the storage; it is freed here as
        // well and reported as lack of room, since refused is still false.
        if (!added) {
            block->ReleaseSubHandle(record.child);
            if (refused)
                reportDamagedSoundFile(fileName, &record.name, "the sound driver refuses it");
            else
                reportNoRoom(record.name);
        }
    }
}

}  // namespace

// Fills batches greedily in item order. Children of 300, 200 and 100 KB give two batches of 2 and
// 1: after 500 KB only 12 KB are left, too little for the third. A single child above the limit is
// not split but gets a batch of its own.
std::int32_t planBatches(const SoundPackItem* items, std::int32_t count, std::int32_t* out, std::int32_t capacity) {
    std::int32_t batches = 0, inBatch = 0;
    std::uint32_t bytes = 0;
    auto close = [&] {
        if (inBatch == 0) return;
        if (batches < capacity) out[batches] = inBatch;
        ++batches;
        inBatch = 0;
        bytes = 0;
    };
    for (std::int32_t i = 0; i < count; ++i) {
        if (!items[i].child) continue;
        const std::uint32_t size = items[i].child->GetSize();
        // Compares with the room left, and the min keeps that room at 0 after an oversized child,
        // where a plain unsigned subtraction would wrap to a huge value.
        if (inBatch > 0 && (size > kBatchBytes - std::min(bytes, kBatchBytes) || inBatch == kLoadItemCapacity)) {
            // With one batch asked for, the first is all the caller wants.
            if (capacity == 1 && batches == 0) {
                close();
                return 1;
            }
            close();
        }
        ++inBatch;
        bytes += size;
    }
    close();
    return batches;
}

bool registerSingle(ResourceStorage* storage, SoundBlock* block, const FixedName& group, const FixedName& fileName) {
    // Keeps the block in place while the child is cut from it and registered; each way out below
    // unlocks it again.
    block->Lock();
    SoundBlock* child = block->CreateSubHandle(0, block->GetSize(), kChildAlignment, block->GetLabel());
    bool added = false, refused = false;
    if (child) {
        TransferCondition condition(1);
        HandleListenerElement* listener = child->AddListener(&condition, 0);
        if (child->Lock()) {
            added = storage->addSingleResource(group, fileName, block, child, &refused);
            child->Unlock();
        }
        if (listener) child->RemoveListener(listener);
        // A second load of a file already there links to the first; this copy goes.
        const auto held = storage->getResourceNode(kGeneralGroup, fileName);
        // The storage accepted the name but its node holds other sound data, so this copy is a
        // duplicate. The result is still true, and the block is already released, so the caller
        // must not touch it.
        if (added && held.Get() && held->getSoundData() != child) {
            block->ReleaseSubHandle(child);
            block->Unlock();
            releaseSoundMemory(block, FixedName{});
            return true;
        }
    }
    if (added) {
        block->Unlock();
        return true;
    }
    if (child) block->ReleaseSubHandle(child);
    if (refused)
        reportDamagedSoundFile(fileName, nullptr, "the sound driver refuses it");
    else
        reportNoRoom(fileName);
    block->Unlock();
    return false;
}

bool registerPack(const FixedName& group, const FixedName& fileName, ResourceStorage* storage, SoundPackItem* items,
                  std::int32_t count, SoundBlock* block) {
    block->Lock();
    // The pack is first added with 0 items; scratch only supplies a valid pointer. The items
    // follow through registerBatch, which appends them under the same file name.
    SoundPackItem scratch[1] = {};
    if (!storage->addPackedResource(group, fileName, block, scratch, 0)) {
        for (std::int32_t i = 0; i < count; ++i)
            if (items[i].child) block->ReleaseSubHandle(items[i].child);
        block->Unlock();
        releaseSoundMemory(block, FixedName{});
        return false;
    }
    // One record is the least allocated, so a pack without items still gets a valid array and
    // leaves the loop at once.
    auto* batch = static_cast<BatchRecord*>(workHeap()->allocate(sizeof(BatchRecord) * std::uint32_t(count ? count : 1)));
    if (!batch) plat::os::fatal("vireo::sound::thread: no work heap room for a batch of %d", count);
    std::int32_t next = 0;
    for (;;) {
        std::int32_t size = 0;
        if (planBatches(items + next, count - next, &size, 1) == 0) break;
        std::int32_t inBatch = 0;
        // The planned size counts only items with a child, so next may advance further than
        // inBatch. Childless items at the end need no step of their own: planBatches then returns
        // 0.
        for (; inBatch < size; ++next)
            if (items[next].child) batch[inBatch++] = {items[next].name, items[next].child, 0, 0};
        registerBatch(fileName, storage, batch, inBatch, block);
    }
    workHeap()->free(batch, sizeof(BatchRecord) * std::uint32_t(count ? count : 1));
    block->Unlock();
    return true;
}

bool loadResource(const FixedName& group, const FixedName& name, ResourceStorage* storage, IResourceLoader* loader,
                  bool streamFlag) {
    if (vireo::ThreadUtil::isMainThread())
        plat::os::fatal("vireo::sound::thread::loadResource [%.16s]: called on the main thread", name.chars);
    if (group.isEmpty() && name.isEmpty()) return true;
    if (storage->acquireResource(group, name)) return true;
    if (isDictionaryFlagSet(name)) return storage->addStreamResource(group, name, streamFlag);

    const std::uint32_t listBytes = sizeof(SoundPackItem) * kLoadItemCapacity;
    auto* list = static_cast<SoundPackItem*>(workHeap()->allocate(listBytes));
    if (!list) plat::os::fatal("vireo::sound::thread: no work heap room for the item list");
    SoundPackItemList items{list, kLoadItemCapacity, 0};
    const FixedName fileName = isPrismaName(name) ? PrismaResourceTranslator::getInstance()->translate(name) : name;
    SoundBlock* block = loader->load(fileName, &items);
    const std::int32_t count = items.count;
    SoundPackItem* own = nullptr;
    // The list has room for 256 items; copying just those used lets it go back to the work heap
    // before the registration, which allocates there too.
    if (count > 0) {
        own = static_cast<SoundPackItem*>(workHeap()->allocate(sizeof(SoundPackItem) * std::uint32_t(count)));
        if (!own) plat::os::fatal("vireo::sound::thread: no work heap room for %d items", count);
        std::memcpy(static_cast<void*>(own), list, sizeof(SoundPackItem) * std::size_t(count));
    }
    workHeap()->free(list, listBytes);

    if (!block) {
        // The loader has said why (missing, damaged or no memory).
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 音ファイル [%.16s] を読み込めない", fileName.chars);
        if (own) workHeap()->free(own, sizeof(SoundPackItem) * std::uint32_t(count));
        return false;
    }
    bool held;
    if (own) {
        held = registerPack(group, fileName, storage, own, count, block);
        workHeap()->free(own, sizeof(SoundPackItem) * std::uint32_t(count));
    } else {
        held = registerSingle(storage, block, group, fileName);
        // Ownership differs on failure: registerPack has already released the block, while
        // registerSingle leaves that to this line.
        if (!held) releaseSoundMemory(block, FixedName{});
    }
    return held;
}

}  // namespace vireo::sound::thread
