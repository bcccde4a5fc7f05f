/*
 * Runs the reward shop as three levels: a command list, then a package or category list, then a
 * separate buy list product. state_ names the level that has control and decides where buttons,
 * finger cursor and help text go. onDecide() moves inward: it creates the buy list hidden, has
 * feedBuyList() refill it whenever the cursor of the second level moves, and shows it when a row
 * is chosen. onCancel() goes back one level at a time. The buy list is kept by id and looked up
 * through the manager at each use, and it shares this menu's clock, so it must not outlive the
 * menu.
 */
#include <app/common/gui/product/tarka/field/RewardShopMenu.h>
#include <app/common/gui/product/tarka/field/ShopPageParts.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainAbilityListCell.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/shop/GuiMainShopBuyList.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundPage = 29, kSoundRefuse = 73;
constexpr std::int32_t kPackageGlyph = 54;
constexpr std::int32_t kDownloadContentOption = 28;
constexpr float kListX = -24.0f, kCommandY = 116.0f, kCategoryY = 192.0f;
constexpr std::uint32_t kGrey = 0x808080FFu;  // 0xff808080 as the labels' RGBA

// goodsKind has two uses: it selects the goods, and it is the bit in the command seen word that
// turns off the row's new mark.
struct Command {
    const char* label;
    const char* help;
    std::int32_t goodsKind;
};
// The row order is fixed by the code: onDecide() opens the package list for row 0 and the category
// list for rows 1 and 2, and those two index Category::shownFor.
constexpr Command kCommandRows[3] = {
    {"$shop_95", "$shop_95h", db::kRewardCounted},
    {"$shop_96", "$shop_96h", db::kRewardWebAndSaveData},
    {"$shop_97", "$shop_97h", db::kRewardTrophy},
};

struct Category {
    const char* label;
    const char* help;
    std::int32_t itemCategory;
    std::int32_t seenBit;
    bool shownFor[3];  // by command row
};
// The index in this table is the item id in the category list, and it differs from the list row
// when entries are left out. For command row 2 the ids 0 and 3 are shown, so list row 1 has id 3.
// Command row 0 uses packages and has no categories.
constexpr Category kCategoryRows[4] = {
    {"$f_ite_23", "$shop_rew_cos", 8, 256, {false, true, true}},
    {"$f_ite_01", "$shop_rew_wea", 1, 2, {false, true, false}},
    {"$f_ite_24", "$shop_rew_shi", 9, 512, {false, true, false}},
    {"$f_ite_10", "$shop_rew_dec", 6, 64, {false, false, true}},
};
// A category row's seen bit lies in word 107 for command row 1 and word 105 for row 2.
std::int32_t categorySeenWord(std::int32_t command) { return command == 1 ? 107 : 105; }

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

void play(std::int32_t sound) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
}

GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    // The cast gives null when the manager's main menu is of another type, so callers test one
    // pointer for both cases.
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

GuiTextLabel* makeLabel(GuiComponent* parent, float x, float y, const char* text) {
    return makeShopCaption(parent, x, y, text);
}

GuiMainMenuList* makeMenuList(GuiComponent* parent, float y) { return makeShopMenuList(parent, kListX, y); }

// The panel starts hidden with an entrance (1) and an exit (3) attached; onDecide() and onCancel()
// switch it through showComponent().
GuiComponent* makePanel(GuiComponent* parent) {
    auto* panel = new GuiComponent();
    panel->addAction(GuiAction::createDefaultIn(1));
    panel->addAction(GuiAction::createDefaultOut(3));
    parent->appendChild(panel);
    panel->setHidden(true);
    return panel;
}

std::int32_t cursorRowOf(const GuiMainMenuList* list) { return list != nullptr ? list->cursor() : -1; }

}  // namespace

// ---- packages ----

bool isPackageSeen(std::int32_t package) {
    // A package outside the range counts as seen, so it never carries a new mark. The static flag
    // limits the message to one per run, since cells may be refreshed often.
    if (package < 0 || package >= RewardShopMenu::kPackageSeenBits) {
        static bool said = false;
        if (!said) debugPrintf("[RewardShopMenu] package %d has no seen bit\n", int(package));
        said = true;
        return true;
    }
    return db::getMenuStateWordBit(RewardShopMenu::kPackageSeenWord, package);
}

