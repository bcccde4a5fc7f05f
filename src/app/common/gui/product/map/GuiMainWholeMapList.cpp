/*
 * Turns the navigation map's icons, the map layer table and the destination points into the rows,
 * legend and place labels of the shown layer. rebuildList is the hub: it clears the panel, scans
 * the icons, appends rows in display order, refills the popup list in user point mode and finally
 * clamps the selection through selectRow. Slot edits change the destination point manager first
 * and then rebuild, so rows and popup are derived state. Between rebuilds, updateRows eases the
 * row scales towards the selection and the marker methods switch that highlight off and on.
 * refreshPlaceLabels is a separate path that writes texts to the map's labels and ends in
 * applyOpeningHoursRule, which depends on the label bits just gathered.
 */
#include <app/common/gui/product/map/GuiMainWholeMap.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/map/GuiPlaceLabel.h>
#include <app/common/gui/product/map/GuiShutterLabel.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/product/map/GuiWorldMapParts.h>

#include <algorithm>
#include <cstdio>

namespace vireo::gui {
namespace {

constexpr std::int32_t kMapResource = 19;
constexpr std::int32_t kIconResource = 10;
constexpr float kRowStep = 29.0f;
constexpr float kBigScale = 4.0f / 3.0f;
constexpr std::uint32_t kEnabled = 0xffffffffu, kGreyed = 0xff404040u;

// Without a manager this is false, so rows keep the scale they were built with and updateRows does
// nothing.
bool rowAnimation() {
    GuiManager* manager = getGuiManager();
    return manager != nullptr && manager->getRowAnimation();
}

// A row at scale s: icon (s, s), label (min(s, 380 / its text's width), s).
void applyRowScale(GuiMainWholeMap::Row& r) {
    if (r.icon) {
        r.icon->scaleX = r.icon->scaleY = r.scale;
        r.icon->flags |= kObjectDirty;
    }
    if (r.label) {
        GuiManager* manager = getGuiManager();
        const std::int32_t width = manager && r.label->textId ? manager->measureTextWidth(r.label->textId) : 0;
        r.label->scaleX = width > 0 ? std::min(r.scale, 380.0f / float(width)) : r.scale;
        r.label->scaleY = r.scale;
        r.label->flags |= kObjectDirty;
    }
}

// The new label belongs to the parent's child list; clearList later deletes it from there, so
// callers must not delete it or keep it past a rebuild.
GuiWorldMapLabel* rowLabel(GuiActionObject* parent, float x, float y, std::uint32_t argb) {
    auto* label = new GuiWorldMapLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->boxWidth = 380;
    label->boxHeight = 28;
    for (int i = 0; i < 2; ++i) argbToRgba(argb, label->colors[i]);
    parent->appendChild(label);
    return label;
}

// An icon of the navigation map's icon parts, a region icon of the map parts (1000 on), or an
// empty component.
GuiActionObject* rowIcon(std::int32_t parts) {
    GuiManager* manager = getGuiManager();
    GuiActionObject* icon = nullptr;
    if (parts >= 1000) {
        GuiResourceProvider* provider = manager ? manager->getProvider(kMapResource) : nullptr;
        icon = provider ? provider->createParts(3135) : nullptr;
        if (icon) {
            // The region parts hold one child for each region picture, and only the chosen one
            // stays visible. A link row with area attribute 3 arrives as parts 3 + 999 = 1002, so
            // child 2 is shown.
            std::int32_t n = 0;
            for (GuiActionObject* child = icon->getFirstChild(); child; child = child->getNextSibling(), ++n)
                child->setHidden(n != parts - 1000);
        }
    } else if (parts >= 0) {
        GuiResourceProvider* provider = manager ? manager->getProvider(kIconResource) : nullptr;
        icon = provider ? provider->createParts(parts) : nullptr;
    }
    return icon ? icon : new GuiFrame();
}

}  // namespace

// Deletes the panel's children, legend entries included, and then resets the rows, because their
// icon and label pointers would otherwise dangle. The popup list and the row marker are not
// touched here.
void GuiMainWholeMap::clearList() {
    if (listPanel_)
        while (GuiActionObject* child = listPanel_->getFirstChild()) {
            // Detaching first makes getFirstChild return the next child on the following pass; the
            // loop ends when the panel is empty.
            child->detach();
            delete child;
        }
    for (Row& r : rows_) r = Row{};
    rowCount_ = 0;
    legendCount_ = 0;
}

// Appends at index rowCount_; a full table or a missing panel drops the row silently. The row
// stores the text pointer and not a copy, so the text must live as long as the row: callers pass
// literals or the layerNames_ buffer of the same index.
void GuiMainWholeMap::addListRow(std::int32_t key, std::int32_t parts, bool usable, const char* text, bool enabled,
                                 std::int32_t layer) {
    if (rowCount_ >= wholemap::kMaxRows || !listPanel_) return;
    const std::int32_t i = rowCount_++;
    Row& r = rows_[i];
    r.key = key;
    r.parts = parts;
    r.usable = usable;
    r.enabled = enabled;
    r.text = text;
    r.layer = layer;
    r.icon = rowIcon(parts);
    r.icon->position = Vector(0.0f, kRowStep * float(i), 0.0f, 1.0f);
    listPanel_->appendChild(r.icon);
    // A header row (parts below 0) has no visible icon, so its text starts at x 0 instead of 16.
    // Row 2 has its icon at y 58 and its label at y 49.
    r.label = rowLabel(listPanel_, parts < 0 ? 0.0f : 16.0f, kRowStep * float(i) - 9.0f, enabled ? kEnabled : kGreyed);
    r.label->setTextId(text);
    if (rowAnimation()) {
        r.label->scalePivotX = 0.0f;
        r.label->scalePivotY = 14.0f;
        // Uses the selection from before the rebuild, so a row that stays selected appears at full
        // size at once instead of growing again.
        r.scale = i == selectedRow_ ? kBigScale : 1.0f;
        applyRowScale(r);
    }
}

// Legend entries are plain components in the list panel, not rows: they take no row index and
// cannot be selected. legendCount_ and legendOrders_ are filled even when there is no panel to
// draw on.
void GuiMainWholeMap::layOutLegend(const std::int32_t* kinds, std::int32_t count) {
    // Sorted by order; a later entry of equal order stays after the earlier one.
    const wholemap::LegendRow* sorted[16] = {};
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count && n < 16; ++i) {
        const wholemap::LegendRow* row = wholemap::findLegendRow(kinds[i]);
        if (!row) continue;
        std::int32_t at = n;
        // Insertion from the back; the strict comparison keeps equal orders in arrival order.
        // Orders 5, 2, 5 become 2, 5 (first), 5 (second).
        while (at > 0 && sorted[at - 1]->order > row->order) {
            sorted[at] = sorted[at - 1];
            --at;
        }
        sorted[at] = row;
        ++n;
    }
    legendCount_ = n;
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* icons = manager ? manager->getProvider(kIconResource) : nullptr;
    for (std::int32_t i = 0; i < n; ++i) {
        legendOrders_[i] = sorted[i]->order;
        if (!listPanel_) continue;
        float x = 0.0f, y = 0.0f;
        wholemap::legendPosition(i, &x, &y);
        GuiActionObject* icon = icons ? icons->createParts(sorted[i]->parts) : nullptr;
        if (!icon) icon = new GuiFrame();
        icon->position = Vector(x, y, 0.0f, 1.0f);
        listPanel_->appendChild(icon);
        rowLabel(listPanel_, x + 14.0f, y - 9.0f, kEnabled)->setTextId(sorted[i]->text);
    }
}

// Must run again whenever the layer, the list mode or the user points change, since nothing here
// updates rows one by one. The order of the steps fixes the row order: player, region links,
// quests; or, in mode 1, the new-point row followed by the used points.
void GuiMainWholeMap::rebuildList(bool focusPlayerIcon) {
    GuiNaviMap* map = naviMap();
    GuiDestPointManager* points = GuiDestPointManager::instance();
    // The marker hangs on the root and not on the list panel, so clearList would leave it behind,
    // pointing at a row that is gone.
    removeRowMarker();
    if (points) points->hideAllUserPoints();
    clearList();
    if (!map) {
        // Without the navigation map the player's row still leads the list.
        if (listMode_ == 0) addListRow(-1, 1, true, "$m_res_fl_wmi00", true, -1);
        selectRow(std::min(selectedRow_, rowCount_ - 1));
        return;
    }
    // 2. The legend scan and the player's row.
    std::int32_t kinds[16];
    std::int32_t kindCount = 0;
    bool seen[64] = {};
    bool player = false;
    for (std::int32_t id = 0; id < GuiNaviMap::kIconCount; ++id) {
        const GuiNaviMap::Icon* icon = map->icon(id);
        if (!icon || icon->hideMask != 0 || icon->type < 0) continue;
        if (icon->type == 0) {
            // Only the first visible icon of type 0 counts as the player. Its id is remembered in
            // either list mode, because focusIcon needs it below even when no player row is
            // listed.
            if (player) continue;
            player = true;
            playerIcon_ = id;
            if (listMode_ == 0 && (shownLayer_ == 0 || shownLayer_ == playerLayer_))
                addListRow(id, 1, true, "$m_res_fl_wmi00", true, -1);
            continue;
        }
        // The bound of 64 protects seen[], and seen[] lets a kind enter the legend once however
        // many icons share it.
        if (icon->type < 64 && !seen[icon->type] && wholemap::findLegendRow(icon->type) && kindCount < 16) {
            seen[icon->type] = true;
            kinds[kindCount++] = icon->type;
        }
    }
    // 3. The legend, off the overview.
    if (shownLayer_ != 0) layOutLegend(kinds, kindCount);
    // 4a. The region links of a top layer.
    if (listMode_ == 0 && getLayerDepth() == 0)
        for (std::int32_t i = 0; i < wholemap::kLinkCount; ++i) {
            const GuiNaviMap::Icon* icon = map->icon(linkIcons_[i]);
            if (!icon || icon->type != 1 || icon->hideMask != 0) continue;
            const db::MapLayerEntry* entry = db::findMapLayer(zoneId(), linkLayers_[i]);
            if (!entry) continue;
            // Writes into the buffer of the row about to be added, so it must come before
            // addListRow raises rowCount_. The size of 17 cuts longer names to 16 bytes plus the
            // terminator.
            std::snprintf(layerNames_[rowCount_ < wholemap::kMaxRows ? rowCount_ : 0], 17, "%s", entry->name.c_str());
            // A closed region is still listed and usable, but its label is greyed.
            const bool open = isMapPointOpen(entry->areaAttr);
            addListRow(linkIcons_[i], entry->areaAttr + 999, true, layerNames_[rowCount_ < wholemap::kMaxRows ? rowCount_ : 0],
                       open, linkLayers_[i]);
        }
    // 4b. The quests of the layer's family.
    if (listMode_ == 0) addQuestRows(*map);
    // 5. User point mode: the row for a new point, then the used points of the layer, each a
    // row of the table without components (the popup list's cells show them).
    GuiMainUserDestPointListImpl& users = userPopup_->impl;
    // Emptied in both list modes, so entries of an earlier user point list do not survive a switch
    // back to mode 0.
    users.clear();
    if (listMode_ == 1) {
        addListRow(-1, -1, false, "$m_res_fl_wmw31", true, -1);
        for (std::int32_t slot = 0; points && slot < GuiDestPointManager::kUserSlots; ++slot) {
            GuiDestPoint* p = points->userPoint(shownLayer_, slot);
            if (!p || !p->isUsed()) continue;
            points->showUserPoint(shownLayer_, slot);
            char name[64];
            getDestPointName(name, sizeof name, slot, p);
            // The last argument is unique across layers: with ten slots a layer, slot 3 of layer 2
            // gives 23. Unused slots are skipped, so a point's place in the list can differ from
            // its slot.
            users.append(name, slot, shownLayer_ * GuiDestPointManager::kUserSlots + slot);
            if (rowCount_ < wholemap::kMaxRows) {
                Row& r = rows_[rowCount_++];
                // The icon and label stay null here; updateRows therefore stops after row 0 in
                // this mode, and rowPosition asks the popup instead.
                r = Row{};
                r.key = p->icon;
            }
        }
        userPopup_->refreshCells();
        if (userScroll_)
            userScroll_->setItemCount(
                std::max<std::int32_t>(users.count(), std::int32_t(GuiMainUserDestPointListImpl::kVisibleRows)));
        GuiString title;
        title.set("$m_res_fl_wmw29");
        // Slots used against slots available, padded to two characters: three of ten points give
        // "( 3/10)" after the title.
        std::snprintf(userTitle_, sizeof userTitle_, "%s (%2d/%2d)", title.text() ? title.text() : "",
                      int(points ? points->userPointsUsed(shownLayer_) : 0), int(GuiDestPointManager::kUserSlots));
        if (userTitleLabel_) userTitleLabel_->setLiteral(userTitle_);
    }
    // 6. The shown layer's points on the map.
    if (points) points->showUserPointsOfLayer(shownLayer_);
    applyIconFilter();
    if (focusPlayerIcon) focusIcon(playerIcon_, true);
    // Comes last because the new list may be shorter and, in mode 1, because selectRow walks the
    // popup cursor through entries that must already exist. An empty list gives -1, which
    // selectRow raises to 0.
    selectRow(std::min(selectedRow_, rowCount_ - 1));
}

