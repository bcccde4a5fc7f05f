// Stream transfers over a ring double with the stream bank's operations: MS ADPCM made by sox
// cut into whole blocks, Ogg Vorbis made by oggenc decoded as oggdec does, loops and a
// requested end; and voices and tracks given a stream, on the null output.
#include <Kiva/Engine/Sd/Driver/SdPoolHeap.h>
#include <Kiva/Engine/Sd/Driver/StreamDataTransfer.h>
#include <Kiva/Engine/Sd/Driver/StreamRing.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/VoiceXA2.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include <writers/QzbWriter.h>

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
namespace rig = plat::audio::testing;
using Driver::StreamBuffer;
using Driver::StreamDataTransferEx;
using qzbtest::Bytes;

namespace {

// A stream bank's ring over a whole file held in memory: at most chunk contiguous bytes are
// readable at a time, as from a ring that wraps, and reading stops at the loop end.
class RingDouble : public Driver::IStreamRing {
public:
    // Builds a one-sound bank around the audio and keeps just its audio entry: 32 bytes plus the
    // format header, whose length is the word at offset 24 of the entry. A header of 50 bytes
    // would give an entry of 82. The track and sound exist so that the writer has a complete bank
    // to lay out.
    RingDouble(const qzbtest::AudioSpec& audio, std::uint32_t block, std::size_t extra) : block_(block) {
        qzbtest::BankSpec spec;
        qzbtest::SoundSpec s;
        s.tracks = {0};
        spec.sounds = {s};
        spec.tracks = {{0, 0}};
        spec.audio = {audio};
        qzbtest::Layout layout;
        const Bytes bank = qzbtest::Build(spec, &layout);
        const std::size_t at = layout.audio[0];
        entry_.assign(bank.begin() + std::ptrdiff_t(at),
                      bank.begin() + std::ptrdiff_t(at + 32 + qzbtest::Get32(bank, at + 24)));
        // Positions, loopStart and loopEnd count from the start of the audio data, not from the
        // start of the bank.
        data_ = audio.data;
        // Three read blocks plus the extra bytes, so block 5000 gives 15000 + extra. heapMemory_
        // is declared before heap_ and is therefore destroyed after it.
        heapMemory_.reset(new std::uint8_t[3 * block + extra]);
        heap_.Setup(heapMemory_.get(), 3 * block + extra);
    }
    const std::uint8_t* GetReadPointer() override { return data_.data() + position; }
    // The smallest of chunk and what is left before the limit, which is the data size while
    // loopEnd is 0. With chunk 700, limit 1000 and position 600 the answer is 400. The inner min
    // keeps a position past the limit at 0, where a plain unsigned subtraction would wrap to a
    // huge count.
    std::uint32_t GetReadableBytes() override {
        const std::uint32_t limit = loopEnd ? loopEnd : std::uint32_t(data_.size());
        return std::min(chunk, limit - std::min(limit, position));
    }
    void Consume(std::uint32_t bytes) override { position += bytes; }
    // A loopEnd of 0 means no loop, so this stays false and the data end decides. When the loop
    // ends with the data, this and IsAtDataEnd are both true at the same position.
    bool IsAtLoopEnd() override { return loopEnd && position >= loopEnd; }
    void WrapLoop() override {
        position = loopStart;
        ++wraps;
    }
    bool IsAtDataEnd() override { return position >= data_.size(); }
    const std::uint8_t* GetAudioEntry() override { return entry_.data(); }
    const std::uint8_t* GetAudioEntryEnd() override { return entry_.data() + entry_.size(); }
    std::uint32_t GetReadBlockSize() override { return block_; }
    Driver::SdPoolHeap& GetPoolHeap() override { return heap_; }
    const Bytes& Data() const { return data_; }

    // Tests change this between fills. 0 imitates a ring whose data has not arrived, and a value
    // above the data size hands out everything up to the limit in one piece.
    std::uint32_t chunk = 700;
    std::uint32_t position = 0, loopStart = 0, loopEnd = 0;
    int wraps = 0;

private:
    std::uint32_t block_;
    Bytes entry_, data_;
    std::unique_ptr<std::uint8_t[]> heapMemory_;
    Driver::SdPoolHeap heap_;
};

// Gives an empty vector when the file can't be opened. The loop variable is an int so that a byte
// of 0xFF is not taken for EOF.
Bytes ReadFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    Bytes b;
    if (!f) return b;
    for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(std::uint8_t(c));
    std::fclose(f);
    return b;
}

