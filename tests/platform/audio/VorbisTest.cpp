// The Ogg Vorbis decoder against oggdec on files made by sox and oggenc: the same samples
// within one step, a restart at a later page resuming the same decode, and the open failures.
#include <plat/audio/Vorbis.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorbis = plat::audio::vorbis;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The samples of a 16-bit WAV file.
std::vector<std::int16_t> WavSamples(const Bytes& file) {
    std::vector<std::int16_t> out;
    for (std::size_t p = 12; p + 8 <= file.size();) {
        const std::uint32_t size = file[p + 4] | file[p + 5] << 8 | file[p + 6] << 16 | std::uint32_t(file[p + 7]) << 24;
        if (!std::memcmp(file.data() + p, "data", 4)) {
            const std::size_t n = std::min<std::size_t>(size, file.size() - p - 8) / 2;
            out.resize(n);
            std::memcpy(out.data(), file.data() + p + 8, n * 2);
            break;
        }
        p += 8 + size + (size & 1);
    }
    return out;
}

// A read callback over bytes in memory, optionally failing.
struct Source {
    const Bytes* bytes = nullptr;
    std::size_t at = 0;
    bool fail = false;
    static std::int32_t Read(void* user, void* buffer, std::int32_t size) {
        auto* s = static_cast<Source*>(user);
        if (s->fail) return -1;
        const std::size_t n = std::min<std::size_t>(std::size_t(size), s->bytes->size() - s->at);
        std::memcpy(buffer, s->bytes->data() + s->at, n);
        s->at += n;
        return std::int32_t(n);
    }
};

std::vector<std::int16_t> DecodeAll(vorbis::Decoder& d) {
    std::vector<std::int16_t> out;
    std::int16_t buf[1024 * 2];
    for (;;) {
        const std::int32_t n = d.decode(buf, 1024);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n * d.channels());
    }
    return out;
}

class VorbisTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/vorbistestXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        const std::string dir = folder;
        ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 " + dir + "/tone.wav synth 1.5 sine 440 sine 1250 vol 0.6").c_str()));
        ASSERT_EQ(0, std::system(("oggenc -Q -o " + dir + "/tone.ogg " + dir + "/tone.wav").c_str()));
        ASSERT_EQ(0, std::system(("oggdec -Q -o " + dir + "/decoded.wav " + dir + "/tone.ogg").c_str()));
        ogg_ = new Bytes(ReadFile(dir + "/tone.ogg"));
        reference_ = new std::vector<std::int16_t>(WavSamples(ReadFile(dir + "/decoded.wav")));
        std::system(("rm -rf " + dir).c_str());
    }
    static void TearDownTestSuite() {
        delete ogg_;
        delete reference_;
        ogg_ = nullptr;
        reference_ = nullptr;
    }
    static Bytes* ogg_;
    static std::vector<std::int16_t>* reference_;
};
Bytes* VorbisTest::ogg_ = nullptr;
std::vector<std::int16_t>* VorbisTest::reference_ = nullptr;

TEST_F(VorbisTest, DecodesAsOggdecWithinOneStep) {
    ASSERT_FALSE(reference_->empty());
    Source s{ogg_};
    vorbis::Decoder d;
    ASSERT_TRUE(d.open(&Source::Read, &s)) << d.errorText();
    EXPECT_EQ(2, d.channels());
    EXPECT_EQ(44100, d.sampleRate());
    EXPECT_EQ(16, d.bitsPerSample());
    const std::vector<std::int16_t> ours = DecodeAll(d);
    // oggdec trims the last page to the stream's length; the decode here may run on.
    ASSERT_GE(ours.size(), reference_->size());
    int worst = 0;
    for (std::size_t i = 0; i < reference_->size(); ++i) worst = std::max(worst, std::abs(ours[i] - (*reference_)[i]));
    EXPECT_LE(worst, 1);
    EXPECT_EQ(0, d.decode(nullptr, 10));
    EXPECT_EQ(0u, d.damageCount());
}

// A page whose bytes were flipped fails its checksum: the decode skips it and goes on, and
// counts it as damage (what the data-folder check refuses a sound for).
TEST_F(VorbisTest, ADamagedPageIsSkippedAndCounted) {
    Bytes damaged = *ogg_;
    std::size_t page = damaged.size() / 2;
    while (page + 4 < damaged.size() && std::memcmp(damaged.data() + page, "OggS", 4) != 0) ++page;
    ASSERT_LT(page + 80, damaged.size());
    for (std::size_t i = page + 60; i < page + 76; ++i) damaged[i] ^= 0xFF;
    Source s{&damaged};
    vorbis::Decoder d;
    ASSERT_TRUE(d.open(&Source::Read, &s)) << d.errorText();
    const std::vector<std::int16_t> ours = DecodeAll(d);
    EXPECT_FALSE(ours.empty());
    EXPECT_LT(ours.size(), reference_->size());
    EXPECT_GE(d.damageCount(), 1u);
    // A new open starts the count again.
    Source clean{ogg_};
    ASSERT_TRUE(d.open(&Source::Read, &clean)) << d.errorText();
    DecodeAll(d);
    EXPECT_EQ(0u, d.damageCount());
}

