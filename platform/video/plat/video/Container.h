// The movie container: a header, a frame index, three planes per frame (raw or zlib) and
// PCM blocks for up to four tracks. The parsers take untrusted bytes and check every length
// and offset against what they were given; Format.txt beside this header has the layout.
// MovieWriter builds such a file for tools and tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::video {

constexpr std::uint32_t kHeaderSize = 64;
constexpr std::uint32_t kIndexEntrySize = 8;
constexpr std::uint32_t kMaxTracks = 4;
constexpr std::uint32_t kMaxDimension = 8192;
constexpr std::uint32_t kMaxFrames = 1000000;  // keeps the index to 8 MB
constexpr std::uint32_t kMaxSampleRate = 192000;

struct TrackInfo {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
};

struct MovieInfo {
    std::uint32_t width = 0, height = 0;
    std::uint32_t frameRate = 0, frameRateDivisor = 1;
    std::uint32_t frameCount = 0;
    std::uint32_t fileSize = 0;
    std::uint32_t trackCount = 0;
    TrackInfo tracks[kMaxTracks];
    std::uint32_t chromaWidth() const { return (width + 1) / 2; }
    std::uint32_t chromaHeight() const { return (height + 1) / 2; }
};

struct IndexEntry {
    std::uint32_t offset = 0, size = 0;
};

// One decoded frame: the planes at their full sizes and each track's PCM bytes.
struct Frame {
    std::vector<std::uint8_t> planes[3];
    std::vector<std::uint8_t> pcm[kMaxTracks];
};

// False (with a log line) for anything that is not a valid version-1 header.
bool parseHeader(const std::uint8_t* bytes, std::size_t size, MovieInfo* info);
// The index that follows the header; `bytes` holds exactly frameCount x 8 bytes. False when
// a record leaves the file or overlaps the header and index.
bool parseIndex(const MovieInfo& info, const std::uint8_t* bytes, std::size_t size, std::vector<IndexEntry>* index);
// One frame record. False for a record that is truncated, too long, a plane that inflates to
// the wrong size, or PCM that is not whole sample frames.
bool decodeFrame(const MovieInfo& info, const std::uint8_t* bytes, std::size_t size, Frame* frame);

// Builds a movie in memory. Add frames in order; planes are stored with zlib when that is
// smaller and `compress` is on. `finish` gives the file bytes (empty when a frame was wrong).
class MovieWriter {
public:
    MovieWriter(std::uint32_t width, std::uint32_t height, std::uint32_t frameRate, std::uint32_t frameRateDivisor,
                std::uint32_t trackCount, const TrackInfo* tracks, bool compress);
    // Planes: luma width x height, chroma ceil(w/2) x ceil(h/2) bytes. False on wrong sizes.
    bool addFrame(const std::uint8_t* luma, const std::uint8_t* chromaRed, const std::uint8_t* chromaBlue,
                  const std::vector<std::uint8_t>* pcm);
    std::vector<std::uint8_t> finish() const;

private:
    MovieInfo info_;
    bool compress_;
    bool failed_ = false;
    std::vector<std::vector<std::uint8_t>> records_;
};

}  // namespace plat::video
