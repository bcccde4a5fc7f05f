// The real driver on the null output under the sound file fixture, with a sound root made by
// the test and taken down after it; banks made by the QZB writer (one held tone each, the
// audible distance given) go into groups of the root's storage as the load command would.
#pragma once
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/SoundModule.h>
#include <app/common/sound/driver/BusProxy.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/os/Process.h>

#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

#include <cstring>
#include <string>
#include <vector>

#include "SoundFileFixture.h"

namespace roottest {

inline FixedName N(const char* text) { return FixedName::fromText(text); }
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
inline std::int32_t count(const std::string& text, const std::string& part) {
    std::int32_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Every bus call, with the driver bus.
class RecordingBusProxy final : public vireo::sound::driver::IBusProxy {
public:
    struct Call {
        char kind;  // 'v' volume, 'p' pause, 'h' hard pause, 'r' resume, 's' stop
        std::int32_t bus;
        float value;
    };
    explicit RecordingBusProxy(std::vector<Call>* calls) : calls_(calls) {}
    void setVolume(std::int32_t bus, float volume, float) override { calls_->push_back({'v', bus, volume}); }
    void pause(std::int32_t bus, float) override { calls_->push_back({'p', bus, 0}); }
    void pauseHard(std::int32_t bus, float) override { calls_->push_back({'h', bus, 0}); }
    void resume(std::int32_t bus, float) override { calls_->push_back({'r', bus, 0}); }
    void stopSounds(std::int32_t bus, float) override { calls_->push_back({'s', bus, 0}); }

private:
    std::vector<Call>* calls_;
};

}  // namespace roottest

class SoundRootTest : public SoundFiles {
protected:
    // Room for every bank of the demo's resident sound files, which some tests load whole.
    static constexpr const char* kConfig = "MAX_SOUND 160\nMAX_BANK 64\nBUS A 160 2D\nEND\n";
    void SetUp() override {
        SoundFiles::SetUp();
        plat::audio::setOutput(plat::audio::Output::Null);
        Varn::Kiva::Engine::Sd::SoundSystem::Initialize(0, kConfig);
        ASSERT_FALSE(Varn::Kiva::Engine::Sd::SoundSystem::IsSilentMode());
        // As the framework runs it: stopped sounds end and banks become removable on their own.
        Varn::Kiva::Engine::Sd::SoundSystem::StartMsecTimer(16, 0xFFFF);
    }
    void TearDown() override {
        vireo::sound::SoundModule::setInstance(nullptr);
        Varn::Kiva::Engine::Sd::SoundSystem::StopMsecTimer();
        vireo::sound::setSoundRootHost({});
        vireo::sound::setSoundSceneHost({});
        Varn::Kiva::Engine::Sd::SoundSystem::StopEverything();
        Varn::Kiva::Engine::Sd::SoundSystem::Shutdown(false);
        Varn::Kiva::Engine::Sd::SoundSystem::testing::Reset();
        plat::audio::testing::reset();
        SoundFiles::TearDown();
    }
    // One bank (a held tone, its sound audible to distance) as (group, name); its bank id.
    std::uint32_t load(const char* group, const char* name, float distance = 1.5f) {
        qzbtest::BankSpec spec;
        qzbtest::SoundSpec sound;
        sound.bus = 1;
        sound.tracks = {0};
        sound.lengthMs = 2500;
        spec.sounds = {sound};
        std::array<std::uint8_t, 128> param{};
        std::memcpy(param.data() + 52, &distance, 4);  // little-endian host
        spec.params = {param};
        spec.tracks = {tracktest::Assemble("SelectAudio bank=1 index=0\nNoteOn\nWait ms=60000\nKeyOff\nEnd")};
        spec.audio = {qzbtest::PcmAudio(std::vector<std::int16_t>(480, 1000), 1, 48000)};
        const qzbtest::Bytes image = qzbtest::Build(spec);
        vireo::sound::MemoryBank* bank = vireo::sound::MemoryBank::getInstance();
        vireo::sound::SoundBlock* block = bank->allocate(std::int32_t(image.size()));
        std::memcpy(block->Lock(), image.data(), image.size());
        block->Unlock();
        bank->account(block, true);
        vireo::sound::SoundBlock* child = block->CreateSubHandle(0, std::uint32_t(image.size()), 128, "child");
        vireo::sound::ResourceStorage* storage = vireo::sound::SoundModule::getResourceStorage();
        EXPECT_TRUE(storage->addSingleResource(roottest::N(group), roottest::N(name), block, child));
        return storage->getDataId(roottest::N(group), roottest::N(name));
    }
    static void settle() {
        Varn::Kiva::Engine::Sd::SoundSystem::UpdateMSEC();
        Varn::Kiva::Engine::Sd::SoundSystem::UpdateVSYNC(10);
    }
};
