/*
 * Loading runs in two halves. loadPack reads the image bank and the package on the calling thread,
 * then buildPack sends the record building to the main thread and posts the texture binding after
 * it. A finished pack is a container in a doubly linked list guarded by lock_, and lookups,
 * unloads and the memory report walk that list. Unloading also runs as a main-thread delegate,
 * which finds the pack by name again and takes it apart in a fixed order. Calls to neighbouring
 * systems go through the hooks in gServices, and a ring buffer with its own lock spreads node
 * builds over repeated runOneStep calls.
 */
#include <app/common/loader/EffectLoader.h>

#include <cstdio>
#include <cstring>
#include <new>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/RegionSettings.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include "LoaderLocal.h"

namespace vireo::loader {

namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

constexpr std::uint32_t kRoleEffect = 22;
// Effect and leaf are the two kinds that effects are made from: findEffectNode and effectNamesOf
// look at just these. The vleaf instance kind matters only while a pack is built, to fill a scene
// slot.
constexpr std::int32_t kKindEffect = 5;
constexpr std::int32_t kKindLeaf = 8;
constexpr std::int32_t kKindVleafInstance = 9;
constexpr std::uint64_t kLocationTitleBase = 0x8002008000ull;
// Every rename makes a new first character; after this many all of them are taken.
constexpr std::int32_t kMaxRenames = 256;

// One set of hooks shared by the loader and the node-build queue. Each hook may be null, so test
// it before the call, as the code below does.
EffectLoaderServices gServices;

bool effectsEnabled() { return gServices.effectsEnabled && gServices.effectsEnabled(); }

// Gives printf and the string functions a terminated copy, since a name may fill all 15 characters
// and leave no room for a zero. Used as a temporary in a call's arguments, the text lives until
// that call has returned.
struct NameText {
    explicit NameText(const FixedName& n) {
        std::memcpy(text, n.chars, 15);
        text[15] = 0;
    }
    char text[16];
};

// Does no bounds check: the index must be below the package's entry count. A row starts with the
// resource name and holds the four letters of its kind at byte 24.
std::uint8_t* entryRow(std::uint8_t* package, std::uint32_t index) {
    return package + ds::kXkqHeaderSize + index * ds::kXkqEntrySize;
}

// Accepts null, so callers can pass a block that was never allocated. The lock is dropped before
// the block goes back to the space it came from.
void freeBlock(MovableHandle* block) {
    if (!block) return;
    block->Unlock();
    if (Alt::ISpace* space = block->GetSpace()) space->FreeHandle(block);
}

}  // namespace

void setEffectLoaderServices(const EffectLoaderServices& services) { gServices = services; }

// --- The node-build queue ---

EffectNodeBuildQueue::EffectNodeBuildQueue() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

EffectNodeBuildQueue::~EffectNodeBuildQueue() { ThreadUtil::MutexEx::destroy(&lock_); }

// Jobs leave in the order they were pushed. A kind whose low 15 bits are 0x7fff would read back as
// kNoJob, so it can't be queued as a real job.
void EffectNodeBuildQueue::push(std::int32_t kind, ResourceNode* node, std::int32_t flag) {
    for (;;) {
        ThreadUtil::MutexEx::lock(&lock_);
        // One slot always stays unused, so that equal indices can only mean empty. With readIndex_
        // 0 and writeIndex_ 511, (511 + 1) & 511 is 0, which counts as full with 511 jobs waiting.
        if (((writeIndex_ + 1) & kMask) != readIndex_) {
            // Kind and flag share one word: kind 5 with a set flag becomes 0x80050000. runOneStep
            // unpacks it with the same shifts, so change both together.
            entries_[writeIndex_] = {std::uint32_t(kind & 0x7fff) << 16 | (flag ? 0x80000000u : 0u), node};
            writeIndex_ = std::uint16_t((writeIndex_ + 1) & kMask);
            // Counts every push and isn't lowered when a job leaves. Use waitingCount for the
            // number still in the ring.
            ++count_;
            ThreadUtil::MutexEx::unlock(&lock_);
            return;
        }
        ThreadUtil::MutexEx::unlock(&lock_);
        // The main thread's frame is what drains the queue, so waiting there would never end:
        // it works the queue off in place instead.
        if (ThreadUtil::isMainThread()) {
            // A step may only poll the running job and free no slot. The retry comes at once if
            // the count fell; otherwise the thread waits an interval first, so a slow build isn't
            // polled in a tight loop.
            const std::uint32_t before = waitingCount();
            runOneStep();
            if (waitingCount() < before) continue;
        }
        waitLoaderInterval();
    }
}

