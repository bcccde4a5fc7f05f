// What a stream transfer reads through: a stream bank's ring of audio data read from disc,
// its one audio entry's head and extra part, its read block size and its buffer heap.
// Implemented by the stream bank; used under the global sound lock.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class SdPoolHeap;

class IStreamRing {
public:
    virtual ~IStreamRing() = default;
    // Contiguous bytes readable from the read pointer (0 when nothing is buffered yet).
    virtual const std::uint8_t* GetReadPointer() = 0;
    virtual std::uint32_t GetReadableBytes() = 0;
    virtual void Consume(std::uint32_t bytes) = 0;
    virtual bool IsAtLoopEnd() = 0;  // the read position reached the loop end
    virtual void WrapLoop() = 0;     // reading goes on at the loop start
    virtual bool IsAtDataEnd() = 0;
    // The audio entry's head and extra part (not its data), and where they end.
    virtual const std::uint8_t* GetAudioEntry() = 0;
    virtual const std::uint8_t* GetAudioEntryEnd() = 0;
    virtual std::uint32_t GetReadBlockSize() = 0;
    virtual SdPoolHeap& GetPoolHeap() = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
