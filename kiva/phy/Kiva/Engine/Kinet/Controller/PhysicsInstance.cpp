/*
 * Keeps a model's physics objects in three parallel arrays (instance, record handle, resolver)
 * that share one slot number, and turns resource records into controller instances. Load and
 * AddObject put a record in the first slot whose handle is zero, then Create builds the instance
 * that the record's kind word selects. Calls by index then forward to that instance and pass over
 * slots that have none. A frame runs either as Step with phase 0 and then phase 1, or as StepAll
 * in plain slot order. Joint changes made by the instances reach the model when CommitJoints
 * flushes the shared joint proxy.
 */
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>

#include <atomic>
#include <cstring>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>
#include <Kiva/Engine/Kinet/Controller/ChainInstance.h>
#include <Kiva/Engine/Kinet/Controller/IK/IKInstance.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/Controller/PhbRecords.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>

namespace Varn::Kiva::Engine::Kinet::Controller {

using Phb::ListCount;
using Phb::ListRef;
using Phb::NameAt;
using Phb::Read;

namespace {

// Cycles through 1 to 0x7FFFFFFF, so the result is never 0 or negative: counter 0 gives 1, counter
// 0x7FFFFFFE gives 0x7FFFFFFF and the next one gives 1 again. Relaxed order is enough because
// callers need distinct numbers, not ordering with other memory.
std::int32_t NextOverlapUserValue() {
    static std::atomic<std::uint32_t> next{0};
    return std::int32_t(next.fetch_add(1, std::memory_order_relaxed) % 0x7FFFFFFFu + 1u);
}

}  // namespace

PhysicsInstance::PhysicsInstance(PhysicsHost* host) : host_(host), overlapUserValue_(NextOverlapUserValue()) {
    if (host_) host_->Register(this);
}

PhysicsInstance::~PhysicsInstance() {
    // Instances are deleted while this object is still registered, since they were built with the
    // host's world, cloth manager and IK list.
    Clear();
    if (host_) host_->Unregister(this);
}

// Passing this test only proves that the slot exists. The slot may still be empty, so callers test
// the object or record pointer afterwards.
bool PhysicsInstance::Valid(std::int32_t index, const char* operation) const {
    if (index >= 0 && std::size_t(index) < objects_.Size()) return true;
    Base::Misc::PrintWarning("PhysicsInstance::%s: no object %d of %u", operation, index, unsigned(objects_.Size()));
    return false;
}

BaseInstance* PhysicsInstance::GetObjectInstance(std::int32_t index) const {
    return index >= 0 && std::size_t(index) < objects_.Size() ? objects_[std::size_t(index)] : nullptr;
}

// Resolves the handle afresh on each call, which is what lets an image move between calls. Don't
// keep the returned pointer across a point where the image may move.
const unsigned char* PhysicsInstance::GetRecord(std::int32_t index) const {
    if (index < 0 || std::size_t(index) >= records_.Size() || !records_[std::size_t(index)]) return nullptr;
    return static_cast<const unsigned char*>(SlotResolver(std::size_t(index))->ToPointer(records_[std::size_t(index)]));
}

NodeMemoryPointer* PhysicsInstance::SlotResolver(std::size_t slot) const {
    NodeMemoryPointer* r = slot < resolvers_.Size() ? resolvers_[slot] : nullptr;
    return r ? r : &GetDumyPointer();
}

// The slot must be at most the current size. A slot equal to the size appends to all three arrays,
// which keeps their lengths equal.
void PhysicsInstance::PlaceObject(std::size_t slot, const void* record, NodeMemoryPointer* resolver) {
    // Each record keeps the resolver of the image it came from: two images live in two blocks
    // that move on their own.
    NodeMemoryPointer* r = resolver ? resolver : &GetDumyPointer();
    if (slot == objects_.Size()) {
        objects_.PushBack(nullptr);
        records_.PushBack(r->ToOffset(record));
        resolvers_.PushBack(r);
    } else {
        // The old pointer is overwritten without a delete, so the slot must not hold an instance.
        // Callers ensure this by choosing slots with a zero handle, and RemoveObject clears handle
        // and instance together.
        objects_[slot] = nullptr;
        records_[slot] = r->ToOffset(record);
        resolvers_[slot] = r;
    }
}

bool PhysicsInstance::Load(void* image, std::size_t size, NodeMemoryPointer* resolver) {
    if (!CheckPhbHeader(image, size)) return false;
    if (!resolver_) resolver_ = resolver ? resolver : &GetDumyPointer();
    NodeMemoryPointer* own = resolver ? resolver : &GetDumyPointer();
    const unsigned char* table = Phb::ObjectTable(image);
    const std::uint32_t n = ListCount(table);
    objects_.Reserve(objects_.Size() + n);
    records_.Reserve(records_.Size() + n);
    resolvers_.Reserve(resolvers_.Size() + n);
    // The search resumes behind the last slot filled, so records keep their table order. With
    // slots 0 and 2 taken and 1 free, three records land in 1, 3 and 4.
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* record = ListRef(table, i);
        if (!record) continue;
        std::size_t slot = next;
        while (slot < records_.Size() && records_[slot]) ++slot;
        // All three arrays must grant room before PlaceObject writes to any of them. If one
        // refuses, loading stops and the objects placed so far stay.
        if (slot == records_.Size() &&
            (!objects_.Grow(slot + 1) || !records_.Grow(slot + 1) || !resolvers_.Grow(slot + 1)))
            return true;
        PlaceObject(slot, record, own);
        next = slot + 1;
        Create(slot);
        const std::int32_t index = std::int32_t(slot);
        // Byte 12 of the record holds the initial state: nonzero enables both the object and its
        // output, zero disables the object. The time of 0 is passed so that no blend is asked for.
        // For a kind that Create doesn't know these calls have no effect.
        if (record[12]) {
            EnableObject(index, 0.0f, BaseInstance::kCurveLinear);
            EnableObjectOutput(index, 0.0f, BaseInstance::kCurveLinear);
        } else {
            DisableObject(index, 0.0f, BaseInstance::kCurveLinear);
        }
    }
    return true;
}