// A tone with noise made by sox, as MS ADPCM (sox) and Ogg Vorbis (oggenc), and oggdec's decode.
class StreamTransferTest : public ::testing::Test {
protected:
    // Makes the audio once per suite, since running the tools for each test would be slow.
    // StreamVoiceTest inherits this function, so it runs again for that suite and assigns the
    // statics anew after the earlier suite's teardown deleted them. A failing tool ends the setup
    // at its ASSERT.
    static void SetUpTestSuite() {
        char folder[] = "/tmp/streamtransferXXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the template has to be a
        // writable array and not a string literal.
        ASSERT_NE(nullptr, mkdtemp(folder));
        const std::string dir = folder;
        ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 " + dir + "/tone.wav synth 2 sine 500 pinknoise vol 0.5").c_str()));
        ASSERT_EQ(0, std::system(("sox " + dir + "/tone.wav -e ms-adpcm " + dir + "/adpcm.wav").c_str()));
        ASSERT_EQ(0, std::system(("oggenc -Q -o " + dir + "/tone.ogg " + dir + "/tone.wav").c_str()));
        // Raw output has no file header, so the whole file is 16-bit samples, left and right
        // interleaved, and half its byte count is the sample count.
        ASSERT_EQ(0, std::system(("oggdec -Q -R -o " + dir + "/decoded.raw " + dir + "/tone.ogg").c_str()));
        adpcm_ = new qzbtest::AudioSpec(qzbtest::WaveAudio(dir + "/adpcm.wav"));
        ogg_ = new qzbtest::AudioSpec(qzbtest::OggAudio(dir + "/tone.ogg"));
        const Bytes raw = ReadFile(dir + "/decoded.raw");
        reference_ = new std::vector<std::int16_t>(raw.size() / 2);
        std::memcpy(reference_->data(), raw.data(), reference_->size() * 2);
        std::system(("rm -rf " + dir).c_str());
    }
    static void TearDownTestSuite() {
        delete adpcm_;
        delete ogg_;
        delete reference_;
    }
    // Little-endian 16-bit value from bytes 12 and 13 of the format header. Bytes 0 and 8 would
    // give 0 | 8 << 8 = 2048.
    static std::uint32_t BlockAlign() { return std::uint32_t(adpcm_->formatHeader[12] | adpcm_->formatHeader[13] << 8); }
    // Fills until a result other than 0 and 3, at most limit; the samples and the results.
    static std::vector<std::int16_t> Drain(StreamDataTransferEx& t, int limit, std::vector<std::int32_t>* results) {
        std::vector<std::int16_t> out;
        for (int i = 0; i < limit; ++i) {
            StreamBuffer b;
            const std::int32_t r = t.FillStreamBuffer(b);
            results->push_back(r);
            // The buffer is appended before the result is looked at, because the fill that reports
            // the end may still carry samples. Sizes are in bytes, hence the division by two.
            const auto* s = reinterpret_cast<const std::int16_t*>(b.data);
            out.insert(out.end(), s, s + b.size / 2);
            if (r != StreamDataTransferEx::kMore && r != StreamDataTransferEx::kLooped) break;
        }
        return out;
    }
    bool Logged(const std::string& line) const { return log_.Text().find(line) != std::string::npos; }
    static qzbtest::AudioSpec* adpcm_;
    static qzbtest::AudioSpec* ogg_;
    static std::vector<std::int16_t>* reference_;
    memtest::LogCapture log_;
};
qzbtest::AudioSpec* StreamTransferTest::adpcm_ = nullptr;
qzbtest::AudioSpec* StreamTransferTest::ogg_ = nullptr;
std::vector<std::int16_t>* StreamTransferTest::reference_ = nullptr;

