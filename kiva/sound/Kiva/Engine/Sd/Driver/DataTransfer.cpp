/*
 * Cuts in-memory audio into a ring of fixed-size buffers, by plain copy or by Ogg Vorbis decoding.
 * A successful fill writes the buffer at index_, moves the shared reader through Advance, pads the
 * rest with zeros and steps index_ on, so a caller has to note the index before filling. Advance
 * raises ended or wrapped on reaching the end; the fills act on that flag, and Wrap sends the
 * reader back to the loop start.
 */
#include <Kiva/Engine/Sd/Driver/DataTransfer.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace {
// Assembles little-endian bytes one at a time, so p needs no alignment: 10 27 00 00 (hex) gives
// 10000.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
}  // namespace

AudioDataTransfer::AudioDataTransfer(const std::uint8_t* data, std::uint32_t dataSize, std::uint32_t bufferSize,
                                     std::int32_t bufferCount, std::uint32_t startOffset)
    : bufferSize_(bufferSize), count_(bufferCount) {
    // Capped before the loop because buffers_ has four slots; the floor of one below keeps the
    // modulo in the fills from dividing by zero.
    if (count_ > kMaxBuffers) {
        SdLog(2, "[SD][DRIVER] AudioDataTransfer buffer count over.");
        count_ = kMaxBuffers;
    }
    if (count_ < 1) count_ = 1;
    for (std::int32_t i = 0; i < count_; ++i) {
        buffers_[i] = static_cast<std::uint8_t*>(SdMemoryAllocator::Allocate(bufferSize_, kLabelSd, 16));
        if (!buffers_[i]) finished_ = true;  // nothing can be filled
    }
    reader_.data = data;
    reader_.end = reader_.size = dataSize;
    reader_.position = std::min(startOffset, dataSize);
}

AudioDataTransfer::~AudioDataTransfer() { ReleaseBuffers(); }

void AudioDataTransfer::ReleaseBuffers() {
    for (std::uint8_t*& b : buffers_) {
        SdMemoryAllocator::Free(b);
        b = nullptr;
    }
    reader_ = Reader();
}

std::uint8_t* AudioDataTransfer::GetBuffer(std::int32_t index) {
    if (index < 0 || index >= count_) {
        SdLog(1, "(オーディオプログラマ) ERROR: バッファインデックスが不正です");
        return nullptr;
    }
    return buffers_[index];
}

bool AudioDataTransfer::GetBufferLoopFlag(std::int32_t index) {
    if (index < 0 || index >= count_) {
        SdLog(1, "(オーディオプログラマ) ERROR: バッファインデックスが不正です");
        return false;
    }
    return loopFlags_[index];
}

// Moves the reader by at most n bytes and returns the distance moved. Landing exactly on the end
// counts as reaching it: at position 600 of 1000, a step of 400 returns 400 and raises the flag.
std::uint32_t AudioDataTransfer::Advance(std::uint32_t n) {
    const std::uint32_t left = reader_.end - std::min(reader_.position, reader_.end);
    if (n < left) {
        reader_.position += n;
        return n;
    }
    if (reader_.loop)
        reader_.wrapped = true;
    else
        reader_.ended = true;
    reader_.position = reader_.end;
    return left;
}

void AudioDataTransfer::Wrap() {
    reader_.ended = reader_.wrapped = false;
    reader_.position = reader_.loopBegin;
}

void AudioDataTransfer::SetLoop(std::uint32_t begin, std::uint32_t end) {
    // Clamped before the check so that a begin past the data is refused too: with size 800, a loop
    // of 900 to 1200 becomes 900 to 800 and is rejected, leaving any earlier loop in place.
    end = std::min(end, reader_.size);
    if (begin >= end) {
        SdLog(1, "(オーディオプログラマ) ERROR: ループが不正です (BegLoop >= EndLoop)");
        return;
    }
    reader_.loopBegin = begin;
    reader_.end = end;
    reader_.position = std::min(reader_.position, end);
    reader_.loop = true;
}

void AudioDataTransfer::SetPosition(std::uint32_t bytePosition, bool refill) {
    reader_.position = std::min(bytePosition, reader_.end);
    reader_.ended = reader_.wrapped = false;
    if (refill) {
        // Starts at the current index_, not at slot 0, and calls the virtual fill, so a derived
        // class decodes here.
        for (std::int32_t i = 0; i < count_; ++i) FillNextBuffer();
    }
}

