// Lays the application's draw-layer table onto the renderer's draw manager (groups, then
// layers in table order) and switches layers on and off per pass. Neither the table nor the
// draw manager is owned. Main thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

namespace Varn::Kiva::Engine::Fw::SceneObject::DrawLayer {

class DrawLayerManager : public ::Varn::Kiva::Engine::Common::ISceneObject::DrawLayer::IDrawLayerManager,
                         public SceneObjectMemoryObject {
public:
    using DrawLayerEntry = ::Varn::Kiva::Engine::Common::ISceneObject::DrawLayerEntry;
    using DrawLayerGroupEntry = ::Varn::Kiva::Engine::Common::ISceneObject::DrawLayerGroupEntry;
    using DrawLayerTable = ::Varn::Kiva::Engine::Common::ISceneObject::DrawLayerTable;
    using DrawManager = ::Varn::Kiva::Engine::Dw::Renderer::DrawManager;

    DrawLayerManager() = default;
    ~DrawLayerManager() override = default;
    DrawLayerManager(const DrawLayerManager&) = delete;
    DrawLayerManager& operator=(const DrawLayerManager&) = delete;

    // Every layer enabled in the mask; groups added as (b1, b0, b2); each layer frustum-culled
    // unless the table says notCulled.
    void Setup(const DrawLayerTable* table, DrawManager* drawManager) override;
    std::int32_t UpdateLayers(std::uint32_t passMask, std::uint32_t* outGroups) override;
    const DrawLayerEntry* GetDefaultLayer() override { return table_ ? table_->defaultLayer : nullptr; }
    std::int32_t FindLayer(const char* name) override;
    // Null for an index outside the table's layers.
    const DrawLayerEntry* GetLayer(std::int32_t index) override;
    std::int32_t GetLayerCount() override { return table_ ? table_->layerCount : 0; }
    // Null for a layer outside the table or a group byte outside its groups.
    const DrawLayerGroupEntry* GetLayerGroup(std::int32_t index) override;
    // Bit layerIndex mod 32 of the enabled mask.
    void SetLayerEnabled(std::int32_t layerIndex, bool on) override;
    bool IsLayerEnabled(std::int32_t layerIndex) override;

private:
    const DrawLayerTable* table_ = nullptr;
    DrawManager* drawManager_ = nullptr;
    std::uint32_t enabledMask_ = 0;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::DrawLayer
