/*
 * Offers two sort orders for the quest list and hands the picked one to it. The list's category,
 * read once in the constructor, selects the pair of orders, and rowText, helpText and sortKind all
 * go by that flag, so a row's label, help and effect match. Buttons reach moveCursor and decide
 * through the listener; decide calls rebuildList on the quest list without closing this menu, and
 * cancel closes it. The cells reuse the quest list's row part, stripped down to one label.
 */
#include <app/common/gui/product/mainmenu/GuiMainQuestSortMenu.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestList.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/io/Hid.h>

namespace vireo::gui {

namespace {

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5;
constexpr float kListY = 468.0f;

GuiQuestTextLabel* makeLabel(float x, float y) {
    auto* label = new GuiQuestTextLabel();
    label->fontSlot = 1;
    // The menu font, wrapping at the box.
    GuiManager* manager = getGuiManager();
    if (manager) label->setFont(&manager->getFont(label->fontSlot + 1), 0, 0, 11, 1, nullptr);
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->alignText(1, 198, 18);
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xffffffffu, label->colors[1]);
    if (manager && manager->isLargeFont()) label->textOptions |= 0x20;
    label->flags |= kObjectDirty;
    return label;
}

}  // namespace

GuiMainQuestSortMenuCell::GuiMainQuestSortMenuCell() {
    GuiActionObject* row = util::createCommonParts(GuiMainQuestListCell::kRowPart);
    background = row ? row->asComponent() : nullptr;
    if (background == nullptr) {
        // A row that is no component cannot serve as the background, so it is freed and a plain
        // frame takes its place; with no row at all the delete does nothing.
        delete row;
        background = new GuiFrame();
    }
    appendChild(background);
    for (std::int32_t id = 1865; id <= 1869; ++id)
        if (GuiActionObject* part = GuiActionObject::findById(background, id); part && part != background)
            part->setHidden(true);
    // The last child is looked up before sortLabel is appended, as the new label would otherwise
    // be the last child itself. A last child that is not a label stays in the row.
    GuiActionObject* source = background->getFirstChild();
    while (source != nullptr && source->getNextSibling() != nullptr) source = source->getNextSibling();
    if (row == nullptr || util::asLabel(source) == nullptr) source = nullptr;
    sortLabel = makeLabel(136.0f, 4.0f);
    background->appendChild(sortLabel);
    // The row's icon label only lends the sort's name its animations.
    if (source != nullptr) {
        GuiActionObject::copyActions(sortLabel, source);
        source->detach();
        delete source;
    }
    setScaleOrigin(0);
}

// The height factor goes to the background, which holds the label; the label itself gets just the
// width factor.
void GuiMainQuestSortMenuCell::setRowScale(float s) {
    background->scaleY = s;
    sortLabel->scaleX = s;
    background->flags |= kObjectDirty;
    sortLabel->flags |= kObjectDirty;
}

// The pivot is the line that stays in place in the 28 high row: a negative kind gives y 0, so the
// row grows downwards, a positive one gives 28 and it grows upwards, 0 gives 14 and it grows both
// ways.
void GuiMainQuestSortMenuCell::setScaleOrigin(std::int32_t kind) {
    const float y = kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f;
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(background), static_cast<GuiActionObject*>(sortLabel)}) {
        o->scalePivotX = 0.0f;
        o->scalePivotY = y;
        o->flags |= kObjectDirty;
    }
}

// An index past the last row clears the label, so a reused cell shows no old text.
void GuiMainQuestSortMenuImpl::refreshCell(GuiComponent* cell, std::uint32_t index) {
    static_cast<GuiMainQuestSortMenuCell*>(cell)->sortLabel->setText(
        index < std::uint32_t(kCount) ? rowText(std::int32_t(index)) : "");
}

void GuiMainQuestSortMenuImpl::setRowScale(GuiComponent* cell, float scale) {
    static_cast<GuiMainQuestSortMenuCell*>(cell)->setRowScale(scale);
}

void GuiMainQuestSortMenuImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    static_cast<GuiMainQuestSortMenuCell*>(cell)->setScaleOrigin(kind);
}

const char* GuiMainQuestSortMenuImpl::rowText(std::int32_t row) const {
    static const char* const kTexts[2][2] = {{"$f_qsort_00", "$f_qsort_01"}, {"$f_qsort_02", "$f_qsort_03"}};
    return row >= 0 && row < kCount ? kTexts[mainCategory ? 1 : 0][row] : "";
}

