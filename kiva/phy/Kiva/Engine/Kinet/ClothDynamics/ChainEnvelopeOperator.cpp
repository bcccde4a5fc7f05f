/*
 * Turns simulated chain particles back into skeleton joint transforms. The constructor ties
 * particles to named joints and records each link's rest direction, rest rotation and twist
 * references in the space of the joint's parent. Apply then walks the particles in order, and for
 * each link finds the swing from rest to current direction, adds the twist shown by neighbour
 * particles and writes the parent particle's joint. Its passes share state (c, d, f and q), so
 * their order matters. PullPose goes the other way and resets the particles to the pose.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/ChainEnvelopeOperator.h>

#include <cmath>
#include <cstdio>

#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/EnvelopeShared.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

Matrix44 Local(IJointObjectProxy* s, int joint) {
    Matrix44 m;
    s->GetJointLocalMatrix(&m, joint);
    return m;
}
Vector Direction(const Matrix44& m, const Vector& v) {
    Vector out;
    m.transformDirection(out, v);
    return out;
}
Vector Point(const Matrix44& m, const Vector& p) {
    Vector out;
    m.transformPoint(out, p);
    return out;
}
// Subtracts w too, so two points with w 1 give a direction with w 0, and Dot4 on it equals the 3D
// dot product.
Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
// The particle's rest place: its pose offset carried by the joint, or else the joint's origin,
// which sits in row 3 of the matrix.
Vector PosePoint(const ChainParticle& p, const Matrix44& w) {
    return (p.flags & kParticleHasPoseOffset) ? Point(w, p.poseOffset) : w.row[3];
}
void ClearTranslation(Matrix44& m) { m.row[3] = Vector(0, 0, 0, 1); }

}  // namespace

ChainEnvelopeOperator::ChainEnvelopeOperator(ChainObject* chain, const char* const* names, int count,
                                             IJointObjectProxy* skeleton, bool rigidJoints, bool placeParticles)
    : skeleton_(skeleton), rigidJoints_(rigidJoints) {
    if (!chain || !skeleton || !names) return;
    const int particles = chain->GetParticleCount();
    // The loops below use bindings and particles without null checks, so count must stay within
    // the chain.
    count = BoundNameCount(count, particles, chain->HasBlock(), "ChainEnvelopeOperator");
    // The joint of the current particle's parent. For a run of consecutive particles it is simply
    // the joint of the previous pass; the branch below looks it up when the parent is another
    // particle.
    int chainParentJoint = -1;
    Vector previous;
    for (int l = 0; l < count; ++l) {
        ChainBinding& b = *chain->GetBinding(l);
        ChainParticle& particle = *chain->Particle(l);
        const int j = skeleton->FindJoint(names[l]);
        const int d = particle.parent;
        if (d != l - 1) {
            // A parentless particle other than the first, or a parent outside the names,
            // hangs from no joint.
            if (d >= 0 && d < l)
                chainParentJoint = chain->GetBinding(d)->joint;
            else
                chainParentJoint = -1;
        }
        b.joint = j;
        b.parentJoint = skeleton->GetParentJoint(j);
        if (j == -1) {
            b.restRotation.setIdentity();
            b.restDirection = Vector(1, 0, 0, 0);
            b.reserved0 = 0.0f;
            b.rigidLink = 0;
        } else {
            const Matrix44 w = JointWorld(skeleton, j);
            Vector p = PosePoint(particle, w);
            if (placeParticles) p = chain->ResetParticle(l, p);
            // A link's direction is known only once its far particle is placed, so each pass fills
            // in the binding before it. Bit 0 of the flags keeps a direction or rotation already
            // stored there.
            if (l > 0 && !(chain->GetBinding(l - 1)->flags & 1u)) {
                // The direction goes into the space of the joint's parent, the one its local
                // rotation lives in. Apply measures in that space too, and the two must agree.
                const Matrix44 m = AffineInverse(JointWorld(skeleton, skeleton->GetParentJoint(chainParentJoint)));
                chain->GetBinding(l - 1)->restDirection = Normalize4(Direction(m, Sub(p, previous)));
            }
            if (!(b.flags & 1u)) {
                b.restRotation = Local(skeleton, j);
                ClearTranslation(b.restRotation);
            }
            b.rigidLink = 0;
            // Marks a joint directly below the previous chain joint whose world rotation has its
            // transpose as inverse, within 0.001 of the largest element. A uniform scale of 2
            // fails: 2 against 0.5 differs by 1.5, far above 0.002. Apply relies on this when it
            // transposes instead of inverting.
            if (b.parentJoint == chainParentJoint && chainParentJoint >= 0 && !(particle.flags & kParticleOperatorFlag)) {
                Matrix44 r = w;
                ClearTranslation(r);
                const Matrix44 inv = AffineInverse(r);
                double e = 0.0, m = 0.0;
                for (int row = 0; row < 4; ++row)
                    for (int col = 0; col < 4; ++col) {
                        m = std::fmax(m, std::fabs(double(r.row[row][col])));
                        if (row < 3) e = std::fmax(e, std::fabs(double(r.row[col][row]) - double(inv.row[row][col])));
                    }
                if (0.001 * m > e) b.rigidLink = 1;
            }
            int found = 0;
            // Later particles that carry the operator flag and hang from this one serve as twist
            // references, four at most.
            for (int k = l + 1; k < particles && found < 4; ++k) {
                const ChainParticle& q = *chain->Particle(k);
                if ((q.flags & kParticleOperatorFlag) && q.parent == l) b.neighbours[found++] = std::int16_t(k);
            }
            b.neighbourCount = std::int16_t(found);
            // Apply continues a rigid link from the pass before, which is the parent only when the
            // two particles are consecutive.
            if (d != l - 1) b.rigidLink = 0;
            previous = p;
        }
        chainParentJoint = j;
    }
    // A separate loop, because it needs the rest directions and particle places that the first one
    // completes.
    for (int l = 0; l < count; ++l) {
        ChainBinding& b = *chain->GetBinding(l);
        if (b.neighbourCount <= 0) continue;
        const Vector dir = b.restDirection;
        if (Dot4(dir, dir) == 0.0f) {
            b.neighbourCount = 0;  // no axis to twist about
            continue;
        }
        // The helper axis must not be nearly parallel to dir, or the cross product would vanish; a
        // link pointing along y uses z instead.
        const Vector up = double(std::fabs(dir.y)) < double(0.99f) ? Vector(0, 1, 0, 0) : Vector(0, 0, 1, 0);
        b.referenceX = Normalize4(Cross3(dir, up, dir.w));
        b.referenceY = Normalize4(Cross3(dir, b.referenceX, dir.w));
        const Matrix44 pinv = AffineInverse(JointWorld(skeleton, skeleton->GetParentJoint(b.joint)));
        Vector jp;
        chain->GetParticlePosition(&jp, l);
        for (int k = 0; k < b.neighbourCount; ++k) {
            Vector np;
            chain->GetParticlePosition(&np, b.neighbours[k]);
            const Vector d = Direction(pinv, Sub(np, jp));
            // The neighbour's angle about the link. Both reference axes are perpendicular to dir,
            // so its distance along the link has no influence.
            b.restAngles[k] = float(std::atan2(double(Dot4(d, b.referenceY)), double(Dot4(d, b.referenceX))));
        }
    }
}

// Particles whose joint name was not found keep their position.
void ChainEnvelopeOperator::PullPose(ChainObject* chain) {
    if (!skeleton_) return;
    const int n = chain->GetParticleCount();
    for (int i = 0; i < n; ++i) {
        const ChainBinding& b = *chain->GetBinding(i);
        if (b.joint == -1) continue;
        chain->ResetParticle(i, PosePoint(*chain->Particle(i), JointWorld(skeleton_, b.joint)));
    }
}

void ChainEnvelopeOperator::Apply(ChainObject* chain, bool updateHierarchy) {
    if (!enabled_ || weight_ == 0.0f || !skeleton_ || !chain || chain->GetParticleCount() == 0) return;
    const int n = chain->GetParticleCount();
    const double pi = 3.14159274;
    Vector c;
    chain->GetParticlePosition(&c, 0);
    c.w = 1.0f;
    Matrix44 f;
    f.setIdentity();
    Matrix44 d;
    for (int r = 0; r < 4; ++r) d.row[r] = Vector();
    Vector q(0, 0, 0, 1), t(0, 0, 0, 1);
    // Pass i reads particle i + 1 and writes the joint of that particle's parent. In chains of two
    // or more the last index always breaks out, so the branches for i == n - 1 further down serve
    // a one-particle chain.
    for (int i = 0; i < n; ++i) {
        if (rigidJoints_ && i == n - 1) {
            if (n > 1) break;
            if (chain->Particle(0)->flags & kParticleFixed) break;
        }
        // With free joints the last pass would write its parent's joint again: stop there.
        if (!rigidJoints_ && i == n - 1 && n > 1) break;
        const int k = i + 1 < n ? i + 1 : n - 1;
        int p = chain->Particle(k)->parent;
        if (p < 0) p = i;
        const ChainBinding& b = *chain->GetBinding(p);
        const ChainParticle& pp = *chain->Particle(p);
        // c still holds particle i here and is then advanced to i + 1. This happens before the
        // continue below, so skipped passes keep the positions in step.
        Vector a = c;
        if (i < n - 1) {
            chain->GetParticlePosition(&c, i + 1);
            c.w = 1.0f;
        }
        if (b.joint == -1 || (chain->Particle(k)->flags & kParticleOperatorFlag)) continue;
        const int g = pp.parent < 0 ? b.parentJoint : chain->GetBinding(pp.parent)->joint;
        Matrix44 pinv;
        // Rebuilds the parent's world rotation from the previous pass's d and f instead of reading
        // the skeleton. f already includes the weight blend, so the chain follows what was
        // written. d has no translation now, so pinv suits directions only; t comes from the local
        // matrix in this case.
        if (rigidJoints_ && b.rigidLink && i > 0) {
            Matrix44 dr = d;
            ClearTranslation(dr);
            MultiplyRotation(d, dr, f);
            for (int r = 0; r < 4; ++r)
                for (int col = 0; col < 4; ++col) pinv.row[r][col] = d.row[col][r];
        } else {
            d = JointWorld(skeleton_, b.parentJoint);
            pinv = AffineInverse(d);
        }
        if (std::isnan(pinv.row[0].x)) {
            char text[1024];
            std::snprintf(text, sizeof text, "######## NaN!!!!!!! @ joint world pose #########\n");
            if (engineLogCallback) engineLogCallback(text, 2);
        }
        // Rigid joints keep their bone offsets: position comes from the skeleton and the particles
        // only steer rotation. The exception is a first particle that is not fixed, which moves
        // its joint. Without rigid joints each translation is taken from the particle position, so
        // bones can stretch.
        if (rigidJoints_) {
            if (i > 0 || (pp.flags & kParticleFixed)) {
                if (pp.flags & kParticleHasPoseOffset) {
                    t = Local(skeleton_, b.joint).row[3];
                    a = Point(JointWorld(skeleton_, b.joint), pp.poseOffset);
                } else if (i > 0 && g == b.parentJoint) {
                    if (b.rigidLink) {
                        t = Local(skeleton_, b.joint).row[3];
                        const Vector td = Direction(d, t);
                        // Previous joint position plus the rotated local offset. With q at (0, 10,
                        // 0), an offset of (2, 0, 0) and d turning x into y, the joint lands at
                        // (0, 12, 0).
                        a = Vector(q.x + td.x, q.y + td.y, q.z + td.z, q.w + td.w);
                    } else {
                        a = JointWorld(skeleton_, b.joint).row[3];
                        t = Local(skeleton_, b.joint).row[3];
                    }
                } else if (i > 0) {
                    a = JointWorld(skeleton_, b.joint).row[3];
                    t = Point(pinv, a);
                } else {
                    t = Local(skeleton_, b.joint).row[3];
                    a = Point(d, t);
                }
            } else {
                t = Point(pinv, a);
            }
            q = a;
        } else {
            t = Point(pinv, a);
        }
        if (i < n - 1) {
            if (pp.flags & kParticleHasAngleLimit) {
                // The clamp changes the simulation too: the limited point is stored in the
                // particle and becomes the next pass's starting point.
                c = chain->ApplyAngleLimit(p, d, a, c);
                chain->SetParticlePosition(i + 1, c);
            }
            const Vector dir = Normalize4(Direction(pinv, Sub(c, a)));
            Matrix44 s;
            if (Dot4(dir, dir) == 0.0f)
                s.setIdentity();  // the next particle on the joint: no swing
            else
                RotationBetween(s, b.restDirection, dir);
            if (b.neighbourCount > 0) {
                // The references are swung along with the link, so the angles below contain only
                // the twist that the swing leaves over.
                const Vector x = Direction(s, b.referenceX), y = Direction(s, b.referenceY);
                double sa = 0, sb = 0, qa = 0, qb = 0;
                for (int nb = 0; nb < b.neighbourCount; ++nb) {
                    Vector np;
                    chain->GetParticlePosition(&np, b.neighbours[nb]);
                    const Vector dd = Direction(pinv, Sub(np, a));
                    const float delta = float(std::atan2(double(Dot4(dd, y)), double(Dot4(dd, x)))) - b.restAngles[nb];
                    // Angles near half a turn cannot be averaged directly. Differences of 3.0 and
                    // -3.0 average to 0, although both lie close to pi. Measured from pi they are
                    // about -0.14 and 0.14, with the smaller sum of squares, so that set is used
                    // and the twist becomes pi.
                    const double alpha = WrapAngle(delta);
                    const double beta = WrapAngle(float(alpha - pi));
                    sa += alpha, sb += beta, qa += alpha * alpha, qb += beta * beta;
                }
                const double count = b.neighbourCount;
                const float twist = qb - qa >= 0.0 ? float(sa / count) : WrapAngle(float(sb / count + pi));
                Matrix44 tw;
                RotationAboutAxis(tw, b.restDirection, twist);
                MultiplyRotation(s, s, tw);
            }
            MultiplyRotation(f, s, b.restRotation);
            // The translation is passed separately as t.
            ClearTranslation(f);
        } else {
            f = Local(skeleton_, b.joint);
            ClearTranslation(f);
        }
        // Blends from the joint's current local transform. At weight 0.25, a local coordinate of 4
        // and a solved one of 8 give 5. With rigid joints only the rotation is blended.
        if (weight_ != 1.0f) {
            const Matrix44 l = Local(skeleton_, b.joint);
            if (!rigidJoints_)
                for (int col = 0; col < 4; ++col) t[col] = l.row[3][col] + (t[col] - l.row[3][col]) * weight_;
            kinetNlerpRotation(f, l, f, weight_);
        }
        skeleton_->SetJointTransform(b.joint, f, t);
    }
    // Starts at the first particle's joint; with updateHierarchy false the refresh is left to the
    // caller.
    if (updateHierarchy) skeleton_->UpdateJointSubtree(chain->GetBinding(0)->joint);
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
