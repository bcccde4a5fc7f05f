/*
 * Fits two shadow-map cascades to slices of the camera frustum, turning each slice between two
 * view distances into a matrix from world space to shadow clip space. ShadowCascadeSet::Compute
 * reads the draw context, fills and widens one request per cascade, and passes it to
 * FitShadowCascade, which picks one of four fits. The two box fits share their first and last
 * steps; the perspective and trapezoid fits warp x, y and w, then replace z with a depth measured
 * in unwarped light space. While a matrix is built up, the slice's corners are moved by the same
 * steps, so that later steps can measure them.
 */
#include <Kiva/Engine/Dw/Renderer/ShadowCascade.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace {

using Math::Matrix44;
using Math::Vector;

constexpr float kFloatMax = 3.4028235e38f;

// a applied first, then b.
Matrix44 Then(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    // The receiver is the later transform and the argument the earlier one; swapping them reverses
    // the order. Throughout, m[3] holds a matrix's translation and m[0] to m[2] the images of the
    // axes.
    b.multiply(out, a);
    return out;
}

Matrix44 Translation(float x, float y, float z) {
    Matrix44 m;
    Matrix44::makeTranslation(m, Vector(x, y, z, 1.0f));
    return m;
}

float Dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector Normalized3(const Vector& v) {
    Vector out;
    v.normalize3(out);
    return out;
}

Vector Cross3(const Vector& a, const Vector& b) {
    Vector out;
    a.cross3(out, b);
    return out;
}

Matrix44 LookAt(const Vector& eye, const Vector& target, const Vector& up) {
    Matrix44 m;
    Math::makeLookAtRH(m, eye, target, up);
    return m;
}

Matrix44 Ortho(float l, float r, float b, float t, float n, float f) {
    Matrix44 m;
    Math::makeOrthoDepth01(m, l, r, b, t, n, f);
    return m;
}

// No divide by w: a direction (w 0) ignores translation, and a warped point keeps its w for the
// caller.
Vector TransformFull(const Matrix44& m, const Vector& p) {
    Vector out;
    m.transformVector(out, p);
    return out;
}

// Needs a nonzero w after the transform; the result is a point with w 1 again.
Vector Project(const Matrix44& m, const Vector& p) {
    const Vector q = TransformFull(m, p);
    return Vector(q.x / q.w, q.y / q.w, q.z / q.w, 1.0f);
}

// The common start of the box fits: slice corners in light space, centred on their centroid.
// Returns the light-space centroid before centring.
Vector CentredLightSlice(const Matrix44& view, const Matrix44& projection, const Matrix44& lightView, float nearZ,
                         float farZ, Matrix44& m, FrustumCorners& corners) {
    corners = MakeWorldSliceCorners(view, projection, nearZ, farZ);
    m = lightView;
    corners.TransformProject(m);
    // The centroid must be taken after the move into light space and before centring, because
    // FitStableSphere snaps by this uncentred position.
    const Vector c = corners.Centroid();
    const Matrix44 t = Translation(-c.x, -c.y, -c.z);
    m = Then(m, t);
    corners.TransformProject(t);
    return c;
}

// Pushes the slice h beyond its near side in depth, then the orthographic box with h either
// side and the flip of depth so that points nearer the light get smaller depths.
Matrix44 FinishBox(Matrix44 m, FrustumCorners& corners, float depthRange, float l, float r, float b, float t,
                   bool useBounds) {
    // Example: depthRange 100 and a slice 40 deep give h 50. The slice moves to z 50 to 90 and the
    // box spans 0 to 140. The light looks down -z, so larger z is nearer to it: z 90 ends at depth
    // 0.357 and z 50 at 0.643, which leaves 50 units on both sides for casters and receivers.
    const float h = depthRange * 0.5f;
    const Matrix44 t3 = Translation(0.0f, 0.0f, h - corners.Min().z);
    m = Then(m, t3);
    corners.TransformProject(t3);
    const Vector mn = corners.Min(), mx = corners.Max();
    // FitViewAligned takes its sides from the moved corners; FitStableSphere passes fixed sides,
    // because bounds would change as the camera turns.
    if (useBounds) l = mn.x, r = mx.x, b = mn.y, t = mx.y;
    const Matrix44 o = Ortho(l, r, b, t, mn.z - h, mx.z + h);
    // With zero and positive z inside the box, the orthographic step yields depths from 0 down to
    // -1; adding 1 brings them to the range 1 to 0.
    return Then(Then(m, o), Translation(0.0f, 0.0f, 1.0f));
}

}  // namespace

