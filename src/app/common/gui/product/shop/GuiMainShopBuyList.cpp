/*
 * Runs the buying side of a shop: it shows the goods, takes the player's choice through mode_ and
 * books the purchase. BuyListListener turns pad input into calls such as onDecide(), and each of
 * these switches on mode_: 0 is the heading, 1 the goods, 2 the quantity frame, 3 the slot list,
 * and 4 to 11 are tutorial steps driven by runTutorial(). onDecide() checks an item and stores
 * kind_, unitPrice_, maxQuantity_ and quantity_, which the quantity frame, the confirmation and
 * purchase() then rely on. The confirmation is a separate message window, so its answer is picked
 * up later, in update().
 */
#include <app/common/gui/product/shop/GuiMainShopBuyList.h>

#include <util/lib_sys/DebugLog.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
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
// The shop kind whose purchases are paid through db::addGp(); the others pay through
// db::addDovin() and add to the shop tally.
constexpr std::int32_t kGpShop = 4;

BuyMessageWindowHidListener gConfirmListener;

// Without a manager the result is 10, which matches none of the kinds tested in the code below (0,
// 4 and 9), so such a list behaves as a plain shop.
std::int32_t shopType() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getShopKind() : 10;
}

void play(std::int32_t sound) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
}

// A tutorial message placed by type, drawn on layer 3; its id or -1.
std::int32_t openTutorialMessage(const char* text, std::int32_t placeY) {
    const std::int32_t id = openShopMessage(text);
    if (auto* window = findMessageWindow(id)) {
        window->setPlacement(1, placeY);
        window->setDrawLayer(3);
    }
    return id;
}

// Holds no state of its own: the list arrives as the product argument, so the one gListener can
// serve whichever list is being updated.
class BuyListListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* list = dynamic_cast<GuiMainShopBuyList*>(product);
        std::uint32_t pressed = 0, moves = 0, held = 0;
        if (list == nullptr || !readMenuPad(hidId, &pressed, &moves, &held)) return;
        const std::uint32_t mask = std::uint32_t(list->getRepeatMask());
        // The chain runs one action at most per call, so a decide wins over a move made in the
        // same frame. Button 0x40 is taken without any effect, which also drops moves that come
        // with it.
        if (pressed & io::confirmButtonMask) {
            list->onDecide();
        } else if (pressed & io::cancelButtonMask) {
            list->onCancel();
        } else if (pressed & 0x40u) {
        } else if (pressed & 0x4000u) {
            list->toggleStatusDetail();
        } else if (pressed & mask & io::pad::kLeftButtonUp) {
            // A fresh press passes false for noWrap, while the repeated moves handled in the
            // switch below pass true, so a held direction does not run round the ends of the list.
            list->onUp(false);
        } else if (pressed & mask & io::pad::kLeftButtonDown) {
            list->onDown(false);
        } else if (pressed & 0x1000u) {
            list->previewItem();
        } else {
            switch (loneRepeatedMove(moves, held, mask)) {
            case 1u: list->onUp(true); break;
            case 2u: list->onDown(true); break;
            case 4u: list->onLeft(); break;
            case 8u: list->onRight(); break;
            default: break;
            }
        }
    }
};

BuyListListener gListener;

}  // namespace

