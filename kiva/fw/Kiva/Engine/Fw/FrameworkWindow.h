// The main window of the program: its class, its window procedure, the message loop that runs
// a frame whenever no message waits, and the window actions the framework's message handling
// needs (IWindowHost) over the platform window layer. Main thread only, except that the host
// may post from any thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework {

class Framework;
class IWindowHost;

constexpr const char kFrameworkWindowClass[] = "Varn.Kiva.Engine.Framework.Window";

// Registers the class and creates the hidden 1 x 1 pop-up window at 0,0 with an empty title
// and no menu (the render interface sizes and shows it later). 0 when the class cannot be
// registered or the window not made (a log line says which).
std::int64_t CreateFrameworkWindow();
// Destroys the window (when not 0) and unregisters the class.
void DestroyFrameworkWindow(std::int64_t window);

// The class's procedure. Without an application it is the default procedure. Timer id 0 runs
// one frame and answers 1, so frames go on during a modal loop (caption drag, open menu);
// every other message goes to the application's OnWindowMessage, and to the default
// procedure when the application left the result 0.
std::int64_t FrameworkWindowProc(std::int64_t window, std::uint32_t message, std::uint64_t wParam,
                                 std::int64_t lParam);

// Until the application asks to quit: runs one frame when no message waits, else takes the
// message and dispatches it. Returns with the quit request set.
void RunMessageLoop(Framework* application);

// The window host over the platform window layer; lives as long as the process.
IWindowHost* GetPlatformWindowHost();

}  // namespace Varn::Kiva::Engine::Fw::Framework