// A missing entry or parent counts as parent 0. Two regions directly under layer 0 are thus not
// siblings, while layers 5 and 6 under 3 are, and 3 with 5 matches as parent and child. With b = 0
// a region still matches, through its parent.
bool GuiMainWholeMap::isLayerFamily(std::int32_t zone, std::int32_t a, std::int32_t b) {
    if (a == 0) return false;
    if (a == b) return true;
    const db::MapLayerEntry* ea = db::findMapLayer(zone, a);
    const db::MapLayerEntry* eb = db::findMapLayer(zone, b);
    const std::int32_t pa = ea && ea->parent ? ea->parent->layer : 0;
    const std::int32_t pb = eb && eb->parent ? eb->parent->layer : 0;
    return (pa == pb && pa != 0) || pa == b || pb == a;
}

// The outputs are written only when the result is true. A row is usable only in ordinary form on
// the shown layer, and kinds other than 16 also need the on-layer flag. An ordinary quest of
// another layer shows parts 73 if that layer is explored, else 173, and cannot be chosen either
// way.
bool GuiMainWholeMap::questRowLook(std::int32_t kind, std::int32_t style, std::uint8_t displayFlags,
                                   std::int32_t entryLayer, std::int32_t shown, bool sharesPlace, std::int32_t* parts,
                                   bool* usable) {
    constexpr std::int32_t kQuestZone = 100;
    // The sign bit of the style marks the icon's ordinary form.
    const bool ordinary = style < 0;
    const bool onShown = shown != 0 && entryLayer == shown;
    if (kind == 16) {
        *parts = ordinary ? 113 : 173;
        *usable = ordinary && onShown;
        return true;
    }
    // Away from its own layer, a sub-destination or a quest that already leads to a place of the
    // shown layer gets no row; kind 16 has returned before this test.
    if (!onShown && ((displayFlags & GuiNaviMap::kDisplaySubDestination) || sharesPlace)) return false;
    if (!ordinary) {
        *parts = 169;
        *usable = false;
    } else if (onShown) {
        const bool onLayer = (displayFlags & GuiNaviMap::kDisplayOnLayer) != 0;
        *parts = onLayer ? 73 : 173;
        *usable = onLayer;
    } else {
        *parts = db::isMapLayerExplored(kQuestZone, entryLayer) ? 73 : 173;
        *usable = false;
    }
    return true;
}

