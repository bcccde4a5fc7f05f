/*
 * Sells items from the party's bags in three states of state_: 0 picks a category, 1 a row, 2 a
 * quantity. decide() goes forward and cancel() back; a single piece skips state 2. decide() fixes
 * unitPrice_, maxQuantity_ and quantity_, openConfirmation() asks with them, and update() polls
 * the question in confirmId_ and calls sell() on the first choice. Kind 0 is shown by consumables_
 * and the other kinds by box_, so currentIndex() says which cursor counts. After a sale the lists
 * are rebuilt from the bags.
 */
#include <app/common/gui/product/shop/GuiMainShopSellList.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/shop/GuiShopMessageListeners.h>
#include <app/common/gui/product/tarka/common/BattleItemList.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

namespace ss = shopsound;

// Maps a row on the screen to its item kind: row 0 is kind 1 and row 5 is kind 0. The label and
// help tables below are indexed by kind, not by row.
constexpr std::int32_t kKinds[GuiMainShopSellList::kCategories] = {1, 9, 5, 3, 7, 0};
// Ten places because kinds run up to 9; 4 and 6 are empty, as no category has those kinds.
constexpr const char* kLabels[10] = {"$shop_61", "$f_ite_01", "$f_ite_02", "$f_ite_03", "",
                                     "$f_ite_22", "",          "$f_ite_11", "$f_ite_23", "$f_ite_24"};
constexpr const char* kHelps[10] = {"$shop_61h", "$shop_05h", "$shop_06h", "$shop_07h", "",
                                    "$shop_42h", "",          "$shop_40h", "$shop_43h", "$shop_44h"};

SellMessageWindowHidListener gConfirmListener;

// The held column counts pieces of equipment and abilities, stacks of materials; consumables
// show their slots without one.
const char* heldColumnTitle(std::int32_t kind) {
    switch (kind) {
    case 0: return "";
    case 1:
    case 2:
    case 5:
    case 8:
    case 9: return "$f_ite_mtxt_07";
    default: return "$f_sho_mtxt_02";
    }
}

void play(std::int32_t sound) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
}

// Without a party manager the entry is a default one, and callers treat an empty name as nothing
// to sell.
db::ItemBagEntry bagEntry(std::int32_t kind, std::int32_t index) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party != nullptr ? party->itemBags().getEntry(kind, index) : db::ItemBagEntry{};
}

std::int32_t countBagItems(std::int32_t kind) { return util::countFilledBagEntries(kind); }

// Null when there is no main menu or it is of another type; callers then skip the header text.
GuiMainMenu* liveMainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

// Acts at most once per call, in the order tested: confirm and cancel, the other buttons, new
// directions, preview, then held directions. A press of 0x40 does nothing, but keeps the
// directions from being read in that call.
class SellListListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* list = dynamic_cast<GuiMainShopSellList*>(product);
        std::uint32_t pressed = 0, moves = 0, held = 0;
        if (list == nullptr || !readMenuPad(hidId, &pressed, &moves, &held)) return;
        // The bits 1, 2, 4 and 8 stand for up, down, left and right, so a direction the present
        // state does not use is dropped here.
        const std::uint32_t mask = std::uint32_t(list->getDirectionMask());
        if (pressed & io::confirmButtonMask) {
            list->decide();
        } else if (pressed & io::cancelButtonMask) {
            list->cancel();
        } else if (pressed & 0x40u) {
        } else if (pressed & 0x4000u) {
            list->toggleStatusPage();
        } else if (pressed & 0x10u) {
            list->openSortMenu();
        } else if (pressed & mask & 1u) {
            list->moveUp(false);
        } else if (pressed & mask & 2u) {
            list->moveDown(false);
        } else if (pressed & mask & 4u) {
            list->moveLeft();
        } else if (pressed & mask & 8u) {
            list->moveRight();
        } else if (pressed & 0x1000u) {
            list->previewItem();
        } else {
            switch (loneRepeatedMove(moves, held, mask)) {
            // A repeated up or down passes true, where a new press passes false, so the lists can
            // tell a held direction from a fresh one.
            case 1u: list->moveUp(true); break;
            case 2u: list->moveDown(true); break;
            case 4u: list->moveLeft(); break;
            case 8u: list->moveRight(); break;
            default: break;
            }
        }
    }
};

