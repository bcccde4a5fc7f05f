// What a stream bank reads its file through. IStreamReaderEx is the game's reader: it answers
// the bytes read, 0 to defer (nothing now; the bank asks again at its next step) or -1 on
// failure. IStreamLowerReader is a plain file reader that a stream bank registered with
// AddStreamBankFromReader wraps in its own StreamReaderAdapter. Both are called on the stream
// read thread only and stay the caller's: they must outlive the bank.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

// One read: size bytes at the file offset into destination. buffered and ringSize describe
// the bank's ring while it streams (both 0 before), so a reader can defer when it is full.
struct StreamReadRequest {
    void* destination = nullptr;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::int32_t buffered = 0;
    std::int32_t ringSize = 0;
};

class IStreamReaderEx {
public:
    virtual ~IStreamReaderEx() = default;
    // Bytes read (at most size), 0 for not now, -1 on failure.
    virtual std::int32_t Read(const StreamReadRequest& request) = 0;
    // The stream sound that played from the bank has let go of it.
    virtual void OnReleased() {}
};

class IStreamLowerReader {
public:
    virtual ~IStreamLowerReader() = default;
    // Bytes read, all ones on failure.
    virtual std::uint64_t Read(void* destination, std::uint64_t offset, std::uint64_t size) = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
