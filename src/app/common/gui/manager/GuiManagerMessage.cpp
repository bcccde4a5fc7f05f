/*
 * Makes, finds, saves and closes the manager's text screens: message and choice windows, notices,
 * talk logs, tips and title screens. A creator allocates a screen, deletes it again if it got no
 * id, sets it up and mostly hands back the id; later calls reach the screen by that id or by its
 * name. Lookups whose last argument is false sit in methods that take a GuiManagerHold themselves,
 * and those that pass true sit in methods that take none. Holds nest, since some of these methods
 * call each other while holding. Shop choice, pause restart choices and the saved window record
 * use the same manager state.
 */
#include <app/common/gui/manager/GuiManager.h>

#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/product/hud/GuiFieldReceiveMessage.h>
#include <app/common/gui/product/hud/GuiSubLocationTitle.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/gui/product/message/GuiChoiceMenu.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/message/GuiDramaticText.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tips/GuiTipsWindow.h>
#include <app/common/gui/product/tips/GuiTitleDisplay.h>
#include <app/common/gui/product/title/GuiCreditRoll.h>
#include <app/common/gui/product/title/GuiTitleLogo.h>
#include <app/common/gui/product/title/GuiTitleMovieViewMenu.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/scene/api/SceneApi.h>

#include <cstring>
#include <string>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

namespace {

// Null until a source is set; readers then take -1, which matches neither no-restart state, so a
// restart counts as allowed.
std::int32_t (*gZoneState)() = nullptr;

// Zone states in which the pause menu may not restart.
constexpr std::int32_t kZoneStateNoRestartA = 23;
constexpr std::int32_t kZoneStateNoRestartB = 27;
// The shop kind that puts the main menu into its special shop mode (its purchases go uncounted).
constexpr std::int32_t kSpecialShopKind = 4;

}  // namespace

// A null source is accepted and brings back the -1 answer.
void GuiManager::setZoneStateSource(std::int32_t (*source)()) { gZoneState = source; }

std::int32_t GuiManager::readZoneState() { return gZoneState ? gZoneState() : -1; }

namespace {
// Hook that carries out the leave request; null means there is nobody to ask.
bool (*gMainMenuLeave)() = nullptr;
}

void GuiManager::setMainMenuLeave(bool (*leave)()) { gMainMenuLeave = leave; }

// False either when no hook is set or when the hook itself refuses, so a caller cannot tell the
// two apart.
bool GuiManager::requestMainMenuLeave() { return gMainMenuLeave && gMainMenuLeave(); }

bool GuiManager::testRestartCondition() {
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] no movement data or field objects: the restart condition does not hold\n");
    return false;
}

// Greys out the choices of a pause message that the current zone state does not permit. Row n - 1
// of the table gives the meaning of each choice and -1 fills the unused places. With two choices
// the meanings are 1 and 2, so in zone state 23 choice 0 is disabled and choice 1 is left as it
// was; with three, it is choice 1 that has meaning 1.
void GuiManager::updateRestartChoices(GuiMessageWindow* window) {
    static const std::int32_t kMeanings[3][3] = {{2, -1, -1}, {1, 2, -1}, {0, 1, 2}};
    if (window == nullptr) return;
    const std::int32_t n = window->choiceCount();
    // The count comes from the text: only the table's three shapes have meanings.
    if (n < 1 || n > 3) return;
    const std::int32_t state = gZoneState ? gZoneState() : -1;
    const bool allowed = state != kZoneStateNoRestartA && state != kZoneStateNoRestartB;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t meaning = kMeanings[n - 1][i];
        // Set both ways, so a choice disabled earlier comes back when the zone state allows it
        // again. Meaning 2 is not touched at all.
        if (meaning == 1) window->setChoiceDisabled(i, !allowed);
        // Disabled only when the zone state forbids the restart and testRestartCondition() holds
        // as well; when the zone allows it, the condition is not even tested.
        if (meaning == 0) window->setChoiceDisabled(i, !(allowed || !testRestartCondition()));
    }
}

// Decodes into a local record first, so bad data returns false and leaves the earlier saved
// windows and their restored flag as they were. A good record clears the flag, which lets the next
// restoreSavedWindows() run.
bool GuiManager::setSavedWindows(const std::uint8_t* record, std::size_t size) {
    GuiSavedWindowRecord decoded;
    if (!decodeSavedWindows(record, size, &decoded)) return false;
    savedWindows_ = decoded;
    savedWindowsRestored_ = 0;
    return true;
}

