/*
 * Builds the category pop-up from one fixed table and turns pad input into a choice for the
 * opener's listener. The constructor fills the list's values, and the virtual list box then asks
 * its cells to draw them by row index, so a row number and a category value are different things.
 * Input arrives through the HID listener, which hands masked bits to handleButtons. Cursor moves
 * go through moved, which renews help text, finger cursor and sound together. The update method
 * only follows the scroll position and the product's state. The manager, the scroll bar and the
 * listener may be absent and are tested before use.
 */
#include <app/common/gui/product/tarka/common/SnsCategoryList.h>

#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/io/Hid.h>

#include <algorithm>

namespace vireo::gui::tarka::common {
namespace {

using Vector = GuiActionObject::Vector;

// text and help are text ids, an empty help meaning none; iconPart is searched for inside
// kSnsCategoryIconsPart.
struct CategoryRow {
    const char* text;
    std::int32_t iconPart;
    const char* help;
};
// The position in the table is the category value minus 1, so the rows must stay in order: value 4
// reads index 3 and gets icon part 2053.
constexpr CategoryRow kCategories[8] = {
    {"$f_sns_cat_01", 2050, "$f_sns_h_17"}, {"$f_sns_cat_02", 2513, ""},
    {"$f_sns_cat_03", 2090, ""},            {"$f_sns_cat_04", 2053, "$f_sns_h_06"},
    {"$f_sns_cat_05", 2052, "$f_sns_h_07"}, {"$f_sns_cat_06", 2054, "$f_sns_h_08"},
    {"$f_sns_cat_07", 2055, "$f_sns_h_09"}, {"$f_sns_cat_08", 2051, "$f_sns_h_10"},
};
// The range test comes before the index is formed, so 0, 9 or a negative value gives null, which
// the three lookups below turn into their empty results.
const CategoryRow* row(std::int32_t value) { return value >= 1 && value <= 8 ? &kCategories[value - 1] : nullptr; }

// The screen's places: the title, the frame with its window, the list and the icon in a row.
const Vector kTitlePosition{392.0f, 196.0f, 0.0f, 1.0f};
const Vector kFramePosition{360.0f, 232.0f, 0.0f, 1.0f};
const Vector kWindowPosition{376.0f, 244.0f, 0.0f, 1.0f};
const Vector kListPosition{420.0f, 284.0f, 0.0f, 1.0f};
const Vector kIconPosition{4.0f, 2.0f, 0.0f, 1.0f};
constexpr std::int32_t kScrollBarX = 520;
// This order is the row order on screen. Six entries just fill the list's kMaxValues; add would
// drop a seventh without a word.
constexpr std::uint32_t kOffered[] = {1, 4, 5, 6, 7, 8};

}  // namespace

const char* snsCategoryText(std::int32_t value) { return row(value) ? row(value)->text : ""; }
std::int32_t snsCategoryIconPart(std::int32_t value) { return row(value) ? row(value)->iconPart : 0; }
const char* snsCategoryHelpText(std::int32_t value) { return row(value) ? row(value)->help : ""; }

GuiActionObject* createSnsCategoryIcon(std::int32_t value) {
    const std::int32_t part = snsCategoryIconPart(value);
    if (part == 0) return nullptr;
    // The whole icon set is created for one icon. The wanted part is detached before the rest is
    // deleted, as it would otherwise go with its tree. When the part is not found, the set is
    // still deleted and null is returned. The caller owns the result.
    GuiActionObject* icons = util::createCommonParts(kSnsCategoryIconsPart);
    GuiActionObject* icon = GuiActionObject::findById(icons, part);
    if (icon && icon != icons) icon->detach();
    if (icon != icons) delete icons;
    return icon;
}

SnsCategoryListCell::SnsCategoryListCell() {
    frame = util::createCommonParts(kFramePart);
    if (!frame) frame = new GuiFrame();
    appendChild(frame);
    label = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(frame, kLabelPart));
    // Without the common part, or without its label, a plain label of the same width stands in, so
    // the other methods can use label and frame without a null test.
    if (!label) {
        label = new GuiTextLabel();
        label->fontSlot = 1;
        label->boxWidth = 284;
        label->boxHeight = SnsCategoryListImpl::kRowHeight;
        label->alignmentKind = 1;
        util::setLabelColours(label, 0xffffffffu, 0xffffffffu);
        frame->appendChild(label);
    }
    label->textOptions |= 0x20;
    label->flags |= kObjectDirty;
    setScaleOrigin(0);
}

