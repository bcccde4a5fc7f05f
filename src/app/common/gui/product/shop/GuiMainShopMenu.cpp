/*
 * Shows a shop's entries and turns the chosen one into a child list or a way out. Pad input comes
 * through a listener to the on... methods, which ignore it unless sequence_ is 0. update()
 * advances sequence_ one step per call while the menu is active, through the notice (2, 3) or a
 * tutorial (4 to 9), then back to 0. A child list shares timer_ by pointer, and childId_ blocks
 * leaving until the manager no longer finds it. Children, messages and frames are held by id and
 * looked up again before use, as they can vanish on their own.
 */
#include <app/common/gui/product/shop/GuiMainShopMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/shop/GuiMainBuyList.h>
#include <app/common/gui/product/shop/GuiMainShopBuyList.h>
#include <app/common/gui/product/shop/GuiMainShopSellList.h>
#include <app/common/gui/product/shop/GuiShopMessageListeners.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

namespace ss = shopsound;
// The shop type that gets entry 60 in place of 1 and 2, and its own help text on the leave entry.
constexpr std::int32_t kGpShop = 4;
constexpr std::int32_t kConstantsSheet = 16;
// kListX and kListY place the list and are also the base of the tutorial frame in runSequence(),
// so the two move together. kRowHeight is the box height of the labels from makeLabel().
constexpr float kListX = -24.0f, kListY = 116.0f, kRowHeight = 44.0f;

void play(std::int32_t sound) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
}

// Without a manager the answer is 10, which equals none of the types tested here (0, 3 and 4), so
// no tutorial is pending and the ordinary entries are used.
std::int32_t shopType() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getShopKind() : 10;
}

// Takes ARGB and writes the same colour into both slots of the label; the dirty flag marks the
// label as changed.
void setColour(GuiTextLabel* label, std::uint32_t argb) {
    if (!label) return;
    for (int i = 0; i < 2; ++i) argbToRgba(argb, label->colors[i]);
    label->flags |= kObjectDirty;
}

// The second word of "cs_chiprate" in the constants sheet; 1 without the record.
std::int32_t readChipRate() {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kConstantsSheet);
    const std::uint8_t* record = sheet ? sheet->findRecord(FixedName::fromText("cs_chiprate"), false) : nullptr;
    if (record == nullptr) return 1;
    // The word starts 4 bytes into the record. Its bytes are joined lowest first, so 0A 00 00 00
    // reads as 10 whatever the alignment or the byte order of the machine.
    const std::uint8_t* w = record + 4;
    return std::int32_t(std::uint32_t(w[0]) | std::uint32_t(w[1]) << 8 | std::uint32_t(w[2]) << 16 |
                        std::uint32_t(w[3]) << 24);
}

// The menu's tutorial flags in the database: 0 the item shop's, 1 shop type 3's.
bool tutorialDone(std::int32_t flag) { return db::isMenuTutorialFlagSet(flag); }
// While this mode is on, neither tutorial counts as pending, whatever its flag says.
bool area5() { return db::isArea5Mode(); }

// Passes at most one action per call to the menu: confirm is tested before cancel, cancel before
// up, and up before down.
class ShopMenuListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = dynamic_cast<GuiMainShopMenu*>(product);
        GuiManager* manager = getGuiManager();
        std::uint32_t pressed = 0, moves = 0;
        if (menu == nullptr || manager == nullptr || !readMenuPad(hidId, &pressed, &moves)) return;
        // The press is dropped when there is no main menu or it is not active, even if this menu
        // could take it.
        GuiProduct* host = manager->getMainMenu();
        if (host == nullptr || !host->isActive()) return;
        if (pressed & io::confirmButtonMask)
            menu->onDecide();
        else if (pressed & io::cancelButtonMask)
            menu->onCancel();
        else if (moves & io::pad::kLeftButtonUp)
            menu->onUp();
        else if (moves & io::pad::kLeftButtonDown)
            menu->onDown();
    }
};

