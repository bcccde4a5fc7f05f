/*
 * Runs the configuration list: it picks the rows that apply, shows names and values in a window of
 * cells, and opens an editing screen for the row under the cursor. handleInput() starts actions
 * and update() finishes them, collecting answers from the editing screen, message windows, terms
 * and login. Message, terms and login windows are kept as ids and looked up again on each update,
 * since they may vanish. list_->impl holds the values on display; cell texts and enabled states
 * are computed from them, so a changed option must be written there before its rows are refreshed.
 */
#include <app/common/gui/product/mainmenu/GuiMainConfigMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigCredits.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigKeyAssign.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigOptionList.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigServices.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiConfigText.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui {

namespace {

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 73,
                       kSoundQuestion = 74;
constexpr std::int32_t kMainMenuResource = 26;
constexpr std::int32_t kCaptionSheetSlot = 9;
constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3;
constexpr float kLabelWidth = 468.0f;
constexpr std::uint32_t kScaledText = 0x20u;
constexpr std::uint32_t kAlphaKey = 12;
constexpr std::uint32_t kCursorNameColour = 0xFFE080FF;
constexpr std::int32_t kTermsAccepted = 20;

// Name numbers by option id 0..28.
constexpr std::int32_t kNameNumbers[29] = {0,  5,  8,  25, 20, 23,  28, 37, 40, 43, 48, 52,  55, 59, 62,
                                           65, 68, 71, 76, 79, 74, 75, 34, 82, 109, 110, 107, 108, 113};
// Option 0 does not number its value texts in order: value 0 shows "$f_con_02", 1 shows
// "$f_con_01", 2 shows "$f_con_04" and 3 shows "$f_con_03".
constexpr std::int32_t kOptionZeroTexts[4] = {2, 1, 4, 3};

GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }

// A negative area means no region is set yet, and language 0 is used then.
std::int32_t textLanguage() { return main::peekArea() >= 0 ? main::getLanguageIndex() : 0; }

// Takes RGBA and moves the alpha byte to the front: 0xFFE080FF becomes 0xFFFFE080. Both label
// colours are set, and a null label is accepted.
void setLabelColour(GuiTextLabel* label, std::uint32_t rgba) {
    if (!label) return;
    // The labels keep ARGB colours.
    const std::uint32_t argb = (rgba & 0xFFu) << 24 | rgba >> 8;
    for (int i = 0; i < 2; ++i) argbToRgba(argb, label->colors[i]);
    label->flags |= kObjectDirty;
}

// Changes one option bit and leaves the others as they are. The label is marked dirty so that the
// change gets drawn.
void setLabelFlag(GuiTextLabel* label, bool on) {
    if (!label) return;
    label->textOptions = on ? (label->textOptions | kScaledText) : (label->textOptions & ~kScaledText);
    label->flags |= kObjectDirty;
}

GuiTextLabel* newLabel(float x, float y) {
    auto* label = new GuiTextLabel();
    label->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
    label->alignmentKind = 5;
    label->boxWidth = std::int32_t(kLabelWidth);
    label->boxHeight = 18;
    setLabelColour(label, GuiMainConfigListCell::kEnabled);
    return label;
}

class MenuListener : public GuiProduct::HidListener {
public:
    // Fresh presses and repeats go to the menu separately, because handleInput() lets the cursor
    // wrap on a press but not on a repeat.
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* menu = dynamic_cast<GuiMainConfigMenu*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!menu || !pad) return;
        GuiManager* manager = getGuiManager();
        menu->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
MenuListener gMenuListener;

// Needs a non-null product; callers test the pointer first.
bool isClosingOrClosed(const GuiProduct* p) { return p->stateByte() == GuiProduct::kClosing || p->stateByte() == GuiProduct::kClosed; }

}  // namespace

// ---- option list ----

std::int32_t GuiMainConfigListImpl::nameNumber(std::int32_t id) { return id >= 0 && id < 29 ? kNameNumbers[id] : 0; }

// Fills the rows in candidate order, skipping options that do not apply at present. Row numbers
// therefore differ between setups, and code that wants a certain option has to go through
// findRow().
void GuiMainConfigListImpl::build() {
    count = 0;
    const bool noSns = (configAppOptionWord() & 4u) != 0;
    const bool area5 = api::isArea5Mode();
    const bool keys = configKeyboardEmulation();
    // A region that is not set yet (negative) is treated as area 0, which leaves out option 18.
    const std::int32_t area = std::max(0, main::peekArea());
    const FixedName toppa = FixedName::fromText("key_p_toppa");
    const bool ownsToppa = db::getItemHeldCount(&toppa) > 0;
    for (const std::int32_t id : kCandidates) {
        if (noSns && (id == 10 || id == 12 || id == 13 || id == 14 || id == 15 || id == 22)) continue;
        if (area5 ? (id == 17 || id == 18 || id == 19) : (id == 21 || (!keys && (id == 23 || id == 24 || id == 25))))
            continue;
        if (id == 5 || id == 19) continue;
        if (id == 18 && area == 0) continue;
        if (id == 16 && !ownsToppa) continue;
        ids[count] = id;
        // These four options open a screen and hold no value, so their stored value is not read
        // and 0 is listed.
        values[count] = (id == 23 || id == 24 || id == 26 || id == 27) ? 0 : util::getOptionValue(id);
        ++count;
    }
}

// Returns -1 for an option that is not in the list. cellOfRow() accepts that value and answers
// null, so the two can be chained without a test.
std::int32_t GuiMainConfigListImpl::findRow(std::int32_t id) const {
    for (std::uint32_t i = 0; i < count; ++i)
        if (ids[i] == id) return std::int32_t(i);
    return -1;
}