// The order matters: the decoration must exist before goodsCaption_ is tested and the title set,
// and the root must be in place before updateItemStatus() hands it to the status display.
GuiMainShopBuyList::GuiMainShopBuyList(const ShopBuyListSetup& setup, const FixedName& shop, float* timer)
    : GuiProduct("#ShopBuyList"),
      itemTutorial_(setup.itemTutorial),
      type3Tutorial_(setup.type3Tutorial),
      shop_(shop),
      timer_(timer) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    buildDecoration(root);
    heading_ = new GuiMainMenuList(1);
    heading_->maxTextWidth = 318.0f;
    heading_->position = Vector(0.0f, 215.0f, 0.0f, 1.0f);
    heading_->addItem("$shop_61", 0);
    heading_->setCursor(0);
    heading_->showCursorFrame();
    root->appendChild(heading_);
    // A list of no shop (the reward shop's) stands beside its owner's own pages, which carry
    // the caption and the cursor: it shows neither heading nor caption of its own.
    if (shop_.isEmpty()) {
        heading_->setHidden(true);
        if (goodsCaption_ != nullptr) goodsCaption_->setHidden(true);
    }
    box_ = new ListBox();
    box_->impl.timer = timer;
    box_->position = Vector(kListX, kListY, 0.0f, 1.0f);
    box_->flags |= kObjectDirty;
    box_->clipX = -32;
    box_->clipWidth += 32;
    box_->listWidth = std::int32_t(GuiMainBuyListImpl::kListWidth);
    box_->popupEnabled = getGuiManager() && getGuiManager()->isLargeFont();
    box_->attachScrollBar();
    box_->highlight = true;
    root->appendChild(box_);
    // Whether the list has slots is settled here once. Later code tests slots_ instead of the shop
    // kind: non-null means the player picks a bag slot for the item and buys one piece at a time.
    if (shopType() == 0 || shopType() == kGpShop) {
        slots_ = new tarka::common::BattleItemList(4, 0);
        slots_->position = Vector(-8.0f, 203.0f, 0.0f, 1.0f);
        root->appendChild(slots_);
    }
    root->addAction(GuiAction::createQuickFadeIn(1));
    root->addAction(GuiAction::createQuickFadeOut(3));
    // Mode 6 or 10 makes runTutorial() open the first message. The item tutorial wins when both
    // are set, and it alone gives away the first row here.
    if (isItemTutorial()) {
        list().firstRowFree = true;
        mode_ = 6;
    } else if (isType3Tutorial()) {
        mode_ = 10;
    }
    // ys05_ makes row 0 free just as firstRowFree does, but purchase() clears only firstRowFree,
    // so this one outlasts a purchase.
    if (setup.ys05) ys05_ = list().ys05 = true;
    setRoot(root);
    adoptRootTree();
    fillFromShop();
    updateItemStatus();
    updateHelpText();
    // The state must be kCreatedClosed before close() is called, because close() refills the list
    // from record -1 in any other state and the rows filled just above would be replaced.
    setState(kCreatedClosed);
    close(true);
    // A step of 0 ms lets the product settle without starting a tutorial, as update() runs
    // runTutorial() only for a non-zero time.
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

// The messages are products of the manager and not children of the root, so they have to be
// destroyed by id. refusalId_ keeps its number after the refusal has been closed, hence the lookup
// before destroying it.
GuiMainShopBuyList::~GuiMainShopBuyList() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    if (confirmId_ >= 0) manager->destroyProduct(confirmId_, true);
    if (tutorialMessageId_ >= 0) manager->destroyProduct(tutorialMessageId_, true);
    if (refusalId_ >= 0 && manager->findProduct(refusalId_, false)) manager->destroyProduct(refusalId_, true);
}

void GuiMainShopBuyList::buildDecoration(GuiComponent* root) {
    // Passes a null part straight through, so goodsCaption_ may end up null and is tested before
    // use.
    auto placed = [root](GuiActionObject* part, float x, float y) {
        if (part == nullptr) return part;
        part->position = Vector(x, y, 0.0f, 1.0f);
        part->flags |= kObjectDirty;
        root->appendChild(part);
        return part;
    };
    // The slot list's caption and headed bar, then the stock's: its bar with the goods' window
    // and the column titles of the price and the held count.
    if (shopType() == 0 || shopType() == kGpShop) {
        placed(util::createCommonTextPart740("$f_ite_mtxt_11"), 420.0f, 163.0f);
        util::createCommonFramedWindow(root, "$f_sho_mtxt_00", Vector(114.0f, 189.0f, 0.0f, 1.0f),
                                       Vector(-848.0f, 187.0f, 0.0f, 1.0f), 1);
    }
    goodsCaption_ = placed(util::createCommonTextPart740("$f_sho_def_10"), 404.0f, 184.0f);
    headingWindow_ = util::appendShopColumnTitles(root).goods;
    title_ = util::appendCommonTitle755(root, Vector(638.0f, 88.0f, 0.0f, 1.0f));
}

// Both flags start from the setup and are dropped by runTutorial() when the tutorial's last
// message has gone; until then onCancel() refuses to leave the goods list.
bool GuiMainShopBuyList::isItemTutorial() const { return itemTutorial_; }
bool GuiMainShopBuyList::isType3Tutorial() const { return type3Tutorial_; }

// Ends a running scroll before going to the top. The fill methods call it after changing the rows,
// so that cursorRow() refers to the new list when the item status is updated.
void GuiMainShopBuyList::resetList() {
    box_->finishScroll();
    box_->resetToTop();
}

