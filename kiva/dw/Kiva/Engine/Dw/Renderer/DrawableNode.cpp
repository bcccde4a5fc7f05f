#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

VIREO_REGISTER_NODE_TYPE(DrawableNode, &CullingObject::typeInfo);

DrawableNode::DrawableNode() {
    if (!(flags & kNoDefaultPass)) flags |= kDefaultPass;
    flags |= 0x30;
}

// The light selection has no kind of its own yet; nothing makes one.
DrawableNode::~DrawableNode() = default;

}  // namespace Varn::Kiva::Engine::Dw::Renderer
