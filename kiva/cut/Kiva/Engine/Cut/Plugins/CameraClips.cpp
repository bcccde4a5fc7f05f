/*
 * Plays a camera resource over a clip's span and drives the matching camera of the game's
 * listener. OnEnter finds the resource node, builds the camera object from it and calls
 * StartCamera, which names, creates and activates the listener's camera. OnUpdate then advances
 * the object and places that camera, OnExit deactivates it and OnRelease deletes it. The name in
 * name_ ties these steps together: the listener's camera is looked up by it each time instead of
 * being kept as a pointer. LocalCameraClip differs in taking its camera data from the schedule's
 * own block, which adds a sub-handle and a node to release in order.
 */
#include <Kiva/Engine/Cut/Plugins/CameraClips.h>

#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

using Math::Matrix44;
using Math::Vector;

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

float F32(const std::uint8_t* p) {
    // The bits go through an integer and memcpy, which avoids reading a float through a pointer of
    // another type.
    const std::uint32_t bits = Sched::ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}


}  // namespace

void RegistCameraClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("CameraClip", &Sched::CreateClip<CameraClip>);
    clips.Regist("LocalCameraClip", &Sched::CreateClip<LocalCameraClip>);
}

CameraClip::~CameraClip() { DeleteCameraObject(); }

std::int32_t CameraClip::GetEndTime() const { return static_cast<std::int32_t>(Sched::ReadU32(record_ + 16)); }

ICutCameraListener* CameraClip::CameraListener() const { return holder_ ? holder_->GetCameraListener() : nullptr; }

// Clearing the pointer lets this run repeatedly, as it does when OnRelease is followed by the
// destructor. A null camera_ also tells the other methods that there is nothing to play.
void CameraClip::DeleteCameraObject() {
    delete camera_;
    camera_ = nullptr;
}

// The clip owns the object and registers itself for switch callbacks, which arrive in
// OnCameraSwitched. Creation can fail and leave camera_ null, so callers must check it before
// StartCamera.
void CameraClip::ReplaceCameraObject(CameraResourceNode* node) {
    DeleteCameraObject();
    camera_ = CameraObjectFactory(node).Create();
    if (camera_) camera_->AddSwitchListener(this);
}

void CameraClip::OnEnter(Sched::ClipParameter& parameter) {
    // Data older than version 2 is not played: the clip ends at once, before the base enter has
    // run.
    if (type_.Version() < 2) {
        SetForceEnd(true);
        return;
    }
    ClipBase::OnEnter(parameter);
    parameter_ = &parameter;
    // State from an earlier enter is reset here, so an old bind is not reused and a missing camera
    // is reported again.
    bound_ = false;
    missingReported_ = false;
    bind_ = CameraBindState{};
    ICutCameraListener* cameras = CameraListener();
    ICutResourceListener* resources = holder_ ? holder_->GetResourceListener() : nullptr;
    // Without these listeners the clip is not forced to end; it simply builds no camera object in
    // this enter.
    if (!cameras || !resources) return;

    const std::int32_t id = static_cast<std::int32_t>(Sched::ReadU32(record_ + 20));
    if (id < 0) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[WARNING][CameraClip] 不正Resourceです index=%d", static_cast<int>(id));
        SetForceEnd(true);
        return;
    }
    actor_ = parameter.GetActor(GetActorIndex());
    reference_ = parameter.GetResourceReference();

    // Stays null without a resource reference, so that case and a failed lookup share the error
    // path below.
    CameraResourceNode* node = nullptr;
    if (reference_) {
        ::FixedName name;
        reference_->CopyResourceName(name, id);
        node = ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<CameraResourceNode>(
            resources->FindResource(this, actor_, reference_, name, reference_->GetResourceType(id)));
    }
    if (!node) {
        // The misspelt tag is the one this message has always carried.
        ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[WARNIGN][CameraClip] カメラResourceがありません index=%d", static_cast<int>(id));
        SetForceEnd(true);
        return;
    }
    ReplaceCameraObject(node);
    if (!camera_) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[WARNING][CameraClip] camera object not made index=%d", static_cast<int>(id));
        SetForceEnd(true);
        return;
    }
    // The resource index here is 32 bits wide at 20, so the next field starts at 24.
    // LocalCameraClip has a 16-bit index at 20, which puts its first four offsets 2 lower.
    StartCamera(parameter, Layout{24, 26, 28, 30, CameraClipRecord::kBindAt});
}

