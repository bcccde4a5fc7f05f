// The shop picture sets of the tests: a loader whose tasks run until the test lets them end,
// and a writer-made resource served as "gr_shop" of the package "shopmenu".
#pragma once
#include <app/common/gui/load/GuiLoadManager.h>

#include "GuiWindowResources.h"

namespace vireo::gui::test {

class HeldShopLoader : public GuiLoadServices {
public:
    std::uint32_t menuCommand(const GuiLoadCommand& command) override {
        if (command.load == 1) {
            ++loads;
            lastValue = command.value;
        }
        return 7;
    }
    bool isTaskKnown(std::uint32_t) override { return running; }
    void log(const char*) override {}
    bool running = true;
    std::int32_t loads = 0;
    std::int32_t lastValue = -1;
};

inline void installPictureSet(const grw::Resource& resource) {
    packages()["shopmenu"] = package({{"gr_shop", grw::writeResource(resource).bytes}});
}

// A label component (type 5) of the set.
inline grw::Component pictureSetLabel(std::int32_t id, std::int32_t parent) {
    grw::Component c = guiNode(5, id, parent);
    grw::TextStyle style;
    style.boxWidth = 200;
    style.boxHeight = 20;
    style.text = "board";
    c.tail = grw::textStyle(style);
    return c;
}

}  // namespace vireo::gui::test