// The coin window's input.
class CoinListener : public GuiProduct::HidListener {
public:
    // The frame is checked before the pad is read because the direction branches call it directly.
    // Confirm leaves the window up; cancel removes it.
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = dynamic_cast<GuiMainShopMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        if (menu == nullptr || menu->coinFrame() == nullptr || !readMenuPad(hidId, &pressed, &moves)) return;
        if (pressed & io::confirmButtonMask)
            menu->confirmCoinExchange();
        else if (pressed & io::cancelButtonMask)
            menu->closeCoinWindow();
        else if (moves & io::pad::kLeftButtonUp)
            menu->coinFrame()->up();
        else if (moves & io::pad::kLeftButtonDown)
            menu->coinFrame()->down();
        else if (moves & io::pad::kLeftButtonLeft)
            menu->coinFrame()->selectHigherDigit();
        else if (moves & io::pad::kLeftButtonRight)
            menu->coinFrame()->selectLowerDigit();
    }
};

// Neither listener has state of its own, so one instance of each serves whichever menu is passed
// to onInput().
ShopMenuListener gListener;
CoinListener gCoinListener;

GuiTextLabel* makeLabel(GuiComponent* parent, float x, float y, std::int32_t width) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->boxWidth = width;
    label->boxHeight = std::int32_t(kRowHeight);
    setColour(label, 0xFFFFFFFF);
    parent->appendChild(label);
    return label;
}

}  // namespace

// ---- coin exchange ----

CoinExchangeFrame::CoinExchangeFrame(std::int32_t digits, std::int32_t maximum, std::int32_t unitCost)
    : digits_(digits < 1 ? 1 : digits > 9 ? 9 : digits), maximum_(maximum < 0 ? 0 : maximum), unitCost_(unitCost) {
    // The initialisers hold digits_ to 1..9 (0 becomes 1, 12 becomes 9) and turn a negative
    // maximum into 0, which keeps the count at 0. refresh() has to come after both labels exist,
    // since it writes to them.
    countLabel_ = makeLabel(this, 0.0f, 0.0f, 120);
    costLabel_ = makeLabel(this, 140.0f, 0.0f, 200);
    refresh();
}

// digit_ counts from the right, 0 being the ones; with digits_ 3 it stops at 2, the hundreds.
bool CoinExchangeFrame::selectHigherDigit() {
    if (digit_ + 1 >= digits_) return false;
    ++digit_;
    return true;
}

bool CoinExchangeFrame::selectLowerDigit() {
    if (digit_ <= 0) return false;
    --digit_;
    return true;
}

// The sum is made in 64 bits and then clamped, so a step past the end still moves: count 95,
// maximum 99 and a step of 10 give 99. When the clamped count equals the old one, as for up at the
// maximum, nothing is redrawn or played.
bool CoinExchangeFrame::change(std::int64_t delta) {
    std::int64_t next = std::int64_t(count_) + delta;
    if (next > maximum_) next = maximum_;
    if (next < 0) next = 0;
    if (next == count_) return false;
    count_ = std::int32_t(next);
    refresh();
    play(ss::kCursor);
    return true;
}

// The loop multiplies once per place, so digit_ 2 gives a step of 100.
bool CoinExchangeFrame::up() {
    std::int64_t step = 1;
    for (std::int32_t i = 0; i < digit_; ++i) step *= 10;
    return change(step);
}

// A step larger than the count goes to 0 rather than being refused: count 40 with a step of 100
// ends at 0.
bool CoinExchangeFrame::down() {
    std::int64_t step = 1;
    for (std::int32_t i = 0; i < digit_; ++i) step *= 10;
    return change(-step);
}

// Formats into the frame's own buffers and points the labels at them, so the buffers have to live
// as long as the labels show them. The count is padded to digits_ places, so 7 with three digits
// reads 007; the cost is padded to nine.
void CoinExchangeFrame::refresh() {
    std::snprintf(countText_, sizeof countText_, "%0*d", int(digits_), int(count_));
    const std::int64_t total = shopTotal(count_, unitCost_);
    std::snprintf(costText_, sizeof costText_, "%09lld", static_cast<long long>(total));
    countLabel_->textId = countText_;
    costLabel_->textId = costText_;
    // Grey stands for a count of 0, which confirmCoinExchange() refuses.
    const std::uint32_t colour = count_ > 0 ? 0xFFFFFFFF : 0xFF808080;
    setColour(countLabel_, colour);
    setColour(costLabel_, colour);
}

// ---- the menu ----