// Both tests are needed, because a job leaves the ring when it starts, well before its node is
// finished. isIdle is the form that takes the lock.
bool EffectNodeBuildQueue::isIdleNoLock() const { return readIndex_ == writeIndex_ && current_.kind == kNoJob; }

bool EffectNodeBuildQueue::isIdle() {
    ThreadUtil::MutexEx::lock(&lock_);
    const bool idle = isIdleNoLock();
    ThreadUtil::MutexEx::unlock(&lock_);
    return idle;
}

std::uint32_t EffectNodeBuildQueue::waitingCount() {
    ThreadUtil::MutexEx::lock(&lock_);
    // The mask makes the difference right after the write index has wrapped: with writeIndex_ 2
    // and readIndex_ 510, -508 & 511 gives 4 waiting jobs.
    const std::uint32_t n = (writeIndex_ - readIndex_) & kMask;
    ThreadUtil::MutexEx::unlock(&lock_);
    return n;
}

// Takes the next job if none runs, then does one step of it. The call that takes a job also starts
// its build, and later calls poll, so a job needs at least two calls. The lock is held throughout,
// including during Build(), so a push from another thread waits that long.
void EffectNodeBuildQueue::runOneStep() {
    ThreadUtil::MutexEx::lock(&lock_);
    if (current_.kind == kNoJob) {
        if (readIndex_ == writeIndex_) {
            ThreadUtil::MutexEx::unlock(&lock_);
            return;
        }
        const Entry& e = entries_[readIndex_];
        // The job is copied out before readIndex_ moves on, because a push may reuse the slot from
        // then on.
        current_ = {0, std::uint16_t((e.word >> 16) & 0x7fff), std::uint8_t(e.word >> 31), e.node};
        readIndex_ = std::uint16_t((readIndex_ + 1) & kMask);
        busy_ = 1;
    }
    ResourceNode* node = current_.node;
    if (current_.step == 0) {
        if (node) node->Build();
        current_.step = 1;
    } else if (!node || node->IsBuilt() || node->HasBuildFailed()) {
        // A failed build ends the job just as a finished one does, and so does a null node;
        // otherwise one bad node would hold up everything queued behind it. The next job starts on
        // the next call.
        current_ = {0, kNoJob, 0, nullptr};
        busy_ = 0;
    }
    ThreadUtil::MutexEx::unlock(&lock_);
}

void EffectNodeBuildQueue::requestWorldRebuild() {
    ThreadUtil::MutexEx::lock(&lock_);
    // A request counts only while no rebuild is pending or running. One that comes in state 1 or 2
    // is absorbed by the rebuild already under way.
    if (worldStep_ == 0) worldStep_ = 1;
    ThreadUtil::MutexEx::unlock(&lock_);
}

// Moves the rebuild on by at most one state per call, so the first poll comes one call after the
// start.
void EffectNodeBuildQueue::worldStep() {
    if (worldStep_ == 1) {
        if (gServices.beginWorldRebuild) gServices.beginWorldRebuild();
        worldStep_ = 2;
    } else if (worldStep_ == 2) {
        // Without a hook to ask, the rebuild counts as finished at the first poll, so the state
        // can't stick at 2.
        if (!gServices.isWorldRebuilt || gServices.isWorldRebuilt()) worldStep_ = 0;
    }
}

// --- The loader ---

struct EffectLoader::Work {
    // One request for a main-thread delegate. An unload fills in just the name, the loader and the
    // vleaf index, with null blocks and zero sizes. The load delegate leaves the request to its
    // caller, while the bind and unload delegates delete it, so those two need one made with new.
    FixedName name;
    EffectLoader* loader;
    std::uint8_t* pack;
    std::uint32_t packSize;
    MovableHandle* dataBlock;
    MovableHandle* streamBlock;
    std::uint32_t streamSize;
    std::int32_t value;
    // The scene slot to fill or clear; a negative value means the pack has none.
    std::int32_t vleafIndex;
    std::int32_t category;
};

struct EffectLoader::LoadResult {
    // Carries the outcome back to buildPack. done ends its loop, next is the index of the first
    // entry not yet built, and a null container with done set means that no pack was made.
    std::uint32_t done;
    std::uint32_t spare;
    std::int32_t next;
    PackedResourceDataContainer* container;
};

EffectLoader::EffectLoader() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

EffectLoader::~EffectLoader() {
    // Must come before the mutex is destroyed, because unloading takes lock_ for every pack.
    unloadAll();
    ThreadUtil::MutexEx::destroy(&lock_);
}

PackedResourceDataContainer* EffectLoader::findPack(const FixedName& name) {
    for (PackNode* n = head_; n; n = n->next)
        if (n->container->name() == name) return n->container;
    return nullptr;
}