// Corners 0-3 are the near face and 4-7 the far face, each in the order top left, bottom left,
// bottom right, top right. FarTopEdgeCentre (4 and 7) and MakeTrapezoidFallback (5 and 6) depend
// on this order.
FrustumCorners FrustumCorners::MakeViewSlice(const Matrix44& projection, float nearZ, float farZ) {
    // This equals 1 / projection[1][1], the tangent of half the vertical view angle, and a is
    // width over height. With [1][1] = 2 and [0][0] = 1, t is 0.5 and a is 2, so a face at
    // distance 10 is 5 high and 10 wide either side of the axis.
    const float t = std::tan((3.14159265358979323846f - 2.0f * std::atan(projection[1][1])) / 2.0f);
    const float a = projection[1][1] / projection[0][0];
    FrustumCorners c;
    const float e = t * nearZ, g = t * farZ;
    const float sx[4] = {-1, -1, 1, 1}, sy[4] = {1, -1, -1, 1};
    for (int i = 0; i < 4; ++i) {
        c.p[i] = Vector(sx[i] * a * e, sy[i] * e, -nearZ, 1.0f);
        c.p[i + 4] = Vector(sx[i] * a * g, sy[i] * g, -farZ, 1.0f);
    }
    return c;
}

// Takes the view-projection itself and inverts it here. The cube has depth 0 at the near face and
// 1 at the far one. Within a face the order is bottom left, bottom right, top left, top right,
// unlike MakeViewSlice, so FarTopEdgeCentre does not give a top edge for these corners.
FrustumCorners FrustumCorners::MakeFromInverseViewProjection(const Matrix44& m) {
    static const Vector kCube[8] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1},
                                    {-1, -1, 1, 1}, {1, -1, 1, 1}, {-1, 1, 1, 1}, {1, 1, 1, 1}};
    Matrix44 inverse;
    m.inverseGeneral(inverse);
    FrustumCorners c;
    for (int i = 0; i < 8; ++i) c.p[i] = Project(inverse, kCube[i]);
    return c;
}

void FrustumCorners::TransformProject(const Matrix44& m) {
    for (Vector& v : p) v = Project(m, v);
}

FrustumCorners FrustumCorners::Transform(const Matrix44& m) const {
    FrustumCorners c;
    for (int i = 0; i < 8; ++i) c.p[i] = TransformFull(m, p[i]);
    return c;
}

FrustumCorners FrustumCorners::TransformProjectTo(const Matrix44& m) const {
    FrustumCorners c = *this;
    c.TransformProject(m);
    return c;
}

Vector FrustumCorners::Centroid() const {
    // The sum counts on a default Vector being zero; corners with w 1 then give a centroid with w
    // 1.
    Vector s;
    for (const Vector& v : p) s.add(v);
    return Vector(s.x / 8, s.y / 8, s.z / 8, s.w / 8);
}

Vector FrustumCorners::FarFaceCentre() const {
    Vector s;
    for (int i = 4; i < 8; ++i) s.add(p[i]);
    return Vector(s.x / 4, s.y / 4, s.z / 4, s.w / 4);
}

Vector FrustumCorners::FarTopEdgeCentre() const {
    return Vector((p[4].x + p[7].x) / 2, (p[4].y + p[7].y) / 2, (p[4].z + p[7].z) / 2, (p[4].w + p[7].w) / 2);
}

Vector FrustumCorners::Min() const {
    Vector m(kFloatMax, kFloatMax, kFloatMax, kFloatMax);
    for (const Vector& v : p)
        for (int k = 0; k < 4; ++k) m[k] = std::min(m[k], v[k]);
    return m;
}

Vector FrustumCorners::Max() const {
    Vector m(-kFloatMax, -kFloatMax, -kFloatMax, -kFloatMax);
    for (const Vector& v : p)
        for (int k = 0; k < 4; ++k) m[k] = std::max(m[k], v[k]);
    return m;
}

Math::Aabb FrustumCorners::Bounds() const {
    Math::Aabb box;
    box.min = Min();
    box.max = Max();
    return box;
}

