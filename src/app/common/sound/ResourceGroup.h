// A named group of loaded sound resources: up to 256 resources in insertion order and the
// resources whose release is owed but whose driver data could not go yet. Only "general" holds
// resources of its own; every other group holds links into it. Groups carry no lock: the
// storage's lock covers every call. They live in the sound object pool and never move.
#pragma once
#include <app/common/sound/LinkResource.h>
#include <app/common/sound/PackedResource.h>
#include <app/common/sound/Resource.h>

#include <cstdint>

namespace vireo::sound {

class SoundResourceNode;

namespace driver {
class IBankService;
}

class ResourceGroup {
public:
    static constexpr std::int32_t kCapacity = 256;

    // Releases the group's reference to one name of the source group when a link goes.
    class SourceResourceReleaser final : public LinkResource::ISourceResourceReleaser {
    public:
        SourceResourceReleaser(ResourceGroup* source, const FixedName& name) : source_(source), name_(name) {}
        void release() override;
        static void* operator new(std::size_t size) { return allocateSoundPoolObject(size); }
        static void operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

    private:
        ResourceGroup* source_;
        FixedName name_;
    };

    // The two arrays come from the sound heap; a heap without room stops the program.
    explicit ResourceGroup(const FixedName& name);
    // Deletes what is still held (their references dropped).
    ~ResourceGroup();
    ResourceGroup(const ResourceGroup&) = delete;
    ResourceGroup& operator=(const ResourceGroup&) = delete;

    Resource* find(const FixedName& name) const;
    bool findAndAddRef(const FixedName& name);

    // False, with a report, when the driver refuses the data (then *refused is set, when
    // given) or the group is full; the caller then frees the file.
    bool addSingleResource(const FixedName& name, SoundBlock* memoryHandle, SoundBlock* data,
                           driver::IBankService* bankService, bool* refused = nullptr);
    // Items the driver refuses are left out and their child blocks released. False when the
    // pack could not be added (the group is full).
    bool addPackedResource(const FixedName& name, SoundBlock* memoryHandle, PackedResource::PackItem* items,
                           std::int32_t count, driver::IBankService* bankService);
    // *refused (when given) is set when the driver refuses the item's data.
    bool appendPackedResource(const FixedName& packName, const PackedResource::PackItem& item,
                              driver::IBankService* bankService, bool* refused = nullptr);
    bool addStreamResource(const FixedName& name, driver::IBankService* bankService, bool streamFlag);
    // False, with a new reference and a report, when this group already holds the name.
    bool addLinkResource(ResourceGroup* source, const FixedName& name);

    bool release(const FixedName& name);
    // True when the group holds no resource afterwards.
    bool releaseAll();
    void processPendingReleases();

    bool isEmpty() const { return count_ == 0 && pendingCount_ == 0; }
    bool isFull() const { return count_ >= kCapacity; }
    // The report of a refused addition to a full group.
    void reportFull(const char* function, const FixedName& name) const;
    // Names past capacity are counted, not written.
    std::int32_t getResourceNames(FixedName* out, std::int32_t capacity) const;
    std::uint32_t getDataId(const FixedName& name) const;
    SoundResourceNode* getResourceNode(const FixedName& name) const;
    FixedName findName(std::uint32_t dataId) const;
    void collectDebugInfo(IDebugInfoCollector* collector) const;

    const FixedName& getName() const { return name_; }
    std::int32_t resourceCount() const { return count_; }
    std::int32_t pendingCount() const { return pendingCount_; }

    static void* operator new(std::size_t size) { return allocateSoundPoolObject(size); }
    static void operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

private:
    // False, with the capacity report, when the array is full.
    bool append(Resource* resource, const char* function);
    void removeResource(Resource* resource);
    void removePending(Resource* resource);
    void addPending(Resource* resource);

    FixedName name_;
    Resource** resources_;
    Resource** pending_;
    std::int32_t count_ = 0;
    std::int32_t pendingCount_ = 0;
};

}  // namespace vireo::sound
