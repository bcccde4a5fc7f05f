// The rectangle the maps draw a map picture with. With a source record it is an ordinary
// rectangle; without one it draws the map image record the map code fills and keeps: one
// colour channel of the map texture (by the picture's layer), placed at an offset and turned
// about its centre, hidden by the map's layer switches, through the map program that also
// clips to the navigation circle. It can also report the part of its picture revealed so far.
#pragma once
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <cstdint>

namespace vireo::gui {

struct GuiMapImage;

class GuiPrimitiveRectangleOld : public GuiPrimitiveRectangle {
public:
    static constexpr std::int32_t kMapProgram = 6;

    GuiPrimitiveRectangleOld() = default;
    GuiPrimitiveRectangleOld* asRectangleOld() override { return this; }

    bool hasMapImage() const { return mapImage != nullptr; }
    int getWidth() override;
    int getHeight() override;
    void drawBeforeChildren(int layer) override;
    void drawAfterChildren(int layer) override;
    // Draws the map image (nothing without one or when the layer switches hide it).
    void drawMapImage(const GuiDrawOverride* override);
    // The placement and the picture's size, narrowed with flag 0x20 to the revealed rows and
    // columns in eighths; false when nothing is revealed (the outputs keep the whole picture).
    bool getVisibleRect(float outPlacement[4], std::int32_t* outWidth, std::int32_t* outHeight) const;
    // The colour channel a layer draws from: layer - 1 below 3, else 0 (also for 0 and below).
    static std::int32_t channelOfLayer(std::int32_t layer);

    const GuiMapImage* mapImage = nullptr;  // the map code's, not owned
    float placement[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x, y, rotation (applied negated), reported value
    const GuiTextureManager::TextureInfo* mapTextureInfo = nullptr;
};

}  // namespace vireo::gui
