// The scene API's object-state family: visibility, activity and the kind-word nibbles under
// the object's lock, the flag words (one atomic OR or AND each, no lock), pause and resume on
// list 2, the object commands of no other family and the camera objects' parameters.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::scene {
namespace {
// Null means that no source is installed. The pointer is atomic so that it can be replaced while
// another thread is asking for the limit.
std::atomic<CameraFarLimitSource> gFarLimitSource{nullptr};
}  // namespace
// Passing null removes the source again, after which cameraFarLimit returns false.
void setCameraFarLimitSource(CameraFarLimitSource source) {
    gFarLimitSource.store(source);
}

namespace detail {
// Answers whether a limit exists. On false the output is left untouched, so the caller must keep
// its own far plane; on true out must be a valid pointer.
bool cameraFarLimit(float* out) {
    // Load once and use the local copy for both the test and the call. With a second load, a
    // source removed in between would lead to a call through null.
    const CameraFarLimitSource source = gFarLimitSource.load();
    if (!source) {
        static std::atomic<bool> logged{false};
        // exchange returns the previous value, so just the first caller to arrive prints, even
        // with several threads. The mark is not reset when a source is installed later.
        if (!logged.exchange(true)) debugPrintf("[Scene] no camera far limit is installed: far planes pass as given\n");
        return false;
    }
    *out = source();
    return true;
}
}  // namespace detail
}  // namespace vireo::scene

namespace vireo::scene::api {

using namespace detail;

namespace {
// Turns a four-bit field into a signed number from -8 to 7. Flipping bit 3 and subtracting 8 does
// it without a branch: 0xF becomes 7, then -1; 0x7 becomes 15, then 7; 0x8 becomes 0, then -8.
// Higher bits of the input are masked off first.
std::int32_t signExtend4(std::int32_t nibble) {
    return ((nibble & 0xF) ^ 0x8) - 0x8;
}

// A bit outside the flag words is the caller's mistake: reported, never reached.
bool flagBitInside(std::int64_t bit, const char* call) {
    if (bit >= 0 && bit < SceneObject::kFlagBitCount) return true;
    debugPrintf("[Scene] %s: bit %lld lies outside the object's flag words\n", call,
                static_cast<long long>(bit));
    return false;
}
}  // namespace

// The flag has the opposite sense to the argument: visible true clears the hidden bit. The guard
// lasts to the end of the function, so onVisibilityChanged runs with the object's lock held and
// already finds the new flag.
void SetObjectVisible(std::int32_t object, bool visible) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    Locked guard(o);
    o->setFlagBit(SceneObject::kFlagBitHidden, !visible);
    o->onVisibilityChanged(visible);
}

// Same order as SetObjectVisible, flag first and notification second under one lock. Note that
// kFlagActive goes to setFlagBits, while the hidden flag is a bit index for setFlagBit; the two
// are not interchangeable.
void SetObjectActive(std::int32_t object, bool active) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    Locked guard(o);
    o->setFlagBits(SceneObject::kFlagActive, active);
    o->onActiveChanged(active);
}

void SetObjectActionStartFlag(std::int32_t object, std::int32_t flag) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    Locked guard(o);
    o->setFlagBit(SceneObject::kFlagBitActionStart, flag != 0);
}

void SetObjectMainPartPair(std::int32_t object, std::int32_t a, std::int32_t b) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    Locked guard(o);
    o->setMainPartPair(a, b);
}

void SetObjectRole(std::int32_t object, std::int32_t role) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    Locked guard(o);
    o->setRole(role);
}

// The nibble is returned signed, so a stored 9 reads as -7. An unknown handle gives 0, which a
// caller cannot tell from a real role 0.
std::int32_t GetObjectRole(std::int32_t object) {
    SceneObject* o = detail::object(object);
    return o ? signExtend4(o->role()) : 0;
}

void SetObjectCategory(std::int32_t object, std::int32_t value) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    Locked guard(o);
    o->setCategory(value);
}