SnsCategoryListCell::~SnsCategoryListCell() = default;

void SnsCategoryListCell::setCategory(std::int32_t v) {
    value = v;
    // Cells are reused for other rows, so the former icon goes first. A value without an icon
    // leaves the pointer null and the name empty.
    delete icon;
    icon = createSnsCategoryIcon(v);
    if (icon) {
        icon->position = kIconPosition;
        icon->flags |= kObjectDirty;
        frame->appendChild(icon);
    }
    label->setText(snsCategoryText(v));
    label->flags |= kObjectDirty;
}

void SnsCategoryListCell::setRowScale(float s) {
    frame->scaleX = frame->scaleY = s;
    frame->flags |= kObjectDirty;
    // The grown name keeps to its column: the label is at most 284 pixels wide.
    GuiManager* manager = getGuiManager();
    const GuiString& text = label->value();
    const float width = manager && text.text() ? float(manager->measureTextWidth(text.text())) : 0.0f;
    float labelScale = 1.0f;
    // The label sits inside the scaled frame, so its own scale has to undo part of the growth. A
    // name 250 wide at scale 1.25 would take 312.5; the label gets 284 / 312.5, about 0.91, and
    // ends at 284. At scale 1 it fits and keeps 1.
    if (width > 0.0f && width * s > kMaxLabelWidth) labelScale = std::max(kMaxLabelWidth / (width * s), 0.0f);
    label->scaleX = labelScale;
    label->flags |= kObjectDirty;
}

void SnsCategoryListCell::setScaleOrigin(std::int32_t kind) {
    // The pivot is the row's top edge for a negative kind, its bottom edge (28, the row height)
    // for a positive one and its middle for 0.
    const float y = kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f;
    frame->scalePivotX = 0.0f;
    frame->scalePivotY = y;
    frame->flags |= kObjectDirty;
}

