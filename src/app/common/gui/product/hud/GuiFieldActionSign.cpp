/*
 * Builds three plates of three pieces each under one root, next to a group of button icons, and
 * shows the plate that fits the refused value. setActionText puts one text into all three labels,
 * then layOut measures them and moves the end pieces and the icon group outwards. The icons get
 * their picture by writing sheet name and cell into image records, once before the parts are
 * created and again in forwardToRoot, which picks up a changed glyph mode or button layout.
 */
#include <app/common/gui/product/hud/GuiFieldActionSign.h>

#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/io/Hid.h>

#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionOpen = 1, kActionLoop = 2;
// The ready plate's left piece stands this much further out than the refused one's, the
// third plate's both pieces this much.
constexpr std::int32_t kReadyGap = 30, kThirdGap = 50;
// Rows follow the Plate values; columns are the part numbers of the left, middle and right piece,
// the child order that the plate getters count on.
constexpr std::int32_t kPlateParts[3][3] = {{17, 66, 26}, {126, 83, 132}, {145, 157, 151}};

GuiActionObject* childAt(GuiActionObject* parent, std::int32_t index) {
    GuiActionObject* c = parent ? parent->getFirstChild() : nullptr;
    while (c && index-- > 0) c = c->getNextSibling();
    return c;
}

GuiActionObject* lastChild(GuiActionObject* parent) {
    GuiActionObject* c = parent ? parent->getFirstChild() : nullptr;
    while (c && c->getNextSibling()) c = c->getNextSibling();
    return c;
}

// The pad control row of the decide or cancel button (which the layout setting exchanges).
std::uint32_t buttonRow(std::uint32_t mask) {
    const io::PadControl* table = io::padControlTable();
    for (std::uint32_t row = 0; row < io::kPadControlCount; ++row)
        if (table[row].buttons == mask) return row;
    return io::kPadControlCount;
}

// Searches depth first and tests the object itself before its children, so an icon may be a
// rectangle or a group that holds one further down.
GuiPrimitiveRectangle* firstRectangle(GuiActionObject* object) {
    if (!object) return nullptr;
    if (auto* rect = util::asRectangle(object)) return rect;
    for (GuiActionObject* c = object->getFirstChild(); c; c = c->getNextSibling())
        if (GuiPrimitiveRectangle* rect = firstRectangle(c)) return rect;
    return nullptr;
}

// Stores the low byte first whatever the host's byte order: 24 becomes 18 00 00 00 in hex. Going
// through unsigned keeps the shift well defined for a negative value.
void put32(std::uint8_t* at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

void setHidden(GuiActionObject* object, bool hidden) {
    if (object) object->setHidden(hidden);
}

// The laid-out width of a plate's label: its glyphs, or its text through its font (a glyph
// label draws a "$" text with the 16-pixel font).
std::int32_t labelWidth(GuiActionObject* middle) {
    auto* label = util::asLabel(childAt(middle, 0));
    GuiManager* manager = getGuiManager();
    if (!label || !manager || !label->textId) return 0;
    // Font 2 stays for a glyph label that has no glyphs yet and for a label that is not a
    // GuiTextLabel; a text label uses the number one above its slot.
    std::int32_t font = 2;
    if (auto* glyphs = util::asFontLabel(label)) {
        if (glyphs->glyphCount() > 0) return glyphs->textWidth();
    } else if (auto* text = dynamic_cast<GuiTextLabel*>(label)) {
        font = text->fontSlot + 1;
    }
    return GuiFont::textWidth(manager->getFont(font), 0, label->textId, false, 1280);
}

void setLabelText(GuiActionObject* middle, const char* text) {
    GuiActionObject* child = childAt(middle, 0);
    if (auto* glyphs = util::asFontLabel(child)) {
        glyphs->setText(text);
    } else if (auto* label = util::asLabel(child)) {
        // The label keeps this pointer, not a copy. setActionText passes the buffer of the member
        // text_ and gives it to every plate again after each change, so that no label is left with
        // an older pointer.
        label->textId = text;
        label->flags |= kObjectDirty;
    }
}

}  // namespace

GuiFieldActionSign::GuiFieldActionSign() : GuiProduct("#FldActionSign") {}