const char* GuiMainQuestSortMenuImpl::helpText(std::int32_t row) const {
    static const char* const kTexts[2][2] = {{"$f_qsort_00h", "$f_qsort_01h"}, {"$f_qsort_02h", "$f_qsort_03h"}};
    return row >= 0 && row < kCount ? kTexts[mainCategory ? 1 : 0][row] : "";
}

// The kinds are those of GuiMainQuestListImpl::rebuild. For main quests row 0 gives 4, the default
// order, and row 1 gives 2, descending; for other categories row 0 gives 0, newest accepted first,
// and row 1 gives 1. There is no range check: any row but 0 counts as the second.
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
    menu->handleButtons(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
}

// The quest list is not owned: the pointer is kept for decide and has to stay valid as long as
// this menu can take input.
GuiMainQuestSortMenu::GuiMainQuestSortMenu(GuiMainQuestList* list) : GuiProduct("#QuestSortMenu"), questList_(list) {
    setDrawLayer(6);
    setFlags(0x80, true);
    auto* root = new GuiFrame();
    auto* content = new GuiFrame();
    util::addQuestSortMenuActions(content);
    root->appendChild(content);
    // Plate or caption hangs on the root and not on content, so the actions added to content are
    // not its own.
    if (GuiActionObject* plate = util::createCommonTextPart740("$f_ite_mtxt_05")) {
        plate->position = Vector(517.0f, 428.0f, 0.0f, 1.0f);
        plate->flags |= kObjectDirty;
        root->appendChild(plate);
    } else {
        auto* caption = makeLabel(517.0f, 428.0f);
        caption->setText("$f_ite_mtxt_05");
        root->appendChild(caption);
    }
    content->appendChild(util::createCommonFrame(Vector(-751.0f, 452.0f, 0.0f, 1.0f)));  // null appends nothing
    if (GuiActionObject* window = util::createCommonWindow("$f_ite_mtxt_06", Vector(114.0f, 454.0f, 0.0f, 1.0f), 1)) {
        content->appendChild(window);
    } else {
        auto* heading = makeLabel(114.0f, 454.0f);
        heading->setText("$f_ite_mtxt_06");
        content->appendChild(heading);
    }
    list_ = new ListBox();
    GuiManager* manager = getGuiManager();
    list_->popupEnabled = manager && manager->isLargeFont();
    // Set before refreshCells, since the cells get their text through rowText, which reads this
    // flag. A null list counts as not main.
    list_->impl.mainCategory = list != nullptr && list->category() == 0;
    list_->refreshCells();
    list_->position = Vector(-1.0f, kListY, 0.0f, 1.0f);
    content->appendChild(list_);
    setRoot(root);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

void GuiMainQuestSortMenu::update(float ms) {
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
}

void GuiMainQuestSortMenu::activate() {
    // Switched off again in deactivate, so the two have to stay a pair.
    list_->highlight = true;
    onActivate();
    GuiProduct::activate();
    list_->refreshCells();
}

void GuiMainQuestSortMenu::deactivate() {
    list_->highlight = false;
    GuiProduct::deactivate();
}

void GuiMainQuestSortMenu::onActivate() {
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(list_->impl.helpText(cursor()), nullptr, false);
}

void GuiMainQuestSortMenu::getCursorRect(Vector* out) { list_->getCursorPosition(*out); }

void GuiMainQuestSortMenu::moveCursor(std::int32_t step) {
    // Two rows always wrap, also on a held key.
    const bool moved = step < 0 ? list_->moveCursorUp(false) : list_->moveCursorDown(false);
    if (!moved) return;
    onActivate();
    GuiManager* manager = getGuiManager();
    if (manager) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
}

void GuiMainQuestSortMenu::decide() {
    GuiManager* manager = getGuiManager();
    if (manager)
        if (auto* menu = dynamic_cast<GuiMainMenu*>(manager->getMainMenu())) menu->playDecideEffectAtCursor();
    // Rebuilding does not depend on the manager; without one just the effect and the sound are
    // missing. In the main category row 1 passes kind 2.
    if (questList_) questList_->rebuildList(list_->impl.sortKind(cursor()));
    if (manager) manager->playSE(kSoundDecide);
}

// Confirm wins over cancel and both win over movement when several bits arrive together; of the
// movement bits, 0x1 goes up and is tested before 0x2, which goes down.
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
