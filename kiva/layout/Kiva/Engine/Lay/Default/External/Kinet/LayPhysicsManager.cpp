/*
 * Gives layout code reference-counted handles on rigid bodies and lets it create bodies, cast rays
 * and read data items stored in mesh binaries. The manager takes a handle from its locked pool, or
 * allocates one when the pool is empty, and attaches a body to it; the last Release detaches the
 * body and hands the handle back. Contacts of an owned body travel from the body's callback
 * through its layout owner to the handle's listeners. The mesh lookups check offsets against the
 * sizes stored in the data, and the attribute column getters rely on a table that has passed
 * FindAttributeTable.
 */
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsResourceImage.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RotationMath.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Lay::Default::External::Kinet {
namespace {

namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace Ctl = ::Varn::Kiva::Engine::Kinet::Controller;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
using Math::Matrix44;
using Math::Vector;

constexpr const char* kLabel = "Kiva.Lay.Extrn.Kinet";
// Tag stored beside a body's untyped owner pointer. GetLayoutOwner and OnContact cast that pointer
// to a layout instance only when this tag is present, so an owner of another type must not be
// stored under it.
constexpr std::uint16_t kLayoutOwnerKind = 3;
constexpr int kInitialHandles = 32;

// Number of handle allocations still to be failed on purpose. It is consulted only when the pool
// is empty, so pooled handles are handed out whatever its value.
std::atomic<int> gFailAllocations{0};

// Copies the bytes out instead of casting the pointer, because offsets taken from the data need
// not be aligned for T. No bounds are checked here; the caller must have done so.
template <typename T>
T Read(const unsigned char* p, std::size_t at) {
    T v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

// A checked attribute table: the word at 12 is the column count, at 16 the column table.
std::uint32_t Columns(const void* table) {
    return table ? Read<std::uint32_t>(static_cast<const unsigned char*>(table), 12) : 0u;
}
// Column records are 32 bytes each, starting at the offset held in word 16. With that offset at
// 20, column 1 starts at byte 52. A null table or an index past the count gives null, which the
// getters turn into null, 0 or false.
const unsigned char* Column(const void* table, std::uint32_t i) {
    if (!table || i >= Columns(table)) return nullptr;
    const auto* t = static_cast<const unsigned char*>(table);
    return t + Read<std::uint32_t>(t, 16) + 32u * std::size_t(i);
}

}  // namespace

namespace testing {
void FailHandleAllocations(int n) { gFailAllocations.store(n); }
}  // namespace testing

// ---- Handles

LayRigidBodyManipulator::~LayRigidBodyManipulator() {
    // An owned body dies with its handle. The callback is cleared first, so the body no longer
    // points at OnContact while it is being destroyed.
    if (body_ && ownsBody_) {
        body_->Callback() = RD::OverlapCallback{};
        delete body_;
    }
    listeners_.Reset();
}

// Only a handle that owns its body routes the body's contacts: a handle made for a ray-cast
// hit or for the other body of a contact leaves that body's callback as its owner set it.
void LayRigidBodyManipulator::AttachBody(RigidBody* body, bool owns) {
    // Attaching the body already held changes nothing, not even ownership: the owns argument is
    // ignored in that case.
    if (body == body_) return;
    if (body_ && ownsBody_) {
        body_->Callback() = RD::OverlapCallback{};
        delete body_;
    }
    body_ = body;
    // The callback holds a plain function and no handle pointer; OnContact finds the handle again
    // through the body's layout owner. An owned body without a layout owner therefore reports to
    // no listener.
    if (body_ && owns) {
        RD::OverlapCallback& cb = body_->Callback();
        cb = RD::OverlapCallback{};
        cb.kind = 4;
        cb.function = &LayRigidBodyManipulator::OnContact;
    }
    ownsBody_ = owns;
}

// Only the call that takes the count from 1 to 0 goes on. It deletes an owned body and drops the
// listeners, so the next user of the pooled handle inherits neither.
void LayRigidBodyManipulator::Release() {
    if (refCount_-- != 1) return;
    AttachBody(nullptr, false);
    listeners_.Reset();
    // Must stay the last step: the pool may delete this handle, or give it to another thread as
    // soon as the lock is free.
    if (owner_) owner_->ReturnToPool(this);
}

void LayRigidBodyManipulator::OnContact(const RD::ContactEvent* event) {
    RigidBody* own = event ? event->own : nullptr;
    // The kind is tested before the cast below, since the owner pointer itself carries no type.
    if (!own || own->GetOwnerKind() != kLayoutOwnerKind || !own->GetOwner()) return;
    auto* instance = static_cast<Calyra::Layout::ILayoutInstanceObject*>(own->GetOwner());
    Calyra::Layout::ILayoutInstanceObjectProperty* property = instance->GetProperty();
    if (!property) return;
    auto* self = static_cast<LayRigidBodyManipulator*>(property->GetRigidBodyManipulator());
    if (!self || !self->owner_) return;
    // A non-owning handle, so the other body keeps its callback and its lifetime. It is null when
    // there is no other body or no handle could be made; the listeners are still called then.
    LayRigidBodyManipulator* other = self->owner_->AcquireManipulator(event->other, false);
    const CK::LayRigidBodyCollisionEvent e{event->state, self, other};
    for (std::size_t i = 0; i < self->listeners_.GetCount(); ++i) self->listeners_[i]->OnCollision(e);
    // Drops the reference taken above, so a listener that keeps the other handle beyond its call
    // needs a reference of its own.
    if (other) other->Release();
}

void LayRigidBodyManipulator::SetPosition(const Vector& position) {
    if (body_) body_->SetPosition(position);
}
// Without a body the result is the zero vector, with w also 0; the orientation getter gives the
// identity quaternion (0, 0, 0, 1) instead.
void LayRigidBodyManipulator::GetPosition(Vector* out) {
    *out = body_ ? body_->GetData()->position : Vector(0, 0, 0, 0);
}
void LayRigidBodyManipulator::SetOrientation(const Math::Quaternion& q) {
    if (body_) body_->SetOrientation(Vector(q.x, q.y, q.z, q.w));
}
void LayRigidBodyManipulator::GetOrientation(Math::Quaternion* out) {
    const Vector q = body_ ? body_->GetOrientation() : Vector(0, 0, 0, 1);
    out->x = q.x, out->y = q.y, out->z = q.z, out->w = q.w;
}
void LayRigidBodyManipulator::SetRotation(const Vector& angles) {
    if (body_) body_->SetRotationEuler(angles);
}
void LayRigidBodyManipulator::GetRotation(Vector* out) {
    *out = body_ ? body_->GetRotationAngles() : Vector(0, 0, 0, 0);
    out->w = 0.0f;
}
void LayRigidBodyManipulator::SetRotationMatrix(const Matrix44& matrix) {
    if (body_) body_->SetRotationMatrix(matrix);
}
void LayRigidBodyManipulator::GetRotationMatrix(Matrix44* out) {
    if (!body_) return out->setIdentity();
    *out = RD::Detail::RowsFromQuaternion(body_->GetOrientation());
    // Overwrites the last row so that the result holds rotation alone, without translation;
    // GetMatrix returns the body's own matrix unchanged.
    out->row[3] = Vector(0, 0, 0, 1);
}
void LayRigidBodyManipulator::GetMatrix(Matrix44* out) {
    if (!body_) return out->setIdentity();
    *out = body_->GetMatrix();
}

// Adds one shape chosen by the descriptor's kind, which also decides what x, y and z mean. False
// means no shape was added: no body, an unknown kind, unusable data or a refusal by the body.
bool LayRigidBodyManipulator::AddShape(const CK::LayShapeDescriptor& d) {
    if (!body_) return false;
    RD::Shape* made = nullptr;
    switch (d.kind) {
    case 0:
        // Signs are dropped, so extents (-1, 2, -3) give the same box as (1, 2, 3).
        made = body_->AddBoxShape(Vector(std::fabs(d.x), std::fabs(d.y), std::fabs(d.z), 0.0f));
        break;
    case 1:
        made = body_->AddSphereShape(d.x);
        break;
    case 2: {
        // The plane normal is scaled to length 1: (0, 3, 4) has length 5 and becomes (0, 0.6,
        // 0.8). A zero vector has no direction, so no plane is made and the call returns false.
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        made = l > 0.0f ? body_->AddPlaneShape(Vector(d.x / l, d.y / l, d.z / l, 0.0f)) : nullptr;
        break;
    }
    case 3:
        made = body_->AddCapsuleShape(d.x, d.y);
        break;
    case 4:
        made = body_->AddCylinderShape(d.x, d.y);
        break;
    case 5:
        made = body_->AddEllipseShape(Vector(d.x, d.y, d.z, 1.0f));
        break;
    case 6:
        made = body_->AddHemiSphereShape(Vector(d.x, d.y, d.z, 1.0f));
        break;
    case 7:
        made = body_->AddConvexShape();
        break;
    case 8: {
        // The mesh data carries its total size (word 8), which its check keeps within.
        const std::size_t size = d.data ? Read<std::uint32_t>(static_cast<const unsigned char*>(d.data), 8) : 0;
        made = body_->AddTriangleMeshShape(d.data, nullptr, Vector(d.scale[0], d.scale[1], d.scale[2], 1.0f), nullptr,
                                           size);
        break;
    }
    case 9: {
        // The data is a scene-graph node; only one that carries a physics resource has shapes.
        auto* node = const_cast<SG::Resource::ResourceNode*>(static_cast<const SG::Resource::ResourceNode*>(d.data));
        // The untyped pointer must really be a ResourceNode, because the cast before this cannot
        // check it. This one can: a null node or one of another kind yields null and ends in
        // false.
        auto* resource = dynamic_cast<Ctl::IPhysicsResourceImage*>(node);
        void* image = resource ? resource->GetPhysicsImage() : nullptr;
        if (!image) return false;
        const Vector scale(d.scale[0], d.scale[1], d.scale[2], 1.0f);
        made = Ctl::CreateShapeFromPhb(body_, image, resource->GetPhysicsImageSize(), &scale,
                                       resource->GetPhysicsImagePointer());
        break;
    }
    default:
        return false;
    }
    return made != nullptr;
}

// Asks for the first shape afresh on each turn, so no pointer to a removed shape is followed.
void LayRigidBodyManipulator::RemoveAllShapes() {
    if (!body_) return;
    while (RD::Shape* s = body_->GetFirstShape()) body_->RemoveShape(s);
}
void LayRigidBodyManipulator::SetActive(bool active) {
    if (body_) body_->SetActive(active);
}
bool LayRigidBodyManipulator::IsActive() { return body_ && body_->IsActive(); }
// The body stores the opposite sense, so true clears the exemption. SetPairEnabled and
// SetBodySwitchA invert their argument in the same way.
void LayRigidBodyManipulator::SetQueryable(bool queryable) {
    if (body_) body_->SetQueryExempt(!queryable);
}
void LayRigidBodyManipulator::SetPairEnabled(bool enabled) {
    if (body_) body_->SetPairFlag(!enabled);
}
void LayRigidBodyManipulator::SetBodySwitchA(bool on) {
    if (body_) body_->SetOverlapOnly(!on);
}
// Without a body this is false, not the inverse of a missing flag.
bool LayRigidBodyManipulator::GetBodySwitchA() { return body_ && !body_->IsOverlapOnly(); }
void LayRigidBodyManipulator::SetCollisionGroup(std::uint32_t group) {
    // Only the low 8 bits survive: group 261 becomes 5, and 256 becomes 0.
    if (body_) body_->SetCollisionGroup(std::uint8_t(group));
}
// Duplicates are not filtered: a listener added twice is called twice per contact, and each
// removal takes out one entry.
void LayRigidBodyManipulator::AddCollisionListener(CK::ILayRigidBodyCollisionListener* listener) {
    if (listener) listeners_.PushBack(listener);
}
void LayRigidBodyManipulator::RemoveCollisionListener(CK::ILayRigidBodyCollisionListener* listener) {
    if (!listener) return;
    const std::ptrdiff_t i = listeners_.Find(listener);
    if (i >= 0) listeners_.RemoveSwap(std::size_t(i));
}
void LayRigidBodyManipulator::SetBodySwitchB(bool on) {
    if (body_) body_->SetFlag0100(on);
}
bool LayRigidBodyManipulator::GetBodySwitchB() { return body_ && body_->IsFlag0100(); }
void LayRigidBodyManipulator::SetBodySwitchC(bool on) {
    if (body_) body_->SetBothSidesReport(on);
}
bool LayRigidBodyManipulator::GetBodySwitchC() { return body_ && body_->IsBothSidesReport(); }
// Looks at the first shape only; a mesh added after another shape is not seen here, nor by
// GetTriangleMeshData.
bool LayRigidBodyManipulator::IsTriangleMesh() {
    return body_ && body_->GetFirstShape() && body_->GetFirstShape()->GetType() == RD::kTriangleMesh;
}
const void* LayRigidBodyManipulator::GetTriangleMeshData() {
    if (!IsTriangleMesh()) return nullptr;
    return body_->GetFirstShape()->GetShapeData()->meshData;
}
// The pointer is kept on the body, not on the handle, so every handle attached to the same body
// sees the same value.
void LayRigidBodyManipulator::SetUserData(void* data) {
    if (body_) body_->SetUserData(data);
}
void* LayRigidBodyManipulator::GetUserData() { return body_ ? body_->GetUserData() : nullptr; }
// Contacts reach listeners only after this has been set, and only if the owner's property returns
// the handle that carries them.
void LayRigidBodyManipulator::SetLayoutOwner(Calyra::Layout::ILayoutInstanceObject* owner) {
    if (body_) body_->SetOwner(owner, kLayoutOwnerKind);
}
Calyra::Layout::ILayoutInstanceObject* LayRigidBodyManipulator::GetLayoutOwner() {
    if (!body_ || body_->GetOwnerKind() != kLayoutOwnerKind) return nullptr;
    return static_cast<Calyra::Layout::ILayoutInstanceObject*>(body_->GetOwner());
}
// The bits are kept but read as signed, so 0xFFFFFFFF reaches the body as -1.
void LayRigidBodyManipulator::SetShapeUserValue(std::uint32_t value) {
    if (body_) body_->SetShapeUserValue(std::int32_t(value));
}
// Compares body ids rather than handle addresses, since one body can have several handles, such as
// the temporary ones made for contacts and ray hits.
bool LayRigidBodyManipulator::IsSameBody(CK::ILayRigidBodyManipulator* other) {
    return other && other->GetBodyId() == GetBodyId();
}

// ---- The manager

LayPhysicsManager::LayPhysicsManager() {
    // Fills the pool up front. All the handles are taken before the first is released; releasing
    // each at once would hand the same one out again and leave a single handle in the pool.
    LayRigidBodyManipulator* made[kInitialHandles] = {};
    for (auto& h : made) h = AcquireManipulator();
    for (auto* h : made)
        if (h) h->Release();
}

LayPhysicsManager::~LayPhysicsManager() { ReleaseAll(); }

// Deletes the handles waiting in the pool. Those still referenced are not in it, and their last
// Release calls back into this manager, so they must be released while it still exists.
void LayPhysicsManager::ReleaseAll() {
    poolLock_.Enter();
    while (pool_.GetCount()) {
        LayRigidBodyManipulator* h = pool_[0];
        pool_.RemoveSwap(0);
        delete h;
    }
    pool_.Reset();
    poolLock_.Leave();
}

LayRigidBodyManipulator* LayPhysicsManager::AcquireManipulator() {
    poolLock_.Enter();
    LayRigidBodyManipulator* h = nullptr;
    if (pool_.GetCount()) {
        h = pool_[0];
        pool_.RemoveSwap(0);
    } else {
        // Uses up one planned failure. A failed exchange reloads the counter, while a successful
        // one leaves the local value above 0, which skips the allocation. With the counter at 2
        // and an empty pool, two calls return null and the third allocates.
        int fail = gFailAllocations.load();
        while (fail > 0 && !gFailAllocations.compare_exchange_weak(fail, fail - 1)) {
        }
        if (fail <= 0) h = new (Calyra::LayTag(kLabel)) LayRigidBodyManipulator(this);
    }
    // The caller receives the handle with one reference and must balance it with Release.
    if (h) h->refCount_ = 1;
    poolLock_.Leave();
    return h;
}

// A null body gives null without taking a handle from the pool. With owns set, the last Release
// also deletes the body.
LayRigidBodyManipulator* LayPhysicsManager::AcquireManipulator(RigidBody* body, bool owns) {
    if (!body) return nullptr;
    LayRigidBodyManipulator* h = AcquireManipulator();
    if (h) h->AttachBody(body, owns);
    return h;
}

void LayPhysicsManager::ReturnToPool(LayRigidBodyManipulator* handle) {
    poolLock_.Enter();
    if (!pool_.PushBack(handle)) delete handle;  // the pool could not grow: nothing keeps it
    poolLock_.Leave();
}

std::size_t LayPhysicsManager::GetPoolCount() {
    poolLock_.Enter();
    const std::size_t n = pool_.GetCount();
    poolLock_.Leave();
    return n;
}

// Looked up on each call instead of being cached, so a scene change is picked up. Null when the
// system, the scene or its physics host is absent.
RD::World* LayPhysicsManager::GetWorld() const {
    Calyra::API::Interfaces::ILayoutSystem* system = Calyra::GetLayoutSystem();
    Common::ISceneObject::IWorld* scene = system ? system->GetScene() : nullptr;
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* host = scene ? scene->GetPhysicsHost() : nullptr;
    return host ? host->GetWorld() : nullptr;
}

CK::ILayRigidBodyManipulator* LayPhysicsManager::CreateRigidBody() {
    RD::World* world = GetWorld();
    if (!world) return nullptr;
    // The handle is taken before the body is created, so running out of handles leaves no body to
    // undo.
    LayRigidBodyManipulator* h = AcquireManipulator();
    if (!h) return nullptr;
    RigidBody* body = world->CreateRigidBody();
    if (!body) {
        h->Release();
        return nullptr;
    }
    h->AttachBody(body, true);
    return h;
}

bool LayPhysicsManager::Raycast(const RaycastQuery& q, RaycastResult& result, std::int32_t treeSelector) {
    RD::World* world = GetWorld();
    if (!world) return false;
    const Vector origin(q.origin[0], q.origin[1], q.origin[2], 1.0f);
    const Vector direction(q.direction[0], q.direction[1], q.direction[2], 0.0f);
    RD::RaycastHit hit;
    world->RaycastDirection(&hit, &origin, &direction, q.groupMask, q.maxDistance, nullptr, treeSelector, nullptr);
    // On a miss the result keeps what it held before; callers must go by the return value.
    if (!hit.shapeObject) return false;
    std::memcpy(result.position, &hit.point, sizeof result.position);
    std::memcpy(result.normal, &hit.normal, sizeof result.normal);
    result.triangle = hit.triangle;
    if (LayRigidBodyManipulator* h = AcquireManipulator(hit.body, false)) {
        result.SetHitBody(h);
        result.shape = hit.shapeObject;
        // The result has to hold its own reference by now, because the one acquired for this hit
        // ends here.
        h->Release();
    } else {
        // No handle: the result must not pair the new position with the previous body.
        result.SetHitBody(nullptr);
        result.shape = nullptr;
    }
    return true;
}

// Finds the first item of the kind at or after position first; a negative start counts as 0. index
// and size are written only on success. The data must really be as long as its word 8 says, since
// every check is made against that total.
const unsigned char* LayPhysicsManager::FindItem(const void* meshData, std::uint16_t kind, std::int32_t first,
                                                 std::int32_t* index, std::uint32_t* size) const {
    if (!meshData) return nullptr;
    const auto* m = static_cast<const unsigned char*>(meshData);
    const std::uint64_t total = Read<std::uint32_t>(m, 8);
    // The last header word read below starts at byte 120 and ends at 124.
    if (total < 124) return nullptr;
    const std::uint16_t count = Read<std::uint16_t>(m, 108);
    const std::uint64_t kinds = Read<std::uint32_t>(m, 112), sizes = Read<std::uint32_t>(m, 116),
                        offsets = Read<std::uint32_t>(m, 120);
    // The sums are made in 64 bits so they cannot wrap. A kinds offset of 0xFFFFFFFE with 3 items
    // ends at 4294967300 and is refused; in 32 bits it would wrap to 4 and pass.
    if (kinds + 2ull * count > total || sizes + 4ull * count > total || offsets + 4ull * count > total) return nullptr;
    for (std::int32_t i = first < 0 ? 0 : first; i < count; ++i) {
        if (Read<std::uint16_t>(m, std::size_t(kinds) + 2u * std::size_t(i)) != kind) continue;
        const std::uint64_t at = Read<std::uint32_t>(m, std::size_t(offsets) + 4u * std::size_t(i));
        const std::uint32_t bytes = Read<std::uint32_t>(m, std::size_t(sizes) + 4u * std::size_t(i));
        // A matching item that runs past the end stops the search; later items of the same kind
        // are not tried.
        if (at + bytes > total) return nullptr;
        *index = i;
        *size = bytes;
        return m + at;
    }
    return nullptr;
}

// position is both the start and the result, and stays unchanged when nothing is found. To go on,
// pass the found position plus 1: with kinds 7, 30, 7, a search for 7 from 0 gives 0, and from 1
// gives 2.
const void* LayPhysicsManager::FindMeshItem(const void* meshData, std::uint16_t kind, std::int32_t* position) {
    std::int32_t index = 0;
    std::uint32_t size = 0;
    const unsigned char* item = FindItem(meshData, kind, position ? *position : 0, &index, &size);
    if (item && position) *position = index;
    return item;
}

// Checks the first attribute table item once, so that the column getters can follow its offsets
// without checking again. Hand those getters only a pointer returned from here, or null. A missing
// table gives null silently; a malformed one is logged as well.
const void* LayPhysicsManager::FindAttributeTable(const void* meshData) {
    std::int32_t index = 0;
    std::uint32_t size = 0;
    const unsigned char* t = FindItem(meshData, kAttributeTableItem, 0, &index, &size);
    if (!t) return nullptr;
    auto refuse = [&](const char* why) -> const void* {
        char line[160];
        std::snprintf(line, sizeof line, "[Lay] Kinet: attribute table refused: %s\n", why);
        EngineLog(line, 2);
        return nullptr;
    };
    // The words at 12 and 16 are read next, and the second ends at byte 20.
    if (size < 20) return refuse("shorter than its header");
    const std::uint64_t count = Read<std::uint32_t>(t, 12), columns = Read<std::uint32_t>(t, 16);
    // Proves that all the records are readable before the loop touches them. In an item of 100
    // bytes with records from 20, two columns end at 84 and fit; three would end at 116 and are
    // refused.
    if (columns + 32ull * count > size) return refuse("its columns lie outside the item");
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char* c = t + columns + 32u * i;
        const std::uint64_t data = Read<std::uint32_t>(c, 0), name = Read<std::uint32_t>(c, 4),
                            bytes = Read<std::uint32_t>(c, 8);
        if (data + bytes > size) return refuse("a column's data lies outside the item");
        // The name must also have its terminating zero inside the item, because it is returned as
        // a plain C string.
        if (name >= size || !std::memchr(t + name, 0, std::size_t(size - name)))
            return refuse("a column's name lies outside the item");
    }
    return t;
}

std::uint32_t LayPhysicsManager::GetAttributeColumnCount(const void* table) { return Columns(table); }
const char* LayPhysicsManager::GetAttributeColumnName(const void* table, std::uint32_t i) {
    const unsigned char* c = Column(table, i);
    return c ? reinterpret_cast<const char*>(static_cast<const unsigned char*>(table) + Read<std::uint32_t>(c, 4))
             : nullptr;
}
std::uint32_t LayPhysicsManager::GetAttributeColumnSize(const void* table, std::uint32_t i) {
    const unsigned char* c = Column(table, i);
    return c ? Read<std::uint32_t>(c, 8) : 0u;
}
std::uint32_t LayPhysicsManager::GetAttributeColumnStride(const void* table, std::uint32_t i) {
    const unsigned char* c = Column(table, i);
    return c ? Read<std::uint32_t>(c, 12) : 0u;
}
// Data and name offsets count from the start of the table, not from the column record. The pointer
// leads into the mesh data and lives only as long as that does.
const void* LayPhysicsManager::GetAttributeColumnData(const void* table, std::uint32_t i) {
    const unsigned char* c = Column(table, i);
    return c ? static_cast<const unsigned char*>(table) + Read<std::uint32_t>(c, 0) : nullptr;
}
bool LayPhysicsManager::GetAttributeColumnFlag(const void* table, std::uint32_t i) {
    const unsigned char* c = Column(table, i);
    return c && (c[16] & 1);
}

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Kinet
