// The world map's overview picture ("wmap" drawn 1280 x 720), the overview's region icons with
// their cursor, and the tab bar of sibling layers. Owned by the world map's component tree.
// GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiResourceProvider;

// A label of the world map showing a "$" text id resolved in the current language (null or
// empty: no text).
class GuiWorldMapLabel : public GuiTextLabel {
public:
    void setTextId(const char* id);
    // Text shown as it stands (the label keeps its own copy).
    void setLiteral(const char* text);
    // A "$" text id is looked up, anything else shown as it stands; null is empty.
    void setTextOrLiteral(const char* text);
    // A label of the default font at (x, y): white glyphs with a black edge.
    static GuiWorldMapLabel* create(float x, float y);

private:
    GuiString text_;
};

// The overview picture: a rectangle over the whole screen showing the texture "wmap".
class GuiWorldMapBg : public GuiPrimitiveRectangle {
public:
    GuiWorldMapBg();

private:
    std::uint8_t image_[64] = {};
    std::uint8_t source_[16] = {};
};

// The region icons of layer 0: the first four children of the overview, each at its region's
// place (parts 3135 of the map resource), and the region cursor.
class GuiWorldMapIconLayer : public GuiComponent {
public:
    static constexpr std::int32_t kRegionCount = 4;
    // layers: the children of layer 0 by order (count at most 4); parts come from resource
    // (null: plain frames) and the cursor from cursorResource.
    void build(const std::int32_t* layers, std::int32_t count, GuiResourceProvider* resource,
               GuiResourceProvider* cursorResource);
    // The cursor onto the region of that layer; no move when none shows it.
    void setCurrentLayer(std::int32_t layer);
    // The cursor shows only while row 0 is selected; region n (1..4) equal to the row plays
    // action 6, the others 2.
    void highlight(std::int32_t row);
    std::int32_t regionLayer(std::int32_t i) const { return i >= 0 && i < count_ ? layers_[i] : -1; }
    std::int32_t regionCount() const { return count_; }
    std::int32_t currentRegion() const { return current_; }
    GuiActionObject* cursor() const { return cursor_; }

private:
    std::int32_t layers_[kRegionCount] = {-1, -1, -1, -1};
    GuiActionObject* icons_[kRegionCount] = {};
    std::int32_t count_ = 0;
    std::int32_t current_ = -1;
    GuiActionObject* cursor_ = nullptr;
};

// The tab bar: up to 32 tabs of style 0 (a region) or 1 (a deeper layer) on one row about the
// bar's base point; shown from two tabs on.
class GuiLayerSelectTab : public GuiComponent {
public:
    static constexpr std::int32_t kMaxTabs = 32;
    static constexpr float kSpacing = 36.0f;
    static constexpr float kBaseX = 923.0f, kBaseY = 112.0f;

    GuiLayerSelectTab();
    void addTab(std::int32_t style);
    void clear();
    void setCurrent(std::int32_t index);
    std::int32_t count() const { return count_; }
    std::int32_t current() const { return current_; }
    std::int32_t style(std::int32_t i) const { return i >= 0 && i < count_ ? styles_[i] : -1; }
    GuiActionObject* tab(std::int32_t i) const { return i >= 0 && i < kMaxTabs ? tabs_[i] : nullptr; }

private:
    void layOut();
    GuiActionObject* tabs_[kMaxTabs] = {};
    std::int32_t styles_[kMaxTabs] = {};
    std::int32_t count_ = 0;
    std::int32_t current_ = -1;
};

}  // namespace vireo::gui