// Byte 12 isn't consulted here as it is in Load, so a caller who wants a definite state follows up
// with EnableObject or DisableObject. The answer is also -1 when the arrays can't grow.
std::int32_t PhysicsInstance::AddObject(const void* record) {
    if (!record) return -1;
    // Changes what GetResolver answers even after a Load. Objects loaded earlier are unaffected,
    // because each reads through its own entry in resolvers_.
    resolver_ = &GetDumyPointer();
    std::size_t slot = 0;
    while (slot < records_.Size() && records_[slot]) ++slot;
    if (slot == records_.Size() && (!objects_.Grow(slot + 1) || !records_.Grow(slot + 1) || !resolvers_.Grow(slot + 1)))
        return -1;
    PlaceObject(slot, record, resolver_);
    Create(slot);
    return std::int32_t(slot);
}

// Compares names in the records, not the instances, so a slot whose instance was never made is
// still found. With duplicate names the lowest slot wins.
std::int32_t PhysicsInstance::FindObject(const char* name) {
    if (!name) return -1;
    for (std::size_t i = 0; i < records_.Size(); ++i) {
        const unsigned char* r = GetRecord(std::int32_t(i));
        if (!r) continue;
        const char* own = NameAt(r + 4);
        if (own && !std::strcmp(own, name)) return std::int32_t(i);
    }
    return -1;
}

const char* PhysicsInstance::GetObjectName(std::int32_t index) {
    if (!Valid(index, "GetObjectName")) return "";
    const unsigned char* r = GetRecord(index);
    return r ? NameAt(r + 4) : "";
}

// Asks the instance, not the record: a slot with a record but no instance answers 0.
std::int32_t PhysicsInstance::GetObjectKind(std::int32_t index) {
    if (!Valid(index, "GetObjectKind")) return 0;
    BaseInstance* o = objects_[std::size_t(index)];
    return o ? o->GetKind() : 0;
}

// Calling it again is harmless, because a slot that has an instance is left as it is. Without a
// host the instances get null for the world, managers and lists. The joint proxy is passed as it
// stands now, and SetJointProxy does not itself hand a later one to instances already made.
void PhysicsInstance::Create(std::size_t slot) {
    if (objects_[slot]) return;
    const unsigned char* r = GetRecord(std::int32_t(slot));
    if (!r) return;
    RigidDynamics::World* world = host_ ? host_->GetWorld() : nullptr;
    BaseInstance* made = nullptr;
    switch (Read<std::uint32_t>(r, 0)) {
    case kStaticBodyKind:
        made = new StaticBodyInstance(this, world, r, proxy_, SlotResolver(slot));
        break;
    case kOverlapKind:
        made = new OverlapInstance(this, world, proxy_, r, SlotResolver(slot));
        break;
    case kChainKind:
        // Chains and wind groups are built in two steps: the constructor takes no record, so
        // Initialize must run before the instance is stored in the slot.
        if (auto* chain = new ChainInstance(this, host_ ? host_->GetClothManagerA() : nullptr, SlotResolver(slot))) {
            chain->Initialize(r, proxy_);
            made = chain;
        }
        break;
    case kIKKind:
        made = new IK::IKInstance(this, proxy_, host_ ? &host_->GetIKList() : nullptr,
                                  host_ ? host_->GetIKRaycast() : nullptr, r, SlotResolver(slot));
        break;
    case kClippingKind:
        made = new ClippingInstance(this, proxy_, r, SlotResolver(slot));
        break;
    case kWindGroupKind:
        if (auto* wind = new WindGroupInstance(this, SlotResolver(slot))) {
            wind->Initialize(r, proxy_);
            made = wind;
        }
        break;
    // An unknown kind keeps its record but gets no instance. The slot still counts as taken, so
    // other slot numbers are not disturbed.
    default:
        break;
    }
    objects_[slot] = made;
}