GuiMainShopMenu::GuiMainShopMenu(GuiProduct* owner, const char* shop) : GuiProduct("#MainShopMenu"), owner_(owner) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning, true);
    GuiManager* manager = getGuiManager();
    char name[16] = {};
    if (shop) std::memcpy(name, shop, strnlen(shop, sizeof name));
    if (manager) manager->setCurrentShop(name);
    // name can be filled to its 16 bytes with no end mark, so fromText() gets a copy one byte
    // longer that is sure to end in zero. A null shop leaves both empty.
    char text[17] = {};
    std::memcpy(text, name, 16);
    shop_ = FixedName::fromText(text);
    chipRate_ = readChipRate();
    auto* root = new GuiFrame();
    title_ = makeLabel(root, 420.0f, 88.0f, 600);
    // The id is a local, so its text is copied into titleText_, which lives on for the label to
    // point at.
    const FixedName titleId = db::getShopNameTextId(&shop_);
    titleText_.set(titleId.c_str());
    title_->textId = titleText_.text();
    list_ = new GuiMainMenuList(1);
    list_->maxTextWidth = 318.0f;
    list_->position = Vector(kListX, kListY, 0.0f, 1.0f);
    root->appendChild(list_);
    const std::int32_t type = shopType();
    // A GP shop ends up with 60 and 3, the "shop_itm_ys05" shop with 1 and 3, and any other with
    // 1, 2 and 3. Row 0 is thus the buying entry in each case, which the tutorial colours and
    // frame rely on. shop_ has to be set before isShopYs05() is asked.
    if (type == kGpShop) addEntry(60, "$shop_60");
    if (type != kGpShop) addEntry(1, "$shop_00");
    if (type != kGpShop && !isShopYs05()) addEntry(2, "$shop_01");
    addEntry(3, "$shop_02");
    list_->setCursor(0);
    root->addAction(GuiAction::createQuickFadeIn(1));
    root->addAction(GuiAction::createQuickFadeOut(3));
    setRoot(root);
    adoptRootTree();
    const bool tutorial = isItemTutorialPending() || isType3TutorialPending();
    tutorialLook_ = tutorial;
    if (tutorial) {
        // The item tutorial leads into the buy list, so when the kind 0 bag has no free slot, one
        // piece is taken from its first entry before the tutorial starts.
        if (isItemTutorialPending() && util::countFreeBagSlots(0) == 0)
            if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
                party->itemBags().popAt(0, 0, 1);
        // A tutorial goes before the notice: with both due, sequence_ starts at 4 and the notice
        // of state 2 is skipped, though the destructor still marks the shop unlocked.
        sequence_ = 4;
    } else if (!db::isShopUnlocked(&shop_)) {
        sequence_ = 2;
    }
    paintEntries(tutorial);
    // The menu starts closed and takes an update of zero length. It is added to the manager last,
    // once its tree, entries and starting sequence are complete.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (manager) manager->addProduct(this);
}

// The shop is marked unlocked here rather than when the notice is shown, so the mark is made
// however the visit ended.
GuiMainShopMenu::~GuiMainShopMenu() {
    db::setShopUnlocked(&shop_, true);
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    // Products still alive under these ids are separate from the menu's tree and have to be
    // destroyed by id. This also ends the child list, which holds a pointer to timer_.
    for (std::int32_t id : {childId_, coinConfirmId_, messageId_, frameId_})
        if (id >= 0 && manager->findProduct(id, false)) manager->destroyProduct(id, true);
}

// ids_, colours_ and the list's rows share one index, so they grow together here. An entry past
// kMaxEntries is dropped from all three.
void GuiMainShopMenu::addEntry(std::int32_t id, const char* text) {
    if (count_ >= kMaxEntries) return;
    ids_[count_] = id;
    list_->addItem(text, id);
    colours_[count_] = kEnabledColour;
    ++count_;
}

void GuiMainShopMenu::paintEntries(bool tutorialLook) {
    for (std::int32_t i = 0; i < count_; ++i) {
        // With the tutorial look, row 0 alone stays white, the same row onDecide() accepts then.
        colours_[i] = tutorialLook && i != 0 ? kTutorialGrey : kEnabledColour;
        // The list takes R, G, B, A words.
        const std::uint32_t c = colours_[i];
        // Rotating by 8 bits moves alpha from the top byte to the bottom: 0xFF808080 becomes
        // 0x808080FF.
        const std::uint32_t rgba = (c << 8) | (c >> 24);
        list_->setTextColours(i, rgba, rgba);
    }
    // The list's cursor is set from cursor_ here, so onUp() and onDown() need only change cursor_
    // and repaint.
    list_->setCursor(cursor_);
}

