// The battle cameras' controls as the scene runs them: messages arrive through scene command 24
// under the scene's control lock, updates in the camera group with no scene lock held.
#include <app/common/battle/camera/BattleCameraArtsControl.h>
#include <app/common/battle/camera/BattleCameras.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cstring>

namespace vireo::battle {

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;

// The first three words hold float bits, and w is set to 1 whatever the fourth word carries, so
// the result is a point.
Vector pointOf(const scene::SceneValue16& v) {
    float f[4];
    std::memcpy(f, v.words, sizeof f);
    return {f[0], f[1], f[2], 1.0f};
}

// Copies the bits and converts nothing: a word of 0x3F800000 comes out as 1.0.
float floatOf(const scene::SceneValue16& v) {
    float f;
    std::memcpy(&f, &v.words[0], sizeof f);
    return f;
}

// Signed, so that a word of 0xFFFFFFFF reads as -1, the value the controls use for none.
std::int32_t wordOf(const scene::SceneValue16& v, int i) { return std::int32_t(v.words[i]); }

const Vector kUp{0.0f, 1.0f, 0.0f, 1.0f};

// From behind and above the object's position (the world's -z side), looking a little above it.
bool followView(std::int32_t object, float height, float distance, float lookHeight, Vector* eye, Vector* look) {
    // On either failure eye and look stay unwritten, so a caller must test the result before using
    // them.
    if (object == -1) return false;
    Vector p;
    if (scene::api::GetObjectPosition(object, &p) == 0) return false;
    *look = {p.x, p.y + lookHeight, p.z, 1.0f};
    *eye = {p.x, p.y + height, p.z - distance, 1.0f};
    return true;
}

}  // namespace

// Each case just records what it was told; the camera moves at the next update, which reads these
// fields.
void BattleCameraControl::notify(std::int32_t kind, const scene::SceneValue16& first, const scene::SceneValue16&) {
    switch (kind) {
    case 0:
        leader = wordOf(first, 0);
        break;
    case 1:
        lookAtChara = wordOf(first, 0);
        // A new look-at character ends a handed-over view.
        handedOver = false;
        break;
    case 3: {
        // Word 1 is the position and word 0 the member. A position outside 0..2 is dropped, which
        // keeps the write inside partyMembers.
        const std::int32_t slot = wordOf(first, 1);
        if (slot >= 0 && slot < 3) partyMembers[slot] = wordOf(first, 0);
        break;
    }
    case 5:
        // Either point alone turns the handed-over view on; the other one keeps its last value, at
        // first the origin.
        handedEye = pointOf(first);
        handedOver = true;
        break;
    case 6:
        handedLook = pointOf(first);
        handedOver = true;
        break;
    case 7:
        // Stored without switching to the handed-over view.
        handedAngle = floatOf(first);
        break;
    case 14:
        active = wordOf(first, 0) != 0;
        break;
    default:
        ++otherMessages;
        break;
    }
}

void BattleCameraControl::update(scene::SceneCamera* camera, std::int32_t, std::int32_t) {
    if (camera == nullptr) return;
    // A handed-over view wins over following and stays until message 1 names a look-at character.
    if (handedOver) {
        camera->setLookAt(handedEye, handedLook, kUp);
        return;
    }
    Vector eye, look;
    // With the object at (10, 0, 20) the eye is at (10, 2.5, 14) and looks at (10, 1, 20). If the
    // object has no position, the camera keeps its last view.
    if (followView(lookAtObject.load(std::memory_order_relaxed), kFollowHeight, kFollowDistance, kLookHeight, &eye,
                   &look))
        camera->setLookAt(eye, look, kUp);
}

void BattleCameraSkillCinemaControl::notify(std::int32_t kind, const scene::SceneValue16&,
                                            const scene::SceneValue16&) {
    lastKind = kind;
    ++messages;
}

void BattleCameraCinematicBattleControl::notify(std::int32_t kind, const scene::SceneValue16&,
                                                const scene::SceneValue16&) {
    lastKind = kind;
    ++messages;
}

}  // namespace vireo::battle

namespace vireo::battle::camarts {

namespace {
// Closer and lower than the main camera: a target at the origin gives an eye at (0, 1.6, -2.5)
// looking at (0, 1.2, 0).
constexpr float kArtsHeight = 1.6f;
constexpr float kArtsDistance = 2.5f;
constexpr float kArtsLookHeight = 1.2f;
}  // namespace

BattleCameraArtsControl::BattleCameraArtsControl() {
    ThreadUtil::MutexEx::prepare(&stateLock_);
    ThreadUtil::MutexEx::create(&stateLock_);
}

BattleCameraArtsControl::~BattleCameraArtsControl() { ThreadUtil::MutexEx::destroy(&stateLock_); }

// The lock keeps the three values from one and the same update. On false the outputs are
// untouched; on true all three pointers are written unchecked, so none may be null.
bool BattleCameraArtsControl::currentCameraState(Vector* position, Vector* lookAt, float* angle) const {
    ThreadUtil::MutexExLock held(&stateLock_);
    if (!hasState) return false;
    *position = statePosition;
    *lookAt = stateLookAt;
    *angle = stateAngle;
    return true;
}

void BattleCameraArtsControl::notify(std::int32_t kind, const scene::SceneValue16& first,
                                     const scene::SceneValue16& second) {
    switch (kind) {
    case 0: {
        FixedName name{};
        // Copies the whole character array out of the message value, so that array must not be
        // larger than the value's words.
        std::memcpy(name.chars, first.words, sizeof name.chars);
        sequence = name;
        sequenceValue = wordOf(second, 0);
        // Message 0 both starts and stops: an empty name ends the play.
        playing = !name.isEmpty();
        break;
    }
    case 1:
        owner = wordOf(first, 0);
        break;
    case 2:
        // Just the target's number; update frames targetObject, which is set apart from this
        // message.
        target = wordOf(first, 0);
        break;
    case 4:
        followedSource = wordOf(first, 0);
        break;
    case 5:
        stateWords[0] = wordOf(first, 0);
        stateWords[1] = wordOf(first, 1);
        break;
    case 6:
        mainCameraObject = wordOf(first, 0);
        break;
    case 10:
        ++entries;
        break;
    default:
        break;
    }
}

void BattleCameraArtsControl::update(scene::SceneCamera* camera, std::int32_t, std::int32_t) {
    if (camera == nullptr || !playing) return;
    Vector eye, look;
    // Without a position for the target, both the camera and the stored state stay as they were.
    if (!followView(targetObject.load(std::memory_order_relaxed), kArtsHeight, kArtsDistance, kArtsLookHeight, &eye,
                    &look))
        return;
    camera->setLookAt(eye, look, kUp);
    // Taken after the camera is set, so the lock covers just the copy that currentCameraState
    // reads.
    ThreadUtil::MutexExLock held(&stateLock_);
    statePosition = eye;
    stateLookAt = look;
    stateAngle = 0.0f;
    hasState = true;
}

}  // namespace vireo::battle::camarts
