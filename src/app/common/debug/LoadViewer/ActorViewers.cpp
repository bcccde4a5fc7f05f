#include <app/common/debug/LoadViewer/ActorViewers.h>

#include <app/common/debug/LoadViewer/Component.h>
#include <app/common/debug/terminal/Shell.h>

#include <cmath>

namespace vireo::debug::LoadViewer {

std::uint32_t rowColor(const char* name) {
    if (name == nullptr) return 0;
    const std::uint32_t h = terminal::hashDebugName(name);
    const float hue = float((h >> 20) % 360) / 360.0f;
    const float s = 0.5f;
    const float v = 0.875f - 0.125f * float(h & 3);
    const float scaled = 6.0f * hue;
    const auto sector = std::int32_t(scaled);
    const float f = scaled - float(sector);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    float r = v, g = v, b = v;
    switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    return colorBytes(r, g, b, 1.0f);
}

}  // namespace vireo::debug::LoadViewer