// An option that is not listed reads as 0, so rows that depend on it count as enabled.
std::int32_t GuiMainConfigListImpl::listedValue(std::int32_t id) const {
    const std::int32_t row = findRow(id);
    return row >= 0 ? values[row] : 0;
}

// Some rows depend on others: 2 needs option 1 at 0, and 12 to 15 need option 10 at 0. Row 17
// depends on the availability word. The answer uses the listed values, not the stored options.
bool GuiMainConfigListImpl::isEnabled(std::int32_t row) const {
    if (row < 0 || row >= std::int32_t(count)) return false;
    const std::int32_t id = ids[row];
    if (id == 2) return listedValue(1) == 0;
    if (id >= 12 && id <= 15) return listedValue(10) == 0;
    if (id == 17) return configAvailabilityWord() != 0;
    return true;
}

// Value texts normally follow the name in number: option 1 has name 5, so its value 1 gives 5 + 1
// + 1, "$f_con_07". The switch handles options that break this rule. A literal result is finished
// text; otherwise it is a text id still to be resolved.
GuiMainConfigListImpl::ValueText GuiMainConfigListImpl::valueText(std::int32_t row) const {
    ValueText out{};
    if (row < 0 || row >= std::int32_t(count)) return out;
    const std::int32_t id = ids[row], v = values[row], name = nameNumber(id);
    std::int32_t number = name + 1 + v;
    switch (id) {
        case 0: number = v >= 0 && v < 4 ? kOptionZeroTexts[v] : 2; break;
        // While option 1 is on, option 2 shows text 10 whatever its own value is. That is the same
        // text as its value 1.
        case 2: number = listedValue(1) != 0 ? 10 : 9 + v; break;
        case 12:
        case 13:
        case 14:
        case 15:
            // With option 10 off these rows show a fixed text: 58 for option 12, and name + 2 for
            // the others, so option 13 shows 59 + 2 = 61. Their own values stay unchanged in the
            // list.
            if (listedValue(10) != 0) number = id == 12 ? 58 : name + 2;
            break;
        case 5:
        case 9: {
            // The stored value counts from 0 but is shown as a distance from the centre. For
            // option 9, with centre 5, a value of 7 shows "+2", 3 shows "-2" and 5 shows " 0".
            const std::int32_t centre = id == 5 ? 4 : 5;
            GuiString base;
            base.set(id == 5 ? "$f_con_24" : "$f_con_44");
            const char sign = v > centre ? '+' : v < centre ? '-' : ' ';
            std::snprintf(out.text, sizeof out.text, "%s%c%d", base.text() ? base.text() : "", sign,
                          v > centre ? v - centre : centre - v);
            out.literal = true;
            return out;
        }
        case 20:
        case 21:
        case 23:
        case 24:
        case 26:
        // Options that only open a screen have an empty value column.
        case 27: out.literal = true; return out;
        default: break;
    }
    std::snprintf(out.text, sizeof out.text, "$f_con_%02d", number);
    // Texts 69 and 70 are option 16's values 0 and 1 (68 + 1 + v). In this mode the part from the
    // opening parenthesis on is cut off, which needs the resolved text, so the result is returned
    // as literal.
    if ((configAppOptionWord() & 4u) != 0 && (number == 69 || number == 70)) {
        GuiString resolved;
        resolved.set(out.text);
        std::snprintf(out.text, sizeof out.text, "%s", resolved.text() ? resolved.text() : "");
        util::cutAtOpeningParenthesis(out.text, textLanguage());
        out.literal = true;
    }
    return out;
}

// ---- cell ----

GuiMainConfigListCell::GuiMainConfigListCell() {
    GuiManager* manager = getGuiManager();
    const bool big = manager->isLargeFont();
    if (GuiResourceProvider* provider = manager->getProvider(kMainMenuResource)) {
        rowBar = provider->createParts(878);
        if (rowBar) {
            appendChild(rowBar);
            util::resizeCommonBar(rowBar, 1280);
            // The name label comes with the row bar part when that part has one. It may be
            // missing, hence the fallback below.
            nameLabel = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(rowBar, 898));
        }
    }
    // Without the row bar the cell names the option with a label of its own.
    if (!nameLabel) {
        nameLabel = newLabel(146.0f, 4.0f);
        nameLabel->alignmentKind = 0;
        appendChild(nameLabel);
    }
    nameLabel->position = Vector{146.0f, 4.0f, 0.0f, 1.0f};
    valueLabel = newLabel(692.0f, 4.0f);
    // Half of the 468-unit label width, so that scaling keeps the value centred in its column.
    valueLabel->scalePivotX = 234.0f;
    valueLabel->scalePivotY = 14.0f;
    appendChild(valueLabel);
    // Both labels animate together.
    if (nameLabel) GuiActionObject::copyActions(valueLabel, nameLabel);
    setScaledTextFlag(big);
}

// The cell keeps the string in a member, so the text handed to the label stays alive until the
// next name is set.
void GuiMainConfigListCell::setName(const char* textId) {
    if (!nameLabel) return;
    name_.set(textId);
    nameLabel->textId = name_.text();
    nameLabel->flags |= kObjectDirty;
}