// Fills the record from the live screens by walking the product list. A window is kept only if it
// carries kWindowSaveData and its name contains "$_save_"; both tests must pass. Restored windows
// get the flag and their old name back, so they are collected again by the next save.
bool GuiManager::collectSaveScreens(GuiSavedWindowRecord* record) {
    record->count = 0;
    record->valid = 1;
    for (GuiProduct* p = firstProduct(); p; p = p->newer()) {
        auto* window = dynamic_cast<GuiMessageWindow*>(p->getAccessor(kAccessMessageWindow));
        if (!window || !(window->windowFlags & GuiMessageWindow::kWindowSaveData)) continue;
        if (!std::strstr(window->getName().c_str(), "$_save_")) continue;
        if (record->count >= kSavedWindowMax) break;  // the record holds four
        GuiSavedWindow& w = record->entries[record->count++];
        std::memset(w.name, 0, sizeof w.name);
        // A name of kSavedWindowNameSize bytes or more is cut there and gets no NUL from strncpy;
        // restoreSavedWindows() therefore copies it into a buffer that is one byte longer.
        std::strncpy(w.name, window->getName().c_str(), kSavedWindowNameSize);
        // The record's box words carry the reserved value and the page argument, its option
        // word the mode.
        w.x = std::int16_t(window->getRoot() ? window->getRoot()->position.x : float(window->x()));
        // Like x, this prefers the root's present position, which may have moved since setup, over
        // the window's own coordinate. The cast drops the fraction: 400.7 is saved as 400.
        w.y = std::int16_t(window->getRoot() ? window->getRoot()->position.y : float(window->y()));
        w.width = std::int16_t(window->reserved());
        w.height = std::int16_t(window->pageArgument());
        w.placementH = std::int16_t(window->placementX());
        w.placementV = std::int16_t(window->placementY());
        // Restored by casting back to a signed value, so a negative mode survives the round trip.
        w.option = std::uint32_t(window->mode());
    }
    return true;
}

// Rebuilds the saved windows once per accepted record and returns how many were made. A window
// that gets no id or fails its setup is deleted and skipped, and the others still follow.
std::int32_t GuiManager::restoreSavedWindows() {
    if (savedWindowsRestored_) return 0;
    std::int32_t made = 0;
    // The decoder kept the count within the four entries.
    for (std::uint32_t i = 0; i < savedWindows_.count; ++i) {
        const GuiSavedWindow& w = savedWindows_.entries[i];
        char name[kSavedWindowNameSize + 1] = {};
        std::memcpy(name, w.name, kSavedWindowNameSize);
        auto* window = new GuiMessageWindow(0);
        if (window->getId() < 0) {
            delete window;
            continue;
        }
        window->setName(name);
        window->windowFlags |= GuiMessageWindow::kWindowSaveData;
        window->setProvider(getProvider(kSystemWindowResource));
        // The record holds no text of its own: the saved name is passed as the text too, so the
        // name has to be the id of the text to show. Width and height go in as the reserved value
        // and the page argument, mirroring collectSaveScreens().
        if (!window->setupFromText(w.x, w.y, w.width, w.height, name, 0, 0, std::int32_t(w.option), 0, 0)) {
            delete window;
            continue;
        }
        window->setFlags(GuiProduct::kFlagFocusable, false);
        window->setPlacement(w.placementH, w.placementV);
        window->setDrawLayer(6);
        window->open(false, false);
        ++made;
    }
    // Set even when no window could be made, so a failed restore is not tried again until
    // setSavedWindows() takes a new record.
    savedWindowsRestored_ = 1;
    return made;
}

}  // namespace vireo::gui

