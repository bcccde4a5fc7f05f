// The resource node of a material pack ("mpm"): a container node in the resource scene graph
// holding one counted child node, released with it. Made by the pack factory only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

inline constexpr std::uint32_t kTypeMaterialPack = SceneGraph::Resource::MakeTypeCode("mpm");

class MaterialPackNode final : public SceneGraph::NodeTrait<MaterialPackNode, SceneGraph::Resource::ResourceNode> {
public:
    static SceneGraph::NodeTypeInfo typeInfo;

    MaterialPackNode();  // empty id, type "mpm", no child
    ~MaterialPackNode() override = default;

    SceneGraph::Node* GetChild() const { return child_.Get(); }
    // Counts child and releases the one held before.
    void SetChild(SceneGraph::Node* child) { child_ = child; }

private:
    SceneGraph::ReferencePtr<SceneGraph::Node> child_;
};

// A new pack node (count 0) for type, which must be "mpm": any other code stops the program.
// Null when it cannot be allocated.
MaterialPackNode* CreateMaterialPackNode(std::uint32_t type);

// The resource id of node's first child that is a ResourceRoot (or derived from one); the
// empty id when there is none (or no node).
const FixedName& FindResourceRootId(const SceneGraph::DagNode* node);

class MaterialPackNodeFactory final : public SceneGraph::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SceneGraph::ReferencePtr<SceneGraph::Resource::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SceneGraph::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                                   ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                                   std::int32_t extra) override;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
