// The schedule block: one bump arena holding every runtime object of a schedule. Objects are
// constructed at the cursor, which then advances by the size the class reported; a placement
// that would pass the end of the block is refused, so a class reporting too little never
// writes past it. Nothing is freed individually. Scheduler thread only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

// Every object size in the block is rounded to this, so both walks agree.
constexpr std::uint32_t kArenaAlignment = 16;
constexpr std::uint32_t ArenaSize(std::size_t bytes) {
    return static_cast<std::uint32_t>((bytes + kArenaAlignment - 1) & ~std::size_t{kArenaAlignment - 1});
}

struct ScheduleArena {
    std::uint32_t size = 0;
    std::uint8_t* start = nullptr;
    std::uint8_t* cursor = nullptr;

    std::uint32_t Used() const { return static_cast<std::uint32_t>(cursor - start); }
    bool Fits(std::size_t bytes) const { return start && bytes <= size - Used(); }
    // Room for `bytes` at the cursor (advanced past it), or null when it would pass the end.
    void* Take(std::size_t bytes) {
        if (!Fits(bytes)) return nullptr;
        void* at = cursor;
        cursor += bytes;
        return at;
    }
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
