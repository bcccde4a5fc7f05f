/*
 * Builds an overlap-only physics body from a layout record and turns that body's collision events
 * into listener calls. CreateInstanceRigidBody configures the body and gives it to the instance's
 * property, which holds a reference and hooks its collision listener in SetRigidBodyManipulator.
 * Events then enter through OnContact, which reports the contact first and, with crossing tracking
 * on, compares the other body's last two recorded positions. The parent rows in parent_ and the
 * lift in bottomFit_ are shared state for placement.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/TriggerBoxBaseObject.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {
// A zero record reads as 0, so an object without one has shape kind 0 and crossing tracking off.
std::uint8_t RecordByte(const ChunkView& chunk, std::uint32_t record, std::uint32_t at) {
    std::uint8_t value = 0;
    if (record) chunk.U8(record + at, &value);
    return value;
}
}  // namespace

std::uint8_t TriggerBoxBaseObject::GetShapeKind() { return RecordByte(core_.chunk, core_.record, 17); }
// Only bit 0 counts: a byte of 3 turns tracking on, a byte of 2 does not.
bool TriggerBoxBaseObject::IsCrossingTracked() { return (RecordByte(core_.chunk, core_.record, 18) & 1) != 0; }

// The body is fully configured before it is handed over, so the property does not receive one with
// its switches still unset. Null means no body could be made.
External::Kinet::ILayRigidBodyManipulator* TriggerBoxBaseObject::CreateInstanceRigidBody(
    ILayoutInstanceObject* instance, const Math::Matrix44* parent) {
    bool shaped = false;
    float h = 0.0f;
    External::Kinet::ILayRigidBodyManipulator* body = CreatePlacedBoxBody(instance, parent, GetShapeKind(), &shaped, &h);
    if (!body) return nullptr;
    body->Unnamed14(1);
    body->SetCollisionGroup(5);
    body->SetBodySwitchA(false);  // overlaps only
    body->SetLayoutOwner(instance);
    body->SetBodySwitchC(true);  // also told when the other body is the reporting one
    return GiveBodyToProperty<ITriggerBoxInstanceObjectProperty>(body, instance, kType, h);
}

TriggerBoxInstanceObjectProperty::TriggerBoxInstanceObjectProperty() = default;

TriggerBoxInstanceObjectProperty::~TriggerBoxInstanceObjectProperty() {
    // Unhook from the body first. Other holders may keep it alive, and it must not call into
    // collisionListener_ once this object is gone.
    SetRigidBodyManipulator(nullptr);
    listeners_.Reset();
    history_.Reset();
}

void TriggerBoxInstanceObjectProperty::SetRigidBodyManipulator(RigidBodyManipulator* manipulator) {
    // Setting the same body again must stop here: the Release below could drop the last reference
    // before AddRef runs.
    if (manipulator == manipulator_) return;
    if (manipulator_) {
        // The listener comes off while the reference is still held, since Release may end the
        // body's life.
        manipulator_->RemoveCollisionListener(&collisionListener_);
        manipulator_->Release();
    }
    manipulator_ = manipulator;
    if (manipulator_) {
        manipulator_->AddRef();
        manipulator_->AddCollisionListener(&collisionListener_);
    }
}

bool TriggerBoxInstanceObjectProperty::CreateRigidBody() {
    return CreateBodyUnderParentRows<ITriggerBoxBaseObject>(GetInstanceObject(), TriggerBoxBaseObject::kType, parent_);
}

void TriggerBoxInstanceObjectProperty::UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) {
    PlaceUnderParent(parent, parent_, Math::Vector(0, bottomFit_, 0, 1), instance, manipulator_);
}

// A change of the instance brings no new parent matrix, so the last stored parent is replayed
// through UpdateWorldMatrix.
void TriggerBoxInstanceObjectProperty::OnChanged(ILayoutInstanceObject* instance) {
    Math::Matrix44 parent;
    ParentRowsToMatrix(parent_, &parent);
    UpdateWorldMatrix(parent, instance);
}

bool TriggerBoxInstanceObjectProperty::InitializeTypeSpec() {
    SetupUnderParentRows(GetInstanceObject(), parent_);
    return true;
}

void TriggerBoxInstanceObjectProperty::TerminateTypeSpec() {
    ClearEventListeners();
    SetRigidBodyManipulator(nullptr);
}

void TriggerBoxInstanceObjectProperty::Dump(Common::ILayoutStringList* lines) {
    Common::AppendLine(lines, "RigidBody Manip: 0x%8p", static_cast<void*>(manipulator_));
    Common::AppendLine(lines, "BottomFit Offset(0, %.2f, 0)", double(bottomFit_));
}

// The result is parent * local * lift, worked out from the layout transforms and not read back
// from the physics body. Without an instance, local is the identity and the scale is 1.
void TriggerBoxInstanceObjectProperty::GetWorldMatrix(Math::Matrix44* out) {
    ILayoutInstanceObject* instance = GetInstanceObject();
    Math::Matrix44 offset, local, lifted, parent;
    Math::Vector scale(1, 1, 1, 0);
    local.setIdentity();
    if (instance) {
        instance->GetLocalScale(&scale);
        instance->GetLocalMatrix(&local);
    }
    // The local matrix carries the scale, so the lift is given in unscaled units.
    const float lift = scale.y != 0.0f ? bottomFit_ / scale.y : 0.0f;
    Math::Matrix44::makeTranslation(offset, Math::Vector(0, lift, 0, 1));
    ParentRowsToMatrix(parent_, &parent);
    local.multiply(lifted, offset);
    parent.multiply(*out, lifted);
}

void TriggerBoxInstanceObjectProperty::GetInverseWorldMatrix(Math::Matrix44* out) {
    Math::Matrix44 world;
    GetWorldMatrix(&world);
    world.inverseAffine(*out);
}

Math::Matrix44 TriggerBoxInstanceObjectProperty::GetInverseWorldMatrix() {
    Math::Matrix44 inverse;
    GetInverseWorldMatrix(&inverse);
    return inverse;
}

// Uses the body's own matrix, so the answer follows the physics pose. For an unrotated body at z =
// 10, a point at z = 12 gives local z 2 and is in front, z = 9 gives -1 and is behind, and z = 10
// counts as front. Without a body the world z is tested.
bool TriggerBoxInstanceObjectProperty::IsOnFrontSide(const Math::Vector& point) {
    Math::Matrix44 body, inverse;
    body.setIdentity();
    if (manipulator_) manipulator_->GetMatrix(&body);
    body.inverseAffine(inverse);
    Math::Vector local;
    inverse.transformPoint(local, point);
    return local.z >= 0.0f;
}

// There is no duplicate check here, and RemoveEventListener takes out one entry per call, so adds
// and removes should be paired.
void TriggerBoxInstanceObjectProperty::AddEventListener(ITriggerBoxEventListener* listener) {
    if (listener) listeners_.PushBack(listener);
}

void TriggerBoxInstanceObjectProperty::RemoveEventListener(ITriggerBoxEventListener* listener) {
    if (!listener) return;
    // A missing listener comes back as a negative index, so the sign is tested before the cast to
    // an unsigned size.
    const std::ptrdiff_t at = listeners_.Find(listener);
    if (at >= 0) listeners_.RemoveSwap(std::size_t(at));
}

const ITriggerBoxEventListener* TriggerBoxInstanceObjectProperty::GetEventListener(std::uint32_t index) const {
    return index < listeners_.GetCount() ? listeners_[index] : nullptr;
}
ITriggerBoxEventListener* TriggerBoxInstanceObjectProperty::GetEventListener(std::uint32_t index) {
    return index < listeners_.GetCount() ? listeners_[index] : nullptr;
}

// The pointer leads into history_, so do not keep it across later contacts, which may add or
// remove entries.
const TriggerBoxInstanceObjectProperty::PositionHistory* TriggerBoxInstanceObjectProperty::FindHistory(
    std::int64_t bodyId) const {
    for (std::size_t i = 0; i < history_.GetCount(); ++i)
        if (history_[i].bodyId == bodyId) return &history_[i];
    return nullptr;
}

// The other body must not be null. A body first seen at z = -1 gets -1 in both slots; at its next
// contact at z = 2 it holds previous -1 and current 2.
TriggerBoxInstanceObjectProperty::PositionHistory* TriggerBoxInstanceObjectProperty::RecordPosition(
    RigidBodyManipulator* other) {
    const std::int64_t id = other->GetBodyId();
    Math::Vector at;
    other->GetPosition(&at);
    for (std::size_t i = 0; i < history_.GetCount(); ++i) {
        PositionHistory& entry = history_[i];
        if (entry.bodyId != id) continue;
        // Shift before overwriting, or both slots would hold the new position and no crossing
        // would ever show.
        for (int k = 0; k < 3; ++k) entry.previous[k] = entry.current[k];
        entry.current[0] = at.x, entry.current[1] = at.y, entry.current[2] = at.z;
        return &entry;
    }
    // Both positions start equal, so a first contact cannot count as a crossing.
    const PositionHistory entry{{at.x, at.y, at.z}, {at.x, at.y, at.z}, id};
    if (!history_.PushBack(entry)) return nullptr;
    return &history_[history_.GetCount() - 1];
}

void TriggerBoxInstanceObjectProperty::OnContact(const External::Kinet::LayRigidBodyCollisionEvent& event) {
    // A kind above 2 is treated as an enter.
    const auto kind = event.kind <= kTriggerLeave ? TriggerContactKind(event.kind) : kTriggerEnter;
    RigidBodyManipulator* other = event.other;
    ILayoutInstanceObject* instance = GetInstanceObject();
    // The count is taken before any callback and the live count is tested too, so listeners added
    // or removed during a callback neither lengthen the loop nor make it read past the end.
    const std::size_t n = listeners_.GetCount();
    const bool active = other && other->IsActive();
    if (active) {
        const TriggerContactInfo info{other, instance};
        for (std::size_t i = 0; i < n && i < listeners_.GetCount(); ++i) listeners_[i]->OnTriggerContact(kind, &info);
    }
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (!other || !base || base->GetType() != TriggerBoxBaseObject::kType ||
        !static_cast<ITriggerBoxBaseObject*>(base)->IsCrossingTracked())
        return;
    // Forget the body on leaving, even an inactive one, so that a later return starts fresh and is
    // not compared with its old position.
    if (kind == kTriggerLeave) {
        const std::int64_t id = other->GetBodyId();
        for (std::size_t i = 0; i < history_.GetCount(); ++i)
            if (history_[i].bodyId == id) {
                history_.RemoveSwap(i);
                break;
            }
        return;
    }
    // Recording comes before the active test, so the history stays current for inactive bodies
    // although they trigger no callbacks.
    const PositionHistory* entry = RecordPosition(other);
    if (!entry || !active) return;
    // Both positions are tested against the box's present pose. Going from local z -1 to 2 gives
    // before = false and now = true, reported as side 1; a resting body gives no crossing even if
    // the box moves past it.
    const bool now = IsOnFrontSide(Math::Vector(entry->current[0], entry->current[1], entry->current[2], 1));
    const bool before = IsOnFrontSide(Math::Vector(entry->previous[0], entry->previous[1], entry->previous[2], 1));
    if (now == before) return;
    const TriggerCrossingInfo info{other, instance, std::uint8_t(now ? 1 : 0)};
    for (std::size_t i = 0; i < n && i < listeners_.GetCount(); ++i) listeners_[i]->OnTriggerCrossing(&info);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