// Scales and shifts the corners' box to -1 to 1 on x, y and z, so the box must have some extent on
// each axis. Example: x from 2 to 6 gives scale 0.5 and offset -2, taking 2 to -1 and 6 to 1.
Matrix44 FrustumCorners::MakeUnitCubeFit() const {
    const Vector mn = Min(), mx = Max();
    Matrix44 m;
    m.setIdentity();
    m[0].x = 2.0f / (mx.x - mn.x);
    m[1].y = 2.0f / (mx.y - mn.y);
    m[2].z = 2.0f / (mx.z - mn.z);
    m[3] = Vector(-(mx.x + mn.x) / (mx.x - mn.x), -(mx.y + mn.y) / (mx.y - mn.y), -(mx.z + mn.z) / (mx.z - mn.z), 1.0f);
    return m;
}

FrustumCorners MakeWorldSliceCorners(const Matrix44& view, const Matrix44& projection, float nearZ, float farZ) {
    FrustumCorners c = FrustumCorners::MakeViewSlice(projection, nearZ, farZ);
    Matrix44 inverse;
    // The rigid inverse holds only for a view made of rotation and translation.
    view.inverseRigid(inverse);
    c.TransformProject(inverse);
    return c;
}

Matrix44 MakeShadowLightView(const Vector& c, const Vector& d) {
    // Near vertical, the y axis is almost parallel to the light and cannot serve as up, so z takes
    // its place and the eye sits just behind c. Otherwise the view stays at the world origin
    // whatever the camera does, so a fixed light gives a fixed light space for FitStableSphere to
    // snap in.
    if (std::fabs(d.y) > 0.9999899864196777)
        return LookAt(Vector(c.x - d.x, c.y - d.y, c.z - d.z, 1.0f), c, Vector(0, 0, 1, 0));
    return LookAt(Vector(0, 0, 0, 1), d, Vector(0, 1, 0, 0));
}

Matrix44 FitViewAligned(const Matrix44& view, const Matrix44& projection, const Matrix44& lightView, float nearZ,
                        float farZ, float depthRange) {
    Matrix44 m;
    FrustumCorners corners;
    CentredLightSlice(view, projection, lightView, nearZ, farZ, m, corners);
    const Vector top = corners.FarTopEdgeCentre(), face = corners.FarFaceCentre();
    // The camera's up direction as seen in light space; turning it onto +y aligns the map with the
    // screen.
    const Vector v(top.x - face.x, top.y - face.y, top.z - face.z, 0.0f);
    const float len = std::sqrt(Dot3(v, v));
    const float ux = v.x / len, uy = v.y / len;
    // With (ux, uy) = (0.6, 0.8) this takes that vector to x 0.48 - 0.48 = 0 and y 0.36 + 0.64 =
    // 1. The length included z, so r may also shrink x and y evenly; FinishBox measures its bounds
    // after r, which cancels that scale.
    Matrix44 r;
    r[0] = Vector(uy, ux, 0, 0);
    r[1] = Vector(-ux, uy, 0, 0);
    r[2] = Vector(0, 0, 1, 0);
    r[3] = Vector(0, 0, 0, 1);
    m = Then(m, r);
    corners.TransformProject(r);
    return FinishBox(m, corners, depthRange, 0, 0, 0, 0, true);
}

Matrix44 FitStableSphere(const Matrix44& view, const Matrix44& projection, const Matrix44& lightView, float nearZ,
                         float farZ, float depthRange, std::int32_t snapSize) {
    Matrix44 m;
    FrustumCorners corners;
    const Vector c = CentredLightSlice(view, projection, lightView, nearZ, farZ, m, corners);
    // The farthest corner's distance from the centroid does not change when the camera turns, so a
    // square box of side 2r keeps its size. The start value is below any distance and is always
    // replaced.
    float r = -1.0f;
    for (const Vector& p : corners.p) r = std::max(r, std::sqrt(Dot3(p, p)));
    if (snapSize > 0) {
        const float texel = static_cast<float>(static_cast<double>(r) * 2.0 / snapSize);
        // Together with the earlier centring by -c, this leaves a total shift that lies on a grid
        // of whole texels plus a half, so a moving camera moves the map in whole texels. Example:
        // texel 0.5 and c.x 3.3 give 3.3 - (3.0 + 0.25) = 0.05, hence a total shift of -3.25.
        const auto snap = [texel](float v) { return v - (std::trunc(v / texel) * texel + texel * 0.5f); };
        const Matrix44 t2 = Translation(snap(c.x), snap(c.y), 0.0f);
        m = Then(m, t2);
        corners.TransformProject(t2);
    }
    return FinishBox(m, corners, depthRange, -r, r, -r, r, false);
}

