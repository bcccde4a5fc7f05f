/*
 * Captures the sound passing through an effect slot into a WAV file. The control object opens the
 * file, writes a blank header and hands the handle to the processor, which from then on closes it.
 * While the stage is enabled, process appends samples buffer by buffer; Finish then goes back to
 * the start, fills in the header and closes the file. The two sides share atomics: the handle, the
 * sample count and two finish requests, which process reads at the end of a buffer. Attach must
 * have supplied a voice before a capture can start.
 */
#include <Kiva/Engine/Sd/Driver/XA2/AudioBounceXA2.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/audio/Audio.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

namespace audio = plat::audio;

const audio::ProcessorRegistration XAPOAudioBounce::kRegistration = [] {
    audio::ProcessorRegistration r;
    const std::uint8_t id[16] = {0x5d, 0xe0, 0x31, 0x7b, 0x0a, 0x96, 0x48, 0x2c,
                                 0xb1, 0x54, 0xce, 0x27, 0x83, 0x19, 0x6f, 0xa2};
    std::memcpy(r.classId, id, sizeof id);
    r.name = "AudioBounceAPO";
    r.copyright = "Kiva sound driver";
    // Both sides must have the same layout because process copies frames one for one using a
    // single channel count.
    r.flags = audio::kProcessorChannelsMustMatch | audio::kProcessorRateMustMatch | audio::kProcessorBitsMustMatch |
              audio::kProcessorBufferCountMustMatch;
    return r;
}();

namespace {
void Put16(std::uint8_t* p, std::uint32_t v) { p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8); }
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Clamps, scales by 32767 and truncates towards zero: 0.5 gives 16383 and -2.0 gives -32767. A
// level smaller than 1/32767 becomes 0, so it counts as silence.
std::int16_t ToPcm(float v) {
    const float clamped = std::min(std::max(v, -1.0f), 1.0f);
    return std::int16_t(std::int32_t(clamped * 32767.0f));
}

// Samples gathered before one write.
constexpr std::uint32_t kChunk = 512;
}  // namespace

XAPOAudioBounce::XAPOAudioBounce() : Processor(kRegistration) {}

XAPOAudioBounce::~XAPOAudioBounce() {
    const std::int32_t file = file_.exchange(-1);
    if (file >= 0) plat::fs::close(file);
}

bool XAPOAudioBounce::SetCaptureFile(std::int32_t file) {
    std::int32_t none = -1;
    if (file < 0) return false;
    // The count is cleared before the handle is published, because process may start writing as
    // soon as it sees file_ at 0 or above.
    sampleCount_.store(0);
    return file_.compare_exchange_strong(none, file);
}

audio::Result XAPOAudioBounce::onLockForProcess(const audio::LockedBuffer& input, const audio::LockedBuffer& output) {
    // The input format supplies the sample rate for the WAV header, the output format the channel
    // count used in process.
    input_ = input.format;
    output_ = output.format;
    return audio::kOk;
}

