/*
 * Plays one bank sound through an engine source voice, from memory or from a stream ring.
 * SetAudioData and SetStreamData release the old sound, check the entry, build the source voice
 * with its sends and filters, and leave the state at Prepared. Memory data other than Ogg is
 * queued whole there; Ogg and streams go through a transfer that Play primes and Update refills.
 * The mixing thread's callbacks count ended buffers under a lock, set the state or call the owner.
 * Volume, pitch and pan are kept here and pushed to the source voice, which is null in silent
 * mode.
 */
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/DataTransfer.h>
#include <Kiva/Engine/Sd/Driver/SdPoolHeap.h>
#include <Kiva/Engine/Sd/Driver/StreamDataTransfer.h>
#include <Kiva/Engine/Sd/Driver/StreamRing.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/FilterXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/SpeakerFold.h>
#include <Kiva/Engine/Sd/Driver/XA2/VoiceXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOIIRFilter.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

namespace audio = plat::audio;

namespace {

// Filters and their processors are constructed in place in fixed blocks inside the voice, so a
// type that outgrows its block must fail the build.
static_assert(sizeof(LowpassFilterXA2) <= 512 && sizeof(PeakingFilterXA2) <= 512 && sizeof(HighShelvingFilterXA2) <= 512,
              "a voice's filter block is too small");
static_assert(sizeof(XAPOIIRFilter) <= 1024, "a voice's processor block is too small");

constexpr std::int32_t kFormatEmpty = -1;
constexpr std::int32_t kFormatPcm0 = 0;
constexpr std::int32_t kFormatPcm = 1;
constexpr std::int32_t kFormatAtrac3 = 5;
constexpr std::int32_t kFormatOgg = 6;
constexpr std::int32_t kFormatXma = 11;
constexpr std::int32_t kFormatAdpcm = 12;
constexpr std::int32_t kFormatAtrac3Plus = 13;
constexpr std::int32_t kFormatXwma = 15;
constexpr std::uint32_t kXmaLimit = 0x7ff800;
constexpr std::uint64_t kDataLimit = 0x80000000ull;
constexpr std::uint32_t kAdpcmHeaderBytes = 18;  // the WAVEFORMATEX fields before the extra bytes
constexpr std::uint32_t kAdpcmExtraBytes = 32;   // samples per block, count and seven coefficient pairs
// The table starts with this head, of which three words are read: the table's size at byte 4, the
// loop restart position at byte 8 and the marker count at byte 16. The 32-bit marker positions
// follow.
constexpr std::uint32_t kMarkerTableHead = 20;
constexpr std::uint32_t kXwmaFormatBytes = 40;
constexpr float kPi2 = 6.2831855f;

// Reads little-endian byte by byte, so p needs no alignment.
std::uint32_t Read32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Whether [at, at + size) lies in [begin, end).
bool Inside(const std::uint8_t* at, std::uint64_t size, const std::uint8_t* begin, const std::uint8_t* end) {
    // The size is compared with the room left rather than added to the pointer, so a huge size
    // cannot wrap round and pass.
    return at >= begin && at <= end && size <= std::uint64_t(end - at);
}

// An MS ADPCM block holds a 7-byte preamble (two samples) per channel, then two samples per
// byte: the block size and the samples per block must agree, as the format requires. The
// decoder is handed blocks by that size and walks samples by the count, so a header where
// they disagree (or a block smaller than its preambles) can make it run without end.
bool AdpcmBlockFits(const std::uint8_t* header) {
    const std::uint32_t channels = Read16(header + 2);
    const std::uint32_t blockAlign = Read16(header + 12);
    const std::uint32_t bits = Read16(header + 14);
    const std::uint32_t samplesPerBlock = Read16(header + 18);
    // The caller has ruled out zero channels before this runs, as the next line divides by them.
    // For example, a mono block of 70 bytes must state (70 - 7) * 2 + 2 = 128 samples, and a
    // stereo block of 140 bytes the same 128.
    if (bits != 4 || blockAlign < 7 * channels) return false;
    return samplesPerBlock == (blockAlign - 7 * channels) * 2 / channels + 2;
}

// Only NaN is replaced, by full level; other values, negative ones included, pass unchanged.
float Sanitised(float v, std::int32_t label) {
    if (std::isnan(v)) {
        SdLog(2, "[SD][DRIVER][XA2] ボリューム値が異常です!! [LABEL: %d]", label);
        return 1.0f;
    }
    return v;
}

}  // namespace

VoiceXA2::VoiceXA2() = default;

VoiceXA2::~VoiceXA2() { Release(); }

// ---- data ----

bool VoiceXA2::ReadHead(const std::uint8_t* entry, const std::uint8_t* imageEnd) {
    if (!entry || !imageEnd || !Inside(entry, kHeadSize, entry, imageEnd)) {
        SdLog(2, "[SD][DRIVER][XA2] the audio entry lies outside its bank");
        return false;
    }
    std::uint32_t w[8];
    // The head is kept as a copy, so later rounding of loops and sizes in BuildFormat leaves the
    // bank image as it was.
    for (int i = 0; i < 8; ++i) w[i] = Read32(entry + 4 * i);
    head_ = {w[0], w[1], w[2], std::int32_t(w[3]), w[4], w[5], w[6], w[7]};
    entry_ = entry;
    return true;
}

// The extra part, the marker table, the format header and the data must lie in the image.
bool VoiceXA2::CheckBounds(const std::uint8_t* imageEnd, bool withData) {
    const std::uint8_t* extra = entry_ + kHeadSize;
    // The extra part follows the head and the data follows the extra part. The extra size is
    // tested first, so that the start of the data is worked out only from a size known to fit.
    if (!Inside(extra, head_.extraSize, entry_, imageEnd) ||
        (withData && !Inside(extra + head_.extraSize, head_.dataSize, entry_, imageEnd))) {
        SdLog(2, "[SD][DRIVER][XA2] the audio entry's data lies outside its bank [LABEL:%d]", Label());
        return false;
    }
    data_ = withData ? extra + head_.extraSize : nullptr;
    subHeader_ = extra;
    if (head_.flags & 1u) {
        const std::uint32_t tableSize = head_.extraSize >= kMarkerTableHead ? Read32(extra + 4) : 0;
        const std::uint32_t count = head_.extraSize >= kMarkerTableHead ? Read32(extra + 16) : 0;
        // The head must be present before its size and count mean anything, and the count is
        // multiplied in 64 bits so that it cannot wrap. With a table size of 28, two markers fit
        // exactly: 2 * 4 = 28 - 20.
        if (head_.extraSize < kMarkerTableHead || tableSize > head_.extraSize || tableSize < kMarkerTableHead ||
            std::uint64_t(count) * 4 > tableSize - kMarkerTableHead) {
            SdLog(2, "[SD][DRIVER][XA2] the marker table lies outside its entry [LABEL:%d]", Label());
            return false;
        }
        // With a marker table in front, the format's own header begins after it; without one it
        // begins the extra part.
        subHeader_ = extra + tableSize;
    }
    return true;
}

