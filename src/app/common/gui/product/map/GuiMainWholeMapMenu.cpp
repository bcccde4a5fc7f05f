/*
 * Runs the whole-map screen of the main menu: a row list, a tab bar of layers, a key guide and
 * help text around a separate map screen that it creates as a child. Pad input arrives through one
 * listener as single actions, which change the row, tab, layer or list mode and then redraw the
 * matching parts. User points are made in a chain of screens: a placing screen, then an icon
 * window, or a command window for a point that exists. Those screens are held by id, and while one
 * is open the menu counts as not idle and ignores its own pad actions. Each update looks for
 * closed screens, carries their outcome on to the next step and closes the menu once the map has
 * closed.
 */
#include <app/common/gui/product/map/GuiMainWholeMapMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/map/GuiMainWholeMap.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>
#include <app/common/gui/product/map/GuiMainUserDestPoint.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/map/GuiWorldMapParts.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

namespace pad = io::pad;

void play(std::int32_t sound) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
}

bool fullOpen() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isMenuFullOpen();
}

class MapMenuListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = dynamic_cast<GuiMainWholeMapMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        // The idle test keeps the list and tabs still while a choice window or the placing screen
        // works on the chosen row and slot.
        if (!menu || !menu->isIdle() || !readMenuPad(hidId, &pressed, &moves)) return;
        // The first match wins, so one call performs at most one action. Left button 1 together
        // with confirm changes the tab and drops the confirm.
        if (pressed & pad::kLeftButton3)
            menu->onReturnToPlayer();
        else if (pressed & pad::kLeftButton1)
            menu->onPreviousTab();
        else if (pressed & pad::kRightButton1)
            menu->onNextTab();
        else if (pressed & io::cancelButtonMask)
            menu->onCancel(true);
        else if (moves & pad::kLeftButtonUp)
            menu->onPreviousRow();
        else if (moves & pad::kLeftButtonDown)
            menu->onNextRow();
        else if (pressed & io::confirmButtonMask)
            menu->onConfirm();
        else if (pressed & pad::kRightButtonUp)
            menu->onShowOverview();
        else if (pressed & pad::kRightButtonLeft)
            menu->onToggleUserList();
    }
};
MapMenuListener gListener;

// The input of the menu's choice windows: moves, decisions and cancels go to the menu found
// by its name (the listener keeps no screen).
class ChoiceWindowListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* window = dynamic_cast<GuiMessageWindow*>(product);
        GuiManager* manager = getGuiManager();
        std::uint32_t pressed = 0, moves = 0;
        if (!window || !manager || !readMenuPad(hidId, &pressed, &moves)) return;
        auto* menu = dynamic_cast<GuiMainWholeMapMenu*>(manager->findProductByName("#MainWholeMapMen", false));
        // Read before the input is handled, because the result is -1 both for a cursor move and
        // for no input at all. Comparing the two indices tells them apart.
        const std::int32_t before = window->cursorIndex();
        const std::int32_t result = GuiMainWholeMapMenu::handleChoiceInput(window, pressed, moves);
        // The window has already taken the input here. Its outcome goes on only if it is still the
        // one the menu tracks, so a window the menu has let go of cannot change the chosen point.
        if (!menu || menu->choiceWindow() != window->getId()) return;
        if (result >= 0)
            menu->onChoiceDecided(result);
        else if (result == -2)
            menu->onChoiceCancelled();
        else if (window->cursorIndex() != before)
            menu->onChoiceMoved(window->cursorIndex());
    }
};
ChoiceWindowListener gChoiceListener;

// The order is shared with onChoiceDecided(): 0 picks an icon, 1 moves the point, 2 removes it.
// kCommandHelps is indexed by the same cursor, so both tables must be reordered together.
constexpr const char* kCommandChoices[] = {"$m_res_fl_wmw26", "$m_res_fl_wmw27", "$m_res_fl_wmw28"};
constexpr const char* kCommandHelps[] = {"$m_res_fl_wmh06", "$m_res_fl_wmh07", "$m_res_fl_wmh08"};

}  // namespace

GuiProduct* createWholeMapMenuScreen(GuiProduct* owner) {
    auto* menu = new GuiMainWholeMapMenu(owner);
    // A negative id means the screen got no place in the manager. The caller then receives null
    // and owns nothing.
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}

GuiMainWholeMapMenu::GuiMainWholeMapMenu(GuiProduct* owner) : GuiProduct("#MainWholeMapMen"), owner_(owner) {
    debugPrintf("GuiMainWholeMapMenu()%s\n", DebugAddress(this).c_str());
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning, true);
    for (std::int32_t& t : tabs_) t = -1;
    setRoot(new GuiFrame());
    // Set before close(), which goes straight to the base class in this state instead of waiting
    // for a map to close.
    setState(kCreatedClosed);
    close(true);
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager()) {
        manager->addProduct(this);
        buildTabList(0);
    }
}