void setPackageSeen(std::int32_t package) {
    // Writes when the bit is still clear. An out-of-range package ends here too, because
    // isPackageSeen() answers true for it.
    if (!isPackageSeen(package) && package >= 0 && package < RewardShopMenu::kPackageSeenBits)
        db::setMenuStateWordBit(RewardShopMenu::kPackageSeenWord, package, true);
}

void PackageListImpl::collect() {
    // Reset before the option test, so a non-zero option leaves an empty list and not the previous
    // one.
    count = 0;
    if (util::getOptionValue(kDownloadContentOption) != 0) return;
    std::int32_t installed[db::kDlcListMax] = {};
    const std::int32_t n = db::copyAvailableDlcIds(installed, db::kDlcListMax);
    for (std::int32_t i = 0; i < n && count < kCapacity; ++i) {
        const std::int32_t p = installed[i];
        // Skipped ids take no place in the list: installed ids {0, 3, 19, 7} give packages {3, 7}
        // and a count of 2.
        if (p == 0 || p == 19 || p == 20) continue;
        packages[count++] = p;
    }
}

// refreshCell(), setRowScale() and setScaleOrigin() cast to this type without a check, so another
// cell class here means changing them as well.
GuiComponent* PackageListImpl::createCell(std::uint32_t) { return new GuiMainAbilityListCell(); }

void PackageListImpl::refreshCell(GuiComponent* component, std::uint32_t index) {
    auto* cell = static_cast<GuiMainAbilityListCell*>(component);
    const std::int32_t package = packageAt(std::int32_t(index));
    // A row without a package has each field cleared, so that nothing stays visible from the
    // package the cell showed before.
    if (package < 0) {
        cell->setIconIndex(-1);
        cell->setIconText("");
        cell->setName("");
        cell->setCost(-2, false);
        cell->setNewMark(false);
        cell->setBadges(false, false);
        return;
    }
    char glyph[16] = {};
    util::makeIconGlyph(glyph, kPackageGlyph);
    cell->setIconText(glyph);
    const FixedName nameId = db::getDlcRowNameText(db::getDlcRowName(package));
    cell->setName(nameId.c_str());
    // Read anew at each refresh, which is why onDecide() calls refreshCells() after
    // setPackageSeen() to remove the mark.
    cell->setNewMark(!isPackageSeen(package));
    // Sets action 2 to the shared clock, so a cell refreshed later runs in step with the others.
    // Without a clock it starts at 0.
    cell->setActionTime(2, clock != nullptr ? *clock : 0.0f);
}

GuiActionObject::Vector PackageListImpl::getCursorOffset(std::uint32_t) const {
    return {90.0f, 14.0f, 0.0f, 0.0f};
}

void PackageListImpl::setRowScale(GuiComponent* cell, float scale) {
    static_cast<GuiMainAbilityListCell*>(cell)->setRowScale(scale);
}

void PackageListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    static_cast<GuiMainAbilityListCell*>(cell)->setScaleOrigin(kind);
}

// The clock is kept as a pointer and must live as long as the list. It is set before refill(),
// whose cell refresh reads it. The list has no packages until collect() is called, which the menu
// does on entering the package level.
PackageList::PackageList(const float* clock) {
    impl.clock = clock;
    clipX = -40;
    clipWidth = 528;
    clipHeight = 420;
    listWidth = std::int32_t(PackageListImpl::kListWidth);
    highlight = true;
    GuiManager* manager = getGuiManager();
    popupEnabled = manager != nullptr && manager->isLargeFont();
    attachScrollBar();
    if (scrollBar != nullptr) {
        scrollBar->position = Vector(428.0f, 0.0f, 0.0f, 1.0f);
        scrollBar->flags |= kObjectDirty;
    }
    refill();
}

