/*
 * Runs a second-order recursive filter over interleaved float frames, each channel with its own
 * four-value history. The history lives on between process calls, so consecutive buffers join
 * without a break; a new format lock does not clear it, ZeroHistory does.
 */
#include <Kiva/Engine/Sd/Driver/XA2/XAPOIIRFilter.h>
#include <Kiva/Engine/Sd/Driver/XA2/ProcessStep.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

namespace audio = plat::audio;

const audio::ProcessorRegistration XAPOIIRFilter::kRegistration = [] {
    audio::ProcessorRegistration r;
    const std::uint8_t id[16] = {0x6b, 0x1d, 0x3c, 0x52, 0x8e, 0x0f, 0x4a, 0x41,
                                 0x9d, 0x27, 0x51, 0xc4, 0x13, 0x7a, 0xe2, 0x08};
    std::memcpy(r.classId, id, sizeof id);
    r.name = "IIRFilterAPO";
    r.copyright = "Kiva sound driver";
    r.majorVersion = 1;
    r.minorVersion = 0;
    r.flags = audio::kProcessorChannelsMustMatch | audio::kProcessorRateMustMatch | audio::kProcessorBitsMustMatch |
              audio::kProcessorBufferCountMustMatch;
    return r;
}();

// The base is constructed before blocks_, so it receives only an address here; the member's own
// initializer runs afterwards and would overwrite anything stored earlier.
XAPOIIRFilter::XAPOIIRFilter(bool inPlace)
    : ParamProcessor(kRegistration, blocks_, sizeof(Coefficients)), inPlace_(inPlace) {}

void XAPOIIRFilter::destroy() {
    // Storage that the owner keeps must not reach delete, so only the destructor runs.
    if (inPlace_)
        this->~XAPOIIRFilter();
    else
        delete this;
}

audio::Result XAPOIIRFilter::onLockForProcess(const audio::LockedBuffer& input, const audio::LockedBuffer& output) {
    input_ = input.format;
    output_ = output.format;
    return audio::kOk;
}

void XAPOIIRFilter::ZeroHistory() { std::memset(history_, 0, sizeof history_); }

void XAPOIIRFilter::process(std::uint32_t, const audio::ProcessBuffer* inputs, std::uint32_t,
                            audio::ProcessBuffer* outputs, bool enabled) {
    const audio::ProcessBuffer& in = inputs[0];
    audio::ProcessBuffer& out = outputs[0];
    if (!BeginProcessStep(in, out, enabled, output_.blockAlign)) return;
    const std::uint32_t frames = in.validFrames;
    const Coefficients c = *static_cast<const Coefficients*>(beginProcess());
    const std::uint32_t channels = input_.channels;
    const float* x = static_cast<const float*>(in.data);
    float* y = static_cast<float*>(out.data);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::size_t base = std::size_t(f) * channels;
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            float* h = history_[ch];
            const float v = x[base + ch];
            // The feedback terms are added, so a1 and a2 carry the opposite sign to the common
            // subtracting form. With b0 = a1 = 0.5 and the rest 0, an impulse of 1 gives 0.5,
            // 0.25, 0.125.
            const float r = c.b0 * v + c.b1 * h[0] + c.b2 * h[1] + c.a1 * h[2] + c.a2 * h[3];
            // The older slot is filled first; the reverse order would put the new sample in both.
            h[1] = h[0];
            h[0] = v;
            h[3] = h[2];
            h[2] = r;
            y[base + ch] = r;
        }
    }
    endProcess();
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
