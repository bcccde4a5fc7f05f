/*
 * Builds the item screen and runs its input, from pad event to bag change. HidListener turns a pad
 * event into onButtons, which picks one action: move, page, decide, cancel, discard, sort or
 * detail. What an action does depends on inList_ (category list or item list), on mode_ and on
 * whether the item list holds a move source. Actions then redraw the dependent parts through
 * updateStatus, updateHelp and updateHeader, since nothing refreshes these by itself. Discarding
 * spans two events: discardAtCursor opens a question window, and its answer comes back through
 * RemoveItemCommandListener to onRemoveAnswer.
 */
#include <app/common/gui/product/mainmenu/GuiMainItemMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiItemDetail.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;

constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::uint32_t kButtonDiscard = 0x40, kButtonSort = 0x10, kButtonDetail = 0x1000, kButtonStatus = 0x4000;
// While this flag is set, onButtons drops input and getCursorRect reports a zero rectangle.
constexpr std::uint32_t kFlagClosingWithMenu = 0x400;
constexpr std::int32_t kDiscardFeature = 4;
constexpr std::int32_t kReportLine = 1508, kReportRole = 23;
constexpr std::int32_t kHeaderGlyphSheet = 9, kOrganiseTitleLabel = 2541;

// With counted set, updateTitle appends the entry count and the bag size to the title.
struct CategoryTexts {
    const char *row, *help, *title, *column;
    bool counted;
};
// The index is the category number itself, so the rows must stay in this order. The order on
// screen comes from kCategoryOrder instead. The counted categories 1, 5 and 9 are also the ones
// discardAtCursor accepts.
constexpr CategoryTexts kCategories[10] = {
    {"$f_ite_00", "$f_ite_00h", "$f_sho_mtxt_22", "", false},
    {"$f_ite_01", "$f_ite_01h", "$f_equ_mtxt_04", "$f_ite_mtxt_07", true},
    {"$f_ite_02", "$f_ite_02h", "$f_equ_mtxt_06", "$f_ite_mtxt_07", false},
    {"$f_ite_03", "$f_ite_03h", "$f_ite_mtxt_10", "$f_ite_mtxt_04", false},
    {"$f_ite_04", "$f_ite_04h", "$f_ite_mtxt_08", "$f_ite_mtxt_04", false},
    {"$f_ite_22", "$f_ite_22h", "$f_equ_mtxt_27", "$f_ite_mtxt_07", true},
    {"$f_ite_10", "$f_ite_10h", "$f_equ_mtxt_26", "", false},
    {"$f_ite_11", "$f_ite_11h", "$f_ite_mtxt_09", "$f_ite_mtxt_04", false},
    {"$f_ite_23", "$f_ite_23h", "$f_equ_mtxt_24", "$f_ite_mtxt_07", false},
    {"$f_ite_24", "$f_ite_24h", "$f_equ_mtxt_25", "$f_ite_mtxt_07", true},
};

const CategoryTexts* textsOf(std::int32_t c) { return c >= 0 && c < 10 ? &kCategories[c] : nullptr; }

// The label keeps a pointer into the string, not a copy, so the string must live as long as the
// label shows it. That is why callers pass a member. A null text counts as empty, and the string
// is set even when there is no label.
void setLabelText(GuiLabel* label, GuiString& string, const char* text) {
    string.set(text ? text : "");
    if (!label) return;
    label->textId = string.text();
    label->flags |= kObjectDirty;
}

// Null when there is no manager, no main menu, or a main menu product of another class. Callers
// test the result and skip their work.
GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

}  // namespace

const char* GuiMainItemMenu::categoryText(std::int32_t c) { return textsOf(c) ? textsOf(c)->row : ""; }
const char* GuiMainItemMenu::categoryHelp(std::int32_t c) { return textsOf(c) ? textsOf(c)->help : ""; }
const char* GuiMainItemMenu::categoryTitle(std::int32_t c) { return textsOf(c) ? textsOf(c)->title : ""; }
const char* GuiMainItemMenu::categoryColumn(std::int32_t c) { return textsOf(c) ? textsOf(c)->column : ""; }

