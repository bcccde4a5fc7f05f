/*
 * Runs the title menu from pad input to a decision that the owner polls. The listener turns pad 0
 * into decide, cancel and cursor calls, which change the page, the cursor or the confirmation
 * state. update() lays the main page out again after a storage status change, creates the
 * confirmation window and reads its answer. The confirmation goes from idle through requested and
 * asking to waiting, moved on by decide(), isBusy() and askConfirmation(), and pollConfirmation()
 * brings it back to idle. Root children are found by index, so build() appends panel, main page
 * and difficulty page in that order.
 */
#include <app/common/gui/product/title/GuiTitleMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseInformation.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMarquee.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/InformationParser.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstring>

namespace vireo::gui {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

// The in and out actions show and hide whole parts; the select pair lights and unlights a single
// item or panel description.
constexpr std::uint32_t kActionIn = 1, kActionOut = 3, kActionSelectIn = 60, kActionSelectOut = 62;
// kSoundTitleLogo has the same number as GuiTitleLogo::kTitleLogoSound. The two have to stay
// equal, because close() uses this number to stop the sound that a logo of type 2 started.
constexpr std::int32_t kSoundCancel = 3, kSoundStart = 23, kSoundTitleLogo = 24, kSoundBeep = 26,
                       kSoundCursor = 47, kSoundDecide = 48;
constexpr std::int32_t kMainMenuSettings = 2, kMainMenuInformation = 18;
constexpr std::uint32_t kEasyFlag = 12;
constexpr std::uint32_t kDifficultyKey = 1026;
constexpr std::uint32_t kUntranslatedRole = 21;
constexpr float kPanelOffsetX = 900.0f, kPanelOffsetY = 494.0f;
constexpr float kPageX = 470.0f, kPageY = 478.0f;
constexpr float kNoticeX = 96.0f, kNoticeY = 640.0f;
constexpr float kMainPagePitch = 26.0f, kOtherPagePitch = 30.0f;

GuiTitleMenu::Queries gQueries;

TitleMenuHidListener& hidListener() {
    static TitleMenuHidListener listener;
    return listener;
}

// The index counts hidden children too. A negative index gives null, which lets callers pass a
// cursor of -1, and so does an index past the end.
GuiActionObject* childAt(GuiActionObject* parent, std::int32_t index) {
    if (!parent || index < 0) return nullptr;
    GuiActionObject* child = parent->getFirstChild();
    for (std::int32_t i = 0; child && i < index; ++i) child = child->getNextSibling();
    return child;
}

void swapAction(GuiActionObject* object, std::uint32_t stop, std::uint32_t play) {
    if (!object) return;
    object->stopAction(stop);
    object->playAction(play);
}

// Shown parts play "in", hidden ones "out"; either way the part takes part in the drawing.
void showPart(GuiActionObject* object, bool show) {
    if (!object) return;
    object->stopAction(show ? kActionOut : kActionIn);
    object->playAction(show ? kActionIn : kActionOut);
    object->setHidden(false);
}

void place(GuiActionObject* object, float x, float y) {
    object->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    object->flags |= kObjectDirty;
}

bool hasInformation() { return db::getDownloadedInformation() != nullptr && db::getDownloadedInformationSize() > 0; }

}  // namespace

void TitleMenuHidListener::onInput(std::uint32_t, GuiProduct* product) {
    // The order of these checks matters: isBusy() also moves a requested question on to asking, so
    // it is called before the pad is looked at and works without a pad or a pressed button.
    if (GuiTitleMenu::storeStartingUp()) return;
    auto* menu = product ? static_cast<GuiTitleMenu*>(product->getAccessor(kAccessTitleMenu)) : nullptr;
    if (!menu || menu->isBusy()) return;
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    if (!pad) return;
    GuiManager* manager = getGuiManager();
    if (menu->waitsForConfirmRelease()) {
        // Held and newly pressed buttons are both tested, without the manager's mask, so confirm
        // counts as let go only when neither shows it. The rest of the input is then handled in
        // the same call.
        if ((pad->buttons | pad->pressed) & io::confirmButtonMask) return;
        menu->confirmReleased();
    }
    const std::uint32_t pressed = manager->maskInput(pad->pressed);
    const std::uint32_t moves = manager->maskInput(pad->repeated);
    if (pressed & io::confirmButtonMask) {
        if (menu->decide()) manager->playSE(kSoundDecide);
    } else if (pressed & io::cancelButtonMask) {
        if (menu->cancel()) manager->playSE(kSoundCancel);
    } else {
        bool moved = false;
        if (moves & io::pad::kLeftButtonDown)
            moved = menu->cursorNext();
        else if (moves & io::pad::kLeftButtonUp)
            moved = menu->cursorPrevious();
        if (moved) manager->playSE(kSoundCursor);
    }
}