SellListListener gListener;

}  // namespace

// A row out of range gives kind 1, the kind of row 0, so callers get a kind that has a label.
std::int32_t GuiMainShopSellList::categoryKind(std::int32_t row) {
    return row >= 0 && row < kCategories ? kKinds[row] : 1;
}

GuiMainShopSellList::GuiMainShopSellList(GuiMainShopMenu* owner, const FixedName& shop, float* clock)
    : GuiProduct("#ShopSellList"), owner_(owner), shop_(shop), clock_(clock) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    categories_ = new GuiMainMenuList(1);
    categories_->maxTextWidth = 318.0f;
    categories_->position = Vector(-24.0f, 192.0f, 0.0f, 1.0f);
    // The label is looked up by kind: row 2 has kind 5 and so takes the sixth label. The kind also
    // serves as the entry's id.
    for (std::int32_t row = 0; row < kCategories; ++row) categories_->addItem(kLabels[kKinds[row]], kKinds[row]);
    categories_->setCursor(0);
    if (GuiActionObject* caption = util::createCommonTextPart740("$f_sho_def_10")) {
        caption->position = Vector(420.0f, 163.0f, 0.0f, 1.0f);
        caption->flags |= kObjectDirty;
        root->appendChild(caption);
    }
    root->appendChild(categories_);
    title_ = util::appendCommonTitle755(root, Vector(638.0f, 88.0f, 0.0f, 1.0f));
    // Kept so that selectCategory() can change the column's title with the kind.
    heldWindow_ = util::appendShopColumnTitles(root).held;
    box_ = new ListBox();
    box_->position = Vector(kListX, kListY, 0.0f, 1.0f);
    box_->flags |= kObjectDirty;
    // The clip area starts 32 to the left and is widened by the same amount, so what is drawn left
    // of the rows is not cut off and the right edge stays where it was.
    box_->clipX = -32;
    box_->clipWidth += 32;
    box_->listWidth = std::int32_t(GuiMainShopSellListImpl::kListWidth);
    box_->popupEnabled = getGuiManager() && getGuiManager()->isLargeFont();
    box_->attachScrollBar();
    root->appendChild(box_);
    // Lies in the same place as box_; selectCategory() hides one and shows the other.
    consumables_ = new tarka::common::BattleItemList(5, tarka::common::BattleItemList::kShowValue);
    consumables_->position = Vector(kListX, kListY, 0.0f, 1.0f);
    root->appendChild(consumables_);
    root->addAction(GuiAction::createQuickFadeIn(1));
    root->addAction(GuiAction::createQuickFadeOut(3));
    setRoot(root);
    adoptRootTree();
    // These steps come after both lists, the title and the held column exist, since
    // selectCategory() writes to them.
    markNewCategories();
    paintCategories();
    selectCategory();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

// The question is a product of its own and would stay on the screen after this list is gone.
GuiMainShopSellList::~GuiMainShopSellList() {
    if (confirmId_ >= 0)
        if (GuiManager* manager = getGuiManager()) manager->destroyProduct(confirmId_, true);
}

std::uint32_t GuiMainShopSellList::categoryColour(std::int32_t row) const {
    return row >= 0 && row < kCategories ? categoryColours_[row] : 0;
}

void GuiMainShopSellList::markNewCategories() {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    for (std::int32_t row = 0; row < kCategories; ++row) {
        newCategories_[row] = false;
        const std::int32_t kind = kKinds[row];
        const std::int32_t n = party != nullptr ? party->itemBags().getSizeWithOver(kind) : 0;
        // Stops at the first new item of a kind, since one is enough to mark the category. Empty
        // slots are passed over.
        for (std::int32_t i = 0; i < n && !newCategories_[row]; ++i) {
            const FixedName name = party->itemBags().getEntry(kind, i).name;
            newCategories_[row] = !name.isEmpty() && db::isItemNew(&name);
        }
    }
}

