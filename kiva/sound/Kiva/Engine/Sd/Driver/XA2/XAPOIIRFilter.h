// The filter processor: a biquad over up to eight interleaved float channels with one
// Coefficients block as its parameters (the newest block set wins at the next Process).
// Formats above eight channels are refused at the format check, so the voice that asks for
// one fails to create. Process is allocation-free and runs on the mixing thread.
#pragma once
#include <Kiva/Engine/Sd/Driver/FilterBase.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <atomic>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class XAPOIIRFilter : public SdMemoryAllocator {
public:
    static constexpr std::uint32_t kMaxChannels = 8;
    static constexpr const char kName[] = "IIRFilterAPO";
    static constexpr std::uint32_t kFlags = 0xF;  // channels, rate, bits and buffer count match

    struct Format {
        std::uint32_t channels = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t blockAlign = 0;  // bytes per frame
    };

    XAPOIIRFilter();
    ~XAPOIIRFilter() override = default;

    // False for a pair the processor cannot run: more than eight channels, or formats that
    // differ in channels or rate.
    bool IsFormatSupported(const Format& input, const Format& output) const;
    bool LockForProcess(const Format& input, const Format& output);
    void SetParameters(const Coefficients& block);  // any thread
    Coefficients GetParameters() const;
    void ZeroHistory();

    // input or output frames x channels floats. A non-valid input gives a silent output and
    // leaves the history; a disabled filter copies. Answers whether the output is valid.
    bool Process(const float* input, bool inputValid, float* output, std::uint32_t frames, bool enabled);

    const float* History(std::uint32_t channel) const { return history_[channel]; }

private:
    Format input_;
    Format output_;
    // Two blocks: the writer fills the one the reader is not using and flips the index.
    Coefficients blocks_[2] = {};
    std::atomic<std::uint32_t> newest_{0};
    float history_[kMaxChannels][4] = {};  // x1, x2, y1, y2
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
