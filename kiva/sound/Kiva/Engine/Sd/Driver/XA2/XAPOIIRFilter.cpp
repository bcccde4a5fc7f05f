#include <Kiva/Engine/Sd/Driver/XA2/XAPOIIRFilter.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

XAPOIIRFilter::XAPOIIRFilter() = default;

bool XAPOIIRFilter::IsFormatSupported(const Format& input, const Format& output) const {
    // The history holds eight channels; a ninth would be written past it.
    if (input.channels == 0 || input.channels > kMaxChannels) return false;
    return input.channels == output.channels && input.sampleRate == output.sampleRate;
}

bool XAPOIIRFilter::LockForProcess(const Format& input, const Format& output) {
    if (!IsFormatSupported(input, output)) return false;
    input_ = input;
    output_ = output;
    return true;
}

void XAPOIIRFilter::SetParameters(const Coefficients& block) {
    const std::uint32_t next = newest_.load(std::memory_order_relaxed) ^ 1u;
    blocks_[next] = block;
    newest_.store(next, std::memory_order_release);
}

Coefficients XAPOIIRFilter::GetParameters() const {
    return blocks_[newest_.load(std::memory_order_acquire)];
}

void XAPOIIRFilter::ZeroHistory() {
    std::memset(history_, 0, sizeof history_);
}

bool XAPOIIRFilter::Process(const float* input, bool inputValid, float* output, std::uint32_t frames, bool enabled) {
    if (!inputValid) return false;
    const std::uint32_t channels = input_.channels;
    if (!enabled) {
        if (output != input) std::memcpy(output, input, std::size_t(output_.blockAlign) * frames);
        return true;
    }
    const Coefficients c = GetParameters();
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float* x = input + std::size_t(f) * channels;
        float* y = output + std::size_t(f) * channels;
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            float* h = history_[ch];
            const float in = x[ch];
            const float out = c.b0 * in + c.b1 * h[0] + c.b2 * h[1] + c.a1 * h[2] + c.a2 * h[3];
            h[1] = h[0];
            h[0] = in;
            h[3] = h[2];
            h[2] = out;
            y[ch] = out;
        }
    }
    return true;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
