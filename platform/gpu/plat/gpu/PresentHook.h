// Presented frames shown somewhere else, such as a window on the desktop: after every
// successful Present the hook gets the back buffer as 32-bit words 0xAARRGGBB (alpha 0xFF for
// formats without it), width words a row, rows top to bottom, and the device's window. Both
// the stand-in and the Vulkan device hand over their host pixels, which are current at the
// present.
#pragma once
#include <cstdint>
#include <string>

namespace plat::gpu {

class Surface;

// The pixels are borrowed for the call. It runs on the presenting thread with the device's
// lock held: it must not call the device, and should only copy. Null stops it.
using PresentHook = void (*)(std::int64_t window, const std::uint32_t* pixels, std::uint32_t width,
                             std::uint32_t height, void* user);
void setPresentHook(PresentHook hook, void* user);

// The Vulkan device presents through a swap chain of the window's own surface where it can:
// the hook makes a surface of the device's window for the instance (a VkInstance) and gives
// it (a VkSurfaceKHR, which the device then owns), or 0 and why. Called with the device's
// lock held, once for each window the device presents to; a device that gets no surface, or
// whose swap chain fails, goes on through the present hook. Null stops it.
using SurfaceHook = std::uint64_t (*)(std::int64_t window, void* instance, std::string* why, void* user);
void setSurfaceHook(SurfaceHook hook, void* user);

namespace detail {
// The device's side: hands the back buffer to the hook when one is set (device lock held).
void presentToHook(const Surface* backBuffer, std::int64_t window);
// A surface of the window from the surface hook; 0 (and why) without one; 0 with why left
// empty when no hook is set (no display).
std::uint64_t makeSurface(std::int64_t window, void* instance, std::string* why);
bool surfaceHookSet();
}  // namespace detail

}  // namespace plat::gpu