// Returns whether the cursor moved. The sound is tied to that, and the menu refills the buy list
// only on true, so a press at the end of the list does neither. The three methods below work the
// same way.
bool PackageList::previousRow(bool noWrap) {
    if (!moveCursorUp(noWrap)) return false;
    play(kSoundCursor);
    return true;
}

bool PackageList::nextRow(bool noWrap) {
    if (!moveCursorDown(noWrap)) return false;
    play(kSoundCursor);
    return true;
}

bool PackageList::previousPage() {
    if (!pageUp()) return false;
    play(kSoundPage);
    return true;
}

bool PackageList::nextPage() {
    if (!pageDown()) return false;
    play(kSoundPage);
    return true;
}

void PackageList::refill() {
    // A scroll still running is ended first, so it cannot shift the list after the reset to the
    // top. Call this after collect(), as the cells are refreshed from the packages collected.
    finishScroll();
    resetToTop();
    refreshCells();
}

// ---- construction ----

RewardShopMenu::RewardShopMenu(GuiProduct* owner) : GuiProduct("#RewardShopMenu"), owner_(owner) {
    Printer::GetInstance()->Print(3, "RewardShopMenu() 0x%08llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(6);
    setFlags(kFlagKeepDrawOrder | kFlagKeepsRunning, true);
    GuiManager* manager = getGuiManager();
    // The shop kind is state of the manager, set for the life of this menu; the destructor sets it
    // to another value.
    if (manager != nullptr) manager->setShopKind(kShopKind);
    auto* root = new GuiFrame();
    setRoot(root);
    root->addAction(GuiAction::createDefaultIn(1));
    root->addAction(GuiAction::createDefaultOut(3));
    titleText_.set("$f_menu_73");
    makeLabel(root, 420.0f, 88.0f, titleText_.text());
    commandList_ = makeMenuList(root, kCommandY);
    for (std::int32_t r = 0; r < 3; ++r) {
        commandList_->addItem(kCommandRows[r].label, r);
        // The new mark stays until the command has been chosen once, when onDecide() sets the bit.
        commandList_->setItemMark(r, !db::getMenuStateWordBit(kCommandSeenWord, kCommandRows[r].goodsKind));
    }
    commandList_->setCursor(0);

    packagePanel_ = makePanel(root);
    captionText_[0].set("$f_sho_mtxt_25");
    makeLabel(packagePanel_, 420.0f, 163.0f, captionText_[0].text());
    util::createCommonFramedWindow(packagePanel_, "$f_sho_mtxt_00", Vector(114.0f, 189.0f, 0.0f, 1.0f),
                                   Vector(-848.0f, 187.0f, 0.0f, 1.0f), 1);
    // Hands over the address of the member clock_, which update() advances; the package cells take
    // their animation time from it.
    packageList_ = new PackageList(&clock_);
    packageList_->position = Vector(-8.0f, 203.0f, 0.0f, 1.0f);
    packageList_->flags |= kObjectDirty;
    packagePanel_->appendChild(packageList_);

    categoryPanel_ = makePanel(root);
    captionText_[1].set("$f_sho_def_10");
    makeLabel(categoryPanel_, 420.0f, 163.0f, captionText_[1].text());

    setState(kCreatedClosed);
    GuiProduct::close(true);
    setState(kCreatedClosed);
    // The base update is named explicitly, so this class's update() with its listener call does
    // not run during construction.
    GuiProduct::update(0.0f);
    root->setOwnerProduct(this);
    if (manager != nullptr) {
        manager->updateFingerCursor();
        updateHelpText();
        manager->addProduct(this);
    }
}

RewardShopMenu::~RewardShopMenu() {
    Printer::GetInstance()->Print(3, "~RewardShopMenu() 0x%08llx", addressOf(this));
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    // The buy list is driven from here and holds a pointer to this clock.
    if (buyListId_ >= 0 && manager->findProduct(buyListId_, false) != nullptr) manager->destroyProduct(buyListId_, true);
    manager->setShopKind(10);
}

// Null when there is no manager, no list was opened, the product is gone or it has another type.
// The list can disappear between two calls, so fetch it again for each use and do not store the
// pointer.
GuiMainShopBuyList* RewardShopMenu::buyList() const {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr || buyListId_ < 0) return nullptr;
    return dynamic_cast<GuiMainShopBuyList*>(manager->findProduct(buyListId_, false));
}