TEST_F(VorbisTest, ARestartAtALaterPageResumesTheSameDecode) {
    Source s{ogg_};
    vorbis::Decoder d;
    ASSERT_TRUE(d.open(&Source::Read, &s));
    const std::vector<std::int16_t> full = DecodeAll(d);
    // A page about half way through.
    std::size_t page = ogg_->size() / 2;
    while (page + 4 < ogg_->size() && std::memcmp(ogg_->data() + page, "OggS", 4) != 0) ++page;
    ASSERT_LT(page + 4, ogg_->size());
    d.restart();
    s.at = page;
    const std::vector<std::int16_t> tail = DecodeAll(d);
    ASSERT_GT(tail.size(), 4000u);
    // Where the resumed decode lies in the full one (frame aligned).
    std::size_t at = 0;
    bool found = false;
    for (std::size_t i = 0; i + 64 <= full.size() && !found; i += 2) {
        if (std::equal(tail.begin(), tail.begin() + 64, full.begin() + std::ptrdiff_t(i))) at = i, found = true;
    }
    ASSERT_TRUE(found);
    const std::size_t n = std::min(tail.size(), full.size() - at);
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + std::ptrdiff_t(n), full.begin() + std::ptrdiff_t(at)));
    EXPECT_GT(at, full.size() / 4);
}

// A stream read in pieces: the input ends inside the headers, more comes, the open goes on.
TEST_F(VorbisTest, AnOpenWaitingForItsHeadersContinuesWhenMoreInputComes) {
    Bytes input(ogg_->begin(), ogg_->begin() + 200);
    Source s{&input};
    vorbis::Decoder d;
    EXPECT_FALSE(d.open(&Source::Read, &s));
    EXPECT_TRUE(d.waitingForHeaders());
    EXPECT_STREQ("the stream ends inside its headers", d.errorText());
    EXPECT_FALSE(d.continueOpen());  // still nothing more
    EXPECT_TRUE(d.waitingForHeaders());
    input = *ogg_;
    ASSERT_TRUE(d.continueOpen()) << d.errorText();
    EXPECT_FALSE(d.waitingForHeaders());
    const std::vector<std::int16_t> ours = DecodeAll(d);
    ASSERT_GE(ours.size(), reference_->size());
    int worst = 0;
    for (std::size_t i = 0; i < reference_->size(); ++i) worst = std::max(worst, std::abs(ours[i] - (*reference_)[i]));
    EXPECT_LE(worst, 1);
    d.close();
    EXPECT_FALSE(d.waitingForHeaders());
    EXPECT_FALSE(d.continueOpen());
}

TEST_F(VorbisTest, OpenFailuresNameTheirCause) {
    Bytes text(600, 'x');
    Bytes headersCut(ogg_->begin(), ogg_->begin() + 200);
    // A damaged first page fails its checksum and is skipped: the stream then begins with a
    // gap where its first header should be.
    Bytes firstPageDamaged = *ogg_;
    const char word[] = "vorbis";
    const auto id = std::search(firstPageDamaged.begin(), firstPageDamaged.end(), word, word + 6);
    ASSERT_NE(id, firstPageDamaged.end());
    *id = 'V';
    struct Case {
        const char* name;
        const Bytes* bytes;
        bool fail;
        const char* error;
    } cases[] = {
        {"text", &text, false, "the stream ends inside its headers"},
        {"headers cut", &headersCut, false, "the stream ends inside its headers"},
        {"read error", ogg_, true, "the stream cannot be read"},
        {"first page damaged", &firstPageDamaged, false, "a header packet is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source s{c.bytes, 0, c.fail};
        vorbis::Decoder d;
        EXPECT_FALSE(d.open(&Source::Read, &s));
        EXPECT_STREQ(c.error, d.errorText());
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(0, d.channels());
        std::int16_t buf[8];
        EXPECT_EQ(0, d.decode(buf, 4));
    }
    vorbis::Decoder d;
    EXPECT_FALSE(d.open(nullptr, nullptr));
    EXPECT_STREQ("no read function", d.errorText());
}

}  // namespace