void GuiMainItemMenu::HidListener::onInput(std::uint32_t hidId, GuiProduct* product) {
    auto* menu = dynamic_cast<GuiMainItemMenu*>(product);
    io::Hid* hid = io::getHid();
    GuiManager* manager = getGuiManager();
    // Pad ids start at kFirstPadHidId. The lower bound is tested first because the subtraction is
    // unsigned and would wrap to a huge index for a smaller id.
    const io::PadState* pad =
        hid && hidId >= GuiProduct::kFirstPadHidId ? hid->pads[hidId - GuiProduct::kFirstPadHidId] : nullptr;
    if (!menu || !pad || !manager) return;
    menu->onButtons(manager->maskInput(pad->pressed), manager->maskInput(pad->buttons),
                    manager->maskInput(pad->repeated));
}

// Runs when the question from discardAtCursor is decided. The user data must be the
// GuiMainItemMenu pointer stored there, as static_cast does not check it. The id is forgotten
// before the answer is handled, so later closeMenuWindows calls no longer refer to this window.
std::int32_t GuiMainItemMenu::RemoveItemCommandListener::onDecide(GuiProduct* screen) {
    auto* window = dynamic_cast<GuiMessageWindow*>(screen);
    if (auto* menu = window ? static_cast<GuiMainItemMenu*>(window->userData()) : nullptr) {
        menu->questionId_ = -1;
        menu->onRemoveAnswer(window);
    }
    return 0;
}

std::int32_t GuiMainItemMenu::RemoveItemCommandListener::onCancel(GuiProduct* screen) {
    auto* window = dynamic_cast<GuiMessageWindow*>(screen);
    if (auto* menu = window ? static_cast<GuiMainItemMenu*>(window->userData()) : nullptr) menu->questionId_ = -1;
    return 0;
}

