// Presented frames shown somewhere else, such as a window on the desktop: after every
// successful Present the hook gets the back buffer as 32-bit words 0xAARRGGBB (alpha 0xFF for
// formats without it), width words a row, rows top to bottom, and the device's window. Both
// the stand-in and the Vulkan device hand over their host pixels, which are current at the
// present.
#pragma once
#include <cstdint>

namespace plat::gpu {

class Surface;

// The pixels are borrowed for the call. It runs on the presenting thread with the device's
// lock held: it must not call the device, and should only copy. Null stops it.
using PresentHook = void (*)(std::int64_t window, const std::uint32_t* pixels, std::uint32_t width,
                             std::uint32_t height, void* user);
void setPresentHook(PresentHook hook, void* user);

namespace detail {
// The device's side: hands the back buffer to the hook when one is set (device lock held).
void presentToHook(const Surface* backBuffer, std::int64_t window);
}  // namespace detail

}  // namespace plat::gpu
