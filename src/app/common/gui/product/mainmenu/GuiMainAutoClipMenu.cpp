/*
 * Runs the archive menu as a host for up to three sub-screens. The constructor builds the rows
 * from two bit words, and the listener passes masked pad input to handleInput, which moves the
 * cursor, closes the menu or calls decide. decide creates the chosen screen and records it in sub_
 * and openScreen_, which blocks a second one. update polls those slots, and once a screen reports
 * closed it drops it and clears openScreen_, so the rows can be confirmed again.
 */
#include <app/common/gui/product/mainmenu/GuiMainAutoClipMenu.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/mainmenu/GuiMainEnemyReportMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainScoreResultMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainTutorialMenu.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/io/Hid.h>

#include <cmath>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionLoop = 2;
constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5;
constexpr const char* kRows[3] = {"$f_menu_70", "$f_menu_57", "$f_menu_71"};
constexpr const char* kHelps[3] = {"$f_menu_70h", "$f_menu_57h", "$f_menu_71h"};

class ArchiveListener : public GuiProduct::HidListener {
public:
    // Confirm and cancel need a fresh press, while cursor steps use the repeated bits, so holding
    // a direction keeps moving.
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* menu = dynamic_cast<GuiMainAutoClipMenu*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!menu || !pad) return;
        GuiManager* manager = getGuiManager();
        menu->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
ArchiveListener gListener;

GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }

}  // namespace

const char* GuiMainAutoClipMenu::rowText(std::int32_t v) { return v >= 0 && v < 3 ? kRows[v] : ""; }
const char* GuiMainAutoClipMenu::helpText(std::int32_t v) { return v >= 0 && v < 3 ? kHelps[v] : ""; }

GuiMainAutoClipMenu::GuiMainAutoClipMenu() : GuiProduct("#AutoClipMenu") {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    titleGroup_ = util::createCommonHeader("$f_menu_08", 0);
    titleGroup_->position = Vector{420.0f, 88.0f, 0.0f, 1.0f};
    root->appendChild(titleGroup_);
    menuList_ = new GuiMainMenuList(1);
    menuList_->position = Vector{-24.0f, 116.0f, 0.0f, 1.0f};
    root->appendChild(menuList_);
    if (db::DatabaseMenu::instance()) {
        // Bit v of each word belongs to entry v. With shown 0b101 and seen 0b001, entries 0 and 2
        // get rows 0 and 1, and only row 1 is marked new. A row index is therefore not an entry
        // number; code that needs the entry reads it back with itemValue.
        const std::uint32_t shown = db::getArchiveShownWord(), seen = db::getArchiveSeenWord();
        for (std::int32_t v = 0; v < 3; ++v) {
            if (!(shown >> v & 1u)) continue;
            const std::int32_t row = menuList_->addItem(kRows[v], v);
            if (row >= 0) menuList_->setItemMark(row, !(seen >> v & 1u));
        }
    }
    // With no rows the cursor is left alone; updateHelp and decide both treat a negative cursor as
    // nothing selected.
    if (menuList_->count() > 0) menuList_->setCursor(0);
    setRoot(root);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    getGuiManager()->addProduct(this);
}

GuiMainAutoClipMenu::~GuiMainAutoClipMenu() {
    if (GuiManager* manager = api::getGuiManager())
        for (GuiProduct* sub : sub_)
            if (sub) manager->destroyProduct(sub->getId(), true);
}

void GuiMainAutoClipMenu::update(float ms) {
    // The clock wraps every 1000 ms, so 990 plus a 33 ms frame gives 23.
    clock_ = std::fmod(clock_ + ms, 1000.0f);
    GuiProduct::update(ms);
    // The old state is kept before onStateChanged, which may write seenState_ through the pointer;
    // the comparison below must see the value from the last frame to start the loop action once
    // per activation.
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) getRoot()->playAction(kActionLoop);
    GuiManager* manager = getGuiManager();
    // The loop variable is a reference to the slot, so setting it to null really empties sub_ and
    // the destructor will not destroy the same screen again.
    for (GuiProduct*& sub : sub_) {
        if (!sub || sub->stateByte() != kClosed) continue;
        manager->destroyProduct(sub->getId(), false);
        sub = nullptr;
        openScreen_ = kNone;
        manager->updateFingerCursor();
    }
}

void GuiMainAutoClipMenu::activate() {
    // Every row gets the same clock value, which keeps the marks in phase with each other.
    for (std::int32_t i = 0; i < menuList_->count(); ++i) menuList_->setItemMarkTime(i, clock_);
    GuiProduct::activate();
    updateHelp();
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
    menuList_->animate(1, 0.0f);
}

void GuiMainAutoClipMenu::deactivate() {
    menuList_->animate(2, 0.0f);
    help_ = "";
    getGuiManager()->setHelpText("", nullptr, false);
    GuiProduct::deactivate();
}

void GuiMainAutoClipMenu::updateHelp() {
    const std::int32_t cursor = menuList_->cursor();
    help_ = cursor < 0 ? "" : helpText(menuList_->itemValue(cursor));
    getGuiManager()->setHelpText(help_, nullptr, false);
}

void GuiMainAutoClipMenu::getCursorRect(Vector* out) { *out = listCursorPoint(*menuList_); }

void GuiMainAutoClipMenu::moveCursor(bool down) {
    if (!stepListCursor(*menuList_, down)) return;
    updateHelp();
    GuiManager* manager = getGuiManager();
    manager->updateFingerCursor();
    manager->playSE(kSoundCursor);
}

void GuiMainAutoClipMenu::decide() {
    const std::int32_t cursor = menuList_->cursor();
    if (cursor < 0) return;
    const std::int32_t v = menuList_->itemValue(cursor);
    // Still set while a sub-screen is playing its close, so a confirm in that time does nothing.
    if (openScreen_ != kNone) return;
    db::setArchiveEntrySeen(v);
    menuList_->setItemMark(cursor, false);
    GuiProduct* screen = nullptr;
    switch (v) {
    case 0: screen = new GuiMainTutorialMenu(); break;
    case 1: screen = new GuiMainEnemyReportMenu(getRoot()); break;
    case 2: screen = new GuiMainScoreResultMenu(nullptr, 0); break;
    default: return;
    }
    // A screen with a negative id cannot be tracked by id, so it is deleted here before sub_ or
    // openScreen_ refer to it.
    if (screen->getId() < 0) {
        delete screen;
        return;
    }
    // No auto-destroy flag: the update above destroys the screen once it has closed.
    screen->open(false, true);
    sub_[v] = screen;
    // Entry v maps to the Open value v + 1: entry 2 gives kScoreResults, 3.
    openScreen_ = v + 1;
    getGuiManager()->playSE(kSoundDecide);
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

void GuiMainAutoClipMenu::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    // One action per call: confirm wins over cancel, and both win over cursor moves.
    if (pressed & io::confirmButtonMask) {
        decide();
    } else if (pressed & io::cancelButtonMask) {
        close(false);
        getGuiManager()->playSE(kSoundCancel);
    } else if (moves & io::pad::kLeftButtonUp) {
        moveCursor(false);
    } else if (moves & io::pad::kLeftButtonDown) {
        moveCursor(true);
    }
}

}  // namespace vireo::gui
