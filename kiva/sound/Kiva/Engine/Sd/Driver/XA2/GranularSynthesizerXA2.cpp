/*
 * Stretches time by cutting the input into overlapping windowed grains and laying them down at a
 * fixed spacing. process appends its buffer to the input ring, MakeGrain adds grains into the
 * output ring, and process then takes out the frames asked for. Speed is the ratio of the input
 * hop, which Apply stores, to the constant output hop. The hold count and the pending flag decide
 * whether silent input adds zeros or lets the waiting frames run out.
 */
#include <Kiva/Engine/Sd/Driver/XA2/GranularSynthesizerXA2.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/audio/Audio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

namespace audio = plat::audio;

const audio::ProcessorRegistration XAPOGranularSynthesizer::kRegistration = [] {
    audio::ProcessorRegistration r;
    const std::uint8_t id[16] = {0xc4, 0x18, 0x92, 0x6e, 0x2d, 0x51, 0x47, 0x0b,
                                 0xa3, 0x7f, 0xe6, 0x30, 0x95, 0x4a, 0xd8, 0x1c};
    std::memcpy(r.classId, id, sizeof id);
    r.name = "GranularSynthesizerAPO";
    r.copyright = "Kiva sound driver";
    r.flags = audio::kProcessorChannelsMustMatch | audio::kProcessorRateMustMatch | audio::kProcessorBitsMustMatch |
              audio::kProcessorBufferCountMustMatch;
    return r;
}();

namespace {
constexpr std::uint32_t kRing = XAPOGranularSynthesizer::kRingFrames;
constexpr std::uint32_t kStride = XAPOGranularSynthesizer::kMaxChannels;
// Each ring frame takes eight floats even for fewer channels, so a ring is 65,536 floats and a
// frame's place does not depend on the format.
constexpr std::size_t kRingFloats = std::size_t(kRing) * kStride;
}  // namespace

XAPOGranularSynthesizer::XAPOGranularSynthesizer() : Processor(kRegistration) {
    window_ = static_cast<float*>(SdMemoryAllocator::Allocate(sizeof(float) * 2 * kFade, kLabelSd));
    input_ = static_cast<float*>(SdMemoryAllocator::Allocate(sizeof(float) * kRingFloats, kLabelSd));
    output_ = static_cast<float*>(SdMemoryAllocator::Allocate(sizeof(float) * kRingFloats, kLabelSd));
    if (!IsReady()) return;
    for (std::uint32_t i = 0; i < kFade; ++i) {
        // The fade in rises from 0 through 0.5 at i = 480; the second half is its mirror image.
        // Grains start 2,400 frames apart, which is kFade + kFlat, so one grain's fade out lies
        // exactly under the next one's fade in and the two weights add up to almost exactly 1.
        window_[i] = 0.5f - 0.5f * std::cos(float(i) * 3.1415927f / float(kFade));
        window_[kFade + i] = 0.5f - 0.5f * std::cos(float(kFade - 1 - i) * 3.1415927f / float(kFade));
    }
    std::memset(input_, 0, sizeof(float) * kRingFloats);
    // Grains are added to what the output ring holds, so it has to start at zero.
    std::memset(output_, 0, sizeof(float) * kRingFloats);
}

XAPOGranularSynthesizer::~XAPOGranularSynthesizer() {
    SdMemoryAllocator::Free(window_);
    SdMemoryAllocator::Free(input_);
    SdMemoryAllocator::Free(output_);
}

audio::Result XAPOGranularSynthesizer::onLockForProcess(const audio::LockedBuffer& input,
                                                        const audio::LockedBuffer& output) {
    if (!IsReady()) return audio::kFail;
    inFormat_ = input.format;
    outFormat_ = output.format;
    return audio::kOk;
}

void XAPOGranularSynthesizer::Append(const float* frames, std::uint32_t count) {
    const std::uint32_t channels = outFormat_.channels;
    if (count > kRing) {
        // Only the newest ring's worth can be kept.
        if (frames) frames += std::size_t(count - kRing) * channels;
        count = kRing;
    }
    if (inAvailable_ + count > kRing) {
        // With 8,000 frames waiting and 480 arriving, 288 are dropped and the ring ends up full.
        // The limit on count above guarantees that drop never exceeds what is waiting.
        const std::uint32_t drop = inAvailable_ + count - kRing;
        inRead_ = (inRead_ + drop) % kRing;
        inAvailable_ -= drop;
    }
    for (std::uint32_t f = 0; f < count; ++f) {
        float* slot = input_ + std::size_t(inWrite_) * kStride;
        for (std::uint32_t c = 0; c < channels; ++c) slot[c] = frames ? frames[std::size_t(f) * channels + c] : 0.0f;
        inWrite_ = (inWrite_ + 1) % kRing;
    }
    inAvailable_ += count;
}

// Relies on its caller for a full grain of waiting input and room for a full grain of output; it
// checks neither.
void XAPOGranularSynthesizer::MakeGrain() {
    const std::uint32_t channels = outFormat_.channels;
    std::uint32_t o = outWrite_, i = inRead_;
    for (std::uint32_t n = 0; n < kGrain; ++n) {
        // Frames 0-959 fade in, 960-2,399 pass at full level and 2,400-3,359 fade out.
        const float w = n < kFade ? window_[n] : n < kFade + kFlat ? 1.0f : window_[kFade + (n - kFade - kFlat)];
        float* out = output_ + std::size_t(o) * kStride;
        const float* in = input_ + std::size_t(i) * kStride;
        for (std::uint32_t c = 0; c < channels; ++c) out[c] += w * in[c];
        o = (o + 1) % kRing;
        i = (i + 1) % kRing;
    }
    // Loaded once, because the driver's thread may change it between the two uses below.
    const std::uint16_t inHop = inputHop.load(std::memory_order_relaxed);
    // The grain wrote 3,360 frames but only 2,400 count as available. The other 960 are its fade
    // out, unfinished until the next grain is added over them.
    outWrite_ = (outWrite_ + outputHop_) % kRing;
    outAvailable_ += outputHop_;
    inRead_ = (inRead_ + inHop) % kRing;
    // The minimum keeps the unsigned count from wrapping when the hop is larger than what waits.
    inAvailable_ -= std::min<std::uint32_t>(inHop, inAvailable_);
}