// Follows GetObjectRole: a signed value from -8 to 7, with 0 also standing for no object.
std::int32_t GetObjectCategory(std::int32_t object) {
    SceneObject* o = detail::object(object);
    return o ? signExtend4(o->category()) : 0;
}

// Passes the pointer on as it is, null included; nothing here copies or frees the record.
void SetObjectUserRecord(std::int32_t object, void* record) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    Locked guard(o);
    o->setUserRecord(record);
}

// The object is looked up first, so a bad bit on an unknown handle returns false without the range
// report. The bit stays 64 bits wide until checked; narrowing it earlier could turn a huge index
// into a valid one.
bool TestObjectFlag(std::int32_t object, std::int64_t bit) {
    SceneObject* o = detail::object(object);
    if (!o || !flagBitInside(bit, "TestObjectFlag")) return false;
    return o->testFlagBit(bit);
}

// The range test must come before setFlagBit, which is not reached for a bit outside the flag
// words.
void SetObjectFlag(std::int32_t object, std::int64_t bit) {
    SceneObject* o = detail::object(object);
    if (o && flagBitInside(bit, "SetObjectFlag")) o->setFlagBit(bit, true);
}

void ClearObjectFlag(std::int32_t object, std::int64_t bit) {
    SceneObject* o = detail::object(object);
    if (o && flagBitInside(bit, "ClearObjectFlag")) o->setFlagBit(bit, false);
}

// Slot 1 carries the children flag as its low byte.
std::uint32_t ResumeObject(std::int32_t object, std::uint32_t childrenFlag) {
    return postDirect(2, 40, object, i32(static_cast<std::int32_t>(childrenFlag & 0xFF)));
}

// Command 41 pauses and 40 resumes. Only the low byte of the flag is sent, so 0x100 counts as 0.
std::uint32_t PauseObject(std::int32_t object, std::uint32_t childrenFlag) {
    return postDirect(2, 41, object, i32(static_cast<std::int32_t>(childrenFlag & 0xFF)));
}

// Picks between the same two commands, but sends no children flag in slot 1.
std::uint32_t SetObjectRunning(std::int32_t object, std::int32_t run) {
    return postDirect(2, run != 0 ? 40 : 41, object);
}

// The two zero slots after the value are fixed and cannot be set through this call.
std::uint32_t PostObjectEvent(std::int32_t object, std::int32_t value) {
    return postChecked(31, object, i32(value), i32(0), i32(0));
}
std::uint32_t PostCommand43(std::int32_t object, std::int32_t flag, std::int32_t value) {
    return postChecked(43, object, i32(flag), i32(value));
}
std::uint32_t PostCommand44(std::int32_t object, std::int32_t flag) {
    return postChecked(44, object, i32(flag));
}
std::uint32_t PostCommand45(std::int32_t object, std::int32_t value) {
    return postChecked(45, object, i32(value));
}
std::uint32_t PostCommand46(std::int32_t object, std::int32_t a, std::int32_t b) {
    return postChecked(46, object, i32(a), i32(b));
}
std::uint32_t SetActorNamePlateA(std::int32_t object, std::int32_t flag) {
    return postChecked(195, object, i32(flag));
}
std::uint32_t SetActorNamePlateB(std::int32_t object, std::int32_t flag) {
    return postChecked(196, object, i32(flag));
}
std::uint32_t SetActorNamePlateC(std::int32_t object, std::int32_t flag) {
    return postChecked(261, object, i32(flag));
}
// Only the low byte of flag is sent, so 256 arrives as 0. The cast of the mask keeps all 32 bits.
std::uint32_t SetActorDrawMask(std::int32_t object, std::uint32_t mask, std::int32_t flag) {
    return postDirect(2, 192, object, i32(static_cast<std::int32_t>(mask)), i32(flag & 0xFF));
}
// Shares command 192 with SetActorDrawMask but sends a bit index with bit 28 added: bit 3 gives
// 0x10000003. A mask of that value passed to SetActorDrawMask would produce the identical slot.
std::uint32_t SetActorDrawMaskBit(std::int32_t object, std::int32_t bit, std::int32_t flag) {
    return postDirect(2, 192, object,
                      i32(static_cast<std::int32_t>(static_cast<std::uint32_t>(bit) | (1u << 28))),
                      i32(flag & 0xFF));
}

