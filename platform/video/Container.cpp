/*
 * Reads and writes the little-endian bytes of a movie file. Reading goes in three steps:
 * parseHeader fills a MovieInfo, parseIndex checks the frame table against its frame count and
 * file size, and decodeFrame uses its dimensions and tracks to split one record into planes and
 * sound. Writing runs the other way: MovieWriter collects finished records and lays out the header
 * and index in finish, when the number and sizes of the records are known. The reading functions
 * keep no state between calls, while a failure in the writer sticks.
 */
#include "plat/video/Container.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include <plat/os/Process.h>

namespace plat::video {
namespace {

// Putting the value together byte by byte makes it independent of the host's byte order and of
// alignment: the bytes 34 12 give 0x1234.
std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
    // Each byte is widened before its shift, since a byte promoted to int and shifted by 24 could
    // reach the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// The result is false in both builds, so a parser can log its reason and leave in one return
// statement.
bool refuse(const char* what) {
#ifndef VIREO_FUZZ_BUILD  // quiet there: the fuzz build refuses most of its inputs
    char line[160];
    std::snprintf(line, sizeof line, "[Video] %s\n", what);
    plat::os::debugOutput(line);
#else
    (void)what;
#endif
    return false;
}

// The product is taken in 64 bits. Chroma sides round up, so a 5 x 3 movie has 15 luma bytes and 3
// x 2 = 6 bytes in each chroma plane.
std::uint64_t planeSize(const MovieInfo& info, int plane) {
    return plane == 0 ? std::uint64_t(info.width) * info.height
                      : std::uint64_t(info.chromaWidth()) * info.chromaHeight();
}

}  // namespace

bool parseHeader(const std::uint8_t* bytes, std::size_t size, MovieInfo* info) {
    if (!bytes || size < kHeaderSize) return refuse("header truncated");
    if (std::memcmp(bytes, "VMOV", 4) != 0) return refuse("not a movie");
    if (get16(bytes + 4) != 1) return refuse("unknown version");
    // Fields are gathered in a local and copied out after the last check, so a refused header
    // leaves the caller's MovieInfo as it was.
    MovieInfo m;
    m.trackCount = get16(bytes + 6);
    m.width = get32(bytes + 8);
    m.height = get32(bytes + 12);
    m.frameRate = get32(bytes + 16);
    m.frameRateDivisor = get32(bytes + 20);
    m.frameCount = get32(bytes + 24);
    m.fileSize = get32(bytes + 28);
    if (m.trackCount > kMaxTracks) return refuse("too many tracks");
    if (m.width == 0 || m.height == 0 || m.width > kMaxDimension || m.height > kMaxDimension)
        return refuse("bad frame size");
    if (m.frameRate == 0 || m.frameRateDivisor == 0) return refuse("bad frame rate");
    if (m.frameCount > kMaxFrames) return refuse("too many frames");
    // Ten frames need 64 + 80 = 144 bytes, so a stated file size of 143 is refused here and 144
    // passes.
    std::uint64_t indexEnd = kHeaderSize + std::uint64_t(m.frameCount) * kIndexEntrySize;
    if (indexEnd > m.fileSize) return refuse("index leaves the file");
    for (std::uint32_t t = 0; t < kMaxTracks; ++t) {
        // The header has room for four tracks whatever the count: 32 + 4 x 8 = 64 bytes. Slots
        // past trackCount are not checked and stay zero in the result.
        const std::uint8_t* p = bytes + 32 + 8 * t;
        TrackInfo track{get32(p), get16(p + 4), get16(p + 6)};
        if (t < m.trackCount) {
            if (track.sampleRate == 0 || track.sampleRate > kMaxSampleRate || (track.channels != 1 && track.channels != 2) ||
                track.bitsPerSample != 16)
                return refuse("bad track");
            m.tracks[t] = track;
        }
    }
    *info = m;
    return true;
}

bool parseIndex(const MovieInfo& info, const std::uint8_t* bytes, std::size_t size, std::vector<IndexEntry>* index) {
    if (size != std::size_t(info.frameCount) * kIndexEntrySize || (size > 0 && !bytes))
        return refuse("index truncated");
    std::uint64_t first = kHeaderSize + std::uint64_t(size);
    std::vector<IndexEntry> out(info.frameCount);
    for (std::uint32_t i = 0; i < info.frameCount; ++i) {
        IndexEntry e{get32(bytes + 8 * i), get32(bytes + 8 * i + 4)};
        // The sum needs 64 bits: offset 0xfffffff0 plus size 0x20 would wrap to 0x10 in 32 bits
        // and pass.
        if (e.offset < first || std::uint64_t(e.offset) + e.size > info.fileSize) return refuse("frame leaves the file");
        out[i] = e;
    }
    // Swapped in once all entries have passed, so a failure leaves the caller's index alone.
    index->swap(out);
    return true;
}

// One cursor, at, walks the record and never passes size. Lengths are compared with size - at,
// which therefore cannot wrap. Planes are written as they are met, so after a false return the
// frame may hold a mix of new and old data.
bool decodeFrame(const MovieInfo& info, const std::uint8_t* bytes, std::size_t size, Frame* frame) {
    if (size > 0 && !bytes) return refuse("frame missing");
    std::size_t at = 0;
    for (int plane = 0; plane < 3; ++plane) {
        if (size - at < 8) return refuse("plane header truncated");
        std::uint8_t coding = bytes[at];
        // A plane header is 8 bytes: the coding, three bytes that are not looked at, then the
        // stored length.
        std::uint32_t stored = get32(bytes + at + 4);
        at += 8;
        if (stored > size - at) return refuse("plane leaves the frame");
        std::uint64_t want = planeSize(info, plane);
        std::vector<std::uint8_t>& out = frame->planes[plane];
        out.resize(std::size_t(want));
        if (coding == 0) {
            if (stored != want) return refuse("raw plane of the wrong size");
            if (want) std::memcpy(out.data(), bytes + at, std::size_t(want));
        } else if (coding == 1) {
            // zlib takes the room available through length and hands back the bytes written. A
            // stream that needs more room fails in the call; one that ends early is caught by
            // comparing length.
            uLongf length = uLongf(want);
            if (uncompress(out.data(), &length, bytes + at, uLong(stored)) != Z_OK || length != want)
                return refuse("zlib plane does not inflate to its size");
        } else {
            return refuse("unknown plane coding");
        }
        at += stored;
    }
    for (std::uint32_t t = 0; t < kMaxTracks; ++t) {
        // Cleared before the track count is tested, so a reused Frame keeps no old sound in tracks
        // this movie lacks.
        frame->pcm[t].clear();
        if (t >= info.trackCount) continue;
        if (size - at < 4) return refuse("sound block truncated");
        std::uint32_t count = get32(bytes + at);
        at += 4;
        if (count > size - at) return refuse("sound block leaves the frame");
        // Two bytes a sample times the channels: a stereo block of 6 bytes is refused, and 8 bytes
        // are two sample frames. The divisor is not zero because parseHeader accepts just 1 or 2
        // channels.
        if (count % (2u * info.tracks[t].channels) != 0) return refuse("sound block of partial samples");
        frame->pcm[t].assign(bytes + at, bytes + at + count);
        at += count;
    }
    if (at != size) return refuse("frame has trailing bytes");
    return true;
}

MovieWriter::MovieWriter(std::uint32_t width, std::uint32_t height, std::uint32_t frameRate,
                         std::uint32_t frameRateDivisor, std::uint32_t trackCount, const TrackInfo* tracks,
                         bool compress)
    : compress_(compress) {
    info_.width = width;
    info_.height = height;
    info_.frameRate = frameRate;
    info_.frameRateDivisor = frameRateDivisor;
    // Clamped to keep the copy below inside the array. The check after the loop uses the caller's
    // own count, so five tracks still fail the writer.
    info_.trackCount = trackCount > kMaxTracks ? kMaxTracks : trackCount;
    bool tracksValid = true;
    for (std::uint32_t t = 0; t < info_.trackCount; ++t) {
        info_.tracks[t] = tracks[t];
        // What the reader accepts: 16-bit PCM, mono or stereo, 1 to 192,000 samples a second.
        tracksValid = tracksValid && tracks[t].sampleRate > 0 && tracks[t].sampleRate <= kMaxSampleRate &&
                      (tracks[t].channels == 1 || tracks[t].channels == 2) && tracks[t].bitsPerSample == 16;
    }
    // A constructor has no result to refuse with, so bad parameters set the flag that makes
    // addFrame return false and finish return no bytes.
    if (!tracksValid || trackCount > kMaxTracks || width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension ||
        frameRate == 0 || frameRateDivisor == 0)
        failed_ = true;
}

// The pcm argument points to one vector per track and is not read for a movie without tracks. The
// record is built locally and joins records_ when complete.
bool MovieWriter::addFrame(const std::uint8_t* luma, const std::uint8_t* chromaRed, const std::uint8_t* chromaBlue,
                           const std::vector<std::uint8_t>* pcm) {
    if (failed_) return false;
    const std::uint8_t* planes[3] = {luma, chromaRed, chromaBlue};
    std::vector<std::uint8_t> record;
    for (int plane = 0; plane < 3; ++plane) {
        std::size_t size = std::size_t(planeSize(info_, plane));
        std::vector<std::uint8_t> packed;
        if (compress_) {
            // compressBound is the worst case, so compress2 has room even for data that does not
            // shrink.
            uLongf length = compressBound(uLong(size));
            packed.resize(length);
            if (compress2(packed.data(), &length, planes[plane], uLong(size), Z_BEST_COMPRESSION) != Z_OK) {
                failed_ = true;
                return false;
            }
            packed.resize(length);
        }
        // Equal sizes are stored raw. Testing compress_ matters too: with it off, packed is empty
        // and would count as smaller.
        bool zlib = compress_ && packed.size() < size;
        record.push_back(zlib ? 1 : 0);
        record.insert(record.end(), 3, 0);
        put32(record, std::uint32_t(zlib ? packed.size() : size));
        if (zlib)
            record.insert(record.end(), packed.begin(), packed.end());
        else
            record.insert(record.end(), planes[plane], planes[plane] + size);
    }
    for (std::uint32_t t = 0; t < info_.trackCount; ++t) {
        const std::vector<std::uint8_t>& block = pcm[t];
        if (block.size() % (2u * info_.tracks[t].channels) != 0) {
            failed_ = true;
            return false;
        }
        put32(record, std::uint32_t(block.size()));
        record.insert(record.end(), block.begin(), block.end());
    }
    records_.push_back(std::move(record));
    return true;
}

std::vector<std::uint8_t> MovieWriter::finish() const {
    std::vector<std::uint8_t> out;
    if (failed_) return out;
    std::uint64_t total = kHeaderSize + std::uint64_t(records_.size()) * kIndexEntrySize;
    for (const auto& r : records_) total += r.size();
    // Offsets and the file size are 32-bit fields, so a larger total gives an empty result.
    if (total > 0xffffffffull) return out;
    out.reserve(std::size_t(total));
    for (char c : {'V', 'M', 'O', 'V'}) out.push_back(std::uint8_t(c));
    put16(out, 1);
    put16(out, std::uint16_t(info_.trackCount));
    put32(out, info_.width);
    put32(out, info_.height);
    put32(out, info_.frameRate);
    put32(out, info_.frameRateDivisor);
    put32(out, std::uint32_t(records_.size()));
    put32(out, std::uint32_t(total));
    // Unused slots are written as zeros to fill the header to the 64 bytes where the index begins.
    for (std::uint32_t t = 0; t < kMaxTracks; ++t) {
        put32(out, info_.tracks[t].sampleRate);
        put16(out, info_.tracks[t].channels);
        put16(out, info_.tracks[t].bitsPerSample);
    }
    // Records follow the index back to back. Two records of 100 and 50 bytes get offsets 64 + 16 =
    // 80 and 180, in a file of 230 bytes.
    std::uint32_t at = std::uint32_t(kHeaderSize + records_.size() * kIndexEntrySize);
    for (const auto& r : records_) {
        put32(out, at);
        put32(out, std::uint32_t(r.size()));
        at += std::uint32_t(r.size());
    }
    for (const auto& r : records_) out.insert(out.end(), r.begin(), r.end());
    return out;
}

}  // namespace plat::video