// Shared by both camera clips, with the layout giving the field offsets. It needs actor_ and
// reference_ set beforehand, since each listener call passes them on.
void CameraClip::StartCamera(Sched::ClipParameter& parameter, const Layout& layout) {
    ICutCameraListener* cameras = CameraListener();
    if (!cameras) return;
    const std::uint8_t version = type_.Version();
    // Versions before 4 have no flags, so 0 is used, which means no bind and no forced activation.
    const std::uint8_t flags = version >= 4 ? record_[layout.flags] : 0;
    flags_ = flags;

    std::memset(name_, 0, sizeof name_);
    cameras->MakeCameraName(this, actor_, reference_, name_, sizeof name_);
    // The listener filled this buffer, so the last byte is set to zero to keep the name terminated
    // whatever was written.
    name_[sizeof name_ - 1] = 0;

    // The track property decides whether the camera starts active, and a missing property means
    // inactive. Flag bit 2 then overrides either result with active.
    active_ = false;
    if (const std::uint8_t* property =
            parameter.GetTrackProperty(GetTrackIndex(), Sched::ReadS16(record_ + layout.trackKind)))
        active_ = property[2] != 0;
    if (flags & 4) active_ = true;

    const std::uint16_t creation = Sched::ReadU16(record_ + layout.creation);
    // Version 2 records take this value from offset 16, the first bytes of the end time that
    // GetEndTime reads.
    const std::uint16_t activation = Sched::ReadU16(record_ + (version >= 3 ? layout.activation : 16));
    ICutCameraListener::ICamera* camera =
        cameras->CreateCamera(this, actor_, reference_, name_, creation, active_ ? 1 : 0);
    cameras->SetCameraActive(this, actor_, camera, name_, activation);

    if (flags & 1) {
        // Set even when the bind below fails. The bind is in force only if bind_.actor is set too,
        // which is why OnUpdate tests both.
        bound_ = true;
        ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr;
        // The record's own size bounds the bind record: a short one is never read.
        const std::int16_t size = Sched::ReadS16(record_);
        // The negative test has to come before the cast, since a negative size would become a huge
        // one and pass the comparison.
        if (!characters)
            ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[ERROR] Bind Camera：CharactorListener の取得に失敗しました");
        else if (size < 0 || std::size_t(size) < layout.bind + CameraClipRecord::kBindLength)
            ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR] Bind Camera：bind record cut short (%d bytes)", static_cast<int>(size));
        else
            SetUpBind(parameter, record_ + layout.bind, characters);
    }

    // Looked up again by name, so the notification goes to the camera the listener holds now,
    // after the bind has been set up.
    camera = cameras->FindCamera(this, actor_, reference_, name_);
    cameras->OnCameraActive(this, actor_, camera, name_, (flags & 4) ? 1 : 0);
}

// Repeats the activation notice with the flags stored by StartCamera. An empty name means there is
// no camera to notify.
void CameraClip::ReapplyCamera() {
    ICutCameraListener* cameras = CameraListener();
    if (!cameras || name_[0] == 0) return;
    ICutCameraListener::ICamera* camera = cameras->FindCamera(this, actor_, reference_, name_);
    cameras->OnCameraActive(this, actor_, camera, name_, (flags_ & 4) ? 1 : 0);
}