bool VoiceXA2::SetAudioData(const std::uint8_t* entry, const std::uint8_t* imageEnd, bool reverbSend, bool) {
    // A voice that is playing, paused, keyed off or ending keeps its sound and refuses the new
    // one.
    if (!IsStopped() && state_.load() != VoiceState::Prepared) return false;
    // Release also resets volume, ratio, pan and modulators, so settings meant for the new sound
    // have to be made after this call.
    Release();
    if (!ReadHead(entry, imageEnd)) {
        Release();
        return false;
    }
    const std::int32_t f = head_.format;
    bool refused = false;
    if (f == kFormatAtrac3 || f == kFormatAtrac3Plus) {
        SdLog(2, "[SD][DRIVER][XA2] ATRAC3は使用できません→再生失敗");
        refused = true;
    } else if (f == kFormatXma && head_.dataSize > kXmaLimit) {
        SdLog(2, "[SD][DRIVER][XA2] XMAは %dバイト以上のデータを扱えません→再生失敗", int(kXmaLimit));
        refused = true;
    } else if (head_.dataSize >= kDataLimit) {
        SdLog(2, "[SD][DRIVER][XA2] XAudio2では %uバイト以上のデータを扱えません→再生失敗", unsigned(kDataLimit));
        refused = true;
    } else if (f == kFormatEmpty) {
        SdLog(2, "[SD][DRIVER][XA2] 意図的に空のサウンドです→再生されません");
        refused = true;
    }
    // The order of these calls is fixed. CheckBounds sets the data and header pointers, PrepareOgg
    // reads that header, and CreateSourceVoice reads the format from it. A failure at any point
    // releases whatever was built.
    if (refused || !CheckBounds(imageEnd) || (f == kFormatOgg && !PrepareOgg()) || !CreateSourceVoice(reverbSend)) {
        Release();
        return false;
    }
    if (f == kFormatOgg) {
        // The transfer decodes the bank's data piece by piece. Nothing is decoded into the queue
        // yet; Prime does that on the first Play.
        transfer_ = new (kLabelSoundDriver) OggVorbisDataTransfer(data_, head_.dataSize, head_.channels * 2048, 4, 0,
                                                                  subHeader_);
        if (!transfer_) {
            Release();
            return false;
        }
        // A loop end of zero means the sound does not loop.
        if (head_.loopEnd != 0) transfer_->SetLoop(head_.loopStart, head_.loopEnd);
        TakeMarkers();
    } else {
        // The engine reads these samples straight from the bank image, so the image has to stay in
        // place until the voice is stopped or released.
        SubmitWhole(0);
    }
    dataInMemory_ = true;
    state_.store(VoiceState::Prepared);
    return true;
}

// Besides filling format, this sets blockAlign_ and, for ADPCM, samplesPerBlock_, which the loop,
// seek and stream code rely on later.
bool VoiceXA2::BuildFormat(audio::WaveFormat& format) {
    const std::int32_t f = head_.format;
    // Outside the engine's rates a source voice is made without its effect chain.
    if (head_.sampleRate < 1000 || head_.sampleRate > 200000) return false;
    // Ogg is described as 16-bit PCM because the source voice receives the decoded samples, not
    // the packets.
    if (f == kFormatPcm0 || f == kFormatPcm || f == kFormatOgg || f == kFormatAtrac3Plus) {
        if (head_.channels == 0 || head_.channels > 8) return false;
        format.formatTag = audio::kFormatPcm;
        format.channels = std::uint16_t(head_.channels);
        format.samplesPerSec = head_.sampleRate;
        format.blockAlign = std::uint16_t(head_.channels * 2);
        format.avgBytesPerSec = format.blockAlign * head_.sampleRate;
        format.bitsPerSample = 16;
        blockAlign_ = format.blockAlign;
        return true;
    }
    if (f == kFormatAdpcm) {
        const std::uint8_t* h = subHeader_;
        const std::uint8_t* extraEnd = entry_ + kHeadSize + head_.extraSize;
        // The tests lean on their order: the 18 fixed bytes must lie inside before the extra size
        // in them is read, and that size must fit before the coefficient fields are. Together they
        // leave 32 as the one accepted extra size. AdpcmBlockFits comes last because it divides by
        // the channel count checked before it.
        if (!Inside(h, kAdpcmHeaderBytes, h, extraEnd) || Read16(h + 16) > kAdpcmExtraBytes ||
            !Inside(h, kAdpcmHeaderBytes + Read16(h + 16), h, extraEnd) || Read16(h + 16) < 4 ||
            Read16(h + 20) != 7 || Read16(h + 16) < 4 + 7 * 4 || Read16(h + 12) == 0 || Read16(h + 18) == 0 ||
            Read16(h + 2) == 0 || Read16(h + 2) > 2 || !AdpcmBlockFits(h)) {
            SdLog(2, "[SD][DRIVER][XA2] 不正なADPCMデータです");
            return false;
        }
        format.formatTag = Read16(h);
        format.channels = Read16(h + 2);
        format.samplesPerSec = Read32(h + 4);
        format.avgBytesPerSec = Read32(h + 8);
        format.blockAlign = Read16(h + 12);
        format.bitsPerSample = Read16(h + 14);
        format.extra = h + kAdpcmHeaderBytes;
        format.extraSize = Read16(h + 16);
        blockAlign_ = format.blockAlign;
        samplesPerBlock_ = Read16(h + 18);
        if (format.formatTag != audio::kFormatAdpcm) {
            SdLog(2, "[SD][DRIVER][XA2] 不正なADPCMデータです");
            return false;
        }
        // Loops and the data cover whole blocks.
        head_.loopStart -= head_.loopStart % samplesPerBlock_;
        // With 128 samples a block, a loop from 300 to 1000 becomes 256 to 896. An end inside the
        // first block becomes 0, which SubmitWhole takes as no loop.
        head_.loopEnd -= head_.loopEnd % samplesPerBlock_;
        head_.dataSize -= head_.dataSize % blockAlign_;
        return true;
    }
    if (f == kFormatXwma) {
        const std::uint8_t* h = entry_ + kHeadSize;
        if (!Inside(h, kXwmaFormatBytes, h, entry_ + kHeadSize + head_.extraSize)) return false;
        format.formatTag = Read16(h);
        format.channels = Read16(h + 2);
        format.samplesPerSec = Read32(h + 4);
        format.avgBytesPerSec = Read32(h + 8);
        format.blockAlign = Read16(h + 12);
        format.bitsPerSample = Read16(h + 14);
        blockAlign_ = format.blockAlign;
        return true;
    }
    SdLog(2, "[sd][Driver][XA2] Unknown Format.");
    return false;
}

