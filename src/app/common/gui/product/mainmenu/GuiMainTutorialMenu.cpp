/*
 * Builds a framed list of clip categories and opens a clip list on top for the row the player
 * confirms. The constructor fills the list once, closes the product and hands it to the manager;
 * from then on update runs the blink clock and watches the state byte. Input comes through one
 * shared listener into handleInput, which calls decide, close or moveCursor. Opening waits for the
 * book request, and the book is released when closing ends or the menu is destroyed. The opened
 * list shares this menu's clock and root.
 */
#include <app/common/gui/product/mainmenu/GuiMainTutorialMenu.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/mainmenu/GuiMainAutoClipList.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/io/Hid.h>

#include <cmath>
#include <cstdio>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionLoop = 2;
constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5;

// Holds no state, so one static object serves every instance: the menu is found from the product
// argument. Without a pad, or for a product of another type, the input is dropped.
class TutorialListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* menu = dynamic_cast<GuiMainTutorialMenu*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!menu || !pad) return;
        GuiManager* manager = getGuiManager();
        menu->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
TutorialListener gListener;

void categoryText(char* out, std::size_t size, std::int32_t category, bool help) {
    // Category 4 gives "$m_atcl_cat04", and its help text "$m_atcl_cat04h"; both fit the 24-byte
    // buffers the callers pass.
    std::snprintf(out, size, help ? "$m_atcl_cat%02dh" : "$m_atcl_cat%02d", int(category));
}

GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }

}  // namespace

bool GuiMainTutorialMenu::isCategoryListed(std::int32_t category) {
    if (category == kSocialCategory && !db::areSocialFeaturesOn()) return false;
    // One available clip is enough, so the scan over the 64 bits stops at the first hit.
    for (std::int32_t bit = 0; bit < 64; ++bit)
        if (db::isClipAvailable(category, bit)) return true;
    return false;
}

GuiMainTutorialMenu::GuiMainTutorialMenu() : GuiProduct("#TutorialMenu") {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    titleGroup_ = util::createCommonHeader("$f_sho_def_10", 0);
    titleGroup_->position = Vector{420.0f, 163.0f, 0.0f, 1.0f};
    root->appendChild(titleGroup_);
    frameList_ = new GuiMainMenuFrameList(1);
    util::createCommonFramedWindow(root, "$f_sns_mtxt_01", Vector{114.0f, 189.0f, 0.0f, 1.0f},
                                   Vector{-848.0f, 187.0f, 0.0f, 1.0f}, 1);
    frameList_->setWidth(320.0f);
    frameList_->position = Vector{-848.0f, 203.0f, 0.0f, 1.0f};
    root->appendChild(frameList_);
    // Rows follow kCategoryOrder, not the category number, and unlisted categories leave no gap.
    // The category is stored as the item's value, and later code must read it from there instead
    // of using the row.
    for (const std::int32_t category : kCategoryOrder) {
        if (!isCategoryListed(category)) continue;
        char text[24];
        categoryText(text, sizeof text, category, false);
        const std::int32_t row = frameList_->addItem(text, category);
        if (row >= 0 && !db::isTutorialCategorySeen(category)) frameList_->setItemMark(row, true);
    }
    if (frameList_->count() > 0) frameList_->setCursor(0);
    setRoot(root);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    getGuiManager()->addProduct(this);
}

GuiMainTutorialMenu::~GuiMainTutorialMenu() { book_.release(); }

void GuiMainTutorialMenu::update(float ms) {
    // The clock wraps each second: 990 ms plus 20 ms gives 10 ms.
    clock_ = std::fmod(clock_ + ms, 1000.0f);
    GuiProduct::update(ms);
    // Taken before onStateChanged, which gets a pointer to seenState_. Comparing this copy makes
    // the block below run once on entering kActive, not on every active update.
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        activate();
    }
}

void GuiMainTutorialMenu::updateOpening(float ms) {
    // Until the book is open the base step is skipped, so the opening makes no progress.
    if (book_.step() != GuiBookRequest::kOpen) return;
    GuiProduct::updateOpening(ms);
}

void GuiMainTutorialMenu::updateClosing(float ms) {
    // The base step goes first, so a close that finishes in this call releases the book in the
    // same call.
    GuiProduct::updateClosing(ms);
    if (stateByte() == kClosed) book_.release();
}

void GuiMainTutorialMenu::activate() {
    // All marks are set to the same clock value, so they blink in step.
    for (std::int32_t i = 0; i < frameList_->count(); ++i) frameList_->setItemMarkTime(i, clock_);
    GuiProduct::activate();
    updateHelp();
    // Mode 2 is the collapsed look decide asked for; becoming active again means the clip list is
    // gone, so the list is expanded.
    if (frameList_->mode() == 2) {
        frameList_->hideCursorFrame();
        frameList_->animate(1, 0.0f);
    }
}

void GuiMainTutorialMenu::deactivate() {
    getGuiManager()->setHelpText("", nullptr, false);
    GuiProduct::deactivate();
}

void GuiMainTutorialMenu::updateHelp() {
    const std::int32_t cursor = frameList_->cursor();
    // With no row under the cursor the text stays empty and clears the help line.
    help_[0] = 0;
    if (cursor >= 0) categoryText(help_, sizeof help_, frameList_->itemValue(cursor), true);
    getGuiManager()->setHelpText(help_, nullptr, false);
}

void GuiMainTutorialMenu::getCursorRect(Vector* out) { *out = listCursorPoint(*frameList_); }

void GuiMainTutorialMenu::moveCursor(bool down) {
    if (!stepListCursor(*frameList_, down)) return;
    updateHelp();
    GuiManager* manager = getGuiManager();
    manager->updateFingerCursor();
    manager->playSE(kSoundCursor);
}

void GuiMainTutorialMenu::decide() {
    const std::int32_t cursor = frameList_->cursor();
    if (cursor < 0) return;
    frameList_->showCursorFrame();
    frameList_->animate(2, 0.0f);
    const std::int32_t category = frameList_->itemValue(cursor);
    char title[24];
    categoryText(title, sizeof title, category, false);
    // The list keeps time by a pointer to clock_, so this menu has to stay alive while the list
    // uses it.
    auto* list = new GuiMainAutoClipList(category, title, -1, &clock_, getRoot());
    list->setFlags(kFlagAutoDestroy, true);
    list->open(false, true);
    openedList_ = list;
    // The seen state goes to the database for the next time the menu is built; the row's mark is
    // cleared by hand because the rows are not rebuilt.
    db::setTutorialCategorySeen(category);
    frameList_->setItemMark(cursor, false);
    getGuiManager()->playSE(kSoundDecide);
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

void GuiMainTutorialMenu::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    // One action per call: confirm wins over cancel, and cancel over moving. Only the moves use
    // the repeating buttons, so holding confirm does not decide again.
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