// Warps along the view direction as seen from the light, giving more of the map to what is near
// the camera. n0 must be above 0 because it divides below; FitShadowCascade passes absolute
// distances.
Matrix44 FitLightSpacePerspective(const Matrix44& view, const Matrix44& projection, const Vector& lightTravel,
                                  float n0, float f0, float depthRange) {
    const Vector lt(lightTravel.x, lightTravel.y, lightTravel.z, 1.0f);
    Matrix44 vi;
    view.inverseGeneral(vi);
    Vector w = Normalized3(TransformFull(vi, Vector(0, 0, -1, 0)));
    w.w = 1.0f;
    const Vector e(vi[3].x, vi[3].y, vi[3].z, 1.0f);
    Matrix44 pp;
    Math::makePerspectiveDepth01(pp, 3.14159265358979323846f - 2.0f * std::atan(projection[1][1]),
                                 projection[1][1] / projection[0][0], n0, f0);
    const FrustumCorners body = FrustumCorners::MakeFromInverseViewProjection(Then(view, pp));
    const float cosGamma = Dot3(w, lt);
    const auto plus = [](const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); };
    Matrix44 vl2, pl;
    // Below 0.99 sinGamma stays above about 0.14, which keeps the divisions by it bounded. Closer
    // to parallel, no warp is made and only the cube fit shapes the result.
    if (std::fabs(cosGamma) < 0.99f) {
        const Vector left = Cross3(w, lt);
        Vector up = Normalized3(Cross3(left, lt));
        // The negated double cross product is the view direction with its part along the light
        // removed, so light-space y runs away from the camera.
        up = Vector(-up.x, -up.y, -up.z, 1.0f);
        const FrustumCorners body1 = body.Transform(LookAt(e, plus(e, lt), up));
        const float sinGamma = std::sqrt(1.0f - cosGamma * cosGamma);
        const float dy = std::fabs(body1.Max().y - body1.Min().y);
        // The root simplifies to sqrt(1 + sinGamma^2 * dy / n0), so n is positive when dy is. With
        // sinGamma 1, n0 1 and dy 8 the root is 3, n is 4 and f is 12; k is then -3, which puts
        // the eye 3 units behind the camera along up.
        const float n = dy / (std::sqrt((n0 / sinGamma + sinGamma * dy) / n0 * sinGamma) - 1.0f);
        const float f = n + dy;
        const float k = n0 - n;
        const Vector p(e.x + up.x * k, e.y + up.y * k, e.z + up.z * k, 1.0f);
        vl2 = LookAt(p, plus(p, lt), up);
        pl[0] = Vector(1, 0, 0, 0);
        // A perspective along y, with w taken from y. For n 4 and f 12 the scale is 2 and the
        // offset -12: y 4 gives -4 / 4 = -1, and y 12 gives 12 / 12 = 1.
        pl[1] = Vector(0, (f + n) / (f - n), 0, 1);
        pl[2] = Vector(0, 0, 1, 0);
        pl[3] = Vector(0, 2.0f * f * n / (n - f), 0, 0);
    } else {
        vl2 = LookAt(e, plus(e, lt), w);
        pl.setIdentity();
    }
    const Matrix44 mp = Then(vl2, pl);
    // The corners are divided by w before measuring, so the fit encloses the warped body.
    const Matrix44 u = body.TransformProjectTo(mp).MakeUnitCubeFit();
    Matrix44 flip;
    flip[0] = Vector(1, 0, 0, 0);
    flip[1] = Vector(0, 1, 0, 0);
    flip[2] = Vector(0, 0, -0.5f, 0);
    flip[3] = Vector(0, 0, 0.5f, 1);
    Matrix44 result = Then(Then(mp, u), flip);
    // Linear light-space depth in place of the warped one.
    const FrustumCorners body3 = body.TransformProjectTo(vl2);
    const float cz = (body3.Min().z + body3.Max().z) / 2.0f;
    const float h = depthRange / 2.0f;
    // The ortho's sides do not matter, since just its z is used. The body's middle depth cz lands
    // at 0.5, and h towards or away from the light gives 0 or 1.
    const Matrix44 depth = Then(vl2, Ortho(1, -1, 1, -1, -cz - h, h - cz));
    // x, y and w keep the warp; z is linear in light space before any divide by w.
    for (int i = 0; i < 4; ++i) result[i].z = depth[i].z;
    return result;
}

