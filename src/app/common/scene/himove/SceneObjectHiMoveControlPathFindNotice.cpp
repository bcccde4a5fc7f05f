// The position control's notice logic: an owner that sees its look target stops and faces it;
// facing the player with notice kind 2 it counts down to the sign sound, and a player too
// close behind cover is told it was noticed.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround.h>
#include <app/common/sound/GeneralSe.h>
#include <util/lib_gf/ProgramRandom.h>

#include <atomic>
#include <cmath>

namespace vireo::scene {
namespace {

using Control = SceneObjectHiMoveControlPathFindPositionOnGround;

// Lifts the start of the sight lines above the owner's position. The distance test in noticeLogic
// still measures between the two unraised positions.
constexpr float kRaise = 0.45f;
constexpr float kSideOffset = 0.15f;
constexpr std::uint32_t kSightFilter = 0x60004;
constexpr float kCoverReach = 2.3f;
// A cosine: 0.8 lets the target be about 37 degrees off the owner's forward axis.
constexpr float kFaceDot = 0.8f;
constexpr std::uint32_t kFacingTarget = 1u << 28;
constexpr std::int32_t kSignPlayLog = 11;
constexpr std::int32_t kSowaMotion = 0x90025, kIdleMotion = 0x90021;
constexpr std::int32_t kKindFaceAny = 10, kKindIdleOnly = 0x8031;

// The wrappers below load each pointer once into a local, so a store from another thread cannot
// put null between the test and the call.
std::atomic<bool (*)()> gPlayerMayAct{nullptr};
std::atomic<void (*)(std::int32_t, std::int32_t)> gAddPlayLog{nullptr};
std::atomic<void (*)()> gSetNoticed{nullptr};

bool playerMayAct() {
    if (const auto f = gPlayerMayAct.load()) return f();
    detail::logAbsentOnce("the field player's operation test of the notice logic");
    return false;
}

void addPlayLog(std::int32_t index, std::int32_t delta) {
    if (const auto f = gAddPlayLog.load()) return f(index, delta);
    detail::logAbsentOnce("the field's play log of the notice logic");
}

void setNoticed() {
    if (const auto f = gSetNoticed.load()) return f();
    detail::logAbsentOnce("the field player's noticed flag");
}

using Vector = Varn::Kiva::Engine::Math::Vector;

// Rotates about the vertical axis and keeps y: (0, 0, 1) turned by a small positive angle a
// becomes (sin a, 0, cos a), leaning toward +x.
Vector turnedY(const Vector& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector(v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f);
}

// Gives 0 without a scene, so timers fed from it do not advance.
float frameSeconds() {
    Scene* scene = Scene::getInstance();
    return static_cast<float>(scene ? scene->frameMsScaled() : 0) / 1000.0f;
}

}  // namespace

// Overwrites all three pointers, so a default-constructed struct uninstalls them. The stores are
// separate, and a reader on another thread may see old and new ones mixed.
void setPositionNoticeFieldServices(const PositionNoticeFieldServices& services) {
    gPlayerMayAct.store(services.playerMayAct);
    gAddPlayLog.store(services.addPlayLogValue);
    gSetNoticed.store(services.setPlayerNoticed);
}

// Bits 24 and 25 of modeFlags choose the notice kind: 0x02000000 gives kind 2. Kind 0 switches the
// logic off, the others stop and turn the owner, and just kind 2 adds the timers, the sign sound
// and the motion.
bool Control::noticeLogic(SceneObject* owner, SceneActor& actor) {
    const std::uint32_t kind = (modeFlags >> 24) & 3u;
    Scene* scene = Scene::getInstance();
    SceneObject* target = scene != nullptr && lookTarget != -1 ? scene->findObject(lookTarget) : nullptr;
    if (kind == 0 || target == nullptr) return false;
    const SceneObject* player = scene->findObject(-2);
    // Compares the resolved objects rather than the handles, so a lookTarget that names the player
    // by another handle than -2 still counts.
    const bool targetIsPlayer = player != nullptr && player == target;
    const Vector p = owner->getWorldPosition(), q = target->getWorldPosition();
    const Vector from(p.x, p.y + kRaise, p.z, 1.0f);
    const Vector sight(q.x - from.x, q.y - from.y, q.z - from.z, 0.0f);
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);