void CameraClip::SetUpBind(Sched::ClipParameter& parameter, const std::uint8_t* bind,
                           ICutCharacterListener* characters) {
    // Left null until all checks have passed, so a non-null actor means that joint, offsets and
    // modes are filled in as well.
    bind_.actor = nullptr;
    const std::int16_t actorIndex = Sched::ReadS16(bind);
    if (actorIndex < 0) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR] Bind Camera：バインド先のアクターが不正です = %d", static_cast<int>(actorIndex));
        return;
    }
    const std::int16_t jointText = Sched::ReadS16(bind + 2);
    if (jointText < 0) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR] Bind Camera：バインド先のパーツ名が不正です = %d", static_cast<int>(jointText));
        return;
    }
    const char* joint = parameter.GetString(jointText);
    if (!joint || !*joint) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR] Bind Camera：バインド先のパーツ名が不正です = NULL");
        return;
    }
    Sched::IScheduleActor* target = parameter.GetActor(actorIndex);
    // A missing target actor gives -1 and so shares the error path of an unknown joint.
    const std::int32_t index = target ? characters->GetJointIndex(this, target, joint) : -1;
    if (index < 0) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR] Bind Camera：不正な階層ＩＤ %d : \"%s\" ", static_cast<int>(index), joint);
        return;
    }
    bind_.actor = target;
    bind_.joint = index;
    for (int i = 0; i < 3; ++i) {
        // The position takes bytes 4 to 15 and the rotation 16 to 27; for i = 2 the reads are at
        // 12 and 24.
        bind_.offsetPosition[i] = F32(bind + 4 + 4 * i);
        bind_.offsetRotation[i] = F32(bind + 16 + 4 * i);
    }
    bind_.placementMode = bind[28];
    bind_.followMode = bind[29];
    // Makes the first PlaceBoundCamera call compute the joint matrix, whatever the follow mode.
    bind_.computed = false;
}

void CameraClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    parameter_ = &parameter;
    ICutCameraListener* cameras = CameraListener();
    if (!cameras || !camera_) return;
    // The object must be advanced to the clip's elapsed time before its eye, aim and lens values
    // are read below.
    camera_->Update(&elapsed_);

    ICutCameraListener::ICamera* camera = cameras->FindCamera(this, actor_, reference_, name_);
    if (!camera) {
        // The game's listener removed it: nothing to place this frame.
        if (!missingReported_)
            ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[WARNING][CameraClip] camera %s no longer exists: not placed", name_);
        missingReported_ = true;
        return;
    }

    Matrix44 projection;
    camera_->GetProjection(projection);
    if (bound_ && bind_.actor) {
        // A bound camera's values are gathered in one record, so that placement can be done here
        // or handed to the listener.
        BoundCameraRecord record;
        record.eye = camera_->GetEyePosition();
        record.aim = camera_->GetAimPosition();
        record.up = camera_->GetUpPoint();
        record.projection = projection;
        record.roll = camera_->GetRoll();
        record.nearClip = camera_->GetNearClip();
        record.farClip = camera_->GetFarClip();
        record.aspect = camera_->GetAspect();
        record.fieldOfView = camera_->GetFieldOfView();
        // A true result means the listener has taken over the placement, so the clip leaves the
        // camera alone for this frame. Apply can later place it from a record handed back.
        if (cameras->ApplyBoundCamera(this, parameter.GetScheduler(), record)) return;
        PlaceBoundCamera(*cameras, camera, record);
        return;
    }

    Vector eye = camera_->GetEyePosition();
    Vector aim = camera_->GetAimPosition();
    Vector up = camera_->GetUpVector();
    // An unbound camera is authored relative to the schedule, so the scheduler's origin is applied
    // to its vectors first. Without a scheduler they are used as they are.
    if (Sched::Scheduler* scheduler = parameter.GetScheduler())
        cameras->TransformCameraVectors(this, actor_, camera, name_, scheduler->GetOriginRotation(),
                                        scheduler->GetOriginPosition(), eye, aim, up);
    cameras->SetCameraLookAt(this, actor_, camera, name_, eye, aim, up);
    // The projection matrix is the fallback for a listener that returns false for the separate
    // lens values.
    if (!cameras->SetCameraLens(this, actor_, camera, name_, camera_->GetNearClip(), camera_->GetFarClip(),
                                camera_->GetAspect(), camera_->GetFieldOfView()))
        cameras->SetCameraProjection(this, actor_, camera, name_, projection);
}

