/*
 * Runs the world map screen, which borrows the navigation map from the GUI manager and shows it
 * through two panels that share one transform. The view is held as a centre (the negated map
 * point) and a zoom; scrolling, zooming and timed transitions change these, and applyViewTransform
 * passes them on to the panels, the icons and the field. attachNaviMap has to run before the map
 * can be used, because naviMap() answers null until the map is rented, and the destructor undoes
 * the renting. A layer change goes through setGlobalMapLayerIndex, which swaps link icons, starts
 * a transition and refreshes title, list and overview. update() then carries the transition
 * forward each frame and moves the arrows, grid, rows and scroll bar to match.
 */
#include <app/common/gui/product/map/GuiMainWholeMap.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/map/GuiWorldMapParts.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

// The largest finite float, the starting value for a minimum or maximum search.
constexpr float kHuge = 3.4028235e38f;
constexpr float kPi = 3.14159265358979f;
constexpr std::int32_t kMapResource = 19;
constexpr std::int32_t kIconResource = 10;
constexpr float kListX = 106.0f, kListY = 131.0f;
// Action numbers shared by the parts here: in and out are played by show(), loop by the arrows
// and, once the screen is open, by the tab bar.
constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3;

// Writes the low byte first by shifting, so the destination needs no alignment.
void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}

// Stops the opposite action before starting the wanted one, so in and out do not run together. The
// hidden flag changes in the same call and does not wait for the out action to end. A null object
// is ignored, which lets callers pass optional parts unchecked.
void show(GuiActionObject* object, bool on) {
    if (!object) return;
    object->stopAction(on ? kActionOut : kActionIn);
    object->playAction(on ? kActionIn : kActionOut);
    object->setHidden(!on);
}

// Null when there is no provider, so callers test the result before appending it.
GuiActionObject* makeParts(GuiResourceProvider* provider, std::int32_t id) {
    return provider ? provider->createParts(id) : nullptr;
}

// Both colour entries get the same value. The label is already a child of parent when it is
// returned; the pointer only serves later changes such as its text.
GuiWorldMapLabel* makeLabel(GuiActionObject* parent, float x, float y, std::int32_t width, std::uint32_t argb) {
    auto* label = new GuiWorldMapLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->boxWidth = width;
    label->boxHeight = 28;
    for (int i = 0; i < 2; ++i) argbToRgba(argb, label->colors[i]);
    parent->appendChild(label);
    return label;
}

// Null while there is no GUI interface or no field behind it, so callers test the result at each
// use.
IGuiFieldInterface* field() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

}  // namespace

// ---- view rules ----

namespace wholemap {

// Keeps 85 percent of each side, centred, but leaves at least 90 pixels above and below. For 1280
// x 720 the left margin is (1280 - 1088) / 2 = 96; the top would be (720 - 612) / 2 = 54 and is
// raised to 90, giving the rectangle 96, 90 to 1184, 630.
Viewport viewportFor(std::int32_t width, std::int32_t height) {
    Viewport v{};
    v.left = (width - std::int32_t(0.85 * double(width))) / 2;
    v.top = std::max<std::int32_t>(90, (height - std::int32_t(0.85 * double(height))) / 2);
    v.right = width - v.left;
    v.bottom = height - v.top;
    return v;
}

// Deliberately inverted, minimum above maximum, so that the first point merged in replaces all
// four sides. If no point is merged it stays inverted, which settledBounds recognises.
Bounds emptyBounds() { return Bounds{kHuge, kHuge, -kHuge, -kHuge}; }

Bounds settledBounds(const Bounds& raw) {
    // The comparisons are written negated so that a NaN side fails them as well. One bad axis
    // resets the whole rectangle to zero.
    if (!(raw.minX <= raw.maxX) || !(raw.minY <= raw.maxY)) return Bounds{0.0f, 0.0f, 0.0f, 0.0f};
    return raw;
}

// The smallest zoom allowed is the tighter of the two axis ratios and is never above 1. With a
// viewport of 1088 x 540 and bounds of 544 x 540, zx = 1088 / 2176 = 0.5 and zy = 540 / 2160 =
// 0.25, so the result is 0.25.
float minimumZoom(const Viewport& viewport, const Bounds& bounds) {
    const float w = bounds.maxX - bounds.minX, h = bounds.maxY - bounds.minY;
    // The zero rectangle from settledBounds ends here, before it could cause a division by zero;
    // NaN and infinite sizes do too.
    if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return 1.0f;
    const float zx = float(viewport.right - viewport.left) / (w * 4.0f);
    const float zy = float(viewport.bottom - viewport.top) / (h * 4.0f);
    return std::min(1.0f, std::min(zx, zy));
}

// The centre may range over three times the bounds. With minX -100 and maxX 200, a centre of 700
// becomes 600 and one of -400 becomes -300. Zero bounds pin the centre to the origin. updateArrows
// uses the same factor, so the two have to change together.
void clampCentre(float* x, float* y, const Bounds& b) {
    *x = std::max(*x, 3.0f * b.minX);
    *x = std::min(*x, 3.0f * b.maxX);
    *y = std::max(*y, 3.0f * b.minY);
    *y = std::min(*y, 3.0f * b.maxY);
}

namespace {
constexpr LegendRow kLegend[] = {
    {23, "$m_res_fl_wmi23", 122, 0}, {19, "$m_res_fl_wmi24", 125, 1}, {21, "$m_res_fl_wmi25", 128, 2},
    {20, "$m_res_fl_wmi26", 131, 3}, {22, "$m_res_fl_wmi27", 134, 4}, {25, "$m_res_fl_wmi28", 140, 5},
    {26, "$m_res_fl_wmi29", 143, 6}, {13, "$m_res_fl_wmi30", 66, 7},  {28, "$m_res_fl_wmi32", 146, 8},
    {6, "$m_res_fl_wmi33", 32, 9},   {7, "$m_res_fl_wmi31", 43, 10},  {18, "$m_res_fl_wmi04", 119, 11},
    {1, "$m_res_fl_wmi34", 9, 16},
};
// The position in this table is the choice number that iconChoice takes and iconChoiceOfType
// returns, so reordering the rows changes what a given number selects.
constexpr IconChoice kChoices[kIconChoiceCount] = {
    {"$m_res_fl_wmw35", 30, 113}, {"$m_res_fl_wmw20", 5, 23},  {"$m_res_fl_wmw21", 27, 43},
    {"$m_res_fl_wmw22", 29, 137}, {"$m_res_fl_wmw23", 2, 64}, {"$m_res_fl_wmw24", 24, 153},
};
constexpr RegionPlacement kRegions[] = {
    {1, 930.0f, 424.0f, 3140}, {2, 770.0f, 180.0f, 3142}, {3, 600.0f, 490.0f, 3143}, {4, 750.0f, 600.0f, 3141},
};
}  // namespace

// Matches by kind, so the order of the table does not matter as long as kinds are unique. Null
// means the kind has no legend row.
const LegendRow* findLegendRow(std::int32_t kind) {
    for (const LegendRow& row : kLegend)
        if (row.kind == kind) return &row;
    return nullptr;
}

// Steps down 29 pixels per entry, six entries to a column. Entry 5 lands at (0, 485), still within
// the limit; entry 6 would reach 514 and moves to (194, 340) instead. Entries 0 to 11 get distinct
// places.
void legendPosition(std::int32_t n, float* x, float* y) {
    float px = 0.0f, py = 340.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        py += 29.0f;
        if (py > 340.0f + 145.0f) {
            px = 194.0f;
            py = 340.0f;
        }
    }
    *x = px;
    *y = py;
}

