/*
 * Supplies the blocks that whole-file loads read into, each class drawing on a different source
 * and undoing its own allocation in release. The heap-like ones return plain pointers, while the
 * two movable ones allocate a handle, lock it for the read and keep it so that release or a new
 * owner can find it. A null result is how every source refuses a request. Only the GUI source
 * guards its state with a lock; the others keep at most one current block in plain members.
 */
#include <app/common/loader/LoaderFileMemoryAllocators.h>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Clock.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GlobalNew.h>

#include <new>

namespace vireo::loader {

using ThreadUtil::MutexEx;

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
bool (*gPauseProbe)() = nullptr;

bool paused() {
    return gPauseProbe && gPauseProbe();
}

}  // namespace

void* LoaderFileMemoryAllocatorNoneResource::allocate(std::size_t) {
    return nullptr;
}

void LoaderFileMemoryAllocatorNoneResource::release(void*) {}

void* LabelledFileMemoryAllocator::allocate(std::size_t size) {
    return allocateTagged(size, label_);
}

void LabelledFileMemoryAllocator::release(void* pointer) {
    ::operator delete(pointer);
}

// --- AiDataAllocator ---

void* AiDataAllocator::allocate(std::size_t size) {
    // Cleared first, so block() stays null after a refusal or when the preset buffer is used,
    // instead of naming the previous load's block.
    block_ = nullptr;
    // The size, not the pointer, decides whether a preset is in force. With a preset of 0x1000
    // bytes, a request for 0x1000 gets the buffer and one for 0x1001 is refused.
    if (presetSize_ != 0) {
        if (size > presetSize_) {
            // The size comes from data: refuse the read instead of stopping.
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "AreaTalk Over (%u > %u bytes)",
                             static_cast<unsigned>(size), presetSize_);
            return nullptr;
        }
        return preset_;
    }
    if (mode_ == 0) {
        // Any mode other than 0 takes the talk branch. There 0x3FFFF bytes still tries the talk
        // space, while 0x40000 goes straight to the main space.
        if (volatileSpace_) block_ = allocateFromSpace(size, volatileSpace_, "Vireo.Quest");
    } else if (size < kTalkLimit && talkSpace_) {
        // Tried once as is, then again after each pack the callback says it freed; the loop ends
        // with a block or when the callback returns false.
        block_ = allocateFromSpace(size, talkSpace_, "Vireo.Quest");
        while (!block_ && freeQuestPack_ && freeQuestPack_(8)) block_ = allocateFromSpace(size, talkSpace_, "Vireo.Quest");
        if (!block_)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "クエストパックのメモリが確保できなかった");
    }
    // Also reached after the report above, so a full talk space does not by itself fail the load.
    if (!block_) block_ = allocateTagged(size, "Vireo.Quest");
    return block_;
}

void AiDataAllocator::release(void* pointer) {
    // The preset buffer belongs to whoever set it and must never reach delete.
    if (!pointer || pointer == preset_) return;
    ::operator delete(pointer);
    if (pointer == block_) block_ = nullptr;
}

// --- LoaderFileMemoryAllocatorResource ---

void LoaderFileMemoryAllocatorResource::setPauseProbe(bool (*probe)()) {
    gPauseProbe = probe;
}

