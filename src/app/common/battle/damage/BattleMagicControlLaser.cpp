// The Laser program: the growing beam with its stop on the target, the sweep with its ground
// impacts, and the segment element of both.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlLaser.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>

namespace vireo::battle {

namespace {

// Drives a beam in one of two forms chosen by the sweep parameter. The beam form grows a length
// every frame, cuts it at the aim point or at the target's body, plays one impact and from then on
// only follows its origin and turn. The sweep form leaves the object alone, tests a line of fixed
// length against the ground and starts impacts with a cooldown between them. Both report their
// ends to one scene segment element, which initialise creates and finish or the destructor
// releases.
constexpr const char* kKind = "Laser";
constexpr std::uint32_t kRayFilter = 1024;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

float distance(const Vector& a, const Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

IBattleMagicControl* BattleMagicControlLaser::create() { return new BattleMagicControlLaser(); }

BattleMagicControlLaser::~BattleMagicControlLaser() {
    // finish sets the handle to -1, so an element it has released is not released twice.
    if (segmentElement != -1) battleServices().releaseSegmentElement(segmentElement);
}

void BattleMagicControlLaser::initialise(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    // The 0.01 stands in for a length of 0, because beamStep divides by modelLength.
    modelLength = p[0] != 0 ? float(p[0]) / 100.0f : 0.01f;
    length = 0.0001f;
    growSpeed = float(p[1]) / 100.0f * control->magicSpeedScale();
    // p[6] counts sixtieths of a second: 30 gives 0.5 s between impacts.
    effectInterval = float(p[6]) / 60.0f;
    sweep = p[5];
    groundAim = p[3];
    fromOwnerJoint = p[4];
    // Whole units here, unlike the hundredths of the model length.
    sweepLength = p[7] != 0 ? float(p[7]) : 40.0f;
    collisionMode = p[15] % 10;
    // A bad mode is only reported. The sweep then matches neither of its tests and drops no
    // impacts.
    if (collisionMode < 0 || collisionMode > 1) magic::report(kKind, 19, "BattleMagicControlLaser：不正なコリジョンモード");
    Matrix44 pending;
    magic::readPending(object, pending);
    segmentElement = battleServices().createSegmentElement(pending.row[3]);
    aimPoint = Vector(0, 0, 0, 1);
    if (control->isCharaLive(control->targetHandle())) {
        // The aim point is taken once. Afterwards only a hit on the target's body changes it, so
        // the beam does not track a moving target.
        control->getAimPosition(aimPoint, control->targetHandle());
        aimPoint.w = 1.0f;
    }
    const float r = float(p[2]) / 100.0f;
    if (r != 0.0f) {
        // q is the distance from the aim point and a the angle around it: r = 2 with a draw of 0.5
        // and an angle of 90 degrees shifts the point by 1 along z. The height is unchanged.
        const float q = Gf::randomFloat() * r;
        if (q != 0.0f) {
            const float a = magic::drawIn(0.0f, 360.0f) * magic::kDegree;
            aimOffset = Vector(q * std::cos(a), 0.0f, q * std::sin(a), 0.0f);
            aimPoint.x += aimOffset.x;
            aimPoint.z += aimOffset.z;
        }
    }
    groundHeight = control->stageHeight();
    if (groundAim != 0) aimPoint.y = groundHeight;
    stopped = 0;
    state = 1;
}

void BattleMagicControlLaser::impact(BattleDamageSourceControl* control, const Vector& at) const {
    db::BattleDamageSourceEffectRequest request{};
    control->effectRequest(5, request);
    // The return value of effectRequest is not used; a request with neither effect nor sound means
    // that there is no impact to play.
    if (request.effect.isEmpty() && request.sound.isEmpty()) return;
    BattleServices& services = battleServices();
    const std::int32_t effect = services.startEffect(request, magic::translation(at), -1, false);
    if (effect != -1) services.tieEffectToActor(effect, control->charaSceneObject(control->ownerHandle()));
}

void BattleMagicControlLaser::sweepStep(BattleDamageSourceControl* control, float s) {
    effectCooldown = std::fmax(effectCooldown - s, 0.0f);
    // While the cooldown runs the whole step is skipped, including the ray and the update of the
    // segment element.
    if (effectCooldown > 0.0f) return;
    Matrix44 m;
    battleServices().sceneMatrix(control->getObjectHandle(), -1, &m);
    const Vector o = m.row[3];
    Vector along;
    m.transformDirection(along, Vector(0, 0, sweepLength, 0));
    const Vector e(o.x + along.x, o.y + along.y, o.z + along.z, 1.0f);
    bool hit = false;
    Vector at;
    if (collisionMode == 0) {
        Vector u(e.x - o.x, e.y - o.y, e.z - o.z, 0.0f);
        u.normalize3(u);
        // The line must start at or above the ground and end below it. From a height of 3 over
        // ground 0, a direction of (0, -0.6, 0.8) gives t = 5 and a point 4 units ahead.
        if (o.y >= groundHeight && groundHeight > e.y && u.y != 0.0f) {
            const float t = (groundHeight - o.y) / u.y;
            at = Vector(o.x + u.x * t, groundHeight + 0.01f, o.z + u.z * t, 1.0f);
            hit = true;
        }
    } else if (collisionMode == 1 && battleServices().collisionRay(o, e, &at)) {
        at = Vector(at.x, at.y + 0.01f, at.z, 1.0f);
        hit = true;
    }
    if (hit) {
        impact(control, at);
        // Only a hit starts the cooldown, so a miss tries again on the next step. An interval of 0
        // allows an impact on every step.
        effectCooldown = effectInterval;
    }
    if (segmentElement != -1) battleServices().updateSegmentElement(segmentElement, o, e);
}

void BattleMagicControlLaser::beamStep(BattleDamageSourceControl* control, std::int32_t object, float s) {
    Matrix44 pending;
    magic::readPending(object, pending);
    Vector start = pending.row[3];
    Matrix44 joint;
    // The origin is read anew each frame, so the beam follows the owner's joint. Without a live
    // owner or a joint it stands at the object's own position.
    if (fromOwnerJoint != 0 && control->isCharaLive(control->ownerHandle()) && control->ownerDependJointMatrix(joint)) {
        const Vector offset = control->obstacleOffset();
        joint.transformPoint(start, Vector(offset.x, offset.y, offset.z, 1.0f));
        start.w = 1.0f;
    }
    const Vector d(aimPoint.x - start.x, aimPoint.y - start.y, aimPoint.z - start.z, 0.0f);
    const bool zero = d.x == 0.0f && d.y == 0.0f && d.z == 0.0f;
    const float yaw = zero ? 0.0f : yawOf(d), pitch = zero ? 0.0f : pitchOf(d);
    // The beam's own turn, without the stretch the object's matrix carries.
    Matrix44 rotation;
    magic::rotationFromYawPitch(rotation, yaw, pitch);
    if (stopped == 0) {
        const float toAim = distance(aimPoint, start);
        length += growSpeed * s;
        float limit = toAim;
        bool met = false;
        const std::int32_t target = control->targetHandle();
        if (control->isCharaLive(target)) {
            Vector along;
            // The ray reaches only as far as the beam has grown, so a body beyond its tip does not
            // stop it yet.
            rotation.transformDirection(along, Vector(0, 0, length, 0));
            const Vector end(start.x + along.x, start.y + along.y, start.z + along.z, 1.0f);
            BattleRayHit hit;
            // Only the target's enabled body counts, and not once it is defeated.
            if (battleServices().physicsRay(start, end, kRayFilter, &hit) && hit.hittable && hit.object != -1 &&
                hit.object == control->charaSceneObject(target) && !control->isCharaDead(target)) {
                met = true;
                limit = distance(hit.point, start);
                // A ray that meets the body right at the origin would otherwise leave a beam of
                // length 0.
                if (limit == 0.0f) limit = 0.01f;
                // Moving the aim point puts the impact on the body and keeps later frames turned
                // toward the place of the hit.
                aimPoint = Vector(hit.point.x, hit.point.y, hit.point.z, 1.0f);
            }
        }
        // A length of 4.8 growing by 1 toward an aim point 5.5 away is cut from 5.8 to 5.5.
        // stopped then keeps the length and prevents a second impact.
        if (length > limit || met) {
            length = limit;
            impact(control, aimPoint);
            stopped = 1;
        }
    }
    Matrix44 m = rotation;
    // Only the forward row is stretched: a model of length 2 and a beam of length 5 give a factor
    // of 2.5. The segment's end below uses the unstretched rotation, since length is already in
    // units.
    const float stretch = length / modelLength;
    m.row[2] = Vector(m.row[2].x * stretch, m.row[2].y * stretch, m.row[2].z * stretch, 0.0f);
    m.row[3] = Vector(start.x, start.y, start.z, 1.0f);
    Vector along;
    rotation.transformDirection(along, Vector(0, 0, length, 0));
    if (segmentElement != -1)
        battleServices().updateSegmentElement(segmentElement, start,
                                               Vector(start.x + along.x, start.y + along.y, start.z + along.z, 1.0f));
    magic::place(kKind, object, m, state);
}

std::int32_t BattleMagicControlLaser::update(BattleDamageSourceControl* control, std::int32_t object,
                                             std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) initialise(control, object);
    // The slow factor shortens the time step, so growth and cooldown slow down together.
    const float s = programSlowFactor(affectedByDurask != 0) * float(stepMs) / 1000.0f;
    if (sweep != 0) sweepStep(control, s);
    else beamStep(control, object, s);
    return 0;
}

std::int32_t BattleMagicControlLaser::finish(BattleDamageSourceControl*) {
    if (segmentElement != -1) battleServices().releaseSegmentElement(segmentElement);
    segmentElement = -1;
    return 0;
}

}  // namespace vireo::battle
