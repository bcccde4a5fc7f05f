// A named unit of loaded sound data registered with the driver: the base of the single file,
// pack, link and stream kinds. It counts direct references and links (links from other groups
// hold references a direct release never drops), unloads from the driver when its last direct
// reference goes, and is deleted by its group once nothing references it. Resources carry no
// lock: their group storage's lock covers every call. They live in the sound object pool.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace vireo {
class SyncHeap;
}

namespace vireo::sound {

class SoundResourceNode;
using SoundBlock = Varn::Kiva::Engine::Memory::Alternative::IHandle;

// What a debug view gathers of the resources: its kind names "memmap" (the blocks) and
// "attribute" (one line each), or a resource kind (the names of that kind).
class IDebugInfoCollector {
public:
    virtual ~IDebugInfoCollector() = default;
    virtual void append(const char* text) = 0;
    virtual FixedName getKindName() const = 0;
    virtual void addMemoryMapEntry(const FixedName& name, SoundBlock* handle) = 0;
};

class Resource {
public:
    explicit Resource(const FixedName& name) : name_(name) {}
    // The reference count must be 0.
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // The driver's data id of name when this resource holds it, else 0.
    virtual std::uint32_t getDataId(const FixedName& name) const = 0;
    virtual SoundResourceNode* getResourceNode(const FixedName& name) const = 0;
    // The name holding dataId, else the empty name.
    virtual FixedName findName(std::uint32_t dataId) const;
    virtual void collectDebugInfo(IDebugInfoCollector* collector) const;
    // Takes the data out of the driver; false while that is not yet possible.
    virtual bool unload() = 0;
    virtual FixedName getKindName() const = 0;
    virtual SoundBlock* getMemoryHandle() const = 0;

    std::int32_t addRef();
    // Never below the link count.
    std::int32_t releaseRef();
    // Drops one direct reference, unloading with the last; false when the unload refused.
    bool tryRelease();
    // Drops every direct reference, then tryRelease.
    bool forceRelease();
    void addLink();
    void removeLink();
    bool isReferenced() const { return references_ != 0; }

    const FixedName& getName() const { return name_; }
    std::int32_t referenceCount() const { return references_; }
    std::int32_t linkCount() const { return links_; }

    // From the sound object pool; a size past its largest class stops the program.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

protected:
    FixedName name_;
    std::int32_t references_ = 1;
    std::int32_t links_ = 0;
};

// The sound object pool's blocks, for the resources' parts.
void* allocateSoundPoolObject(std::size_t size);
// The same, null when the pool has no free block (callers that can refuse their work).
void* tryAllocateSoundPoolObject(std::size_t size);
namespace testing {
// While set, tryAllocateSoundPoolObject answers null as an exhausted pool would.
void setSoundPoolRefusing(bool refusing);
}  // namespace testing
void freeSoundPoolObject(void* block, std::size_t size);
// Blocks of the sound heap; no room stops the program, naming the owner.
void* allocateSoundHeapBlock(std::size_t size, const char* owner);
void freeSoundHeapBlock(void* block, std::size_t size);
// The shared work heap the sound layer's arrays and lists come from; none stops the program.
SyncHeap* soundWorkHeap(const char* owner);

}  // namespace vireo::sound