GuiMainWholeMapMenu::~GuiMainWholeMapMenu() {
    debugPrintf("~GuiMainWholeMapMenu()%s\n", DebugAddress(this).c_str());
    GuiManager* manager = getGuiManager();
    if (manager) {
        // An id can outlive its screen, so each one is looked up again before it is destroyed.
        for (std::int32_t id : {choiceId_, placingId_})
            if (id >= 0 && manager->findProduct(id, false)) manager->destroyProduct(id, true);
    }
    // The map is a child screen (destroyed with the menu); one still standing goes now.
    if (manager && mapId_ >= 0 && manager->findProduct(mapId_, false)) manager->destroyProduct(mapId_, true);
    mapId_ = -1;
}

bool GuiMainWholeMapMenu::overviewAllowed() const { return fullOpen() || isStoryProgressReached(10); }

// True when no choice window or placing screen is tracked and the user point panel is not playing
// action 1 or 3. A missing map or panel does not make the menu busy.
bool GuiMainWholeMapMenu::isIdle() const {
    GuiMainWholeMap* wm = map();
    if (choiceId_ >= 0 || placingId_ >= 0) return false;
    GuiActionObject* panel = wm ? wm->userPointPanel() : nullptr;
    return !(panel && (panel->isActionPlaying(1) || panel->isActionPlaying(3)));
}

// Looks the map up by id on every call rather than keeping a pointer, so a map destroyed elsewhere
// gives null instead of a stale address. Callers have to be ready for null.
GuiMainWholeMap* GuiMainWholeMapMenu::map() const {
    GuiManager* manager = getGuiManager();
    GuiProduct* product = manager && mapId_ >= 0 ? manager->findProduct(mapId_, false) : nullptr;
    return dynamic_cast<GuiMainWholeMap*>(product);
}

void GuiMainWholeMapMenu::createMap() {
    GuiManager* manager = getGuiManager();
    auto* created = new GuiMainWholeMap(manager ? manager->getProvider(kMapResource) : nullptr);
    if (created->getId() < 0) {
        // Without a screen id the map cannot be run by the manager.
        delete created;
        // Stops updateOpening() from trying to build the map again.
        mapFailed_ = true;
        return;
    }
    created->setParentId(getId());
    // Must be stored before fillTabBar(), which reaches the map through map() and this id.
    mapId_ = created->getId();
    GuiMainWholeMap* wm = created;
    fillTabBar();
    wm->attachNaviMap();
    // The tabs held so far were built by the constructor for layer 0. With the navigation map
    // attached the layer really shown is known, so list, bar and header are built again from it.
    buildTabList(wm->shownLayer());
    fillTabBar();
    wm->refreshLayerHeader(tabIndex_);
    row_ = 0;
    wm->selectRow(0);
    if (manager) manager->updateFingerCursor();
    // Opened last, when tabs, header and selected row are already in place.
    wm->open(false, false);
}

// Skips the provider test and the opening step, but still does nothing when a map exists.
void GuiMainWholeMapMenu::createMapForTest() {
    if (mapId_ < 0) createMap();
}

void GuiMainWholeMapMenu::updateOpening(float ms) {
    // The map's parts are the resident "gr_mainmenu": ready once the manager has it.
    GuiManager* manager = getGuiManager();
    if (openingStep_ == 0) {
        // Raised before the attempt, so later opening frames go straight to the base class. If the
        // provider is missing on this frame, mapFailed_ is set and the menu opens without a map.
        openingStep_ = 1;
        if (mapId_ < 0 && !mapFailed_) {
            if (manager && manager->getProvider(kMapResource))
                createMap();
            else
                mapFailed_ = true;
        }
    }
    GuiProduct::updateOpening(ms);
}

