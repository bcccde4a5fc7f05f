/*
 * Gives the sound layer its memory and keeps the reference and link counts of a loaded resource.
 * The allocation functions look up the heap service on each call and stop the program when a block
 * is missing, except the try variant, which returns null. A resource starts with one reference and
 * no links, and its links must never outnumber its references. Releasing the last direct reference
 * unloads the data first, and only then may the owner delete the object.
 */
#include <app/common/sound/Resource.h>
#include <plat/os/Process.h>
#include <util/lib_sys/GameHeapService.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace vireo::sound {

void* allocateSoundPoolObject(std::size_t size) {
    GameHeapService* service = getGameHeapService();
    void* block = service ? service->allocateSoundObject(static_cast<std::uint32_t>(size)) : nullptr;
    if (!block) plat::os::fatal("vireo::sound: no sound object block of %zu bytes", size);
    return block;
}

namespace {
// Read by tryAllocateSoundPoolObject alone; the allocation that stops the program ignores it.
std::atomic<bool> gPoolRefusing{false};
}  // namespace

namespace testing {
void setSoundPoolRefusing(bool refusing) { gPoolRefusing.store(refusing); }
}  // namespace testing

// The pools grow by chunks, so only a missing heap service or an oversized block leaves them
// without a block here.
void* tryAllocateSoundPoolObject(std::size_t size) {
    if (gPoolRefusing.load()) return nullptr;
    GameHeapService* service = getGameHeapService();
    return service ? service->allocateSoundObject(static_cast<std::uint32_t>(size)) : nullptr;
}

void freeSoundPoolObject(void* block, std::size_t size) {
    if (GameHeapService* service = getGameHeapService()) service->freeSoundObject(block, static_cast<std::uint32_t>(size));
}

void* allocateSoundHeapBlock(std::size_t size, const char* owner) {
    GameHeapService* service = getGameHeapService();
    void* block = service ? service->soundHeap().allocate(static_cast<std::uint32_t>(size)) : nullptr;
    if (!block) plat::os::fatal("%s: no sound heap room for %zu bytes", owner, size);
    return block;
}

void freeSoundHeapBlock(void* block, std::size_t size) {
    if (GameHeapService* service = getGameHeapService()) service->soundHeap().free(block, static_cast<std::uint32_t>(size));
}

SyncHeap* soundWorkHeap(const char* owner) {
    SyncHeap* heap = getDebugSyncHeap();
    if (!heap) plat::os::fatal("%s: no shared work heap", owner);
    return heap;
}

void* Resource::operator new(std::size_t size) { return allocateSoundPoolObject(size); }

// The virtual destructor makes size that of the complete derived object, so the pool is given back
// the same size it handed out.
void Resource::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

Resource::~Resource() {
    if (references_ != 0)
        plat::os::fatal("vireo::sound::Resource [%.16s]: destroyed with %d references", name_.chars, references_);
}

// 0 is getDataId's answer for a name not held, so without the first test a query for 0 would match
// a resource that does not hold its own name.
FixedName Resource::findName(std::uint32_t dataId) const {
    return dataId != 0 && getDataId(name_) == dataId ? name_ : FixedName{};
}

// The collector's kind chooses the output: memory blocks (links left out), one line of counts, or
// just the name when the kind is this resource's own.
void Resource::collectDebugInfo(IDebugInfoCollector* collector) const {
    const FixedName kind = collector->getKindName();
    const FixedName own = getKindName();
    if (kind == FixedName::fromText("memmap")) {
        if (!(own == FixedName::fromText("link"))) collector->addMemoryMapEntry(name_, getMemoryHandle());
    } else if (kind == FixedName::fromText("attribute")) {
        char line[256];
        std::snprintf(line, sizeof line, "  %.16s (%2d : %2d) - %.16s", name_.chars, references_, links_, own.chars);
        collector->append(line);
    } else if (kind == own) {
        // The extra zeroed byte ends the text even when the name fills its whole array.
        char name[FixedName::kSize + 1] = {};
        std::memcpy(name, name_.chars, FixedName::kSize);
        collector->append(name);
        collector->append("  ");
    }
}

std::int32_t Resource::addRef() { return ++references_; }

// With 2 references and 2 links this stops the program, so a link's holder calls removeLink before
// it gives up the reference.
std::int32_t Resource::releaseRef() {
    if (references_ - 1 < links_)
        plat::os::fatal("vireo::sound::Resource [%.16s]: released below its %d links", name_.chars, links_);
    return --references_;
}

// True means the request is settled, not that the resource is gone; callers ask isReferenced
// before deleting. With 3 references and 1 link, two calls bring the count to 1 and further calls
// change nothing.
bool Resource::tryRelease() {
    if (references_ == 0) plat::os::fatal("vireo::sound::Resource [%.16s]: released with no reference", name_.chars);
    // References held by links are never dropped by a direct release.
    if (references_ == links_) return true;
    if (references_ == 1) {
        // The count stays at 1 when the driver refuses, so the same release can be tried again
        // later.
        if (!unload()) return false;
        references_ = 0;
        return true;
    }
    --references_;
    return true;
}

// With 4 references and 1 link the loop stops at 1 and the resource stays. Without links it also
// stops at 1, leaving the unload to tryRelease.
bool Resource::forceRelease() {
    while (references_ > 1 && references_ > links_) --references_;
    return tryRelease();
}

// A link marks a reference that already exists, so addRef has to come first.
void Resource::addLink() {
    if (links_ + 1 > references_)
        plat::os::fatal("vireo::sound::Resource [%.16s]: more links than references", name_.chars);
    ++links_;
}

void Resource::removeLink() {
    if (links_ - 1 < 0 || links_ - 1 > references_)
        plat::os::fatal("vireo::sound::Resource [%.16s]: link count out of range", name_.chars);
    --links_;
}

}  // namespace vireo::sound
