// Queries on scenes where rounding used to decide the answer: rays through shared mesh
// corners and edges, shallow rays, small and far shapes, caps, thin shapes and piercing
// capsules. Each expected answer is worked out in the test from the scene's geometry.
#include "MeshTestSupport.h"
#include "PhyTestSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/Collision/Convex/Gjk.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RotationMath.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/OverlapTests.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/PairDetectors.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RayTests.h>

namespace phytest {
namespace {

namespace D = RD::Detail;
namespace C = K::Collision::Convex;

Vector P(float x, float y, float z) { return Vector(x, y, z, 1.0f); }
Vector Dir(float x, float y, float z) { return Vector(x, y, z, 0.0f); }
// Three draws, the last coordinate first, one statement each: the order in which a call's
// arguments are evaluated is unspecified (GCC and clang differ), and a seeded scene must be
// the same under every compiler. The scenes were tuned with the last coordinate drawn first.
template <class Draw>
Vector Drawn(Draw draw, float w) {
    const float z = draw();
    const float y = draw();
    const float x = draw();
    return Vector(x, y, z, w);
}
Vector Unit(const Vector& d) {
    const double l = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    return Dir(float(d.x / l), float(d.y / l), float(d.z / l));
}
double Distance(const Vector& a, const Vector& b) {
    const double x = double(a.x) - b.x, y = double(a.y) - b.y, z = double(a.z) - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

class QueryWorldTest : public BodiesWorldTest {
protected:
    void Rebuild() {
        auto& c = Core();
        D::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
        D::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(), std::int32_t(c.ShapePool().FlagCount()),
                            c.BodyPool().Records());
        c.BuildTrees();
    }
    RD::RaycastHit Ray(const Vector& from, const Vector& dir, float max = 100.0f) {
        const RD::Ray ray{from, dir};
        RD::RaycastHit hit;
        world->Raycast(&hit, &ray, ~0u, max, nullptr, 0, nullptr);
        return hit;
    }
};

// ---- Mesh rays ------------------------------------------------------------------------------

// Six triangles round a corner (a closed fan, both windings of a surface seen from above).
TEST(MeshRayTest, ARayThroughASharedCornerOrEdgeMeetsOneOfItsTriangles) {
    const Vector c = P(0.3f, 0.1f, 0.7f);
    Vector ring[6];
    for (int k = 0; k < 6; ++k) {
        const float a = 1.0471976f * float(k) + 0.2f;
        ring[k] = P(c.x + 0.7f * std::cos(a), c.y + 0.03f * float(k % 3 - 1), c.z + 0.7f * std::sin(a));
    }
    int missed = 0, cases = 0;
    // Origins above the fan, each ray aimed at the corner itself and at the midpoint of each
    // spoke: the hit lies at the aimed point, whichever triangle answers.
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j) {
            const Vector from = P(c.x + 0.37f * float(i), c.y + 3.1f, c.z + 0.41f * float(j));
            for (int target = 0; target <= 6; ++target) {
                const Vector aim = target == 0 ? c
                                               : P(0.5f * (c.x + ring[target - 1].x), 0.5f * (c.y + ring[target - 1].y),
                                                   0.5f * (c.z + ring[target - 1].z));
                const Vector to = Vector(2.0f * aim.x - from.x, 2.0f * aim.y - from.y, 2.0f * aim.z - from.z, 1.0f);
                float best = -1.0f;
                for (int k = 0; k < 6; ++k) {
                    const float d = D::SegmentTriangleIntersect(D::Segment{from, to}, D::Triangle{{c, ring[(k + 1) % 6], ring[k]}});
                    if (d >= 0.0f) best = d;
                }
                ++cases;
                if (best < 0.0f) {
                    ++missed;
                    continue;
                }
                EXPECT_NEAR(best, Distance(from, aim), 1e-4) << i << " " << j << " " << target;
            }
        }
    EXPECT_EQ(missed, 0) << "of " << cases;
}

TEST(MeshRayTest, AShallowRayFromAfarMeetsATriangleItCrossesWellInside) {
    // A floor triangle of half size h at y = 0; each ray crosses it at (h/2, 0, -h/2), well
    // inside, coming from `far` away at a shallow angle: the hit is `far` along the ray.
    const struct {
        float h, far, angle;
    } cases[] = {{1.0f, 1000.0f, 1e-2f}, {1.0f, 1000.0f, 1e-4f}, {0.01f, 100.0f, 1e-1f},
                 {0.01f, 100.0f, 1e-2f}, {0.01f, 10.0f, 1e-3f}, {0.001f, 30.0f, 0.3f}};
    for (const auto& c : cases) {
        const D::Triangle t{{P(-c.h, 0, -c.h), P(c.h, 0, c.h), P(c.h, 0, -c.h)}};
        const Vector d = Dir(std::cos(c.angle), -std::sin(c.angle), 0.0f);
        const Vector from = P(0.5f * c.h - c.far * d.x, -c.far * d.y, -0.5f * c.h);
        const Vector to = P(from.x + 2.0f * c.far * d.x, from.y + 2.0f * c.far * d.y, from.z);
        const float expected = float(Distance(from, P(0.5f * c.h, 0, -0.5f * c.h)));
        EXPECT_NEAR(D::SegmentTriangleIntersect(D::Segment{from, to}, t), expected, 1e-5f * c.far)
            << c.h << " " << c.far << " " << c.angle;
    }
}

TEST_F(QueryWorldTest, ATerrainIsHitAtEveryGridCornerAndAlongEveryGridLine) {
    // A height field of 8 x 8 cells of 0.1 (corners at coordinates floats do not hold
    // exactly), two triangles a cell; rays from above aimed at each corner and at each
    // cell's edge midpoints meet the terrain exactly there.
    constexpr int kCells = 8;
    auto corner = [](int i, int j) {
        return P(0.3f + 0.1f * float(i), 0.005f * float((i * 7 + j * 3) % 5), -0.4f + 0.1f * float(j));
    };
    MeshSource m;
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j) {
            m.Add(corner(i, j), corner(i, j + 1), corner(i + 1, j + 1));
            m.Add(corner(i, j), corner(i + 1, j + 1), corner(i + 1, j));
        }
    const MeshBlock block = BuildMesh(m);
    Body(P(0, 0, 0))->AddTriangleMeshShape(block.Data(), nullptr, Vector(1, 1, 1, 1), nullptr, block.size);
    Rebuild();
    int missed = 0;
    for (int i = 1; i < kCells; ++i)
        for (int j = 1; j < kCells; ++j)
            for (int target = 0; target < 3; ++target) {
                const Vector a = corner(i, j);
                const Vector b = target == 0 ? a : target == 1 ? corner(i + 1, j) : corner(i, j + 1);
                const Vector aim = target == 0 ? a : P(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z));
                for (const Vector& offset : {Dir(0, 2, 0), Dir(0.7f, 2, -0.3f), Dir(-1.3f, 1.1f, 0.9f)}) {
                    const Vector from = P(aim.x + offset.x, aim.y + offset.y, aim.z + offset.z);
                    const RD::RaycastHit hit = Ray(from, Unit(Dir(-offset.x, -offset.y, -offset.z)));
                    if (hit.shape < 0) {
                        ++missed;
                        continue;
                    }
                    EXPECT_NEAR(hit.distance, Distance(from, aim), 1e-4) << i << " " << j << " " << target;
                }
            }
    EXPECT_EQ(missed, 0);
}

