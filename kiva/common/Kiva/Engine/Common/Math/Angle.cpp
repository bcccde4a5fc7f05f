#include <Kiva/Engine/Common/Math/Angle.h>

#include <cmath>
#include <cstdint>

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

float wrapAngle(float x) {
    const double pi = static_cast<double>(kPi);
    const double twoPi = static_cast<double>(kTwoPi);
    double v = static_cast<double>(x);
    if (v > pi)
        v -= twoPi;
    else if (v < -pi)
        v += twoPi;
    float r = static_cast<float>(v);
    if (!(r >= -kPi && r <= kPi)) {
        // Fixed point over two turns: 2^24 - 1 steps per half turn, kept to 25 bits; masking
        // the two's complement also maps a negative count. A count beyond 64 bits (or NaN)
        // would be undefined to convert, so it is clamped first.
        const double scaled = (static_cast<double>(r) + pi) / pi * 16777215.0;
        const double limit = 9.0e18;
        const double bounded =
            scaled != scaled ? 0.0 : (scaled > limit ? limit : (scaled < -limit ? -limit : scaled));
        const std::int64_t t = static_cast<std::int64_t>(bounded);
        const std::uint64_t kept = static_cast<std::uint64_t>(t) & 0x1FFFFFFu;
        r = static_cast<float>(static_cast<double>(kept) * pi / 16777215.0 - pi);
    }
    return r;
}

}  // namespace Varn::Kiva::Engine::Math