bool VoiceXA2::CreateSourceVoice(bool reverbSend) {
    // Success with a null source voice lets the rest of the voice go through its states as usual.
    // This is why code that touches source_ has to test it first.
    if (AudioXA2::IsSilent() || !AudioXA2::GetEngine()) return true;  // silent mode: no voice, no sound
    mainOutput_ = AudioXA2::GetOutputVoice();
    const std::int32_t bus = owner_ ? owner_->GetBusNumber() : 0;
    if (!mainOutput_) {
        SdLog(2, "[sd][Driver][XA2] Invalid BusNumber: %d", bus - 1);
        return false;
    }
    audio::Voice* sends[3] = {mainOutput_, nullptr, nullptr};
    std::uint32_t sendCount = 1;
    // These are the levels without a reverb: everything goes to the main output.
    dry_ = 1.0f, wetA_ = 0.0f, wetB_ = 0.0f;
    if (reverbSend) {
        reverbB_ = AudioXA2::GetReverbDryVoice(0);
        reverbA_ = AudioXA2::GetReverbVoice(0);
        // Every send of a voice must run at one rate (the engine mixes all sends at the
        // first one's and overruns the others'): without a downmix voice the main output is
        // the mastering voice at the device's rate, and the reverb is left out.
        const std::uint32_t rate = mainOutput_->getDetails().inputSampleRate;
        if (reverbB_ && reverbA_ && (reverbB_->getDetails().inputSampleRate != rate ||
                                     reverbA_->getDetails().inputSampleRate != rate)) {
            reverbA_ = reverbB_ = nullptr;
        }
        if (reverbB_ && reverbA_) {
            sends[sendCount++] = reverbB_;
            sends[sendCount++] = reverbA_;
            // With a reverb the direct send is shut, and the sound reaches the output through the
            // reverb's dry voice (B) as well as its wet voice (A). ReverbXA2 can then crossfade
            // the two by its send level.
            dry_ = 0.0f, wetA_ = 1.0f, wetB_ = 1.0f;
        } else {
            reverbA_ = reverbB_ = nullptr;
        }
    }
    audio::WaveFormat format;
    if (!BuildFormat(format)) {
        SdLog(2, "GetWaveFormat Error");
        return false;
    }
    // The second effect (a low-pass) and the sound's filter, in the voice's own blocks.
    const float effectValue = owner_ ? owner_->GetEffectValue() : -1.0f;
    // The low-pass is built even when it is not wanted, because the chain is fixed once the source
    // voice exists. A negative effect value means it starts disabled and can be given a parameter
    // later.
    second_ = ConstructFilterInPlace(1, secondBlock_, secondProcessor_);
    if (effectValue >= 0.0f) second_->SetParameter(effectValue, 0, 0);
    const std::int32_t type = owner_ ? owner_->GetFilterType() : 0;
    filter_ = ConstructFilterInPlace(type, filterBlock_, filterProcessor_);
    if (filter_) {
        float p[3];
        owner_->GetFilterParameters(p);
        for (std::uint32_t id = 0; id < 3; ++id) filter_->SetParameter(p[id], id, 0);
    }
    audio::EffectDescriptor chain[2];
    std::uint32_t count = 0;
    // The sound's own filter comes before the low-pass when there is one. The indices given to
    // Attach below must follow this same order, or bypass and parameters would reach the wrong
    // effect.
    if (filter_) chain[count++] = {filter_->GetXAPO(), false, format.channels};
    chain[count++] = {second_->GetXAPO(), effectValue >= 0.0f, format.channels};
    // The voice passes itself as the callback receiver, so it must not go away before the source
    // voice is destroyed; the destructor sees to that through Release.
    const audio::Result r = AudioXA2::GetEngine()->createSourceVoice(
        &source_, format, AudioXA2::GetMaxFrequencyRatio(), this, {sends, sendCount}, {chain, count});
    if (r != audio::kOk || !source_) {
        SdLog(2, "[sd][Driver][XA2] ERROR[%X]: CreateSourceVoice() failed!! [LABEL]%d, [BUS]%d", unsigned(r), Label(),
              bus);
        source_ = nullptr;
        return false;
    }
    std::int32_t index = 0;
    if (filter_) {
        filter_->Attach(source_, index++);
        filter_->SetBypass(false);
    }
    second_->Attach(source_, index);
    second_->SetBypass(effectValue < 0.0f);
    ApplyVolume();
    source_->setFrequencyRatio(ratio_);
    const std::uint32_t outputs = mainOutput_->getDetails().inputChannels;
    float m[8 * 8] = {};
    if (head_.channels == 4 && outputs >= 6) {
        const std::uint32_t to[4] = {0, 1, 4, 5};
        // The matrix is ordered by destination, then source. The four channels go to the front and
        // back pairs, so source 2 to output 4 is element 4 * 4 + 2 = 18.
        for (std::uint32_t c = 0; c < 4; ++c) m[to[c] * 4 + c] = 1.0f;
        source_->setOutputMatrix(mainOutput_, 4, outputs, m);
    } else if (head_.channels == 2 && outputs >= 8 && owner_ && owner_->CentresUnderProLogic() &&
               IsProLogicEncodingEnabled()) {
        // When this owner setting and the encoder are both on, a stereo sound starts on the side
        // pair, outputs 6 and 7, instead of the default front pair.
        m[6 * 2 + 0] = 1.0f;
        m[7 * 2 + 1] = 1.0f;
        source_->setOutputMatrix(mainOutput_, 2, outputs, m);
    }
    return true;
}

// Counts sample frames, not single samples. For ADPCM that is whole blocks times samples per
// block: 700 bytes in 70-byte blocks of 128 samples give 1280. A zero block size or channel count
// gives 0 instead of a division by zero.
std::uint64_t VoiceXA2::TotalSamples() const {
    if (head_.format == kFormatAdpcm)
        return blockAlign_ ? std::uint64_t(head_.dataSize / blockAlign_) * samplesPerBlock_ : 0;
    return head_.channels ? head_.dataSize / (head_.channels * 2) : 0;
}

// Queues the whole data as one buffer marked as the end of the stream. playBegin is a frame to
// start from, 0 for the beginning; Seek passes the others.
void VoiceXA2::SubmitWhole(std::uint32_t playBegin) {
    if (!source_) return;
    audio::Buffer b;
    b.flags = audio::kEndOfStream;
    b.audioBytes = head_.dataSize;
    b.audioData = data_;
    const std::uint64_t total = TotalSamples();
    if (head_.loopEnd != 0) {
        b.loopCount = audio::kLoopInfinite;
        if (head_.format == kFormatXwma) {
            SdLog(2, "[sd][driver][XA2]xWMAは全体ループしか出来ません。強制的に全体ループにします");
            b.loopBegin = 0;
            b.loopLength = head_.dataSize;
        } else if (head_.format == kFormatAdpcm) {
            b.loopBegin = head_.loopStart;
            // The ADPCM loop end is exclusive: 256 to 896 gives 640 samples.
            b.loopLength = head_.loopEnd - head_.loopStart;
        } else {
            b.loopBegin = head_.loopStart;
            // The PCM loop end is inclusive: 100 to 199 gives 100 samples.
            b.loopLength = head_.loopEnd - head_.loopStart + 1;
        }
        // A loop the data does not hold plays once instead of being handed to the mixer.
        if (head_.loopEnd < head_.loopStart || b.loopBegin + std::uint64_t(b.loopLength) > total) {
            SdLog(2, "[SD][DRIVER][XA2] the loop lies outside the data [LABEL:%d]", Label());
            // The three fields are cleared together, since a loop begin or length without a loop
            // count does not describe a valid buffer.
            b.loopCount = 0, b.loopBegin = 0, b.loopLength = 0;
        }
    }
    if (playBegin != 0) {
        // A start at or past the end queues nothing, so the voice stays silent rather than passing
        // an empty range to the engine.
        if (playBegin >= total) return;
        b.playBegin = playBegin;
        b.playLength = std::uint32_t(total - playBegin);
        // A loop that ends before the starting point can never be entered, and the engine requires
        // it to end after that point. Starting at 500 with a loop over 100 to 199 therefore plays
        // to the end once.
        if (b.loopCount != 0 && b.loopBegin + b.loopLength <= playBegin) b.loopCount = 0, b.loopBegin = b.loopLength = 0;
    }
    const audio::Result r = source_->submitBuffer(b);
    if (r != audio::kOk) SdLog(2, "[sd][Driver][XA2] SubmitSourceBuffer() err: 0x%X", unsigned(r));
}

// The Ogg sub-header, its seek table and header packets must lie in the extra part; scrambled
// header packets are unscrambled here, once, in the bank image.
bool VoiceXA2::PrepareOgg() {
    const std::uint8_t* extraEnd = entry_ + kHeadSize + head_.extraSize;
    constexpr std::uint32_t kSubHeaderBytes = 28;
    if (!Inside(subHeader_, kSubHeaderBytes, subHeader_, extraEnd)) {
        SdLog(2, "[SD][DRIVER][XA2] the Ogg header lies outside its entry [LABEL:%d]", Label());
        return false;
    }
    const std::uint32_t tableSize = Read32(subHeader_ + 16);
    const std::uint32_t headerSize = Read32(subHeader_ + 20);
    // Byte 1 of the sub-header is the distance from the sub-header to the seek table, and the
    // header packets follow the table directly. The two sizes are added in 64 bits below so that
    // their sum cannot wrap.
    const std::uint8_t* table = subHeader_ + subHeader_[1];
    if (!Inside(table, std::uint64_t(tableSize) + headerSize, subHeader_, extraEnd)) {
        SdLog(2, "[SD][DRIVER][XA2] the Ogg header packets lie outside their entry [LABEL:%d]", Label());
        return false;
    }
    // The OggS mark at the start of the packets shows that they are already in the clear. Without
    // this test, preparing the same entry a second time would apply the XOR again and scramble
    // them.
    if (subHeader_[0] == 2 && headerSize >= 4 && std::memcmp(table + tableSize, "OggS", 4) != 0) {
        // The image belongs to the bank's owner and is writable; registration made sure the
        // region overlaps none of the bank's tables.
        std::uint8_t* packets = const_cast<std::uint8_t*>(table + tableSize);
        for (std::uint32_t i = 0; i < headerSize; ++i) packets[i] ^= subHeader_[2];
    }
    return true;
}

void VoiceXA2::RequestStreamEnd() {
    if (stream_) stream_->RequestEnd();
}

