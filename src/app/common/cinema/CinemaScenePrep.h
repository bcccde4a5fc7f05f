// The scene side of lending a character to a cinema and of taking it back.
#pragma once
#include <cstdint>

namespace vireo::cinema {

// Bits of the preparation word the pool hands in.
constexpr std::uint32_t kPrepHandOver = 0x2;         // to the cinema (clear: taken back)
constexpr std::uint32_t kPrepActivate = 0x4;         // active afterwards
constexpr std::uint32_t kPrepKeepMotion = 0x8;       // the current motion is not reset
constexpr std::uint32_t kPrepActorParam = 0x40;      // actor parameter 10 on
constexpr std::uint32_t kPrepControlKind = 0x80;     // the actor's own control kind is restored
constexpr std::uint32_t kPrepKeepMotionAlt = 0x800;  // as 0x8

// Stops the object's movement and turning and resets its blends, then readies it for the
// cinema (shown, active, motion reset) or hands it back (hidden, inactive, cleared), and posts
// the control kind the object runs under next. Handle -1 (no object) does nothing.
void prepareSceneObjectForCinema(std::int32_t object, std::uint32_t flags);

}  // namespace vireo::cinema
