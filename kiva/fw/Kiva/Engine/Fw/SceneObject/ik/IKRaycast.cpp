/*
 * Answers a ray from its slot's stored world triangle when it can, and from the physics world
 * otherwise. Cast tries Reuse first, then takes up to kMaxHits hits from QueryWorld, picks one,
 * copies it into the slot and has StoreTriangle keep the triangle it struck for later calls. A
 * stored triangle counts while hasTriangle_ is set and the record still has a body. When the world
 * may not be asked or no hit suits, the slot is cleared and the caller gets a record with a null
 * body.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKRaycast.h>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <cmath>
#include <cstdint>
#include <new>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace Kinet = ::Varn::Kiva::Engine::Kinet;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

// count x size in 64 bits; 0 for a size past 32 bits, which no allocation is asked for.
std::size_t ArrayBytes(std::int32_t count, std::size_t size) {
    if (count <= 0) return 0;
    // Widened before multiplying: 0x08000000 elements of 32 bytes make 0x100000000, which is
    // refused instead of wrapping to 0.
    const std::uint64_t bytes = std::uint64_t(count) * size;
    return bytes > 0xffffffffull ? 0 : std::size_t(bytes);
}

float Dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Dot4(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vector Cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// A zero vector stays zero.
Vector Normalize3(const Vector& v) {
    const float len = std::sqrt(Dot3(v, v));
    return len > 0 ? Vector(v.x / len, v.y / len, v.z / len, 0.0f) : Vector(0, 0, 0, 0);
}
Vector TransformPoint(const Vector& p, const Matrix44& m) {
    Vector out;
    for (int j = 0; j < 4; ++j) out[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + m[3][j];
    return out;
}
bool Finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

}  // namespace

// The point and normal are left as they were; the null body is what marks the record as empty for
// Reuse.
void IKRaycast::Clear(Record& record) {
    record.owner = -1;
    record.shape = -1;
    record.triangle = 0xffff;
    record.body = nullptr;
    record.shapeObject = nullptr;
}

IKRaycast::IKRaycast(std::int32_t count, World* world) : world_(world), count_(count) {
    Clear(empty_);
    const std::size_t resultBytes = ArrayBytes(count, sizeof(Record));
    const std::size_t triangleBytes = ArrayBytes(count, sizeof(Triangle));
    const std::size_t flagBytes = ArrayBytes(count, sizeof(bool));
    // A count one of whose arrays cannot be had is refused before anything is allocated.
    if (resultBytes == 0 || triangleBytes == 0 || flagBytes == 0) return;
    void* results = ::operator new(resultBytes, std::align_val_t(alignof(Record)), std::nothrow);
    void* triangles = Kinet::AllocateAligned(alignof(Triangle), triangleBytes);
    void* flags = ::operator new(flagBytes, std::nothrow);
    if (!results || !triangles || !flags) {
        ::operator delete(results, std::align_val_t(alignof(Record)));
        Kinet::Free(triangles);
        ::operator delete(flags);
        return;
    }
    // The members are set only once all three arrays exist. Until then results_ stays null, which
    // Cast, GetTriangle and GetCount read as no slots, although count_ keeps the number asked for.
    results_ = static_cast<Record*>(results);
    triangles_ = static_cast<Triangle*>(triangles);
    hasTriangle_ = static_cast<bool*>(flags);
    for (std::int32_t i = 0; i < count; ++i) {
        new (&results_[i]) Record();
        Clear(results_[i]);
        new (&triangles_[i]) Triangle();
        hasTriangle_[i] = false;
    }
}

// Each array must go back the way it was obtained, the records with the same alignment.
IKRaycast::~IKRaycast() {
    ::operator delete(results_, std::align_val_t(alignof(Record)));
    Kinet::Free(triangles_);
    ::operator delete(hasTriangle_);
}

const IKRaycast::Triangle* IKRaycast::GetTriangle(std::int32_t ray) const {
    if (!results_ || ray < 0 || ray >= count_ || !hasTriangle_[ray]) return nullptr;
    return &triangles_[ray];
}

std::uint16_t IKRaycast::QueryWorld(Record* out, std::uint16_t capacity, const Ray& ray, std::uint32_t filter,
                                    float length) {
    if (!world_) return 0;
    return world_->RaycastAll(out, capacity, &ray, filter, length, nullptr, 3, nullptr);
}

// The result points into the slot, so the next Cast with the same number overwrites it.
const IKRaycast::Record* IKRaycast::Cast(std::int32_t ray, const Vector& start, const Vector& direction, float length,
                                         bool reuseSurface) {
    // Without slots, or for a number outside them, there is nothing to keep.
    if (!results_ || ray < 0 || ray >= count_) {
        Clear(empty_);
        return &empty_;
    }
    Record& record = results_[ray];
    const bool trusted = IsCacheTrusted(ray);
    // When IsCacheTrusted agrees, the ray is met with the triangle's whole plane; with
    // reuseSurface alone the point must also lie inside the triangle.
    if ((trusted || reuseSurface) && Reuse(ray, start, direction, reuseSurface && !trusted)) return &record;

    auto clear = [&]() -> const Record* {
        Clear(record);
        hasTriangle_[ray] = false;
        return &record;
    };
    if (!CanQuery(ray)) return clear();

    Record hits[kMaxHits];
    const Ray query{start, direction};
    // A NaN length fails the comparison and becomes kMaxLength too.
    const float reach = length < kMaxLength ? length : kMaxLength;
    const std::uint16_t n = QueryWorld(hits, kMaxHits, query, filter_, reach);

    std::int32_t chosen = -1;
    bool priority = false;
    // QueryWorld can be overridden, so its count is also held to the size of hits.
    for (std::uint16_t i = 0; i < n && i < kMaxHits; ++i) {
        const Record& hit = hits[i];
        // For a unit ray straight down this is -normal.y: a slope with normal.y 0.5 gives -0.5 and
        // stays, a wall gives 0 and is dropped.
        if (Dot3(hit.normal, direction) > kFacing) continue;
        const std::uint8_t group = hit.shapeObject ? hit.shapeObject->GetCollisionGroup() : 0;
        if (priority && group != kPriorityGroup) continue;
        // The first hit of the priority group displaces even a higher ordinary one; from then on
        // only that group competes, by height. Ordinary at 1.0, then priority at 0.4 and 0.6,
        // chooses 0.6.
        if (group == kPriorityGroup && !priority) {
            priority = true;
            chosen = i;
            continue;
        }
        if (chosen < 0 || hit.point.y > hits[chosen].point.y) chosen = i;
    }
    if (chosen < 0) return clear();

    record = hits[chosen];
    StoreTriangle(ray, record);
    return &record;
}

void IKRaycast::StoreTriangle(std::int32_t ray, const Record& hit) {
    hasTriangle_[ray] = false;
    // Boxes, capsules and other solid shapes have no triangle: their slot is never reused.
    if (!hit.body || !hit.shapeObject) return;
    const RD::ShapeData* data = hit.shapeObject->GetShapeData();
    RD::MeshHolder* holder = data ? hit.shapeObject->GetAttachedObject() : nullptr;
    Vector corners[3];
    if (!holder || !holder->GetTriangle(corners, hit.triangle)) return;
    // The corners take the shape's scale, its local matrix and the body's matrix, in that order.
    // The result is fixed in the world as of this hit and does not follow the body.
    const Matrix44 world = hit.body->GetMatrix();
    for (int k = 0; k < 3; ++k) {
        const Vector scaled(corners[k].x * data->scale.x, corners[k].y * data->scale.y, corners[k].z * data->scale.z,
                            1.0f);
        triangles_[ray].corner[k] = TransformPoint(TransformPoint(scaled, data->local), world);
    }
    hasTriangle_[ray] = true;
}

bool IKRaycast::Reuse(std::int32_t ray, const Vector& start, const Vector& direction, bool insideTest) {
    Record& record = results_[ray];
    if (!record.body || !hasTriangle_[ray]) return false;
    const Vector* c = triangles_[ray].corner;
    const Vector n = Normalize3(Cross(Sub(c[1], c[0]), Sub(c[2], c[0])));
    const Vector plane(n.x, n.y, n.z, -Dot3(n, c[0]));
    // This needs w 1 in start and w 0 in direction. A floor at y 1 has plane (0, 1, 0, -1); from y
    // 3 straight down, t = -(3 - 1) / -1 = 2, so the point is at y 1.
    const float t = -Dot4(plane, start) / Dot4(plane, direction);
    const Vector point(start.x + t * direction.x, start.y + t * direction.y, start.z + t * direction.z,
                       start.w + t * direction.w);
    if (insideTest) {
        // A degenerate triangle or a ray along its plane gives no point to test.
        if (!Finite(point)) return false;
        static const int kOrder[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
        for (const auto& o : kOrder) {
            const Vector& a = c[o[0]];
            if (point.x == a.x && point.y == a.y && point.z == a.z) break;
            // e lies in the plane at right angles to the edge. Opposite signs put the point and
            // the third corner on different sides; zero, a point on the edge, counts as inside.
            const Vector e = Cross(Sub(c[o[1]], a), n);
            if (Dot3(e, Sub(point, a)) * Dot3(e, Sub(c[o[2]], a)) < 0) return false;
        }
    }
    // Only the point changes; normal, body and shape stay those of the stored hit.
    record.point = point;
    return true;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