// Polls the two child screens by id. The placing screen comes first because its outcome may open a
// choice window, which the second half then finds in choiceId_ on the same frame.
void GuiMainWholeMapMenu::watchWindows() {
    GuiMainWholeMap* wm = map();
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    // The placing screen: gone from outside counts as cancelled.
    if (placingId_ >= 0) {
        GuiProduct* placing = manager->findProduct(placingId_, false);
        if (!placing || placing->stateByte() == kClosed) {
            auto* move = dynamic_cast<GuiMainDestPointMove*>(placing);
            // Has to be read before destroyProduct() below, since the answer lives in the placing
            // screen.
            const bool cancelled = !placing || (move && move->isCancelled());
            placingResult_ = cancelled ? 0 : 1;
            if (placing) manager->destroyProduct(placingId_, true);
            // Cleared before afterPlacing() and the refreshes, as the help text and isIdle() both
            // depend on it.
            placingId_ = -1;
            afterPlacing(cancelled);
            if (cancelled) refreshKeyGuide();
            refreshHelpText();
            manager->updateFingerCursor();
        }
    }
    if (choiceId_ >= 0) {
        GuiProduct* window = manager->findProduct(choiceId_, false);
        const std::uint8_t state = window ? window->stateByte() : std::uint8_t(kClosed);
        // A window counts as finished as soon as it starts closing, so the list comes back without
        // waiting for the animation. A closing window is left to destroy itself, a closed one is
        // destroyed here.
        if (!window || state == kClosing || state == kClosed) {
            if (window && state == kClosing) window->setFlags(kFlagAutoDestroy, true);
            if (window && state == kClosed) manager->destroyProduct(choiceId_, true);
            choiceId_ = -1;
            windowKind_ = 0;
            // If a placing screen is up, the point is still being worked on, so marker and row
            // stay as they are.
            if (placingId_ < 0 && wm) {
                wm->removeRowMarker();
                // Row 0 is the entry that adds a point. After adding one the selection jumps to
                // its row, one past the slot: slot 2 gives row 3. With no chosen slot it stays on
                // row 0.
                if (row_ == 0) row_ = chosenSlot_ >= 0 ? chosenSlot_ + 1 : 0;
                wm->selectRow(row_);
                manager->updateFingerCursor();
                refreshHelpText();
                refreshKeyGuide();
            }
        }
    }
}

void GuiMainWholeMapMenu::update(float ms) {
    GuiManager* manager = getGuiManager();
    // 2. The top menu taking the focus cancels the map silently.
    if (manager && isActive()) {
        GuiProduct* top = manager->findProductByName("#MainTopMenu", false);
        if (top && manager->getFocusProduct() == top && manager->getFocusProduct() != this) {
            onCancel(false);
            if (GuiProduct* alert = manager->findProductByName("alertWin", false)) alert->close(true);
        }
    }
    // 3. The map closed: the menu follows.
    GuiMainWholeMap* wm = map();
    if (wm && wm->stateByte() == kClosed) {
        if (manager) manager->destroyProduct(mapId_, true);
        mapId_ = -1;
        // The map has just been destroyed. Clearing the local pointer makes the tab bar and stick
        // steps below skip it.
        wm = nullptr;
        // Calls the base close directly, since there is no map left to wait for. A menu with an
        // owner closes at once, one without an owner closes in the normal way.
        GuiProduct::close(owner_ != nullptr);
    }
    watchWindows();
    // 6. The tab bar hides while a window is up.
    if (wm && wm->tabBar() && tabCount_ > 1 && wm->hasParentLayer())
        wm->tabBar()->setHidden(!isIdle());
    // 7. The sticks.
    if (isActive() && wm && isIdle() && getHidId() != kNoHidId) {
        io::Hid* hid = io::getHid();
        io::PadState* p = hid ? hid->pads[getHidId() - kFirstPadHidId] : nullptr;
        if (p) onSticks(p->leftStick.x, p->leftStick.y, p->rightStick.x, p->rightStick.y);
    }
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &gListener);
    // Stored after the comparison, so the next frame compares against the state this one ended in.
    seenState_ = stateByte();
    refreshKeyGuide();
}

// Any left stick movement scrolls, while zoom needs the right stick pushed further than the left.
// Left (0.3, 0.4) has length 0.5: a right stick at 0.6 scrolls and zooms, one at 0.4 just scrolls.
void GuiMainWholeMapMenu::onSticks(float lx, float ly, float rx, float ry) {
    GuiMainWholeMap* wm = map();
    if (!wm) return;
    const float left = std::sqrt(lx * lx + ly * ly), right = std::sqrt(rx * rx + ry * ry);
    if (left > 0.0f) wm->scrollView(lx, ly);
    if (right > left) wm->zoomByStick(rx, ry);
}

// Closing takes two stages when a map exists: this call starts the map closing, and update()
// closes the menu itself once the map reports kClosed. In that case the immediate argument has no
// effect.
void GuiMainWholeMapMenu::close(bool immediate) {
    GuiMainWholeMap* wm = map();
    if (stateByte() == kCreatedClosed || !wm) {
        GuiProduct::close(immediate);
        return;
    }
    if (auto* menu = dynamic_cast<GuiMainMenu*>(owner_)) menu->setHeaderText("");
    detachListener();
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    wm->close(false);
}

