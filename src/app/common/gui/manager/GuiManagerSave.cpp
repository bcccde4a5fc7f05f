/*
 * Runs the save/load screen, the save notices and the auto-save icon, and lets a save worker on
 * another thread use them. A GuiSaveScreenBridge method packs its arguments into a Call on its own
 * stack; call() queues it and blocks until serve(), on the thread that updates the GUI, has handed
 * it to run(), which turns it into GuiManager calls and writes the answer back. The manager keeps
 * no pointer to the save screen but looks it up by name, so its methods cope with there being
 * none. Calls have effect only between attach() and detach(), and a queued one waits until serve()
 * runs.
 */
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/manager/GuiSaveScreenBridge.h>
#include <app/common/gui/ports/GuiSaveLoadScreen.h>
#include <app/common/gui/product/hud/GuiAutoSaveIcon.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::gui {

namespace {

// The name is the only handle on the screen: creation sets it and the lookups below search for it,
// so both must use this constant.
constexpr const char* kSaveLoadScreenName = "#SaveLoadWin32";
constexpr float kSaveNoticeTime = 6000.0f;  // milliseconds

// Null until a factory is registered. It is atomic so that registering and reading may happen on
// different threads.
std::atomic<GuiSaveLoadScreen::Factory> gSaveLoadFactory{nullptr};

}  // namespace

void GuiSaveLoadScreen::setFactory(Factory factory) {
    gSaveLoadFactory.store(factory);
}
GuiSaveLoadScreen::Factory GuiSaveLoadScreen::getFactory() {
    return gSaveLoadFactory.load();
}

// ---- save/load screen ----

GuiSaveLoadScreen* GuiManager::findSaveLoadScreen() {
    // Takes no hold of its own. A missing product and one of another type both come back as null,
    // so callers need a single test.
    GuiProduct* p = findProductByName(kSaveLoadScreenName, true);
    return p ? dynamic_cast<GuiSaveLoadScreen*>(p->getAccessor(kAccessSaveLoadWin32)) : nullptr;
}

void GuiManager::createSaveLoadScreen(bool saveMode, std::int32_t count, bool gameEntryFlag,
                                      std::int32_t gameEntryIndex) {
    GuiManagerHold hold(this);
    // Loaded once into a local, so the pointer tested is the pointer called even if the factory is
    // replaced in between.
    const GuiSaveLoadScreen::Factory factory = GuiSaveLoadScreen::getFactory();
    if (!factory) {
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] no save and load screen in this build\n");
        return;
    }
    GuiSaveLoadScreen* screen = factory(saveMode, count, gameEntryFlag, gameEntryIndex);
    if (!screen) return;
    // A negative id means the screen got no place among the products. It has not been added yet,
    // so it must be deleted here.
    if (screen->getId() < 0) {
        delete screen;
        return;
    }
    // Named before it is added, because every later access goes through the name.
    screen->setName(kSaveLoadScreenName);
    // It runs while the game is paused, over the pause's background.
    screen->setFlags(GuiProduct::kFlagKeepsRunning, true);
    screen->setDrawLayer(kPauseScreensLayer);
    addProduct(screen);
    screen->open(false, true);
}

void GuiManager::closeSaveLoadScreen() {
    GuiManagerHold hold(this);
    GuiProduct* screen = findProductByName(kSaveLoadScreenName, false);
    if (!screen) return;
    // Set before close(), so that the closing step already finds the mark that lets it destroy the
    // screen.
    screen->setFlags(GuiProduct::kFlagAutoDestroy, true);
    screen->close(false);
    // The save screen has no closing of its own: closed at once, it never passes the closing
    // step that destroys a screen, and a screen left standing closed keeps the next save's
    // screen from opening. One destruction request, however often it is closed.
    if (screen->stateByte() == GuiProduct::kClosed) {
        cancelDestroyRequests(screen->getId());
        destroyProduct(screen->getId(), false);
    }
}

bool GuiManager::isSaveLoadScreenPresent() {
    return findProductByName(kSaveLoadScreenName, true) != nullptr;
}

// Returns 1 once the screen has a result and 0 before that or without a screen. The slot is
// written only in the first case, so a caller's variable keeps its value while it polls; null is
// accepted by callers that only want to know whether it is done.
std::int32_t GuiManager::getSaveLoadResult(std::int32_t* slot) {
    GuiManagerHold hold(this);
    GuiSaveLoadScreen* screen = findSaveLoadScreen();
    std::int32_t chosen = -1;
    const bool done = screen && screen->getResult(&chosen);
    if (done && slot) *slot = chosen;
    return done ? 1 : 0;
}