void XAPOGranularSynthesizer::process(std::uint32_t, const audio::ProcessBuffer* inputs, std::uint32_t,
                                      audio::ProcessBuffer* outputs, bool enabled) {
    const audio::ProcessBuffer& in = inputs[0];
    audio::ProcessBuffer& out = outputs[0];
    const bool valid = in.flag == audio::BufferFlag::Valid;
    if (!enabled) {
        if (!valid) return;  // the output buffer stays as it is
        const std::uint32_t frames = in.validFrames;
        for (std::uint32_t f = 0; f < frames; ++f) {
            // memmove, unlike memcpy, also allows input and output to be the same memory.
            std::memmove(static_cast<std::uint8_t*>(out.data) + std::size_t(f) * outFormat_.blockAlign,
                         static_cast<const std::uint8_t*>(in.data) + std::size_t(f) * inFormat_.blockAlign,
                         outFormat_.blockAlign);
        }
        out.validFrames = in.validFrames;
        out.flag = in.flag;
        return;
    }
    const std::uint32_t asked = in.validFrames;
    // Silent input is fed in as zeros, but during a hold or while pending is set nothing is added,
    // so the rings can empty.
    if (valid)
        Append(static_cast<const float*>(in.data), in.validFrames);
    else if (holdCount.load(std::memory_order_relaxed) == 0 && !pending.load(std::memory_order_relaxed))
        Append(nullptr, asked);
    while (inAvailable_ >= kGrain && outAvailable_ + kGrain <= kRing) MakeGrain();
    const std::uint32_t channels = outFormat_.channels;
    out.validFrames = asked;
    // All or nothing: with too few frames ready the buffer is marked silent, and the ready ones
    // stay for a later call.
    if (outAvailable_ >= asked && asked > 0) {
        float* y = static_cast<float*>(out.data);
        for (std::uint32_t f = 0; f < asked; ++f) {
            float* slot = output_ + std::size_t(outRead_) * kStride;
            std::memcpy(y + std::size_t(f) * channels, slot, sizeof(float) * channels);
            // Cleared after reading, or the next grain to reach this slot would be added to old
            // sound.
            std::memset(slot, 0, sizeof(float) * kStride);
            outRead_ = (outRead_ + 1) % kRing;
        }
        outAvailable_ -= asked;
        out.flag = audio::BufferFlag::Valid;
    } else {
        out.flag = audio::BufferFlag::Silent;
    }
    // Equal hops never set this, so at normal speed IsDrained answers true however much input
    // waits.
    pending.store(inputHop.load(std::memory_order_relaxed) != outputHop_ && inAvailable_ >= 4096,
                  std::memory_order_relaxed);
}

GranularSynthesizerXA2::GranularSynthesizerXA2() {
    processor_ = new (kLabelSoundDriver) XAPOGranularSynthesizer();
    if (processor_ && !processor_->IsReady()) {
        processor_->release();
        processor_ = nullptr;
    }
    if (!processor_) SdLog(2, "[sd][Driver][XA2] the granular synthesizer cannot be allocated: it is left out");
}

GranularSynthesizerXA2::~GranularSynthesizerXA2() {
    if (processor_) processor_->release();
}

void GranularSynthesizerXA2::SetBypass(bool bypass) {
    if (!voice_) return;
    if (bypass)
        voice_->disableEffect(std::uint32_t(index_), 0);
    else
        voice_->enableEffect(std::uint32_t(index_), 0);
}

bool GranularSynthesizerXA2::IsBypassed() { return voice_ && !voice_->getEffectEnabled(std::uint32_t(index_)); }

void GranularSynthesizerXA2::Attach(plat::audio::Voice* voice, std::int32_t index) {
    // The voice and index must be stored before SetBypass, which does nothing without a voice.
    if (index >= 0) {
        voice_ = voice;
        index_ = index;
        SetBypass(false);
    }
    Apply();
}

plat::audio::Effect* GranularSynthesizerXA2::GetXAPO() { return processor_ ? processor_->effect() : nullptr; }

// Written straight to the processor, so it also works before Attach. A speed of 1.25 gives a hop
// of 3,000 and fractions are cut off; the product must fit 16 bits, which means a speed from 0 to
// about 27.
void GranularSynthesizerXA2::Apply() {
    if (!processor_) return;
    processor_->inputHop.store(std::uint16_t(float(XAPOGranularSynthesizer::kBaseHop) * speed_.GetValue()));
}

// A count rather than a flag, so holds may overlap; each needs exactly one EndHold.
void GranularSynthesizerXA2::BeginHold() {
    if (processor_) processor_->holdCount.fetch_add(1);
}
void GranularSynthesizerXA2::EndHold() {
    if (processor_) processor_->holdCount.fetch_sub(1);
}
bool GranularSynthesizerXA2::IsDrained() const { return processor_ && !processor_->pending.load(); }
float GranularSynthesizerXA2::GetInputHop() const { return processor_ ? float(processor_->inputHop.load()) : 0.0f; }
void GranularSynthesizerXA2::PitchBend(std::uint32_t) { SdLog(2, "[sd][Driver][XA2] pitch bend is not implemented."); }

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