// Builds the component tree first, then fills the category list, attaches the root, and only then
// loads entries and settles into the closed state. The manager gets the product last, once it is
// complete.
GuiMainItemMenu::GuiMainItemMenu(GuiProduct* parent, std::int32_t mode, std::int32_t category)
    : GuiProduct("#MainItemMenu"), parent_(parent), mode_(mode), organiseCategory_(category), sortMenuInfo_(this) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning, true);
    auto* root = new GuiComponent();
    // Pick mode lays a full-screen black rectangle behind the lists, at alpha 192 of 255, so about
    // three quarters opaque.
    if (mode_ == kPickMode) {
        auto* backdrop = new GuiPrimitiveRectangle();
        backdrop->width = 1280;
        backdrop->height = 720;
        for (auto& corner : backdrop->corners) {
            corner[0] = corner[1] = corner[2] = 0;
            corner[3] = 192;
        }
        backdrop->addAction(GuiAction::createDefaultIn(kActionIn));
        backdrop->addAction(GuiAction::createDefaultOut(kActionOut));
        backdrop_ = new GuiComponent();
        backdrop_->appendChild(backdrop);
        root->appendChild(backdrop_);
    }
    if (GuiComponent* header = util::createCommonHeader("$f_menu_65", 0)) {
        header->position = Vector{425.0f, 88.0f, 0.0f, 1.0f};
        header->flags |= kObjectDirty;
        root->appendChild(header);
        screenHeader_ = header;
    }

    categoryList_ = new GuiMainMenuList(1);
    categoryList_->maxTextWidth = 318.0f;
    categoryList_->position = Vector{-24.0f, 116.0f, 0.0f, 1.0f};
    root->appendChild(categoryList_);

    panel_ = new GuiComponent();
    // The panel slides in from the right when the screen opens and out when it closes.
    util::addPanelSlideActions(panel_);
    if ((categoryTitle_ = util::createCommonTextPart755(""))) {
        categoryTitle_->position = Vector{801.0f, 88.0f, 0.0f, 1.0f};
        categoryTitle_->flags |= kObjectDirty;
        panel_->appendChild(categoryTitle_);
    }
    columnHeader_ = new GuiComponent();
    columnHeader_->position = Vector{802.0f, 112.0f, 0.0f, 1.0f};
    // The common bar under the column titles, when the common resource is there.
    if (GuiActionObject* bar = util::createCommonFrame(Vector{0.0f, 0.0f, 0.0f, 0.0f})) columnHeader_->appendChild(bar);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* glyphs = manager ? manager->getProvider(kHeaderGlyphSheet) : nullptr;
    auto* headerLeft = new GuiFontLabel(glyphs, -2, nullptr);
    headerLeft->position = Vector{3.0f, 3.0f, 0.0f, 1.0f};
    headerLeft->setText("$f_ite_mtxt_03");
    columnHeader_->appendChild(headerLeft);
    columnLabel_ = new GuiFontLabel(glyphs, -2, nullptr);
    columnLabel_->position = Vector{322.0f, 3.0f, 0.0f, 1.0f};
    columnLabel_->align = GuiFontLabel::kAlignRight;
    columnLabel_->alignWidth = 50;
    columnLabel_->setText("$f_ite_mtxt_04");
    columnHeader_->appendChild(columnLabel_);
    panel_->appendChild(columnHeader_);
    statusInfo_.setAnchor(425.0f, 171.0f);
    itemList_ = new GuiMainItemList<14>();
    itemList_->position = Vector{802.0f, 128.0f, 0.0f, 1.0f};
    itemList_->clipX = -32;
    itemList_->clipWidth = 858;
    itemList_->listWidth = 382;
    panel_->appendChild(itemList_);
    // The column header animates with the rows: the first cell's actions (in this tree they sit
    // on the cell's part).
    if (GuiComponent* cell = itemList_->cell(0)) {
        GuiActionObject::copyActions(columnHeader_, cell);
        GuiActionObject::copyActions(columnHeader_, cell->getFirstChild());
    }
    root->appendChild(panel_);

    for (const std::int32_t c : kCategoryOrder) {
        // Pick mode lists categories 3 and 0, in that order because kCategoryOrder has 3 first.
        // The other modes list the remaining nine without 0, so their row 0 is category 8, row 1
        // is category 1 and row 2 is category 9.
        const bool listed = mode_ == kPickMode ? (c == 3 || c == 0) : c != 0;
        if (!listed) continue;
        const std::int32_t row = categoryList_->addItem(categoryText(c), c);
        // White for a category with at least one filled entry, dark grey for an empty one. A grey
        // row can still take the cursor; onDecide is what refuses to enter it.
        const std::uint32_t colour = util::countFilledBagEntries(c) > 0 ? 0xFFFFFFFFu : 0x404040FFu;
        categoryList_->setTextColours(row, colour, colour);
    }
    categoryList_->setCursor(0);
    if (mode_ == kOrganiseMode)
        if ((organiseTitle_ = util::createCommonTextPart2540("", Vector{280.0f, 200.0f, 0.0f, 1.0f})))
            root->appendChild(organiseTitle_);
    setRoot(root);
    adoptRootTree();
    // Needs the root in place, because enterList shows the status frames under getRoot(). It also
    // moves the category cursor away from row 0, which showCategory below then reads.
    if (mode_ == kOrganiseMode) startOrganising();
    showCategory();
    // The state is set before close(true) so that this class's close skips its clean-up. Otherwise
    // it would empty the entries showCategory has just loaded.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (manager) manager->addProduct(this);
}

// An open question window holds a pointer to this menu and to its removeItemListener_, so it has
// to be closed before they are destroyed.
GuiMainItemMenu::~GuiMainItemMenu() {
    sortMenuInfo_.close();
    closeMenuWindows(&questionId_, &noticeId_);
}

// Translates the cursor row into the category number stored with that row. The two differ: in
// normal mode row 0 gives 8, not 0.
std::int32_t GuiMainItemMenu::currentCategory() const {
    const std::int32_t row = categoryList_ ? categoryList_->cursor() : -1;
    return row >= 0 ? categoryList_->itemValue(row) : 0;
}

