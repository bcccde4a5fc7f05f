#include <app/common/debug/window/BackgroundScreenWindow.h>

#include <app/common/debug/window/CheatPadWindow.h>
#include <app/common/debug/window/OutlinerWindow.h>
#include <app/common/debug/window/SnsCameraWindow.h>
#include <kiva/util/chervil/Desktop.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::debug {

namespace Chervil = ::Varn::Kiva::Util::Chervil;

BackgroundScreenWindow::ContextMenu::ContextMenu() {
    SetVertical(1);
    AddItem("アウトライナー", kOutliner, false);
    AddItem("デバッグパッド", kDebugPad, false);
    AddItem("SNSカメラ設定", kSnsCamera, false);
    AddItemListener(this);
}

void BackgroundScreenWindow::ContextMenu::Hide() {
    if (parent) parent->Remove(this);
}

void BackgroundScreenWindow::ContextMenu::Show(std::int32_t sx, std::int32_t sy) {
    Hide();
    if (!Chervil::desktop || !Chervil::desktop->Add(this)) return;
    x = sx;
    y = sy;
}

void BackgroundScreenWindow::ContextMenu::OnAction(Chervil::Component*, std::int32_t value) {
    Chervil::Window* window = nullptr;
    switch (value) {
    case kOutliner: window = new OutlinerWindow(); break;
    case kDebugPad: window = new CheatPadWindow(); break;
    case kSnsCamera: window = new SnsCameraWindow(); break;
    default: return;
    }
    if (!window) return;  // no memory: nothing opens
    if (!Chervil::AddWindow(window)) {
        delete window;
        return;
    }
    window->x = x;
    window->y = y;
    Hide();
}

BackgroundScreenWindow::BackgroundScreenWindow() : menu(new ContextMenu()) {}

BackgroundScreenWindow::~BackgroundScreenWindow() { delete menu; }

void BackgroundScreenWindow::Update() {
    Component::Update();
    if (parent) SetSize(parent->width, parent->height);
}

bool BackgroundScreenWindow::OnLeftButtonDown(std::int32_t, std::int32_t) {
    if (menu) menu->Hide();
    Chervil::capture = this;
    return true;
}

bool BackgroundScreenWindow::OnRightButtonDown(std::int32_t, std::int32_t) {
    if (menu) menu->Hide();
    return false;
}

bool BackgroundScreenWindow::OnLeftButtonUp(std::int32_t x, std::int32_t y) {
    if (Chervil::capture != this) return false;
    Pick(x, y);
    Chervil::capture = nullptr;
    return true;
}

bool BackgroundScreenWindow::OnRightButtonUp(std::int32_t x, std::int32_t y) {
    if (menu) menu->Show(GetAbsoluteX() + x, GetAbsoluteY() + y);
    return false;
}

void BackgroundScreenWindow::Pick(std::int32_t x, std::int32_t y) {
    // The picked actor's window is not part of this build yet.
    debugPrintf("[BackgroundScreen] no actor window to open for the pick at (%d, %d)\n", x, y);
}

}  // namespace vireo::debug
