/*
 * Holds the constant table that ties an engine format index to its bit layout and its device
 * format, and answers lookups in both directions. Index lookups are bounds-checked array reads;
 * the way back from a device format is a linear search over the same table. Nothing is written at
 * run time, so the calls need no order.
 */
#include <Kiva/Engine/Dw/RenderInterface/PixelFormat.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

namespace {

using F = ::plat::gpu::Format;

// A row's position is its engine index, so rows cannot be reordered or removed: the clear code
// tests for 15 and 16, which are D24S8 and D24FS8. Columns follow PixelFormatInfo. Depth rows keep
// 0 in the colour columns and give their size in the next three, as D24S8 does with 32, 24 and 8.
constexpr PixelFormatInfo kTable[kPixelFormatCount] = {
    {"none", 0, 0, 0, 0, 0, 0, 0, 0, false, false, F::Unknown},
    {"X1R5G5B5", 16, 5, 5, 5, 1, 0, 0, 0, false, false, F::X1R5G5B5},
    {"R5G6B5", 16, 5, 6, 5, 0, 0, 0, 0, false, false, F::R5G6B5},
    {"X8R8G8B8", 32, 8, 8, 8, 0, 0, 0, 0, false, false, F::X8R8G8B8},
    {"A8R8G8B8", 32, 8, 8, 8, 8, 0, 0, 0, false, false, F::A8R8G8B8},
    {"B8", 8, 0, 0, 8, 0, 0, 0, 0, false, false, F::L8},
    {"G8B8", 16, 0, 8, 8, 0, 0, 0, 0, false, false, F::Unknown},
    {"A16B16G16R16F", 64, 16, 16, 16, 16, 0, 0, 0, true, false, F::A16B16G16R16F},
    {"A32B32G32R32F", 128, 32, 32, 32, 32, 0, 0, 0, true, false, F::A32B32G32R32F},
    {"R32F", 32, 32, 0, 0, 0, 0, 0, 0, true, false, F::R32F},
    {"X8B8G8R8", 32, 8, 8, 8, 0, 0, 0, 0, false, false, F::X8B8G8R8},
    {"A8B8G8R8", 32, 8, 8, 8, 8, 0, 0, 0, false, false, F::A8B8G8R8},
    {"D16", 0, 0, 0, 0, 0, 16, 16, 0, false, false, F::D16},
    {"D16F", 0, 0, 0, 0, 0, 16, 16, 0, false, false, F::D16},
    {"D24X8", 0, 0, 0, 0, 0, 32, 24, 0, true, false, F::D24X8},
    {"D24S8", 0, 0, 0, 0, 0, 32, 24, 8, true, false, F::D24S8},
    {"D24FS8", 0, 0, 0, 0, 0, 32, 24, 8, true, false, F::D24FS8},
    {"R6G5B5", 16, 5, 6, 5, 0, 0, 0, 0, false, false, F::Unknown},
    {"G16R16F", 32, 0, 16, 16, 0, 0, 0, 0, true, false, F::G16R16F},
    {"G16R16", 32, 0, 16, 16, 0, 0, 0, 0, false, false, F::G16R16},
    {"R16", 16, 16, 0, 0, 0, 0, 0, 0, false, false, F::Unknown},
    {"A1R5G5B5", 16, 5, 5, 5, 1, 0, 0, 0, false, false, F::A1R5G5B5},
    {"A4R4G4B4", 16, 4, 4, 4, 4, 0, 0, 0, false, false, F::A4R4G4B4},
    {"R5G5B5A1", 16, 5, 5, 5, 1, 0, 0, 0, false, false, F::Unknown},
    {"DXT1", 4, 0, 0, 0, 0, 0, 0, 0, false, true, F::DXT1},
    {"DXT3", 8, 0, 0, 0, 0, 0, 0, 0, false, true, F::DXT3},
    {"DXT5", 8, 0, 0, 0, 0, 0, 0, 0, false, true, F::DXT5},
    {"V8U8", 16, 0, 8, 8, 0, 0, 0, 0, false, false, F::A8L8},
    {"X2R10G10B10", 32, 10, 10, 10, 0, 0, 0, 0, false, false, F::Unknown},
    {"A2R10G10B10", 32, 10, 10, 10, 2, 0, 0, 0, false, false, F::A2R10G10B10},
    {"X8R8G8B8_LE", 32, 8, 8, 8, 0, 0, 0, 0, false, false, F::Unknown},
    {"A8R8G8B8_LE", 32, 8, 8, 8, 8, 0, 0, 0, false, false, F::Unknown},
    {"X2R10G10B10_LE", 32, 10, 10, 10, 0, 0, 0, 0, false, false, F::Unknown},
    {"A2R10G10B10_LE", 32, 10, 10, 10, 2, 0, 0, 0, false, false, F::Unknown},
    {"A16B16G16R16", 64, 16, 16, 16, 16, 0, 0, 0, false, false, F::A16B16G16R16},
};

}  // namespace

const PixelFormatInfo* GetPixelFormat(std::uint32_t index) {
    // A -1 from EngineFormatOf, converted to unsigned, also lands past the table and gives null.
    return index < kPixelFormatCount ? &kTable[index] : nullptr;
}

::plat::gpu::Format DeviceFormatOf(std::uint32_t index) {
    return index < kPixelFormatCount ? kTable[index].device : F::Unknown;
}

std::int32_t EngineFormatOf(::plat::gpu::Format format) {
    // The upward search settles shared device formats: D16 gives 12, never 13. Unknown gives 0,
    // the "none" row, not -1.
    for (std::uint32_t i = 0; i < kPixelFormatCount; ++i)
        if (kTable[i].device == format) return std::int32_t(i);
    return -1;
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
