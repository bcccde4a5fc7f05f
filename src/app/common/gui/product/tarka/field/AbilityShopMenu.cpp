/*
 * Drives the shop screen as a state machine over five pages that are built on demand. Button
 * handlers act by the current state: they move a cursor, show or hide a page and set the next
 * state, while the per-frame update advances the states that wait for a notice, a child window or
 * a page to disappear. The pages depend on each other in order, because the ability lists take
 * their filters from the cursors of the command, source and style lists. A null list pointer means
 * that its page does not exist, so the handlers test for it. While a tutorial runs, cancel is
 * refused and just the expected rows can be chosen.
 */
#include <app/common/gui/product/tarka/field/AbilityShopMenu.h>
#include <app/common/gui/product/tarka/field/ShopPageParts.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/TabPage.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/shop/GuiMainShopSellList.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/util/GuiAbilityComposition.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 54,
                       kSoundShopClose = 99;
// Maps a tab index to the filter passed to the list's rebuild. The last two are swapped: tab 3
// filters by 3 and tab 4 by 2. Tab 0 gives -1, the same value used wherever a list is rebuilt
// after a reset.
constexpr std::int32_t kTabFilters[5] = {-1, 0, 1, 3, 2};
constexpr float kListX = -24.0f, kCommandY = 116.0f, kSourceY = 184.0f;
// The second list sits at the first one's x and 56 lower, at y 155 + 56 = 211.
constexpr float kAbilityListX = 510.0f, kAbilityListY = 155.0f, kSecondWindowOffset = 56.0f;

struct CommandRow {
    std::int32_t id;
    const char* label;
    const char* help;
};
// Help texts and actions are looked up by id, so a row may be left out of the list. Synthesis and
// level-up must stay first and in this order, because getShopMode uses the cursor's row index as
// the mode.
constexpr CommandRow kCommandRows[4] = {
    {AbilityShopMenu::kSynthesis, "$shop_77", "$shop_77h"},
    {AbilityShopMenu::kLevelUp, "$shop_76", "$shop_76h"},
    {AbilityShopMenu::kSell, "$shop_01", "$shop_02h"},
    {AbilityShopMenu::kLeave, "$shop_02", "$shop_03h"},
};
constexpr CommandRow kSourceRows[2] = {{0, "$shop_98", "$shop_98h"}, {1, "$shop_101", "$shop_101h"}};

// Widened to match the %llx of the log lines, whatever the size of a pointer.
unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

void play(std::int32_t sound) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
}

GuiTextLabel* makeLabel(GuiComponent* parent, float x, float y, const char* text) {
    return makeShopCaption(parent, x, y, text);
}

GuiMainMenuList* makeMenuList(GuiComponent* parent, float y) { return makeShopMenuList(parent, kListX, y); }

// An id without a row, such as the -1 of a missing list, yields an empty text, so callers can
// format the result unchecked.
const char* rowHelp(const CommandRow* rows, std::int32_t n, std::int32_t id) {
    for (std::int32_t i = 0; i < n; ++i)
        if (rows[i].id == id) return rows[i].help;
    return "";
}

}  // namespace

// ---- construction ----