bool EffectLoader::hasResource(const FixedName& name, std::int32_t kind) {
    ThreadUtil::MutexEx::lock(&lock_);
    bool found = false;
    // Takes the lock itself, although the load delegate calls it with lock_ already held. The
    // mutex therefore has to allow nested locking by one thread.
    for (PackNode* n = head_; n && !found; n = n->next) found = n->container->findResource(kind, name) != nullptr;
    ThreadUtil::MutexEx::unlock(&lock_);
    return found;
}

ResourceNode* EffectLoader::findEffectNode(const FixedName& name) {
    // Kind is the outer loop, so an effect record in the last pack wins over a leaf of the same
    // name in the first.
    for (std::int32_t kind : {kKindEffect, kKindLeaf})
        for (PackNode* n = head_; n; n = n->next)
            if (PackedResourceData* r = n->container->findResource(kind, name)) return r->node();
    return nullptr;
}

ResourceNode* EffectLoader::findEffectNodeLocked(const FixedName& name) {
    // The lock covers just the search. The caller has to make sure the pack stays loaded for as
    // long as it uses the returned node.
    ThreadUtil::MutexEx::lock(&lock_);
    ResourceNode* node = findEffectNode(name);
    ThreadUtil::MutexEx::unlock(&lock_);
    return node;
}

ResourceNode* EffectLoader::findNodeLocked(std::int32_t kind, const FixedName& name) {
    ThreadUtil::MutexEx::lock(&lock_);
    // A matching record without a node doesn't end this search: the loop goes on to the next pack
    // until it has a node or the list ends.
    ResourceNode* node = nullptr;
    for (PackNode* n = head_; n && !node; n = n->next)
        if (PackedResourceData* r = n->container->findResource(kind, name)) node = r->node();
    ThreadUtil::MutexEx::unlock(&lock_);
    return node;
}

std::vector<FixedName> EffectLoader::effectNamesOf(const FixedName& pack) {
    std::vector<FixedName> names;
    ThreadUtil::MutexEx::lock(&lock_);
    if (PackedResourceDataContainer* container = findPack(pack)) {
        // Records are chained from the newest back to the oldest by their index in the record
        // pool, and kPackChainNone marks the end.
        for (PackedResourceData* r = container->lastAdded(); r;) {
            if (r->kind() == kKindEffect || r->kind() == kKindLeaf) names.push_back(r->name());
            const std::uint32_t previous = r->chainIndex();
            r = previous == kPackChainNone ? nullptr
                                           : static_cast<PackedResourceData*>(packResourcePool().recordAt(previous));
        }
    }
    ThreadUtil::MutexEx::unlock(&lock_);
    return names;
}

// Removes and deletes the list node but leaves the container alone, which the caller still has to
// destroy. The caller holds lock_. A container that isn't in the list changes nothing.
void EffectLoader::unlinkPack(PackedResourceDataContainer* container) {
    for (PackNode* n = head_; n; n = n->next) {
        if (n->container != container) continue;
        (n->prev ? n->prev->next : head_) = n->next;
        (n->next ? n->next->prev : tail_) = n->prev;
        --packCount_;
        delete n;
        // The loop must stop here, since n has just been deleted and its next pointer can't be
        // read.
        return;
    }
}

std::int32_t EffectLoader::listPacks(FixedName* out, std::int32_t capacity) {
    ThreadUtil::MutexEx::lock(&lock_);
    std::int32_t n = 0;
    for (PackNode* p = head_; p && n < capacity; p = p->next) out[n++] = p->container->name();
    ThreadUtil::MutexEx::unlock(&lock_);
    return n;
}