void CameraClip::PlaceBoundCamera(ICutCameraListener& cameras, ICutCameraListener::ICamera* camera,
                                  const BoundCameraRecord& record) {
    // Follow mode 0 recomputes the joint matrix on each call, so the camera moves with the joint.
    // Any other mode keeps the matrix of the first call after the bind.
    if (bind_.followMode == 0 || !bind_.computed) {
        ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr;
        Matrix44 joint;
        // Identity stands in when there is no character listener, leaving just the bind offset.
        joint.setIdentity();
        if (characters) characters->GetJointMatrix(this, bind_.actor, bind_.joint, joint);
        Matrix44 offset;
        // The record stores these angles in degrees and the matrix takes radians: 90 becomes about
        // 1.5708.
        offset.makeRotationEuler(bind_.offsetRotation[0] * kDegreesToRadians,
                                 bind_.offsetRotation[1] * kDegreesToRadians,
                                 bind_.offsetRotation[2] * kDegreesToRadians);
        offset.setTranslation(Vector{bind_.offsetPosition[0], bind_.offsetPosition[1], bind_.offsetPosition[2], 1.0f});
        joint.multiply(jointMatrix_, offset);  // the offset applies first, in the joint's frame
        bind_.computed = true;
    }
    cameras.SetCameraLookAtRelative(this, actor_, camera, name_, record.eye, record.aim, record.up, record.roll,
                                    jointMatrix_, bind_);
    if (!cameras.SetCameraLens(this, actor_, camera, name_, record.nearClip, record.farClip, record.aspect,
                               record.fieldOfView))
        cameras.SetCameraProjection(this, actor_, camera, name_, record.projection);
}

// Places the bound camera from a record supplied by the caller, the counterpart to
// ApplyBoundCamera in OnUpdate. Nothing happens unless a complete bind is in force and the
// listener's camera still exists.
void CameraClip::Apply(Sched::ClipParameter& parameter, const void* data) {
    ICutCameraListener* cameras = CameraListener();
    (void)parameter;  // the scene's parameter lives only for the call: not kept
    if (!data || !cameras || !camera_ || !bound_ || !bind_.actor) return;
    ICutCameraListener::ICamera* camera = cameras->FindCamera(this, actor_, reference_, name_);
    if (!camera) return;
    BoundCameraRecord record;
    // Copies only the hand-over part, so data must hold at least kHandOverLength bytes; anything
    // in the record beyond that keeps its initial value.
    std::memcpy(static_cast<void*>(&record), data, BoundCameraRecord::kHandOverLength);
    PlaceBoundCamera(*cameras, camera, record);
}

// Only deactivates the listener's camera. The camera and the camera object both stay until
// OnRelease.
void CameraClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    ICutCameraListener* cameras = CameraListener();
    if (!cameras || !camera_) return;
    if (ICutCameraListener::ICamera* camera = cameras->FindCamera(this, actor_, reference_, name_))
        cameras->OnCameraDeactive(this, actor_, camera, name_);
}

void CameraClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    ICutCameraListener* cameras = CameraListener();
    // This has to run before DeleteCameraObject, because camera_ is the sign that there may be a
    // listener camera to delete.
    if (cameras && camera_) cameras->DeleteCamera(this, actor_, reference_, name_);
    DeleteCameraObject();
    parameter_ = nullptr;
}

// Tells whether the key names this clip's camera node. The key is read as text and at most 16
// characters count, so names that differ only after the sixteenth are treated as equal.
bool CameraClip::EndsFor(const void* key, Sched::ClipParameter&) {
    if (!key || !camera_ || !camera_->GetNode()) return false;
    const char* name = camera_->GetNode()->GetName();
    if (!name) return false;
    return std::strncmp(name, static_cast<const char*>(key), 16) == 0;
}

// Called through the registration made in ReplaceCameraObject; it passes the switch on with this
// clip's actor, reference and name, if the listener still has the camera.
void CameraClip::OnCameraSwitched(const std::int64_t* time, const CutCameraParameter* current,
                                  const CutCameraParameter* previous) {
    ICutCameraListener* cameras = CameraListener();
    if (!cameras) return;
    if (ICutCameraListener::ICamera* camera = cameras->FindCamera(this, actor_, reference_, name_))
        cameras->OnCameraSwitching(this, actor_, reference_, camera, name_, time, current, previous);
}

// ---- LocalCameraClip

LocalCameraClip::~LocalCameraClip() {
    // Released here because the base destructor runs after this one, which would be too late for a
    // camera object that still uses the leaf and the node.
    DeleteCameraObject();
    FreeLeaf();
}

