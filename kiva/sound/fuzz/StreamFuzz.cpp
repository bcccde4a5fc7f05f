// libFuzzer entry over stream audio: byte 0 chooses the ring's contiguous piece (bits 0-3, x
// 256 bytes, 0 for 64) and a loop over the middle half of the data (bit 4); bytes 1-2 give the
// size of the audio entry's head and extra part, which follow; the rest is the stream's data.
// A voice takes the stream through a ring over those bytes and plays it for a few quanta;
// nothing may read outside the blocks or hang.
#include <Kiva/Engine/Sd/Driver/SdPoolHeap.h>
#include <Kiva/Engine/Sd/Driver/StreamDataTransfer.h>
#include <Kiva/Engine/Sd/Driver/StreamRing.h>
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/VoiceXA2.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

constexpr std::uint32_t kBlock = 4096;

class Ring : public Driver::IStreamRing {
public:
    Ring(const std::uint8_t* entry, std::size_t entrySize, const std::uint8_t* data, std::size_t dataSize,
         std::uint32_t piece, bool loop)
        : entry_(entry), entryEnd_(entry + entrySize), data_(data), size_(std::uint32_t(dataSize)), piece_(piece) {
        if (loop) loopStart_ = size_ / 4, loopEnd_ = size_ - size_ / 4;
        heap_.Setup(heapMemory_, sizeof heapMemory_);
    }
    const std::uint8_t* GetReadPointer() override { return data_ + position_; }
    std::uint32_t GetReadableBytes() override {
        const std::uint32_t limit = loopEnd_ > loopStart_ ? loopEnd_ : size_;
        return std::min(piece_, limit - std::min(limit, position_));
    }
    void Consume(std::uint32_t bytes) override { position_ = std::min(size_, position_ + bytes); }
    bool IsAtLoopEnd() override { return loopEnd_ > loopStart_ && position_ >= loopEnd_; }
    void WrapLoop() override { position_ = loopStart_; }
    bool IsAtDataEnd() override { return position_ >= size_; }
    const std::uint8_t* GetAudioEntry() override { return entry_; }
    const std::uint8_t* GetAudioEntryEnd() override { return entryEnd_; }
    std::uint32_t GetReadBlockSize() override { return kBlock; }
    Driver::SdPoolHeap& GetPoolHeap() override { return heap_; }

private:
    const std::uint8_t* entry_;
    const std::uint8_t* entryEnd_;
    const std::uint8_t* data_;
    std::uint32_t size_;
    std::uint32_t piece_;
    std::uint32_t position_ = 0, loopStart_ = 0, loopEnd_ = 0;
    alignas(16) std::uint8_t heapMemory_[3 * kBlock + std::max(Driver::kOggStreamWorkExtra, Driver::kAdpcmStreamWorkExtra)];
    Driver::SdPoolHeap heap_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::audio::setOutput(plat::audio::Output::Null);
    plat::audio::testing::setGate(true);
    SoundSystem::Initialize(0, "MAX_SOUND 2\nOUTPUT_CHANNELS 2\nEND\n");
    std::atexit([] {
        plat::audio::testing::setGate(false);
        SoundSystem::Shutdown(false);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint8_t mode = data[0];
    const std::size_t entrySize = std::min<std::size_t>(std::size_t(data[1] | data[2] << 8), size - 3);
    const std::size_t dataSize = size - 3 - entrySize;
    // Blocks of exactly their sizes, so that a read past either is caught.
    std::unique_ptr<std::uint8_t[]> entry(new std::uint8_t[entrySize ? entrySize : 1]);
    std::unique_ptr<std::uint8_t[]> stream(new std::uint8_t[dataSize ? dataSize : 1]);
    if (entrySize) std::memcpy(entry.get(), data + 3, entrySize);
    if (dataSize) std::memcpy(stream.get(), data + 3 + entrySize, dataSize);
    const std::uint32_t piece = (mode & 15) ? std::uint32_t(mode & 15) * 256 : 64;
    auto ring = std::make_unique<Ring>(entry.get(), entrySize, stream.get(), dataSize, piece, (mode & 16) != 0);
    auto* voice = static_cast<Driver::XA2::VoiceXA2*>(Driver::VoicePool::Acquire());
    if (!voice) return 0;
    if (voice->SetStreamData(ring.get())) {
        voice->Play();
        for (int i = 0; i < 3; ++i) {
            plat::audio::testing::runQuantum();
            voice->Update(10);
        }
    }
    voice->Stop();
    Driver::VoicePool::Release(voice);
    return 0;
}