void GuiMainShopSellList::paintCategories() {
    for (std::int32_t row = 0; row < kCategories; ++row) {
        // A category with nothing in it is painted in the empty colour, and decide() refuses it
        // with a beep.
        categoryColours_[row] = countBagItems(kKinds[row]) > 0 ? kCategoryColour : kEmptyCategoryColour;
        // The list takes R, G, B, A words.
        const std::uint32_t c = categoryColours_[row];
        // Alpha moves from the top byte to the bottom: 0xFF102030 becomes 0x102030FF.
        const std::uint32_t rgba = (c << 8) | (c >> 24);
        categories_->setTextColours(row, rgba, rgba);
    }
    categories_->setCursor(category_);
    // The cursor frame marks the chosen category while the player is in its rows (states 1 and 2).
    if (state_ == 0)
        categories_->hideCursorFrame();
    else
        categories_->showCursorFrame();
}

// The result is used directly as an index into the bag of the current kind, so the rows and the
// bag entries have to stay in the same order.
std::int32_t GuiMainShopSellList::currentIndex() const {
    return currentKind() == 0 ? consumables_->cursor() : cursorRow();
}

// Loads the rows of the category under the cursor, starts them at the top and shows the list that
// fits the kind. It leaves state_ alone, so browsing categories previews their contents.
void GuiMainShopSellList::selectCategory() {
    const std::int32_t kind = currentKind();
    list().setKind(kind);
    if (kind != 0) {
        // A scroll still under way belongs to the old rows, so it is ended before the list goes to
        // the top.
        box_->finishScroll();
        box_->resetToTop();
    } else {
        consumables_->refreshRows();
        consumables_->setCursor(0);
    }
    box_->setHidden(kind == 0);
    consumables_->setHidden(kind != 0);
    titleText_.set(util::getItemKindTextId(kind));
    title_->textId = titleText_.text();
    title_->flags |= kObjectDirty;
    if (heldWindow_ != nullptr) util::setCommonWindowText(heldColumnTitle(kind), heldWindow_, 0);
}

void GuiMainShopSellList::refreshRows() { refreshShopListRows(*box_); }

void GuiMainShopSellList::placeCursor(std::int32_t row, std::int32_t top) {
    // Negative values are raised to 0 before the conversion, where -1 would become 4294967295.
    placeShopListCursor(*box_, std::uint32_t(std::max(row, 0)), std::uint32_t(std::max(top, 0)));
}

void GuiMainShopSellList::dimRows(bool on) { dimShopListRows(*box_, on); }

// Sets both lists, the hidden one too, so a change of kind needs no extra step.
void GuiMainShopSellList::setListFocus(bool on) {
    box_->highlight = on;
    consumables_->highlight = on;
}

// In state 0 no row is chosen, so the panel is hidden; callers therefore set state_ before they
// call this.
void GuiMainShopSellList::refreshStatus() {
    if (state_ == 0)
        status_.hide();
    else
        status_.showBagEntry(getRoot(), currentKind(), cursorRow());
}

void GuiMainShopSellList::toggleStatusPage() {
    const std::int32_t kind = currentKind();
    // Kinds 1 and 9 alone have a detail page to switch to, and just while a row is being chosen.
    if (state_ == 1 && (kind == 1 || kind == 9)) status_.toggleDetailForBagEntry(getRoot(), kind, cursorRow());
    updateHelpText();
    onRefreshKeyGuide();
}

// For kinds held as single pieces; a stacked kind or an empty slot leaves the panel as it is.
void GuiMainShopSellList::previewItem() {
    const std::int32_t kind = currentKind();
    if (!isSinglePieceKind(kind)) return;
    const db::ItemBagEntry entry = bagEntry(kind, cursorRow());
    if (!entry.name.isEmpty()) status_.show(getRoot(), kind, entry.name, true);
}

// State 0 allows up and down (3), state 2 all four directions (15), and state 1 adds 0x1000, the
// bit of the preview button, to the four.
std::int32_t GuiMainShopSellList::getDirectionMask() const {
    switch (state_) {
    case 0: return 3;
    case 1: return 0x100F;
    case 2: return 15;
    default: return 0;
    }
}

void GuiMainShopSellList::openSortMenu() {
    if (state_ == 1) sort_.open(currentKind(), -1, nullptr);
}

// The entries now stand in another order under the same cursor, so the rows are rebuilt first, and
// then the help text and panel are read again.
void GuiMainShopSellList::onSortExecuted() {
    list().setKind(currentKind());
    refreshRows();
    consumables_->refreshRows();
    updateHelpText();
    refreshStatus();
}