void PhysicsInstance::CreateObjectInstance(std::int32_t index) {
    if (Valid(index, "CreateObjectInstance")) Create(std::size_t(index));
}

void PhysicsInstance::EnableObject(std::int32_t index, float time, std::int32_t curve) {
    // A free slot is turned away here. One with a record but no instance gets its instance now,
    // which the Disable, Pause and Update calls below don't do.
    if (!Valid(index, "EnableObject") || !GetRecord(index)) return;
    if (!objects_[std::size_t(index)]) Create(std::size_t(index));
    if (BaseInstance* o = objects_[std::size_t(index)]) o->Enable(time, curve);
}

// Expands to a return on a bad index, so it fits only void functions. It ends in its own
// semicolon, which is why the uses have none.
#define SLOT_CALL(name, call)                                       \
    if (!Valid(index, name)) return;                                \
    if (BaseInstance* o = objects_[std::size_t(index)]) o->call;

void PhysicsInstance::DisableObject(std::int32_t index, float time, std::int32_t curve) {
    SLOT_CALL("DisableObject", Disable(time, curve))
}
void PhysicsInstance::EnableObjectOutput(std::int32_t index, float time, std::int32_t curve) {
    SLOT_CALL("EnableObjectOutput", EnableOutput(time, curve))
}
void PhysicsInstance::DisableObjectOutput(std::int32_t index, float time, std::int32_t curve) {
    SLOT_CALL("DisableObjectOutput", DisableOutput(time, curve))
}
void PhysicsInstance::PauseObject(std::int32_t index) { SLOT_CALL("PauseObject", Pause()) }
void PhysicsInstance::ResumeObject(std::int32_t index) { SLOT_CALL("ResumeObject", Resume()) }
void PhysicsInstance::UpdateObject(std::int32_t index, float time) { SLOT_CALL("UpdateObject", Update(time)) }

#undef SLOT_CALL

void PhysicsInstance::UpdateAllObjects(float time) {
    for (BaseInstance* o : objects_)
        if (o) o->Update(time);
}

void PhysicsInstance::RemoveObject(std::int32_t index) {
    if (!Valid(index, "RemoveObject")) return;
    delete objects_[std::size_t(index)];
    objects_[std::size_t(index)] = nullptr;
    // The zero handle is what marks the slot as free for Load and AddObject. The arrays aren't
    // shortened, so the other objects keep their numbers.
    records_[std::size_t(index)] = 0;
    resolvers_[std::size_t(index)] = nullptr;
}

void PhysicsInstance::Clear() {
    for (BaseInstance*& o : objects_) {
        delete o;
        // Cleared at once, so slots already handled read as empty while later instances are being
        // deleted.
        o = nullptr;
    }
    objects_.Release();
    records_.Release();
    resolvers_.Release();
}

void PhysicsInstance::SetChainIterationCount(std::uint8_t value) {
    for (BaseInstance* o : objects_)
        if (o && o->GetKind() == kChainKind) static_cast<ChainInstance*>(o)->SetCountValue(value);
}

// The chains stay in their slots and keep running. Joint transforms are restored first, then each
// chain drops its settled state and wind strengths.
void PhysicsInstance::ReleaseChains() {
    if (proxy_) proxy_->RestoreJointTransforms(true);
    for (BaseInstance* o : objects_) {
        if (!o || o->GetKind() != kChainKind) continue;
        auto* chain = static_cast<ChainInstance*>(o);
        chain->ClearSettled();
        chain->ClearWindStrengths();
    }
}