void SnsCategoryList::HidListener::onInput(std::uint32_t, GuiProduct* product) {
    auto* list = static_cast<SnsCategoryList*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    GuiManager* manager = getGuiManager();
    // Input is dropped unless this list is the active product, so a list that is open but not
    // active does not react to the pad.
    if (pad == nullptr || manager == nullptr || !list->isActive()) return;
    list->handleButtons(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
}

SnsCategoryList::SnsCategoryList(bool offerFirst, std::int32_t current) : GuiProduct("#SnsCateList") {
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    setRoot(root);
    if (GuiActionObject* title = util::createCommonTextPart755("$f_sns_18")) {
        title->position = kTitlePosition;
        title->flags |= kObjectDirty;
        root->appendChild(title);
    }
    util::createCommonFramedWindow(root, "$f_sns_mtxt_01", kWindowPosition, kFramePosition, 1);
    list_ = new ListBox();
    GuiManager* manager = getGuiManager();
    list_->popupEnabled = manager && manager->isLargeFont();
    list_->highlight = false;
    list_->clipX = -40;
    list_->clipWidth = 558;
    // 140 is five rows of 28, so with all six categories offered the list has to scroll.
    list_->clipHeight = 140;
    list_->listWidth = kScrollBarX + GuiMainScrollBar::kWidth;
    list_->position = kListPosition;
    list_->flags |= kObjectDirty;
    root->appendChild(list_);
    list_->attachScrollBar();
    std::int32_t found = -1;
    for (std::uint32_t value : kOffered) {
        if (value == 1 && !offerFirst) continue;
        // The count before add is the row the value is about to take. With offerFirst false and
        // current 5, the rows are 4, 5, 6, 7, 8 and found becomes 1. A current value that is not
        // offered leaves -1, and the cursor stays at the top.
        if (std::int32_t(value) == current) found = std::int32_t(list_->impl.count);
        list_->impl.add(std::int32_t(value));
    }
    list_->resetToTop();
    if (found >= 0) {
        // The cursor is placed after resetToTop, which would otherwise undo it, and the scroll is
        // finished at once so the list does not open in mid-movement.
        list_->setCursor(std::uint32_t(found), list_->top);
        list_->finishScroll();
    }
    if (list_->scrollBar) {
        list_->scrollBar->setItemCount(std::int32_t(list_->impl.count));
        list_->scrollBar->setPosition(std::int32_t(list_->top));
    }
    adoptRootTree();
    // The product is registered only after its tree is complete and its state is closed.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (manager) manager->addProduct(this);
}

SnsCategoryList::~SnsCategoryList() = default;

std::int32_t SnsCategoryList::getSelectedCategory() const { return list_->impl.at(list_->cursor); }

namespace {
// The list's scroll position in rows: the animation's offset while it scrolls, else the top.
std::uint32_t scrollRow(const SnsCategoryList::ListBox& list) {
    if (!list.scrolling) return list.top;
    // The offset is clamped before the cast, because converting a negative float to an unsigned
    // integer is undefined. An offset of 70 gives row 2.
    return std::uint32_t(std::max(list.scrollPos, 0.0f) / float(SnsCategoryListImpl::kRowHeight));
}
}  // namespace

void SnsCategoryList::update(float ms) {
    const std::uint8_t previous = lastState_;
    // The row is sampled before and after the base update, so bar and finger cursor are touched
    // only when a whole row has passed.
    const std::uint32_t before = scrollRow(*list_);
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &hid_);
    const std::uint32_t after = scrollRow(*list_);
    if (after != before) {
        if (list_->scrollBar) list_->scrollBar->setPosition(std::int32_t(after));
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    }
}

void SnsCategoryList::activate() {
    GuiProduct::activate();
    list_->highlight = true;
}

void SnsCategoryList::deactivate() {
    GuiProduct::deactivate();
    list_->highlight = false;
}

void SnsCategoryList::getCursorRect(Vector* out) {
    if (list_->impl.count == 0) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    list_->getCursorPosition(*out);
}

void SnsCategoryList::onActivate() {
    if (GuiManager* manager = getGuiManager())
        manager->setHelpText(snsCategoryHelpText(getSelectedCategory()), nullptr, false);
}

void SnsCategoryList::moved(bool changed) {
    // A move that changed nothing, as the list box reports it, stays silent and leaves the help
    // text alone.
    if (!changed) return;
    onActivate();
    if (GuiManager* manager = getGuiManager()) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
}

void SnsCategoryList::handleButtons(std::uint32_t pressed, std::uint32_t repeated) {
    GuiManager* manager = getGuiManager();
    // One call carries out one action: decide wins over cancel, cancel over moves, and a fresh
    // press over a repeat. The flag given to the move methods tells a repeat from a fresh press.
    if (pressed & io::confirmButtonMask) {
        // The listener is told before close, while the cursor still stands on the decided row, so
        // it can read getSelectedCategory.
        if (listener_) listener_->onSelected(this);
        close(false);
        if (manager) {
            manager->playSE(kSoundDecide);
            if (auto* menu = dynamic_cast<GuiMainMenu*>(manager->getMainMenu())) menu->playDecideEffectAtCursor();
        }
    } else if (pressed & io::cancelButtonMask) {
        if (listener_) listener_->onCancelled(this);
        close(false);
        if (manager) manager->playSE(kSoundCancel);
    } else if (pressed & 0x1u) {
        moved(list_->moveCursorUp(false));
    } else if (pressed & 0x2u) {
        moved(list_->moveCursorDown(false));
    } else if (repeated & 0x1u) {
        moved(list_->moveCursorUp(true));
    } else if (repeated & 0x2u) {
        moved(list_->moveCursorDown(true));
    }
}

}  // namespace vireo::gui::tarka::common
