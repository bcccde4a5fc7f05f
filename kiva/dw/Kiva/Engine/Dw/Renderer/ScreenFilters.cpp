#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/gpu/Gpu.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;

constexpr Mem::AllocTag kTag = Mem::MakeTag("Kiva.Dw.Renderer");

constexpr std::uint32_t kRowBytes = 16 * 4;
constexpr std::uint32_t kSliceBytes = 16 * kRowBytes;
constexpr std::uint32_t kTableBytes = ColorCorrectionFilter::kTableWords * 4;

}  // namespace

// ---- Filmic correction ----

Float4 FilmicCorrectionFilter::GetLatitudeParameter() const {
    return enabled ? MakeFadeConstants(latitude, scale) : MakeFadeConstants(kDefaultLatitude, kDefaultScale);
}

Float4 FilmicCorrectionFilter::GetLatitudeParameterInverse() const {
    return enabled ? MakeRangeConstants(latitude, scale) : MakeRangeConstants(kDefaultLatitude, kDefaultScale);
}

// ---- Colour correction ----

ColorCorrectionFilter::ColorCorrectionFilter() {
    for (auto& texture : textures) texture = RI::CreateVolumeTexture(16, 16, 16, 1, 0, 4, RI::kPoolManaged);
    table = static_cast<std::uint32_t*>(MemorySpace()->Allocate(kTableBytes, kTag));
    if (!table) return;
    // Identity: every lattice point looks up its own colour.
    for (std::uint32_t b = 0; b < 16; ++b)
        for (std::uint32_t g = 0; g < 16; ++g)
            for (std::uint32_t r = 0; r < 16; ++r)
                table[b * 256 + g * 16 + r] = 0xFF000000u | (r * 17) << 16 | (g * 17) << 8 | (b * 17);
}

ColorCorrectionFilter::~ColorCorrectionFilter() {
    for (auto& texture : textures) RI::DestroyTexture(texture);
    if (table) MemorySpace()->Free(table);
}

void ColorCorrectionFilter::SetLookUpTable(const std::uint32_t* words) {
    if (words && table) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(words);
        for (std::uint32_t i = 0; i < kTableWords; ++i, bytes += 4)
            table[i] = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                       std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
    }
    outOfDate[0] = outOfDate[1] = 1;
}

void ColorCorrectionFilter::UpdateLookUpTableTexture() {
    const std::uint32_t i = RI::GetFrameParity() & 1;
    if (!outOfDate[i] || !table) return;
    RI::Texture* texture = textures[i];
    if (!texture || !texture->volume) return;
    ::plat::gpu::LockedBox box{};
    if (texture->volume->LockBox(0, &box, 0) != ::plat::gpu::Result::Ok || !box.bits) return;
    auto* out = static_cast<unsigned char*>(box.bits);
    const auto* in = reinterpret_cast<const unsigned char*>(table);
    if (box.rowPitch == std::int32_t(kRowBytes) && box.slicePitch == std::int32_t(kSliceBytes)) {
        std::memcpy(out, in, kTableBytes);
    } else {
        for (std::uint32_t slice = 0; slice < 16; ++slice)
            for (std::uint32_t row = 0; row < 16; ++row)
                std::memcpy(out + std::size_t(slice) * std::size_t(box.slicePitch) +
                                std::size_t(row) * std::size_t(box.rowPitch),
                            in + slice * kSliceBytes + row * kRowBytes, kRowBytes);
    }
    texture->volume->UnlockBox(0);
    outOfDate[i] = 0;
}

RI::Texture* ColorCorrectionFilter::GetLookUpTableTexture() const { return textures[RI::GetFrameParity() & 1]; }

// ---- Anti-alias ----

AntiAliasFilter::AntiAliasFilter() = default;
AntiAliasFilter::~AntiAliasFilter() = default;

Float4 AntiAliasFilter::ReciprocalTextureNeighborhood(float w, float h) {
    return Float4{{-0.5f / w, -0.5f / h, 0.5f / w, 0.5f / h}};
}

Float4 AntiAliasFilter::NeighborhoodValue(float w, float h) {
    return Float4{{0.5f / w, 0.5f / h, 2.0f / w, 2.0f / h}};
}

bool AntiAliasFilter::Draw() { return false; }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
