/*
 * Fits a character to uneven ground in two independent ways. FootAdjuster measures how far the
 * actor rose or fell since its last update, hides the jump behind a decaying vertical offset, and
 * turns it into a body lean and a speed factor. GroundFitController casts rays at up to four
 * attach points and turns their joints toward the slope found there. Both derive a slope from two
 * hits through slopeNormal, work in thirtieths of a second, and write their result into joint
 * rotation offsets.
 */
#include <app/common/animation/FootAdjuster.h>

#include <app/common/animation/JointExpressionController.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace vireo::animation {

namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
constexpr float kTicksPerSecond = 300000.0f;
constexpr float kDeg5 = 0.08726647f;
constexpr float kDeg15 = 0.2617994f;
constexpr float kDegMinus30 = -0.5235988f;
constexpr const char* kSlopePoints[GroundFitController::kPoints] = {"fit_groundslope_0", "fit_groundslope_1",
                                                                    "fit_groundslope_2", "fit_groundslope_3"};

// The negated test sends NaN lengths to the fallback as well as zero ones. w passes through
// unscaled.
Math::Vector normalised3(const Math::Vector& v, const Math::Vector& fallback) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > 0.0f)) return fallback;
    return Math::Vector{v.x / len, v.y / len, v.z / len, v.w};
}
// A world direction in the model's space: the rows are its axes.
Math::Vector intoModel(const Math::Matrix44& m, const Math::Vector& d) {
    return Math::Vector{d.x * m[0].x + d.y * m[0].y + d.z * m[0].z, d.x * m[1].x + d.y * m[1].y + d.z * m[1].z,
                        d.x * m[2].x + d.y * m[2].y + d.z * m[2].z, 0.0f};
}
// The slope normal from two ground hits, the first behind the second along the model's forward axis.
Math::Vector slopeNormal(const Math::Matrix44& model, const Math::Vector& hit1, const Math::Vector& hit2) {
    // The sideways part of the direction is dropped, so only pitch along the forward axis remains.
    // Ground rising 1 over 1 ahead gives d = (0, -0.707, -0.707) and the normal (0, 0.707,
    // -0.707): uphill means negative z. Swapping the hits would point the normal down; equal hits
    // give straight up.
    const Math::Vector up{0, 1, 0, 1};
    const Math::Vector d = normalised3(
        intoModel(model, Math::Vector{hit1.x - hit2.x, hit1.y - hit2.y, hit1.z - hit2.z, 0.0f}), Math::Vector{0, 0, 0, 0});
    return normalised3(Math::Vector{0.0f, -d.z, d.y, 1.0f}, up);
}
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
bool zeroSlopeKind(std::int32_t kind) {
    return (kind >= 4 && kind <= 8) || kind == 33 || (kind >= 0x8000 && kind <= 0x8002);
}
}  // namespace

Math::Matrix44 makeTranslationMatrix(const Math::Vector& v) {
    Math::Matrix44 m;
    m.setIdentity();
    m.setTranslation(Math::Vector{v.x, v.y, v.z, 1.0f});
    return m;
}

bool hasGroundSlopePoints(const GroundActor& actor) {
    Math::Vector offset;
    std::string joint;
    for (const char* name : kSlopePoints)
        if (actor.attachPoint(name, offset, joint)) return true;
    return false;
}

bool hasLegJoints(const PoseJoints& joints) {
    for (const char* name : {"R_femur", "L_femur", "R_tibia", "L_tibia"})
        if (joints.findJoint(name) < 0) return false;
    return true;
}

// ---- Foot adjuster ----

FootAdjuster::FootAdjuster(GroundActor* actor, PoseJoints* joints, GroundRays* rays, float radius, float height)
    : actor_(actor), joints_(joints), rays_(rays), radius_(radius), height_(height) {
    // The order must match the indices, such as kTrans and kNeck, that update uses on bend_.
    static const char* const kNames[kBendJoints] = {"trans", "chest_a", "chest_b", "neck", "R_uparm", "L_uparm", "wep_phx"};
    for (int i = 0; i < kBendJoints; ++i) bend_[i] = joints_ ? joints_->findJoint(kNames[i]) : -1;
}

