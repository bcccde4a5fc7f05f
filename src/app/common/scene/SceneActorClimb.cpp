// The actor's world queries that the climbing layer builds on. The layout ray casts and the
// field player controller's state are not reachable yet: the queries answer their neutral
// values, while the geometry they apply to a hit is here.
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/SceneActorFsm.h>
#include <app/common/scene/SceneApi.h>
#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/SceneLocal.h>
#include <app/common/scene/SceneObjectMoveControl.h>
#include <app/common/scene/SceneObjects.h>

#include <cmath>

namespace vireo::scene {

using namespace detail;

float SceneActor::slopeAngleFromNormal(const Varn::Kiva::Engine::Math::Vector& direction,
                                       const Varn::Kiva::Engine::Math::Vector& normal) {
    const float d = direction.x * normal.x + direction.y * normal.y + direction.z * normal.z;
    const float length = std::sqrt(normal.y * normal.y + d * d);
    if (!(length > 0.0f)) return 0.0f;
    // Normalised as the engine does (by the reciprocal length), the component can round past
    // 1, where acos gives NaN.
    const float inverse = 1.0f / length;
    float c = d * inverse;
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    return std::acos(c) - 3.1415927f * 90.0f / 180.0f;
}

float SceneActor::getSlopeAngle(const Varn::Kiva::Engine::Math::Vector& direction) {
    (void)direction;
    // Only while the field's player controller is in state 4, which the field does not report.
    logAbsentOnce("the field player controller's state (slope angles)");
    return 0.0f;
}

void SceneActor::runClimbChecks() {
    const SceneDataSheet* sheet = getCurrentDataSheet();
    if (!sheet || !sheet->layoutManager) return;
    const std::int32_t state = getRootState();
    Varn::Kiva::Engine::Math::Vector steer(0.0f, 0.0f, 0.0f, 0.0f);
    if (state != 0)
        if (const SceneObjectMoveControl* move = moveControlOf(*this)) steer = move->steerVector;
    if (state >= 33 && state <= 36) {
        // On a ladder the steering says which way a non-player climbs: along its facing is
        // up, against it down, too little steering is "more ladder".
        if (!isPlayer(false) && fsmContext) {
            Varn::Kiva::Engine::Math::Matrix44 m;
            getMatrix(&m);
            const float length = std::sqrt(m[2].x * m[2].x + m[2].z * m[2].z);
            const float along = length > 0.0f ? (steer.x * m[2].x + steer.z * m[2].z) / length : 0.0f;
            const std::int32_t event = steer.w > 0.3f ? (along >= 0.0f ? 0x10501 : 0x10502) : 0x10503;
            fsmContext->sendEvent(event, 0);
        }
        // Leaving the ladder when none is in front needs the layout ray casts; without them the
        // actor stays on it rather than being sent back to idle every frame.
        if (state == 34 || state == 35) logAbsentOnce("the layout ray casts (a ladder in front)");
        return;
    }
    if (state >= 49 && state <= 51) {
        if (fsmContext && fsmContext->getIntA(0) == 1) logAbsentOnce("the layout ray casts (a ledge's top)");
        return;
    }
    if (state == 40) return;
    logAbsentOnce("the main part's character proxy (its suspension)");
    if (tryStartSlide(position) || tryUntouchableReaction()) return;
    if (steer.w > 0.3f) logAbsentOnce("the layout ray casts (ladders and ledges)");
}

void SceneActor::popIn() {
    // Two requests from fresh records, differing only in their flag word.
    for (const std::uint32_t flags : {0x200035u, 0x200010u}) {
        effect::EffectCreateRequest r;
        r.name = FixedName::fromText("v07e451622eb417");
        r.number = 1026;
        r.object = handle();
        r.flags = flags;
        effect::playEffect(r);
    }
    logAbsentOnce("the scene's positional sound (\"system_pop\")");
    modelFlags |= 1u << 1;
    logAbsentOnce("the GUI's actor markers (the first marker)");
}

void SceneActor::reportSlideFace(std::int32_t kind, const Varn::Kiva::Engine::Math::Vector& point,
                                 const Varn::Kiva::Engine::Math::Vector& normal) {
    slideKind = kind;
    slidePoint = point;
    slideNormal = normal;
}

void SceneActor::reportUntouchableFace(const Varn::Kiva::Engine::Math::Vector& point) {
    untouchablePoint = point;
    untouchableHit = true;
}

namespace {

// The player may not climb or slide: the GUI's refusal indicator.
void showRefusal() {
    logAbsentOnce("the GUI's field action refusal indicator");
}

}  // namespace

bool SceneActor::tryStartSlide(const Varn::Kiva::Engine::Math::Vector& p) {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    if (!isPlayer(false) || slideKind == 0) return false;
    Vector d(slidePoint.x - p.x, 0.0f, slidePoint.z - p.z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    d.x /= length;
    d.z /= length;
    // A point straight below or above gives no direction (NaN): the comparison fails.
    if (!(-(slideNormal.x * d.x + slideNormal.y * d.y + slideNormal.z * d.z) > 0.0f)) return false;
    if (!canDrawWeapon()) {
        showRefusal();
        return false;
    }
    Vector g(slidePoint.x - d.x * 0.6f, slidePoint.y, slidePoint.z - d.z * 0.6f, 1.0f);
    if (p.y < g.y) g.y = p.y;
    float yaw = 0.0f;
    std::int32_t argument = 0;
    if (slideKind == 1) {
        yaw = std::atan2(d.x, d.z);
    } else if (slideKind == 2) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        getMatrix(&m);
        if (slideNormal.x * m[2].x + slideNormal.z * m[2].z < 0.0f) {
            yaw = std::atan2(d.x, d.z);
            argument = 1;
        } else {
            yaw = std::atan2(-d.x, -d.z);
            argument = 2;
        }
    } else {
        return false;
    }
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    m.makeRotationY(yaw);
    m[3] = g;
    objectFlagWord3Bit6 = true;
    setMatrix(m, 0, 1);
    logAbsentOnce("the enhance target and blend reset");
    api::PlayActorMotion(handle(), 40, argument, 1);
    api::PostCommand107(handle(), Vector(0.0f, 1.0f, 0.0f, 1.0f), 0);
    return true;
}

bool SceneActor::tryUntouchableReaction() {
    if (!isPlayer(false) || !untouchableHit) return false;
    logAbsentOnce("the enhance target and blend reset");
    api::PlayActorMotion(handle(), 48, 0, 1);
    return true;
}

}  // namespace vireo::scene
