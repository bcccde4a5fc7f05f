// Effect resources as scene-graph resource nodes. A node keeps the resource data in a movable
// block, wraps the block's address in an effects Handle, builds the runtime resource over it
// and names itself after the resource's id. Compaction reaches the node through the block's
// listener and is passed on to the handle once; look-ups of the runtime resource go to the
// node's reference resource. A node that cannot get memory, or is given zero bytes, keeps an
// error (k << 16) and stays in the graph under a name of spaces. No lock: the loader, the
// compaction and the effects manager serialise their calls on a node.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Memory {
class Handle;
}
namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {
class ExBaseResource;
class ExLeafResource;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax::Sgnode {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;
using ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;
using ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener;
using ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTrait;
using ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo;
using ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode;
using ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

inline constexpr std::uint32_t kTypeRootResource = MakeTypeCode("vfxr");

class BaseResourceSgnode : public NodeTrait<BaseResourceSgnode, ResourceNode>,
                           public IReferenceResourceListener,
                           public Alt::IHandleListener,
                           public IV::IResourceObserver,
                           public IV::IResourceReference {
public:
    static NodeTypeInfo typeInfo;
    using Resource = ::Varn::Kiva::Engine::Vfx::Kax::ExResource::ExBaseResource;

    enum Error : std::uint8_t { kErrorNone = 0, kErrorNoResource = 1, kErrorNoHandle = 2, kErrorZeroBinary = 3 };
    static constexpr std::uint32_t kHandleCategory = 14;
    static constexpr std::uint32_t kCopyAlignment = 128;
    static constexpr std::uint32_t kModelCopyAlignment = 16;
    static constexpr const char* kCopyLabel = "Kiva.Vfx.Kax.CloneResourceData";

    BaseResourceSgnode() = default;
    ~BaseResourceSgnode() override;
    BaseResourceSgnode(const BaseResourceSgnode&) = delete;
    BaseResourceSgnode& operator=(const BaseResourceSgnode&) = delete;

    // Copies size bytes into a block of the copy space that the node owns; zero bytes or a
    // block that cannot be had give error 3. reference null: the bridge's default one (none:
    // the program stops). Then builds the runtime resource.
    void InitializeFromData(const void* data, std::uint32_t size, IReferenceResource* reference,
                            std::uint32_t alignment = kCopyAlignment);
    // Takes block as it is (the caller keeps it alive while the node holds it).
    void InitializeFromBlock(Alt::IHandle* block, IReferenceResource* reference);

    bool IsResourceActive() const;
    std::uint32_t GetErrorCode() const;
    std::uint32_t GetErrorLevel(std::uint32_t code) const;
    int FormatError(std::uint32_t code, char* buffer, std::size_t size) const;
    void SetError(std::uint8_t k);
    bool HasError() const { return error_ != kErrorNone; }
    void RebuildResource();
    void BuildResource();
    void AsynchronousBuildResource();
    bool IsAsynchronousBuildFinished() const;
    // The node's release (named apart from the reference count's Release): data, runtime
    // resource, effects handle and reference resource go.
    void ReleaseNode();
    // With a runtime resource only: the old data goes and block becomes the resource's data.
    void ReplaceData(Alt::IHandle* block);
    // The same over a copy of data (its size word at 16); a word of 0 or above size gives
    // error 3 and keeps the old data.
    void ReplaceDataFromBinary(const void* data, std::uint32_t size);
    void PrintError() const;

    // The loaders' build step: the runtime resource is built at once, so the step is finished.
    bool Build() override;
    // Built once the runtime resource is active (a node without one has nothing to build);
    // failed with a node error, or when the resource stays inactive with a status.
    bool IsBuilt() const override;
    bool HasBuildFailed() const override;

    Resource* GetRuntimeResource() const { return resource_; }
    Alt::IHandle* GetDataBlock() const { return block_; }
    void* GetDataAddress() const { return address_; }
    ::Varn::Kiva::Engine::Vfx::Common::Memory::Handle* GetEffectsHandle() const { return handle_; }
    IReferenceResource* GetReferenceResource() const { return reference_; }
    bool OwnsData() const { return ownsData_ != 0; }

    // The bridge's reference resource for nodes made without one (the context's, once the
    // world is bound); null: none.
    static void SetDefaultReferenceResource(IReferenceResource* reference);
    static IReferenceResource* GetDefaultReferenceResource();
    // Where copies of resource data go; null: the resource separate heap.
    static void SetCopySpace(Alt::ISpace* space);
    static Alt::ISpace* GetCopySpace();

    // IReferenceResourceListener.
    void OnReferenceResourceReleased(IReferenceResource* resource) override;
    // IHandleListener.
    void OnHandleMoved(Alt::IHandle* block, std::uint32_t userValue, std::int32_t delta) override;
    void OnHandleReleased(Alt::IHandle* block, std::uint32_t userValue) override;
    // IResourceObserver.
    IV::IResourceObserver* GetNextObserver(IV::IResource*) override { return nextObserver_; }
    void SetNextObserver(IV::IResource*, IV::IResourceObserver* next) override { nextObserver_ = next; }
    void OnReferrerAdded(IV::IResource* resource, IV::IResource* referrer) override;
    void OnReferrerRemoved(IV::IResource* resource, IV::IResource* referrer) override;
    // IResourceReference.
    void AddReferenceObserver(IV::IResourceReferenceObserver* observer) override;
    void RemoveReferenceObserver(IV::IResourceReferenceObserver* observer) override;
    IV::IResource* FindResource(std::uint32_t type, const void* id) override;
    void ReservedOperation4(void*, void*, void*, void*) override;
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}

protected:
    // The runtime resource made apart from any data (no block, no handle, no reference
    // resource) becomes the node's: named after it, or error 1 when there is none.
    void AdoptResource_(Resource* resource);
    // The runtime resource over handle (blockSize bytes), or null when it cannot be made.
    virtual Resource* CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) {
        (void)handle, (void)blockSize;
        return nullptr;
    }
    virtual std::uint32_t TypeCode_() const { return ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::kTypeNull; }
    // Leaf-instance nodes do not observe their resource.
    virtual bool ObservesResource_() const { return true; }
    // Data blocks beyond the main one let go (first step of ReleaseNode); none here.
    virtual void ReleaseExtraData_() {}

private:
    void Attach_(IReferenceResource* reference);
    void Name_();
    void ReleaseData_();
    void ReplaceCore_(Alt::IHandle* block);
    void DestroyResource_();

    Resource* resource_ = nullptr;
    Alt::IHandle* block_ = nullptr;
    ::Varn::Kiva::Engine::Vfx::Common::Memory::Handle* handle_ = nullptr;
    Alt::HandleListenerElement* token_ = nullptr;
    void* address_ = nullptr;
    std::uint16_t ownsData_ = 0;
    bool lockedForLife_ = false;
    IV::IResourceObserver* nextObserver_ = nullptr;
    bool releasing_ = false;
    IV::IResourceReferenceObserver* firstObserver_ = nullptr;
    IReferenceResource* reference_ = nullptr;
    std::uint8_t error_ = kErrorNone;
};