void XAPOAudioBounce::Finish() {
    finishNow_.store(false);
    finishWhenSilent_.store(false);
    // Taking the handle out ends the capture for IsCapturing. With no capture open, the call has
    // just cleared the finish requests.
    const std::int32_t file = file_.exchange(-1);
    if (file < 0) return;
    const std::uint32_t data = std::uint32_t(sampleCount_.load()) * 2u;
    std::uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 on top of the data: 1000
    // samples give 2000 data bytes and 2036 here.
    Put32(h + 4, data + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, 2);
    Put32(h + 24, input_.sampleRate);
    // Bytes per second at 4 bytes a frame, two 16-bit samples: 48000 Hz gives 192000.
    Put32(h + 28, input_.sampleRate * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    plat::fs::seek(file, 0, plat::fs::Whence::Begin);
    plat::fs::write(file, h, sizeof h);
    plat::fs::close(file);
    sampleCount_.store(0);
}

void XAPOAudioBounce::process(std::uint32_t, const audio::ProcessBuffer* inputs, std::uint32_t,
                              audio::ProcessBuffer* outputs, bool enabled) {
    const audio::ProcessBuffer& in = inputs[0];
    audio::ProcessBuffer& out = outputs[0];
    const std::uint32_t frames = in.validFrames;
    const std::uint32_t channels = output_.channels;
    // When the stage runs in place, both pointers are the same and the sound is already where it
    // belongs.
    if (out.data != in.data) std::memcpy(out.data, in.data, sizeof(float) * channels * frames);
    // Stays true when nothing is captured from this buffer, so a request to finish when silent is
    // also met while the stage is disabled.
    bool allZero = true;
    const std::int32_t file = file_.load();
    if (enabled && file >= 0) {
        const bool valid = in.flag == audio::BufferFlag::Valid;
        const std::uint32_t perFrame = std::min<std::uint32_t>(channels, 2);
        if (valid || sampleCount_.load() > 0) {
            const float* x = static_cast<const float*>(in.data);
            std::int16_t chunk[kChunk];
            std::uint32_t used = 0;
            std::int32_t count = sampleCount_.load();
            bool full = false;
            for (std::uint32_t f = 0; f < frames && !full; ++f) {
                // The header's sizes are 32-bit: the capture ends before its data would pass 2^31 bytes.
                if ((std::int64_t(count) + perFrame) * 2 > dataLimit_) {
                    // At the default limit, the frame that brings the count to 1,073,741,824
                    // samples makes exactly 2^31 bytes and is kept; the next one stops here.
                    full = true;
                    break;
                }
                for (std::uint32_t c = 0; c < perFrame; ++c) {
                    // The data of a buffer not flagged valid is not read; zeros take its place so
                    // that the gap keeps its length in the file.
                    const std::int16_t s = valid ? ToPcm(x[std::size_t(f) * channels + c]) : std::int16_t(0);
                    if (s != 0) allZero = false;
                    chunk[used++] = s;
                    ++count;
                }
                // Writes out as soon as another two-sample frame might not fit; with two channels
                // that is every 256 frames.
                if (used + 2 > kChunk) {
                    plat::fs::write(file, chunk, std::int64_t(used) * 2);
                    used = 0;
                }
            }
            if (used) plat::fs::write(file, chunk, std::int64_t(used) * 2);
            // Stored before Finish can run, since Finish works out the header sizes from it.
            sampleCount_.store(count);
            if (full) {
                SdLog(2, "[sd][Driver][XA2] the audio bounce reached its largest size and finished its file");
                Finish();
            }
        }
    }
    if (finishNow_.load() || (finishWhenSilent_.load() && allZero)) Finish();
    out.validFrames = in.validFrames;
    out.flag = in.flag;
}

AudioBounceXA2::AudioBounceXA2() {
    processor_ = new (kLabelSoundDriver) XAPOAudioBounce();
    if (!processor_) SdLog(2, "[sd][Driver][XA2] the audio bounce processor cannot be allocated: it is left out");
}

AudioBounceXA2::~AudioBounceXA2() {
    if (ownsProcessor_ && processor_) processor_->release();
}

void AudioBounceXA2::SetBypass(bool bypass) {
    if (!voice_) return;
    if (bypass)
        voice_->disableEffect(std::uint32_t(index_), 0);
    else
        voice_->enableEffect(std::uint32_t(index_), 0);
}

bool AudioBounceXA2::IsBypassed() { return !voice_ || !voice_->getEffectEnabled(std::uint32_t(index_)); }

void AudioBounceXA2::Attach(plat::audio::Voice* voice, std::int32_t index) {
    if (index >= 0) {
        // Gives up this object's reference once; the flag stops a second Attach or the destructor
        // from releasing again. The pointer is still used afterwards, so something else must then
        // hold the processor.
        if (ownsProcessor_ && processor_) processor_->release();
        ownsProcessor_ = false;
        voice_ = voice;
        index_ = index;
    }
    // Comes after the fields are set, because SetBypass acts on voice_ and index_. A negative
    // index keeps the previous voice and still disables the stage there.
    SetBypass(true);
}

plat::audio::Effect* AudioBounceXA2::GetXAPO() { return processor_ ? processor_->effect() : nullptr; }

bool AudioBounceXA2::StartCapture(const char* fileName) {
    if (!processor_ || !voice_ || !fileName || processor_->IsCapturing()) return false;
    char folder[512];
    char path[1024];
    if (!plat::fs::userFolder(plat::fs::UserFolder::Documents, folder, sizeof folder)) return false;
    // snprintf returns the length it needed, so a result of 1024 or more means the path was cut
    // short, and the capture is refused.
    if (std::snprintf(path, sizeof path, "%s/%s", folder, fileName) >= int(sizeof path)) return false;
    plat::fs::createFolders(folder);
    const plat::fs::Handle file =
        plat::fs::open(path, plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
    if (file == plat::fs::kInvalidHandle) {
        SdLog(2, "[sd][Driver][XA2] the audio bounce cannot open %s", path);
        return false;
    }
    const std::uint8_t header[XAPOAudioBounce::kHeaderBytes] = {};
    plat::fs::write(file, header, sizeof header);  // positioned at byte 44; written over at the end
    // On refusal the handle still belongs to this function, which must close it.
    if (!processor_->SetCaptureFile(file)) {
        plat::fs::close(file);
        return false;
    }
    SetBypass(false);
    return true;
}

// Just raises a request: the file stays open, and IsCapturing stays true, until process next runs.
// The stage is left enabled.
void AudioBounceXA2::FinishCapture(bool whenSilent) {
    if (!processor_) return;
    if (whenSilent)
        processor_->FinishWhenSilent();
    else
        processor_->FinishNow();
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
