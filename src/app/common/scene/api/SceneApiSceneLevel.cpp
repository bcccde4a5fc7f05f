// The scene API's scene-level family: time scale and stopped state, the camera selection
// commands, the scene flag words and the screen-environment switch block (under the camera
// lock, which is not recursive: re-entry stops the program), the movement-pause bytes and the
// touch request (single stores, no lock), the control requests and the scene service commands.
#include <app/common/scene/object/CameraVibrationManager.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::scene::api {

using namespace detail;

namespace {
// Process-wide, outside the scene: byte A mirrors the movement pause, byte B is the field
// player's.
std::atomic<std::uint8_t> gMovementPauseA{0};
// Kept apart from byte A so that either can change without touching the other; only
// clearMovementPauseBytes resets both.
std::atomic<std::uint8_t> gMovementPauseB{0};

// Limits TestSceneFlag to bits 0 to 31; the check there is derived from this count.
constexpr std::int32_t kSceneFlagWords = 1;
// Also the index at which the suspend words begin: the switch words are 0 and 1, the suspend words
// 2 to 10.
constexpr std::int32_t kSwitchWords = 2;
constexpr std::int32_t kSuspendWords = 9;

// Scene-level commands carry their values from slot 0 on (no handle).
std::uint32_t postScene(std::int32_t id, const Slot& a = {}, const Slot& b = {}, const Slot& c = {}) {
    // Slots the caller leaves out are sent as default-built ones, so commands with no values can
    // use the same helper.
    return postSlots(0, true, id, a, b, c);
}

// Words first .. first + count - 1 of the switch block chosen by the mask, under the camera lock.
void updateSwitchWords(std::int32_t first, std::int32_t count, std::int32_t clear, std::int32_t bit,
                       std::uint32_t wordMask) {
    // The first word index serves here only to choose which public call's name is handed to
    // sceneFor.
    Scene* scene = sceneFor(first == 0 ? "SetScreenEnvSwitch" : "SetScreenEnvSuspend");
    if (!scene) return;
    // Taken after the null test, and released at a single place at the end. Do not add a return in
    // between or call anything that takes this lock again.
    scene->lock(Scene::kCameraLock);
    // The index wraps within 32 bits, which keeps the shift defined: 33 selects bit 1 and -1
    // selects bit 31.
    const std::uint32_t mask = 1u << (static_cast<std::uint32_t>(bit) & 31u);
    for (std::int32_t i = 0; i < count; ++i) {
        // Bit i of wordMask counts from the start of the block, not from word 0. For the suspend
        // block a mask of 1 therefore selects word 2, and mask bits beyond the block's count are
        // ignored.
        if ((wordMask & (1u << i)) == 0) continue;
        const std::uint32_t word = scene->switchWord(first + i);
        // A nonzero clear removes the bit and 0 sets it. With a word of 5 and bit 2, clearing
        // gives 1 and setting leaves 5.
        scene->setSwitchWord(first + i, clear != 0 ? (word & ~mask) : (word | mask));
    }
    scene->unlock(Scene::kCameraLock);
}
}  // namespace

// Without a scene time runs unscaled.
float GetSceneTimeScale() {
    Scene* scene = sceneFor("GetSceneTimeScale");
    if (!scene) return 1.0f;
    // A paused scene reports 0 whatever its stored scale is, so callers need not test for the
    // pause separately.
    return scene->isPaused() ? 0.0f : scene->getTimeScale();
}

// The handle is returned and, if out is given, also stored there. Without a scene both are -1, so
// out is written in that case too.
std::int32_t GetWorldObjectHandle(std::int32_t* out) {
    Scene* scene = sceneFor("GetWorldObjectHandle");
    const std::int32_t handle = scene ? scene->worldHandle() : -1;
    if (out) *out = handle;
    return handle;
}

std::int32_t GetCurrentCameraHandle(std::int32_t* out) {
    Scene* scene = sceneFor("GetCurrentCameraHandle");
    const std::int32_t handle = scene ? scene->currentCameraHandle() : -1;
    if (out) *out = handle;
    return handle;
}

// False covers a missing manager as well as a source that addSource turned down.
bool AddCameraVibration(const Vector& position, std::int32_t amplitudeClass, std::int32_t frequencyClass,
                        std::int32_t kind, float radius, float duration) {
    CameraVibrationManager* vibration = CameraVibrationManager::instance();
    return vibration && vibration->addSource(position, amplitudeClass, frequencyClass, kind, radius, duration);
}

