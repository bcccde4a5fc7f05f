// libFuzzer entry over a voice's audio entry: byte 0 chooses the reverb send (bit 0) and a
// seek (bits 1-7, x 50 ms); the rest is one audio entry (head, extra part, data) in a block of
// exactly its size. The voice takes it on the null output and the mixer reads it for two
// quanta; nothing may read outside the block, and nothing may hang.
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/VoiceXA2.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::audio::setOutput(plat::audio::Output::Null);
    plat::audio::testing::setGate(true);
    SoundSystem::Initialize(0, "MAX_SOUND 2\nOUTPUT_CHANNELS 2\nEND\n");
    // The mixer waits at the closed gate: at exit it must be let go and the library stopped.
    std::atexit([] {
        plat::audio::testing::setGate(false);
        SoundSystem::Shutdown(false);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::size_t length = size - 1;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[length ? length : 1]);
    if (length) std::memcpy(block.get(), data + 1, length);
    auto* voice = static_cast<Driver::XA2::VoiceXA2*>(Driver::VoicePool::Acquire());
    if (!voice) return 0;
    if (voice->SetAudioData(block.get(), block.get() + length, (mode & 1) != 0, false)) {
        voice->Seek(std::int32_t(mode >> 1) * 50);
        voice->Play();
        plat::audio::testing::runQuantum();
        plat::audio::testing::runQuantum();
        voice->Update(20);
        voice->End();
    }
    // The entry's block goes now: the voice must let go of it first.
    voice->Stop();
    Driver::VoicePool::Release(voice);
    return 0;
}