// The label gets the text held by the member titleText_ and not the caller's pointer. A null text
// is stored as an empty titleId_.
void GuiMainShopBuyList::setTitle(const char* text) {
    titleId_ = text ? text : "";
    titleText_.set(text);
    title_->textId = titleText_.text();
    title_->flags |= kObjectDirty;
}

// Does nothing without a current shop, leaving rows and title as they were. Unlike the two fills
// below it does not update the item status, so a caller has to do that, as the constructor does.
void GuiMainShopBuyList::fillFromShop() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr || manager->getCurrentShop() == nullptr) return;
    list().fillFromShop(shop_, manager->getShopKind());
    resetList();
    setTitle(util::getItemKindTextId3(manager->getShopKind()));
}

void GuiMainShopBuyList::fillFromRewards(std::int32_t rewardKind, std::int32_t itemKind) {
    list().fillFromRewards(rewardKind, itemKind);
    resetList();
    setTitle(util::getItemKindTextId(itemKind));
    subtitleId_ = util::getItemKindTextId2(itemKind);
    if (headingWindow_ != nullptr) util::setCommonWindowText(subtitleId_, headingWindow_, 1);
    updateItemStatus();
}

void GuiMainShopBuyList::fillFromDlcList(std::int32_t index) {
    list().fillFromDlcRecord(index);
    resetList();
    setTitle("$f_equ_mtxt_44");
    updateItemStatus();
}

void GuiMainShopBuyList::refreshRows() { refreshShopListRows(*box_); }

// Negative values are raised to 0 before the conversion to unsigned; a row of -1 would otherwise
// become 4294967295.
void GuiMainShopBuyList::placeCursor(std::int32_t row, std::int32_t top) {
    placeShopListCursor(*box_, std::uint32_t(std::max(row, 0)), std::uint32_t(std::max(top, 0)));
}

void GuiMainShopBuyList::setListActive(bool on) { box_->highlight = on; }

void GuiMainShopBuyList::showList(bool on) {
    // Must be set before updateItemStatus() runs, since that hides the status whenever listShown_
    // is false.
    listShown_ = on;
    box_->setHidden(!on);
    if (on)
        updateItemStatus();
    else
        status_.hide();
}

// Marks the row being bought; -1 takes the mark away. The rows are refreshed because the mark is
// part of how they are drawn.
void GuiMainShopBuyList::setRowMark(std::int32_t row) {
    list().markedRow = row;
    refreshRows();
}

void GuiMainShopBuyList::dimRows(bool on) { dimShopListRows(*box_, on); }

// The buttons that take part in repeated moves in the current mode. Bits 1, 2, 4 and 8 are up,
// down, left and right: the heading and slot list give 3 (up and down), the quantity frame 15 (all
// four).
std::int32_t GuiMainShopBuyList::getRepeatMask() const {
    switch (mode_) {
    case 0:
    case 3: return 3;
    case 1: return 0x100F;
    case 2: return 15;
    default: return -1;
    }
}

// Called after nearly every input, because the finger cursor, the help text and the key guide all
// depend on mode_ and the cursor row.
void GuiMainShopBuyList::guideRefresh() {
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    updateHelpText();
    onRefreshKeyGuide();
}

// Leaves mode_ and the stored purchase values alone, so the player is back on the same row once
// the message is closed.
bool GuiMainShopBuyList::refuse(const char* text) {
    refusalId_ = openShopMessage(text);
    play(ss::kBeep);
    return false;
}

void GuiMainShopBuyList::onUp(bool noWrap) {
    switch (mode_) {
    case 0: play(ss::kCursor); break;
    case 1:
        // A cursor that could not move returns at once: no sound, and nothing to refresh.
        if (!box_->moveCursorUp(noWrap)) return;
        updateItemStatus();
        play(ss::kCursor);
        break;
    // Up and down change the quantity by ten, left and right by one.
    case 2: changeQuantity(10); break;
    case 3:
        if (slots_) slots_->previousRow(noWrap);
        break;
    default: play(ss::kCursor); break;
    }
    guideRefresh();
}

void GuiMainShopBuyList::onDown(bool noWrap) {
    switch (mode_) {
    case 0: play(ss::kCursor); break;
    case 1:
        if (!box_->moveCursorDown(noWrap)) return;
        updateItemStatus();
        play(ss::kCursor);
        break;
    case 2: changeQuantity(-10); break;
    case 3:
        if (slots_) slots_->nextRow(noWrap);
        break;
    default: play(ss::kCursor); break;
    }
    guideRefresh();
}

