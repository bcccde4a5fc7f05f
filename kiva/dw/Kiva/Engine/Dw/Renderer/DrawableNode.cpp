/*
 * Registers the drawable type beneath CullingObject, sets the starting culling flags and frees the
 * light selection a drawable owns when it ends.
 */
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>

#include <Kiva/Engine/Dw/Renderer/LightManager.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

VIREO_REGISTER_NODE_TYPE(DrawableNode, &CullingObject::typeInfo);

DrawableNode::DrawableNode() {
    if (!(flags & kNoDefaultPass)) flags |= kDefaultPass;
    flags |= 0x30;
}

DrawableNode::~DrawableNode() { delete lightSelection; }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
