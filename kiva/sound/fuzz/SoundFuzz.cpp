// libFuzzer entry over sounds of a bank: byte 0 chooses a loop count (bits 0-1), a level
// (bits 2-3), a pause (bit 4) and a stop fade (bit 5); the rest is a QZB image in a block of
// exactly its size. A bank that registers has every sound created (its attribute record run
// against the sounds already playing), started, steered through its controller and updated
// on the null output, then stopped; nothing may read outside the image, hang or leak a track.
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <plat/audio/Audio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

void Run(Driver::SoundDriver* driver, int steps) {
    for (int i = 0; i < steps; ++i) {
        driver->GetSoundContainer()->UpdateMsec(16);
        driver->UpdateVSYNC(16);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::audio::setOutput(plat::audio::Output::Null);
    SoundSystem::Initialize(0, "MAX_SOUND 8\nOUTPUT_CHANNELS 2\nBUS A 4 2D\nBUS B 4 2D\nEND\n");
    std::atexit([] { SoundSystem::Shutdown(false); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;  // a length of 0 would mean "unknown" to AddBank
    const std::uint8_t mode = data[0];
    const std::size_t length = size - 1;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[length ? length : 1]);
    if (length) std::memcpy(block.get(), data + 1, length);
    Driver::SoundDriver* driver = SoundSystem::GetSoundDriver();
    if (!driver) return 0;
    const std::uint32_t id = driver->AddBank(block.get(), false, length);
    if (!id) return 0;
    Driver::SoundContainer* sounds = driver->GetSoundContainer();
    const std::int32_t count = driver->GetBankContainer()->GetBank(id)->GetSoundCount();
    for (std::int32_t i = 0; i < count && i < 64; ++i) {
        Driver::SoundController c;
        driver->PlaySoundUnplaced(c, id, i, nullptr, 0, 0, 0);
        Driver::RootSound* s = sounds->FindSound(c.GetId());
        if (!s) continue;
        s->SetLoopCount(mode & 3);
        s->Play();
        s->SelectLevel((mode >> 2) & 3, false);
        if (mode & 16) s->Pause(100);
        s->SetControlValue(0.5f, 0);
        Driver::RootSound::VoiceRequirement need;
        s->GetMaxUseVoice(need, 100);
        c.SetVolume(0.5f, 20);
        c.SetSend(1.0f, 30);
        float range[4];
        c.GetRange(&range[0], &range[1], &range[2], &range[3]);
        Run(driver, 4);
    }
    driver->StopAllSounds((mode & 32) ? 50 : 0);
    for (int i = 0; i < 200 && !driver->AreAllSoundsStopped(); ++i) Run(driver, 1);
    // A bank may give a voice a release of hours: let that much time pass in a few long
    // steps, so only a sound that never ends is caught below.
    for (int i = 0; i < 4 && !driver->AreAllSoundsStopped(); ++i) {
        driver->GetSoundContainer()->UpdateMsec(1 << 28);
        driver->UpdateVSYNC(1 << 28);
    }
    Run(driver, 2);
    // Every stopped sound ends and gives its tracks back.
    if (!driver->AreAllSoundsStopped() || sounds->GetSoundCount() != 0 || sounds->GetTracksInUse() != 0) std::abort();
    driver->RemoveBank(id, true);
    return 0;
}
