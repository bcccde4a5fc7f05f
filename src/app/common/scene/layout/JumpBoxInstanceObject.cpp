// The jump geometry of kind-9 trigger boxes.
#include "app/common/scene/layout/TriggerBoxInstanceObject.h"

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene::Layout {

namespace {
using Vector = JumpBoxInstanceObject::Vector;
constexpr const char* kReportFile = "src/app/common/scene/layout/JumpBoxInstanceObject";
constexpr std::uint32_t kRoleJump = 18;
constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

float dot3(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Moves a along b by s and gives a point (w = 1), whereas sub gives a direction (w = 0).
Vector add(const Vector& a, const Vector& b, float s) {
    return Vector(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, 1.0f);
}
Vector sub(const Vector& a, const Vector& b) {
    return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
}  // namespace

// Reads one bit of the flags word at 32, so the record needs at least 36 bytes; a missing or
// shorter record answers false. The word is read in native order, so prepareInfo has to have
// converted it first. bit must be below 32.
bool JumpBoxInstanceObject::flagBit(std::uint32_t bit) const {
    const GameRecord& r = instanceInfo();
    return r.present() && r.size >= 36 && ((readWord(r, 32) >> bit) & 1u) != 0;
}

// The lower angle is bits 8-15 of the flags word, a signed count of degrees returned in radians: a
// word of 0x0000F600 gives 0xF6, which is -10 degrees. The result tells only whether the record
// held the word. Without it *out is left alone unless the data sheet's override writes it, so a
// caller can get false together with a written value.
bool JumpBoxInstanceObject::getMinAngle(float* out) const {
    const GameRecord& r = instanceInfo();
    const bool present = r.present() && r.size >= 36;
    if (present) *out = static_cast<float>(static_cast<std::int8_t>((readWord(r, 32) >> 8) & 0xFF)) * kDegrees;
    const SceneDataSheet* sheet = getCurrentDataSheet();
    // An override of kPi or more counts as not set. Dividing, truncating and multiplying again
    // drops the fraction towards zero, so 12.7 degrees becomes 12 and -12.7 becomes -12, in whole
    // degrees like the record's own value.
    if (sheet && sheet->debugJumpOverride.on && sheet->debugJumpOverride.minAngle < kPi)
        *out = std::trunc(sheet->debugJumpOverride.minAngle / kDegrees) * kDegrees;
    return present;
}

// The upper angle is bits 16-23, unsigned, so it runs to 255 degrees. Unlike getMinAngle this
// always writes *out: a zero byte and a missing record both give a quarter turn, and only the
// result tells them apart.
bool JumpBoxInstanceObject::getMaxAngle(float* out) const {
    const GameRecord& r = instanceInfo();
    const bool present = r.present() && r.size >= 36;
    const std::uint32_t degrees = present ? (readWord(r, 32) >> 16) & 0xFF : 0;
    *out = degrees == 0 ? kPi / 2 : static_cast<float>(degrees) * kDegrees;
    const SceneDataSheet* sheet = getCurrentDataSheet();
    // Here zero or less means that no override is set; a positive one is taken in radians as it
    // stands.
    if (sheet && sheet->debugJumpOverride.on && sheet->debugJumpOverride.maxAngle > 0.0f)
        *out = sheet->debugJumpOverride.maxAngle;
    return present;
}

// Puts the jump state back to its start. With walls_ null, findWallCrossings visits no triangles
// until walls are assigned again. The direction is computed from the placement at this moment, so
// a later move of the instance does not change it.
void JumpBoxInstanceObject::kindSetUp() {
    state = 0;
    walls_ = nullptr;
    computeDirection();
    jumpIndex = -1;
    folderIndex = -1;
}

// Gives the first jump box among at most 64 folder mates, in the order getFolderMates lists them,
// or null. The type test comes first so that the cast runs only on trigger boxes.
JumpBoxInstanceObject* JumpBoxInstanceObject::findPartner() const {
    VireoLayoutInstanceObject* mates[64];
    const std::int32_t n = getFolderMates(mates, 64);
    for (std::int32_t i = 0; i < n; ++i)
        if (mates[i]->getBaseObjectType() == 8)
            if (auto* jump = dynamic_cast<JumpBoxInstanceObject*>(mates[i])) return jump;
    return nullptr;
}

// Builds the box's world frame from the engine instance: three rotated unit axes, the centre and
// half the scale on each axis. Without an engine instance the defaults give a unit box at the
// origin, with half sizes of 0.5.
void JumpBoxInstanceObject::frame(Vector axes[3], Vector* origin, float half[3]) const {
    Vector t(0, 0, 0, 1), r(0, 0, 0, 0), s(1, 1, 1, 0);
    if (EngineInstance* engine = getLayoutInstance()) {
        engine->GetLocalTranslation(&t);
        engine->GetLocalRotation(&r);
        engine->GetLocalScale(&s);
    }
    Matrix44 m;
    m.makeRotationEuler(r.x, r.y, r.z);
    for (int i = 0; i < 3; ++i) axes[i] = m[i];
    *origin = Vector(t.x, t.y, t.z, 1.0f);
    half[0] = s.x * 0.5f, half[1] = s.y * 0.5f, half[2] = s.z * 0.5f;
}

// Flattens the box's z axis onto the ground plane and normalises it, so direction_ holds world x
// and z. An axis of (0.6, 0.8, 0) gives (0.6, 0) and then (1, 0).
void JumpBoxInstanceObject::computeDirection() {
    Vector axes[3], origin;
    float half[3];
    frame(axes, &origin, half);
    direction_[0] = axes[2].x;
    direction_[1] = axes[2].z;
    const float length2 = direction_[0] * direction_[0] + direction_[1] * direction_[1];
    // The limit is on the squared length, so a flattened axis of 0.01 or less counts as upright.
    // It is then reported, and direction_ keeps the short, unnormalised values.
    if (length2 > 0.0001f) {
        const float length = std::sqrt(length2);
        direction_[0] /= length;
        direction_[1] /= length;
        return;
    }
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleJump,
                     "ジャンプボックス<%s>のY軸が型むいています。Y軸が型向かないように配置修正して下さい。",
                     getInstanceName());
}

// Cuts the edges of the gathered triangles with a plane and keeps, on each side of centre along
// axis, the crossing nearest to it. Without a crossing the outputs are the box's side ends. The
// extremes are written only when a vertex lies off centre on their side, so the caller must fill
// them beforehand. True means that both sides had a crossing.
bool JumpBoxInstanceObject::findWallCrossings(const Vector& planePoint, const Vector& planeNormal, const Vector& axis,
                                              const Vector& centre, Vector* outPositive, Vector* outNegative,
                                              Vector* extremePositive, Vector* extremeNegative) const {
    Vector axes[3], origin;
    float half[3];
    frame(axes, &origin, half);
    const float w = half[0];
    *outPositive = add(centre, axis, w);
    *outNegative = add(centre, axis, -w);
    // The nearest-crossing bounds start at the half width, so crossings at or beyond the box's
    // sides are ignored. With w = 2, hits at 1.5 and 0.5 leave 0.5, and one at 3 is never taken.
    float bestPositive = w, bestNegative = -w, largest = 0.0f, smallest = 0.0f;
    bool positive = false, negative = false;
    const std::size_t count = walls_ ? walls_->Triangles.GetCount() : 0;
    for (std::size_t t = 0; t < count; ++t) {
        const auto& tri = walls_->Triangles[t];
        for (int i = 0; i < 3; ++i) {
            const Vector& p0 = tri.p[i];
            const Vector& p1 = tri.p[(i + 1) % 3];
            const Vector edge = sub(p1, p0);
            const float denominator = dot3(planeNormal, edge);
            // An edge parallel to the plane has no single crossing and would divide by zero.
            // Otherwise u is the fraction of the edge at which it meets the plane, and only 0 to 1
            // lies on the edge itself.
            if (denominator != 0.0f) {
                const float u = dot3(planeNormal, sub(planePoint, p0)) / denominator;
                if (u >= 0.0f && u <= 1.0f) {
                    const Vector hit = add(p0, edge, u);
                    const float f = dot3(sub(hit, centre), axis);
                    if (f > 0.0f && f < bestPositive) {
                        *outPositive = hit;
                        bestPositive = f;
                        positive = true;
                    } else if (f <= 0.0f && f > bestNegative) {
                        *outNegative = hit;
                        bestNegative = f;
                        negative = true;
                    }
                }
            }
            // The extremes look at every vertex, whether or not its edges cross the plane. Testing
            // p0 alone is enough, since i takes it through all three corners.
            const float v = dot3(sub(p0, centre), axis);
            if (v > largest) {
                largest = v;
                *extremePositive = Vector(p0.x, p0.y, p0.z, 1.0f);
            } else if (v < smallest) {
                smallest = v;
                *extremeNegative = Vector(p0.x, p0.y, p0.z, 1.0f);
            }
        }
    }
    return positive && negative;
}

// Works out the four jump points: 0 and 1 on the top edge of the box's -z face, limited by the
// nearest wall crossings, and 2 and 3 at the outermost wall vertices, held within the box's width.
void JumpBoxInstanceObject::computeJumpPoints() {
    Vector axes[3], p;
    float half[3];
    frame(axes, &p, half);
    const Vector& x = axes[0];
    const Vector& z = axes[2];
    const float w = half[0], h = half[1], d = half[2];
    const Vector c = add(p, z, -d);
    const Vector normal(-z.x, -z.y, -z.z, 0.0f);
    // A side without a wall vertex keeps its side end.
    const Vector ePositive = add(p, x, w), eNegative = add(p, x, -w);
    Vector outPositive, outNegative, extremePositive = ePositive, extremeNegative = eNegative;
    findWallCrossings(c, normal, x, c, &outPositive, &outNegative, &extremePositive, &extremeNegative);
    // Only the offsets along x are kept from the crossings. The points are rebuilt from c, so they
    // lie on the face's centre line whatever the height of the wall edge that was hit.
    float a = dot3(sub(outPositive, c), x);
    float b = dot3(sub(outNegative, c), x);
    // If the ends come out in the wrong order, both points collapse to the middle: a = -1 and b =
    // 1 give 0 for both.
    if (b > a) a = b = (a + b) * 0.5f;
    const float top = p.y + h;
    points_[0] = add(c, x, a);
    points_[0].y = top;
    points_[1] = add(c, x, b);
    points_[1].y = top;
    // Offsets are measured from p here and from c in findWallCrossings. They agree because c
    // differs from p only along z, which is perpendicular to x. With a half width of 2, a vertex
    // at 5 gives way to the side end at 2, while one at 1.5 is used itself.
    const float sPositive = dot3(sub(ePositive, p), x), sNegative = dot3(sub(eNegative, p), x);
    const float vPositive = dot3(sub(extremePositive, p), x), vNegative = dot3(sub(extremeNegative, p), x);
    points_[2] = vPositive > std::fmax(sPositive, sNegative) ? ePositive : extremePositive;
    points_[3] = vNegative < std::fmin(sPositive, sNegative) ? eNegative : extremeNegative;
}

}  // namespace vireo::scene::Layout

// ---- Wall gathering ----

namespace vireo::scene::Layout {

namespace {
namespace CU = ::Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
constexpr std::int32_t kCollectorCount = 2;
constexpr std::size_t kCollectorReserve = 128;
CU::LayKinetCollectTriangleMeshPolygonInfoVisitor* gCollectors[kCollectorCount] = {};
// Number of collectors handed out; it is also the index of the next one to give.
std::int32_t gCollectorsTaken = 0;
}  // namespace

// Makes the collectors that do not exist yet and sizes their arrays ahead of use, so a repeated
// call reuses them. All of them count as free afterwards.
void createTriangleCollectors() {
    for (auto*& c : gCollectors) {
        if (!c) c = new CU::LayKinetCollectTriangleMeshPolygonInfoVisitor;
        c->TriangleIds.Resize(kCollectorReserve, true);
        c->Triangles.Resize(kCollectorReserve, true);
    }
    gCollectorsTaken = 0;
}

// Deletes the collectors, so pointers obtained from takeTriangleCollector must not be used after
// this.
void destroyTriangleCollectors() {
    for (auto*& c : gCollectors) {
        delete c;
        c = nullptr;
    }
    gCollectorsTaken = 0;
}

// Hands out the next collector with its arrays emptied. Running past the pool, or calling before
// createTriangleCollectors, is fatal.
JumpBoxInstanceObject::WallTriangles* takeTriangleCollector() {
    if (gCollectorsTaken >= kCollectorCount || !gCollectors[gCollectorsTaken]) {
        debugPrintf("PolygonVisitor Over\n");
        plat::os::fatal("PolygonVisitor Over\n");
    }
    CU::LayKinetCollectTriangleMeshPolygonInfoVisitor* c = gCollectors[gCollectorsTaken++];
    c->TriangleIds.Resize(0);
    c->Triangles.Resize(0);
    return c;
}

// Only rewinds the count: the collectors keep their contents until taken again. Pointers taken
// earlier must be dropped first, since the next take hands out the same objects.
void resetTriangleCollectors() {
    gCollectorsTaken = 0;
}

// World-axis extents of a box reaching 1.5 times the scale along its x and z axes, used to widen
// the triangle query. Unrotated scales of 2 and 4 give (3, 0, 6); a quarter turn about y gives (6,
// 0, 3). The box's own y adds nothing.
Vector jumpQueryMargin(const Vector& x, const Vector& z, float scaleX, float scaleZ) {
    const float a = -1.5f * scaleX, b = -1.5f * scaleZ;
    return Vector(std::fabs(a * x.x) + std::fabs(b * z.x), std::fabs(a * x.y) + std::fabs(b * z.y),
                  std::fabs(a * x.z) + std::fabs(b * z.z), 0.0f);
}

// Collects the triangles of one wall that the jump's box query reaches into the collector of the
// given slot. False means nothing was visited: a bad slot, a wall whose first shape is no triangle
// mesh, or a jump without a collision body.
bool gatherWallTriangles(const RD::RigidBody* wall, const char* wallName, JumpBoxInstanceObject& jump,
                         std::int32_t slot) {
    if (slot < 0 || slot >= JumpBoxInstanceObject::kCollectorSlots) return false;
    const RD::Shape* mesh = wall ? wall->GetFirstShape() : nullptr;
    if (!mesh || mesh->GetType() != RD::kTriangleMesh) {
        // Walls are marked by the layout data: one with another shape is left out.
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleJump,
                         "[JumpBox] wall <%s> has no triangle-mesh collision; its triangles are not gathered",
                         wallName ? wallName : "");
        return false;
    }
    VireoLayoutInstanceObject::CollisionPart* part = jump.getCollisionObject();
    const RD::RigidBody* body = part ? part->GetBody() : nullptr;
    if (!body) return false;
    Vector bounds[2];
    CU::ComputeBodyBounds(bounds, body);
    Vector t(0, 0, 0, 1), r(0, 0, 0, 0), s(1, 1, 1, 0);
    if (auto* engine = jump.getLayoutInstance()) {
        engine->GetLocalTranslation(&t);
        engine->GetLocalRotation(&r);
        engine->GetLocalScale(&s);
    }
    ::Varn::Kiva::Engine::Math::Matrix44 rotation;
    rotation.makeRotationEuler(r.x, r.y, r.z);
    const Vector e = jumpQueryMargin(rotation[0], rotation[2], s.x, s.z);
    // The widened bounds limit which triangles the mesh visit considers; the detector then holds
    // the jump's oriented box for the finer test.
    const Vector lo(bounds[0].x - e.x, bounds[0].y - e.y, bounds[0].z - e.z, 1.0f);
    const Vector hi(bounds[1].x + e.x, bounds[1].y + e.y, bounds[1].z + e.z, 1.0f);
    float centre[4], half[4];
    jump.getBoxCenter(centre);
    jump.getHalfSize(half);
    const ::Varn::Kiva::Engine::Kinet::RigidDynamics::Detail::OrientedBox box{
        Vector(centre[0], centre[1], centre[2], 1.0f), Vector(half[0], half[1], half[2], 0.0f),
        {rotation[0], rotation[1], rotation[2]}};
    CU::LayKinetCollectTriangleMeshPolygonInfoVisitor::_BoxTriangleNarrowPhaseCollisionDetector detector(box);
    // The reference lets the slot keep the collector it takes, so further walls gathered into that
    // slot share it and use up no more of the pool.
    JumpBoxInstanceObject::WallTriangles*& collector = jump.collectorSlots[slot];
    if (!collector) collector = takeTriangleCollector();
    collector->Detector = &detector;
    collector->CollectTriangles = true;
    // The mesh in world space, as the body bounds place it.
    ::Varn::Kiva::Engine::Math::Matrix44 world;
    wall->GetMatrix().multiply(world, mesh->GetShapeData()->local);
    CU::VisitTriangleMeshTriangles(mesh, world, lo, hi, collector, false);
    // The detector lives on this stack only.
    collector->Detector = nullptr;
    return true;
}

}  // namespace vireo::scene::Layout
