// The animated backdrop behind the shop screens: every top-level part of a background
// resource as its children, and their actions in sequence: opening, then looping, and on
// closing a closing action after which it rests. Its holder builds it when a shop opens,
// sets keepLoop to 0, plays action 1 and updates it once, and clears it when the shop closes.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiResourceProvider;

class GuiMainShopBg : public GuiComponent {
public:
    enum State : std::int32_t {
        kEmpty = 0,
        kBuilt = 1,
        kClosing = 2,
        kResting = 3,
        kOpening = 4,
        kLooping = 5
    };

    GuiMainShopBg() = default;
    // Only while it has no children: the parts of the resource's roots 0, 1, 2, ... until one
    // gives nothing, appended in order; then built. Nothing without a resource.
    void build(GuiResourceProvider* resource);
    // Detaches and destroys every child, first to last; empty.
    void clear();
    // Nothing at all while empty; otherwise the state change of the id, then the actions.
    void playAction(std::uint32_t id) override;
    void update(float ms) override;

    std::int32_t state = kEmpty;
    // 0: the closing action also stops the looping one.
    std::int32_t keepLoop = 0;
};

}  // namespace vireo::gui
