/*
 * Holds two channel-reducing processors: one folds delayed side channels into the back pair, the
 * other weights up to six channels into two. Each stores its formats at the lock and uses their
 * channel counts as frame strides in process. The first also keeps side samples between calls, so
 * a delay that crosses a buffer boundary continues unbroken; the second has no memory of earlier
 * audio.
 */
#include <Kiva/Engine/Sd/Driver/XA2/XAPOPrologicIIz.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

namespace audio = plat::audio;

namespace {
// The channel-match flag is left out because input and output have different channel counts here.
constexpr std::uint32_t kChannelFormatMayDiffer =
    audio::kProcessorRateMustMatch | audio::kProcessorBitsMustMatch | audio::kProcessorBufferCountMustMatch;

audio::ProcessorRegistration Registration(const char* name, std::uint8_t last) {
    audio::ProcessorRegistration r;
    // The two processors share every id byte but the last, so each registration needs its own
    // value there.
    const std::uint8_t id[16] = {0x91, 0x4c, 0x07, 0xd3, 0x5b, 0x22, 0x4f, 0x6a,
                                 0xa8, 0x3e, 0x19, 0xf0, 0x64, 0x8d, 0x2c, last};
    std::memcpy(r.classId, id, sizeof id);
    r.name = name;
    r.copyright = "Kiva sound driver";
    r.flags = kChannelFormatMayDiffer;
    return r;
}

// Copies the first n channels of each frame.
void CopyChannels(const float* in, std::uint32_t inChannels, float* out, std::uint32_t outChannels,
                  std::uint32_t n, std::uint32_t frames) {
    // Each format has its own stride, and output channels from n on are not written.
    for (std::uint32_t f = 0; f < frames; ++f)
        std::memmove(out + std::size_t(f) * outChannels, in + std::size_t(f) * inChannels, sizeof(float) * n);
}
}  // namespace

const audio::ProcessorRegistration XAPOPrologicIIz::kRegistration = Registration("PrologicIIzAPO", 0x01);

XAPOPrologicIIz::XAPOPrologicIIz() : Processor(kRegistration) {}

XAPOPrologicIIz::~XAPOPrologicIIz() { FreeHistories(); }

void XAPOPrologicIIz::FreeHistories() {
    SdMemoryAllocator::Free(left_);
    SdMemoryAllocator::Free(right_);
    // Cleared so that a later lock or the destructor cannot free the same queue twice.
    left_ = right_ = nullptr;
}

audio::Result XAPOPrologicIIz::onLockForProcess(const audio::LockedBuffer& input, const audio::LockedBuffer& output) {
    // process reads input channels 6 and 7 and writes six outputs per frame, so smaller layouts
    // are refused before any queue is touched.
    if (input.format.channels < 8 || output.format.channels < 6) return audio::kFormatUnsupported;
    FreeHistories();
    input_ = input.format;
    output_ = output.format;
    // At 48000 Hz this is 480 frames. A rate below 100 Hz rounds to 0; no queues are needed then,
    // and process mixes the sides undelayed.
    delay_ = input_.sampleRate * 10 / 1000;
    if (delay_ == 0) return audio::kOk;
    const std::size_t bytes = std::size_t(delay_) * (input_.bitsPerSample / 8);
    left_ = static_cast<float*>(SdMemoryAllocator::Allocate(bytes, kLabelSd));
    right_ = static_cast<float*>(SdMemoryAllocator::Allocate(bytes, kLabelSd));
    // One of the two allocations may have succeeded, so both are released.
    if (!left_ || !right_) {
        FreeHistories();
        return audio::kFail;
    }
    // The first 10 ms after a lock therefore mix in silence instead of stale memory.
    std::memset(left_, 0, bytes);
    std::memset(right_, 0, bytes);
    return audio::kOk;
}

