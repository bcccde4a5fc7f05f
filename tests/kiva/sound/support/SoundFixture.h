// The fixture of the sound tests: the sound system started on the rig's null output with a
// small configuration, banks built with the QZB writer and the track assembler, updates
// driven by hand and the engine log captured.
#pragma once
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../../memory/LogCapture.h"
#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

namespace soundtest {

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
namespace rig = plat::audio::testing;
using Driver::RootSound;
using Driver::SoundContainer;

// Bus 1 holds two sounds, bus 2 four; four tracks in all.
inline const char kConfig[] = "MAX_SOUND 4\nOUTPUT_CHANNELS 2\nBUS A 2 2D\nBUS B 2 2D\nEND\n";

struct EndCallback : Driver::ISoundCallback {
    std::vector<std::int32_t> ids;
    void OnSoundEnd(std::int32_t id) override { ids.push_back(id); }
};

inline std::vector<std::int16_t> Tone(std::size_t frames, double amplitude) {
    std::vector<std::int16_t> s(frames);
    for (std::size_t i = 0; i < frames; ++i) s[i] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * 440.0 * double(i) / 48000.0)));
    return s;
}

class SoundFixture : public ::testing::Test {
protected:
    virtual const char* Config() const { return kConfig; }
    virtual void BeforeInitialize() {}  // devices, say
    void SetUp() override {
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        rig::setGate(true);
        BeforeInitialize();
        SoundSystem::Initialize(0, Config());
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        Driver::XA2::AudioXA2::SetDownmixVoice(nullptr);
        driver_ = SoundSystem::GetSoundDriver();
        ASSERT_NE(nullptr, driver_);
        sounds_ = driver_->GetSoundContainer();
        ASSERT_NE(nullptr, sounds_);
    }
    void TearDown() override {
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        Driver::testing::SetSoundCreateOrder(0);
        rig::reset();
    }
    // A bank numbered 1 with the given sounds over the given track texts and a tone.
    std::uint32_t AddBank(const std::vector<qzbtest::SoundSpec>& sounds, const std::vector<std::string>& tracks) {
        qzbtest::BankSpec spec;
        spec.sounds = sounds;
        for (const std::string& t : tracks) spec.tracks.push_back(tracktest::Assemble(t));
        spec.audio = {qzbtest::PcmAudio(Tone(4800, 16000.0), 1, 48000)};
        return AddSpec(spec);
    }
    std::uint32_t AddSpec(const qzbtest::BankSpec& spec) {
        images_.push_back(std::make_unique<qzbtest::Bytes>(qzbtest::Build(spec)));
        const std::uint32_t id = SoundSystem::AddBank(images_.back()->data(), false);
        EXPECT_NE(0u, id);
        return id;
    }
    static qzbtest::SoundSpec Sound(std::uint8_t type, std::vector<std::uint16_t> tracks, std::uint8_t bus = 1,
                                    std::uint8_t priority = 0, std::uint16_t number = 0) {
        qzbtest::SoundSpec s;
        s.type = type, s.tracks = std::move(tracks), s.bus = bus, s.priority = priority, s.soundNumber = number;
        return s;
    }
    // Creates (not started) sound index of the bank through the driver; null when refused.
    RootSound* Create(std::uint32_t bank, std::int32_t index) {
        Driver::SoundController c;
        driver_->PlaySoundUnplaced(c, bank, index, nullptr, 0, 0, 0);
        return sounds_->FindSound(c.GetId());
    }
    // Millisecond ticks and frame updates of step ms each, for ms in all.
    void Run(int ms, int step = 10) {
        for (int t = 0; t < ms; t += step) {
            sounds_->UpdateMsec(step);
            driver_->UpdateVSYNC(step);
        }
    }
    bool Logged(const std::string& text, int level = 2) const {
        for (const auto& l : log_.Lines())
            if (l.first == level && l.second.find(text) != std::string::npos) return true;
        return false;
    }
    Driver::SoundDriver* driver_ = nullptr;
    SoundContainer* sounds_ = nullptr;
    std::vector<std::unique_ptr<qzbtest::Bytes>> images_;
    memtest::LogCapture log_;
};

}  // namespace soundtest
