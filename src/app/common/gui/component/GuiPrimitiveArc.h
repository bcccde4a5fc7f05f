// The arc: a ring sector drawn by the GUI's arc program over one quad, for circular gauges.
// Its texture may drift at a constant speed. The sector starts at the top and runs clockwise
// (mirrored: the other way round) over angle radians, between the inner radius fraction and
// the outer edge.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <cstdint>

namespace vireo::gui {

class GuiPrimitiveArc : public GuiPrimitive {
public:
    GuiPrimitiveArc* asArc() override { return this; }
    static constexpr std::uint32_t kRecordBytes = 64;
    static constexpr std::uint8_t kNoBlendOverride = 0xFF;

    int getWidth() override { return int(width); }
    int getHeight() override { return int(height); }
    // The 64-byte arc record (not owned, it must outlive the arc; null clears the texture):
    // colour channels as R / 128, G / 128, B / 128, A / 255, the angle a fraction of a turn.
    void setImage(const std::uint8_t* record);
    void onActionsUpdated(float ms) override;
    // Nothing while its texture is not created yet, nor for a width of 0 (its edge softness
    // is 2 / width); without any texture it draws untextured.
    void drawBeforeChildren(int layer) override;

    float width = 100.0f;
    float height = 100.0f;
    float radius = 0.75f;
    float angle = 3.1415927f;
    float beginColor[4] = {};
    float endColor[4] = {};
    float texRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // left u, top v, right u, bottom v
    const GuiTextureManager::TextureInfo* textureInfo = nullptr;
    float offsetU = 0.0f;  // texture units, kept in 0..1
    float offsetV = 0.0f;
    float speedU = 0.0f;  // texels per 1/60 second
    float speedV = 0.0f;
    std::uint8_t blendOverride = kNoBlendOverride;
    bool mirrored = false;
};

}  // namespace vireo::gui
