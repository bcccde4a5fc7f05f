// The map's layout as the map load takes it: the layout data of the background loader's
// block and a binder over that block, so the layout's objects find the block's resources
// (the area faces' collision models).
#pragma once

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IReferenceResource;
}
namespace vireo::loader {
class BgLoader;
}

namespace vireo {

// The lowest loaded block of the loader's current location whose node holds a layout; null
// without a loader, a location or such a block.
Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* findMapLayoutBlock(loader::BgLoader* bg);
// The block's layout node; null without a block or a layout in it.
Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* findBlockLayoutData(
    Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* block);
// A new binder referring to the block (the caller owns it); null without a block.
Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* newBlockLayoutBinder(
    Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* block);

}  // namespace vireo
