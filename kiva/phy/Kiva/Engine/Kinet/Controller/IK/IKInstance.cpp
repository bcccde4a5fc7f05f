/*
 * Turns the IK object records of a physics resource into live IK objects and drives them with the
 * instance's blend. CreateObjects walks the records, takes an element from the pools for each
 * usable one, initializes it and enters it both in the step list and in a table by record index.
 * AdvanceTime then passes weight and time scale to the list and steps it. The record is kept as an
 * offset and resolved again on use, so Update can rebuild the objects after the resource has
 * moved. Queries such as CollectJoints and FindIKObject read the records, not the objects.
 */
#include <Kiva/Engine/Kinet/Controller/IK/IKInstance.h>

#include <cstring>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/IKDynamics/ConstraintDirectionIKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/FootIKObjects.h>
#include <Kiva/Engine/Kinet/IKDynamics/HipIKObjects.h>
#include <Kiva/Engine/Kinet/IKDynamics/LookAtIKObject.h>

namespace Varn::Kiva::Engine::Kinet::Controller::IK {

using namespace IKDynamics;

namespace {

// Stands in for a missing name, since a null argument for %s is undefined behaviour in
// printf-style formatting.
const char* Text(const char* name) { return name ? name : "(null)"; }

// The IK object record i of an IK record, null for a zero entry.
const unsigned char* ObjectRecord(const unsigned char* ikRecord, std::uint32_t i) {
    // The field at byte 24 leads to a table of 4-byte entries, so record 3 is followed from byte
    // 12 of that table.
    const unsigned char* entries = IKRecord::Follow(ikRecord, 24);
    return entries ? IKRecord::Follow(entries, 4 * std::size_t(i)) : nullptr;
}

// Counts as zero when the table does not resolve, so loops over the records end at once whatever
// the count field holds.
std::uint32_t ObjectRecordCount(const unsigned char* ikRecord) {
    return IKRecord::Follow(ikRecord, 24) ? IKRecord::U32(ikRecord, 28) : 0;
}

// The default covers kHipRotateType, the one supported kind without its own case; CreateObjects
// has already turned unsupported types away. A new supported kind needs a case here or it reports
// the hip rotate message.
const char* FailureMessage(std::int32_t type) {
    switch (type) {
    case kTwoJointType: return "TwoJointIKObject初期化に失敗";
    case kLookAtType: return "LookAtIKObject初期化に失敗";
    case kConstraintDirectionType: return "ConstraintDirectionIKObject初期化に失敗";
    case kFootPlacementType: return "FootPlacementIKObject初期化に失敗";
    case kFootFixationType: return "FootFixationIKObject初期化に失敗";
    case kJointFixationType: return "JointFixationIKObject初期化に失敗";
    case kJointPlacementType: return "JointPlacementIKObject初期化に失敗";
    case kHipAdjustmentType: return "HipAdjustmentIKObject初期化に失敗";
    default: return "HipRotateIKObject初期化に失敗";
    }
}

// The kind's own Initialize; false for a kind this build does not make.
bool InitializeKind(IKObject* object, std::int32_t type, const IKObjectSetup& setup) {
    // The casts are unchecked: type must be the one the object was fetched with from the pools, as
    // CreateObjects does.
    switch (type) {
    case kConstraintDirectionType: return static_cast<ConstraintDirectionIKObject*>(object)->Initialize(setup);
    case kFootPlacementType: return static_cast<FootPlacementIKObject*>(object)->Initialize(setup);
    case kFootFixationType: return static_cast<FootFixationIKObject*>(object)->Initialize(setup);
    case kHipAdjustmentType: return static_cast<HipAdjustmentIKObject*>(object)->Initialize(setup);
    case kHipRotateType: return static_cast<HipRotateIKObject*>(object)->Initialize(setup);
    case kJointFixationType: return static_cast<JointFixationIKObject*>(object)->Initialize(setup);
    case kJointPlacementType: return static_cast<JointPlacementIKObject*>(object)->Initialize(setup);
    case kTwoJointType: return static_cast<TwoJointIKObject*>(object)->Initialize(setup);
    case kLookAtType: return static_cast<LookAtIKObject*>(object)->Initialize(setup);
    default: return false;
    }
}

// The kinds this build makes objects of.
bool Supported(std::int32_t type) {
    // Checked before a pool element is taken. Keep it in step with InitializeKind and
    // IKObjectPools::Get, or a kind passes here and then fails to be made.
    switch (type) {
    case kConstraintDirectionType:
    case kFootPlacementType:
    case kFootFixationType:
    case kHipAdjustmentType:
    case kHipRotateType:
    case kJointFixationType:
    case kJointPlacementType:
    case kTwoJointType:
    case kLookAtType: return true;
    default: return false;
    }
}

// The kinds that probe the ground.
bool TakesRaycast(std::int32_t type) {
    // Other kinds get a null raycast in their setup, even when the instance has one.
    return type == kFootPlacementType || type == kJointPlacementType || type == kHipAdjustmentType ||
           type == kHipRotateType;
}

// Joint-name fields of each kind byte: the record's own, then a nested entry table
// (array field, count field) with the fields of each entry.
struct JointFields {
    // The numbers are byte offsets into a record or a table entry. An entryCount of 0 marks a kind
    // without a nested table, and tableAt and countAt are then not read.
    std::uint8_t own[4];
    std::uint8_t ownCount;
    std::uint8_t tableAt, countAt;
    std::uint8_t entry[3];
    std::uint8_t entryCount;
};

// The order of the offsets is the order in which CollectJoints reports the joints, so joint
// placement gives the name at 16 before the one at 12. A hip adjustment record with two table
// entries yields 1 + 2 * 3 = 7 names.
bool FieldsOf(std::uint8_t kind, JointFields& f) {
    switch (kind) {
    case kTwoJointRecord: f = {{12, 16, 20}, 3, 0, 0, {}, 0}; return true;
    case kLookAtRecord: f = {{20, 112}, 2, 12, 16, {12}, 1}; return true;
    case kConstraintDirectionRecord: f = {{20, 24}, 2, 12, 16, {12}, 1}; return true;
    case kFootPlacementRecord: f = {{12, 16, 20, 24}, 4, 0, 0, {}, 0}; return true;
    case kFootFixationRecord: f = {{12, 16, 20}, 3, 0, 0, {}, 0}; return true;
    case kJointFixationRecord: f = {{12, 16}, 2, 0, 0, {}, 0}; return true;
    case kJointPlacementRecord: f = {{16, 12}, 2, 0, 0, {}, 0}; return true;
    case kHipAdjustmentRecord: f = {{12}, 1, 24, 28, {20, 16, 12}, 3}; return true;
    case kHipRotateRecord: f = {{12}, 1, 20, 24, {20, 16, 12}, 3}; return true;
    default: return false;
    }
}

}  // namespace

IKInstance::IKInstance(PhysicsInstance* owner, IJointObjectProxy* joints, void* contextValue, IIKRaycast* raycast,
                       const void* record, NodeMemoryPointer* resourcePointer)
    : BaseInstance(kIKKind, owner),
      joints_(joints),
      raycast_(raycast),
      resourcePointer_(resourcePointer ? resourcePointer : &GetDumyPointer()),
      objects_(joints),
      contextValue_(contextValue) {
    // Set here and not in the initializer list because recordOffset_ is declared before
    // resourcePointer_, which the conversion needs. Offset 0 stands for no record.
    recordOffset_ = record ? resourcePointer_->ToOffset(record) : 0;
    CreateObjects(static_cast<const unsigned char*>(record), raycast);
}

// The objects live in the pools, so they must be stopped and dropped from the list before the
// pools destroy them.
IKInstance::~IKInstance() {
    ReleaseObjects();
    pools_.Release();
    objects_.Clear();
    byRecord_.Release();
}

// Resolved on each call because the resource can move; do not hold the pointer across a point
// where that may happen.
const unsigned char* IKInstance::GetIKRecord() const {
    return recordOffset_ ? static_cast<const unsigned char*>(resourcePointer_->ToPointer(recordOffset_)) : nullptr;
}

// Disable reaches the objects through the list, so it has to run before the list is cleared. The
// pool elements stay constructed for reuse.
void IKInstance::ReleaseObjects() {
    Disable(0.0f, kCurveLinear);
    objects_.Clear();
    byRecord_.Clear();
}

void IKInstance::CreateObjects(const unsigned char* record, IIKRaycast* raycast) {
    ReleaseObjects();
    // Done on the first call only, even for a null record. Later calls reuse the same elements, so
    // a kind with more records than were counted then gets null for the surplus.
    if (!pools_.IsAllocated()) pools_.Allocate(record);
    if (!record) return;
    const float scale = owner_ ? owner_->GetScale() : 1.0f;
    const char* ikName = IKRecord::Name(record, 4);
    const std::uint32_t n = ObjectRecordCount(record);
    byRecord_.Reserve(n);
    // Next free pool element of each kind. Records look-at, foot placement, look-at take look-at
    // 0, foot placement 0 and look-at 1.
    std::size_t next[kIKObjectTypeCount] = {};
    for (std::uint32_t i = 0; i < n; ++i) {
        // The null goes in before any check can skip the record, which keeps positions in
        // byRecord_ equal to record indices.
        byRecord_.PushBack(nullptr);
        const unsigned char* r = ObjectRecord(record, i);
        if (!r) {
            Base::Misc::Print("IKInstance: IK object record %u of %s is empty; skipped", i, Text(ikName));
            continue;
        }
        const std::int32_t type = TypeOfRecordKind(IKRecord::Kind(r));
        if (!Supported(type)) {
            Base::Misc::Print("物理Resource(%s)中のIKObject(%s)はサポートされていません。", Text(ikName),
                              Text(IKRecord::ObjectName(r)));
            continue;
        }
        // The index advances even if the object then fails to initialize, so a failed element is
        // passed over and not handed to the next record.
        IKObject* object = pools_.Get(type, next[type]++);
        bool made = false;
        if (object) {
            // A re-created object starts without the host's work; Update hands the kept ones back.
            object->SetRaycastWork(nullptr);
            object->SetResourcePointer(resourcePointer_);
            const IKObjectSetup setup{r, scale, joints_, TakesRaycast(type) ? raycast : nullptr};
            made = InitializeKind(object, type, setup);
            // An object joins the list only after its Initialize succeeded, so StepAll does not
            // meet a half-prepared one.
            made = made && objects_.Add(object);
        }
        if (!made) {
            Base::Misc::Print("%s", FailureMessage(type));
            continue;
        }
        // The size test covers a PushBack that could not grow the table; the object still runs but
        // cannot be found by record index.
        if (i < byRecord_.Size()) byRecord_[i] = object;
    }
}

void IKInstance::Enable(float time, std::int32_t curve) {
    // Read before the base call, which may change the enabled state. Enabling an instance that is
    // already going changes just the blend, while one that is still fading out has its objects
    // activated again.
    const bool wasGoing = running_ && IsEnabled();
    BaseInstance::Enable(time, curve);
    if (wasGoing) return;
    objects_.ActivateAll();
    running_ = 1;
}

void IKInstance::Disable(float time, std::int32_t curve) {
    BaseInstance::Disable(time, curve);
    // Look-at objects are stopped at once, the others after the blend. While it lasts, running_
    // stays set so that AdvanceTime can finish the stop.
    objects_.StopLookAt();
    if (IsBlending()) return;
    objects_.StopAllButLookAt();
    running_ = 0;
}

void IKInstance::Update(float) {
    const unsigned char* record = GetIKRecord();
    void* kept[kKeptRaycastWork];
    const std::size_t keep = objects_.Size() < kKeptRaycastWork ? objects_.Size() : kKeptRaycastWork;
    // Saved before CreateObjects, which clears the list and sets each object's work to null. With
    // 300 objects the first 256 keep theirs and the other 44 start without.
    for (std::size_t i = 0; i < keep; ++i) kept[i] = objects_[i]->GetRaycastWork();
    // Must be read before CreateObjects too, since releasing the old objects disables the
    // instance.
    const bool enabled = IsEnabled();
    CreateObjects(record, raycast_);
    // Work is matched by list position, and the second bound covers a rebuild that made fewer
    // objects than before.
    for (std::size_t i = 0; i < keep && i < objects_.Size(); ++i) objects_[i]->SetRaycastWork(kept[i]);
    if (enabled)
        Enable(0.0f, kCurveLinear);
    else
        Disable(0.0f, kCurveLinear);
    BaseInstance::Update(0.0f);
}

bool IKInstance::SkipRequested() const {
    const PhysicsHost* host = owner_ ? owner_->GetHost() : nullptr;
    return host && (host->GetFlags() & PhysicsHost::kFlagSkipIK);
}

// A requested skip returns before the base call, so the blend is not advanced here either.
// Otherwise the base goes first, so that the weight and blend state used below are those of this
// step.
void IKInstance::AdvanceTime(float step) {
    if (SkipRequested()) return;
    BaseInstance::AdvanceTime(step);
    objects_.SetInstanceWeight(weight_);
    if (running_) {
        // Completes a Disable that had to wait for its blend.
        if (!IsBlending() && !IsEnabled()) {
            objects_.StopAllButLookAt();
            running_ = 0;
        }
        // The rate is passed on when the counter is 0. A divisor of 0 or 1 does so on each running
        // step, a divisor of 3 on steps 0, 3 and 6.
        if (stepCounter_ == 0) objects_.SetTimeScale(TimeRate());
        if (++stepCounter_ >= stepDivisor_) stepCounter_ = 0;
    }
    // Comes after the running block so that a pause overrides the rate just set. The objects are
    // still stepped, with a time scale of 0.
    if (IsPaused()) objects_.SetTimeScale(0.0f);
    objects_.StepAll(step);
}

std::int32_t IKInstance::CollectJoints(std::int16_t* out, std::int32_t capacity) {
    const unsigned char* record = GetIKRecord();
    if (!record) return 0;
    std::int32_t count = 0;
    // Counts a name even when it finds no room or there is no joint proxy (joint -1). With
    // capacity 4 and 7 names it writes 4 and the total is 7, so a first call with a null out gives
    // the size needed.
    const auto add = [&](const unsigned char* r, std::size_t at) {
        const std::int32_t joint = joints_ ? joints_->FindJoint(IKRecord::Name(r, at)) : -1;
        if (out && count < capacity) out[count] = std::int16_t(joint);
        ++count;
    };
    const std::uint32_t n = ObjectRecordCount(record);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* r = ObjectRecord(record, i);
        JointFields f;
        if (!r || !FieldsOf(IKRecord::Kind(r), f)) continue;
        for (std::uint8_t k = 0; k < f.ownCount; ++k) add(r, f.own[k]);
        // Leaves before tableAt is followed, as it is just a filler 0 for these kinds.
        if (!f.entryCount) continue;
        const unsigned char* table = IKRecord::Follow(r, f.tableAt);
        const std::uint32_t entries = table ? IKRecord::U32(r, f.countAt) : 0;
        for (std::uint32_t e = 0; e < entries; ++e) {
            const unsigned char* entry = IKRecord::Follow(table, 4 * std::size_t(e));
            if (!entry) continue;
            for (std::uint8_t k = 0; k < f.entryCount; ++k) add(entry, f.entry[k]);
        }
    }
    return count;
}

