// The pieces the field shops build their pages from: a caption label in the menus' font and
// a main-menu list of one column. Each is appended to its parent, which owns it. GUI thread.
#pragma once
#include <cstdint>

namespace vireo::gui {
class GuiComponent;
class GuiMainMenuList;
class GuiTextLabel;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

// White on a black shadow, a box of 600 x 28; text: a resolved text kept by the caller for as
// long as the label lives.
GuiTextLabel* makeShopCaption(GuiComponent* parent, float x, float y, const char* text);
// A list in the active style, its texts at most 318 pixels wide.
GuiMainMenuList* makeShopMenuList(GuiComponent* parent, float x, float y);

}  // namespace vireo::gui::tarka::field
