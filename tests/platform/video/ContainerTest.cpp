/*
 * Builds movies in memory, reads them back through parseHeader, parseIndex and decodeFrame, then
 * damages chosen bytes to check that the stage concerned returns false. The stages feed one
 * another: the header gives the frame count that sizes the index, and an index entry gives the
 * offset and size of the record handed to decodeFrame. openMovie runs the first two stages, so
 * tests that need a frame or an index start from it. The last test turns to the writer, whose
 * refusals show as a false addFrame or an empty file.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MovieFixture.h"

namespace {

using namespace plat::video;
using plat::video::test::makeMovie;

struct Opened {
    MovieInfo info;
    std::vector<IndexEntry> index;
};

bool openMovie(const std::vector<std::uint8_t>& file, Opened* out) {
    if (!parseHeader(file.data(), file.size(), &out->info)) return false;
    // The count is widened before the multiplication, so a large frame count is not multiplied in
    // 32 bits.
    std::size_t n = std::size_t(out->info.frameCount) * kIndexEntrySize;
    // parseIndex is given a bare pointer and a length, so the file must be known to hold all n
    // bytes first.
    if (file.size() < kHeaderSize + n) return false;
    return parseIndex(out->info, file.data() + kHeaderSize, n, &out->index);
}

TEST(VideoContainer, WrittenMovieReadsBackFrameByFrame) {
    for (bool compress : {false, true}) {
        // Both sides are odd on purpose: chroma rounds up to 17 by 9, which the plane sizes below
        // check.
        std::vector<std::uint8_t> file = makeMovie(33, 17, 5, 30000, 1001, 2, compress);
        Opened m;
        ASSERT_TRUE(openMovie(file, &m));
        EXPECT_EQ(33u, m.info.width);
        EXPECT_EQ(17u, m.info.height);
        EXPECT_EQ(30000u, m.info.frameRate);
        EXPECT_EQ(1001u, m.info.frameRateDivisor);
        EXPECT_EQ(5u, m.info.frameCount);
        EXPECT_EQ(file.size(), m.info.fileSize);
        ASSERT_EQ(2u, m.info.trackCount);
        EXPECT_EQ(48000u, m.info.tracks[1].sampleRate);
        for (std::uint32_t n = 0; n < 5; ++n) {
            Frame f;
            ASSERT_TRUE(decodeFrame(m.info, file.data() + m.index[n].offset, m.index[n].size, &f));
            ASSERT_EQ(33u * 17u, f.planes[0].size());
            ASSERT_EQ(17u * 9u, f.planes[1].size());
            EXPECT_EQ(n, f.planes[0][100]);
            EXPECT_EQ(n + 2, f.planes[2].back());
            EXPECT_EQ(64u, f.pcm[1].size());
            EXPECT_EQ(n + 1, f.pcm[1][0]);
            // The movie has two tracks, so the slot after them must stay empty.
            EXPECT_TRUE(f.pcm[2].empty());
        }
    }
}

TEST(VideoContainer, CompressedPlanesAreStoredWithZlib) {
    std::vector<std::uint8_t> raw = makeMovie(64, 64, 2, 30, 1, 0, false);
    std::vector<std::uint8_t> packed = makeMovie(64, 64, 2, 30, 1, 0, true);
    // One 64 by 64 frame has 4096 luma and 2 * 1024 chroma bytes, each plane a single repeated
    // value, so zlib must bring the file below a quarter of the raw one.
    EXPECT_LT(packed.size() * 4, raw.size());
    Opened m;
    ASSERT_TRUE(openMovie(packed, &m));
    EXPECT_EQ(1, packed[m.index[0].offset]);  // first plane's coding byte
}

TEST(VideoContainer, DamagedHeadersAreRefused) {
    std::vector<std::uint8_t> good = makeMovie(8, 8, 3);
    struct Case {
        const char* name;
        std::size_t at;
        // Written at byte offset at. Fields are little-endian: 0x40 at byte 27 turns a frame count
        // of 3 into 0x40000003.
        std::uint8_t value;
    } cases[] = {
        {"magic", 0, 'X'},        {"version", 4, 2},           {"tracks", 6, 5},
        {"zero width", 8, 0},     {"huge height", 14, 0xff},   {"zero rate", 16, 0},
        {"zero divisor", 20, 0},  {"frame count", 27, 0x40},   {"file size", 28, 10},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        // These cases clear the whole four-byte field, so it is zero whatever the fixture stored
        // there. The file size case clears it too and then sets the low byte, giving exactly 10;
        // the rest change one byte.
        if (std::strcmp(c.name, "zero width") == 0 || std::strcmp(c.name, "zero rate") == 0 ||
            std::strcmp(c.name, "zero divisor") == 0)
            std::memset(bad.data() + c.at, 0, 4);
        else if (std::strcmp(c.name, "file size") == 0)
            std::memset(bad.data() + c.at, 0, 4), bad[c.at] = c.value;
        else
            bad[c.at] = c.value;
        MovieInfo info;
        EXPECT_FALSE(parseHeader(bad.data(), bad.size(), &info)) << c.name;
    }
    MovieInfo info;
    EXPECT_FALSE(parseHeader(good.data(), kHeaderSize - 1, &info));
    EXPECT_FALSE(parseHeader(nullptr, 0, &info));
}

TEST(VideoContainer, IndexEntriesOutsideTheFileAreRefused) {
    std::vector<std::uint8_t> good = makeMovie(8, 8, 3);
    Opened m;
    ASSERT_TRUE(openMovie(good, &m));
    // Three entries of 8 bytes, each an offset followed by a size. Byte 16 therefore starts the
    // third entry's offset and byte 12 the second entry's size.
    std::vector<std::uint8_t> index(good.begin() + kHeaderSize, good.begin() + kHeaderSize + 24);
    std::vector<IndexEntry> out;
    std::vector<std::uint8_t> bad = index;
    bad[16] = 0xff, bad[17] = 0xff, bad[18] = 0xff, bad[19] = 0xff;  // offset past the end
    EXPECT_FALSE(parseIndex(m.info, bad.data(), bad.size(), &out));
    bad = index;
    bad[0] = 4, bad[1] = 0, bad[2] = 0, bad[3] = 0;  // inside the header
    EXPECT_FALSE(parseIndex(m.info, bad.data(), bad.size(), &out));
    bad = index;
    bad[12] = 0xff, bad[13] = 0xff, bad[14] = 0xff, bad[15] = 0x7f;  // size wraps past the end
    EXPECT_FALSE(parseIndex(m.info, bad.data(), bad.size(), &out));
    // The bytes are undamaged here; 23 of them are refused because three frames need 24.
    EXPECT_FALSE(parseIndex(m.info, index.data(), index.size() - 1, &out));
}

TEST(VideoContainer, DamagedFramesAreRefused) {
    std::vector<std::uint8_t> file = makeMovie(16, 16, 1, 30, 1, 1, true);
    Opened m;
    ASSERT_TRUE(openMovie(file, &m));
    // With a single frame, its record runs from its offset to the end of the file.
    std::vector<std::uint8_t> rec(file.begin() + m.index[0].offset, file.end());
    Frame f;
    ASSERT_TRUE(decodeFrame(m.info, rec.data(), rec.size(), &f));
    // Starting at zero also covers an empty record.
    for (std::size_t cut = 0; cut < rec.size(); cut += 3)
        EXPECT_FALSE(decodeFrame(m.info, rec.data(), cut, &f)) << cut;
    std::vector<std::uint8_t> longer = rec;
    // A record must be used up exactly, so even one spare byte at its end is refused.
    longer.push_back(0);
    EXPECT_FALSE(decodeFrame(m.info, longer.data(), longer.size(), &f));
    std::vector<std::uint8_t> coding = rec;
    coding[0] = 7;
    EXPECT_FALSE(decodeFrame(m.info, coding.data(), coding.size(), &f));
    std::vector<std::uint8_t> stored = rec;
    stored[4] = 0xff, stored[5] = 0xff, stored[6] = 0xff, stored[7] = 0xff;
    EXPECT_FALSE(decodeFrame(m.info, stored.data(), stored.size(), &f));
    MovieInfo bigger = m.info;  // the planes inflate to less than this size asks for
    // Luma would now need 17 * 16 = 272 bytes where the record inflates to 256.
    bigger.width = 17;
    EXPECT_FALSE(decodeFrame(bigger, rec.data(), rec.size(), &f));
}

TEST(VideoContainer, WriterRefusesWrongInput) {
    TrackInfo mono[1] = {{22050, 1, 16}};
    MovieWriter odd(4, 4, 30, 1, 1, mono, false);
    std::vector<std::uint8_t> y(16), c(4);
    std::vector<std::uint8_t> pcm[kMaxTracks];
    pcm[0].assign(3, 0);  // a byte and a half of a sample
    EXPECT_FALSE(odd.addFrame(y.data(), c.data(), c.data(), pcm));
    // Once a frame has been refused, finish gives no file at all rather than one without that
    // frame.
    EXPECT_TRUE(odd.finish().empty());
    // A constructor has no result to return, so the refused width shows only in finish.
    MovieWriter tooWide(kMaxDimension + 1, 4, 30, 1, 0, nullptr, false);
    EXPECT_TRUE(tooWide.finish().empty());
}

}  // namespace