// A "veff" resource: its runtime resource is the effect resource of the effects manager's
// default context.
class EffectResourceSgnode : public NodeTrait<EffectResourceSgnode, BaseResourceSgnode> {
public:
    static NodeTypeInfo typeInfo;
    ~EffectResourceSgnode() override;

protected:
    Resource* CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) override;
    std::uint32_t TypeCode_() const override { return IV::kResourceTypeVeff; }
};

// A "vtex" resource: its runtime resource is a texture resource, built with the node.
class TextureResourceSgnode : public NodeTrait<TextureResourceSgnode, BaseResourceSgnode> {
public:
    static NodeTypeInfo typeInfo;
    ~TextureResourceSgnode() override;

    // Over an engine texture that the host already has: no resource data, the node is named
    // after the 16-byte id and its resource is a bare-texture one.
    void InitializeFromTexture(const std::uint8_t* id, ::Varn::Kiva::Engine::Vfx::RenderInterface::EngineObject texture);
    // As the base forms, with the texture's image data in a block of its own (null: the
    // image lies in the resource data). The texture is made from that block's bytes; the node
    // then follows its moves and passes them to the texture resource. The block stays the
    // caller's and, like the main block, must outlive the node (a space that tells of its
    // release makes the node forget it).
    using BaseResourceSgnode::InitializeFromBlock;
    using BaseResourceSgnode::InitializeFromData;
    void InitializeFromData(const void* data, std::uint32_t size, Alt::IHandle* image, IReferenceResource* reference);
    void InitializeFromBlock(Alt::IHandle* block, Alt::IHandle* image, IReferenceResource* reference);
    Alt::IHandle* GetImageBlock() const { return image_; }

