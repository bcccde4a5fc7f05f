/*
 * Builds the whole screen in the constructor, then moves it through the states in state_ from
 * button calls and the per-frame update. The pad listener turns input into button calls, and the
 * button handlers return at once outside kListActive, so changing state_ is also what locks the
 * list. Picking a usable teleport ability opens a second screen, which update follows by id until
 * it is gone and then either closes this menu or slides the picked row back. Other picks go to the
 * list's own question, which is handed this menu to report to through onAbilityUsed.
 */
#include <app/common/gui/product/tarka/field/AbilityMenu.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/TelepoMenu.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>

namespace vireo::gui::tarka::field {

namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundCancel = 3;
constexpr std::int32_t kSoundDecide = 4;
// Where the parts stand (screen pixels): the title over the list, the GP window beside it.
// The top page's entries stay at the left under the menu.
constexpr float kTitleX = 300.0f, kTitleY = 160.0f;
constexpr float kListWindowX = 300.0f, kListWindowY = 190.0f;
constexpr float kListX = 270.0f, kListY = 222.0f;
constexpr float kGpWindowX = 780.0f, kGpWindowY = 190.0f;
constexpr float kGpFrameX = 760.0f, kGpFrameY = 222.0f;

// Widened to unsigned long long so the argument matches the %016llx of the log lines whatever the
// pointer size.
unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

GuiTextLabel* makeLabel(float x, float y, GuiString* text, const char* id) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xff000000u, label->colors[1]);
    text->set(id, false);
    label->textId = text->text();
    label->flags |= kObjectDirty;
    return label;
}

// Pad 0 as the menu's buttons, for screens of the menu's kind: directions on press and repeat,
// the rest on press only.
class MyHidListener final : public GuiProduct::HidListener {
public:
    // The cast alone is not enough: kind must match too, and a false from readMenuPad drops the
    // input before any button is sent.
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = dynamic_cast<AbilityMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        if (menu == nullptr || menu->kind != AbilityMenu::kScreenKind || !readMenuPad(hidId, &pressed, &moves)) return;
        dispatchMenuButton(*menu, pressed, moves);
    }
};

// One listener serves all ability menus. It keeps no state and takes the menu from onInput's
// argument, so sharing it is harmless.
MyHidListener& hidListener() {
    static MyHidListener listener;
    return listener;
}

GuiProduct* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager != nullptr ? manager->getMainMenu() : nullptr;
}

}  // namespace