namespace vireo::gui {

// Returns the new window's id, or -1 when the manager is not initialized, the id pool is empty or
// the setup fails. The window is not opened here: the caller looks it up by id, places it and
// calls open(), as openMessage() does.
std::int32_t GuiManager::createNamedSystemMessage(const char* name, std::int32_t x, std::int32_t y,
                                                  std::int32_t reserved, std::int32_t pageArgument, const char* text,
                                                  bool front, float autoCloseTime, std::int32_t padIndex,
                                                  std::int32_t plainText, std::int32_t mode,
                                                  std::int32_t defaultCursor, bool unscaled, std::int32_t scheme) {
    GuiManagerHold hold(this);
    if (!initialized_) return -1;
    auto* window = new GuiMessageWindow(scheme);
    if (window->getId() < 0) {
        delete window;
        return -1;
    }
    if (unscaled) window->windowFlags |= GuiMessageWindow::kWindowUnscaled;
    window->setProvider(getProvider(kSystemWindowResource));
    window->setName(name);
    if (!window->setupFromText(x, y, reserved, pageArgument, text, padIndex, plainText, mode, defaultCursor, 0)) {
        delete window;  // never queued
        return -1;
    }
    // Counted in milliseconds, as openNotice() multiplies its seconds by 1000 before passing them
    // here.
    window->setAutoCloseTime(autoCloseTime);
    window->setFlags(GuiProduct::kFlagFront, front);
    // Only a first choice of layer: openMessage() and openNotice() replace it with
    // kPauseScreensLayer after this returns.
    window->setDrawLayer(front ? 8 : 10);
    return window->getId();
}

// Windows made here share one name and an earlier one is not closed, so the returned id is the way
// to reach a particular window.
std::int32_t GuiManager::createSystemMessage(std::int32_t x, std::int32_t y, std::int32_t reserved,
                                             std::int32_t pageArgument, const char* text, bool front,
                                             float autoCloseTime, std::int32_t padIndex, std::int32_t plainText,
                                             std::int32_t mode, std::int32_t defaultCursor, bool unscaled,
                                             std::int32_t scheme) {
    return createNamedSystemMessage("#sysmsg", x, y, reserved, pageArgument, text, front, autoCloseTime, padIndex,
                                    plainText, mode, defaultCursor, unscaled, scheme);
}

// Takes the choices as an array instead of parts of the text. The page size goes in negated, in
// the place where setupFromText() has its page argument: four choices per page are passed as -4.
// Failure returns and the unopened result are as in createNamedSystemMessage().
std::int32_t GuiManager::createNamedChoiceMessage(const char* name, std::int32_t x, std::int32_t y, const char* text,
                                                  const char* const* choices, std::int32_t count, bool front,
                                                  std::int32_t plainText, float autoCloseTime, std::int32_t mode,
                                                  std::int32_t defaultCursor, std::int32_t choicesPerPage,
                                                  std::int32_t scheme) {
    GuiManagerHold hold(this);
    if (!initialized_) return -1;
    auto* window = new GuiMessageWindow(scheme);
    if (window->getId() < 0) {
        delete window;
        return -1;
    }
    window->setProvider(getProvider(kSystemWindowResource));
    window->setName(name);
    // Each choice is one, whatever it holds: a choice with a '|' is not split.
    if (!window->setupFromList(x, y, 0, -choicesPerPage, text, choices, count, 0, plainText, mode, defaultCursor,
                               0)) {
        delete window;
        return -1;
    }
    window->setAutoCloseTime(autoCloseTime);
    window->setFlags(GuiProduct::kFlagFront, front);
    window->setDrawLayer(front ? 8 : 10);
    return window->getId();
}

}  // namespace vireo::gui

namespace vireo::gui {

// Makes the named shop current. The name is both input and output: when no row matches, the first
// shop of the sorted list is taken and its name is written back, so the caller must pass 16
// writable bytes. If that fails too, the name, the current shop and the tallies all stay as they
// were.
void GuiManager::setCurrentShop(char name[16]) {
    char text[17] = {};
    std::memcpy(text, name, 16);  // a name of 16 bytes keeps no NUL
    FixedName shop = FixedName::fromText(text);
    const std::uint8_t* row = db::findShopRow(&shop);
    if (row == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, 21, "不正なショップIDが呼ばれました。<%s>", text);
        FixedName sorted[db::kShopListCapacity];
        if (db::listShopsSorted(sorted) == 0) return;  // no shop at all: the current one stays
        shop = sorted[0];
        row = db::findShopRow(&shop);
        if (row == nullptr) return;
        // Written back only once the replacement's row is found, so the caller's name and
        // currentShop_ change together.
        std::memcpy(name, shop.chars, FixedName::kSize);
    }
    currentShop_ = row;
    // Only the low three bits count, giving 0 to 7: a stored kind of 12 becomes 4 and selects the
    // special shop mode.
    shopKind_ = db::getShopKind(row) & 7;
    // The tallies belong to the current shop, so they start again at zero on every successful
    // call, even for the same shop.
    for (std::uint16_t& t : shopTally_) t = 0;
    // The cast of a null mainMenu_ is null as well, so without a main menu only shopKind_ records
    // the mode.
    if (auto* menu = dynamic_cast<GuiMainMenu*>(mainMenu_)) {
        if (shopKind_ == kSpecialShopKind)
            menu->setSpecialShopMode();
        else
            menu->setOrdinaryShopMode();
    }
}

namespace {

constexpr std::int32_t kReceiveMessageResource = 19;  // "gr_btlparts01"
constexpr std::int32_t kReceiveSound = 66;

// Accepts null, so lookup results can be passed in directly. Only the root is hidden: the screen
// stays with the manager and can be shown again.
void setRootHidden(GuiProduct* screen, bool hidden) {
    if (screen && screen->getRoot()) screen->getRoot()->setHidden(hidden);
}

}  // namespace