void FootAdjuster::enable(bool on) {
    if (on) {
        flags_ |= kFadingIn | kSpeedScaling;
        // Without this the first update would take all movement since the last recorded position
        // for one sudden rise.
        if (actor_) lastPosition_ = actor_->position();
    } else {
        flags_ = (flags_ & ~kFadingIn) | kFadingOut;
    }
}

void FootAdjuster::update(std::int64_t ticks) {
    const bool paused = (flags_ & kPaused) != 0;
    // f counts thirtieths of a second and s seconds. A pause makes both 0, so fades and decays
    // stand still. A full fade takes 6 units of f, or 0.2 second.
    const float f = paused ? 0.0f : float(ticks) * 30.0f / kTicksPerSecond;
    const float s = paused ? 0.0f : float(ticks) / kTicksPerSecond;
    if (flags_ & kFadingOut) {
        weight_ -= f / 6.0f;
        if (weight_ <= 0.0f) {
            weight_ = 0.0f;
            flags_ &= ~kFadingOut;
        }
    }
    if (flags_ & kFadingIn) weight_ = weight_ + f / 6.0f > 1.0f ? 1.0f : weight_ + f / 6.0f;
    const bool player = (flags_ & kPlayerMode) != 0;
    // kFadingIn stays set while the adjuster is on. A leftover slope offset keeps the update
    // running after the fade out, so that it can decay to 0.
    if (!actor_ || !(player || (flags_ & (kFadingIn | kFadingOut)) || slopeOffset_ != 0.0f) || !actor_->hasCurrentAction())
        return;
    const bool walking = actor_->currentMotionName().find("walk") != std::string::npos;

    const Math::Matrix44 model = actor_->modelMatrix();
    const Math::Vector base{model[3].x, model[3].y + height_ / 2.0f, model[3].z, 1.0f};
    const float length = (height_ + radius_) * 10.0f;
    Math::Vector n{0, 1, 0, 1};
    Math::Vector hit1, hit2, normal;
    bool ray1 = false;
    if (rays_ && (!player || (flags_ & kSnapToGround))) {
        ray1 = rays_->castRay(base, Math::Vector{base.x, base.y - length, base.z, 1.0f}, hit1, normal);
        if (ray1 && !player) {
            // One radius ahead of the root, so hit1 is the rear hit that slopeNormal expects
            // first. If either ray misses, n stays straight up.
            const Math::Vector ahead{base.x + model[2].x * radius_, base.y, base.z + model[2].z * radius_, 1.0f};
            if (rays_->castRay(ahead, Math::Vector{ahead.x, ahead.y - length, ahead.z, 1.0f}, hit2, normal))
                n = slopeNormal(model, hit1, hit2);
        }
    }

    const Math::Vector pos = actor_->position();
    const float r = pos.y - lastPosition_.y;
    // Equals 30 times the height change: 0.02 gives a lean of 0.6, and the cap of 1.4 is reached
    // near 0.047. The next test halves it when the change is nearly as steady as last time.
    float m = std::fabs(r / 0.4f) * 12.0f;
    if (m > 1.4f) m = 1.4f;
    if (std::fabs((r - lastRise_) - lastRiseChange_) < 0.01f) m *= 0.5f;
    // With no time elapsed the history stays as it is, so movement during a pause counts in the
    // first step after it.
    if (f > 0.0f) {
        lastRiseChange_ = r - lastRise_;
        lastRise_ = r;
        lastPosition_ = pos;
        // Holds a peak for half a second; within that time only a stronger lean replaces it.
        if (holdTimer_ <= 0.0f || std::fabs(m) > std::fabs(targetLean_)) {
            holdTimer_ = 0.5f;
            targetLean_ = m;
        }
    }
    const std::int32_t kind = actor_->charaKind();
    if (kind == 0 || walking) {
        lean_ *= 1.0f - f * 0.05f;
    } else if (lean_ < targetLean_) {
        lean_ = lean_ + 0.1f * f > targetLean_ ? targetLean_ : lean_ + 0.1f * f;
        // While the actor descends, a growing lean stops at 30% of its target.
        if (r < 0.0f && lean_ > 0.3f * targetLean_) lean_ = 0.3f * targetLean_;
    } else {
        lean_ = lean_ - 0.1f * f < targetLean_ ? targetLean_ : lean_ - 0.1f * f;
    }
    if (!actor_->hasSceneObject()) return;

    // Collects the height change that the root offset does not account for. A step up of 0.3
    // stores 0.3, and the negated offset below keeps the model near its old height while the value
    // decays.
    slopeOffset_ = clampf(slopeOffset_ + r - actor_->rootOffsetHeight(), -0.4f, 0.8f);
    if (zeroSlopeKind(kind)) slopeOffset_ = 0.0f;
    // Uses the offset before its decay: 0.2 gives 0.75, and -0.2 gives 1.25. Climbing slows the
    // actor and descending speeds it up.
    slopeSpeed_ = clampf(1.0f - slopeOffset_ / 0.4f * 0.5f, 0.5f, 1.3f);
    const float decay = (player ? 1.0f : 3.0f) * s;
    // Moves toward 0 without crossing it, 1 unit per second for the player and 3 for others.
    slopeOffset_ = slopeOffset_ > 0.0f ? std::fmax(0.0f, slopeOffset_ - decay) : std::fmin(0.0f, slopeOffset_ + decay);

    const Math::Vector v{0.0f, -slopeOffset_, 0.0f, 0.0f};
    if (player) {
        if (flags_ & kSnapToRay) {
            Math::Vector p = actor_->objectPosition();
            p.y = std::fmax(p.y + v.y, 0.05f);
            actor_->setObjectPosition(p);
        }
        // Runs second, so a ground hit overrides the height set just above. Both requests last for
        // one update, even when the ray misses.
        if ((flags_ & kSnapToGround) && ray1) {
            Math::Vector p = actor_->objectPosition();
            p.y = hit1.y;
            actor_->setObjectPosition(p);
        }
        flags_ &= ~(kSnapToRay | kSnapToGround);
    } else {
        actor_->setVerticalModelOffset(v);
    }
    holdTimer_ = std::fmax(0.0f, holdTimer_ - s);

    if (!player && joints_) {
        const float L = lean_ * weight_;
        const float c = L * kDeg15 * scales_[1];
        // The neck bends on level or rising ground only, since a positive n.z means the ground
        // falls away ahead.
        const float b = n.z > 0.0f ? 0.0f : L * kDegMinus30 * scales_[2];
        const float a = L * kDeg15 * scales_[3];
        // The first two joints add to what is there and would keep growing if nothing cleared them
        // between updates. The other five are overwritten, upper arms included, so a controller
        // that adds to those arms, such as FatAdjuster, has to run later.
        if (Vector* o = joints_->rotationOffset(bend_[kTrans])) o->x += L * kDeg5 * scales_[0];
        if (Vector* o = joints_->rotationOffset(bend_[kChestA])) o->x += c;
        if (Vector* o = joints_->rotationOffset(bend_[kChestB])) *o = Vector{0, 0, c, 0};
        if (Vector* o = joints_->rotationOffset(bend_[kNeck])) *o = Vector{0, 0, b, 0};
        if (Vector* o = joints_->rotationOffset(bend_[kRightUparm])) *o = Vector{a, 0, a, 0};
        if (Vector* o = joints_->rotationOffset(bend_[kLeftUparm])) *o = Vector{-a, 0, a, 0};
        if (Vector* o = joints_->rotationOffset(bend_[kWeapon])) *o = Vector{0, L * kDeg15 * scales_[5], 0, 0};
    }

    if ((flags_ & kSpeedScaling) && actor_->role() == 2 && (flags_ & kSpeedForNpc)) {
        actor_->setObjectSpeed(speedFactor_ * slopeSpeed_);
        if (kind == 2) {
            // Armed while the kind is not 2 and used up on the first update with kind 2, so the
            // slowdown happens once per entry. The speed was already set above, so the lower
            // factor shows from the next update and needs about 50 units of f to return to 1.
            if (flags_ & kSpeedResetArmed) {
                speedFactor_ = 0.5f;
                flags_ &= ~kSpeedResetArmed;
            }
        } else {
            flags_ |= kSpeedResetArmed;
        }
        speedFactor_ = std::fmin(1.0f, speedFactor_ + 0.01f * f);
    }
}

