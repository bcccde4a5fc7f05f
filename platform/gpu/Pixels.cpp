// Pixel formats: the format table and the codecs that clear, fill and copy use.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "GpuLocal.h"

namespace plat::gpu {
namespace {

// Describes each pixel format and converts single pixels between their stored bytes and a Color of
// four floats. The table is indexed by the numeric value of Format, so its rows must stay in the
// order of that enumeration; size and pitch questions are answered from it. decodePixel and
// encodePixel are a pair that switch on the format and share the helpers for scaled integers, half
// floats and unaligned words. Converting between two formats means decoding with one and encoding
// with the other, so a change to a layout has to be made in both.
const FormatInfo kFormats[] = {
    {"UNKNOWN", 0, false, false, false},       {"A8R8G8B8", 32, false, false, false},
    {"X8R8G8B8", 32, false, false, false},     {"A8B8G8R8", 32, false, false, false},
    {"X8B8G8R8", 32, false, false, false},     {"R5G6B5", 16, false, false, false},
    {"X1R5G5B5", 16, false, false, false},     {"A1R5G5B5", 16, false, false, false},
    {"A4R4G4B4", 16, false, false, false},     {"A2R10G10B10", 32, false, false, false},
    {"L8", 8, false, false, false},            {"A8L8", 16, false, false, false},
    {"G16R16", 32, false, false, false},       {"A16B16G16R16", 64, false, false, false},
    {"R32F", 32, false, false, false},         {"G16R16F", 32, false, false, false},
    {"A16B16G16R16F", 64, false, false, false}, {"A32B32G32R32F", 128, false, false, false},
    {"D16", 16, true, false, false},           {"D24X8", 32, true, false, false},
    {"D24S8", 32, true, true, false},          {"D24FS8", 32, true, true, false},
    {"DXT1", 4, false, false, true},           {"DXT3", 8, false, false, true},
    {"DXT5", 8, false, false, true},
};

std::uint32_t unorm(float v, std::uint32_t bits) {
    const float max = float((1u << bits) - 1u);
    // Written as a negation so that NaN also gives 0 and never reaches the conversion to an
    // integer, which is undefined for it.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return std::uint32_t(max);
    // Adding a half rounds to the nearest step: 0.5 in 8 bits is 127.5 + 0.5, stored as 128.
    return std::uint32_t(v * max + 0.5f);
}
float fromUnorm(std::uint32_t v, std::uint32_t bits) { return float(v) / float((1u << bits) - 1u); }

// Uses memcpy because p is a byte pointer that need not be aligned for a word; the bytes are taken
// in the host's order.
std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
void store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

}  // namespace

const FormatInfo& formatInfo(Format format) {
    const auto index = static_cast<std::uint32_t>(format);
    // A value past the end of the table is treated as UNKNOWN, whose 0 bits make rowPitch and
    // storedBytesPerPixel return 0.
    return index < sizeof kFormats / sizeof kFormats[0] ? kFormats[index] : kFormats[0];
}

std::uint32_t rowPitch(Format format, std::uint32_t width) {
    const FormatInfo& info = formatInfo(format);
    // Gives the bytes of a row of blocks, counting a partial block as a whole one: DXT1 at width 5
    // is 2 blocks of 8 bytes, so 16.
    if (info.compressed) return (width + 3) / 4 * (info.bitsPerPixel * 16 / 8);
    return width * info.bitsPerPixel / 8;
}

namespace detail {

// Scales the mantissa as an integer, so no step rounds: 0x3C00 has exponent 15 and mantissa 0,
// giving 1024 * 2^-10 = 1. The sign is applied last, which keeps negative zero.
float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
    float v;
    // Exponent 0 has no implied leading bit: the mantissa counts steps of 2^-24, and zero needs no
    // case of its own.
    if (exponent == 0) v = std::ldexp(float(mantissa), -24);
    else if (exponent == 31) v = mantissa ? NAN : INFINITY;
    else v = std::ldexp(float(mantissa | 1024), int(exponent) - 25);
    return sign ? -v : v;
}

std::uint16_t floatToHalf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000);
    if (std::isnan(f)) return std::uint16_t(sign | 0x7E00);
    const float a = std::fabs(f);
    // 65520 lies halfway between 65504, the largest finite half, and 65536; from there up the
    // result is infinity.
    if (a >= 65520.0f) return std::uint16_t(sign | 0x7C00);
    // Below 2^-14 the result is a plain count of 2^-24 steps. A value that rounds up to 1024 steps
    // sets the lowest exponent bit, which is exactly the encoding of 2^-14.
    if (a < 6.103515625e-05f) return std::uint16_t(sign | std::uint16_t(std::lrint(a * 16777216.0f)));
    int exponent;
    const float m = std::frexp(a, &exponent);  // a = m * 2^exponent, m in [0.5, 1)
    std::uint32_t mantissa = std::uint32_t(std::lrint((m * 2.0f - 1.0f) * 1024.0f));
    std::uint32_t e = std::uint32_t(exponent - 1 + 15);
    // Rounding can carry out of the ten bits: 1.9998 gives 1023.8, which rounds to 1024, and
    // becomes exponent 16 with mantissa 0, the half for 2.0. The cut at 65520 keeps the carry from
    // reaching exponent 31.
    if (mantissa == 1024) {
        mantissa = 0;
        ++e;
    }
    return std::uint16_t(sign | (e << 10) | mantissa);
}