// Type 1 shows nothing and type 6 becomes a plain system message; the other types make a receive
// message, which also uses receivedName_. That name must therefore be stored before the call, as
// showReceiveMessageFor() does.
void GuiManager::showFieldReceiveMessage(std::int32_t type, std::int32_t value) {
    GuiManagerHold hold(this);
    if (type == 1) return;
    if (type == 6) {
        // For this type the value is the time until the window closes, in milliseconds: 3000 keeps
        // it for three seconds.
        const std::int32_t id = createSystemMessage(0, 400, 0, 0, "$amhc_lnotice", false, float(value), 0, 0,
                                                    GuiMessageWindow::kModeTextOnly, 0, false, 0);
        if (auto* window = dynamic_cast<GuiMessageWindow*>(findProduct(id, false))) {
            window->setPlacement(1, 1);
            window->open(false, false);
        }
        return;
    }
    auto* message = new GuiFieldReceiveMessage();
    if (message->getId() < 0) {
        delete message;
        return;
    }
    message->setProvider(getProvider(kReceiveMessageResource));
    message->setUp(type, value, receivedName_);
    addProduct(message);
    message->open(false, false);
    // While field messages are switched off the message is still made, but hidden and without its
    // sound, so that setFieldReceiveMessageVisible(true) can reveal it later.
    if (!fieldMessagesVisible_)
        setRootHidden(message, true);
    else
        playSE(kReceiveSound);
}

// Stores the name first, because the message reads it during its setup; the source must hold as
// many bytes as receivedName_. Kinds 1, 2 and 3 become types 3, 4 and 5, and any other kind
// becomes type 2, so types 1 and 6 are never reached from here.
void GuiManager::showReceiveMessageFor(std::int32_t kind, const char name[16], std::int32_t value) {
    std::memcpy(receivedName_, name, sizeof receivedName_);
    showFieldReceiveMessage(kind == 1 ? 3 : kind == 2 ? 4 : kind == 3 ? 5 : 2, value);
}

// Remembers the setting for messages made later and applies it to the one already up. The notice,
// quest and member change setters only touch screens that exist at the time of the call.
void GuiManager::setFieldReceiveMessageVisible(bool visible) {
    fieldMessagesVisible_ = visible ? 1 : 0;
    setRootHidden(findProductByName("#FldRMsg", true), !visible);
}

void GuiManager::setNoticeVisible(bool visible) { setRootHidden(findProductByName("#NoticeG", true), !visible); }

// Tells whether the notice exists, not whether it can be seen: one hidden by
// setNoticeVisible(false) still counts.
bool GuiManager::isNoticeShown() { return findProductByName("#NoticeG", true) != nullptr; }

void GuiManager::closeNotice(bool immediate) {
    GuiManagerHold hold(this);
    if (GuiProduct* notice = findProductByName("#NoticeG", false)) notice->close(immediate);
}

void GuiManager::setQuestNoticesVisible(bool visible) {
    GuiManagerHold hold(this);
    setRootHidden(findProductByName("#QuestDiscoverd", false), !visible);
    setRootHidden(findProductByName("#QuestEmblem", false), !visible);
}

void GuiManager::setMemberChangeVisible(bool visible) {
    setRootHidden(findProductByName("#MemberChange", true), !visible);
}

// Switches the whole group under one hold. Some of the methods called take the hold again, so it
// has to stay re-entrant.
void GuiManager::setFieldMessagesVisible(bool visible) {
    GuiManagerHold hold(this);
    setFieldReceiveMessageVisible(visible);
    setQuestNoticesVisible(visible);
    setNoticeVisible(visible);
    setMemberChangeVisible(visible);
}

// Returns the message's id, or -1 when none was made. It is refused while the main menu is
// opening, but not once the menu has left that state.
std::int32_t GuiManager::createCinemaMessage(const char* text, float displayTime, std::int32_t value,
                                             std::int32_t kind) {
    GuiManagerHold hold(this);
    if (!initialized_) return -1;
    if (mainMenu_ && mainMenu_->stateByte() == GuiProduct::kOpening) return -1;
    auto* message = new GuiCinemaMessage();
    if (message->getId() < 0) {
        delete message;
        return -1;
    }
    message->setName("#cinema");
    message->build(text, value, kind);
    message->setAutoCloseTime(displayTime);
    return message->getId();
}

