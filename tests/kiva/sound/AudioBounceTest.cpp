// The audio bounce: the processor's 16-bit conversion, the header written at the end, the
// start with the first valid buffer, the finish conditions and the size limit, driven as the
// engine drives it; and a capture on the mastering voice read back by sox.
#include <Kiva/Engine/Sd/Driver/XA2/AudioBounceXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/MasterBusXA2.h>
#include <plat/fs/File.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
namespace XA2 = Driver::XA2;
namespace audio = plat::audio;

// Owns a folder of its own for one test and deletes it with its contents. Copying is disabled
// because the first copy to go would remove the folder under the other.
struct TempFolder {
    std::string path;
    TempFolder() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/bounce-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// A file that can't be opened gives an empty vector, which the size check in ExpectHeader then
// reports.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}
// Puts the value together byte by byte, low byte first as in a WAV file, whatever the byte order
// of the host. The caller makes sure that four bytes are there.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::int16_t S16(const std::vector<std::uint8_t>& b, std::size_t at) { return std::int16_t(b[at] | b[at + 1] << 8); }

// Runs the processor without an engine: it locks a format, hands over an open file and then calls
// process directly. The destructor body releases the processor before the members go, so the
// folder is deleted last.
struct Driven {
    XA2::XAPOAudioBounce* p = new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) XA2::XAPOAudioBounce();
    TempFolder folder;
    // Built from folder.path, so it must stay declared after folder.
    std::string file = folder.path + "/capture.wav";
    std::uint32_t channels = 2;
    Driven(std::uint32_t c = 2) : channels(c) {
        // Input and output share one format, and 480 is the largest number of frames a single Run
        // may pass.
        const audio::LockedBuffer b{{audio::kFormatFloat, std::uint16_t(c), 44100, std::uint16_t(c * 4), 32}, 480};
        EXPECT_EQ(audio::kOk, p->lockForProcess(1, &b, 1, &b));
        const plat::fs::Handle h = plat::fs::open(file.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
        // Leaves the first 44 bytes free for the header, whose sizes are known only when the
        // capture ends.
        plat::fs::seek(h, 44, plat::fs::Whence::Begin);
        EXPECT_TRUE(p->SetCaptureFile(h));
    }
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;
    ~Driven() { p->release(); }
    void Run(const std::vector<float>& in, bool valid = true, bool enabled = true) {
        const std::uint32_t frames = std::uint32_t(in.size() / channels);
        // The output starts as 9.0 and its frame count as 0, so a process call that forgets to
        // copy or to report frames fails the checks below, also when the processor is disabled or
        // the input is silent.
        std::vector<float> out(in.size(), 9.0f);
        audio::ProcessBuffer i{const_cast<float*>(in.data()), valid ? audio::BufferFlag::Valid : audio::BufferFlag::Silent, frames};
        audio::ProcessBuffer o{out.data(), audio::BufferFlag::Valid, 0};
        p->process(1, &i, 1, &o, enabled);
        EXPECT_EQ(in, out);  // always a copy
        EXPECT_EQ(frames, o.validFrames);
    }
    std::vector<std::uint8_t> Finish() {
        // FinishNow is only a request; the next process call completes the file, even a disabled
        // one. The silent, disabled buffer provides that call without adding data.
        p->FinishNow();
        Run(std::vector<float>(channels, 0.0f), false, false);
        EXPECT_FALSE(p->IsCapturing());
        return ReadAll(file);
    }
};

void ExpectHeader(const std::vector<std::uint8_t>& b, std::uint32_t dataBytes, std::uint32_t rate) {
    // Returns before the reads below could run past the end of a short file.
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(0, std::memcmp(b.data(), "RIFF", 4));
    // The RIFF size leaves out its own first 8 bytes: 44 + data - 8.
    EXPECT_EQ(dataBytes + 36, U32(b, 4));
    EXPECT_EQ(0, std::memcmp(b.data() + 8, "WAVEfmt ", 8));
    EXPECT_EQ(16u, U32(b, 16));
    EXPECT_EQ(0x00020001u, U32(b, 20));  // PCM, two channels
    EXPECT_EQ(rate, U32(b, 24));
    // Bytes per second: two channels of two bytes make 4 per frame.
    EXPECT_EQ(rate * 4, U32(b, 28));
    EXPECT_EQ(0x00100004u, U32(b, 32));  // block 4, 16 bits
    EXPECT_EQ(0, std::memcmp(b.data() + 36, "data", 4));
    EXPECT_EQ(dataBytes, U32(b, 40));
    EXPECT_EQ(44u + dataBytes, b.size());
}

TEST(AudioBounceTest, SamplesAreClampedScaledAndTruncated) {
    Driven d;
    d.Run({0.5f, 0.5f}, false);  // silent before the first valid buffer: nothing
    d.Run({1.5f, -1.5f, 0.99999f, -0.99999f, 0.0f, 1e-5f});
    d.Run({0.5f, 0.5f}, true, false);  // disabled: nothing
    d.Run({0.5f, 0.5f}, false);         // silent after the start: zeros
    const std::vector<std::uint8_t> b = d.Finish();
    // Three valid frames and one silent frame of 4 bytes each.
    ExpectHeader(b, 16, 44100);
    // The scale is 32767 on both sides, so -32768 doesn't occur. Fractions are cut towards zero:
    // 0.99999 x 32767 = 32766.67 becomes 32766, and 1e-5 gives 0.33 and so 0.
    const std::int16_t expected[8] = {32767, -32767, 32766, -32766, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(expected[i], S16(b, 44 + std::size_t(i) * 2)) << i;
}

TEST(AudioBounceTest, OnlySilentBuffersGiveAnEmptyFile) {
    Driven d;
    // The samples are not zero; the silent flag alone keeps them out of the file.
    d.Run({0.5f, 0.5f, 0.1f, 0.1f}, false);
    ExpectHeader(d.Finish(), 0, 44100);
}

TEST(AudioBounceTest, FinishWhenSilentEndsAtTheFirstBufferThatConvertsToZeros) {
    Driven d;
    d.p->FinishWhenSilent();
    d.Run({0.5f, 0.25f});
    EXPECT_TRUE(d.p->IsCapturing());
    d.Run({1e-5f, -1e-5f, 0.0f, 0.0f});  // zeros after conversion: written, then finished
    EXPECT_FALSE(d.p->IsCapturing());
    // One frame from the first buffer and two from the second: 3 x 4 = 12 bytes. Finish isn't
    // needed, because the file is already complete.
    ExpectHeader(ReadAll(d.file), 12, 44100);
}

TEST(AudioBounceTest, ChannelsPastTheFirstTwoNeverReachTheFile) {
    Driven d(4);
    // Two frames of four channels, of which the first two are kept: 2 x 4 = 8 bytes. 0.5 x 32767 =
    // 16383.5 becomes 16383.
    d.Run({0.5f, -0.5f, 0.9f, 0.9f, 0.25f, -0.25f, 0.9f, 0.9f});
    const std::vector<std::uint8_t> b = d.Finish();
    ExpectHeader(b, 8, 44100);
    EXPECT_EQ(16383, S16(b, 44));
    EXPECT_EQ(-16383, S16(b, 46));
    EXPECT_EQ(8191, S16(b, 48));
}

TEST(AudioBounceTest, ACaptureFinishesBeforeItsDataPassesTheLimit) {
    memtest::LogCapture log;
    Driven d;
    d.p->SetDataLimitForTesting(12);  // three frames
    d.Run({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(d.p->IsCapturing());
    // 8 bytes are written and 8 more would make 16, so one of these two frames still fits and the
    // capture ends at exactly 12.
    d.Run({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(d.p->IsCapturing());
    ExpectHeader(ReadAll(d.file), 12, 44100);
    EXPECT_NE(std::string::npos, log.Text().find("the audio bounce reached its largest size"));
    // The cast comes before the shift because 1 << 31 doesn't fit in an int. With the 36 header
    // bytes added, this limit still fits the unsigned 32-bit size fields.
    EXPECT_EQ(std::int64_t(1) << 31, XA2::XAPOAudioBounce::kMaxDataBytes);
}

// On the mastering voice, with the configuration's bounce flag.
class BounceOutputTest : public SoundFixture {
protected:
    const char* Config() const override { return "MAX_SOUND 4\nOUTPUT_CHANNELS 2\nUSE_BOUNCE\nBUS A 2 2D\nEND\n"; }
    void BeforeInitialize() override {
        // Copied into a string at once, since the pointer from getenv may not survive the setenv
        // below.
        previous_ = std::getenv("XDG_DOCUMENTS_DIR") ? std::getenv("XDG_DOCUMENTS_DIR") : "";
        // Tells a variable that was unset from one that was empty, so TearDown can restore either
        // state.
        had_ = std::getenv("XDG_DOCUMENTS_DIR") != nullptr;
        setenv("XDG_DOCUMENTS_DIR", folder_.path.c_str(), 1);
    }
    void TearDown() override {
        // The sound system shuts down while the variable still points to the folder; the folder
        // itself goes later, with the fixture object.
        SoundFixture::TearDown();
        if (had_)
            setenv("XDG_DOCUMENTS_DIR", previous_.c_str(), 1);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
    }
    TempFolder folder_;
    std::string previous_;
    bool had_ = false;
};

TEST_F(BounceOutputTest, ATwoSecondToneIsReadBySoxAndMatchesTheMasteredQuanta) {
    XA2::AudioBounceXA2* bounce = Driver::SoundEnvironment::GetAudioBounce();
    ASSERT_NE(nullptr, bounce);
    EXPECT_TRUE(bounce->IsBypassed());  // attached disabled
    audio::Voice* master = XA2::AudioXA2::GetMasteringVoice();
    const audio::VoiceDetails details = master->getDetails();
    ASSERT_EQ(2u, details.inputChannels);
    // A looping 440 Hz tone straight into the mastering voice, at its rate.
    audio::WaveFormat format;
    format.formatTag = audio::kFormatFloat;
    format.channels = 2;
    format.samplesPerSec = details.inputSampleRate;
    format.blockAlign = 8;
    format.bitsPerSample = 32;
    format.avgBytesPerSec = details.inputSampleRate * 8;
    // One second of stereo samples. 440 Hz makes whole cycles in that time, so the loop has no
    // jump at its seam.
    std::vector<float> tone(std::size_t(details.inputSampleRate) * 2);
    for (std::size_t f = 0; f < tone.size() / 2; ++f)
        tone[f * 2] = tone[f * 2 + 1] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(f) / details.inputSampleRate));
    audio::SourceVoice* source = nullptr;
    audio::Voice* const sends[] = {master};
    ASSERT_EQ(audio::kOk, XA2::AudioXA2::GetEngine()->createSourceVoice(&source, format, 2.0f, nullptr, {sends, 1}));
    audio::Buffer b;
    b.audioBytes = std::uint32_t(tone.size() * sizeof(float));
    b.audioData = reinterpret_cast<const std::uint8_t*>(tone.data());
    b.loopCount = audio::kLoopInfinite;
    ASSERT_EQ(audio::kOk, source->submitBuffer(b));
    ASSERT_EQ(audio::kOk, source->start());
    ASSERT_TRUE(rig::runQuantum());

    ASSERT_TRUE(bounce->StartCapture("bounce.wav"));
    EXPECT_FALSE(bounce->StartCapture("again.wav"));  // one capture at a time
    // Drops the quanta mastered before the capture, so the first one kept is also the first one in
    // the file.
    rig::clearCapture();
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(rig::runQuantum());  // two seconds of 10 ms quanta
    bounce->FinishCapture(false);
    ASSERT_TRUE(rig::runQuantum());  // this quantum is written, then the file finished
    const std::vector<rig::Quantum> quanta = rig::capturedQuanta();
    EXPECT_FALSE(bounce->GetProcessor()->IsCapturing());
    source->stop();
    source->destroy();

    const std::string path = folder_.path + "/bounce.wav";
    // A quantum of 10 ms is a hundredth of the rate, and 200 + 1 of them are written: at 48000 Hz,
    // 480 x 201 = 96480 frames.
    const std::uint32_t frames = details.inputSampleRate / 100 * 201;
    // Returns what soxi prints for one option, with its error output mixed in so that a failure
    // explains itself. If the command can't be started, the result is empty and the comparison
    // fails.
    auto soxi = [&](const char* option) {
        std::string out;
        FILE* p = popen(("soxi " + std::string(option) + " '" + path + "' 2>&1").c_str(), "r");
        char line[256];
        while (p && std::fgets(line, sizeof line, p)) out += line;
        if (p) {
            EXPECT_EQ(0, pclose(p)) << out;
        }
        return out;
    };
    EXPECT_EQ("2\n", soxi("-c"));
    EXPECT_EQ("16\n", soxi("-b"));
    EXPECT_EQ(std::to_string(details.inputSampleRate) + "\n", soxi("-r"));
    EXPECT_EQ(std::to_string(frames) + "\n", soxi("-s"));
    // The file holds the quanta mastered while it was open; the first one holds the start.
    const std::vector<std::uint8_t> file = ReadAll(path);
    ASSERT_EQ(44u + frames * 4, file.size());
    std::size_t at = 44, worst = 0;
    for (const rig::Quantum& q : quanta) {
        for (std::size_t i = 0; i < q.samples.size() && at + 1 < file.size(); ++i, at += 2) {
            // Repeats the processor's conversion: clamp, scale by 32767, cut towards zero. The
            // check at the end allows a difference of one step.
            const int expected = int(std::min(std::max(q.samples[i], -1.0f), 1.0f) * 32767.0f);
            worst = std::max<std::size_t>(worst, std::size_t(std::abs(expected - S16(file, at))));
        }
    }
    EXPECT_LE(worst, 1u);
}

}  // namespace
