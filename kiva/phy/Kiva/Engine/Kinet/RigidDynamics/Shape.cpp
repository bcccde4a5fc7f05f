/*
 * Creates collision shapes, fills their pooled records and answers size, mass and mesh questions
 * from them. The base constructor links the shape into the world and takes a record; the derived
 * constructor then writes kind and default parameters through InitRecord, and the setters change
 * that record in place. What the parameters mean depends on the kind, so each kind computes its
 * own bounding radius. Mesh shapes get their data from a MeshHolder, which checks the binary once
 * and maps it on access; SetMeshHolder copies the resulting pointer and box into the record.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <plat/os/Process.h>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshBinary.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace Threading = Base::Threading;

namespace {

float Length4(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }

// Length of the per-component larger of |min| and |max|.
float BoundsRadius(const Vector& min, const Vector& max) {
    // The box need not be centred on the shape's origin, so each axis takes its farther face.
    // Bounds (-3, 0, 0) to (1, 2, 2) give (3, 2, 2) and a radius of about 4.12.
    const float x = std::max(std::fabs(min.x), std::fabs(max.x));
    const float y = std::max(std::fabs(min.y), std::fabs(max.y));
    const float z = std::max(std::fabs(min.z), std::fabs(max.z));
    return std::sqrt(x * x + y * y + z * z);
}

template <class T>
T Read(const unsigned char* base, std::size_t offset) {
    T value;
    // Copying the bytes avoids any demand on the alignment of base + offset, which a cast to T*
    // and a read through it would make.
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

}  // namespace

Shape::Shape(RigidBody* body) : body_(body) {
    core_ = body ? body->GetCore() : nullptr;
    if (!core_) plat::os::fatal("[Kinet] a shape needs a body in a world");
    // The world lock covers both linking the shape and taking its record. It is released before
    // the derived constructor calls InitRecord.
    Threading::ScopedLock guard(core_->GetWorldLock());
    core_->LinkShape(this);
    recordIndex_ = core_->AllocateShapeData();
}

Shape::~Shape() {
    if (!core_) return;
    Threading::ScopedLock guard(core_->GetWorldLock());
    // The record goes back while the index is still known; after that GetShapeData yields null.
    // core_ is cleared last because the unlinking still goes through it.
    if (recordIndex_ >= 0) core_->FreeShapeData(recordIndex_);
    recordIndex_ = -1;
    body_ = nullptr;
    core_->UnlinkShape(this);
    core_ = nullptr;
}

ShapeData* Shape::GetShapeData() { return recordIndex_ >= 0 ? &core_->ShapePool()[recordIndex_] : nullptr; }
const ShapeData* Shape::GetShapeData() const {
    return recordIndex_ >= 0 ? &core_->ShapePool()[recordIndex_] : nullptr;
}

void Shape::InitRecord(std::uint8_t kind, const Vector& params) {
    ShapeData* r = GetShapeData();
    // Without a record there is nothing to fill, and the shape stays recordless. Otherwise the
    // whole record is reset, so anything specific to a kind must be written after this call.
    if (!r) return;
    *r = ShapeData{};
    r->local.setIdentity();
    r->shape = this;
    // The record names its owner by the body's data index, not by pointer; contact queries compare
    // such indices to recognise their own body.
    r->owner = std::uint32_t(body_->GetDataIndex());
    r->previous = r->next = -1;
    r->kind = kind;
    r->flags = kShapeInitialFlags;
    r->userValue = 0;
    r->userData = nullptr;
    r->group = 0;
    r->attribute = 0;
    r->params = params;
}

void Shape::SetLocalMatrix(const Matrix44& m) { GetShapeData()->local = m; }
void Shape::SetCollisionGroup(std::uint8_t group) { GetShapeData()->group = group; }

// Changes one flag and leaves the others as they are: clearing 0x08 in 0x18 leaves 0x10.
static void SetFlag(ShapeData* r, std::uint8_t flag, bool on) {
    if (on) r->flags |= flag;
    else r->flags &= std::uint8_t(~flag);
}
void Shape::SetOverlapOnly(bool on) { SetFlag(GetShapeData(), kShapeOverlapOnly, on); }
void Shape::SetQueryExempt(bool on) { SetFlag(GetShapeData(), kShapeQueryExempt, on); }
void Shape::SetPairFlag(bool on) { SetFlag(GetShapeData(), kShapePairFlag, on); }

void Shape::SetExtents(const Vector& v) { GetShapeData()->params = Vector(v.x, v.y, v.z, 0.0f); }
void Shape::SetRadii(const Vector& v) { GetShapeData()->params = v; }
void Shape::SetRadius(float r) { GetShapeData()->params.x = r; }
void Shape::SetHeight(float h) { GetShapeData()->params.y = h; }

Matrix44 Shape::WorldPose(const Matrix44& bodyMatrix) const {
    Matrix44 out;
    bodyMatrix.multiply(out, GetShapeData()->local);
    return out;
}

BoxShape::BoxShape(RigidBody* body) : Shape(body) { InitRecord(kBox, Vector(1, 1, 1, 0)); }
// With the parameters as half extents this is the distance from centre to corner: (1, 2, 2, 0)
// gives 3. The w component counts too; SetExtents writes 0 there.
float BoxShape::GetBoundingRadius() const { return Length4(GetShapeData()->params); }

SphereShape::SphereShape(RigidBody* body) : Shape(body) { InitRecord(kSphere, Vector(1, 0, 0, 0)); }
float SphereShape::GetBoundingRadius() const { return GetShapeData()->params.x; }
void SphereShape::SetRadius(float r) { GetShapeData()->params = Vector(r, 0, 0, 0); }

float SphereShape::GetInverseMass() const {
    const float density = GetDensity();
    // An inverse mass of 0 stands for infinite mass, which these densities select. At the default
    // density of 5000, radius 1 gives a mass of about 20944 and an inverse of about 0.0000477.
    if (density > 1e10f || density <= 0.0f) return 0.0f;
    const float r = GetShapeData()->params.x;
    return 1.0f / (r * r * r * 4.1887902f * density);
}

Matrix44 SphereShape::GetInverseInertia() const {
    const float r = GetShapeData()->params.x;
    // A solid sphere's inertia is 2/5 of mass times radius squared, the same about every axis, so
    // its inverse is one number on the diagonal. An infinite mass carries through as 0.
    const float i = 2.5f * GetInverseMass() / (r * r);
    Matrix44 m{};
    m[0] = Vector(i, 0, 0, 0);
    m[1] = Vector(0, i, 0, 0);
    m[2] = Vector(0, 0, i, 0);
    m[3] = Vector(0, 0, 0, 0);
    return m;
}

PlaneShape::PlaneShape(RigidBody* body) : Shape(body) { InitRecord(kPlane, Vector(0, 1, 0, 0)); }

CapsuleShape::CapsuleShape(RigidBody* body) : Shape(body) { InitRecord(kCapsule, Vector(1, 1, 0, 0)); }
// Radius plus y reaches the tip of a cap when y is half the length of the straight part.
float CapsuleShape::GetBoundingRadius() const { return GetShapeData()->params.x + GetShapeData()->params.y; }

CylinderShape::CylinderShape(RigidBody* body) : Shape(body) { InitRecord(kCylinder, Vector(1, 1, 0, 0)); }
float CylinderShape::GetBoundingRadius() const {
    const Vector& p = GetShapeData()->params;
    // The farthest point is on the rim, at radius x and half height y: 3 and 4 give 5.
    return std::sqrt(p.x * p.x + p.y * p.y);
}

EllipseShape::EllipseShape(RigidBody* body) : Shape(body) { InitRecord(kEllipse, Vector(1, 1, 1, 0)); }
float EllipseShape::GetBoundingRadius() const {
    const Vector& p = GetShapeData()->params;
    return std::max({p.x, p.y, p.z});
}

HemiSphereShape::HemiSphereShape(RigidBody* body) : Shape(body) { InitRecord(kHemiSphere, Vector(1, 1, 1, 0)); }
float HemiSphereShape::GetBoundingRadius() const {
    const Vector& p = GetShapeData()->params;
    // The origin sits 3/8 of the height above the flat side, where a solid hemisphere has its
    // centroid. The farthest point is either the top, 0.625 of the height away, or the rim: (1, 1,
    // 1) compares 0.625 with about 1.068 and returns the rim.
    const float side = std::max(p.x, p.z), low = 0.375f * p.y;
    return std::max(0.625f * p.y, std::sqrt(side * side + low * low));
}

ConvexShape::ConvexShape(RigidBody* body) : Shape(body) { InitRecord(kConvex, Vector(0, 0, 0, 0)); }
void ConvexShape::SetBounds(const Vector& min, const Vector& max) {
    convex_.boundsMin = min;
    convex_.boundsMax = max;
    // GetBoundingRadius reads the object's copy, not this one, so the two must change together.
    GetShapeData()->params = min;
    GetShapeData()->params2 = max;
}

float ConvexShape::GetBoundingRadius() const { return BoundsRadius(convex_.boundsMin, convex_.boundsMax); }

MeshHolder::MeshHolder(const void* meshData, std::size_t meshSize, IMeshDataMapper* mapper) : mapper_(mapper) {
    // The stored form (a handle when the mapper resolves one) is kept; the check reads what
    // it maps to now.
    meshData_ = mapper ? mapper->MapOnce(meshData) : meshData;
    const void* readable = (meshData_ && mapper) ? mapper->Map(meshData_) : meshData_;
    // A null meshData_ marks the holder as empty: Mapped then returns null and the readers below
    // answer 0 or false. The corners are built only after this check, from a binary that passed
    // it.
    if (meshData_ && !Detail::CheckGridBinary(readable, meshSize)) meshData_ = nullptr;
    // The binary is read only, wherever its memory moves, so the copy made now stays true.
    if (meshData_) corners_ = Detail::BuildTreeCorners(static_cast<const unsigned char*>(readable), meshSize);
}

MeshHolder::~MeshHolder() {
    // Only the corner copy and the buffer given to OwnBuffer are freed; the mesh data pointer and
    // the mapper are not released here.
    Free(corners_);
    Free(buffer_);
}

const unsigned char* MeshHolder::Mapped() const {
    if (!meshData_) return nullptr;
    return static_cast<const unsigned char*>(mapper_ ? mapper_->Map(meshData_) : meshData_);
}

std::uint32_t MeshHolder::GetCollectionBase() const {
    const unsigned char* m = Mapped();
    return m ? Read<std::uint32_t>(m, 44) : 0;
}

bool MeshHolder::GetMeshBox(Vector& min, Vector& max) const {
    const unsigned char* m = Mapped();
    if (!m) return false;
    std::memcpy(&min, m + 64, sizeof min);
    std::memcpy(&max, m + 80, sizeof max);
    return true;
}

bool MeshHolder::GetTriangle(Vector out[3], std::uint16_t triangle) const {
    const unsigned char* m = Mapped();
    if (!m) return false;
    // Both values are byte offsets from the start of the binary. A triangle takes 8 bytes and
    // starts with three 16-bit vertex indices; a vertex is three floats in 12 bytes. Corner 2 of
    // triangle 5 is thus read at triangles + 44, and vertex 10 starts at vertices + 120. The
    // caller must pass a triangle that the mesh has.
    const std::int32_t triangles = Read<std::int32_t>(m, 96), vertices = Read<std::int32_t>(m, 56);
    for (int k = 0; k < 3; ++k) {
        const std::uint16_t v = Read<std::uint16_t>(m, std::size_t(triangles) + std::size_t(triangle) * 8 + 2 * k);
        const std::size_t at = std::size_t(vertices) + std::size_t(v) * 12;
        out[k] = Vector(Read<float>(m, at), Read<float>(m, at + 4), Read<float>(m, at + 8), 1.0f);
    }
    return true;
}

TriangleMeshShape::TriangleMeshShape(RigidBody* body, const Vector& scale) : Shape(body) {
    InitRecord(kTriangleMesh, Vector(0, 0, 0, 0));
    ShapeData* r = GetShapeData();
    if (!r) return;
    // Written after InitRecord, which would reset it. The flag is 0 only for a scale of exactly
    // (1, 1, 1); (1, 2, 1) sets it.
    r->scale = Vector(scale.x, scale.y, scale.z, 1.0f);
    r->nonUnitScale = (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) ? 1 : 0;
}

TriangleMeshShape::~TriangleMeshShape() {
    // This runs before the base destructor gives the record back, so the holder can still be
    // reached through it. A holder that is not owned is left to its owner.
    if (ownsHolder_) {
        ShapeData* r = GetShapeData();
        if (r) {
            delete r->holder;
            r->holder = nullptr;
        }
    }
}

float TriangleMeshShape::GetBoundingRadius() const {
    const ShapeData* r = GetShapeData();
    if (!r->meshData) return 0.0f;
    return BoundsRadius(r->params, r->params2);
}

void TriangleMeshShape::SetMeshHolder(MeshHolder* holder, bool owned) {
    ShapeData* r = GetShapeData();
    // Passing the current holder again must not delete it, since its data is read just below. The
    // old ownership flag is needed here, so it is replaced only at the end.
    if (ownsHolder_ && r->holder && r->holder != holder) delete r->holder;
    r->holder = holder;
    const unsigned char* mapped = holder ? holder->Mapped() : nullptr;
    if (mapped) {
        // The record keeps the pointer as mapped at this moment, along with the base and box, so
        // readers of the record need not go through the holder.
        r->meshData = mapped;
        r->collectionBase = holder->GetCollectionBase();
        holder->GetMeshBox(r->params, r->params2);
    } else {
        // No holder, or a mapping that yields nothing: the shape has no mesh data.
        r->meshData = nullptr;
        r->collectionBase = 0;
        r->params = r->params2 = Vector(0, 0, 0, 0);
    }
    // Ownership does not depend on the mapping: an owned holder without usable data is still
    // deleted later. A null holder is never owned.
    ownsHolder_ = holder && owned;
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
