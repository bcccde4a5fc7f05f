/*
 * Changes pitch by reading a delay line at another rate than it is written. The wrapper packs the
 * shift and grain rate into a parameter block and sends it to its slot on the voice; process takes
 * one copy of the block per buffer. For each frame it advances the phase, restarts a head when
 * due, moves both delays, stores the input and blends two interpolated reads. The line, write
 * position and phase carry over from buffer to buffer, so grains run on across buffer edges.
 */
#include <Kiva/Engine/Sd/Driver/XA2/GranularPitchShiftXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/ProcessStep.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/audio/Audio.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

namespace audio = plat::audio;

const audio::ProcessorRegistration XAPOGranularPitchShift::kRegistration = [] {
    audio::ProcessorRegistration r;
    const std::uint8_t id[16] = {0x3a, 0x6f, 0xd2, 0x18, 0x74, 0xb5, 0x40, 0xe1,
                                 0x9c, 0x05, 0x2b, 0x8e, 0x51, 0xf7, 0x36, 0xc0};
    std::memcpy(r.classId, id, sizeof id);
    r.name = "GranularPitchShiftAPO";
    r.copyright = "Kiva sound driver";
    r.flags = audio::kProcessorChannelsMustMatch | audio::kProcessorRateMustMatch | audio::kProcessorBitsMustMatch |
              audio::kProcessorBufferCountMustMatch;
    return r;
}();

namespace {
// Counted in floats: 14,400 frames of 8 give 115,200, whatever the voice's channel count.
constexpr std::int32_t kSlots = std::int32_t(XAPOGranularPitchShift::kFrames * XAPOGranularPitchShift::kMaxChannels);
// Two frames short of the line, because interpolation also reads the frame before: a delay of
// 14,398 touches the one 14,399 back, the oldest still held.
constexpr float kLongestDelay = float(XAPOGranularPitchShift::kFrames - 2);

// A delay outside the line (a slow grain rate, a large shift, a rate of 0) is held at its edge.
float Inside(float delay) { return delay >= 0.0f ? (delay <= kLongestDelay ? delay : kLongestDelay) : 0.0f; }

// The delay changes by 1 - readRate per frame. Reading faster than writing must start far enough
// back not to overtake the write position: at a read rate of 1.25 and a grain rate of 1/4800 the
// delay starts at 1,200 and loses 0.25 a frame, reaching 0 after one cycle of 4,800 frames.
// Reading slower starts at 0 and falls behind.
void Restart(float readRate, float grainRate, float& delay, float& step) {
    step = 1.0f - readRate;
    delay = readRate <= 1.0f ? 0.0f : Inside((readRate - 1.0f) / grainRate);
}
}  // namespace

XAPOGranularPitchShift::XAPOGranularPitchShift()
    : ParamProcessor(kRegistration, blocks_, sizeof(PitchShiftParameters)) {
    buffer_ = static_cast<float*>(SdMemoryAllocator::Allocate(sizeof(float) * std::size_t(kSlots), kLabelSd));
    if (buffer_) std::memset(buffer_, 0, sizeof(float) * std::size_t(kSlots));
}

XAPOGranularPitchShift::~XAPOGranularPitchShift() { SdMemoryAllocator::Free(buffer_); }

audio::Result XAPOGranularPitchShift::onLockForProcess(const audio::LockedBuffer& input,
                                                       const audio::LockedBuffer& output) {
    // Refusing the lock keeps process from running without a delay line.
    if (!buffer_) return audio::kFail;
    input_ = input.format;
    output_ = output.format;
    write_ = 0;
    // With delays and steps at 0, both heads give the current input until their first restart.
    phase_ = delayA_ = delayB_ = stepA_ = stepB_ = 0.0f;
    return audio::kOk;
}

