/*
 * Searches the background loader's blocks for layout data and wraps a block in a reference binder.
 * Both finders share one type search, and null passes through each step, so their calls can be
 * nested without checks in between.
 */
#include <app/common/GameMain/scene/GameMapLayout.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/BgMapSet.h>

namespace vireo {
namespace {
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

Res::ResourceNode* layoutIn(Res::ResourceNode* block) {
    if (block == nullptr) return nullptr;
    const std::uint32_t type = ::Varn::Kiva::Engine::Lay::Calyra::Resource::GetLayoutResourceTypeCode();
    const std::vector<Res::ResourceNode*> layouts = block->FindAllNodes(&type, true);
    // With several layouts in one block, the first one found wins.
    return layouts.empty() ? nullptr : layouts.front();
}
}  // namespace

Res::ResourceNode* findMapLayoutBlock(loader::BgLoader* bg) {
    if (bg == nullptr) return nullptr;
    const std::int32_t location = bg->getCurrentLocation();
    if (location < 0) return nullptr;
    // The sky block and the like carry no layout: the map's is the first block that does.
    for (std::int32_t block = 0; block < loader::kBgBlockBits; ++block) {
        if (!bg->isBlockLoaded(block)) continue;
        Res::ResourceNode* node = bg->findBlockNode(location, block, false);
        // A null node needs no check of its own, since layoutIn answers null for it. With blocks 0
        // and 3 loaded and a layout only in 3, block 3's node is returned: the block, not the
        // layout, because the binder must refer to the block.
        if (layoutIn(node) != nullptr) return node;
    }
    return nullptr;
}

Res::ResourceNode* findBlockLayoutData(Res::ResourceNode* block) { return layoutIn(block); }

::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* newBlockLayoutBinder(Res::ResourceNode* block) {
    if (block == nullptr) return nullptr;
    // Another binder is allocated on each call, even for the same block.
    auto* binder = new ::Varn::Kiva::Engine::Fw::SceneObject::ReferenceResource(nullptr);
    binder->AddReference(block, 0);
    return binder;
}

}  // namespace vireo
