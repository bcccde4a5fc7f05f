// libFuzzer entry over a track command stream: byte 0 chooses a seek first (bit 0, bits 1-3
// x 40 ms), a looping owner (bit 4) and the owner's control value (bits 5-7 / 7); the rest is
// the stream in a block of exactly its size. The track runs it for a while on a voice of the
// null output and both scans read it; nothing may read outside the block or hang.
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/Driver/TrackData.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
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

struct Owner : Driver::ITrackOwner {
    bool looping = false;
    float control = 0.0f;
    std::int32_t GetLabelNumber() const override { return 1001; }
    std::int32_t GetBusNumber() const override { return 0; }
    std::uint8_t GetSoundType() const override { return 1; }
    Driver::Bank* GetBank() const override { return nullptr; }
    bool IsLooping() const override { return looping; }
    bool CentresUnderProLogic() const override { return false; }
    bool HasPanFlag() const override { return true; }
    bool UsesVolumeCurve() const override { return false; }
    bool FollowsGlobalPitch() const override { return true; }
    bool IsReverbSendEnabled() const override { return false; }
    bool GetRequestOption() const override { return false; }
    std::uint32_t GetRequestMark() const override { return 1; }
    float GetControlValue() const override { return control; }
    void SetControlValue(float value) override { control = value; }
    void Stop(std::uint32_t) override {}
};

Driver::Track* gTrack = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::audio::setOutput(plat::audio::Output::Null);
    SoundSystem::Initialize(0, "MAX_SOUND 4\nOUTPUT_CHANNELS 2\nEND\n");
    gTrack = new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) Driver::Track;
    gTrack->Initialize(0, false);
    std::atexit([] {
        delete gTrack;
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
    Owner owner;
    owner.looping = (mode & 16) != 0;
    owner.control = float(mode >> 5) / 7.0f;
    Driver::Track& t = *gTrack;
    t.Attach(&owner, 0);
    t.SetTrackData(block.get(), block.get() + length, 0);
    if (mode & 1) t.Seek(std::int32_t((mode >> 1) & 7) * 40, true);
    t.Prepare();
    for (int i = 0; i < 64 && !t.IsDone(); ++i) t.Update(7);
    (void)t.ComputeTrackLength();
    Driver::TrackData::NoteSpan span;
    for (int i = 0; i < 256 && t.NextNoteSpan(span, i == 0); ++i) {
    }
    t.Detach();
    t.Update(1);  // a track detached while ending settles
    if (!t.IsFree()) {
        t.Stop(0);
        t.ClearCommands();
    }
    return 0;
}
