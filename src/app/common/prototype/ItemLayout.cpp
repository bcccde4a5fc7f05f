// Placement, bounds, scrolling, colours and the two drawings every item has (body and text).
#include <app/common/prototype/Item.h>

#include <app/common/prototype/ItemTween.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/debug_draw/DebugDraw.h>

#include <plat/os/Clock.h>

#include <cfloat>

namespace vireo::PrototypeMenu {
namespace {

using debug::DebugDraw;

// 0 left, 1 centre, 2 right (rows: top, middle, bottom); -1 counts as the first cell.
std::int32_t columnOf(std::int32_t anchor) { return anchor < 0 ? 0 : anchor % 3; }
// Values past the grid stay in the bottom row, so anchor 7 is bottom centre (column 1, row 2) and
// 10 is also row 2, in column 1.
std::int32_t rowOf(std::int32_t anchor) { return anchor < 0 ? 0 : (anchor / 3 > 2 ? 2 : anchor / 3); }

// Works on one axis with the span a to b and an item of length s. With a = 10, b = 110 and s = 20,
// cell 0 gives 10 inside or -10 outside, cell 2 gives 90 or 110, and the middle cell gives 50
// whatever outside says.
float placeAxis(std::int32_t cell, float a, float b, float s, bool outside) {
    if (cell == 0) return outside ? a - s : a;
    if (cell == 2) return outside ? b : b - s;
    return (a + b - s) / 2.0f;
}

Vector sum(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }

// Grows the box in place, component by component and w included, so min and max must hold a valid
// or deliberately inverted box beforehand.
void merge(Vector& min, Vector& max, const Vector& lo, const Vector& hi) {
    for (int i = 0; i < 4; ++i) {
        if (lo[i] < min[i]) min[i] = lo[i];
        if (hi[i] > max[i]) max[i] = hi[i];
    }
}

// The live item relativeTo names under modes 1-4, else null (mode 0).
const Item* referenceOf(const Item& item) {
    if (item.relativeMode < 1 || item.relativeMode > 4 || item.relativeTo == -1) return nullptr;
    return getItemById(item.relativeTo);
}

}  // namespace

void Item::placeInRect(Vector& outPosition, Vector& outFar, const Vector& a, const Vector& b, bool outsideX,
                       bool outsideY) const {
    Vector p(placeAxis(columnOf(anchor), a.x, b.x, size.x, outsideX), placeAxis(rowOf(anchor), a.y, b.y, size.y, outsideY),
             0.0f, 0.0f);
    outPosition = sum(p, position);
    outFar = sum(outPosition, size);
}

// A reference item takes precedence over the parent's area. Modes 2 and 4 put the item beside it
// horizontally, 3 and 4 vertically, and 1 keeps it inside. If the id finds no item, placement
// falls back to the parent.
void Item::placeRelative(Vector& outPosition, Vector& outFar, const Vector& parentOrigin,
                         const Vector& parentExtent) const {
    if (const Item* r = referenceOf(*this)) {
        Vector rp;
        // This recurses through the reference's own parents and references, so such a chain has to
        // end somewhere.
        r->getAbsoluteRect(rp);
        const bool outsideX = relativeMode == 2 || relativeMode == 4;
        const bool outsideY = relativeMode == 3 || relativeMode == 4;
        placeInRect(outPosition, outFar, rp, sum(rp, r->size), outsideX, outsideY);
        return;
    }
    placeInRect(outPosition, outFar, parentOrigin, parentExtent, false, false);
}

// Nothing is cached: each call walks up to the root, whose area is the whole screen, so a moved or
// scrolled ancestor shows in the next result.
void Item::getAbsoluteRect(Vector& outPosition) const {
    Vector origin(0.0f, 0.0f, 0.0f, 1.0f), extent;
    if (const Item* parent = getParent()) {
        parent->getAbsoluteRect(origin);
        // Adding the parent's scroll offset here is what makes children move when scrollToShow
        // changes it.
        origin = sum(origin, parent->contentOffset);
        extent = parent->size;  // the far corner is the parent's size itself, not its far edge
    } else {
        extent = Vector(float(debug::getScreenWidth()), float(debug::getScreenHeight()), 0.0f, 1.0f);
    }
    Vector far;
    placeRelative(outPosition, far, origin, extent);
}

void Item::getAbsoluteContentRect(Vector& outPosition, Vector& outFar) const {
    getAbsoluteRect(outPosition);
    outFar = sum(outPosition, size);
}

// The result is in the parent's coordinates: a child's box is shifted by this item's position on
// the way up. An item at x 10 with width 5 and a child at x 5 with width 20 spans 10 to 35.
// Anchors and scroll offsets play no part.
void Item::getSubtreeBounds(Vector& outMin, Vector& outMax, bool stopAtGroups) const {
    outMin = position;
    outMax = sum(position, size);
    // A group then counts with its own size only, however far its content reaches.
    if (stopAtGroups && const_cast<Item*>(this)->asGroup() != nullptr) return;
    for (const Item* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        Vector lo, hi;
        child->getSubtreeBounds(lo, hi, stopAtGroups);
        merge(outMin, outMax, sum(lo, position), sum(hi, position));
    }
}

// The box is in this item's own coordinates and leaves out its own size. Callers must check the
// result: with no children the box is zero, and with only hidden ones it stays inverted at the
// FLT_MAX limits.
bool Item::getChildrenBounds(Vector& outMin, Vector& outMax, bool stopAtGroups) const {
    if (getFirstChild() == nullptr) {
        outMin = outMax = Vector();
        return false;
    }
    outMin = Vector(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f);
    outMax = Vector(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f);
    bool found = false;
    for (const Item* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (!child->hasFlag(ItemFlags::Visible)) continue;
        Vector lo, hi;
        child->getSubtreeBounds(lo, hi, stopAtGroups);
        merge(outMin, outMax, lo, hi);
        found = true;
    }
    return found;
}

// The new size runs from the item's origin, not from lo, to the farthest visible child plus a
// margin of 2. With width 100 and hi.x 148 the width becomes 150, and a child with StretchWidth
// grows by 50 too. The growth is negative when the content is smaller, so such children shrink as
// well.
void Item::fitToContent() {
    Vector lo, hi;
    if (!getChildrenBounds(lo, hi, true)) return;
    const float width = hi.x + 2.0f, height = hi.y + 2.0f;
    const float growX = width - size.x, growY = height - size.y;
    size.x = width;
    size.y = height;
    for (Item* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->hasFlag(ItemFlags::StretchWidth)) child->size.x += growX;
        if (child->hasFlag(ItemFlags::StretchHeight)) child->size.y += growY;
    }
}

