// Textures from images in memory, as the texture nodes load them: a 2048 x 2048 RGBA PNG
// (against libpng decoding the same bytes into memory) and a 2048 x 2048 DXT5 DDS with all
// twelve levels (against copying its bytes). The ratios print at the end.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>

#include "RatioReporter.h"

namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
// A power of two: halving it eleven times reaches 1, which gives the DDS its twelve levels.
constexpr std::uint32_t kEdge = 2048;

// A picture with smooth areas and noise, so the PNG is neither trivial nor incompressible.
std::vector<std::uint8_t> MakePng() {
    std::vector<std::uint8_t> rgba(std::size_t(kEdge) * kEdge * 4);
    std::uint32_t seed = 1;
    for (std::uint32_t y = 0; y < kEdge; ++y)
        for (std::uint32_t x = 0; x < kEdge; ++x) {
            // Unsigned overflow wraps modulo 2^32 and the start value is fixed, so each run gets
            // the same picture.
            seed = seed * 1664525u + 1013904223u;
            std::uint8_t* p = &rgba[(std::size_t(y) * kEdge + x) * 4];
            p[0] = std::uint8_t(x / 8);
            p[1] = std::uint8_t(y / 8);
            // The top three bits add 0 to 7 of noise and the cast keeps the low byte: at x = 300,
            // y = 0 with noise 5, the sum 305 is stored as 49. The next line takes two bits, which
            // leaves alpha between 252 and 255.
            p[2] = std::uint8_t((x ^ y) + (seed >> 29));
            p[3] = std::uint8_t(255 - (seed >> 30));
        }
    png_image image;
    // libpng's simplified API needs the structure zeroed and its version set before it is used.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = kEdge;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, this call only reports the space needed. The second call writes the PNG and
    // puts the number of bytes used back into size, to which the vector is then trimmed.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<std::uint8_t> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
    png.resize(size);
    return png;
}

std::vector<std::uint8_t> MakeDds() {
    std::size_t data = 0;
    std::uint32_t levels = 0;
    // DXT5 stores 4 x 4 pixel blocks of 16 bytes, and rounding up gives the 2 and 1 pixel levels a
    // whole block each. The top level takes 512 x 512 x 16 = 4,194,304 bytes, and all twelve take
    // 5,592,432.
    for (std::uint32_t e = kEdge; e; e /= 2, ++levels) data += std::size_t((e + 3) / 4) * ((e + 3) / 4) * 16;
    // The pixel data starts after the 4-byte magic and a 124-byte header. The offsets passed to
    // put count from the start of the magic, and fields not written stay zero.
    std::vector<std::uint8_t> dds(128 + data);
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&dds[at], &v, 4); };
    std::memcpy(dds.data(), "DDS ", 4);
    put(4, 124);
    put(12, kEdge);
    put(16, kEdge);
    put(28, levels);
    put(76, 32);
    put(80, 0x4);
    std::memcpy(&dds[84], "DXT5", 4);
    std::uint32_t seed = 7;
    // Any 16 bytes form a decodable DXT5 block, so noise serves as pixel data.
    for (std::size_t i = 128; i < dds.size(); ++i) dds[i] = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    return dds;
}

struct Images {
    std::vector<std::uint8_t> png = MakePng();
    std::vector<std::uint8_t> dds = MakeDds();
    Images() {
        RI::Initialize();
        RI::CreateDevice(0, 0);
    }
};
Images& images() {
    // Built on the first call, which the benchmarks make before their timed loops, so neither the
    // encoding nor the device creation is measured.
    static Images i;
    return i;
}

void BM_PngTexture(benchmark::State& state) {
    const std::vector<std::uint8_t>& png = images().png;
    for (auto _ : state) {
        RI::Texture* t = RI::CreateTextureFromMemory(png.data(), std::uint32_t(png.size()), 0);
        benchmark::DoNotOptimize(t);
        state.PauseTiming();  // the load is measured, not the release
        RI::DestroyTexture(t);
        state.ResumeTiming();
    }
}
// UseRealTime counts wall time and adds /real_time to the reported name, which PrintRatios must
// spell out to find the run.
BENCHMARK(BM_PngTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibpngDecode(benchmark::State& state) {
    const std::vector<std::uint8_t>& png = images().png;
    std::vector<std::uint8_t> out(std::size_t(kEdge) * kEdge * 4);
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Set after the begin call, which fills in the format found in the file; this asks for the
        // decoded pixels with blue first.
        image.format = PNG_FORMAT_BGRA;
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DdsTexture(benchmark::State& state) {
    const std::vector<std::uint8_t>& dds = images().dds;
    for (auto _ : state) {
        RI::Texture* t = RI::CreateTextureFromMemory(dds.data(), std::uint32_t(dds.size()), 0);
        benchmark::DoNotOptimize(t);
        state.PauseTiming();  // the load is measured, not the release
        RI::DestroyTexture(t);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DdsTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DdsCopy(benchmark::State& state) {
    const std::vector<std::uint8_t>& dds = images().dds;
    std::vector<std::uint8_t> out(dds.size());
    for (auto _ : state) {
        std::memcpy(out.data(), dds.data(), dds.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DdsCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const bench::RatioReporter& r) {
    const struct {
        const char* ours;
        const char* peer;
        const char* row;
        const char* peerName;
    } pairs[] = {{"BM_PngTexture/real_time", "BM_LibpngDecode/real_time", "png", "libpng"},
                 {"BM_DdsTexture/real_time", "BM_DdsCopy/real_time", "dds", "copy"}};
    for (const auto& p : pairs) {
        const double ratio = r.Ratio(p.ours, p.peer);
        if (ratio < 0) continue;
        std::printf("%s / %s: %.2f times its time\n", p.ours, p.peer, ratio);
        bench::PrintFigure(p.row, ratio, p.peerName);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(&PrintRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    RI::Finalize();
    return 0;
}
