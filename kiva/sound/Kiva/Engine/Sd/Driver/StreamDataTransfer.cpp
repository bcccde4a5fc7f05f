#include <Kiva/Engine/Sd/Driver/SdPoolHeap.h>
#include <Kiva/Engine/Sd/Driver/StreamDataTransfer.h>
#include <Kiva/Engine/Sd/Driver/StreamRing.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace {
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
}  // namespace

void StreamDataTransferEx::DestroyInPlace(StreamDataTransferEx* transfer) {
    if (!transfer) return;
    transfer->CloseDecoder();
    transfer->~StreamDataTransferEx();
}

StreamDataTransferEx::StreamDataTransferEx(IStreamRing& ring) : ring_(ring), blockSize_(ring.GetReadBlockSize()) {
    for (std::uint8_t*& b : buffers_) {
        b = static_cast<std::uint8_t*>(ring_.GetPoolHeap().Allocate(blockSize_, kBufferAlignment));
        if (!b) finished_ = true;
    }
}

OggVorbisStreamDataTransferEx::OggVorbisStreamDataTransferEx(IStreamRing& ring, const std::uint8_t* subHeader)
    : StreamDataTransferEx(ring) {
    decoder_.AllowPartialHeaders();  // the ring hands the header pages over in pieces
    keptValue_ = U32(subHeader + 4);
    loopRestart_ = U32(subHeader + 8);
    if (subHeader[0] != 0 && U32(subHeader + 20) != 0) {
        DecodeDescriptor d;  // primed with the header packets: a decode that wants no output
        d.input = subHeader + subHeader[1] + U32(subHeader + 16);
        d.inputSize = U32(subHeader + 20);
        if (decoder_.Decode(d, false) < 0) finished_ = true;
    }
}

OggVorbisStreamDataTransferEx* OggVorbisStreamDataTransferEx::Create(IStreamRing& ring, const std::uint8_t* subHeader) {
    void* place = ring.GetPoolHeap().Allocate(sizeof(OggVorbisStreamDataTransferEx),
                                              alignof(OggVorbisStreamDataTransferEx));
    return place ? new (place) OggVorbisStreamDataTransferEx(ring, subHeader) : nullptr;
}

std::int32_t OggVorbisStreamDataTransferEx::FillStreamBuffer(StreamBuffer& out) {
    std::uint8_t* buffer = buffers_[index_];
    out = StreamBuffer{buffer, 0};
    if (!buffer) return kError;
    if (finished_) return kEnded;
    DecodeDescriptor d;
    d.output = buffer;
    d.wanted = blockSize_;
    std::int32_t result = kMore;
    bool continuing = false;
    for (int round = 0; round < 2; ++round) {
        // Decode while the ring gives input and the decoder gives output.
        for (;;) {
            const std::uint32_t before = d.produced;
            d.input = ring_.GetReadPointer();
            d.inputSize = d.input ? ring_.GetReadableBytes() : 0;
            if (decoder_.Decode(d, continuing) < 0) {
                finished_ = true;
                return kError;
            }
            continuing = true;
            ring_.Consume(d.consumed);
            if (d.produced >= d.wanted || d.produced == before) break;
        }
        // A full buffer may leave decoded pages in the decoder: the loop end and the data end
        // are acted on once a fill comes up short.
        if (d.produced >= d.wanted) break;
        if (ring_.IsAtLoopEnd()) {
            if (endRequested_) {
                finished_ = true;
                result = kEnded;
                break;
            }
            if (round == 1) break;  // a loop with no audio in it: the next fill goes on
            ring_.WrapLoop();
            decoder_.RequestRestart(loopRestart_);
            result = kLooped;
            continue;  // on into the same buffer from the loop start
        }
        if (ring_.IsAtDataEnd() && d.produced == 0) {
            finished_ = true;
            result = kEnded;
        }
        break;
    }
    out.size = d.produced;
    Advance(out);
    return result;
}

namespace XA2 {

AdpcmStreamDataTransferEx::AdpcmStreamDataTransferEx(IStreamRing& ring, std::uint32_t blockAlign)
    : StreamDataTransferEx(ring), blockAlign_(blockAlign ? blockAlign : 1) {}

AdpcmStreamDataTransferEx* AdpcmStreamDataTransferEx::Create(IStreamRing& ring, std::uint32_t blockAlign) {
    void* place =
        ring.GetPoolHeap().Allocate(sizeof(AdpcmStreamDataTransferEx), alignof(AdpcmStreamDataTransferEx));
    return place ? new (place) AdpcmStreamDataTransferEx(ring, blockAlign) : nullptr;
}

std::int32_t AdpcmStreamDataTransferEx::FillStreamBuffer(StreamBuffer& out) {
    std::uint8_t* buffer = buffers_[index_];
    out = StreamBuffer{buffer, 0};
    if (!buffer) return kError;
    const std::uint8_t* from = ring_.GetReadPointer();
    std::uint32_t size = from ? std::min(blockSize_, ring_.GetReadableBytes()) : 0;
    size -= size % blockAlign_;
    if (size) std::memcpy(buffer, from, size);
    ring_.Consume(size);
    out.size = size;
    std::int32_t result = kMore;
    if (ring_.IsAtLoopEnd()) {
        // With the end requested the loop is not taken again.
        if (endRequested_) {
            finished_ = true;
            result = kEnded;
        } else {
            ring_.WrapLoop();
        }
    } else if (ring_.IsAtDataEnd()) {
        result = kEnded;
    }
    Advance(out);
    return result;
}

}  // namespace XA2
}  // namespace Varn::Kiva::Engine::Sd::Driver