void GuiMainShopMenu::setDecided(bool on) {
    if (decided_ == on) return;
    decided_ = on;
    list_->setActiveStyle(on ? 2 : 1);
}

bool GuiMainShopMenu::isShopYs05() const { return shop_ == FixedName::fromText("shop_itm_ys05"); }

// Asks the database afresh on each call, so it turns false as soon as flag 0 is set, by the buy
// list too. update() compares it with tutorialLook_ to notice that.
bool GuiMainShopMenu::isItemTutorialPending() const {
    return shopType() == 0 && !tutorialDone(0) && !area5();
}

bool GuiMainShopMenu::isType3TutorialPending() const {
    return shopType() == 3 && !tutorialDone(1) && !area5();
}

// The flag is set first, so the pending tests are false from here on; clearing tutorialLook_ keeps
// update() from repainting a second time.
void GuiMainShopMenu::finishTutorial(std::int32_t bit) {
    db::setMenuTutorialFlag(bit, true);
    tutorialLook_ = false;
    paintEntries(false);
}

ShopBuyListSetup GuiMainShopMenu::buyListSetup() const {
    return ShopBuyListSetup{isShopYs05(), isItemTutorialPending(), isType3TutorialPending()};
}

// The text id is built from the entry id: 1 gives "$shop_01h" and 60 gives "$shop_60h". Entry 3 of
// a GP shop is the exception.
void GuiMainShopMenu::updateHelpText() {
    const std::int32_t id = selectedId();
    if (id == 3 && shopType() == kGpShop)
        std::snprintf(help_, sizeof help_, "$shop_03ph");
    else
        std::snprintf(help_, sizeof help_, "$shop_%02dh", int(id));
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

// Adding count_ before the remainder keeps the row from going below 0: with three entries, row 0
// goes to (0 + 3 - 1) % 3 = 2. decided_ holds the cursor still while a list is open.
void GuiMainShopMenu::onUp() {
    if (sequence_ != 0 || count_ <= 1 || decided_) return;
    cursor_ = (cursor_ + count_ - 1) % count_;
    paintEntries(isItemTutorialPending() || isType3TutorialPending());
    updateHelpText();
    getGuiManager()->updateFingerCursor();
    play(ss::kCursor);
}

// Wraps from the last row to 0. In a pending tutorial the cursor may still rest on a grey entry;
// onDecide() refuses it.
void GuiMainShopMenu::onDown() {
    if (sequence_ != 0 || count_ <= 1 || decided_) return;
    cursor_ = (cursor_ + 1) % count_;
    paintEntries(isItemTutorialPending() || isType3TutorialPending());
    updateHelpText();
    getGuiManager()->updateFingerCursor();
    play(ss::kCursor);
}

void GuiMainShopMenu::onDecide() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    const std::int32_t id = selectedId();
    // While a tutorial is pending, entry 1 is the one way on; any other, leaving included, beeps.
    if (isItemTutorialPending() || isType3TutorialPending()) {
        if (sequence_ != 0) return;
        if (id != 1) {
            play(ss::kBeep);
            return;
        }
    }
    if (sequence_ != 0) return;
    GuiProduct* child = nullptr;
    if (id == 1 || id == 60) {
        // The list keeps the address of timer_, so it must not outlive this menu; the destructor
        // sees to that through childId_.
        child = new GuiMainShopBuyList(buyListSetup(), shop_, &timer_);
    } else if (id == 2) {
        child = new GuiMainShopSellList(this, shop_, &timer_);
    } else if (id == 3) {
        if (childId_ >= 0) return;
        // Closing the owner takes the whole screen down; without an owner the menu closes itself.
        GuiProduct* target = owner_ ? owner_ : this;
        target->close(false);
        play(ss::kShopClose);
        // State 1 has no case in runSequence(), so it stays and shuts out further input while the
        // screen closes.
        sequence_ = 1;
        play(ss::kDecide);
        return;
    }
    if (child == nullptr) return;
    // The list is destroyed by itself after it closes, and update() learns of it by no longer
    // finding childId_.
    child->setFlags(kFlagAutoDestroy, true);
    child->open(false, true);
    childId_ = child->getId();
    timer_ = 0.0f;
    setDecided(true);
    play(ss::kDecide);
}

