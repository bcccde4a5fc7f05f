// A stream bank's buffer heap: one block handed out front to back with alignment, reset as a
// whole before the next stream's transfer is built. Thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Varn::Kiva::Engine::Sd::Driver {

class SdPoolHeap {
public:
    SdPoolHeap() = default;
    // start: total bytes owned by the caller for the heap's life. Sets the heap up empty.
    void Setup(std::uint8_t* start, std::size_t total);
    // Null for size 0, a heap not set up, or too little room (logged at level 1).
    void* Allocate(std::size_t size, std::size_t alignment);
    void Reset();
    std::uintptr_t GetPosition() const { return position_; }
    std::size_t GetRemaining() const { return remaining_; }

    // Test access: a heap whose position and remaining bytes are given directly.
    void SetStateForTest(std::uintptr_t position, std::size_t remaining) { position_ = position, remaining_ = remaining; }

private:
    std::uint8_t* start_ = nullptr;
    std::size_t total_ = 0;
    std::uintptr_t position_ = 0;  // 0: not set up
    std::size_t remaining_ = 0;
    std::mutex lock_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
