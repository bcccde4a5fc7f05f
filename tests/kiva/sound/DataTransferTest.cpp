// Data transfers: the buffer heap's arithmetic, the transfer's buffer and loop checks, and the
// in-memory Ogg transfer against oggdec on files made by sox and oggenc, with its loop seam.
#include <Kiva/Engine/Sd/Driver/DataTransfer.h>
#include <Kiva/Engine/Sd/Driver/SdPoolHeap.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include <writers/QzbWriter.h>

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
using qzbtest::Bytes;

namespace {

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::int16_t> Samples(const Bytes& pcm, std::size_t bytes) {
    std::vector<std::int16_t> out(bytes / 2);
    std::memcpy(out.data(), pcm.data(), out.size() * 2);
    return out;
}

class DataTransferTest : public ::testing::Test {
protected:
    bool Logged(const std::string& line) const { return log_.Text().find(line + "\n") != std::string::npos; }
    memtest::LogCapture log_;
};

TEST_F(DataTransferTest, ThePoolHeapAlignsAndRefusesWhatDoesNotFit) {
    Driver::SdPoolHeap heap;
    EXPECT_EQ(nullptr, heap.Allocate(10, 4));  // not set up
    heap.SetStateForTest(5, 14);
    EXPECT_EQ(reinterpret_cast<void*>(8), heap.Allocate(10, 4));
    EXPECT_EQ(18u, heap.GetPosition());
    EXPECT_EQ(1u, heap.GetRemaining());
    heap.SetStateForTest(5, 12);
    EXPECT_EQ(nullptr, heap.Allocate(10, 4));
    EXPECT_TRUE(Logged("[Sd][Driver] SdPoolHeap's memory dried up. require 13/12 byte"));
    EXPECT_EQ(nullptr, heap.Allocate(0, 4));
    alignas(16) std::uint8_t block[64];
    heap.Setup(block, sizeof block);
    EXPECT_EQ(block, heap.Allocate(16, 16));
    heap.Reset();
    EXPECT_EQ(64u, heap.GetRemaining());
}

TEST_F(DataTransferTest, BufferCountIndexAndLoopChecks) {
    const std::uint8_t data[64] = {};
    Driver::AudioDataTransfer t(data, sizeof data, 16, 6, 0);
    EXPECT_TRUE(Logged("[SD][DRIVER] AudioDataTransfer buffer count over."));
    EXPECT_EQ(4, t.GetBufferCount());
    log_.Clear();
    EXPECT_EQ(nullptr, t.GetBuffer(4));
    EXPECT_FALSE(t.GetBufferLoopFlag(-1));
    EXPECT_TRUE(Logged("(オーディオプログラマ) ERROR: バッファインデックスが不正です"));
    t.SetLoop(100, 100);
    EXPECT_TRUE(Logged("(オーディオプログラマ) ERROR: ループが不正です (BegLoop >= EndLoop)"));
    EXPECT_FALSE(t.IsLooping());
    EXPECT_EQ(64u, t.GetEnd());
    // A loop end past the data is the data's end; one that leaves no loop is refused.
    t.SetLoop(16, 1000);
    EXPECT_TRUE(t.IsLooping());
    EXPECT_EQ(64u, t.GetEnd());
    Driver::AudioDataTransfer u(data, sizeof data, 16, 2, 0);
    log_.Clear();
    u.SetLoop(80, 1000);
    EXPECT_TRUE(Logged("(オーディオプログラマ) ERROR: ループが不正です (BegLoop >= EndLoop)"));
    EXPECT_FALSE(u.IsLooping());
}

// Two seconds of a tone and noise, encoded by oggenc and decoded by oggdec, shared by the Ogg cases.
class OggTransferTest : public DataTransferTest {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/oggtransferXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        const std::string dir = folder;
        ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 " + dir + "/tone.wav synth 2 sine 500 pinknoise vol 0.5").c_str()));
        ASSERT_EQ(0, std::system(("oggenc -Q -o " + dir + "/tone.ogg " + dir + "/tone.wav").c_str()));
        ASSERT_EQ(0, std::system(("oggdec -Q -o " + dir + "/decoded.wav " + dir + "/tone.ogg").c_str()));
        ogg_ = new Bytes(ReadFile(dir + "/tone.ogg"));
        const qzbtest::AudioSpec decoded = qzbtest::WaveAudio(dir + "/decoded.wav");
        reference_ = new std::vector<std::int16_t>(Samples(decoded.data, decoded.data.size()));
        std::system(("rm -rf " + dir).c_str());
    }
    static void TearDownTestSuite() {
        delete ogg_;
        delete reference_;
    }
    // The offset of the first page holding audio (the header pages have granule position 0).
    static std::size_t FirstAudioPage() {
        for (std::size_t p = 0; p + 27 <= ogg_->size();) {
            std::uint64_t granule = 0;
            for (int i = 7; i >= 0; --i) granule = granule << 8 | (*ogg_)[p + 6 + std::size_t(i)];
            if (granule != 0) return p;
            std::size_t size = 27 + (*ogg_)[p + 26];
            for (std::size_t s = 0; s < (*ogg_)[p + 26]; ++s) size += (*ogg_)[p + 27 + s];
            p += size;
        }
        return 0;
    }
    // A sub-header of that kind with no seek table and the header packets following it.
    static Bytes SubHeader(std::uint8_t kind, std::uint32_t loopRestart, const Bytes& headers) {
        Bytes s(28, 0);
        s[0] = kind;
        s[1] = 28;
        qzbtest::Put32(s, 8, loopRestart);
        qzbtest::Put32(s, 20, std::uint32_t(headers.size()));
        s.insert(s.end(), headers.begin(), headers.end());
        return s;
    }
    // Every fill until the transfer reports the end (at most limit fills).
    static std::vector<std::int16_t> Drain(Driver::IDataTransfer& t, int limit, std::vector<int>* loopFills = nullptr) {
        std::vector<std::int16_t> out;
        for (int i = 0; i < limit; ++i) {
            const std::int32_t index = t.GetCurrentIndex();
            const std::int32_t r = t.FillNextBuffer();
            if (r != 0) break;
            const std::uint8_t* b = t.GetBuffer(index);
            const std::size_t n = t.GetLastFillSize() / 2;
            if (loopFills && t.GetBufferLoopFlag(index)) loopFills->push_back(int(out.size()));
            out.insert(out.end(), reinterpret_cast<const std::int16_t*>(b), reinterpret_cast<const std::int16_t*>(b) + n);
        }
        return out;
    }
    static Bytes* ogg_;
    static std::vector<std::int16_t>* reference_;
};
Bytes* OggTransferTest::ogg_ = nullptr;
std::vector<std::int16_t>* OggTransferTest::reference_ = nullptr;