void GuiMainWholeMapMenu::updateClosing(float ms) {
    GuiMainWholeMap* wm = map();
    // Holds the menu in its closing state until the map has finished, so that it does not
    // disappear first.
    if (wm && wm->stateByte() != kClosed) return;
    GuiProduct::updateClosing(ms);
}

void GuiMainWholeMapMenu::activate() {
    if (isIdle()) refreshKeyGuide();
    GuiProduct::activate();
    debugPrintf("[GUI] GuiMainWholeMapMenu : focused\n");
}

void GuiMainWholeMapMenu::deactivate() {
    if (auto* menu = dynamic_cast<GuiMainMenu*>(owner_)) menu->setHeaderText("");
    GuiProduct::deactivate();
}

// Gives a point rather than an area, as both corners are equal. It lies 30 units left of the row:
// a row at x = 100 gives 70. Without a map, rows or a row position the result is all zeros.
void GuiMainWholeMapMenu::getCursorRect(Vector* out) {
    GuiMainWholeMap* wm = map();
    float x = 0.0f, y = 0.0f;
    if (wm && wm->rowCount() > 0 && wm->rowPosition(row_, &x, &y)) {
        *out = Vector(x - 30.0f, y, x - 30.0f, y);
        return;
    }
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void GuiMainWholeMapMenu::refreshHelpText() {
    GuiMainWholeMap* wm = map();
    const char* text = "$m_res_fl_wmwh";
    if (wm) {
        // In the user list an open placing screen decides the text before the row does, and row 0
        // has its own text because confirming it adds a point.
        if (wm->listMode() == 1)
            text = placingId_ >= 0 ? "$m_res_fl_wmh03" : row_ != 0 ? "$m_res_fl_wmh02" : "$m_res_fl_wmh01";
        else
            text = wm->hasParentLayer() ? "$m_res_fl_wmwh" : "$m_res_fl_wmh00";
    }
    std::snprintf(help_, sizeof help_, "%s", text);
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

void GuiMainWholeMapMenu::refreshKeyGuide() {
    GuiMainWholeMap* wm = map();
    // Emptied first, so when the map is missing, the menu is busy or the depth is not 1 or 2, the
    // header is cleared instead of showing keys that do not work.
    guide_[0] = '\0';
    if (wm && isIdle()) {
        const std::int32_t depth = wm->getLayerDepth();
        if (depth == 1 || depth == 2) {
            const bool flag26 = db::hasDatabaseConfig() && db::getConfigFlag(26);
            // Text ids are joined without separators. With flag 26 off, list mode 0 and the
            // overview allowed, the result is
            // $m_res_fl_wmb03$m_res_fl_wmb01$m_res_fl_wmb13$m_res_fl_wmb09.
            std::snprintf(guide_, sizeof guide_, "$m_res_fl_wmb03%s%s%s", flag26 ? "$m_res_fl_wmb17" : "$m_res_fl_wmb01",
                          wm->listMode() == 1 ? "$m_res_fl_wmb14" : "$m_res_fl_wmb13",
                          overviewAllowed() ? "$m_res_fl_wmb09" : "");
        }
    }
    if (auto* menu = dynamic_cast<GuiMainMenu*>(owner_)) menu->setHeaderText(guide_);
}

// ---- pad actions ----

void GuiMainWholeMapMenu::onReturnToPlayer() {
    GuiMainWholeMap* wm = map();
    if (!wm || !wm->hasParentLayer()) return;
    wm->returnToPlayerLayer();
    row_ = 0;
    wm->selectRow(0);
    // The layer has changed, so the tabs are rebuilt first: the bar and the header both use the
    // tabIndex_ found here.
    buildTabList(wm->shownLayer());
    fillTabBar();
    wm->refreshLayerHeader(tabIndex_);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    refreshKeyGuide();
}

void GuiMainWholeMapMenu::onPreviousTab() {
    if (tabCount_ < 2) return;
    tabIndex_ = wholemap::previousIndex(tabIndex_, tabCount_);
    afterTabChange();
}

void GuiMainWholeMapMenu::onNextTab() {
    // On the overview the list is empty: nothing to step through.
    if (tabCount_ < 2) return;
    tabIndex_ = wholemap::nextIndex(tabIndex_, tabCount_);
    afterTabChange();
}

void GuiMainWholeMapMenu::onPreviousRow() {
    GuiMainWholeMap* wm = map();
    const std::int32_t count = wm ? wm->rowCount() : 0;
    // A missing map counts as zero rows and returns here, which is why afterRowChange() can use
    // the map without testing it.
    if (count < 2) return;
    row_ = wholemap::previousIndex(row_, count);
    afterRowChange();
}

void GuiMainWholeMapMenu::onNextRow() {
    GuiMainWholeMap* wm = map();
    const std::int32_t count = wm ? wm->rowCount() : 0;
    if (count < 2) return;
    row_ = wholemap::nextIndex(row_, count);
    afterRowChange();
}

void GuiMainWholeMapMenu::afterRowChange() {
    GuiMainWholeMap* wm = map();
    wm->selectRow(row_);
    play(5);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    // The view follows the selection in the layer list, and not in the user point list. Rows that
    // are not usable have no icon to go to.
    if (wm->listMode() == 0 && wm->hasParentLayer() && wm->row(row_).usable) wm->focusIcon(wm->row(row_).key, false);
    refreshHelpText();
}

void GuiMainWholeMapMenu::afterTabChange() {
    GuiMainWholeMap* wm = map();
    if (!wm) return;
    row_ = 0;
    wm->selectRow(0);
    // The target layer is taken from tabs_ before buildTabList() wipes and refills that array. The
    // rebuild also finds tabIndex_ again for the new layer.
    wm->setGlobalMapLayerIndex(tabs_[tabIndex_]);
    buildTabList(wm->shownLayer());
    wm->refreshLayerHeader(tabIndex_);
    // A filter left on from the previous layer is switched off.
    if (wm->iconFilter()) wm->toggleIconFilter();
    if (wm->hasParentLayer() && wm->row(0).usable) wm->focusIcon(wm->row(0).key, true);
    refreshHelpText();
    refreshKeyGuide();
    play(67);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

// In the user list, row 0 creates a point and the other rows open the commands for theirs. In the
// layer list, confirm enters the layer of the row. Paths that cannot go on return early, so rows,
// tabs and guide are refreshed after a real layer change, or when there is no map.
void GuiMainWholeMapMenu::onConfirm() {
    GuiMainWholeMap* wm = map();
    GuiManager* manager = getGuiManager();
    if (wm) {
        if (wm->listMode() == 1) {
            if (row_ == 0) {
                const std::int32_t slot = wm->findFreeUserSlot();
                // A negative slot means no free place for another point, so an alert is shown
                // instead. The name lookup keeps it to one alert at a time.
                if (slot < 0) {
                    if (manager && manager->findProductByName("alertWin", false)) {
                        debugPrintf("alertWinがあるのにまた作ろうとした\n");
                        return;
                    }
                    GuiString text;
                    text.set("$m_res_fl_wmw32");
                    const std::int32_t id = manager ? manager->createNamedSystemMessage(
                                                          "alertWin", 0, 0, 0, 0, text.text() ? text.text() : "", true,
                                                          0.0f, 0, 1, 0, 0, false, 0)
                                                    : -1;
                    if (auto* alert = findMessageWindow(id)) {
                        alert->setPlacement(1, 1);
                        alert->setDrawLayer(2);
                        // The alert is not stored in choiceId_, so watchWindows() does not follow
                        // it. This flag lets it remove itself, and update() finds it by name if
                        // the top menu takes the focus.
                        alert->setFlags(kFlagKeepsRunning | kFlagAutoDestroy, true);
                        alert->open(false, true);
                    }
                    return;
                }
                GuiDestPointManager* points = GuiDestPointManager::instance();
                GuiDestPoint* p = points ? points->userPoint(wm->shownLayer(), slot) : nullptr;
                if (!p) return;
                const Vector at = wm->getCentreWorldPosition();
                // The point is written to its slot at the centre of the view before placing
                // begins. It therefore exists already if the player cancels, and afterPlacing()
                // has to remove it.
                p->position.x = at.x;
                p->position.y = at.y;
                p->position.z = at.z;
                p->position.w = 1.0f;
                p->kind = 30;
                points->showUserPoint(wm->shownLayer(), slot);
                points->markChanged();
                chosenSlot_ = slot;
                openPlacing(slot, 0);
            } else {
                chosenSlot_ = wm->rowSlot(row_);
                if (chosenSlot_ < 0) return;
                openCommandWindow();
            }
            play(4);
            wm->placeRowMarker();
            return;
        }
        // On a depth 0 layer the first row leads back to the layer of the player. Other rows enter
        // their own layer, and a refusal leaves everything unchanged.
        if (wm->getLayerDepth() == 0 && row_ == 0) {
            wm->returnToPlayerLayer();
        } else if (!wm->enterRowLayer(row_)) {
            return;
        }
        buildTabList(wm->shownLayer());
        fillTabBar();
        wm->refreshLayerHeader(tabIndex_);
    }
    row_ = 0;
    if (wm) wm->selectRow(0);
    if (manager) manager->updateFingerCursor();
    refreshKeyGuide();
    refreshHelpText();
}

// Goes back one level at a time: from the overview to the layer it was opened from, from the user
// list to the layer list, and otherwise out of the menu.
void GuiMainWholeMapMenu::onCancel(bool withSound) {
    GuiMainWholeMap* wm = map();
    GuiManager* manager = getGuiManager();
    // An overview the map opened on has no layer to go back to: cancel leaves the map, as on
    // any layer (doing nothing there kept the player in the menu for good).
    if (wm && wm->getLayerDepth() == 0 && wm->shownLayer() == 0 && returnLayer_ >= 0) {
        wm->setGlobalMapLayerIndex(returnLayer_);
        wm->focusPlayer();
        // onShowOverview() emptied the tabs, so list and bar are built again for the layer
        // returned to.
        buildTabList(returnLayer_);
        fillTabBar();
        wm->refreshLayerHeader(tabIndex_);
        // Forgets the way back, so the next cancel goes on to leave the list or the menu.
        returnLayer_ = -1;
        row_ = 0;
        wm->selectRow(0);
        if (manager) manager->updateFingerCursor();
        refreshKeyGuide();
        refreshHelpText();
        play(3);
        return;
    }
    if (wm && wm->listMode() == 1) {
        onToggleUserList();
        return;
    }
    if (!owner_)
        close(false);
    else
        closeOrLeaveMainMenu(owner_, false);
    if (withSound) play(3);
}

void GuiMainWholeMapMenu::onShowOverview() {
    GuiMainWholeMap* wm = map();
    if (!wm || !overviewAllowed() || wm->shownLayer() == 0) return;
    // Must be saved before showOverview() changes the shown layer, as onCancel() returns to this
    // value.
    returnLayer_ = wm->shownLayer();
    wm->showOverview();
    // With zero tabs the tab buttons do nothing while the overview is up.
    tabCount_ = 0;
    tabIndex_ = -1;
    if (wm->tabBar()) wm->tabBar()->clear();
    row_ = 0;
    wm->selectRow(0);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    refreshKeyGuide();
    refreshHelpText();
}

void GuiMainWholeMapMenu::onToggleUserList() {
    GuiMainWholeMap* wm = map();
    if (!wm) return;
    // Kept in case the map refuses the switch: the selection is then put back on this row, without
    // sound or rebuild.
    const std::int32_t remembered = row_;
    row_ = 0;
    if (wm->switchListMode(wm->listMode() == 0 ? 1 : -1)) {
        wm->rebuildList(false);
        wm->selectRow(0);
        play(5);
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
        refreshHelpText();
        refreshKeyGuide();
    } else {
        row_ = remembered;
        wm->selectRow(row_);
    }
}

// Collects the layers the tab buttons step through, without touching the visible bar, which needs
// fillTabBar() afterwards. A depth 0 layer gets no tabs. If the layer is not among the open ones,
// tabIndex_ stays -1.
void GuiMainWholeMapMenu::buildTabList(std::int32_t layer) {
    const std::int32_t zone = wholemap::kMapZone;
    tabCount_ = 0;
    tabIndex_ = -1;
    for (std::int32_t& t : tabs_) t = -1;
    const std::int32_t depth = db::getMapLayerDepth(zone, layer);
    if (depth == 0) return;
    // A depth 1 layer lists its own children, a deeper one lists those of its parent, so moving
    // between siblings keeps the same set of tabs.
    const std::int32_t parent = depth == 1 ? layer : db::getMapLayerParent(zone, layer);
    std::int32_t children[kMaxTabs];
    const std::int32_t n = db::listChildLayers(children, kMaxTabs, zone, parent);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t d = db::getMapLayerDepth(zone, children[i]);
        // A region's sub-layer opens once the player explored one of its map blocks.
        const bool open =
            fullOpen() || (d == 1 ? isStoryProgressReached(10) : d == 2 ? db::isMapLayerExplored(zone, children[i]) : true);
        // Open layers are packed without gaps. For depth 2 children 5, 6 and 7 with 6 unexplored,
        // tabs_ starts 5, 7 and tabCount_ is 2, so layer 7 has index 1.
        if (open) tabs_[tabCount_++] = children[i];
    }
    for (std::int32_t i = 0; i < tabCount_; ++i)
        if (tabs_[i] == layer) tabIndex_ = i;
}

void GuiMainWholeMapMenu::fillTabBar() {
    GuiMainWholeMap* wm = map();
    GuiLayerSelectTab* bar = wm ? wm->tabBar() : nullptr;
    if (!bar) return;
    bar->clear();
    for (std::int32_t i = 0; i < tabCount_; ++i)
        bar->addTab(db::getMapLayerDepth(wholemap::kMapZone, tabs_[i]) == 1 ? 0 : 1);
    bar->setCurrent(tabIndex_);
}

// Builds one message window from count texts, where the first is the question and the rest are
// choices. On success the window becomes the tracked choice window; on failure it returns -1 and
// choiceId_ keeps its value.
std::int32_t GuiMainWholeMapMenu::openChoiceWindow(const char* name, const char* const* ids, std::int32_t count,
                                                   const char* help) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    // The question (empty for none) and its choices, each after a "|", resolved here.
    char text[512] = {};
    std::size_t used = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        GuiString part;
        part.set(ids[i]);
        // An empty question still leaves its separator in place: "", A and B become "|A|B", so A
        // stays the first choice. A text that resolves to nothing is replaced by its id.
        const int n = std::snprintf(text + used, sizeof text - used, "%s%s", i > 0 ? "|" : "",
                                    part.text() && part.text()[0] ? part.text() : ids[i]);
        // snprintf returns the length it wanted to write, not what fitted. Stopping here keeps
        // used below 512, so the remaining size cannot wrap round: used 500 with n 12 reaches 512
        // and ends the loop.
        if (n < 0 || used + std::size_t(n) >= sizeof text) break;
        used += std::size_t(n);
    }
    const std::int32_t id =
        manager->createNamedSystemMessage(name, 0, 0, 0, 0, text, true, 0.0f, 0, 1, 0, 0, false, 0);
    GuiMessageWindow* window = findMessageWindow(id);
    if (!window) return -1;
    window->setPlacement(1, 1);
    window->setDrawLayer(2);
    window->setFlags(kFlagKeepsRunning | kFlagAutoDestroy, true);
    window->setInputListener(&gChoiceListener);
    window->open(false, true);
    choiceId_ = id;
    manager->setHelpText(help, nullptr, false);
    return id;
}

