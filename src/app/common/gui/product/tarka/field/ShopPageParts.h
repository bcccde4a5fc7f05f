// The pieces the field shops build their pages from: a caption label in the menus' font and
// a main-menu list of one column. Each is appended to its parent, which owns it. GUI thread.
#pragma once
#include <cstdint>
#include <functional>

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

// A shop's pages, bit p of mask set while page p is shown: showing makes a page that is not
// there yet (create), and a hidden page is destroyed once its actions have played (destroy).
void showShopPage(GuiComponent** pages, std::int32_t count, std::uint32_t& mask, std::int32_t page, bool show,
                  const std::function<void(std::int32_t)>& create);
void destroyHiddenShopPages(GuiComponent** pages, std::int32_t count, std::uint32_t mask,
                            const std::function<void(std::int32_t)>& destroy);

}  // namespace vireo::gui::tarka::field