void GuiMainWholeMap::addQuestRows(GuiNaviMap& map) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiDestPointManager* points = GuiDestPointManager::instance();
    const std::int32_t zone = zoneId();
    // The row bound in the loop condition also keeps layerNames_[rowCount_] below in range.
    for (std::int32_t e = 0; e < GuiManager::kMissionIconCount && rowCount_ < wholemap::kMaxRows; ++e) {
        const std::int32_t id = manager->getMissionIconId(e);
        const GuiNaviMap::Icon* icon = map.icon(id);
        const std::int32_t layer = manager->getMissionIconLayer(e);
        if (!icon || !isLayerFamily(zone, shownLayer_, layer)) continue;
        // Does the quest's point lead to a place of the shown layer?
        bool sharesPlace = false;
        // Compares the point's place names with the place records until one on the shown layer
        // matches; without a manager or a point the flag stays false.
        if (const GuiDestPoint* point = points ? points->findPointOfIcon(id, map.getId()) : nullptr)
            for (const FixedName& place : point->subNames) {
                if (place.isEmpty() || sharesPlace) continue;
                GuiNaviMap::PlaceRecord record;
                for (std::int32_t r = 0; r < GuiNaviMap::placeRecordCount() && !sharesPlace; ++r)
                    sharesPlace = GuiNaviMap::readPlaceRecord(r, &record) && record.name == place &&
                                  record.layer == shownLayer_;
            }
        std::int32_t parts = -1;
        bool usable = false;
        if (!questRowLook(icon->type, icon->style, icon->displayFlags, layer, shownLayer_, sharesPlace, &parts, &usable))
            continue;
        // Taken only after the row is accepted, so a skipped quest leaves the buffer free for the
        // next one. The precision of 16 leaves room for the terminator in 17 bytes.
        char* text = layerNames_[rowCount_];
        std::snprintf(text, sizeof layerNames_[0], "%.16s", manager->getMissionIconText(e));
        addListRow(id, parts, usable, text, true, layer);
    }
}