TrapezoidSlice MakeTrapezoidSlice(const Matrix44& projection, const Matrix44& view, float a, float nearZ,
                                  float farZ) {
    // Zero, negative or NaN distances fall back to the projection's own planes, read on the
    // assumption of clip depth -1 to 1. Example: planes 1 and 3 give [2][2] = -2 and [3][2] = -3,
    // so near is -3 / -3 = 1 and far is -3 / -1 = 3.
    if (!(nearZ > 0.0f)) nearZ = projection[3][2] / (projection[2][2] - 1.0f);
    if (!(farZ > 0.0f)) farZ = projection[3][2] / (projection[2][2] + 1.0f);
    Matrix44 inverse;
    view.inverseGeneral(inverse);
    TrapezoidSlice slice;
    slice.corners = FrustumCorners::MakeViewSlice(projection, nearZ, farZ).Transform(inverse);
    // The cap keeps the focus point nearer to the near face than to the far one;
    // MakeTrapezoidToSquare divides by lambda - 2 * delta, which has to stay above zero.
    const float focus = std::min(a, 0.49f);
    slice.focus = TransformFull(inverse, Vector(0, 0, -((farZ - nearZ) * focus + nearZ), 1));
    return slice;
}

// Takes a light direction in view space. It is tried both ways because the light's lines meet at a
// point that may lie in front of the camera along either sense. A trapezoid is usable when that
// point falls outside the screen, that is when |x| or |y| reaches w.
bool IsVanishingPointOnScreen(const Matrix44& projection, const Vector& v) {
    const Vector dirs[2] = {Vector(v.x, v.y, v.z, 0.0f), Vector(-v.x, -v.y, -v.z, 0.0f)};
    for (const Vector& d : dirs) {
        const Vector q = TransformFull(projection, d);
        if (q.w > 0.0f && (std::fabs(q.x) >= q.w || std::fabs(q.y) >= q.w)) return false;
    }
    return true;
}

Matrix44 MakeTrapezoidLightBasis(const Matrix44& lightView) {
    Matrix44 li;
    lightView.inverseRigid(li);
    const Vector zl = Normalized3(TransformFull(li, Vector(0, 0, 1, 0)));
    Vector x, y;
    // The helper axis is y for a shallow light and x for a steep one, so the cross product keeps a
    // length of at least about 0.707 and can be normalised.
    if (0.70710678f > std::fabs(zl.y)) {
        x = Cross3(Vector(0, 1, 0, 0), zl);
        y = Cross3(zl, x);
    } else {
        x = Cross3(zl, Vector(1, 0, 0, 0));
        y = Cross3(x, zl);
    }
    Matrix44 b;
    b[0] = Normalized3(Vector(x.x, x.y, x.z, 0));
    b[1] = Normalized3(Vector(y.x, y.y, y.z, 0));
    b[2] = Vector(zl.x, zl.y, zl.z, 0);
    b[3] = Vector(0, 0, 0, 1);
    // b takes light-basis coordinates to world space, so its inverse is the wanted world-to-basis
    // matrix. It has no translation: the basis is centred on the world origin.
    Matrix44 lb;
    b.inverseGeneral(lb);
    return lb;
}

namespace {

Matrix44 Scaling(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m[0].x = x, m[1].y = y, m[2].z = z;
    return m;
}

// Rotation about z that brings (vx, vy) onto +y; the vector must not be zero. For (3, 4): x is 3 *
// 0.8 - 4 * 0.6 = 0 and y is 3 * 0.6 + 4 * 0.8 = 5.
Matrix44 TurnUpOnto(float vx, float vy) {
    const float len = std::sqrt(vx * vx + vy * vy);
    Matrix44 r;
    r[0] = Vector(vy / len, vx / len, 0, 0);
    r[1] = Vector(-vx / len, vy / len, 0, 0);
    r[2] = Vector(0, 0, 1, 0);
    r[3] = Vector(0, 0, 0, 1);
    return r;
}

}  // namespace

