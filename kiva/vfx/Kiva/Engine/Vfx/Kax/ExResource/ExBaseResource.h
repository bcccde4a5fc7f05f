// The base of every runtime resource: it holds a resource binary (through a link handle to
// movable memory), its type code and 16-byte id, the references its data names (ids, types
// and a cache of the resolved resources) and the lists of what it references and what
// references it, kept in the default resource manager's pool. Derived classes read their
// binary, set up the reference table and build the engine object.
//
// The binary's header (type code at 4, image offset at 14, size at 16) and its relocatable
// image are checked against the block size before any use (ResourceBinaryFormat.txt); a
// binary that fails leaves the resource without data, with the derived class's binary
// status and a level-1 report. Misuse (counter overflows, wrong observer calls, slots the
// base does not implement) stops the program. No lock: the resource pass's thread.
#pragma once
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Map {
class ResourceMap;
}

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

using IVfxObject::ILinkHandle;
using IVfxObject::ILinkHandleObserver;
using IVfxObject::IResource;
using IVfxObject::IResourceObserver;
using IVfxObject::IResourceReference;
using IVfxObject::IResourceReferenceObserver;

// The checked header of a resource binary: where its image lies and how long it is.
struct ResourceBinary {
    std::uint32_t type = 0;
    std::uint32_t size = 0;          // the size word, never more than the block
    std::uint32_t imageOffset = 0;
    KivaVfx::Resource::ChunkView image;
    std::uint32_t mainRecord = 0;    // image offset of the main record
};

