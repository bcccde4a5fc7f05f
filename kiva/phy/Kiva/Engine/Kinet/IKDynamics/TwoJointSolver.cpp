/*
 * Solves a two-bone limb in closed form, with no iteration. TurnRoot finds the bend at the root
 * from the bone lengths and the target distance and writes the root; TurnMiddle then reads the
 * moved joints again and points the lower bone at the target. Both public solves share these two
 * steps and differ in where the end comes from: a joint or a point carried by the middle joint.
 * The proxy holds the pose between the steps, so their order matters.
 */
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointSolver.h>

#include <cmath>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

namespace {

using Controller::IJointObjectProxy;

Vector Sub3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
float Length3(const Vector& v) { return std::sqrt(Dot3(v, v)); }

// Rows 0-2 of m with w 0, row 3 (0, 0, 0, 1).
Matrix44 RotationPart(const Matrix44& m) {
    // Callers strip translations this way before composing or inverting, so that only the 3x3
    // block takes part.
    Matrix44 r = m;
    for (int i = 0; i < 3; ++i) r.row[i].w = 0.0f;
    r.row[3] = Vector(0, 0, 0, 1);
    return r;
}

Matrix44 World(IJointObjectProxy* proxy, std::int32_t joint) {
    Matrix44 m;
    // Gives a copy of the pose at the time of the call; after a SetJointTransform it has to be
    // fetched again.
    proxy->GetJointWorldMatrix(&m, joint);
    return m;
}

Matrix44 Local(IJointObjectProxy* proxy, std::int32_t joint) {
    Matrix44 m;
    proxy->GetJointLocalMatrix(&m, joint);
    return m;
}

// a x b for rotations: a applies first.
Matrix44 Then(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    b.multiply(out, a);
    return out;
}

// The cosine of the bend at the root. A target at the root or a zero upper bone gives 0/0:
// no bend then, so nothing undefined reaches the joints.
double BendCosine(float a, float b, float d) {
    // Law of cosines, with a the upper bone, b the lower bone and d the target distance. For a = b
    // = 1 and d = 1 it gives 1 / 2, a bend of 60 degrees; for d = 2 it gives 4 / 4, a straight
    // limb.
    const float denominator = 2.0f * d * a;
    // Negated so that a NaN denominator takes this return as well.
    if (!(denominator > 0.0f)) return 1.0;
    const float c = (a * a + d * d - b * b) / denominator;
    // Lengths that form no triangle leave the range acos accepts: a = 3, b = 1, d = 1 gives 1.5,
    // which becomes 1.
    return c < -1.0f ? -1.0 : (c > 1.0f ? 1.0 : double(c));
}

// Steps 1 to 9: the root turned so that the middle joint lies on the bent limb towards t.
// pe is the end's world position (a joint's or the carried offset's).
void TurnRoot(IJointObjectProxy* proxy, std::int32_t root, std::int32_t middle, const Vector& pe, const Vector& t,
              const Vector& hinge, float weight) {
    const Matrix44 parent = World(proxy, proxy->GetParentJoint(root));
    const Matrix44 rootWorld = World(proxy, root);
    const Matrix44 middleWorld = World(proxy, middle);
    const Matrix44 lr = Local(proxy, root);
    const Matrix44 lm = Local(proxy, middle);
    const Vector pr = rootWorld.row[3], pm = middleWorld.row[3];

    // Bone lengths are measured from the current pose, so no stored length can disagree with the
    // skeleton.
    const float a = Length3(Sub3(pm, pr)), b = Length3(Sub3(pe, pm));
    float d = Length3(Sub3(t, pr));
    // A target beyond reach counts as one at full stretch: with bones 1 and 1 and a target at 3, d
    // becomes 2 and the bend 0.
    if (d > a + b) d = a + b;
    const double theta = std::acos(BendCosine(a, b, d));
    Matrix44 h;
    RotationAboutAxis(h, hinge, float(-theta));

    const Vector u0 = Normalize4(InFrame(parent, Sub3(pm, pr)));
    const Vector g = Normalize4(InFrame(parent, Sub3(t, pr)));
    Matrix44 q;
    RotationBetween(q, u0, g);
    const Matrix44 lrRotation = RotationPart(lr);
    // The bend goes first because the hinge is given in the root's local frame; the swing q goes
    // last because its two directions are in the parent's frame.
    const Matrix44 trial = Then(Then(h, lrRotation), q);
    Matrix44 trialWorld = Then(trial, RotationPart(parent));
    parent.transformPoint(trialWorld.row[3], lr.row[3]);
    trialWorld.row[3].w = 1.0f;

    // The middle joint in the root's frame.
    Vector inRoot = lm.row[3];
    // Joints may lie between root and middle. The middle's local translation is then relative to
    // another joint, so its world position is brought into the root's frame instead.
    if (proxy->GetParentJoint(middle) != root) {
        Matrix44 inverse;
        rootWorld.inverseAffine(inverse);
        inverse.transformPoint(inRoot, pm);
    }
    Vector moved;
    trialWorld.transformPoint(moved, inRoot);

    Matrix44 f;
    // The trial pose serves only to find where the middle joint would land. The root's own
    // rotation is then turned from the old bone direction to that one, so the trial rotation
    // itself is never written.
    RotationBetween(f, u0, Normalize4(InFrame(parent, Sub3(moved, pr))));
    Matrix44 r = Then(lrRotation, f);
    if (weight != 1.0f) BlendRotation(r, lr, r, weight);
    // The local translation is written back unchanged, so the solve does not move the joint within
    // its parent.
    proxy->SetJointTransform(root, r, lr.row[3]);
}

// Step 10: the middle joint turned so that its end direction e (world) points at t.
void TurnMiddle(IJointObjectProxy* proxy, std::int32_t middle, const Vector& e, const Vector& t, float weight) {
    const Matrix44 parent = World(proxy, proxy->GetParentJoint(middle));
    const Matrix44 middleWorld = World(proxy, middle);
    const Matrix44 lm = Local(proxy, middle);
    const Vector e0 = Normalize4(InFrame(parent, e));
    // The root turn has normally left the middle one lower bone length from a reachable target, so
    // pointing is enough. If the target is too close it is missed: with bones 3 and 1 and a target
    // at 1, the middle sits at 3 and the end at 2.
    const Vector g2 = Normalize4(InFrame(parent, Sub3(t, middleWorld.row[3])));
    Matrix44 turn;
    RotationBetween(turn, e0, g2);
    Matrix44 m = Then(RotationPart(lm), turn);
    if (weight != 1.0f) BlendRotation(m, lm, m, weight);
    proxy->SetJointTransform(middle, m, lm.row[3]);
}

Vector Position(IJointObjectProxy* proxy, std::int32_t joint) { return World(proxy, joint).row[3]; }

}  // namespace