// Literal text is copied as it is, while an id is resolved through the string. Scaling is then
// worked out from the measured width, so the text has to be in place first.
void GuiMainConfigListCell::setValueText(const char* text, bool literal) {
    if (literal)
        value_.copyFrom(text ? text : "");
    else
        value_.set(text);
    valueLabel->textId = value_.text();
    GuiManager* manager = getGuiManager();
    const float width = float(manager->measureTextWidth(valueLabel->textId));
    if (width <= kLabelWidth) {
        valueLabel->scaleX = valueLabel->scaleY = 1.0f;
        setLabelFlag(valueLabel, manager->isLargeFont());
    } else {
        // Only the width shrinks: a text 624 wide gets 468 / 624 = 0.75. The scaled-text option is
        // switched on for it even when the large font is off.
        valueLabel->scaleX = kLabelWidth / width;
        valueLabel->scaleY = 1.0f;
        setLabelFlag(valueLabel, true);
    }
    valueLabel->flags |= kObjectDirty;
    // The branch above has reset the scale to normal size, so an enlarged row needs its popup
    // scale applied again.
    if (popupScale != 1.0f) setPopupScale(popupScale);
}

void GuiMainConfigListCell::setEnabled(bool on) {
    if (nameLabel) {
        nameColour = on ? kEnabled : kNameDisabled;
        setLabelColour(nameLabel, nameColour);
    }
    setValueColour(on);
}

// Separate from setEnabled() because the row being edited dims its value while its name keeps its
// colour.
void GuiMainConfigListCell::setValueColour(bool on) {
    valueColour = on ? kEnabled : kValueDisabled;
    setLabelColour(valueLabel, valueColour);
}

// Calling it twice with the same argument changes nothing. The mark is detached before it is
// deleted, so the cell does not keep a child that no longer exists.
void GuiMainConfigListCell::setOpenMark(bool on) {
    if (on && !openMark) {
        openMark = new GuiCursor();
        openMark->position = Vector{116.0f, 16.0f, 0.0f, 1.0f};
        appendChild(openMark);
        openMark->playAction(kActionLoop);
    } else if (!on && openMark) {
        openMark->detach();
        delete openMark;
        openMark = nullptr;
    }
}

void GuiMainConfigListCell::setScaledTextFlag(bool on) {
    scaledText = on;
    setLabelFlag(nameLabel, on);
    setLabelFlag(valueLabel, on);
}

// Enlarges the row while keeping the value inside its column. The bar grows in height and the name
// in width; the value grows in both, with its width capped.
void GuiMainConfigListCell::setPopupScale(float s) {
    popupScale = s;
    if (rowBar) {
        rowBar->scaleX = 1.0f;
        rowBar->scaleY = s;
        rowBar->flags |= kObjectDirty;
    }
    if (nameLabel && nameLabel != rowBar) {
        nameLabel->scaleX = s;
        nameLabel->scaleY = 1.0f;
        nameLabel->flags |= kObjectDirty;
    }
    const float width = float(getGuiManager()->measureTextWidth(valueLabel->textId));
    // A value 400 wide at scale 1.25 would need 500 units, so it gets 468 / 400 = 1.17 across and
    // still 1.25 in height. The test for a width above 0 keeps an empty text out of the division.
    valueLabel->scaleX = width * s >= kLabelWidth && width > 0.0f ? kLabelWidth / width : s;
    valueLabel->scaleY = s;
    valueLabel->flags |= kObjectDirty;
}

// Sets the height about which the row is enlarged. A negative class uses 0, so the row grows
// downwards; class 0 uses the middle at 14; a positive class uses 28, so it grows upwards.
void GuiMainConfigListCell::setPopupPivot(std::int32_t rowClass) {
    const float y = rowClass < 0 ? 0.0f : rowClass == 0 ? 14.0f : 28.0f;
    for (GuiActionObject* o : {rowBar, static_cast<GuiActionObject*>(nameLabel)})
        if (o) {
            o->scalePivotX = 0.0f;
            o->scalePivotY = y;
            o->flags |= kObjectDirty;
        }
    valueLabel->scalePivotX = 234.0f;
    valueLabel->scalePivotY = y;
    valueLabel->flags |= kObjectDirty;
}

void GuiMainConfigListCell::playFade(bool in) {
    // The previous fade is stopped and removed first, because the new one is added under the same
    // number 0.
    stopAction(0);
    GuiActionObject::removeActions(this, 0);
    // Alpha 1.0 to 0.25 over 10 frames (out) or back (in), linear.
    const GuiKey keys[2] = {{0, in ? 0.25f : 1.0f}, {10, in ? 1.0f : 0.25f}};
    addAction(util::makeKeyAction(0, kAlphaKey, keys, 2, 0));
    playAction(0);
}

// ---- the list box's side ----

GuiComponent* GuiMainConfigListImpl::createCell(std::uint32_t) { return new GuiMainConfigListCell(); }

// Fills a cell for a row. A cell beyond the last row is hidden rather than left with its old text,
// and is shown again when a row returns to it.
void GuiMainConfigListImpl::refreshCell(GuiComponent* component, std::uint32_t row) {
    auto* cell = static_cast<GuiMainConfigListCell*>(component);
    if (row >= count) {
        cell->setHidden(true);
        return;
    }
    cell->setHidden(false);
    char name[24];
    std::snprintf(name, sizeof name, "$f_con_%02d", nameNumber(ids[row]));
    cell->setName(name);
    const ValueText text = valueText(std::int32_t(row));
    cell->setValueText(text.text, text.literal);
    const bool enabled = isEnabled(std::int32_t(row));
    cell->setEnabled(enabled);
    // Must come after setEnabled(), which writes the name colour itself. A disabled row under the
    // cursor keeps its disabled colour.
    if (std::int32_t(row) == markedRow && enabled) setLabelColour(cell->nameLabel, kCursorNameColour);
}

