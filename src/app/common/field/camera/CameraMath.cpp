/*
 * Builds a camera matrix from an eye and a target, blends two matrices as a rotation plus an eye
 * position, and turns elapsed time into a blend share.
 */
#include <app/common/field/camera/CameraMath.h>

#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <algorithm>
#include <cmath>

namespace vireo::field::camera {

using Varn::Kiva::Engine::Math::Quaternion;

namespace {

Vector normalized3(const Vector& v) {
    Vector out;
    v.normalize3(out);
    return out;
}

Vector cross3(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

}  // namespace

void lookAtFrame(Matrix44* out, const Vector& eye, const Vector& target) {
    Vector forward = normalized3(Vector(target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f));
    // Only the height is limited; the forward row keeps its shortened length.
    if (forward.y > 0.9f) forward.y = 0.9f;
    // The operand order sets the handedness: a forward of +z gives right +x and up +y. Swapping
    // the operands would mirror the frame.
    Vector right = cross3(Vector(0.0f, 1.0f, 0.0f, 0.0f), forward);
    // Looking straight down makes this product zero; with right set to +x, up becomes +z.
    if (right.x * right.x + right.y * right.y + right.z * right.z < 1e-12f) right = Vector(1.0f, 0.0f, 0.0f, 0.0f);
    right = normalized3(right);
    Vector up = normalized3(cross3(forward, right));
    right.w = up.w = forward.w = 0.0f;
    out->row[0] = right;
    out->row[1] = up;
    out->row[2] = forward;
    out->row[3] = Vector(eye.x, eye.y, eye.z, 1.0f);
}

void blendCameraMatrix(Matrix44* out, const Matrix44& from, const Matrix44& to, float factor, bool withSpeed,
                       float speed) {
    float a = factor;
    const Vector& p = from.row[3];
    const Vector& q = to.row[3];
    if (withSpeed) {
        const float d2 = p.distanceSquared3(q);
        if (d2 < 4.0f) {
            const float s = speed > 1.0f ? (speed - 1.0f) * 0.6f + 1.0f : speed;
            // With d2 1 and speed 2, s is 1.6 and a grows by 1 + 0.75 * 1.4 / 1.6, so 0.2 becomes
            // about 0.33. The extra term fades to zero at d2 4, which avoids a jump at the limit.
            a = a * (1.0f + (1.0f - d2 / 4.0f) * 1.4f / s);
            if (a > 1.0f) a = 1.0f;
        }
    }
    const Quaternion r = Quaternion::slerp(Quaternion::fromMatrix(from), Quaternion::fromMatrix(to), a);
    const Vector t(p.x + (q.x - p.x) * a, p.y + (q.y - p.y) * a, p.z + (q.z - p.z) * a, 1.0f);
    Matrix44::makeFromQuaternionTranslation(*out, r, t);
}

float stepRate(float rate, float elapsed) {
    const float r = std::clamp(rate, 0.0f, 1.0f);
    const float whole = std::trunc(elapsed);
    // An elapsed time of 16.7 gives 16 / 3 rounded up, so k is 6 and a rate of 0.1 becomes about
    // 0.47. The minimum of 1 applies the rate once even for zero time.
    const float k = std::max(1.0f, std::ceil(whole / 3.0f));
    return std::clamp(1.0f - std::pow(1.0f - r, k), 0.0f, 1.0f);
}

bool isFiniteCameraMatrix(const Matrix44& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.row[r][c])) return false;
    return m.row[3].w == 1.0f;
}

}  // namespace vireo::field::camera
