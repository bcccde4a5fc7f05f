// The cinema controller's flag byte as the database sees it: the controller, above the
// database, publishes the low byte of its flag word here on every write, and the database's
// waits read it from any thread.
#pragma once
#include <atomic>
#include <cstdint>

namespace vireo::db {

// Set while the playing cinema is being skipped.
constexpr std::uint8_t kCinemaFlagSkip = 0x02;

namespace detail {
inline std::atomic<std::uint8_t> gCinemaFlagByte{0};
}  // namespace detail

inline std::uint8_t cinemaFlagByte() { return detail::gCinemaFlagByte.load(); }
inline void publishCinemaFlagByte(std::uint8_t flags) { detail::gCinemaFlagByte.store(flags); }
inline bool isCinemaSkipping() { return (cinemaFlagByte() & kCinemaFlagSkip) != 0; }

}  // namespace vireo::db