class ExBaseResource : public Common::Object,
                       public IResource,
                       public IResourceReference,
                       public IResourceReferenceObserver,
                       public ILinkHandleObserver {
public:
    static constexpr std::uint16_t kFlagBuilt = 0x0001;
    static constexpr std::uint16_t kFlagUnregistered = 0x0004;
    static constexpr std::uint16_t kFlagUnlinking = 0x0008;
    static constexpr std::uint16_t kFlagOwnsData = 0x0010;
    static constexpr std::uint16_t kFlagQueued = 0x0020;
    static constexpr std::uint16_t kFlagReferenceTables = 0x0040;
    static constexpr std::uint16_t kFlagMoved = 0x0100;
    static constexpr std::uint16_t kMaxReferrers = 32767;
    static constexpr std::uint32_t kPosterityScratch = 4096;
    static constexpr std::uint32_t kCloneCategory = 41;
    static constexpr std::uint32_t kHandleCategory = 56;
    static constexpr std::uint32_t kBinaryHeaderSize = 20;

    explicit ExBaseResource(std::uint8_t category);
    ~ExBaseResource() override;  // the derived destructor begins with UnlinkReferrers
    ExBaseResource(const ExBaseResource&) = delete;
    ExBaseResource& operator=(const ExBaseResource&) = delete;

    // IResource.
    void AddObserver(IResourceObserver* observer) override;
    void RemoveObserver(IResourceObserver* observer) override;
    const std::uint32_t* GetResourceType() const override { return &type_; }
    const std::uint8_t* GetResourceId() const override { return id_; }
    IResourceReference* GetResourceReference() override { return this; }
    ILinkHandle* GetLinkHandle() const override { return handle_; }
    std::uint16_t GetStatus() const override { return status_; }
    std::uint32_t GetStatusLevel(std::uint16_t code) const override;
    int FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const override;
    void PrintStatus() override { PrintStatus(nullptr); }
    std::uint32_t GetMemorySize() const override { return extraMemorySize_; }
    std::uint32_t GetDataSize() const override;
    void Rebuild() override;
    void Build() override;
    void AsynchronousBuild() override;
    void StopAsynchronousBuild() override;
    bool IsAsynchronousBuildFinished() const override { return !(flags_ & kFlagQueued); }
    const std::uint8_t* GetReferenceIds() const override { return referenceIds_; }
    const std::uint32_t* GetReferenceTypes() const override { return referenceTypes_; }
    std::uint16_t GetReferenceCount() const override { return referenceCount_; }
    void OnEndedGC() override { flags_ &= std::uint16_t(~kFlagMoved); }
    bool IsIdle() const override { return true; }
    void ReplaceWithUnknownHandle(ILinkHandle* handle, void* allocator) override;
    void ReplaceHandle(ILinkHandle* handle) override;
    void ReplaceData(const void* binary) override;
    void ReleaseResourceData() override;
    bool AsynchronousUpdate(IVfxObject::IResourceManager* manager) override;
    void PrintStatus(const char* asset) override;
    void AddReference(IResource* resource) override;
    void RemoveReference(IResource* resource) override;
    void UnlinkReference(IResource* resource) override { RemoveReference(resource); }
    void OnReferenceDestroyed(IResource*) override {}
    void OnReferenceReplaced(IResource*) override {}
    std::uint32_t SetStatus(std::uint16_t code) override;
    void ClearStatus() override { status_ = 0; }
    bool HasStatus() const override { return status_ != 0; }
    bool SetupReferenceTable() override;

    // IResourceReference: a resource answers FindResource_ (type, id, false).
    void AddReferenceObserver(IResourceReferenceObserver* observer) override;
    void RemoveReferenceObserver(IResourceReferenceObserver* observer) override;
    IResource* FindResource(std::uint32_t type, const void* id) override { return FindResource_(type, id, false); }
    void ReservedOperation4(void*, void*, void*, void*) override;
    void ReservedOperation5(void*) override;
    void ReservedOperation6(void*) override;
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override;

    // IResourceReferenceObserver (the finder).
    IResourceReferenceObserver* GetNextReferenceObserver(IResourceReference* reference) override;
    void SetNextReferenceObserver(IResourceReference* reference, IResourceReferenceObserver* next) override;
    void OnReferenceUpdated(IResourceReference*) override {}
    void OnReferenceReleased(IResourceReference* reference) override;

    // ILinkHandleObserver (the data handle).
    ILinkHandleObserver* GetNextObserver(ILinkHandle* handle) override;
    void SetNextObserver(ILinkHandle* handle, ILinkHandleObserver* next) override;
    void OnLinkHandleDestroying(ILinkHandle* handle) override;
    void OnLinkHandleReleased(ILinkHandle* handle) override;
    void OnLinkHandleMoved(ILinkHandle*, std::int32_t) override {}

    // Takes the binary behind handle (blockSize bytes) and finder (null: the default
    // context's, absent in this build: stops). False, no data kept, the binary status set
    // and reported at level 1, when the header, the image or the main record do not check.
    bool SetResourceData(ILinkHandle* handle, std::uint32_t blockSize, IResourceReference* finder);
    // A copy of size bytes becomes the resource's own data. Size 0 stops.
    bool SetResourceDataCopy(const void* binary, std::uint32_t size, IResourceReference* finder,
                             std::uint32_t alignment);
    // A handle over a fresh copy of size bytes (category 41); the caller owns both (delete the
    // handle, Memory::Free the block). Stops without an effects manager.
    static ILinkHandle* CloneResourceData_Static_(const void* binary, std::uint32_t size, std::uint32_t alignment);
    // Checks a resource binary of blockSize bytes; false with the reason in why.
    static bool CheckBinary(const std::uint8_t* binary, std::uint32_t blockSize, ResourceBinary* out,
                            KivaVfx::Resource::ChunkRefusal* why);
    // The 16-byte id of a checked binary (zeros for types without one).
    static void GetResourceIdOfBinary(const ResourceBinary& binary, std::uint8_t* id);

    void DetachData();
    void Register();
    void RequestAsynchronousBuild();
    void CancelAsynchronousBuild();
    void OnAsynchronousBuildDequeued();
    void MarkMoved();
    bool AllocateReferenceTables(std::uint16_t count);
    void FreeReferenceTables();
    std::uint32_t RefreshReferenceCache();
    void ResolveReferences();
    IResource* FindResource_(std::uint32_t type, const void* id, bool cacheOnly);
    void LinkReferences();
    void AddReferrer(ExBaseResource* referrer);
    void RemoveReferrer(ExBaseResource* referrer);
    void UnlinkReferrers();
    // Every referrer's OnReferenceReplaced, kRefreshBatch at a time; removals asked for
    // meanwhile wait until the walk is over.
    void RefreshReferrers();
    static constexpr std::uint32_t kRefreshBatch = 4096;
    std::int32_t GetPosterityResourceReferenceList_(std::int32_t depth, ExBaseResource** out, std::uint32_t capacity,
                                                    std::uint32_t first);

    // Text of a type code, "rtype(leaf[6c,65,61,66])", of an id, "rid(name)", and both with a
    // message, "message rid(...), rtype(...)". Static buffers: the next call overwrites them.
    static const char* TypeText(std::uint32_t type);
    static const char* IdText(const std::uint8_t* id);
    static const char* DescribeText(const char* message, const std::uint8_t* id, std::uint32_t type);

    std::uint16_t GetFlags() const { return flags_; }
    std::uint16_t GetReferencedCount() const { return referencedCount_; }
    std::uint32_t ReferrerCount() const;
    ExBaseResource* ReferrerAt(std::uint32_t n) const;
    bool IsReferencing(const ExBaseResource* resource) const;
    const ResourceBinary& GetBinary() const { return binary_; }
    ResourceTag* TypeTag() { return &typeTag_; }
    ResourceTag* QueueTag() { return &queueTag_; }
    static ExBaseResource* FromResource(IResource* resource);

protected:
    // The status a derived class records for a binary that fails its checks (0: none).
    virtual std::uint16_t BinaryErrorStatus_() const { return 0; }
    // Stores the handle, relocates once, observes, and renews the reference table.
    void ReplaceCore_(ILinkHandle* handle, std::uint32_t blockSize);
    void SetType_(std::uint32_t type) { type_ = type; }
    void SetId_(const std::uint8_t* id);

    std::uint32_t type_ = 0;
    std::uint8_t id_[IVfxObject::kResourceIdSize] = {};
    ILinkHandle* handle_ = nullptr;
    ResourceBinary binary_;
    bool imageChecked_ = false;  // our own mark: the image's flag byte is never trusted
    bool lockedByUs_ = false;
    ResourceTag typeTag_;
    ResourceTag queueTag_;
    IResourceReference* finder_ = nullptr;
    void* resourceObject_ = nullptr;
    std::uint8_t* referenceIds_ = nullptr;
    std::uint32_t* referenceTypes_ = nullptr;
    Common::Map::ResourceMap* cache_ = nullptr;
    void* referenceBlock_ = nullptr;
    std::uint32_t extraMemorySize_ = 0;
    std::uint32_t referencesKey_ = 0;
    std::uint32_t referrersKey_ = 0;
    std::uint32_t pendingKey_ = 0;
    ExResourceManager* manager_ = nullptr;
    std::uint16_t flags_ = 0;
    std::uint16_t flags2_ = 0;
    std::uint16_t status_ = 0;
    std::uint16_t referenceCount_ = 0;
    std::uint16_t referencedCount_ = 0;
    std::uint8_t category_ = 0;
    IResourceObserver* firstObserver_ = nullptr;
    IResourceReferenceObserver* nextReferenceObserver_ = nullptr;
    ILinkHandleObserver* nextLinkObserver_ = nullptr;
    void* copiedBlock_ = nullptr;  // the block CloneResourceData_Static_ made for this resource
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
