/*
 * Runs a top-level window: places its parts, turns presses into dragging, resizing or collapsing,
 * and reports to the window listeners. A press sets dragging or resizing together with the
 * capture, moves then apply the pointer deltas, and the release ends both. Sizes go through Place,
 * which keeps body and client below the title bar. SetSize turns autoSize off, so code that wants
 * the window to go on following its layout sets the flag again afterwards.
 */
#include <kiva/util/chervil/Window.h>

#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Draw.h>
#include <kiva/util/chervil/Layout.h>

#include <algorithm>

namespace Varn::Kiva::Util::Chervil {

namespace {
constexpr std::int32_t kEdgeMargin = 5;
constexpr std::int32_t kMinimumSize = 8;
// Counted in calls of Update, which lowers clickCountdown by one each time.
constexpr std::int32_t kDoublePressFrames = 15;
constexpr const char kCloseLabel[] = "\x82\x77";  // a full-width X of the debug font
}  // namespace

// ---- Title ----

namespace Detail {

bool WindowTitleText::Moving() const {
    return window && focus == this && window->titleBar.visible && padActive && padButtons[kPadDecide].down;
}

void WindowTitleText::Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY,
                           std::int32_t clipWidth, std::int32_t clipHeight) {
    // Filled before the text is drawn, so the focus colour lies behind the title.
    if (focus == this) FillRect(clipX, clipY, clipWidth, clipHeight, 0x00, 0x00, 0x40, 0x60);
    Text::Draw(x, y, clipX, clipY, clipWidth, clipHeight);
}

void WindowTitleText::OnDirectionHold(std::int32_t direction) {
    if (!Moving()) return;
    // Left, up, right, down, 8 pixels a call; the index is the direction, so the range is checked
    // before use.
    static const std::int32_t kStep[4][2] = {{-8, 0}, {0, -8}, {8, 0}, {0, 8}};
    if (direction < 0 || direction > 3) return;
    window->x += kStep[direction][0];
    window->y += kStep[direction][1];
    WarpPointerTo(nullptr);
}

void WindowTitleText::OnDirectionRepeat(std::int32_t direction) {
    // While decide moves the window, the direction is kept from Text so that one press does not do
    // two things.
    if (Moving()) return;
    Text::OnDirectionRepeat(direction);
}

}  // namespace Detail

// ---- Window ----

Window::Window() {
    SetSize(100, 100);  // the close button is still unlabelled: a title bar 0 high
    titleBar.style = 4;
    titleBar.colour = {0x00, 0x00, 0x40, 0xB0};
    title.window = this;
    title.x = 5;
    title.y = 3;
    closeButton.SetLabel(kCloseLabel);
    closeButton.focusable = false;
    closeButton.AddClickListener(this);
    AddChild(&titleBar);
    AddChild(&title);
    AddChild(&closeButton);
    AddChild(&body);
    AddChild(&client);
    // SetSize above cleared the flag; set again, it lets the first layout determine the window's
    // size.
    autoSize = true;
}

std::int32_t Window::TitleBarHeight() const { return titleBar.visible ? closeButton.height : 0; }

// Works from the sizes passed in, as SetSize calls it before width and height are stored. With a
// bar 20 high, a height of 100 gives a client at y 20 that is 80 high.
void Window::Place(std::int32_t w, std::int32_t h) {
    const std::int32_t bar = TitleBarHeight();
    closeButton.x = w - closeButton.width;
    closeButton.y = 0;
    titleBar.SetSize(w, closeButton.height);
    client.x = body.x = 0;
    client.y = body.y = bar;
    client.SetSize(w, h - bar);
    body.SetSize(w, h - bar);
}

void Window::SetTitleBarVisible(bool show) {
    titleBar.visible = closeButton.visible = title.visible = show;
    // The size stays the same, so the client gains or loses the height of the bar.
    Place(width, height);
    dragging = false;
    // A collapsed window is opened by pressing its title bar; without the bar it could not be
    // opened that way, so it is expanded now.
    if (!show && collapsed) SetCollapsed(false);
}

void Window::SetSize(std::int32_t w, std::int32_t h) {
    Place(w, h);
    width = w;
    height = h;
    autoSize = false;
}

