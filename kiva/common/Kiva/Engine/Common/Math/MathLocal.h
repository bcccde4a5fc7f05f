// Helpers shared by the maths sources of this folder only.
#pragma once

#include <cassert>
#include <cmath>
#include <cstdint>

namespace Varn::Kiva::Engine::Math::detail {

// Reciprocal square root: an estimate refined by one Newton step. 0 gives a non-finite
// result (inf times NaN), which the fast normalisations pass on on purpose.
inline float refinedRsqrt(float v) {
    const float e = 1.0f / std::sqrt(v);
    return e * (1.5f - 0.5f * v * e * e);
}

// Reciprocal: an estimate refined by one Newton step, e + e (1 - e v).
inline float refinedReciprocal(float v) {
    const float e = 1.0f / v;
    return e + e * (1.0f - e * v);
}

// The ...Aligned forms: an operand off a 16-byte boundary is a caller's fault (a packed
// record or a raw buffer handed in where an aligned object was promised).
inline void assertAligned([[maybe_unused]] const void* p) {
    assert((reinterpret_cast<std::uintptr_t>(p) & 15u) == 0 && "maths operand not 16-byte aligned");
}

}  // namespace Varn::Kiva::Engine::Math::detail