bool VoiceXA2::SetStreamData(IStreamRing* ring) {
    if (!IsStopped() && state_.load() != VoiceState::Prepared) return false;
    Release();
    // The ring supplies just the entry's head and extra part here. The sample data arrives later
    // through the ring, so it is left out of the bounds check and data_ stays null.
    if (!ring || !ReadHead(ring->GetAudioEntry(), ring->GetAudioEntryEnd()) ||
        !CheckBounds(ring->GetAudioEntryEnd(), false)) {
        Release();
        return false;
    }
    const std::int32_t f = head_.format;
    if (f != kFormatOgg && f != kFormatAdpcm) {
        SdLog(2, "[sd][driver][xa2] can't play format[%d]!!!!", f);
        Release();
        return false;
    }
    // The source voice first: it checks the ADPCM header whose block size the transfer uses.
    if ((f == kFormatOgg && !PrepareOgg()) || !CreateSourceVoice(false)) {
        Release();
        return false;
    }
    // The transfer is built in the ring's heap, so the heap is emptied before a new one is made.
    // Release above has already destroyed this voice's earlier transfer, which may have lived
    // there.
    ring->GetPoolHeap().Reset();
    if (f == kFormatOgg) {
        stream_ = OggVorbisStreamDataTransferEx::Create(*ring, subHeader_);
        // Markers are taken for Ogg streams alone; an ADPCM stream keeps the empty marker state
        // that Release left.
        TakeMarkers();
    } else {
        stream_ = AdpcmStreamDataTransferEx::Create(*ring, blockAlign_);
    }
    // Creation can fail after the source voice was made, so the whole voice is released again.
    if (!stream_) {
        Release();
        return false;
    }
    state_.store(VoiceState::Prepared);
    return true;
}

// Sets the marker walk to the start of the sound. The cursor is the index of the next marker to
// reach, and -1 means there is none left or none at all.
void VoiceXA2::TakeMarkers() {
    markers_ = nullptr;
    markerCount_ = 0;
    markerCursor_ = -1;
    playedPosition_ = 0;
    if (!(head_.flags & 1u)) return;
    const std::uint8_t* table = entry_ + kHeadSize;  // checked by CheckBounds
    loopRestartPosition_ = Read32(table + 8);
    markerCount_ = Read32(table + 16);
    markers_ = table + kMarkerTableHead;
    markerCursor_ = markerCount_ ? 0 : -1;
}

std::uint32_t VoiceXA2::GetDataPosition() { return transfer_ ? transfer_->GetPosition() : 0; }

// Submits the buffer the last fill wrote; result is the fill's answer.
bool VoiceXA2::SubmitFilled(std::int32_t result) {
    // True means that another fill may follow at once. False covers both a failure and the end of
    // the data.
    if (!source_ || !transfer_ || result < 0) return false;
    // The filled buffer: the one before the current index, or the one the end was reported in.
    const std::int32_t count = transfer_->GetBufferCount();
    // A positive result names the ending buffer counting from 1. On 0 the current index has
    // already moved on, so the one before it is meant: with 4 buffers and current index 0, that is
    // (0 + 3) % 4 = 3.
    const std::int32_t index = result > 0 ? result - 1 : (transfer_->GetCurrentIndex() + count - 1) % count;
    std::uint32_t bytes = transfer_->GetLastFillSize();
    if (bytes == 0) {
        // Nothing decoded: a whole buffer of silence (it is zeroed). Mid-stream the voice is
        // muted until data comes again; the empty buffer that ends the data mutes nothing, as
        // the buffers still queued before it hold the last of the sound.
        bytes = transfer_->GetBufferSize();
        if (result == 0) {
            if (!silenced_) source_->setVolume(0.0f);
            silenced_ = true;
        }
    } else if (silenced_) {
        silenced_ = false;
        ApplyVolume();
    }
    audio::Buffer b;
    b.audioBytes = bytes;
    b.audioData = transfer_->GetBuffer(index);
    // A voice set to Ending gets its end mark on the very next buffer, even if more data remains.
    // Marking the transfer finished then stops the loops in Prime and Refill.
    if (result > 0 || state_.load() == VoiceState::Ending) {
        b.flags = audio::kEndOfStream;
        transfer_->SetFinished(true);
    }
    // Markers: the position moves on by the frames handed over.
    if (transfer_->GetBufferLoopFlag(index)) RestartMarkers();
    // The fill size is used and not bytes, so that inserted silence does not move the position.
    // The divisor is one 16-bit frame: 8192 bytes of stereo are 2048 frames.
    playedPosition_ += transfer_->GetLastFillSize() / (head_.channels * 2);
    // The marker is widened from a signed value, so a negative one turns into a huge position that
    // is never reached and holds the cursor there.
    if (markerCursor_ >= 0 && playedPosition_ >= std::uint64_t(std::int32_t(Read32(markers_ + 4 * std::uint32_t(markerCursor_))))) {
        ++markerCursor_;
        if (std::uint32_t(markerCursor_) >= markerCount_) markerCursor_ = -1;
        // The context value 1 comes back in onBufferStart when the mixer reaches this buffer, and
        // the owner's layer mode is applied then, not now while the buffer waits in the queue. One
        // buffer passes at most one marker.
        b.context = reinterpret_cast<void*>(1);
    }
    const audio::Result r = source_->submitBuffer(b);
    if (r != audio::kOk) {
        SdLog(2, "[SD][DRIVER][XA2] ERR: SubmitSourceBuffer() err# 0x%X", unsigned(r));
        return false;
    }
    return result == 0;
}

// Called when the data has jumped back to its loop start. The cursor goes to the first marker at
// or after the restart position: with markers at 0, 48000 and 96000 and a restart at 48000, that
// is index 1.
void VoiceXA2::RestartMarkers() {
    playedPosition_ = loopRestartPosition_;
    markerCursor_ = -1;
    for (std::uint32_t i = 0; i < markerCount_; ++i) {
        if (std::int32_t(Read32(markers_ + 4 * i)) >= std::int32_t(loopRestartPosition_)) {
            markerCursor_ = std::int32_t(i);
            break;
        }
    }
}

// Hands one stream fill to the engine and reports whether it got there. The source voice must
// exist, which both Prime and Update check before they start a refill.
VoiceXA2::Submit VoiceXA2::SubmitStream(StreamBuffer& out, std::int32_t result) {
    if (result == StreamDataTransferEx::kError) {
        if (owner_) owner_->OnStreamFailed();
        return Submit::Failed;
    }
    if (out.size == 0) {
        // An empty fill before the end means that nothing has been read yet, so it is reported as
        // Empty and tried again later.
        if (result != StreamDataTransferEx::kEnded || !out.data) return Submit::Empty;
        // The end with nothing left: a block of silence carries the end-of-stream mark.
        std::memset(out.data, 0, blockAlign_);
        out.size = blockAlign_;
    }
    audio::Buffer b;
    b.audioBytes = out.size;
    b.audioData = out.data;
    if (result == StreamDataTransferEx::kEnded) b.flags = audio::kEndOfStream;
    if (result == StreamDataTransferEx::kLooped) RestartMarkers();
    // Positions are counted from decoded 16-bit frames, which only the Ogg transfer delivers;
    // ADPCM blocks would give a wrong count.
    if (head_.format == kFormatOgg) {
        playedPosition_ += out.size / (head_.channels * 2);
        if (markerCursor_ >= 0 &&
            playedPosition_ >= std::uint64_t(std::int32_t(Read32(markers_ + 4 * std::uint32_t(markerCursor_))))) {
            ++markerCursor_;
            if (std::uint32_t(markerCursor_) >= markerCount_) markerCursor_ = -1;
            b.context = reinterpret_cast<void*>(1);
        }
    }
    const audio::Result r = source_->submitBuffer(b);
    if (r != audio::kOk) {
        SdLog(2, "[sd][Driver][XA2] SubmitSourceBuffer() err: 0x%X", unsigned(r));
        return Submit::Failed;
    }
    // The flag is set only after the engine has accepted the last buffer, and it keeps
    // RefillStream from filling past the end.
    if (result == StreamDataTransferEx::kEnded) streamEnded_ = true;
    return Submit::Done;
}

