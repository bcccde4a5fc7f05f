/*
 * Runs the battle's pause screen, with a list of items and a list of abilities on two tabs.
 * build() assembles it closed and registers it with the GUI manager, and open() shows it, changes
 * the HP window's mode and hides the command panel. Pad input reaches the on... methods through a
 * shared listener, and what they do depends on state_. update() moves state_ through the restart
 * question and the tutorials and gives the focus back afterwards. A used item or ability leaves by
 * the same path as a cancel. The destructor gives the battle its speed back, so the battle stands
 * still for as long as the object lives.
 */
#include <app/common/gui/product/tarka/battle/PauseMenu.h>
#include <app/common/gui/product/tarka/battle/BattleMenu.h>
#include <app/common/gui/product/tarka/common/CommonMenuScreens.h>

#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiBattlePort.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/TabPage.h>
#include <app/common/gui/product/tarka/common/SnsMenu.h>
#include <app/common/gui/product/tarka/common/SnsPictures.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/ds/DsBytes.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/core/SceneControlActorSpeed.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vireo::gui::tarka::battle {

namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundBeep = 73;
constexpr std::int32_t kSoundPage = 29;
constexpr std::int32_t kSoundOut = 167;
constexpr std::int32_t kSoundPost = 74;
// open() sets the pause mode and the destructor, not close(), sets the resume mode, so the HP
// window stays in its pause look until the menu is destroyed.
constexpr std::int32_t kHpWindowPauseMode = 4;
constexpr std::int32_t kHpWindowResumeMode = 5;
// Where the parts stand (screen pixels); the lists move up a row without the abilities tab.
constexpr float kTitleX = 180.0f, kTitleY = 56.0f;
constexpr float kTabX = 180.0f, kTabY = 160.0f;
constexpr float kListX = 140.0f, kListY = 200.0f;
constexpr float kKeyX = 700.0f, kKeyY = 560.0f;
constexpr float kLockedShift = 28.0f;
constexpr float kGpRowY = 500.0f;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

GuiTextLabel* makeLabel(float x, float y) { return newTextLabel(1, x, y); }

void setHpWindowMode(std::int32_t mode) {
    GuiManager* manager = getGuiManager();
    if (GuiBattleHpQvtWindow* window = manager ? manager->getHpQvtWindow() : nullptr) window->setDisplayMode(mode);
}

// Pad 0 as the menu's buttons: directions on press and repeat, the rest on press only.
class MyHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = dynamic_cast<PauseMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        // The listener is shared and gets the product with each call, so the type and the kind are
        // both checked before the menu is touched.
        if (menu == nullptr || menu->kind != PauseMenu::kScreenKind || !readMenuPad(hidId, &pressed, &moves)) return;
        // Buttons taken by the common dispatch end the call here. Of those below at most one acts
        // in a call: with both centre buttons pressed together, the right one wins.
        if (dispatchMenuButton(*menu, pressed, moves)) return;
        if (pressed & io::pad::kCenterButtonRight)
            menu->onStart();
        else if (pressed & io::pad::kCenterButtonLeft)
            menu->onSelect();
        else if (pressed & io::pad::kRightButtonLeft)
            menu->onSquare();
        else if (pressed & io::pad::kLeftButton1)
            menu->onL1();
        else if (pressed & io::pad::kRightButton1)
            menu->onR1();
    }
};

// The abilities tab: its menu unlocked, or every menu listed (the setting "menu_full_open").
bool abilityTabOpen() {
    GuiManager* manager = getGuiManager();
    return (manager && manager->isMenuFullOpen()) || db::isMenuUnlocked(PauseMenu::kAbilityTabMenu);
}

// The battle's command menu, whose panel the pause covers.
BattleMenu* commandMenu() {
    GuiManager* manager = getGuiManager();
    // The menu is looked up by name at each use and no pointer is kept, as it may be gone by the
    // time the pause closes. A product of another type under that name counts as none.
    return manager ? dynamic_cast<BattleMenu*>(manager->findProductByName("#BattleMenu", false)) : nullptr;
}

MyHidListener& hidListener() {
    // One instance serves every pause menu, since it keeps no state of its own.
    static MyHidListener listener;
    return listener;
}

}  // namespace