void GuiTitleMenu::setQueries(const Queries& queries) { gQueries = queries; }

bool GuiTitleMenu::storeStartingUp() { return gQueries.storeStartingUp && gQueries.storeStartingUp(); }

std::int32_t GuiTitleMenu::saveFileCount() { return gQueries.saveFileCount ? gQueries.saveFileCount() : 0; }

// Languages without a case, such as 0 and 7, take part 283; build() passes 0 while the region
// settings are not ready. A new language needs a case here and in difficultyPagePart(), or one of
// its pages falls back to the default.
std::int32_t GuiTitleMenu::mainPagePart(std::int32_t language) {
    switch (language) {
    case 1: case 2: return 284;
    case 3: return 456;
    case 4: return 327;
    case 5: return 370;
    case 6: return 413;
    case 8: return 499;
    case 9: case 10: return 542;
    default: return 283;
    }
}

std::int32_t GuiTitleMenu::difficultyPagePart(std::int32_t language) {
    switch (language) {
    case 1: case 2: return 628;
    case 3: return 688;
    case 4: return 643;
    case 5: return 658;
    case 6: return 673;
    case 8: return 703;
    case 9: case 10: return 718;
    default: return 585;
    }
}

std::int32_t GuiTitleMenu::noticePart(std::int32_t area) {
    switch (area) {
    case 1: case 5: case 6: return 735;
    case 2: return 739;
    case 4: return 799;
    default: return 733;
    }
}

