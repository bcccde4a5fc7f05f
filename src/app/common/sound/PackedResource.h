// One loaded pack file: its items are the pack's sounds, each registered as its own driver
// bank with its own node over a child block of the pack's block. Items are found by name in
// four hashed buckets; a name whose first letter differs from the pack's is never in it. When
// the pack goes, its block is kept in the memory bank under the pack's name.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/ResourceLoader.h>
#include <app/common/sound/SoundResourceNode.h>

namespace vireo::sound {

namespace driver {
class IBankService;
}

class PackedResource final : public Resource {
public:
    static constexpr std::int32_t kBucketCount = 4;
    using PackItem = SoundPackItem;

    struct ResourceItem {
        ResourceItem* next = nullptr;
        ResourceItem* previous = nullptr;
        FixedName name{};
        std::uint32_t dataId = 0;
        Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> node;

        static void* operator new(std::size_t size) { return allocateSoundPoolObject(size); }
        static void operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }
    };

    // bankService must not be null.
    PackedResource(const FixedName& name, SoundBlock* memoryHandle, driver::IBankService* bankService);
    ~PackedResource() override;

    std::uint32_t getDataId(const FixedName& name) const override;
    SoundResourceNode* getResourceNode(const FixedName& name) const override;
    FixedName findName(std::uint32_t dataId) const override;
    bool unload() override;
    FixedName getKindName() const override { return FixedName::fromText("pack"); }
    SoundBlock* getMemoryHandle() const override { return memoryHandle_; }

    // node must not be null nor dataId 0. False, with a report, when the name is already there.
    bool addItem(const FixedName& name, std::uint32_t dataId, SoundResourceNode* node);
    std::int32_t itemCount() const;

private:
    struct Bucket {
        ResourceItem* first = nullptr;
        ResourceItem* last = nullptr;
        std::int32_t count = 0;
    };
    const Bucket& bucketOf(const FixedName& name) const { return buckets_[FixedName::hash(name) & (kBucketCount - 1)]; }
    Bucket& bucketOf(const FixedName& name) { return buckets_[FixedName::hash(name) & (kBucketCount - 1)]; }
    ResourceItem* find(const FixedName& name) const;
    bool canUnload() const;
    bool unloadItem(ResourceItem* item);
    void clearItems();

    SoundBlock* memoryHandle_;
    driver::IBankService* bankService_;
    Bucket buckets_[kBucketCount];
};

}  // namespace vireo::sound