// Builds the warp in steps: centre the slice axis, turn it so the far face is towards +y, move the
// slice to distance eta from the projection centre, make its sides symmetric, apply the
// perspective, then stretch to the square. The far face ends at y +1 and the near end at -1. z
// passes through unchanged until the divide.
Matrix44 MakeTrapezoidToSquare(const Matrix44& lb, const FrustumCorners& worldCorners, const Vector& focus) {
    Matrix44 m = lb;
    FrustumCorners c = worldCorners.Transform(lb);
    Vector nearCentre, farCentre;
    for (int i = 0; i < 4; ++i) nearCentre.add(c.p[i]), farCentre.add(c.p[i + 4]);
    const float ncx = nearCentre.x / 4, ncy = nearCentre.y / 4, fcx = farCentre.x / 4, fcy = farCentre.y / 4;
    const float midX = (ncx + fcx) / 2, midY = (ncy + fcy) / 2;
    const Matrix44 t1 = Translation(-midX, -midY, 0);
    m = Then(m, t1);
    c = c.Transform(t1);
    const Matrix44 r = TurnUpOnto(fcx - midX, fcy - midY);
    m = Then(m, r);
    c = c.Transform(r);
    float minY = 1e16f, maxY = -1e16f;
    for (const Vector& p : c.p) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    const float lambda = maxY - minY;
    // Must be measured before the shift below, while m and minY are in the same space.
    const float delta = TransformFull(m, focus).y - minY;
    // This eta makes the focus land at y 0 of the finished square. Example: lambda 10 and delta
    // 2.5 give 25 / 5 = 5, so the nearest quarter of the slice fills half the map.
    const float eta = static_cast<float>(static_cast<double>(lambda) * delta / (static_cast<double>(lambda) - 2.0 * delta));
    // The axis midpoint is at the origin, so minY is not positive, and this shift puts the lowest
    // corner exactly at y = eta.
    const float shift = eta + std::fabs(minY);
    m[3].y += shift;
    for (Vector& p : c.p) p.y += shift;
    // b and a become the flattest slopes right and left of the y axis: the two lines through the
    // origin that enclose all corners. The face centres lie on x 0, so corners fall on both sides;
    // a corner with x 0 has an infinite slope and does not affect b.
    float b = 1e16f, a = -1e16f;
    for (const Vector& p : c.p) {
        const float s = p.y / p.x;
        if (p.x >= 0.0f) b = std::min(b, s);
        else a = std::max(a, s);
    }
    Matrix44 shear;
    shear.setIdentity();
    // Removes the mean of the two sides' x per unit of y. For b 2 and a -1 the sides are at 0.5y
    // and -1y; the shear is 0.25, giving 0.75y and -0.75y.
    shear[1].x = -0.5f * (a + b) / (a * b);
    m = Then(m, shear);
    c = c.Transform(shear);
    float q = 1e16f;
    for (const Vector& p : c.p) {
        const float s = p.y / p.x;
        if (s >= 0.0f && s < 1e16f) q = std::min(q, s);
    }
    // Puts the near line at y 1 and the right side on x = y, so dividing by y below makes the
    // sides vertical at x 1 and -1.
    const Matrix44 s1 = Scaling(q / eta, 1.0f / eta, 1.0f);
    m = Then(m, s1);
    const Vector top = TransformFull(s1, Vector(eta / q, eta, 0, 1));
    const Vector base = TransformFull(s1, Vector((eta + lambda) / q, eta + lambda, 0, 1));
    Matrix44 n;
    n[0] = Vector(1, 0, 0, 0);
    n[1] = Vector(0, 1, 0, 1);
    n[2] = Vector(0, 0, 1, 0);
    n[3] = Vector(0, 1, 0, 0);
    m = Then(m, n);
    // With eta 5 and lambda 10 the end lines are at y 1 and 3 and become 2 / 1 = 2 and 4 / 3 =
    // 1.333. Centring by 1.667 and scaling by 3 gives 1 and -1, and the last step flips them.
    const Vector topN = TransformFull(n, top), baseN = TransformFull(n, base);
    const float yt = topN.y / topN.w, yb = baseN.y / baseN.w;
    const Matrix44 t3 = Translation(0, -(yt + yb) / 2, 0);
    m = Then(m, t3);
    const float ytc = yt - (yt + yb) / 2;
    m = Then(m, Scaling(1, 1.0f / ytc, 1));
    return Then(m, Scaling(1, -1, 1));
}

