// The engine's pixel formats: an index 0..34 into one named table with each format's bit
// layout and the device format it maps to ("none" rows map to Unknown, which the device
// refuses). Mapping a device format back takes the first row that maps to it.
#pragma once
#include <cstdint>

#include <plat/gpu/Gpu.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

struct PixelFormatInfo {
    const char* name;
    std::uint8_t bits;  // per pixel; 4 or 8 for block formats
    std::uint8_t red, green, blue, alpha;
    std::uint8_t depthStencil, depth, stencil;
    bool isFloat;
    bool compressed;  // 4 x 4 blocks
    ::plat::gpu::Format device;
};

constexpr std::uint32_t kPixelFormatCount = 35;

// Null past the table.
const PixelFormatInfo* GetPixelFormat(std::uint32_t index);
// Unknown past the table or for a format the device does not have.
::plat::gpu::Format DeviceFormatOf(std::uint32_t index);
// The first engine index that maps to the device format; -1 when none does.
std::int32_t EngineFormatOf(::plat::gpu::Format format);

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