std::uintptr_t EffectLoader::delegateFuncEffectLoad(std::uintptr_t workWord, std::uintptr_t resultWord,
                                                    std::uintptr_t) {
    const std::uint64_t start = plat::os::microseconds();
    auto& work = *reinterpret_cast<Work*>(workWord);
    auto& result = *reinterpret_cast<LoadResult*>(resultWord);
    EffectLoader& self = *work.loader;
    std::uint8_t* package = work.pack;
    const std::uint32_t size = work.packSize;
    const std::uint32_t count = ds::XkqPackage::entryCount(package, size);
    ThreadUtil::MutexEx::lock(&self.lock_);
    // Duplicate check, renaming and container creation belong to the start of a pack. A call that
    // resumes at a later entry would skip them and use the container kept in result.
    if (result.next == 0) {
        // A pack that is loaded already stays as it is: nothing of the new one is touched.
        if (self.findPack(work.name)) {
            ThreadUtil::MutexEx::unlock(&self.lock_);
            result.done = 1;
            result.container = nullptr;
            return 0;
        }
        // Names are settled for the whole pack before a record is built. An entry is taken if a
        // loaded pack or the cutscene loader has the same name and kind; the same name under
        // another kind is no clash.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t* row = entryRow(package, i);
            char letters[5] = {};
            std::memcpy(letters, row + 24, 4);
            const std::int32_t kind = getPackResourceKind(letters);
            if (kind < 0) continue;  // never built, so never a duplicate
            FixedName name;
            std::memcpy(name.chars, row, sizeof name.chars);
            [[maybe_unused]] const FixedName original = name;  // for the report
            for (std::int32_t renames = 0;; ++renames) {
                const bool taken = self.hasResource(name, kind) ||
                                   (gServices.cutsceneHasNode && gServices.cutsceneHasNode(kind, name));
                if (!taken) break;
                if (renames == kMaxRenames) {
                    VIREO_LOADER_REPORT(kRoleEffect, "[EffectLoader] %s: no free name for <%s>",
                                        NameText(work.name).text, NameText(original).text);
                    break;
                }
                VIREO_LOADER_REPORT(kRoleEffect, "リそースIDが重複しています。<%s>", NameText(name).text);
                // A rename steps the first character up by one, so a name starting with 'v' is
                // tried again with 'w'. At 255 there is no higher value, so the search goes on
                // from a blank name.
                if (static_cast<std::uint8_t>(name.chars[0]) == 255) {
                    name = FixedName{};
                } else {
                    name.chars[0] = char(static_cast<std::uint8_t>(name.chars[0]) + 1);
                }
                // The new name goes back into the package's own table, because the build below
                // reads its entries from there.
                std::memcpy(row, name.chars, sizeof name.chars);
            }
        }
        PackedResourceDataContainer* container = PackedResourceDataContainer::create(nullptr, work.name);
        if (!container) {
            ThreadUtil::MutexEx::unlock(&self.lock_);
            VIREO_LOADER_REPORT(kRoleEffect, "[EffectLoader] %s: no free pack container", NameText(work.name).text);
            result.done = 1;
            result.container = nullptr;
            return 0;
        }
        // From here the container refers to both blocks, and the records are built over them. That
        // is why the blocks must outlive this call once a container exists.
        container->dataBlock = work.dataBlock;
        container->textureBlock = work.streamBlock;
        container->dataSize = work.packSize;
        container->textureSize = work.streamSize;
        result.container = container;
    }
    PackedResourceDataContainer* container = result.container;
    const std::int32_t mapNumber = gServices.sceneMapNumber ? gServices.sceneMapNumber() : -1;
    char vleafName[32] = {};
    // Example: map 12 and index 3 give "vleafins_012003", exactly 15 characters. The record of
    // that name supplies the node for the scene slot.
    if (work.vleafIndex >= 0)
        std::snprintf(vleafName, sizeof vleafName, "vleafins_%03d%03d", mapNumber, work.vleafIndex);
    for (std::uint32_t i = std::uint32_t(result.next); i < count; ++i) {
        PackedResourceData* record =
            buildPackedResourceFromEntry(package, size, i, work.name, container->dataBlock, container->textureBlock,
                                         &container->allocator(), work.value);
        if (record) {
            if (work.vleafIndex >= 0 && record->kind() == kKindVleafInstance && gServices.setVleafNode &&
                std::strncmp(record->name().chars, vleafName, sizeof record->name().chars) == 0)
                gServices.setVleafNode(work.vleafIndex, record->node());
            container->addResource(record);
        }
        (void)getModelInitTimeSlice();  // read after each entry; the whole pack is built in one call
        result.next = std::int32_t(i + 1);
    }
    // The pack joins the list only after its last record is built, and under the same lock, so
    // another thread that takes the lock never finds a half-built pack. Adding at the tail keeps
    // the list in load order.
    PackNode* node = new PackNode{nullptr, self.tail_, container};
    (self.tail_ ? self.tail_->next : self.head_) = node;
    self.tail_ = node;
    ++self.packCount_;
    result.done = 1;
    ThreadUtil::MutexEx::unlock(&self.lock_);
    debugPrintf("delegateFuncEffectLoad took %d[us] count=%d/%d\n", std::int32_t(plat::os::microseconds() - start),
                result.next, std::int32_t(count));
    return 0;
}

std::uintptr_t EffectLoader::delegateFuncBindTextures(std::uintptr_t workWord, std::uintptr_t, std::uintptr_t) {
    auto* work = reinterpret_cast<Work*>(workWord);
    EffectLoader& self = *work->loader;
    ThreadUtil::MutexEx::lock(&self.lock_);
    // The pack is looked up by name again because this runs later from the queue, when it may
    // already have been unloaded. In that case only the request is freed.
    PackedResourceDataContainer* container = self.findPack(work->name);
    if (container && container->textureBlock) {
        const void* data = container->textureBlock->GetAddress();
        for (PackedResourceData* r = container->lastAdded(); r;) {
            if (r->node()) applyDataToTxbNodes(r->node(), data, container->textureSize);
            const std::uint32_t previous = r->chainIndex();
            r = previous == kPackChainNone ? nullptr
                                           : static_cast<PackedResourceData*>(packResourcePool().recordAt(previous));
        }
    }
    ThreadUtil::MutexEx::unlock(&self.lock_);
    delete work;
    return 0;
}