// Fills that could not be handed over (nothing read yet, a failed submission) are counted
// back, so that a later update tries them again.
void VoiceXA2::RefillStream(std::uint32_t buffers) {
    for (std::uint32_t i = 0; i < buffers && !streamEnded_; ++i) {
        StreamBuffer out;
        const std::int32_t r = stream_->FillStreamBuffer(out);
        const Submit s = SubmitStream(out, r);
        if (s == Submit::Done) continue;
        if (r != StreamDataTransferEx::kError) {
            // onBufferEnd changes this count on the mixing thread, hence the lock. If 3 buffers
            // were due and the second fails, i is 1 and 2 go back. An error result puts nothing
            // back, as the owner has already been told of the failure.
            std::lock_guard<std::mutex> lock(endedLock_);
            endedBuffers_ += buffers - i;
        }
        break;
    }
}

// Fills the queue once before playback starts. Release and SeekOgg clear primed_, so a new sound
// or position is filled afresh, while resuming from a pause is not. Sounds without a transfer were
// queued when their data was set.
void VoiceXA2::Prime() {
    if (stream_ && !primed_ && source_) {
        primed_ = true;
        RefillStream(StreamDataTransferEx::kBuffers);
        return;
    }
    if (primed_ || !transfer_ || !source_) return;
    primed_ = true;
    for (std::int32_t i = 0; i < transfer_->GetBufferCount() && !transfer_->IsFinished(); ++i) {
        const std::int32_t r = transfer_->FillNextBuffer();
        // An empty fill also ends priming, so that the queue is not padded with several buffers of
        // silence before the sound begins.
        if (!SubmitFilled(r) || transfer_->GetLastFillSize() == 0) break;
    }
}

void VoiceXA2::Refill(std::uint32_t buffers) {
    for (std::uint32_t i = 0; i < buffers && !transfer_->IsFinished(); ++i) {
        const std::int32_t r = transfer_->FillNextBuffer();
        if (r < 0 || !SubmitFilled(r)) break;
    }
}

bool VoiceXA2::SeekOgg(std::int32_t ms) {
    // The seek table holds one 32-bit data offset for each fixed span of time, and the float at
    // byte 12 is that span in seconds.
    const std::uint32_t tableSize = Read32(subHeader_ + 16);
    const float secondsPerEntry = [this] {
        float f;
        const std::uint32_t bits = Read32(subHeader_ + 12);
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }();
    const std::uint32_t entries = tableSize / 4;
    // Written as a negated comparison so that a NaN span is refused along with zero and negative
    // ones.
    if (subHeader_[0] == 0 || entries == 0 || !(secondsPerEntry > 0.0f)) {
        SdLog(2, "[sd][driver][xa2] seek not support");
        return false;
    }
    // With 0.5 seconds an entry, 12600 ms gives entry 25, so playback begins at the start of that
    // span and not at the exact time asked for.
    std::uint64_t index = std::uint64_t(double(ms) * 0.001 / double(secondsPerEntry));
    if (index >= entries) {
        const std::uint32_t loopEntry = Read32(subHeader_ + 24);
        // A loop-start entry at or past the count would never bring the index down.
        if (!HasLoop() || loopEntry >= entries) {
            SdLog(2, "[sd][driver][XA2] 途中再生開始位置がサウンドの長さを超えています");
            return false;
        }
        // Folds a position past the end back into the loop. With 20 entries, a loop entry of 4 and
        // index 25, the result is 4 + 5 % 16 = 9.
        index = loopEntry + (index - entries) % (entries - loopEntry);
    }
    const std::uint32_t offset = Read32(subHeader_ + subHeader_[1] + 4 * index);
    if (offset >= head_.dataSize) {
        SdLog(2, "[sd][driver][XA2] 途中再生開始位置がサウンドの長さを超えています");
        return false;
    }
    // The queued buffers point into the transfer's memory, so they are stopped and flushed before
    // the transfer is moved and its buffers are written again.
    source_->stop(0);
    source_->flushBuffers();
    transfer_->SetFinished(false);
    transfer_->SetPosition(offset, false);
    // The next Play then fills the queue from the new position.
    primed_ = false;
    return true;
}

// ---- playing ----

void VoiceXA2::Rewind(std::int32_t) {
    // The voice is stopped but its queue is not flushed, unlike in Stop.
    if (source_) source_->stop(0);
    {
        std::lock_guard<std::mutex> lock(endedLock_);
        endedBuffers_ = 0;
    }
    state_.store(VoiceState::Prepared);
}

void VoiceXA2::Play() {
    const VoiceState s = state_.load();
    // Other states ignore the call, so a stopped voice has to be rewound or given data before it
    // can play.
    if (s != VoiceState::Prepared && s != VoiceState::Paused) return;
    // The queue is filled before the source voice starts, so that the mixer finds data on its
    // first pass.
    Prime();
    if (source_) {
        const audio::Result r = source_->start(0);
        if (r != audio::kOk) SdLog(2, "[sd][driver][XA2] Failed Play!! [ERROR:%X][LABEL:%d]", unsigned(r), Label());
    }
    state_.store(VoiceState::Playing);
}

// Without a release time the sound is cut at once; otherwise only the state changes here.
void VoiceXA2::KeyOff() {
    if (releaseTime_ == 0)
        Stop();
    else
        state_.store(VoiceState::KeyOff);
}

// Lets a playing sound run out instead of cutting it. In Ending, SubmitFilled marks the next
// buffer as the last, and Update stops the voice once the queue is empty.
void VoiceXA2::End() {
    if (state_.load() == VoiceState::Playing) {
        state_.store(VoiceState::Ending);
        // A looping sound may never empty its queue, so it is stopped directly.
        if (HasLoop()) Stop();
    } else {
        Stop();
    }
}

void VoiceXA2::Stop() {
    // The state changes before the flush, so that buffers handed back by the flush are not
    // refilled: Update leaves a stopped voice alone.
    state_.store(VoiceState::Stopped);
    if (!source_) return;
    audio::Result r = source_->stop(0);
    if (r != audio::kOk) SdLog(2, "[sd][driver][XA2] Failed Stop!! [ERROR:%X][LABEL:%d]", unsigned(r), Label());
    // The flush follows the stop because the engine keeps the buffer being played when a running
    // voice is flushed.
    r = source_->flushBuffers();
    if (r != audio::kOk) {
        SdLog(2, "[sd][driver][XA2] Failed FlushSourceBuffers!! [ERROR:%X][LABEL:%d]", unsigned(r), Label());
    }
}

void VoiceXA2::Pause() {
    if (state_.load() != VoiceState::Playing) return;
    if (source_) {
        // The effects' tails may ring out, and the queue is kept so that Resume continues at the
        // same place.
        const audio::Result r = source_->stop(audio::kPlayTails);
        if (r != audio::kOk) SdLog(2, "[sd][driver][XA2] Failed Pause!! [ERROR:%X][LABEL:%d]", unsigned(r), Label());
    }
    state_.store(VoiceState::Paused);
}

void VoiceXA2::Resume() {
    if (state_.load() == VoiceState::Paused) Play();
}