AbilityShopMenu::AbilityShopMenu(GuiMainMenu* mainMenu, const char* shop)
    : GuiProduct("#AbilityShopMenu"), mainMenu_(mainMenu) {
    Printer::GetInstance()->Print(3, "AbilityShopMenu() 0x%08llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(6);
    setFlags(kFlagKeepDrawOrder | kFlagKeepsRunning, true);
    char name[16] = {};
    // The copy stops at the terminator or after 16 bytes, and a null shop leaves the name all
    // zero.
    if (shop != nullptr) std::memcpy(name, shop, strnlen(shop, sizeof name));
    GuiManager* manager = getGuiManager();
    // The title comes from the shop's row as asked for: an unknown shop shows none, though the
    // manager falls back to another shop for its own texts.
    char asked[17] = {};
    // The 17th byte stays zero, so even a name that fills all 16 bytes is terminated for fromText.
    std::memcpy(asked, name, 16);
    shop_ = FixedName::fromText(asked);
    const FixedName titleId = db::findShopRow(&shop_) != nullptr ? db::getShopNameTextId(&shop_) : FixedName{};
    titleText_.set(titleId.c_str());
    if (manager != nullptr) {
        manager->setCurrentShop(name);
        manager->setShopKind(kShopKind);
    }
    setRoot(new GuiFrame());
    checkTutorialStart();
    // Without a tutorial the state keeps its initial value, kCommands. With one, runStates hands
    // over to runTutorial from the first active update.
    if (hasTutorial()) state_ = kTutorialTitle;
    setState(kCreatedClosed);
    // The base versions are called by name to skip this class's own close and update, which deal
    // with the sell list, the buttons and the pages.
    GuiProduct::close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    getRoot()->setOwnerProduct(this);
    if (manager != nullptr) {
        manager->updateFingerCursor();
        refreshHelpText();
        // Registered last, after the root, the state and the help text are set up.
        manager->addProduct(this);
    }
}

AbilityShopMenu::~AbilityShopMenu() {
    Printer::GetInstance()->Print(3, "~AbilityShopMenu() 0x%08llx", addressOf(this));
    // The question windows point at listeners inside this object.
    closeQuestion();
    sortInfo_.close();
    GuiManager* manager = getGuiManager();
    // The sell list is held by id and looked up again, because it destroys itself once closed and
    // a stored pointer could dangle.
    if (manager != nullptr && sellListId_ >= 0 && manager->findProduct(sellListId_, false) != nullptr)
        manager->destroyProduct(sellListId_, true);
    endHighlight();
    // Replaces the kind 6 that the constructor set in the manager.
    if (manager != nullptr) manager->setShopKind(10);
}

void AbilityShopMenu::checkTutorialStart() {
    synthesisTutorial_ = levelUpTutorial_ = false;
    // Both tutorials need two free places among the 400. With 398 filled, 398 + 2 = 400 still
    // passes; with 399 the sum is 401 and neither starts.
    if (util::countFilledBagEntries(5) + 2 > kAbilityBagPlaces) return;
    // Synthesis comes first. The level-up tutorial is considered on a later visit, once the
    // synthesis bit is set, and also needs the level-up command unlocked, since its row is missing
    // otherwise. At most one flag is set.
    if (!db::getMenuStateBit(kSynthesisTutorialBit))
        synthesisTutorial_ = true;
    else if (!db::getMenuStateBit(kLevelUpTutorialBit) && db::isMenuUnlocked(kLevelUpUnlockBit))
        levelUpTutorial_ = true;
}

// ---- the GuiProduct side ----

void AbilityShopMenu::update(float ms) {
    // Taken before the base update, which may change the state byte, so that onStateChanged
    // receives the state of the last frame along with the button listener.
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    // The shop's own states and the page cleanup stand still while the screen is opening, closing
    // or closed.
    if (stateByte() != kActive) return;
    runStates();
    // Runs after runStates, so a state that waits for a page to go sees the null pointer in the
    // next update at the earliest.
    destroyHiddenPages();
}

void AbilityShopMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    // The command page comes first because later pages read their mode from its cursor.
    showPage(0, true);
}

void AbilityShopMenu::close(bool immediate) {
    GuiManager* manager = getGuiManager();
    // A sell list still open over this screen is closed with it. One that is already closing is
    // left to finish, and one that is gone is not found.
    if (stateByte() != kCreatedClosed && sellListId_ >= 0 && manager != nullptr)
        if (GuiProduct* list = manager->findProduct(sellListId_, false))
            if (list->stateByte() == kOpening || list->stateByte() == kActive) list->close(immediate);
    GuiProduct::close(immediate);
}

