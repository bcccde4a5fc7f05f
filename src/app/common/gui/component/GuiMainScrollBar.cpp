/*
 * Builds a vertical scroll bar from three nine-grid pieces and keeps its thumb in step with a
 * list. The bar's height and visible row count are set at construction; setItemCount then gives
 * the thumb its length, and the two position setters give it its y. Both results are fractions of
 * the item total, so the count has to be set before a position.
 */
#include <app/common/gui/component/GuiMainScrollBar.h>

#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiListUtil.h>

#include <algorithm>

namespace vireo::gui {

namespace {

// Source records: part index -1, then the draw mode (2 the track, 1 the groove and thumb).
constexpr std::uint8_t kTrackSource[16] = {0xFF, 0xFF, 0xFF, 0xFF, 2};
constexpr std::uint8_t kInnerSource[16] = {0xFF, 0xFF, 0xFF, 0xFF, 1};

// Returns null when the resource has no such part, so callers test the result before using it.
GuiPrimitiveNineGrid* makePart(GuiResourceProvider* provider, std::int32_t partId, const std::uint8_t* source,
                               float x, float y, std::int32_t width, std::int32_t height) {
    const std::uint8_t* record = provider->findNineGridPart(partId);
    if (!record) return nullptr;
    auto* grid = new GuiPrimitiveNineGrid();
    grid->setSource(source);
    grid->setImage(record);
    grid->width = width;
    grid->height = height;
    grid->position = {x, y, 0.0f, 1.0f};
    grid->flags |= kObjectDirty;
    return grid;
}

}  // namespace

GuiMainScrollBar::GuiMainScrollBar(std::int32_t barHeight, std::int32_t visibleCount)
    : height(barHeight), visible(visibleCount < 1 ? 1 : visibleCount) {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(util::kCommonResourceSlot) : nullptr;
    // Without the common resource no piece is made; the setters still record their numbers but
    // stop at the thumb check.
    if (!provider) return;
    track = makePart(provider, kTrackPart, kTrackSource, 0.0f, 0.0f, kWidth, height);
    // Groove and thumb sit 2 in from the track's edges, hence height - 4: a bar of 104 leaves a
    // run of 100.
    groove = makePart(provider, kGroovePart, kInnerSource, 2.0f, 2.0f, 8, height - 4);
    thumb = makePart(provider, kThumbPart, kInnerSource, 2.0f, 2.0f, 8, height - 4);
    for (GuiPrimitiveNineGrid* part : {track, groove, thumb})
        if (part) appendChild(part);
    if (thumb) thumb->setHidden(true);
}

void GuiMainScrollBar::setItemCount(std::int32_t count) {
    if (count == total) return;
    total = count;
    if (!thumb) return;
    // d is positive once the items at least fill the view: 5 items with 5 visible give 1 and a
    // full-length thumb, 4 items give 0 and hide it.
    const std::int32_t d = total - visible + 1;
    if (d <= 0) {
        thumb->setHidden(true);
        return;
    }
    // Unsigned 32-bit, the product first; total is positive here since d > 0 and visible >= 1.
    const std::uint32_t span = std::uint32_t(height - 4);
    // With a run of 100, 5 visible of 20 items give 100 * 5 / 20 = 25. Only the length changes
    // here, y does not.
    thumb->height = std::int32_t(span * std::uint32_t(visible) / std::uint32_t(total));
    thumb->flags |= kObjectDirty;
    thumb->setHidden(false);
}

// Needs a thumb and a total above zero; setPositionFloat checks both first.
void GuiMainScrollBar::placeThumb(float index) {
    const float span = float(std::uint32_t(height - 4));
    thumb->position = {2.0f, span * index / float(total) + 2.0f, 0.0f, 1.0f};
    thumb->flags |= kObjectDirty;
    thumb->setHidden(false);
}

void GuiMainScrollBar::setPosition(std::int32_t index) {
    if (index == itemPosition) return;
    itemPosition = index;
    if (!thumb) return;
    const std::int32_t d = total - visible + 1;
    if (d <= 0) {
        thumb->setHidden(true);
        return;
    }
    // A negative index becomes huge as unsigned, so it is capped at d as well.
    const std::uint32_t p = std::min(std::uint32_t(itemPosition), std::uint32_t(d));
    // The product as an unsigned integer, the division in floating point.
    const std::uint32_t span = std::uint32_t(height - 4);
    // Run 100, index 10 of 20 items: 1000 / 20 + 2 = 52.
    thumb->position = {2.0f, float(span * p) / float(total) + 2.0f, 0.0f, 1.0f};
    thumb->flags |= kObjectDirty;
    thumb->setHidden(false);
}

// Has no early return for an unchanged index, since 3.25 and 3.75 both store 3 yet place the thumb
// differently.
void GuiMainScrollBar::setPositionFloat(float index) {
    itemPosition = std::int32_t(index);
    if (!thumb) return;
    const std::int32_t d = total - visible + 1;
    if (d <= 0) {
        thumb->setHidden(true);
        return;
    }
    placeThumb(std::uint32_t(itemPosition) < std::uint32_t(d) ? index : float(d));
}

}  // namespace vireo::gui