bool VoiceXA2::Seek(std::int32_t ms) {
    if (ms == 0) return true;
    if (!source_) return false;
    if (stream_) {
        SdLog(2, "[sd][driver][xa2] seek not support");  // a stream seeks through its bank
        return false;
    }
    SdLog(2, "[Sound]seek %d %d", ms, Label());
    const std::int32_t f = head_.format;
    if (f == kFormatPcm || f == kFormatAdpcm) {
        // The two formats keep their rate in different places: ADPCM in its own format header, PCM
        // in the entry's head.
        const std::uint32_t rate = f == kFormatAdpcm ? Read32(subHeader_ + 4) : head_.sampleRate;
        std::uint64_t samples = std::uint64_t(double(ms) * 0.001 * double(rate));
        const std::uint64_t total = TotalSamples();
        const std::uint64_t end = f == kFormatPcm ? std::uint64_t(head_.loopEnd) : total;
        if (HasLoop()) {
            const std::uint64_t loopLength = std::uint64_t(head_.loopEnd) - head_.loopStart + (f == kFormatPcm ? 1 : 0);
            const std::uint64_t limit = f == kFormatPcm ? end : total;
            if (samples > limit || (f == kFormatAdpcm && samples >= total)) {
                const std::uint64_t over = samples - head_.loopStart;
                // Wraps a position past the end into the loop. For PCM looping over 1000 to 1999,
                // sample 2500 is 1500 past the loop start, and 1500 % 1000 places it at 1500.
                samples = head_.loopStart + over % loopLength;
            }
        } else if (f == kFormatAdpcm && samples >= total) {
            SdLog(2, "[sd][driver][XA2] 途中再生開始位置がサウンドの長さを超えています");
            return false;
        }
        // ADPCM can only start on a block boundary: with 128 samples a block, 300 becomes 256.
        if (f == kFormatAdpcm) samples -= samples % samplesPerBlock_;
        // The earlier whole buffer has to leave the queue first, or the new one would play after
        // it. The source voice remains stopped here.
        source_->stop(0);
        source_->flushBuffers();
        SubmitWhole(std::uint32_t(std::min<std::uint64_t>(samples, 0xFFFFFFFFu)));
        return true;
    }
    if (f == kFormatOgg && transfer_) return SeekOgg(ms);
    SdLog(2, "[sd][driver][xa2] seek not support");
    return false;
}

// An idle voice counts as stopped, while KeyOff and Ending still count as running.
bool VoiceXA2::IsStopped() {
    const VoiceState s = state_.load();
    return s == VoiceState::Idle || s == VoiceState::Stopped;
}

// An idle voice counts as prepared too, so a true answer does not prove that there is data to
// play.
bool VoiceXA2::IsPrepared() {
    const VoiceState s = state_.load();
    return s == VoiceState::Idle || s == VoiceState::Prepared;
}

std::uint32_t VoiceXA2::TakeEndedBuffers() {
    std::lock_guard<std::mutex> lock(endedLock_);
    // Reading and clearing under one lock keeps a buffer that ends in between from being lost.
    const std::uint32_t n = endedBuffers_;
    endedBuffers_ = 0;
    return n;
}

void VoiceXA2::Update(std::int32_t elapsedMs) {
    // Covers an ending voice whose queue has drained. Without a source voice there is no queue to
    // wait for, so the branch below stops it at once.
    if (state_.load() == VoiceState::Ending && source_ && source_->getState().buffersQueued == 0) {
        state_.store(VoiceState::Stopped);
    } else if (state_.load() == VoiceState::Ending && !source_) {
        state_.store(VoiceState::Stopped);
    } else {
        ApplyModulators(elapsedMs);
    }
    // Whole data in memory is never refilled; a transfer refills what the mixer has used.
    if (state_.load() == VoiceState::Stopped || !source_ || (!transfer_ && !stream_)) return;
    const std::uint32_t ended = TakeEndedBuffers();
    if (!ended) return;
    if (transfer_) Refill(ended);
    else RefillStream(ended);
}

// ---- levels ----

void VoiceXA2::ApplyVolume() {
    // Modulator 1 swings the level around its set value. With a volume of 0.8, a fade of 0.5 and a
    // modulator value of -0.25, the result is 0.75 * 0.8 * 0.5 = 0.3.
    if (source_) source_->setVolume((ModulatorValue(1) + 1.0f) * volume_ * fadeScale_);
}

void VoiceXA2::SetVolume(float value) {
    value = Sanitised(value, Label());
    volume_ = value;
    // The plain value is sent; modulator 1 and the fade come in when ApplyVolume next runs.
    if (source_) source_->setVolume(value);
}

void VoiceXA2::SetFrequencyRatio(float ratio) {
    if (source_ && state_.load() != VoiceState::Stopped) source_->setFrequencyRatio(ratio);
    // The ratio is kept even when nothing can be sent, as the base that modulator 2 works on.
    ratio_ = ratio;
}

void VoiceXA2::SetFilterParameter(float value) {
    if (second_) second_->SetParameter(value, 0, 0);
}

void VoiceXA2::SetFilter(std::int32_t kind, float a, float b, float c) {
    if (kind < 1 || kind > 7) {
        SdLog(2, "[sd][Driver][XA2] SetFilter: no filter kind %d [LABEL:%d]", kind, Label());
        return;
    }
    // A filter cannot be added now, because the effect chain was fixed when the source voice was
    // made.
    if (!filter_) {
        SdLog(2, "[sd][Driver][XA2] SetFilter: the voice was made without a filter [LABEL:%d]", Label());
        return;
    }
    // These three are read before the filter object is destroyed, since they come from it and its
    // successor needs them. The successor is built in the same block over the same processor, so
    // the running chain never loses its effect.
    plat::audio::Voice* voice = filter_->GetVoice();
    const std::int32_t index = filter_->GetIndex();
    XAPOIIRFilter* processor = filter_->GetProcessor();
    if (filter_->GetFilterType() != kind) {
        filter_->~FilterXA2();  // the chain keeps the processor
        filter_ = ConstructFilterOver(kind, filterBlock_, processor);
        if (voice) filter_->Attach(voice, index);
    }
    filter_->SetAll(a, b, c);
}

void VoiceXA2::SetDryWet(float dry, float wet) {
    if (!reverbA_) return;
    // Wet B is set to zero, so the dry part goes straight to the main output and no longer through
    // the reverb's dry voice.
    dry_ = dry, wetA_ = wet, wetB_ = 0.0f;
    // Panning again is what sends the new levels to the engine.
    SetPanning(panX_, panY_, spread_, panRecord_);
}

void VoiceXA2::SetOutputMatrix(std::int32_t sourceChannels, const float* levels) {
    if (!levels) return;
    // levels hold device outputs x source channels, destination-major; the voice sends to
    // its main output (the downmix voice of the configured count), whose channels may differ.
    const std::uint32_t device = std::uint32_t(std::clamp(AudioXA2::GetDeviceChannels(), 1, 8));
    const std::uint32_t channels = std::uint32_t(std::clamp(sourceChannels, 0, 8));
    float given[8 * 8];
    for (std::uint32_t i = 0; i < channels * device; ++i) given[i] = Sanitised(levels[i], Label());
    // A matrix for another channel count than the sound's would be laid out wrongly, so it is
    // dropped.
    if (!source_ || !mainOutput_ || channels != head_.channels || state_.load() == VoiceState::Stopped) return;
    const std::uint32_t outputs = std::clamp<std::uint32_t>(mainOutput_->getDetails().inputChannels, 1, 8);
    float m[8 * 8];
    for (std::uint32_t c = 0; c < channels; ++c) {
        float column[8], placed[8];
        // Takes one source channel's gains out of the matrix: for stereo, output 4 of channel 1 is
        // element 4 * 2 + 1 = 9. Each column is refolded on its own and put back in the same order
        // for the voice's real output width.
        for (std::uint32_t o = 0; o < device; ++o) column[o] = given[o * channels + c];
        RefoldOutputs(column, device, outputs, IsLowFrequencyMixEnabled(), placed);
        for (std::uint32_t o = 0; o < outputs; ++o) m[o * channels + c] = placed[o];
    }
    source_->setOutputMatrix(mainOutput_, channels, outputs, m);
}

void VoiceXA2::SetSurroundVolume(const float* levels) {
    if (!levels) return;
    float m[8][8] = {};
    for (std::uint32_t i = 0; i < 8; ++i) m[0][i] = Sanitised(levels[i], Label());
    // Eight speaker levels describe a single source channel, so other sounds are left unchanged.
    if (!source_ || head_.channels != 1 || state_.load() == VoiceState::Stopped) return;
    // Every send, as the panning sends: a reverb send left at its default would carry the
    // sound at full level.
    SendSpeakers(m, 1);
}

void VoiceXA2::SetPanning(float panX, float panY, float spread, const void* record) {
    // The record is kept as a pointer and read again at each panning, so it must stay valid while
    // it is set.
    panX_ = panX, panY_ = panY, spread_ = spread, panRecord_ = record;
    ApplyPanning();
}