void GuiManager::resetSaveLoadResult() {
    GuiManagerHold hold(this);
    if (GuiSaveLoadScreen* screen = findSaveLoadScreen()) screen->restart();
}

bool GuiManager::isSaveLoadIdle() {
    GuiManagerHold hold(this);
    GuiSaveLoadScreen* screen = findSaveLoadScreen();
    // No screen counts as idle, so a caller waiting for idleness does not wait for a screen that
    // has gone.
    return screen ? screen->isIdle() : true;
}

void GuiManager::setSaveLoadMode(std::int32_t mode) {
    GuiManagerHold hold(this);
    if (GuiSaveLoadScreen* screen = findSaveLoadScreen()) screen->showDescription(mode);
}

void GuiManager::reportSaveLoadResult(bool success) {
    GuiManagerHold hold(this);
    if (GuiSaveLoadScreen* screen = findSaveLoadScreen()) screen->reportResult(success);
}

// Only the middle argument is used: it is the slot whose thumbnail the screen creates.
void GuiManager::setSaveLoadSlot(std::int32_t, std::int32_t slot, std::int32_t) {
    GuiManagerHold hold(this);
    if (GuiSaveLoadScreen* screen = findSaveLoadScreen()) screen->createThumbnail(slot);
}

void GuiManager::onSaveIconPicture(std::int32_t index, bool present) {
    GuiManagerHold hold(this);
    if (GuiSaveLoadScreen* screen = findSaveLoadScreen()) screen->onThumbnailPicture(index, present);
}

void GuiManager::setSaveLoadSelection(std::int32_t, std::int32_t value) {
    GuiManagerHold hold(this);
    if (GuiSaveLoadScreen* screen = findSaveLoadScreen()) screen->onSlotChanged(value);
}

// ---- the save flows' notices ----

std::int32_t GuiManager::openSaveNotice(const char* windowName, const char* textId, const char* first,
                                        const char* second) {
    GuiManagerHold hold(this);
    GuiString format, values[2];
    format.set(textId ? textId : "");
    GuiTextArgument arguments[2];
    const char* given[2] = {first, second};
    std::int32_t count = 0;
    // Stops at the first null, so a second value without a first is ignored: ("a", null) gives
    // count 1, (null, "b") gives 0. The strings live in values because arguments only point at
    // their text, which must last until localizeTextCodes has run.
    for (std::int32_t i = 0; i < 2 && given[i]; ++i, ++count) {
        values[i].set(given[i]);
        arguments[i].text = values[i].text() ? values[i].text() : "";
    }
    char text[512];
    util::localizeTextCodes(text, sizeof text, format.text() ? format.text() : "", arguments, count);
    // A text with a bar would read as a question: the notice has no choices.
    for (char* c = text; *c; ++c)
        if (*c == '|') *c = '/';
    const std::int32_t id = openMessage(windowName, text, false, kMessageY);
    auto* window = dynamic_cast<GuiMessageWindow*>(findProduct(id, true));
    // Callers see -1 for failure; the bridge turns any id from 0 up into true.
    if (!window) return -1;
    // The player puts it away with confirm or cancel; it goes by itself after a while, so that
    // no save flow waits for a player who is not there.
    window->setAutoCloseTime(kSaveNoticeTime);
    window->open(false, true);
    setFocusProduct(window, true);
    return id;
}

// ---- auto-save icon ----

std::int32_t GuiManager::showAutoSaveIcon(std::int32_t corner) {
    GuiManagerHold hold(this);
    // There is one icon at a time. While its id is held, another call builds nothing and only
    // moves and opens the existing icon; after a failed build the id stays negative, so the next
    // call tries again.
    if (autoSaveIconId_ < 0) {
        auto* icon = new GuiAutoSaveIcon();
        if (icon->getId() < 0) {
            delete icon;
        } else {
            icon->build();
            // It outlives the destruction of all screens.
            icon->setFlags(GuiProduct::kFlagPersistent, true);
            autoSaveIconId_ = icon->getId();
        }
    }
    debugPrintf("[GUI] showAutoSaveIcon()=%d\n", autoSaveIconId_);
    GuiProduct* product = autoSaveIconId_ >= 0 ? findProduct(autoSaveIconId_, true) : nullptr;
    auto* icon = product ? static_cast<GuiAutoSaveIcon*>(product->getAccessor(kAccessAutoSaveIcon)) : nullptr;
    if (icon) {
        icon->setPosition(corner);
        icon->open(false, true);
    }
    return autoSaveIconId_;
}

