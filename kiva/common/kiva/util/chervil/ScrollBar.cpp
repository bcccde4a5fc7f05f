/*
 * Turns presses, drags and wheel turns into a position in content units, and moves the box's
 * content by it. The mouse handlers change only `position`; ScrollBox::UpdateLayout, run at the
 * start of each Update while the box is not closed, refreshes total and page, clamps the position
 * and shifts the content. From press to release the bar holds the shared capture, which moves and
 * releases are checked against.
 */
#include <kiva/util/chervil/ScrollBar.h>

#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Draw.h>

#include <algorithm>

namespace Varn::Kiva::Util::Chervil {

namespace {
constexpr std::int32_t kMinimumThumb = 6;
constexpr std::int32_t kBoxLineStep = 32;
constexpr std::int32_t kContentSize = 32767;

// The result lies in 0..total - page: a total of 100 with a page of 30 allows 0 to 70. The 64-bit
// argument lets callers pass an overshot step unchecked.
std::int32_t Clamp(std::int64_t position, std::int32_t total, std::int32_t page) {
    // Upper limit first: when the page exceeds the total the position ends at 0.
    position = std::min<std::int64_t>(position, std::int64_t(total) - page);
    return std::int32_t(std::max<std::int64_t>(position, 0));
}
}  // namespace

// ---- ScrollBar ----

void ScrollBar::ClampPosition() { position = Clamp(position, total, page); }

void ScrollBar::Draw(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    if (vertical)
        DrawVerticalScrollBar(x, y, width, height, position, page, total, firstArrowPressed, secondArrowPressed,
                              colour.r, colour.g, colour.b, colour.a);
    else
        DrawHorizontalScrollBar(x, y, width, height, position, page, total, firstArrowPressed, secondArrowPressed,
                                colour.r, colour.g, colour.b, colour.a);
}

bool ScrollBar::OnLeftButtonDown(std::int32_t x, std::int32_t y) {
    // A second press while the bar holds the capture is ignored. Otherwise savedCapture would
    // become the bar itself and the release could not hand the capture back.
    if (x < 0 || y < 0 || x >= width || y >= height || capture == this) return false;
    const std::int32_t along = vertical ? y : x;
    const std::int32_t length = vertical ? height : width;
    const std::int32_t thickness = vertical ? width : height;
    // The same thumb as the drawing's, with a total below 1 taken as 1.
    const std::int64_t units = std::max(total, 1);
    const std::int64_t track = std::int64_t(length) - 2 * std::int64_t(thickness);
    // Example: a vertical bar 20 wide and 140 high has a track of 100. With total 200, page 50 and
    // position 40 the thumb starts at 20 and is 25 long, so it covers 40 to 64 of the bar. A press
    // at 30 pages back to 0, one at 70 pages on to 90.
    std::int64_t thumbStart = position * track / units;
    const std::int64_t thumbLength = std::max<std::int64_t>(page * track / units, kMinimumThumb);
    // The minimum length can push a thumb past the end of the track, so it is pulled back; on a
    // track shorter than the thumb it starts at 0.
    if (thumbStart + thumbLength > track) thumbStart = track - thumbLength;
    thumbStart = std::max<std::int64_t>(thumbStart, 0);
    std::int64_t next = position;
    if (along < thickness) {
        next -= lineStep;
        firstArrowPressed = true;
    } else if (along < thickness + thumbStart) {
        next -= page;
    } else if (along >= thickness + thumbStart + thumbLength) {
        if (along < length - thickness) {
            next += page;
        } else {
            next += lineStep;
            secondArrowPressed = true;
        }
    } else {
        draggingThumb = true;
        // Where the thumb was gripped, so that it does not jump under the pointer at the first
        // move.
        grabOffset = std::int32_t(along - thumbStart - thickness);
    }
    position = Clamp(next, total, page);
    savedCapture = capture;
    capture = this;
    return false;
}

bool ScrollBar::OnLeftButtonUp(std::int32_t, std::int32_t) {
    if (capture != this) return false;
    firstArrowPressed = secondArrowPressed = false;
    draggingThumb = false;
    capture = savedCapture;
    savedCapture = nullptr;
    return true;
}

bool ScrollBar::OnMouseMove(std::int32_t x, std::int32_t y) {
    if (capture != this) return false;
    if (draggingThumb) {
        const std::int64_t along = vertical ? y : x;
        const std::int64_t length = vertical ? height : width;
        const std::int64_t thickness = vertical ? width : height;
        // At least 1, since a bar no longer than its two arrows would divide by zero below.
        const std::int64_t span = std::max<std::int64_t>(1, length - 2 * thickness);
        // The press calculation reversed: in the example above a grip at 50 gives an offset of 10,
        // and dragging to 70 gives 200 * (70 - 10 - 20) / 100 = 80.
        position = Clamp(std::int64_t(total) * (along - grabOffset - thickness) / span, total, page);
    }
    return true;
}

// ---- ScrollBox ----

ScrollBox::ScrollBox() {
    frame.style = 1;
    viewport.x = viewport.y = 1;
    content.SetSize(kContentSize, kContentSize);
    viewport.Add(&content);
    Add(&frame);
    Add(&viewport);
    Add(&hBar);
    Add(&vBar);
    SetSize(100, 100);
}

void ScrollBox::UpdateLayout() {
    if (closed) return;
    const std::int32_t T = ScrollBarThickness();
    const std::int32_t W = width, H = height;
    std::int32_t extentX = 0, extentY = 0;
    for (std::int32_t i = 0; i < content.GetChildCount(); ++i) {
        // The extra 2 matches the 2 the viewport loses to the frame. A child ending at 200 in a
        // box 100 wide without a vertical bar gives total 202 and last position 102, and the 98
        // wide viewport then ends exactly at 200.
        const Component* c = content.GetChild(i);
        extentX = std::max(extentX, c->x + c->width + 2);
        extentY = std::max(extentY, c->y + c->height + 2);
    }
    // Each bar takes room from the other's side, so the decision goes round twice.
    std::int32_t hT = W < extentX ? T : 0;
    std::int32_t vT = H < extentY + hT ? T : 0;
    // With a 100 x 100 box, 16 thick bars and extents of 90 x 110, only the vertical bar is needed
    // at first; it leaves 84 across, so the horizontal one follows.
    hT = W < extentX + vT ? T : 0;
    vT = H < extentY + hT ? T : 0;
    frame.SetSize(W - vT, H - hT);
    viewport.SetSize(W - vT - 2, H - hT - 2);
    hBar.visible = hT > 0;
    hBar.x = 0;
    hBar.y = H - hT;
    hBar.SetSize(W - vT, T);
    hBar.total = extentX;
    hBar.page = W - vT;
    hBar.lineStep = kBoxLineStep;
    // Needs the new total and page, so that a position left beyond shrunken content comes back
    // before the content is moved by it.
    hBar.ClampPosition();
    vBar.visible = vT > 0;
    vBar.x = W - vT;
    vBar.y = 0;
    vBar.SetSize(T, H - hT);
    vBar.total = extentY;
    vBar.page = H - hT;
    vBar.lineStep = kBoxLineStep;
    vBar.ClampPosition();
    content.x = hT > 0 ? -hBar.position : 0;
    content.y = vT > 0 ? -vBar.position : 0;
}

void ScrollBox::Update() {
    if (closed) return;
    UpdateLayout();
    Container::Update();
}

bool ScrollBox::OnMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
    if (x < 0 || y < 0 || x >= width || y >= height) return Container::OnMouseWheel(x, y, delta);
    if (vBar.visible) {
        // A positive delta scrolls towards the top: from 40, one notch with a step of 32 gives 8
        // and two give 0.
        const std::int64_t next = std::int64_t(vBar.position) - std::int64_t(vBar.lineStep) * delta;
        vBar.position = Clamp(next, vBar.total, vBar.page);
    }
    return true;
}

}  // namespace Varn::Kiva::Util::Chervil