void LocalCameraClip::FreeLeaf() {
    // The camera object holds a sub-handle of the leaf and the node: both go first.
    DeleteCameraObject();
    node_.Reset();
    // The sub-handle goes back to the block it came from. The block itself belongs to the
    // scheduler and is only forgotten here.
    if (block_ && leaf_) block_->ReleaseSubHandle(leaf_);
    leaf_ = nullptr;
    block_ = nullptr;
}

void LocalCameraClip::OnEnter(Sched::ClipParameter& parameter) {
    if (type_.Version() < 2) {
        SetForceEnd(true);
        return;
    }
    ClipBase::OnEnter(parameter);
    parameter_ = &parameter;
    bound_ = false;
    missingReported_ = false;
    bind_ = CameraBindState{};
    // Drops what an earlier enter left behind before new handles are made.
    FreeLeaf();
    if (!CameraListener()) return;
    actor_ = parameter.GetActor(GetActorIndex());
    reference_ = parameter.GetResourceReference();

    const std::uint16_t index = Sched::ReadU16(record_ + 20);
    Sched::Scheduler* scheduler = parameter.GetScheduler();
    const Sched::ScheduleBinary* binary = scheduler ? scheduler->GetBinary() : nullptr;
    // Resource 0 is the schedule body itself.
    const std::uint8_t* chunk = binary && index > 0 ? binary->Resource(index) : nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block = scheduler ? scheduler->GetDataBlock() : nullptr;
    // The chunk gives its size in 16-byte units. At least 2 are needed, because the header and the
    // name alone take 32 bytes.
    const std::uint32_t units = chunk ? Sched::ReadU16(chunk + 6) : 0;
    if (!chunk || !block || units < 2) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[WARNIGN][LocalCameraClip] カメラResourceがありません index=%d", static_cast<int>(index));
        SetForceEnd(true);
        return;
    }
    // A named resource: 16-byte header, 16-byte name, then the camera binary.
    const std::uint8_t* base = static_cast<const std::uint8_t*>(block->GetAddress());
    const std::uint8_t* content = chunk + 32;
    // A chunk of 10 units is 160 bytes and leaves 128 for the camera; the test for 2 units above
    // keeps this from wrapping.
    const std::uint32_t size = units * 16 - 32;
    // The sub-handle is made from an offset into the block, so the content has to lie wholly
    // inside it. The sum is done in 64 bits so that it cannot overflow.
    if (!base || content < base || std::uint64_t(content - base) + size > block->GetSize()) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[WARNIGN][LocalCameraClip] カメラResourceがありません index=%d", static_cast<int>(index));
        SetForceEnd(true);
        return;
    }
    leaf_ = block->CreateSubHandle(std::uint32_t(content - base), size, 4, "LocalCameraClip");
    // The block is remembered only together with a leaf, so FreeLeaf has either both to release or
    // neither.
    if (leaf_) block_ = block;
    // The stored name may fill all 16 bytes, so the extra zeroed byte terminates it.
    char name[17] = {};
    std::memcpy(name, chunk + 16, 16);
    CameraResourceNode* node = leaf_ ? CameraResourceNode::CreateOnBlock(kTypeCamera, name, leaf_) : nullptr;
    if (!node) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[WARNIGN][LocalCameraClip] カメラResourceがありません index=%d", static_cast<int>(index));
        FreeLeaf();
        SetForceEnd(true);
        return;
    }
    // Kept for as long as the camera object uses the node; FreeLeaf resets it after deleting that
    // object.
    node_ = node;
    ReplaceCameraObject(node);
    if (!camera_) {
        ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[WARNING][LocalCameraClip] camera object not made index=%d", static_cast<int>(index));
        FreeLeaf();
        SetForceEnd(true);
        return;
    }
    StartCamera(parameter, Layout{22, 24, 26, 28, LocalCameraClipRecord::kBindAt});
}

void LocalCameraClip::OnRelease(Sched::ClipParameter& parameter) {
    // The base release must come first. FreeLeaf clears camera_, and with that gone the base would
    // skip deleting the listener's camera.
    CameraClip::OnRelease(parameter);
    FreeLeaf();
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