// Returns -1 for a null name as well as for no match. Zero is a valid id, so callers test for >=
// 0.
std::int32_t GuiManager::findWindow(const char* name) {
    GuiProduct* window = name ? findProductByName(name, true) : nullptr;
    return window ? window->getId() : -1;
}

void GuiManager::closeWindow(std::int32_t id) { closeProductById(id, true); }

// Shows a text, or asks a yes or no question when the text contains '|'. The old window of that
// name is closed before the new one is made, and the id returned is what getAnswer() takes. It is
// -1 if the window could not be made.
std::int32_t GuiManager::openMessage(const char* windowName, const char* text, bool defaultNo, std::int32_t y) {
    // Each "|" part is a text id of its own: the message, then the yes and no choices.
    const bool choices = text && std::strchr(text, '|') != nullptr;
    // One window per name: a new text replaces the open one.
    if (std::int32_t old = findWindow(windowName); old >= 0) closeWindow(old);
    const std::int32_t mode = choices ? GuiMessageWindow::kModeDecideOrCancel : GuiMessageWindow::kModeTextOnly;
    // The start cursor is 1, the no choice, only for a question with defaultNo set; without
    // choices defaultNo has no effect.
    const std::int32_t id = createNamedSystemMessage(windowName, 0, y, 0, 0, text, true, 0.0f, 0, 0, mode,
                                                     choices && defaultNo ? 1 : 0, false, 0);
    auto* window = dynamic_cast<GuiMessageWindow*>(findProduct(id, true));
    if (!window) return -1;
    window->setPlacement(1, 0);
    // The save flows' windows: they run while the game is paused, as the save screen does,
    // over the pause's background; a question takes the pad from the screen that asked it
    // until it is answered (made later, it draws over the screen on their shared layer).
    window->setFlags(GuiProduct::kFlagKeepsRunning, true);
    window->setDrawLayer(kPauseScreensLayer);
    // A text without choices says what the game is doing ("Saving..."): it often stands for
    // only a frame or two before the work holds the frames, so it shows whole at once instead
    // of fading in, which left its text faint over the body all the while it stood.
    window->open(!choices, choices);
    if (choices) setFocusProduct(window, true);
    return id;
}

// Shows a text that closes by itself: 2.5 seconds are passed on as 2500. Like openMessage(), it
// replaces an open window of the same name and returns -1 on failure.
std::int32_t GuiManager::openNotice(const char* windowName, const char* text, std::int32_t y, float seconds) {
    if (std::int32_t old = findWindow(windowName); old >= 0) closeWindow(old);
    const std::int32_t id =
        createNamedSystemMessage(windowName, 0, y, 0, 0, text, true, seconds * 1000.0f, 0, 0, 0, 0, false, 0);
    auto* window = dynamic_cast<GuiMessageWindow*>(findProduct(id, true));
    if (!window) return -1;
    window->setPlacement(1, 0);
    // Over the pause's background as the save screen and its other windows; it has the pad
    // until it closes.
    window->setFlags(GuiProduct::kFlagKeepsRunning | GuiProduct::kFlagAutoDestroy, true);
    window->setDrawLayer(kPauseScreensLayer);
    window->open(false, true);
    setFocusProduct(window, true);
    return id;
}

// Meant to be polled. A negative id, a window that is gone and a question still open all give
// kNoAnswer, so a caller that waits must also notice when the window disappears.
std::int32_t GuiManager::getAnswer(std::int32_t id) {
    GuiManagerHold hold(this);
    auto* window = id >= 0 ? dynamic_cast<GuiMessageWindow*>(findProduct(id, false)) : nullptr;
    if (!window || !(window->windowFlags & GuiMessageWindow::kWindowDecided)) return kNoAnswer;
    // Index 0 is yes and any other index is no, which matches the order of the parts in
    // openMessage(): message, yes, no.
    return window->cursorIndex() == 0 ? kYes : kNo;
}

}  // namespace vireo::gui

