/*
 * Fills a plain snapshot of one placed sound object. Of maps the record's type byte to a kind,
 * then reads the type-specific fields only when the object's class agrees with that kind. For
 * other objects hasDistances and hasPlan stay false, and a reader must test them before using the
 * fields they cover.
 */
#include <Kiva/Engine/Sd/Layout/SoundLayoutObject.h>

#include <Kiva/Engine/Sd/Layout/BoxExtController.h>
#include <Kiva/Engine/Sd/Layout/BoxObstruction.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/SurfaceSound.h>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

// The heights come as a separate argument because a surface keeps them inside its floats and the
// boxes directly in the record.
template <class Record>
void takePlan(SoundLayoutObject& out, const Record& record, const float heights[2]) {
    out.hasPlan = true;
    for (int i = 0; i < 4; ++i) out.corners[i] = record.position[i];
    out.heights[0] = heights[0];
    out.heights[1] = heights[1];
}

}  // namespace

std::int32_t SoundLayoutObject::KindOfRecordType(std::uint8_t type) {
    // Types 0-9 are the kinds of the same number; the box controller is type 12.
    if (type <= 9) return std::int32_t(type);
    // Type 7 gives kind 7, while type 11, a polygon sound, gives kNoKind although kind 11 exists.
    if (type == BoxExtController::kType) return kBoxExtController;
    return kNoKind;
}

SoundLayoutObject SoundLayoutObject::Of(const SoundObject& object) {
    SoundLayoutObject out;
    out.recordType = object.Header().type;
    out.group = object.GetGroupNo();
    out.kind = KindOfRecordType(out.recordType);
    // The record type says what the object was made as; the class confirms it.
    if (const auto* point = dynamic_cast<const PointSound*>(&object); point && out.kind == kPoint) {
        out.hasDistances = true;
        out.position = point->Record().position;
        // maxRange is the distance up to which the volume is full, hence the inner one; minRange
        // is where it ends, the outer one.
        out.inner = point->Record().maxRange;
        out.outer = point->Record().minRange;
    } else if (const auto* surface = dynamic_cast<const SurfaceSound*>(&object); surface && out.kind == kSurface) {
        takePlan(out, surface->Record(), surface->Record().floats.height);
    } else if (const auto* box = dynamic_cast<const BoxObstruction*>(&object); box && out.kind == kBoxObstruction) {
        takePlan(out, box->Record(), box->Record().height);
    } else if (const auto* control = dynamic_cast<const BoxExtController*>(&object);
               control && out.kind == kBoxExtController) {
        takePlan(out, control->Record(), control->Record().height);
    }
    return out;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