void IKInstance::DebugDraw() {
    IDebugRenderable* renderer = GetDebugRenderer();
    if (!renderer) return;
    const IKDebugSettings& settings = IKDebugSettings::Get();
    // Bit 0 is inverted, bit 1 is passed as it is: flags of 3 turn the depth test off and set the
    // shape flag to 1.
    renderer->SetDepthTest(!(settings.flags & 1));
    renderer->SetShapeFlag(std::uint8_t((settings.flags >> 1) & 1));
    for (std::size_t i = 0; i < objects_.Size(); ++i)
        if (objects_[i] && settings.IsKindOn(objects_[i]->GetType())) objects_[i]->DebugDraw();
}

std::int32_t IKInstance::GetIKObjectCount() const {
    const unsigned char* record = GetIKRecord();
    return record ? std::int32_t(IKRecord::U32(record, 28)) : 0;
}

IKObject* IKInstance::GetIKObject(std::int32_t record) const {
    return record >= 0 && std::size_t(record) < byRecord_.Size() ? byRecord_[std::size_t(record)] : nullptr;
}

std::int32_t IKInstance::GetIKObjectType(std::int32_t record) const {
    const IKObject* object = GetIKObject(record);
    return object ? object->GetType() : -1;
}

// Searches the records, so it can return the index of one that made no object; GetIKObject then
// answers null for it.
std::int32_t IKInstance::FindIKObject(const char* name) const {
    const unsigned char* record = GetIKRecord();
    if (!record || !name) return -1;
    const std::uint32_t n = ObjectRecordCount(record);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* r = ObjectRecord(record, i);
        const char* own = r ? IKRecord::ObjectName(r) : nullptr;
        if (own && !std::strcmp(own, name)) return std::int32_t(i);
    }
    return -1;
}

