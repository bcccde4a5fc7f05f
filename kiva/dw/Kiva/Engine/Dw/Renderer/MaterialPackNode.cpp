/*
 * Makes material pack nodes for the resource scene graph and finds the id of a resource root below
 * a node. Both factory methods funnel into CreateMaterialPackNode, which checks the type code
 * before it allocates. They ignore name, data and handle, so a new node starts without a child and
 * gets one later through SetChild.
 */
#include <Kiva/Engine/Dw/Renderer/MaterialPackNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Res = SceneGraph::Resource;

VIREO_REGISTER_NODE_TYPE(MaterialPackNode, &Res::ResourceNode::typeInfo);

namespace {
constexpr ::Varn::Kiva::Engine::Memory::AllocTag kNodeTag = ::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer");
// Lives as long as the program, so FindResourceRootId can return a reference to it when nothing
// matches.
const FixedName kEmptyId{};
}  // namespace

MaterialPackNode::MaterialPackNode() { SetResourceType(kTypeMaterialPack); }

MaterialPackNode* CreateMaterialPackNode(std::uint32_t type) {
    if (type != kTypeMaterialPack)
        plat::os::fatal("[Renderer] a material pack node cannot be made for type code 0x%08X", type);
    return new (kNodeTag) MaterialPackNode();
}

const FixedName& FindResourceRootId(const SceneGraph::DagNode* node) {
    // A null node skips the loop. Only direct children are looked at, not deeper descendants.
    for (const SceneGraph::DagNode* child = node ? node->GetFirstChild() : nullptr; child;
         child = child->GetNextSibling()) {
        if (const auto* root = SceneGraph::DownCast<Res::ResourceRoot>(child)) return root->GetResourceId();
    }
    return kEmptyId;
}

void MaterialPackNodeFactory::CreateNodeFromMemory(SceneGraph::ReferencePtr<Res::ResourceNode>& out,
                                                   const std::uint32_t* type, const char*, const void*, std::uint32_t,
                                                   std::int32_t) {
    // A null type goes on as code 0, so it meets the same check as a wrong code.
    out = CreateMaterialPackNode(type ? *type : 0);
}

Res::ResourceNode* MaterialPackNodeFactory::CreateNode(const std::uint32_t* type, const char*,
                                                       ::Varn::Kiva::Engine::Memory::Alternative::IHandle*,
                                                       std::int32_t) {
    return CreateMaterialPackNode(type ? *type : 0);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