void GuiMainWholeMapMenu::openCommandWindow() {
    const char* ids[] = {"", kCommandChoices[0], kCommandChoices[1], kCommandChoices[2]};
    // The kind is set after the window really opened. Kind 1 is the command window and 2 the icon
    // window, and the choice handlers use it to tell what an index means.
    if (openChoiceWindow("#WmCommand", ids, 4, kCommandHelps[0]) >= 0) windowKind_ = 1;
}

void GuiMainWholeMapMenu::openIconWindow(std::int32_t origin) {
    const char* ids[1 + wholemap::kIconChoiceCount] = {"$m_res_fl_wmw34"};
    for (std::int32_t i = 0; i < wholemap::kIconChoiceCount; ++i) ids[1 + i] = wholemap::iconChoice(i).text;
    if (openChoiceWindow("#WmIcon", ids, 1 + wholemap::kIconChoiceCount, "$m_res_fl_wmh04") >= 0) {
        windowKind_ = 2;
        // Remembers where a cancel leads: 0 goes back to placing a new point, 1 to the command
        // window.
        iconOrigin_ = origin;
    }
}

// Mode 0 places a new point and mode 1 moves an existing one; afterPlacing() relies on the
// difference when the player cancels.
void GuiMainWholeMapMenu::openPlacing(std::int32_t slot, std::int32_t mode) {
    GuiMainWholeMap* wm = map();
    if (!wm) return;
    // Layer and slot are packed into one number, unique as long as slots stay below kUserSlots. If
    // that were 10, slot 4 on layer 3 would give 34.
    auto* move = new GuiMainDestPointMove(wm->shownLayer() * GuiDestPointManager::kUserSlots + slot, mapId_);
    if (move->getId() < 0) {
        delete move;
        return;
    }
    move->setMode(mode);
    // Keeps the starting coordinates so that a cancelled move can put the point back.
    move->startPosition(&placingStart_[0], &placingStart_[1], &placingStart_[2]);
    placingMode_ = mode;
    placingId_ = move->getId();
    move->open(false, true);
}