// One listener pan into eight gains; a NaN gain is logged and taken as 1.0.
bool VoiceXA2::Pan(float x, float y, const std::uint8_t* settings, float gains[8]) {
    for (int i = 0; i < 8; ++i) gains[i] = 0.0f;
    ILayoutHost* layout = GetLayoutHost();
    if (!layout || !layout->ComputeListenerPan(x, y, spread_, settings, gains)) return false;
    for (int i = 0; i < 8; ++i) gains[i] = Sanitised(gains[i], Label());
    return true;
}

void VoiceXA2::ApplyPanning() {
    // Panning does nothing until a record has been set, and it leaves voices alone whose owner has
    // speaker curves.
    if (!source_ || state_.load() == VoiceState::Stopped || !panRecord_ || (owner_ && owner_->HasSpeakerCurves()))
        return;
    const float x = panX_ + ModulatorValue(3), y = panY_ + ModulatorValue(4);
    // A copy of the track's pan settings: the changes below are for this pan only.
    std::uint8_t settings[16];
    std::memcpy(settings, panRecord_, sizeof settings);
    float width;
    std::memcpy(&width, settings, 4);
    const std::uint8_t flags = settings[12];
    const std::uint32_t channels = head_.channels;
    float m[8][8] = {};  // [source channel][output]
    float g[8];
    switch (channels) {
        case 1:
            if (!Pan(x, y, settings, m[0])) return;  // no listener manager: before Start
            break;
        case 2: {
            // The two channels are panned apart by a distance that shrinks as the width grows. A
            // width of 0 puts them at x - 0.5 and x + 0.5, a width of 0.4 at x - 0.3 and x + 0.3,
            // and a width of 1 both at x.
            const float w = (1.0f - width) * 0.5f;
            settings[12] = std::uint8_t(flags & ~2u);
            if (!Pan(x - w, y, settings, m[0]) || !Pan(x + w, y, settings, m[1]))
                return;  // no listener manager: before Start
            // Both channels feed the same low-frequency speaker, so each gives half.
            m[0][3] *= 0.5f;
            m[1][3] *= 0.5f;
            break;
        }
        case 4: {
            const std::uint32_t to[4] = {0, 1, 4, 5};
            if (width == 0.0f) {
                for (std::uint32_t c = 0; c < 4; ++c) m[c][to[c]] = 1.0f;
            } else {
                std::memset(settings, 0, 4);
                if (!Pan(x, y, settings, g)) return;  // no listener manager: before Start
                // Blends a fixed placement with the listener pan. With a width of 0.25 and a pan
                // gain of 0.6, the speaker gets 0.75 + 0.15 = 0.9. The width in the copied
                // settings was zeroed first, so it is not applied a second time by the pan.
                for (std::uint32_t c = 0; c < 4; ++c) m[c][to[c]] = (1.0f - width) + width * g[to[c]];
            }
            if (flags & 16u) {
                // The side pair takes some of the front and rear of its side.
                m[0][6] = 0.32f, m[2][6] = 0.48f;
                m[1][7] = 0.32f, m[3][7] = 0.48f;
            }
            break;
        }
        case 8:
            // Eight-channel sounds map straight to their speakers and ignore the pan; the side
            // pair is silent unless flag 16 is set.
            for (std::uint32_t c = 0; c < 6; ++c) m[c][c] = 1.0f;
            if (flags & 16u) m[6][6] = m[7][7] = 1.0f;
            break;
        default:
            return;  // 3, 5, 6 and 7 channels keep their matrix
    }
    if (owner_ && owner_->IsFree()) return;
    SendSpeakers(m, channels);
}

// The speaker gains of each source channel to the main output (scaled by the dry level), to
// reverb voice B (by wet B) and as a mono sum to reverb voice A (by wet A).
void VoiceXA2::SendSpeakers(const float m[8][8], std::uint32_t channels) {
    float packed[8 * 8];
    const bool lowFrequency = IsLowFrequencyMixEnabled();
    auto send = [&](audio::Voice* to, float scale) {
        if (!to) return;
        // Speakers the destination lacks go into the ones it has.
        const std::uint32_t outputs = std::clamp<std::uint32_t>(to->getDetails().inputChannels, 1, 8);
        float folded[8];
        for (std::uint32_t c = 0; c < channels; ++c) {
            FoldSpeakers(m[c], outputs, lowFrequency, folded);
            // m is ordered by source channel, but the engine's matrix by destination, so the
            // indices swap here.
            for (std::uint32_t o = 0; o < outputs; ++o) packed[o * channels + c] = folded[o] * scale;
        }
        source_->setOutputMatrix(to, channels, outputs, packed);
    };
    send(mainOutput_, dry_);
    send(reverbB_, wetB_);
    if (reverbA_) {
        // The wet reverb voice is mono, so the channels share its level: at a wet level of 1.0,
        // each side of a stereo sound sends 0.5.
        for (std::uint32_t c = 0; c < channels; ++c) packed[c] = wetA_ / float(channels);
        source_->setOutputMatrix(reverbA_, channels, 1, packed);
    }
}

// ---- modulators ----

VoiceXA2::ModulatorState* VoiceXA2::ModulatorAt(std::int32_t index) {
    // Modulators count from 1: volume, frequency ratio, pan x and pan y. Public calls go through
    // this check, so a wrong index is logged and has no effect.
    if (index < 1 || index > 4) {
        SdLog(2, "[SD][DRIVER][XA2] no modulator %d", index);
        return nullptr;
    }
    return &modulators_[index - 1];
}

float VoiceXA2::ModulatorValue(std::int32_t index) const {
    // The index is not checked here, so callers have to pass 1 to 4.
    const ModulatorState& m = modulators_[index - 1];
    const float p = m.phase;
    float w = 0.0f;
    // Waveforms 6 to 9 are waveforms 1 to 4 with the sign turned round further down.
    const std::uint32_t kind = m.waveform >= 6 && m.waveform <= 9 ? m.waveform - 5 : m.waveform;
    switch (kind) {
        case 1: w = std::sin(kPi2 * p); break;
        case 2: w = p < 0.5f ? 1.0f : -1.0f; break;
        // A triangle that starts at zero: phase 0.125 gives 0.5, 0.25 gives 1, 0.5 gives 0 and
        // 0.875 gives -0.5.
        case 3: w = p < 0.25f ? 4.0f * p : p < 0.75f ? 1.0f - 4.0f * (p - 0.25f) : 4.0f * (p - 0.75f) - 1.0f; break;
        // A sawtooth that climbs from 0 to 1 in the first half, drops to -1 at phase 0.5 and
        // climbs back to 0.
        case 4: w = p < 0.5f ? 2.0f * p : 2.0f * p - 2.0f; break;
        // The random waveform ignores the phase and draws a new number at each call, so reading it
        // twice gives two values.
        case 5: w = m.waveform == 5 ? Common::RandomUnitFloat() : 0.0f; break;
        default: w = 0.0f;
    }
    if (m.waveform >= 6 && m.waveform <= 9) w = -w;
    if (m.waveform == 0) return 0.0f;
    return m.depth.GetValue() * w;
}

void VoiceXA2::AdvanceModulator(ModulatorState& m, std::int32_t elapsedMs) {
    m.depth.Update(elapsedMs);
    // Noted before the update, so that the step in which the period reaches its target still
    // refreshes m.step.
    const bool periodMoved = m.period.IsActive();
    m.period.Update(elapsedMs);
    // The step is cycles per millisecond: a period of 500 ms gives 0.002. A period of zero or less
    // gives 0, which holds the phase still.
    if (periodMoved) m.step = m.period.GetValue() > 0.0f ? 1.0f / m.period.GetValue() : 0.0f;
    m.phase += m.step * float(elapsedMs);
    // Keeps the phase in the range from 0 up to 1 however long the update was: 2.3 becomes 0.3.
    m.phase -= std::floor(m.phase);
}

