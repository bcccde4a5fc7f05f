/*
 * Gives each kind of item its starting flags, colours and limits, and paints it with its top left
 * corner at the point passed to draw. Labels and focus colours come from the Item helpers, so the
 * focus pulse follows stateTime. Button adds a short state of its own, set by onDecide, ended by
 * update and read by draw. GroupWithScrollBar draws from the scroll flags, offset and extent that
 * updateScrollRange and scrollToShow maintain.
 */
#include <app/common/prototype/Items.h>

#include <app/common/debug_draw/DebugDraw.h>

#include <plat/os/Clock.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::PrototypeMenu {
namespace {

using debug::DebugDraw;
constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// The last argument picks the style: 1 fills the rectangle, 0 draws its border.
void filled(float x0, float y0, float x1, float y1, const float c[4]) { DebugDraw::drawRectangle(x0, y0, x1, y1, c, 1); }
void outline(float x0, float y0, float x1, float y1, const float c[4]) {
    DebugDraw::drawRectangle(x0, y0, x1, y1, c, 0);
}

// Both flags go together: with Selectable left set and Enabled cleared, drawLabel would halve the
// label's brightness.
void unselectable(Item& item) { item.flags &= ~(ItemFlags::Selectable | ItemFlags::Enabled); }

}  // namespace

Frame::Frame() : Item(kKindFrame) {
    unselectable(*this);
    flags |= ItemFlags::IsFrame;
}

std::int32_t Frame::draw(const Vector& p) {
    float c[4];
    unpackColour(colour, c);
    const float w = size.x, h = size.y;
    DebugDraw::drawLine2D(p.x, p.y + 1.0f, p.x, p.y + h - 1.0f, kBlack);
    DebugDraw::drawLine2D(p.x, p.y + 1.0f, p.x + w, p.y + 1.0f, kBlack);
    DebugDraw::drawLine2D(p.x, p.y + h - 1.0f, p.x + w, p.y + h - 1.0f, c);
    DebugDraw::drawLine2D(p.x + w, p.y + h - 1.0f, p.x + w, p.y + 1.0f, c);
    return 0;
}

Rect::Rect() : Item(kKindRect) { unselectable(*this); }

std::int32_t Rect::draw(const Vector& p) {
    float c[4];
    if (hasFlag(ItemFlags::Focused))
        getHighlightColour(c);
    else
        unpackColour(colour, c);
    filled(p.x, p.y, p.x + size.x, p.y + size.y, c);
    return 0;
}

Text::Text() : Item(kKindText) { unselectable(*this); }

std::int32_t Text::draw(const Vector& p) {
    drawLabel(p, Vector(p.x + size.x, p.y + size.y, p.z + size.z, p.w + size.w));
    return 0;
}

Separator::Separator() : Item(kKindSeparator) {
    colour = packColour(0.0f, 0.0f, 0.0f, 1.0f);
    unselectable(*this);
    size.y = 8.0f;
}

std::int32_t Separator::draw(const Vector& p) {
    float c[4];
    unpackColour(colour, c);
    // At the default height of 8 the rule covers 3 to 4 units below the top.
    const float m = p.y + size.y * 0.5f - 1.0f;
    filled(p.x, m, p.x + size.x, m + 1.0f, c);
    return 0;
}

Button::Button() : Item(kKindButton), pressTime(plat::os::milliseconds()) {}

void Button::onDecide() {
    pressTime = plat::os::milliseconds();
    pressed = 1;
}

// Measures by the clock rather than by the elapsed time passed in, and the 32-bit difference
// survives a wrap of the count. The look lasts until the first update more than 83 ms after the
// decision.
std::int32_t Button::update(std::int32_t) {
    if (pressed && std::uint32_t(plat::os::milliseconds() - pressTime) > kPressedLookMs) pressed = 0;
    return 0;
}