TEST_F(OggTransferTest, DecodesAsOggdecWithHeadersInTheDataOrPrimedFromTheSubHeader) {
    const std::size_t split = FirstAudioPage();
    ASSERT_GT(split, 0u);
    const Bytes headers(ogg_->begin(), ogg_->begin() + std::ptrdiff_t(split));
    const Bytes none = SubHeader(0, 0, {});
    const Bytes primed = SubHeader(1, 0, headers);
    struct Case {
        const char* name;
        const std::uint8_t* data;
        std::size_t size;
        const Bytes* sub;
    } cases[] = {
        {"whole file as data", ogg_->data(), ogg_->size(), &none},
        {"header packets in the sub-header", ogg_->data() + split, ogg_->size() - split, &primed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver::OggVorbisDataTransfer t(c.data, std::uint32_t(c.size), 2 * 2048, 4, 0, c.sub->data());
        const std::vector<std::int16_t> out = Drain(t, 1000);
        ASSERT_GE(out.size(), reference_->size());
        int worst = 0;
        for (std::size_t i = 0; i < reference_->size(); ++i) worst = std::max(worst, std::abs(out[i] - (*reference_)[i]));
        EXPECT_LE(worst, 1);
        EXPECT_EQ(t.GetCurrentIndex() + 1, t.FillNextBuffer());  // ended
    }
}

TEST_F(OggTransferTest, ALoopSetsTheSeamBuffersFlagAndCrossfadesAtMost64Frames) {
    const std::size_t split = FirstAudioPage();
    const Bytes headers(ogg_->begin(), ogg_->begin() + std::ptrdiff_t(split));
    const std::uint8_t* data = ogg_->data() + split;
    const std::uint32_t size = std::uint32_t(ogg_->size() - split);
    // Loop back to a page about a third into the data.
    std::uint32_t loopBegin = size / 3;
    while (loopBegin + 4 < size && std::memcmp(data + loopBegin, "OggS", 4) != 0) ++loopBegin;
    ASSERT_LT(loopBegin + 4, size);
    std::vector<std::int16_t> runs[2];
    std::vector<int> seams[2];
    for (int fade = 0; fade < 2; ++fade) {
        const Bytes sub = SubHeader(1, std::uint32_t(fade), headers);
        Driver::OggVorbisDataTransfer t(data, size, 2 * 2048, 4, 0, sub.data());
        t.SetLoop(loopBegin, size);
        runs[fade] = Drain(t, 150, &seams[fade]);
        EXPECT_GT(runs[fade].size(), std::size_t(2 * 88200));  // it plays on past the two seconds of data
    }
    ASSERT_FALSE(seams[0].empty());
    ASSERT_FALSE(seams[1].empty());
    // Without the fade the seam is a plain join; with it, n <= 64 frames before the join are
    // blended and what follows comes n frames earlier.
    std::size_t differ = 0;
    while (differ < runs[0].size() && runs[0][differ] == runs[1][differ]) ++differ;
    ASSERT_LT(differ, runs[0].size());
    bool found = false;
    for (std::size_t n = 1; n <= 64 && !found; ++n) {
        const std::size_t join = differ + 2 * n;  // samples: two channels
        if (join + 4000 > runs[1].size()) break;
        found = std::equal(runs[1].begin() + std::ptrdiff_t(join), runs[1].begin() + std::ptrdiff_t(join + 4000),
                           runs[0].begin() + std::ptrdiff_t(join + 2 * n));
    }
    EXPECT_TRUE(found);
}

}  // namespace
