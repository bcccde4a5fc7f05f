/*
 * Does the processor's share of three screen filters: tone-curve constants, a colour table copied
 * to textures, and sky and fog values for single directions or points. SetLookUpTable changes only
 * the table in memory; UpdateLookUpTableTexture later copies it to the texture of the current
 * frame parity, so a new table needs one upload on each parity. The sky functions derive the sun
 * direction from a time of day. ComputeFogForPoint instead reads the camera, light and projection
 * stored by the fog pass, so its result belongs to the last stored view.
 */
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/gpu/Gpu.h>

#include <cmath>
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
    // Both getters fall back to the same default pair while disabled, so the compressing and
    // expanding vectors keep describing one curve.
    return enabled ? MakeFadeConstants(latitude, scale) : MakeFadeConstants(kDefaultLatitude, kDefaultScale);
}

Float4 FilmicCorrectionFilter::GetLatitudeParameterInverse() const {
    return enabled ? MakeRangeConstants(latitude, scale) : MakeRangeConstants(kDefaultLatitude, kDefaultScale);
}

// ---- Colour correction ----

ColorCorrectionFilter::ColorCorrectionFilter() {
    for (auto& texture : textures) texture = RI::CreateVolumeTexture(16, 16, 16, 1, 0, 4, RI::kPoolManaged);
    table = static_cast<std::uint32_t*>(MemorySpace()->Allocate(kTableBytes, kTag));
    // Without a table, later writes and uploads do nothing. Otherwise the factor 17 stretches
    // 0..15 to 0..255: r = 15, g = 0, b = 1 stores 0xFFFF0011 at index 271.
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
        // Assembling each word from bytes gives the same value on any processor: FF 80 40 20
        // becomes 0xFF804020.
        const auto* bytes = reinterpret_cast<const unsigned char*>(words);
        for (std::uint32_t i = 0; i < kTableWords; ++i, bytes += 4)
            table[i] = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                       std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
    }
    // Each texture holds its own copy, so both need the upload; null words therefore force the
    // present table to be sent again.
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
    // One copy of 16,384 bytes is right only when the locked rows and slices are tightly packed.
    // With padding, each 64-byte row must be placed by the pitches the lock returned.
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

// Uses the same parity as UpdateLookUpTableTexture, so the update has to run earlier in the same
// frame for a new table to show.
RI::Texture* ColorCorrectionFilter::GetLookUpTableTexture() const { return textures[RI::GetFrameParity() & 1]; }

// ---- Celestial sphere: sky table, Perez ratio, fog for one point ----

void CelestialSphereFilter::RebuildSkyDistributionTable(float t) {
    if (!enabled) return;
    FillSkyDistributionTable(skyDistributionTable, ComputeSunDirection(t, skySunPathBlend).y,
                             skyLuminanceTurbidity);
}

float CelestialSphereFilter::ComputePerezRatio(float t, float blend, float turbidity,
                                               const FilterVector& v) const {
    if (!enabled) return 0.0f;
    const FilterVector s = ComputeSunDirection(t, blend);
    // A sun below the horizon is treated as one just above it, and x stays inside the domain of
    // acos.
    const float x = s.y < 0.0001f ? 0.0001f : (s.y > 0.9999f ? 0.9999f : s.y);
    const float thetaS = std::acos(x);
    const PerezCoefficients p = MakePerezCoefficients(turbidity);
    // This is the cosine of the angle between v and the sun only if v has unit length.
    const float cosGamma = v.x * s.x + v.y * s.y + v.z * s.z;
    const float sunTerm = 1.0f + p.c * std::exp(p.d * std::acos(cosGamma)) + p.e * cosGamma * cosGamma;
    const float zenithTerm = 1.0f + p.a * std::exp(p.b / v.y);
    // The divisor is the same formula at the zenith, where the view cosine is 1 and the angle to
    // the sun is thetaS. For v = (0, 1, 0) and an unclamped sun height the ratio is therefore 1.
    return sunTerm * zenithTerm /
           ((1.0f + p.a * std::exp(p.b)) * (1.0f + p.c * std::exp(p.d * thetaS) + p.e * x * x));
}