std::int32_t Button::draw(const Vector& p) {
    const float w = size.x, h = size.y;
    const float fx = p.x + w, fy = p.y + h;
    float view[4];
    debug::DebugDraw::getViewport(view);
    // The viewport is given as a corner and a size. The test uses the resting rectangle, without
    // the lift, and touching an edge still counts as inside.
    if (fx < view[0] || fy < view[1] || p.x > view[0] + view[2] || p.y > view[1] + view[3]) return 0;
    float c[4];
    unpackColour(colour, c);
    float shift = 0.0f;
    // The pressed look wins over focus and has neither shadow nor lift, so the button seems pushed
    // down to its resting place.
    if (hasFlag(ItemFlags::Pressed) || pressed) {
        float bright[4];
        // Keeps a tenth of the colour and adds 0.9, so a channel of 0.2 becomes 0.92. Alpha is
        // raised the same way.
        for (int i = 0; i < 4; ++i) bright[i] = c[i] * 0.1f + 0.9f;
        filled(p.x, p.y, fx, fy, bright);
    } else if (hasFlag(ItemFlags::Focused)) {
        if (!hasFlag(ItemFlags::NoShadow)) filled(p.x, p.y, fx, fy, kBlack);
        float hl[4];
        getHighlightColour(hl);
        shift = 2.0f;
        filled(p.x - shift, p.y - shift, fx - shift, fy - shift, hl);
    } else {
        if (!hasFlag(ItemFlags::NoShadow)) filled(p.x, p.y, fx, fy, kBlack);
        shift = 1.0f;
        filled(p.x - shift, p.y - shift, fx - shift, fy - shift, c);
    }
    // Subtracting the same shift keeps the label fixed to the face when it lifts.
    const Vector q(p.x - shift + 2.0f, p.y - shift + 1.0f, p.z, p.w);
    drawLabel(q, Vector(q.x + w - 3.0f, q.y + h - 1.0f, q.z, q.w));
    return 0;
}

CheckButton::CheckButton() : Item(kKindCheckButton) {
    value = 0;
    min = 0;
    max = 1;
    textAlign = 3;
}

// Decide acts like right here, which Slider does not do; other keys keep the action Item gives
// them.
std::int32_t CheckButton::getDefaultKeyAction(std::int32_t key) const {
    if (key == kKeyLeft) return kActionDecrement;
    if (key == kKeyRight || key == kKeyDecide) return kActionIncrement;
    return Item::getDefaultKeyAction(key);
}

std::int32_t CheckButton::draw(const Vector& p) {
    float c[4];
    unpackColour(colour, c);
    filled(p.x, p.y, p.x + size.x, p.y + size.y, c);
    const Vector a(p.x + 2.0f, p.y + 1.0f, p.z, p.w);
    drawLabel(a, Vector(a.x + size.x, a.y + size.y, a.z, a.w));
    return 0;
}

Slider::Slider() : Item(kKindSlider) {
    colour = packColour(1.0f, 0.2f, 0.2f, 1.0f);
    flags &= ~ItemFlags::InheritColour;
    value = 50;
    min = 0;
    max = 100;
    textAlign = 3;
}

std::int32_t Slider::getDefaultKeyAction(std::int32_t key) const {
    if (key == kKeyLeft) return kActionDecrement;
    if (key == kKeyRight) return kActionIncrement;
    return Item::getDefaultKeyAction(key);
}

std::int32_t Slider::draw(const Vector& p) {
    // The lift of the bar, using the same 2 and 1 as the button face.
    const float i = hasFlag(ItemFlags::Focused) ? 2.0f : 1.0f;
    const float w = size.x, h = size.y;
    const bool hundredths = hasFlag(ItemFlags::ValueInHundredths);
    char v[16], lo[16], hi[16];
    std::snprintf(v, sizeof v, "%d", int(getDisplayValue()));
    // Limits in hundredths are cut to whole numbers for display, so 10000 shows as 100 and 250 as
    // 2.
    std::snprintf(lo, sizeof lo, "%d", int(hundredths ? min / 100 : min));
    std::snprintf(hi, sizeof hi, "%d", int(hundredths ? max / 100 : max));
    // The wider of the two limits sets the space kept for the number, so the bar's full length
    // does not jump as the value gains or loses digits.
    const float longest = float(std::strlen(lo) > std::strlen(hi) ? std::strlen(lo) : std::strlen(hi));
    const Vector n(p.x - i + 2.0f, p.y + 2.0f - i, p.z, p.w);
    const Vector q(p.x + w - i, p.y + h - 4.0f - i, p.z, p.w);
    drawLabel(n, q);
    float x0 = p.x - i;
    const char* label = getText();
    // Text is reckoned at 6 units a character plus a gap of 6, so a label of five characters takes
    // 36. If the item is not wider than that, the bar starts at the left edge and shares the space
    // with the label.
    const float t = label != nullptr && label[0] != '\0' ? 6.0f * float(std::strlen(label)) + 6.0f : 0.0f;
    if (t > 0.0f && w > t) x0 += t;
    float x1 = q.x;
    // With limits 0 and 100 the longest has three characters, so 24 units are kept free on the
    // right. An item too narrow for label and number keeps the full bar and the number lies over
    // it.
    if (!hasFlag(ItemFlags::HideValue) && w > 6.0f * float(std::strlen(v)) + t) x1 = q.x - (6.0f * longest + 6.0f);
    // In double precision: (x1 - x0) x (value - min) overflows 32 bits for wide ranges.
    float x = x0;
    // Equal limits would divide by zero, so the bar then stays empty. Otherwise 50 in 0 to 100, on
    // a bar from 10 to 110, ends at 60.
    if (max != min)
        x = float(std::fabs(double(x1 - x0) * (double(value) - double(min)) / (double(max) - double(min)) + double(x0)));
    float c[4];
    unpackColour(colour, c);
    if (hasFlag(ItemFlags::Focused)) {
        const float pulse = highlightPulse(stateTime);
        // Blends towards white by at most half, alpha included, without the 0.25 floor of
        // getHighlightColour.
        for (int k = 0; k < 4; ++k) c[k] = c[k] * (1.0f - pulse) + pulse;
    }
    // Adding the lift back leaves the shadow in place while the bar rises on focus.
    if (!hasFlag(ItemFlags::NoShadow)) filled(x0 + i, n.y + i, x + i, q.y + i, kBlack);
    filled(x0, n.y, x, q.y, c);
    if (!hasFlag(ItemFlags::HideValue)) {
        float lc[4];
        unpackColour(labelColour, lc);
        drawText(n, q, 5, v, lc);
    }
    return 0;
}