GuiTitleMenu::GuiTitleMenu() : GuiProduct("#GuiTitleMenu") {
    Printer::GetInstance()->Print(3, "GuiTitleMenu() 0x%08llx",
                                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    setFlags(kFlagAutoDestroy, true);
    setRoot(new GuiFrame());
}

GuiTitleMenu::~GuiTitleMenu() {
    Printer::GetInstance()->Print(3, "~GuiTitleMenu() 0x%08llx",
                                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
}

GuiActionObject* GuiTitleMenu::rootChild(std::int32_t index) const { return childAt(getRoot(), index); }

// The page number doubles as the root child index, and only pages 1 and 2 have items. Other
// numbers, the initial -1 included, give null.
GuiActionObject* GuiTitleMenu::pageItem(std::int32_t page, std::int32_t item) const {
    return page == 1 || page == 2 ? childAt(rootChild(page), item) : nullptr;
}

void GuiTitleMenu::build() {
    // A cursor of -1 marks a page that has not been visited: showPage() then picks the first item,
    // and layoutPage() leaves the cursor alone.
    for (std::int32_t& c : cursor_) c = -1;
    itemCount_[0] = itemCount_[1] = 8;
    itemCount_[2] = 2;
    setRoot(new GuiFrame());
    GuiComponent* root = getRoot();
    const bool ready = main::isRegionSettingsReady();
    const std::int32_t language = ready ? main::getLanguage() : 0;
    const std::int32_t area = ready ? main::getAreaRaw() : 0;
    GuiResourceProvider* provider = getProvider();
    auto make = [provider](std::int32_t part) { return provider ? provider->createParts(part) : nullptr; };

    // The pages keep their child index: a missing part is stood in by an empty component.
    GuiActionObject* panel = make(kPanelPart);
    if (panel) {
        // The offsets are added to the part's own position, while the pages are put at set
        // coordinates by place(). A panel that comes with x 10 ends at x 910.
        panel->position.x += kPanelOffsetX;
        panel->position.y += kPanelOffsetY;
        panel->flags |= kObjectDirty;
    } else {
        panel = new GuiComponent();
    }
    root->appendChild(panel);

    GuiActionObject* mainPage = make(mainPagePart(language));
    if (!mainPage) mainPage = new GuiComponent();
    // If the main page part could not be created, this component is the page's first child and so
    // takes the place of item 0, New game.
    mainPage->appendChild(new GuiComponent());
    place(mainPage, kPageX, kPageY);
    root->appendChild(mainPage);
    layoutPage(1);
    showPart(mainPage, false);

    GuiActionObject* difficultyPage = make(difficultyPagePart(language));
    if (!difficultyPage) difficultyPage = new GuiComponent();
    place(difficultyPage, kPageX, kPageY);
    root->appendChild(difficultyPage);
    layoutPage(2);
    showPart(difficultyPage, false);

    GuiActionObject* notice = make(noticePart(area));
    if (!notice) notice = make(kNoticeFallbackPart);
    if (notice) {
        place(notice, kNoticeX, kNoticeY);
        root->appendChild(notice);
    }
    // The notice and the marquee follow the three indexed children, so leaving either out does not
    // shift the panel or the pages.
    if (hasInformation()) buildMarquee(root);
    root->setOwnerProduct(this);

    // page_ is still -1 during this close(), so the whole panel is put out at once. showPage(1)
    // comes afterwards and lights the first item together with its description.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    showPage(1);
    getGuiManager()->addProduct(this);
}

void GuiTitleMenu::buildMarquee(GuiActionObject* root) {
    GuiManager* manager = getGuiManager();
    auto* marquee = new GuiMarquee(manager ? &manager->getFont(1) : nullptr, kScreenWidth - kMarqueeX, 0);
    if (!marquee) return;
    marquee->setOutline(false);
    marquee->position = Vector{float(kMarqueeX), kMarqueeY, 0.0f, 1.0f};
    marquee->flags |= kObjectDirty;
    root->appendChild(marquee);
    auto* parser = new tarka::field::InformationParser();
    if (!parser) return;
    // If parsing fails, the marquee stays in the tree without a headline and does not scroll. The
    // parser is deleted either way.
    if (parser->parse()) {
        char headline[kHeadlineSize];
        parser->getHeadline(headline, sizeof headline);
        GuiString text;
        text.set(headline);
        marquee->setText(text.text());
        marquee->startScroll(kMarqueeHoldMs, kMarqueeFadeMs);
    }
    delete parser;
}

bool GuiTitleMenu::isItemShown(std::int32_t page, std::int32_t item) const {
    GuiActionObject* object = pageItem(page, item);
    return object && !(object->flags & kObjectHidden);
}

// Hides the main page items that do not apply, then stacks the visible ones without gaps. With
// Continue hidden, New game is at y 0, Settings at 26 and Information at 52; with Continue shown,
// Settings moves to 52 and Information to 78.
void GuiTitleMenu::layoutPage(std::int32_t page) {
    GuiActionObject* pageRoot = rootChild(page);
    if (!pageRoot || (page != 1 && page != 2)) return;
    if (page == 1) {
        auto hide = [&](std::int32_t item, bool hidden) {
            if (GuiActionObject* object = pageItem(1, item)) object->setHidden(hidden);
        };
        hide(kItemContinue, saveFileCount() <= 0);
        hide(6, true);
        hide(7, true);
        if (!hasInformation()) hide(kItemInformation, true);
        hide(4, true);
        hide(5, true);
    }
    const float pitch = page == 1 ? kMainPagePitch : kOtherPagePitch;
    float y = 0.0f;
    bool first = true;
    for (GuiActionObject* item = pageRoot->getFirstChild(); item; item = item->getNextSibling()) {
        if (item->flags & kObjectHidden) continue;
        if (!first) y += pitch;
        first = false;
        item->position.y = y;
        item->flags |= kObjectDirty;
    }
    // A cursor left on an item that has just been hidden moves back to the nearest visible one,
    // for example from Continue to New game.
    if (cursor_[page] >= 0 && !isItemShown(page, cursor_[page])) stepCursor(page, -1);
}

void GuiTitleMenu::showPage(std::int32_t page) {
    if (page_ >= 0) showPart(rootChild(page_), false);
    // Switched before the cursor is touched, because cursorNext() works on page_.
    page_ = page;
    debugPrintf("[GUI] title menu: page %d\n", int(page));
    GuiActionObject* pageRoot = rootChild(page);
    showPart(pageRoot, true);
    if (page < 0 || page > 2) return;
    const std::int32_t count = itemCount_[page];
    if (cursor_[page] == -1) {
        if (page == 1) {
            cursorNext();
            // The step above goes from -1 to New game; this one goes on to Continue, which
            // layoutPage() shows only when there are save files.
            if (saveFileCount() > 0) cursorNext();
        } else if (page == 2) {
            // The first visit settles on item 0, Normal, whatever the configuration says. At most
            // count + 1 steps are made, three here, so the loop ends even if item 0 is not shown.
            for (std::int32_t i = 0; i <= count && cursor_[page] != 0; ++i)
                if (!cursorNext()) break;
        } else {
            cursorNext();
        }
        return;
    }
    // Later visits follow configuration flag 12 and not the cursor left behind: item 1 when the
    // flag is set, item 0 when it is clear or there is no configuration.
    if (page == 2) {
        const std::int32_t wanted = db::hasDatabaseConfig() && db::getConfigFlag(std::int32_t(kEasyFlag)) ? 1 : 0;
        for (std::int32_t i = 0; i <= count && cursor_[page] != wanted; ++i)
            if (!cursorNext()) break;
    }
    if (pageRoot) {
        pageRoot->stopAction(kActionIn);
        pageRoot->playAction(kActionIn);
    }
    swapAction(pageItem(page, cursor_[page]), kActionIn, kActionSelectIn);
}

// Tries each index at most once, wrapping at both ends. With only items 0 and 2 visible, a step of
// 1 from item 2 passes 3 to 7 and stops at 0. From a cursor of -1 the first index tried is 0 going
// forward and count - 1 going back. If nothing is visible the cursor stays, and the result is
// still true.
bool GuiTitleMenu::stepCursor(std::int32_t page, std::int32_t step) {
    if (page < 0 || page > 2) return false;
    // The difficulty must not change while its question is open, because getResult() takes it from
    // this cursor.
    if (page == 2 && difficultyConfirm_ != kConfirmIdle) return false;
    const std::int32_t count = itemCount_[page];
    const std::int32_t old = cursor_[page];
    std::int32_t at = old < 0 ? (step > 0 ? -1 : count) : old;
    for (std::int32_t tries = 0; tries < count; ++tries) {
        at += step;
        if (at < 0) at = count - 1;
        if (at >= count) at = 0;
        if (isItemShown(page, at)) {
            cursor_[page] = at;
            break;
        }
    }
    moveHighlight(page, old);
    return true;
}

bool GuiTitleMenu::cursorNext() { return stepCursor(page_, 1); }

bool GuiTitleMenu::cursorPrevious() { return stepCursor(page_, -1); }

void GuiTitleMenu::moveHighlight(std::int32_t page, std::int32_t old) {
    const std::int32_t now = cursor_[page];
    if (old == now) return;
    swapAction(pageItem(page, old), kActionSelectIn, kActionIn);
    swapAction(pageItem(page, now), kActionIn, kActionSelectIn);
    // The panel's children match the main page's items by index, so a description is lit with its
    // item. Moving on the difficulty page leaves the panel as it is.
    if (page != 1) return;
    GuiActionObject* panel = rootChild(kPanelChild);
    swapAction(childAt(panel, old), kActionSelectIn, kActionSelectOut);
    swapAction(childAt(panel, now), kActionSelectOut, kActionSelectIn);
}

void GuiTitleMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    // The opening plays "in" on the whole tree: the page not shown goes out again at once.
    for (std::int32_t page : {kMainPageChild, kDifficultyPageChild}) {
        GuiActionObject* pageRoot = page != page_ ? rootChild(page) : nullptr;
        if (!pageRoot) continue;
        pageRoot->stopAction(kActionIn);
        pageRoot->playAction(kActionOut);
        pageRoot->finishAction(kActionOut);
    }
    if (page_ >= 0 && page_ <= 2)
        if (GuiActionObject* item = pageItem(page_, cursor_[page_])) item->stopAction(kActionIn);
    // The panel as a whole is first brought to its unlit end, then the child at the cursor is lit.
    // The other way round, the description would be put out again.
    if (GuiActionObject* panel = rootChild(kPanelChild)) {
        panel->stopAction(kActionIn);
        panel->playAction(kActionSelectOut);
        panel->finishAction(kActionSelectOut);
        if (page_ >= 0 && page_ <= 2) swapAction(childAt(panel, cursor_[page_]), kActionSelectOut, kActionSelectIn);
    }
}

void GuiTitleMenu::close(bool immediate) {
    // The state has to be read before GuiProduct::close() runs. build() sets kCreatedClosed first,
    // so closing a new menu does not cut off the logo's sound.
    if (stateByte() != kCreatedClosed) getGuiManager()->stopSE(kSoundTitleLogo);
    GuiProduct::close(immediate);
    const bool onPage = page_ >= 0 && page_ <= 2;
    if (onPage) swapAction(pageItem(page_, cursor_[page_]), kActionOut, kActionSelectOut);
    GuiActionObject* panel = rootChild(kPanelChild);
    if (!panel) return;
    panel->stopAction(kActionOut);
    if (!onPage) {
        panel->playAction(kActionSelectOut);
        if (immediate) panel->finishAction(kActionSelectOut);
    } else if (GuiActionObject* description = childAt(panel, page_ == 1 ? cursor_[1] : 0)) {
        description->playAction(kActionSelectOut);
    }
}

void GuiTitleMenu::activate() {
    GuiProduct::activate();
    suspended_ = 0;
}

void GuiTitleMenu::deactivate() {
    GuiProduct::deactivate();
    suspended_ = 1;
}

// Not a plain getter: on page 2 it writes the configuration. Easy stores flag 1 and value 0,
// Normal stores flag 0 and value 1, so the two are opposites and have to be changed together.
std::int32_t GuiTitleMenu::getResult() {
    if (page_ == 1) return cursor_[1] == kItemContinue ? 1 : 0;
    if (page_ == 2) {
        const bool easy = cursor_[2] == 1;
        db::setConfigFlag(kEasyFlag, easy ? 1 : 0);
        db::setConfigValue(kDifficultyKey, easy ? 0 : 1);
    }
    return 0;
}

bool GuiTitleMenu::decide() {
    GuiManager* manager = getGuiManager();
    if (page_ == 1) {
        switch (cursor_[1]) {
        case kItemNewGame: showPage(2); return true;
        case kItemContinue: decided_ = 1; return true;
        case kItemSettings:
            if (GuiProduct* menu = manager->createMainMenu(kMainMenuSettings, true, nullptr, 0, 0)) menu->open(false, true);
            return true;
        case kItemInformation:
            if (!hasInformation()) {
                // The beep is played here and false is returned, so the listener does not add the
                // decide sound.
                manager->playSE(kSoundBeep);
                return false;
            }
            if (GuiProduct* menu = manager->createMainMenu(kMainMenuInformation, true, nullptr, 0, 0)) {
                menu->open(false, true);
                return true;
            }
            return false;
        default: return false;
        }
    }
    if (page_ == 2) {
        if (difficultyConfirm_ != kConfirmIdle) return false;
        // Only a request. The next isBusy() call turns it into asking, and the update() after that
        // creates the window.
        difficultyConfirm_ = kConfirmRequested;
        return true;
    }
    return false;
}

bool GuiTitleMenu::cancel() {
    if (page_ != 2) return false;
    showPage(1);
    return true;
}

// The call that turns requested into asking also returns true, so the listener drops that input.
// Waiting counts as not busy; decide() and stepCursor() refuse by themselves then.
bool GuiTitleMenu::isBusy() {
    if (difficultyConfirm_ == kConfirmAsking) return true;
    if (difficultyConfirm_ != kConfirmRequested) return false;
    difficultyConfirm_ = kConfirmAsking;
    return true;
}

void GuiTitleMenu::askConfirmation() {
    GuiManager* manager = getGuiManager();
    GuiString question;
    question.set(cursor_[2] == 1 ? "$dif_conf_e" : "$dif_conf_n");
    const char* resolved = question.text();
    char text[kConfirmTextSize];
    // A result that still begins with '$' is an id without a text. It is reported and replaced by
    // a built-in English question, written like the window's text as question and choices divided
    // by '|'.
    if (resolved && resolved[0] != 0 && resolved[0] != '$') {
        formatString(text, sizeof text, "%s", resolved);
    } else {
        reportDebugError(nullptr, __FILE__, __LINE__, kUntranslatedRole, "製品版で翻訳必須なものが翻訳されてません。 %s",
                         resolved ? resolved : "");
        formatString(text, sizeof text, "%s", "Confirm|Yes|No");
    }
    const std::int32_t id = manager->createNamedSystemMessage(kConfirmName, 0, 400, 0, 0, text, true, 0.0f, 0, 0, 1, 1,
                                                              false, 0);
    if (auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false))) {
        window->setPlacement(1, 1);
        window->setDrawLayer(2);
        window->setFlags(kFlagKeepsRunning, true);
        // Gone once closed, so that a later decide can ask again.
        window->setFlags(kFlagAutoDestroy, true);
        window->open(false, true);
    }
    difficultyConfirm_ = kConfirmWaiting;
    debugPrintf("[GUI] title menu: asks %s\n", kConfirmName);
}