// ---- the GuiProduct side ----

void RewardShopMenu::update(float ms) {
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    // While the product is not active the clock stands still and a pending buy question is not
    // looked at.
    if (stateByte() != kActive) return;
    // The clock wraps at 1000 ms and keeps the remainder: 990 plus a step of 20 gives 10.
    clock_ = std::fmod(clock_ + ms, 1000.0f);
    // While the question is open the button handlers change nothing in the lists, so its end is
    // noticed here by polling confirmId(). Control then returns to the quantity level if the list
    // is in mode 2, and otherwise, or if the list is gone, to browsing.
    if (state_ == kBuyQuestion) {
        GuiMainShopBuyList* list = buyList();
        if (list == nullptr || list->confirmId() < 0) {
            state_ = list != nullptr && list->mode() == 2 ? kQuantity : kBrowsing;
            util::refreshFocusDecorations();
        }
    }
}

void RewardShopMenu::getCursorRect(Vector* out) {
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    // The list reports its cursor relative to itself, so the list's position is added to x, y and
    // z. The fourth value is passed through unchanged. An empty list leaves the zeros set above,
    // which hide the finger.
    auto listRect = [out](GuiMainMenuList* list) {
        if (list == nullptr || list->count() == 0) return;
        // The fourth value shows the finger (0 hides it).
        const Vector p = list->getCursorPosition(), at = list->position;
        *out = Vector(p.x + at.x, p.y + at.y, p.z + at.z, p.w);
    };
    switch (state_) {
    case kCommands: listRect(commandList_); break;
    case kPackages:
        // (90, place x 28 + 14) of the cursor's place on the page, through the list's transform.
        if (packageList_ != nullptr) packageList_->getCursorPosition(*out);
        break;
    case kCategories: listRect(categoryList_); break;
    case kBrowsing:
    case kQuantity:
        if (GuiMainShopBuyList* list = buyList()) list->getCursorRect(out);
        break;
    default: break;
    }
}