// out must not be null, since it is written on both paths; without a scene it receives the
// identity matrix.
void GetCameraMatrix(Matrix44* out) {
    Scene* scene = sceneFor("GetCameraMatrix");
    if (scene)
        scene->getCameraMatrix(*out);
    else
        out->setIdentity();
}

float GetFieldOfView() {
    // The scene's own starting angle (60 degrees) stands in while there is none.
    Scene* scene = sceneFor("GetFieldOfView");
    return scene ? scene->getFieldOfView() : 1.0471976f;
}

// Returns 0 without a scene and leaves out unwritten, so check the result before using the
// coordinates.
std::int32_t ProjectToScreen(float out[2], const Vector& position) {
    Scene* scene = sceneFor("ProjectToScreen");
    return scene ? scene->projectToScreen(out, position, 0.0f, 0.0f) : 0;
}

std::uint32_t SetCamera(std::int32_t camera, std::int32_t blendFrames) {
    return postScene(10, i32(camera), i32(blendFrames));
}

std::uint32_t SetCameraWithParam(std::int32_t camera, std::int32_t blendFrames, std::int32_t value) {
    return postScene(12, i32(camera), i32(blendFrames), i32(value));
}

std::uint32_t RestoreCamera(std::int32_t camera, std::int32_t value) {
    return postScene(13, i32(camera), i32(value));
}

// The result depends on the form. Posted, it is whatever postScene returns; immediate, it is 1 for
// a change and 0 if the scene is absent or already in that state.
std::uint32_t SetSceneStopped(std::int32_t flag, std::int32_t immediate) {
    // Only a low byte of exactly 1 selects the immediate form: 0x101 does, 2 does not and is
    // posted.
    if ((immediate & 0xFF) != 1) return postScene(SCOM_SET_SCENE_PAUSED, i32(flag));
    Scene* scene = sceneFor("SetSceneStopped");
    if (!scene) return 0;
    // The immediate form runs here on the calling thread; its answer is whether it changed.
    const bool stop = flag != 0;
    // Leaves before setPaused, so asking twice for the same state does not apply it twice.
    if (scene->isPaused() == stop) return 0;
    scene->setPaused(stop);
    return 1;
}

// The components take three float slots of their own, unlike the calls that send a vector in one
// slot, and w is not sent.
std::uint32_t SetCameraBlockVector(const Vector& vector) {
    return postScene(14, f32(vector.x), f32(vector.y), f32(vector.z));
}

std::uint32_t SetDriverCameraDebug(std::int32_t flag) {
    return postScene(17, i32(flag));
}

std::uint32_t SetAllActorsEnableBit(std::int32_t flag, std::int32_t bit) {
    return postScene(173, i32(flag), i32(bit));
}

std::uint32_t PostCommand174(std::int32_t flag, std::int32_t mask) {
    return postScene(174, i32(flag), i32(mask));
}

// The mask -1 has all 32 bits set, so the flag value 0 is sent for every bit of the mask.
std::uint32_t ResetCameraSway() {
    return PostCommand174(0, -1);
}

// Posted, while TestSceneFlag reads at once; a test right after this call can still see the old
// value. The bit index is not checked here.
std::uint32_t SetSceneFlagBit(std::int32_t bit, std::int32_t value) {
    return postScene(209, i32(bit), i32(value));
}

std::uint32_t PostCommand226(std::int32_t a, std::int32_t b) {
    return postScene(226, i32(a), i32(b));
}

std::uint32_t ResetWindState() {
    return postScene(228);
}

std::uint32_t ResetLayoutEffects() {
    return postScene(231);
}

std::uint32_t PlanPlayerJump() {
    return postScene(219);
}

std::uint32_t LaunchThrow() {
    return postScene(221);
}

// Uses postSlots directly because it needs list 4 and false as its first two arguments, where
// postScene fixes 0 and true.
std::uint32_t ClearProbeCapsule() {
    return postSlots(4, false, 236, Slot{});
}

