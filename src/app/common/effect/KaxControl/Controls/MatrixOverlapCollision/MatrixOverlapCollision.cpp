/*
 * Composes a matrix on top of one entry of an actor's overlap results, chosen by a stored
 * generation record. A record must arrive through onGenerate before calcAfter does anything;
 * calcAfter then checks the results, derives the moving offset and passes a filled request on to
 * the engine's matrix builder. The output changes only when all checks pass, so it otherwise holds
 * its previous matrix.
 */
#include "MatrixOverlapCollision.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>

namespace vireo::effect::KaxControl::Controls::MatrixOverlapCollision {

namespace {
namespace C = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;

// Modes 9 and 10 place by the base node's own matrix, as mode 0 does with it.
constexpr std::uint32_t kPlacementOfMode[11] = {
    C::kPlaceParent,      C::kPlaceBillboard, C::kPlaceBillboardY, C::kPlaceFaceCamera,
    C::kPlaceFaceCameraY, C::kPlaceCamera,    C::kPlaceScreenSize, C::kPlaceDirection,
    C::kPlaceDirectionArc, C::kPlaceParent,   C::kPlaceParent,
};
}  // namespace

bool onGenerate(OverlapState& state, std::uint32_t kind, std::uint32_t secondWord, const OverlapRecord& record) {
    if (kind != 0 || secondWord != 0) return false;
    // A later record replaces the earlier one entirely; only one is held.
    state.record = record;
    state.hasRecord = true;
    return true;
}

// The bound check protects the 11-entry table: mode 10 is its last index, and 11 already falls
// back to the parent placement.
std::uint32_t placementOfMode(std::uint8_t mode) { return mode <= 10 ? kPlacementOfMode[mode] : C::kPlaceParent; }

Vector translationAt(const OverlapState& state, const Vector* offset) {
    const float t = static_cast<float>(state.elapsed) / kTicksPerFrame;
    // The same growth is added to all three axes. With 10,000 elapsed ticks t is 2, so speed 3 and
    // acceleration 1 give 6 + 2 = 8, and a start of (1, 0, 0) without an offset ends at (9, 8, 8).
    const float g = t * state.record.speed + t * t * state.record.acceleration / 2.0f;
    const Vector o = offset ? *offset : Vector(0, 0, 0, 0);
    const Vector& s = state.record.start;
    return Vector(o.x + s.x + g, o.y + s.y + g, o.z + s.z + g, 1.0f);
}

void composeMatrixByMode(Matrix44& out, const ComposeRequest& request) {
    C::TrsRecord trs;
    // The record points into the request instead of copying it, so the request has to stay alive
    // until BuildTrs returns.
    trs.position = &request.translation;
    trs.angles = request.angles;
    trs.scale = request.scale;
    trs.parent = &request.base;
    trs.view = &request.view;
    trs.direction = request.target;
    trs.type = placementOfMode(request.mode);
    C::BuildTrs(out, trs);
}

bool calcAfter(OverlapState& state, const void* work, const OverlapShapeInfo* results, std::int32_t count,
               const Matrix44& view, const Vector* offset, const Vector* rotation, const Vector* scale,
               std::uint8_t mode) {
    // Tested first, so a unit still waiting for its record reports nothing.
    if (!state.hasRecord) return false;
    if (!results) {
        VIREO_CONTROL_REPORT(work, kReportNotice,
                             "アクターオーバーラップコリジョン発生(球複数):アクターが見つかりませんでした。");
        return false;
    }
    // The cap comes before the index test, so with 200 results an index of 130 is refused.
    if (count > kMaxResults) count = kMaxResults;
    if (count <= 0) {
        VIREO_CONTROL_REPORT(work, kReportNotice,
                             "アクターオーバーラップコリジョン発生(球複数):オーバーラップコリジョンが見つかりませんでした。");
        return false;
    }
    // The index comes from a generation record: one past the results names none.
    const std::int32_t index = state.record.resultIndex;
    if (index < 0 || index >= count) return false;
    ComposeRequest request;
    request.base = results[index].matrix;
    request.view = view;
    // Null inputs leave the request's defaults in place: scale 1 and no rotation.
    if (scale) request.scale = *scale;
    if (rotation) request.angles = *rotation;
    request.translation = translationAt(state, offset);
    request.mode = mode;
    composeMatrixByMode(state.output, request);
    return true;
}

}  // namespace vireo::effect::KaxControl::Controls::MatrixOverlapCollision