void GuiMainShopBuyList::onLeft() {
    if (mode_ == 1) {
        if (box_->pageUp()) {
            updateItemStatus();
            play(ss::kPage);
        }
    } else if (mode_ == 2) {
        changeQuantity(-1);
    }
    guideRefresh();
}

void GuiMainShopBuyList::onRight() {
    if (mode_ == 1) {
        if (box_->pageDown()) {
            updateItemStatus();
            play(ss::kPage);
        }
    } else if (mode_ == 2) {
        changeQuantity(1);
    }
    guideRefresh();
}

void GuiMainShopBuyList::changeQuantity(std::int32_t step) {
    // The quantity is frozen while the confirmation is open, as its text already names the number.
    if (confirmId_ >= 0 || frame_ == nullptr || slots_ != nullptr) return;
    std::int32_t q = quantity_ + step;
    // The result is held between 1 and maxQuantity_. With a maximum of 15, going up by ten from 1
    // gives 11 and then 15, and going down by ten from 5 gives 1. A beep sounds only when the held
    // value equals the old one.
    if (q <= 0) q = 1;
    if (q > maxQuantity_) q = maxQuantity_;
    if (q == quantity_) {
        play(ss::kBeep);
        return;
    }
    quantity_ = q;
    frame_->setQuantity(q);
    frame_->setTotal(shopTotal(q, unitPrice_));
    play(ss::kQuantity);
}

void GuiMainShopBuyList::toggleStatusDetail() {
    const FixedName item = list().getEntry(cursorRow());
    // An empty row gets kind -1, which fails the test below, so getItemKind() is not asked about
    // an empty name.
    const std::int32_t kind = item.isEmpty() ? -1 : db::getItemKind(&item);
    if (mode_ == 1 && (kind == 1 || kind == 9)) status_.toggleDetail(getRoot(), kind, item);
    guideRefresh();
}

void GuiMainShopBuyList::previewItem() {
    const FixedName item = list().getEntry(cursorRow());
    if (item.isEmpty()) return;
    const std::int32_t kind = db::getItemKind(&item);
    if (kind == 1 || kind == 2 || kind == 5 || kind == 8 || kind == 9) status_.show(getRoot(), kind, item, true);
}

// Shows the item under the cursor, or hides the status when the list is hidden, the row is empty
// or the item has no record. It has to be called after each change of cursor or rows.
void GuiMainShopBuyList::updateItemStatus() {
    const FixedName item = list().getEntry(cursorRow());
    if (!listShown_ || item.isEmpty() || db::ItemRef(item).itemRecord() == nullptr) {
        status_.hide();
        return;
    }
    status_.show(getRoot(), db::getItemKind(&item), item, false);
}