void XAPOPrologicIIz::process(std::uint32_t, const audio::ProcessBuffer* inputs, std::uint32_t,
                              audio::ProcessBuffer* outputs, bool enabled) {
    const audio::ProcessBuffer& in = inputs[0];
    audio::ProcessBuffer& out = outputs[0];
    out.validFrames = in.validFrames;
    out.flag = in.flag;
    // The queues are left alone on this path, so their samples are mixed into the next valid
    // buffer that is processed enabled.
    if (in.flag != audio::BufferFlag::Valid) return;
    const std::uint32_t frames = in.validFrames;
    const std::uint32_t inChannels = input_.channels, outChannels = output_.channels;
    const float* x = static_cast<const float*>(in.data);
    float* y = static_cast<float*>(out.data);
    if (!enabled) {
        CopyChannels(x, inChannels, y, outChannels, 6, frames);
        return;
    }
    const std::uint32_t d = delay_;
    for (std::uint32_t k = 0; k < frames; ++k) {
        const float* frame = x + std::size_t(k) * inChannels;
        float* o = y + std::size_t(k) * outChannels;
        float sl, sr;
        // Queue entry k is the side sample from d frames before frame k. With d = 480, frame 0
        // takes entry 0, while frame 500 takes its sides from frame 20 of this same buffer.
        if (k < d) {
            sl = left_[k], sr = right_[k];
        } else {
            const float* delayed = x + std::size_t(k - d) * inChannels;
            sl = delayed[6], sr = delayed[7];
        }
        float six[6];
        std::memcpy(six, frame, sizeof six);
        // A left side sample of 1 with a silent right adds 0.6165 to channel 4 and takes 0.3467
        // from channel 5.
        six[4] += kNear * sl + kFar * sr;
        six[5] = six[5] - kNear * sr - kFar * sl;
        std::memcpy(o, six, sizeof six);
    }
    // Without a delay both queue pointers are null. The update below has to follow the mixing
    // loop, which still reads the old entries.
    if (d == 0) return;
    // The queues keep the last d side samples, oldest first.
    if (frames >= d) {
        for (std::uint32_t i = 0; i < d; ++i) {
            const float* frame = x + std::size_t(frames - d + i) * inChannels;
            left_[i] = frame[6], right_[i] = frame[7];
        }
    } else {
        // A short buffer drops only as many entries as it brings: with d = 480 and 128 frames, 352
        // entries move down and the new ones fill 352 to 479. The ranges can overlap, hence
        // memmove.
        std::memmove(left_, left_ + frames, sizeof(float) * (d - frames));
        std::memmove(right_, right_ + frames, sizeof(float) * (d - frames));
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float* frame = x + std::size_t(i) * inChannels;
            left_[d - frames + i] = frame[6], right_[d - frames + i] = frame[7];
        }
    }
}

const audio::ProcessorRegistration XAPOStereoMixdown::kRegistration = Registration("StereoMixdownAPO", 0x02);
// Each table adds up to 1.0, so inputs within full scale cannot push a side beyond it. Channel 3
// has weight 0 in both and is dropped, while channel 2 goes equally to both sides.
const float XAPOStereoMixdown::kToLeft[6] = {0.4142f, 0.0f, 0.2929f, 0.0f, 0.2929f, 0.0f};
const float XAPOStereoMixdown::kToRight[6] = {0.0f, 0.4142f, 0.2929f, 0.0f, 0.0f, 0.2929f};

XAPOStereoMixdown::XAPOStereoMixdown() : Processor(kRegistration) {}

audio::Result XAPOStereoMixdown::onLockForProcess(const audio::LockedBuffer& input, const audio::LockedBuffer& output) {
    // The pair is written unconditionally, so two outputs are the minimum; the input count needs
    // no check because process limits it.
    if (output.format.channels < 2) return audio::kFormatUnsupported;
    input_ = input.format;
    output_ = output.format;
    return audio::kOk;
}

void XAPOStereoMixdown::process(std::uint32_t, const audio::ProcessBuffer* inputs, std::uint32_t,
                                audio::ProcessBuffer* outputs, bool enabled) {
    const audio::ProcessBuffer& in = inputs[0];
    audio::ProcessBuffer& out = outputs[0];
    out.validFrames = in.validFrames;
    out.flag = in.flag;
    if (in.flag != audio::BufferFlag::Valid) return;
    const std::uint32_t frames = in.validFrames;
    const std::uint32_t inChannels = input_.channels, outChannels = output_.channels;
    const float* x = static_cast<const float*>(in.data);
    float* y = static_cast<float*>(out.data);
    if (!enabled) {
        CopyChannels(x, inChannels, y, outChannels, std::min(inChannels, outChannels), frames);
        return;
    }
    // The weight tables have six entries; a narrower input simply uses the first ones, so a stereo
    // frame of 1, 1 gives 0.4142 on each side.
    const std::uint32_t used = std::min<std::uint32_t>(inChannels, 6);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float* frame = x + std::size_t(f) * inChannels;
        float left = 0.0f, right = 0.0f;
        for (std::uint32_t j = 0; j < used; ++j) {
            left += kToLeft[j] * frame[j];
            right += kToRight[j] * frame[j];
        }
        float* o = y + std::size_t(f) * outChannels;
        o[0] = left;
        o[1] = right;
        for (std::uint32_t c = 2; c < outChannels; ++c) o[c] = 0.0f;
    }
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