// Compares the span of the visible children with the item's size and restarts scrolling. Any
// offset made by scrollToShow is lost, so call it before scrolling to a child. With nothing
// visible only the flags are cleared, while offset and extent keep their old values.
void Item::updateScrollRange() {
    Vector lo, hi;
    if (!getChildrenBounds(lo, hi, false)) {
        flags &= ~(ItemFlags::NeedsVerticalScroll | ItemFlags::NeedsHorizontalScroll);
        return;
    }
    const Vector extent(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, hi.w - lo.w);
    flags &= ~(ItemFlags::NeedsVerticalScroll | ItemFlags::NeedsHorizontalScroll);
    if (extent.x > size.x) flags |= ItemFlags::NeedsHorizontalScroll;
    if (extent.y > size.y) flags |= ItemFlags::NeedsVerticalScroll;
    // The 3 added here is taken off again for top in scrollToShow, so with lo.y = 0 a child at y 0
    // counts as exactly at the upper edge.
    contentOffset = Vector(0.0f, lo.y + 3.0f, 0.0f, 1.0f);
    contentExtent = extent;
}

// Relies on the flags set by updateScrollRange: an axis without its flag never moves. A hint of -1
// scrolls just far enough to reveal the child, while another hint aligns it with the edge it
// names, even if it is already in view.
void Item::scrollToShow(const Item* child, std::int32_t hint) {
    if (child == nullptr) return;
    const bool vertical = hasFlag(ItemFlags::NeedsVerticalScroll);
    const bool horizontal = hasFlag(ItemFlags::NeedsHorizontalScroll);
    // A bar along one axis takes 6 units from the other, the strip in which GroupWithScrollBar
    // draws its thumb.
    const float visibleW = vertical ? size.x - 6.0f : size.x;
    const float visibleH = horizontal ? size.y - 6.0f : size.y;
    const float left = child->position.x + contentOffset.x;
    const float top = child->position.y + contentOffset.y - 3.0f;
    const float bottom = child->position.y + contentOffset.y + child->size.y + 2.0f;
    float dx = 0.0f, dy = 0.0f;
    if (horizontal && child->size.x < visibleW) {
        if (hint == -1) {
            if (left < 0.0f)
                dx = -left;
            else if (left + child->size.x > visibleW)
                dx = visibleW - (left + child->size.x);
        } else if (isLeftColumn(hint)) {
            dx = -left;
        } else if (isRightColumn(hint)) {
            dx = visibleW - (left + child->size.x);
        }
    }
    // A child as tall as the view or taller is left alone, since it could not fit. For a visible
    // height of 100 and a bottom of 130, dy is -30.
    if (vertical && child->size.y < visibleH) {
        if (hint == -1) {
            if (top < 0.0f)
                dy = -top;
            else if (bottom > visibleH)
                dy = visibleH - bottom;
        } else if (isTopRow(hint)) {
            dy = -top;
        } else if (isBottomRow(hint)) {
            dy = visibleH - bottom;
        }
    }
    contentOffset.x += dx;
    contentOffset.y += dy;
}