AbilityMenu::AbilityMenu(GuiProduct* owner, std::int32_t value)
    : GuiProduct("#AbilityMenu"), owner_(owner), value_(value) {
    Printer::GetInstance()->Print(3, "AbilityMenu() 0x%016llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    // Must stay last: build registers the menu with the manager, so kind, layer and flags have to
    // be in place by then.
    build();
}

AbilityMenu::~AbilityMenu() {
    Printer::GetInstance()->Print(3, "~AbilityMenu() 0x%016llx", addressOf(this));
    // A teleport list still up goes with the menu (it would hand back to nothing).
    if (GuiManager* manager = getGuiManager())
        if (GuiProduct* telepo = telepoId_ >= 0 ? manager->findProduct(telepoId_, false) : nullptr) {
            telepo->setFlags(kFlagAutoDestroy, true);
            telepo->close(true);
        }
    // setLayers also moves the HP window, so destroying the menu while a teleport pick has it on
    // layer 5 still puts that window back on layer 6.
    setLayers(kDrawLayer);
}

// The parts are hung under the root first and addProduct comes last, so the manager is only given
// a complete, closed menu.
void AbilityMenu::build() {
    auto* root = new GuiFrame();
    setRoot(root);
    root->appendChild(makeLabel(kTitleX, kTitleY, &titleText_, "$f_equ_mtxt_27"));
    root->appendChild(makeLabel(kListWindowX, kListWindowY, &listWindowText_, "$f_mtxt_18"));
    root->appendChild(makeLabel(kGpWindowX, kGpWindowY, &gpWindowText_, "$f_mtxt_15"));
    gpFrame_ = new GpStatusFrame();
    gpFrame_->build();
    gpFrame_->position = Vector(kGpFrameX, kGpFrameY, 0.0f, 1.0f);
    gpFrame_->flags |= kObjectDirty;
    root->appendChild(gpFrame_);
    refreshGp();
    list_ = new List(1, -1, 0, -1);
    list_->setWide(true);
    list_->position = Vector(kListX, kListY, 0.0f, 1.0f);
    list_->flags |= kObjectDirty;
    root->appendChild(list_);
    root->setOwnerProduct(this);
    state_ = kListActive;
    setState(kCreatedClosed);
    GuiProduct::close(true);
    // Written again after the immediate close, so the menu starts from kCreatedClosed whatever
    // state that call leaves.
    setState(kCreatedClosed);
    // Only the base update runs here. seenState_ therefore stays kConstructed, and the first real
    // update passes that to onStateChanged as the previous state.
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

void AbilityMenu::refreshGp() {
    if (gpFrame_ != nullptr) gpFrame_->refresh();
    ++gpRefreshes_;
}

// The buffer is emptied first, so outside kListActive the manager receives an empty text instead
// of the last row's help.
void AbilityMenu::refreshHelp() {
    help_[0] = '\0';
    if (state_ == kListActive && list_ != nullptr) list_->getHelpText(list_->cursor(), help_, sizeof help_);
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

void AbilityMenu::setLayers(std::uint32_t layer) {
    setDrawLayer(layer);
    GuiManager* manager = getGuiManager();
    if (GuiBattleHpQvtWindow* hp = manager != nullptr ? manager->getHpQvtWindow() : nullptr) hp->setDrawLayer(layer);
}

void AbilityMenu::activate() {
    GuiProduct::activate();
    refreshHelp();
}

void AbilityMenu::getCursorRect(Vector* out) {
    if (state_ == kListActive && !(flags() & kFlagInputBlocked) && list_ != nullptr) {
        list_->getCursorPoint(out);
        return;
    }
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void AbilityMenu::onUp(bool repeat) {
    if (state_ != kListActive) return;
    if (list_->previousRow(repeat)) refreshHelp();
}

void AbilityMenu::onDown(bool repeat) {
    if (state_ != kListActive) return;
    if (list_->nextRow(repeat)) refreshHelp();
}

void AbilityMenu::onLeft(bool repeat) {
    // Repeats are dropped for paging: holding the direction turns one page, while up and down pass
    // the repeat on to the list.
    if (state_ != kListActive || repeat) return;
    if (list_->pageUp()) refreshHelp();
}

void AbilityMenu::onRight(bool repeat) {
    if (state_ != kListActive || repeat) return;
    if (list_->pageDown()) refreshHelp();
}

void AbilityMenu::onDecide() {
    if (state_ != kListActive) return;
    const FixedName ability = list_->getEntry(list_->cursor());
    // An empty row, or a teleport ability that cannot be used now, fails this test and goes to
    // confirmUse like any other pick.
    if (!ability.isEmpty() && api::canUseAbility(ability) && api::isTeleportAbility(ability)) {
        // Field use: the list moves the player itself.
        auto* telepo = new TelepoMenu(nullptr);
        // Without a valid id update could not follow the list, so it is deleted here, before any
        // state, layer or marker has changed.
        if (telepo->getId() < 0) {
            delete telepo;
            return;
        }
        telepo->open(true, true);
        telepoId_ = telepo->getId();
        state_ = kTeleportOpen;
        list_->showMarker(true);
        list_->startPickAnimation();
        playMenuSE(kSoundDecide);
        setLayers(kPickedDrawLayer);
        return;
    }
    list_->confirmUse(this);
}

void AbilityMenu::onCancel() {
    if (state_ != kListActive) return;
    playMenuSE(kSoundCancel);
    close(false);
}

void AbilityMenu::onAbilityUsed(const FixedName& ability) {
    refreshGp();
    const bool timeStop = api::isUseClass3Ability(ability);
    // Unless value_ is 1 or the ability stops time, the menu stays open with only the GP
    // refreshed.
    if (value_ != 1 && !timeStop) return;
    GuiManager* manager = getGuiManager();
    if (manager != nullptr) manager->setFocusProduct(this, false);
    onCancel();
    if (manager != nullptr) manager->updateFingerCursor();
    if (timeStop) {
        api::startClockStop();
        // Set after onCancel on purpose: onCancel returns unless the state is kListActive, so
        // setting kLeaving earlier would skip the close.
        state_ = kLeaving;
    }
}

void AbilityMenu::handBack() {
    ++handBacks_;
    if (owner_ == nullptr) return;
    owner_->activate();
    if (GuiManager* manager = getGuiManager()) manager->setFocusProduct(owner_, false);
}

// A window the list opened takes the pad while it is up; it leaves the focus while it opens,
// and the manager would then hand it back to this menu, the older candidate, for good.
void AbilityMenu::holdFocusOnWindow() {
    GuiMessageWindow* window = list_ != nullptr ? findMessageWindow(list_->openWindowId()) : nullptr;
    GuiManager* manager = getGuiManager();
    if (window == nullptr || manager == nullptr || manager->getFocusProduct() == window) return;
    // A window that is already closing is left alone, otherwise it would take the focus back while
    // going away.
    if (window->stateByte() == kOpening || window->stateByte() == kActive) manager->setFocusProduct(window, false);
}

void AbilityMenu::update(float ms) {
    // This is the state seen at the end of the previous update, so a change made between frames,
    // such as a close from a button, is reported as well.
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
    GuiManager* manager = getGuiManager();
    if (telepoId_ >= 0) {
        GuiProduct* telepo = manager != nullptr ? manager->findProduct(telepoId_, false) : nullptr;
        // Both cases mean finished: the list destroys itself on closing, so its id may already
        // find nothing.
        if (telepo == nullptr || telepo->stateByte() == kClosed) {
            telepoId_ = -1;
            setLayers(kDrawLayer);
            GuiProduct* menu = mainMenu();
            // The main menu's condition tells the outcome. If it is missing, input-blocked,
            // closing or closed, a teleport happened; otherwise the player backed out and this
            // page resumes.
            const bool menuGone = menu == nullptr || (menu->flags() & kFlagInputBlocked) ||
                                  menu->stateByte() == kClosing || menu->stateByte() == kClosed;
            if (menuGone) {
                // The teleport took place: the main menu goes, and this page with it.
                setFlags(kFlagInputBlocked, true);
                list_->showMarker(false);
                close(false);
            } else {
                list_->showMarker(false);
                list_->startReturnAnimation();
                // Buttons stay dead until the return animation ends; the check further down then
                // reopens the list and refreshes the cursor and help.
                state_ = kSlidingBack;
                if (manager != nullptr) {
                    manager->setFocusProduct(this, false);
                    manager->updateFingerCursor();
                }
                refreshHelp();
            }
        }
    }
    if (state_ == kSlidingBack && !list_->isAnimating()) {
        state_ = kListActive;
        if (manager != nullptr) manager->updateFingerCursor();
        refreshHelp();
    }
    if (stateByte() == kClosed && state_ == kLeaving) {
        handBack();
        // Moving on from kLeaving makes the hand-back happen once, although the closed state may
        // be seen on many frames.
        state_ = kHandedBack;
    }
    if (isActive() && state_ == kListActive) holdFocusOnWindow();
}

}  // namespace vireo::gui::tarka::field
