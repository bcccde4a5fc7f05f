// Movies for the player's tests: raw 4:2:0 frames whose frame n has luma n, chroma red
// 128 + n and chroma blue 127 - n, packed by vireo-pack; and a file interface over bytes.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <Kiva/Engine/Fw/Framework/Movie/IFile.h>

namespace movietest {

// The position comes with each read, so there is no cursor, and the handle is ignored: all opens
// share `bytes`.
class MemoryFile : public Varn::Kiva::Engine::Fw::Framework::Movie::IFile {
public:
    std::vector<std::uint8_t> bytes;
    std::uint64_t Open(std::uint64_t) override { return 1; }
    std::int64_t Read(std::uint64_t, void* destination, std::uint64_t position, std::uint32_t count,
                      std::uint32_t) override {
        // Also keeps the subtraction below from wrapping around.
        if (position >= bytes.size()) return 0;
        // Reads across the end come back short: with 100 bytes, 64 asked for at 90 give 10.
        std::uint64_t n = std::min<std::uint64_t>(count, bytes.size() - position);
        std::memcpy(destination, bytes.data() + position, n);
        return std::int64_t(n);
    }
    void Close(std::uint64_t) override {}
};

// A file that cannot be opened gives an empty vector.
inline std::vector<std::uint8_t> readAll(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// `rate` is "RATE DIVISOR"; `tracks` mono 16-bit PCM tracks of 8,000 Hz are added.
inline std::vector<std::uint8_t> packedMovie(std::uint32_t width, std::uint32_t height, std::uint32_t frames,
                                             const char* rate, std::uint32_t tracks = 0) {
    char folder[] = "/tmp/vireo_movie_XXXXXX";
    // mkdtemp rewrites the X characters in place, so the name must be a writable array.
    EXPECT_NE(nullptr, mkdtemp(folder));
    std::string raw = std::string(folder) + "/frames.yuv", movie = std::string(folder) + "/out.vmov",
                pcm = std::string(folder) + "/track.pcm";
    // Odd sizes round up. 32 x 18 gives 576 luma bytes and 144 for each chroma plane.
    std::size_t luma = std::size_t(width) * height, chroma = std::size_t((width + 1) / 2) * ((height + 1) / 2);
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    for (std::uint32_t n = 0; n < frames; ++n) {
        std::vector<std::uint8_t> frame(luma + 2 * chroma);
        std::memset(frame.data(), int(n), luma);
        std::memset(frame.data() + luma, 128 + int(n), chroma);
        // Frame numbers must stay at or below 127, or this value wraps round and so does the one
        // above.
        std::memset(frame.data() + luma + chroma, 127 - int(n), chroma);
        std::fwrite(frame.data(), 1, frame.size(), f);
    }
    // Flushes the frames to the file before the packer reads them.
    std::fclose(f);
    std::string command = std::string(VIREO_PACK) + " movie " + raw + " " + std::to_string(width) + " " +
                          std::to_string(height) + " " + rate + " " + movie;
    if (tracks) {
        f = std::fopen(pcm.c_str(), "wb");
        // 640 bytes are 320 samples, or 40 ms at 8,000 Hz: one frame's worth at 25 frames a
        // second.
        std::vector<std::uint8_t> samples(std::size_t(frames) * 640, 0x11);
        std::fwrite(samples.data(), 1, samples.size(), f);
        std::fclose(f);
        for (std::uint32_t t = 0; t < tracks; ++t) command += " --pcm 8000 1 " + pcm;
    }
    EXPECT_EQ(0, std::system(command.c_str()));
    std::vector<std::uint8_t> bytes = readAll(movie);
    std::remove(raw.c_str());
    std::remove(movie.c_str());
    std::remove(pcm.c_str());
    // Removes only an empty folder, so it comes after its files.
    std::remove(folder);
    return bytes;
}

}  // namespace movietest
