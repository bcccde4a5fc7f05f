/*
 * Builds a small menu with two rows that re-sorts a quest list and stays open afterwards. The
 * listener reads the first pad and passes masked button bits to handleButtons, which turns them
 * into a cursor step, a decision or a close. Texts and sort kinds come from impl_, whose category
 * is settled in the constructor. After cursor_ or highlight_ changes, refreshCells has to run,
 * because it is what writes both into the label colours.
 */
#include <app/common/gui/product/GuiMainQuestSortMenu.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/product/GuiMainQuestList.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/io/Hid.h>

namespace vireo::gui {

namespace {

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5;
constexpr float kListY = 468.0f, kRowPitch = 28.0f;

GuiQuestTextLabel* makeLabel(float x, float y) {
    auto* label = new GuiQuestTextLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->boxWidth = 198;
    label->boxHeight = 18;
    label->alignmentKind = 1;
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xffffffffu, label->colors[1]);
    GuiManager* manager = getGuiManager();
    if (manager && manager->isLargeFont()) label->textOptions |= 0x20;
    label->flags |= kObjectDirty;
    return label;
}

}  // namespace

// mainCategory picks the pair and row the entry in it, so row 1 with mainCategory set gives
// "$f_qsort_03". A row outside 0 to 1 gives an empty string, never null.
const char* GuiMainQuestSortMenuImpl::rowText(std::int32_t row) const {
    static const char* const kTexts[2][2] = {{"$f_qsort_00", "$f_qsort_01"}, {"$f_qsort_02", "$f_qsort_03"}};
    return row >= 0 && row < kCount ? kTexts[mainCategory ? 1 : 0][row] : "";
}

const char* GuiMainQuestSortMenuImpl::helpText(std::int32_t row) const {
    static const char* const kTexts[2][2] = {{"$f_qsort_00h", "$f_qsort_01h"}, {"$f_qsort_02h", "$f_qsort_03h"}};
    return row >= 0 && row < kCount ? kTexts[mainCategory ? 1 : 0][row] : "";
}

// The value decide passes to rebuildList. With mainCategory set, rows 0 and 1 give 4 and 2,
// otherwise 0 and 1. Any row other than 0 takes the second kind.
std::int32_t GuiMainQuestSortMenuImpl::sortKind(std::int32_t row) const {
    if (mainCategory) return row == 0 ? 4 : 2;
    return row == 0 ? 0 : 1;
}

void GuiMainQuestSortMenu::Listener::onInput(std::uint32_t, GuiProduct* product) {
    auto* menu = static_cast<GuiMainQuestSortMenu*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    GuiManager* manager = getGuiManager();
    if (pad == nullptr || manager == nullptr || !menu->isActive()) return;
    // Confirm and cancel are read from the fresh presses, cursor steps from the repeated bits, so
    // a held key keeps moving the cursor but decides only once.
    menu->handleButtons(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
}

GuiMainQuestSortMenu::GuiMainQuestSortMenu(GuiMainQuestList* list) : GuiProduct("#QuestSortMenu"), list_(list) {
    setDrawLayer(6);
    setFlags(0x80, true);
    // Without a list the menu takes the texts of the other categories, and decide skips the
    // re-sort.
    impl_.mainCategory = list != nullptr && list->category() == 0;
    auto* root = new GuiFrame();
    auto* content = new GuiFrame();
    util::addQuestSortMenuActions(content);
    root->appendChild(content);
    auto* caption = makeLabel(517.0f, 428.0f);
    caption->setText("$f_ite_mtxt_05");
    root->appendChild(caption);
    auto* heading = makeLabel(114.0f, 454.0f);
    heading->setText("$f_ite_mtxt_06");
    content->appendChild(heading);
    for (std::int32_t r = 0; r < 2; ++r) {
        // The rows sit at y 472 and 500 (468 + 4, then one pitch of 28 further).
        labels_[r] = makeLabel(136.0f, kListY + 4.0f + kRowPitch * float(r));
        content->appendChild(labels_[r]);
    }
    refreshCells();
    setRoot(root);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    // Runs the state comparison once, so lastState_ has left kConstructed before the manager gets
    // the product.
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

void GuiMainQuestSortMenu::refreshCells() {
    for (std::int32_t r = 0; r < 2; ++r) {
        labels_[r]->setText(impl_.rowText(r));
        // The cursor row stands out while the menu has the focus.
        argbToRgba(highlight_ && r == cursor_ ? 0xFFFFE080u : 0xFFFFFFFFu, labels_[r]->colors[0]);
        labels_[r]->flags |= kObjectDirty;
    }
}

void GuiMainQuestSortMenu::update(float ms) {
    // Kept from before the base update, so that onStateChanged can compare the old state with the
    // new one.
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
}

void GuiMainQuestSortMenu::activate() {
    highlight_ = true;
    onActivate();
    GuiProduct::activate();
    refreshCells();
}

void GuiMainQuestSortMenu::deactivate() {
    highlight_ = false;
    refreshCells();
    GuiProduct::deactivate();
}

void GuiMainQuestSortMenu::onActivate() {
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(impl_.helpText(cursor_), nullptr, false);
}

// Rows 0 and 1 give y 480 and 508, 8 below the position of the row's label.
void GuiMainQuestSortMenu::getCursorRect(Vector* out) {
    *out = Vector(106.0f, kListY + 12.0f + kRowPitch * float(cursor_), 0.0f, 1.0f);
}

// Adding kCount before the remainder keeps the sum from going negative: from row 0 a step of -1
// gives (0 - 1 + 2) % 2 = 1.
void GuiMainQuestSortMenu::moveCursor(std::int32_t step) {
    // Two rows always wrap, also on a held key.
    cursor_ = (cursor_ + step + GuiMainQuestSortMenuImpl::kCount) % GuiMainQuestSortMenuImpl::kCount;
    refreshCells();
    onActivate();
    GuiManager* manager = getGuiManager();
    if (manager) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
}

// The menu is not closed here, so another order can be chosen at once. The effect needs a main
// menu and the re-sort a list; each is left out when it is missing.
void GuiMainQuestSortMenu::decide() {
    GuiManager* manager = getGuiManager();
    if (manager)
        if (auto* menu = dynamic_cast<GuiMainMenu*>(manager->getMainMenu())) menu->playDecideEffectAtCursor();
    if (list_) list_->rebuildList(impl_.sortKind(cursor_));
    if (manager) manager->playSE(kSoundDecide);
}

// One action per call, in the order of the tests: a confirm pressed together with cancel or a
// direction wins.
void GuiMainQuestSortMenu::handleButtons(std::uint32_t pressed, std::uint32_t repeated) {
    if (pressed & io::confirmButtonMask) {
        decide();
    } else if (pressed & io::cancelButtonMask) {
        close(false);
        if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCancel);
    } else if (repeated & 0x1u) {
        moveCursor(-1);
    } else if (repeated & 0x2u) {
        moveCursor(1);
    }
}

}  // namespace vireo::gui
