// The thin vertical scroll bar beside a list: a 12-pixel track as tall as the list, a groove
// inside it and a thumb whose length shows how many items fit and whose position shows the
// first one shown. The owner gives it the item count and the first visible index; it reads
// no input. Without the common resource it only keeps its values.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiPrimitiveNineGrid;

class GuiMainScrollBar : public GuiComponent {
public:
    static constexpr std::int32_t kTrackPart = 429, kGroovePart = 431, kThumbPart = 428;
    static constexpr std::int32_t kWidth = 12;

    // A visible count below 1 counts as 1 (a bar of no items would divide by it).
    GuiMainScrollBar(std::int32_t height, std::int32_t visible);

    int getWidth() override { return width; }
    int getHeight() override { return height; }

    // Nothing when the count is unchanged; else the thumb's length follows it.
    void setItemCount(std::int32_t total);
    // Nothing when the index is unchanged; a negative one compares as a huge index and is
    // clamped one step past the last page start.
    void setPosition(std::int32_t index);
    // Always moves the thumb, to the fractional index.
    void setPositionFloat(float index);

    GuiPrimitiveNineGrid* track = nullptr;
    GuiPrimitiveNineGrid* groove = nullptr;
    GuiPrimitiveNineGrid* thumb = nullptr;
    std::int32_t width = kWidth;
    std::int32_t height = 0;
    // The first visible index (the component's own position is where the bar stands).
    std::int32_t itemPosition = 0;
    std::int32_t total = 0;
    std::int32_t visible = 1;

private:
    void placeThumb(float index);
};

}  // namespace vireo::gui