// Deletes its request whether or not the pack is found, so unloading a name that isn't loaded is
// harmless.
std::uintptr_t EffectLoader::delegateFuncEffectUnLoad(std::uintptr_t workWord, std::uintptr_t, std::uintptr_t) {
    const std::uint64_t start = plat::os::microseconds();
    auto* work = reinterpret_cast<Work*>(workWord);
    EffectLoader& self = *work->loader;
    // Effects made from the pack are stopped first, while its nodes still exist, and before lock_
    // is taken.
    if (gServices.stopPackEffects) gServices.stopPackEffects(work->name);
    ThreadUtil::MutexEx::lock(&self.lock_);
    if (PackedResourceDataContainer* container = self.findPack(work->name)) {
        // The order matters: the scene slot and the holders of the data block let go first, then
        // the records are released, and the container is destroyed only once the list no longer
        // points to it.
        if (work->vleafIndex >= 0 && gServices.setVleafNode) gServices.setVleafNode(work->vleafIndex, nullptr);
        if (gServices.releasePackBlock && container->dataBlock) gServices.releasePackBlock(container->dataBlock);
        container->releaseResources();
        self.unlinkPack(container);
        container->destroy();
    }
    ThreadUtil::MutexEx::unlock(&self.lock_);
    delete work;
    debugPrintf("delegateFuncEffectUnLoad took %d[us]\n", std::int32_t(plat::os::microseconds() - start));
    return 0;
}

bool EffectLoader::buildPack(const FixedName& name, std::uint8_t* package, std::uint32_t size, MovableHandle* dataBlock,
                             MovableHandle* textureBlock, std::uint32_t textureSize, std::int32_t value,
                             std::int32_t category, std::int32_t vleafIndex) {
    // Offsets in the package must be resolved before the delegate reads its entries. On failure
    // nothing has been built and both blocks still belong to the caller.
    if (!ds::XkqPackage::relocate(package, size)) return false;
    // Request and result live on this stack frame, which works because callOnMainThread is waited
    // for: the loop reads done straight after it.
    Work work{name, this, package, size, dataBlock, textureBlock, textureSize, value, vleafIndex, category};
    LoadResult result{0, 0, 0, nullptr};
    while (!result.done)
        callOnMainThread(&delegateFuncEffectLoad, reinterpret_cast<std::uintptr_t>(&work),
                         reinterpret_cast<std::uintptr_t>(&result));
    PackedResourceDataContainer* container = result.container;
    if (!container) return false;
    ThreadUtil::MutexEx::lock(&lock_);
    container->mainCategory = category;
    container->videoCategory = category;
    ThreadUtil::MutexEx::unlock(&lock_);
    // The texture binding follows the build on the main thread without being waited for.
    auto* bind = new Work(work);
    if (DelegateQueue* queue = loaderMainQueue())
        queue->post(&delegateFuncBindTextures, nullptr, reinterpret_cast<std::uintptr_t>(bind));
    else
        delegateFuncBindTextures(reinterpret_cast<std::uintptr_t>(bind), 0, 0);
    return true;
}

