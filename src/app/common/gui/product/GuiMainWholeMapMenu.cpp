/*
 * Runs the controls around a world map screen: pad input, layer tabs, list rows, help text and key
 * guide. The map itself is a separate GuiMainWholeMap product, made while the menu opens and
 * looked up through mapId_ at each use. A listener turns pad input into the menu's actions; those
 * that change the layer then bring tabs_, the header and the texts in line with it. row_ and
 * tabIndex_ hold the selection and have to agree with the map's rows and with tabs_. update()
 * joins the lifetimes: it forgets windows that have closed, and closes the menu once the map has
 * closed.
 */
#include <app/common/gui/product/GuiMainWholeMapMenu.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/product/GuiMainWholeMap.h>
#include <app/common/gui/product/GuiMenuInput.h>
#include <app/common/gui/product/GuiMessageWindow.h>
#include <app/common/gui/product/GuiWorldMapParts.h>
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

// Without a party manager the answer is false, so content gated by progress stays locked.
bool progressReached(std::int32_t flag) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party && party->getProgressValue() >= flag;
}

bool fullOpen() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isMenuFullOpen();
}

// Holds no state of its own: the menu arrives as the product argument, so the one gListener can
// serve more than one menu.
class MapMenuListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = dynamic_cast<GuiMainWholeMapMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        // Input is dropped while a window or the placing screen is up, so the actions below can
        // count on an idle menu.
        if (!menu || !menu->isIdle() || !readMenuPad(hidId, &pressed, &moves)) return;
        // The chain runs at most one action per call, and its order sets the priority. Cancel and
        // confirm together cancel; up and confirm together only move the row.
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

}  // namespace

GuiProduct* createWholeMapMenuScreen(GuiProduct* owner) {
    auto* menu = new GuiMainWholeMapMenu(owner);
    // A negative id means the product did not get a usable screen id, so callers get nullptr and
    // have to test for it.
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}

GuiMainWholeMapMenu::GuiMainWholeMapMenu(GuiProduct* owner) : GuiProduct("#MainWholeMapMen"), owner_(owner) {
    debugPrintf("GuiMainWholeMapMenu() 0x%08x\n", unsigned(reinterpret_cast<std::uintptr_t>(this)));
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning, true);
    // -1 marks an unused tab slot; buildTabList() restores the same value before each fill.
    for (std::int32_t& t : tabs_) t = -1;
    setRoot(new GuiFrame());
    // The state has to be set before close(true): with kCreatedClosed, close() goes straight to
    // GuiProduct::close() and leaves the map out of it.
    setState(kCreatedClosed);
    close(true);
    // The qualified call runs the base step alone; the menu's own update() would also handle
    // windows, sticks and the key guide.
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager()) {
        manager->addProduct(this);
        buildTabList(0);
    }
}

GuiMainWholeMapMenu::~GuiMainWholeMapMenu() {
    debugPrintf("~GuiMainWholeMapMenu() 0x%08x\n", unsigned(reinterpret_cast<std::uintptr_t>(this)));
    GuiManager* manager = getGuiManager();
    if (manager) {
        // Either id can outlive its window, so each is looked up again before it is destroyed.
        for (std::int32_t id : {choiceId_, placingId_})
            if (id >= 0 && manager->findProduct(id, false)) manager->destroyProduct(id, true);
    }
    // The map is a child screen (destroyed with the menu); one still standing goes now.
    if (manager && mapId_ >= 0 && manager->findProduct(mapId_, false)) manager->destroyProduct(mapId_, true);
    mapId_ = -1;
}

bool GuiMainWholeMapMenu::overviewAllowed() const { return fullOpen() || progressReached(10); }

// True when no choice window or placing screen is registered and the map's user point panel is not
// playing action 1 or 3. A menu without a map and without windows also counts as idle, so callers
// still have to test map().
bool GuiMainWholeMapMenu::isIdle() const {
    GuiMainWholeMap* wm = map();
    if (choiceId_ >= 0 || placingId_ >= 0) return false;
    GuiActionObject* panel = wm ? wm->userPointPanel() : nullptr;
    return !(panel && (panel->isActionPlaying(1) || panel->isActionPlaying(3)));
}

