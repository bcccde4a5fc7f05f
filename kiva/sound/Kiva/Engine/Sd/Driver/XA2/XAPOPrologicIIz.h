// The surround encoder's processor: 7.1 in, 5.1 out. The side channels, delayed by 10 ms
// through a queue per side, are mixed into the back channels (with opposite signs in the
// back right). The queues come from the library's space at each lock (the previous ones are
// freed) and are sized from the input format; Process is allocation-free.
#pragma once
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/audio/Processor.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class XAPOPrologicIIz : public plat::audio::Processor, public SdMemoryAllocator {
public:
    static const plat::audio::ProcessorRegistration kRegistration;  // "PrologicIIzAPO", flags 0xE
    static constexpr float kNear = 0.6165f;
    static constexpr float kFar = 0.3467f;

    XAPOPrologicIIz();
    std::uint32_t GetDelay() const { return delay_; }
    const float* History(int side) const { return side == 0 ? left_ : right_; }

    void process(std::uint32_t inputCount, const plat::audio::ProcessBuffer* inputs, std::uint32_t outputCount,
                 plat::audio::ProcessBuffer* outputs, bool enabled) override;

protected:
    ~XAPOPrologicIIz() override;
    plat::audio::Result onLockForProcess(const plat::audio::LockedBuffer& input,
                                         const plat::audio::LockedBuffer& output) override;

private:
    void FreeHistories();

    plat::audio::ProcessorFormat input_;
    plat::audio::ProcessorFormat output_;
    std::uint32_t delay_ = 0;  // frames
    float* left_ = nullptr;    // side-left samples of the last delay_ frames, oldest first
    float* right_ = nullptr;
};

// The stereo downmix's processor: 5.1 in, two channels out (more outputs are zeroed after the
// pair; input channels past the sixth are ignored).
class XAPOStereoMixdown : public plat::audio::Processor, public SdMemoryAllocator {
public:
    static const plat::audio::ProcessorRegistration kRegistration;  // "StereoMixdownAPO", flags 0xE
    static const float kToLeft[6];
    static const float kToRight[6];

    XAPOStereoMixdown();

    void process(std::uint32_t inputCount, const plat::audio::ProcessBuffer* inputs, std::uint32_t outputCount,
                 plat::audio::ProcessBuffer* outputs, bool enabled) override;

protected:
    ~XAPOStereoMixdown() override = default;
    plat::audio::Result onLockForProcess(const plat::audio::LockedBuffer& input,
                                         const plat::audio::LockedBuffer& output) override;

private:
    plat::audio::ProcessorFormat input_;
    plat::audio::ProcessorFormat output_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
