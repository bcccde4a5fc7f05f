// What the framework's draw tasks ask of the world's draw-layer manager: for a pass kind
// (1 main, 2 filter, 8 menu), enable exactly the draw layers of that kind. Main thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IDrawLayerManager {
public:
    virtual ~IDrawLayerManager() = default;
    // Enables the layers whose pass mask shares a bit with passMask (and disables the
    // others); outGroups receives the bucket-set mask of the enabled layers. The number of
    // objects in the enabled layers, 0 when no layer is enabled.
    virtual std::int32_t UpdateLayers(std::uint32_t passMask, std::uint32_t* outGroups) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