void EffectLoader::loadPack(const FixedName& name, std::uint64_t packFileId, std::int32_t, std::uint64_t imageBankFileId,
                            std::int32_t value, std::int32_t category, std::int32_t vleafIndex) {
    if (!effectsEnabled()) return;
    AppGameMemoryStateChecker* checker = loaderMemoryChecker();

    TextureStreamReadListener stream(category, imageBankFileId, nullptr);
    stream.setLabel(kEffectLabel);
    // The bank is optional: without an id or a successful allocation the pack is loaded without an
    // image block.
    if (imageBankFileId != kNoneFileId && stream.preAllocHandle() > 0) {
        stream.read();
        if (stream.streamError() != 0) {
            // A bank that did not read whole is no bank.
            stream.unlockHandle();
            stream.releaseHandle();
        }
    }
    MovableHandle* streamBlock = stream.handle();
    const std::uint32_t streamSize = std::uint32_t(stream.handleSize());

    LoaderFileMemoryAllocatorResource allocator(Alt::GetResourceSeparateHeap(), kEffectLabel);
    std::int32_t size = 0;
    auto* package = static_cast<std::uint8_t*>(io::FileController::loadById(packFileId, &size, &allocator, 0, -1));
    // From here this function answers for the data block: it either stays with the new container
    // or is freed at the end.
    MovableHandle* dataBlock = package ? allocator.takeHandle() : nullptr;
    bool kept = false;
    if (package && size > 0) {
        kept = buildPack(name, package, std::uint32_t(size), dataBlock, streamBlock, streamSize, value, category,
                         vleafIndex);
        // A false result has several causes. A package that is still not relocated was damaged;
        // one that is relocated was turned away later, for instance because its name is already
        // loaded, and isn't reported here.
        if (!kept && !ds::XkqPackage::isRelocated(package, std::uint32_t(size)))
            VIREO_LOADER_REPORT(kRoleEffect, "[EffectLoader] %s: the pack is damaged", NameText(name).text);
    }
    if (kept) {
        // Main memory is charged only for a pack that was kept, so the failure path below has just
        // the video charge to take back.
        if (checker) checker->addMainMemory(category, size);
        // The blocks stay with the container. This only ends the lock held on them during loading.
        if (dataBlock) dataBlock->Unlock();
        if (streamBlock) streamBlock->Unlock();
        return;
    }
    // Nothing new was kept: both blocks go back and the bank's charge with them.
    freeBlock(dataBlock);
    if (streamBlock) {
        if (checker) checker->addVideoMemory(category, -std::int32_t(streamSize));
        freeBlock(streamBlock);
    }
}

void EffectLoader::loadPackAndWait(const FixedName& name, std::uint64_t packFileId, std::int32_t reserved,
                                   std::uint64_t imageBankFileId) {
    // Passes the value 1, the default category and no vleaf slot. With effects disabled nothing is
    // loaded, but the wait for the queue still happens.
    loadPack(name, packFileId, reserved, imageBankFileId, 1, kEffectCategoryDefault, -1);
    waitNodeBuild();
}

// Waits for the whole queue, including jobs that other packs put there. The loop doesn't call
// runOneStep itself; it only watches for the queue to run dry.
void EffectLoader::waitNodeBuild() {
    const std::uint32_t start = plat::os::milliseconds();
    while (!queue_.isIdle()) waitLoaderInterval();
    debugPrintf("****** Effect NodeBuild wait %d msec\n", std::int32_t(plat::os::milliseconds() - start));
}

void EffectLoader::unloadPack(const FixedName& name, bool wait, std::int32_t vleafIndex) {
    while (!queue_.isIdle()) waitLoaderInterval();
    // Made only once the queue is idle, so no queued or running job still points to a node of the
    // pack. The unload delegate deletes this request.
    auto* work = new Work{name, this, nullptr, 0, nullptr, nullptr, 0, 1, vleafIndex, 0};
    DelegateQueue* queue = loaderMainQueue();
    // Without a main queue there is nothing to post to, so the unload takes the direct call even
    // if the caller didn't ask to wait.
    if (wait || !queue) {
        callOnMainThread(&delegateFuncEffectUnLoad, reinterpret_cast<std::uintptr_t>(work), 0);
    } else {
        queue->postQueued(&delegateFuncEffectUnLoad, nullptr, reinterpret_cast<std::uintptr_t>(work));
    }
}

void EffectLoader::unloadNumbered(const FixedName& name, std::int32_t, bool wait) {
    DelegateQueue* queue = loaderMainQueue();
    // All eight names are tried without a check which of them are loaded, because the delegate
    // skips the ones it can't find.
    for (std::int32_t i = 0; i < 8; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%s_%d", NameText(name).text, i);
        auto* work = new Work{FixedName::fromText(text), this, nullptr, 0, nullptr, nullptr, 0, 1, -1, 0};
        if (queue)
            queue->postQueued(&delegateFuncEffectUnLoad, nullptr, reinterpret_cast<std::uintptr_t>(work));
        else
            delegateFuncEffectUnLoad(reinterpret_cast<std::uintptr_t>(work), 0, 0);
    }
    // Waits for everything in the main queue, not just these eight requests. On the main thread it
    // is skipped, since that thread would be waiting for its own work.
    if (wait && queue && !ThreadUtil::isMainThread()) queue->waitIdle();
}

// Takes the head of the list again on each pass, because the delegate removes it. The lock is
// released before the call, as the delegate has to take it on the main thread.
void EffectLoader::unloadAll() {
    for (;;) {
        ThreadUtil::MutexEx::lock(&lock_);
        const FixedName first = head_ ? head_->container->name() : FixedName{};
        const bool empty = head_ == nullptr;
        ThreadUtil::MutexEx::unlock(&lock_);
        if (empty) return;
        auto* work = new Work{first, this, nullptr, 0, nullptr, nullptr, 0, 1, -1, 0};
        callOnMainThread(&delegateFuncEffectUnLoad, reinterpret_cast<std::uintptr_t>(work), 0);
    }
}