void GuiMainItemMenu::playDecideEffect() {
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

// Reloads the item list for the category under the cursor. setCategory comes first because the
// title takes its count from the loaded entries. The item cursor goes back to the top each time.
void GuiMainItemMenu::showCategory() {
    const std::int32_t c = currentCategory();
    itemList_->impl().setCategory(c);
    itemList_->highlight = inList_ != 0;
    itemList_->resetToTop();
    columnLabel_->setText(categoryColumn(c));
    updateTitle(c);
}

// The label points into titleBuffer_ or titleString_, so both are members and the label is marked
// dirty after each rewrite. Without a label nothing is written and titleBuffer_ keeps its former
// text.
void GuiMainItemMenu::updateTitle(std::int32_t c) {
    GuiLabel* label = util::findLabel1263(categoryTitle_);
    if (!label) return;
    const CategoryTexts* t = textsOf(c);
    if (t && t->counted) {
        // The title id goes through a local GuiString first, so the count follows the string's
        // text() and not the id. A title T with 12 entries in a bag of 99 becomes T(12/99).
        // snprintf cuts the result at 63 characters plus the terminator.
        GuiString title;
        title.set(t->title);
        std::snprintf(titleBuffer_, sizeof titleBuffer_, "%s(%d/%d)", title.text() ? title.text() : "",
                      itemList_->impl().getCount(), db::getItemBagSize(c));
        label->textId = titleBuffer_;
    } else {
        std::snprintf(titleBuffer_, sizeof titleBuffer_, "%s", t ? t->title : "");
        titleString_.set(titleBuffer_);
        label->textId = titleString_.text();
    }
    label->flags |= kObjectDirty;
}

// inList_ is set first because showCategory and updateStatus both read it. The detail view starts
// hidden on each entry. Help, header and sounds are left to the caller.
void GuiMainItemMenu::enterList() {
    inList_ = 1;
    categoryList_->animate(2, 0.0f);
    categoryList_->showCursorFrame();
    itemList_->highlight = true;
    statusInfo_.setDetailShown(false);
    showCategory();
    updateStatus();
}

// Clears inList_ before the refreshes, so showCategory drops the highlight and updateStatus hides
// the status frames instead of showing an item.
void GuiMainItemMenu::leaveList() {
    inList_ = 0;
    itemList_->highlight = false;
    categoryList_->hideCursorFrame();
    categoryList_->animate(1, 0.0f);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    showCategory();
    updateStatus();
}

void GuiMainItemMenu::updateStatus() {
    if (!inList_) {
        statusInfo_.hide();
        return;
    }
    statusInfo_.show(getRoot(), currentCategory(), itemList_->impl().getEntry(itemList_->cursor()));
}

void GuiMainItemMenu::updateHelp() {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    if (inList_) {
        char help[256] = {};
        itemList_->getHelpText(help, sizeof help);
        manager->setHelpText(help, nullptr, false);
    } else {
        manager->setHelpText(categoryHelp(currentCategory()), nullptr, false);
    }
}

// The button guide is shown by the main menu, so it has to be blanked when the cursor is in the
// category list.
void GuiMainItemMenu::updateHeader() {
    GuiMainMenu* menu = mainMenu();
    if (!menu) return;
    if (!inList_) {
        menu->setHeaderText("");
        return;
    }
    GuiTextBuffer buffer;
    // While an entry is being carried the buffer stays empty, which blanks the guide. Otherwise
    // the hints follow the category: with the discard feature set, category 5 gets $f_ite_but_02
    // and $f_ite_but_00 but not the detail hint, which is for 1 and 9.
    if (itemList_->moveSource() == -1) {
        const std::int32_t c = currentCategory();
        const char* hint = statusInfo_.getDetailButtonText();
        if ((c == 1 || c == 9) && hint[0] != '\0') buffer.append(hint);
        if ((c == 1 || c == 5 || c == 9) && db::isFeatureSet(kDiscardFeature)) buffer.append("$f_ite_but_02");
        buffer.append("$f_ite_but_00");
        util::appendEquipButtonGuide(&buffer, c);
    }
    menu->setHeaderText(buffer.text());
}

// Handles at most one action per event, the first match in this order. Confirm therefore wins over
// cancel when both arrive together, and directions count only when none of the buttons tested
// before them was pressed.
void GuiMainItemMenu::onButtons(std::uint32_t pressed, std::uint32_t held, std::uint32_t repeat) {
    if (flags() & kFlagClosingWithMenu) return;
    GuiManager* manager = getGuiManager();
    const std::uint32_t accepted = getAcceptedDirections();
    if (pressed & io::confirmButtonMask) {
        onDecide();
    } else if (pressed & kButtonDiscard) {
        discardAtCursor();
    } else if (pressed & kButtonStatus) {
        if (inList_)
            statusInfo_.toggleDetail(getRoot(), currentCategory(), itemList_->impl().getEntry(itemList_->cursor()));
        if (manager) manager->refreshFocusKeyGuide();
    } else if (pressed & io::cancelButtonMask) {
        onCancel();
    } else if (pressed & kButtonSort) {
        // Sorting is blocked while an entry is carried: the move source is a row index and would
        // point at a different entry afterwards.
        if (inList_ && itemList_->moveSource() == -1) sortMenuInfo_.open(currentCategory(), -1, nullptr);
    } else if (pressed & kButtonDetail) {
        if (inList_) {
            const FixedName name = itemList_->impl().getEntry(itemList_->cursor());
            // An empty slot has no detail to open. For a filled one, an earlier question or notice
            // is closed before the new window takes over noticeId_.
            if (!name.isEmpty()) {
                closeMenuWindows(&questionId_, &noticeId_);
                noticeId_ = util::openItemDetail(currentCategory(), name);
            }
        }
    } else if (const std::uint32_t dirs = pressed & accepted) {
        // A fresh press passes noWrap as false, so the item cursor may wrap at the ends. Left and
        // right get here only in the item list, since the category list accepts the mask 3.
        if (dirs & io::pad::kLeftButtonUp)
            moveUp(false);
        else if (dirs & io::pad::kLeftButtonDown)
            moveDown(false);
        else if (dirs & io::pad::kLeftButtonLeft)
            page(false);
        else if (dirs & io::pad::kLeftButtonRight)
            page(true);
    } else {
        // Auto-repeat needs exactly one accepted direction held. Up and right together give 9 in
        // the item list, so nothing repeats; in the category list right is masked out, leaving 1,
        // and up still repeats. Repeats pass noWrap as true, which stops a held button at the end
        // of the item list.
        const std::uint32_t h = held & accepted;
        if ((repeat & io::pad::kLeftButtonUp) && h == 1)
            moveUp(true);
        else if ((repeat & io::pad::kLeftButtonDown) && h == 2)
            moveDown(true);
        else if ((repeat & io::pad::kLeftButtonLeft) && h == 4)
            page(false);
        else if ((repeat & io::pad::kLeftButtonRight) && h == 8)
            page(true);
    }
}

// noWrap applies to the item list alone; the category list wraps on repeats too. If the item
// cursor does not move, it returns before the sound and the refreshes.
void GuiMainItemMenu::moveUp(bool noWrap) {
    if (inList_) {
        if (!itemList_->moveCursorUp(noWrap)) return;
        updateStatus();
    } else {
        const std::int32_t n = categoryList_->count();
        if (n == 0) return;
        // Adding n before subtracting keeps the value from going negative: with 9 rows, row 0
        // gives (0 + 9 - 1) % 9 = 8. The test for n == 0 above also prevents a division by zero.
        categoryList_->setCursor((categoryList_->cursor() + n - 1) % n);
        showCategory();
    }
    updateHelp();
    if (GuiManager* manager = getGuiManager()) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
}

void GuiMainItemMenu::moveDown(bool noWrap) {
    if (inList_) {
        if (!itemList_->moveCursorDown(noWrap)) return;
        updateStatus();
    } else {
        const std::int32_t n = categoryList_->count();
        if (n == 0) return;
        // With 9 rows, row 8 gives (8 + 1) % 9 = 0.
        categoryList_->setCursor((categoryList_->cursor() + 1) % n);
        showCategory();
    }
    updateHelp();
    if (GuiManager* manager = getGuiManager()) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
}

void GuiMainItemMenu::page(bool right) {
    if (!inList_) return;
    if (!(right ? itemList_->pageDown() : itemList_->pageUp())) return;
    updateStatus();
    updateHelp();
    if (GuiManager* manager = getGuiManager()) {
        manager->updateFingerCursor();
        manager->playSE(kSoundPage);
    }
}

// From the category list it enters the item list. Inside the item list the mode decides: pick mode
// closes, organise mode asks to discard, and normal mode goes on to the two-step move. The first
// two return early, so they do not start a move here.
void GuiMainItemMenu::onDecide() {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    if (!inList_) {
        if (itemList_->impl().getCount() == 0) {
            manager->playSE(kSoundRefused);
            return;
        }
        enterList();
        updateStatus();
        updateHelp();
        updateHeader();
        manager->updateFingerCursor();
        manager->playSE(kSoundDecide);
        playDecideEffect();
        return;
    }
    if (mode_ == kPickMode) {
        manager->playSE(kSoundDecide);
        playDecideEffect();
        close(false);
        return;
    }
    if (mode_ == kOrganiseMode) {
        discardAtCursor();
        return;
    }
    // The first decide only remembers the row as the move source. The second, on whatever row the
    // cursor has reached, completes the move.
    if (itemList_->moveSource() == -1) {
        itemList_->setMoveSource(itemList_->cursor());
        updateHeader();
        manager->playSE(kSoundDecide);
        playDecideEffect();
        return;
    }
    const std::int32_t picked = itemList_->moveSource(), at = itemList_->cursor();
    // The source is copied before it is cleared, and cleared before updateHeader, which would
    // otherwise keep the button guide blank.
    itemList_->clearMoveSource();
    updateHeader();
    // Dropping an entry on its own row just ends the carry; the bag is not touched.
    if (picked == at) {
        manager->playSE(kSoundDecide);
        playDecideEffect();
        return;
    }
    // The two entries trade places and the others stay put: picking row 2 and dropping on row 7
    // changes only those two. That is why refreshing two rows is enough.
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
        party->itemBags().swap(currentCategory(), picked, at);
    itemList_->refreshRow(picked);
    itemList_->refreshRow(at);
    if (manager->isLargeFont()) {
        itemList_->refreshRowScale(picked);
        itemList_->refreshRowScale(at);
    }
    updateStatus();
    updateHelp();
    manager->playSE(kSoundExchange);
    playDecideEffect();
}

// Opens either a yes/no question or a plain notice for the entry under the cursor. It does nothing
// outside the item list, during a carry, on an empty slot, for kinds other than 1, 5 and 9, or
// without the discard feature. The removal itself waits for onRemoveAnswer.
void GuiMainItemMenu::discardAtCursor() {
    if (!inList_ || itemList_->moveSource() != -1) return;
    const FixedName name = itemList_->impl().getEntry(itemList_->cursor());
    if (name.isEmpty()) return;
    const db::ItemRef ref(currentCategory(), name);
    const std::int32_t kind = ref.getKind();
    if ((kind != 1 && kind != 5 && kind != 9) || !db::isFeatureSet(kDiscardFeature)) return;
    const bool worn = ref.isEquipped() || ref.isLocked();
    // Being equipped or locked takes precedence: such an item gets the $f_ite_mes_00 notice even
    // if it is discardable. Only a discardable item that is neither gets the question; the rest
    // get $f_ite_mes_02.
    const char* id = worn ? "$f_ite_mes_00" : ref.isDiscardable() ? "$f_ite_21" : "$f_ite_mes_02";
    char display[128] = {};
    ref.getDisplayName(display, sizeof display);
    char text[256] = {};
    util::expandText1(text, sizeof text, id, display);
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    closeMenuWindows(&questionId_, &noticeId_);
    const bool question = !worn && ref.isDiscardable();
    // The choices are part of the message text, so they must be appended before the window is
    // created from it.
    if (question) util::appendYesNoChoices(text, sizeof text);
    const std::int32_t windowId = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 0, 0, 0, false, 0);
    GuiMessageWindow* window = findMessageWindow(windowId);
    if (!window) return;
    window->setDrawLayer(getDrawLayer());  // over the menu, not under its backdrop
    // The window destroys itself, so the menu keeps its id and not a pointer that could go stale.
    window->setFlags(kFlagAutoDestroy | kFlagKeepsRunning, true);
    window->setPlacement(1, 1);
    if (question) {
        // Only the question reports back. The user data is what leads the listener to this menu
        // again.
        window->setCommandListener(&removeItemListener_);
        window->setUserData(this);
        window->setDecideSound(kSoundDiscard);
        questionId_ = windowId;
    } else {
        noticeId_ = windowId;
    }
    window->open(true, true);
}