void AbilityShopMenu::getCursorRect(Vector* out) {
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    // The list's position plus its cursor position; a zero fourth value would hide the finger.
    auto listRect = [out](GuiMainMenuList* list, float fourth) {
        if (list == nullptr) return;
        const Vector p = list->getCursorPosition(), at = list->position;
        *out = Vector(p.x + at.x, p.y + at.y, p.z + at.z, fourth < 0.0f ? p.w + at.w : fourth);
    };
    switch (state_) {
    case kCommands: listRect(commandList_, -1.0f); break;
    case kSource: listRect(sourceList_, -1.0f); break;
    case kStyles:
        if (styleList_ != nullptr && styleList_->count() > 0) {
            // The style list gets a fixed z of 0 and a fourth value of 1 instead of the sums used
            // for the menu lists. An empty list keeps the zero vector, as do the states not
            // handled here.
            const Vector p = styleList_->getCursorPosition(), at = styleList_->position;
            *out = Vector(p.x + at.x, p.y + at.y, 0.0f, 1.0f);
        }
        break;
    case kFirstList:
        if (firstList_ != nullptr) firstList_->getCursorPoint(out);
        break;
    case kSecondList:
        if (secondList_ != nullptr) secondList_->getCursorPoint(out);
        break;
    default: break;
    }
}