void GuiMainShopBuyList::onDecide() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    if (mode_ == 0) {
        mode_ = 1;
        visited_ |= 1u;
        heading_->showCursorFrame();
        setListActive(true);
        manager->updateFingerCursor();
        play(ss::kDecide);
        guideRefresh();
        return;
    }
    if (mode_ == 2) {
        // With a confirmation already open a second one would overwrite confirmId_, and the answer
        // to the first would be lost.
        if (confirmId_ >= 0) return;
        openBuyConfirm(0);
        play(ss::kDecide);
        play(ss::kFrameOpen);
        guideRefresh();
        return;
    }
    if (mode_ == 3) {
        db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
        const db::ItemBagEntry entry =
            party ? party->itemBags().getEntry(0, slots_ ? slots_->cursor() : 0) : db::ItemBagEntry{};
        // The item must go into an empty slot, so a filled one is refused with a beep and the
        // player stays in the slot list.
        if (!slots_ || !entry.name.isEmpty()) {
            play(ss::kBeep);
            return;
        }
        slots_->recordSelection();
        beginQuantityOrConfirm();
        play(ss::kDecide);
        guideRefresh();
        return;
    }
    if (mode_ != 1) {
        guideRefresh();
        return;
    }
    // From here on the chosen item is checked. Each refusal returns before any member of the
    // purchase is changed, and the order of the checks decides which message the player sees.
    const std::int32_t row = cursorRow();
    const FixedName item = list().getEntry(row);
    if (item.isEmpty()) {
        play(ss::kBeep);
        return;
    }
    const std::int32_t kind = db::getItemKind(&item);
    const db::ItemRef ref(kind, item);
    const bool unknown = isUnknownShopItem(item, ref, kind);
    // An only-one item is refused once it was ever obtained, even if it is no longer held.
    if (ref.isOnlyOne() && db::wasEverObtained(&item)) {
        refuse("$shop_mes_20");
        return;
    }
    const bool gp = shopType() == kGpShop;
    if (gp && getShopCostScale() <= 0) {
        refuse("$shop_mes_30");
        return;
    }
    const std::int32_t money = getShopMoney();
    const std::int32_t held = db::getItemHeldCount(&item);
    // An unknown item is limited to one piece, and its price is set to 0 further down.
    const std::int32_t most = unknown ? 1 : getShopItemMaxCount(kind);
    // Kinds 1, 2 and 9 are limited by free bag slots and not by the held count. The other kinds
    // are checked against the held count first, and kind 0 needs a free slot as well.
    if (kind == 1 || kind == 2 || kind == 9) {
        if (util::countFreeBagSlots(kind) == 0) {
            refuse(kind == 1 ? "$shop_mes_01" : kind == 9 ? "$shop_mes_49" : "$shop_mes_02");
            return;
        }
    } else if (held >= most) {
        refuse(most == 99 ? "$shop_mes_00" : "$shop_mes_20");
        return;
    } else if (kind == 0 && util::countFreeBagSlots(0) == 0) {
        refuse("$shop_mes_31");
        return;
    }
    // Without a record there is no price to work with (it reads -1): no confirmation.
    if (ref.itemRecord() == nullptr) {
        play(ss::kDecide);
        guideRefresh();
        return;
    }
    std::int32_t price = unknown ? 0 : getShopUnitPrice(ref);
    // Only row 0 can be free, so this depends on the order of the rows. A price of 0 also passes
    // the money check below.
    if (row == 0 && (list().firstRowFree || ys05_)) price = 0;
    if (money < price) {
        refuse(gp ? "$shop_mes_30" : "$shop_mes_03");
        return;
    }
    // A free item must not be divided by its price, so it counts as affordable up to the item's
    // limit. Example: with money 1000, price 300, limit 99 and 97 held, three are affordable, but
    // only two more fit, so a kind 3 item gets a maximum of 2.
    const std::int32_t affordable = price > 0 ? money / price : most;
    std::int32_t largest;
    if (kind == 1 || kind == 2)
        largest = std::min({util::countFreeBagSlots(kind), affordable, most});
    else
        largest = std::min(most - held, affordable);
    if (kind == 0) largest = std::min(largest, util::countFreeBagSlots(0));
    if (ref.isOnlyOne()) largest = 1;
    // Kind 9 is not checked against the held count above, so the difference can come out at zero
    // or less; the floor keeps one piece on sale.
    maxQuantity_ = std::max(largest, 1);
    kind_ = kind;
    unitPrice_ = price;
    quantity_ = 1;
    setRowMark(row);
    // With slots the player goes on to choose one, starting at the first empty slot. During the
    // item tutorial mode 4 comes first, so that runTutorial() explains the slots before mode 3
    // takes input.
    if (slots_) {
        slots_->moveToFirstEmpty();
        mode_ = isItemTutorial() ? 4 : 3;
    } else {
        beginQuantityOrConfirm();
    }
    play(ss::kDecide);
    guideRefresh();
}

// Asks for a quantity only for kinds 3 and 7, without slots and with more than one piece possible.
// Otherwise the confirmation opens directly with quantity_ still 1 and mode_ unchanged.
void GuiMainShopBuyList::beginQuantityOrConfirm() {
    // closeQuantityFrame() merely hides the old frame, so it is detached and deleted here before a
    // new one takes its pointer.
    if (frame_) {
        frame_->detach();
        delete frame_;
        frame_ = nullptr;
    }
    if (maxQuantity_ != 1 && slots_ == nullptr && (kind_ == 3 || kind_ == 7)) {
        frame_ = new GuiMainShopBuyFrame();
        // The frame sits just below the chosen row: with cursor row 5 and top row 3 it is placed
        // three row pitches under the top of the list.
        frame_->position = Vector(kListX, kListY + float(cursorRow() - topRow() + 1) * kRowPitch, 0.0f, 1.0f);
        getRoot()->appendChild(frame_);
        frame_->setOwnerProduct(this);
        frame_->setQuantity(1);
        frame_->setTotal(shopTotal(1, unitPrice_));
        frame_->playAction(GuiMainShopBuyFrame::kActionIn);
        dimRows(true);
        mode_ = 2;
        return;
    }
    openBuyConfirm(unitPrice_);
}