void Window::SetLayout(const LayoutManager& manager) {
    // The window owns the copy. The old layout is deleted only once the copy exists, so a failed
    // Clone leaves the window as it was.
    LayoutManager* clone = manager.Clone();
    if (!clone) return;
    delete layout;
    layout = clone;
    layout->SetTarget(&client);
    autoSize = true;
}

void Window::Update() {
    const std::int32_t w = client.width, h = client.height;
    Panel::Update();
    // Only a client size changed by this update resizes the window around it: a client of 200 x
    // 150 under a bar of 20 makes it 200 x 170. A collapsed window is left alone.
    if (autoSize && !collapsed && (client.width != w || client.height != h)) {
        SetSize(client.width, client.y + client.height);
        autoSize = true;
    }
    if (clickCountdown > 0) --clickCountdown;
}

void Window::Tell(std::int32_t code) {
    for (std::int32_t i = 0; i < windowListeners.Count(); ++i) windowListeners.At(i)->OnWindowEvent(this, code, id);
}

void Window::Close() {
    // Listeners are told while closed is still false. Nothing is deleted here; the window is only
    // marked.
    Tell(kWindowClosed);
    closed = true;
}

void Window::OnClick(Component* source) {
    if (source == &closeButton) Close();
}

void Window::OnCancelRepeat() {
    // The check keeps a held cancel from telling the listeners again before the parent removes the
    // window.
    if (!closed) Close();
}

void Window::SetCollapsed(bool value) {
    collapsed = value;
    // Only visibility changes; height keeps the full value, which is why Guarded has to turn away
    // the area below the bar.
    body.visible = client.visible = !value;
}

// With a capture nothing is turned away, so a collapsed window can still be dragged and released
// with the pointer below its bar.
bool Window::Guarded(std::int32_t y) const { return !capture && collapsed && y >= TitleBarHeight(); }

std::int32_t Window::EdgeAt(std::int32_t x, std::int32_t y, std::int32_t* shape) const {
    const bool L = x >= 0 && x < kEdgeMargin, R = x >= width - kEdgeMargin && x < width;
    const bool T = y >= 0 && y < kEdgeMargin, B = y >= height - kEdgeMargin && y < height;
    struct Pick {
        std::int32_t edge, shape;
    } pick{-1, 0};
    // Corners are settled before plain edges. In a 100 x 100 window (97, 2) lies in both the top
    // and right margins and gives edge 2, while (50, 2) gives edge 1.
    if (T) {
        pick = L ? Pick{0, 1} : R ? Pick{2, 2} : Pick{1, 3};
    } else if (R && B) {
        pick = {4, 1};
    } else if (L && B) {
        pick = {6, 2};
    } else if (R) {
        pick = {3, 4};
    } else if (B) {
        pick = {5, 3};
    } else if (L) {
        pick = {7, 4};
    }
    *shape = pick.shape;
    return pick.edge;
}

namespace {
bool Inside(const Component& c, std::int32_t x, std::int32_t y) {
    return c.visible && x >= c.x && y >= c.y && x < c.x + c.width && y < c.y + c.height;
}
}  // namespace

bool Window::OnLeftButtonDown(std::int32_t x, std::int32_t y) {
    if (Guarded(y)) return false;
    // Edges come before the controls, which may reach into the margin. The close button is
    // excepted, as it fills the top right corner and could not be pressed there otherwise. A press
    // that starts a resize is not told to the listeners.
    if (!capture && resizable && !Inside(closeButton, x, y)) {
        std::int32_t shape = 0;
        const std::int32_t edge = EdgeAt(x, y, &shape);
        if (edge >= 0) {
            capture = this;
            resizing = true;
            resizeEdge = edge;
            cursorShape = shape;
            return true;
        }
    }
    Container* above = parent;
    // Counted before the controls see the press, since a handler may add a pop-up to the parent or
    // take this window out of it.
    const std::int32_t before = above ? above->GetChildCount() : 0;
    const bool consumed = Container::OnLeftButtonDown(x, y);
    // A control that opened a pop-up on the desktop keeps it above this window.
    if (above && parent == above && above->GetChildCount() <= before) above->BringToFront(this);
    if (!consumed && titleBar.visible && !capture && y < TitleBarHeight()) {
        // The first press starts a drag and the countdown; another one before it runs out toggles
        // the collapse and starts no drag.
        if (clickCountdown < 1) {
            capture = this;
            dragging = true;
            clickCountdown = kDoublePressFrames;
        } else {
            SetCollapsed(!collapsed);
        }
    }
    Tell(kWindowLeftDown);
    return true;
}

