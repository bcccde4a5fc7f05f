/*
 * Turns the simulated particles of a capsule chain into joint transforms of a skeleton. The
 * constructor binds particles to joints, groups capsules that share a start particle, and records
 * for each group a rest axis, a rest rotation and the angles of side neighbours, in the parent
 * joint's space. Apply compares the current particles with that rest data: the swing comes from
 * the axis, the twist from the neighbours, and the result is written as a local joint transform.
 * PullPose goes the other way and resets the particles to the skeleton's pose.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainEnvelopeOperator.h>

#include <cmath>

#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/EnvelopeShared.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

Vector Direction(const Matrix44& m, const Vector& v) {
    Vector out;
    m.transformDirection(out, v);
    out.w = 0.0f;
    return out;
}
Vector Point(const Matrix44& m, const Vector& p) {
    return Vector(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x,
                  p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y,
                  p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z, 1.0f);
}
Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
// Without a pose offset the particle sits on the joint's origin.
Vector PosePoint(const ChainParticle& p, const Matrix44& w) {
    return (p.flags & kParticleHasPoseOffset) ? Point(w, p.poseOffset) : Vector(w.row[3].x, w.row[3].y, w.row[3].z, 1.0f);
}

// The mean of the end particles of capsule link `link` and of its siblings.
Vector SiblingEndMean(CapsuleChainObject* chain, int link) {
    Vector sum(0, 0, 0, 0);
    int count = 0;
    // Needs a valid first link, or the division below has a zero count. The count test ends the
    // walk even if the sibling links formed a loop.
    for (int l = link; l >= 0 && count <= chain->GetCapsuleCount(); l = chain->GetCapsuleFrame(l)->nextSibling) {
        const Vector& p = chain->Particle(chain->Link(l)->end)->position;
        sum = Vector(sum.x + p.x, sum.y + p.y, sum.z + p.z, 0.0f);
        ++count;
    }
    const float k = 1.0f / float(count);
    return Vector(sum.x * k, sum.y * k, sum.z * k, 1.0f);
}

// A NaN or infinity in an element carries into the sum, which then fails the caller's <= test.
float SumOfSquares(const Matrix44& m) {
    float s = 0.0f;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) s += m.row[r][c] * m.row[r][c];
    return s;
}

}  // namespace

CapsuleChainEnvelopeOperator::CapsuleChainEnvelopeOperator(CapsuleChainObject* chain, const char* const* names,
                                                           int count, IJointObjectProxy* skeleton, bool rigidJoints,
                                                           bool placeParticles)
    : skeleton_(skeleton), rigidJoints_(rigidJoints) {
    if (!chain || !skeleton) return;
    const int particles = chain->GetParticleCount();
    count = BoundNameCount(count, particles, chain->HasBlock(), "CapsuleChainEnvelopeOperator");
    for (int i = 0; i < count; ++i) {
        ChainParticle& p = *chain->Particle(i);
        p.joint = skeleton->FindJoint(names ? names[i] : nullptr);
        p.parentJoint = p.joint < 0 ? -1 : skeleton->GetParentJoint(p.joint);
        // Placed before the rest lengths and rest axes below are taken, so these describe the
        // skeleton's current pose.
        if (placeParticles) chain->ResetParticle(i, PosePoint(p, JointWorld(skeleton, p.joint)));
    }
    capsuleCount_ = chain->GetCapsuleCount();
    // Clears links left by an earlier binding; the grouping below relies on finding none.
    for (int k = 0; k < capsuleCount_; ++k) {
        chain->GetCapsuleFrame(k)->nextSibling = -1;
        chain->GetCapsuleFrame(k)->isSibling = 0;
    }
    // Chains capsules with the same start behind the lowest index. If 0 and 2 start at one
    // particle and 1 elsewhere, frame 0 points to 2, frame 2 is marked a sibling and 1 stays
    // alone.
    for (int k = 0; k < capsuleCount_; ++k) {
        if (chain->GetCapsuleFrame(k)->isSibling) continue;
        int tail = k;
        for (int l = k + 1; l < capsuleCount_; ++l) {
            if (chain->Link(l)->start != chain->Link(k)->start) continue;
            chain->GetCapsuleFrame(tail)->nextSibling = l;
            chain->GetCapsuleFrame(l)->isSibling = 1;
            tail = l;
        }
    }
    chain->ComputeRestLengths();
    chain->ComputePairDistances();
    const int links = chain->GetLinkCount();
    for (int m = 0; m < capsuleCount_; ++m) {
        CapsuleFrame& f = *chain->GetCapsuleFrame(m);
        if (f.isSibling) continue;
        const CapsuleChainLink& link = *chain->Link(m);
        const ChainParticle& a = *chain->Particle(link.start);
        const Vector pa = a.position;
        const Vector pb = SiblingEndMean(chain, m);
        const Matrix44 pinv = AffineInverse(JointWorld(skeleton, a.parentJoint));
        // With bit 0 set, the rest axis and rest rotation already in the frame are kept instead of
        // being taken from the pose.
        if (!(f.flags & 1u)) {
            f.restAxis = Normalize4(Direction(pinv, Sub(pb, pa)));
            skeleton->GetJointLocalMatrix(&f.restRotation, a.joint);
            f.restRotation.row[3] = Vector(0, 0, 0, 1);
        }
        const Vector b = f.restAxis;
        // An axis almost along y would give a cross product near zero, so z takes over from 0.99
        // on.
        const Vector up = std::fabs(b.y) < 0.99f ? Vector(0, 1, 0, 0) : Vector(0, 0, 1, 0);
        f.referenceX = Normalize4(Cross3(b, up));
        f.referenceY = Normalize4(Cross3(b, f.referenceX));
        int found = 0;
        // Links below capsuleCount_ are the capsules themselves, so the search for side links
        // starts after them. Four neighbours are taken at most, in link order.
        for (int s = capsuleCount_; s < links && found < 4; ++s) {
            const CapsuleChainLink& side = *chain->Link(s);
            if (!(side.flags & kLinkNeighbour)) continue;
            if (side.start == link.end)
                f.neighbours[found++] = std::int16_t(side.end);
            else if (side.end == link.end)
                f.neighbours[found++] = std::int16_t(side.start);
        }
        f.neighbourCount = std::int16_t(found);
        const Vector end = chain->Particle(link.end)->position;
        for (int k = 0; k < found; ++k) {
            const Vector d = Direction(pinv, Sub(chain->Particle(f.neighbours[k])->position, end));
            // Angle of the neighbour around the rest axis, from referenceX towards referenceY;
            // Apply measures against the same pair after the swing.
            f.restAngles[k] = std::atan2(Dot4(d, f.referenceY), Dot4(d, f.referenceX));
        }
    }
}

// Uses the joints bound by the constructor and overrides the simulated positions of all particles,
// fixed or not.
void CapsuleChainEnvelopeOperator::PullPose(CapsuleChainObject* chain) {
    if (!skeleton_ || !chain) return;
    const int n = chain->GetParticleCount();
    for (int i = 0; i < n; ++i) {
        const ChainParticle& p = *chain->Particle(i);
        chain->ResetParticle(i, PosePoint(p, JointWorld(skeleton_, p.joint)));
    }
}

void CapsuleChainEnvelopeOperator::Apply(CapsuleChainObject* chain, bool updateHierarchy) {
    if (!enabled_ || weight_ == 0.0f || capsuleCount_ == 0 || !skeleton_ || !chain) return;
    // Frames beyond the count seen at construction were not prepared here, so the smaller count is
    // the limit.
    const int capsules = capsuleCount_ < chain->GetCapsuleCount() ? capsuleCount_ : chain->GetCapsuleCount();
    const float pi = 3.1415927f;
    for (int i = 0; i < capsules; ++i) {
        const CapsuleFrame& f = *chain->GetCapsuleFrame(i);
        const CapsuleChainLink& link = *chain->Link(i);
        const ChainParticle& a = *chain->Particle(link.start);
        // One joint serves a whole sibling group: its first capsule aims at the mean of the ends,
        // and the others are skipped.
        if (a.joint == -1 || f.isSibling) continue;
        Vector pa = a.position;
        pa.w = 1.0f;
        Vector pb = SiblingEndMean(chain, i);
        const Matrix44 parent = JointWorld(skeleton_, a.parentJoint);
        const Matrix44 pinv = AffineInverse(parent);
        // A degenerate (or not finite) parent frame: leave the joint alone this time.
        if (!(SumOfSquares(pinv) <= 1e10f)) continue;
        Vector t;
        // In rigid mode a fixed or capsule-end start keeps the skeleton's joint position, and the
        // axis starts from the joint plus its rotated pose offset. Otherwise the joint follows the
        // particle.
        if (rigidJoints_ && (a.flags & (kParticleFixed | kParticleCapsuleEnd))) {
            const Matrix44 j = JointWorld(skeleton_, a.joint);
            t = Point(pinv, j.row[3]);
            pa = Vector(j.row[3].x, j.row[3].y, j.row[3].z, 1.0f);
            if (a.flags & kParticleHasPoseOffset) {
                const Vector o = Direction(j, a.poseOffset);
                pa = Vector(pa.x + o.x, pa.y + o.y, pa.z + o.z, 1.0f);
            }
        } else {
            t = Point(pinv, pa);
        }
        if (link.flags & kLinkHasAngleLimit) {
            pb = chain->ApplyAngleLimit(i, parent, pa, pb);
            // Written back at once, because the twist below and capsules later in the loop read
            // this particle.
            chain->SetParticlePosition(link.end, pb);
        }
        const Vector axis = Normalize4(Direction(pinv, Sub(pb, pa)));
        Matrix44 s;
        RotationBetween(s, f.restAxis, axis);
        // No twist about a zero axis (a given zero rest axis, or the end on the start).
        if (f.neighbourCount > 0 && Dot4(f.restAxis, f.restAxis) > 0.0f && Dot4(axis, axis) > 0.0f) {
            // The references are carried along by the swing, so the angles below show only the
            // turn left around the axis.
            const Vector u = Direction(s, f.referenceX), w = Direction(s, f.referenceY);
            const Vector end = chain->Particle(link.end)->position;
            float sa = 0.0f, sb = 0.0f, qa = 0.0f, qb = 0.0f;
            for (int k = 0; k < f.neighbourCount; ++k) {
                const Vector d = Direction(pinv, Sub(chain->Particle(f.neighbours[k])->position, end));
                // Alpha is the neighbour's turn since rest; beta is the same turn measured from a
                // half turn.
                const float alpha = WrapAngle(std::atan2(Dot4(d, w), Dot4(d, u)) - f.restAngles[k]);
                const float beta = WrapAngle(alpha - pi);
                sa += alpha, sb += beta, qa += alpha * alpha, qb += beta * beta;
            }
            const float n = float(f.neighbourCount);
            // A plain mean fails where angles wrap, so the reading with the smaller squares wins.
            // Turns of 3.0 and -3.0 average to 0 with qa 18, but their betas are about -0.14 and
            // 0.14 with qb 0.04, so the twist is a half turn. A tie takes the plain mean.
            const float twist = qb - qa >= 0.0f ? sa / n : WrapAngle(sb / n + pi);
            Matrix44 tw;
            RotationAboutAxis(tw, f.restAxis, twist);
            // The twist is applied first, about the rest axis, and the swing then carries it onto
            // the current axis.
            MultiplyRotation(s, s, tw);
        }
        Matrix44 r;
        // Rest rotation first, then twist and swing, since those were measured in the parent's
        // space.
        MultiplyRotation(r, s, f.restRotation);
        if (weight_ < 1.0f) {
            Matrix44 l;
            skeleton_->GetJointLocalMatrix(&l, a.joint);
            // Rigid joints take t in full at partial weight too. Otherwise it is blended from the
            // present local position: from 2 towards 4 at weight 0.25 gives 2.5.
            if (!rigidJoints_)
                for (int c = 0; c < 4; ++c) t[c] = l.row[3][c] + (t[c] - l.row[3][c]) * weight_;
            kinetNlerpRotation(r, l, r, weight_);
        }
        skeleton_->SetJointTransform(a.joint, r, t);
    }
    // Subtrees are refreshed only after the capsule loop, over all bound particles, including
    // those whose joint was not set above. A caller passing false gets the local transforms
    // without this refresh.
    if (!updateHierarchy) return;
    const int n = chain->GetParticleCount();
    for (int i = 0; i < n; ++i) {
        const int joint = chain->Particle(i)->joint;
        if (joint >= 0) skeleton_->UpdateJointSubtree(joint);
    }
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