// Clamping keeps the returned reference inside the table for any input. A -1 from iconChoiceOfType
// would therefore yield choice 0, so callers that need to tell "no choice" apart must test for it
// first.
const IconChoice& iconChoice(std::int32_t choice) {
    return kChoices[std::clamp<std::int32_t>(choice, 0, kIconChoiceCount - 1)];
}

// The reverse of iconChoice: the table index for an icon type, or -1 for a type the user cannot
// choose.
std::int32_t iconChoiceOfType(std::int32_t type) {
    for (std::int32_t i = 0; i < kIconChoiceCount; ++i)
        if (kChoices[i].type == type) return i;
    return -1;
}

const RegionPlacement* findRegionPlacement(std::int32_t layer) {
    for (const RegionPlacement& r : kRegions)
        if (r.layer == layer) return &r;
    return nullptr;
}

// Only styles 1 to 4 can be locked, and the open flag overrides even those. Style 3, for example,
// asks for progress flag 30. Without a callback such a layer counts as locked.
bool isLayerUnlocked(std::int32_t style, bool open, bool (*progressReached)(std::int32_t flag)) {
    if (open) return true;
    if (style < 1 || style > 4) return true;
    return progressReached && progressReached(style * 10);
}

// With fewer than two entries the index comes back unchanged, which also avoids a modulo by zero.
// Otherwise the last entry wraps to 0.
std::int32_t nextIndex(std::int32_t index, std::int32_t count) {
    if (count < 2) return index;
    return (index + 1) % count;
}

std::int32_t previousIndex(std::int32_t index, std::int32_t count) {
    if (count < 2) return index;
    // count is added before subtracting so that the dividend does not go negative at index 0: with
    // four entries, (4 + 0 - 1) % 4 = 3.
    return (count + index - 1) % count;
}

// Finds the slot that contains minute m of the day, or -1. The opening minute is included and the
// closing minute is not. All slots are tried with m first and with m + 1440 second, so a slot that
// already matches today wins over one that began yesterday.
std::int32_t currentOpeningSlot(const OpeningSlot* slots, std::int32_t count, std::int32_t m) {
    for (const std::int32_t t : {m, m + 1440})
        for (std::int32_t i = 0; i < count; ++i) {
            const OpeningSlot& s = slots[i];
            const std::int32_t open = s.openHour * 60 + s.openMinute;
            std::int32_t close = s.closeHour * 60 + s.closeMinute;
            // A slot that closes at or before its opening time runs past midnight. 22:00 to 02:00
            // becomes 1320 to 1560; at 01:00, m = 60 misses, but the second pass with 1500
            // matches. Equal times, 00:00 to 00:00 included, cover a full 24 hours.
            if (close <= open) close += 1440;
            if (open <= t && t < close) return i;
        }
    return -1;
}

// Writes one line per slot, joined by "@r", and returns whether any text was written. An all-zero
// slot shows the all-day text if its kind is 1 and otherwise adds no hours. On failure after the
// first check, out holds an empty string.
bool formatOpeningHours(char* out, std::size_t size, const OpeningSlot* slots, std::int32_t count,
                        std::int32_t minuteOfDay, std::int32_t language, const char* allDayText) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (!slots || count <= 0) return false;
    count = std::min(count, kMaxOpeningSlots);
    const bool wide = language == 8 || language == 9;
    const char lead = char(language == 8 ? 0xac : language == 9 ? 0xae : language == 10 ? 0xfe : 0xf9);
    // Only slot 0 is compared: the alternative mark is chosen when the first slot is the current
    // one, and a match on a later slot leaves the normal mark.
    const bool firstCurrent = currentOpeningSlot(slots, count, minuteOfDay) == 0;
    // Prefix and suffix are two bytes chosen by language plus a terminator. They are printed with
    // %s, so clearing the first byte is enough to switch a mark off.
    char prefix[3] = {lead, char(wide ? (firstCurrent ? 0xa6 : 0xa4) : (firstCurrent ? 0x45 : 0x43)), '\0'};
    char suffix[3] = {lead, char(wide ? 0xa1 : 0x40), '\0'};
    std::size_t used = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const OpeningSlot& s = slots[i];
        char line[64] = {};
        if (i > 0) std::strcpy(line, "@r");
        // The text is printed behind the line break if there is one, and the remaining size
        // shrinks by the same amount so the write stays inside the buffer.
        const std::size_t head = std::strlen(line);
        const bool zero = s.openHour == 0 && s.openMinute == 0 && s.closeHour == 0 && s.closeMinute == 0;
        if (!zero)
            std::snprintf(line + head, sizeof line - head, "%s%02d:%02d-%02d:%02d%s", prefix, int(s.openHour),
                          int(s.openMinute), int(s.closeHour), int(s.closeMinute), suffix);
        else if (s.kind == 1)
            std::snprintf(line + head, sizeof line - head, "%s%s%s", prefix, allDayText ? allDayText : "", suffix);
        // The check below counts the terminator too. A first line "09:00-18:00" with both marks is
        // 11 + 4 = 15 bytes and needs a size of 16; a second line "@r19:00-22:00" adds 13 and
        // needs 29.
        const std::size_t length = std::strlen(line);
        // A line that does not fit whole ends the text: nothing is cut in the middle.
        if (used + length + 1 > size) break;
        std::memcpy(out + used, line, length + 1);
        used += length;
        // The marks enclose only the first line that has text; from then on they print as empty
        // strings.
        if (!zero || s.kind == 1) prefix[0] = suffix[0] = '\0';
    }
    return used > 0;
}

}  // namespace wholemap