    // The main block as the base does; the image block to the texture resource; any other
    // block stops the program (the node listens to no other).
    void OnHandleMoved(Alt::IHandle* block, std::uint32_t userValue, std::int32_t delta) override;
    void OnHandleReleased(Alt::IHandle* block, std::uint32_t userValue) override;

protected:
    Resource* CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) override;
    std::uint32_t TypeCode_() const override { return IV::kResourceTypeVtex; }
    void ReleaseExtraData_() override;

private:
    Alt::IHandle* image_ = nullptr;
    Alt::HandleListenerElement* imageToken_ = nullptr;
};

// A "vmdl" resource: its runtime resource is a model resource, built later (Build or the
// resource manager's pass).
class ModelResourceSgnode : public NodeTrait<ModelResourceSgnode, BaseResourceSgnode> {
public:
    static NodeTypeInfo typeInfo;
    ~ModelResourceSgnode() override;

protected:
    Resource* CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) override;
    std::uint32_t TypeCode_() const override { return IV::kResourceTypeVmdl; }
};

// A "leaf" resource: its runtime resource is a leaf resource, built later (Build, the
// resource manager's pass). The queries pass through to it and answer 0 or false without one.
class LeafResourceSgnode : public NodeTrait<LeafResourceSgnode, BaseResourceSgnode> {
public:
    static NodeTypeInfo typeInfo;
    ~LeafResourceSgnode() override;

    void BuildFor(const std::uint8_t* id);
    std::uint32_t GetActorIdCount(std::uint32_t binaryId) const;
    std::uint32_t GetActorIdInfo(std::uint32_t binaryId, std::uint32_t index, const char** outName) const;
    bool InvalidateLeaf(std::uint32_t binaryId);
    bool ValidateLeaf(std::uint32_t binaryId);
    // "leaf" or "vins".
    std::uint32_t GetTypeCode() const { return TypeCode_(); }
    ::Varn::Kiva::Engine::Vfx::Kax::ExResource::ExLeafResource* GetLeafResource() const;

protected:
    Resource* CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) override;
    std::uint32_t TypeCode_() const override { return IV::kResourceTypeLeaf; }
    // The release framed by the destruct lines under the class's name; once.
    void ReleaseLogged_(const char* className);

private:
    bool released_ = false;
};

// A "vins" resource: its runtime resource is a leaf-instance resource, which the node does
// not observe; the world-wide passes build these nodes.
class LeafinsResourceSgnode : public NodeTrait<LeafinsResourceSgnode, LeafResourceSgnode> {
public:
    static NodeTypeInfo typeInfo;
    ~LeafinsResourceSgnode() override;

protected:
    Resource* CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) override;
    std::uint32_t TypeCode_() const override { return IV::kResourceTypeVins; }
    bool ObservesResource_() const override { return false; }
};

// The root of an effect resource tree ("vfxr"): no data, no runtime resource.
class RootResourceSgnode : public NodeTrait<RootResourceSgnode, BaseResourceSgnode> {
public:
    static NodeTypeInfo typeInfo;
    RootResourceSgnode();
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Sgnode