// Carries out the discard if the first choice was taken; any other index leaves the bag alone. The
// name is read again from the cursor row, so the cursor must still be on the entry the question
// was about.
void GuiMainItemMenu::onRemoveAnswer(GuiMessageWindow* window) {
    if (!window || window->cursorIndex() != 0) return;
    const FixedName name = itemList_->impl().getEntry(itemList_->cursor());
    if (name.isEmpty()) return;
    const db::ItemRef ref(currentCategory(), name);
    const std::int32_t kind = ref.getKind();
    if (kind == 1 || kind == 9)
        db::discardEquipment(kind, db::EquipmentId::fromName(name));
    else if (kind == 5)
        db::removeAbility(db::AbilityId::fromName(name).value());
    else
        return;
    GuiMainItemListImpl<14>& impl = itemList_->impl();
    // The entries are reloaded after the removal, and before getCount and updateTitle use the new
    // number.
    impl.setCategory(kind);
    itemList_->refreshRow(itemList_->cursor());
    const std::int32_t n = impl.getCount();
    if (n > 0) {
        std::int32_t top = itemList_->top(), cursor = itemList_->cursor();
        db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
        // If the list is scrolled and a visible row is now empty, the view and the cursor both
        // move up by one, so no blank row shows while entries are hidden above. With 14 visible
        // rows, top 6 and the last of 20 entries discarded, row 19 is empty, so top becomes 5 and
        // the cursor 18.
        if (top > 0 && party) {
            for (std::int32_t j = 0; j < GuiMainItemList<14>::kVisible; ++j) {
                if (party->itemBags().getEntry(kind, top + j).name.isEmpty()) {
                    --top;
                    --cursor;
                    break;
                }
            }
        }
        // Covers an unscrolled list whose last entry was discarded: with 4 entries left and the
        // cursor on 4, it steps back to 3.
        itemList_->setTopAndCursor(cursor == n ? cursor - 1 : cursor, top);
    }
    itemList_->refreshCells();
    updateStatus();
    updateTitle(kind);
}