namespace vireo::gui {

namespace {

constexpr const char* kDramaticName = "#dramatic";
constexpr const char* kTitleDisplayName = "TitleDisplay";
constexpr std::int32_t kTitleDisplaySound = 20;
constexpr std::size_t kTalkPatternSize = 512;

// A new screen's id, or -1 (the screen deleted) when the id pool gave it none.
template <class T>
T* keepIfIdentified(T* screen) {
    // Hands back the screen itself, or null after deleting it. After a null result the caller's
    // own pointer must not be used any more.
    if (screen->getId() >= 0) return screen;
    delete screen;
    return nullptr;
}

}  // namespace

// Adds a spoken line to the talk log and makes the log on first use. The id "$_dummy" and texts
// that come out empty return -1 before any log is made. With a pattern, the text is first set into
// the pattern's text.
std::int32_t GuiManager::addAutoTalkLog(const FixedName& speaker, const char* textId, const FixedName& pattern) {
    if (textId && std::strcmp(textId, "$_dummy") == 0) return -1;
    FixedName work{};
    const std::int32_t object = scene::api::FindObjectByName(speaker);
    // Without an object of the speaker's name, work stays zeroed and the line is added all the
    // same.
    if (object >= 0) scene::api::GetActorWork(object, &work);
    GuiManagerHold hold(this);
    GuiString text;
    text.set(textId ? textId : "", true);
    if (!text.text() || !*text.text()) return -1;
    debugPrintf("[GUI] addAutoTalkLog(%s)\n", textId);
    if (!autoTalkLog_) {
        autoTalkLog_ = keepIfIdentified(new GuiAutoTalkLog());
        if (!autoTalkLog_) return -1;
        addProduct(autoTalkLog_);
        autoTalkLog_->open(false, true);
    }
    // Without a pattern the log receives the text id; with one it receives the finished line, so
    // addText() has to cope with both.
    if (pattern.isEmpty()) return autoTalkLog_->addText(speaker, textId, work);
    char patternText[FixedName::kSize + 1] = {};
    std::memcpy(patternText, pattern.chars, FixedName::kSize);  // a full name keeps no NUL
    GuiString format;
    format.set(patternText, true);
    char line[kTalkPatternSize] = {};
    GuiTextArgument argument;
    // Points into text's own buffer, so text must stay alive and unchanged until
    // localizeTextCodes() has run.
    argument.text = text.text();
    argument.count = 0;
    util::localizeTextCodes(line, sizeof line, format.text() ? format.text() : "", &argument, 1);
    return autoTalkLog_->addText(speaker, line, work);
}

// Closes the log but keeps the pointer, so showAutoTalkLog() can open the same log again. The
// dramatic text closes with it unless dramaticTextLock_ is set; clearAutoTalkLog() ignores that
// lock.
void GuiManager::hideAutoTalkLog(bool immediate) {
    GuiManagerHold hold(this);
    debugPrintf("[GUI] hideAutoTalkLog(%d)\n", immediate ? 1 : 0);
    if (autoTalkLog_) autoTalkLog_->close(immediate);
    if (dramaticTextLock_ != 0)
        debugPrintf("[GUI] ignore hideDramaticText(): lock=%d\n", dramaticTextLock_);
    else
        closeDramaticText();
}

// Reopens the existing log and never makes one. A closed log first loses its ended lines; if
// nothing is left it is destroyed instead, and the next addAutoTalkLog() makes a fresh one.
void GuiManager::showAutoTalkLog(std::int32_t mode) {
    GuiManagerHold hold(this);
    debugPrintf("[GUI] showAutoTalkLog(%d)\n", mode);
    if (!autoTalkLog_) return;
    if (autoTalkLog_->stateByte() == GuiProduct::kClosed) {
        autoTalkLog_->purgeEndedLines();
        if (autoTalkLog_->lines().empty()) {
            destroyProduct(autoTalkLog_->getId(), false);
            autoTalkLog_ = nullptr;
            return;
        }
    }
    autoTalkLog_->open(mode != 0, true);
}

void GuiManager::clearAutoTalkLog(bool immediate) {
    GuiManagerHold hold(this);
    debugPrintf("[GUI] clearAutoTalkLog()\n");
    if (autoTalkLog_) {
        // A closed log can be destroyed at once; one still up has to go through its closing first.
        if (autoTalkLog_->stateByte() == GuiProduct::kClosed)
            destroyProduct(autoTalkLog_->getId(), false);
        else
            closeAndDestroyProduct(autoTalkLog_->getId(), immediate);
    }
    // Dropped at once, even if the old log is still closing, so a line added right afterwards
    // starts a new log.
    autoTalkLog_ = nullptr;
    closeDramaticText();
}

// Forgets the log without deleting it. The comparison matters: after clearAutoTalkLog() an old log
// may end while a newer one is current, and the newer one must stay.
void GuiManager::releaseAutoTalkLog(GuiAutoTalkLog* log) {
    debugPrintf("[GUI] releaseAutoTalkLog(%s)\n", DebugAddress(log, "").c_str());
    debugPrintf("[GUI] m_pAutoTalkLog=%s\n", autoTalkLog_ ? DebugAddress(autoTalkLog_, "").c_str() : "(nil)");
    if (autoTalkLog_ == log) autoTalkLog_ = nullptr;
}

// The flag is static in the log class, so it outlives any single log and can be set while none
// exists.
void GuiManager::setAutoTalkAutoHideFlag(std::int32_t flag) {
    GuiManagerHold hold(this);
    debugPrintf("[GUI] setAutoTalkAutoHideFlag(%d)\n", flag);
    GuiAutoTalkLog::autoHide = flag;
}

// A non-zero flag also closes the current log; setting it back to zero does not reopen it.
void GuiManager::setAutoTalkLockFlag(std::int32_t flag) {
    GuiManagerHold hold(this);
    debugPrintf("[GUI] setAutoTalkLockFlag(%d)\n", flag);
    GuiAutoTalkLog::lockWord = flag;
    if (flag && autoTalkLog_) autoTalkLog_->close(true);
}

// All dramatic texts go to one screen, found by name and made on first use. The speed is applied
// only when the screen is made; later calls add their text at the speed already set.
std::int32_t GuiManager::addDramaticText(const char* textId, float speed) {
    GuiManagerHold hold(this);
    auto* dramatic = dynamic_cast<GuiDramaticText*>(findProductByName(kDramaticName, false));
    if (!dramatic) {
        dramatic = keepIfIdentified(new GuiDramaticText());
        if (!dramatic) return -1;
        dramatic->setSpeed(speed);
        dramatic->setFlags(GuiProduct::kFlagAutoDestroy, true);
        addProduct(dramatic);
        dramatic->open(false, true);
    }
    dramatic->addText(textId);
    return -1;
}

void GuiManager::closeDramaticText() {
    if (GuiProduct* dramatic = findProductByName(kDramaticName, true)) dramatic->close(false);
}

bool GuiManager::isDramaticTextShown() { return findProductByName(kDramaticName, true) != nullptr; }

// Uses the battle panel resource if it is loaded and the ordinary panel otherwise, and tells
// build() which one it got. The provider is checked before the menu is allocated, so that early
// return has nothing to delete.
std::int32_t GuiManager::createChoiceMenu(std::int32_t x, std::int32_t y, const char* title, const char* entries,
                                          std::int32_t padIndex, std::int32_t plainText) {
    constexpr std::int32_t kBattlePanel = 18, kPanel = 14;  // "gr_btlpanel01", "gr_panel"
    GuiManagerHold hold(this);
    GuiResourceProvider* panel = getProvider(kBattlePanel);
    const bool battlePanel = panel != nullptr;
    if (!panel) panel = getProvider(kPanel);
    if (!panel) {
        // A menu without its resource would never be registered: its id could never be found.
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] no gr_btlpanel01 or gr_panel: no choice menu\n");
        return -1;
    }
    GuiChoiceMenu* menu = keepIfIdentified(new GuiChoiceMenu());
    if (!menu) return -1;
    menu->setProvider(panel);
    menu->build(x, y, title, entries, padIndex, plainText != 0, battlePanel ? 1 : 0);
    return menu->getId();
}

