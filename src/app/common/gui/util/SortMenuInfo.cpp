/*
 * Opens the sort menu, listens to its input and turns button presses into menu actions. The menu
 * is remembered by product id, not by pointer, and menu() looks it up on each use, because an
 * auto-destroyed menu can vanish on its own. A menuId_ of -1 means that none is held.
 */
#include <app/common/gui/util/SortMenuInfo.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/mainmenu/GuiMainItemSortMenu.h>
#include <app/common/io/Hid.h>

namespace vireo::gui {
namespace {

constexpr std::int32_t kSoundCancel = 3, kSoundOpen = 74;

}  // namespace

SortMenuInfo::~SortMenuInfo() { close(); }

GuiMainItemSortMenu* SortMenuInfo::menu() const {
    GuiManager* manager = getGuiManager();
    if (!manager || menuId_ < 0) return nullptr;
    // The cast turns a product of another type under this id into null.
    return dynamic_cast<GuiMainItemSortMenu*>(manager->findProduct(menuId_, false));
}

void SortMenuInfo::close() {
    if (GuiMainItemSortMenu* open = menu()) {
        // Its input must not reach a listener that is going.
        open->setListener(nullptr);
        open->setFlags(GuiProduct::kFlagAutoDestroy, true);
        open->close(true);
    }
    menuId_ = -1;
}

void SortMenuInfo::open(std::int32_t category, std::int32_t subKind, const GuiProduct::Vector* anchor) {
    close();
    category_ = category;
    auto* sort = new GuiMainItemSortMenu(category, subKind);
    // A negative id counts as a failed creation; menuId_ is still -1 from close() above.
    if (sort->getId() < 0) {
        delete sort;
        return;
    }
    const GuiProduct::Vector at = anchor ? *anchor : GuiProduct::Vector{425.0f, 428.0f, 0.0f, 1.0f};
    if (GuiComponent* root = sort->getRoot()) {
        // The default anchor puts the root at (425 - 420, 428 - 312) = (5, 116).
        root->position = GuiProduct::Vector{at.x - 420.0f, at.y - 312.0f, 0.0f, 1.0f};
        root->flags |= kObjectDirty;
    }
    sort->update(0.0f);
    sort->setListener(this);
    sort->setFlags(GuiProduct::kFlagAutoDestroy, true);
    sort->open(true, true);
    menuId_ = sort->getId();
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundOpen);
}

void SortMenuInfo::onInput(std::uint32_t hidId, GuiProduct*) {
    std::uint32_t pressed = 0, moves = 0;
    if (!readMenuPad(hidId, &pressed, &moves)) return;
    onButtons(pressed, moves);
}

// One action per call: confirm wins over cancel, cancel over movement, and up over down.
void SortMenuInfo::onButtons(std::uint32_t pressed, std::uint32_t moves) {
    GuiMainItemSortMenu* sort = menu();
    if (!sort) return;
    if (pressed & io::confirmButtonMask) {
        sort->execute();
        // Confirming leaves the menu open. sort is not used after this call, so the owner may
        // close the menu from it.
        if (owner_) owner_->onSortExecuted();
    } else if (pressed & io::cancelButtonMask) {
        // The menu is let go before it has finished closing; the auto-destroy flag set in open
        // disposes of it.
        sort->setListener(nullptr);
        sort->close(false);
        menuId_ = -1;
        if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCancel);
    } else if (moves & io::pad::kLeftButtonUp) {
        sort->selectPreviousKey();
    } else if (moves & io::pad::kLeftButtonDown) {
        sort->selectNextKey();
    }
}

}  // namespace vireo::gui