// The number reaches the text only in a kGpShop shop; elsewhere the message shows quantity_, which
// is why the quantity frame's call can pass 0. If no window can be made, confirmId_ is left as it
// was and nothing is bought.
void GuiMainShopBuyList::openBuyConfirm(std::int32_t number) {
    GuiManager* manager = getGuiManager();
    const FixedName item = list().getEntry(cursorRow());
    const db::ItemRef ref(item);
    if (manager == nullptr || ref.itemRecord() == nullptr) return;
    char name[128];
    ref.getDisplayName(name, sizeof name);
    GuiString nameText, pattern, choices;
    nameText.copyFrom(name);
    const bool gp = shopType() == kGpShop;
    pattern.set(gp ? "$shop_mes_50" : "$shop_05");
    choices.set("$shop_06");
    const GuiTextArgument argument{nameText.text() ? nameText.text() : GuiString::emptyText(),
                                   gp ? number : quantity_};
    char message[512];
    util::localizeTextCodes(message, sizeof message, pattern.text() ? pattern.text() : "", &argument, 1);
    joinMessageAndChoices(confirmText_, sizeof confirmText_, message, choices.text() ? choices.text() : "");
    const std::int32_t id =
        manager->createSystemMessage(0, 0, 0, 0, confirmText_, true, 0.0f, 0, 1, 0, 0, false, 0);
    auto* window = findMessageWindow(id);
    if (window == nullptr) return;
    window->setFlags(kFlagKeepsRunning, true);
    window->setInputListener(&gConfirmListener);
    window->setPlacement(1, 1);
    window->open(true, true);
    window->setDrawLayer(4);
    confirmId_ = id;
    // The value 2 tells update() to act on the answer; with any other value the window's end would
    // just be noted.
    waitFlag_ = 2;
}

// Clears the row mark, and with a frame also undims the rows and hides it. The frame object stays
// alive until beginQuantityOrConfirm() or close() deletes it.
void GuiMainShopBuyList::closeQuantityFrame() {
    setRowMark(-1);
    if (frame_) {
        frame_->stopAction(GuiMainShopBuyFrame::kActionIn);
        frame_->playAction(GuiMainShopBuyFrame::kActionOut);
        frame_->setHidden(true);
        dimRows(false);
    }
}

// Reached from update() after a yes. It trusts the checks made in onDecide() and tests neither
// money nor room again, so the cursor, quantity_ and unitPrice_ must not change in between.
void GuiMainShopBuyList::purchase() {
    GuiManager* manager = getGuiManager();
    const FixedName item = list().getEntry(cursorRow());
    if (manager == nullptr || item.isEmpty()) return;
    const std::int64_t cost = shopTotal(quantity_, unitPrice_);
    if (shopType() == kGpShop) {
        db::addGp(-std::int32_t(shopTotal(quantity_, unitPrice_, getShopCostScale())), 2);
    } else {
        db::addDovin(-std::int32_t(cost));
        std::uint16_t* tally = manager->getShopTally();
        // Goes up by one for each purchase whatever the quantity, while the second number adds up
        // the cost.
        tally[0] = std::uint16_t(tally[0] + 1u);
        tally[1] = std::uint16_t(tally[1] + std::uint32_t(cost));
    }
    util::checkTrophyMoney();
    // With slots the piece goes into the exact slot under the slot cursor; otherwise addItem() is
    // left to place it.
    if (slots_) {
        db::insertItem(0, slots_->cursor(), &item, quantity_, 0);
        slots_->hideSelection();
    } else {
        db::addItem(&item, quantity_, 0);
    }
    db::countCategoryBuy(&item, quantity_);
    if (shopType() == 9) db::markItemReceived(&item);
    debugPrintf("[GUI] shop: bought %.16s x%d for %lld: %d held, money %d\n", item.c_str(), int(quantity_),
                static_cast<long long>(cost), int(db::getItemHeldCount(&item)), int(getShopMoney()));
    closeQuantityFrame();
    mode_ = 1;
    if (slots_) {
        slots_->refreshRows();
        slots_->hideSelection();
    }
    if (isItemTutorial() || isType3Tutorial()) {
        // Cleared before refreshRows() below, so that the first row is drawn with its normal price
        // again. Mode 8 then lets runTutorial() show the closing message.
        list().firstRowFree = false;
        if (isItemTutorial()) mode_ = 8;
    }
    refreshRows();
    guideRefresh();
}