void VoiceXA2::ApplyModulators(std::int32_t elapsedMs) {
    bool active[4];
    for (int i = 0; i < 4; ++i) {
        ModulatorState& m = modulators_[i];
        active[i] = m.waveform != 0 && (m.depth.IsActive() || m.period.IsActive() || m.step != 0.0f);
        // Modulators move on before the source voice is tested, so their phases also advance in
        // silent mode.
        if (active[i]) AdvanceModulator(m, elapsedMs);
    }
    if (!source_) return;
    // The volume is also sent while a fade scale below 1 is in force, even with modulator 1 at
    // rest.
    if (active[0] || fadeScale_ < 1.0f) ApplyVolume();
    if (active[1]) source_->setFrequencyRatio((ModulatorValue(2) + 1.0f) * ratio_);
    if (active[2] || active[3]) ApplyPanning();
}

void VoiceXA2::SetModulatorType(std::int32_t index, std::uint32_t waveform) {
    if (ModulatorState* m = ModulatorAt(index)) m->waveform = waveform;
}

void VoiceXA2::ResetModulator(std::int32_t index) {
    if (ModulatorState* m = ModulatorAt(index)) {
        m->waveform = 0;
        m->depth.Reset(0.0f);
        m->period.Reset(0.0f);
        m->phase = 0.0f;
        m->step = 0.0f;
    }
}

void VoiceXA2::SetModulatorDepth(std::int32_t index, float depth, std::uint32_t timeWord) {
    if (ModulatorState* m = ModulatorAt(index)) m->depth.MoveTo(depth, timeWord);
}

void VoiceXA2::AddModulatorDepth(std::int32_t index, float delta) {
    // The sum is held between 0 and 1, a limit that SetModulatorDepth does not apply.
    if (ModulatorState* m = ModulatorAt(index)) m->depth.Set(std::clamp(m->depth.GetValue() + delta, 0.0f, 1.0f));
}

float VoiceXA2::GetModulatorDepth(std::int32_t index) {
    ModulatorState* m = ModulatorAt(index);
    return m ? m->depth.GetValue() : 0.0f;
}

void VoiceXA2::SetModulatorPeriod(std::int32_t index, float ms, std::uint32_t timeWord) {
    ModulatorState* m = ModulatorAt(index);
    if (!m) return;
    m->period.MoveTo(ms, timeWord);
    // AdvanceModulator refreshes the step only for a period that is moving, so one set without a
    // duration needs its step worked out here.
    if ((timeWord & DynamicValue::kDurationMask) == 0 || timeWord == 0) m->step = ms > 0.0f ? 1.0f / ms : 0.0f;
}

void VoiceXA2::AddModulatorPeriod(std::int32_t index, float deltaMs) {
    ModulatorState* m = ModulatorAt(index);
    if (!m) return;
    const float p = m->period.GetValue() + deltaMs;
    m->period.Set(p);
    m->step = p > 0.0f ? 1.0f / p : 0.0f;
}

std::int32_t VoiceXA2::GetModulatorPeriod(std::int32_t index) {
    ModulatorState* m = ModulatorAt(index);
    return m ? std::int32_t(m->period.GetValue()) : 0;
}

// Phase and step are copied along with the values, so SetModulators can carry a waveform on in
// another voice without a jump. Only the current depth and period are copied, not a move in
// progress.
void VoiceXA2::GetModulators(Modulator out[4]) {
    for (int i = 0; i < 4; ++i) {
        const ModulatorState& m = modulators_[i];
        out[i] = {m.phase, m.depth.GetValue(), m.period.GetValue(), m.step, m.waveform};
    }
}

void VoiceXA2::SetModulators(const Modulator in[4]) {
    for (int i = 0; i < 4; ++i) {
        ModulatorState& m = modulators_[i];
        m.phase = in[i].phase;
        m.depth.Set(in[i].depth);
        m.period.Set(in[i].period);
        m.step = in[i].step;
        m.waveform = in[i].waveform;
    }
}

// ---- life cycle ----

void VoiceXA2::DestroyEffects() {
    if (filter_) {
        // The filter was constructed inside the voice's own block, so its destructor is called
        // directly and nothing is freed. This must come after the source voice is destroyed,
        // because until then the chain still uses the processors.
        filter_->~FilterXA2();
        FilterXA2::ReleaseProcessorStorage(filterProcessor_);
        filter_ = nullptr;
    }
    if (second_) {
        second_->~FilterXA2();
        FilterXA2::ReleaseProcessorStorage(secondProcessor_);
        second_ = nullptr;
    }
}

void VoiceXA2::ResetSettings() {
    releaseTime_ = 0;
    fadeScale_ = volume_ = ratio_ = 1.0f;
    panX_ = panY_ = spread_ = 0.0f;
    panRecord_ = nullptr;
    reverbA_ = reverbB_ = nullptr;
    // These are the direct levels, with full dry and no wet, to match the cleared reverb sends.
    dry_ = 1.0f, wetA_ = wetB_ = 0.0f;
    for (std::int32_t i = 1; i <= 4; ++i) ResetModulator(i);
}

void VoiceXA2::Release() {
    if (source_) {
        // The source voice goes first: it still holds the queued buffers, the effects and this
        // object as callback receiver, which the steps after it take down.
        source_->stop(0);
        (void)source_->getState();
        source_->destroy();  // the chain lets go of the effects' processors here
        source_ = nullptr;
    }
    DestroyEffects();
    // The queued buffers pointed into the transfer's memory, which can be freed now that no source
    // voice reads it.
    delete transfer_;
    transfer_ = nullptr;
    // The stream transfer's memory stays in its ring's heap until the next stream.
    StreamDataTransferEx::DestroyInPlace(stream_);
    stream_ = nullptr;
    streamEnded_ = false;
    primed_ = silenced_ = false;
    markers_ = nullptr;
    markerCount_ = 0;
    markerCursor_ = -1;
    playedPosition_ = 0;
    ResetSettings();
    mainOutput_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(endedLock_);
        endedBuffers_ = 0;
    }
    // The call works on an empty voice too, so the failure paths and the destructor can use it in
    // any state.
    state_.store(VoiceState::Idle);
    dataInMemory_ = false;
    entry_ = data_ = subHeader_ = nullptr;
    head_ = Head();
    blockAlign_ = samplesPerBlock_ = 0;
}

// ---- mixing thread ----

void VoiceXA2::onBufferStart(void* context) {
    // Only buffers submitted on reaching a marker carry this value. The owner's call runs on the
    // mixing thread.
    if (context == reinterpret_cast<void*>(1) && owner_) owner_->ApplyLayerMode();
}

void VoiceXA2::onBufferEnd(void*) {
    // The callback just counts; decoding and submitting are left to Update, which keeps the mixing
    // thread's work short.
    std::lock_guard<std::mutex> lock(endedLock_);
    ++endedBuffers_;
}

// Reached when a buffer marked as the end of the stream has played out. Only the state changes;
// the source voice is not stopped from here.
void VoiceXA2::onStreamEnd() { state_.store(VoiceState::Stopped); }

void VoiceXA2::onVoiceError(void*, audio::Result error) {
    // The cases are XAudio2's own error codes: invalid call, XMA decoder error, failed effect
    // creation and lost device. They differ only in the log text; the voice is marked stopped for
    // each.
    switch (error) {
        case 0x88960001u: SdLog(2, "[SD][DRIVER][XA2] Voice Error 関数または引数が異常です"); break;
        case 0x88960002u: SdLog(2, "[SD][DRIVER][XA2] Voice Error XMAハードウェアデコードエラーです"); break;
        case 0x88960003u: SdLog(2, "[SD][DRIVER][XA2] Voice Error XAPOエフェクトの生成に失敗しました"); break;
        case 0x88960004u: SdLog(2, "[SD][DRIVER][XA2] Voice Error オーディオデバイスが使用不可になっています"); break;
        default: SdLog(2, "[SD][DRIVER][XA2] Voice Error その他の"); break;
    }
    // Stopping from the mixing thread only marks the voice; the source voice is stopped and
    // flushed by the next call on the driver's side.
    state_.store(VoiceState::Stopped);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
