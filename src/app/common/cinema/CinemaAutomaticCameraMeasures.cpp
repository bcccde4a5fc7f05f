// Where the participants stand, how tall they are, and on which side of them the camera
// stays until the generator is reset.
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <app/common/cinema/CinemaAutomaticCameraMath.h>

namespace vireo::cinema {

using namespace autocam;

namespace {
constexpr std::int32_t kJointLyingBody = 9;
constexpr std::int32_t kJointLowerBody = 10;
constexpr std::int32_t kJointUpperBody = 23;
constexpr std::int32_t kJointHeadSize = 22;
constexpr std::uint32_t kObstacleMask = 0x800;
}  // namespace

// Shifts p as if the object already stood at its talk placement. With the placement at x 5 and the
// object now at x 3, a joint at x 3.1 comes back at 5.1. Only the translation is corrected and p's
// w is kept; p comes back unchanged when the placement is absent, unnamed or belongs to another
// object.
AutoVector CinemaAutomaticCameraGenerator::placementCorrection(std::int32_t object, const AutoVector& p) {
    FixedName name{};
    AutoMatrix placed;
    placed.setIdentity();
    if (!world_->talkPlacement(&name, &placed) || name.isEmpty()) return p;
    if (!(name == world_->objectName(object))) return p;
    AutoMatrix current;
    current.setIdentity();
    world_->objectMatrix(object, &current);
    AutoVector out = add(p, sub(translation(placed), translation(current)));
    out.w = p.w;
    return out;
}

bool CinemaAutomaticCameraGenerator::placedObjectMatrix(std::int32_t object, AutoMatrix* out) {
    out->setIdentity();
    const bool ok = world_->objectMatrix(object, out);
    out->row[3] = placementCorrection(object, translation(*out));
    return ok;
}

bool CinemaAutomaticCameraGenerator::placedJointMatrix(std::int32_t object, std::int32_t selector, AutoMatrix* out) {
    out->setIdentity();
    const bool ok = world_->jointMatrix(object, selector, out);
    out->row[3] = placementCorrection(object, translation(*out));
    return ok;
}

bool CinemaAutomaticCameraGenerator::placedWorldBounds(std::int32_t object, AutoVector* min, AutoVector* max) {
    // The shot builders fall back to the object's radius when this fails. Both corners get the
    // same shift, so the size of the box doesn't change.
    if (!world_->worldBounds(object, min, max)) return false;
    *min = placementCorrection(object, pt(min->x, min->y, min->z));
    *max = placementCorrection(object, pt(max->x, max->y, max->z));
    return true;
}

bool CinemaAutomaticCameraGenerator::isLyingBody(std::int32_t object) {
    const std::int32_t kind = world_->charaKind(object);
    // These kinds count as lying without a look at their joints. For others, upper and lower body
    // joints less than 0.5 apart in height mean lying.
    if (kind >= 0x8010 && kind <= 0x8015) return true;
    AutoMatrix upper, lower;
    placedJointMatrix(object, kJointUpperBody, &upper);
    placedJointMatrix(object, kJointLowerBody, &lower);
    return std::fabs(upper[3].y - lower[3].y) < 0.5f;
}

AutoMatrix CinemaAutomaticCameraGenerator::subjectMatrix(std::int32_t object) {
    AutoMatrix m;
    placedObjectMatrix(object, &m);
    if (isLyingBody(object)) {
        AutoMatrix body;
        placedJointMatrix(object, kJointLyingBody, &body);
        // Only x and z come from the body joint. Height and rotation stay those of the object, so
        // a lying subject is still measured from its own ground level and facing.
        m.row[3].x = body[3].x;
        m.row[3].z = body[3].z;
    }
    return m;
}

bool CinemaAutomaticCameraGenerator::isTallSubject(const FixedName& name) {
    const std::int32_t object = world_->findObject(name);
    if (object == -1) return false;
    // A rider counts as tall whatever its height; otherwise the head joint must be at least 2.0
    // above the subject's ground point.
    if (world_->isRiding(object)) return true;
    AutoMatrix head;
    placedJointMatrix(object, kJointHeadSize, &head);
    return head[3].y - subjectMatrix(object)[3].y >= 2.0f;
}

bool CinemaAutomaticCameraGenerator::isShortSubject(const FixedName& name) {
    const std::int32_t object = world_->findObject(name);
    if (object == -1) return false;
    AutoMatrix head;
    placedJointMatrix(object, kJointHeadSize, &head);
    return head[3].y - subjectMatrix(object)[3].y <= 0.9f;
}

AutoVector CinemaAutomaticCameraGenerator::lookPoint(std::int32_t object) {
    AutoMatrix m;
    placedObjectMatrix(object, &m);
    const AutoVector offset = world_->isActor(object) ? world_->centerOffset(object) : AutoVector(0, 0, 0, 0);
    return add(translation(m), offset);
}

CinemaAutomaticCameraGenerator::SubjectMeasures CinemaAutomaticCameraGenerator::measureSubject(
    std::int32_t object) {
    SubjectMeasures m;
    placedObjectMatrix(object, &m.look);
    // The look matrix keeps the object's rotation but sits at its look point, while base is the
    // ground point that lying bodies move to their joint. The two can therefore differ for one
    // subject.
    m.look.row[3] = lookPoint(object);
    m.subject = subjectMatrix(object);
    m.base = translation(m.subject);
    m.forward = pt(m.subject[2].x, m.subject[2].y, m.subject[2].z);
    AutoMatrix joint;
    placedJointMatrix(object, 26, &joint);
    m.head = translation(joint);
    return m;
}

bool CinemaAutomaticCameraGenerator::isSameSpot(const FixedName& a, const FixedName& b) {
    // A name never shares a spot with itself, so a lone speaker given twice isn't taken for two
    // people standing together. An unknown object also gives false.
    if (a == b) return false;
    const std::int32_t oa = world_->findObject(a);
    const std::int32_t ob = world_->findObject(b);
    if (oa == -1 || ob == -1) return false;
    return length(sub(translation(subjectMatrix(oa)), translation(subjectMatrix(ob)))) <= 0.5f;
}

// Picks the side of the axis on which the camera stays, by casting five rays on each side and
// taking points off for hits. Once sideChosen is 1 the call does nothing, so later shots keep the
// first choice even with another axis. The axis needs a horizontal part: cross(up, axis) is zero
// for a vertical one.
void CinemaAutomaticCameraGenerator::chooseSide(const AutoVector& axis, const AutoVector& look,
                                                const AutoVector& cameraOffset) {
    if (sideChosen == 1) return;
    const AutoVector n = normalize(cross(pt(0, 1, 0), axis));
    const AutoVector sides[2] = {n, mul(n, -1.0f)};
    const AutoVector l = pt(look.x, look.y, look.z);
    const AutoVector a = sub(l, mul(axis, 0.5f));
    const AutoVector b = add(l, mul(axis, 0.5f));
    const float diagonal = 1.7f;
    const AutoVector h = flat(axis);
    std::int32_t score[2] = {0, 0};
    AutoCastHit p1[2];
    AutoCastHit p2[2], p4[2];
    AutoVector p2End[2], p4End[2];
    for (int s = 0; s < 2; ++s) {
        p1[s] = world_->cast(l, add(l, sides[s]), kObstacleMask);
        if (p1[s].hit) score[s] -= 1;
    }
    for (int s = 0; s < 2; ++s) {
        // The ray leans along the axis toward the other end and is cut to length 1. For an axis of
        // length 2 it goes about 0.96 along and 0.28 sideways.
        p2End[s] = add(a, normalize(add(mul(h, diagonal), sides[s])));
        p2[s] = world_->cast(a, p2End[s], kObstacleMask);
        if (p2[s].hit) score[s] -= 2;
    }
    for (int s = 0; s < 2; ++s) {
        if (world_->cast(p2End[s], add(a, sides[s]), kObstacleMask).hit) score[s] -= 2;
    }
    for (int s = 0; s < 2; ++s) {
        p4End[s] = add(b, normalize(sub(sides[s], mul(h, diagonal))));
        p4[s] = world_->cast(b, p4End[s], kObstacleMask);
        if (p4[s].hit) score[s] -= 2;
    }
    for (int s = 0; s < 2; ++s) {
        if (world_->cast(p4End[s], add(b, sides[s]), kObstacleMask).hit) score[s] -= 2;
    }

    // The side the current camera is already on, used when the rays don't decide. A camera exactly
    // on the axis gets sides[0].
    const AutoVector cameraSide = dot(cameraOffset, n) < 0.0f ? sides[1] : sides[0];
    AutoVector chosen;
    if (score[0] == 0 && score[1] == 0) {
        chosen = cameraSide;
    } else if (score[0] == 0) {
        chosen = sides[0];
    } else if (score[1] == 0) {
        chosen = sides[1];
    } else {
        if (score[0] < score[1]) {
            chosen = sides[1];
        } else if (dot(p1[0].normal, sides[0]) < 0.0f && dot(p1[1].normal, sides[1]) != 0.0f) {
            // With both middle rays facing an obstacle, the side whose obstacle is further away
            // wins; equal distances give sides[0].
            chosen = p1[1].distance <= p1[0].distance ? sides[0] : sides[1];
        } else {
            chosen = cameraSide;
        }
        // Two blocked two-point rays on both sides are enough, while one of them plus the middle
        // ray gives only -3. buildShoulderShot reads narrowPlace right after this call and changes
        // to a conversation shot.
        if (score[0] <= -4 && score[1] <= -4) {
            narrowPlace = 1;
            world_->report(kReportCode, "かなり狭いところにいるようです。");
        }
    }
    side = AutoVector(chosen.x, chosen.y, chosen.z, 0.0f);
    sideChosen = 1;
}

}  // namespace vireo::cinema