void GuiMainConfigListImpl::setRowScale(GuiComponent* cell, float scale) {
    // The cast holds because createCell() makes the list's cells and returns this type.
    static_cast<GuiMainConfigListCell*>(cell)->setPopupScale(scale);
}

void GuiMainConfigListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    static_cast<GuiMainConfigListCell*>(cell)->setPopupPivot(kind);
}

// ---- menu ----

GuiMainConfigMenu::GuiMainConfigMenu(GuiMainMenu* parent) : GuiProduct("#MainConfigMenu"), parent_(parent) {
    // The menu is built complete and left closed; the owner opens it.
    setDrawLayer(6);
    setFlags(0x180, true);
    GuiManager* manager = getGuiManager();
    auto* root = new GuiFrame();
    // The title is the shared header part (null without the main-menu resource).
    if ((title_ = util::createCommonTextPart740("$f_menu_09")) != nullptr) {
        title_->position = Vector{449.0f, 91.0f, 0.0f, 1.0f};
        title_->flags |= kObjectDirty;
        root->appendChild(title_);
    }
    auto* body = new GuiFrame();
    body->position = Vector{0.0f, 122.0f, 0.0f, 1.0f};
    root->appendChild(body);
    if (GuiResourceProvider* provider = manager->getProvider(kMainMenuResource))
        if (GuiActionObject* part = provider->createParts(927)) {
            part->addAction(GuiAction::createSlideIn(kActionIn));
            part->addAction(GuiAction::createSlideOut(kActionOut));
            body->appendChild(part);
        }
    // The column captions over the list, on the glyph sheet of resource slot 9; their "$"
    // texts show through the label's text primitive.
    static constexpr std::uint8_t kUnitScale[8] = {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F};
    const struct {
        const char* text;
        float x;
        std::int32_t align, width;
    } captions[2] = {{"$f_con_mtxt_01", 142.0f, 0, 0}, {"$f_con_mtxt_02", 848.0f, GuiFontLabel::kAlignCentre, 144}};
    for (int i = 0; i < 2; ++i) {
        auto* caption = new GuiFontLabel(manager->getProvider(kCaptionSheetSlot), -2, kUnitScale);
        caption->fontIndex = kCaptionSheetSlot;
        caption->align = captions[i].align;
        caption->alignWidth = captions[i].width;
        caption->position = Vector{captions[i].x, 2.0f, 0.0f, 1.0f};
        caption->addAction(GuiAction::createSlowFadeIn(kActionIn));
        caption->addAction(GuiAction::createSlowFadeOut(kActionOut));
        caption->setText(captions[i].text);
        body->appendChild(caption);
        captions_[i] = caption;
    }
    list_ = new ListBox();
    list_->position = Vector{0.0f, 138.0f, 0.0f, 1.0f};
    list_->flags |= kObjectDirty;
    // Enlarging the row under the cursor belongs to the large font. onManagerNotify() switches it
    // when the setting changes during play.
    list_->popupEnabled = manager->isLargeFont();
    root->appendChild(list_);
    // The bar is made only when there are more rows than fit on the screen.
    if (list_->impl.count > std::uint32_t(kVisibleRows)) {
        scrollBar_ = new GuiMainScrollBar(416, kVisibleRows);
        scrollBar_->position = Vector{1172.0f, 2.0f, 0.0f, 1.0f};
        scrollBar_->flags |= kObjectDirty;
        scrollBar_->setItemCount(std::int32_t(list_->impl.count));
        scrollBar_->setPosition(0);
        scrollBar_->addAction(GuiAction::createDefaultIn(kActionIn));
        scrollBar_->addAction(GuiAction::createDefaultOut(kActionOut));
        list_->appendChild(scrollBar_);
        // The list moves it with every scroll step.
        list_->scrollBar = scrollBar_;
    }
    if (parent_) parent_->showStatusLabels(false);
    setRoot(root);
    adoptRootTree();
    // Set before refreshAll(), so the first row is already drawn in the cursor colour.
    list_->impl.markedRow = 0;
    refreshAll();
    close(true);
    // A first update with no time passed, run while the menu is still closed and has no child
    // windows.
    update(0.0f);
    root->setOwnerProduct(this);
    manager->addProduct(this);
}

GuiMainConfigMenu::~GuiMainConfigMenu() {
    GuiManager* manager = getGuiManager();
    // A posting screen still up must not call back into this menu once it is gone.
    if (auto* post = dynamic_cast<tarka::common::SnsTwitter*>(manager->findProduct(postingId_, false)))
        if (post->listener() == &twitter_) post->setListener(nullptr);
    // These windows refer to questions this menu asked, and nobody would read their answers after
    // it is gone.
    for (std::int32_t* id : {&snsConfirmId_, &snsLoginId_, &messageId_})
        if (*id >= 0) manager->destroyProduct(*id, true);
    destroyOptionScreen();
}

// Cells cover a window of rows starting at the top row: with top 3, row 5 is in cells[2]. Rows
// outside the window, rows past the end and -1 give null, so callers have to test the result.
GuiMainConfigListCell* GuiMainConfigMenu::cellOfRow(std::int32_t row) const {
    const std::int32_t top = topRow();
    if (row < top || row >= top + kCells || row >= std::int32_t(list_->impl.count)) return nullptr;
    return static_cast<GuiMainConfigListCell*>(list_->cells[row - top]);
}

void GuiMainConfigMenu::refreshRow(std::int32_t row) {
    if (GuiMainConfigListCell* cell = cellOfRow(row)) list_->impl.refreshCell(cell, std::uint32_t(row));
}