// The range check comes before the scene lookup, so a bad index is reported even when there is no
// scene.
bool TestSceneFlag(std::int64_t bit) {
    if (bit < 0 || bit >= std::int64_t{kSceneFlagWords} * 32) {
        debugPrintf("[Scene] TestSceneFlag: bit %lld lies outside the scene flag words\n",
                    static_cast<long long>(bit));
        return false;
    }
    Scene* scene = sceneFor("TestSceneFlag");
    if (!scene) return false;
    scene->lock(Scene::kCameraLock);
    // The check above leaves bit between 0 and 31, which the shift of a 32-bit value requires. The
    // result is copied out so that the lock can be released before returning.
    const bool set = (scene->flags() & (1u << bit)) != 0;
    scene->unlock(Scene::kCameraLock);
    return set;
}

// Looks at switch word 0 only; switch word 1 and the suspend words do not affect the answer.
bool IsScreenEnvAllClear() {
    // Without a scene every switch word reads 0.
    Scene* scene = sceneFor("IsScreenEnvAllClear");
    if (!scene) return true;
    scene->lock(Scene::kCameraLock);
    const bool clear = scene->switchWord(0) == 0;
    scene->unlock(Scene::kCameraLock);
    return clear;
}

// Tells whether no bit other than the given one is set in word 0, not whether that bit is set. For
// bit 2, a word of 4 or 0 gives true and 5 gives false.
bool IsOnlyScreenEnvSwitch(std::int32_t bit) {
    Scene* scene = sceneFor("IsOnlyScreenEnvSwitch");
    if (!scene) return true;
    scene->lock(Scene::kCameraLock);
    const std::uint32_t others = scene->switchWord(0) & ~(1u << (static_cast<std::uint32_t>(bit) & 31u));
    scene->unlock(Scene::kCameraLock);
    return others == 0;
}

void SetScreenEnvSwitch(std::int32_t clear, std::int32_t bit, std::uint32_t wordMask) {
    updateSwitchWords(0, kSwitchWords, clear, bit, wordMask);
}

// Starts right after the switch words and covers nine words, so mask bits 0 to 8 have an effect.
void SetScreenEnvSuspend(std::int32_t clear, std::int32_t bit, std::uint32_t wordMask) {
    updateSwitchWords(kSwitchWords, kSuspendWords, clear, bit, wordMask);
}

// Keeps the low byte only: 256 is stored as 0, and -1 reads back as 255.
void SetMovementPauseByte(std::int32_t value) {
    gMovementPauseA.store(static_cast<std::uint8_t>(value));
}

std::int32_t GetMovementPauseByte() {
    return gMovementPauseA.load();
}

void SetSceneByteFlagB(std::int32_t value) {
    gMovementPauseB.store(static_cast<std::uint8_t>(value));
}

std::int32_t GetSceneByteFlagB() {
    return gMovementPauseB.load();
}

void RequestPlayerTouch(std::int32_t value, std::int32_t target) {
    Scene* scene = sceneFor("RequestPlayerTouch");
    if (!scene) return;
    Scene::PlayerTouchRequest& request = scene->playerTouchRequest();
    request.value.store(value);
    request.target.store(target);
    // pending is stored last. With the default memory order, a thread that sees it true also sees
    // the value and target stored before it.
    request.pending.store(true);
}

// Withdraws the mark alone; the old value and target stay in place until the next request
// overwrites them.
void CancelPlayerTouch() {
    if (Scene* scene = sceneFor("CancelPlayerTouch")) scene->playerTouchRequest().pending.store(false);
}

void PauseObjectControls(std::int32_t object) {
    if (Scene* scene = sceneFor("PauseObjectControls")) scene->pauseObjectControls(object);
}

void ResumeObjectControls(std::int32_t object) {
    if (Scene* scene = sceneFor("ResumeObjectControls")) scene->resumeObjectControls(object);
}

std::int32_t RegisterControl(std::int32_t control, std::int32_t group, std::int32_t parent) {
    // As for a control the scene does not know.
    Scene* scene = sceneFor("RegisterControl");
    return scene ? scene->registerControl(control, group, parent, true) : 1;
}

void PauseControl(std::int32_t control) {
    if (Scene* scene = sceneFor("PauseControl")) scene->pauseControl(control);
}

}  // namespace vireo::scene::api

namespace vireo::scene::api::detail {
// Needs no scene, since both bytes live outside it and would otherwise keep their values from one
// scene to the next.
void clearMovementPauseBytes() {
    gMovementPauseA.store(0);
    gMovementPauseB.store(0);
}
}  // namespace vireo::scene::api::detail