void GuiManager::hideAutoSaveIcon() {
    GuiManagerHold hold(this);
    debugPrintf("[GUI] hideAutoSaveIcon(%d)\n", autoSaveIconId_);
    GuiProduct* product = autoSaveIconId_ >= 0 ? findProduct(autoSaveIconId_, true) : nullptr;
    if (!product || !product->getAccessor(kAccessAutoSaveIcon)) return;
    product->setFlags(GuiProduct::kFlagAutoDestroy, true);
    product->close(false);
    // The id is forgotten at once, while the icon may still be closing, so a new show builds a
    // fresh icon. The pause sequence also waits for this id to turn negative before it goes on
    // after a save.
    autoSaveIconId_ = -1;
}

// ---- the save worker's calls, handed to the main thread ----

void GuiSaveScreenBridge::attach() {
    {
        // The thread and the attached flag are set before the bridge is published below, so a
        // worker that finds it there does not meet it half set up.
        std::lock_guard<std::mutex> guard(mutex_);
        mainThread_ = std::this_thread::get_id();
        attached_ = true;
    }
    setSaveScreenControl(this);
}

void GuiSaveScreenBridge::detach() {
    // Withdrawn only if it is still the registered control, so that another one registered since
    // then stays in place.
    if (getSaveScreenControl() == this) setSaveScreenControl(nullptr);
    std::lock_guard<std::mutex> guard(mutex_);
    attached_ = false;
    // The waiting calls keep their preset absent answers.
    for (Call* c = head_; c; c = c->next) c->done = true;
    head_ = tail_ = nullptr;
    served_.notify_all();
}

// The Call belongs to the caller's stack. It may be linked into the queue without a copy because
// this function does not return before the call is done. When detached it returns at once and the
// caller reads the answer it preset.
void GuiSaveScreenBridge::call(Call& c) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (!attached_) return;
    // The GUI thread must not wait here: it is the one that runs serve(), so it would wait for
    // itself. The mutex is released first because run() reaches other code, and a call coming back
    // into the bridge would lock it a second time.
    if (std::this_thread::get_id() == mainThread_) {
        guard.unlock();
        run(c);
        return;
    }
    if (tail_)
        tail_->next = &c;
    else
        head_ = &c;
    tail_ = &c;
    // The predicate covers both a spurious wake-up and a notify meant for another caller, since
    // all waiting calls share one condition variable.
    served_.wait(guard, [&] { return c.done; });
}

void GuiSaveScreenBridge::serve() {
    {
        // The GUI starts on the initializer thread, whose save jobs call in later: from the
        // first serve on, only the thread that updates the GUI runs calls at once.
        std::lock_guard<std::mutex> guard(mutex_);
        mainThread_ = std::this_thread::get_id();
    }
    // Tested before the queue is emptied, so a screen opened by a queued call below is restarted
    // on the next serve(), not in the one that opened it.
    if (restartPending_) {
        restartPending_ = false;
        manager_->resetSaveLoadResult();
    }
    for (;;) {
        Call* c;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            c = head_;
            if (!c) return;
            // The call is unlinked before it runs, so detach() no longer sees it; serve() alone
            // then marks it done.
            head_ = c->next;
            if (!head_) tail_ = nullptr;
        }
        // Run without the mutex, so other threads can queue calls meanwhile; the loop picks those
        // up before it returns.
        run(*c);
        std::lock_guard<std::mutex> guard(mutex_);
        // After this the worker may return and its Call disappear as soon as the guard is
        // released, so c must not be touched again.
        c->done = true;
        served_.notify_all();
    }
}