// Plain box fit for when the warp is unusable: centres on the far face and turns its bottom edge
// towards +y.
Matrix44 MakeTrapezoidFallback(const Matrix44& lb, const FrustumCorners& worldCorners) {
    Matrix44 m = lb;
    FrustumCorners c = worldCorners.Transform(lb);
    const Vector centre = c.FarFaceCentre();
    m[3].x -= centre.x;
    m[3].y -= centre.y;
    // This leaves w at 0, which is harmless because the turn that follows has no translation.
    for (Vector& p : c.p) p = Vector(p.x - centre.x, p.y - centre.y, p.z - centre.z, p.w - centre.w);
    const Matrix44 r = TurnUpOnto((c.p[5].x + c.p[6].x) / 2, (c.p[5].y + c.p[6].y) / 2);
    m = Then(m, r);
    c = c.Transform(r);
    const Vector mn = c.Min(), mx = c.Max();
    // Maximum and minimum are swapped on x and y, a half turn that puts the far face's bottom edge
    // on the -y side.
    return Then(m, Ortho(mx.x, mn.x, mx.y, mn.y, -1, 1));
}

Matrix44 ComputeTrapezoidMatrix(const Matrix44& lightView, const Matrix44& view, const Matrix44& projection,
                                float nearZ, float farZ, float focusFraction, float depthRange, std::int32_t snapSize,
                                bool* trapezoidUsed) {
    Matrix44 li;
    lightView.inverseRigid(li);
    // The light's travel direction, taken to world space and then into view space.
    const Vector e = TransformFull(view, TransformFull(li, Vector(0, 0, -1, 0)));
    const TrapezoidSlice slice = MakeTrapezoidSlice(projection, view, focusFraction, nearZ, farZ);
    const bool onScreen = IsVanishingPointOnScreen(projection, e);
    const Matrix44 lb = MakeTrapezoidLightBasis(lightView);
    if (trapezoidUsed) *trapezoidUsed = !onScreen;
    Matrix44 w;
    float cz;
    if (onScreen) {
        w = Then(MakeTrapezoidFallback(lb, slice.corners), Scaling(1, 1, -1));
        // Centred on the slice's light-basis depth, which is what the replaced column uses.
        const FrustumCorners basis = slice.corners.Transform(lb);
        cz = (basis.Min().z + basis.Max().z) / 2;
    } else {
        w = MakeTrapezoidToSquare(lb, slice.corners, slice.focus);
        const FrustumCorners warped = slice.corners.Transform(w);
        // The warp leaves z as lb made it, so this too is light-basis depth and matches the ortho
        // below.
        cz = (warped.Min().z + warped.Max().z) / 2;
    }
    const float h = depthRange / 2;
    const Matrix44 depth = Then(lb, Ortho(1, -1, 1, -1, -h - cz, h - cz));
    for (int i = 0; i < 4; ++i) w[i].z = depth[i].z;
    // One snap texel inside each edge; without a map there is no texel to keep clear.
    const float k = snapSize > 0 ? 1.0f - 2.0f * static_cast<float>(1.0 / snapSize) : 1.0f;
    return Then(w, Scaling(k, k, 1));
}

Matrix44 FitTrapezoid(const Matrix44& lightView, const Matrix44& view, const Matrix44& projection, float nearZ,
                      float farZ, float focusFraction, float depthRange, std::int32_t snapSize, bool* trapezoidUsed) {
    bool used = false;
    const Matrix44 m = ComputeTrapezoidMatrix(lightView, view, projection, nearZ, farZ, focusFraction, depthRange,
                                              snapSize, &used);
    if (trapezoidUsed) *trapezoidUsed = used;
    return m;
}

std::uint32_t ShadowFitMethodOf(std::int32_t mode) {
    // Modes 0 to 3 become methods 1 to 4; other modes are reported on each call and give method 1,
    // the same as mode 0.
    if (mode >= 0 && mode <= 3) return static_cast<std::uint32_t>(mode) + 1;
    Report(2, "shadow: fit mode %d unknown, trapezoid fit used\n", static_cast<int>(mode));
    return 1;
}