// Finds the map by id on each call instead of keeping a pointer, so a map destroyed elsewhere
// shows up as nullptr and not as a stale address. Callers have to handle nullptr.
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
        // Remembers the failure so that updateOpening() does not try to create the map again.
        mapFailed_ = true;
        return;
    }
    // Parent and mapId_ are set before anything else, because fillTabBar() reaches the new map
    // through map(), which needs mapId_.
    created->setParentId(getId());
    mapId_ = created->getId();
    GuiMainWholeMap* wm = created;
    fillTabBar();
    wm->attachNaviMap();
    // The tab list depends on the shown layer, so it is built after attachNaviMap() and the bar is
    // then filled a second time from the new list.
    buildTabList(wm->shownLayer());
    fillTabBar();
    wm->refreshLayerHeader(tabIndex_);
    row_ = 0;
    wm->selectRow(0);
    if (manager) manager->updateFingerCursor();
    wm->open(false, false);
}

void GuiMainWholeMapMenu::createMapForTest() {
    if (mapId_ < 0) createMap();
}

void GuiMainWholeMapMenu::updateOpening(float ms) {
    // The map's parts are the resident "gr_mainmenu": ready once the manager has it.
    GuiManager* manager = getGuiManager();
    // openingStep_ lets the creation attempt run on the first opening step only. If the resource
    // provider is not there, mapFailed_ is set and the menu goes on opening without a map.
    if (openingStep_ == 0) {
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

// Notices when the placing screen or the choice window has ended and gives control back to the
// list. The placing screen is handled first, because the choice branch restores the row only when
// placingId_ is already negative.
void GuiMainWholeMapMenu::watchWindows() {
    GuiMainWholeMap* wm = map();
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    // The placing screen: gone from outside counts as cancelled.
    if (placingId_ >= 0) {
        GuiProduct* placing = manager->findProduct(placingId_, false);
        if (!placing || placing->stateByte() == kClosed) {
            // The result is 1 when the screen is still registered and has closed, and 0 when it
            // has vanished.
            placingResult_ = placing ? 1 : 0;
            if (placing) manager->destroyProduct(placingId_, true);
            placingId_ = -1;
            refreshHelpText();
            manager->updateFingerCursor();
        }
    }
    if (choiceId_ >= 0) {
        GuiProduct* window = manager->findProduct(choiceId_, false);
        const std::uint8_t state = window ? window->stateByte() : std::uint8_t(kClosed);
        if (!window || state == kClosing || state == kClosed) {
            // A window still closing is flagged for auto destruction and forgotten at once, so the
            // menu is usable before the window has finished; one already closed is destroyed here.
            if (window && state == kClosing) window->setFlags(kFlagAutoDestroy, true);
            if (window && state == kClosed) manager->destroyProduct(choiceId_, true);
            choiceId_ = -1;
            if (placingId_ < 0 && wm) {
                wm->removeRowMarker();
                // Row 0 is replaced by the row of the chosen slot, which lies one further down:
                // chosenSlot_ 2 gives row 3, and a negative slot stays on row 0.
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
    // Second half of close(): the map was told to close there, and its end is picked up here. wm
    // is cleared so the later steps of this update skip the destroyed map.
    if (wm && wm->stateByte() == kClosed) {
        if (manager) manager->destroyProduct(mapId_, true);
        mapId_ = -1;
        wm = nullptr;
        // With an owner the menu closes immediately; without one it goes through its normal
        // closing.
        GuiProduct::close(owner_ != nullptr);
    }
    // Has to run before the tab bar and stick steps, since it clears the window ids that isIdle()
    // tests.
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
    // During this call seenState_ still holds the state from the previous update, so a change made
    // by GuiProduct::update() can be told apart. Storing the new state first would hide the
    // change.
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    // Repeated on each update because the guide depends on isIdle(): it empties when a window
    // comes up and returns when that window goes, without a call from the window code.
    refreshKeyGuide();
}

void GuiMainWholeMapMenu::onSticks(float lx, float ly, float rx, float ry) {
    GuiMainWholeMap* wm = map();
    if (!wm) return;
    // Compares how far the sticks are pushed. Left (0.3, 0.4) has length 0.5 and scrolls; a right
    // stick at length 0.4 is then ignored, while one at 0.6 zooms as well.
    const float left = std::sqrt(lx * lx + ly * ly), right = std::sqrt(rx * rx + ry * ry);
    if (left > 0.0f) wm->scrollView(lx, ly);
    if (right > left) wm->zoomByStick(rx, ry);
}

// Closes in two stages. With a map, only the map starts closing here and the menu stays as it is
// until update() sees the map at kClosed. Before the first opening, or without a map, the menu
// closes directly.
void GuiMainWholeMapMenu::close(bool immediate) {
    GuiMainWholeMap* wm = map();
    if (stateByte() == kCreatedClosed || !wm) {
        GuiProduct::close(immediate);
        return;
    }
    if (auto* menu = dynamic_cast<GuiMainMenu*>(owner_)) menu->setHeaderText("");
    // Detached now, so pad input no longer reaches the menu while the map is still closing.
    detachListener();
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    wm->close(false);
}

void GuiMainWholeMapMenu::updateClosing(float ms) {
    GuiMainWholeMap* wm = map();
    // Holds back the menu's own closing for as long as a map is still on its way to kClosed.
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

void GuiMainWholeMapMenu::getCursorRect(Vector* out) {
    GuiMainWholeMap* wm = map();
    float x = 0.0f, y = 0.0f;
    // The result is a point, not an area, 30 to the left of the row: a row at (130, 200) gives
    // (100, 200, 100, 200). With no map, no rows or no position it is all zeros.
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
        if (wm->listMode() == 1)
            text = placingId_ >= 0 ? "$m_res_fl_wmh03" : row_ != 0 ? "$m_res_fl_wmh02" : "$m_res_fl_wmh01";
        else
            text = wm->hasParentLayer() ? "$m_res_fl_wmwh" : "$m_res_fl_wmh00";
    }
    std::snprintf(help_, sizeof help_, "%s", text);
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

// Joins message ids into one string for the owner's header. It stays empty without a map, when the
// menu is not idle, or at a depth other than 1 or 2. With flag 26 set, list mode 1 and no overview
// allowed it becomes "$m_res_fl_wmb03$m_res_fl_wmb17$m_res_fl_wmb14".
void GuiMainWholeMapMenu::refreshKeyGuide() {
    GuiMainWholeMap* wm = map();
    guide_[0] = '\0';
    if (wm && isIdle()) {
        const std::int32_t depth = wm->getLayerDepth();
        if (depth == 1 || depth == 2) {
            const bool flag26 = db::hasDatabaseConfig() && db::getConfigFlag(26);
            std::snprintf(guide_, sizeof guide_, "$m_res_fl_wmb03%s%s%s", flag26 ? "$m_res_fl_wmb17" : "$m_res_fl_wmb01",
                          wm->listMode() == 1 ? "$m_res_fl_wmb14" : "$m_res_fl_wmb13",
                          overviewAllowed() ? "$m_res_fl_wmb09" : "");
        }
    }
    // The cast gives nullptr for a missing owner or one of another type, and the guide is then not
    // shown.
    if (auto* menu = dynamic_cast<GuiMainMenu*>(owner_)) menu->setHeaderText(guide_);
}

// ---- pad actions ----

void GuiMainWholeMapMenu::onReturnToPlayer() {
    GuiMainWholeMap* wm = map();
    if (!wm || !wm->hasParentLayer()) return;
    wm->returnToPlayerLayer();
    row_ = 0;
    wm->selectRow(0);
    // The tab list has to follow the layer change and come before the header refresh, because it
    // recomputes tabIndex_.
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
    // Covers both a missing map and a single row, so afterRowChange() is reached only with a map
    // and at least two rows.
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
    // No null test here: both callers have just read a row count of two or more from this map.
    wm->selectRow(row_);
    play(5);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    if (wm->listMode() == 0 && wm->hasParentLayer() && wm->row(row_).usable) wm->focusIcon(wm->row(row_).key, false);
    refreshHelpText();
}

void GuiMainWholeMapMenu::afterTabChange() {
    GuiMainWholeMap* wm = map();
    if (!wm) return;
    row_ = 0;
    wm->selectRow(0);
    // tabs_[tabIndex_] is valid because the callers return with fewer than two tabs and have just
    // set the index. The layer has to be read before buildTabList() clears tabs_.
    wm->setGlobalMapLayerIndex(tabs_[tabIndex_]);
    buildTabList(wm->shownLayer());
    wm->refreshLayerHeader(tabIndex_);
    // An active icon filter does not carry over to the newly chosen layer.
    if (wm->iconFilter()) wm->toggleIconFilter();
    if (wm->hasParentLayer() && wm->row(0).usable) wm->focusIcon(wm->row(0).key, true);
    refreshHelpText();
    refreshKeyGuide();
    play(67);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

void GuiMainWholeMapMenu::onConfirm() {
    GuiMainWholeMap* wm = map();
    GuiManager* manager = getGuiManager();
    if (wm) {
        if (wm->listMode() == 1) {
            // The user destination points need the destination records of the point manager.
            debugPrintf("[GUI] world map user points: absent\n");
            return;
        }
        // At depth 0, row 0 leads to the player's layer and the other rows to their own. If a row
        // cannot be entered, the method returns with selection, tabs and texts untouched.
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

void GuiMainWholeMapMenu::onCancel(bool withSound) {
    GuiMainWholeMap* wm = map();
    GuiManager* manager = getGuiManager();
    // Cancel works from the inside out: the overview goes back to the layer it was opened from,
    // the user list goes back to the normal list, and only then is the menu left.
    if (wm && wm->getLayerDepth() == 0 && wm->shownLayer() == 0) {
        if (returnLayer_ < 0) return;
        // returnLayer_ is used for the layer and the tab list before it is reset to -1, which
        // marks that there is no layer to go back to.
        wm->setGlobalMapLayerIndex(returnLayer_);
        wm->focusPlayer();
        buildTabList(returnLayer_);
        fillTabBar();
        wm->refreshLayerHeader(tabIndex_);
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
    // Returning when layer 0 is already shown also keeps returnLayer_ from being overwritten with
    // 0.
    if (!wm || !overviewAllowed() || wm->shownLayer() == 0) return;
    // Stored before showOverview() changes the shown layer, since onCancel() needs it to find the
    // way back.
    returnLayer_ = wm->shownLayer();
    wm->showOverview();
    // With no tabs, onPreviousTab() and onNextTab() do nothing while the overview is up.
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
    // The switch can be refused. row_ is set to 0 for the new list beforehand, so the old row is
    // kept here and put back on refusal.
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

// Rebuilds tabs_ with the open layers around the given one and sets tabIndex_ to its place, or -1
// when it is not among them. At depth 0 the list stays empty.
void GuiMainWholeMapMenu::buildTabList(std::int32_t layer) {
    const std::int32_t zone = wholemap::kMapZone;
    tabCount_ = 0;
    tabIndex_ = -1;
    for (std::int32_t& t : tabs_) t = -1;
    const std::int32_t depth = db::getMapLayerDepth(zone, layer);
    if (depth == 0) return;
    // A depth 1 layer lists its own children, a deeper one those of its parent, so stepping
    // between siblings keeps the same set of tabs.
    const std::int32_t parent = depth == 1 ? layer : db::getMapLayerParent(zone, layer);
    std::int32_t children[kMaxTabs];
    const std::int32_t n = db::listChildLayers(children, kMaxTabs, zone, parent);
    for (std::int32_t i = 0; i < n; ++i) {
        // Open children are packed to the front, so a tab index is not a child index: if the first
        // of three is locked, the second becomes tab 0. A depth 1 child opens at progress 10, the
        // threshold overviewAllowed() uses.
        const std::int32_t d = db::getMapLayerDepth(zone, children[i]);
        // Explored map blocks are not kept yet: deeper children show only with the debug switch.
        const bool open = fullOpen() || (d == 1 ? progressReached(10) : d == 2 ? false : true);
        if (open) tabs_[tabCount_++] = children[i];
    }
    for (std::int32_t i = 0; i < tabCount_; ++i)
        if (tabs_[i] == layer) tabIndex_ = i;
}

void GuiMainWholeMapMenu::fillTabBar() {
    GuiMainWholeMap* wm = map();
    GuiLayerSelectTab* bar = wm ? wm->tabBar() : nullptr;
    if (!bar) return;
    // Emptied first, as addTab() would otherwise add to the old tabs. The current tab is set last,
    // once all tabs exist.
    bar->clear();
    for (std::int32_t i = 0; i < tabCount_; ++i)
        bar->addTab(db::getMapLayerDepth(wholemap::kMapZone, tabs_[i]) == 1 ? 0 : 1);
    bar->setCurrent(tabIndex_);
}

// Returns the chosen index on confirm, -2 on cancel and -1 while nothing is decided. Callers have
// to tell -1 from -2, as both are negative.
std::int32_t GuiMainWholeMapMenu::handleChoiceInput(GuiMessageWindow* window, std::uint32_t pressed,
                                                    std::uint32_t moves) {
    if (!window || window->stateByte() != kActive || (window->windowFlags & GuiMessageWindow::kWindowDecided)) return -1;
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
        // A disabled choice gives its own sound and leaves the window open and undecided.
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
