// What the draw environment needs of a placed light (base type 4): the property's renderer
// light node, which the environment's light sets collect. The light base object and its
// property implement it.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class LightNode;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr std::int32_t kLightBaseType = 4;

class ILightInstanceObjectProperty : public ILayoutInstanceObjectProperty {
public:
    // Null when the node could not be allocated.
    virtual ::Varn::Kiva::Engine::Dw::Renderer::LightNode* GetLightNode() = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
