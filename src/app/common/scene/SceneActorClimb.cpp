// The actor's world queries that the climbing layer builds on. The layout ray casts and the
// field player controller's state are not reachable yet: the queries answer their neutral
// values, while the geometry they apply to a hit is here.
#include <app/common/scene/SceneActorFsm.h>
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
    logAbsentOnce("the layout ray casts (slides, ladders and ledges)");
}

}  // namespace vireo::scene