void GuiTitleMenu::pollConfirmation(bool createdNow) {
    auto* window = dynamic_cast<GuiMessageWindow*>(getGuiManager()->findProductByName(kConfirmName, false));
    if (!window) {
        // A question that could not be made or vanished would hold the menu for ever.
        if (createdNow) return;
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] title menu: the question %s is gone, the choice is asked again",
                         kConfirmName);
        difficultyConfirm_ = kConfirmIdle;
        return;
    }
    if (!window->isFinished(true)) return;
    window->close(false);
    confirmHeldOver_ = true;
    debugPrintf("[GUI] title menu: answered %d\n", int(window->cursorIndex()));
    // Index 0 is the first choice, "Yes" in the built-in text. After another answer the menu stays
    // on the difficulty page and can ask again.
    if (window->cursorIndex() == 0) {
        getGuiManager()->playSE(kSoundStart);
        decided_ = 1;
        detachListener();
    }
    difficultyConfirm_ = kConfirmIdle;
}

void GuiTitleMenu::update(float ms) {
    GuiManager* manager = getGuiManager();
    if (stateByte() == kActive) {
        GuiProduct* mainMenu = manager->getMainMenu();
        const bool mainMenuClosing = mainMenu && mainMenu->stateByte() == kClosing;
        // An active menu that is not running gets a time step of 0: its animations stand still,
        // while the storage check and the confirmation below go on. The difficulty page runs even
        // without the active flag.
        const bool running = (page_ == 2 || (flags() & kFlagActive)) && !manager->getPauseFilter().isActive() &&
                             !mainMenuClosing;
        if (!running) ms = 0.0f;
    }
    const std::uint8_t state = stateByte();
    // A storage status of 1 or 2 is used up by one new layout, which shows or hides Continue by
    // the current save count. While the menu is closed the status is kept.
    if (((flags() & kFlagActive) || state == kOpening || state == kActive) && !decided_ &&
        (storageStatus_ == 1 || storageStatus_ == 2)) {
        layoutPage(1);
        storageStatus_ = 0;
    }
    bool createdNow = false;
    // While a window of this name still exists, such as an earlier one that is closing, the state
    // stays at asking and isBusy() keeps input away.
    if (difficultyConfirm_ == kConfirmAsking && !manager->findProductByName(kConfirmName, false)) {
        askConfirmation();
        createdNow = true;
    }
    if (difficultyConfirm_ == kConfirmWaiting) pollConfirmation(createdNow);
    GuiProduct::update(ms);
    onStateChanged(&seenState_, decided_ ? nullptr : &hidListener());
    if (seenState_ != kActive && stateByte() == kActive && !decided_) debugPrintf("[GUI] title menu: takes input\n");
    seenState_ = stateByte();
}

}  // namespace vireo::gui