namespace {
// Multiplied by the reciprocal square root refined by one Newton step.
FilterVector NormaliseFast(float x, float y, float z) {
    // The vector must not be zero, since its length is divided by. The result's w is 0.
    const float l = x * x + y * y + z * z;
    float r = 1.0f / std::sqrt(l);
    r = r + 0.5f * r * (1.0f - l * r * r);
    return FilterVector(x * r, y * r, z * r, 0.0f);
}
}  // namespace

FilterVector CelestialSphereFilter::ComputeSkyLight(const DrawContext& context) const {
    if (!enabled || !context.skyChromaTexture || !context.skyPolarisationTexture)
        return FilterVector(0, 0, 0, 0);
    const float t = context.timeOfDay;
    const FilterVector s = ComputeSunDirection(t, skySunPathBlend);
    const FilterVector h = NormaliseFast(s.x, 0.0f, s.z);
    // The cross product of the sun direction and its horizontal part h is horizontal and at right
    // angles to the sun's azimuth. For a sun at (0.6, 0.8, 0), h is (1, 0, 0), n is (0, 0, -1) and
    // up becomes about (0, 0.707, -0.707).
    const FilterVector n = NormaliseFast(s.y * h.z - s.z * h.y, s.z * h.x - s.x * h.z, s.x * h.y - s.y * h.x);
    const FilterVector up = NormaliseFast(n.x, n.y + 1.0f, n.z);
    float a = 1.0f - up.y;
    a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    // Maps a turbidity of 0..1 to 0.125..0.875; the height coordinate below is likewise squeezed,
    // to 1/256..255/256, which keeps it off the table's ends.
    const float q = skyTurbidity * 0.75f + 0.125f;
    const FilterVector chroma =
        SampleSkyTable(FilterVector(t, a * 0.9921875f + 0.00390625f, q, 0), context.skyChromaTexture);
    const FilterVector polar = SampleSkyTable(FilterVector(t, 0.5f, q, 0), context.skyPolarisationTexture);
    // ComputePerezRatio is relative to the zenith, so the zenith luminance turns it into a
    // luminance for the direction up.
    const float scale = ComputeZenithLuminance(t, skySunPathBlend, skyLuminanceTurbidity) *
                        ComputePerezRatio(t, skySunPathBlend, skyLuminanceTurbidity, up) *
                        DayNightFactor(t, nightLightLevel) * skyAirIntensity;
    // The slanted path through a layer of hazeHeight is longer than the layer is high: 2000 /
    // 0.707 is about 2828, which the default limit cuts to 2000.
    float d = hazeHeight / up.y;
    if (d > hazeMaxDistance) d = hazeMaxDistance;
    // tau is the share of light that passes; it halves each time the product of distance, density
    // and scale grows by 1.
    const float tau = std::exp2(-d * hazeDensity * hazeScale);
    const auto mix = [&](float c, float p, float haze) { return c * p * scale * tau + haze * (1.0f - tau); };
    return FilterVector(mix(chroma.x, polar.x, hazeColor.x), mix(chroma.y, polar.y, hazeColor.y),
                        mix(chroma.z, polar.z, hazeColor.z), mix(chroma.w, polar.w, hazeColor.w));
}

