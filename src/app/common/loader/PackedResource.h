// Packed resource containers: one loaded XKQ package whose entries (motions, schedules,
// effect parts, textures, physics data...) became engine resource nodes made in place over
// sub-handles of the package's movable block (or from memory), kept in a 64-bucket table by
// kind and name and chained in the order they were added, so the owner can find one and
// drop the whole package. Records and containers come from the loader's fixed pools; the
// nodes' own small allocations come from 8 KiB pages freed in one sweep. Built on the main
// thread; the owners lock around every container operation.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/LoaderBase.h>
#include <util/lib_gf/GfList.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class DagNode;
namespace Resource {
class ResourceFactorySet;
}
}  // namespace Varn::Kiva::Engine::Dw::SceneGraph

namespace vireo::loader {

constexpr std::int32_t kPackKindCount = 18;
constexpr std::uint32_t kPackResourcePoolSize = 12288;
constexpr std::uint32_t kPackContainerPoolSize = 256;
constexpr std::uint32_t kPackBuckets = 64;
constexpr std::uint32_t kPackChainNone = 0x1FFFFF;  // 21 bits, all ones
constexpr std::uint32_t kMotionMinVersion = 49;     // motion binaries of version 48 and older are refused

// The kind of four type letters; -1 when they name none.
std::int32_t getPackResourceKind(const char* letters);
// "???" for a kind without a name.
const char* getPackResourceKindName(std::int32_t kind);
// The engine type code of a kind (0 for 12 and kinds without one).
std::uint32_t getPackResourceTypeCode(std::int32_t kind);
// The kind of an engine type code's letters.
std::int32_t getPackResourceKindFromCode(std::uint32_t code);

// The small allocations of a container's nodes: first fit in 8,192-byte pages, newest page
// first; Free does nothing, releasePages gives every page back at once.
class PackResourceAllocator {
public:
    static constexpr std::uint32_t kPageSpace = 8192;

    PackResourceAllocator() = default;
    ~PackResourceAllocator() { releasePages(); }
    PackResourceAllocator(const PackResourceAllocator&) = delete;
    PackResourceAllocator& operator=(const PackResourceAllocator&) = delete;

    // Null, with a report, above 8,192 bytes or when no page can be had.
    void* Allocate(std::uint32_t size, std::uint32_t alignment);
    void* Allocate(std::uint32_t size) { return Allocate(size, 4); }
    void Free(void*) {}
    void releasePages();
    std::uint32_t pageCount() const;

private:
    struct Page;
    Page* pages_ = nullptr;
};

class PackedResourceData : public Gf::GfHashedNodeBase<PackedResourceData> {
public:
    // kind 0-17 (another kind stops the program).
    PackedResourceData(std::uint32_t size, std::int32_t kind);
    // Gives a sub-handle back to the block that issued it.
    ~PackedResourceData() override;

    bool isEqual(const PackedResourceData* key) const override;
    std::uint32_t getHash() const override { return FixedName::hash(name_); }

    std::int32_t kind() const { return static_cast<std::int32_t>(flags_ & 0x3f); }
    std::uint32_t chainIndex() const { return (flags_ >> 6) & kPackChainNone; }
    void setChainIndex(std::uint32_t index) { flags_ = (flags_ & 0x3f) | ((index & kPackChainNone) << 6); }
    std::uint32_t size() const { return size_ & 0x7fffffff; }
    ResourceNode* node() const { return node_; }
    MovableHandle* handle() const { return handle_; }
    const FixedName& name() const { return name_; }

    void setNode(ResourceNode* node) { node_ = node; }
    void setHandle(MovableHandle* handle, MovableHandle* owner) {
        handle_ = handle;
        owner_ = owner;
    }
    void setName(const FixedName& name) { name_ = name; }

    // From the pack-resource pool; null when it is empty. destroy gives it back.
    static PackedResourceData* create(std::uint32_t size, std::int32_t kind);
    void destroy();