void GuiMainShopBuyList::onCancel() {
    GuiManager* manager = getGuiManager();
    switch (mode_) {
    case 0:
        visited_ = 0;
        close(false);
        play(ss::kCancel);
        break;
    case 1:
        if (isItemTutorial() || isType3Tutorial()) {
            play(ss::kBeep);
            return;
        }
        // Leaving the goods closes the whole list at once. The mode goes back to 0 first, so a
        // later opening starts from the heading.
        mode_ = 0;
        heading_->hideCursorFrame();
        visited_ = 0;
        close(false);
        play(ss::kCancel);
        status_.hide();
        setListActive(false);
        updateItemStatus();
        break;
    case 2:
        // The open confirmation has to be answered first; closing the frame under it would leave
        // the pending purchase without its frame.
        if (confirmId_ >= 0) return;
        closeQuantityFrame();
        mode_ = 1;
        play(ss::kCancel);
        break;
    case 3:
        if (isItemTutorial()) {
            play(ss::kBeep);
            return;
        }
        setRowMark(-1);
        mode_ = 1;
        play(ss::kCancel);
        break;
    default: play(ss::kCancel); break;
    }
    (void)manager;
    guideRefresh();
}

void GuiMainShopBuyList::updateHelpText() {
    // Starts from an empty text, so that a row without a description clears the old help line.
    help_[0] = 0;
    if (mode_ == 0) {
        std::snprintf(help_, sizeof help_, "$shop_61h");
    } else if (mode_ == 2) {
        std::snprintf(help_, sizeof help_, "$shop_08h");
    } else if (mode_ == 3) {
        // The slot list shows its own help for the cursor slot.
        if (slots_) slots_->refreshCursorInfo();
        return;
    } else {
        list().getDescription(cursorRow(), help_, sizeof help_);
    }
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

void GuiMainShopBuyList::onRefreshKeyGuide() {
    GuiManager* manager = getGuiManager();
    auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
    if (menu == nullptr) return;
    // Mode 3 and the tutorial steps match neither branch and keep the header text that was there.
    if (mode_ == 0 || mode_ == 2) {
        menu->setHeaderText("");
    } else if (mode_ == 1) {
        const FixedName item = list().getEntry(cursorRow());
        const std::int32_t kind = item.isEmpty() ? -1 : db::getItemKind(&item);
        GuiTextBuffer guide;
        if (kind == 1 || kind == 2 || kind == 8 || kind == 9) guide.append("$f_obs_but_12");
        menu->setHeaderText(guide.text());
    }
}

// Gives the place of the finger cursor for the current mode. It stays all zero for an empty list,
// in the quantity frame and during tutorial steps.
void GuiMainShopBuyList::getCursorRect(Vector* out) {
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    if (mode_ == 1 && list().count() > 0) {
        const float y = kListY + float(cursorRow() - topRow()) * kRowPitch;
        *out = Vector(kListX, y, 531.0f, kRowPitch + 1.0f);
    } else if (mode_ == 3 && slots_) {
        slots_->getCursorPoint(out);
    } else if (mode_ == 0) {
        *out = Vector(0.0f, 215.0f, 318.0f, 29.0f);
    }
}

void GuiMainShopBuyList::activate() {
    // The rows are dimmed while the quantity frame is up, so they are not refreshed then.
    if (mode_ != 2) refreshRows();
    GuiProduct::activate();
    onRefreshKeyGuide();
}

void GuiMainShopBuyList::deactivate() {
    GuiManager* manager = getGuiManager();
    if (auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr) menu->setHeaderText("");
    GuiProduct::deactivate();
}

void GuiMainShopBuyList::close(bool immediate) {
    // A frame whose closing action is still playing is kept; beginQuantityOrConfirm() or a later
    // close() will delete it.
    if (frame_ && !frame_->isAnyActionPlaying(GuiMainShopBuyFrame::kActionOut)) {
        frame_->detach();
        delete frame_;
        frame_ = nullptr;
    }
    if (stateByte() != kCreatedClosed) {
        list().fillFromDlcRecord(-1);
        resetList();
    }
    GuiProduct::close(immediate);
}

void GuiMainShopBuyList::showListTutorialFrame() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    const std::int32_t x = std::int32_t(kListX);
    // Spans from the list's left edge to 28 short of the right edge of a 1280 wide screen, and the
    // visible rows plus 12 in height.
    tutorialFrameId_ = manager->showTutorialFrame(x, std::int32_t(kListY), 1280 - x - 28,
                                                  std::int32_t(kVisibleRows * kRowPitch) + 12, 0, 3);
}