std::int32_t AudioDataTransfer::FillNextBuffer() {
    std::uint8_t* out = buffers_[index_];
    if (finished_ || !out) {
        if (out) std::memset(out, 0, bufferSize_);
        lastFill_ = 0;
        return index_ + 1;
    }
    const std::uint32_t n = Advance(bufferSize_);
    // Advance has already moved position, hence the minus n, and Wrap must wait until after this
    // copy. With a loop of 100 to 1000 and 400-byte buffers read from 0, the third fill copies 200
    // bytes, pads 200 and resumes at 100.
    std::memcpy(out, reader_.data + (reader_.position - n), n);
    loopFlags_[index_] = false;
    if (reader_.wrapped) {
        Wrap();
        loopFlags_[index_] = true;
    }
    std::memset(out + n, 0, bufferSize_ - n);
    lastFill_ = n;
    // The fill that reaches the end with bytes in hand still returns 0; the next one gets none and
    // reports the end without moving index_.
    if (reader_.ended && n == 0) return index_ + 1;
    index_ = (index_ + 1) % count_;
    return 0;
}

OggVorbisDataTransfer::OggVorbisDataTransfer(const std::uint8_t* data, std::uint32_t dataSize, std::uint32_t bufferSize,
                                             std::int32_t bufferCount, std::uint32_t startOffset,
                                             const std::uint8_t* subHeader)
    : AudioDataTransfer(data, dataSize, bufferSize, bufferCount, startOffset) {
    keptValue_ = U32(subHeader + 4);
    loopRestart_ = U32(subHeader + 8);
    if (subHeader[0] != 0 && U32(subHeader + 20) != 0) {
        // Prime the decoder with the header packets: a decode that wants no output. Without
        // them the data begins with its own header pages.
        DecodeDescriptor d;
        d.input = subHeader + subHeader[1] + U32(subHeader + 16);
        d.inputSize = U32(subHeader + 20);
        if (decoder_.Decode(d, false) < 0) finished_ = true;
    }
}

std::int32_t OggVorbisDataTransfer::FillNextBuffer() {
    std::uint8_t* out = buffers_[index_];
    if (finished_ || !out) {
        if (out) std::memset(out, 0, bufferSize_);
        lastFill_ = 0;
        return index_ + 1;
    }
    DecodeDescriptor d;
    d.output = out;
    d.wanted = bufferSize_;
    d.input = reader_.data + reader_.position;
    d.inputSize = reader_.end - reader_.position;
    if (decoder_.Decode(d, false) < 0) {
        finished_ = true;
        std::memset(out, 0, bufferSize_);
        lastFill_ = 0;
        // Negative, to tell a decode failure from an end of data, which returns the one-based
        // index.
        return -1;
    }
    Advance(d.consumed);
    loopFlags_[index_] = false;
    // A full buffer may leave decoded pages in the decoder: the end or the loop is acted on
    // once a fill comes up short, when the decoder holds nothing more.
    if (d.produced < d.wanted) {
        if (reader_.ended && d.produced == 0) {
            std::memset(out, 0, bufferSize_);
            lastFill_ = 0;
            return index_ + 1;
        }
        if (reader_.wrapped) {
            // The restart request and the move to the loop start come before the second decode,
            // which reuses d: output and wanted stay, and the input is replaced.
            decoder_.RequestRestart(loopRestart_);
            Wrap();
            d.input = reader_.data + reader_.position;
            d.inputSize = reader_.end - reader_.position;
            if (decoder_.Decode(d, true) < 0) {
                finished_ = true;
                lastFill_ = d.produced;
                return -1;
            }
            Advance(d.consumed);
            loopFlags_[index_] = true;
        }
    }
    std::memset(out + d.produced, 0, bufferSize_ - d.produced);
    lastFill_ = d.produced;
    index_ = (index_ + 1) % count_;
    return 0;
}

void OggVorbisDataTransfer::SetPosition(std::uint32_t bytePosition, bool refill) {
    // Requested ahead of the base call, whose refill may decode from the new position at once.
    decoder_.RequestRestart(0);
    AudioDataTransfer::SetPosition(bytePosition, refill);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
