// Textures from image files in memory: PNG through libpng.
#include <png.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <string>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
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

// Every chunk up to IEND lies inside the file: libpng allocates a chunk's declared length
// before it reads it, so a damaged length would ask for up to 2 GB.
bool chunksInside(const std::uint8_t* file, std::uint32_t size) {
    std::uint64_t at = 8;
    while (at + 12 <= size) {
        const std::uint32_t length = (std::uint32_t(file[at]) << 24) | (std::uint32_t(file[at + 1]) << 16) |
                                     (std::uint32_t(file[at + 2]) << 8) | std::uint32_t(file[at + 3]);
        if (length > size - at - 12) return false;
        if (std::memcmp(file + at + 4, "IEND", 4) == 0) return true;
        at += 12 + std::uint64_t(length);
    }
    return false;
}

}  // namespace

Result Device::CreateTextureFromFileInMemory(const void* data, std::uint32_t size, Pool pool, Texture** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return Result::InvalidCall;
    if (!chunksInside(static_cast<const std::uint8_t*>(data), size)) return Result::InvalidCall;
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

namespace {

// Pictures as 8-bit RGBA rows: the game's back buffers are bytes B, G, R, A (or X) a pixel.
bool writePng(const char* path, std::uint32_t width, std::uint32_t height, Format format,
              const std::uint8_t* rows, std::size_t pitch) {
    // From the C heap, as the rows are (see FramePicture).
    std::unique_ptr<std::uint8_t, void (*)(void*)> pixels(
        static_cast<std::uint8_t*>(std::malloc(std::size_t(width) * height * 4 + 1)), &std::free);
    if (!pixels) return false;
    std::uint8_t* rgba = pixels.get();
    const bool bgra = format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
    const std::uint32_t bpp = detail::storedBytesPerPixel(format);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rows + std::size_t(y) * pitch;
        std::uint8_t* out = rgba + std::size_t(y) * width * 4;
        if (bgra) {
            for (std::uint32_t x = 0; x < width; ++x, row += 4, out += 4) {
                out[0] = row[2], out[1] = row[1], out[2] = row[0];
                out[3] = format == Format::X8R8G8B8 ? 0xFF : row[3];
            }
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const Color c = detail::decodePixel(format, row + std::size_t(x) * bpp);
            const float channels[4] = {c.r, c.g, c.b, c.a};
            for (int i = 0; i < 4; ++i) {
                const float v = channels[i] < 0.0f ? 0.0f : channels[i] > 1.0f ? 1.0f : channels[i];
                out[x * 4 + i] = std::uint8_t(v * 255.0f + 0.5f);
            }
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // Pictures of every N-th frame while the game runs: written fast rather than small.
    image.flags = PNG_IMAGE_FLAG_FAST;
    const bool ok = png_image_write_to_file(&image, path, 0, rgba, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Writes the frames' pictures in the order they came, one thread for the process (started with
// the first picture, never stopped: the program may end at any moment). A picture is written
// under a name of its own and then renamed, so that a picture of the folder is always whole.
class PictureWriter {
public:
    void post(detail::FramePicture&& picture) {
        std::unique_lock<std::mutex> guard(lock_);
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
        // A slow disk holds the game back rather than letting pictures pile up.
        changed_.wait(guard, [this] { return queue_.size() < kMostWaiting; });
        queue_.push_back(std::move(picture));
        ++posted_;
        changed_.notify_all();
    }
    void finish() {
        std::unique_lock<std::mutex> guard(lock_);
        const std::uint64_t until = posted_;
        changed_.wait(guard, [&] { return written_ >= until; });
    }
    void clearFailure() { failed_ = false; }

private:
    static constexpr std::size_t kMostWaiting = 4;
    void run() {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            changed_.wait(guard, [this] { return !queue_.empty(); });
            detail::FramePicture p = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
            guard.unlock();
            const std::string part = p.path + ".part";
            const bool ok = writePng(part.c_str(), p.width, p.height, p.format, p.rows.get(),
                                     rowPitch(p.format, p.width)) &&
                            std::rename(part.c_str(), p.path.c_str()) == 0;
            if (!ok) {
                std::remove(part.c_str());
                // Once: a folder that cannot be written stays so for the run.
                if (!failed_.exchange(true))
                    plat::os::debugOutput(("[Gpu] cannot write the frame picture " + p.path + "\n").c_str());
            }
            guard.lock();
            ++written_;
            changed_.notify_all();
        }
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<detail::FramePicture> queue_;
    std::uint64_t posted_ = 0, written_ = 0;
    bool started_ = false;
    std::atomic<bool> failed_{false};
};

// Never destroyed: its thread may still be writing while the program ends.
PictureWriter& writer() {
    static PictureWriter* w = new PictureWriter;
    return *w;
}

}  // namespace

void setFrameCapture(const char* folder, std::uint32_t every) {
    {
        std::lock_guard<std::recursive_mutex> guard(detail::lock());
        // What the device still holds of earlier pictures is handed over first.
        if (detail::probe().vulkan) detail::vulkanFinish();
        detail::probe().frameFolder = folder ? folder : "";
        detail::probe().frameEvery = every ? every : 1;
        detail::probe().frameWriteFailed = false;
    }
    detail::finishPictures();
    writer().clearFailure();
}

namespace detail {

void writeLater(FramePicture&& picture) { writer().post(std::move(picture)); }

void finishPictures() { writer().finish(); }

void captureFrame(const Surface* backBuffer, std::uint64_t present) {
    Probe& p = probe();
    if (p.frameFolder.empty() || (present - 1) % p.frameEvery != 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(present));
    const std::string path = p.frameFolder + name;
    const SurfaceDesc& d = backBuffer->GetDesc();
    if (formatInfo(d.format).depth || formatInfo(d.format).compressed) return;
    if (p.vulkan && vulkanCapture(backBuffer, path)) return;
    FramePicture picture;
    picture.path = path;
    picture.width = d.width;
    picture.height = d.height;
    picture.format = d.format;
    if (!picture.make()) return;  // this frame's picture is lost; the next may be taken
    const std::uint32_t row = rowPitch(d.format, d.width);
    for (std::uint32_t y = 0; y < d.height; ++y) std::memcpy(picture.rows.get() + std::size_t(y) * row, backBuffer->Row(y), row);
    writeLater(std::move(picture));
}

}  // namespace detail
}  // namespace plat::gpu

namespace plat::gpu::testing {

bool writeSurfacePng(const Surface* surface, const char* path) {
    if (!surface || !path) return false;
    const SurfaceDesc& d = surface->GetDesc();
    if (formatInfo(d.format).depth || formatInfo(d.format).compressed) return false;
    const std::uint32_t row = rowPitch(d.format, d.width);
    std::vector<std::uint8_t> rows(std::size_t(row) * d.height);
    for (std::uint32_t y = 0; y < d.height; ++y) std::memcpy(rows.data() + std::size_t(y) * row, surface->Row(y), row);
    return writePng(path, d.width, d.height, d.format, rows.data(), row);
}

}  // namespace plat::gpu::testing