void CelestialSphereFilter::ComputeFogForPoint(const FilterVector& point, FilterVector& additive,
                                               FilterVector& multiplicative) const {
    if (!enabled) {
        additive = FilterVector(0, 0, 0, 0);
        multiplicative = FilterVector(1, 1, 1, 1);
        return;
    }
    FilterVector hazeAdd(0, 0, 0, 0), hazeMul(1, 1, 1, 1);
    if (hazeScale > 0.0f) {
        FilterVector clip;
        hazeViewProjection.transformVector(clip, FilterVector(point.x, point.y, point.z, 1.0f));
        // A point behind the view gets distance 0, hence tau 1 and no haze.
        float d = clip.z > 0.0f ? clip.z : 0.0f;
        if (d > hazeMaxDistance) d = hazeMaxDistance;
        const float tau = std::exp2(-d * hazeDensity * hazeScale);
        hazeAdd = FilterVector(hazeColor.x * (1 - tau), hazeColor.y * (1 - tau),
                               hazeColor.z * (1 - tau), hazeColor.w * (1 - tau));
        hazeMul = FilterVector(tau, tau, tau, tau);
    }
    // Written as a negated comparison so that a NaN intensity also takes the haze-only path.
    if (!(fogIntensity > 0.0f)) {
        additive = hazeAdd;
        multiplicative = hazeMul;
        return;
    }
    const float vx = point.x - cameraPosition.x, vy = point.y - cameraPosition.y,
                vz = point.z - cameraPosition.z;
    const float l = vx * vx + vy * vy + vz * vz;
    const float dist = std::sqrt(l);
    // A point at the camera has no direction: no fog in front of it, and no NaN.
    float r = 0.0f;
    if (l > 0.0f) {
        r = 1.0f / std::sqrt(l);
        r = r + 0.5f * r * (1.0f - l * r * r);
    }
    const float dx = vx * r, dy = vy * r, dz = vz * r;
    const FilterVector& ld = storedFogLightDirection;
    // With unit vectors and a factor of 1, this runs from 2 along ld to 0 directly against it.
    const float phase = 1.0f + fogLightFactor * (ld.x * dx + ld.y * dy + ld.z * dz);
    // Near-level rays take a slope of 0.001 so that the division by k stays well away from zero;
    // only a height factor of 0 can then make k zero in ordinary use.
    const float k = fogHeightFactor * (std::fabs(dy) >= 0.001f ? dy : 0.001f);
    // A camera below the datum counts as being on it, so b does not exceed 1 for a positive height
    // factor.
    float above = cameraPosition.y - fogHeightDatum;
    if (above < 0.0f) above = 0.0f;
    // b is the fog density at the camera relative to the datum: 100 units up with a factor of 0.01
    // gives e^-1, about 0.37. Next, s sums the density along the ray to the point, as it falls by
    // e^-k per unit of distance.
    const float b = std::exp(-above * fogHeightFactor);
    // k 0 (no height fall-off) takes the limit of (1 - e^-kd) / k, the distance itself.
    const float s = k != 0.0f ? b * fogDepthFactor * (1.0f - std::exp(-k * dist)) / k
                              : b * fogDepthFactor * dist;
    const float rays[4] = {storedFogRayColor.x, storedFogRayColor.y, storedFogRayColor.z,
                           storedFogRayColor.w};
    const float in[4] = {fogInScatterColor.x, fogInScatterColor.y, fogInScatterColor.z,
                         fogInScatterColor.w};
    const float out[4] = {fogOutScatterColor.x, fogOutScatterColor.y, fogOutScatterColor.z,
                          fogOutScatterColor.w};
    const float hAdd[4] = {hazeAdd.x, hazeAdd.y, hazeAdd.z, hazeAdd.w};
    const float hMul[4] = {hazeMul.x, hazeMul.y, hazeMul.z, hazeMul.w};
    float a[4], m[4];
    for (int i = 0; i < 4; ++i) {
        const float ein = std::exp(-s * in[i] * fogIntensity);
        const float eout = std::exp(-s * out[i] * fogIntensity);
        // The haze is applied first and the fog over it, so eout dims the haze's own light as well
        // as the scene. With haze values of 0.2 added and 0.5 multiplied, an eout of 0.5 leaves
        // 0.1 and 0.25.
        a[i] = rays[i] * phase * (1.0f - ein) + hAdd[i] * eout;
        m[i] = hMul[i] * eout;
    }
    additive = FilterVector(a[0], a[1], a[2], a[3]);
    multiplicative = FilterVector(m[0], m[1], m[2], m[3]);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