Line::Line() : Item(kKindLine) { colour = packColour(1.0f, 1.0f, 0.0f, 1.0f); }

std::int32_t Line::draw(const Vector& p) {
    float c[4];
    unpackColour(colour, c);
    DebugDraw::drawLine2D(p.x, p.y, p.x + size.x, p.y + size.y, c);
    return 0;
}

Group::Group() : Group(kKindGroup) {}

// Lets a derived group pass its own kind and still start out unselectable.
Group::Group(std::uint8_t k) : Item(k) { unselectable(*this); }

GroupWithScrollBar::GroupWithScrollBar() : Group(kKindGroupWithScrollBar) { flags |= 1u << 13 | ItemFlags::IsFrame; }

std::int32_t GroupWithScrollBar::draw(const Vector& p) {
    float c[4];
    unpackColour(colour, c);
    const float w = size.x, h = size.y;
    const float fx = p.x + w, fy = p.y + h;
    outline(p.x - 1.0f, p.y - 1.0f, fx - 1.0f, fy - 1.0f, c);
    outline(p.x, p.y, fx, fy, kBlack);
    const float ox = contentOffset.x, oy = contentOffset.y, ex = contentExtent.x, ey = contentExtent.y;
    if (hasFlag(ItemFlags::NeedsVerticalScroll)) {
        // The thumb takes the visible share of a track 4 units shorter than the group: height 100
        // with content of 400 gives 0.25 x 96 = 24. The minimum of 1 keeps a length for very long
        // content.
        float lv = h / ey * (h - 4.0f);
        if (lv < 1.0f) lv = 1.0f;
        // Offset and range are both negative while scrolled down, so their ratio is the share
        // scrolled: -150 of -300 puts this thumb at half of the remaining 72, or 36. The
        // comparison guards the division if the size has come to equal the extent.
        const float ov = h != ey ? oy / (h - ey) * (h - lv - 4.0f) : 0.0f;
        const float ax = p.x + w - 6.0f, ay = p.y + ov + 2.0f;
        filled(ax + 1.0f, ay + 1.0f, ax + 3.0f, ay + lv - 3.0f, kBlack);
        filled(ax, ay, ax + 2.0f, ay + lv - 4.0f, c);
    }
    if (hasFlag(ItemFlags::NeedsHorizontalScroll)) {
        // The same reckoning along the bottom edge: width 200 with content of 250 gives 0.8 x 196
        // = 156.8.
        float lh = w / ex * (w - 4.0f);
        if (lh < 1.0f) lh = 1.0f;
        const float oh = w != ex ? ox / (w - ex) * (w - lh - 4.0f) : 0.0f;
        const float ax = p.x + oh + 2.0f, ay = p.y + h - 6.0f;
        filled(ax + 1.0f, ay + 1.0f, ax + lh + 1.0f, ay + 3.0f, kBlack);
        filled(ax, ay, ax + lh, ay + 2.0f, c);
    }
    return 0;
}

}  // namespace vireo::PrototypeMenu
