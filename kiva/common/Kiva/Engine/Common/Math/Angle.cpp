#include <Kiva/Engine/Common/Math/Angle.h>

#include <cmath>

namespace Varn::Kiva::Engine::Math {

float wrapToTurn(float x) {
    if (!std::isfinite(x)) return x;
    const float b = x >= 0.0f ? (x + kPi) / kTwoPi : (x - kPi) / kTwoPi;
    // Floor and ceiling stay in floating point: a large angle never overflows an integer.
    const float n = b >= 0.0f ? std::floor(b) : std::ceil(b);
    return x - n * kTwoPi;
}

}  // namespace Varn::Kiva::Engine::Math
