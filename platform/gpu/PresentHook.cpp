#include <plat/gpu/Gpu.h>
#include <plat/gpu/PresentHook.h>

#include <cstdlib>
#include <cstring>

#include "GpuLocal.h"

namespace plat::gpu {
namespace {

// Guarded by the device lock, like the device that calls it.
struct Hook {
    PresentHook hook = nullptr;
    void* user = nullptr;
    // Kept between presents: no allocation per frame. From the C heap, not the program's
    // memory spaces: a frame is megabytes that no space's budget plans for.
    std::uint32_t* pixels = nullptr;
    std::size_t capacity = 0;  // words
};

Hook& hook() {
    static Hook h;
    return h;
}

std::uint8_t channel(float v) {
    return std::uint8_t((v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v) * 255.0f + 0.5f);
}

}  // namespace

void setPresentHook(PresentHook presentHook, void* user) {
    std::lock_guard<std::recursive_mutex> guard(detail::lock());
    hook().hook = presentHook;
    hook().user = user;
    if (!presentHook) {
        std::free(hook().pixels);
        hook().pixels = nullptr;
        hook().capacity = 0;
    }
}

namespace {
struct SurfaceSource {
    SurfaceHook hook = nullptr;
    void* user = nullptr;
};
SurfaceSource& surfaceSource() {
    static SurfaceSource s;
    return s;
}
}  // namespace

void setSurfaceHook(SurfaceHook surfaceHook, void* user) {
    std::lock_guard<std::recursive_mutex> guard(detail::lock());
    surfaceSource().hook = surfaceHook;
    surfaceSource().user = user;
}

std::uint64_t detail::makeSurface(std::int64_t window, void* instance, std::string* why) {
    std::lock_guard<std::recursive_mutex> guard(detail::lock());
    const SurfaceSource& s = surfaceSource();
    if (!s.hook) return 0;  // no display: nothing to say
    return s.hook(window, instance, why, s.user);
}

bool detail::surfaceHookSet() {
    std::lock_guard<std::recursive_mutex> guard(detail::lock());
    return surfaceSource().hook != nullptr;
}

void detail::presentToHook(const Surface* backBuffer, std::int64_t window) {
    std::lock_guard<std::recursive_mutex> guard(detail::lock());
    Hook& h = hook();
    if (!h.hook || !backBuffer) return;
    const SurfaceDesc& d = backBuffer->GetDesc();
    if (formatInfo(d.format).depth || formatInfo(d.format).compressed) return;
    const std::size_t words = std::size_t(d.width) * d.height;
    if (words > h.capacity) {
        auto* grown = static_cast<std::uint32_t*>(std::realloc(h.pixels, words * 4));
        if (!grown) return;  // this frame is not shown; the next may be
        h.pixels = grown;
        h.capacity = words;
    }
    for (std::uint32_t y = 0; y < d.height; ++y) {
        std::uint32_t* out = h.pixels + std::size_t(y) * d.width;
        if (d.format == Format::A8R8G8B8 || d.format == Format::X8R8G8B8) {
            // Stored as the words the hook takes: a row is one copy.
            std::memcpy(out, backBuffer->Row(y), std::size_t(d.width) * 4);
            if (d.format == Format::X8R8G8B8)
                for (std::uint32_t x = 0; x < d.width; ++x) out[x] |= 0xFF000000u;
            continue;
        }
        for (std::uint32_t x = 0; x < d.width; ++x) {
            const Color c = backBuffer->ReadPixel(x, y);
            out[x] = std::uint32_t(channel(c.a)) << 24 | std::uint32_t(channel(c.r)) << 16 |
                     std::uint32_t(channel(c.g)) << 8 | channel(c.b);
        }
    }
    h.hook(window, h.pixels, d.width, d.height, h.user);
}

}  // namespace plat::gpu