void GuiMainItemMenu::closeSelfOrParent() {
    if (parent_)
        closeOrLeaveMainMenu(parent_, false);
    else
        close(false);
}

// Steps back one level at a time. In normal mode the first cancel drops a carried entry, the next
// leaves the item list and the next closes the screen. All paths but the refusal share the
// refreshes and the sound at the end.
void GuiMainItemMenu::onCancel() {
    GuiManager* manager = getGuiManager();
    if (!inList_) {
        closeSelfOrParent();
    } else if (mode_ == kOrganiseMode) {
        const std::int32_t c = currentCategory();
        // Organise mode does not let the player leave a category that still overflows. Once it
        // fits, the search for the next category gives -1 when none is left, and the screen
        // closes.
        if (db::hasOverflowItems(c)) {
            if (manager) manager->playSE(kSoundRefused);
            return;
        }
        db::discardItemOverflow(c);
        leaveList();
        organiseCategory_ = util::findNonEmptyCategory(organiseCategory_);
        if (organiseCategory_ == -1)
            closeSelfOrParent();
        else
            startOrganising();
    } else if (itemList_->moveSource() == -1) {
        leaveList();
    } else {
        itemList_->clearMoveSource();
    }
    updateStatus();
    updateHelp();
    updateHeader();
    if (manager) manager->playSE(kSoundCancel);
}