Vector InFrame(const Matrix44& frame, const Vector& d) {
    Matrix44 inverse;
    // A true inverse rather than a transpose, so a scaled frame is handled too; the result's
    // length may then change, and the solve normalizes it.
    RotationPart(frame).inverseAffine(inverse);
    Vector out;
    inverse.transformDirection(out, Vector(d.x, d.y, d.z, 0.0f));
    out.w = 0.0f;
    return out;
}

TwoJointResult& SolveTwoJoint(TwoJointResult& result, const TwoJointSolveParams& p, IJointObjectProxy* proxy) {
    result.solved = 0;
    const Vector t(p.target.x, p.target.y, p.target.z, 1.0f);
    TurnRoot(proxy, p.root, p.middle, Position(proxy, p.end), t, p.hinge, p.weight);
    // Middle and end are both read again, since turning the root has moved them.
    const Vector pm = Position(proxy, p.middle);
    TurnMiddle(proxy, p.middle, Sub3(Position(proxy, p.end), pm), t, p.weight);
    result.root = Position(proxy, p.root);
    result.middle = Position(proxy, p.middle);
    result.end = Position(proxy, p.end);
    result.solved = 1;
    return result;
}

TwoJointResult& SolveTwoJointToOffset(TwoJointResult& result, const TwoJointOffsetSolveParams& p,
                                      IJointObjectProxy* proxy) {
    result.solved = 0;
    const Vector t(p.target.x, p.target.y, p.target.z, 1.0f);
    Vector end;
    World(proxy, p.middle).transformPoint(end, p.endOffset);
    TurnRoot(proxy, p.root, p.middle, end, t, p.hinge, p.weight);
    Vector e;
    // With w 0 the translation drops out, which leaves the vector from the middle joint to the
    // carried point, the counterpart of end minus middle in the other form.
    World(proxy, p.middle).transformDirection(e, Vector(p.endOffset.x, p.endOffset.y, p.endOffset.z, 0.0f));
    TurnMiddle(proxy, p.middle, e, t, p.weight);
    result.root = Position(proxy, p.root);
    result.middle = Position(proxy, p.middle);
    result.end = Vector();
    result.solved = 1;
    return result;
}

void TwoJointResult::Draw() const {
    IDebugRenderable* renderer = GetDebugRenderer();
    if (!renderer || !solved) return;
    float frame[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float r[3] = {root.x, root.y, root.z}, m[3] = {middle.x, middle.y, middle.z}, e[3] = {end.x, end.y, end.z};
    renderer->SetColor(1, 1, 1, 1);
    renderer->DrawLine(frame, r, m);
    renderer->DrawLine(frame, m, e);
    // Moves the one shared frame and returns it, so the lines, whose points are already in world
    // space, have to be drawn before the first marker.
    auto at = [&frame](const float p[3]) {
        frame[12] = p[0], frame[13] = p[1], frame[14] = p[2];
        return frame;
    };
    const float half[3] = {0.01f, 0.01f, 0.01f};
    renderer->SetColor(1, 0, 0, 1);
    renderer->DrawBox(at(r), half);
    renderer->SetColor(0, 1, 0, 1);
    renderer->DrawSphere(at(m), 0.02f);
    renderer->SetColor(0, 0, 1, 1);
    renderer->DrawSphere(at(e), 0.02f);
}

Vector& DirectionAngleDelta(Vector& out, const Vector& from, const Vector& to) {
    const auto azimuth = [](const Vector& v) { return std::atan2(v.y, v.x); };
    // The negated root puts level directions at pi, where the sign flips. From (1, 0, 0.1) to (1,
    // 0, -0.1) the raw difference is about -6.08, which wraps to about 0.2; turning downward
    // therefore counts as positive.
    const auto elevation = [](const Vector& v) { return std::atan2(v.z, -std::sqrt(v.x * v.x + v.y * v.y)); };
    out = Vector(WrapAngle(elevation(to) - elevation(from)), 0.0f, WrapAngle(azimuth(to) - azimuth(from)), 0.0f);
    return out;
}

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
