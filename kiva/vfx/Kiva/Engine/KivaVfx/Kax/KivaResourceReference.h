// How the effects engine finds resource nodes of the engine's scene graph: first through the
// chained references, then in the subtrees of the nodes it holds, then in the world's resource
// scene graph. It also hangs the effects' root node under that graph's root. A fixed reference
// (the bridge context's) never holds nodes: insert and remove do nothing. The effects side
// answers only its find (the found node's runtime resource); its other operations stop.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IResourceSceneGraph;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax::Resource {

namespace CS = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;

class KivaResourceReference final : public CS::IReferenceResource,
                                    public ::Varn::Kiva::Engine::Vfx::Common::Object,
                                    public CS::IReferenceResourceListener,
                                    public IV::IResourceReference {
public:
    explicit KivaResourceReference(bool fixed);
    // Tells every listener, then drops the root node and every held node.
    ~KivaResourceReference() override;
    KivaResourceReference(const KivaResourceReference&) = delete;
    KivaResourceReference& operator=(const KivaResourceReference&) = delete;

    // The graph searched last; null: none.
    void SetResourceSceneGraph(CS::IResourceSceneGraph* graph) { graph_ = graph; }
    CS::IResourceSceneGraph* GetResourceSceneGraph() const { return graph_; }
    // A "vfxr" root node appended under the graph's root (replacing an earlier one); false
    // without a graph root or memory.
    bool CreateRootNode();
    ResourceNode* GetRootNode() const { return root_.Get(); }
    // Searched before this one's own nodes, in order; removed again when it is released.
    void AddChainedReference(CS::IReferenceResource* reference);
    bool IsFixed() const { return fixed_; }

    // IReferenceResource.
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return std::int32_t(nodes_.size()); }
    ResourceNode* GetReference(std::int32_t index) override;
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override;
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode* node, std::int32_t position) override;
    void RemoveReference(ResourceNode* node) override;
    void ClearReferences() override { nodes_.clear(); }
    bool AddListener(CS::IReferenceResourceListener* listener) override;
    bool RemoveListener(CS::IReferenceResourceListener* listener) override;

    // IReferenceResourceListener: a chained reference went.
    void OnReferenceResourceReleased(CS::IReferenceResource* resource) override;

    // IResourceReference (effects side).
    void AddReferenceObserver(IV::IResourceReferenceObserver*) override;
    void RemoveReferenceObserver(IV::IResourceReferenceObserver*) override;
    IV::IResource* FindResource(std::uint32_t type, const void* id) override;
    void ReservedOperation4(void*, void*, void*, void*) override;
    void ReservedOperation5(void*) override;
    void ReservedOperation6(void*) override;
    void* ReservedOperation7(void*) override;
    void ReservedOperation8(void*, void*) override;

private:
    std::vector<::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode>> nodes_;
    std::vector<CS::IReferenceResourceListener*> listeners_;
    std::vector<CS::IReferenceResource*> chained_;
    bool destroying_ = false;
    bool fixed_;
    CS::IResourceSceneGraph* graph_ = nullptr;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode> root_;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Resource