// The category cursor is placed before enterList, which reads the category from it. A category
// missing from the list is reported as a debug error and the cursor stays where it was.
void GuiMainItemMenu::startOrganising() {
    const std::int32_t row = categoryList_->findIndexByValue(organiseCategory_);
    if (row >= 0 && categoryList_->count() > 0) {
        categoryList_->setCursor(row);
        enterList();
        itemList_->impl().loadOverflowEntries(organiseCategory_);
        itemList_->refreshCells();
    } else {
        reportDebugError(nullptr, "src/app/common/gui/product/mainmenu/GuiMainItemMenu", kReportLine, kReportRole,
                         "装備品アイテム整理のカテゴリが不正です");
    }
    // The letter picks the title variant: category 5 gives $f_ite_txt_03a, 9 gives $f_ite_txt_03s
    // and any other $f_ite_txt_03w.
    const char letter = organiseCategory_ == 5 ? 'a' : organiseCategory_ == 9 ? 's' : 'w';
    std::snprintf(organiseBuffer_, sizeof organiseBuffer_, "$f_ite_txt_03%c", letter);
    if (auto* label = util::asLabel(GuiActionObject::findById(organiseTitle_, kOrganiseTitleLabel)))
        setLabelText(label, organiseString_, organiseBuffer_);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

// Called back by sortMenuInfo_, which received this menu in the constructor. The rows now hold
// other entries, so the cursor returns to the top and the status is read afresh.
void GuiMainItemMenu::onSortExecuted() {
    itemList_->refreshCells();
    itemList_->resetToTop();
    updateStatus();
}

void GuiMainItemMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) {
        viewer->resetView();
        viewer->setCameraParam(GuiModelCameraControl::kNoInput);
        viewer->setSpin(true);
        viewer->getCameraControl()->flags |= GuiModelCameraControl::kKeepYaw;
    }
}