// Does nothing while a child list exists, which has to be left first, and beeps while a tutorial
// is pending.
void GuiMainShopMenu::onCancel() {
    if (sequence_ != 0) return;
    if (isItemTutorialPending() || isType3TutorialPending()) {
        play(ss::kBeep);
        return;
    }
    if (childId_ >= 0) return;
    GuiProduct* target = owner_ ? owner_ : this;
    target->close(false);
    play(ss::kShopClose);
    play(ss::kCancel);
}

// The list gives its cursor relative to itself, so its own position is added.
void GuiMainShopMenu::getCursorRect(Vector* out) {
    const Vector p = list_->getCursorPosition(), at = list_->position;
    *out = Vector(p.x + at.x, p.y + at.y, p.z + at.z, p.w);
}

// Undoes the setDecided(true) of onDecide(), without which up and down would stay blocked.
void GuiMainShopMenu::activate() {
    GuiProduct::activate();
    setDecided(false);
    updateHelpText();
}

// Takes an open child down with the menu. A child in a state other than opening or active is left
// alone, so a close already running is not started again.
void GuiMainShopMenu::close(bool immediate) {
    if (stateByte() != kCreatedClosed && childId_ >= 0)
        if (GuiManager* manager = getGuiManager())
            if (GuiProduct* child = manager->findProduct(childId_, false))
                if (child->stateByte() == kOpening || child->stateByte() == kActive) child->close(immediate);
    GuiProduct::close(immediate);
}

void GuiMainShopMenu::openCoinWindow(std::int32_t digits, std::int32_t maximum) {
    if (coin_ != nullptr) return;
    coin_ = new CoinExchangeFrame(digits, maximum, chipRate_);
    coin_->position = Vector(420.0f, 300.0f, 0.0f, 1.0f);
    getRoot()->appendChild(coin_);
    coin_->setOwnerProduct(this);
    // The coin window takes the menu's input while it is up.
    detachListener();
    // update() leaves the listener alone while coin_ is set, so this one stays until
    // closeCoinWindow().
    onStateChanged(nullptr, &gCoinListener);
}

void GuiMainShopMenu::confirmCoinExchange() {
    if (coin_ == nullptr) return;
    if (coin_->count() == 0) {
        play(ss::kBeep);
        return;
    }
    // cost() multiplies in 64 bits, so a large count cannot wrap round to a sum the player could
    // pay.
    if (std::int64_t(db::getDovin()) < coin_->cost()) {
        play(ss::kBeep);
        openShopMessage("$shop_mes_03");
        return;
    }
    GuiString pattern, coin, choices;
    pattern.set("$shop_mes_10");
    coin.set("$cs_coin");
    choices.set("$shop_06");
    const GuiTextArgument argument{coin.text() ? coin.text() : GuiString::emptyText(), coin_->count()};
    char message[512], text[512];
    // The coin's name and the count are put into the pattern first, and the choices are joined to
    // the finished message.
    util::localizeTextCodes(message, sizeof message, pattern.text() ? pattern.text() : "", &argument, 1);
    joinMessageAndChoices(text, sizeof text, message, choices.text() ? choices.text() : "");
    coinConfirmId_ = openShopMessage(text);
    play(ss::kDecide);
}

void GuiMainShopMenu::closeCoinWindow() {
    if (coin_ == nullptr) return;
    play(ss::kWindowClose);
    // Detached before it is deleted, so the root keeps no pointer to it. Clearing coin_ lets
    // update() manage the listener again.
    coin_->detach();
    delete coin_;
    coin_ = nullptr;
    onStateChanged(nullptr, &gListener);
}

