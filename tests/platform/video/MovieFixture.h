// Small movies for tests: frame n has luma n everywhere and chroma n+1 / n+2; each track
// carries n as its samples.
#pragma once
#include <cstdint>
#include <vector>

#include <plat/video/Container.h>

namespace plat::video::test {

// trackCount must not exceed kMaxTracks, since it indexes the pcm array below. Sample values are
// bytes, so they wrap after 255.
inline std::vector<std::uint8_t> makeMovie(std::uint32_t width, std::uint32_t height, std::uint32_t frames,
                                           std::uint32_t rate = 30, std::uint32_t divisor = 1,
                                           std::uint32_t trackCount = 0, bool compress = true) {
    TrackInfo tracks[kMaxTracks];
    // Two channels of 16 bits take 4 bytes per sample frame, so the 4 * 16 bytes given to each
    // track below are 16 sample frames.
    for (std::uint32_t t = 0; t < kMaxTracks; ++t) tracks[t] = TrackInfo{48000, 2, 16};
    MovieWriter writer(width, height, rate, divisor, trackCount, tracks, compress);
    // Chroma has half the luma size, rounded up so that an odd last column or row is still
    // covered: 33 by 17 gives 17 by 9.
    std::uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (std::uint32_t n = 0; n < frames; ++n) {
        std::vector<std::uint8_t> y(std::size_t(width) * height, std::uint8_t(n));
        std::vector<std::uint8_t> u(std::size_t(cw) * ch, std::uint8_t(n + 1));
        std::vector<std::uint8_t> v(std::size_t(cw) * ch, std::uint8_t(n + 2));
        std::vector<std::uint8_t> pcm[kMaxTracks];
        for (std::uint32_t t = 0; t < trackCount; ++t) pcm[t].assign(4 * 16, std::uint8_t(n + t));
        writer.addFrame(y.data(), u.data(), v.data(), pcm);
    }
    return writer.finish();
}

}  // namespace plat::video::test
