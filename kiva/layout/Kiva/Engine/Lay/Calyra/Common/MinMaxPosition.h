// Small records and numeric tests that several layout parts share: a minimum/maximum
// position pair, the range tests of unit infos, trigger boxes and blocks, and box and side
// tests. Any thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Matrix44;
struct Vector;
}  // namespace Varn::Kiva::Engine::Math

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

// Freed with the global deallocation, not the layout memory.
class MinMaxPosition {
public:
    virtual ~MinMaxPosition() = default;
    float minimum[4] = {};
    float maximum[4] = {};
};

inline bool IsBelow128(std::uint32_t value) { return value < 128; }
inline bool IsBelow64(std::uint32_t value) { return value < 64; }
bool NearlyEqual(float a, float b, float tolerance);  // |a - b| < tolerance
// The z of the point (with its own w) times the general inverse of transform is not
// negative; false when the transform has no inverse.
bool IsOnPositiveZSide(const Math::Vector& point, const Math::Matrix44& transform);
// |x - y|, |y - z| and |z - x| all below the tolerance.
bool AreAllAxesClose(const Math::Vector& v, float tolerance);
// Boxes {minimum, maximum} that overlap or touch on x, y and z (w ignored).
bool BoxesOverlap(const Math::Vector box0[2], const Math::Vector box1[2]);
inline std::int16_t Max16(std::int16_t a, std::int16_t b) { return a > b ? a : b; }
inline std::int16_t Min16(std::int16_t a, std::int16_t b) { return a < b ? a : b; }

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