void GuiMainConfigMenu::refreshAll() {
    for (std::int32_t i = 0; i < kCells; ++i) list_->impl.refreshCell(list_->cells[i], list_->top + std::uint32_t(i));
}

// Common ending of every cursor move. The marked row must be updated before the two refreshes,
// because refreshCell() colours names by it: the old row loses the cursor colour and the new one
// gets it. A negative sound means silence.
void GuiMainConfigMenu::cursorMoved(std::int32_t old, std::int32_t sound) {
    list_->impl.markedRow = cursorRow();
    refreshRow(old);
    refreshRow(cursorRow());
    updateHelp();
    getGuiManager()->updateFingerCursor();
    if (sound >= 0) getGuiManager()->playSE(sound);
}

void GuiMainConfigMenu::moveCursor(std::int32_t step, bool wrap) {
    const std::int32_t old = cursorRow();
    // The list's argument is the opposite of wrap. It reports whether the cursor moved, so at a
    // stop there is neither sound nor refresh.
    if (step < 0 ? list_->moveCursorUp(!wrap) : list_->moveCursorDown(!wrap)) cursorMoved(old, kSoundCursor);
}

void GuiMainConfigMenu::page(std::int32_t direction) {
    const std::int32_t old = cursorRow();
    if (direction < 0 ? list_->pageUp() : list_->pageDown()) cursorMoved(old, kSoundPage);
}

// Places the cursor directly, without sound. The row is clamped, so 99 in a list of 20 becomes 19,
// and an empty list is left alone.
void GuiMainConfigMenu::setCursorRow(std::int32_t row) {
    const std::int32_t n = std::int32_t(list_->impl.count);
    if (n <= 0) return;
    const std::int32_t old = cursorRow();
    // During a scroll the top it is heading for is used, not the one it is leaving.
    list_->setCursor(std::uint32_t(std::clamp(row, 0, n - 1)), list_->scrolling ? list_->targetTop : list_->top);
    // No animation: a scroll this started ends at once (and takes the bar along).
    list_->finishScroll();
    cursorMoved(old, -1);
}

void GuiMainConfigMenu::updateHelp() {
    if (list_->impl.count == 0) {
        help_.set("");
    } else {
        char id[24];
        // Help texts share the name's number with an "h" behind it: option 1 has name 5 and uses
        // "$f_con_05h".
        std::snprintf(id, sizeof id, "$f_con_%02dh", GuiMainConfigListImpl::nameNumber(list_->impl.ids[cursorRow()]));
        help_.set(id);
    }
    getGuiManager()->setHelpText(help_.text(), nullptr, false);
}

void GuiMainConfigMenu::updateHeader() {
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("$f_con_but_00");
}

// Help and header are shared with the other screens, so both are set again whenever this menu
// becomes active, for instance after an editing screen has closed.
void GuiMainConfigMenu::activate() {
    list_->highlight = true;
    updateHelp();
    updateHeader();
    GuiProduct::activate();
}

void GuiMainConfigMenu::deactivate() {
    list_->highlight = false;
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
    GuiProduct::deactivate();
}

void GuiMainConfigMenu::getCursorRect(Vector* out) {
    // With no row to point at, a zero position is returned, and the list is not asked.
    if (list_->impl.count == 0) {
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    list_->getCursorPosition(*out);
}

void GuiMainConfigMenu::closeByCancel() {
    // Cancel leaves the whole main menu when there is one; a menu without a parent closes itself.
    closeOrLeaveMainMenu(parent_ ? static_cast<GuiProduct*>(parent_) : this, false);
    getGuiManager()->playSE(kSoundCancel);
}

// One call performs at most one action, with confirm first, then cancel, then reset, then
// movement. While the terms or the login are up none of them has an effect; for confirm,
// openCursorOption() makes that test itself.
void GuiMainConfigMenu::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    const bool snsBusy = snsConfirmId_ >= 0 || snsLoginId_ >= 0;
    if (pressed & io::confirmButtonMask) {
        openCursorOption();
        return;
    }
    if (pressed & io::cancelButtonMask) {
        if (!snsBusy) closeByCancel();
        return;
    }
    if (pressed & 0x40u) {
        if (!snsBusy) openResetQuestion();
        return;
    }
    if (snsBusy) return;
    // A fresh press wraps around the ends of the list, while a held direction stops there. Paging
    // answers to fresh presses only.
    if (pressed & io::pad::kLeftButtonUp)
        moveCursor(-1, true);
    else if (pressed & io::pad::kLeftButtonDown)
        moveCursor(1, true);
    else if (pressed & io::pad::kLeftButtonLeft)
        page(-1);
    else if (pressed & io::pad::kLeftButtonRight)
        page(1);
    else if (moves & io::pad::kLeftButtonUp)
        moveCursor(-1, false);
    else if (moves & io::pad::kLeftButtonDown)
        moveCursor(1, false);
}

// Opens a message without choices and returns its id for messageId_. When it finishes, update()
// sees no choices and takes the selection as -1, so a notice cannot set off the reset.
std::int32_t GuiMainConfigMenu::openNotice(const char* textId) {
    GuiManager* manager = getGuiManager();
    GuiString text;
    text.set(textId);
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, text.text(), true, 0.0f, 0, 0, 0, 0, false, 0);
    if (auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false))) {
        window->setFlags(kFlagKeepsRunning, true);
        window->setPlacement(1, 1);
        window->open(false, true);
        window->setDrawLayer(4);
    }
    return id;
}