void AbilityShopMenu::refreshHelpText() {
    // Cleared first, so a state without a case, or an ability that is not found, sends an empty
    // text rather than the previous one.
    help_[0] = 0;
    switch (state_) {
    case kCommands: std::snprintf(help_, sizeof help_, "%s", rowHelp(kCommandRows, 4, commandRowId())); break;
    case kSource: {
        const std::int32_t row = sourceRowId();
        // A missing source list gives -1, which falls back to the help of row 0.
        std::snprintf(help_, sizeof help_, "%s", rowHelp(kSourceRows, 2, row < 0 ? 0 : row));
        break;
    }
    case kStyles: {
        char name[66] = {};
        if (styleList_ != nullptr) db::getStyleTextQuoted(styleRowId(), name, sizeof name);
        util::expandText1(help_, sizeof help_, "$shop_101h_st_u", name);
        break;
    }
    case kFirstList:
    case kSecondList: {
        const std::int32_t id = state_ == kFirstList ? firstId() : secondId();
        if (const db::AbilityItem* item = util::findAbilityItem(id)) item->getInfoText(help_, sizeof help_);
        break;
    }
    default: break;
    }
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

void AbilityShopMenu::onRefreshKeyGuide() {
    if (mainMenu_ == nullptr) return;
    // The two button hints belong to the first ability list, where tabs and sorting work. Every
    // other state clears the header text.
    if (state_ != kFirstList) {
        mainMenu_->setHeaderText("");
        return;
    }
    GuiString a, b;
    a.set("$f_ite_but_00");
    b.set("$f_sty_but_18");
    char guide[256] = {};
    std::snprintf(guide, sizeof guide, "%s%s", a.text() ? a.text() : "", b.text() ? b.text() : "");
    mainMenu_->setHeaderText(guide);
}

// ---- pages ----

void AbilityShopMenu::showPage(std::int32_t page, bool show) {
    // The shared helper keeps pageMask_ and calls createPage when the page has to be built, so
    // showing a page again need not rebuild it.
    showShopPage(pages_, kPages, pageMask_, page, show, [this](std::int32_t p) { createPage(p); });
}

void AbilityShopMenu::destroyHiddenPages() {
    destroyHiddenShopPages(pages_, kPages, pageMask_, [this](std::int32_t p) { destroyPage(p); });
}

// Clears the pointers into the page before deleting it, since the rest of the class takes a
// non-null pointer as a usable list. A new widget pointer kept for a page has to be cleared here
// too.
void AbilityShopMenu::destroyPage(std::int32_t page) {
    switch (page) {
    case 0: shopTitle_ = nullptr, commandList_ = nullptr; break;
    case 1: sourceList_ = nullptr; break;
    case 2: styleList_ = nullptr; break;
    case 3: tabs_ = nullptr, firstList_ = nullptr; break;
    case 4: secondList_ = nullptr; break;
    default: return;
    }
    delete pages_[page];  // unlinks it from the root
    pages_[page] = nullptr;
}

void AbilityShopMenu::createPage(std::int32_t page) {
    auto* root = new GuiFrame();
    root->addAction(GuiAction::createDefaultIn(1));
    root->addAction(GuiAction::createDefaultOut(3));
    getRoot()->appendChild(root);
    pages_[page] = root;
    switch (page) {
    case 0:
        shopTitle_ = makeLabel(root, 445.0f, 88.0f, titleText());
        commandList_ = makeMenuList(root, kCommandY);
        // Level-up is left out until it is unlocked, which moves the sell row from index 1 to...
        // index 1 and leave to index 2.
        for (const CommandRow& row : kCommandRows)
            if (row.id != kLevelUp || db::isMenuUnlocked(kLevelUpUnlockBit)) commandList_->addItem(row.label, row.id);
        commandList_->setCursor(0);
        break;
    case 1:
        captions_[1].set("$f_sho_mtxt_26");
        makeLabel(root, 445.0f, 155.0f, captions_[1].text());
        sourceList_ = makeMenuList(root, kSourceY);
        for (const CommandRow& row : kSourceRows) sourceList_->addItem(row.label, row.id);
        sourceList_->setCursor(0);
        break;
    case 2: {
        // The helper returns the component to append and stores the list itself in styleList_.
        root->appendChild(util::createStyleChoiceList(&styleList_));
        break;
    }
    case 3: {
        captions_[3].set("$f_equ_mtxt_27");
        makeLabel(root, 508.0f, 88.0f, captions_[3].text());
        tabs_ = new TabPage(2);
        tabs_->position = Vector(510.0f, 115.0f, 0.0f, 1.0f);
        root->appendChild(tabs_);
        tabIndex_ = 0;
        firstList_ = new FirstList(0, 31, 0, -1);
        firstList_->position = Vector(kAbilityListX, kAbilityListY, 0.0f, 1.0f);
        root->appendChild(firstList_);
        // Fills the list, and needs the source page to exist already. For the style source the
        // style list may not exist yet, in which case the style part is skipped and onDecide
        // applies it after building page 2.
        applySourceFilter();
        break;
    }
    case 4: {
        captions_[4].set("$f_sho_mtxt_28");
        makeLabel(root, 508.0f, 171.0f, captions_[4].text());
        // The second list is built against the slot of the ability under the first list's cursor,
        // so page 3 has to exist and keep its cursor while page 4 is created.
        const std::int32_t compare = firstList_ != nullptr ? db::AbilityId(firstId()).slot() : -1;
        secondList_ = new SecondList(0, 31, 0, compare);
        secondList_->options |= SecondList::Impl::kWide | SecondList::Impl::kNoValueText | SecondList::Impl::kOnlyCopies;
        // The value mode is a bit field inside the options: its old bits are cleared before the
        // new kind is shifted in, or the two would mix.
        secondList_->options = (secondList_->options & ~SecondList::Impl::kValueModeBits) |
                               (std::uint32_t(getSourceStatusKind()) << SecondList::Impl::kValueModeShift);
        secondList_->position = Vector(kAbilityListX, kAbilityListY + kSecondWindowOffset, 0.0f, 1.0f);
        root->appendChild(secondList_);
        secondList_->rebuild(-1);
        secondList_->setCursor(0);
        break;
    }
    default: break;
    }
    root->setOwnerProduct(this);
}

// ---- filters ----

std::int32_t AbilityShopMenu::tabFilter() const { return kTabFilters[tabIndex_ < 0 || tabIndex_ > 4 ? 0 : tabIndex_]; }

// Resets the first list to match the current command and source: options, first tab, full rebuild,
// cursor at the top. It does nothing until both lists exist, which is the usual case while the
// cursor moves on the source page.
void AbilityShopMenu::applySourceFilter() {
    if (sourceList_ == nullptr || firstList_ == nullptr) return;
    using Impl = FirstList::Impl;
    std::uint32_t options = firstList_->options;
    options |= Impl::kWide;
    options &= ~(Impl::kEmptyFirstRow | Impl::kNoEquipped | Impl::kNoValueText | Impl::kOnlyCopies);
    // The mode comes from the command cursor: synthesis puts 5 into the value field, level-up puts
    // 4.
    options = (options & ~Impl::kValueModeBits) | (std::uint32_t(getSourceStatusKind()) << Impl::kValueModeShift);
    if (hasTutorial())
        options |= Impl::kSpecialTest;
    else
        options &= ~Impl::kSpecialTest;
    firstList_->options = options;
    if (sourceRowId() == 1) {
        applyStyleFilter();
    } else {
        // The source of all abilities drops the style restriction that an earlier choice may have
        // left in the options.
        firstList_->options = (firstList_->options & ~(Impl::kStyleBits | Impl::kOnlyBoundHere)) | Impl::kNoStyle;
    }
    tabIndex_ = 0;
    if (tabs_ != nullptr) {
        tabs_->current = 0;
        tabs_->refresh();
    }
    // Rebuilt once more even after applyStyleFilter, because that call used the tab selected
    // before the reset to 0.
    firstList_->rebuild(-1);
    firstList_->setCursor(0);
}

std::int32_t AbilityShopMenu::styleRowId() const {
    return styleList_ != nullptr ? styleList_->itemValue(styleList_->cursor()) : -1;
}

void AbilityShopMenu::applyStyleFilter() {
    if (firstList_ == nullptr || styleList_ == nullptr) return;
    using Impl = FirstList::Impl;
    // Masked so that a row value cannot spill into the other option bits.
    const std::uint32_t style = std::uint32_t(styleRowId()) & Impl::kStyleBits;
    firstList_->options = (firstList_->options & ~Impl::kStyleBits) | style | Impl::kOnlyBoundHere;
    rebuildFirstList();
}

void AbilityShopMenu::rebuildFirstList() {
    if (firstList_ == nullptr) return;
    firstList_->rebuild(tabFilter());
    // The rebuilt list may be shorter or in another order, so the old cursor position has no
    // meaning any more.
    firstList_->setCursor(0);
}

void AbilityShopMenu::switchTab(bool forward) {
    if (state_ != kFirstList) return;
    // Adding 4 modulo 5 steps back without going negative: from tab 0, (0 + 4) % 5 = 4; from tab
    // 3, (3 + 4) % 5 = 2. Forward from tab 4 wraps to 0.
    tabIndex_ = (tabIndex_ + (forward ? 1 : 4)) % 5;
    if (tabs_ != nullptr) {
        tabs_->current = tabIndex_;
        tabs_->refresh();
    }
    rebuildFirstList();
    play(kSoundPage);
}

// ---- queries ----

std::int32_t AbilityShopMenu::getShopMode() const { return commandList_ != nullptr ? commandList_->cursor() : kModeNone; }

std::int32_t AbilityShopMenu::getSourceStatusKind() const {
    switch (getShopMode()) {
    case kModeSynthesis: return 5;
    case kModeLevelUp: return 4;
    default: return 0;
    }
}

std::int32_t AbilityShopMenu::commandRowId() const { return commandList_ != nullptr ? commandList_->getCursorId() : -1; }
std::int32_t AbilityShopMenu::sourceRowId() const { return sourceList_ != nullptr ? sourceList_->getCursorId() : -1; }

// The list stores its entries under name keys, so the key under the cursor is converted back to an
// id. Without a list the result is kNone.
std::int32_t AbilityShopMenu::firstId() const {
    if (firstList_ == nullptr) return db::AbilityId::kNone;
    return db::AbilityId::fromName(firstList_->entryKey(firstList_->cursor())).value();
}

std::int32_t AbilityShopMenu::secondId() const {
    if (secondList_ == nullptr) return db::AbilityId::kNone;
    return db::AbilityId::fromName(secondList_->entryKey(secondList_->cursor())).value();
}

// ---- buttons ----

void AbilityShopMenu::onUp(bool repeated) {
    switch (state_) {
    case kCommands:
        if (commandList_) commandList_->cursorUpWrap();
        play(kSoundCursor);
        break;
    case kSource:
        if (sourceList_) sourceList_->cursorUpWrap();
        // Has an effect just while a first list still exists, for example when page 3 was hidden a
        // moment ago and is not destroyed yet.
        applySourceFilter();
        play(kSoundCursor);
        break;
    case kStyles:
        if (styleList_) stepListCursor(*styleList_, false);
        // The ability list is already visible beside the styles, so it follows the style cursor at
        // once.
        applyStyleFilter();
        play(kSoundCursor);
        break;
    case kFirstList:
        // The ability lists get the repeat flag and no cursor sound is played here, unlike the
        // menu lists above.
        if (firstList_) firstList_->previousRow(repeated);
        break;
    case kSecondList:
        if (secondList_) secondList_->previousRow(repeated);
        break;
    default: return;
    }
    refreshHelpText();
}

void AbilityShopMenu::onDown(bool repeated) {
    switch (state_) {
    case kCommands:
        if (commandList_) commandList_->cursorDownWrap();
        play(kSoundCursor);
        break;
    case kSource:
        if (sourceList_) sourceList_->cursorDownWrap();
        applySourceFilter();
        play(kSoundCursor);
        break;
    case kStyles:
        if (styleList_) stepListCursor(*styleList_, true);
        applyStyleFilter();
        play(kSoundCursor);
        break;
    case kFirstList:
        if (firstList_) firstList_->nextRow(repeated);
        break;
    case kSecondList:
        if (secondList_) secondList_->nextRow(repeated);
        break;
    default: return;
    }
    refreshHelpText();
}

void AbilityShopMenu::onLeft() {
    if (state_ == kFirstList && firstList_) firstList_->pageUp();
    else if (state_ == kSecondList && secondList_) secondList_->pageUp();
}

void AbilityShopMenu::onRight() {
    if (state_ == kFirstList && firstList_) firstList_->pageDown();
    else if (state_ == kSecondList && secondList_) secondList_->pageDown();
}

void AbilityShopMenu::onTriangle() {
    if (state_ != kFirstList) return;
    // The sort menu gets the filter of the current tab, and its result comes back through
    // onSortExecuted.
    sortInfo_.open(5, tabFilter(), nullptr);
}

void AbilityShopMenu::onSortExecuted() {
    if (firstList_ == nullptr) return;
    rebuildFirstList();
    // The cursor is back on the first row, which may now hold another ability, so the help text
    // has to follow.
    refreshHelpText();
}

void AbilityShopMenu::placeGhostAndDecide() { play(kSoundDecide); }

void AbilityShopMenu::onDecide() {
    GuiManager* manager = getGuiManager();
    switch (state_) {
    case kCommands: {
        const std::int32_t id = commandRowId();
        // The tutorial accepts its own command alone. Any other row, leave included, beeps and
        // changes nothing.
        if (hasTutorial() && id != (synthesisTutorial_ ? kSynthesis : kLevelUp)) {
            play(kSoundBeep);
            return;
        }
        if (id == kSell) {
            if (commandList_) commandList_->animate(2, 0.0f);
            auto* list = new GuiMainShopSellList(nullptr, shop_, nullptr);
            // The list removes itself when closed. runStates relies on this: it polls the id and
            // returns to the commands once the manager no longer finds it.
            list->setFlags(kFlagAutoDestroy, true);
            list->open(false, true);
            sellListId_ = list->getId();
            state_ = kSelling;
        } else if (id == kLeave) {
            onCancel();
        } else {
            if (commandList_) commandList_->animate(2, 0.0f);
            showPage(1, true);
            if (sourceList_) sourceList_->setCursor(0);
            // In a tutorial the state goes to the tutorial's own step, which these button handlers
            // ignore until runTutorial moves on.
            state_ = hasTutorial() ? kTutorialSource : kSource;
        }
        break;
    }
    case kSource: {
        const std::int32_t id = sourceRowId();
        if (hasTutorial() && id != 0) {
            play(kSoundBeep);
            return;
        }
        if (sourceList_) sourceList_->animate(2, 0.0f);
        // Page 3 is built before the style page, so for row 1 the style filter is applied again
        // below, when both lists exist.
        showPage(3, true);
        if (id == 1) {
            showPage(2, true);
            if (styleList_) styleList_->setCursor(0);
            applyStyleFilter();
            state_ = kStyles;
        } else {
            state_ = kFirstList;
        }
        // Overrides the state chosen above. Since the tutorial accepts row 0 alone, the styles are
        // not involved.
        if (hasTutorial()) state_ = kTutorialFirst;
        break;
    }
    case kStyles:
        if (styleList_) styleList_->animate(2, 0.0f);
        // Page 3 has been visible since the source was chosen, so the step from style to ability
        // changes the state without showing a page.
        state_ = kFirstList;
        break;
    // These two return directly and so bypass the shared help refresh and decide sound below.
    case kFirstList: decideFirstAbility(); return;
    case kSecondList: decideSecondAbility(); return;
    default: return;
    }
    (void)manager;
    refreshHelpText();
    placeGhostAndDecide();
}

void AbilityShopMenu::leaveShop() {
    // As a page of the main menu the shop closes the whole menu; standing alone, it closes itself.
    if (mainMenu_ != nullptr)
        mainMenu_->close(false);
    else
        close(false);
    play(kSoundShopClose);
    // No button handler has a case for this state, so input is ignored while the screen goes away.
    state_ = kClosing;
}

void AbilityShopMenu::onCancel() {
    if (hasTutorial()) {
        play(kSoundBeep);
        return;
    }
    switch (state_) {
    case kCommands: leaveShop(); break;
    case kSource:
        if (commandList_) commandList_->animate(1, 0.0f);
        showPage(1, false);
        state_ = kCommands;
        break;
    case kStyles:
        showPage(2, false);
        // Choosing a style source showed both pages, so both are hidden on the way back.
        showPage(3, false);
        if (sourceList_) sourceList_->animate(1, 0.0f);
        state_ = kSource;
        break;
    case kFirstList:
        // Puts the list back on its first tab before leaving. With a style source it stays visible
        // beside the styles, where it would otherwise still show the last tab's filter.
        applySourceFilter();
        if (sourceRowId() != 1) {
            if (sourceList_) sourceList_->animate(1, 0.0f);
            showPage(3, false);
            state_ = kSource;
        } else {
            if (styleList_) styleList_->animate(1, 0.0f);
            state_ = kStyles;
        }
        break;
    case kSecondList: leaveSecondChoice(); break;
    default: return;
    }
    refreshHelpText();
    play(kSoundCancel);
}

// ---- the states ----

void AbilityShopMenu::runStates() {
    GuiManager* manager = getGuiManager();
    switch (state_) {
    case kSelling:
        // The id is cleared along with the state change, so the destructor and close do not look
        // for a list that is gone.
        if (sellListId_ >= 0 && (manager == nullptr || manager->findProduct(sellListId_, false) == nullptr)) {
            sellListId_ = -1;
            state_ = kCommands;
            if (commandList_) commandList_->animate(1, 0.0f);
            refreshHelpText();
        }
        break;
    case kShowResult:
        showResultNotice();
        // The state moves on in the same step, so the notice is opened once and not in every
        // frame.
        state_ = hasTutorial() ? kTutorialResult : kResultShown;
        break;
    case kTraitNotice:
        // A notice shown before the result has to disappear first; the result notice follows in
        // the next update.
        if (!api::isNoticeShown()) state_ = kShowResult;
        break;
    case kResultShown:
        if (api::isNoticeShown()) break;
        noticeId_ = -1;
        leaveSecondChoice();
        // Set after leaveSecondChoice, so this state stands whatever that call leaves. It marks
        // the way back as a completed composition, unlike kAfterCancel.
        state_ = kAfterComposition;
        break;
    case kAfterComposition:
    case kAfterCancel:
        // Waits until destroyHiddenPages has removed the second list's page before the first list
        // is restored.
        if (pages_[4] != nullptr) break;
        {
            // The state and the mode are read before restoreFirstList, so nothing it changes can
            // affect the trophy decision.
            const bool composed = state_ == kAfterComposition;
            const std::int32_t mode = getShopMode();
            restoreFirstList();
            if (composed && (mode == kModeSynthesis || mode == kModeLevelUp)) requestTrophies();
        }
        break;
    default:
        // Covers the states 11 to 26; kClosing, at 27, lies just outside the range.
        if (state_ >= kTutorialTitle && state_ <= kTutorialEnd) runTutorial();
        break;
    }
}

void AbilityShopMenu::requestTrophies() {
    db::tellTrophyProgress(kTrophyComposed);
    db::incrementUseCounter(kCompositionCounter);
    // The counter is raised before it is read, so the thirtieth composition already counts: after
    // the 29th, 29 > 29 fails, and after the 30th, 30 > 29 holds. Later compositions report it
    // again.
    if (db::getUseCounter(kCompositionCounter) > 29) db::tellTrophyProgress(kTrophyThirtyComposed);
}

}  // namespace vireo::gui::tarka::field