// Language 9 shares the files of language 10, and locationTitleFileId makes the same switch; the
// two must agree. Number 5 with language 9 gives "loctitle_005_10", which fills all 15 characters.
FixedName EffectLoader::locationTitleName(std::int16_t number, std::int32_t language) {
    char text[32];
    std::snprintf(text, sizeof text, "loctitle_%03d_%02d", number & 0x1ff, language == 9 ? 10 : language);
    return FixedName::fromText(text);
}

std::uint64_t EffectLoader::locationTitleFileId(std::int16_t number, std::int32_t language) {
    // Each title has 32 ids, two per language: the pack and, one higher, its image bank. Number 5
    // with language 2 gives the base plus 5 * 32 + 2 * 2 = 164, that is 0x80020080a4.
    return kLocationTitleBase + std::uint64_t(std::int64_t(number) * 32 + (language == 9 ? 10 : language) * 2);
}

void EffectLoader::loadLocationTitle(std::int16_t number) {
    // The low 16 bits hold the title number and bit 16 is the report switch, so the upper half is
    // kept. The cast stops a negative number from spreading into it.
    locationTitle_ = (locationTitle_ & ~0xffffu) | std::uint16_t(number);
    const std::int32_t language = main::getLanguage();
    const std::uint64_t id = locationTitleFileId(number, language);
    loadPackAndWait(locationTitleName(number, language), id, 0, id + 1);
}

void EffectLoader::unloadLocationTitle(std::int16_t number) {
    if (number < 0) {
        if (locationTitle() == kNoLocationTitle) return;
        number = std::int16_t(locationTitle());
    }
    unloadPack(locationTitleName(number, main::getLanguage()), true, -1);
    locationTitle_ = (locationTitle_ & ~0xffffu) | kNoLocationTitle;
}

void EffectLoader::initEffects() {
    if (!gServices.setEffectMode) {
        debugPrintf("[EffectLoader] no effect system in this build: the effect mode stays unset\n");
        return;
    }
    gServices.setEffectMode(effectsEnabled() ? 0 : 2);
}

void EffectLoader::setReportEnabled(bool on) {
    // Changes bit 16 alone, so the title number stored below it survives.
    locationTitle_ = on ? (locationTitle_ | 0x10000u) : (locationTitle_ & ~0x10000u);
}

namespace {

// The values index kCategoryNames, kLimits and the sums of the report, so all of them must keep
// this order. kTotal doubles as the category of a pack that fits no other.
enum ReportCategory { kResident, kMenu, kField, kChara, kMonster, kWeapon, kFa, kSummon, kTotal, kCategoryCount };
constexpr const char* kCategoryNames[kCategoryCount] = {"Resident", "Menu", "Field", "Chara", "Monster",
                                                        "Weapon",   "FA",   "Summon", "Total"};
// Per-pack limits (pack, image; -1 none) and summary limits (pack, image; -1 never red).
struct Limits {
    // A limit of 0 isn't the same as -1: it turns the line red from the first byte. A weapon pack
    // may thus hold 0x28000 bytes of pack data but no image at all.
    std::int64_t packPack, packImage, sumPack, sumImage;
};
constexpr Limits kLimits[kCategoryCount] = {
    {-1, -1, 0xc00000, 0xf00000},        {-1, -1, 0x80000, 0x80000},      {-1, -1, 0x100000, 0x200000},
    {0, 0, 0, 0},                        {0x40000, 0x2d000, 0x300000, 0x21c000}, {0x28000, 0, 819200, 0},
    {0x20000, 0, 0x80000, 0},            {-1, -1, 0x400000, 6640640},     {-1, -1, -1, -1},
};
constexpr std::uint32_t kRed = 0xff0000ff;
constexpr std::uint32_t kDefaultColour = 0xffffffff;
constexpr std::uint32_t kSummaryColour = 0xff0080ff;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The category of a pack name; kTotal for a name that only counts in the total. A map
// block's number goes to blockNumber.
std::int32_t categoryOf(const char* name, std::int32_t* blockNumber) {
    // The order of the tests matters: "cmn01_a" also has an underscore before its last character
    // and would count as Chara if the prefix weren't tested first.
    const std::size_t length = std::strlen(name);
    if (length > 3 && name[0] == 'c' && name[1] == 'm' && name[2] == 'n') return kResident;
    if (length > 3 && name[0] == 'm' && name[1] == 'e' && name[2] == 'n') return kMenu;
    // A map block is seven hex digits, an underscore and seven more. "0000000_000001f" gives block
    // 31, shown in the report as "mapblock0031". Seven digits always fit a 32-bit signed number.
    if (length == 15 && name[7] == '_') {
        bool hex = true;
        for (std::size_t i = 0; i < 15 && hex; ++i) hex = i == 7 || isHex(name[i]);
        if (hex) {
            unsigned value = 0;
            std::sscanf(name + 8, "%7x", &value);
            *blockNumber = std::int32_t(value);
            return kField;
        }
    }
    // The other categories need an underscore just before the last character, and the first letter
    // then decides: "m0123_a" is a Monster.
    if (length >= 2 && name[length - 2] == '_') {
        switch (name[0]) {
        case 'c': return kChara;
        case 'f': return kFa;
        case 'm': return kMonster;
        case 's': return kSummon;
        case 'w': return kWeapon;
        default: break;
        }
    }
    return kTotal;
}

// A value equal to the limit is still within it, and a negative limit switches the check off.
bool over(std::int64_t limit, std::int64_t value) { return limit >= 0 && value > limit; }

}  // namespace