GuiActionObject* GuiFieldActionSign::icon(bool iconB) const { return childAt(buttons_, iconB ? 1 : 0); }
// Pieces are found by their place among the plate's children, so inserting or removing one shifts
// the others. An index outside 0 to 2 gives a null plate and so a null piece.
GuiActionObject* GuiFieldActionSign::plateLeft(std::int32_t index) const { return childAt(plate(index), 0); }
GuiActionObject* GuiFieldActionSign::plateMiddle(std::int32_t index) const { return childAt(plate(index), 1); }
GuiActionObject* GuiFieldActionSign::plateRight(std::int32_t index) const { return childAt(plate(index), 2); }

void GuiFieldActionSign::patchIconImage(std::uint8_t* image, bool iconB) {
    if (!image) return;
    // A 16-byte name field: a name of 16 bytes keeps no NUL.
    char name[17] = {};
    std::int32_t rect[4];
    if (GuiFont::keyboardGlyphMode()) {
        std::strncpy(name, GuiManager::keyGlyphSheet(), 16);
        // Key entries 12 (decide) and 13 (cancel) trade places with the swapped layout, under
        // which icon B shows: the sign always shows the decide key.
        const bool swapped = GuiFont::confirmButtonSwapped();
        const std::uint32_t mask = iconB != swapped ? io::cancelButtonMask : io::confirmButtonMask;
        const util::KeyCapRect cell = util::keyCapTexRect(io::keyGlyphNumber(buttonRow(mask)));
        // The cell's texture coordinates back in pixels of the 512-pixel sheet.
        rect[0] = std::int32_t(std::lround(cell.left * 512.0f));
        rect[1] = std::int32_t(std::lround(cell.top * 512.0f));
        // The sides are subtracted before scaling: left 0.125 and right 0.1875 give x = 64 and
        // width 32. Rounding keeps a product just below a whole number from losing a pixel.
        rect[2] = std::int32_t(std::lround((cell.right - cell.left) * 512.0f));
        rect[3] = std::int32_t(std::lround((cell.bottom - cell.top) * 512.0f));
    } else {
        std::strncpy(name, "button_set01", 16);
        // The two 24-pixel cells lie side by side with column 24 between them, so B starts at 25.
        rect[0] = iconB ? 25 : 0;
        rect[1] = 0;
        rect[2] = rect[3] = 24;
    }
    // The record begins with the 16 name bytes, followed at 0x10 by x, y, width and height as
    // 32-bit numbers; the bytes after 0x1F are left alone.
    std::memcpy(image, name, 16);
    for (int i = 0; i < 4; ++i) put32(image + 0x10 + 4 * i, rect[i]);
}

void GuiFieldActionSign::build() {
    auto* root = new GuiFrame();
    // On a 1280 by 720 screen the root stands at (640, 290).
    root->position = Vector(float(util::getScreenWidth() >> 1), float((util::getScreenHeight() >> 1) - 70), 0.0f,
                            1.0f);
    root->flags |= kObjectDirty;
    setRoot(root);
    if (GuiResourceProvider* provider = getProvider()) {
        // The resource block is the GUI's own writable copy: its icon records take the cells.
        patchIconImage(const_cast<std::uint8_t*>(provider->getImagePartByIndex(kIconAEntry)), false);
        patchIconImage(const_cast<std::uint8_t*>(provider->getImagePartByIndex(kIconBEntry)), true);
        buttons_ = provider->createParts(39);
        if (buttons_) {
            root->appendChild(buttons_);
            // Both icons start hidden; setRefused or forwardToRoot later shows the one for the
            // decide button. Since refused_ starts at 0, updateRefused(0) on a new sign does not
            // do it.
            setHidden(childAt(buttons_, 0), true);
            setHidden(childAt(buttons_, 1), true);
            setHidden(lastChild(buttons_), true);
        }
        for (std::int32_t p = 0; p < 3; ++p) {
            plates_[p] = new GuiFrame();
            root->appendChild(plates_[p]);
            for (std::int32_t id : kPlateParts[p]) {
                GuiActionObject* piece = provider->createParts(id);
                // A missing piece keeps its place so that left, middle and right stay apart.
                plates_[p]->appendChild(piece ? piece : new GuiFrame());
            }
            if (p == kReady) {
                // The untouched places of the ready plate's ends are the base for all three
                // plates. layOut works from these copies, so repeated texts do not push the pieces
                // further and further out.
                left_ = plateLeft(kReady)->position;
                right_ = plateRight(kReady)->position;
            } else {
                plates_[p]->setHidden(true);
            }
        }
    }
    setFlags(kFlagFocusable, true);
    setState(kCreatedClosed);
    GuiProduct::close(true);
    update(0.0f);
}