// Leaves the flags, weight_ and lean_ alone, so an enabled adjuster carries on from its present
// fade.
void FootAdjuster::reset() {
    if (actor_ && actor_->hasSceneObject()) {
        if (flags_ & kSpeedScaling) {
            actor_->setVerticalModelOffset(Vector{0, 0, 0, 0});
            actor_->setObjectSpeed(1.0f);
        }
        if (!(flags_ & kPlayerMode) && joints_)
            for (const std::int32_t j : bend_)
                if (Vector* o = joints_->rotationOffset(j)) *o = Vector{0, 0, 0, 0};
    }
    slopeOffset_ = holdTimer_ = targetLean_ = 0.0f;
    speedFactor_ = 1.0f;
}

// ---- Ground fit ----

GroundFitController::GroundFitController(GroundActor* actor, PoseJoints* joints, GroundRays* rays, float radius,
                                         float height, const JointExpressionController* expression)
    : actor_(actor), pose_(joints), rays_(rays), radius_(radius), height_(height), expression_(expression) {
    // Straight up means no tilt. The constructor returns early without an actor or joints, leaving
    // kHasPoints unset; update relies on that flag when it uses both pointers unchecked.
    for (int i = 0; i < kPoints; ++i) current_[i] = target_[i] = Vector{0, 1, 0, 1};
    if (!actor_ || !pose_) return;
    for (int i = 0; i < kPoints; ++i) {
        std::string joint;
        if (!actor_->attachPoint(kSlopePoints[i], offsets_[i], joint)) continue;
        joints_[i] = pose_->findJoint(joint.c_str());
        present_[i] = joints_[i] >= 0;
        if (present_[i]) flags_ |= kHasPoints;
    }
    // A per-actor stamp for intervalFrame, which decides the updates that cast rays at reduced
    // detail.
    phase_ = actor_->nextStamp();
}