void GuiMainWholeMapMenu::focusChosenPoint() {
    GuiMainWholeMap* wm = map();
    GuiDestPointManager* points = GuiDestPointManager::instance();
    const GuiDestPoint* p = wm && points ? points->userPoint(wm->shownLayer(), chosenSlot_) : nullptr;
    // Icon numbers outside 0 to 159 and unused points leave the view where it is.
    if (p && p->isUsed() && p->icon >= 0 && p->icon < 160) wm->focusIcon(p->icon, false);
}

// Chooses the next step from mode and outcome. A cancelled new point is removed, and a cancelled
// move restores the old position and returns to the commands. A placed new point goes on to the
// icon window, and a finished move ends the chain.
void GuiMainWholeMapMenu::afterPlacing(bool cancelled) {
    GuiMainWholeMap* wm = map();
    GuiDestPointManager* points = GuiDestPointManager::instance();
    if (!wm || !points) return;
    if (cancelled && placingMode_ == 0) {
        wm->removeUserPoint(chosenSlot_);
        wm->removeRowMarker();
    } else if (cancelled) {
        if (GuiDestPoint* p = points->userPoint(wm->shownLayer(), chosenSlot_)) {
            p->position.x = placingStart_[0];
            p->position.y = placingStart_[1];
            p->position.z = placingStart_[2];
            p->position.w = 1.0f;
            points->showUserPoint(wm->shownLayer(), chosenSlot_);
            points->markChanged();
        }
        focusChosenPoint();
        openCommandWindow();
    } else if (placingMode_ == 0) {
        openIconWindow(0);
    } else {
        focusChosenPoint();
        wm->removeRowMarker();
    }
}