// Up means 10 more in state 2, one row up in state 1 and the category above in state 0.
void GuiMainShopSellList::moveUp(bool repeating) {
    if (state_ == 2) {
        changeQuantity(10);
        return;
    }
    if (state_ == 1) {
        // A cursor that cannot move gives neither sound nor refresh.
        const bool moved = currentKind() == 0 ? consumables_->previousRow(repeating) : box_->moveCursorUp(repeating);
        if (!moved) return;
        refreshStatus();
    } else {
        // Adding kCategories first keeps the row from going below 0: with six rows, row 0 goes to
        // (0 + 6 - 1) % 6 = 5.
        category_ = (category_ + kCategories - 1) % kCategories;
        selectCategory();
        paintCategories();
    }
    updateHelpText();
    getGuiManager()->updateFingerCursor();
    play(ss::kCursor);
}

void GuiMainShopSellList::moveDown(bool repeating) {
    if (state_ == 2) {
        // Ten less; changeQuantity() stops at 1, so 5 becomes 1.
        changeQuantity(-10);
        return;
    }
    if (state_ == 1) {
        const bool moved = currentKind() == 0 ? consumables_->nextRow(repeating) : box_->moveCursorDown(repeating);
        if (!moved) return;
        refreshStatus();
    } else {
        category_ = (category_ + 1) % kCategories;
        selectCategory();
        paintCategories();
    }
    updateHelpText();
    getGuiManager()->updateFingerCursor();
    play(ss::kCursor);
}

// One less in state 2, a page up in state 1. In state 0 left has no effect, in line with the
// direction mask.
void GuiMainShopSellList::moveLeft() {
    if (state_ == 2) {
        changeQuantity(-1);
    } else if (state_ == 1) {
        const bool moved = currentKind() == 0 ? consumables_->pageUp() : box_->pageUp();
        if (!moved) return;
        updateHelpText();
        refreshStatus();
        getGuiManager()->updateFingerCursor();
        play(ss::kPage);
    }
}

void GuiMainShopSellList::moveRight() {
    if (state_ == 2) {
        changeQuantity(1);
    } else if (state_ == 1) {
        const bool moved = currentKind() == 0 ? consumables_->pageDown() : box_->pageDown();
        if (!moved) return;
        updateHelpText();
        refreshStatus();
        getGuiManager()->updateFingerCursor();
        play(ss::kPage);
    }
}

void GuiMainShopSellList::changeQuantity(std::int32_t delta) {
    // The amount is frozen while the question is up, because its text already names the quantity
    // that sell() will use.
    if (confirmId_ >= 0 || isSinglePieceKind(currentKind()) || frame_ == nullptr) return;
    std::int32_t q = quantity_ + delta;
    // Holds the quantity to 1..maxQuantity_: with a maximum of 99, 95 plus 10 gives 99. A result
    // equal to the present quantity beeps.
    q = q > 0 ? std::min(q, maxQuantity_) : 1;
    if (q == quantity_) {
        play(ss::kBeep);
        return;
    }
    quantity_ = q;
    frame_->setQuantity(q);
    frame_->setTotal(shopTotal(q, unitPrice_));
    play(ss::kQuantity);
}

