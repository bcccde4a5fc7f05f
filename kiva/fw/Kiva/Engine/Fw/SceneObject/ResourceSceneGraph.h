// The world's resource scene graph and the per-actor reference resource.
//
// ResourceSceneGraph owns one tree under a root named "Root": a block of resource data
// ("VRKT" then four type characters) becomes a node through the factory registered for its
// kind, or a whole subtree when the type says "RES"/"res" (a resource package). It registers
// the scene-object node factories with the global factory set while it lives and drops them
// all when destroyed. The lookups the application answers from its own trees are 0 or null
// here. Loading thread; calls through one asynchronous manager never overlap.
//
// ReferenceResource is the list of resource trees an actor looks names up in: the scene
// graph first, then each referenced tree, front first.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Fw::SceneObject {

// The kind a data header names: "VRKT" then type bytes 4-7, each byte that is neither 0 nor a
// blank taken (A-Z lowered), first in the highest used byte. kPackedKind for "RES"/"res" in
// bytes 4-6; kNoKind for a block shorter than 8 bytes or without the magic.
inline constexpr std::uint32_t kNoKind = 0;
inline constexpr std::uint32_t kPackedKind = 0xFFFFFFFFu;
std::uint32_t KindFromHeader(const void* data, std::size_t size);

class ResourceSceneGraph : public ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph,
                           public SceneObjectMemoryObject {
public:
    static constexpr std::uint32_t kDataAlignment = 128;
    static constexpr const char* kDataLabel = "Kiva.Fw.ResourceSceneGraph";

    // Root "Root"; sets the factory set's flag and registers the node factories this build has.
    ResourceSceneGraph();
    // Drops every factory of the global set, then releases the root.
    ~ResourceSceneGraph() override;
    ResourceSceneGraph(const ResourceSceneGraph&) = delete;
    ResourceSceneGraph& operator=(const ResourceSceneGraph&) = delete;

    std::int32_t CreateNodeAsync(ResourceNode** out, std::int32_t request, const FixedName& name16, const char* name,
                                 IHandle* data, ResourceNode* parent, std::int32_t spare) override;
    // A block shorter than the 8-byte header is refused like a wrong magic.
    ResourceNode* CreateNode(const FixedName& name16, const char* name, IHandle* data, ResourceNode* parent,
                             std::int32_t spare) override;
    std::int32_t CreateNodeAsyncFromBytes(ResourceNode** out, std::int32_t spare, const FixedName& name16,
                                          const char* name, const void* bytes, std::uint32_t length,
                                          ResourceNode* parent) override;
    // The copy lives in the resource separate heap (alignment 128); a created node keeps it
    // (freed by the asynchronous manager's sweep, or with the graph when there is no
    // manager), otherwise it is freed here.
    ResourceNode* CreateNodeFromBytes(const FixedName& name16, const char* name, const void* bytes,
                                      std::uint32_t length, ResourceNode* parent) override;
    ResourceNode* AddNode(const char* name, const void* bytes, std::uint32_t length, ResourceNode* parent) override;
    std::int32_t RegisterRequest(const void* description) override;
    void ReleaseRequest(std::int32_t index) override;
    // Null or the root: nothing, with a level-2 report.
    void RemoveNode(ResourceNode* node) override;
    ResourceNode* FindNodeBelow(const FixedName& name, std::uint32_t kind, ResourceNode* node) override;
    ResourceNode* FindNode(const FixedName&, std::uint32_t) override { return nullptr; }
    ResourceNode* FindChild(const char* name, ResourceNode* node) override;
    std::int32_t CountNodesBelow(std::uint32_t, ResourceNode*) override { return 0; }
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetNodesBelow(ResourceNode**, std::int32_t, std::uint32_t, ResourceNode*, std::int32_t) override {
        return 0;
    }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    ResourceNode* GetRoot() override { return root_.Get(); }

private:
    ResourceNode* CreateFromCopy(ResourceNode** out, const FixedName& name16, const char* name, const void* bytes,
                                 std::uint32_t length, ResourceNode* parent, bool async);

    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode> root_;
    // Copies given to nodes while no asynchronous manager counts handles: nothing else would
    // free them, so they go with the graph.
    std::vector<IHandle*> unmanagedCopies_;
};

class ReferenceResource : public ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource,
                          public SceneObjectMemoryObject {
public:
    using IReferenceResourceListener = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener;
    using IResourceSceneGraph = ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph;

    // sceneGraph may be null (no world): only the references are searched then.
    explicit ReferenceResource(IResourceSceneGraph* sceneGraph);
    // Tells every listener, then releases every reference.
    ~ReferenceResource() override;
    ReferenceResource(const ReferenceResource&) = delete;
    ReferenceResource& operator=(const ReferenceResource&) = delete;

    std::int32_t GetResourceCount(std::uint32_t kind) override;  // a negative answer gives 0
    std::int32_t GetReferenceCount() override { return std::int32_t(references_.size()); }
    ResourceNode* GetReference(std::int32_t index) override;
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override;
    std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) override;
    // A position outside 0..count is clamped to it; null does nothing.
    void AddReference(ResourceNode* node, std::int32_t position) override;
    void RemoveReference(ResourceNode* node) override;
    void ClearReferences() override;
    bool AddListener(IReferenceResourceListener* listener) override;
    bool RemoveListener(IReferenceResourceListener* listener) override;
    void ReserveListeners(std::int32_t count);

    IResourceSceneGraph* GetSceneGraph() const { return sceneGraph_; }

private:
    IResourceSceneGraph* sceneGraph_;
    std::vector<::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode>> references_;
    std::vector<IReferenceResourceListener*> listeners_;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
