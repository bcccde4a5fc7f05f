/*
 * Picks random start points. areaPoint draws one from a shell around the origin; actorSpherePoint
 * uses it in the local space of a randomly chosen overlap sphere and carries the result through
 * that sphere's matrix. setActorParameter only stores a handle. When either of the last two
 * refuses, its output is left untouched.
 */
#include "GenerateTime.h"

#include "../Utility.h"

#include <cmath>

namespace vireo::effect::KaxControl::Controls::GenerateTime {

void areaPoint(EffectRandom& random, const AreaRecord& area, Vector& position, Vector& direction) {
    ShellForm form;
    form.radiusBase = area.radius;
    form.radiusRange = area.radiusRandom;
    form.scale = area.scale;
    form.rotation = area.rotation;
    position = randomShellPosition(random, form);
    const float length = std::sqrt(position.x * position.x + position.y * position.y + position.z * position.z);
    // The length test avoids a division by zero when the point is the centre itself.
    direction = length > 0.0f ? Vector(position.x / length, position.y / length, position.z / length, 0.0f)
                              : Vector(0, 0, 0, 0);
}

bool setActorParameter(const void* work, std::uint32_t kind, std::intptr_t handle, std::intptr_t& stored) {
    if (kind != 1) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "アクターオーバーラップコリジョン発生(球複数):unknownIdが想定外。");
        return false;
    }
    stored = handle;
    return true;
}

bool actorSpherePoint(const void* work, const OverlapShapeInfo* spheres, std::int32_t count, const ActorArea& area,
                      EffectRandom& random, Vector& position) {
    if (!spheres) {
        VIREO_CONTROL_REPORT(work, kReportNotice,
                             "アクターオーバーラップコリジョン発生(球複数):アクターが見つかりませんでした。");
        return false;
    }
    if (count <= 0) {
        VIREO_CONTROL_REPORT(work, kReportNotice,
                             "アクターオーバーラップコリジョン発生(球複数):オーバーラップコリジョンが見つかりませんでした。");
        return false;
    }
    // Limited before the pick, whose upper bound is inclusive, hence count - 1 below.
    if (count > kMaxOverlapShapeInfos) count = kMaxOverlapShapeInfos;
    const OverlapShapeInfo& sphere = spheres[randomIndexInclusive(random, count - 1)];
    AreaRecord record;
    // The area's radii are factors of the sphere's own: factor 1.5 on a sphere of radius 2 gives
    // 3.
    record.radius = area.radiusFactor * sphere.radius;
    record.radiusRandom = area.radiusRandomFactor * sphere.radius;
    record.scale = area.scale;
    record.rotation = area.rotation;
    Vector local, direction;
    areaPoint(random, record, local, direction);
    const Matrix44& m = sphere.matrix;
    // The point is a row vector, so row 3 is added as the translation. The direction from
    // areaPoint is not used here.
    position = Vector(local.x * m.row[0].x + local.y * m.row[1].x + local.z * m.row[2].x + m.row[3].x,
                      local.x * m.row[0].y + local.y * m.row[1].y + local.z * m.row[2].y + m.row[3].y,
                      local.x * m.row[0].z + local.y * m.row[1].z + local.z * m.row[2].z + m.row[3].z, 1.0f);
    return true;
}

}  // namespace vireo::effect::KaxControl::Controls::GenerateTime