// ---- GJK at every size and place ---------------------------------------------------------

// A support object of a kind at a frame (rotation about z, then moved), its parameters scaled.
struct GjkPiece {
    enum Kind { kSphere, kBox, kCapsule, kCylinder, kEllipse, kHemi } kind;
    Vector params;  // at scale 1
    Vector at;
    float angleZ;
};

std::unique_ptr<C::GjkObject> MakeGjk(const GjkPiece& p, float scale, const Vector& shift) {
    Matrix44 m;
    m.makeRotationZ(p.angleZ);
    m[3] = Vector(p.at.x * scale + shift.x, p.at.y * scale + shift.y, p.at.z * scale + shift.z, 1.0f);
    const Vector q(p.params.x * scale, p.params.y * scale, p.params.z * scale, 0.0f);
    switch (p.kind) {
    case GjkPiece::kSphere: return std::make_unique<C::SphereGjkObject>(m, q);
    case GjkPiece::kBox: return std::make_unique<C::BoxGjkObject>(m, q);
    case GjkPiece::kCapsule: return std::make_unique<C::CapsuleGjkObject>(m, q);
    case GjkPiece::kCylinder: return std::make_unique<C::CylinderGjkObject>(m, q);
    case GjkPiece::kEllipse: return std::make_unique<C::EllipseGjkObject>(m, q);
    case GjkPiece::kHemi: return std::make_unique<C::HemiSphereGjkObject>(m, q);
    }
    return nullptr;
}