std::uint32_t storedBytesPerPixel(Format format) {
    const FormatInfo& info = formatInfo(format);
    // Depth pixels are held as a 32-bit float and a second 32-bit word whatever their nominal
    // size, so D16 takes 8 bytes here although rowPitch counts 2.
    if (info.depth) return 8;
    return info.bitsPerPixel / 8;
}

// Colour channels that a format lacks read as 1, except that L8 and A8L8 repeat their one value in
// red, green and blue. Compressed formats have no single pixel to read and fall to the default,
// which gives all zeros.
Color decodePixel(Format format, const std::uint8_t* p) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: {
            const std::uint32_t v = load32(p);
            return {fromUnorm((v >> 16) & 255, 8), fromUnorm((v >> 8) & 255, 8), fromUnorm(v & 255, 8),
                    format == Format::A8R8G8B8 ? fromUnorm(v >> 24, 8) : 1.0f};
        }
        case Format::A8B8G8R8:
        case Format::X8B8G8R8: {
            const std::uint32_t v = load32(p);
            return {fromUnorm(v & 255, 8), fromUnorm((v >> 8) & 255, 8), fromUnorm((v >> 16) & 255, 8),
                    format == Format::A8B8G8R8 ? fromUnorm(v >> 24, 8) : 1.0f};
        }
        case Format::R5G6B5: {
            const std::uint32_t v = load16(p);
            return {fromUnorm(v >> 11, 5), fromUnorm((v >> 5) & 63, 6), fromUnorm(v & 31, 5), 1.0f};
        }
        case Format::X1R5G5B5:
        case Format::A1R5G5B5: {
            const std::uint32_t v = load16(p);
            return {fromUnorm((v >> 10) & 31, 5), fromUnorm((v >> 5) & 31, 5), fromUnorm(v & 31, 5),
                    format == Format::A1R5G5B5 ? float(v >> 15) : 1.0f};
        }
        case Format::A4R4G4B4: {
            const std::uint32_t v = load16(p);
            return {fromUnorm((v >> 8) & 15, 4), fromUnorm((v >> 4) & 15, 4), fromUnorm(v & 15, 4),
                    fromUnorm(v >> 12, 4)};
        }
        case Format::A2R10G10B10: {
            const std::uint32_t v = load32(p);
            return {fromUnorm((v >> 20) & 1023, 10), fromUnorm((v >> 10) & 1023, 10), fromUnorm(v & 1023, 10),
                    fromUnorm(v >> 30, 2)};
        }
        case Format::L8: {
            const float l = fromUnorm(p[0], 8);
            return {l, l, l, 1.0f};
        }
        case Format::A8L8: {
            const float l = fromUnorm(p[0], 8);
            return {l, l, l, fromUnorm(p[1], 8)};
        }
        case Format::G16R16: {
            const std::uint32_t v = load32(p);
            return {fromUnorm(v & 0xFFFF, 16), fromUnorm(v >> 16, 16), 1.0f, 1.0f};
        }
        case Format::A16B16G16R16:
            return {fromUnorm(load16(p), 16), fromUnorm(load16(p + 2), 16), fromUnorm(load16(p + 4), 16),
                    fromUnorm(load16(p + 6), 16)};
        case Format::R32F: {
            float r;
            std::memcpy(&r, p, 4);
            return {r, 1.0f, 1.0f, 1.0f};
        }
        case Format::G16R16F:
            return {halfToFloat(load16(p)), halfToFloat(load16(p + 2)), 1.0f, 1.0f};
        case Format::A16B16G16R16F:
            return {halfToFloat(load16(p)), halfToFloat(load16(p + 2)), halfToFloat(load16(p + 4)),
                    halfToFloat(load16(p + 6))};
        case Format::A32B32G32R32F: {
            Color c;
            // Relies on Color being four packed floats in the order r, g, b, a, as does the
            // matching case in encodePixel.
            std::memcpy(&c, p, 16);
            return c;
        }
        case Format::D16:
        case Format::D24X8:
        case Format::D24S8:
        case Format::D24FS8: {
            float depth;
            std::memcpy(&depth, p, 4);
            // The second word comes back in green as a plain number, not scaled to 0..1, and
            // encodePixel takes it from there.
            return {depth, float(load32(p + 4)), 0.0f, 0.0f};
        }
        default:
            return {0, 0, 0, 0};
    }
}