// In the icon window the cursor index itself is the icon choice given to the map. In the command
// window it selects the help line, so the range test guards the three-entry table.
void GuiMainWholeMapMenu::onChoiceMoved(std::int32_t cursor) {
    GuiMainWholeMap* wm = map();
    if (windowKind_ == 2 && wm) {
        // The map shows the type under the cursor at once.
        wm->setUserPointIcon(chosenSlot_, cursor);
        focusChosenPoint();
    } else if (windowKind_ == 1 && cursor >= 0 && cursor < 3) {
        if (GuiManager* manager = getGuiManager()) manager->setHelpText(kCommandHelps[cursor], nullptr, false);
    }
}

void GuiMainWholeMapMenu::onChoiceDecided(std::int32_t index) {
    GuiMainWholeMap* wm = map();
    const std::int32_t kind = windowKind_;
    // Cleared before the choice is carried out, because the windows opened below set a new kind
    // that must not be overwritten.
    windowKind_ = 0;
    if (!wm) return;
    if (kind == 2) {
        wm->setUserPointIcon(chosenSlot_, index);
        return;
    }
    if (kind != 1) return;
    if (index == 0) {
        // Letting go of the old window here keeps watchWindows() from taking its closing for the
        // end of the work and resetting the row. Removing a point or choosing an icon keeps the
        // id, so that reset does happen there.
        choiceId_ = -1;
        openIconWindow(1);
    } else if (index == 1) {
        choiceId_ = -1;
        openPlacing(chosenSlot_, 1);
    } else if (index == 2) {
        wm->removeUserPoint(chosenSlot_);
        // With no chosen slot, watchWindows() has no row to jump to for the removed point.
        chosenSlot_ = -1;
        refreshHelpText();
        play(4);
    }
}

