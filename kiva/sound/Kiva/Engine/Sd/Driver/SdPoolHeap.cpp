/*
 * Hands out one caller-owned block by moving a position forward. Single allocations are not given
 * back; Reset rewinds to the start, after which new allocations overlap the earlier ones.
 */
#include <Kiva/Engine/Sd/Driver/SdPoolHeap.h>
#include <Kiva/Engine/Sd/SdLog.h>

namespace Varn::Kiva::Engine::Sd::Driver {

void SdPoolHeap::Setup(std::uint8_t* start, std::size_t total) {
    std::lock_guard<std::mutex> lock(lock_);
    start_ = start;
    total_ = total;
    position_ = reinterpret_cast<std::uintptr_t>(start);
    remaining_ = total;
}

void* SdPoolHeap::Allocate(std::size_t size, std::size_t alignment) {
    if (size == 0 || position_ == 0) return nullptr;
    std::lock_guard<std::mutex> lock(lock_);
    if (alignment == 0) alignment = 1;
    const std::uintptr_t aligned = (position_ + alignment - 1) / alignment * alignment;
    // Alignment padding counts against the room: from position 0x1003, 16 bytes aligned to 16
    // start at 0x1010 and need 29. A refused request moves nothing, so a smaller one may still
    // fit.
    const std::size_t needed = aligned + size - position_;
    if (needed > remaining_) {
        SdLog(1, "[Sd][Driver] SdPoolHeap's memory dried up. require %d/%d byte", int(needed), int(remaining_));
        return nullptr;
    }
    position_ = aligned + size;
    remaining_ -= needed;
    return reinterpret_cast<void*>(aligned);
}

void SdPoolHeap::Reset() {
    std::lock_guard<std::mutex> lock(lock_);
    position_ = reinterpret_cast<std::uintptr_t>(start_);
    remaining_ = total_;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