// Two parts: a plain run to the end of the data, compared byte for byte, and a loop whose wraps
// are counted fill by fill.
TEST_F(StreamTransferTest, AdpcmFillsAreWholeBlocksOfAtMostOneReadBlock) {
    ASSERT_EQ(12, adpcm_->format);
    const std::uint32_t align = BlockAlign();
    ASSERT_GT(align, 0u);
    RingDouble ring(*adpcm_, 5000, Driver::kAdpcmStreamWorkExtra);
    // With a block of 2048 bytes a piece would be 6161 bytes, so pieces stop inside a block. The
    // read block of 5000 would then have room for two whole blocks, 4096 bytes, and a fill must
    // not hand out the rest.
    ring.chunk = 3 * align + 17;  // pieces of the ring not cut at blocks
    auto* t = Driver::XA2::AdpcmStreamDataTransferEx::Create(ring, align);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(StreamDataTransferEx::kAdpcm, t->GetStreamKind());
    Bytes copied;
    std::int32_t r = 0;
    // The count bounds the loop, so a transfer that never reports its end fails the test instead
    // of hanging it.
    for (int i = 0; i < 10000 && r == 0; ++i) {
        StreamBuffer b;
        r = t->FillStreamBuffer(b);
        EXPECT_LE(b.size, 5000u);
        EXPECT_EQ(0u, b.size % align);
        copied.insert(copied.end(), b.data, b.data + b.size);
    }
    EXPECT_EQ(StreamDataTransferEx::kEnded, r);
    // An incomplete block at the end of the data is dropped: 10000 bytes in blocks of 2048 would
    // give 8192.
    const std::size_t whole = ring.Data().size() - ring.Data().size() % align;
    ASSERT_EQ(whole, copied.size());
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), ring.Data().begin()));
    // The transfer lies in the ring's work area, so it is destroyed in place and not deleted, and
    // this has to happen while the ring still exists.
    StreamDataTransferEx::DestroyInPlace(t);

    // A loop of four blocks wraps until the end is requested, then ends there.
    RingDouble looped(*adpcm_, 6 * align, Driver::kAdpcmStreamWorkExtra);
    // The read block has room for six blocks but the loop ends after five. The first fill gives
    // blocks 0 to 4 and wraps, the second gives blocks 1 to 4 and wraps again. A fill therefore
    // stops at the loop end and doesn't top itself up from the loop start.
    looped.loopStart = align, looped.loopEnd = 5 * align;
    looped.chunk = 100000;
    t = Driver::XA2::AdpcmStreamDataTransferEx::Create(looped, align);
    StreamBuffer b;
    EXPECT_EQ(StreamDataTransferEx::kMore, t->FillStreamBuffer(b));
    EXPECT_EQ(5 * align, b.size);
    EXPECT_EQ(1, looped.wraps);
    EXPECT_EQ(StreamDataTransferEx::kMore, t->FillStreamBuffer(b));
    EXPECT_EQ(4 * align, b.size);
    EXPECT_EQ(2, looped.wraps);
    t->RequestEnd();
    EXPECT_EQ(StreamDataTransferEx::kEnded, t->FillStreamBuffer(b));
    EXPECT_EQ(2, looped.wraps);
    StreamDataTransferEx::DestroyInPlace(t);
}

TEST_F(StreamTransferTest, OggStreamsDecodeAsOggdecThroughTheRingsPieces) {
    // 700 bytes cut Ogg pages and packets apart, so the decoder has to carry partial input over
    // between reads. 100000 offers far larger pieces. Both must give the same samples.
    for (std::uint32_t chunk : {700u, 100000u}) {
        SCOPED_TRACE(chunk);
        RingDouble ring(*ogg_, 4096, Driver::kOggStreamWorkExtra);
        ring.chunk = chunk;
        auto* t = Driver::OggVorbisStreamDataTransferEx::Create(ring, ring.GetAudioEntry() + 32);
        ASSERT_NE(nullptr, t);  // three blocks and the transfer fit the work area
        std::vector<std::int32_t> results;
        const std::vector<std::int16_t> out = Drain(*t, 10000, &results);
        EXPECT_EQ(StreamDataTransferEx::kEnded, results.back());
        ASSERT_EQ(reference_->size(), out.size());
        int worst = 0;
        // The subtraction is done in int, so opposite extremes can't overflow. A difference of 1
        // allows for rounding a float sample to 16 bits differently from oggdec.
        for (std::size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - (*reference_)[i]));
        EXPECT_LE(worst, 1);
        StreamBuffer b;
        EXPECT_EQ(StreamDataTransferEx::kEnded, t->FillStreamBuffer(b));  // and stays ended
        EXPECT_EQ(0u, b.size);
        StreamDataTransferEx::DestroyInPlace(t);
    }
}