// Cancelling the icon window goes back one step. Cancelling the command window needs nothing here:
// choiceId_ is kept, and watchWindows() restores the list when the window closes.
void GuiMainWholeMapMenu::onChoiceCancelled() {
    const std::int32_t kind = windowKind_;
    windowKind_ = 0;
    if (kind == 2) {
        choiceId_ = -1;
        if (iconOrigin_ == 0)
            openPlacing(chosenSlot_, 0);
        else
            openCommandWindow();
    }
}

// Returns the chosen index, -2 for a cancel, and -1 for anything else, including cursor moves. A
// window that is not active or has already been decided ignores input, so a choice cannot be taken
// twice.
std::int32_t GuiMainWholeMapMenu::handleChoiceInput(GuiMessageWindow* window, std::uint32_t pressed,
                                                    std::uint32_t moves) {
    if (!window || window->stateByte() != kActive || (window->windowFlags & GuiMessageWindow::kWindowDecided)) return -1;
    // Moves are tested before the buttons, so a confirm pressed in the same call as a direction is
    // dropped. Left acts like up, and right like down.
    if (moves & (pad::kLeftButtonUp | pad::kLeftButtonLeft)) {
        if (window->moveCursor(-1)) play(51);
        return -1;
    }
    if (moves & (pad::kLeftButtonDown | pad::kLeftButtonRight)) {
        if (window->moveCursor(1)) play(51);
        return -1;
    }
    if (pressed & io::confirmButtonMask) {
        const std::int32_t index = window->cursorIndex();
        // A disabled choice gives its sound and leaves the window open, with nothing reported to
        // the menu.
        if (window->isChoiceDisabled(index)) {
            play(54);
            return -1;
        }
        play(52);
        window->decide();
        return index;
    }
    if (pressed & io::cancelButtonMask) {
        play(53);
        window->cancel();
        return -2;
    }
    return -1;
}

}  // namespace vireo::gui
