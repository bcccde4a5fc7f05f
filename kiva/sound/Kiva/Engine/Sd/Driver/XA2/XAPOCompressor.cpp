/*
 * Reduces the gain of interleaved float audio above a threshold. The constructor reserves one
 * envelope per possible channel, the format lock stores the channel count, and process carries the
 * envelopes from frame to frame and from call to call. Each frame takes two passes: the first
 * updates the envelopes and finds the shared reduction, the second applies it.
 */
#include <Kiva/Engine/Sd/Driver/XA2/XAPOCompressor.h>
#include <Kiva/Engine/Sd/Driver/XA2/ProcessStep.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

namespace audio = plat::audio;

const audio::ProcessorRegistration XAPOCompressor::kRegistration = [] {
    audio::ProcessorRegistration r;
    const std::uint8_t id[16] = {0x2f, 0x81, 0x5e, 0x0c, 0x37, 0xa4, 0x4b, 0x9e,
                                 0x86, 0x13, 0xd0, 0x5a, 0x72, 0xc9, 0x1e, 0x44};
    std::memcpy(r.classId, id, sizeof id);
    r.name = "CompressorAPO";
    r.copyright = "Kiva sound driver";
    r.flags = audio::kProcessorChannelsMustMatch | audio::kProcessorRateMustMatch | audio::kProcessorBitsMustMatch |
              audio::kProcessorBufferCountMustMatch;
    return r;
}();

namespace {
constexpr float kFloor = 1e-25f;
constexpr float kDbPerNeper = 8.685889f;      // 20 / ln 10
constexpr float kNeperPerDb = 0.115129255f;   // ln 10 / 20
}  // namespace

XAPOCompressor::XAPOCompressor() : ParamProcessor(kRegistration, blocks_, sizeof(CompressorParameters)) {
    envelope_ = static_cast<float*>(SdMemoryAllocator::Allocate(sizeof(float) * kMaxChannels, kLabelSd));
    if (envelope_) std::fill(envelope_, envelope_ + kMaxChannels, kFloor);
}

XAPOCompressor::~XAPOCompressor() { SdMemoryAllocator::Free(envelope_); }

audio::Result XAPOCompressor::onLockForProcess(const audio::LockedBuffer& input, const audio::LockedBuffer& output) {
    // A failed allocation in the constructor surfaces here, so process can index envelope_ without
    // a test.
    if (!envelope_) return audio::kFail;
    input_ = input.format;
    output_ = output.format;
    return audio::kOk;
}

void XAPOCompressor::process(std::uint32_t, const audio::ProcessBuffer* inputs, std::uint32_t,
                             audio::ProcessBuffer* outputs, bool enabled) {
    const audio::ProcessBuffer& in = inputs[0];
    audio::ProcessBuffer& out = outputs[0];
    if (!BeginProcessStep(in, out, enabled, output_.blockAlign)) return;
    const std::uint32_t frames = in.validFrames;
    const CompressorParameters p = *static_cast<const CompressorParameters*>(beginProcess());
    const std::uint32_t channels = output_.channels;
    const float* x = static_cast<const float*>(in.data);
    float* y = static_cast<float*>(out.data);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::size_t base = std::size_t(f) * channels;
        float linked = 0.0f;
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float v = x[base + c];
            // The floor keeps the logarithm finite: a zero sample reads as about -500 dB.
            const float level = std::log(std::fabs(v) + kFloor) * kDbPerNeper;
            // The floor added here makes a quiet envelope settle at 1e-25 instead of sinking into
            // denormals.
            const float t = std::max(level - p.threshold, 0.0f) + kFloor;
            float& env = envelope_[c];
            // A coefficient of 0 jumps to the target and one near 1 moves slowly: from about 0
            // towards 12 dB with attack 0.9, the first step gives 1.2.
            env = (env - t) * (t > env ? p.attack : p.release) + t;
            // The ratio is the output slope above the threshold: at 0.25, a settled excess of 12
            // dB gives -9 dB, a gain of about 0.355 before makeup.
            const float reduction = (env - kFloor) * (p.ratio - 1.0f);
            if (c == 3)
                y[base + 3] = v * std::exp((reduction + p.makeup) * kNeperPerDb);
            else
                linked = std::min(linked, reduction);
        }
        const float gain = std::exp((linked + p.makeup) * kNeperPerDb);
        for (std::uint32_t c = 0; c < channels; ++c)
            if (c != 3) y[base + c] = x[base + c] * gain;
    }
    endProcess();
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
