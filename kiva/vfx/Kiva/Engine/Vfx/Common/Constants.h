// Constants shared by the effects engine, each built on first use; and the name hash of its
// name tables.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common {

inline constexpr std::uint32_t kNameHashSeed = 16777619;  // the FNV prime, also the start value

const Math::Matrix44& GetIdentityMatrix();
const Math::Vector& GetOneVector();   // (1, 1, 1, 1)
const Math::Vector& GetZeroVector();
// {(-1000000, -1000000, -1000000, 1); (1000000, 1000000, 1000000, 1)}
const Math::Aabb& GetWorldBox();

// h = seed; for each byte (unsigned) up to the first zero or length bytes (0: no limit),
// h = (h * seed) ^ byte, in 32 bits. Null text hashes to seed.
std::uint32_t HashString(const char* text, std::uint32_t length, std::uint32_t seed);

}  // namespace Varn::Kiva::Engine::Vfx::Common