void XAPOGranularPitchShift::process(std::uint32_t, const audio::ProcessBuffer* inputs, std::uint32_t,
                                     audio::ProcessBuffer* outputs, bool enabled) {
    const audio::ProcessBuffer& in = inputs[0];
    audio::ProcessBuffer& out = outputs[0];
    if (!BeginProcessStep(in, out, enabled, output_.blockAlign)) return;
    const std::uint32_t frames = in.validFrames;
    // Copied once so that the whole buffer uses one set of values. The early return above comes
    // before beginProcess, so each beginProcess here is matched by the endProcess at the end.
    const PitchShiftParameters p = *static_cast<const PitchShiftParameters*>(beginProcess());
    const std::uint32_t channels = output_.channels;
    const float* x = static_cast<const float*>(in.data);
    float* y = static_cast<float*>(out.data);
    for (std::uint32_t f = 0; f < frames; ++f) {
        phase_ += p.grainRate;
        if (phase_ > 1.0f) phase_ -= 1.0f;
        // The first quarter of the cycle re-arms both heads, and the flags then limit each to one
        // restart per cycle.
        if (phase_ < 0.25f) {
            restartedA_ = restartedB_ = false;
        } else if (!restartedA_) {
            Restart(p.readRate, p.grainRate, delayA_, stepA_);
            restartedA_ = true;
        }
        if (!restartedB_ && phase_ > 0.75f) {
            Restart(p.readRate, p.grainRate, delayB_, stepB_);
            restartedB_ = true;
        }
        delayA_ = Inside(delayA_ + stepA_);
        delayB_ = Inside(delayB_ + stepB_);
        // Splits a delay into whole frames and a fraction. With write_ at 0, a delay of 2.25 gives
        // position -16, wrapped to 115,184, older at 115,176 and fraction 0.25, so the read is a
        // quarter of the older frame and three quarters of the newer. One wrap is enough because
        // the delay never exceeds the line.
        auto head = [this](float delay, std::int32_t& position, std::int32_t& older, float& fraction) {
            const std::int32_t n = std::int32_t(delay);
            fraction = delay - float(n);
            position = write_ - std::int32_t(kMaxChannels) * n;
            if (position < 0) position += kSlots;
            older = position - std::int32_t(kMaxChannels);
            if (older < 0) older += kSlots;
        };
        std::int32_t posA, oldA, posB, oldB;
        float fracA, fracB;
        head(delayA_, posA, oldA, fracA);
        head(delayB_, posB, oldB, fracB);
        // Weight of head B, with A getting the rest. It is about 1 at phase 0.25, where A jumps,
        // and about 0 at 0.75, where B jumps, so neither jump is heard as a click.
        const float h = (std::sin(6.283f * phase_) + 1.0f) * 0.5f;
        for (std::uint32_t c = 0; c < channels; ++c) {
            // Stored before the reads, since a delay of 0 reads this very frame.
            buffer_[write_ + std::int32_t(c)] = x[std::size_t(f) * channels + c];
            const float b = buffer_[oldB + std::int32_t(c)] * fracB + buffer_[posB + std::int32_t(c)] * (1.0f - fracB);
            const float a = buffer_[oldA + std::int32_t(c)] * fracA + buffer_[posA + std::int32_t(c)] * (1.0f - fracA);
            y[std::size_t(f) * channels + c] = b * h + a * (1.0f - h);
        }
        write_ += std::int32_t(kMaxChannels);
        if (write_ >= kSlots) write_ = 0;
    }
    endProcess();
}

GranularPitchShiftXA2::GranularPitchShiftXA2(const std::uint8_t* entry) : GranularPitchShiftBase(entry) {
    processor_ = new (kLabelSoundDriver) XAPOGranularPitchShift();
    // Given back through release because the processor's destructor is protected.
    if (processor_ && !processor_->IsReady()) {
        processor_->release();
        processor_ = nullptr;
    }
    if (!processor_) {
        SdLog(2, "[sd][Driver][XA2] the pitch shift processor cannot be allocated: the pitch shift is left out");
        return;
    }
    processor_->getParameters(&block_, sizeof block_);
}

GranularPitchShiftXA2::~GranularPitchShiftXA2() {
    if (processor_) processor_->release();
}

void GranularPitchShiftXA2::SetBypass(bool bypass) {
    if (!voice_) return;
    if (bypass)
        voice_->disableEffect(std::uint32_t(index_), 0);
    else
        voice_->enableEffect(std::uint32_t(index_), 0);
}

bool GranularPitchShiftXA2::IsBypassed() { return !voice_ || !voice_->getEffectEnabled(std::uint32_t(index_)); }

void GranularPitchShiftXA2::Attach(plat::audio::Voice* voice, std::int32_t index) {
    // A negative index keeps the present voice and slot and only sends the parameters again.
    if (index >= 0) {
        voice_ = voice;
        index_ = index;
        if (voice_) sampleRate_ = float(voice_->getDetails().inputSampleRate);
    }
    Apply();
}

plat::audio::Effect* GranularPitchShiftXA2::GetXAPO() { return processor_ ? processor_->effect() : nullptr; }

// The first value is the reciprocal of the shift: 0.8 gives a read rate of 1.25. The block is
// updated even without a voice, so GetBlock shows the latest values.
void GranularPitchShiftXA2::Apply() {
    block_ = {1.0f / shift_.GetValue(), grainRate_.GetValue()};
    if (voice_) voice_->setEffectParameters(std::uint32_t(index_), &block_, sizeof block_, 0);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