// Targets and target weights go to the objects of an IK instance, look-at settings to its
// look-at objects.
void PhysicsInstance::SetIKObjectsVector(std::int32_t index, const Math::Vector& v) {
    if (!Valid(index, "SetIKObjectsVector")) return;
    BaseInstance* o = objects_[std::size_t(index)];
    // The index may name any kind of object, so the kind test must come before the cast.
    if (o && o->GetKind() == kIKKind) static_cast<IK::IKInstance*>(o)->GetObjects().SetTarget(v);
}
void PhysicsInstance::SetIKObjectsValue(std::int32_t index, float value) {
    if (!Valid(index, "SetIKObjectsValue")) return;
    BaseInstance* o = objects_[std::size_t(index)];
    if (o && o->GetKind() == kIKKind) static_cast<IK::IKInstance*>(o)->GetObjects().SetTargetWeight(value);
}
void PhysicsInstance::SetLookAtAngles(std::int32_t index, std::int32_t object, const float* degrees) {
    if (!Valid(index, "SetLookAtAngles") || !degrees) return;
    BaseInstance* o = objects_[std::size_t(index)];
    if (o && o->GetKind() == kIKKind)
        static_cast<IK::IKInstance*>(o)->SetLookAtLimits(object,
                                                         Math::Vector(degrees[0], degrees[1], degrees[2], degrees[3]));
}
void PhysicsInstance::SetLookAtTarget(std::int32_t index, std::int32_t object, std::int32_t entry,
                                      const IKDynamics::LookAtJointDegrees& degrees, float time) {
    if (!Valid(index, "SetLookAtTarget")) return;
    BaseInstance* o = objects_[std::size_t(index)];
    if (o && o->GetKind() == kIKKind)
        static_cast<IK::IKInstance*>(o)->SetLookAtJointParams(object, entry, degrees, time);
}

void PhysicsInstance::CommitJoints() {
    if (proxy_) proxy_->UpdateDirtyJoints();
}

// Handles all slots before any instance advances, so liveness is sampled at one moment for the
// whole frame. StepPhase and StepRange don't call it, so code that uses them directly must.
void PhysicsInstance::PrepareStep() {
    for (BaseInstance* o : objects_) {
        if (!o) continue;
        o->SetCachedLive(o->IsLive());
        if (o->GetKind() == kClippingKind) static_cast<ClippingInstance*>(o)->ResetBounds();
    }
}

void PhysicsInstance::Step(std::int32_t phase, float time) {
    if (phase == 0) PrepareStep();
    StepPhase(phase, std::int32_t(objects_.Size()), time);
}

// With a chain in slot 0, an IK object in 1 and a body in 2, phase 0 advances slot 1 and phase 1
// advances 0 and then 2. The array size is read again on each pass, so a count that is too large
// is harmless.
void PhysicsInstance::StepPhase(std::int32_t phase, std::int32_t count, float time) {
    if (phase != 0 && phase != 1) return;
    for (std::int32_t i = 0; i < count && std::size_t(i) < objects_.Size(); ++i) {
        BaseInstance* o = objects_[std::size_t(i)];
        if (!o) continue;
        const bool ik = o->GetKind() == kIKKind;
        if (phase == 0 && ik) {
            o->AdvanceTime(time);
            // Flushed after each IK instance, so the next one starts from the joints this one
            // moved.
            CommitJoints();
        } else if (phase == 1 && !ik) {
            const bool chain = o->GetKind() == kChainKind;
            // A chain's pending request must be handled before its time advances, so that it takes
            // effect in this step.
            if (chain) o->RunPendingRequest();
            o->AdvanceTime(time);
            if (chain) CommitJoints();
        }
    }
}

void PhysicsInstance::StepAll(float time) {
    PrepareStep();
    // Unlike the phased route, IK instances get no head start here: slot order alone decides who
    // goes first.
    StepRange(0, std::int32_t(objects_.Size()), time);
}

// A negative first shortens the range instead of shifting it: first -2 with count 5 covers slots 0
// to 2. Joints are flushed once at the end, not between instances.
void PhysicsInstance::StepRange(std::int32_t first, std::int32_t count, float time) {
    for (std::int32_t i = first < 0 ? 0 : first; i < first + count && std::size_t(i) < objects_.Size(); ++i) {
        BaseInstance* o = objects_[std::size_t(i)];
        if (!o) continue;
        if (o->GetKind() == kChainKind) o->RunPendingRequest();
        o->AdvanceTime(time);
    }
    CommitJoints();
}

void* PhysicsInstance::GetOwnerGameObject() { return owner_ ? owner_->GetOwnerObject() : nullptr; }

// Compares addresses and never dereferences the argument, so it can test whether a remembered
// pointer is still held in a slot.
bool PhysicsInstance::HasObjectInstance(const BaseInstance* instance) const {
    if (!instance) return false;
    for (const BaseInstance* o : objects_)
        if (o == instance) return true;
    return false;
}

void* GetBodyGameObject(const RigidDynamics::RigidBody* body) {
    if (!body || !body->GetOwner()) return nullptr;
    // The owner kind tells which type the owner pointer really has, so it must be checked before
    // either cast. Other kinds answer null.
    switch (body->GetOwnerKind()) {
    case 2: {
        PhysicsInstance* physics = static_cast<BaseInstance*>(body->GetOwner())->GetOwner();
        return physics ? physics->GetOwnerGameObject() : nullptr;
    }
    case 1:
        return static_cast<IBodyGameOwner*>(body->GetOwner())->GetGameObject();
    default:
        return nullptr;
    }
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller
