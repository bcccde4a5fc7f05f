// The mission target's caption plate: while the player is near the field's mission target it
// hangs over the target on screen (its marker height, else joint 49), and it keeps the
// navigation map's mission marker on the target wherever the player is. The plate of
// "gr_btlparts01" grows evenly on both sides to its caption's width; the shown flag switches
// it off without removing it.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiMissionTargetIcon : public GuiProduct {
public:
    static constexpr std::int32_t kResource = 19;  // "gr_btlparts01"
    static constexpr std::int32_t kPlateParts = 1354, kCaptionParts = 1357;
    static constexpr std::int32_t kGridParts[2] = {1355, 1356};
    static constexpr std::int32_t kCaptionWidth = 117;
    static constexpr float kOffsetX = -93.0f, kOffsetY = -50.0f;
    static constexpr std::int32_t kTargetJoint = 49;
    static constexpr std::uint32_t kDrawLayer = 12;

    GuiMissionTargetIcon();
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessMissionTargetIcon ? this : GuiProduct::getAccessor(slot);
    }
    // The plate (hidden, closed) over the target's scene handle, handed to the manager.
    void build(std::int32_t target);
    void update(float ms) override;

    std::int32_t getObject() const { return target_; }
    void setShown(bool on) { shown_ = on; }
    bool isShown() const { return shown_; }
    // The caption's laid-out width the plate was grown for.
    std::int32_t captionWidth() const { return captionWidth_; }

private:
    std::int32_t target_ = -1;
    bool shown_ = true;
    std::int32_t captionWidth_ = kCaptionWidth;
};

}  // namespace vireo::gui
