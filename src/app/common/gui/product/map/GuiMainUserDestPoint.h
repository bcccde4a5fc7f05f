// The user destination points on the world map: the rows of the user point list (the entries of
// the shown layer's used points with their names) and the placing screen "#DestPtMove", which
// keeps a point under the world map's centre while the sticks move the map, until confirm
// (mode 0 marks a new point with "m_reamap_mark") or cancel (the point goes back to where it
// started). The world map is reached by its screen id each frame. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainWholeMap;

class GuiMainUserDestPointListImpl;

// One row of the user point popup list: a background, the point's name and the icon of its
// type (none for a type outside the icon choices).
class GuiMainUserDestPointListCell : public GuiComponent {
public:
    static constexpr float kTextX = 972.0f, kTextY = 4.0f, kIconX = 952.0f, kIconY = 12.0f;
    GuiMainUserDestPointListCell();
    // name null: an empty row without icon.
    void fill(const char* name, std::int32_t type);
    // Background (1, s), label (min(s, 280 / its text's width), 1), icon (s, 1).
    void setRowScale(float scale);
    // -1 the top edge, 0 the middle, 1 the bottom edge stays in place while the row scales.
    void setScaleOrigin(std::int32_t kind);
    float rowScale() const { return scale_; }
    GuiTextLabel* label() const { return label_; }
    GuiActionObject* icon() const { return icon_; }
    std::int32_t iconType() const { return type_; }

private:
    GuiActionObject* background_ = nullptr;
    GuiTextLabel* label_ = nullptr;
    GuiActionObject* icon_ = nullptr;
    std::int32_t type_ = -1;
    float scale_ = 1.0f;
};

// The user point list's entries: at most ten, each a 64-byte name, its slot and its global
// point index; appending to a full list is ignored. It is the popup list's data: seven rows of
// 28 pixels, each cell showing the entry's name and its point's icon.
class GuiMainUserDestPointListImpl {
public:
    static constexpr std::int32_t kMaxEntries = 10;
    static constexpr std::uint32_t kVisibleRows = 7;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;
    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() { return std::uint32_t(count_); }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) {
        return GuiActionObject::Vector(GuiMainUserDestPointListCell::kIconX, 14.0f, 0.0f, 0.0f);
    }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);
    void clear() { count_ = 0; }
    void append(const char* name, std::int32_t slot, std::int32_t point);
    std::int32_t count() const { return count_; }
    const char* name(std::int32_t i) const { return i >= 0 && i < count_ ? names_[i] : ""; }
    std::int32_t slot(std::int32_t i) const { return i >= 0 && i < count_ ? slots_[i] : -1; }
    std::int32_t point(std::int32_t i) const { return i >= 0 && i < count_ ? points_[i] : -1; }
    // The point's icon type (-1 when unset or gone).
    std::int32_t type(std::int32_t i) const;
    // The name a list shows: the stored name of a typed point, else "%s %2d" of the default
    // text and slot + 1 (64 bytes out).
    static void displayName(const char* stored, std::int32_t type, const char* defaultText, std::int32_t slot,
                            char out[64]);

private:
    std::int32_t count_ = 0;
    char names_[kMaxEntries][64] = {};
    std::int32_t slots_[kMaxEntries] = {};
    std::int32_t points_[kMaxEntries] = {};
};

class GuiMainDestPointMove : public GuiProduct {
public:
    static constexpr float kDelayMs = 500.0f;
    // point: the global index (layer x 10 + slot); worldMap: the world map's screen id.
    GuiMainDestPointMove(std::int32_t point, std::int32_t worldMap);
    ~GuiMainDestPointMove() override;

    void update(float ms) override;
    void activate() override;
    void getCursorRect(Vector* out) override;

    void onConfirm();
    void onCancel();
    // Puts the point under the map's centre at once.
    void placeNow();

    void setMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t mode() const { return mode_; }
    bool isCancelled() const { return cancelled_; }
    std::int32_t point() const { return point_; }
    // The starting position, given back by a cancelled move.
    void startPosition(float* x, float* y, float* z) const {
        *x = startX_;
        *y = startY_;
        *z = startZ_;
    }

private:
    GuiMainWholeMap* worldMap() const;
    std::int32_t point_;
    std::int32_t worldMapId_;
    std::int32_t mode_ = 0;
    bool cancelled_ = false;
    float startX_ = 0.0f, startY_ = 0.0f, startZ_ = 0.0f;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