void RewardShopMenu::updateHelpText() {
    // Emptied first, so a level without a valid row clears the help line and does not keep the
    // text of the previous one.
    help_[0] = 0;
    switch (state_) {
    case kCommands: {
        const std::int32_t row = cursorRowOf(commandList_);
        if (row >= 0 && row < 3) std::snprintf(help_, sizeof help_, "%s", kCommandRows[row].help);
        break;
    }
    case kPackages: {
        const std::int32_t package = packageList_ != nullptr ? packageList_->cursorPackage() : -1;
        if (package >= 0)
            std::snprintf(help_, sizeof help_, "%s", db::getDlcRowHelpText(db::getDlcRowName(package)).c_str());
        break;
    }
    case kCategories: {
        const std::int32_t id = categoryList_ != nullptr ? categoryList_->getCursorId() : -1;
        // An invalid id falls back to the first category's help, which keeps the index within the
        // table.
        std::snprintf(help_, sizeof help_, "%s", kCategoryRows[id >= 0 && id < 4 ? id : 0].help);
        break;
    }
    case kBrowsing:
    case kQuantity:
        if (GuiMainShopBuyList* list = buyList()) {
            list->updateHelpText();
            // The buy list has set the help itself; going on would overwrite it with the empty
            // text.
            return;
        }
        break;
    default: break;
    }
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

void RewardShopMenu::updateKeyGuide() {
    // The buy list supplies the guide while it has control. On the other levels, or when it is
    // gone, the header text is cleared.
    if (state_ == kBrowsing || state_ == kQuantity) {
        if (GuiMainShopBuyList* list = buyList()) {
            list->onRefreshKeyGuide();
            return;
        }
    }
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
}

// ---- goods ----

std::int32_t RewardShopMenu::getCommandKind() const {
    const std::int32_t row = cursorRowOf(commandList_);
    return row >= 0 && row < 3 ? kCommandRows[row].goodsKind : -1;
}

std::int32_t RewardShopMenu::cursorItemCategory() const {
    const std::int32_t id = categoryList_ != nullptr ? categoryList_->getCursorId() : -1;
    // -1 stands for no category, when the list is missing or empty or the id lies outside the
    // table.
    return id >= 0 && id < 4 && categoryList_->count() > 0 ? kCategoryRows[id].itemCategory : -1;
}

bool RewardShopMenu::isCategorySeen(std::int32_t id) const {
    // The word depends on categoryCommand_, so buildCategoryList() has to set that before it asks
    // for the marks. An id outside the table counts as seen.
    return id < 0 || id >= 4 || db::getMenuStateWordBit(categorySeenWord(categoryCommand_), kCategoryRows[id].seenBit);
}

void RewardShopMenu::setCategorySeen(std::int32_t id) {
    if (id >= 0 && id < 4) db::setMenuStateWordBit(categorySeenWord(categoryCommand_), kCategoryRows[id].seenBit, true);
}

void RewardShopMenu::buildCategoryList() {
    // The rows differ by command, so the list is built anew on each entry. The old one is detached
    // before the delete, so the panel does not keep a pointer to it.
    if (categoryList_ != nullptr) {
        categoryList_->detach();
        delete categoryList_;
        categoryList_ = nullptr;
    }
    categoryCommand_ = cursorRowOf(commandList_) == 2 ? 2 : 1;
    categoryList_ = makeMenuList(categoryPanel_, kCategoryY);
    categoryList_->addAction(GuiAction::createDefaultIn(1));
    categoryList_->addAction(GuiAction::createDefaultOut(3));
    FixedName rewards[db::kGrantedNamesMax];
    // The rewards are collected once, and each category then searches them until the first item of
    // its kind. One match is enough for the row to count as stocked.
    const std::int32_t n = db::collectAvailableRewards(kCommandRows[categoryCommand_].goodsKind, rewards, db::kGrantedNamesMax);
    for (std::int32_t id = 0; id < 4; ++id) {
        const Category& c = kCategoryRows[id];
        if (!c.shownFor[categoryCommand_]) continue;
        // addItem() returns the list row, which the mark and the colours need; the seen bit goes
        // by the table id.
        const std::int32_t row = categoryList_->addItem(c.label, id);
        categoryList_->setItemMark(row, !isCategorySeen(id));
        bool stocked = false;
        for (std::int32_t i = 0; i < n && !stocked; ++i) stocked = db::getItemKind(&rewards[i]) == c.itemCategory;
        // Grey (text and shadow) but still selectable: the buy list then has no goods and
        // refuses the decide. A stocked row keeps the list's own colours.
        if (!stocked) categoryList_->setTextColours(row, kGrey, kGrey);
    }
    categoryList_->setCursor(0);
    categoryList_->playAction(2);
    // Action 2 is moved to the shared clock, so the new list joins the running animation in step.
    categoryList_->setActionTime(2, clock_);
    // The constructor assigned the owner before this list existed, so it has to be done again for
    // each new list.
    categoryList_->setOwnerProduct(this);
}

void RewardShopMenu::feedBuyList() {
    GuiMainShopBuyList* list = buyList();
    if (list == nullptr) return;
    // The source is chosen by state_ and read from the list cursors, so callers must set the state
    // and move the cursor before calling. With the category list gone or empty the category passed
    // is -1.
    if (state_ == kPackages)
        list->fillFromDlcList(packageList_ != nullptr ? packageList_->cursorPackage() : -1);
    else
        list->fillFromRewards(kCommandRows[categoryCommand_].goodsKind, cursorItemCategory());
}

void RewardShopMenu::showBuyList(bool show) {
    if (GuiMainShopBuyList* list = buyList()) list->showList(show);
}

void RewardShopMenu::closeBuyList() {
    GuiManager* manager = getGuiManager();
    if (manager != nullptr && buyList() != nullptr) manager->closeProduct(buyListId_, false);
    // The id is forgotten at once, so buyList() returns null even while the closed product is
    // still playing its exit.
    buyListId_ = -1;
}

// ---- buttons ----

void RewardShopMenu::onUp(bool repeated) {
    switch (state_) {
    case kCommands:
        // An empty list returns before the sound and the help update.
        if (commandList_ == nullptr || commandList_->count() == 0) return;
        commandList_->cursorUpWrap();
        play(kSoundCursor);
        break;
    case kPackages:
        // The package list plays its own cursor sound and reports whether it moved, so there is no
        // play() here.
        if (packageList_ != nullptr && packageList_->previousRow(repeated)) feedBuyList();
        break;
    case kCategories:
        if (categoryList_ == nullptr || categoryList_->count() == 0) return;
        categoryList_->cursorUpWrap();
        // Comes after the cursor step, because feedBuyList() reads the category under the cursor.
        feedBuyList();
        play(kSoundCursor);
        break;
    case kBrowsing:
    case kQuantity:
        if (GuiMainShopBuyList* list = buyList()) list->onUp(repeated);
        break;
    default: return;
    }
    updateHelpText();
}

// Mirrors onUp() level by level; a change to one usually belongs in the other too.
void RewardShopMenu::onDown(bool repeated) {
    switch (state_) {
    case kCommands:
        if (commandList_ == nullptr || commandList_->count() == 0) return;
        commandList_->cursorDownWrap();
        play(kSoundCursor);
        break;
    case kPackages:
        if (packageList_ != nullptr && packageList_->nextRow(repeated)) feedBuyList();
        break;
    case kCategories:
        if (categoryList_ == nullptr || categoryList_->count() == 0) return;
        categoryList_->cursorDownWrap();
        feedBuyList();
        play(kSoundCursor);
        break;
    case kBrowsing:
    case kQuantity:
        if (GuiMainShopBuyList* list = buyList()) list->onDown(repeated);
        break;
    default: return;
    }
    updateHelpText();
}

void RewardShopMenu::onLeft(bool repeated) {
    // Pages turn on a fresh press; a held button is ignored.
    if (repeated) return;
    if (state_ == kPackages) {
        if (packageList_ != nullptr && packageList_->previousPage()) feedBuyList();
    } else if (state_ == kBrowsing || state_ == kQuantity) {
        if (GuiMainShopBuyList* list = buyList()) list->onLeft();
    }
    updateHelpText();
}

void RewardShopMenu::onRight(bool repeated) {
    if (repeated) return;
    if (state_ == kPackages) {
        if (packageList_ != nullptr && packageList_->nextPage()) feedBuyList();
    } else if (state_ == kBrowsing || state_ == kQuantity) {
        if (GuiMainShopBuyList* list = buyList()) list->onRight();
    }
    updateHelpText();
}

void RewardShopMenu::onSelect() {
    if (state_ != kBrowsing) return;
    if (GuiMainShopBuyList* list = buyList()) list->toggleStatusDetail();
}

void RewardShopMenu::onR2() {
    if (state_ != kBrowsing) return;
    if (GuiMainShopBuyList* list = buyList()) list->previewItem();
}

void RewardShopMenu::onDecide() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    switch (state_) {
    case kCommands: {
        const std::int32_t row = cursorRowOf(commandList_);
        if (row < 0 || row > 2) return;
        commandList_->animate(2, 0.0f);
        commandList_->setItemMark(row, false);
        db::setMenuStateWordBit(kCommandSeenWord, kCommandRows[row].goodsKind, true);
        auto* list = new GuiMainShopBuyList(ShopBuyListSetup{}, FixedName{}, &clock_);
        // A negative id means the list did not register. It is deleted by hand and the menu stays
        // on the command level, without the decide sound.
        if (list->getId() < 0) {
            delete list;
            return;
        }
        // The list takes no focus: this menu keeps it and passes the buttons on.
        list->setFocusable(false);
        list->setFlags(kFlagAutoDestroy, true);
        list->open(true, true);
        // Must be stored before showBuyList(), which finds the list through this id.
        buyListId_ = list->getId();
        showBuyList(false);
        if (row == 0) {
            // The packages are collected on each entry, then the cells are reset. state_ changes
            // before feedBuyList(), which would otherwise take the category branch.
            packageList_->impl.collect();
            packageList_->refill();
            state_ = kPackages;
            feedBuyList();
            util::showComponent(packagePanel_, true);
        } else {
            // Has to run before feedBuyList(), as it sets categoryCommand_ and creates the list
            // whose cursor is read there.
            buildCategoryList();
            state_ = kCategories;
            feedBuyList();
            util::showComponent(categoryPanel_, true);
        }
        // Opening the buy list must not leave the buttons elsewhere, so the focus is set to this
        // menu explicitly.
        manager->setFocusProduct(this);
        break;
    }
    case kPackages:
    case kCategories: {
        GuiMainShopBuyList* list = buyList();
        if (list == nullptr) return;
        const bool noRow = state_ == kPackages && (packageList_ == nullptr || packageList_->cursorPackage() < 0);
        // A category with no goods, shown in grey, or a missing package row ends here with the
        // refuse sound, and the level does not change.
        if (list->list().count() == 0 || noRow) {
            play(kSoundRefuse);
            return;
        }
        if (state_ == kPackages) {
            // The package list slides out while the goods are browsed; onCancel() brings it back
            // with kSlideIn.
            packageList_->setSlideMode(PackageList::kSlideOutHide, 0.0f);
            const std::int32_t package = packageList_->cursorPackage();
            setPackageSeen(package);
            packageList_->refreshCells();
        } else {
            const std::int32_t id = categoryList_->getCursorId();
            categoryList_->animate(2, 0.0f);
            // The mark goes by list row and the seen bit by id. With command row 2 and the cursor
            // on the second row these are 1 and 3.
            categoryList_->setItemMark(categoryList_->cursor(), false);
            setCategorySeen(id);
        }
        showBuyList(true);
        state_ = kBrowsing;
        break;
    }
    case kBrowsing:
    case kQuantity: {
        GuiMainShopBuyList* list = buyList();
        if (list == nullptr) return;
        // The buy list handles the press itself, and its new condition is read back afterwards. An
        // open question is tested first, as it takes precedence over mode 2; if neither holds, the
        // state stays as it was. The return skips this menu's decide sound.
        list->onDecide();
        if (list->confirmId() >= 0)
            state_ = kBuyQuestion;
        else if (list->mode() == 2)
            state_ = kQuantity;
        updateHelpText();
        return;
    }
    default: return;
    }
    play(kSoundDecide);
    updateHelpText();
}

