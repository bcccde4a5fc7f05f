/*
 * Connects the platform's window messages to the framework object. CreateFrameworkWindow registers
 * a class whose procedure is FrameworkWindowProc; RunMessageLoop then dispatches waiting messages
 * to it and runs a frame whenever the queue is empty. The procedure asks GetApplication on each
 * call, so messages that arrive while there is no application get the default handling.
 */
#include <Kiva/Engine/Fw/FrameworkWindow.h>

#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/IWindowHost.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/window/Window.h>

namespace Varn::Kiva::Engine::Fw::Framework {
namespace {

namespace pw = ::plat::window;

class PlatformWindowHost : public IWindowHost {
public:
    void Activate(std::int64_t window) override { pw::setForegroundWindow(window); }
    bool PostMessage(std::int64_t window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override {
        return pw::postMessage(window, message, wParam, lParam);
    }
    void SetCursorPosition(std::int32_t x, std::int32_t y) override { pw::setCursorPosition(x, y); }
    // Swapping the mouse buttons makes button 0 the secondary one; otherwise it is button 1.
    bool IsSecondaryButtonHeld() override { return pw::isMouseButtonHeld(pw::areMouseButtonsSwapped() ? 0 : 1); }
};

}  // namespace

std::int64_t CreateFrameworkWindow() {
    if (!pw::registerClass(kFrameworkWindowClass, &FrameworkWindowProc)) {
        ::Varn::Kiva::Engine::EngineLog("[Framework] cannot register the window class\n", 1);
        return 0;
    }
    const pw::Window window = pw::createWindow(kFrameworkWindowClass, "", pw::style::kPopup, 0, 0, 1, 1, 0);
    if (!window) ::Varn::Kiva::Engine::EngineLog("[Framework] cannot create the main window\n", 1);
    return window;
}

// Also valid with 0: the class is still unregistered, which clears up after a window that could
// not be made.
void DestroyFrameworkWindow(std::int64_t window) {
    if (window) pw::destroyWindow(window);
    pw::unregisterClass(kFrameworkWindowClass);
}

std::int64_t FrameworkWindowProc(std::int64_t window, std::uint32_t message, std::uint64_t wParam,
                                 std::int64_t lParam) {
    Framework* application = GetApplication();
    if (!application) return pw::defWindowProc(window, message, wParam, lParam);
    if (message == pw::msg::kTimer && wParam == 0) {
        application->Frame();
        return 1;
    }
    WindowMessage record;
    record.window = window;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    // A result still 0 after OnWindowMessage is what sends the message on to the default
    // procedure.
    record.result = 0;
    application->OnWindowMessage(&record);
    // Only the low 32 bits are the procedure's answer.
    const std::int32_t result = std::int32_t(std::uint32_t(std::uint64_t(record.result)));
    // A record result of 0x100000000 has only zeros in its low 32 bits, so it counts as
    // unanswered; 0xFFFFFFFF is returned as -1.
    if (result != 0) return result;
    return pw::defWindowProc(window, message, wParam, lParam);
}

void RunMessageLoop(Framework* application) {
    pw::Message message;
    while (!application->IsQuitRequested()) {
        if (!pw::peekMessage(&message, false)) {
            application->Frame();
            continue;
        }
        // WM_QUIT (0) is dispatched like any other message: only the quit request ends the loop.
        if (pw::getMessage(&message) == -1) continue;
        pw::translateMessage(&message);
        pw::dispatchMessage(&message);
    }
}

IWindowHost* GetPlatformWindowHost() {
    static PlatformWindowHost host;
    return &host;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework
