// The audio engine of the driver on the null output: creation with its messages and the
// device choice over the rig's device lists, the voice tables and the report section.
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace rig = plat::audio::testing;
using Driver::XA2::AudioXA2;

namespace {

// The engine lives in static members of AudioXA2, so what one test leaves would reach the next.
// SetUp selects the null output, and TearDown clears first the driver's state and then the rig's
// device lists and failures.
class AudioXA2Test : public ::testing::Test {
protected:
    void SetUp() override { plat::audio::setOutput(plat::audio::Output::Null); }
    void TearDown() override {
        Driver::XA2::testing::Reset();
        rig::reset();
    }
    // The newline is part of the search, so the text must reach the end of a logged line. Its
    // start is not anchored: other text may stand before it on the same line.
    bool Logged(const std::string& line) const { return log_.Text().find(line + "\n") != std::string::npos; }
    memtest::LogCapture log_;
};

// Only 8 channels get the mask 0x63F; a device of 6 gets 0x3 just like a stereo one. The id and
// name stay as the structure's defaults, and the report test fills them where it needs them.
plat::audio::DeviceDetails Device(std::uint32_t role, std::uint32_t channels, std::uint32_t rate) {
    plat::audio::DeviceDetails d;
    d.role = role;
    d.channels = channels;
    d.sampleRate = rate;
    d.channelMask = channels == 8 ? 0x63Fu : 0x3u;
    return d;
}

// The rows fix the choice: a device with the game bit wins, otherwise the last one with a nonzero
// role, and role 0 alone is not enough. With roles media, media and 0 the second device is taken,
// giving 6 channels at 96000. A failed creation leaves 2 channels and 44100.
TEST_F(AudioXA2Test, CreationChoosesTheDeviceOrFailsWithItsMessage) {
    const std::uint32_t kGame = plat::audio::kRoleGame, kMedia = plat::audio::kRoleMultimedia;
    struct Case {
        const char* name;
        std::vector<plat::audio::DeviceDetails> devices;
        rig::Call failing;  // Count_: nothing fails
        bool created;
        const char* message;
        std::int32_t channels;
        std::uint32_t rate;
    };
    const char* kCreated = "[sd][Driver] =====Create SoundEngine XAudio2 Mode";
    const char* kNoDevice = "[sd][Driver][XA2] Error: Sound Device is not found.";
    const Case cases[] = {
        {"one device of role 0", {Device(0, 2, 48000)}, rig::Call::Count_, false, kNoDevice, 2, 44100},
        {"the second has the game bit", {Device(kMedia, 2, 44100), Device(kGame | kMedia, 8, 48000), Device(kMedia, 6, 96000)},
         rig::Call::Count_, true, kCreated, 8, 48000},
        {"without the game bit the last with a role", {Device(kMedia, 2, 44100), Device(kMedia, 6, 96000), Device(0, 8, 48000)},
         rig::Call::Count_, true, kCreated, 6, 96000},
        {"no device at all", {}, rig::Call::Count_, false, kNoDevice, 2, 44100},
        {"the count fails", {Device(kGame, 2, 48000)}, rig::Call::GetDeviceCount, false, kNoDevice, 2, 44100},
        {"the engine cannot be made", {Device(kGame, 2, 48000)}, rig::Call::CreateEngine, false,
         "[sd][Driver][XA2] Error: XAudio2Create.", 2, 44100},
        {"the runtime cannot be held", {Device(kGame, 2, 48000)}, rig::Call::LockRuntime, false,
         "[sd][Driver][XA2] Error: CoGetClassObject.", 2, 44100},
    };
    const Driver::ConfigReader config(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig::setDevices(c.devices);
        // A failing count and an empty list end in the same message, while the engine and runtime
        // failures each have their own.
        if (c.failing != rig::Call::Count_) rig::failCall(c.failing, plat::audio::kFail);
        log_.Clear();
        EXPECT_EQ(c.created, AudioXA2::Create(config));
        EXPECT_TRUE(Logged(c.message));
        EXPECT_EQ(c.created, AudioXA2::IsInitialized());
        EXPECT_EQ(c.created, AudioXA2::GetEngine() != nullptr);
        EXPECT_EQ(c.channels, AudioXA2::GetDeviceChannels());
        // The mastering rate follows the chosen device, while the submix rate is 44100 in every
        // row, even beside a device of 96000.
        EXPECT_EQ(c.rate, AudioXA2::GetMasteringSampleRate());
        EXPECT_EQ(44100u, AudioXA2::GetSubmixSampleRate());
        // A rate slightly above 44100 comes down to it and an exact one stays. Both are checked
        // when the test is compiled.
        static_assert(AudioXA2::RoundOutputSampleRate(44199) == 44100);
        static_assert(AudioXA2::RoundOutputSampleRate(44100) == 44100);
        // An engine left over from a successful row would make the next Create answer true without
        // making a new one, so each row has to end with none.
        Driver::XA2::testing::Reset();
        rig::reset();
        // SetUp runs once for the test, not once for each row, so the null output is selected
        // again here.
        plat::audio::setOutput(plat::audio::Output::Null);
    }
}

TEST_F(AudioXA2Test, WithoutAnOpenableDeviceTheNullOutputIsUsedAndSaidOnce) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // The text is copied because a later setenv may invalidate what getenv returned. After this,
    // the old pointer is only tested for null.
    const std::string saved = old ? old : "";
    plat::audio::setOutput(plat::audio::Output::Device);
    const Driver::ConfigReader config("END\n");
    const std::string line = "[sd][Driver][XA2] no output device can be opened: the null output is used\n";
    // Two full rounds of creating and destroying show that the message belongs to the process and
    // not to one engine: the second fallback happens without a word.
    for (int round = 0; round < 2; ++round) {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        ASSERT_TRUE(AudioXA2::Create(config));
        // Falling back to the null output is not the silent mode; that flag stays off.
        EXPECT_FALSE(AudioXA2::IsSilent());
        AudioXA2::Destroy();
    }
    const std::string text = log_.Text();
    EXPECT_NE(std::string::npos, text.find(line));
    // The first and the last occurrence are at the same position only if the line was logged
    // exactly once.
    EXPECT_EQ(text.find(line), text.rfind(line));
    // A variable that was absent is unset again, not left behind as an empty string.
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// CheckRuntimeVersion answers true only in the row without a message, yet Create succeeds in every
// row. The result of the check therefore must not be used to stop start-up.
TEST_F(AudioXA2Test, TheRuntimeCheckOnlyLogs) {
    struct Case {
        plat::audio::RuntimeVersion version;
        const char* message;  // null: nothing logged
    };
    const Case cases[] = {
        {{true, 1024, plat::audio::kRuntimeVersion}, nullptr},
        {{false, 0, 0}, "[sd][Driver][XA2] DirectX Version error!! --> Silent Mode"},
        {{true, 4096, plat::audio::kRuntimeVersion}, "[sd][Driver][XA2] DirectX Version Check error!! OVER 4096"},
        {{true, 1024, 0x00090015u}, "[sd][Driver][XA2] DirectX Version error!! --> Silent Mode"},
    };
    const Driver::ConfigReader config(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "9.22");
        rig::setRuntimeVersion(c.version);
        log_.Clear();
        EXPECT_EQ(c.message == nullptr, AudioXA2::CheckRuntimeVersion());
        // Clearing here makes sure that the message looked for next comes from Create and not from
        // the direct check above.
        log_.Clear();
        EXPECT_TRUE(AudioXA2::Create(config));  // start-up goes on either way
        // A row without a message still needs some text to search for, since a std::string cannot
        // be built from null. The word "none" stands in and must not be found.
        EXPECT_EQ(c.message != nullptr, Logged(c.message ? c.message : "none"));
        // A second creation checks again and answers true without a second engine.
        plat::audio::Engine* first = AudioXA2::GetEngine();
        log_.Clear();
        EXPECT_TRUE(AudioXA2::Create(config));
        EXPECT_EQ(first, AudioXA2::GetEngine());
        EXPECT_FALSE(Logged("[sd][Driver] =====Create SoundEngine XAudio2 Mode"));
        EXPECT_EQ(c.message != nullptr, Logged(c.message ? c.message : "none"));
        Driver::XA2::testing::Reset();
    }
}

TEST_F(AudioXA2Test, VoiceTablesAnswerWithinTheirSizeAndLogOutside) {
    const Driver::ConfigReader config(nullptr);  // three buses, one reverb record
    ASSERT_TRUE(AudioXA2::Create(config));
    // Made-up addresses serve as voices. The test only compares them, so they need to differ from
    // each other but need not point at anything.
    auto* reverb = reinterpret_cast<plat::audio::Voice*>(0x10);
    auto* dry = reinterpret_cast<plat::audio::Voice*>(0x20);
    AudioXA2::RegisterReverbVoices(reverb, dry);
    AudioXA2::RegisterReverbVoices(dry, reverb);  // no room: ignored
    log_.Clear();
    EXPECT_EQ(reverb, AudioXA2::GetReverbVoice(0));
    EXPECT_EQ(dry, AudioXA2::GetReverbDryVoice(0));
    // Bus 2 is the last of three: no voice is registered there, so the answer is null without a
    // message. Number 3 below is also null, but it is outside the table and logs.
    EXPECT_EQ(nullptr, AudioXA2::GetSubmixVoice(2));
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_EQ(nullptr, AudioXA2::GetReverbVoice(1));
    EXPECT_TRUE(Logged("[SD][DRIVER][XA2] Invalid ReverbSubmixVoice (Number: 1)"));
    EXPECT_EQ(nullptr, AudioXA2::GetReverbDryVoice(7));
    EXPECT_TRUE(Logged("[SD][DRIVER][XA2] Invalid ReverbSubmixVoice (Number: 7)"));
    EXPECT_EQ(nullptr, AudioXA2::GetSubmixVoice(3));
    EXPECT_TRUE(Logged("[SD][DRIVER][XA2] Invalid SubmixVoice (Number: 3)"));

    // The output voice is the mastering voice until a downmix voice is set, which then takes
    // precedence.
    AudioXA2::SetMasteringVoice(reverb);
    EXPECT_EQ(reverb, AudioXA2::GetOutputVoice());
    AudioXA2::SetDownmixVoice(dry);
    EXPECT_EQ(dry, AudioXA2::GetOutputVoice());
    // Both slots are emptied so that the made-up addresses are not still set when TearDown resets
    // the driver.
    AudioXA2::SetMasteringVoice(nullptr);
    AudioXA2::SetDownmixVoice(nullptr);
}

TEST_F(AudioXA2Test, TheReportListsDevicesAndPerformance) {
    std::vector<plat::audio::DeviceDetails> devices = {Device(plat::audio::kRoleGame, 8, 48000), Device(0, 2, 44100)};
    std::snprintf(devices[0].id, sizeof devices[0].id, "rig-0");
    std::snprintf(devices[0].name, sizeof devices[0].name, "Rig Surround");
    rig::setDevices(devices);
    const Driver::ConfigReader config(nullptr);
    ASSERT_TRUE(AudioXA2::Create(config));
    std::vector<char> buffer(4096);
    Driver::TextBuilder text(buffer.data(), buffer.size());
    AudioXA2::WriteReport(text);
    const std::string report = text.Text();
    // Position 0 means that the section starts the report. The expected text stops before the
    // engine's address, which differs from run to run.
    EXPECT_EQ(0u, report.find("[XAudio]\ninitialized = 1\nsoundOfSilence = 0\npXA2Engine = "));
    EXPECT_NE(std::string::npos,
              report.find("XA2DeviceCount = 2\nDevice[0] Id= rig-0 Name= Rig Surround Role= 8 Channel= 8 Mask= 0x63f\n"
                          "Device[1] Id=  Name=  Role= 0 Channel= 2 Mask= 0x3\nSinceLastQuery = "));
    EXPECT_NE(std::string::npos, report.find("\nXApo Resampler= "));

    // The last argument limits the failure to one call: device 0 gets the error line and device 1
    // is still listed after it.
    rig::failCall(rig::Call::GetDeviceDetails, plat::audio::kFail, 1);
    Driver::TextBuilder second(buffer.data(), buffer.size());
    AudioXA2::WriteReport(second);
    EXPECT_NE(std::string::npos, std::string(second.Text()).find("Device[0]ERROR!\nDevice[1] Id="));

    // A failing count replaces the device list with its code in hexadecimal, and the section then
    // ends before the performance lines.
    rig::failCall(rig::Call::GetDeviceCount, 0x88960001u, 1);
    AudioXA2::SetSilent(true);
    Driver::TextBuilder third(buffer.data(), buffer.size());
    AudioXA2::WriteReport(third);
    const std::string failed = third.Text();
    EXPECT_NE(std::string::npos, failed.find("soundOfSilence = 1\n"));
    EXPECT_NE(std::string::npos, failed.find("XA2DeviceError = 88960001\n"));
    EXPECT_EQ(std::string::npos, failed.find("SinceLastQuery"));
}

}  // namespace