// Index is a position in the step list, not a record index. If record 0 made no object, the object
// of record 1 is at list position 0. The type check makes the cast valid.
LookAtIKObject* IKInstance::LookAtAt(std::int32_t index) const {
    if (index < 0 || std::size_t(index) >= objects_.Size()) return nullptr;
    IKObject* o = objects_[std::size_t(index)];
    return o && o->GetType() == kLookAtType ? static_cast<LookAtIKObject*>(o) : nullptr;
}

void IKInstance::SetLookAtLimits(std::int32_t index, const Math::Vector& degrees) {
    LookAtIKObject* look = LookAtAt(index);
    if (!look) return;
    // Degrees to radians: a limit of 90 becomes about 1.5708.
    constexpr float k = 3.14159265f / 180.0f;
    look->SetLimits(degrees.x * k, degrees.y * k, degrees.z * k, degrees.w * k);
}

void IKInstance::SetLookAtJointParams(std::int32_t index, std::int32_t entry, const LookAtJointDegrees& degrees,
                                      float time) {
    LookAtIKObject* look = LookAtAt(index);
    if (!look) return;
    // Converted into a copy, leaving the caller's poses as they are; w is set to 0 and time is
    // passed on unchanged.
    LookAtJointDegrees radians;
    for (int p = 0; p < 8; ++p) {
        const Math::Vector& v = degrees.poses[p];
        radians.poses[p] = Math::Vector(v.x * 0.017453292f, v.y * 0.017453292f, v.z * 0.017453292f, 0.0f);
    }
    look->SetJointParams(entry, radians, time);
}

std::int32_t IKInstance::FindLookAtJoint(const char* name) const {
    const unsigned char* record = GetIKRecord();
    if (!record || !name) return -1;
    const std::uint32_t n = ObjectRecordCount(record);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* r = ObjectRecord(record, i);
        // The offsets 12 and 16 used below are those of a look-at record's joint table, as in
        // FieldsOf. The result is the entry's index within the first record that matches and does
        // not tell which record that was.
        if (!r || IKRecord::Kind(r) != kLookAtRecord) continue;
        const unsigned char* table = IKRecord::Follow(r, 12);
        const std::uint32_t entries = table ? IKRecord::U32(r, 16) : 0;
        for (std::uint32_t e = 0; e < entries; ++e) {
            const unsigned char* entry = IKRecord::Follow(table, 4 * std::size_t(e));
            const char* own = entry ? IKRecord::Name(entry, 12) : nullptr;
            if (own && !std::strcmp(own, name)) return std::int32_t(e);
        }
    }
    return -1;
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller::IK
