// The application's draw-layer table and the manager that lays it onto the renderer's draw
// manager: layer groups, named layers with their culling, the pass bits each layer takes
// part in, and a mask of layers the application switched off. The table is the
// application's read-only data. Main thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawManager;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

struct DrawLayerEntry {
    const char* name;
    std::uint8_t index;  // the draw manager's layer number and the bit in the enabled mask
    std::uint8_t group;
    std::uint8_t reserved0[2];
    std::uint8_t notCulled;
    std::uint8_t reserved1[3];
    std::uint32_t passMask;  // pass bits in which the layer takes part
};

struct DrawLayerGroupEntry {
    std::uint8_t b0, b1, b2;
};

struct DrawLayerTable {
    std::int32_t layerCount;
    std::int32_t groupCount;
    const DrawLayerEntry* const* layers;
    const DrawLayerGroupEntry* const* groups;
    const DrawLayerEntry* defaultLayer;
};

namespace DrawLayer {

class IDrawLayerManager {
public:
    virtual ~IDrawLayerManager() = default;
    virtual void Setup(const DrawLayerTable* table, ::Varn::Kiva::Engine::Dw::Renderer::DrawManager* drawManager) = 0;
    // Enables the layers taking part in a pass of passMask (and not switched off), disables
    // the rest; outGroups gets the groups of the enabled layers. The drawables of the
    // enabled layers, 0 when no group is enabled.
    virtual std::int32_t UpdateLayers(std::uint32_t passMask, std::uint32_t* outGroups) = 0;
    virtual const DrawLayerEntry* GetDefaultLayer() = 0;
    virtual std::int32_t FindLayer(const char* name) = 0;  // -1 when none
    virtual const DrawLayerEntry* GetLayer(std::int32_t index) = 0;  // null past the table
    virtual std::int32_t GetLayerCount() = 0;
    virtual const DrawLayerGroupEntry* GetLayerGroup(std::int32_t index) = 0;  // the group of layer index
    virtual void SetLayerEnabled(std::int32_t layerIndex, bool on) = 0;
    virtual bool IsLayerEnabled(std::int32_t layerIndex) = 0;
};

}  // namespace DrawLayer

// The world answers the manager under this name.
using IDrawLayerManager = DrawLayer::IDrawLayerManager;

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
