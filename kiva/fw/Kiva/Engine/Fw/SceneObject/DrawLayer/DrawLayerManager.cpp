/*
 * Copies a table of groups and layers into the draw manager, then decides for each pass which
 * layers draw. A layer is on when its pass mask meets the requested one and its bit in the enabled
 * mask is set. That mask starts at 0, so layers count as disabled until Setup or SetLayerEnabled
 * sets their bits.
 */
#include <Kiva/Engine/Fw/SceneObject/DrawLayer/DrawLayerManager.h>

#include <Kiva/Engine/Dw/Renderer/DrawManager.h>

namespace Varn::Kiva::Engine::Fw::SceneObject::DrawLayer {

void DrawLayerManager::Setup(const DrawLayerTable* table, DrawManager* drawManager) {
    table_ = table;
    drawManager_ = drawManager;
    // Setting up again discards earlier SetLayerEnabled choices.
    enabledMask_ = 0xFFFFFFFFu;
    if (!table_ || !drawManager_) return;
    for (std::int32_t i = 0; i < table_->groupCount; ++i) {
        const DrawLayerGroupEntry* group = table_->groups[i];
        drawManager_->AddBucketSet(group->b1, group->b0, group->b2);
    }
    for (std::int32_t i = 0; i < table_->layerCount; ++i) {
        const DrawLayerEntry* entry = table_->layers[i];
        drawManager_->AddDrawLayer(entry->name, entry->group);
        // Reaches the layer just added by taking the last one, so it relies on AddDrawLayer
        // appending.
        drawManager_->Layer(drawManager_->LayerCount() - 1)->cullByFrustum = entry->notCulled ? 0 : 1;
    }
}

std::int32_t DrawLayerManager::UpdateLayers(std::uint32_t passMask, std::uint32_t* outGroups) {
    std::uint32_t groups = 0;
    if (table_ && drawManager_) {
        for (std::int32_t i = 0; i < table_->layerCount; ++i) {
            const DrawLayerEntry* entry = table_->layers[i];
            const bool on = (passMask & entry->passMask) != 0 && IsLayerEnabled(entry->index);
            if (entry->index < drawManager_->LayerCount()) drawManager_->Layer(entry->index)->enabled = on ? 1 : 0;
            // A layer in group 3 adds 8 to the mask; group 33 shares bit 1 with group 1.
            if (on) groups |= 1u << (entry->group & 31);
        }
    }
    if (outGroups) *outGroups = groups;
    // A nonzero mask also proves that drawManager_ is set, as the loop needs it.
    return groups ? drawManager_->CountLayerObjects() : 0;
}

std::int32_t DrawLayerManager::FindLayer(const char* name) {
    return drawManager_ ? drawManager_->FindDrawLayer(name) : -1;
}

const DrawLayerManager::DrawLayerEntry* DrawLayerManager::GetLayer(std::int32_t index) {
    if (!table_ || index < 0 || index >= table_->layerCount) return nullptr;
    return table_->layers[index];
}

const DrawLayerManager::DrawLayerGroupEntry* DrawLayerManager::GetLayerGroup(std::int32_t index) {
    const DrawLayerEntry* layer = GetLayer(index);
    // A layer found by GetLayer means table_ is not null.
    if (!layer || layer->group >= table_->groupCount) return nullptr;
    return table_->groups[layer->group];
}

void DrawLayerManager::SetLayerEnabled(std::int32_t layerIndex, bool on) {
    // Layers 1 and 33 share bit 1, so switching one switches both.
    const std::uint32_t bit = 1u << (std::uint32_t(layerIndex) & 31);
    enabledMask_ = on ? enabledMask_ | bit : enabledMask_ & ~bit;
}

bool DrawLayerManager::IsLayerEnabled(std::int32_t layerIndex) {
    return (enabledMask_ >> (std::uint32_t(layerIndex) & 31) & 1u) != 0;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::DrawLayer
