#include <Kiva/Engine/Common/Math/Frustum.h>

#include <cmath>

namespace Varn::Kiva::Engine::Math {

void BuildFrustum(Frustum& out, const Matrix44& m) {
    // Column of the matrix combined with w: (sign, column); order as in the header.
    static constexpr struct {
        float sign;
        int column;
    } kPlanes[6] = {{-1, 0}, {1, 0}, {1, 1}, {-1, 1}, {-1, 2}, {1, 2}};
    for (int p = 0; p < 6; ++p) {
        Matrix44& group = out.planes[p / 3];
        for (int r = 0; r < 4; ++r) group[r][p % 3] = m[r][3] + kPlanes[p].sign * m[r][kPlanes[p].column];
    }
    for (int g = 0; g < 2; ++g) {
        for (int r = 0; r < 4; ++r) {
            out.planes[g][r][3] = 0.0f;
            for (int k = 0; k < 4; ++k) out.absPlanes[g][r][k] = std::fabs(out.planes[g][r][k]);
        }
    }
}

int FrustumIntersectsBox(const Frustum& f, const Vector& c, const Vector& e) {
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < 3; ++k) {
            // The centre as a point (w = 1), the half-size as a direction (w = 0).
            const float d = c.x * f.planes[g][0][k] + c.y * f.planes[g][1][k] + c.z * f.planes[g][2][k] +
                            f.planes[g][3][k] + e.x * f.absPlanes[g][0][k] + e.y * f.absPlanes[g][1][k] +
                            e.z * f.absPlanes[g][2][k];
            if (d < 0.0f) return 0;
        }
    }
    return 1;
}

}  // namespace Varn::Kiva::Engine::Math