// Asks before resetting, with question and choices joined by '|'. The answer arrives later in
// update(), where choice 0 calls resetAll().
void GuiMainConfigMenu::openResetQuestion() {
    GuiString a, b;
    a.set("$f_con_def_00");
    b.set("$f_con_def_01");
    char text[256];
    std::snprintf(text, sizeof text, "%s|%s", a.text() ? a.text() : "", b.text() ? b.text() : "");
    // messageId_ has room for one window, so an earlier one is destroyed before its id is
    // overwritten.
    if (messageId_ >= 0) getGuiManager()->destroyProduct(messageId_, true);
    GuiManager* manager = getGuiManager();
    messageId_ = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 1, 0, 0, false, 0);
    if (auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(messageId_, false))) {
        window->setFlags(kFlagKeepsRunning, true);
        window->setPlacement(1, 1);
        window->open(false, true);
        window->setDrawLayer(4);
    }
    manager->playSE(kSoundQuestion);
}

// The manager destroys the screen by id. The pointer is cleared at once, because update() tests it
// on each pass.
void GuiMainConfigMenu::destroyOptionScreen() {
    if (!optionScreen_) return;
    getGuiManager()->destroyProduct(optionScreen_->getId(), true);
    optionScreen_ = nullptr;
}

// Opens the editing screen that suits the row under the cursor, or beeps if the row is locked by
// another option. The decide effect plays in both cases, but not when the list is scrolling or
// empty.
void GuiMainConfigMenu::openCursorOption() {
    GuiManager* manager = getGuiManager();
    if (snsConfirmId_ >= 0 || snsLoginId_ >= 0) return;
    // The screen's place is computed from the row's position, which is settled only once scrolling
    // has ended.
    if (isScrolling()) {
        manager->playSE(kSoundBeep);
        return;
    }
    // An earlier screen may still be playing its closing animation, and optionScreen_ can hold one
    // only.
    destroyOptionScreen();
    const GuiMainConfigListImpl& list = list_->impl;
    if (list.count == 0) return;
    const std::int32_t cursor = cursorRow(), top = topRow();
    const std::int32_t id = list.ids[cursor];
    // Locks follow the same dependencies as isEnabled(). An option is locked only if the row it
    // depends on is listed.
    const bool refused = (id == 2 && list.findRow(1) >= 0 && list.listedValue(1) == 1) ||
                         (id >= 12 && id <= 15 && list.findRow(10) >= 0 && list.listedValue(10) == 1) ||
                         (id == 17 && configAvailabilityWord() == 0);
    if (refused) {
        manager->playSE(kSoundBeep);
    } else {
        const std::int32_t v = list.values[cursor];
        GuiMainConfigOptionList* screen = nullptr;
        switch (id) {
            case 5:
            case 9: screen = new GuiMainConfigOptionListBar(id, v); break;
            case 20: screen = new GuiMainConfigOptionOssCredit(); break;
            case 21:
            case 26: screen = new GuiMainConfigOptionCreditRoll(id); break;
            case 23: screen = new GuiMainConfigOptionListConfigKeyAssign(23); break;
            case 24:
            case 27: screen = new GuiMainConfigOptionListConfigPadImage(id); break;
            default: screen = new GuiMainConfigOptionListNormal(id, v); break;
        }
        optionScreen_ = screen;
        GuiComponent* root = screen->getRoot();
        // Puts the screen one row below the cursor row: with top 3 and cursor 5 that is three row
        // heights from the list's origin. Option 23 fills the area and starts at a fixed offset
        // instead.
        const float dy = id == 23 ? -14.0f : kRowHeight * float(cursor - top + 1);
        root->position = Vector{list_->position.x, list_->position.y + dy, 0.0f, 1.0f};
        root->flags |= kObjectDirty;
        screen->open(false, true);
        for (std::int32_t row = top; row < top + kVisibleRows; ++row) {
            GuiMainConfigListCell* cell = cellOfRow(row);
            if (!cell) continue;
            // The edited row stays bright with an open mark and a dimmed value, while the other
            // visible rows fade to a quarter of their alpha. takeOptionResult() undoes all of
            // this.
            if (row == cursor) {
                cell->setOpenMark(true);
                cell->setValueColour(false);
            } else {
                cell->playFadeOut();
            }
        }
        // Marks a result as outstanding. update() collects it when the screen starts to close, and
        // takeOptionResult() clears the bit so that this happens once.
        stateFlags_ |= 1u;
        updateHelp();
        updateHeader();
        manager->playSE(kSoundDecide);
    }
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

// Updates whichever of the four rows are on screen. refreshRow() works out the state again from
// the list, so option 10's new value must already be stored there, or the refresh would undo the
// setEnabled().
void GuiMainConfigMenu::setRowsEnabled12to15(bool enabled) {
    for (std::int32_t id = 12; id <= 15; ++id)
        if (GuiMainConfigListCell* cell = cellOfRow(list_->impl.findRow(id))) {
            cell->setEnabled(enabled);
            refreshRow(list_->impl.findRow(id));
        }
}

void GuiMainConfigMenu::openLogin() {
    GuiManager* manager = getGuiManager();
    if (snsLoginId_ >= 0) manager->destroyProduct(snsLoginId_, true);
    auto* login = new tarka::common::SnsLogin();
    snsLoginId_ = login->getId();
    // Lets update() read the result of this new login; the mark may still be set from an earlier
    // one.
    loginChecked_ = 0;
    login->open(false, true);
}

void GuiMainConfigMenu::openConfirm() {
    GuiManager* manager = getGuiManager();
    if (snsConfirmId_ >= 0) manager->destroyProduct(snsConfirmId_, true);
    auto* confirm = new GuiMainConfigSnsConfirm();
    snsConfirmId_ = confirm->getId();
    confirm->open(false, true);
}

// Turns option 10 off after refused terms, a failed login or a failed posting. It sets the stored
// option as well as the listed value, and the list comes first so that rows 12 to 15 refresh as
// disabled.
void GuiMainConfigMenu::snsOff() {
    util::setOptionValue(10, 1);
    util::applyOption(10);
    if (const std::int32_t row = list_->impl.findRow(10); row >= 0) {
        list_->impl.setValue(row, 1);
        refreshRow(row);
    }
    setRowsEnabled12to15(false);
    dropSnsObjects();
}

void GuiMainConfigMenu::TwitterListener::onFinished(bool succeeded) {
    GuiMainConfigMenu* menu = menu_;
    // The posting has ended, so its id is forgotten before anything else happens.
    menu->postingId_ = -1;
    // Option 14 works like a button: it goes back to 1 whether the posting succeeded or not, ready
    // to be chosen again. A failure also switches option 10 off.
    util::setOptionValue(14, 1);
    util::applyOption(14);
    if (const std::int32_t row = menu->list_->impl.findRow(14); row >= 0) {
        menu->list_->impl.setValue(row, 1);
        menu->refreshRow(row);
    }
    if (!succeeded) menu->snsOff();
}

// Side effects of a new value. takeOptionResult() calls it only when the value differs, and before
// that value is stored.
void GuiMainConfigMenu::optionChanged(std::int32_t id, std::int32_t v) {
    const ConfigMenuServices& services = configMenuServices();
    const bool environment = services.hasEnvironment && services.hasEnvironment();
    switch (id) {
        case 10:
            if (v == 0) {
                // The terms are shown until they have been accepted once; after that the flag
                // leads straight to the login. Option 10 is stored as on meanwhile, and snsOff()
                // takes it back if either step fails.
                if (db::isMenuGlobalFlagSet(kTermsAccepted))
                    openLogin();
                else
                    openConfirm();
            } else {
                dropSnsObjects();
            }
            break;
        case 12:
            // The current objects are dropped before the login is started anew.
            dropSnsObjects();
            openLogin();
            break;
        case 14:
            if (v == 0) {
                auto* post = new tarka::common::SnsTwitter();
                post->setListener(&twitter_);
                // Nobody collects this product by id, so it removes itself when it ends. The menu
                // learns of the end through the listener.
                post->setFlags(kFlagAutoDestroy, true);
                postingId_ = post->getId();
                post->open(false, true);
            }
            break;
        case 18:
        case 28:
            // Without an environment to write to, the option is still stored by the caller, but
            // nothing is saved and no notice appears.
            if (!environment) break;
            if (id == 18)
                services.setVoiceLanguage(v == 0 ? "English" : "Japanese");
            else
                services.setDownloadContent(v == 0 ? "Enabled" : "Disabled");
            if (services.saveEnvironment) services.saveEnvironment();
            if (messageId_ >= 0) getGuiManager()->destroyProduct(messageId_, true);
            messageId_ = openNotice(id == 18 ? "$f_con_117" : "$f_con_116");
            break;
        default: break;
    }
}

// Collects the result of the editing screen, stores and applies it, and brings the rows back to
// their normal look. It must run while optionScreen_ still exists.
void GuiMainConfigMenu::takeOptionResult() {
    const std::int32_t id = optionScreen_->optionId;
    std::int32_t v = optionScreen_->getResult();
    const std::int32_t row = list_->impl.findRow(id);
    const std::int32_t old = row >= 0 ? list_->impl.values[row] : 0;
    // -1 means the screen was left without a choice, so the old value stays. The option is set and
    // applied all the same, but optionChanged() is skipped.
    if (v == -1) v = old;
    if (v != old) optionChanged(id, v);
    util::setOptionValue(id, v);
    util::applyOption(id);
    if (row >= 0) {
        // The list is updated before any row is refreshed, since texts and enabled states are read
        // from it.
        list_->impl.setValue(row, v);
        if (GuiMainConfigListCell* cell = cellOfRow(row)) cell->setOpenMark(false);
        if (v != old) refreshRow(row);
    }
    // Row 2 depends on option 1, so it is refreshed too, even though its own value has not
    // changed.
    if (id == 1)
        if (GuiMainConfigListCell* cell = cellOfRow(list_->impl.findRow(2))) {
            cell->setEnabled(v == 0);
            refreshRow(list_->impl.findRow(2));
        }
    if (id == 10) setRowsEnabled12to15(v == 0);
    for (std::int32_t r = topRow(); r < topRow() + kVisibleRows; ++r) {
        GuiMainConfigListCell* cell = cellOfRow(r);
        if (!cell) continue;
        if (r == row)
            cell->setValueColour(list_->impl.isEnabled(r));
        else
            cell->playFadeIn();
    }
    stateFlags_ &= ~1u;
}

// Puts the listed options back to their defaults; options left out by build() are not touched.
// Cells are refreshed once at the end, when all values that rows depend on are in place.
void GuiMainConfigMenu::resetAll() {
    bool voiceChanged = false, contentChanged = false;
    for (std::uint32_t row = 0; row < list_->impl.count; ++row) {
        const std::int32_t id = list_->impl.ids[row];
        const std::int32_t d = util::getOptionDefault(id);
        // Compared before setValue() overwrites the old value. The two results decide which
        // settings are written to the environment and which notice is shown.
        if (id == 18) voiceChanged = list_->impl.values[row] != d;
        if (id == 28) contentChanged = list_->impl.values[row] != d;
        list_->impl.setValue(std::int32_t(row), d);
        util::setOptionValue(id, d);
        util::applyOption(id);
    }
    refreshAll();
    const ConfigMenuServices& services = configMenuServices();
    if (!(voiceChanged || contentChanged) || !services.hasEnvironment || !services.hasEnvironment()) return;
    if (contentChanged) services.setDownloadContent("Disabled");
    if (voiceChanged) services.setVoiceLanguage("English");
    if (services.saveEnvironment) services.saveEnvironment();
    // One notice covers both changes: 118 for both, 117 for option 18 alone and 116 for option 28
    // alone.
    messageId_ = openNotice(voiceChanged && contentChanged ? "$f_con_118" : voiceChanged ? "$f_con_117" : "$f_con_116");
}

// Collects what the child windows have answered, then passes the pad on and runs the base update.
// The steps are in order: results are read before their windows are destroyed, and the state seen
// by the listener is recorded last.
void GuiMainConfigMenu::update(float ms) {
    GuiManager* manager = getGuiManager();
    // 1. The terms.
    if (auto* confirm = dynamic_cast<GuiMainConfigSnsConfirm*>(manager->findProduct(snsConfirmId_, false))) {
        // The answer is taken while the window is active. close() ends that state, so the
        // agreement is not handled twice.
        if (confirm->stateByte() == kActive && confirm->done()) {
            const bool agreed = confirm->agreed();
            confirm->close(false);
            if (agreed) {
                db::setMenuGlobalFlag(kTermsAccepted, true);
                openLogin();
            } else {
                snsOff();
            }
        }
        if (confirm->stateByte() == kClosed) {
            manager->destroyProduct(snsConfirmId_, true);
            snsConfirmId_ = -1;
        }
    } else {
        snsConfirmId_ = -1;
    }
    // 2. The notice or the reset question.
    if (auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(messageId_, false))) {
        if (window->isFinished(true)) {
            // A message without choices gives -1, so only the reset question can lead to
            // resetAll().
            const std::int32_t selection = window->hasChoices() ? window->cursorIndex() : -1;
            if (window->stateByte() == kClosed)
                manager->destroyProduct(messageId_, true);
            else
                window->setFlags(kFlagAutoDestroy, true);
            // Must be cleared before resetAll(), which may open a notice and store that window's
            // id here.
            messageId_ = -1;
            if (selection == 0) resetAll();
        }
    } else {
        messageId_ = -1;
    }
    // 3. The login.
    if (auto* login = dynamic_cast<tarka::common::SnsLogin*>(manager->findProduct(snsLoginId_, false))) {
        if (loginChecked_ == 0 && isClosingOrClosed(login)) {
            // A non-zero result or detail counts as a failed login and turns option 10 off. It is
            // read as soon as the window starts to close, without waiting for the end of the
            // animation.
            if (login->getResult() != 0 || login->getDetail() != 0) snsOff();
            loginChecked_ = 1;
        }
        if (login->stateByte() == kClosed) {
            manager->destroyProduct(snsLoginId_, true);
            snsLoginId_ = -1;
        }
    } else {
        snsLoginId_ = -1;
    }
    // 4, 5. The editing screen.
    if (optionScreen_ && (stateFlags_ & 1u) && isClosingOrClosed(optionScreen_)) takeOptionResult();
    // Comes after the result has been taken, so a screen that went straight to closed is still
    // read before it is destroyed.
    if (optionScreen_ && optionScreen_->stateByte() == kClosed) destroyOptionScreen();
    // The screen this menu opened takes the pad while it is up: the manager would hand the
    // focus back to this menu, the older candidate.
    for (GuiProduct* child : {static_cast<GuiProduct*>(optionScreen_), manager->findProduct(messageId_, false),
                              manager->findProduct(snsConfirmId_, false), manager->findProduct(snsLoginId_, false)})
        if (child && (child->stateByte() == kOpening || child->stateByte() == kActive) &&
            manager->getFocusProduct() != child && manager->getFocusProduct() == this)
            manager->setFocusProduct(child, false);
    // 6. The list's scroll steps move the bar with them.
    GuiProduct::update(ms);
    // 7.
    onStateChanged(&seenState_, &gMenuListener);
    seenState_ = stateByte();
}

