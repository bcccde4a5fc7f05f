// The customisation shop's tutorial: a title, a question, and for yes a gift of what one
// upgrade step of the tutorial weapon costs, then messages beside the command, the kind, the
// planning frame's first row, its edit and its decide entry, and after the upgrade's notice.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/CustomStatusFrame.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/CustomShopMenu.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/gui/util/GuiTextCompose.h>

namespace vireo::gui::tarka::field {
namespace {


}  // namespace

// Keeps the new id in messageId_, the one slot tutorialMessageDone() asks about, so a message must
// be gone before the next one is opened here. The yes/no question uses the same slot.
void CustomShopMenu::openTutorialMessage(const char* textId, std::int32_t x, std::int32_t y) {
    messageId_ = util::openTutorialMessage(textId, x, y, false);
}

bool CustomShopMenu::tutorialMessageDone() { return util::isMessageGone(messageId_); }

// Closes the previous frame first, so highlightId_ stands for one frame at a time. The casts drop
// fractions, so 12.9 becomes 12. Without a manager the id stays at -1 and a later endHighlight()
// does nothing.
void CustomShopMenu::highlight(float x, float y, float w, float h) {
    endHighlight();
    if (GuiManager* manager = getGuiManager())
        highlightId_ = manager->showTutorialFrame(std::int32_t(x), std::int32_t(y), std::int32_t(w), std::int32_t(h), 0, 6);
}

// A height of 0 keeps the height of the row's own rectangle; a positive one replaces it, as the
// decide entry does with 32.
void CustomShopMenu::highlightFrameRow(std::int32_t row, float height) {
    if (customFrame_ == nullptr) return;
    const Vector r = customFrame_->getSelectionRect(row);
    highlight(r.x, r.y, r.z, height > 0.0f ? height : r.w);
}

// A negative highlightId_ means no frame is open, so repeated calls return at once and callers
// need not check first.
void CustomShopMenu::endHighlight() {
    if (highlightId_ < 0) return;
    highlightId_ = -1;
    if (GuiManager* manager = getGuiManager()) manager->closeBattleFrame();
}

// Runs once per tutorial, since tutorial_ is cleared straight after the guard. The menu bit is set
// on every way out, also when the player answered no. state_ is left alone, so each caller picks
// the state to go on with.
void CustomShopMenu::endTutorial() {
    if (!tutorial_) return;
    tutorial_ = false;
    db::setMenuStateBit(kTutorialBit, true);
    util::highlightListText(commandList_, -1);
    util::highlightListText(kindList_, -1);
    if (itemList_ != nullptr) {
        // The flag is cleared before refreshCells(), so the cells are refreshed with tutorial mode
        // already off.
        itemList_->impl().flags &= ~ItemRules::kTutorialMode;
        itemList_->refreshCells();
    }
    refreshHelpText();
}

// Leaves state_ set on both ways out: kTutorialCommands after the gift, or kCommands with the
// tutorial ended when there is nothing to price.
void CustomShopMenu::giveTutorialCost() {
    // The first tutorial weapon in the weapon bag, and what its first upgrade step costs.
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
    const db::EquipmentUpgrade* instance = nullptr;
    if (party != nullptr && equipment != nullptr) {
        db::ItemBagSet& bags = party->itemBags();
        const std::int32_t n = bags.getSizeWithOver(1);
        // Stops at the first matching weapon that has an upgrade record; a match without one lets
        // the search go on.
        for (std::int32_t i = 0; i < n && instance == nullptr; ++i) {
            const FixedName name = bags.getEntry(1, i).name;
            if (name.isEmpty()) continue;
            // The comparison needs the resolved name, while the equipment id below is taken from
            // the bag entry's own name.
            if (db::ItemRef(1, name).getResolvedName() != FixedName::fromText(ItemRules::kTutorialWeapon)) continue;
            const std::int32_t id = db::EquipmentId::fromName(name);
            if (id >= 0) instance = equipment->getUpgrade(id);
        }
    }
    EquipmentUpgradeCost cost;
    cost.fill(instance);
    // Tested before anything is handed out, so a missing weapon or a cost without a step gives
    // neither money nor material.
    if (instance == nullptr || cost.position < 0) {
        state_ = kCommands;
        endTutorial();
        return;
    }
    db::addDovin(cost.price);
    db::addItem(&cost.names[0], cost.counts[0], 1);
    state_ = kTutorialCommands;
}

// Advances at most one step per call. A case that opens a message also moves to a waiting state in
// the same call; otherwise the message would be opened again on the next one. The kinds, rows,
// edit, decide and result steps are not entered from here: the menu has to set those states
// itself.
void CustomShopMenu::runTutorial() {
    GuiManager* manager = getGuiManager();
    switch (state_) {
    case kTutorialTitle:
        if (manager != nullptr) {
            manager->showTutorialTitleDisplay(15, 1, 1000);
            if (GuiProduct* title = manager->findProduct(manager->getTitleDisplayId(), false)) {
                title->setDrawLayer(4);
                title->setFlags(kFlagKeepsRunning, true);
            }
        }
        state_ = kTutorialTitleWait;
        break;
    case kTutorialTitleWait:
        // Holds the tutorial while the title is up. With no manager there is nothing to wait for
        // and the question follows directly.
        if (manager != nullptr && manager->isTitleDisplayShown()) break;
        if (manager != nullptr) manager->closeTitleDisplay();
        state_ = kTutorialQuestion;
        break;
    case kTutorialQuestion:
        messageId_ = util::openTutorialQuestion("$m_cus_wbt00_10");
        state_ = kTutorialAnswer;
        break;
    case kTutorialAnswer: {
        // A cancelled question, or one closed from outside, ends the tutorial as "no" does.
        const std::int32_t answer = util::takeTutorialAnswer(messageId_);
        // A negative answer means still undecided, so the state stays and the next call asks
        // again. 0 is yes, anything above it is no.
        if (answer < 0) break;
        if (answer == 0) {
            state_ = kTutorialIntro;
        } else {
            state_ = kCommands;
            endTutorial();
        }
        break;
    }
    case kTutorialIntro:
        if (manager != nullptr && manager->isTitleDisplayShown()) break;
        openTutorialMessage("$wmtut_cus_00", 1, 1);
        state_ = kTutorialGift;
        break;
    case kTutorialGift:
        // The gift waits until the intro message is gone, and giveTutorialCost() then chooses the
        // next state.
        if (!tutorialMessageDone()) break;
        giveTutorialCost();
        break;
    case kTutorialCommands:
        if (commandList_ != nullptr) {
            // The upgrade command is looked up by value, so its place in the list may change. The
            // item's rectangle is relative to the list, hence the added position: a list at (100,
            // 50) with an item at (10, 64) puts the frame at (110, 114).
            const std::int32_t row = commandList_->findIndexByValue(kUpgrade);
            const Vector r = commandList_->getItemRect(row);
            highlight(commandList_->position.x + r.x, commandList_->position.y + r.y, r.z, r.w);
            util::highlightListText(commandList_, row);
        }
        openTutorialMessage("$wmtut_cus_01", 1, 1);
        state_ = kTutorialCommandsWait;
        break;
    case kTutorialCommandsWait:
    case kTutorialKindsWait:
    case kTutorialRowsWait:
    case kTutorialEditWait:
    case kTutorialDecideWait:
        if (!tutorialMessageDone()) break;
        endHighlight();
        // Hands control back to the ordinary state that matches the finished step. The last branch
        // serves two waits, the rows step and the decide step, which both return to kRows.
        state_ = state_ == kTutorialCommandsWait ? kCommands
                 : state_ == kTutorialKindsWait  ? kKinds
                 : state_ == kTutorialEditWait   ? kEditing
                                                 : kRows;
        refreshHelpText();
        break;
    case kTutorialKinds:
        if (kindList_ != nullptr) {
            const Vector r = kindList_->getItemRect(0);
            const Vector at = kindList_->position;
            highlight(at.x + r.x, at.y + r.y, r.z, r.w);
            util::highlightListText(kindList_, 0);
        }
        openTutorialMessage("$wmtut_cus_02", 1, 1);
        state_ = kTutorialKindsWait;
        break;
    case kTutorialRows:
        if (customFrame_ != nullptr) customFrame_->setSelectedRow(0);
        highlightFrameRow(0, 0.0f);
        openTutorialMessage("$wmtut_cus_03", 1, 3);
        state_ = kTutorialRowsWait;
        break;
    case kTutorialEdit:
        highlightFrameRow(0, 0.0f);
        openTutorialMessage("$wmtut_cus_04", 1, 1);
        state_ = kTutorialEditMore;
        break;
    // The second edit message follows under the same frame, because endHighlight() is only reached
    // from kTutorialEditWait.
    case kTutorialEditMore:
        if (!tutorialMessageDone()) break;
        openTutorialMessage("$wmtut_cus_14", 1, 1);
        state_ = kTutorialEditWait;
        break;
    case kTutorialDecide:
        if (customFrame_ != nullptr) {
            // The index one past the last row is the decide entry: with 3 rows shown, 0 to 2 are
            // rows and 3 is decide.
            customFrame_->setSelectedRow(customFrame_->shownRows());
            highlightFrameRow(customFrame_->shownRows(), 32.0f);
        }
        openTutorialMessage("$wmtut_cus_05", 1, 3);
        state_ = kTutorialDecideWait;
        break;
    case kTutorialResult:
        openTutorialMessage("$wmtut_cus_06", 1, 1);
        state_ = kTutorialEnd;
        break;
    case kTutorialEnd:
        if (!tutorialMessageDone()) break;
        refreshHelpText();
        endTutorial();
        // Set after endTutorial(), which does not touch state_; from here the menu goes on as
        // after any upgrade.
        state_ = kResultDone;
        break;
    default: break;
    }
}

}  // namespace vireo::gui::tarka::field