void* LoaderFileMemoryAllocatorResource::allocate(std::size_t size) {
    handle_ = nullptr;
    if (!space_) return nullptr;
    // A reported size of 0 skips the check, leaving the allocation itself to decide.
    const std::size_t capacity = space_->GetSize();
    if (capacity != 0 && size > capacity) {
        // No amount of waiting frees more than the whole space.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                         "<%s> リそース空間より大きい %u byte (%u)\n", label_, static_cast<unsigned>(size),
                         static_cast<unsigned>(capacity));
        return nullptr;
    }
    handle_ = space_->AllocateHandle(size, kAlignment, label_);
    // The main thread gets one attempt and never sleeps here. Elsewhere the loop ends only with a
    // block, so callers that must not block need noWait or once.
    if (!handle_ && !once_ && !noWait_ && !ThreadUtil::isMainThread()) {
        std::uint32_t start = plat::os::milliseconds();
        while (!handle_) {
            plat::os::sleepMilliseconds(kRetryMs);
            // Moving the start forward keeps paused time out of the shortage count.
            if (paused()) start = plat::os::milliseconds();
            if (plat::os::milliseconds() - start >= kReportAfterMs) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                                 "<%s> リそース空間のメモリ確保に失敗しました %d byte\n", label_,
                                 static_cast<int>(size));
            }
            handle_ = space_->AllocateHandle(size, kAlignment, label_);
        }
    }
    // The block stays locked, which keeps this address valid until release or the new owner
    // unlocks it.
    return handle_ ? handle_->Lock() : nullptr;
}

void LoaderFileMemoryAllocatorResource::release(void* pointer) {
    // The pointer is only tested for null; what gets freed is the block in handle_. After
    // takeHandle this does nothing, so a block handed over is not freed twice.
    if (!handle_ || !pointer) return;
    handle_->Unlock();
    space_->FreeHandle(handle_);
    handle_ = nullptr;
}

Mem::Alternative::IHandle* LoaderFileMemoryAllocatorResource::takeHandle() {
    Mem::Alternative::IHandle* h = handle_;
    handle_ = nullptr;
    return h;
}

// --- LoaderFileMemoryAllocatorGuiResource ---

LoaderFileMemoryAllocatorGuiResource::LoaderFileMemoryAllocatorGuiResource(Mem::Alternative::ISpace* space)
    : space_(space) {
    MutexEx::prepare(&lock_);
    MutexEx::create(&lock_);
}

LoaderFileMemoryAllocatorGuiResource::~LoaderFileMemoryAllocatorGuiResource() {
    MutexEx::destroy(&lock_);
}

void* LoaderFileMemoryAllocatorGuiResource::allocate(std::size_t size) {
    if (!space_) return nullptr;
    MutexEx::lock(&lock_);
    Listed* free = nullptr;
    for (Listed& l : listed_) {
        // A null handle marks a free slot, so a failed allocation below leaves the slot free
        // without any cleanup.
        if (!l.handle) {
            free = &l;
            break;
        }
    }
    void* address = nullptr;
    if (free) {
        free->handle = space_->AllocateHandle(size, kAlignment, "Vireo.Resource.GUI");
        if (free->handle) {
            address = free->handle->Lock();
            free->address = address;
        }
    } else {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] GUI resource list full (%d)",
                         kListSize);
    }
    MutexEx::unlock(&lock_);
    return address;
}

void LoaderFileMemoryAllocatorGuiResource::release(void* pointer) {
    if (!pointer) return;
    MutexEx::lock(&lock_);
    for (Listed& l : listed_) {
        if (l.handle && l.address == pointer) {
            l.handle->Unlock();
            space_->FreeHandle(l.handle);
            // Emptying the slot makes it reusable and stops findHandle from matching the freed
            // address.
            l = Listed{};
            break;
        }
    }
    MutexEx::unlock(&lock_);
}

// The block stays listed and owned by this allocator; the lock covers the search only, not later
// use of the handle.
Mem::Alternative::IHandle* LoaderFileMemoryAllocatorGuiResource::findHandle(const void* address) {
    MutexEx::lock(&lock_);
    Mem::Alternative::IHandle* found = nullptr;
    for (Listed& l : listed_) {
        if (l.handle && l.address == address) found = l.handle;
    }
    MutexEx::unlock(&lock_);
    return found;
}

std::int32_t LoaderFileMemoryAllocatorGuiResource::listedCount() {
    MutexEx::lock(&lock_);
    std::int32_t n = 0;
    for (Listed& l : listed_) n += l.handle ? 1 : 0;
    MutexEx::unlock(&lock_);
    return n;
}

}  // namespace vireo::loader