std::int32_t GuiMainWholeMap::findFreeUserSlot() const {
    GuiDestPointManager* points = GuiDestPointManager::instance();
    for (std::int32_t slot = 0; points && slot < GuiDestPointManager::kUserSlots; ++slot) {
        const GuiDestPoint* p = points->userPoint(shownLayer_, slot);
        if (p && !p->isUsed()) return slot;
    }
    return -1;
}

// Row 0 is the new-point row, so list entry r - 1 belongs to row r. With slots 0, 3 and 7 used,
// row 2 gives slot 3.
std::int32_t GuiMainWholeMap::rowSlot(std::int32_t r) const {
    return listMode_ == 1 && r >= 1 ? userPopup_->impl.slot(r - 1) : -1;
}

void GuiMainWholeMap::removeUserPoint(std::int32_t slot) {
    GuiDestPointManager* points = GuiDestPointManager::instance();
    if (!points || !points->userPoint(shownLayer_, slot)) return;
    points->resetUserPoint(shownLayer_, slot);
    points->markChanged();
    // The rebuild renews the rows, the popup and the used count together. Deleting the last of
    // rows 0 to 3 while it is selected moves the selection to row 2.
    rebuildList(false);
}

void GuiMainWholeMap::setUserPointIcon(std::int32_t slot, std::int32_t choice) {
    GuiDestPointManager* points = GuiDestPointManager::instance();
    GuiDestPoint* p = points ? points->userPoint(shownLayer_, slot) : nullptr;
    if (!p) return;
    p->kind = wholemap::iconChoice(choice).type;
    points->showUserPoint(shownLayer_, slot);
    points->markChanged();
    rebuildList(false);
    // The rebuild may have created row 0 enlarged; starting from 1 again lets updateRows ease it
    // up if it is selected.
    rows_[0].scale = 1.0f;
}

// Clamps only from below; callers must keep the row under rowCount_.
void GuiMainWholeMap::selectRow(std::int32_t r) {
    selectedRow_ = std::max<std::int32_t>(0, r);
    if (shownLayer_ == 0 && regions_) regions_->highlight(selectedRow_);
    if (listMode_ == 1 && userPopup_) {
        // One row at a time until the list's cursor is on the row's point (row 0: the top).
        userPopup_->highlight = selectedRow_ > 0;
        const std::uint32_t want = selectedRow_ > 0 ? std::uint32_t(selectedRow_ - 1) : 0u;
        // Row 4 wants cursor 3, so a cursor at 0 moves down three times. The step limit and the
        // break on a refused move end the loop even when the cursor cannot reach the wanted entry.
        for (std::int32_t step = 0; step < GuiMainUserDestPointListImpl::kMaxEntries && userPopup_->cursor != want; ++step)
            if (!(userPopup_->cursor < want ? userPopup_->moveCursorDown(true) : userPopup_->moveCursorUp(true))) break;
    }
}