// The third argument is ignored. With a display time of zero or less, neither the time nor the
// auto-destroy flag is set, so nothing here ends the title.
std::int32_t GuiManager::createSubLocationTitle(const char* first, const char* second, const char*,
                                                float displayTime, std::int32_t option) {
    GuiManagerHold hold(this);
    GuiSubLocationTitle* title = keepIfIdentified(new GuiSubLocationTitle());
    if (!title) return -1;
    title->setNameA(first, option != 0);
    title->setNameB(second, option != 0);
    if (displayTime > 0.0f) {
        title->setFlags(GuiProduct::kFlagAutoDestroy, true);
        title->setDisplayTime(displayTime);
    }
    addProduct(title);
    return title->getId();
}

std::int32_t GuiManager::createTipsWindow(const char* name) {
    GuiManagerHold hold(this);
    GuiProduct* window = nullptr;
    if (name && std::strcmp(name, "_sns_rule") == 0) {
        window = new GuiSnsRuleWindow(1);
        window->setName("#TipsWin");
    } else {
        window = new GuiTipsWindow(name);
    }
    // Called for its test alone: window keeps the same address on success, and on null it has
    // already been deleted.
    if (!keepIfIdentified(window)) return -1;
    addProduct(window);
    return window->getId();
}

std::int32_t GuiManager::createTipsWindowWithText(const char* name, const char* text, std::int32_t value) {
    GuiManagerHold hold(this);
    GuiTipsWindow* window = keepIfIdentified(new GuiTipsWindow(name, text, value));
    if (!window) return -1;
    addProduct(window);
    return window->getId();
}

