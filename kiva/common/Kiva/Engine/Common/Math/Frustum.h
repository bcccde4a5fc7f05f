// Frustum: the six clip planes of a row-vector view-projection matrix, laid out for a box test
// of two 3-plane groups. planes[g] column k holds plane 3g + k by matrix row (column 3 zero);
// absPlanes are their lane-wise absolute values. Plane order: w - x, w + x, w + y, w - y,
// w - z, w + z (a point is inside when all six are >= 0).
#pragma once

#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace Varn::Kiva::Engine::Math {

struct alignas(16) Frustum {
    Matrix44 planes[2];
    Matrix44 absPlanes[2];
};

// The planes of viewProjection: plane w + x has, for row r, the coefficient m[r][3] + m[r][0].
void BuildFrustum(Frustum& out, const Matrix44& viewProjection);

// 1 when the box (centre, half-size; their w lanes are not read) is not wholly outside any of
// the six planes, else 0. A NaN lane never makes a box outside.
int FrustumIntersectsBox(const Frustum& frustum, const Vector& centre, const Vector& halfSize);

}  // namespace Varn::Kiva::Engine::Math
