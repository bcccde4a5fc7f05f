/*
 * Carries out the camera requests of cutscene clips on the engine's cameras. Creating, finding and
 * deleting go by name through the container that GetCameraContainer reaches from the schedule's
 * parameter. Placement narrows step by step: SetCameraLookAtRelative applies the origin and calls
 * SetCameraLookAt, which builds a view matrix and passes it to SetCameraMatrix. Those calls are
 * virtual, so a derived class that overrides a later step also affects the earlier ones. The
 * switch-value hook is the one piece of shared state that callers set.
 */
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Cut/Listeners/CutCameraListener.h>
#include <Kiva/Engine/Cut/Plugins/CameraObject.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Process.h>

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Listeners {

namespace {

using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

std::atomic<CameraSwitchValueHook> gSwitchValueHook{nullptr};
::Varn::Kiva::Engine::SaidOnce gNoWorld;


// Passing a null pointer to %s is undefined, so names go through here before they are logged.
const char* Text(const char* s) {
    return s ? s : "NULL";
}

// The name a switch notification shows for a camera record: its live record's address.
void RecordName(char (&out)[32], const ::Varn::Kiva::Engine::Cut::Plugins::CutCameraParameter* p) {
    std::snprintf(out, sizeof out, "%p", p ? static_cast<const void*>(p->record) : nullptr);
}

// Adds x, y and z only and keeps the w of a, so adding a matrix's translation row does not change
// the w of a point.
Vector Add3(const Vector& a, const Vector& b) {
    return Vector{a.x + b.x, a.y + b.y, a.z + b.z, a.w};
}

}  // namespace

void SetCameraSwitchValueHook(CameraSwitchValueHook hook) {
    gSwitchValueHook.store(hook);
}

// Eye and aim must differ, and up must not be parallel to the line between them, or a zero-length
// vector reaches normalize3. For eye (0,0,0), aim (0,0,5) and up (0,1,0), forward is (0,0,1) and
// top is (0,1,0).
void MakeLookAt(Matrix44& out, const Vector& eye, const Vector& aim, const Vector& up) {
    Vector forward{aim.x - eye.x, aim.y - eye.y, aim.z - eye.z, 0.0f};
    forward.normalize3(forward);
    Vector side;
    up.cross3(side, forward);
    side.normalize3(side);
    Vector top;
    // Needs no normalizing: forward and side are already unit length and perpendicular.
    // inverseRigid relies on this, as it suits only a rotation plus a translation.
    forward.cross3(top, side);
    Matrix44 frame;
    frame[0] = Vector{side.x, side.y, side.z, 0.0f};
    frame[1] = Vector{top.x, top.y, top.z, 0.0f};
    frame[2] = Vector{forward.x, forward.y, forward.z, 0.0f};
    frame[3] = Vector{eye.x, eye.y, eye.z, 1.0f};
    frame.inverseRigid(out);
}

std::int32_t CutCameraListener::MakeCameraName(IClip* clip, IScheduleActor*, ResourceReference*, char* buffer,
                                               std::size_t size) {
    if (!buffer || size == 0) return 0;
    // Leaves an empty string if formatting fails, and no old bytes behind a short name.
    std::memset(buffer, 0, size);
    // Zero-padded to the pointer's width so that names stay unique per clip on any build.
    const int n = std::snprintf(buffer, size, "Cut_Camera_%0*" PRIxPTR, static_cast<int>(sizeof(void*) * 2),
                                reinterpret_cast<std::uintptr_t>(clip));
    if (n < 0) return 0;
    // Returns the characters actually stored, without the terminator. With 64-bit pointers the
    // full name has 11 + 16 = 27 characters, so it needs 28 bytes; a size of 20 cuts the name and
    // returns 19. A cut name loses the low digits, which are the ones most likely to tell clips
    // apart.
    return static_cast<std::size_t>(n) < size ? n : static_cast<std::int32_t>(size - 1);
}

// Null when the reference, its parameter or the world is missing, so each caller checks the result
// before using it.
CutCameraListener::ICameraContainer* CutCameraListener::GetCameraContainer(ResourceReference* reference) {
    const ::Varn::Kiva::Engine::Cut::Scheduler::SchedulerParameter* parameter = reference ? reference->GetSchedulerParameter() : nullptr;
    if (parameter && parameter->world) return parameter->world->GetCameraContainer();
    gNoWorld.Log("[Cut] CutCameraListener: a schedule without the player's world has no cameras\n", 2);
    return nullptr;
}

// Null without a container or a name. The two integers are ignored, and no search is made for a
// camera that already has this name.
CutCameraListener::ICamera* CutCameraListener::CreateCamera(IClip*, IScheduleActor*,
                                                            ResourceReference* reference, const char* name,
                                                            std::int32_t, std::int32_t) {
    ICameraContainer* cameras = GetCameraContainer(reference);
    return cameras && name ? cameras->CreateCamera(name) : nullptr;
}

CutCameraListener::ICamera* CutCameraListener::CreateCameraSimple(IClip* clip, IScheduleActor* actor,
                                                                  ResourceReference* reference,
                                                                  const char* name, std::int32_t value) {
    // Goes through the virtual CreateCamera, so one override serves both ways of creating.
    return CreateCamera(clip, actor, reference, name, value, 0);
}

CutCameraListener::ICamera* CutCameraListener::FindCamera(IClip*, IScheduleActor*,
                                                          ResourceReference* reference, const char* name) {
    ICameraContainer* cameras = GetCameraContainer(reference);
    return cameras && name ? cameras->FindCamera(name) : nullptr;
}

void CutCameraListener::DeleteCamera(IClip*, IScheduleActor*, ResourceReference* reference,
                                     const char* name) {
    ICameraContainer* cameras = GetCameraContainer(reference);
    // Checked before the name: a schedule without a world has no cameras to delete and returns
    // quietly, while a null or unknown name in a real container is fatal.
    if (!cameras) return;
    ICamera* camera = name ? cameras->FindCamera(name) : nullptr;
    if (!camera) ::plat::os::fatal("CutCameraListener::DeleteCamera : no camera %s", Text(name));
    cameras->DestroyCamera(camera);
}

void CutCameraListener::SetCameraActive(IClip*, IScheduleActor*, ICamera*, const char*, std::int32_t) {}

void CutCameraListener::SetCameraLookAt(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                        const Vector& position, const Vector& target, const Vector& up) {
    Matrix44 view;
    MakeLookAt(view, position, target, up);
    SetCameraMatrix(clip, actor, camera, name, view);
}

void CutCameraListener::SetCameraMatrix(IClip*, IScheduleActor*, ICamera* camera, const char*,
                                        const Matrix44& view) {
    if (camera) camera->SetViewMatrix(view);
}

// No lens value is applied here; false is the answer for any input.
bool CutCameraListener::SetCameraLens(IClip*, IScheduleActor*, ICamera*, const char*, float, float, float,
                                      float) {
    return false;
}

void CutCameraListener::SetCameraProjection(IClip*, IScheduleActor*, ICamera* camera, const char*,
                                            const Matrix44& projection) {
    if (camera) camera->SetProjectionMatrix(projection);
}

void CutCameraListener::TransformCameraVectors(IClip*, IScheduleActor*, ICamera*, const char*,
                                               const Quaternion& originRotation, const Vector& originPosition,
                                               Vector& position, Vector& target, Vector& up) {
    Matrix44 origin;
    Matrix44::makeFromQuaternionTranslation(origin, originRotation, originPosition);
    // All three are moved in place as points, up included, and each keeps its own w.
    for (Vector* v : {&position, &target, &up}) {
        Vector moved;
        origin.transformPoint(moved, *v);
        *v = Vector{moved.x, moved.y, moved.z, v->w};
    }
}

void CutCameraListener::SetCameraSwitchValue(IClip*, IScheduleActor*, ICamera*, float value) {
    // Loaded once into a local, so a hook cleared by another thread cannot turn null between the
    // test and the call.
    if (CameraSwitchValueHook hook = gSwitchValueHook.load()) hook(value);
}

void CutCameraListener::OnCameraSwitching(IClip*, IScheduleActor*, ResourceReference*, ICamera*,
                                          const char* name, const std::int64_t* time,
                                          const CutCameraParameter* current,
                                          const CutCameraParameter* previous) {
    // Multiplied before dividing, or times below 300000 would all give 0. The result rounds toward
    // zero: 300000 gives 30, and 25000 gives 750000 / 300000 = 2.
    const std::int64_t frame = time ? *time * 30 / 300000 : 0;
    char now[32];
    RecordName(now, current);
    // Without a previous camera there is nothing to switch from, so the line shows only the new
    // record.
    if (previous) {
        char before[32];
        RecordName(before, previous);
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[CAMERA SWITHING] %d %s : %s -> %s", static_cast<int>(frame), Text(name), before, now);
    } else {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[CAMERA SWITHING] %d %s : %s", static_cast<int>(frame), Text(name), now);
    }
}

void CutCameraListener::OnCameraActive(IClip*, IScheduleActor*, ICamera* camera, const char* name,
                                       std::int32_t) {
    ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[CAMERA ACTIVE] %s", Text(camera ? camera->GetName() : name));
    // The container activates by priority: the cutscene camera goes first.
    ICameraContainer* cameras = camera ? camera->GetContainer() : nullptr;
    // No resource reference is passed in, so the container comes from the camera itself; a null
    // camera is logged and nothing more.
    if (!cameras || !name) return;
    if (ICamera* named = cameras->FindCamera(name)) {
        // The priority goes to the camera found by name, which need not be the one passed in, and
        // it must be set before the container selects.
        named->SetPriority(0);
        cameras->SelectActiveCamera();
    }
}

// Only logs; a priority set by OnCameraActive stays as it is.
void CutCameraListener::OnCameraDeactive(IClip*, IScheduleActor*, ICamera*, const char* name) {
    ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[CAMERA DEACTIVE] %s", Text(name));
}

bool CutCameraListener::ApplyBoundCamera(IClip*, Scheduler*, const BoundCameraRecord&) {
    return false;
}

// Places the camera relative to an origin, with placementMode choosing which points follow it.
// Without a bound actor nothing is set and the camera keeps its last view.
void CutCameraListener::SetCameraLookAtRelative(IClip* clip, IScheduleActor* actor, ICamera* camera,
                                                const char* name, const Vector& position,
                                                const Vector& target, const Vector& up, float roll,
                                                const Matrix44& origin, const CameraBindState& bind) {
    if (!bind.actor) return;
    Vector eye = position, aim = target, upPoint = up;
    const Vector shift = origin[3];
    // With an origin shifted by (10,0,0), eye (0,1,-5) and aim (0,1,0): mode 0 gives eye (10,1,-5)
    // and aim (10,1,0), mode 2 moves only the eye and mode 3 only the aim. Mode 1 is the one that
    // also applies the origin's rotation. Other values leave the points unmoved. The up point
    // moves whenever the eye does, which keeps its offset from the eye meaningful.
    switch (bind.placementMode) {
        case 0:
            eye = Add3(eye, shift);
            aim = Add3(aim, shift);
            upPoint = Add3(upPoint, shift);
            break;
        case 1:
            for (Vector* v : {&eye, &aim, &upPoint}) {
                Vector moved;
                origin.transformPoint(moved, *v);
                *v = Vector{moved.x, moved.y, moved.z, v->w};
            }
            break;
        case 2:
            eye = Add3(eye, shift);
            upPoint = Add3(upPoint, shift);
            break;
        case 3:
            aim = Add3(aim, shift);
            break;
        default:
            break;
    }
    // Computed after the switch because it depends on the final eye and aim; the up point becomes
    // the direction that SetCameraLookAt expects.
    const Vector upVector =
        ::Varn::Kiva::Engine::Cut::Plugins::computeCameraUpVector(upPoint, eye, aim, roll);
    SetCameraLookAt(clip, actor, camera, name, eye, aim, upVector);
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