bool Window::OnMiddleButtonDown(std::int32_t x, std::int32_t y) {
    if (Guarded(y)) return false;
    Container::OnMiddleButtonDown(x, y);
    if (parent) parent->BringToFront(this);
    Tell(kWindowMiddleDown);
    return true;
}

bool Window::OnRightButtonDown(std::int32_t x, std::int32_t y) {
    if (Guarded(y)) return false;
    Container::OnRightButtonDown(x, y);
    if (parent) parent->BringToFront(this);
    // Listeners hear of the press before the close that it may cause.
    Tell(kWindowRightDown);
    if (closeOnRightClick) Close();
    return true;
}

bool Window::OnLeftButtonUp(std::int32_t x, std::int32_t y) {
    if (Guarded(y)) return false;
    Container::OnLeftButtonUp(x, y);
    if (capture == this) {
        if (dragging) {
            dragging = false;
            capture = nullptr;
        }
        if (resizing) {
            resizing = false;
            cursorShape = 0;
            capture = nullptr;
        }
    }
    Tell(kWindowLeftUp);
    return true;
}

bool Window::OnMiddleButtonUp(std::int32_t x, std::int32_t y) {
    if (Guarded(y)) return false;
    Container::OnMiddleButtonUp(x, y);
    Tell(kWindowMiddleUp);
    return true;
}

bool Window::OnRightButtonUp(std::int32_t x, std::int32_t y) {
    if (Guarded(y)) return false;
    Container::OnRightButtonUp(x, y);
    Tell(kWindowRightUp);
    return true;
}

bool Window::OnMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
    if (Guarded(y)) return false;
    Container::OnMouseWheel(x, y, delta);
    return true;
}

bool Window::OnMouseMove(std::int32_t x, std::int32_t y) {
    if (Guarded(y)) return false;
    Container::OnMouseMove(x, y);
    // Deltas are used because x and y are relative to the window, which moves along with the
    // pointer.
    if (dragging && capture == this) {
        this->x += pointerDeltaX;
        this->y += pointerDeltaY;
        return true;
    }
    if (!resizable) return true;
    if (!resizing) {
        if (Inside(closeButton, x, y)) return true;
        std::int32_t shape = 0;
        if (EdgeAt(x, y, &shape) >= 0) cursorShape = shape;
        return true;
    }
    const std::int32_t dx = pointerDeltaX, dy = pointerDeltaY;
    // Taken before any change: these are the sides that must stay put when the left or top edge is
    // moved.
    const std::int32_t right = this->x + width, bottom = this->y + height;
    std::int32_t nx = this->x, ny = this->y, nw = width, nh = height;
    const bool left = resizeEdge == 0 || resizeEdge == 6 || resizeEdge == 7;
    const bool top = resizeEdge == 0 || resizeEdge == 1 || resizeEdge == 2;
    const bool rightEdge = resizeEdge == 2 || resizeEdge == 3 || resizeEdge == 4;
    const bool bottomEdge = resizeEdge == 4 || resizeEdge == 5 || resizeEdge == 6;
    if (left) {
        nx += dx;
        nw -= dx;
    }
    if (rightEdge) nw += dx;
    if (top) {
        ny += dy;
        nh -= dy;
    }
    if (bottomEdge) nh += dy;
    static const std::int32_t kShapes[8] = {1, 3, 2, 4, 1, 3, 2, 4};
    // The same shapes as EdgeAt picks, so the cursor keeps its look when the pointer runs ahead of
    // the edge.
    if (resizeEdge >= 0 && resizeEdge < 8) cursorShape = kShapes[resizeEdge];
    // At the minimum the opposite side holds still. With x 100, width 50 and the left edge moved
    // by 45, the width of 5 becomes 8 and x becomes 150 - 8 = 142.
    if (nw < kMinimumSize) {
        nw = kMinimumSize;
        if (left) nx = right - nw;
    }
    if (nh < kMinimumSize) {
        nh = kMinimumSize;
        if (top) ny = bottom - nh;
    }
    this->x = nx;
    this->y = ny;
    // This also clears autoSize, so the layout no longer overrides a size chosen by hand.
    SetSize(nw, nh);
    return true;
}

}  // namespace Varn::Kiva::Util::Chervil