void GuiSaveScreenBridge::run(Call& c) {
    GuiManager* m = manager_;
    switch (c.kind) {
        case kOpenScreen:
            // One screen at a time: an open one answers that none could be opened.
            if (m->isSaveLoadScreenPresent()) break;
            m->createSaveLoadScreen(c.flagA, c.a, c.flagB, c.b);
            // Creation returns nothing, so success is read from whether the screen can now be
            // found: no factory, a null screen or a negative id all answer false.
            c.answer = m->isSaveLoadScreenPresent();
            restartPending_ = c.answer;
            break;
        case kIsScreenOpen: {
            // A screen closed by cancel, or finished without a result, is one the worker
            // waits on no longer: it goes, and the worker's flow ends without a slot.
            GuiSaveLoadScreen* screen = m->findSaveLoadScreen();
            // No screen reads as closed. Asking has an effect: a screen that no longer counts as
            // open is also closed here, so the worker need not do it.
            const std::uint8_t state = screen ? screen->stateByte() : std::uint8_t(GuiProduct::kClosed);
            c.answer = screen && state != GuiProduct::kClosing && state != GuiProduct::kClosed && !screen->isAbandoned();
            if (screen && !c.answer) m->closeSaveLoadScreen();
            break;
        }
        case kReport:
            lastResult_ = c.flagA ? 1 : 0;
            m->reportSaveLoadResult(c.flagA);
            break;
        case kIsResultDone:
            // Finished, and the notice of the outcome read (or gone by itself).
            c.answer = !m->isSaveLoadScreenPresent() || (m->getSaveLoadResult(nullptr) != 0 && m->isSaveLoadIdle());
            break;
        case kCloseScreen:
            m->closeSaveLoadScreen();
            break;
        case kRefresh:
            m->setSaveLoadSelection(0, c.a);
            break;
        case kOpenMessage:
            m->openMessage(c.name, c.text, false, GuiManager::kMessageY);
            break;
        case kOpenNotice:
            c.answer = m->openSaveNotice(c.name, c.text, c.first, c.second) >= 0;
            break;
        case kIsMessageOpen:
            c.answer = m->findWindow(c.name) >= 0;
            break;
        case kCloseMessage:
            if (std::int32_t id = m->findWindow(c.name); id >= 0) m->closeWindow(id);
            break;
        case kShowIcon:
            m->showAutoSaveIcon(1);  // the save's icon stands in the corner
            break;
        case kHideIcon:
            m->hideAutoSaveIcon();
            break;
    }
}

bool GuiSaveScreenBridge::openSaveScreen(bool saveMode, std::int32_t count, bool flag,
                                         std::int32_t automaticPosition) {
    Call c{kOpenScreen};
    c.flagA = saveMode;
    c.flagB = flag;
    c.a = count;
    c.b = automaticPosition;
    call(c);
    return c.answer;
}

bool GuiSaveScreenBridge::isSaveScreenOpen() {
    Call c{kIsScreenOpen};
    call(c);
    return c.answer;
}

void GuiSaveScreenBridge::reportSaveResult(bool success) {
    Call c{kReport};
    c.flagA = success;
    call(c);
}

bool GuiSaveScreenBridge::isSaveResultDone() {
    Call c{kIsResultDone};
    // Preset to true, so a worker that asks while the bridge is detached, or is released by
    // detach(), stops waiting instead of asking for ever.
    c.answer = true;
    call(c);
    return c.answer;
}

void GuiSaveScreenBridge::closeSaveScreen() {
    Call c{kCloseScreen};
    call(c);
}

void GuiSaveScreenBridge::refreshSaveScreen(std::int32_t position) {
    Call c{kRefresh};
    c.a = position;
    call(c);
}

void GuiSaveScreenBridge::openSystemMessage(const char* windowName, const char* textId) {
    Call c{kOpenMessage};
    c.name = windowName;
    c.text = textId;
    call(c);
}

bool GuiSaveScreenBridge::openSystemNotice(const char* windowName, const char* textId, const char* first,
                                           const char* second) {
    Call c{kOpenNotice};
    c.name = windowName;
    c.text = textId;
    c.first = first;
    c.second = second;
    call(c);
    return c.answer;
}

bool GuiSaveScreenBridge::isSystemMessageOpen(const char* windowName) {
    Call c{kIsMessageOpen};
    c.name = windowName;
    call(c);
    return c.answer;
}

void GuiSaveScreenBridge::closeSystemMessage(const char* windowName) {
    Call c{kCloseMessage};
    c.name = windowName;
    call(c);
}

void GuiSaveScreenBridge::showAutoSaveIcon() {
    Call c{kShowIcon};
    call(c);
}

void GuiSaveScreenBridge::hideAutoSaveIcon() {
    Call c{kHideIcon};
    call(c);
}

}  // namespace vireo::gui