TEST_F(StreamTransferTest, AnOggStreamLoopsUntilItsEndIsRequested) {
    RingDouble ring(*ogg_, 4096, Driver::kOggStreamWorkExtra);
    // Loop back to the first page past a third of the data.
    const Bytes& data = ring.Data();
    // Starting the loop on an "OggS" mark makes the decoder resume at a page and not inside one.
    // The bound of four bytes keeps memcmp inside the data.
    std::uint32_t loopStart = std::uint32_t(data.size() / 3);
    while (loopStart + 4 < data.size() && std::memcmp(data.data() + loopStart, "OggS", 4) != 0) ++loopStart;
    ring.loopStart = loopStart;
    ring.loopEnd = std::uint32_t(data.size());
    auto* t = Driver::OggVorbisStreamDataTransferEx::Create(ring, ring.GetAudioEntry() + 32);
    std::vector<std::int32_t> results;
    // The limit of 150 fills is what stops this call. It has to be long enough to pass the loop
    // end once, which the wrap count and the output size confirm.
    const std::vector<std::int16_t> out = Drain(*t, 150, &results);
    EXPECT_EQ(150u, results.size());  // never ends on its own
    EXPECT_GE(ring.wraps, 1);
    EXPECT_NE(results.end(), std::find(results.begin(), results.end(), StreamDataTransferEx::kLooped));
    EXPECT_GT(out.size(), reference_->size());
    t->RequestEnd();
    // Taken after the request: the rest of the data may still be decoded, but the ring must not be
    // wrapped again.
    const int wraps = ring.wraps;
    results.clear();
    Drain(*t, 1000, &results);
    EXPECT_EQ(StreamDataTransferEx::kEnded, results.back());
    EXPECT_EQ(wraps, ring.wraps);
    StreamDataTransferEx::DestroyInPlace(t);
}

class StreamVoiceTest : public StreamTransferTest {
protected:
    // The null output and the closed gate are in place before the sound system starts, so no audio
    // is mixed except through runQuantum and the results don't depend on real time.
    void SetUp() override {
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        rig::setGate(true);
        SoundSystem::Initialize(0, "MAX_SOUND 2\nOUTPUT_CHANNELS 2\nEND\n");
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        Driver::XA2::AudioXA2::SetDownmixVoice(nullptr);
    }
    void TearDown() override {
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        rig::reset();
    }
    // Clears the capture first, so the peak covers this call's quanta alone, over both outputs.
    // Each quantum is followed by an update of 10 ms, which gives the voice its chance to refill.
    // It may be called again on a voice that is already playing.
    float PlayAndPeak(Driver::XA2::VoiceXA2* v, int quanta) {
        rig::clearCapture();
        v->Play();
        float peak = 0.0f;
        for (int i = 0; i < quanta; ++i) {
            EXPECT_TRUE(rig::runQuantum());
            v->Update(10);
        }
        for (const rig::Quantum& q : rig::capturedQuanta())
            for (float s : q.samples) peak = std::max(peak, std::fabs(s));
        return peak;
    }
};