Matrix44 FitShadowCascade(const ShadowCascadeRequest& q) {
    // A map 1024 wide gives 512. A width of 0 or 1 gives 0, which turns off snapping and the edge
    // margin.
    const std::int32_t snapSize = static_cast<std::int32_t>(q.mapSize) >> 1;
    const Matrix44 lightView = MakeShadowLightView(q.cameraPosition, q.lightTravel);
    switch (q.fitMethod) {
        case 1:
            return FitTrapezoid(lightView, q.view, q.projection, q.nearDistance, q.farDistance, q.focusFraction,
                                q.depthRange, snapSize);
        case 2:
            return FitViewAligned(q.view, q.projection, lightView, q.nearDistance, q.farDistance, q.depthRange);
        case 3:
            return FitStableSphere(q.view, q.projection, lightView, q.nearDistance, q.farDistance, q.depthRange,
                                   snapSize);
        case 4:
            return FitLightSpacePerspective(q.view, q.projection,
                                            Vector(q.lightTravel.x, q.lightTravel.y, q.lightTravel.z, 1.0f),
                                            std::fabs(q.nearDistance), std::fabs(q.farDistance), q.depthRange);
        default:
            break;
    }
    // Only our own code fills requests: a bad method is a programming error.
    Report(1, "shadow: fit method %u unknown\n", static_cast<unsigned>(q.fitMethod));
    std::abort();
}

void ShadowCascadeSet::Compute() {
    DrawContext* dc = GetDrawContext();
    const Matrix44 v = dc->view, p = dc->projection;
    Vector l = Normalized3(dc->shadowLightVector);
    // Tilts a nearly vertical light slightly. For (0, 1, 0) y is still about 0.9999995 afterwards,
    // so MakeShadowLightView takes its vertical branch all the same.
    if (std::fabs(l.y) > 0.9999f) l = Normalized3(Vector(l.x + 0.001f, l.y, l.z, l.w + 1.0f));
    Matrix44 vi;
    v.inverseAffine(vi);
    const Vector camera(vi[3].x, vi[3].y, vi[3].z, 1.0f);
    const float d0 = dc->screenShadowParams[0], d1 = dc->screenShadowParams[1];
    const float s = std::clamp(dc->screenShadowParams[2], 0.0f, 1.0f);
    // The first cascade runs from s * d0 to d0 and the second from d0 to d1; s is clamped so that
    // near cannot pass far for a positive d0.
    const float nearOf[2] = {static_cast<float>(static_cast<double>(s) * d0), d0};
    const float farOf[2] = {d0, d1};
    const std::uint32_t method = ShadowFitMethodOf(dc->shadowFitMode);
    for (int i = 0; i < 2; ++i) {
        ShadowCascadeRequest& q = requests[i];
        q.fitMethod = method;
        q.nearDistance = nearOf[i];
        q.farDistance = farOf[i];
        q.depthRange = dc->shadowDepthRange[i];
        q.cameraPosition = camera;
        // The context's vector points towards the light, and the fits want the direction in which
        // light travels.
        q.lightTravel = Vector(-l.x, -l.y, -l.z, 0.0f);
        q.mapSize = dc->cascadeColour[i] ? dc->cascadeColour[i]->width : 0;
        q.focusFraction = dc->shadowFocus[i];
        q.view = v;
        q.projection = p;
    }
    ShadowCascadeRequest widened[2] = {requests[0], requests[1]};
    for (ShadowCascadeRequest& q : widened) {
        // Makes the cascades overlap around the split. With d0 20, d1 80 and s 0 they cover -0.1
        // to 20.5 and 19.9 to 80.5. The negative near is why the trapezoid fit has its fallback
        // distances and the perspective fit gets absolute values.
        q.nearDistance = static_cast<float>(static_cast<double>(q.nearDistance) - 0.1);
        q.farDistance = static_cast<float>(static_cast<double>(q.farDistance) + 0.5);
    }
    dc->cascadeCount = 2;
    for (int i = 0; i < 2; ++i) {
        // The stored requests are the widened ones, so requests, corners and matrices use the same
        // distances.
        requests[i] = widened[i];
        corners[i] = MakeWorldSliceCorners(v, p, widened[i].nearDistance, widened[i].farDistance);
        matrices[i] = FitShadowCascade(widened[i]);
    }
    // Stores the normalised and possibly tilted vector, the one the matrices were built from.
    lightVector = l;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