// Takes the next step for the present state: into the rows, from a row to the quantity or the
// question, or from the quantity to the question.
void GuiMainShopSellList::decide() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    const std::int32_t kind = currentKind();
    if (state_ == 0) {
        if (countBagItems(kind) == 0) {
            play(ss::kCategoryBeep);
            return;
        }
        state_ = 1;
        // One bit per kind, so kind 9 sets 512; cancel() reads the bits when the list is left.
        visited_ |= 1u << kind;
        paintCategories();
        updateHelpText();
        onRefreshKeyGuide();
        refreshStatus();
        setListFocus(true);
        manager->updateFingerCursor();
        play(ss::kDecide);
        return;
    }
    if (state_ == 2) {
        // One question at a time: confirmId_ stays set until update() has taken the answer.
        if (confirmId_ >= 0) return;
        openConfirmation();
        play(ss::kDecide);
        play(ss::kFrameOpen);
        return;
    }
    const std::int32_t i = currentIndex();
    const db::ItemBagEntry entry = bagEntry(kind, i);
    // A row can stand for an empty slot, which has nothing to sell.
    if (entry.name.isEmpty() || entry.count == 0) {
        play(ss::kBeep);
        return;
    }
    const db::ItemRef ref(kind, entry.name);
    const bool single = isSinglePieceKind(kind);
    if (single) {
        // For single pieces, being equipped or in a style is tested before whether the piece can
        // be sold, and both refusals open a message. Stacked items just beep.
        if (ref.isEquipped() || ref.isInStyle()) {
            openShopMessage(kind == 1 ? "$shop_mes_04" : kind == 9 ? "$shop_mes_40" : "$shop_mes_05");
            play(ss::kBeep);
            return;
        }
        if (!ref.isSellable()) {
            openShopMessage(kind == 1 ? "$shop_mes_23" : "$shop_mes_24");
            play(ss::kBeep);
            return;
        }
    } else if (ref.isDownloadable() || !ref.isSellable()) {
        play(ss::kBeep);
        return;
    }
    // Fixed here for the rest of the sale: the frame, the question and sell() read these members
    // and do not work them out again. They have to be set before openConfirmation(), whose text
    // shows quantity_.
    unitPrice_ = ref.getSellPrice();
    maxQuantity_ = single ? 1 : entry.count;
    quantity_ = 1;
    // closeQuantityFrame() hides the frame without deleting it, so one from an earlier choice may
    // still hang in the tree.
    if (frame_) {
        frame_->detach();
        delete frame_;
        frame_ = nullptr;
    }
    // Applies to a stack of one as well. state_ then stays 1 while the question is up, and
    // refusing it returns to the rows.
    if (maxQuantity_ == 1) {
        openConfirmation();
    } else {
        frame_ = new GuiMainShopSellFrame(kind);
        frame_->setTotal(shopTotal(1, unitPrice_));
        frame_->setQuantity(1);
        // Puts the frame just below the chosen row: index 7 with top 5 gives 7 - 5 + 1 = 3 row
        // heights under the list's top. During a scroll the target top is used, so the frame fits
        // where the row will come to rest.
        frame_->position = Vector(kListX, kListY + float(i - std::int32_t(box_->scrolling ? box_->targetTop : box_->top) + 1) * kRowPitch, 0.0f, 1.0f);
        getRoot()->appendChild(frame_);
        frame_->setOwnerProduct(this);
        frame_->playAction(GuiMainShopBuyFrame::kActionIn);
        dimRows(true);
        state_ = 2;
    }
    updateHelpText();
    onRefreshKeyGuide();
    play(ss::kDecide);
}

// Builds the question from the entry under the cursor and quantity_. If it returns early,
// confirmId_ stays -1 and nothing is sold.
void GuiMainShopSellList::openConfirmation() {
    GuiManager* manager = getGuiManager();
    const std::int32_t kind = currentKind();
    const db::ItemBagEntry entry = bagEntry(kind, currentIndex());
    if (manager == nullptr || entry.name.isEmpty()) return;
    const db::ItemRef ref(kind, entry.name);
    const bool single = isSinglePieceKind(kind);
    char name[128] = {};
    if (ref.itemRecord() != nullptr)
        ref.getDisplayName(name, sizeof name);
    else if (!single)
        return;  // a stacked item without its record has no name to ask with
    // A piece whose entry names no equipment keeps the empty name.
    GuiString nameText, pattern, choices;
    nameText.copyFrom(name);
    // Single pieces have their own wording, with another for downloadable ones.
    pattern.set(single ? (ref.isDownloadable() ? "$shop_mes_51" : "$shop_07") : "$shop_03");
    choices.set("$shop_04");
    const GuiTextArgument argument{nameText.text() ? nameText.text() : GuiString::emptyText(), quantity_};
    char message[512];
    util::localizeTextCodes(message, sizeof message, pattern.text() ? pattern.text() : "", &argument, 1);
    joinMessageAndChoices(confirmText_, sizeof confirmText_, message, choices.text() ? choices.text() : "");
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, confirmText_, true, 0.0f, 0, 1, 0, 0, false, 0);
    auto* window = findMessageWindow(id);
    if (window == nullptr) return;
    window->setFlags(kFlagKeepsRunning, true);
    window->setInputListener(&gConfirmListener);
    window->setPlacement(1, 1);
    window->open(true, true);
    window->setDrawLayer(4);
    // Set last, once the window has been found and set up; from here update() waits for the
    // answer.
    confirmId_ = id;
}

