// The scroll: an image that tiles across its rectangle and drifts at a constant speed. Its
// texture repeats every texel scale x texture size screen pixels whatever its scale or
// rotation. A nine-grid in a mask mode draws it through its own shape (GuiPrimitiveNineGrid).
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <cstdint>

namespace vireo::gui {

class GuiPrimitiveScroll : public GuiPrimitiveResizable {
public:
    GuiPrimitiveScroll* asScroll() override { return this; }
    static constexpr std::uint32_t kRecordBytes = 64;

    int getWidth() override { return width; }
    int getHeight() override { return height; }
    // The 64-byte scroll record (not owned, it must outlive the scroll; null clears it): the
    // texture looked up by name, the display size kept as 16 bits; a moving scroll starts at
    // an offset of 0..255 pixels that differs from one scroll to the next.
    void setImage(const std::uint8_t* record);
    // Drifts while the record and a created texture exist; never when a texel scale or the
    // texture size is 0.
    void onActionsUpdated(float ms) override;
    // Nothing without a record or a texture info; untextured while the texture is not created.
    // Inside an active mask the offsets restart once and the corners carry mask coordinates.
    void drawBeforeChildren(int layer) override;

    // The pattern's repeat in screen pixels over texture (du across, dv down); false when it
    // has none (a texel scale of 0, a texture of no size), and then nothing is drawn.
    bool repeatPeriod(const GuiTextureManager::Texture& texture, float* du, float* dv) const;
    float texelScaleX() const;  // screen pixels per texel
    float texelScaleY() const;
    float speedU() const;  // pixels per 1/60 second
    float speedV() const;
    // The record's corner colour (ARGB) of corner 0-3: top-left, bottom-left, top-right,
    // bottom-right.
    std::uint32_t cornerColour(int corner) const;
    // Under a mask both offsets restart at 0, once.
    void resetOffsetsOnce();
    const GuiTextureManager::TextureInfo* lookUpTexture();

    const GuiTextureManager::TextureInfo* textureInfo = nullptr;
    float offsetU = 0.0f;  // screen pixels
    float offsetV = 0.0f;
    bool offsetsReset = false;
    // Non-zero draws with the navigation circle's program (util::markNaviCircleClip sets 1).
    std::uint32_t programFlags = 0;
};

}  // namespace vireo::gui
