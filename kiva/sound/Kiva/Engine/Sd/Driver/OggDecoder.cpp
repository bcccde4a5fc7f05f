// libvorbis allocates through the C library and offers no allocation callbacks, so the
// kit-allocation step installs nothing.
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/OggDecoder.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/audio/Vorbis.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

// Held for the whole of Decode and Close, so Read, Open and DecodeInto run under it without taking
// it themselves.
std::recursive_mutex gDecoderLock;
std::atomic<std::int32_t> gLiveStates{0};

}  // namespace

OggDecoder::OggDecoder() { ++gLiveStates; }

OggDecoder::~OggDecoder() {
    Close();
    --gLiveStates;
}

std::int32_t OggDecoder::GetLiveCount() { return gLiveStates.load(); }

void OggDecoder::Close() {
    std::lock_guard<std::recursive_mutex> lock(gDecoderLock);
    if (decoder_) {
        // The decoder was built by placement new in a block of SdMemoryAllocator, so it is
        // destroyed by hand and its block goes back there.
        decoder_->~Decoder();
        SdMemoryAllocator::Free(decoder_);
        decoder_ = nullptr;
    }
    // This also drops kInputError, which otherwise stays set and makes each later Decode fail.
    flags_ = 0;
    crossfade_ = 0;
}

void OggDecoder::RequestRestart(std::uint32_t crossfade) {
    // Nothing restarts yet: Read sees the flag when the decoder next asks for input, and Decode
    // then does the restart. The crossfade value is only tested for zero; the length of the blend
    // comes from the frames at hand and kSeamFrames.
    flags_ |= kRestartRequested;
    crossfade_ = crossfade;
}

std::int32_t OggDecoder::Read(void* user, void* buffer, std::int32_t size) {
    auto* self = static_cast<OggDecoder*>(user);
    DecodeDescriptor* d = self->current_;
    // Without a descriptor there is no input to read from, so a read outside Decode is latched as
    // an error. The 0 returned here looks like the end of input to the decoder; Decode tells the
    // two apart by the flag.
    if (size < 0 || (self->flags_ & kInputError) || !d) {
        self->flags_ |= kInputError;
        return 0;
    }
    if (self->flags_ & kRestartRequested) {
        // The decoder ends its pass here; the restart follows.
        self->flags_ |= kRestartReached;
        return 0;
    }
    // Gives what is left when the decoder asks for more: with inputSize 1000 and consumed 900, a
    // request for 4096 copies 100 bytes and the next one gets 0.
    const std::uint32_t n = std::min(std::uint32_t(size), d->inputSize - d->consumed);
    if (n) std::memcpy(buffer, d->input + d->consumed, n);
    d->consumed += n;
    return std::int32_t(n);
}

OggDecoder::OpenResult OggDecoder::Open() {
    const char* error = "out of memory";
    if (!decoder_) {
        void* block = SdMemoryAllocator::Allocate(sizeof(plat::audio::vorbis::Decoder), kLabelSoundDriver);
        if (block) decoder_ = new (block) plat::audio::vorbis::Decoder();
    }
    if (decoder_) {
        // A decoder left waiting by an earlier piece of input goes on with its headers; any other
        // starts from the beginning.
        const bool opened = decoder_->waitingForHeaders() ? decoder_->continueOpen() : decoder_->open(&OggDecoder::Read, this);
        if (opened) {
            channels_ = decoder_->channels();
            // Bytes of one sample for all channels: 16 bits in stereo give 16 / 8 * 2 = 4.
            frameBytes_ = std::uint32_t(decoder_->bitsPerSample() / 8 * channels_);
            return OpenResult::Opened;
        }
        // The decoder is kept here, as it holds the headers read so far; the failure path below
        // destroys it.
        if (partialHeaders_ && decoder_->waitingForHeaders()) return OpenResult::Waiting;
        error = decoder_->errorText();
    }
    char text[160];  // the kit's texts are short; the record keeps room for the rest
    // Copied before the decoder that supplied the text is destroyed.
    std::snprintf(text, sizeof text, "%s", error);
    if (decoder_) {
        decoder_->~Decoder();
        SdMemoryAllocator::Free(decoder_);
        decoder_ = nullptr;
    }
    if (ErrorCallback callback = GetErrorCallback()) {
        ErrorRecord record{3, {}};
        std::snprintf(record.text, sizeof record.text, "[sd][driver][ogg] %s 発音数限界を超えました[%d音]", text,
                      int(gLiveStates.load()));
        callback(&record);
    } else {
        SdLog(2, "[!!error!!][sd][driver][ogg] %s", text);
    }
    return OpenResult::Failed;
}

std::int32_t OggDecoder::DecodeInto(std::uint8_t* out, std::uint32_t bytes) {
    // Whole frames only: 10 bytes at 4 a frame ask for 2 frames, and a rest smaller than a frame
    // gives 0, which ends the caller's loop.
    const std::uint32_t frames = frameBytes_ ? bytes / frameBytes_ : 0;
    if (frames == 0) return 0;
    const std::int32_t got = decoder_->decode(reinterpret_cast<std::int16_t*>(out), std::int32_t(frames));
    if (got < 0) {
        flags_ |= kInputError;
        return -1;
    }
    return got * std::int32_t(frameBytes_);
}