// Hides the frame and lifts the dimming; the object itself is deleted later, by decide() or
// close().
void GuiMainShopSellList::closeQuantityFrame() {
    if (frame_ == nullptr) return;
    frame_->stopAction(GuiMainShopBuyFrame::kActionIn);
    frame_->playAction(GuiMainShopBuyFrame::kActionOut);
    frame_->setHidden(true);
    dimRows(false);
}

void GuiMainShopSellList::sell() {
    GuiManager* manager = getGuiManager();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const std::int32_t kind = currentKind();
    std::int32_t i = currentIndex();
    // Copied before the bag changes, since the name is still needed for the count and the removal.
    const db::ItemBagEntry entry = bagEntry(kind, i);
    if (manager == nullptr || party == nullptr || entry.name.isEmpty()) return;
    const db::ItemRef ref(kind, entry.name);
    const std::int32_t n = quantity_;
    const std::int64_t total = shopTotal(n, unitPrice_);
    db::addDovin(std::int32_t(total));
    // The sale is counted under the resolved name when there is one, otherwise under the name in
    // the bag.
    const FixedName sold = ref.getResolvedName().isEmpty() ? entry.name : ref.getResolvedName();
    db::countSell(&sold, n);
    std::uint16_t* tally = manager->getShopTally();
    // Two 16-bit counters: one goes up by one per sale whatever the quantity, the other by the
    // money received. Both keep just the low 16 bits.
    tally[2] = std::uint16_t(tally[2] + 1u);
    tally[3] = std::uint16_t(tally[3] + std::uint32_t(total));
    // How the item leaves depends on its kind: kind 0 by its slot, so the pieces come from the
    // chosen entry; equipment and abilities by their own id; the rest by name and amount.
    switch (kind) {
    case 0: party->itemBags().popAt(0, i, n); break;
    case 1:
    case 2:
    case 8:
    case 9: db::discardEquipment(kind, ref.getEquipmentId()); break;
    case 5: db::removeAbility(ref.getAbilityItemId()); break;
    default: db::removeItems(&entry.name, n); break;
    }
    closeQuantityFrame();
    // Reads the kind again after the removal, so the count below is the new one.
    list().setKind(kind);
    const std::int32_t c = list().count();
    if (kind == 0) {
        consumables_->refreshRows();
    } else if (c > 0) {
        // If an empty entry has come into view, the list moves up a row to fill the gap. Top and
        // cursor drop together, so the cursor keeps its line on the screen: top 4 with cursor 8
        // becomes top 3 with cursor 7.
        std::int32_t t = topRow();
        if (t > 0)
            for (std::int32_t k = t; k < t + kVisibleRows; ++k)
                if (bagEntry(kind, k).name.isEmpty()) {
                    --t;
                    --i;
                    break;
                }
        // When the last row was sold the cursor goes to the new last one: 5 entries left and index
        // 5 give 4.
        if (i >= c) i = c - 1;
        placeCursor(i, t);
    }
    refreshRows();
    manager->updateFingerCursor();
    setListFocus(true);
    state_ = 1;
    updateHelpText();
    onRefreshKeyGuide();
    refreshStatus();
    // With the kind sold out there is no row left to choose. state_ is already 1, so cancel() goes
    // back to the categories, and they are painted again in their new colours.
    if (c == 0) {
        cancel();
        paintCategories();
    }
}

void GuiMainShopSellList::cancel() {
    GuiManager* manager = getGuiManager();
    if (state_ == 1) {
        state_ = 0;
        paintCategories();
        updateHelpText();
        onRefreshKeyGuide();
        // Clearing the panel also empties the main menu's model viewer.
        refreshStatus();
        setListFocus(false);
        if (manager) manager->updateFingerCursor();
        play(ss::kCancel);
    } else if (state_ == 2) {
        // While the question is up it has to be answered first.
        if (confirmId_ >= 0) return;
        closeQuantityFrame();
        refreshRows();
        state_ = 1;
        updateHelpText();
        onRefreshKeyGuide();
        refreshStatus();
        setListFocus(true);
        play(ss::kCancel);
    } else {
        // On leaving the list, the new marks are cleared for the kinds whose rows were entered;
        // one merely browsed past keeps its marks.
        for (std::int32_t kind = 0; kind < 10; ++kind)
            if (visited_ & (1u << kind)) db::clearNewItems(kind);
        visited_ = 0;
        close(false);
        play(ss::kCancel);
    }
}