// Returns the id on both paths. The name is set in either case because destroyTitleScreens() finds
// the logo by it.
std::int32_t GuiManager::openTitleLogo(std::int32_t argument) {
    GuiManagerHold hold(this);
    GuiTitleLogo* logo = keepIfIdentified(new GuiTitleLogo(argument));
    if (!logo) return -1;
    // Without the title parts the logo holds the title resource and stays empty.
    if (GuiResourceProvider* parts = getProvider(kTitlePartsSlot)) {
        logo->setProvider(parts);
        logo->build();
    } else {
        logo->setProvider(getProvider(kTitleResourceSlot));
        logo->update(0.0f);
        addProduct(logo);
    }
    logo->setName("#titlelogo");
    return logo->getId();
}

std::int32_t GuiManager::createMovieViewMenu() {
    GuiManagerHold hold(this);
    GuiTitleMovieViewMenu* menu = keepIfIdentified(new GuiTitleMovieViewMenu());
    if (!menu) return -1;
    menu->setName(GuiTitleMovieViewMenu::kName);
    menu->build();
    // Set only when a menu was really made; the failed path returns before it.
    titleViewerMade_ = true;
    return menu->getId();
}

// Allows one title display at a time: while the last one can still be found, its id is returned
// and the new arguments are ignored.
std::int32_t GuiManager::showTitleDisplay(std::int32_t x, std::int32_t y, const char* resource, std::int32_t a,
                                          std::int32_t b, std::int32_t c) {
    GuiManagerHold hold(this);
    if (findProduct(titleDisplayId_, false)) return titleDisplayId_;
    GuiTitleDisplay* display = keepIfIdentified(new GuiTitleDisplay());
    if (!display) return titleDisplayId_ = -1;
    std::int32_t slot = -1;
    // The slot test in the loop condition stops the search at the first match, and a null resource
    // skips it. The two title resources are then matched by name to their own slots.
    for (std::int32_t i = 0; resource && i < kResidentResourceCount && slot < 0; ++i)
        if (std::strcmp(residentResourceName(i), resource) == 0) slot = i;
    if (resource && std::strcmp(resource, "gr102") == 0) slot = kTitleResourceSlot;
    if (resource && std::strcmp(resource, "gr_title_parts") == 0) slot = kTitlePartsSlot;
    display->setProvider(getProvider(slot));
    display->setUp(a, b, c);
    if (GuiComponent* root = display->getRoot()) {
        root->position = GuiProduct::Vector{float(x), float(y), 0.0f, 1.0f};
        // The position is written directly into the component, so the dirty flag has to be raised
        // by hand along with it.
        root->flags |= kObjectDirty;
    }
    display->open(false, true);
    titleDisplayId_ = display->getId();
    playSE(kTitleDisplaySound);
    return titleDisplayId_;
}

std::int32_t GuiManager::showTutorialTitleDisplay(std::int32_t a, std::int32_t b, std::int32_t c) {
    return showTitleDisplay(355, 300, "gr_tutorial", a, b, c);
}

bool GuiManager::isTitleDisplayShown() { return findProductByName(kTitleDisplayName, true) != nullptr; }

// The id is forgotten as soon as the close is requested, so showTitleDisplay() can make a new
// display while the old one is still closing.
void GuiManager::closeTitleDisplay() {
    GuiManagerHold hold(this);
    if (titleDisplayId_ < 0) return;
    closeProduct(titleDisplayId_, false);
    titleDisplayId_ = -1;
}

// The screens are destroyed before the providers, since the logo was given one of them and would
// otherwise be left with a deleted resource.
std::int32_t GuiManager::destroyTitleScreens() {
    GuiManagerHold hold(this);
    for (const char* name : {"#titlelogo", "#titlemenu"})
        if (GuiProduct* screen = findProductByName(name, false)) destroyProduct(screen->getId(), false);
    for (const std::int32_t slot : {kTitleResourceSlot, kTitlePartsSlot}) {
        delete providers_[slot];
        // Cleared so that a second call deletes only null, which does nothing.
        providers_[slot] = nullptr;
    }
    return 0;
}

// Does nothing while a roll exists, even one that is already closing.
void GuiManager::showCreditRoll() {
    GuiManagerHold hold(this);
    if (findProductByName(GuiCreditRoll::kName, false)) return;
    GuiCreditRoll* roll = keepIfIdentified(new GuiCreditRoll());
    if (!roll) return;
    roll->open(false, true);
}

void GuiManager::closeCreditRoll() {
    GuiManagerHold hold(this);
    if (GuiProduct* roll = findProductByName(GuiCreditRoll::kName, false)) roll->close(false);
}

}  // namespace vireo::gui