// Values outside 0..1 are clamped for integer and depth formats, while float formats store them as
// they are, within the range of the type. The unused bits of the X formats are written as ones,
// and a format with no case leaves p untouched.
void encodePixel(Format format, const Color& c, std::uint8_t* p) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            store32(p, (format == Format::A8R8G8B8 ? unorm(c.a, 8) << 24 : 0xFF000000u) | unorm(c.r, 8) << 16 |
                           unorm(c.g, 8) << 8 | unorm(c.b, 8));
            break;
        case Format::A8B8G8R8:
        case Format::X8B8G8R8:
            store32(p, (format == Format::A8B8G8R8 ? unorm(c.a, 8) << 24 : 0xFF000000u) | unorm(c.b, 8) << 16 |
                           unorm(c.g, 8) << 8 | unorm(c.r, 8));
            break;
        case Format::R5G6B5:
            store16(p, std::uint16_t(unorm(c.r, 5) << 11 | unorm(c.g, 6) << 5 | unorm(c.b, 5)));
            break;
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
            // A one-bit alpha is set from 0.5 upwards, where unorm rounds to 1.
            store16(p, std::uint16_t((format == Format::A1R5G5B5 ? unorm(c.a, 1) : 1u) << 15 | unorm(c.r, 5) << 10 |
                                     unorm(c.g, 5) << 5 | unorm(c.b, 5)));
            break;
        case Format::A4R4G4B4:
            store16(p, std::uint16_t(unorm(c.a, 4) << 12 | unorm(c.r, 4) << 8 | unorm(c.g, 4) << 4 | unorm(c.b, 4)));
            break;
        case Format::A2R10G10B10:
            store32(p, unorm(c.a, 2) << 30 | unorm(c.r, 10) << 20 | unorm(c.g, 10) << 10 | unorm(c.b, 10));
            break;
        case Format::L8:
            // Only red is kept, with no weighting of the other channels, so a grey survives the
            // round trip but a colour does not.
            p[0] = std::uint8_t(unorm(c.r, 8));
            break;
        case Format::A8L8:
            p[0] = std::uint8_t(unorm(c.r, 8));
            p[1] = std::uint8_t(unorm(c.a, 8));
            break;
        case Format::G16R16:
            store32(p, unorm(c.g, 16) << 16 | unorm(c.r, 16));
            break;
        case Format::A16B16G16R16:
            store16(p, std::uint16_t(unorm(c.r, 16)));
            store16(p + 2, std::uint16_t(unorm(c.g, 16)));
            store16(p + 4, std::uint16_t(unorm(c.b, 16)));
            store16(p + 6, std::uint16_t(unorm(c.a, 16)));
            break;
        case Format::R32F:
            std::memcpy(p, &c.r, 4);
            break;
        case Format::G16R16F:
            store16(p, floatToHalf(c.r));
            store16(p + 2, floatToHalf(c.g));
            break;
        case Format::A16B16G16R16F:
            store16(p, floatToHalf(c.r));
            store16(p + 2, floatToHalf(c.g));
            store16(p + 4, floatToHalf(c.b));
            store16(p + 6, floatToHalf(c.a));
            break;
        case Format::A32B32G32R32F:
            std::memcpy(p, &c, 16);
            break;
        case Format::D16:
        case Format::D24X8:
        case Format::D24S8:
        case Format::D24FS8: {
            const float depth = std::clamp(c.r, 0.0f, 1.0f);
            std::memcpy(p, &depth, 4);
            store32(p + 4, std::uint32_t(c.g));
            break;
        }
        default:
            break;
    }
}

}  // namespace detail
}  // namespace plat::gpu