// State 2 has one fixed text, state 1 the description of the chosen item, and state 0 the text of
// the category. The buffer is emptied first, so a case that writes nothing shows no text.
void GuiMainShopSellList::updateHelpText() {
    help_[0] = 0;
    const std::int32_t kind = currentKind();
    if (state_ == 2)
        std::snprintf(help_, sizeof help_, "$shop_09h");
    else if (state_ == 1)
        list().getDescription(currentIndex(), help_, sizeof help_);
    else if (kind >= 0 && kind < 10)
        std::snprintf(help_, sizeof help_, "%s", kHelps[kind]);
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

void GuiMainShopSellList::onRefreshKeyGuide() {
    GuiMainMenu* menu = liveMainMenu();
    if (menu == nullptr) return;
    // The button guide belongs to choosing a row; in the other states the header is blanked, or
    // the old guide would stay.
    if (state_ != 1) {
        menu->setHeaderText("");
        return;
    }
    GuiTextBuffer guide;
    guide.append("$f_ite_but_00");
    util::appendEquipButtonGuide(&guide, currentKind());
    menu->setHeaderText(guide.text());
}

void GuiMainShopSellList::getCursorRect(Vector* out) {
    *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    if (state_ == 0) {
        const Vector p = categories_->getCursorPosition(), at = categories_->position;
        *out = Vector(p.x + at.x, p.y + at.y, p.z + at.z, 1.0f);
    } else if (currentKind() == 0) {
        consumables_->getCursorPoint(out);
        // Moves the point 40 to the left of the one the consumables list reports.
        out->x -= 40.0f;
    } else if (list().count() > 0) {
        const std::int32_t shown = std::clamp(cursorRow() - topRow(), 0, kVisibleRows - 1);
        *out = Vector(kListX + GuiMainShopSellListImpl::kCursorOffsetX,
                      kListY + GuiMainShopSellListImpl::kCursorOffsetY + kRowPitch * float(shown), 0.0f, 1.0f);
    }
}

void GuiMainShopSellList::activate() {
    // In state 2 the rows are left as dimRows() made them.
    if (state_ != 2) {
        if (state_ == 1) setListFocus(true);
        refreshRows();
    }
    GuiProduct::activate();
    onRefreshKeyGuide();
}

void GuiMainShopSellList::deactivate() {
    // The header text belongs to the main menu and would otherwise stay after this list has lost
    // control.
    if (GuiMainMenu* menu = liveMainMenu()) menu->setHeaderText("");
    setListFocus(false);
    GuiProduct::deactivate();
}

void GuiMainShopSellList::close(bool immediate) {
    // A frame whose closing action is still playing is left to finish; any other is removed at
    // once.
    if (frame_ && !frame_->isAnyActionPlaying(GuiMainShopBuyFrame::kActionOut)) {
        frame_->detach();
        delete frame_;
        frame_ = nullptr;
    }
    // Skipped for the constructor's own close(true); later closes put the list back at its top.
    if (stateByte() != kCreatedClosed) {
        list().setKind(currentKind());
        box_->finishScroll();
        box_->resetToTop();
    }
    GuiProduct::close(immediate);
}

void GuiMainShopSellList::update(float ms) {
    GuiManager* manager = getGuiManager();
    if (confirmId_ >= 0) {
        GuiMessageWindow* window = findMessageWindow(confirmId_);
        // A question that vanished without an answer counts as refused.
        if (window == nullptr) {
            confirmId_ = -1;
        } else if (window->isFinished(true)) {
            // Read before the window is destroyed. One that has closed is destroyed at once, and
            // one still closing destroys itself afterwards.
            const std::int32_t answer = window->cursorIndex();
            if (window->stateByte() == kClosed)
                manager->destroyProduct(confirmId_, true);
            else
                window->setFlags(kFlagAutoDestroy, true);
            // Cleared before sell(), so decide(), cancel() and changeQuantity() are no longer held
            // back. An answer other than the first leaves state_ as it was, with the quantity
            // frame still up in state 2.
            confirmId_ = -1;
            if (answer == 0) sell();
        }
    }
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    // The blink clock, the owner and the shop name serve the new-item marks, which this game
    // never sets: held, not read.
    (void)clock_;
    (void)owner_;
    (void)shop_;
}

}  // namespace vireo::gui