void GroundFitController::zeroJoints() {
    for (int i = 0; i < kPoints; ++i)
        if (Vector* o = pose_ ? pose_->rotationOffset(joints_[i]) : nullptr) *o = Vector{0, 0, 0, 0};
}

// Only whether fadeTime is above 0 matters here: it chooses between levelling at once and blending
// back at the rate set in update. Switching on during such a blend lets the blend finish first.
void GroundFitController::setActive(bool on, float fadeTime) {
    if (on) {
        flags_ |= kActive;
        return;
    }
    if (flags_ & kHasPoints) {
        for (int i = 0; i < kPoints; ++i) target_[i] = Vector{0, 1, 0, 1};
        if (fadeTime <= 0.0f) {
            for (int i = 0; i < kPoints; ++i) current_[i] = Vector{0, 1, 0, 1};
            zeroJoints();
        } else {
            flags_ |= kResetting;
        }
    }
    flags_ &= ~kActive;
}

// Jumps to the end of a running reset; does nothing when none is running.
void GroundFitController::finishReset() {
    if ((flags_ & (kHasPoints | kResetting)) != (kHasPoints | kResetting)) return;
    flags_ &= ~kResetting;
    for (int i = 0; i < kPoints; ++i) current_[i] = target_[i];
    zeroJoints();
}

