// The toolkit's top-level window: title bar with title and close button, body and client
// area; dragged by the title bar, resized at its edges, collapsed by a double press on the
// title bar, moved with the pad, closed by its button or cancel.
#pragma once
#include <kiva/util/chervil/Component.h>
#include <kiva/util/chervil/Controls.h>

namespace Varn::Kiva::Util::Chervil {

class Window;

namespace Detail {
// The title: takes the focus and, with decide held, lets the directions move the window.
class WindowTitleText : public Text {
public:
    WindowTitleText() { focusable = true; }
    void Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
              std::int32_t clipHeight) override;
    void OnDirectionHold(std::int32_t direction) override;
    void OnDirectionRepeat(std::int32_t direction) override;
    Window* window = nullptr;

private:
    bool Moving() const;
};
}  // namespace Detail

// Codes of OnWindowEvent.
enum WindowEventCode : std::int32_t {
    kWindowLeftDown,
    kWindowMiddleDown,
    kWindowRightDown,
    kWindowLeftUp,
    kWindowMiddleUp,
    kWindowRightUp,
    kWindowClosed
};

class Window : public Panel, public ClickEvent {
public:
    Window();
    bool SetTitle(const char* text) { return title.SetText(text); }
    void SetTitleBarVisible(bool show);
    bool AddWindowListener(WindowEvent* listener) { return windowListeners.Add(listener); }
    std::int32_t TitleBarHeight() const;
    // Tells the listeners (code 6) and closes; the parent removes it in its next update.
    virtual void Close();

    void SetSize(std::int32_t width, std::int32_t height) override;
    void SetLayout(const LayoutManager& layout) override;
    void Update() override;
    void OnClick(Component* source) override;
    void OnCancelRepeat() override;
    bool OnLeftButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnMiddleButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnRightButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnLeftButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnMiddleButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnRightButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnMouseMove(std::int32_t x, std::int32_t y) override;
    bool OnMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;

    bool resizable = true;
    bool dragging = false;
    bool resizing = false;
    std::int32_t resizeEdge = -1;  // 0 top-left, then clockwise to 7 left
    bool collapsed = false;
    std::int32_t clickCountdown = 0;
    bool closeOnRightClick = false;
    bool autoSize = true;
    Button closeButton;
    Frame titleBar;
    Detail::WindowTitleText title;
    Frame body;
    Container client;
    Detail::ListenerList<WindowEvent> windowListeners;

private:
    void Place(std::int32_t width, std::int32_t height);
    void Tell(std::int32_t code);
    bool Guarded(std::int32_t y) const;
    void SetCollapsed(bool value);
    std::int32_t EdgeAt(std::int32_t x, std::int32_t y, std::int32_t* shape) const;
};

}  // namespace Varn::Kiva::Util::Chervil
