// Window-procedure subclassing and window properties. A procedure that replaces another keeps
// the previous one and passes on what it does not handle with callWindowProc; properties let
// such a procedure find its own state from the window handle alone. Properties go with the
// window when it is destroyed. Any thread.
#pragma once
#include <plat/window/Window.h>

namespace plat::window {

// Installs proc as the window's procedure from its next message on. Returns the previous
// procedure, or null (and nothing changes) for an unknown window or a null proc.
WindowProc setWindowProc(Window window, WindowProc proc);
// Null for an unknown window.
WindowProc getWindowProc(Window window);
// Runs proc for the message; 0 when proc is null.
std::int64_t callWindowProc(WindowProc proc, Window window, std::uint32_t message, std::uint64_t wParam,
                            std::int64_t lParam);

// Sets or replaces the named property (the name is copied, compared exactly). False for an
// unknown window or a null or empty name.
bool setProperty(Window window, const char* name, void* value);
// Null when the window or the property does not exist.
void* getProperty(Window window, const char* name);
// Removes the property and returns its value; null when there was none.
void* removeProperty(Window window, const char* name);

}  // namespace plat::window