// The restart question's answer: the first choice on decide, "no" on cancel.
class PauseMenu::RestartListener final : public GuiProduct::CommandListener {
public:
    explicit RestartListener(PauseMenu* menu) : menu_(menu) {}
    std::int32_t onDecide(GuiProduct* screen) override {
        auto* window = dynamic_cast<GuiMessageWindow*>(screen);
        // A screen that isn't a message window answers 1, which counts as "no": update() asks for
        // a restart only on 0.
        menu_->onRestartAnswer(window != nullptr ? window->cursorIndex() : 1);
        return 0;
    }
    std::int32_t onCancel(GuiProduct*) override {
        menu_->onRestartAnswer(1);
        return 0;
    }
    std::int32_t onThirdButton(GuiProduct*) override { return 0; }

private:
    PauseMenu* menu_;
};

// The battle is stopped here already, before create() or open(), so even a menu that fails to
// build must be destroyed to let it run on. The restart listener belongs to this object.
PauseMenu::PauseMenu(GuiProduct* owner)
    : GuiProduct("#BtlPauseMenu"), owner_(owner), restartListener_(new RestartListener(this)) {
    Printer::GetInstance()->Print(3, "PauseMenu() 0x%08llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    // The requests are flags in the menu database. They stay set until clearTutorials() drops
    // them, so a pause that ends earlier leaves the tutorial pending for the next one.
    if (db::isMenuFlagSet(kItemsTutorialFlag)) tutorials_ |= kItemsTutorial;
    if (db::isMenuFlagSet(kGpTutorialFlag)) tutorials_ |= kGpTutorial;
    if (tutorials_ == (kItemsTutorial | kGpTutorial)) {
        // Both asked at once: neither is shown.
        db::setMenuFlag(kItemsTutorialFlag, false);
        db::setMenuFlag(kGpTutorialFlag, false);
        tutorials_ = 0;
    }
    scene::setControlActorSpeed(0.0f);
}

PauseMenu::~PauseMenu() {
    Printer::GetInstance()->Print(3, "~PauseMenu() 0x%08llx", addressOf(this));
    // This has to come before the listener is deleted below: it takes the listener off the window,
    // which could otherwise still call it.
    closeRestartQuestion();
    endHighlight();
    if (GuiMessageWindow* window = findMessageWindow(tutorialId_)) {
        window->setFlags(kFlagAutoDestroy, true);
        window->close(true);
    }
    // owner_ is used even here, so an owner that was passed in must outlive this menu.
    if (owner_ != nullptr && owner_->stateByte() != kClosed)
        if (GuiComponent* root = owner_->getRoot()) root->setHidden(true);
    // A pause destroyed without closing takes its clock with it.
    if (field::ClockMenu* clock = clockMenu()) {
        clock->setFlags(kFlagAutoDestroy, true);
        clock->close(true);
    }
    setHpWindowMode(kHpWindowResumeMode);
    GuiBattlePort& port = guiBattlePort();
    // A slow-motion effect that was on is taken up again at its own factor: with a factor of 0.5
    // the actors go on at half speed, not at 1.
    scene::setControlActorSpeed(port.slowTimeOn() ? port.slowTimeFactor() : 1.0f);
    delete restartListener_;
}

bool PauseMenu::create() {
    // Without a valid id nothing is built, and the manager is not given the menu.
    if (getId() < 0) return false;
    build();
    return true;
}

// The parts are made first, then any pending tutorial chooses the starting state, and the manager
// gets the menu last, when it is complete.
void PauseMenu::build() {
    auto* root = new GuiFrame();
    setRoot(root);
    const bool abilityTab = abilityTabOpen();
    const float shift = abilityTab ? 0.0f : -kLockedShift;
    GuiManager* manager = getGuiManager();
    if (GuiResourceProvider* parts = manager ? manager->getProvider(kHeaderProvider) : nullptr) {
        if ((header_ = parts->createParts(kHeaderParts)) != nullptr) {
            root->appendChild(header_);
            GuiActionObject* part = GuiActionObject::findById(header_, kHeaderImagePart);
            if (GuiPrimitive* image = part ? part->asPrimitive() : nullptr) headerImage_ = image->asRectangle();
            // headerImage_ stays null unless the part is a rectangle, and the backup callbacks
            // check for that. They also take this flag off and put it back while the post menu's
            // snapshot is shown.
            if (headerImage_) headerImage_->drawFlags |= GuiPrimitiveRectangle::kSnapshot;
        }
    }
    title_ = makeLabel(kTitleX, kTitleY);
    root->appendChild(title_);
    // One strip of two tabs, shown once the abilities tab is open.
    tabs_ = new TabPage(1);
    tabs_->position = Vector(kTabX, kTabY + shift, 0.0f, 1.0f);
    tabs_->flags |= kObjectDirty;
    root->appendChild(tabs_);
    abilities_ = new GuiMainAbilityListDefault<10>(1, -1, 0, -1);
    if (tutorials_ & kGpTutorial) {
        abilities_->options |= GuiMainAbilityListImpl<10>::kSpecialTest | GuiMainAbilityListImpl<10>::kNoPreview;
        // The options are changed after the list was constructed, so its cells are refreshed to
        // follow them.
        abilities_->refreshCells();
    }
    abilities_->position = Vector(kListX, kListY + shift, 0.0f, 1.0f);
    abilities_->flags |= kObjectDirty;
    root->appendChild(abilities_);
    std::uint32_t options = common::BattleItemList::kGreyUnusable;
    if (tutorials_ & kItemsTutorial) options |= common::BattleItemList::kTutorialLock;
    items_ = new common::BattleItemList(1, options);
    items_->position = Vector(kListX, kListY + shift, 0.0f, 1.0f);
    items_->flags |= kObjectDirty;
    root->appendChild(items_);
    // The GP frame in the small layout, its row under the lists.
    gpFrame_ = new GpStatusFrame();
    gpFrame_->statusFlags &= ~BaseStatusFrame::kFlagLarge;
    gpFrame_->build();
    // With the abilities tab open this comes to (468, 473); without it the frame stands 28 pixels
    // higher, at 445.
    gpFrame_->position = Vector(425.0f + kListX - 97.0f, 311.0f + kGpRowY + shift - 338.0f, 0.0f, 1.0f);
    gpFrame_->flags |= kObjectDirty;
    gpFrame_->refresh();
    root->appendChild(gpFrame_);
    keyLabel_ = makeLabel(kKeyX, kKeyY);
    keyText_.set("$btl_key_00", false);
    // The label is only given a pointer to the text, so the text is a member and not a local.
    keyLabel_->textId = keyText_.text();
    root->appendChild(keyLabel_);
    setTab(0);
    if (tutorials_ & kItemsTutorial) {
        // The tutorial needs its item in the bag: found there, or put into the first slot.
        FixedName found;
        util::ensureBattleItemPotion(&found);
        // The list was constructed before the item was ensured, so it is read again, or the search
        // below could miss a potion just added.
        items_->refresh();
        const FixedName item = common::BattleItemList::tutorialItem();
        for (std::int32_t row = 0; !item.isEmpty() && row < items_->data()->rowCount(); ++row)
            if (items_->data()->item(row) == item) items_->setCursor(row);
        // Only the state is set here. The message itself opens from update(), once the menu is
        // active.
        state_ = kItemsTutorialStart;
    } else if (tutorials_ & kGpTutorial) {
        // The GP tutorial leads to the abilities tab: it opens here for good.
        db::setUnlockBitA(kAbilityTabMenu, true);
        abilities_->refreshCells();
        state_ = kGpTutorialStart;
    }
    if (db::isMenuUnlocked(field::FieldMenu::kClockUnlockBit)) {
        // Only the clock's id is kept, and clockMenu() looks it up at each use, so a clock
        // destroyed elsewhere reads as null and not as a dangling pointer. One that fails to be
        // created is deleted on the spot.
        auto* clock = new field::ClockMenu();
        if (clock->getId() >= 0 && clock->create(2))
            clockId_ = clock->getId();
        else
            delete clock;
    }
    // While the menu is forced, onCancel() refuses to leave, so the cursor starts on something
    // usable: the first usable item or, when there is none (a negative result), the first usable
    // ability on the other tab.
    if (tutorials_ == 0 && guiBattlePort().isMenuForced()) {
        if (items_->selectFirstUsable() < 0) {
            setTab(1);
            abilities_->selectFirstUsable();
            abilities_->previewCursorAbility();
        } else {
            items_->refreshCursorInfo();
        }
    }
    root->setOwnerProduct(this);
    setState(kCreatedClosed);
    // The base versions of close() and update() are called by name, so the menu's own overrides,
    // with their input listener and state machine, don't run during the build.
    GuiProduct::close(true);
    // The state is set again because close() may have moved it on. PauseMenu::close() looks for
    // exactly this value to tell a menu that was never opened.
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

void PauseMenu::setTab(std::int32_t tab) {
    // Any value but 1 selects the items tab, so tab_ is always 0 or 1 afterwards.
    tab_ = tab == 1 ? 1 : 0;
    util::showComponent(items_, tab_ == 0);
    util::showComponent(abilities_, tab_ == 1);
    util::showComponent(gpFrame_, tab_ == 1);
    // The lists have no out action of their own: the other tab's list is hidden outright.
    if (items_) items_->setHidden(tab_ != 0);
    if (abilities_) abilities_->setHidden(tab_ != 1);
    if (gpFrame_) gpFrame_->refresh();
    // The text is set before its pointer is handed to the label, as setting it may replace the
    // characters the old pointer led to.
    titleText_.set(tab_ == 1 ? "$f_equ_mtxt_27" : "$f_ite_mtxt_11", false);
    if (title_) title_->textId = titleText_.text();
    if (tabs_ != nullptr) {
        tabs_->current = tab_;
        tabs_->refresh();
        util::setFontLabelText(tabs_->leftCaption, tab_ == 1 ? "$f_abi_mtxt_00" : "$f_ite_mtxt_03");
        util::setFontLabelText(tabs_->rightCaption, tab_ == 1 ? "$f_sho_mtxt_10" : "");
    }
    if (tab_ == 0 && items_) items_->setCursor(items_->cursor());
    if (tab_ == 1 && abilities_) abilities_->previewCursorAbility();
    // Only the two list states follow the tab. A tutorial or question state stays as it is, so
    // changing the tab can't cut it short.
    if (state_ == kItems || state_ == kAbilities) state_ = tab_ == 1 ? kAbilities : kItems;
}

void PauseMenu::open(bool immediate, bool withInput) {
    // The choice of tab is applied again after the base call, since opening can make parts visible
    // that build() had hidden.
    GuiProduct::open(immediate, withInput);
    util::showComponent(items_, tab_ == 0);
    util::showComponent(abilities_, tab_ == 1 && tutorials_ == 0);
    util::showComponent(gpFrame_, tab_ == 1);
    // Showing makes a part visible whatever it is asked to play, and the lists have no out
    // action: the other tab's list is hidden outright.
    if (items_) items_->setHidden(tab_ != 0);
    // The abilities also stay hidden while a tutorial is pending, even on their own tab; a later
    // setTab() shows them.
    if (abilities_) abilities_->setHidden(tab_ != 1 || tutorials_ != 0);
    setHpWindowMode(kHpWindowPauseMode);
    if (field::ClockMenu* clock = clockMenu()) {
        clock->setClockFlags(clock->clockFlags() | field::ClockMenu::kRestoreOnClose);
        // The mode is saved before this menu moves the clock, so that closing can restore what was
        // there before the pause.
        clock->saveMode();
        clock->setPosition(2);
        clock->setDrawLayer(kClockDrawLayer);
        // The clock opens at once and without input, which leaves the pad with this menu.
        clock->open(true, false);
    }
    // close() undoes this. It must run for the command panel to come back, as the destructor
    // doesn't show it.
    if (BattleMenu* menu = commandMenu()) menu->setPanelHidden(true);
}

field::ClockMenu* PauseMenu::clockMenu() const {
    GuiManager* manager = getGuiManager();
    return manager && clockId_ >= 0 ? dynamic_cast<field::ClockMenu*>(manager->findProduct(clockId_, false)) : nullptr;
}

void PauseMenu::close(bool immediate) {
    // The state is read before the base call, which changes it. A menu closed before its first
    // open hasn't hidden the command panel, so it returns without showing it and leaves its clock
    // to the destructor.
    const bool wasCreated = stateByte() == kCreatedClosed;
    GuiProduct::close(immediate);
    if (wasCreated) return;
    if (field::ClockMenu* clock = clockMenu()) {
        clock->setFlags(kFlagAutoDestroy, true);
        clock->close(immediate);
    }
    // With the id gone, the destructor finds no clock and doesn't close it a second time.
    clockId_ = -1;
    if (BattleMenu* menu = commandMenu()) menu->setPanelHidden(false);
}

// The finger also points into the item list while the items tutorial's message is up. In the other
// states without a list the result is all zeros.
void PauseMenu::getCursorRect(Vector* out) {
    if ((state_ == kItems || state_ == kItemsTutorialWait) && items_ != nullptr) {
        items_->getCursorPoint(out);
        return;
    }
    if (state_ == kAbilities && abilities_ != nullptr) {
        abilities_->getCursorPoint(out);
        return;
    }
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void PauseMenu::onUp(bool repeat) {
    if (state_ == kItems) items_->previousRow(repeat);
    if (state_ == kAbilities) abilities_->previousRow(repeat);
}

void PauseMenu::onDown(bool repeat) {
    if (state_ == kItems) items_->nextRow(repeat);
    if (state_ == kAbilities) abilities_->nextRow(repeat);
}

void PauseMenu::onLeft(bool repeat) {
    // A held direction turns a single page, whereas up and down pass the repeat on and keep moving
    // by rows.
    if (repeat) return;
    if (state_ == kItems) items_->pageUp();
    if (state_ == kAbilities) abilities_->pageUp();
}

void PauseMenu::onRight(bool repeat) {
    if (repeat) return;
    if (state_ == kItems) items_->pageDown();
    if (state_ == kAbilities) abilities_->pageDown();
}

void PauseMenu::onDecide() {
    if (state_ == kItems) {
        if (tutorials_ & kGpTutorial) {
            playMenuSE(kSoundBeep);
            return;
        }
        // While the items tutorial is pending, only its own item can be used; any other row beeps
        // and the menu stays open.
        if ((tutorials_ & kItemsTutorial) && items_->data()->item(items_->cursor()) != common::BattleItemList::tutorialItem()) {
            playMenuSE(kSoundBeep);
            return;
        }
        // The list gets this menu along with the request, and a completed use comes back through
        // onItemUsed().
        items_->decide(this);
        return;
    }
    if (state_ == kAbilities) {
        const FixedName ability = abilities_->getEntry(abilities_->cursor());
        if ((tutorials_ & kItemsTutorial) || ((tutorials_ & kGpTutorial) && !api::isFirstUseClass2(ability))) {
            playMenuSE(kSoundBeep);
            return;
        }
        abilities_->confirmUse(this);
        return;
    }
    playMenuSE(kSoundBeep);
}

void PauseMenu::onCancel() {
    // The comparison depends on the order of the enum: the restart question and all states
    // declared after it ignore a cancel. A new state that should allow leaving must be declared
    // before it.
    if (state_ >= kRestartQuestion) return;
    // A pending tutorial can't be left by cancelling. afterUse() therefore clears the tutorials
    // before it comes here.
    if (tutorials_ != 0) {
        playMenuSE(kSoundBeep);
        return;
    }
    GuiBattlePort& port = guiBattlePort();
    if (port.isMenuForced()) return;
    // With an owner, the pause can only end while the owner is active, so a cancel during its
    // opening or closing does nothing.
    if (owner_ != nullptr && owner_->stateByte() != kActive) return;
    // The menu doesn't close itself. It asks the battle to end the pause and only marks itself as
    // leaving.
    port.endPause();
    playMenuSE(kSoundOut);
    state_ = kLeaving;
}

void PauseMenu::onSquare() {
    // Posting needs the network service (and menu flag 11 off), no pending tutorial and a
    // battle other than the post test scenes; one post menu at a time.
    GuiManager* manager = getGuiManager();
    if (!manager || !api::isSnsPostAvailable() || db::isMenuFlagSet(11) || tutorials_ != 0 ||
        guiBattlePort().isBattle9900() || manager->findProductByName("#BtlSnsMenu", false))
        return;
    GuiProduct* menu = tarka::common::createBattleSnsMenu();
    if (!menu) return;
    // The post menu reports its snapshot through onBackupReady() and onBackupReleased(), which
    // swap the header's picture.
    if (auto* sns = dynamic_cast<tarka::common::SnsMenu*>(menu)) sns->setOuterSnapshotListener(this);
    // No pointer or id is kept, so the post menu is flagged to destroy itself once it closes.
    menu->setFlags(kFlagAutoDestroy, true);
    menu->open(true, true);
    manager->playSE(kSoundPost);
}

void PauseMenu::onSelect() {
    // A valid restartId_ means that a question is still open, so a second press can't open
    // another.
    if (state_ >= kRestartQuestion || restartId_ >= 0) return;
    GuiManager* manager = getGuiManager();
    GuiMessageWindow* window = manager != nullptr ? manager->openRestartDialog("#BackToTitleMsg") : nullptr;
    if (window == nullptr) return;
    restartId_ = window->getId();
    // An answer left from an earlier question would be taken by the next update(), so it is reset
    // before the window opens.
    restartAnswer_ = -1;
    window->setCommandListener(restartListener_);
    window->setUserData(this);
    window->open(true, true);
    // The state is kept so that a "no" leads back to the same list or tutorial step.
    savedState_ = state_;
    state_ = kRestartQuestion;
}

void PauseMenu::onL1() {
    if (state_ != kAbilities) return;
    // The GP tutorial holds the player on the abilities tab.
    if (tutorials_ & kGpTutorial) {
        playMenuSE(kSoundBeep);
        return;
    }
    setTab(0);
    playMenuSE(kSoundPage);
}

void PauseMenu::onR1() {
    // These refusals are silent, unlike the beep in onL1().
    if (state_ != kItems || (tutorials_ & kItemsTutorial) || !abilityTabOpen()) return;
    setTab(1);
    playMenuSE(kSoundPage);
    if (tutorials_ & kGpTutorial) state_ = kGpTutorialTab;
}

void PauseMenu::onItemUsed() { afterUse(); }

void PauseMenu::onAbilityUsed(const FixedName&) {
    afterUse();
    GuiMainAbilityListDefault<10>::previewAbility(FixedName{});
}

// The order matters: a tutorial still pending would make onCancel() beep and stay, so it is
// cleared first. The focus comes back to this menu before it leaves, since a confirmation window
// may have held it.
void PauseMenu::afterUse() {
    clearTutorials();
    if (GuiManager* manager = getGuiManager()) manager->setFocusProduct(this, false);
    onCancel();
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

// Only the flags of tutorials this menu took up are cleared in the database. With none pending the
// call just lifts the locks again and refreshes the cells.
void PauseMenu::clearTutorials() {
    if (tutorials_ & kItemsTutorial) db::setMenuFlag(kItemsTutorialFlag, false);
    if (tutorials_ & kGpTutorial) db::setMenuFlag(kGpTutorialFlag, false);
    tutorials_ = 0;
    if (items_ != nullptr) {
        items_->setOptions(items_->options() & ~common::BattleItemList::kTutorialLock);
        items_->refreshCells();
    }
    if (abilities_ != nullptr) {
        abilities_->options &= ~(GuiMainAbilityListImpl<10>::kSpecialTest | GuiMainAbilityListImpl<10>::kNoPreview);
        abilities_->refreshCells();
    }
}

void PauseMenu::closeRestartQuestion() {
    if (GuiMessageWindow* window = findMessageWindow(restartId_)) {
        // The listener comes off before the window closes, so that closing can't deliver another
        // answer. The window destroys itself later.
        window->setCommandListener(nullptr);
        window->setFlags(kFlagAutoDestroy, true);
        window->close(true);
    }
    restartId_ = -1;
}

void PauseMenu::highlight(float x, float y, float width, float height) {
    // Any earlier frame is closed first, so one id is enough to keep track of it. The coordinates
    // lose their fractions in the casts.
    endHighlight();
    if (GuiManager* manager = getGuiManager())
        highlightId_ = manager->showTutorialFrame(std::int32_t(x), std::int32_t(y), std::int32_t(width),
                                                  std::int32_t(height), 0, kDrawLayer);
}

void PauseMenu::endHighlight() {
    // closeBattleFrame() takes no id, so this test keeps the menu from closing a frame that it
    // didn't open.
    if (highlightId_ < 0) return;
    highlightId_ = -1;
    if (GuiManager* manager = getGuiManager()) manager->closeBattleFrame();
}

// Shows the named snapshot texture in the header. The image's record is copied into a buffer of
// this menu, the name and draw size in the copy are replaced, and the rectangle is pointed at it;
// the original record stays untouched for onBackupReleased().
void PauseMenu::onBackupReady(const char* textureName) {
    if (headerImage_ == nullptr || headerImage_->data == nullptr || textureName == nullptr) return;
    using Record = tarka::common::SnsImageRecord;
    // Only the first call saves the original. On a second call before a release the rectangle
    // already shows the snapshot's record, and saving that would lose the real one.
    if (savedImage_ == nullptr) {
        savedImage_ = headerImage_->data;
        savedSecondSampling_ = (headerImage_->drawFlags & GuiPrimitiveRectangle::kDrawSecondSampling) != 0;
    }
    // A copy of the image's own record under the snapshot's name and size.
    std::memcpy(snapshotImage_, savedImage_, Record::kSize);
    // The name field is zeroed first so that a shorter name leaves no tail of the old one. A name
    // of the full length fills the field without a terminating zero.
    std::memset(snapshotImage_, 0, GuiTextureManager::kNameLength);
    std::memcpy(snapshotImage_, textureName, std::min(std::strlen(textureName), std::size_t(GuiTextureManager::kNameLength)));
    // The record is raw bytes with little-endian fields, so the sizes are written at their offsets
    // and not through a struct.
    ds::writeLe32(snapshotImage_ + Record::kDrawWidth, std::uint32_t(kSnapshotWidth));
    ds::writeLe32(snapshotImage_ + Record::kDrawHeight, std::uint32_t(kSnapshotHeight));
    headerImage_->setImage(snapshotImage_);
    if (GuiTextureManager* textures = GuiTextureManager::getInstance()) textures->getTexture(textureName);
    headerImage_->drawFlags &= ~GuiPrimitiveRectangle::kSnapshot;
    headerImage_->drawFlags |= GuiPrimitiveRectangle::kDrawSecondSampling;
}

void PauseMenu::onBackupReleased() {
    if (headerImage_ == nullptr || savedImage_ == nullptr) return;
    headerImage_->setImage(savedImage_);
    // The extra byte terminates a name that fills its whole field.
    char name[GuiTextureManager::kNameLength + 1] = {};
    std::memcpy(name, savedImage_, GuiTextureManager::kNameLength);
    if (GuiTextureManager* textures = GuiTextureManager::getInstance()) textures->getTexture(name);
    // The sampling flag goes back to what it was before the snapshot, which may have been either
    // on or off.
    if (savedSecondSampling_) headerImage_->drawFlags |= GuiPrimitiveRectangle::kDrawSecondSampling;
    else headerImage_->drawFlags &= ~GuiPrimitiveRectangle::kDrawSecondSampling;
    headerImage_->drawFlags |= GuiPrimitiveRectangle::kSnapshot;
    // Null marks the original as restored: a second release does nothing, and the next snapshot
    // saves it afresh.
    savedImage_ = nullptr;
}

// A window this menu opened takes the pad while it is up. It leaves the focus while it opens,
// and the manager would then hand it back to this menu, the older candidate, for good.
void PauseMenu::holdFocusOnWindow() {
    // One window is chosen, in a fixed order: the restart question, then a tutorial message, then
    // a window of the item list, then one of the ability list.
    std::int32_t id = -1;
    if (state_ == kRestartQuestion) id = restartId_;
    else if (state_ == kItemsTutorialWait || state_ == kGpTutorialWait) id = tutorialId_;
    else if (items_ != nullptr && items_->openWindowId() >= 0) id = items_->openWindowId();
    else if (abilities_ != nullptr && abilities_->openWindowId() >= 0) id = abilities_->openWindowId();
    GuiMessageWindow* window = findMessageWindow(id);
    GuiManager* manager = getGuiManager();
    if (window == nullptr || manager == nullptr || manager->getFocusProduct() == window) return;
    // A window that is closing is left out, as it would take the pad back from this menu on its
    // way out.
    if (window->stateByte() == kOpening || window->stateByte() == kActive) manager->setFocusProduct(window, false);
}

void PauseMenu::update(float ms) {
    // This is the state at the end of the previous update, so a change made by open() or close()
    // between two updates is noticed as well as one made by the base call.
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
    // Questions and tutorials advance only while the menu is active, so a tutorial chosen in
    // build() waits for the opening to finish.
    if (!isActive()) return;
    holdFocusOnWindow();
    switch (state_) {
    case kRestartQuestion: {
        GuiMessageWindow* window = findMessageWindow(restartId_);
        // A question destroyed from outside never answers: it counts as "no".
        if (window == nullptr || restartAnswer_ >= 0 || window->stateByte() == kClosed) {
            // Only an answer of 0 from a window that still exists is a "yes"; a missing answer
            // stays at -1 and counts as "no".
            const bool yes = window != nullptr && restartAnswer_ == 0;
            closeRestartQuestion();
            restartAnswer_ = -1;
            if (yes) guiBattlePort().requestRestart();
            // The state and the focus come back after either answer, as the menu stays up until
            // the battle acts on the request.
            state_ = savedState_;
            if (GuiManager* manager = getGuiManager()) manager->setFocusProduct(this, false);
        }
        break;
    }
    case kItemsTutorialStart: {
        // The list's shown rows, framed.
        std::int32_t rows = 0;
        for (std::int32_t i = 0; i < common::BattleItemList::kVisibleRows; ++i)
            if (!items_->cell(i).hidden) ++rows;
        // The frame is as high as the filled rows alone: with three of them it covers three row
        // pitches and 12 pixels more.
        highlight(items_->position.x + items_->impl.contentX(), items_->position.y, float(common::BattleItemList::kWidth),
                  float(rows * common::BattleItemList::kRowPitch + 12));
        tutorialId_ = util::openTutorialMessage("$wmtut_btp_01", 1, 3, false);
        state_ = kItemsTutorialWait;
        break;
    }
    case kGpTutorialStart:
        if (gpFrame_) highlight(gpFrame_->position.x, gpFrame_->position.y, 360.0f, 40.0f);
        tutorialId_ = util::openTutorialMessage("$wmtut_gpa_01", 1, 1, false);
        state_ = kGpTutorialWait;
        break;
    case kItemsTutorialWait:
    case kGpTutorialWait: {
        GuiMessageWindow* window = findMessageWindow(tutorialId_);
        // A closing window counts as read, so the menu goes on without waiting for it to
        // disappear. A window that no longer exists counts too, or the menu would wait forever.
        if (window == nullptr || window->stateByte() == kClosing || window->stateByte() == kClosed) {
            tutorialId_ = -1;
            endHighlight();
            // Read once: the GP tutorial is done; the items one still leads to its item, which
            // the player must use before it ends.
            if (state_ == kGpTutorialWait || common::BattleItemList::tutorialItem().isEmpty()) clearTutorials();
            // Both tutorials continue on the items tab. After the GP one the player changes to the
            // abilities with R1.
            state_ = kItems;
            if (GuiManager* manager = getGuiManager()) manager->setFocusProduct(this, false);
        }
        break;
    }
    case kGpTutorialTab:
        tutorialId_ = -1;
        state_ = kGpTutorialTabWait;
        break;
    case kGpTutorialTabWait:
        clearTutorials();
        state_ = kAbilities;
        if (GuiManager* manager = getGuiManager()) manager->setFocusProduct(this, false);
        break;
    default: break;
    }
}

}  // namespace vireo::gui::tarka::battle
