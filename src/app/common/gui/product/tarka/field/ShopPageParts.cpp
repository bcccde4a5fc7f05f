/*
 * Builds the caption label and the one-column list that a shop page is made of, and keeps an array
 * of pages in step with a bit mask of the shown ones. showShopPage makes a page at its first
 * showing and sets or clears its bit. A later destroyHiddenShopPages frees the pages whose bit is
 * clear, so a page being hidden can first play out its actions.
 */
#include <app/common/gui/product/tarka/field/ShopPageParts.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/util/GuiTreeUtil.h>

namespace vireo::gui::tarka::field {

GuiTextLabel* makeShopCaption(GuiComponent* parent, float x, float y, const char* text) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->boxWidth = 600;
    label->boxHeight = 28;
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xff000000u, label->colors[1]);
    label->textId = text;
    label->flags |= kObjectDirty;
    parent->appendChild(label);
    return label;
}

GuiMainMenuList* makeShopMenuList(GuiComponent* parent, float x, float y) {
    auto* list = new GuiMainMenuList(1);
    list->maxTextWidth = 318.0f;
    list->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    list->flags |= kObjectDirty;
    parent->appendChild(list);
    return list;
}

void showShopPage(GuiComponent** pages, std::int32_t count, std::uint32_t& mask, std::int32_t page, bool show,
                  const std::function<void(std::int32_t)>& create) {
    if (page < 0 || page >= count) return;
    // create must store the new page in pages[page] itself, as the next line reads the pointer
    // again.
    if (show && pages[page] == nullptr) create(page);
    util::showComponent(pages[page], show);
    if (show)
        mask |= 1u << page;
    else
        mask &= ~(1u << page);
}

void destroyHiddenShopPages(GuiComponent** pages, std::int32_t count, std::uint32_t mask,
                            const std::function<void(std::int32_t)>& destroy) {
    // With mask 5, pages 0 and 2 stay and page 1 goes once it is idle. destroy must clear
    // pages[p], or the next call would hand it the same page again.
    for (std::int32_t p = 0; p < count; ++p)
        if (pages[p] != nullptr && !(mask & (1u << p)) && !pages[p]->isAnyActionPlaying(0)) destroy(p);
}

}  // namespace vireo::gui::tarka::field
