// Aabb: an axis-aligned box {min; max}. Every operation works on all four lanes. Lane-wise
// minimum and maximum behave like the packed SSE forms: when a lane compares unordered
// (a NaN), the lane of the second operand (the point or the other box) is taken. Out
// arguments may be the same object as an input.
#pragma once

#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Math {

struct Matrix44;

struct alignas(16) Aabb {
    Vector min;
    Vector max;

    void set(const Vector& newMin, const Vector& newMax) {
        min = newMin;
        max = newMax;
    }
    // out = {min(this.min, p), max(this.max, p)}.
    void extend(Aabb& out, const Vector& p) const;
    // out = {min(this.min, other.min), max(this.max, other.max)}.
    void merge(Aabb& out, const Aabb& other) const;
    // out = the smallest box holding the eight corners of this box transformed by m (the
    // corners built from min and the scaled rows 0-2 of m).
    void transform(Aabb& out, const Matrix44& m) const;
    void copy(const Aabb& source) { *this = source; }
    // out = max - min on all four lanes.
    void size(Vector& out) const;
    // min <= p <= max in x, y and z (w ignored); a NaN lane is outside.
    bool contains(const Vector& p) const;
};

}  // namespace Varn::Kiva::Engine::Math