    static std::int32_t liveCount();
    static std::int32_t highestCount();

private:
    std::uint32_t flags_;
    std::uint32_t size_;
    ResourceNode* node_ = nullptr;
    MovableHandle* handle_ = nullptr;
    MovableHandle* owner_ = nullptr;
    FixedName name_{};
};

class PackedResourceDataContainer : public Gf::GfHashedNodeBase<PackedResourceDataContainer> {
public:
    // type: up to three characters (null: untyped).
    PackedResourceDataContainer(const char* type, const FixedName& name);
    // clear, then every page of the allocator goes back.
    ~PackedResourceDataContainer() override;

    // A key without a type matches a container of any type with that name.
    bool isEqual(const PackedResourceDataContainer* key) const override;
    std::uint32_t getHash() const override { return FixedName::hash(name_); }

    void addResource(PackedResourceData* record);
    PackedResourceData* findResource(std::int32_t kind, const FixedName& name);
    // Hands the blocks to the batched handle release and charges their bytes back.
    void clear();
    // The owner's release before clear: every node in chain order (newest first), then every
    // record back to its pool.
    void releaseResources();

    PackedResourceData* lastAdded() const { return lastAdded_; }
    std::uint32_t resourceCount() const;
    // Appends the names of its resources (bucket order); their count.
    std::int32_t collectResourceNames(std::vector<FixedName>* out) const;
    const FixedName& name() const { return name_; }
    std::uint32_t type() const { return type_; }
    PackResourceAllocator& allocator() { return allocator_; }

    MovableHandle* dataBlock = nullptr;
    MovableHandle* textureBlock = nullptr;
    std::uint32_t textureSize = 0;
    std::uint32_t dataSize = 0;
    std::int32_t mainCategory = -1;
    std::int32_t videoCategory = -1;

    // From the pack-container pool; null when it is empty. destroy runs the destructor and
    // gives it back.
    static PackedResourceDataContainer* create(const char* type, const FixedName& name);
    void destroy();

private:
    std::uint32_t type_ = 0;
    FixedName name_{};
    Gf::GfList buckets_[kPackBuckets];
    PackedResourceData* lastAdded_ = nullptr;
    PackResourceAllocator allocator_;
};

// What the builder hands nodes to, by kind; each is installed by its owner and a null hook
// means that owner does not exist yet.
struct PackBuildServices {
    bool (*effectsEnabled)() = nullptr;  // application flag 0x80; null: effect kinds are skipped
    bool (*residentReady)() = nullptr;   // the resident initialiser has finished
    void (*registerGameEffect)(const FixedName& name, const void* data) = nullptr;  // kind 12
    void (*addToEffectGraph)(ResourceNode* node) = nullptr;
    void (*pushEffectBuild)(std::int32_t kind, ResourceNode* node, std::int32_t flag) = nullptr;
    Varn::Kiva::Engine::Dw::SceneGraph::DagNode* worldGraph = nullptr;  // kinds 10, 13, 15
    Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceFactorySet* factories = nullptr;  // null: the global set
};
void setPackBuildServices(const PackBuildServices& services);
// The hooks installed now, so that an owner can change its own and keep the others.
PackBuildServices getPackBuildServices();

// One entry of a relocated package (size bytes) as a record; null when the package is not
// relocated, the index is past the table, or the entry has no data.
PackedResourceData* buildPackedResourceFromEntry(std::uint8_t* package, std::uint32_t size, std::uint32_t index,
                                                 const FixedName& packageName, MovableHandle* dataBlock,
                                                 MovableHandle* textureBlock, PackResourceAllocator* allocator,
                                                 std::int32_t flag);
// One entry as a registered node in a new record; null (after one report) for an entry the
// builder cannot make: no kind, an old or short motion, a range outside the data block, an
// empty pool, no factory or no node. The caller adds the record with addResource.
PackedResourceData* buildPackedResourceData(const std::uint8_t* data, std::uint32_t size, const FixedName& entryName,
                                            const char* letters, const FixedName& packageName,
                                            MovableHandle* dataBlock, MovableHandle* textureBlock,
                                            PackResourceAllocator* allocator, std::int32_t flag);

}  // namespace vireo::loader