TEST(GjkScaleTest, OverlapOrGapOfATenthOfTheSizeIsAnsweredAlikeAtEverySizeAndPlace) {
    // Each pair overlaps by, or stands apart by, 0.1 to 0.2 at scale 1 (worked out in the
    // comments): ten times GJK's touching tolerance of 1 % of the larger shape. Each place keeps
    // that gap far above the rounding of its coordinates.
    const struct {
        const char* what;
        GjkPiece a, b;
        bool overlap;
    } cases[] = {
        // Unit spheres 1.8 apart overlap by 0.2; 2.2 apart stand 0.2 apart.
        {"spheres in", {GjkPiece::kSphere, Vector(1, 0, 0, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kSphere, Vector(1, 0, 0, 0), Vector(1.8f, 0, 0, 1), 0}, true},
        {"spheres out", {GjkPiece::kSphere, Vector(1, 0, 0, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kSphere, Vector(1, 0, 0, 0), Vector(0, 2.2f, 0, 1), 0}, false},
        // Boxes of half 1 and 0.5: x ranges -1..1 and 0.8..1.8, or 1.2..2.2.
        {"boxes in", {GjkPiece::kBox, Vector(1, 1, 1, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kBox, Vector(0.5f, 0.5f, 0.5f, 0), Vector(1.3f, 0.3f, 0.2f, 1), 0}, true},
        {"boxes out", {GjkPiece::kBox, Vector(1, 1, 1, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kBox, Vector(0.5f, 0.5f, 0.5f, 0), Vector(1.7f, 0.3f, 0.2f, 1), 0}, false},
        // An upright capsule of radius 0.5 and an ellipsoid of x radius 2 at x = 2.3 or 2.7.
        {"capsule-ellipsoid in", {GjkPiece::kCapsule, Vector(0.5f, 2, 0, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kEllipse, Vector(2, 1, 1, 0), Vector(2.3f, 0.4f, 0, 1), 0}, true},
        {"capsule-ellipsoid out", {GjkPiece::kCapsule, Vector(0.5f, 2, 0, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kEllipse, Vector(2, 1, 1, 0), Vector(2.7f, 0.4f, 0, 1), 0}, false},
        // A cylinder of radius 1 and a box of half 0.5 at x = 1.3 (0.8..1.8) or 1.7.
        {"cylinder-box in", {GjkPiece::kCylinder, Vector(1, 2, 0, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kBox, Vector(0.5f, 0.5f, 0.5f, 0), Vector(1.3f, 0.2f, 0, 1), 0}, true},
        {"cylinder-box out", {GjkPiece::kCylinder, Vector(1, 2, 0, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kBox, Vector(0.5f, 0.5f, 0.5f, 0), Vector(1.7f, 0.2f, 0, 1), 0}, false},
        // A unit hemisphere's top at 0.625; a sphere of radius 0.5 above reaches down to 0.5 or 0.8.
        {"hemisphere-sphere in", {GjkPiece::kHemi, Vector(1, 1, 1, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kSphere, Vector(0.5f, 0, 0, 0), Vector(0, 1.0f, 0, 1), 0}, true},
        {"hemisphere-sphere out", {GjkPiece::kHemi, Vector(1, 1, 1, 0), Vector(0, 0, 0, 1), 0}, {GjkPiece::kSphere, Vector(0.5f, 0, 0, 0), Vector(0, 1.3f, 0, 1), 0}, false},
    };
    const struct {
        float scale;
        Vector shift;
    } places[] = {{1.0f, Vector(0, 0, 0, 0)},       {0.01f, Vector(0, 0, 0, 0)},       {100.0f, Vector(0, 0, 0, 0)},
                  {1.0f, Vector(20000, 0, -3000, 0)}, {0.01f, Vector(0, 5, 200, 0)}, {100.0f, Vector(-20000, 0, 0, 0)}};
    for (const auto& c : cases)
        for (const auto& place : places) {
            const auto a = MakeGjk(c.a, place.scale, place.shift), b = MakeGjk(c.b, place.scale, place.shift);
            EXPECT_EQ(C::GjkIntersect(*a, *b), c.overlap) << c.what << " at scale " << place.scale << ", x " << place.shift.x;
            C::GjkResult r;
            EXPECT_EQ(C::GjkContact(*a, *b, r), c.overlap) << c.what << " at scale " << place.scale << ", x " << place.shift.x;
        }
}

TEST(GjkSupportTest, EllipsoidsHemispheresAndTheSlabReachTheirTrueFarthestPoints) {
    Matrix44 id;
    id.setIdentity();
    const float r5 = std::sqrt(5.0f);
    const struct {
        const char* what;
        std::unique_ptr<C::GjkObject> object;
        Vector d, expected;
    } cases[] = {
        // Radii (2, 1, 1) along (1, 1, 0): r r d / |r d| = (4, 1, 0) / sqrt 5, which lies
        // 5 / sqrt 10 = 1.581 along the unit direction (radii times it reach only 1.5).
        {"ellipsoid", std::make_unique<C::EllipseGjkObject>(id, Vector(2, 1, 1, 0)), Dir(1, 1, 0),
         P(4 / r5, 1 / r5, 0)},
        {"ellipsoid on an axis", std::make_unique<C::EllipseGjkObject>(id, Vector(2, 1, 3, 0)), Dir(0, 0, -2), P(0, 0, -3)},
        // The same dome above a flat face 0.375 below the centre.
        {"hemisphere dome", std::make_unique<C::HemiSphereGjkObject>(id, Vector(2, 1, 1, 0)), Dir(1, 1, 0),
         P(4 / r5, 1 / r5 - 0.375f, 0)},
        // Slightly downwards the rim is farthest, (2, -0.375, 0); the dome's formula would
        // give a point under the face, outside the shape.
        {"hemisphere rim", std::make_unique<C::HemiSphereGjkObject>(id, Vector(2, 1, 1, 0)), Dir(1, -0.2f, 0),
         P(2, -0.375f, 0)},
        {"hemisphere face centre", std::make_unique<C::HemiSphereGjkObject>(id, Vector(2, 1, 1, 0)), Dir(0, -1, 0),
         P(0, -0.375f, 0)},
        // A slab stored with a normal of length 2 is still 20 wide and 0.001 proud.
        {"slab corner", std::make_unique<C::PlaneGjkObject>(id, Vector(0, 2, 0, 0)), Dir(1, 1, 1), P(10, 0.001f, 10)},
        {"slab back", std::make_unique<C::PlaneGjkObject>(id, Vector(0, 2, 0, 0)), Dir(-1, -1, 1), P(-10, -10, 10)},
    };
    for (const auto& c : cases) {
        const Vector s = c.object->Support(c.d);
        EXPECT_NEAR(s.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(s.y, c.expected.y, 1e-5f) << c.what;
        EXPECT_NEAR(s.z, c.expected.z, 1e-5f) << c.what;
    }
}

TEST(GjkSupportTest, ASphereOverlappingAnEllipsoidOffItsAxesIsFound) {
    // Radii (2, 1, 1): the surface point s = (4, 1, 0) / sqrt 5 has the normal u = (1, 1, 0)
    // / sqrt 2 (the gradient (s.x / 4, s.y, 0)), so a sphere of radius 0.5 centred at
    // s + (0.5 + gap) u lies gap from the ellipsoid: -0.06 overlaps by three times the
    // touching tolerance, +0.06 stands clear.
    Matrix44 id;
    id.setIdentity();
    const C::EllipseGjkObject ellipse(id, Vector(2, 1, 1, 0));
    const float r5 = std::sqrt(5.0f), r2 = std::sqrt(2.0f);
    for (const float gap : {-0.06f, 0.06f}) {
        Matrix44 m;
        m.setIdentity();
        m[3] = P(4 / r5 + (0.5f + gap) / r2, 1 / r5 + (0.5f + gap) / r2, 0);
        const C::SphereGjkObject sphere(m, Vector(0.5f, 0, 0, 0));
        EXPECT_EQ(C::GjkIntersect(ellipse, sphere), gap < 0) << gap;
        C::GjkResult r;
        EXPECT_EQ(C::GjkContact(ellipse, sphere, r), gap < 0) << gap;
    }
}

// ---- Primitive rays --------------------------------------------------------------------------

TEST(PrimitiveRayTest, ARayFromBeyondAnEndCapWithinTheRadiusMeetsTheCap) {
    // The cylinder of radius 1 from (0, -1, 0) to (0, 1, 0), its caps at y = -1 and 1.
    const Vector p0 = P(0, -1, 0), p1 = P(0, 1, 0);
    const struct {
        const char* what;
        Vector from, dir;
        float expected;  // -1 for a miss
    } cases[] = {
        // From (0.3, 3) down and out by (0.2, -1): the cap plane after 2 sqrt 1.04, at x = 0.7.
        {"steep onto the top cap", P(0.3f, 3, 0), Dir(0.2f, -1, 0), 2.0f * std::sqrt(1.04f)},
        // From (0.5, 1.2) along (1, -0.5): the cap plane after 0.4 sqrt 1.25, at x = 0.9.
        {"shallow onto the top cap", P(0.5f, 1.2f, 0), Dir(1, -0.5f, 0), 0.4f * std::sqrt(1.25f)},
        // From below, up through the bottom cap at (-0.4, -1, 0.2) after 1.5.
        {"up into the bottom cap", P(-0.4f, -2.5f, 0.2f), Dir(0, 1, 0), 1.5f},
        // Out past the rim at the cap plane (x = 1.1), and then above the side: a miss.
        {"past the rim", P(0.9f, 3, 0), Dir(0.1f, -1, 0), -1.0f},
        // The side from outside still answers the side: x = 1 after 4.
        {"the side", P(-5, 0.5f, 0), Dir(1, 0, 0), 4.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(D::RayCylinderDistance(c.from, Unit(c.dir), p0, p1, 1.0f), c.expected, 1e-5f) << c.what;
        // A capsule over the same core and radius is met no later.
        if (c.expected >= 0.0f) {
            EXPECT_LE(D::RayCapsuleDistance(c.from, Unit(c.dir), p0, p1, 1.0f), c.expected + 1e-5f) << c.what;
        }
    }
}

TEST_F(QueryWorldTest, ThinEllipsoidsAndHemispheresAreHitWhereTheyAreWithTheirOwnNormals) {
    // Radii (1, 0.001, 1): a disc a thousandth as thick as it is wide. The ellipsoid about
    // (0, 0, 0); the hemisphere's dome about (0, -0.000375, 10) over its face there.
    Body(P(0, 0, 0))->AddEllipseShape(Dir(1, 0.001f, 1));
    Body(P(0, 0, 10))->AddHemiSphereShape(Dir(1, 0.001f, 1));
    Rebuild();
    const float top = 0.001f * std::sqrt(1.0f - 0.36f);  // the surface's height at x = 0.6
    // The gradient (x, y / 0.001^2, z) there: (0.6, 800, 0).
    const float nx = 0.6f / std::sqrt(0.36f + 640000.0f), ny = 800.0f / std::sqrt(0.36f + 640000.0f);
    const struct {
        const char* what;
        Vector from, dir;
        float distance;  // -1: no hit
        Vector normal;
    } cases[] = {
        {"ellipsoid from above", P(0.6f, 1, 0), Dir(0, -1, 0), 1.0f - top, Dir(nx, ny, 0)},
        {"ellipsoid from below", P(0.6f, -1, 0), Dir(0, 1, 0), 1.0f - top, Dir(nx, -ny, 0)},
        // Long horizontal rays just over and just inside the rim height 0.001.
        {"over the ellipsoid", P(-5000, 0.00101f, 0), Dir(1, 0, 0), -1.0f, Dir(0, 0, 0)},
        // Inside the bounding boxes, over the surface: at z = 0.3 its top is 0.000954, the
        // dome's at z = 0.2 is -0.000375 + 0.00098 = 0.000605.
        {"over the ellipsoid from afar", P(-9000, 0.00098f, 0.3f), Dir(1, 0, 0), -1.0f, Dir(0, 0, 0)},
        {"over the dome from afar", P(-9000, 0.000615f, 10.2f), Dir(1, 0, 0), -1.0f, Dir(0, 0, 0)},
        // Met at x = -sqrt(1 - 0.99^2) = -0.141, where the gradient is (-0.141, 990, 0).
        {"into the ellipsoid's rim", P(-5000, 0.00099f, 0), Dir(1, 0, 0), 5000.0f - std::sqrt(1.0f - 0.9801f),
         Dir(-std::sqrt(1.0f - 0.9801f) / 990.0f, 1, 0)},
        {"dome from above", P(0.6f, 1, 10), Dir(0, -1, 0), 1.0f - (top - 0.000375f), Dir(nx, ny, 0)},
        {"face from below", P(0.6f, -1, 10), Dir(0, 1, 0), 1.0f - 0.000375f, Dir(0, -1, 0)},
        {"under the face", P(-5000, -0.0004f, 10), Dir(1, 0, 0), -1.0f, Dir(0, 0, 0)},
    };
    for (const auto& c : cases) {
        const RD::RaycastHit hit = Ray(c.from, c.dir, 10000.0f);
        if (c.distance < 0.0f) {
            EXPECT_EQ(hit.shape, -1) << c.what;
            continue;
        }
        ASSERT_NE(hit.shape, -1) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 1e-6f * std::fabs(c.from.x) + 2e-6f) << c.what;
        EXPECT_NEAR(hit.normal.x, c.normal.x, 2e-3f) << c.what;
        EXPECT_NEAR(hit.normal.y, c.normal.y, 2e-3f) << c.what;
        EXPECT_NEAR(hit.normal.z, c.normal.z, 2e-3f) << c.what;
    }
}

// The exact hit of a ray on a hemisphere and the surface's normal there, in double from the
// shape's pose rows: the dome is the ellipsoid of radii r about t - 0.375 ry R1 above its
// face, the plane through that centre facing -R1. False on a miss; rim and grazing hits,
// where a rounding of the distance moves the answer to the other surface, are left out.
struct ExactHit {
    double distance, normal[3];
    bool face;
};
bool ExactHemisphereHit(const Matrix44& m, const Vector& r, const Vector& from, const Vector& dir, ExactHit& out) {
    const double radii[3] = {r.x, r.y, r.z};
    double o[3], l[3];
    for (int i = 0; i < 3; ++i) {
        const Vector& row = m[i];
        const double cx = double(m[3].x) - 0.375 * radii[1] * m[1].x, cy = double(m[3].y) - 0.375 * radii[1] * m[1].y,
                     cz = double(m[3].z) - 0.375 * radii[1] * m[1].z;
        o[i] = (double(from.x) - cx) * row.x + (double(from.y) - cy) * row.y + (double(from.z) - cz) * row.z;
        l[i] = double(dir.x) * row.x + double(dir.y) * row.y + double(dir.z) * row.z;
    }
    double best = HUGE_VAL;
    double q[3] = {};
    bool face = false;
    // The dome: sum ((o + t l) / r)^2 = 1 with the point on the +y side.
    double a = 0, b = 0, c = -1;
    for (int i = 0; i < 3; ++i) {
        a += l[i] * l[i] / (radii[i] * radii[i]);
        b += 2 * o[i] * l[i] / (radii[i] * radii[i]);
        c += o[i] * o[i] / (radii[i] * radii[i]);
    }
    const double disc = b * b - 4 * a * c;
    if (disc >= 0)
        for (const double t : {(-b - std::sqrt(disc)) / (2 * a), (-b + std::sqrt(disc)) / (2 * a)})
            if (t >= 0 && o[1] + t * l[1] >= 0 && t < best) best = t, face = false;
    // The face: y = 0 inside the ellipse of rx and rz.
    if (l[1] != 0) {
        const double t = -o[1] / l[1];
        const double x = (o[0] + t * l[0]) / radii[0], z = (o[2] + t * l[2]) / radii[2];
        if (t >= 0 && x * x + z * z <= 1 && t < best) best = t, face = true;
    }
    if (best == HUGE_VAL) return false;
    for (int i = 0; i < 3; ++i) q[i] = o[i] + best * l[i];
    double g[3];
    if (face) {
        const double x = q[0] / radii[0], z = q[2] / radii[2];
        if (x * x + z * z > 0.95) return false;  // by the rim
        for (int k = 0; k < 3; ++k) g[k] = -double(m[1][k]);
    } else {
        if (q[1] < 0.05 * radii[1]) return false;  // by the rim
        for (int k = 0; k < 3; ++k) {
            g[k] = 0;
            for (int i = 0; i < 3; ++i) g[k] += q[i] / (radii[i] * radii[i]) * m[i][k];
        }
    }
    const double gl = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    double along = 0;
    for (int k = 0; k < 3; ++k) {
        out.normal[k] = g[k] / gl;
        along += out.normal[k] * dir[k];
    }
    if (std::fabs(along) < 0.1) return false;  // grazing
    out.distance = best;
    out.face = face;
    return true;
}

double DegreesApart(const Vector& n, const double exact[3]) {
    double dot = 0, len = 0;
    for (int k = 0; k < 3; ++k) dot += double(n[k]) * exact[k], len += double(n[k]) * n[k];
    return std::acos(std::clamp(dot / std::sqrt(len), -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
}

TEST_F(QueryWorldTest, RaysOnHemispheresOfUnequalRadiiGetTheSurfacesTrueNormal) {
    // Each hemisphere alone, rotated and off the origin; rays from a shell round it aimed at
    // points inside its bounds. The hit normal and the shape normal at the exact hit point
    // agree with the dome's gradient (or the face's -R1) to 0.1 degree.
    const struct {
        const char* what;
        Vector radii, at, angles;
    } shapes[] = {
        {"unit", Dir(1, 1, 1), P(0, 0, 0), Dir(0, 0, 0)},
        {"wide and flat", Dir(3, 0.5f, 2), P(4, -2, 7), Dir(0.3f, 1.1f, -0.4f)},
        {"tall", Dir(0.5f, 4, 0.8f), P(-30, 12, 5), Dir(-1.2f, 0.2f, 0.9f)},
        {"long", Dir(6, 1, 0.7f), P(100, 0, -40), Dir(2.0f, -0.7f, 0.1f)},
        {"small", Dir(0.05f, 0.02f, 0.03f), P(0.5f, 0.25f, -0.75f), Dir(0.7f, 0.7f, 0.7f)},
        {"upside down", Dir(2, 1.5f, 1), P(-5, -5, -5), Dir(3.14159265f, 0, 0.3f)},
    };
    std::mt19937 rng(265);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const auto& s : shapes) {
        ClearBodies();
        RD::RigidBody* body = Body(s.at);
        body->SetRotationEuler(s.angles);
        body->AddHemiSphereShape(s.radii);
        Rebuild();
        const Matrix44 m = Core().WorkPool().Records()[0].matrix;
        const float size = std::max(s.radii.x, std::max(s.radii.y, s.radii.z));
        int compared = 0, faces = 0;
        for (int i = 0; i < 2000; ++i) {
            const Vector d = Drawn([&] { return unit(rng); }, 0.0f);
            const Vector from = P(s.at.x + 3 * size * d.x, s.at.y + 3 * size * d.y, s.at.z + 3 * size * d.z);
            // A point of the shape's local box, so that thin and long shapes are met as often.
            const float u[3] = {s.radii.x * unit(rng), s.radii.y * (0.5f * unit(rng) + 0.125f), s.radii.z * unit(rng)};
            Vector aim = m[3];
            for (int k = 0; k < 3; ++k) aim = P(aim.x + u[k] * m[k].x, aim.y + u[k] * m[k].y, aim.z + u[k] * m[k].z);
            const Vector dir = Unit(Dir(aim.x - from.x, aim.y - from.y, aim.z - from.z));
            ExactHit exact;
            if (!ExactHemisphereHit(m, s.radii, from, dir, exact)) continue;
            const RD::RaycastHit hit = Ray(from, dir, 10 * size);
            ASSERT_EQ(hit.shape, 0) << s.what << " ray " << i;
            EXPECT_NEAR(hit.distance, exact.distance, 1e-4 * size) << s.what << " ray " << i;
            const double rayApart = DegreesApart(hit.normal, exact.normal);
            // The shape's own normal at the exact point (as the casts ask it without a ray).
            const Vector at = P(float(from.x + exact.distance * dir.x), float(from.y + exact.distance * dir.y),
                                float(from.z + exact.distance * dir.z));
            Vector n(0, 0, 0, 0);
            ASSERT_TRUE(D::GetShapeNormal(Core().WorkPool().Records()[0], Core().ShapePool().Records()[0], at, n));
            const double shapeApart = DegreesApart(n, exact.normal);
            EXPECT_LT(rayApart, 0.1) << s.what << " ray " << i;
            EXPECT_LT(shapeApart, 0.1) << s.what << " ray " << i;
            ++compared;
            faces += exact.face;
        }
        EXPECT_GT(compared, 300) << s.what;
        EXPECT_GT(faces, 20) << s.what;
        EXPECT_GT(compared - faces, 100) << s.what;
    }
}

// ---- Answers that scale with the scene --------------------------------------------------------

constexpr float kScales[] = {0.01f, 1.0f, 100.0f};

TEST(ScaledSceneTest, SlabsTakeAShallowRayAsCrossingThemAtEveryScale) {
    // A box of half 1 at the origin; rays along (1, -0.002, 0), whose y component squared
    // (4e-6) a fixed bound took for parallel. From (-5, 1.005) the ray is at y = 0.997 at the
    // face x = -1: hit after 4 |d|; from (-500, 1.9) at y = 0.902 there: after 499 |d|.
    const float stretch = std::sqrt(1.0f + 4e-6f);
    const struct {
        Vector from;
        float expected;
    } cases[] = {{P(-5, 1.005f, 0), 4.0f * stretch}, {P(-500, 1.9f, 0), 499.0f * stretch}, {P(-5, 1.02f, 0), -1.0f}};
    for (const float k : kScales)
        for (const auto& c : cases) {
            const float d = D::RayBoxDistance(P(c.from.x * k, c.from.y * k, 0), Unit(Dir(1, -0.002f, 0)),
                                              P(-k, -k, -k), P(k, k, k));
            if (c.expected < 0.0f) EXPECT_EQ(d, -1.0f) << k;
            else EXPECT_NEAR(d, c.expected * k, 2e-6f * c.expected * k) << k << " from x " << c.from.x;
        }
}

TEST(ScaledSceneTest, CrossingSegmentsMeetAtTheirClosestPointsAtEveryScale) {
    // (-1, 0, 0)-(1, 0, 0) and (0.5, -1, 0.3)-(0.5, 1, 0.3): closest at (0.5, 0, 0) and
    // (0.5, 0, 0.3); and the same with the second turned 0.01 radians off parallel.
    for (const float k : kScales) {
        const D::PointPair p = D::SegmentSegmentClosestPoints(D::Segment{P(-k, 0, 0), P(k, 0, 0)},
                                                              D::Segment{P(0.5f * k, -k, 0.3f * k), P(0.5f * k, k, 0.3f * k)});
        EXPECT_NEAR(p.first.x, 0.5f * k, 1e-5f * k) << k;
        EXPECT_NEAR(p.second.y, 0.0f, 1e-5f * k) << k;
        EXPECT_NEAR(p.second.z, 0.3f * k, 1e-5f * k) << k;
        // Nearly parallel: (-1, 0.01, 0.3)-(1, -0.01, 0.3) crosses over the first at x = 0.
        const D::PointPair q = D::SegmentSegmentClosestPoints(D::Segment{P(-k, 0, 0), P(k, 0, 0)},
                                                              D::Segment{P(-k, 0.01f * k, 0.3f * k), P(k, -0.01f * k, 0.3f * k)});
        EXPECT_NEAR(q.first.x, 0.0f, 1e-3f * k) << k;
        EXPECT_NEAR(q.second.x, 0.0f, 1e-3f * k) << k;
    }
}

TEST_F(QueryWorldTest, SphereCastNormalsAndCylinderSideNormalsAtEveryScale) {
    // At scale 1: a sphere of radius 0.1 at the origin met by a cast sphere of radius 0.1
    // from (-1, 0.05, 0) along +x: the centres are 0.2 apart at x = -sqrt(0.04 - 0.0025) =
    // -0.19365, after 1 - 0.19365 of travel, with the normal (-0.19365, 0.05) / 0.2. A
    // cylinder of radius 1 and height 2 at (0, 0, 10), its side met from (-5, 0.8, 10) at
    // x = -1 with the normal -x, its cap from (0.5, 5, 10) at y = 1 with +y.
    for (const float k : kScales) {
        ClearBodies();
        Body(P(0, 0, 0))->AddSphereShape(0.1f * k);
        Body(P(0, 0, 10 * k))->AddCylinderShape(k, 2 * k);
        Rebuild();
        RD::RaycastInput in{};
        in.origin = P(-k, 0.05f * k, 0);
        in.rayDirection = Dir(1, 0, 0);
        in.maxDistance = 2 * k;
        in.groupMask = ~0u;
        in.radius = 0.1f * k;
        RD::RaycastHit hit;
        world->Spherecast(&hit, &in);
        ASSERT_NE(hit.shape, -1) << k;
        const float x = std::sqrt(0.04f - 0.0025f);
        EXPECT_NEAR(hit.distance, (0.1f + 1.0f - x) * k, 1e-5f * k) << k;
        EXPECT_NEAR(hit.normal.x, -x / 0.2f, 1e-4f) << k;
        EXPECT_NEAR(hit.normal.y, 0.25f, 1e-4f) << k;

        const RD::RaycastHit side = Ray(P(-5 * k, 0.8f * k, 10 * k), Dir(1, 0, 0), 100 * k);
        ASSERT_NE(side.shape, -1) << k;
        EXPECT_NEAR(side.distance, 4 * k, 1e-5f * k) << k;
        EXPECT_NEAR(side.normal.x, -1.0f, 1e-5f) << k;
        const RD::RaycastHit cap = Ray(P(0.5f * k, 5 * k, 10 * k), Dir(0, -1, 0), 100 * k);
        ASSERT_NE(cap.shape, -1) << k;
        EXPECT_NEAR(cap.distance, 4 * k, 1e-5f * k) << k;
        EXPECT_NEAR(cap.normal.y, 1.0f, 1e-5f) << k;
    }
}

// ---- One seeded scene at every scale and place ------------------------------------------------

// A shape of the scene at scale 1: kind, parameters, centre and rotation (Euler angles).
struct Piece {
    std::uint8_t kind;
    Vector params;
    Vector at;
    Vector angles;
};

// Where the scene stands: every length times scale, then moved by shift.
struct Place {
    float scale;
    Vector shift;
    Vector Map(const Vector& p) const {
        return P(p.x * scale + shift.x, p.y * scale + shift.y, p.z * scale + shift.z);
    }
    Vector Params(const Piece& piece) const {
        if (piece.kind == RD::kPlane) return piece.params;  // a normal
        return Vector(piece.params.x * scale, piece.params.y * scale, piece.params.z * scale, 0.0f);
    }
    Matrix44 Pose(const Piece& piece) const {
        Matrix44 m = D::EulerRows(piece.angles);
        m[3] = Map(piece.at);
        return m;
    }
    // The rounding of the scene's largest coordinates, in units of scale 1.
    float Band() const {
        const float far = std::max({std::fabs(shift.x), std::fabs(shift.y), std::fabs(shift.z)}) + 20.0f * scale;
        return std::max(1e-4f, 16.0f * far * 1.1920929e-7f / scale);
    }
};

const Place kPlaces[] = {{1.0f, Dir(0, 0, 0)},          {0.01f, Dir(0, 0, 0)},          {100.0f, Dir(0, 0, 0)},
                         {1.0f, Dir(20000, 0, 0)},      {0.01f, Dir(0, -20000, 300)},   {100.0f, Dir(14000, 0, -14000)}};

Piece RandomPiece(std::mt19937& rng, std::uint8_t kind, const Vector& at) {
    std::uniform_real_distribution<float> size(0.3f, 1.5f), angle(-3.1f, 3.1f);
    Piece p{kind, Drawn([&] { return size(rng); }, 0.0f), at, Drawn([&] { return angle(rng); }, 0.0f)};
    if (kind == RD::kPlane) p.params = Dir(0, 1, 0);
    return p;
}

float Extent(const Piece& p) {
    if (p.kind == RD::kCapsule) return p.params.x + 0.5f * p.params.y;
    if (p.kind == RD::kCylinder) return std::sqrt(p.params.x * p.params.x + 0.25f * p.params.y * p.params.y);
    if (p.kind == RD::kSphere) return p.params.x;
    return std::sqrt(p.params.x * p.params.x + p.params.y * p.params.y + p.params.z * p.params.z);
}

std::unique_ptr<C::GjkObject> MakeGjkAt(std::uint8_t kind, const Matrix44& m, const Vector& q) {
    switch (kind) {
    case RD::kBox: return std::make_unique<C::BoxGjkObject>(m, q);
    case RD::kSphere: return std::make_unique<C::SphereGjkObject>(m, q);
    case RD::kCapsule: return std::make_unique<C::CapsuleGjkObject>(m, q);
    case RD::kCylinder: return std::make_unique<C::CylinderGjkObject>(m, q);
    case RD::kEllipse: return std::make_unique<C::EllipseGjkObject>(m, q);
    case RD::kHemiSphere: return std::make_unique<C::HemiSphereGjkObject>(m, q);
    default: return nullptr;
    }
}

// What the pair queries answer for two pieces at a place: GJK's two queries, the step's
// overlap test and the contact query (whether it gives contacts, and the deepest, at scale 1).
struct PairAnswers {
    bool intersect, contact, overlap, touching;
    float depth;
    bool operator==(const PairAnswers& o) const {
        return intersect == o.intersect && contact == o.contact && overlap == o.overlap && touching == o.touching;
    }
};

PairAnswers AskPair(const Piece& a, const Piece& b, const Place& place) {
    PairAnswers out{};
    const Matrix44 ma = place.Pose(a), mb = place.Pose(b);
    const auto ga = MakeGjkAt(a.kind, ma, place.Params(a)), gb = MakeGjkAt(b.kind, mb, place.Params(b));
    out.intersect = C::GjkIntersect(*ga, *gb);
    C::GjkResult r;
    out.contact = C::GjkContact(*ga, *gb, r);
    RD::ShapeData shapes[2] = {};
    RD::ShapePose poses[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Piece& piece = i == 0 ? a : b;
        shapes[i].kind = piece.kind;
        shapes[i].params = place.Params(piece);
        shapes[i].owner = std::uint32_t(i);
        poses[i].matrix = i == 0 ? ma : mb;
        poses[i].tolerance = 0.025f * place.scale;
    }
    const bool swap = a.kind > b.kind;
    const D::OverlapTest test = D::GetOverlapTest(a.kind, b.kind);
    out.overlap = test && (swap ? test(shapes[1], shapes[0], poses[1], poses[0]) : test(shapes[0], shapes[1], poses[0], poses[1]));
    RD::ContactPoint contacts[16];
    const std::int32_t n = D::DetectConvexPair(shapes[0], poses[0], shapes[1], poses[1], shapes, contacts, 16);
    out.touching = n > 0;
    for (std::int32_t i = 0; i < n; ++i) out.depth = std::max(out.depth, contacts[i].depth / place.scale);
    return out;
}

TEST(ScaledSceneTest, PairQueriesOfEveryKindAnswerAlikeAtEveryScaleAndPlace) {
    // Random pairs of the convex kinds (box, sphere, capsule, cylinder, ellipsoid,
    // hemisphere) standing about as far apart as their sizes. A pair whose answers change
    // when the second shape moves nearer or farther by 3 % of the larger size (GJK's touching
    // tolerance) or by the place's rounding band touches at that edge, and is left out there.
    std::mt19937 rng(187);
    const std::uint8_t kinds[] = {RD::kBox, RD::kSphere, RD::kCapsule, RD::kCylinder, RD::kEllipse, RD::kHemiSphere};
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), spread(0.4f, 1.1f);
    int compared = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const Piece a = RandomPiece(rng, kinds[rng() % 6], P(0, 0, 0));
        Piece b = RandomPiece(rng, kinds[rng() % 6], P(0, 0, 0));
        const Vector u = Unit(Drawn([&] { return unit(rng); }, 0.0f));
        const float apart = (Extent(a) + Extent(b)) * spread(rng);
        b.at = P(u.x * apart, u.y * apart, u.z * apart);
        const PairAnswers base = AskPair(a, b, kPlaces[0]);
        for (const Place& place : kPlaces) {
            // A place whose rounding reaches a few percent of the smaller shape resolves nothing
            // of this pair (0.01 scale 20,000 units out: 0.002 against 0.003 to 0.015).
            if (4.0f * place.Band() > 0.03f * std::min(Extent(a), Extent(b))) continue;
            const float nudge = std::max(0.03f * std::max(Extent(a), Extent(b)), 4.0f * place.Band());
            bool edge = false;
            for (const float s : {-nudge, nudge}) {
                Piece moved = b;
                moved.at = P(b.at.x + s * u.x, b.at.y + s * u.y, b.at.z + s * u.z);
                edge = edge || !(AskPair(a, moved, kPlaces[0]) == base);
            }
            if (edge) continue;
            ++compared;
            const PairAnswers got = AskPair(a, b, place);
            const std::string where = "trial " + std::to_string(trial) + " kinds " + std::to_string(a.kind) + ", " +
                                      std::to_string(b.kind) + " scale " + std::to_string(place.scale) + " at " +
                                      std::to_string(place.shift.x) + ", " + std::to_string(place.shift.y);
            EXPECT_EQ(got.intersect, base.intersect) << where;
            EXPECT_EQ(got.contact, base.contact) << where;
            EXPECT_EQ(got.overlap, base.overlap) << where;
            EXPECT_EQ(got.touching, base.touching) << where;
            if (got.touching && base.touching) {
                EXPECT_NEAR(got.depth, base.depth, 1e-3f * std::max(Extent(a), Extent(b)) + 4.0f * place.Band()) << where;
            }
        }
    }
    EXPECT_GT(compared, 2000);
}

TEST_F(QueryWorldTest, RaysAndSphereCastsAnswerAlikeAtEveryScaleAndPlace) {
    // One seeded scene of every primitive kind and a triangle mesh; each ray aims near a
    // shape. At each place the closest hit is the same shape at the same distance scaled. A
    // ray whose answer changes when its origin moves sideways by the place's rounding band
    // grazes a silhouette and is left out at that place.
    std::mt19937 rng(1870);
    std::vector<Piece> pieces;
    const std::uint8_t kinds[] = {RD::kBox, RD::kSphere, RD::kCapsule, RD::kCylinder, RD::kEllipse, RD::kHemiSphere};
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 18; ++i) {
        const Vector r = Drawn([&] { return unit(rng); }, 0.0f);
        pieces.push_back(RandomPiece(rng, kinds[i % 6], P(6 * r.x, 6 * r.y, 6 * r.z)));
    }
    MeshSource m;
    m.Add(P(-3, -8, -3), P(3, -7, 3), P(-3, -8, 3));
    m.Add(P(-3, -8, -3), P(3, -8, -3), P(3, -7, 3));
    const MeshBlock mesh = BuildMesh(m);
    struct Cast {
        Vector from, dir;
    };
    std::vector<Cast> casts;
    for (int i = 0; i < 300; ++i) {
        const Vector r = Drawn([&] { return unit(rng); }, 0.0f);
        const Vector from = P(12 * r.x, 12 * r.y, 12 * r.z);
        Vector to;
        if (i % 10 == 0) {
            const float z = unit(rng);
            const float x = unit(rng);
            to = P(2 * x, -7.5f, 2 * z);
        } else {
            to = pieces[rng() % pieces.size()].at;
        }
        const Vector j = Drawn([&] { return unit(rng); }, 0.0f);
        casts.push_back({from, Unit(Dir(to.x - from.x + j.x, to.y - from.y + j.y, to.z - from.z + j.z))});
    }
    struct Answer {
        std::int32_t shape;
        float distance;
    };
    auto build = [&](const Place& place) {
        ClearBodies();
        for (const Piece& p : pieces) {
            RD::RigidBody* body = Body(place.Map(p.at));
            body->SetRotationEuler(p.angles);
            const Vector q = place.Params(p);
            switch (p.kind) {
            case RD::kBox: body->AddBoxShape(q); break;
            case RD::kSphere: body->AddSphereShape(q.x); break;
            case RD::kCapsule: body->AddCapsuleShape(q.x, q.y); break;
            case RD::kCylinder: body->AddCylinderShape(q.x, q.y); break;
            case RD::kEllipse: body->AddEllipseShape(q); break;
            default: body->AddHemiSphereShape(q); break;
            }
        }
        const float k = place.scale;
        Body(place.Map(P(0, 0, 0)))->AddTriangleMeshShape(mesh.Data(), nullptr, Vector(k, k, k, 1), nullptr, mesh.size);
        Rebuild();
    };
    auto ask = [&](const Place& place, const Cast& c, bool sphere, const Vector& nudge) {
        const Vector from = place.Map(P(c.from.x + nudge.x, c.from.y + nudge.y, c.from.z + nudge.z));
        RD::RaycastHit hit;
        if (sphere) {
            RD::RaycastInput in{};
            in.origin = from;
            in.rayDirection = c.dir;
            in.maxDistance = 40 * place.scale;
            in.groupMask = ~0u;
            in.radius = 0.2f * place.scale;
            world->Spherecast(&hit, &in);
        } else {
            hit = Ray(from, c.dir, 40 * place.scale);
        }
        return Answer{hit.shape, hit.shape < 0 ? -1.0f : hit.distance / place.scale};
    };
    for (const bool sphere : {false, true}) {
        build(kPlaces[0]);
        std::vector<Answer> base;
        std::vector<std::vector<bool>> grazingAt(casts.size());
        for (const Cast& c : casts) base.push_back(ask(kPlaces[0], c, sphere, Dir(0, 0, 0)));
        // Sideways nudges of each place's band, at scale 1.
        for (std::size_t i = 0; i < casts.size(); ++i) {
            const Vector& d = casts[i].dir;
            const Vector side1 = Unit(std::fabs(d.x) < 0.9f ? Dir(0, -d.z, d.y) : Dir(-d.z, 0, d.x));
            const Vector side2 = Dir(d.y * side1.z - d.z * side1.y, d.z * side1.x - d.x * side1.z, d.x * side1.y - d.y * side1.x);
            for (const Place& place : kPlaces) {
                const float e = 2.0f * place.Band();
                bool edge = false;
                for (const Vector& s : {side1, side2})
                    for (const float sign : {-1.0f, 1.0f}) {
                        const Answer a = ask(kPlaces[0], casts[i], sphere, Dir(sign * e * s.x, sign * e * s.y, sign * e * s.z));
                        edge = edge || a.shape != base[i].shape ||
                               std::fabs(a.distance - base[i].distance) > 0.2f * std::max(1.0f, base[i].distance);
                    }
                grazingAt[i].push_back(edge);
            }
        }
        int compared = 0;
        for (std::size_t p = 1; p < std::size(kPlaces); ++p) {
            build(kPlaces[p]);
            for (std::size_t i = 0; i < casts.size(); ++i) {
                if (grazingAt[i][p]) continue;
                ++compared;
                const Answer got = ask(kPlaces[p], casts[i], sphere, Dir(0, 0, 0));
                const std::string where = std::string(sphere ? "sphere cast " : "ray ") + std::to_string(i) + " scale " +
                                          std::to_string(kPlaces[p].scale) + " x " + std::to_string(kPlaces[p].shift.x);
                ASSERT_EQ(got.shape, base[i].shape) << where << " base distance " << base[i].distance;
                if (got.shape >= 0) {
                    EXPECT_NEAR(got.distance, base[i].distance,
                                std::max(1e-4f * std::max(1.0f, base[i].distance), 4.0f * kPlaces[p].Band()))
                        << where;
                }
            }
        }
        EXPECT_GT(compared, 1000) << (sphere ? "sphere casts" : "rays");
    }
}

// ---- Bad input ------------------------------------------------------------------------------

TEST_F(QueryWorldTest, ShapesOfNoSizeOrNoPoseAndRaysWithoutDirectionMeetNothing) {
    // Each kind at x = 3i: zero sizes on z = 0, negative sizes on z = 5, a NaN rotation on
    // z = 10 and a NaN position; one sound sphere of radius 1 at (100, 0, 0).
    const float nan = std::nanf("");
    for (int i = 0; i < 6; ++i) {
        const float x = 3.0f * float(i);
        for (const float z : {0.0f, 5.0f, 10.0f, -1.0f}) {
            const float size = z == 0.0f ? 0.0f : z == 5.0f ? -1.0f : 1.0f;
            RD::RigidBody* body = Body(z < 0.0f ? P(nan, 0, 0) : P(x, 0, z));
            if (z == 10.0f) body->SetRotationEuler(Vector(nan, 0, 0, 0));
            const Vector q(size, size, size, 0);
            switch (i) {
            case 0: body->AddBoxShape(q); break;
            case 1: body->AddSphereShape(size); break;
            case 2: body->AddCapsuleShape(size, size); break;
            case 3: body->AddCylinderShape(size, size); break;
            case 4: body->AddEllipseShape(q); break;
            default: body->AddHemiSphereShape(q); break;
            }
        }
    }
    RD::RigidBody* sound = Body(P(100, 0, 0));
    sound->AddSphereShape(1.0f);
    Rebuild();
    for (int i = 0; i < 6; ++i)
        for (const float z : {0.0f, 5.0f, 10.0f})
            EXPECT_EQ(Ray(P(3.0f * float(i), 5, z), Dir(0, -1, 0)).shape, -1) << i << " " << z;
    EXPECT_NEAR(Ray(P(100, 5, 0), Dir(0, -1, 0)).distance, 4.0f, 1e-5f);
    for (const Vector& d : {Dir(0, 0, 0), Dir(nan, -1, 0), Dir(0, -HUGE_VALF, 0)})
        EXPECT_EQ(Ray(P(100, 5, 0), d).shape, -1) << d.x << " " << d.y;
    EXPECT_EQ(Ray(P(nan, 5, 0), Dir(0, -1, 0)).shape, -1);
    // Along the row of zero sizes to the sound sphere: one record, the sound sphere's.
    const RD::Ray row{P(-10, 0, 0), Dir(1, 0, 0)};
    RD::RaycastHit hits[8];
    ASSERT_EQ(world->RaycastAll(hits, 8, &row, ~0u, 1000.0f, nullptr, 0, nullptr), 1);
    EXPECT_EQ(hits[0].body, sound);
    EXPECT_NEAR(hits[0].distance, 109.0f, 1e-4f);
    RD::RaycastInput in{};
    in.origin = P(-10, 0, 0);
    in.rayDirection = Dir(1, 0, 0);
    in.maxDistance = 1000.0f;
    in.groupMask = ~0u;
    in.radius = 0.5f;
    ASSERT_EQ(world->SpherecastAll(hits, 8, &in), 1);
    EXPECT_EQ(hits[0].body, sound);
    for (const float radius : {nan, -1.0f, HUGE_VALF}) {
        in.radius = radius;
        RD::RaycastHit hit;
        world->Spherecast(&hit, &in);
        EXPECT_EQ(hit.shape, -1) << radius;
        EXPECT_EQ(world->SpherecastAll(hits, 8, &in), 0) << radius;
    }
    // A box over all of them has no contacts: the sound sphere is out of its reach.
    RD::RigidBody* big = Body(P(8, 0, 5));
    big->AddBoxShape(Dir(12, 2, 12));
    Rebuild();
    RD::ContactListRef list;
    big->QueryContacts(&list, Vector(0, 0, 0, 0), ~0u, nullptr);
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace phytest