void GuiMainWholeMap::updateRows(float ms) {
    if (!rowAnimation()) return;
    // The step is a share of 4/3 while the distance is only 1/3, so a full change takes 125 ms: at
    // 25 ms a frame the step is 0.067 and five frames finish it.
    const float step = ms / 500.0f * kBigScale;
    const std::int32_t last = listMode_ == 1 ? std::min<std::int32_t>(rowCount_, 1) : rowCount_;
    for (std::int32_t i = 0; i < last; ++i) {
        Row& r = rows_[i];
        const float target = i == selectedRow_ && rowHighlight_ ? kBigScale : 1.0f;
        // The exact float comparison works because min and max below land on the target itself.
        if (r.scale == target) continue;
        r.scale = r.scale < target ? std::min(target, r.scale + step) : std::max(target, r.scale - step);
        applyRowScale(r);
    }
}

// On false, x and y are left untouched. For popup rows the point comes from the popup's cursor and
// not from r, so it is right for the row last given to selectRow.
bool GuiMainWholeMap::rowPosition(std::int32_t r, float* x, float* y) const {
    if (listMode_ == 1 && r >= 1 && r < rowCount_ && userPopup_ && userPanel_) {
        // The popup list's cell: (952, 14 + 28 c), c the cursor's place among the shown rows.
        const float c = userPopup_->scrolling
                            ? float(userPopup_->cursor) - userPopup_->scrollPos / float(GuiMainUserDestPointListImpl::kRowHeight)
                            : float(std::int64_t(userPopup_->cursor) - std::int64_t(userPopup_->top));
        *x = userPanel_->position.x + userPopup_->position.x + GuiMainUserDestPointListCell::kIconX;
        *y = userPanel_->position.y + userPopup_->position.y + 14.0f +
             float(GuiMainUserDestPointListImpl::kRowHeight) * c;
        return true;
    }
    if (r < 0 || r >= rowCount_ || !rows_[r].icon || !listPanel_) return false;
    *x = rows_[r].icon->position.x + listPanel_->position.x;
    *y = rows_[r].icon->position.y + listPanel_->position.y;
    return true;
}

void GuiMainWholeMap::placeRowMarker() {
    float x = 0.0f, y = 0.0f;
    if (!rowPosition(selectedRow_, &x, &y) || !getRoot()) return;
    // The marker is created once and reused until removeRowMarker deletes it; later calls only
    // move it and restart its action.
    if (!rowMarker_) {
        GuiManager* manager = getGuiManager();
        GuiResourceProvider* provider = manager ? manager->getProvider(kIconResource) : nullptr;
        rowMarker_ = provider ? provider->createParts(165) : nullptr;
        if (!rowMarker_) rowMarker_ = new GuiFrame();
    }
    rowMarker_->position = Vector(x - 28.0f, y + 5.0f, 0.0f, 1.0f);
    rowMarker_->playAction(2);
    getRoot()->appendChild(rowMarker_);
    // With the marker on, the selected row also shrinks back to scale 1 in updateRows.
    rowHighlight_ = false;
}

void GuiMainWholeMap::removeRowMarker() {
    if (rowMarker_) {
        rowMarker_->detach();
        delete rowMarker_;
        rowMarker_ = nullptr;
    }
    rowHighlight_ = true;
}

// ---- place labels ----

namespace {

// The categories whose places are written on the world map: names (0) and the kinds 9-12.
bool isLabelledCategory(std::int32_t category) { return category == 0 || (category >= 9 && category <= 12); }
constexpr std::int32_t kOpeningHoursCategory = 9;
constexpr std::int32_t kOpeningHoursZone = 100, kOpeningHoursLayer = 3;

IGuiFieldInterface* placeField() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

}  // namespace

