/*
 * Places a container's direct children and, for boxes and flows, sizes the container around them.
 * Each Layout works from the children's current sizes and the target's, so a repeated run builds
 * on the result of the one before. Without a target it does nothing. Clones share the target
 * pointer and own nothing but themselves.
 */
#include <kiva/util/chervil/Layout.h>

#include <algorithm>

namespace Varn::Kiva::Util::Chervil {

namespace {
void MoveTo(Component* c, std::int32_t x, std::int32_t y) {
    if (c->x != x || c->y != y) {
        c->x = x;
        c->y = y;
    }
}
}  // namespace

void BoxLayout::Layout() {
    if (!target) return;
    const std::int32_t g = gap;
    // An unknown axis leaves the children where they are and shrinks the target to two gaps each
    // way, the same size an empty box gets.
    if (axis != 0 && axis != 1) {
        if (target->width != 2 * g || target->height != 2 * g) target->SetSize(2 * g, 2 * g);
        return;
    }
    const bool row = axis == 0;
    const std::int32_t count = target->GetChildCount();
    // Both start at the leading gap. The first pass places the children and measures them;
    // stretching has to wait until the largest is known.
    std::int32_t along = g, tallest = g;
    for (std::int32_t i = 0; i < count; ++i) {
        Component* c = target->GetChild(i);
        if (row)
            MoveTo(c, along, g);
        else
            MoveTo(c, g, along);
        tallest = std::max(tallest, (row ? c->height : c->width) + g);
        along += (row ? c->width : c->height) + g;
    }
    const std::int32_t targetCross = row ? target->height : target->width;
    // The larger of the biggest child and the target's present inner size. With gap 4, heights 10
    // and 20 and a target height of 20 it is max(20, 12) = 20, so a filling child of 10 grows to
    // 20.
    const std::int32_t cross = std::max(tallest - g, targetCross - 2 * g);
    for (std::int32_t i = 0; i < count; ++i) {
        Component* c = target->GetChild(i);
        if (row && c->FillsHeight() && c->height != cross) c->SetSize(c->width, cross);
        if (!row && c->FillsWidth() && c->width != cross) c->SetSize(cross, c->height);
    }
    const std::int32_t w = row ? along + g : tallest + g, h = row ? tallest + g : along + g;
    if (target->width != w || target->height != h) target->SetSize(w, h);
}

LayoutManager* BoxLayout::Clone() const {
    BoxLayout* copy = new BoxLayout(axis, gap);
    if (copy) copy->target = target;
    return copy;
}

void BorderLayout::Layout() {
    if (!target) return;
    const std::int32_t g = gap, W = target->width, H = target->height;
    const std::int32_t count = target->GetChildCount();
    // The first pass sums what the edges take, so a centre child is placed correctly even when it
    // comes before them in the list.
    std::int32_t centres = 0, north = g, south = g, west = g, east = g;
    for (std::int32_t i = 0; i < count; ++i) {
        const Component* c = target->GetChild(i);
        switch (c->region) {
        case kCentre: ++centres; break;
        case kNorth: north += c->height + g; break;
        case kSouth: south += c->height + g; break;
        case kWest: west += c->width + g; break;
        case kEast: east += c->width + g; break;
        default: break;
        }
    }
    // Insets used up so far. Child order decides the corners: with gap 4 and width 200, a west
    // child of 50 placed first leaves a later north child x 58 and width 138.
    std::int32_t nextNorth = g, nextSouth = g, nextWest = g, nextEast = g, k = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        Component* c = target->GetChild(i);
        switch (c->region) {
        case kCentre: {
            const std::int32_t middle = H - south - north;
            // Centre children are stacked in equal shares. A middle of 100 with three of them
            // gives offsets 0, 33 and 66; multiplying before dividing keeps rounding errors from
            // adding up.
            MoveTo(c, west, north + middle * k / centres);
            // Where the edges leave no room the size stays at least 1, not zero or negative.
            c->SetSize(std::max(1, W - east - west), std::max(1, middle / centres));
            ++k;
            break;
        }
        case kNorth:
            MoveTo(c, nextWest, nextNorth);
            c->SetSize(std::max(1, W - nextEast - nextWest), c->height);
            nextNorth += g + c->height;
            break;
        case kSouth:
            // Stacked upwards from the bottom, so the first south child is the lowest.
            MoveTo(c, nextWest, H - c->height - nextSouth);
            c->SetSize(std::max(1, W - nextEast - nextWest), c->height);
            nextSouth += g + c->height;
            break;
        case kWest:
            MoveTo(c, nextWest, nextNorth);
            c->SetSize(c->width, std::max(1, H - nextSouth - nextNorth));
            nextWest += g + c->width;
            break;
        case kEast:
            MoveTo(c, W - c->width - nextEast, nextNorth);
            c->SetSize(c->width, std::max(1, H - nextSouth - nextNorth));
            nextEast += g + c->width;
            break;
        default: break;
        }
    }
}

LayoutManager* BorderLayout::Clone() const {
    BorderLayout* copy = new BorderLayout(gap);
    if (copy) copy->target = target;
    return copy;
}

void FlowLayout::Layout() {
    if (!target) return;
    const std::int32_t g = gap, W = target->width;
    // Found afresh on each run; FillsWidth reports it, so the panel asks for full width only after
    // a row has broken.
    wrapped = false;
    std::int32_t x = g, y = g, rowHeight = 0;
    for (std::int32_t i = 0; i < target->GetChildCount(); ++i) {
        Component* c = target->GetChild(i);
        // The first child of a row stays even when it is too wide, which avoids an empty row. With
        // gap 4 and width 100, children of 40 go to x 4 and 48; the third would end at 136 and
        // starts a new row.
        if (x > g && x + c->width + g > W) {
            wrapped = true;
            y += g + rowHeight;
            x = g;
        }
        MoveTo(c, x, y);
        rowHeight = std::max(rowHeight, c->height);
        x += c->width + g;
    }
    const std::int32_t h = y + g + rowHeight;
    if (target->height != h) target->SetSize(target->width, h);
}

LayoutManager* FlowLayout::Clone() const {
    FlowLayout* copy = new FlowLayout(gap);
    if (copy) {
        copy->target = target;
        // Lets the copy answer FillsWidth correctly before its own first Layout.
        copy->wrapped = wrapped;
    }
    return copy;
}

}  // namespace Varn::Kiva::Util::Chervil