// Kind 0 reports a change of font size, with a non-zero value for large. Kind 2 closes the menu
// from outside.
void GuiMainConfigMenu::onManagerNotify(std::int32_t kind, std::int32_t value, std::int32_t) {
    if (kind == 0) {
        for (std::uint32_t i = 0; i < ListBox::C; ++i) {
            auto* cell = static_cast<GuiMainConfigListCell*>(list_->cells[i]);
            if (cell->flags & kObjectHidden) continue;
            cell->setScaledTextFlag(value != 0);
            // Back at the normal font no row may stay enlarged, so both the cell's scale and the
            // list's own record of it return to 1.
            if (value == 0) {
                cell->setPopupScale(1.0f);
                list_->rowScale[i] = 1.0f;
            }
        }
        list_->popupEnabled = value != 0;
        return;
    }
    if (kind == 2 && parent_) {
        // The editing screen is removed without its result being taken, so an unfinished choice is
        // dropped. An open message goes too, and the menu then closes as if by cancel.
        destroyOptionScreen();
        if (messageId_ >= 0) {
            getGuiManager()->destroyProduct(messageId_, true);
            messageId_ = -1;
        }
        closeByCancel();
    }
}

// Returns null if the menu got no valid id. Otherwise the caller receives a closed menu with the
// cursor on the first row and its help text set.
GuiProduct* createConfigMenu(GuiMainMenu* owner) {
    auto* menu = new GuiMainConfigMenu(owner);
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    menu->setCursorRow(0);
    return menu;
}

}  // namespace vireo::gui
