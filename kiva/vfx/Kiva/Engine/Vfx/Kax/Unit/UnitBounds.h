// The bounds of a unit: a matrix and a box that the unit's drawable takes as its world bounds.
// Recomputed after the unit's calc handlers from what the controls with a bounds handler
// report; a unit without such controls keeps the identity and the empty (zero) box.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Unit {

// What a bounds handler reports: its box and the matrix that places it. The handler answers
// false when it has nothing to report.
struct BoundsReport {
    Math::Matrix44 matrix;
    Math::Aabb box;
};

struct UnitBounds {
    Math::Matrix44 matrix;
    Math::Aabb box;
    void Reset() {
        matrix.setIdentity();
        box.set(Math::Vector(0, 0, 0, 0), Math::Vector(0, 0, 0, 0));
    }
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Unit
