// Helpers shared by the curve sources only.
#pragma once

#include <util/lib_gf/Geometry.h>

namespace Gf::detail {

// pointSegmentDistanceSq, except that a segment of zero length is measured to its first
// end (t 0): repeated points in curve data must not stop the program.
inline float chordDistanceSq(const Vector& p, const Vector& a, const Vector& b, float& t) {
    if (a.distanceSquared3(b) == 0.0f) {
        t = 0.0f;
        return p.distanceSquared3(a);
    }
    return pointSegmentDistanceSq(p, a, b, t);
}

}  // namespace Gf::detail