void RewardShopMenu::onCancel() {
    switch (state_) {
    case kCommands:
        // Set before the close, so further presses during the exit fall through to the default
        // cases.
        state_ = kLeaving;
        if (owner_ != nullptr)
            owner_->close(false);
        else
            close(false);
        break;
    case kBrowsing:
        // The list is hidden, not closed, so the same product serves the next choice on the second
        // level.
        showBuyList(false);
        // The command cursor moves only on the command level, so it still tells which second level
        // was opened.
        if (cursorRowOf(commandList_) == 0) {
            if (packageList_ != nullptr) packageList_->setSlideMode(PackageList::kSlideIn, 0.0f);
            state_ = kPackages;
        } else {
            if (categoryList_ != nullptr) categoryList_->animate(1, 0.0f);
            state_ = kCategories;
        }
        break;
    case kQuantity: {
        GuiMainShopBuyList* list = buyList();
        if (list != nullptr) {
            list->onCancel();
            // The state follows the list: if it is still in mode 2 after the cancel, the quantity
            // level keeps control. The cancel sound below is skipped on this path.
            if (list->mode() != 2) state_ = kBrowsing;
            updateHelpText();
            return;
        }
        state_ = kBrowsing;
        break;
    }
    case kPackages:
    case kCategories:
        closeBuyList();
        if (commandList_ != nullptr) commandList_->animate(1, 0.0f);
        // Reads state_ to pick the panel to hide, so it has to come before the change to
        // kCommands.
        util::showComponent(state_ == kPackages ? packagePanel_ : categoryPanel_, false);
        state_ = kCommands;
        break;
    default: return;
    }
    play(kSoundCancel);
    updateHelpText();
}

}  // namespace vireo::gui::tarka::field