void EffectLoader::writeMemoryReport(IEffectDebugInformationListener& listener) {
    std::int64_t sums[kCategoryCount][2] = {};
    char line[160];
    // The pack and record lines are sent with lock_ held, so a listener must not wait for another
    // thread that needs it. The summary follows after the unlock, from the local sums.
    ThreadUtil::MutexEx::lock(&lock_);
    for (PackNode* n = head_; n; n = n->next) {
        PackedResourceDataContainer* c = n->container;
        // The block's own size is preferred; the size noted at load time serves only when there is
        // no block.
        const std::int64_t pack = c->dataBlock ? std::int64_t(c->dataBlock->GetSize()) : std::int64_t(c->dataSize);
        const std::int64_t image =
            c->textureBlock ? std::int64_t(c->textureBlock->GetSize()) : std::int64_t(c->textureSize);
        const NameText name(c->name());
        std::int32_t block = 0;
        const std::int32_t category = categoryOf(name.text, &block);
        // A pack without a category goes into the total alone. Adding it to its category here as
        // well would count it twice, because kTotal is its category.
        if (category != kTotal) {
            sums[category][0] += pack;
            sums[category][1] += image;
        }
        sums[kTotal][0] += pack;
        sums[kTotal][1] += image;
        char shown[24];
        if (category == kField)
            std::snprintf(shown, sizeof shown, "mapblock%04d", block);
        else
            std::snprintf(shown, sizeof shown, "%s", name.text);
        const Limits& l = kLimits[category];
        const bool red = over(l.packPack, pack) || over(l.packImage, image);
        std::snprintf(line, sizeof line, "%s pack[%d byte] imgb[%d byte]\n", shown, std::int32_t(pack),
                      std::int32_t(image));
        listener.onLine(c->name(), -1, line, red ? kRed : kDefaultColour);
        // The record lines follow their pack's line, newest record first.
        for (PackedResourceData* r = c->lastAdded(); r;) {
            std::snprintf(line, sizeof line, "                      %s %s %d\n", getPackResourceKindName(r->kind()),
                          NameText(r->name()).text, std::int32_t(r->size()));
            listener.onLine(c->name(), r->kind(), line, kDefaultColour);
            const std::uint32_t previous = r->chainIndex();
            r = previous == kPackChainNone ? nullptr
                                           : static_cast<PackedResourceData*>(packResourcePool().recordAt(previous));
        }
    }
    ThreadUtil::MutexEx::unlock(&lock_);
    for (std::int32_t i = 0; i < kCategoryCount; ++i) {
        const bool red = over(kLimits[i].sumPack, sums[i][0]) || over(kLimits[i].sumImage, sums[i][1]);
        std::snprintf(line, sizeof line, "%s pack[%d byte] imgb[%d byte]\n", kCategoryNames[i],
                      std::int32_t(sums[i][0]), std::int32_t(sums[i][1]));
        listener.onLine(FixedName::fromText(kCategoryNames[i]), -1, line, red ? kRed : kSummaryColour);
    }
}

void EffectLoader::onDebugDraw() {
    // Checking debugText here lets the printer call it for each line without testing again.
    if (!(locationTitle_ & 0x10000u) || !gServices.debugText) return;
    class Printer final : public IEffectDebugInformationListener {
    public:
        explicit Printer(const FixedName& filter) : filter_(filter) {}
        void onLine(const FixedName& pack, std::int32_t kind, const char* text, std::uint32_t colour) override {
            // Without a filter just the pack and summary lines, kind -1, are shown. With one, all
            // lines under that name appear, records included, and the other packs drop out.
            const bool show = filter_.isEmpty() ? kind == -1 : pack == filter_;
            if (show) gServices.debugText(text, colour);
        }

    private:
        FixedName filter_;
    } printer(filter_);
    writeMemoryReport(printer);
}

}  // namespace vireo::loader