// Running position tweens must shift too, or their next step would write the item back onto the
// old path.
void Item::moveBy(const Vector& offset) {
    position.add(offset);
    for (ItemTween* t = tweens.head; t != nullptr; t = t->next) t->moveBy(offset);
}

void Item::setColour(const float c[4], bool respectKeep) {
    if (respectKeep && hasFlag(ItemFlags::KeepColour)) return;
    colour = packColour(c);
}

// Colours the descendants but not this item. A child that keeps its colour is still descended
// into, so its own children can change.
void Item::setColourRecursive(const float c[4], bool respectKeep) {
    for (Item* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        child->setColourRecursive(c, respectKeep);
        child->setColour(c, respectKeep);
    }
}

// Replaces the top byte and leaves the colour bits alone. The product is truncated, so 0.5 gives
// 127. Only its low 8 bits are kept, so alpha is expected within 0 to 1.
void Item::setAlpha(float alpha) {
    colour = (colour & 0x00FFFFFFu) | (std::uint32_t(std::int32_t(alpha * 255.0f)) & 0xFF) << 24;
}

void Item::setLabelColour(const float c[4]) { labelColour = packColour(c); }

// The pulse of a 60 Hz clock: p runs 0.5 -> 0 -> 0.5 every 128 frames from the focus time.
float highlightPulse(std::uint32_t since) {
    // Cutting the difference to 32 bits keeps it right when the millisecond count wraps. The
    // 64-bit type then gives room for the multiplication by 60, which would overflow 32 bits after
    // about 20 hours.
    const std::uint64_t elapsed = std::uint32_t(plat::os::milliseconds() - since);
    const std::uint32_t t = std::uint32_t(elapsed * 60 / 1000 % 128);
    return t <= 64 ? (1.0f - float(t) / 64.0f) / 2.0f : float(t - 64) / 64.0f / 2.0f;
}

void Item::getHighlightColour(float out[4]) const {
    const float p = highlightPulse(stateTime);
    float c[4];
    unpackColour(colour, c);
    // The 0.25 floor keeps dark items visibly pulsing: a black channel moves between 0.25 and
    // 0.625, while a full one stays at 1.
    for (int i = 0; i < 3; ++i) out[i] = p + (0.25f + 0.75f * c[i]) * (1.0f - p);
    out[3] = p + c[3] * (1.0f - p);
}

std::int32_t Item::draw(const Vector& p) {
    float c[4];
    unpackColour(colour, c);
    DebugDraw::drawRectangle(p.x, p.y, p.x + size.x, p.y + size.y, c, 1);
    return 0;
}

void Item::drawText(const Vector& a, const Vector& b, std::int32_t alignment, const char* t, const float c[4]) const {
    if (t == nullptr) return;
    DebugDraw::drawText2D(a, b, alignment, t, c);
}

void Item::drawLabel(const Vector& a, const Vector& b) {
    float c[4];
    unpackColour(labelColour, c);
    // Only items that could be selected are dimmed when disabled. Plain texts clear both flags and
    // so keep full brightness.
    if (hasFlag(ItemFlags::Selectable) && !hasFlag(ItemFlags::Enabled))
        for (int i = 0; i < 3; ++i) c[i] *= 0.5f;
    // The name stands in only for a null text; an empty text is used as it is.
    const char* shown = getText() != nullptr ? getText() : getName();
    if (shown == nullptr) return;
    drawText(a, b, textAlign, shown, c);
    if (hasFlag(ItemFlags::Marked)) drawText(a, b, textAlign, "|@_|", c);
}

}  // namespace vireo::PrototypeMenu
