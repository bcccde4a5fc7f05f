/*
 * Reads bit fields from the attribute table of a collision mesh and builds the rigid bodies that
 * carry this collision. The base object gets its collision node in Setup or BindResources, and the
 * node's name leads to an optional host table; column and row reads prefer that table and
 * otherwise use the layout chunk's record. The instance property keeps the parent matrix and one
 * body, which SetupInstance makes and later matrix updates move. Notifications link the two: after
 * UnbindResources the listening properties let go of their bodies.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

AttributeTableResolverFunction AttributeTableResolver = nullptr;
AttributeBodyHookFunction AttributeBodyHook = nullptr;

namespace {

using ResourceNode = IAttributeBaseObject::ResourceNode;

// Entry sizes in bytes. A host column holds its name checksum at 0, a word at 4 and its layout in
// bytes 8 to 10; a record column has the same layout bytes, but chunk pointers to its name and
// word at 0 and 4.
constexpr std::uint32_t kHostHeader = 12;
constexpr std::uint32_t kHostColumn = 12;
constexpr std::uint32_t kRecordColumn = 12;
constexpr std::uint32_t kNamedValue = 16;
constexpr std::uint32_t kColumnRows = 24;
constexpr std::uint32_t kCollisionCode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("bhp");
constexpr const char* kLiftedCollision = "b_loc100_w049";

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

External::ILayPhysicsManager* Physics() {
    External::ILayExternalObjectManager* external = GetLayExternalObjectManager();
    return external ? external->GetPhysicsManager() : nullptr;
}

// The host table's size as its header claims it: header, columns, then rows x stride. 0
// when the claim does not fit in size bytes.
std::uint64_t HostClaim(const std::uint8_t* data, std::uint32_t size) {
    if (!data || size < kHostHeader) return 0;
    // The sum is taken in 64 bits so that huge counts cannot wrap to a small claim. With 3
    // columns, 10 rows and a stride of 8 it is 12 + 36 + 80 = 128; even an empty table claims 12,
    // so 0 can only mean failure.
    const std::uint64_t columns = Be32(data), rows = Be32(data + 4), stride = data[8];
    const std::uint64_t claim = kHostHeader + columns * kHostColumn + rows * stride;
    return claim <= size ? claim : 0;
}

}  // namespace

IAttributeBaseObject* AsAttributeBaseObject(ILayoutBaseObject* object) {
    return object && object->GetType() == AttributeBaseObject::kType ? static_cast<IAttributeBaseObject*>(object)
                                                                     : nullptr;
}

// Only the collision node is released, as the host table is held without a reference of its own.
AttributeBaseObject::~AttributeBaseObject() {
    if (collisionNode_) collisionNode_->Release();
    collisionNode_ = nullptr;
    hostTable_ = nullptr;
}

std::uint32_t AttributeBaseObject::GetResourceTypeCode(std::int32_t) { return kCollisionCode; }

ResourceNode* AttributeBaseObject::FindBoundResource(const std::uint32_t* typeCode, const ::FixedName* name) {
    if (!collisionNode_ || !typeCode || !name) return nullptr;
    return ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MatchesResource(collisionNode_, typeCode, *name)
               ? collisionNode_
               : nullptr;
}

void AttributeBaseObject::SetCollisionNode(ResourceNode* node) {
    // The new reference is taken before the old one is dropped, so passing the node already held
    // cannot destroy it in between.
    if (node) node->AddRef();
    if (collisionNode_) collisionNode_->Release();
    collisionNode_ = node;
    hostTable_ = nullptr;
    if (!AttributeTableResolver) return;
    char name[16] = {};
    // The table's name is the collision's with its first letter replaced by 'a', so b_x looks up
    // a_x. At most 15 characters are copied, and the zeroed buffer keeps the text terminated.
    if (node) std::strncpy(name, node->GetName(), sizeof name - 1);
    name[0] = 'a';
    SetHostTable(AttributeTableResolver(name));
}

void AttributeBaseObject::SetHostTable(ResourceNode* node) {
    if (!node) return;
    // The table's counts come from its data: one claiming more than its node holds would
    // send every read past it.
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle = node->GetDataHandle();
    const auto* data = handle ? static_cast<const std::uint8_t*>(handle->GetAddress()) : nullptr;
    const std::uint32_t size = handle ? handle->GetSize() : 0;
    if (HostClaim(data, size) == 0) {
        char line[160];
        std::snprintf(line, sizeof line, "[Lay] Attribute table %.15s does not fit in its %u bytes: not used\n",
                      node->GetName(), size);
        EngineLog(line, 2);
        return;
    }
    hostTable_ = node;
}

// Address, size and claim are checked again on each call, so a table whose data is gone or no
// longer fits yields null and the caller turns to the record. size is written only when a host
// table is set.
const std::uint8_t* AttributeBaseObject::HostBytes(std::uint32_t* size) const {
    if (!hostTable_) return nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle = hostTable_->GetDataHandle();
    const auto* data = handle ? static_cast<const std::uint8_t*>(handle->GetAddress()) : nullptr;
    *size = handle ? handle->GetSize() : 0;
    return HostClaim(data, *size) ? data : nullptr;
}

const ::FixedName* AttributeBaseObject::GetCollisionResourceName() {
    if (!core_.record) return nullptr;
    const std::uint32_t at = core_.chunk.Pointer(core_.record + 44);
    return reinterpret_cast<const ::FixedName*>(core_.chunk.At(at, sizeof(::FixedName)));
}

std::uint32_t AttributeBaseObject::GetColumnCount() {
    std::uint32_t size = 0;
    if (const std::uint8_t* host = HostBytes(&size)) return Be32(host);
    std::uint32_t count = 0;
    if (core_.record) core_.chunk.U32(core_.record + 56, &count);
    return count;
}

std::int32_t AttributeBaseObject::FindColumn(const char* name) {
    if (!name) return -1;
    std::uint32_t size = 0;
    if (const std::uint8_t* host = HostBytes(&size)) {
        // Host columns carry no text, only checksums, so the name is compared by its CRC. A miss
        // ends the search with -1; the record's columns are not tried.
        const std::uint32_t crc = NameCrc32(name), columns = Be32(host);
        for (std::uint32_t i = 0; i < columns; ++i)
            if (Be32(host + kHostHeader + kHostColumn * i) == crc) return std::int32_t(i);
        return -1;
    }
    std::uint8_t stride = 0;
    if (!core_.record || !core_.chunk.U8(core_.record + 49, &stride) || stride == 0) return -1;
    // The count is the record's word: the search ends where the column table leaves the chunk.
    const std::uint32_t columns = GetColumnCount();
    const std::uint32_t table = core_.chunk.Pointer(core_.record + 52);
    // The tested range grows with the index: column 2 needs 3 x 12 = 36 bytes from the table's
    // start before its name is read.
    for (std::uint32_t i = 0; i < columns && core_.chunk.At(table, kRecordColumn * (i + 1)); ++i) {
        const char* text = GetColumnName(std::int32_t(i));
        if (text && std::strcmp(text, name) == 0) return std::int32_t(i);
    }
    return -1;
}

// Names are read from the chunk record even when a host table is in use, as that table has only
// checksums.
const char* AttributeBaseObject::GetColumnName(std::int32_t column) {
    if (!core_.record || column < 0) return nullptr;
    const std::uint32_t table = core_.chunk.Pointer(core_.record + 52);
    std::uint32_t count = 0;
    core_.chunk.U32(core_.record + 56, &count);
    if (!table || std::uint32_t(column) >= count) return nullptr;
    return core_.chunk.Text(core_.chunk.Pointer(table + kRecordColumn * std::uint32_t(column)));
}

std::uint32_t AttributeBaseObject::GetColumnWord(std::int32_t column) {
    if (column < 0) return 0;
    std::uint32_t size = 0;
    if (const std::uint8_t* host = HostBytes(&size))
        return std::uint32_t(column) < Be32(host) ? Be32(host + kHostHeader + kHostColumn * std::uint32_t(column) + 4)
                                                  : 0;
    if (!core_.record) return 0;
    const std::uint32_t table = core_.chunk.Pointer(core_.record + 52);
    std::uint32_t count = 0, word = 0;
    core_.chunk.U32(core_.record + 56, &count);
    if (!table || std::uint32_t(column) >= count) return 0;
    // The record's column holds a pointer to the word, one step more than the host column, which
    // holds the word itself.
    core_.chunk.U32(core_.chunk.Pointer(table + kRecordColumn * std::uint32_t(column) + 4), &word);
    return word;
}

std::uint32_t AttributeBaseObject::GetRowCount(std::int32_t column) {
    std::uint32_t size = 0;
    if (const std::uint8_t* host = HostBytes(&size)) return Be32(host + 4);
    if (!core_.record || column < 0) return 0;
    // In the record each column has its own row count, 12 bytes into a 24-byte entry: column 2's
    // is at rows + 60. A host table has one count for all its columns.
    const std::uint32_t rows = core_.chunk.Pointer(core_.record + 28);
    std::uint32_t count = 0;
    if (!rows || !core_.chunk.U32(rows + kColumnRows * std::uint32_t(column) + 12, &count)) return 0;
    return count;
}

// The first row follows the header and the column entries, so 3 host columns put it at byte 12 +
// 36 = 48. The pointer comes without a length; GetValue does its own range checks.
const std::uint8_t* AttributeBaseObject::GetRowData() {
    std::uint32_t size = 0;
    if (const std::uint8_t* host = HostBytes(&size)) return host + kHostHeader + kHostColumn * Be32(host);
    if (!core_.record) return nullptr;
    const std::uint32_t rows = core_.chunk.Pointer(core_.record + 64);
    return rows ? core_.chunk.Base() + rows : nullptr;
}

bool AttributeBaseObject::GetColumnLayout(std::int32_t column, ColumnLayout* out) {
    if (column < 0) return false;
    std::uint32_t size = 0;
    if (const std::uint8_t* host = HostBytes(&size)) {
        if (std::uint32_t(column) >= Be32(host)) return false;
        const std::uint8_t* c = host + kHostHeader + kHostColumn * std::uint32_t(column);
        *out = ColumnLayout{c[8], c[9], c[10], host[8]};
        return true;
    }
    if (!core_.record) return false;
    const std::uint32_t table = core_.chunk.Pointer(core_.record + 52);
    std::uint32_t count = 0;
    core_.chunk.U32(core_.record + 56, &count);
    const std::uint8_t* c =
        std::uint32_t(column) < count ? core_.chunk.At(table + kRecordColumn * std::uint32_t(column), 12) : nullptr;
    std::uint8_t stride = 0;
    if (!c || !core_.chunk.U8(core_.record + 49, &stride)) return false;
    *out = ColumnLayout{c[8], c[9], c[10], stride};
    return true;
}

// Takes a bit field out of a row: the column's bytes are joined with the highest first, shifted
// down and masked. With 12 bits and a shift of 4 it reads 2 bytes; 0x12 0x34 becomes 0x1234 and
// then 0x123. Failure answers 0, which a caller cannot tell from a stored 0.
std::uint32_t AttributeBaseObject::GetValue(std::int32_t column, std::uint32_t row) {
    ColumnLayout layout;
    if (!GetColumnLayout(column, &layout)) return 0;
    // Shifts by 32 or more are undefined, and a row is often outside data: a triangle's code.
    if (layout.bits < 1 || layout.bits > 31 || row >= GetRowCount(column)) return 0;
    const std::uint32_t bytes = (layout.bits + 7) / 8;
    const std::uint64_t at = std::uint64_t(row) * layout.stride + layout.offset;
    const std::uint8_t* p = nullptr;
    std::uint32_t size = 0;
    if (const std::uint8_t* host = HostBytes(&size)) {
        const std::uint64_t start = kHostHeader + std::uint64_t(kHostColumn) * Be32(host);
        // The end is that of the claimed rows, not of the node's bytes. With 3 columns, 10 rows
        // and a stride of 8 the rows span 48 to 128; row 9 at offset 6 gives at = 78, so 2 bytes
        // just fit and a third would be refused.
        const std::uint64_t end = kHostHeader + std::uint64_t(kHostColumn) * Be32(host) +
                                  std::uint64_t(Be32(host + 4)) * host[8];
        if (start + at + bytes > end) return 0;
        p = host + start + at;
    } else {
        const std::uint32_t rows = core_.record ? core_.chunk.Pointer(core_.record + 64) : 0;
        // Offsets in the chunk are 32-bit: a sum past that range would wrap and be checked at a
        // wrong place, so it is refused first.
        if (!rows || at > 0xFFFFFFFFu - rows) return 0;
        p = core_.chunk.At(rows + std::uint32_t(at), bytes);
    }
    if (!p) return 0;
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) value = value << 8 | p[i];
    // A shift of 32 or more moves every bit out (the shift itself would be undefined).
    if (layout.shift >= 32) return 0;
    return (value >> layout.shift) & ((1u << layout.bits) - 1u);
}

std::uint32_t AttributeBaseObject::GetNamedValue(const char* name) {
    // While a host table is set, named values answer 0, even those stored in the record.
    if (hostTable_ || !name || !core_.record) return 0;
    const std::uint32_t table = core_.chunk.Pointer(core_.record + 36);
    std::uint32_t count = 0;
    core_.chunk.U32(core_.record + 40, &count);
    for (std::uint32_t i = 0; table && i < count; ++i) {
        const std::uint32_t entry = table + kNamedValue * i;
        if (!core_.chunk.At(entry, kNamedValue)) break;
        const char* text = core_.chunk.Text(core_.chunk.Pointer(entry));
        std::uint32_t value = 0;
        if (text && std::strcmp(text, name) == 0 && core_.chunk.U32(entry + 12, &value)) return value;
    }
    return 0;
}

// Makes a body with the collision shape, asks for its mesh data and lets the body go again.
// Nothing is kept here: the bodies of placed instances come from CreateBody.
void AttributeBaseObject::BuildTemporaryBody() {
    External::ILayPhysicsManager* physics = Physics();
    if (!collisionNode_ || !physics) return;
    External::Kinet::ILayRigidBodyManipulator* body = physics->CreateRigidBody();
    if (!body) return;
    External::Kinet::LayShapeDescriptor shape;
    shape.kind = 9;
    shape.data = collisionNode_;
    body->AddShape(shape);
    if (body->IsTriangleMesh()) (void)body->GetTriangleMeshData();
    body->Release();
}

void AttributeBaseObject::Setup(const LayoutSetupContext& context) {
    const LayoutResourceKey key{kCollisionCode, GetCollisionResourceName()};
    LayoutResourceResults results;
    RequestResources(context, &key, 1, &results);
    // SetCollisionNode takes its own reference before the results are reset, so the node no longer
    // depends on them. Without a result the object is left without a collision and
    // BuildTemporaryBody returns at once.
    SetCollisionNode(results.GetCount() ? results[0] : nullptr);
    results.Reset();
    BuildTemporaryBody();
}

void AttributeBaseObject::Refresh(bool rebuild) {
    if (rebuild) BuildTemporaryBody();
}

bool AttributeBaseObject::BindResources(ILayoutResourceBindInfo* info) {
    if (!info || info->GetBoundNodeCount() == 0) return false;
    ResourceNode* node = info->GetBoundNode(0);
    // An object that already has its node passes even when info is not usable: nothing is
    // replaced, but listeners are still told. Otherwise a missing node ends the call with false
    // and no notification.
    if (!collisionNode_ || info->IsUsable()) {
        if (!node) return false;
        if (node != collisionNode_) {
            SetCollisionNode(node);
            BuildTemporaryBody();
        }
    }
    // User data, when given, is the single listener to notify; without it the whole list is told.
    // It must be null or point to an ILayoutBaseObjectListener, as the cast checks nothing.
    auto* only = reinterpret_cast<ILayoutBaseObjectListener*>(info->GetUserData());
    if (only) NotifyBound(only);
    else core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify1);
    return true;
}

bool AttributeBaseObject::UnbindResources(LayoutResourceResults* releaseArray) {
    if (releaseArray) releaseArray->PushBack(collisionNode_);
    // The release array's owner drops the node; this object's reference goes with it.
    collisionNode_ = nullptr;
    hostTable_ = nullptr;
    // The pointers are cleared before the listeners hear of it, so a listener asking for a body
    // now gets null from CreateBody. Instance properties answer by dropping the body they hold.
    core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify2);
    return true;
}

// The caller owns the reference on the answered body. Scale goes into the shape, while position
// and rotation are set on the body; SetupInstance therefore passes the local scale apart from the
// rotation and translation.
External::Kinet::ILayRigidBodyManipulator* AttributeBaseObject::CreateBody(const Math::Matrix44& world,
                                                                          const Math::Vector& scale) {
    External::ILayPhysicsManager* physics = Physics();
    if (!collisionNode_ || !physics) return nullptr;
    External::Kinet::ILayRigidBodyManipulator* body = physics->CreateRigidBody();
    if (!body) return nullptr;
    External::Kinet::LayShapeDescriptor shape;
    shape.kind = 9;
    shape.data = collisionNode_;
    shape.scale[0] = scale.x, shape.scale[1] = scale.y, shape.scale[2] = scale.z;
    body->AddShape(shape);
    Math::Vector at(world.row[3].x, world.row[3].y, world.row[3].z, 1.0f);
    body->SetPosition(at);
    // This one model was placed 100 or 200 units too high in the data.
    if (std::strcmp(collisionNode_->GetName(), kLiftedCollision) == 0) {
        // At most one step is taken, the larger tested first: 300 becomes 100, 180 becomes 80 and
        // 120 stays. Exactly 250 falls to the second test and becomes 150.
        if (at.y > 250.0f) at.y -= 200.0f;
        else if (at.y > 150.0f) at.y -= 100.0f;
        body->SetPosition(at);
    }
    Math::Matrix44 rotation = world;
    rotation.row[3] = Math::Vector(0, 0, 0, 1);
    body->SetRotationMatrix(rotation);
    body->Unnamed14(1);
    std::uint8_t group = 0;
    if (core_.record) core_.chunk.U8(core_.record + 48, &group);
    body->SetCollisionGroup(group);
    body->SetBodySwitchA(true);
    return body;
}

// matrix is the parent's transform, with null standing for identity. The answer is true on every
// path, so a caller cannot tell from it whether a body was made.
bool AttributeBaseObject::SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) {
    if (!instance) return true;
    Math::Matrix44 identity, local, world;
    identity.setIdentity();
    instance->GetLocalRotationTranslationMatrix(&local);
    (matrix ? *matrix : identity).multiply(world, local);
    ILayoutInstanceObjectProperty* property = instance->GetProperty();
    if (!property || property->GetType() != kType) return true;
    auto* attribute = static_cast<AttributeInstanceObjectProperty*>(property);
    // No layout defines its enabled units yet: every unit counts as enabled.
    if (!attribute->GetRigidBodyManipulator()) {
        Math::Vector scale;
        instance->GetLocalScale(&scale);
        if (External::Kinet::ILayRigidBodyManipulator* body = CreateBody(world, scale)) {
            body->SetLayoutOwner(instance);
            // The property takes its own reference before the one from CreateBody is released; in
            // the other order the body could be gone first. A body already held is neither rebuilt
            // nor moved here.
            attribute->SetRigidBodyManipulator(body);
            body->Release();
        }
    }
    if (AttributeBodyHook) AttributeBodyHook(instance->GetId());
    return true;
}

// The property holds one reference on its body; passing null gives it up, and passing the same
// body again changes nothing.
void AttributeInstanceObjectProperty::SetRigidBodyManipulator(RigidBodyManipulator* manipulator) {
    if (manipulator == manipulator_) return;
    if (manipulator) manipulator->AddRef();
    if (manipulator_) manipulator_->Release();
    manipulator_ = manipulator;
}

void AttributeInstanceObjectProperty::UpdateBodyTransform(const Math::Matrix44& matrix) {
    ILayoutInstanceObject* instance = GetInstanceObject();
    if (!manipulator_ || !instance) return;
    Math::Matrix44 local, world;
    instance->GetLocalMatrix(&local);
    matrix.multiply(world, local);
    PlaceBody(manipulator_, world);
}

void AttributeInstanceObjectProperty::UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject*) {
    // The parent is stored even while there is no body, so one made later starts from it. The
    // matrix is then read back from parent_, so the body is placed by the same values that
    // OnChanged and SetupFromBase use.
    MatrixToParentRows(parent, parent_);
    Math::Matrix44 stored;
    ParentRowsToMatrix(parent_, &stored);
    UpdateBodyTransform(stored);
}

// Places the body again from the stored parent and the instance's current local matrix. The
// changed mark is cleared only after that.
void AttributeInstanceObjectProperty::OnChanged(ILayoutInstanceObject* instance) {
    Math::Matrix44 stored;
    ParentRowsToMatrix(parent_, &stored);
    UpdateBodyTransform(stored);
    if (instance) instance->SetChanged(false);
}

void AttributeInstanceObjectProperty::SetupFromBase() {
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (!base) return;
    Math::Matrix44 stored;
    ParentRowsToMatrix(parent_, &stored);
    base->OnInstanceSetup(instance, &stored);
}

void AttributeInstanceObjectProperty::OnBaseObjectNotify0(ILayoutBaseObject*) { SetupFromBase(); }

void AttributeInstanceObjectProperty::OnBaseObjectNotify1(ILayoutBaseObject* object) {
    base_.OnBaseObjectNotify1(object);
    SetupFromBase();
}

void AttributeInstanceObjectProperty::OnBaseObjectNotify2(ILayoutBaseObject* object) {
    base_.OnBaseObjectNotify2(object);
    // The body goes with the collision it was built from; a later SetupInstance finds none held
    // and can build a new one.
    SetRigidBodyManipulator(nullptr);
}

bool AttributeInstanceObjectProperty::InitializeTypeSpec() {
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (!base) return false;
    Math::Matrix44 stored;
    ParentRowsToMatrix(parent_, &stored);
    return base->SetupInstance(instance, &stored);
}

std::uint32_t AttributeInstanceObjectProperty::GetValueByNameForInstance(const char* name) {
    ILayoutInstanceObject* instance = GetInstanceObject();
    if (!instance || !name) return 0;
    // The instance's list: flags (bit 0: its own values), count, then 16-byte records.
    const ChunkView& chunk = instance->GetChunk();
    const std::uint32_t list = instance->GetUserDataBinary();
    std::uint32_t flags = 0, count = 0;
    // With bit 0 set the instance's list is final: a name not in it gives 0 and the base is not
    // asked. Entries start 8 bytes in, so entry 2 is at list + 40 and its value at list + 52.
    if (list && chunk.U32(list, &flags) && (flags & 1) && chunk.U32(list + 4, &count)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t entry = list + 8 + kNamedValue * i;
            if (!chunk.At(entry, kNamedValue)) break;
            const char* text = chunk.Text(chunk.Pointer(entry));
            std::uint32_t value = 0;
            if (text && std::strcmp(text, name) == 0 && chunk.U32(entry + 12, &value)) return value;
        }
        return 0;
    }
    IAttributeBaseObject* base = AsAttributeBaseObject(instance->GetBaseObject());
    return base ? base->GetNamedValue(name) : 0;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