    // A lookValue of 0 or less means the target is never seen. The cheap tests come first, so no
    // ray is cast for a target out of range.
    bool seen = playerMayAct() && lookValue > 0.0f && distance <= lookValue;
    if (seen) {
        // Two lines aimed just beside the target: both must be free.
        const float length = std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z);
        // The angle that shifts a line about 0.15 sideways at the target's distance: at length 2
        // it is atan2(0.15, 2), about 0.075 radians or 4.3 degrees.
        const float angle = length > 0.0f ? std::atan2(kSideOffset, length) : 0.0f;
        for (const float side : {angle, -angle}) {
            const Vector d = turnedY(sight, side);
            if (hiMoveCastRay(from, Vector(from.x + d.x, from.y + d.y, from.z + d.z, 1.0f), 0.0f, nullptr,
                              static_cast<std::int32_t>(kSightFilter))) {
                seen = false;
                break;
            }
        }
    }
    const std::int32_t charaKind = actor.getCharaKind();
    if (!seen) {
        if (targetIsPlayer) {
            const Vector toward(q.x - from.x, q.y - from.y, q.z - from.z, 0.0f);
            // A hit returns before the reset below, so waitTimer and the current motion stay as
            // they were.
            if (hiMoveCastRay(from, toward, kCoverReach, nullptr, static_cast<std::int32_t>(kSightFilter))) {
                setNoticed();
                return false;
            }
        }
        // With the timer at 0, the first frame that faces the player again takes it to 0 or below
        // and plays the sign at once.
        waitTimer = 0.0f;
        if (charaKind == kKindIdleOnly) api::PostCommand145(ownerHandle, kIdleMotion, 0);
        return false;
    }

    SceneObjectMoveControl* move = hiMoveMoveControl(owner);
    if (move) move->stopMoving();
    Varn::Kiva::Engine::Math::Matrix44 m;
    owner->getMatrix(&m);
    const Vector f = m.row[2];
    const float fn = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    // The cosine between the forward axis and the line to the target. A zero length on either side
    // gives 1, which counts as facing and avoids a division by zero.
    const float dot = fn > 0.0f && distance > 0.0f ? (f.x * dx + f.y * dy + f.z * dz) / (fn * distance) : 1.0f;
    if (dot > kFaceDot || charaKind == kKindFaceAny) {
        if (move) move->stopTurning();
        modeFlags |= kFacingTarget;
        if (kind == 2 && targetIsPlayer) {
            const float dt = frameSeconds();
            waitTimer -= dt;
            noticeTime += dt;
            if (waitTimer <= 0.0f) {
                detail::logAbsentOnce("the reaction icon \"m_reexc_icon\" of the notice logic");
                const float at[4] = {p.x, p.y, p.z, 1.0f};
                sound::play3d(nullptr, FixedName::fromText("general"), FixedName::fromText("system_f_sign"), at, 0.0f,
                              0);
                addPlayLog(kSignPlayLog, 1);
                // The next sign waits 2 seconds plus a random number of milliseconds: a draw of
                // 500 gives 2.5 seconds.
                waitTimer = static_cast<float>(Gf::randomIndex(1000)) * 0.001f + 2.0f;
            }
        }
        // Applies to whatever target is seen, not just the player, and is sent again on each frame
        // the owner faces it.
        if (kind == 2) {
            api::SetActorMotionName(ownerHandle, 0, FixedName::fromText("z_sowa1"));
            api::PostCommand145(ownerHandle, kSowaMotion, 0);
        }
    } else {
        // The y component is dropped so that the owner turns on the spot without tilting toward a
        // higher or lower target.
        if (move) move->turnToDirection(Vector(dx, 0.0f, dz, 1.0f), 1.0f);
        // Turning away from the target starts the count over, so noticeTime adds up time spent
        // facing the player.
        if (kind == 2) waitTimer = noticeTime = 0.0f;
        if (charaKind == kKindIdleOnly) api::PostCommand145(ownerHandle, kIdleMotion, 0);
    }
    return true;
}

}  // namespace vireo::scene
