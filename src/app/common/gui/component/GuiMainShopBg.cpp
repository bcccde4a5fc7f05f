/*
 * Keeps the parts of one resource as children and steps them through their actions with a small
 * state machine. playAction sets the state for an id and then passes the id to GuiComponent;
 * update watches for the end of an action, going from opening to looping and from closing to
 * resting.
 */
#include <app/common/gui/component/GuiMainShopBg.h>

#include <app/common/gui/load/GuiResourceProvider.h>

namespace vireo::gui {

namespace {
constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3, kActionRest = 4;
}

void GuiMainShopBg::build(GuiResourceProvider* resource) {
    if (getFirstChild() || !resource) return;
    // The roots run out where the provider builds nothing; the count bounds a damaged block.
    for (std::uint32_t i = 0; i < resource->rootCount(); ++i) {
        GuiActionObject* parts = resource->createPartsFrom(std::int32_t(i), 0);
        if (!parts) break;
        appendChild(parts);
    }
    state = kBuilt;
}

void GuiMainShopBg::clear() {
    while (GuiActionObject* child = getFirstChild()) {
        child->detach();
        delete child;
    }
    state = kEmpty;
}

void GuiMainShopBg::playAction(std::uint32_t id) {
    if (state == kEmpty) return;
    switch (id) {
        case kActionIn:
            stopAction(kActionOut);
            state = kOpening;
            break;
        case kActionLoop:
            state = kLooping;
            break;
        case kActionOut:
            stopAction(kActionIn);
            if (keepLoop == 0) stopAction(kActionLoop);
            state = kClosing;
            break;
        case kActionRest:
            state = kResting;
            break;
        default:
            break;
    }
    // An id outside 1 to 4 leaves the state alone but is still passed on.
    GuiComponent::playAction(id);
}

void GuiMainShopBg::update(float ms) {
    if (state == kClosing && !isAnyActionPlaying(0)) {
        state = kResting;
    } else if (state == kOpening && !isAnyActionPlaying(0)) {
        // Done before the base update below, so the loop action is already started when this
        // frame's time is applied.
        stopAction(kActionIn);
        playAction(kActionLoop);
    }
    GuiComponent::update(ms);
}

}  // namespace vireo::gui
