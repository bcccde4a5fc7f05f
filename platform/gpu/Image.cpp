// Textures from image files in memory: PNG through libpng.
#include <png.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <string>

#include <cstring>
#include <mutex>
#include <vector>

#include "GpuLocal.h"
#include "plat/gpu/Gpu.h"

namespace plat::gpu {
namespace {

// Whether a file of size bytes can hold the image its header names: the filtered rows (a
// filter byte and the packed samples of the header's bit depth and colour type) compress at
// best about 1032 to 1 (deflate's limit). A short file naming a large image is refused before
// a texture of that size is made.
bool couldHoldImage(const std::uint8_t* file, std::uint32_t size, std::uint32_t width, std::uint32_t height) {
    if (size < 26) return false;
    const std::uint32_t depth = file[24], colourType = file[25];
    const std::uint32_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::uint64_t row = 1 + (std::uint64_t(width) * channels * depth + 7) / 8;
    return std::uint64_t(height) * row <= std::uint64_t(size) * 1032 + 1024;
}

}  // namespace

Result Device::CreateTextureFromFileInMemory(const void* data, std::uint32_t size, Pool pool, Texture** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return Result::InvalidCall;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return Result::InvalidCall;
    // A 16-bit file without gamma chunks holds the same encoded colours as an 8-bit one (what
    // image tools write); read as linear light it would come out brighter.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192 ||
        !couldHoldImage(static_cast<const std::uint8_t*>(data), size, image.width, image.height)) {
        png_image_free(&image);
        return Result::InvalidCall;
    }
    // Images with alpha (or a transparent colour) keep it; others become opaque colour.
    const Format format = (image.format & PNG_FORMAT_FLAG_ALPHA) ? Format::A8R8G8B8 : Format::X8R8G8B8;
    // Both are stored little-endian: blue, green, red, alpha (255 when the image has none).
    image.format = PNG_FORMAT_BGRA;
    Texture* texture = nullptr;
    const Result made = CreateTexture(image.width, image.height, 1, 0, format, pool, &texture);
    if (made != Result::Ok) {
        png_image_free(&image);
        return made;
    }
    // Decoded straight into the level: an image as large as the screen is not held twice.
    std::lock_guard<std::recursive_mutex> guard(detail::lock());
    Surface* level = texture->levels_[0];
    if (!png_image_finish_read(&image, nullptr, level->pixels_, png_int_32(level->pitch_), nullptr)) {
        png_image_free(&image);
        texture->Release();
        return Result::InvalidCall;
    }
    *out = texture;
    return Result::Ok;
}

}  // namespace plat::gpu

namespace plat::gpu {

void setFrameCapture(const char* folder, std::uint32_t every) {
    std::lock_guard<std::recursive_mutex> guard(detail::lock());
    detail::probe().frameFolder = folder ? folder : "";
    detail::probe().frameEvery = every ? every : 1;
    detail::probe().frameWriteFailed = false;
}

namespace detail {

void captureFrame(const Surface* backBuffer, std::uint64_t present) {
    Probe& p = probe();
    if (p.frameFolder.empty() || (present - 1) % p.frameEvery != 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(present));
    const std::string path = p.frameFolder + name;
    if (!testing::writeSurfacePng(backBuffer, path.c_str()) && !p.frameWriteFailed) {
        // Once: a folder that cannot be written stays so for the run.
        p.frameWriteFailed = true;
        plat::os::debugOutput(("[Gpu] cannot write the frame picture " + path + "\n").c_str());
    }
}

}  // namespace detail
}  // namespace plat::gpu

namespace plat::gpu::testing {

bool writeSurfacePng(const Surface* surface, const char* path) {
    if (!surface || !path) return false;
    const SurfaceDesc& d = surface->GetDesc();
    if (formatInfo(d.format).depth || formatInfo(d.format).compressed) return false;
    std::vector<std::uint8_t> rgba(std::size_t(d.width) * d.height * 4);
    // The game's back buffers: bytes B, G, R, A (or X) a pixel, taken a row at a time.
    const bool bgra = d.format == Format::A8R8G8B8 || d.format == Format::X8R8G8B8;
    for (std::uint32_t y = 0; y < d.height; ++y) {
        if (bgra) {
            const std::uint8_t* row = surface->Row(y);
            std::uint8_t* out = rgba.data() + std::size_t(y) * d.width * 4;
            for (std::uint32_t x = 0; x < d.width; ++x, row += 4, out += 4) {
                out[0] = row[2], out[1] = row[1], out[2] = row[0];
                out[3] = d.format == Format::X8R8G8B8 ? 0xFF : row[3];
            }
            continue;
        }
        for (std::uint32_t x = 0; x < d.width; ++x) {
            const Color c = surface->ReadPixel(x, y);
            const float channels[4] = {c.r, c.g, c.b, c.a};
            for (int i = 0; i < 4; ++i) {
                const float v = channels[i] < 0.0f ? 0.0f : channels[i] > 1.0f ? 1.0f : channels[i];
                rgba[(std::size_t(y) * d.width + x) * 4 + i] = std::uint8_t(v * 255.0f + 0.5f);
            }
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = d.width;
    image.height = d.height;
    image.format = PNG_FORMAT_RGBA;
    // Pictures of every N-th frame while the game runs: written fast rather than small.
    image.flags = PNG_IMAGE_FLAG_FAST;
    const bool ok = png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace plat::gpu::testing