// Steps come in pairs: an even mode opens a message and the next odd mode waits until it is gone.
// The paths are 4, 5, then 3; 6, 7, then 1; 8, 9, then 1; and 10, 11, then 1.
void GuiMainShopBuyList::runTutorial() {
    GuiManager* manager = getGuiManager();
    // An id of -1 counts as gone too, so a message that could not be opened does not hold up the
    // tutorial.
    auto gone = [&] { return tutorialMessageId_ < 0 || manager->findProduct(tutorialMessageId_, false) == nullptr; };
    auto dropFrame = [&] {
        if (tutorialFrameId_ >= 0) manager->destroyProduct(tutorialFrameId_, false);
        tutorialFrameId_ = -1;
    };
    switch (mode_) {
    case 4:
        // Stays in mode 4 until the list is active, and tries again at the next update.
        if (!isActive() || !slots_) break;
        tutorialFrameId_ = manager->showTutorialFrame(std::int32_t(slots_->position.x), std::int32_t(slots_->position.y),
                                                      tarka::common::BattleItemList::kWidth,
                                                      tarka::common::BattleItemList::kVisibleRows * 28 + 12, 0, 3);
        tutorialMessageId_ = openTutorialMessage("$wmtut_item_02", 3);
        mode_ = 5;
        break;
    case 5:
        if (!gone()) break;
        tutorialMessageId_ = -1;
        dropFrame();
        mode_ = 3;
        guideRefresh();
        break;
    case 6:
        showListTutorialFrame();
        tutorialMessageId_ = openTutorialMessage("$wmtut_item_01", 3);
        mode_ = 7;
        break;
    case 7:
    case 11:
        if (!gone()) break;
        tutorialMessageId_ = -1;
        dropFrame();
        guideRefresh();
        // mode_ still tells the two paths apart here, so it must be tested before it is set to 1.
        // The flag is stored only now, when the message has been closed.
        if (mode_ == 11 && type3Tutorial_) {
            db::setMenuTutorialFlag(1, true);
            type3Tutorial_ = false;
        }
        mode_ = 1;
        break;
    case 8:
        tutorialMessageId_ = openTutorialMessage("$wmtut_item_03", 1);
        mode_ = 9;
        break;
    case 9:
        if (!gone()) break;
        tutorialMessageId_ = -1;
        if (itemTutorial_) {
            db::setMenuTutorialFlag(0, true);
            itemTutorial_ = false;
        }
        mode_ = 1;
        guideRefresh();
        break;
    case 10:
        showListTutorialFrame();
        tutorialMessageId_ = openTutorialMessage("$wmtut_yoro_01", 3);
        mode_ = 11;
        break;
    default: break;
    }
}

void GuiMainShopBuyList::update(float ms) {
    GuiManager* manager = getGuiManager();
    if (confirmId_ >= 0) {
        GuiMessageWindow* window = findMessageWindow(confirmId_);
        // The window has vanished without an answer: the wait is dropped and nothing is bought.
        if (window == nullptr) {
            confirmId_ = -1;
            waitFlag_ = 0;
        } else if (window->isFinished(true)) {
            // The answer is read before the window can be destroyed below. A window still closing
            // is left to remove itself, so that its closing action can finish.
            const std::int32_t answer = window->cursorIndex();
            if (window->stateByte() == kClosed)
                manager->destroyProduct(confirmId_, true);
            else
                window->setFlags(kFlagAutoDestroy, true);
            confirmId_ = -1;
            setRowMark(-1);
            if (waitFlag_ == 2) {
                // Answer 0 is yes. After any other answer a slot shop returns to choosing a slot
                // and marks the row again, as the mark was cleared just above; without slots mode_
                // stays, so an open quantity frame can be used further.
                if (answer == 0) {
                    purchase();
                } else if (slots_) {
                    slots_->hideSelection();
                    setRowMark(cursorRow());
                    mode_ = 3;
                    manager->updateFingerCursor();
                }
            }
            waitFlag_ = 0;
        }
    }
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if ((isItemTutorial() || isType3Tutorial()) && ms != 0.0f) runTutorial();
}

}  // namespace vireo::gui
