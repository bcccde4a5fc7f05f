// The title's movie-view menu "#novice": made and set up, then left to its caller to open.
// The movie list and its drawing are not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

namespace vireo::gui {

class GuiTitleMovieViewMenu : public GuiProduct {
public:
    GuiTitleMovieViewMenu();
    void setUp() { setUp_ = true; }
    bool isSetUp() const { return setUp_; }

private:
    bool setUp_ = false;
};

}  // namespace vireo::gui