// ---- the screen ----

GuiMainWholeMap::GuiMainWholeMap(GuiResourceProvider* resource) : GuiProduct("#MainWholeMap") {
    // Builds the component tree first and registers with the manager last, so the manager never
    // gets a screen without its parts. The navigation map is not rented here; that is left to
    // attachNaviMap.
    debugPrintf("GuiMainWholeMap()%s\n", DebugAddress(this).c_str());
    setDrawLayer(2);
    // A main-menu page: it runs while the main menu pauses the rest.
    setFlags(kFlagFocusable, false);
    setFlags(kFlagKeepsRunning, true);
    viewport_ = wholemap::viewportFor(1280, 720);
    // -1 marks a free link slot, which destroyLinkIcons relies on to skip it.
    for (std::int32_t i = 0; i < wholemap::kLinkCount; ++i) linkIcons_[i] = linkLayers_[i] = -1;
    buildComponents(resource);
    setState(kCreatedClosed);
    close(true);
    // The base class update is called by name, so the view code of this class's own update does
    // not run yet.
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

GuiMainWholeMap::~GuiMainWholeMap() {
    debugPrintf("~GuiMainWholeMap()%s\n", DebugAddress(this).c_str());
    removeRowMarker();
    // Everything in this block needs the map, so releasing it and clearing rented_ come at the
    // end. With rented_ cleared earlier, naviMap() would answer null and the icons would keep the
    // changes made here.
    if (rented_) {
        destroyLinkIcons();
        if (GuiNaviMap* map = naviMap()) {
            map->changeLayer(playerLayer_);
            // Takes back only the two filter bits this screen uses; an icon hidden for another
            // reason stays hidden.
            for (std::int32_t id = 0; id < GuiNaviMap::kIconCount; ++id)
                if (GuiNaviMap::Icon* icon = map->icon(id))
                    icon->hideMask = std::uint16_t(icon->hideMask & ~(wholemap::kHideLayerFilter | wholemap::kHideIconFilter));
            map->refreshIcons();
        }
        // The field's map shows the points of the player's layer again.
        if (GuiDestPointManager* points = GuiDestPointManager::instance()) {
            points->hideAllUserPoints();
            points->showUserPointsOfLayer(playerLayer_);
        }
        if (GuiManager* manager = getGuiManager()) manager->releaseNaviMap();
        if (IGuiFieldInterface* f = field()) f->setWorldMapOpen(false);
        rented_ = false;
    }
}

// The gate to the rented map: null before attachNaviMap succeeds and after the release, even if
// the manager itself holds a map. Methods that touch the map test this result.
GuiNaviMap* GuiMainWholeMap::naviMap() const {
    GuiManager* manager = getGuiManager();
    return rented_ && manager ? manager->getNaviMap() : nullptr;
}

std::int32_t GuiMainWholeMap::zoneId() const { return db::getCurrentZoneId(); }

// Creates all parts once and keeps pointers to those that change later. Panels and labels exist
// afterwards even without the part provider, whereas the decorative parts are simply left out.
void GuiMainWholeMap::buildComponents(GuiResourceProvider* resource) {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* mapParts = manager ? manager->getProvider(kMapResource) : nullptr;
    auto* root = new GuiFrame();
    // 1. The backdrop (picture set 3) under everything, then the map and icon panels; the
    // rented icons go into the icon panel.
    background_ = new ShopBgInfo();
    root->appendChild(background_);
    background_->requestBackground(kBackdropSet);
    mapPanel_ = new GuiPanel();
    iconPanel_ = new GuiPanel();
    root->appendChild(mapPanel_);
    if (GuiActionObject* frame = makeParts(mapParts, 2963)) root->appendChild(frame);
    root->appendChild(iconPanel_);
    // 2. The grid, 2561 pixels square about the view point, faint white.
    std::memcpy(gridImage_, "wmgrid", 6);
    put32(gridImage_ + 24, 2560);
    put32(gridImage_ + 28, 2560);
    put32(gridImage_ + 32, 2561);
    put32(gridImage_ + 36, 2561);
    put32(gridImage_ + 40, 16);
    for (int c = 0; c < 4; ++c) put32(gridImage_ + 48 + 4 * c, 0x20ffffffu);
    put32(gridSource_ + 4, 1);
    grid_ = new GuiPrimitiveRectangle();
    grid_->setImage(gridImage_);
    grid_->setSource(gridSource_);
    // Only a starting place: update() recomputes it from the view centre.
    grid_->position = Vector(wholemap::kViewX - 1279.0f, wholemap::kViewY - 1279.0f, 0.0f, 1.0f);
    root->appendChild(grid_);
    // 3./4. The frame parts and the four scroll arrows about the view point.
    if (GuiActionObject* parts = makeParts(mapParts, 2866)) root->appendChild(parts);
    for (std::int32_t i = 0; i < 4; ++i) {
        GuiActionObject* arrow = makeParts(mapParts, 1006);
        // An empty frame stands in for a missing part, so no entry of arrows_ is null and the loop
        // at the end can play its action unchecked.
        if (!arrow) arrow = new GuiFrame();
        // A quarter turn per index puts the arrows at (0, -160), (160, 0), (0, 160) and (-160, 0)
        // from the view point. updateArrows depends on this order.
        const float a = 2.0f * kPi * float(i) / 4.0f;
        arrow->rotation = Vector(0.0f, 0.0f, a, 1.0f);
        // (0, -160) turned by a.
        arrow->position = Vector(wholemap::kViewX + 160.0f * std::sin(a), wholemap::kViewY - 160.0f * std::cos(a), 0.0f, 1.0f);
        root->appendChild(arrow);
        arrows_[i] = arrow;
    }
    // 5. The header with the area names.
    header_ = makeLabel(root, 715.0f, 560.0f, 400, 0xffffffffu);
    // 6. The list panel.
    auto* container = new GuiPanel();
    root->appendChild(container);
    listPanel_ = new GuiPanel();
    listPanel_->position = Vector(kListX, kListY, 0.0f, 1.0f);
    container->appendChild(listPanel_);
    // 8. The user point panel (hidden until user point mode).
    userPanel_ = new GuiPanel();
    userPanel_->setHidden(true);
    container->appendChild(userPanel_);
    userTitleLabel_ = makeLabel(userPanel_, 420.0f, 163.0f, 400, 0xffffffffu);
    userTitleLabel_->setTextId("$m_res_fl_wmw29");
    userPopup_ = new UserPointList();
    userPopup_->position = Vector(-848.0f, 203.0f, 0.0f, 1.0f);
    userPanel_->appendChild(userPopup_);
    userScroll_ = new GuiMainScrollBar(192, std::int32_t(GuiMainUserDestPointListImpl::kVisibleRows));
    userScroll_->position = Vector(420.0f, 204.0f, 0.0f, 1.0f);
    userScroll_->setItemCount(std::int32_t(GuiMainUserDestPointListImpl::kVisibleRows));
    userPanel_->appendChild(userScroll_);
    // 9. The overview's region icons and the tab bar.
    regions_ = new GuiWorldMapIconLayer();
    // Hidden until setGlobalMapLayerIndex opens the overview layer 0 and fills it.
    regions_->setHidden(true);
    root->appendChild(regions_);
    tabs_ = new GuiLayerSelectTab();
    root->appendChild(tabs_);
    // 10./11. The layer title and the screen title and caption.
    title_ = makeLabel(root, 880.0f, 578.0f, 360, 0xffffffffu);
    title_->setHidden(true);
    makeLabel(root, 420.0f, 88.0f, 600, 0xffffffffu)->setTextId("$f_menu_07");
    caption_ = makeLabel(root, 420.0f, 429.0f, 600, 0xffffffffu);
    caption_->setTextId("$f_menu_07a");
    (void)resource;
    setRoot(root);
    for (GuiActionObject* arrow : arrows_) arrow->playAction(kActionLoop);
}

// A screen closed while it is still opening is first marked active, so the base class closes it
// from the active state instead of a half-open one.
void GuiMainWholeMap::close(bool immediate) {
    if (stateByte() == kOpening) setState(kActive);
    GuiProduct::close(immediate);
}

// Rents the map into the two panels and opens the view on the player's layer. The player's layer
// and icon are determined before the layer is set, because the later steps compare against them.
void GuiMainWholeMap::attachNaviMap() {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    rented_ = true;
    manager->rentNaviMap(getId(), iconPanel_, mapPanel_);
    // The renting is withdrawn if the manager has no map to give; the remaining steps then run
    // with naviMap() null and skip the map work.
    if (!manager->getNaviMap()) rented_ = false;
    IGuiFieldInterface* f = field();
    const std::int32_t layer = playerMapLayer();
    // A negative layer falls back to 0, and the next line does the same for a layer the zone's
    // table does not contain.
    playerLayer_ = shownLayer_ = layer >= 0 ? layer : 0;
    if (!db::findMapLayer(zoneId(), playerLayer_)) playerLayer_ = shownLayer_ = 0;
    if (GuiNaviMap* map = naviMap()) playerIcon_ = map->playerIcon();
    if (f) f->setWorldMapOpen(true);
    refreshLayerIcons();
    setGlobalMapLayerIndex(shownLayer_);
    // After the layer change, because the bounds are measured from the corners of the map picture.
    recomputeBounds();
    applyViewTransform();
    rebuildList(true);
}

// The minimum zoom depends on the bounds, so the two are renewed together. The zero-time update
// then carries out a pending re-centre and the redraw without advancing a transition.
void GuiMainWholeMap::recomputeBounds() {
    computeBounds();
    minZoom_ = wholemap::minimumZoom(viewport_, bounds_);
    update(0.0f);
}

void GuiMainWholeMap::computeBounds() {
    wholemap::Bounds b = wholemap::emptyBounds();
    if (GuiNaviMap* map = naviMap()) {
        Vector corners[4];
        if (map->mapPictureCorners(corners))
            for (const Vector& c : corners) {
                b.minX = std::min(b.minX, c.x);
                b.minY = std::min(b.minY, c.y);
                b.maxX = std::max(b.maxX, c.x);
                b.maxY = std::max(b.maxY, c.y);
            }
        // Bounds limit the centre, which is the negated map point, so each side is negated and
        // minimum and maximum trade places. Corners from -100 to 300 on x give a centre range of
        // -300 to 100.
        if (b.minX <= b.maxX) b = wholemap::Bounds{-b.maxX, -b.maxY, -b.minX, -b.minY};
    }
    // Without a map or picture this yields zero bounds, which hold the centre at the origin and
    // make the minimum zoom 1.
    bounds_ = wholemap::settledBounds(b);
    if (GuiManager::isWorldMapZone()) recentre_ = true;
}

// Gives the map and icon panels the same scale, position and pivot, so icons stay on their map
// points. The pivot is the negated centre, the map point under the view point, so zooming leaves
// that point where it is.
void GuiMainWholeMap::applyViewTransform() {
    for (GuiActionObject* panel : {mapPanel_, iconPanel_}) {
        if (!panel) continue;
        panel->scaleX = panel->scaleY = zoom_;
        panel->position = Vector(wholemap::kViewX + centreX_, wholemap::kViewY + centreY_, 0.0f, 1.0f);
        panel->scalePivotX = -centreX_;
        panel->scalePivotY = -centreY_;
        panel->flags |= kObjectDirty;
    }
    // Icons and labels are scaled against the zoom so that they keep their size on screen. Zoom 1
    // gives an anchor scale of 0.375 and zoom 0.5 gives 0.75. The zoom must never reach zero here.
    anchorScale_ = (1.0f / zoom_) * 0.25f * 1.5f;
    if (GuiNaviMap* map = naviMap()) {
        map->setRentedIconAnchors(anchorScale_);
        map->setRentedLabelScale(1.0f / zoom_);
    }
    // Dividing by the rented scale turns the panel offset back into map units; only x changes
    // sign.
    if (IGuiFieldInterface* f = field()) f->setWorldMapCentre(-centreX_ / GuiNaviMap::kRentedScale, centreY_ / GuiNaviMap::kRentedScale);
}

// Dividing by the zoom keeps the speed on screen constant: at zoom 0.5 the centre moves twice as
// far per call. While a transition runs, the update below puts the centre back on the transition's
// path, so the scroll has no lasting effect. The overview does not scroll.
void GuiMainWholeMap::scrollView(float dx, float dy) {
    if (shownLayer_ == 0) return;
    centreX_ -= dx * wholemap::kScrollSpeed / zoom_;
    centreY_ += dy * wholemap::kScrollSpeed / zoom_;
    wholemap::clampCentre(&centreX_, &centreY_, bounds_);
    update(0.0f);
    applyViewTransform();
}

// Steps up to the fixed maximum. A running transition sets the zoom again at the next update.
void GuiMainWholeMap::zoomIn() {
    zoom_ = std::min(zoom_ + wholemap::kZoomStep, wholemap::kMaxZoom);
    applyViewTransform();
}

// Stops at minZoom_, which recomputeBounds derives from the size of the map picture.
void GuiMainWholeMap::zoomOut() {
    zoom_ = std::max(zoom_ - wholemap::kZoomStep, minZoom_);
    applyViewTransform();
}

// Zooms only when the stick is tilted more vertically than sideways and beyond 0.2. Each call
// takes one fixed step, however far the stick is tilted.
void GuiMainWholeMap::zoomByStick(float x, float y) {
    if (std::fabs(y) > std::fabs(x)) {
        if (y > 0.2f)
            zoomIn();
        else if (y < -0.2f)
            zoomOut();
    }
    // A scroll by zero clamps the centre again and redraws with the new zoom.
    scrollView(0.0f, 0.0f);
}

// Starts from the view as it is now, so a call in the middle of another transition continues
// without a jump. Nothing moves here; resetting the clock makes update() do the easing.
void GuiMainWholeMap::startTransition(float toX, float toY, float toZoom) {
    fromX_ = centreX_;
    fromY_ = centreY_;
    fromZoom_ = zoom_;
    toX_ = toX;
    toY_ = toY;
    toZoom_ = toZoom;
    transitionMs_ = 0.0f;
}

void GuiMainWholeMap::destroyLinkIcons() {
    GuiManager* manager = getGuiManager();
    GuiNaviMap* map = manager ? manager->getNaviMap() : nullptr;
    for (std::int32_t i = 0; i < wholemap::kLinkCount; ++i) {
        if (linkIcons_[i] >= 0) {
            debugPrintf("GuiMainWholeMap::setGlobalMapLayerIndex() iconId: %d\n", int(linkIcons_[i]));
            if (map) map->destroyIcon(linkIcons_[i]);
        }
        // Cleared even when there is no map, so a second call finds nothing to destroy.
        linkIcons_[i] = linkLayers_[i] = -1;
    }
}

// Switches the field, the navigation map and this screen to a layer. Old link icons go before the
// navigation map changes, and new ones are made only after shownLayer_ is set. Entering layer 0
// builds the overview and leaving it tears that down.
void GuiMainWholeMap::setGlobalMapLayerIndex(std::int32_t layer) {
    // 1. Leaving the overview.
    if (layer != 0 && overview_) {
        overview_->detach();
        delete overview_;
        // Clearing the pointer matters beyond the deletion: the last step builds a new overview
        // only when it is null.
        overview_ = nullptr;
        show(caption_, true);
        show(regions_, false);
    }
    if (layer != 0) show(regions_, false);
    // 2. The old layer's link icons go.
    destroyLinkIcons();
    // 3. The field and the navigation map follow the layer.
    if (IGuiFieldInterface* f = field()) f->setGlobalMapLayerIndex(layer);
    if (GuiNaviMap* map = naviMap()) map->changeLayer(layer);
    // 4. The player's layer keeps its view while another is shown.
    if (shownLayer_ == playerLayer_ && layer != shownLayer_) {
        savedX_ = centreX_;
        savedY_ = centreY_;
        savedZoom_ = zoom_;
    }
    // 5./6. The view the layer opens with.
    float targetZoom = 0.0f, tx = 0.0f, ty = 0.0f;
    if (layer == playerLayer_) {
        targetZoom = savedZoom_;
        tx = savedX_;
        ty = savedY_;
    } else if (const db::MapLayerEntry* entry = db::findMapLayer(zoneId(), layer)) {
        // Other layers open at the centre and scale from their table entry. A layer without an
        // entry leaves targetZoom at 0, so no transition starts and the present view stays.
        targetZoom = entry->centerScale;
        GuiNaviMap* map = naviMap();
        // The offset is measured from the player's icon, or from the map origin if there is none.
        // A player at x 100 and a layer centre at 40 give 60 times the rented scale.
        const Vector player = map && map->icon(playerIcon_) ? map->icon(playerIcon_)->position : Vector(0, 0, 0, 1);
        // The centre is the negated map point: the layer's origin moved to the view point.
        tx = (player.x - entry->centerX) * GuiNaviMap::kRentedScale;
        ty = -(player.y - entry->centerY) * GuiNaviMap::kRentedScale;
    }
    if (targetZoom > 0.0f) startTransition(tx, ty, targetZoom);
    // 7. The new layer's contents.
    shownLayer_ = layer;
    // Must follow the assignment above, because the title, place labels and link icons are all
    // chosen from shownLayer_.
    refreshLayerContents();
    applyViewTransform();
    // A view eased to its target is not taken over by focusing the player.
    rebuildList(layer == playerLayer_ && !(targetZoom > 0.0f));
    // 8. The overview picture: the texture is resident, so it shows at once.
    if (layer == 0 && !overview_ && regions_) {
        overview_ = new GuiWorldMapBg();
        mapPanel_->insertAfter(overview_);
        overview_->playAction(kActionIn);
        show(caption_, false);
        std::int32_t children[GuiWorldMapIconLayer::kRegionCount];
        const std::int32_t n = db::listChildLayers(children, GuiWorldMapIconLayer::kRegionCount, zoneId(), 0);
        GuiManager* manager = getGuiManager();
        regions_->build(children, n, manager ? manager->getProvider(kMapResource) : nullptr,
                        manager ? manager->getProvider(kIconResource) : nullptr);
        const std::int32_t depth = db::getMapLayerDepth(zoneId(), playerLayer_);
        // Marks the region the player is in: the player's layer itself if it lies directly under
        // the root, its parent if it lies one level deeper, and none (-1) otherwise.
        regions_->setCurrentLayer(depth == 1 ? playerLayer_ : depth == 2 ? db::getMapLayerParent(zoneId(), playerLayer_) : -1);
        show(regions_, true);
        regions_->highlight(-1);
    }
}

void GuiMainWholeMap::refreshLayerContents() {
    // 1. The layer title, when the text exists and the zone has a map.
    std::snprintf(titleText_, sizeof titleText_, "$fl_map%04d_l%02d", int(zoneId() % 10000), int(shownLayer_ % 100));
    char probe[8];
    // Only the returned length matters, so a small probe buffer is enough. Zone 12 and layer 3,
    // for example, ask for "$fl_map0012_l03".
    const bool has = api::copyText(titleText_, probe, sizeof probe) > 0;
    if (title_) {
        title_->setTextId(titleText_);
        title_->flags |= kObjectDirty;
        show(title_, has && !GuiManager::isWorldMapZone());
    }
    // 2. The place labels of the layer.
    refreshPlaceLabels();
    // 3. The focus marker leaves (it is redrawn on focus).
    // 4. The link icons of the overview's children.
    if (getLayerDepth() != 0) return;
    // Reached only for a root layer. Each child layer gets an icon at its place on this one, with
    // icon and layer stored under the same index.
    GuiNaviMap* map = naviMap();
    if (!map) return;
    std::int32_t children[wholemap::kLinkCount];
    const std::int32_t n = db::listChildLayers(children, wholemap::kLinkCount, zoneId(), shownLayer_);
    for (std::int32_t i = 0; i < n; ++i) {
        const db::MapLayerEntry* entry = db::findMapLayer(zoneId(), children[i]);
        if (!entry) continue;
        const std::int32_t id = map->createIcon(1, 0, 0, nullptr);
        // A negative id means no icon was created, so the loop ends; the slots left over keep
        // their -1.
        if (id < 0) break;
        // The link position is a map point of the parent layer.
        map->placeIcon(id, Vector(entry->x, entry->y, 0.0f, 1.0f));
        linkIcons_[i] = id;
        linkLayers_[i] = children[i];
    }
}

// Decides for each icon whether it belongs on the shown layer, using its own bit of the hide mask.
// Reasons kept in other bits survive, and focusIcon accepts an icon only when the whole mask is
// zero.
void GuiMainWholeMap::refreshLayerIcons() {
    GuiNaviMap* map = naviMap();
    if (!map) return;
    // The field map's tiles show on the layer they picture only.
    map->setRentedLayer(shownLayer_);
    IGuiFieldInterface* f = field();
    for (std::int32_t id = 0; id < GuiNaviMap::kIconCount; ++id) {
        GuiNaviMap::Icon* icon = map->icon(id);
        if (!icon) continue;
        std::uint16_t& hide = icon->hideMask;
        switch (icon->type) {
        case 0:
            // Type 0 is shown only while the player's own layer is open.
            hide = shownLayer_ == playerLayer_ ? std::uint16_t(hide & ~wholemap::kHideLayerFilter)
                                               : std::uint16_t(hide | wholemap::kHideLayerFilter);
            break;
        // The mask of these types is left as it is.
        case 1: case 6: case 7: case 8: case 13: case 19: case 20: case 21: case 22: case 23: case 25: case 26: case 28:
            break;
        case 3: {
            // A mission icon the GUI manager registered stands on its entry's layer, never on
            // the overview.
            GuiManager* manager = getGuiManager();
            std::int32_t entry = -1;
            // Finds the manager's entry that owns this icon id; the search ends at the first
            // match. An icon without an entry keeps its mask.
            for (std::int32_t i = 0; manager && i < GuiManager::kMissionIconCount && entry < 0; ++i)
                if (manager->getMissionIconId(i) == id) entry = i;
            if (entry < 0) break;
            const bool shown = shownLayer_ != 0 && manager->getMissionIconLayer(entry) == shownLayer_;
            hide = shown ? std::uint16_t(hide & ~wholemap::kHideLayerFilter)
                         : std::uint16_t(hide | wholemap::kHideLayerFilter);
            break;
        }
        default: {
            // Until the field answers, an icon stands on the layer shown.
            const std::int32_t layer = f ? f->worldMapIconLayer(id, shownLayer_) : shownLayer_;
            if (layer == shownLayer_)
                hide = std::uint16_t(hide & ~(0x10 | 0x4 | wholemap::kHideLayerFilter));
            else
                hide = std::uint16_t(hide | wholemap::kHideLayerFilter);
        }
        }
        icon->dirty = true;
    }
}

// The icon filter has its own hide bit, so switching it never brings back an icon that the layer
// rule has hidden. It has to run again after iconFilter_ changes, since the masks do not follow by
// themselves.
void GuiMainWholeMap::applyIconFilter() {
    GuiNaviMap* map = naviMap();
    if (!map) return;
    applyOpeningHoursRule();
    for (std::int32_t id = 0; id < GuiNaviMap::kIconCount; ++id) {
        GuiNaviMap::Icon* icon = map->icon(id);
        if (!icon) continue;
        // With the filter off every icon is kept. With it on, type n is kept if bit n of the mask
        // is set; the range test keeps the shift defined, and types outside 0 to 31 are hidden.
        const bool keep = !iconFilter_ || (icon->type >= 0 && icon->type < 32 && (wholemap::kFilterKeepMask >> icon->type) & 1u);
        icon->hideMask = keep ? std::uint16_t(icon->hideMask & ~wholemap::kHideIconFilter)
                              : std::uint16_t(icon->hideMask | wholemap::kHideIconFilter);
    }
}

// Returns 1 when the filter was switched and 0 when the layer has no parent and nothing changed.
std::int32_t GuiMainWholeMap::toggleIconFilter() {
    if (!hasParentLayer()) return 0;
    iconFilter_ = iconFilter_ ? 0 : 1;
    applyIconFilter();
    return 1;
}

// A root layer is its own parent, which ends the walk. If layer 7 has parent 3 and layer 3 has
// parent 0, then 3 differs from 0 and the depth is 2. Anything deeper also reports 2.
std::int32_t GuiMainWholeMap::getLayerDepth() const {
    const std::int32_t zone = zoneId();
    const std::int32_t p = db::getMapLayerParent(zone, shownLayer_);
    if (p != db::getMapLayerParent(zone, p)) return 2;
    return p == shownLayer_ ? 0 : 1;
}

// A parent of 0 counts as none, and so does a layer missing from the zone's table. The icon filter
// and the list switch are refused in both cases.
bool GuiMainWholeMap::hasParentLayer() const {
    const db::MapLayerEntry* entry = db::findMapLayer(zoneId(), shownLayer_);
    return entry && entry->parent;
}

// Starts a transition that brings an icon under the view point. Hidden icons are refused, as are
// calls without a map or player icon. With the player at (0, 0) and the icon at (30, 10), the
// target centre is (-30, -10).
void GuiMainWholeMap::focusIcon(std::int32_t iconId, bool keepZoom) {
    GuiNaviMap* map = naviMap();
    if (iconId < 0 || playerIcon_ < 0 || !map) return;
    GuiNaviMap::Icon* icon = map->icon(iconId);
    GuiNaviMap::Icon* player = map->icon(playerIcon_);
    if (!icon || !player || icon->hideMask != 0) return;
    // The centre is the vector from the icon to the player in local space.
    const Vector a = map->mapToLocal(icon->position), b = map->mapToLocal(player->position);
    const float z = zoom_;
    startTransition(b.x - a.x, b.y - a.y, z);
    if (!keepZoom) fromZoom_ = toZoom_ = zoom_;
}

void GuiMainWholeMap::focusPlayer() {
    if (playerIcon_ < 0 || !naviMap()) {
        centreX_ = centreY_ = 0.0f;
    } else {
        focusIcon(playerIcon_, true);
    }
    // Has to come after focusIcon, whose transition sets both zoom ends; replacing them here makes
    // the same transition ease to zoom 1.
    fromZoom_ = savedZoom_ = zoom_;
    toZoom_ = 1.0f;
    savedX_ = centreX_;
    savedY_ = centreY_;
}

void GuiMainWholeMap::returnToPlayerLayer() {
    // The header was hidden by the overview, so it comes back only when the overview is being left
    // for another layer.
    if (shownLayer_ == 0 && playerLayer_ != 0) show(header_, true);
    shownLayer_ = playerLayer_;
    // Reads shownLayer_, so the assignment above has to come first.
    refreshLayerIcons();
    // The view saved when the player's layer was left comes back exactly: no refocus first.
    setGlobalMapLayerIndex(playerLayer_);
    if (GuiManager* manager = getGuiManager()) manager->playSE(68);
}

void GuiMainWholeMap::showOverview() {
    // Already on the overview: no sound and no rebuild.
    if (shownLayer_ == 0) return;
    shownLayer_ = 0;
    setGlobalMapLayerIndex(0);
    if (GuiManager* manager = getGuiManager()) manager->playSE(67);
    // Both are reset before the list is rebuilt, so the overview starts with the normal list and
    // no filter.
    listMode_ = 0;
    iconFilter_ = 0;
    rebuildList(true);
    show(header_, false);
    show(userPanel_, false);
}

// Opens the layer a list row stands for and returns true only if the layer changed. Refused are
// the user point mode, an index out of range, a row without key or layer, a layer missing from the
// table or not yet open, and the layer already shown.
bool GuiMainWholeMap::enterRowLayer(std::int32_t rowIndex) {
    if (listMode_ != 0 || rowIndex < 0 || rowIndex >= rowCount_) return false;
    const Row& r = rows_[rowIndex];
    if (r.key < 0 || r.layer < 0) return false;
    const db::MapLayerEntry* entry = db::findMapLayer(zoneId(), r.layer);
    if (!entry) return false;
    if (!isMapPointOpen(entry->areaAttr)) return false;
    if (r.layer == shownLayer_) return false;
    const std::int32_t previous = shownLayer_;
    // Copied because r refers into rows_, and the layer change below rebuilds the list.
    const std::int32_t layer = r.layer;
    if (GuiManager* manager = getGuiManager()) manager->playSE(67);
    shownLayer_ = layer;
    if (!GuiManager::isWorldMapZone()) refreshLayerIcons();
    setGlobalMapLayerIndex(layer);
    listMode_ = 0;
    iconFilter_ = 0;
    // The filter was just switched off, and this call removes its hide bit from the icons.
    applyIconFilter();
    if (previous == 0) show(header_, true);
    return true;
}

std::int32_t GuiMainWholeMap::switchListMode(std::int32_t step) {
    if (!hasParentLayer()) return 0;
    // Refused while the panel is still fading in or out, so quick presses cannot overlap the two
    // actions.
    if (userPanel_ && (userPanel_->isActionPlaying(kActionIn) || userPanel_->isActionPlaying(kActionOut))) return 0;
    // Adding 2 keeps the value from going negative for a step of -1: from mode 0, (0 - 1 + 2) % 2
    // = 1.
    listMode_ = (listMode_ + step + 2) % 2;
    rebuildList(false);
    show(userPanel_, listMode_ == 1);
    return 1;
}

void GuiMainWholeMap::refreshLayerHeader(std::int32_t tab) {
    if (header_) {
        if (shownLayer_ == playerLayer_) {
            // The player's own area by name (a text id, or empty while none is set).
            FixedName area = FixedName::fromText("");
            db::getAreaNameA(&area);
            // Copied into a member because the name itself is local and ends with this block,
            // while the label is given the text by pointer.
            std::snprintf(headerText_, sizeof headerText_, "%s", area.c_str());
            header_->setTextId(headerText_);
        } else {
            FixedName layerName = FixedName::fromText("");
            db::getMapLayerName(&layerName, wholemap::kMapZone, shownLayer_);
            std::snprintf(headerText_, sizeof headerText_, "%s", layerName.c_str());
            header_->setTextId(headerText_);
        }
        header_->flags |= kObjectDirty;
    }
    if (tabs_) tabs_->setCurrent(tab);
}

// Turns the view centre back into a world position, the reverse of the target computed in
// setGlobalMapLayerIndex: panel units are divided by the rented scale and subtracted from the
// player's place. The height is always 0. Without a map the player is taken to be at the origin.
GuiProduct::Vector GuiMainWholeMap::getCentreWorldPosition() const {
    GuiNaviMap* map = naviMap();
    const float vx = centreX_ / GuiNaviMap::kRentedScale, vy = -centreY_ / GuiNaviMap::kRentedScale;
    if (!map) return Vector(-vx, 0.0f, -vy, 1.0f);
    const GuiNaviMap::Icon* player = map->icon(playerIcon_);
    const float px = player ? player->position.x : 0.0f, py = player ? player->position.y : 0.0f;
    // Map x and y are world x and z less the map's origin.
    return Vector(px - vx + map->originX, 0.0f, py - vy + map->originZ, 1.0f);
}

// Hides an arrow when less than one unit is left to scroll its way, and all four on the overview
// or while the map panel is hidden. With maxY 100 the limit is 300, so a centre y of 299.5 hides
// arrow 0. The order matches the placement in buildComponents.
void GuiMainWholeMap::updateArrows() {
    const bool all = shownLayer_ == 0 || (mapPanel_ && (mapPanel_->flags & kObjectHidden));
    const wholemap::Bounds& b = bounds_;
    const bool hide[4] = {all || 3.0f * b.maxY - centreY_ < 1.0f, all || centreX_ - 3.0f * b.minX < 1.0f,
                          all || centreY_ - 3.0f * b.minY < 1.0f, all || 3.0f * b.maxX - centreX_ < 1.0f};
    for (std::int32_t i = 0; i < 4; ++i)
        if (arrows_[i]) arrows_[i]->setHidden(hide[i]);
}

// The order matters: transition and re-centre settle the view first, then the transform, arrows
// and grid use it. Other methods call this with 0 ms to refresh the screen without moving time
// forward.
void GuiMainWholeMap::update(float ms) {
    // 2. The transition.
    if (transitionMs_ < wholemap::kTransitionMs) {
        transitionMs_ += ms;
        if (transitionMs_ >= wholemap::kTransitionMs) {
            transitionMs_ = wholemap::kTransitionMs;
            // The target is copied exactly at the end, so no rounding from the easing remains in
            // the view.
            centreX_ = toX_;
            centreY_ = toY_;
            zoom_ = toZoom_;
        } else {
            const float u = Gf::easeSineIn(transitionMs_ / wholemap::kTransitionMs);
            centreX_ = fromX_ + (toX_ - fromX_) * u;
            centreY_ = fromY_ + (toY_ - fromY_) * u;
            zoom_ = fromZoom_ + (toZoom_ - fromZoom_) * u;
        }
    }
    // 3. A map-less zone asks for one re-centre.
    if (recentre_) {
        // A shift of 15 pixels on screen at any zoom, then clamped; the flag is cleared so that it
        // happens once per request.
        centreX_ += 15.0f / zoom_;
        centreY_ += 15.0f / zoom_;
        wholemap::clampCentre(&centreX_, &centreY_, bounds_);
        refreshLayerIcons();
        recentre_ = false;
    }
    // 4. The view transform.
    applyViewTransform();
    // 7. Arrows; 8. the grid follows the view with its period.
    updateArrows();
    if (grid_) {
        const float p = float(wholemap::kGridPeriod);
        // The grid moves only by the remainder of the period, so a repeating pattern seems endless
        // without a larger image. A centre of 2.5 periods shifts it by half a period, and -2.5 by
        // minus half.
        grid_->position = Vector(wholemap::kViewX - 1279.0f + std::fmod(centreX_, p),
                                 wholemap::kViewY - 1279.0f + std::fmod(centreY_, p), 0.0f, 1.0f);
        grid_->flags |= kObjectDirty;
    }
    // 9. Row highlight (the popup list's cells grow with the same switch).
    updateRows(ms);
    if (userPopup_) {
        GuiManager* manager = getGuiManager();
        userPopup_->popupEnabled = manager != nullptr && manager->getRowAnimation();
    }
    // Taken before the base update so that the one frame in which opening turns into active can be
    // recognised; the tab bar then changes from its in action to its loop.
    const std::uint8_t before = stateByte();
    GuiProduct::update(ms);
    if (before == kOpening && stateByte() == kActive && tabs_) {
        tabs_->stopAction(kActionIn);
        tabs_->playAction(kActionLoop);
    }
    // 11. The scroll bar follows the popup list: its animated offset while it scrolls, else
    // its first visible row.
    if (userPopup_ && userScroll_) {
        // scrollPos is in pixels, so it is divided by the row height: 42 pixels are 1.5 rows.
        const float at = userPopup_->scrolling ? userPopup_->scrollPos / float(GuiMainUserDestPointListImpl::kRowHeight)
                                               : float(userPopup_->top);
        // The bar is touched only when the position has changed since the last frame.
        if (at != userScrollSeen_) {
            userScrollSeen_ = at;
            userScroll_->setPositionFloat(at);
        }
    }
}

}  // namespace vireo::gui
