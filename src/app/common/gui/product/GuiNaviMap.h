// The navigation map as far as the field facade asks it: 160 icon slots (type, hide mask,
// option byte, alpha, state, position in map coordinates, name), the player and destination
// icons, and the map's lock, mode, refresh, centre-hold, size, rotation and zoom words. Until
// the map screen comes it draws nothing; placement from world matrices and the layer change
// are not built.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::gui {

class GuiNaviMap : public GuiProduct {
public:
    static constexpr std::int32_t kIconCount = 160;
    // Hide-mask bits: the icon is drawn only while the mask is 0.
    static constexpr std::uint16_t kHideByCaller = 1;
    static constexpr std::uint16_t kHideFlag4 = 4;
    static constexpr std::uint16_t kHideDestination = 8;
    static constexpr std::uint16_t kHideFlag16 = 16;
    static constexpr std::uint16_t kHideUnplaced = 0x20;
    static constexpr std::uint8_t kOptionBit = 0x04;

    struct Icon {
        bool used = false;
        std::int32_t type = 0;
        std::uint16_t hideMask = 0;
        std::uint8_t option = 0;
        float alpha = 1.0f;
        std::int32_t state = 0;
        Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        FixedName name = FixedName::fromText("");
    };

    GuiNaviMap();
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessNaviMap ? this : nullptr; }

    // The first free slot's id; -1 with a report when all 160 are in use. Type 0 is the
    // player icon, which the map remembers.
    std::int32_t createIcon(std::int32_t type, std::int32_t a, std::int32_t b, const char* name);
    void destroyIcon(std::int32_t id);
    // The icon of the id; null outside 0-159 or for an empty slot.
    Icon* icon(std::int32_t id);
    std::int32_t iconCount() const { return count_; }
    std::int32_t playerIcon() const { return playerIcon_; }
    std::int32_t destinationIcon() const { return destinationIcon_; }
    void setDestinationIcon(std::int32_t id) { destinationIcon_ = id; }

    std::int32_t lockWord = 0;
    std::int32_t modeWord = 0;
    std::int32_t refreshRequest = 0;
    std::int32_t centreHold = 0;
    Vector heldCentre{0.0f, 0.0f, 0.0f, 1.0f};
    float size = 0.0f;  // the map's size value
    float rotation = 0.0f;
    float zoom = 1.0f;

private:
    Icon icons_[kIconCount];
    std::int32_t count_ = 0;
    std::int32_t playerIcon_ = -1;
    std::int32_t destinationIcon_ = -1;
};

}  // namespace vireo::gui