void GuiFieldActionSign::setActionText(const char id[16]) {
    static const char kZero[16] = {};
    if (!id || std::memcmp(id, kZero, sizeof kZero) == 0) return;
    // The id may fill all 16 bytes without a NUL; the 17th byte of textId_ is never written and
    // ends the string.
    std::memcpy(textId_, id, 16);
    text_.set(textId_);
    for (std::int32_t p = 0; p < 3; ++p) setLabelText(plateMiddle(p), text_.text());
    layOut();
}

// Half the label width goes to each side. A width of 101 gives h = 50: the ready plate's left
// piece moves out by 80 and its right by 50, the refused plate's by 50 each, the third plate's by
// 100 each.
void GuiFieldActionSign::layOut() {
    static const std::int32_t kLeftGap[3] = {kReadyGap, 0, kThirdGap};
    static const std::int32_t kRightGap[3] = {0, 0, kThirdGap};
    std::int32_t h = 0;
    for (std::int32_t p = 0; p < 3; ++p) {
        if (!plates_[p]) continue;
        h = labelWidth(plateMiddle(p)) >> 1;
        GuiActionObject* left = plateLeft(p);
        GuiActionObject* right = plateRight(p);
        // No null check is needed: a plate that exists was given three children by build, empty
        // frames standing in for missing pieces.
        left->position = Vector(left_.x - float(h) - float(kLeftGap[p]), left_.y, left_.z, left->position.w);
        right->position = Vector(right_.x + float(h) + float(kRightGap[p]), right_.y, right_.z, right->position.w);
        left->flags |= kObjectDirty;
        right->flags |= kObjectDirty;
    }
    // h is the third plate's, the last laid out.
    if (buttons_) {
        buttons_->position = Vector(-float(h + kReadyGap), 0.0f, 0.0f, 1.0f);
        buttons_->flags |= kObjectDirty;
    }
}

void GuiFieldActionSign::showIcons() {
    const bool swapped = GuiFont::confirmButtonSwapped();
    // Only shows an icon; hiding the other one after a layout change is left to forwardToRoot.
    setHidden(icon(swapped), false);
}

void GuiFieldActionSign::setRefused(std::int32_t value) {
    refused_ = value;
    // Only 1 selects the refused look. Another value, such as 2, looks ready but is kept as given,
    // because updateRefused compares the raw values.
    look_ = value == 1 ? 1 : 0;
    setHidden(buttons_, look_ == 1);
    if (look_ == 0) showIcons();
    setHidden(plates_[kReady], look_ == 1);
    setHidden(plates_[kRefused], look_ == 0);
    setHidden(plates_[kThird], true);
}

void GuiFieldActionSign::updateRefused(std::int32_t value) {
    if (value != refused_) setRefused(value);
}

std::int32_t GuiFieldActionSign::forwardToRoot(std::int32_t kind) {
    const std::int32_t result = GuiProduct::forwardToRoot(kind);
    for (bool iconB : {false, true}) {
        GuiPrimitiveRectangle* rect = firstRectangle(icon(iconB));
        if (!rect || !rect->data) continue;
        auto* image = const_cast<std::uint8_t*>(rect->data);
        patchIconImage(image, iconB);
        // The record was changed in place under the same pointer, so it is handed to the rectangle
        // again.
        rect->setImage(image);
    }
    const bool swapped = GuiFont::confirmButtonSwapped();
    setHidden(icon(!swapped), true);
    // This also runs in the refused look, where the group buttons_ itself stays hidden.
    setHidden(icon(swapped), false);
    return result;
}

// The opening action is cut short in favour of the loop on the middles and the icon group; the end
// pieces get no action here.
void GuiFieldActionSign::updateOpening(float ms) {
    for (std::int32_t p = 0; p < 3; ++p)
        if (GuiActionObject* middle = plateMiddle(p)) {
            middle->stopAction(kActionOpen);
            middle->playAction(kActionLoop);
        }
    if (buttons_) {
        buttons_->stopAction(kActionOpen);
        buttons_->playAction(kActionLoop);
    }
    GuiProduct::updateOpening(ms);
}

}  // namespace vireo::gui