// Label indices are handed out in the order of accepted records; rejected ones leave no gap.
// Labels are cleared first, so those beyond the new count do not keep texts of the previous layer.
void GuiMainWholeMap::refreshPlaceLabels() {
    openingLabels_ = 0;
    GuiNaviMap* map = naviMap();
    if (!map) return;
    map->clearPlaceLabels();
    IGuiFieldInterface* f = placeField();
    GuiManager* manager = getGuiManager();
    const bool fullOpen = manager && manager->isMenuFullOpen();
    const std::int32_t zone = zoneId();
    std::int32_t used = 0;
    const std::int32_t rows = GuiNaviMap::placeRecordCount();
    for (std::int32_t r = 0; r < rows && used < GuiNaviMap::kPlaceLabelCount; ++r) {
        GuiNaviMap::PlaceRecord place;
        if (!GuiNaviMap::readPlaceRecord(r, &place)) continue;
        if (place.mapNumber != zone || place.layer != shownLayer_ || !isLabelledCategory(place.category)) continue;
        if (place.condition[0] && !GuiNaviMap::isPlaceNameRevealed(place.condition, zone, shownLayer_)) continue;
        if (!GuiNaviMap::isUnlockFlagSet(place.unlockFlag)) continue;
        const char* text = place.textId;
        if (place.category == kOpeningHoursCategory) {
            // The schedule's hours instead of a name; a schedule that gives none leaves the
            // label to the next place.
            wholemap::OpeningSlot slots[wholemap::kMaxOpeningSlots] = {};
            std::int32_t count = 0;
            char name16[16] = {};
            // Copies at most 15 characters into a zeroed buffer, so the name is always terminated.
            std::strncpy(name16, place.schedule, sizeof name16 - 1);
            // The schedule is written as plain 32-bit integers, five a slot, straight over the
            // array; the fields of OpeningSlot must keep their order and type.
            if (!f || !f->shutterSchedule(name16, &slots[0].openHour, wholemap::kMaxOpeningSlots, &count)) {
                if (!fullOpen) continue;
                count = 0;
            }
            char allDay[64] = {};
            api::copyText("$m_res_fl_wms00", allDay, sizeof allDay);
            const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguage() : 0;
            if (!wholemap::formatOpeningHours(openingText_, sizeof openingText_, slots,
                                              std::min(count, wholemap::kMaxOpeningSlots),
                                              f ? f->worldClockMinuteOfDay() : 0, language, allDay))
                continue;
            text = openingText_;
            // Uses the index the label is about to receive, so it must come before used is raised.
            // The set has 64 bits, which limits how many labels can be tracked.
            openingLabels_ |= std::uint64_t(1) << used;
        }
        // The record's second coordinate goes into z, since places lie on the ground plane.
        // openingText_ can be reused for the next place because the label copies its text.
        map->setPlaceLabel(used, text, place.anchor,
                           map->toMapPosition(Vector(place.x, 0.0f, place.y, 1.0f)));
        ++used;
    }
    applyOpeningHoursRule();
}

void GuiMainWholeMap::applyOpeningHoursRule() {
    GuiNaviMap* map = naviMap();
    if (!map) return;
    // In the layer of zone 100 that keeps opening hours, and its children, the hours give way
    // to the names.
    bool hoursLayer = false;
    if (zoneId() == kOpeningHoursZone) {
        const db::MapLayerEntry* entry = db::findMapLayer(kOpeningHoursZone, shownLayer_);
        hoursLayer = shownLayer_ == kOpeningHoursLayer ||
                     (entry && entry->parent && entry->parent->layer == kOpeningHoursLayer);
    }
    // Unused labels are skipped by their empty text. On layer 3 or a child of it, bits 101 hide
    // labels 0 and 2 and show label 1; on other layers the same labels are all shown.
    for (std::int32_t i = 0; i < GuiNaviMap::kPlaceLabelCount; ++i) {
        GuiPlaceLabel* label = map->placeLabel(i);
        if (!label || !label->text()[0]) continue;
        const bool hours = (openingLabels_ >> i) & 1u;
        label->setHidden(hoursLayer && hours);
    }
    if (GuiShutterLabel* shutter = map->shutterLabel()) shutter->setHidden(true);
}

}  // namespace vireo::gui
