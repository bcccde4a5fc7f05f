#include <Kiva/Engine/Common/Math/Angle.h>

#include <cmath>

namespace Varn::Kiva::Engine::Math {

float wrapToTurn(float x) {
    if (!std::isfinite(x)) return x;
    // x - n 2pi with n = floor((x + pi) / 2pi) for x >= 0 and ceil((x - pi) / 2pi) below 0,
    // taken as the remainder of x +- pi, which is exact: no integer conversion, and a very
    // large angle still lands within one turn.
    const double pi = static_cast<double>(kPi);
    const double twoPi = static_cast<double>(kTwoPi);
    const double v = static_cast<double>(x);
    const double r = v >= 0.0 ? std::fmod(v + pi, twoPi) - pi : std::fmod(v - pi, twoPi) + pi;
    return static_cast<float>(r);
}

}  // namespace Varn::Kiva::Engine::Math
