// The world map "#MainWholeMap": the rented navigation map's icons shown under the world map's
// own centre and zoom, a layer model over the map layer table (layer 0 the overview, its
// children the regions, deeper layers their floors), a list of rows at the left (the player,
// the region links, the legend of the icon kinds present) and eased 500 ms transitions when the
// shown layer changes or an icon is focused. The world map menu creates it, drives it with the
// pad and destroys it; it rents the navigation map through the GUI manager while it lives and
// gives it back in its destructor. No pointers to other screens are kept: the navigation map is
// looked up each time. GUI thread.
#pragma once
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/map/GuiMainUserDestPoint.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {

class GuiActionObject;
class GuiNaviMap;
class GuiTextLabel;
class GuiWorldMapLabel;
class GuiPrimitiveRectangle;
class GuiResourceProvider;
class GuiWorldMapBg;
class GuiWorldMapIconLayer;
class GuiLayerSelectTab;
class ShopBgInfo;

namespace wholemap {

// The map content turns and scales about this screen point.
constexpr float kViewX = 923.0f, kViewY = 364.0f;
constexpr float kZoomStep = 0.025f, kMaxZoom = 1.4f;
constexpr float kTransitionMs = 500.0f;
constexpr float kScrollSpeed = 15.0f;
constexpr std::int32_t kGridPeriod = 64;
constexpr std::int32_t kMaxRows = 24;
constexpr std::int32_t kLinkCount = 24;
constexpr std::int32_t kMapZone = 100;
// Icon kinds that stay shown with the icon filter on: 0, 2, 3, 5, 6, 7, 24, 27, 28.
constexpr std::uint32_t kFilterKeepMask = 0x190000ed;
constexpr std::uint16_t kHideLayerFilter = 0x40;
constexpr std::uint16_t kHideIconFilter = 0x200;

struct Viewport {
    std::int32_t left, top, right, bottom;
};
// The map's viewport for a GUI screen of width x height pixels.
Viewport viewportFor(std::int32_t width, std::int32_t height);

struct Bounds {
    float minX, minY, maxX, maxY;
};
// The bounds before any picture: the extreme values.
Bounds emptyBounds();
// Without a picture (the extremes still in place) the bounds are the point (0, 0): every clamp
// and zoom division stays finite.
Bounds settledBounds(const Bounds& raw);
// The smallest zoom at which the bounds still fill the viewport; at most 1, and 1 for bounds of
// no width or height.
float minimumZoom(const Viewport& viewport, const Bounds& bounds);
// x into [3 min x, 3 max x], y likewise (lower bound first).
void clampCentre(float* x, float* y, const Bounds& bounds);

// One line of the legend: a navigation-map icon kind, its text, its icon parts and its order.
struct LegendRow {
    std::int32_t kind;
    const char* text;
    std::int32_t parts;
    std::int32_t order;
};
// The row of a kind; null for kinds never listed.
const LegendRow* findLegendRow(std::int32_t kind);
// Where legend entry n (in order) stands in the list panel: two columns of 29-pixel steps from
// (0, 340), the next column at x 194 once y passes 485.
void legendPosition(std::int32_t n, float* x, float* y);

// The icon types a user destination point can take, in the order of the icon window.
struct IconChoice {
    const char* text;
    std::int32_t type;
    std::int32_t parts;
};
constexpr std::int32_t kIconChoiceCount = 6;
const IconChoice& iconChoice(std::int32_t choice);  // choice clamped into the table
std::int32_t iconChoiceOfType(std::int32_t type);   // -1 for a type outside the table

// Where the overview shows a region of layer 0: its screen point and the child of parts 3135
// that shows it.
struct RegionPlacement {
    std::int32_t layer;
    float x, y;
    std::int32_t child;
};
const RegionPlacement* findRegionPlacement(std::int32_t layer);

// A layer of region style 1..4 opens with progress flag 10, 20, 30 or 40; other styles are
// always open, and every layer is with the full-open debug switch.
bool isLayerUnlocked(std::int32_t style, bool fullOpen, bool (*progressReached)(std::int32_t flag));

// The next and previous of count entries with wrap-around; fewer than two entries leave the
// index as it is (an empty tab list never divides).
std::int32_t nextIndex(std::int32_t index, std::int32_t count);
std::int32_t previousIndex(std::int32_t index, std::int32_t count);

// One opening slot of a shutter schedule.
struct OpeningSlot {
    std::int32_t openHour, openMinute, closeHour, closeMinute;
    std::int32_t kind;
};
constexpr std::int32_t kMaxOpeningSlots = 24;
// The slot (0..count-1) open at minute m of the day, trying m and m + 1440 (a slot whose close
// is not after its open ends on the next day); -1 when none is.
std::int32_t currentOpeningSlot(const OpeningSlot* slots, std::int32_t count, std::int32_t minuteOfDay);
// The opening-hours text of the slots: one line a slot ("@r" before every slot after the
// first), the first with the language's colour prefix and suffix, an all-zero slot of kind 1
// showing allDayText. Lines are added only while they fit whole; the text always ends inside
// the buffer. False (and an empty text) without slots or room.
bool formatOpeningHours(char* out, std::size_t size, const OpeningSlot* slots, std::int32_t count,
                        std::int32_t minuteOfDay, std::int32_t language, const char* allDayText);

}  // namespace wholemap

class GuiMainWholeMap : public GuiProduct {
public:
    struct Row {
        std::int32_t key = -1;  // navigation-map icon, -1 for a header row
        bool usable = true;
        bool enabled = true;
        std::int32_t parts = -1;
        std::int32_t layer = -1;  // the layer a link row enters
        float scale = 1.0f;
        const char* text = nullptr;
        GuiActionObject* icon = nullptr;
        GuiWorldMapLabel* label = nullptr;
    };

    // resource: the GUI resource the parts come from (null: plain components only).
    explicit GuiMainWholeMap(GuiResourceProvider* resource);
    ~GuiMainWholeMap() override;

    void update(float ms) override;
    void close(bool immediate) override;

    // Rents the navigation map, reads the player's layer and lays the first view out.
    void attachNaviMap();
    void scrollView(float dx, float dy);
    void zoomIn();
    void zoomOut();
    void zoomByStick(float x, float y);
    void setGlobalMapLayerIndex(std::int32_t layer);
    void returnToPlayerLayer();
    void showOverview();
    bool enterRowLayer(std::int32_t row);
    std::int32_t switchListMode(std::int32_t step);
    void rebuildList(bool focusPlayer);
    void selectRow(std::int32_t row);
    void focusIcon(std::int32_t icon, bool keepZoom);
    void focusPlayer();
    std::int32_t toggleIconFilter();
    void refreshLayerHeader(std::int32_t tab);
    // The bounds, the minimum zoom and one update with time 0 (after map pictures changed).
    void recomputeBounds();
    // The world position under the view centre (w 1).
    Vector getCentreWorldPosition() const;
    // 0 top, 1 region, 2 deeper; of the shown layer.
    std::int32_t getLayerDepth() const;
    bool hasParentLayer() const;
    // The row's screen point for the finger cursor; false without the row.
    bool rowPosition(std::int32_t row, float* x, float* y) const;
    void placeRowMarker();
    void removeRowMarker();
    // The user destination points of the shown layer: the first free slot (-1 when all ten
    // are used), the slot behind a user list row (row 1 on; -1 otherwise), deleting a point,
    // and giving it the type of an icon choice.
    std::int32_t findFreeUserSlot() const;
    std::int32_t rowSlot(std::int32_t row) const;
    void removeUserPoint(std::int32_t slot);
    void setUserPointIcon(std::int32_t slot, std::int32_t choice);
    const GuiMainUserDestPointListImpl& userList() const { return userPopup_->impl; }
    // The popup list of the user points and its scroll bar (item count at least 7).
    using UserPointList = GuiVirtualPopupListBox<GuiMainUserDestPointListImpl>;
    UserPointList* userPointList() const { return userPopup_; }
    GuiMainScrollBar* userPointScrollBar() const { return userScroll_; }
    const char* userListTitle() const { return userTitle_; }

    std::int32_t shownLayer() const { return shownLayer_; }
    // Shown layer a and layer b of the zone are of one family: a is not 0 and b is a, its
    // sibling under one parent (not 0), its parent or its child.
    static bool isLayerFamily(std::int32_t zone, std::int32_t a, std::int32_t b);
    // A quest row of a mission icon (its kind, style, display flags, its entry's layer): the
    // icon parts and whether the row may be chosen; false when the row is left out. The zone
    // of the explored test is always 100; sharesPlace: one of its point's place names names a
    // place of the shown layer.
    static bool questRowLook(std::int32_t kind, std::int32_t style, std::uint8_t displayFlags, std::int32_t entryLayer,
                             std::int32_t shown, bool sharesPlace, std::int32_t* parts, bool* usable);
    std::int32_t playerLayer() const { return playerLayer_; }
    std::int32_t listMode() const { return listMode_; }
    std::int32_t iconFilter() const { return iconFilter_; }
    std::int32_t rowCount() const { return rowCount_; }
    std::int32_t selectedRow() const { return selectedRow_; }
    const Row& row(std::int32_t i) const { return rows_[i < 0 || i >= wholemap::kMaxRows ? 0 : i]; }
    float zoom() const { return zoom_; }
    float minZoom() const { return minZoom_; }
    float centreX() const { return centreX_; }
    float centreY() const { return centreY_; }
    const wholemap::Bounds& bounds() const { return bounds_; }
    bool isRented() const { return rented_; }
    bool isTransitionRunning() const { return transitionMs_ < wholemap::kTransitionMs; }
    std::int32_t linkIcon(std::int32_t i) const { return i >= 0 && i < wholemap::kLinkCount ? linkIcons_[i] : -1; }
    std::int32_t linkLayer(std::int32_t i) const { return i >= 0 && i < wholemap::kLinkCount ? linkLayers_[i] : -1; }
    std::int32_t legendCount() const { return legendCount_; }
    std::int32_t legendOrder(std::int32_t i) const { return i >= 0 && i < legendCount_ ? legendOrders_[i] : -1; }
    GuiActionObject* arrow(std::int32_t i) const { return i >= 0 && i < 4 ? arrows_[i] : nullptr; }
    GuiPrimitiveRectangle* grid() const { return grid_; }
    GuiActionObject* iconPanel() const { return iconPanel_; }
    GuiActionObject* mapPanel() const { return mapPanel_; }
    // The backdrop under the map: the shop picture set 3.
    static constexpr std::int32_t kBackdropSet = 3;
    ShopBgInfo* background() const { return background_; }
    GuiLayerSelectTab* tabBar() const { return tabs_; }
    GuiWorldMapLabel* layerTitle() const { return title_; }
    GuiActionObject* userPointPanel() const { return userPanel_; }
    // The navigation map's icon anchor scale given last: (1 / zoom) x 0.375.
    float iconAnchorScale() const { return anchorScale_; }
    // The place labels of the shown layer whose text is an opening-hours text (bit i: the
    // navigation map's label i).
    std::uint64_t openingHoursLabels() const { return openingLabels_; }
    // For tests: the view directly, and the player's layer without a field.
    void setViewForTest(float x, float y, float zoom) {
        centreX_ = x;
        centreY_ = y;
        zoom_ = zoom;
    }
    void setMinZoomForTest(float zoom) { minZoom_ = zoom; }
    void setPlayerLayerForTest(std::int32_t layer) { playerLayer_ = shownLayer_ = layer; }

private:
    void buildComponents(GuiResourceProvider* resource);
    void applyViewTransform();
    void computeBounds();
    void refreshLayerContents();
    void refreshPlaceLabels();
    void applyOpeningHoursRule();
    void refreshLayerIcons();
    void applyIconFilter();
    void startTransition(float toX, float toY, float toZoom);
    void updateArrows();
    void updateRows(float ms);
    void addListRow(std::int32_t key, std::int32_t parts, bool usable, const char* text, bool enabled,
                    std::int32_t layer);
    void addQuestRows(GuiNaviMap& map);
    void clearList();
    void layOutLegend(const std::int32_t* kinds, std::int32_t count);
    void destroyLinkIcons();
    std::int32_t zoneId() const;
    GuiNaviMap* naviMap() const;

    wholemap::Viewport viewport_{};
    float centreX_ = 0.0f, centreY_ = 0.0f;
    float zoom_ = 1.0f;
    float minZoom_ = 0.1f;
    float transitionMs_ = wholemap::kTransitionMs;
    float fromX_ = 0.0f, fromY_ = 0.0f, fromZoom_ = 1.0f;
    float toX_ = 0.0f, toY_ = 0.0f, toZoom_ = 1.0f;
    float savedX_ = 0.0f, savedY_ = 0.0f, savedZoom_ = 1.0f;
    wholemap::Bounds bounds_ = wholemap::emptyBounds();
    std::int32_t shownLayer_ = 0;
    std::int32_t playerLayer_ = 0;
    std::int32_t playerIcon_ = -1;
    bool rented_ = false;
    std::int32_t listMode_ = 0;
    std::int32_t iconFilter_ = 0;
    bool recentre_ = false;
    bool rowHighlight_ = true;
    float anchorScale_ = 0.375f;
    std::uint64_t openingLabels_ = 0;
    // One opening-hours text a label (the labels copy their texts).
    char openingText_[128] = {};
    std::int32_t linkIcons_[wholemap::kLinkCount];
    std::int32_t linkLayers_[wholemap::kLinkCount];
    Row rows_[wholemap::kMaxRows];
    std::int32_t rowCount_ = 0;
    std::int32_t selectedRow_ = 0;
    std::int32_t legendOrders_[16] = {};
    std::int32_t legendCount_ = 0;
    char titleText_[32] = {};
    char layerNames_[wholemap::kMaxRows][17] = {};
    char headerText_[17] = {};
    UserPointList* userPopup_ = nullptr;
    GuiMainScrollBar* userScroll_ = nullptr;
    float userScrollSeen_ = 0.0f;
    char userTitle_[64] = {};
    GuiWorldMapLabel* userTitleLabel_ = nullptr;

    ShopBgInfo* background_ = nullptr;
    GuiActionObject* mapPanel_ = nullptr;
    GuiActionObject* iconPanel_ = nullptr;
    GuiPrimitiveRectangle* grid_ = nullptr;
    std::uint8_t gridImage_[64] = {};
    std::uint8_t gridSource_[16] = {};
    GuiActionObject* arrows_[4] = {};
    GuiActionObject* listPanel_ = nullptr;
    GuiActionObject* userPanel_ = nullptr;
    GuiActionObject* rowMarker_ = nullptr;
    GuiWorldMapLabel* header_ = nullptr;
    GuiWorldMapLabel* title_ = nullptr;
    GuiWorldMapLabel* caption_ = nullptr;
    GuiWorldMapBg* overview_ = nullptr;
    GuiWorldMapIconLayer* regions_ = nullptr;
    GuiLayerSelectTab* tabs_ = nullptr;
};

}  // namespace vireo::gui