namespace {
// Maps the numbers used by the five wrappers below to camera setters. The parameter is called
// handle because a parameter named camera would hide the lookup function camera().
void setCameraBit(std::int32_t handle, std::uint32_t bit, std::int32_t value) {
    SceneCamera* c = camera(handle);
    if (!c) return;
    const bool on = value != 0;
    switch (bit) {
        case 0: return c->setFeedsDataSheet(on, true);
        case 1: return c->setDrivesEnvironment(on, true);
        case 2: return c->setAuxFlag(on, true);
        case 3: return c->setUseListenerPoint(on, true);
        // Reached with 5 by SetCameraFlag5; a new number needs its own case above, or it would
        // change the focus point setting.
        default: return c->setUseFocusPoint(on, true);
    }
}
}  // namespace

void SetCameraFlag0(std::int32_t camera, std::int32_t value) {
    setCameraBit(camera, 0, value);
}
void SetCameraLive(std::int32_t camera, std::int32_t value) {
    setCameraBit(camera, 1, value);
}
void SetCameraFlag2(std::int32_t camera, std::int32_t value) {
    setCameraBit(camera, 2, value);
}
void SetCameraSoundAim(std::int32_t camera, std::int32_t value) {
    setCameraBit(camera, 3, value);
}
void SetCameraFlag5(std::int32_t camera, std::int32_t value) {
    setCameraBit(camera, 5, value);
}

// Reads the setting that SetCameraLive writes through bit 1. A missing camera counts as not live.
std::int32_t IsCameraLive(std::int32_t handle) {
    SceneCamera* c = camera(handle);
    return c && c->getDrivesEnvironment() ? 1 : 0;
}

// The default camera's handle is fetched on each call, and nothing happens without a scene.
void SetDefaultCameraLive(std::int32_t value) {
    if (Scene* scene = sceneFor("SetDefaultCameraLive")) SetCameraLive(scene->defaultCameraHandle(), value);
}

// The index comes from scripts: the camera refuses one other than 0 and 1 with a report.
void SetCameraFov(std::int32_t handle, float value, std::int32_t index) {
    if (SceneCamera* c = camera(handle)) c->setFov(value, static_cast<std::uint8_t>(index < 0 || index > 1 ? 2 : index), true);
}

// An index other than 0 or 1 is replaced by 2 before narrowing to a byte; a bare cast would turn
// 256 into a valid 0. Without a camera the answer is 60, the same angle that GetFieldOfView gives
// in radians.
float GetCameraFov(std::int32_t handle, std::int32_t index) {
    SceneCamera* c = camera(handle);
    if (!c) return 60.0f;
    return c->getFov(static_cast<std::uint8_t>(index < 0 || index > 1 ? 2 : index), false);
}

void SetCameraNearFar(std::int32_t handle, float nearPlane, float farPlane) {
    if (SceneCamera* c = camera(handle)) c->setClipRange(nearPlane, farPlane, true);
}

// The array must hold five floats, but it is read only if the camera exists. Both switches accept
// any nonzero value as on.
void SetCameraEffectBlock(std::int32_t handle, std::int32_t enable, const float values[5],
                          std::int32_t second) {
    if (SceneCamera* c = camera(handle))
        c->setActorFadeParams(enable != 0, values[0], values[1], values[2], values[3], values[4], second != 0);
}

// Assigns the component's vector directly, without a setter and without the closing true that the
// other camera calls pass.
void SetCameraVector(std::int32_t handle, const Vector& vector) {
    if (SceneCamera* c = camera(handle)) c->component.value = vector;
}

}  // namespace vireo::scene::api