// Runs one state per call. The notice goes 2, 3, 0; a tutorial goes 4 to 9 and then 0, or from 7
// straight to 0 when it is declined. A state that waits breaks without changing sequence_ and is
// tried again on the next call.
void GuiMainShopMenu::runSequence() {
    GuiManager* manager = getGuiManager();
    // From state 4 on, false means the tutorial of shop type 3, since one of the two was pending
    // when the sequence began.
    const bool item = isItemTutorialPending();
    switch (sequence_) {
    case 2:
        messageId_ = openShopMessage("$shop_mes_47");
        sequence_ = 3;
        break;
    case 3:
        // An id below 0, from a message that could not be made, counts as closed, so the menu does
        // not hang here.
        if (messageId_ >= 0 && manager->findProduct(messageId_, false)) break;
        messageId_ = -1;
        sequence_ = 0;
        break;
    case 4:
        // If no title comes up, state 5 finds none and the sequence simply goes on.
        if (manager->showTitleDisplay(0, 0, "gr102", item ? 13 : 14, 1, 1000) >= 0) {
            if (GuiProduct* title = manager->findProductByName("TitleDisplay", false)) {
                title->setDrawLayer(4);
                title->setFlags(kFlagKeepsRunning, true);
            }
        }
        sequence_ = 5;
        break;
    case 5:
        if (manager->findProductByName("TitleDisplay", false)) break;
        manager->closeTitleDisplay();
        sequence_ = 6;
        break;
    case 6:
        messageId_ = openShopMessage(item ? "$m_itm_wbt00_10" : "$m_yor_wbt00_10");
        sequence_ = 7;
        break;
    case 7: {
        GuiMessageWindow* window = findMessageWindow(messageId_);
        // A cancelled or vanished question finishes the tutorial, as the second choice does:
        // the menu would otherwise wait for an answer that never comes.
        std::int32_t answer = -1;
        if (window == nullptr)
            answer = 1;
        else if (window->isFinished(false))
            answer = window->cursorIndex() == 0 ? 0 : 1;
        // No answer yet: the question stays up and is asked about again on the next call.
        if (answer < 0) break;
        messageId_ = -1;
        if (answer == 1) {
            finishTutorial(item ? 0 : 1);
            sequence_ = 0;
        } else {
            sequence_ = 8;
        }
        break;
    }
    case 8: {
        // This state can repeat while the title is still up, so frameId_ keeps the frame from
        // being made twice. The frame is set against the first entry and is 36 wider than its
        // text.
        if (frameId_ < 0 && count_ > 0) {
            const Vector row = list_->getItemRect(0);
            frameId_ = manager->showTutorialFrame(std::int32_t(kListX + row.x + 12.0f), std::int32_t(kListY + 8.0f),
                                                  list_->textWidth(0) + 36, 36, 0, 3);
        }
        if (manager->findProductByName("TitleDisplay", false)) break;
        messageId_ = openShopMessage(item ? "$wmtut_item_00" : "$wmtut_yoro_00");
        sequence_ = 9;
        break;
    }
    case 9:
        if (messageId_ >= 0 && manager->findProduct(messageId_, false)) break;
        messageId_ = -1;
        if (frameId_ >= 0) manager->destroyProduct(frameId_, false);
        frameId_ = -1;
        // The flag is still unset here: the player now has control, onDecide() takes just the
        // buying entry, and the buy list carries the tutorial on.
        updateHelpText();
        manager->updateFingerCursor();
        sequence_ = 0;
        break;
    default: break;
    }
}

void GuiMainShopMenu::update(float ms) {
    GuiManager* manager = getGuiManager();
    // Keeps the clock below one second: 990 plus 16 ms gives 6.
    timer_ = std::fmod(timer_ + ms, 1000.0f);
    GuiProduct::update(ms);
    if (coin_ == nullptr) onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if (manager == nullptr) return;
    // Keeps a notice or tutorial from starting while the menu is not active, as during the
    // constructor's own update(0).
    if (isActive()) runSequence();
    if (childId_ >= 0 && manager->findProduct(childId_, false) == nullptr) childId_ = -1;
    // A tutorial the buy list ended gives the entries their plain look back.
    if (tutorialLook_ && !isItemTutorialPending() && !isType3TutorialPending()) {
        tutorialLook_ = false;
        paintEntries(false);
    }
    if (coinConfirmId_ >= 0) {
        GuiMessageWindow* window = findMessageWindow(coinConfirmId_);
        if (window == nullptr || window->isFinished(true)) coinConfirmId_ = -1;
    }
}

}  // namespace vireo::gui