TEST_F(StreamVoiceTest, AVoicePlaysOggAndAdpcmStreamsAndRefusesOtherFormats) {
    for (const qzbtest::AudioSpec* audio : {ogg_, adpcm_}) {
        SCOPED_TRACE(audio->format);
        RingDouble ring(*audio, 4096, Driver::kOggStreamWorkExtra);
        ring.chunk = 100000;
        auto* v = static_cast<Driver::XA2::VoiceXA2*>(Driver::VoicePool::Acquire());
        ASSERT_NE(nullptr, v);
        ASSERT_TRUE(v->SetStreamData(&ring));
        EXPECT_EQ(Driver::VoiceState::Prepared, v->GetState());
        EXPECT_GT(PlayAndPeak(v, 2), 0.1f);
        // The position after two quanta includes what was read ahead. Forty more quanta can't be
        // served from that, so a larger position afterwards proves refilling.
        const std::uint32_t primed = ring.position;
        EXPECT_GT(PlayAndPeak(v, 40), 0.1f);
        EXPECT_GT(ring.position, primed);  // refilled while it played
        log_.Clear();
        EXPECT_FALSE(v->Seek(100));
        EXPECT_TRUE(Logged("[sd][driver][xa2] seek not support"));
        v->Stop();
        Driver::VoicePool::Release(v);
    }
    RingDouble pcm(qzbtest::PcmAudio(std::vector<std::int16_t>(4800, 1000), 1, 48000), 4096, Driver::kOggStreamWorkExtra);
    auto* v = static_cast<Driver::XA2::VoiceXA2*>(Driver::VoicePool::Acquire());
    // PCM has no stream transfer here: the call answers false, logs the format number and leaves
    // the voice Idle, so it goes back to the pool without a Stop.
    EXPECT_FALSE(v->SetStreamData(&pcm));
    EXPECT_TRUE(Logged("[sd][driver][xa2] can't play format[1]!!!!"));
    EXPECT_EQ(Driver::VoiceState::Idle, v->GetState());
    Driver::VoicePool::Release(v);
}

// A ring that has read nothing yet: the voice keeps trying and plays once data comes.
TEST_F(StreamVoiceTest, AStreamThatStartsEmptyIsRetriedUntilDataComes) {
    RingDouble ring(*ogg_, 4096, Driver::kOggStreamWorkExtra);
    // Nothing is readable, yet SetStreamData still succeeds. An empty ring is a reason to wait,
    // unlike a format that can't be played, and the output is exactly 0 until chunk is raised.
    ring.chunk = 0;
    auto* v = static_cast<Driver::XA2::VoiceXA2*>(Driver::VoicePool::Acquire());
    ASSERT_TRUE(v->SetStreamData(&ring));
    EXPECT_EQ(0.0f, PlayAndPeak(v, 3));
    ring.chunk = 700;
    EXPECT_GT(PlayAndPeak(v, 20), 0.1f);
    v->Stop();
    Driver::VoicePool::Release(v);
}

// The least a track needs from its sound. There is no bank, since the audio comes from the ring.
struct StreamOwner : Driver::ITrackOwner {
    std::int32_t GetLabelNumber() const override { return 2001; }
    std::int32_t GetBusNumber() const override { return 0; }
    std::uint8_t GetSoundType() const override { return 1; }
    Driver::Bank* GetBank() const override { return nullptr; }
    bool IsLooping() const override { return false; }
    bool CentresUnderProLogic() const override { return false; }
    bool HasPanFlag() const override { return false; }
    bool UsesVolumeCurve() const override { return false; }
    bool FollowsGlobalPitch() const override { return false; }
    bool IsReverbSendEnabled() const override { return false; }
    bool GetRequestOption() const override { return false; }
    std::uint32_t GetRequestMark() const override { return 0; }
    float GetControlValue() const override { return 0.0f; }
    void SetControlValue(float) override {}
    void Stop(std::uint32_t) override {}
};

TEST_F(StreamVoiceTest, ATrackWhoseStreamIsRefusedBecomesAZombie) {
    StreamOwner owner;
    std::unique_ptr<Driver::Track> track(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) Driver::Track);
    track->Initialize(0, true);
    track->Attach(&owner, 0);
    RingDouble ogg(*ogg_, 4096, Driver::kOggStreamWorkExtra);
    EXPECT_TRUE(track->SetStreamAudioDataEx(&ogg));
    EXPECT_EQ(Driver::TrackState::Idle, track->GetState());
    // Lets go of the accepted stream, so that the same track can be given the second ring.
    track->Stop(0);
    track->ClearCommands();
    RingDouble pcm(qzbtest::PcmAudio({1, 2, 3, 4}, 1, 48000), 4096, Driver::kOggStreamWorkExtra);
    log_.Clear();
    EXPECT_FALSE(track->SetStreamAudioDataEx(&pcm));
    EXPECT_EQ(Driver::TrackState::Zombie, track->GetState());
    EXPECT_TRUE(Logged("[SD][DRIVER][Track#SetStreamAudioDataEx] Track#SetStreamAudioData is failed. audio play was canceled"));
    // Both rings are declared after the track and so are destroyed before it. Detaching here takes
    // the track off its owner while they still exist.
    track->Detach();
}

}  // namespace