void OggDecoder::Blend(std::int16_t* old, const std::int16_t* fresh, std::uint32_t frames) {
    const std::uint32_t channels = std::uint32_t(channels_);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The weight runs from 0 to just under 1, so the first frame is all old and the frame
        // after the seam carries on in the fresh sound. Over 64 frames, frame 16 has t = 0.25: old
        // 1000 and fresh 200 give 800.
        const float t = float(i) / float(frames);
        for (std::uint32_t c = 0; c < channels; ++c) {
            const std::size_t k = std::size_t(i) * channels + c;
            old[k] = std::int16_t(float(old[k]) * (1.0f - t) + float(fresh[k]) * t);
        }
    }
}

std::int32_t OggDecoder::Decode(DecodeDescriptor& d, bool continuing) {
    std::lock_guard<std::recursive_mutex> lock(gDecoderLock);
    current_ = &d;
    // Counts from 0 in each call, so the caller must pass input that begins at the first unread
    // byte. produced is kept when continuing, and new output is appended behind it.
    d.consumed = 0;
    if (!continuing) d.produced = 0;
    if (!decoder_ || !decoder_->isOpen()) {
        // A pending restart would make Read answer 0 while the headers are being read.
        flags_ &= ~std::uint32_t(kRestartRequested | kRestartReached);  // a fresh decoder starts anywhere
        const OpenResult opened = Open();
        if (opened != OpenResult::Opened) {
            current_ = nullptr;
            return opened == OpenResult::Failed ? -1 : (d.consumed < d.inputSize ? 1 : 0);
        }
    }
    while (!(flags_ & kInputError) && d.produced < d.wanted) {
        const std::int32_t n = DecodeInto(d.output + d.produced, d.wanted - d.produced);
        if (n <= 0) break;
        d.produced += std::uint32_t(n);
    }
    if (flags_ & kInputError) {
        SdLog(2, "[sd][driver][ogg] decode error!!");
        current_ = nullptr;
        return -1;
    }
    if (flags_ & kRestartReached) {
        // Both flags go before restart(), or Read would again report the end of input instead of
        // handing over the new pass.
        flags_ &= ~std::uint32_t(kRestartRequested | kRestartReached);
        decoder_->restart();
        channels_ = decoder_->channels();
        frameBytes_ = std::uint32_t(decoder_->bitsPerSample() / 8 * channels_);
        const std::uint32_t before = d.produced;
        if (d.produced < d.wanted) {
            while (!(flags_ & kInputError) && d.produced < d.wanted) {
                const std::int32_t n = DecodeInto(d.output + d.produced, d.wanted - d.produced);
                if (n <= 0) break;
                d.produced += std::uint32_t(n);
            }
            if (crossfade_ && !(flags_ & kRestartRequested) && frameBytes_) {
                // The blend needs n frames on both sides of the seam. At 4 bytes a frame, before =
                // 400 and produced = 1200 give min(200, 100, 64) = 64.
                const std::uint32_t n =
                    std::min({(d.produced - before) / frameBytes_, before / frameBytes_, kSeamFrames});
                if (n) {
                    std::uint8_t* seam = d.output + before - n * frameBytes_;
                    Blend(reinterpret_cast<std::int16_t*>(seam), reinterpret_cast<const std::int16_t*>(d.output + before), n);
                    // The fresh frames just blended in are cut out so they are not heard twice. In
                    // the same example bytes 656 to 1199 move down to 400 and produced drops by
                    // 256 to 944, so the output can end short of wanted.
                    std::memmove(d.output + before, d.output + before + n * frameBytes_, d.produced - before - n * frameBytes_);
                    d.produced -= n * frameBytes_;
                }
                crossfade_ = 0;
            }
        } else if (crossfade_ && frameBytes_) {
            // The output was already full at the seam, so the fresh frames are decoded aside and
            // blended over the last ones written; produced does not change.
            alignas(16) std::uint8_t scratch[kScratchBytes];
            const std::int32_t got = DecodeInto(scratch, kScratchBytes);
            if (got > 0) {
                const std::uint32_t n = std::min({std::uint32_t(got) / frameBytes_, d.produced / frameBytes_, kSeamFrames});
                Blend(reinterpret_cast<std::int16_t*>(d.output + d.produced - n * frameBytes_),
                      reinterpret_cast<const std::int16_t*>(scratch), n);
            }
            crossfade_ = 0;
        }
        if (flags_ & kInputError) {
            SdLog(2, "[sd][driver][ogg] decode error!!");
            current_ = nullptr;
            return -1;
        }
    }
    current_ = nullptr;
    // The result speaks of input only; how much output there is stands in produced.
    return d.consumed < d.inputSize ? 1 : 0;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
