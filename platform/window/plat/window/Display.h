// The real display: windows of the thread that opened it become SDL windows on the desktop
// (title, size, visibility, minimise, raising; a frameless window over the monitor is full
// screen there), and SDL's events become the window messages the engine already handles
// (close, size, activate, keys, characters, input-method compositions, mouse), pumped by that
// thread's peekMessage and getMessage. The cursor counter, pointer moves and capture act on
// the real pointer; message boxes also show on the desktop. Key, mouse, focus and controller
// events feed plat::input (SDL's controllers open with the display); a controller plugged in
// or out posts WM_DEVICECHANGE to every window on the display. An X server that goes away
// gets every window WM_CLOSE, and the windows stay headless. Without a display every window
// stays headless, as before.
#pragma once
#include <plat/window/Window.h>

#include <cstdint>
#include <string>

namespace plat::window {

// Opens the display when DISPLAY or WAYLAND_DISPLAY is set and SDL's video opens; the
// calling thread becomes the display thread. forceHeadless keeps the headless windows.
// False (with one log line saying why) when the windows stay headless. Call before the
// first window is created.
bool openDisplay(bool forceHeadless);
// Closes the windows on the display and the display itself; the windows stay as headless
// ones.
void closeDisplay();
bool displayOpen();

// Hands a frame to a window on the display: 32-bit words 0xAARRGGBB, width words a row, rows
// top to bottom (what the graphics device's present hook gives). The display thread shows it,
// scaled to the client area, in its next pump; a frame not shown yet is replaced by the next.
// The pixels are copied. Any thread. False when the window is not on the display or the frame
// is empty.
bool showFrame(Window window, const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height);

// A Vulkan surface (a VkSurfaceKHR) of a window on the display, for the instance (a
// VkInstance) to present to; the caller owns it and lets it go before the window goes. 0 and
// why when the window is not on the display or the window system makes no Vulkan surfaces
// (SDL's offscreen driver, a machine without the Vulkan loader). Any thread.
std::uint64_t createVulkanSurface(Window window, void* instance, std::string* why);

}  // namespace plat::window