void GuiMainItemMenu::close(bool immediate) {
    // Tested before the base close, which deals with the state. The constructor's own close(true)
    // arrives in kCreatedClosed and so keeps the loaded entries.
    if (stateByte() != kCreatedClosed) {
        itemList_->impl().count = 0;
        itemList_->resetToTop();
        sortMenuInfo_.close();
        if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) viewer->resetView();
    }
    GuiProduct::close(immediate);
}

void GuiMainItemMenu::activate() {
    itemList_->highlight = inList_ != 0;
    GuiProduct::activate();
    updateHeader();
    updateHelp();
}

void GuiMainItemMenu::deactivate() {
    // The active flag is read before the base class handles the deactivation. A menu that was not
    // active leaves the main menu's header text alone, as another screen may have set it.
    if (flags() & kFlagActive)
        if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
    itemList_->highlight = false;
    GuiProduct::deactivate();
}

void GuiMainItemMenu::getCursorRect(Vector* out) {
    if (flags() & kFlagClosingWithMenu) {
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    if (inList_) {
        const Vector p = itemList_->getCursorPosition();
        // The item list hangs under the sliding panel, so the panel's offset is added and the
        // finger follows the slide: x 810 with the panel at 200 gives 1010. A position with w 0 is
        // passed on unshifted.
        const Vector k = panel_->position;
        *out = p.w == 0.0f ? p : Vector{p.x + k.x, p.y + k.y, p.z, p.w};
        return;
    }
    if (categoryList_->cursor() < 0) {
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    const Vector p = categoryList_->getCursorPosition(), at = categoryList_->position;
    *out = Vector{p.x + at.x, p.y + at.y, p.z + at.z, p.w};
}

void GuiMainItemMenu::update(float ms) {
    GuiProduct::update(ms);
    // Needs the previously seen state, so seenState_ is overwritten only afterwards.
    onStateChanged(&seenState_, &hidListener_);
    seenState_ = stateByte();
    GuiMainItemListImpl<14>& impl = itemList_->impl();
    // The clock runs in milliseconds and wraps each second: 990 plus a 33 ms step gives 23.
    impl.clock = std::fmod(impl.clock + ms, 1000.0f);
    // The first status refresh waits until the main menu can be found. Until then each update
    // tries again; afterwards the flag stops it.
    if (!firstUpdateDone_ && mainMenu()) {
        updateStatus();
        firstUpdateDone_ = true;
    }
}

}  // namespace vireo::gui
