/*
 * Builds and tears down collision bodies and edits the pooled record behind each one. The
 * constructor joins the remembered core and takes a record index; nearly everything afterwards
 * reaches the record through GetData. Pose setters write the record and clear its resting counter,
 * while flag setters change the record, the attached shapes or both. Shapes hang on two parallel
 * chains, one of pointers between shape objects and one of indices between shape records, which
 * LinkNewShape and RemoveShape must keep in the same order.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>

#include <algorithm>
#include <cmath>

#include <plat/os/Process.h>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RotationMath.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace Threading = Base::Threading;

namespace {

// The first world a body was built in, and its core, for every later body and shape.
World* gRememberedWorld = nullptr;
Detail::WorldCore* gRememberedCore = nullptr;

constexpr float kPositionLimit = 1e8f;

struct Rgb {
    float r, g, b;
};
// Indexed by a collision group's low 5 bits, so it needs all 32 entries; several colours repeat,
// and groups 17 and 25 draw alike.
constexpr Rgb kGroupColours[32] = {
    {1, 1, 1},          {1, 1, 0},          {1, 0, 1},          {1, 0, 0},          {0, 1, 1},
    {0, 1, 0},          {0, 0, 1},          {0.5f, 0.5f, 0.5f}, {0.75f, 0.75f, 0.75f}, {1, 1, 0.5f},
    {1, 0.5f, 1},       {1, 0.5f, 0.5f},    {0.5f, 1, 1},       {0.5f, 1, 0.5f},    {0.5f, 0.5f, 1},
    {0.25f, 0.25f, 0.25f}, {1, 0.5f, 0.25f}, {0.5f, 0.5f, 0.25f}, {0.5f, 0.25f, 0.5f}, {0.5f, 0.25f, 0.25f},
    {0.25f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.25f}, {0.25f, 0.25f, 0.5f}, {0.5f, 1, 0.25f}, {0.25f, 0.5f, 1},
    {0.5f, 0.5f, 0.25f}, {0.5f, 0.25f, 0.5f}, {0.5f, 0.25f, 0.25f}, {0.25f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.75f},
    {0.25f, 0.25f, 0.75f}, {0.75f, 0.25f, 0.75f},
};

}  // namespace

void RigidBody::ForgetCore(Detail::WorldCore* core) {
    // The test matters when several worlds exist: destroying one that is not remembered must leave
    // the remembered one in place.
    if (gRememberedCore == core) {
        gRememberedCore = nullptr;
        gRememberedWorld = nullptr;
    }
}

RigidBody::RigidBody(World* world) {
    // The argument is read only while no core is remembered. After that a body may pass null or
    // another world and still joins the remembered core.
    if (!gRememberedCore) {
        if (!world || !world->GetCore()) plat::os::fatal("[Kinet] RigidBody built on a world that is not initialised");
        gRememberedWorld = world;
        gRememberedCore = world->GetCore();
    }
    core_ = gRememberedCore;
    {
        // Covers both the body list and the record pool, since the pool does no locking of its
        // own.
        Threading::ScopedLock guard(core_->GetWorldLock());
        core_->LinkBody(this);
        dataIndex_ = core_->AllocateBodyData();
    }
    // The body stays linked to the core without a record here. GetData then returns null, and the
    // destructor skips the record steps but still unlinks the body.
    if (dataIndex_ < 0) return;
    BodyData& data = core_->BodyPool()[dataIndex_];
    // Every field is set because a reused pool slot can still hold the values of an earlier body.
    data.position = Vector(0, 0, 0, 1);
    data.orientation = Vector(0, 0, 0, 1);
    data.matrix.setIdentity();
    data.tolerance = 0.05f;
    data.resting = 0;
    // 0x3400 is 0x1000 + 0x2000 + 0x0400, so a new body starts active.
    data.flags = kBodyInitialFlags;
    data.firstShape = -1;
    data.body = this;
}

RigidBody::~RigidBody() {
    if (!core_) return;
    Threading::ScopedLock guard(core_->GetWorldLock());
    core_->ForgetBodyEvents(this);
    // Shapes go first, while dataIndex_ is still valid, because RemoveShape edits the record's
    // chain head. Each call moves firstShape_ on to the next shape, which ends the loop.
    if (dataIndex_ >= 0) {
        while (firstShape_) RemoveShape(firstShape_);
        core_->BodyPool()[dataIndex_].body = nullptr;
        core_->FreeBodyData(dataIndex_);
        dataIndex_ = -1;
    }
    core_->UnlinkBody(this);
}

// Looked up afresh on each call because records move when the pool grows; do not keep the pointer
// across anything that may add a body.
BodyData* RigidBody::GetData() { return dataIndex_ >= 0 ? &core_->BodyPool()[dataIndex_] : nullptr; }
const BodyData* RigidBody::GetData() const { return dataIndex_ >= 0 ? &core_->BodyPool()[dataIndex_] : nullptr; }

void RigidBody::SetPosition(const Vector& p) {
    BodyData* d = GetData();
    // An x of 3e8 is stored as 1e8.
    d->position = Vector(std::clamp(p.x, -kPositionLimit, kPositionLimit), std::clamp(p.y, -kPositionLimit, kPositionLimit),
                         std::clamp(p.z, -kPositionLimit, kPositionLimit), 1.0f);
    // A counter left at 10 or more would keep the shape poses where they were, so every pose
    // setter clears it.
    d->resting = 0;
}

void RigidBody::SetOrientation(const Vector& q) {
    BodyData* d = GetData();
    // Stored as given, without normalising; callers supply a unit quaternion.
    d->orientation = q;
    d->resting = 0;
}

Vector RigidBody::GetOrientation() const { return GetData()->orientation; }

void RigidBody::SetRotationEuler(const Vector& angles) {
    BodyData* d = GetData();
    d->orientation = Detail::QuaternionFromRows(Detail::EulerRows(angles));
    d->resting = 0;
}

void RigidBody::SetRotationMatrix(const Matrix44& rows) {
    BodyData* d = GetData();
    d->orientation = Detail::QuaternionFromRows(rows);
    d->resting = 0;
}

// Computed from the quaternion because BodyData::matrix is rebuilt only by the step and lags
// behind a setter until then.
Matrix44 RigidBody::GetMatrix() const {
    const BodyData* d = GetData();
    Matrix44 m = Detail::RowsFromQuaternion(d->orientation);
    // Row 3 carries the translation.
    m[3] = Vector(d->position.x, d->position.y, d->position.z, 1.0f);
    return m;
}

// From the pose as set, which is what the step's matrix will be.
Vector RigidBody::GetRotationAngles() const { return Detail::AnglesFromRows(GetMatrix()); }

void RigidBody::SetUserData(void* data) {
    userData_ = data;
    for (Shape* s = firstShape_; s; s = s->GetNext()) s->GetShapeData()->userData = data;
}

void RigidBody::SetShapeUserValue(std::int32_t value) {
    for (Shape* s = firstShape_; s; s = s->GetNext()) s->GetShapeData()->userValue = value;
}

// Group 37 is stored as 5 (37 & 31), which keeps the shifts by group within a 32-bit mask.
void RigidBody::SetCollisionGroup(std::uint8_t group) {
    for (Shape* s = firstShape_; s; s = s->GetNext()) s->GetShapeData()->group = std::uint8_t(group & 31);
}

void RigidBody::SetActive(bool active) {
    BodyData* d = GetData();
    const bool was = (d->flags & kBodyActive) != 0;
    // Recorded even when the call changes nothing: activating an inactive body clears bit 2, and
    // activating it again sets it.
    flagsByte_ = std::uint8_t((flagsByte_ & ~0x04) | (was ? 0x04 : 0));
    if (active && !was) {
        d->flags |= kBodyActive;
        for (Shape* s = firstShape_; s; s = s->GetNext()) s->GetShapeData()->flags |= kShapeActive;
        // Waking restarts the resting count so the shape poses are refreshed; deactivating leaves
        // the count alone.
        d->resting = 0;
    } else if (!active && was) {
        d->flags &= std::uint16_t(~kBodyActive);
        for (Shape* s = firstShape_; s; s = s->GetNext()) s->GetShapeData()->flags &= std::uint8_t(~kShapeActive);
    }
}

bool RigidBody::IsActive() const { return (GetData()->flags & kBodyActive) != 0; }

void RigidBody::SetOverlapOnly(bool on) {
    BodyData* d = GetData();
    if (on) d->flags |= kBodyOverlapOnly;
    else d->flags &= std::uint16_t(~kBodyOverlapOnly);
    // The flag is held twice, on the body record and on each shape, and both must change together.
    for (Shape* s = firstShape_; s; s = s->GetNext()) s->SetOverlapOnly(on);
}

bool RigidBody::IsOverlapOnly() const { return (GetData()->flags & kBodyOverlapOnly) != 0; }

// Kept on the shapes only, so the call affects just those attached at the time.
void RigidBody::SetQueryExempt(bool on) {
    for (Shape* s = firstShape_; s; s = s->GetNext()) s->SetQueryExempt(on);
}

void RigidBody::SetPairFlag(bool on) {
    for (Shape* s = firstShape_; s; s = s->GetNext()) s->SetPairFlag(on);
}

void RigidBody::SetFlag0100(bool on) {
    BodyData* d = GetData();
    if (on) d->flags |= kBodyFlag0100;
    else d->flags &= std::uint16_t(~kBodyFlag0100);
}

bool RigidBody::IsFlag0100() const { return (GetData()->flags & kBodyFlag0100) != 0; }

void RigidBody::SetBothSidesReport(bool on) {
    BodyData* d = GetData();
    if (on) d->flags |= kBodyBothSidesReport;
    else d->flags &= std::uint16_t(~kBodyBothSidesReport);
}

bool RigidBody::IsBothSidesReport() const { return (GetData()->flags & kBodyBothSidesReport) != 0; }
float RigidBody::GetTolerance() const { return GetData()->tolerance; }

// Puts the shape at the head of both chains. With record 4 at the head and a new record 7, record
// 7 gets next 4, record 4 gets previous 7, and firstShape becomes 7.
Shape* RigidBody::LinkNewShape(Shape* shape) {
    if (!shape) return nullptr;
    if (shape->recordIndex_ < 0) {
        delete shape;  // its record could not be had
        return nullptr;
    }
    BodyData* d = GetData();
    ShapeData* record = shape->GetShapeData();
    // The active state is copied from the body so that a shape added to an inactive body starts
    // inactive too.
    if (d->flags & kBodyActive) record->flags |= kShapeActive;
    else record->flags &= std::uint8_t(~kShapeActive);
    record->previous = -1;
    record->next = d->firstShape;
    if (d->firstShape >= 0) core_->ShapePool()[d->firstShape].previous = shape->recordIndex_;
    d->firstShape = shape->recordIndex_;
    shape->previous_ = nullptr;
    shape->next_ = firstShape_;
    if (firstShape_) firstShape_->previous_ = shape;
    firstShape_ = shape;
    return shape;
}

Shape* RigidBody::AddBoxShape(const Vector& halfExtents) {
    Shape* s = LinkNewShape(new BoxShape(this));
    if (s) s->SetExtents(halfExtents);
    return s;
}

Shape* RigidBody::AddPlaneShape(const Vector& normal) {
    Shape* s = LinkNewShape(new PlaneShape(this));
    if (s) s->SetExtents(normal);
    return s;
}

Shape* RigidBody::AddSphereShape(float radius) {
    SphereShape* sphere = new SphereShape(this);
    Shape* s = LinkNewShape(sphere);
    // Tests s and not sphere: after a failed link the object is already deleted and sphere
    // dangles. The other Add methods likewise set sizes only after a successful link.
    if (s) sphere->SetRadius(radius);
    return s;
}

Shape* RigidBody::AddCapsuleShape(float radius, float height) {
    Shape* s = LinkNewShape(new CapsuleShape(this));
    if (s) {
        s->SetRadius(radius);
        s->SetHeight(height);
    }
    return s;
}

Shape* RigidBody::AddCylinderShape(float radius, float height) {
    Shape* s = LinkNewShape(new CylinderShape(this));
    if (s) {
        s->SetRadius(radius);
        s->SetHeight(height);
    }
    return s;
}

Shape* RigidBody::AddEllipseShape(const Vector& radii) {
    Shape* s = LinkNewShape(new EllipseShape(this));
    if (s) s->SetRadii(radii);
    return s;
}

Shape* RigidBody::AddHemiSphereShape(const Vector& radii) {
    Shape* s = LinkNewShape(new HemiSphereShape(this));
    if (s) s->SetRadii(radii);
    return s;
}

Shape* RigidBody::AddConvexShape() { return LinkNewShape(new ConvexShape(this)); }

Shape* RigidBody::AddTriangleMeshShape(const void* meshData, const void*, const Vector& scale,
                                       IMeshDataMapper* mapper, std::size_t meshSize) {
    TriangleMeshShape* mesh = new TriangleMeshShape(this, scale);
    Shape* s = LinkNewShape(mesh);
    // With null meshData the shape is still added, only without a holder.
    if (s && meshData) {
        MeshHolder* holder = new MeshHolder(meshData, meshSize, mapper);
        if (holder) mesh->SetMeshHolder(holder, true);
    }
    return s;
}

void RigidBody::RemoveShape(Shape* shape) {
    if (!shape || shape->body_ != this)
        plat::os::fatal("[Kinet] RigidBody::RemoveShape of a shape that is not this body's");
    BodyData* d = GetData();
    ShapeData* record = shape->GetShapeData();
    if (record) {
        // A previous of -1 marks the head, so the body's firstShape moves on instead. Removing 4
        // from 7, 4, 2 sets record 7's next to 2 and record 2's previous to 7.
        if (record->previous < 0) d->firstShape = record->next;
        else core_->ShapePool()[record->previous].next = record->next;
        if (record->next >= 0) core_->ShapePool()[record->next].previous = record->previous;
        record->previous = record->next = -1;
    }
    // The same unlinking on the object chain, finished before the delete so that no neighbour
    // still points at the shape.
    if (shape->previous_) shape->previous_->next_ = shape->next_;
    else firstShape_ = shape->next_;
    if (shape->next_) shape->next_->previous_ = shape->previous_;
    shape->next_ = shape->previous_ = nullptr;
    delete shape;
}

void RigidBody::DebugDraw(std::uint32_t groupMask) {
    IDebugRenderable* renderer = GetDebugRenderer();
    if (!(flagsByte_ & 0x08) || !renderer || !IsActive()) return;
    const BodyData* d = GetData();
    // The head of the chain, the shape added last, picks one colour for the whole body; a body
    // without shapes is white.
    Rgb colour = firstShape_ ? kGroupColours[firstShape_->GetShapeData()->group & 31] : Rgb{1, 1, 1};
    const float alpha = (d->flags & kBodyOverlapOnly) ? 0.4f : 0.8f;
    // Tints bodies close to rest, from 8 on, before their poses freeze at 10. Blue is kept, so
    // white becomes (0.25, 0.25, 1).
    if (d->resting >= 8 && (core_->debugFlags & 0x10)) {
        colour.r *= 0.25f;
        colour.g *= 0.25f;
    }
    renderer->SetColor(colour.r, colour.g, colour.b, alpha);
    const Matrix44 m = GetMatrix();
    for (Shape* s = firstShape_; s; s = s->GetNext())
        if (groupMask & (1u << (s->GetShapeData()->group & 31))) s->DebugDraw(m);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