void GroundFitController::update(std::int64_t ticks) {
    lastRays_ = 0;
    if (!(flags_ & kHasPoints) || !(flags_ & (kActive | kResetting))) return;
    const float f = float(ticks) * 30.0f / kTicksPerSecond;
    bool cast = true;
    // The tests run from the longest interval to the shortest, so with several bits set the
    // sparsest casting wins. Bits not tested leave the interval at 0, which casts on every update.
    // Between casts the old targets stay and the blend goes on.
    const std::uint32_t lod = actor_->levelOfDetailBits();
    if (!actor_->alwaysCastRays() && lod != 0) {
        std::int32_t interval = 0;
        if (lod & (0x20 | 0x01))
            interval = 60;
        else if (lod & 0x10)
            interval = 30;
        else if (lod & 0x08)
            interval = 10;
        else if (lod & 0x02)
            interval = 3;
        if (interval > 0) cast = actor_->intervalFrame(phase_, interval);
    }
    const bool resetting = (flags_ & kResetting) != 0;
    const Math::Matrix44 model = actor_->modelMatrix();
    const float w = expression_ ? expression_->getGroundFitWeight() : 0.7f;
    bool settled = true;
    for (int i = 0; i < kPoints; ++i) {
        if (!present_[i]) continue;
        if (resetting) {
            // Compares before this update's blend. A dot product of 0.9999 is about 0.8 degrees,
            // and every present point must reach it.
            const Vector& c = current_[i];
            const Vector& t = target_[i];
            if (c.x * t.x + c.y * t.y + c.z * t.z < 0.9999f) settled = false;
        } else if (actor_->noGroundFit()) {
            target_[i] = Vector{0, 1, 0, 1};
        } else if (cast && rays_) {
            Math::Matrix44 joint;
            Vector p;
            model.transformPoint(p, offsets_[i]);
            // The attach point gives the horizontal place, but the animated joint gives the
            // height, so the ray starts above where the joint really is.
            if (actor_->jointWorldMatrix(joints_[i], joint)) p.y = joint[3].y;
            p.y += height_ / 2.0f;
            const float length = (radius_ * 2.0f + height_) * 2.0f;
            Vector hit1, hit2, normal;
            // Set before casting, so a miss lets the joint drift back to level instead of keeping
            // an old slope.
            target_[i] = Vector{0, 1, 0, 1};
            // A positive weight takes the pitch from two hits. Otherwise a single ray supplies the
            // surface normal itself, sideways tilt included.
            if (w > 0.0f) {
                const Vector back{p.x - model[2].x * radius_, p.y, p.z - model[2].z * radius_, 1.0f};
                const Vector ahead{p.x + model[2].x * radius_, p.y, p.z + model[2].z * radius_, 1.0f};
                lastRays_ += 2;
                const bool a = rays_->castRay(back, Vector{back.x, back.y - length, back.z, 1.0f}, hit1, normal);
                const bool b = rays_->castRay(ahead, Vector{ahead.x, ahead.y - length, ahead.z, 1.0f}, hit2, normal);
                if (a && b) target_[i] = slopeNormal(model, hit1, hit2);
            } else {
                ++lastRays_;
                if (rays_->castRay(p, Vector{p.x, p.y - length, p.z, 1.0f}, hit1, normal)) {
                    Math::Matrix44 space = model;
                    actor_->jointWorldMatrix(joints_[i], space);
                    target_[i] = normalised3(intoModel(space, normal), Vector{0, 1, 0, 1});
                    target_[i].w = 1.0f;
                }
            }
        }
        // With f = 1 the blend covers 7.5%, 15% or 22.5% of the way, and the fast flag wins over
        // the medium one. The cap stops a long step from overshooting.
        float rate = f * 0.25f * ((flags_ & kFastBlend) ? 0.9f : ((flags_ & kMediumBlend) ? 0.6f : 0.3f));
        if (rate > 1.0f) rate = 1.0f;
        const Vector& t = target_[i];
        Vector& c = current_[i];
        c = normalised3(Vector{t.x * rate + c.x * (1 - rate), t.y * rate + c.y * (1 - rate), t.z * rate + c.z * (1 - rate),
                               1.0f},
                        Vector{0, 1, 0, 1});
        // Mixes the normal with straight up, so a weight of 0.7 turns a 45 degree slope into about
        // 32 degrees. A weight of 0 or less counts as 1 here.
        const float wp = w > 0.0f ? w : 1.0f;
        const Vector applied = normalised3(Vector{wp * c.x, (1 - wp) + wp * c.y, wp * c.z, 0.0f}, Vector{0, 1, 0, 0});
        Math::Matrix44 turn;
        Math::shortestArcRotation(turn, Vector{0, 1, 0, 0}, applied);
        Vector angles{0, 0, 0, 0};
        // A rotation that is not finite leaves the angles at 0, so the joint stays unturned.
        if (turn.isFinite()) turn.toEuler(angles);
        if (Vector* o = pose_->rotationOffset(joints_[i])) *o = Vector{angles.x, angles.y, angles.z, 0.0f};
    }
    // Comes after the loop, since the loop has just written the last small tilts that this clears.
    if (resetting && settled) {
        flags_ &= ~kResetting;
        zeroJoints();
    }
}

}  // namespace vireo::animation
