/*
 * Moves a chain of joints so that constraint goals are met. Construction turns a data entry into
 * links, parents first, and a list of owned constraints. In a frame, Update must run before Solve,
 * because it refreshes the constraints, counts the goals and loads the joint angles that Solve
 * starts from; PostSolve then passes the end of the solve on to the constraints. JikSolver keeps
 * the whole chain in one vector x: each iteration measures the errors, builds a linear system,
 * adds the resulting step to x and writes x back to the pose, so the next iteration measures the
 * moved joints.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKSolver.h>

#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKVectorOps.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;
using namespace VectorOps;

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// Rounds a non-negative count up to a multiple of four: 15 becomes 16, and 16 stays 16.
std::int32_t Pad4(std::int32_t v) { return (v + 3) & ~3; }

// NaN compares false on both sides, so a NaN component does not count as outside.
bool OutsideUnit(const M::Quaternion& q) {
    const auto out = [](float v) { return v < -1.0f || v > 1.0f; };
    return out(q.x) || out(q.y) || out(q.z) || out(q.w);
}

M::Vector EulerOf(const M::Quaternion& q) {
    M::Matrix44 m;
    m.makeRotationQuaternion(q);
    M::Vector e;
    m.toEuler(e);
    return e;
}


// The model-space axes of the Euler factors of a rotation R = Rz Ry Rx seen through parent:
// out[0] for x (turned by z and y), out[1] for y (turned by z), out[2] for z.
void FactorAxes(const M::Quaternion& parent, const float* angles, M::Vector out[3]) {
    M::Vector s, c;
    // With z at 90 degrees and y at 0, the x axis comes out as (0, 1, 0) and the y axis as (-1, 0,
    // 0), before the parent turns them.
    M::sinCos4(M::Vector(angles[0], angles[1], angles[2], 0.0f), s, c);
    const M::Vector ax(c[2] * c[1], s[2] * c[1], -s[1], 0.0f);
    const M::Vector ay(-s[2], c[2], 0.0f, 0.0f);
    const M::Vector az(0.0f, 0.0f, 1.0f, 0.0f);
    out[0] = Rotate(parent, ax);
    out[1] = Rotate(parent, ay);
    out[2] = Rotate(parent, az);
}

// Tests for NaN only; an infinity passes.
bool Finite(const float* v, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        if (std::isnan(v[i])) return false;
    return true;
}

// Refines 1/s with one Newton step. Zero gives NaN, because the second term becomes zero times
// infinity, so the elimination in Step replaces a zero pivot before calling this.
float Reciprocal(float s) {
    const float r = 1.0f / s;
    return 2.0f * r - s * r * r;
}

}  // namespace

// ---- Iterator ----

void IKSolverIterator::Start(const IKSolver* solver, std::int32_t mode, std::int32_t kind, std::int32_t node) {
    solver_ = solver;
    mode_ = mode;
    kind_ = kind;
    node_ = node;
    // The walk stands on its first match at once, so callers test IsValid before the first Next.
    Seek(0);
}

// The position and rotation walks leave out disabled constraints; the other walks include them. In
// the default case the node decides when it is zero or more, and the kind is compared only when
// the node is negative.
bool IKSolverIterator::Matches(std::size_t position) const {
    const IKConstraint* c = solver_->GetConstraint(std::int32_t(position));
    switch (mode_) {
    case ISO::kIKWalkPosition: return c->IsEnabled() && c->AffectsPosition();
    case ISO::kIKWalkRotation: return c->IsEnabled() && c->AffectsRotation();
    case ISO::kIKWalkAll: return true;
    default: return node_ < 0 ? c->GetKind() == kind_ : c->GetNodeIndex() == node_;
    }
}

// Stops at the first match at or after from, or at the count when there is none, which is the
// state IsValid reports as the end. A null solver counts as empty.
void IKSolverIterator::Seek(std::size_t from) {
    const std::size_t count = solver_ ? std::size_t(solver_->GetCount()) : 0;
    position_ = from;
    while (position_ < count && !Matches(position_)) ++position_;
}

void IKSolverIterator::Next() {
    if (IsValid()) Seek(position_ + 1);
}

bool IKSolverIterator::IsValid() const { return solver_ && position_ < std::size_t(solver_->GetCount()); }

ISO::IIKConstraint* IKSolverIterator::Get() const {
    return IsValid() ? solver_->GetConstraint(std::int32_t(position_)) : nullptr;
}

// ---- Joint chain ----

std::int32_t IKJointChain::LinkOf(std::int32_t joint) const {
    for (std::size_t i = 0; i < links_.size(); ++i)
        if (links_[i].joint == joint) return std::int32_t(i);
    return -1;
}

bool IKJointChain::IsNamed(std::int32_t joint) const {
    return std::find(named_.begin(), named_.end(), joint) != named_.end();
}

// A joint named twice is listed twice in named_, but AddLink gives it one link.
void IKJointChain::AddChainJoint(std::int32_t joint) {
    if (!pose_->GetJoint(joint)) return;
    named_.push_back(joint);
    AddLink(joint);
}

// Recursion adds the parent before the joint, so links_ always runs from parent to child and link
// 0 is the top. With main joint 0 and the parents 3 to 2 to 1 to 0, naming joint 3 yields links 0,
// 1, 2, 3. A joint that is not below the main joint pulls in its ancestors up to the one without a
// parent.
void IKJointChain::AddLink(std::int32_t joint) {
    if (LinkOf(joint) >= 0) return;
    const std::int32_t parent = pose_->GetJoint(joint)->parent;
    if (joint != main_ && parent >= 0) AddLink(parent);
    links_.push_back({joint, parent >= 0 ? LinkOf(parent) : -1});
}

IKTransform IKJointChain::ToLocal(std::int32_t joint, const IKTransform& model) const {
    const IKJoint* j = pose_->GetJoint(joint);
    if (!j || j->parent < 0) return model;
    // The parent's global transform must be current before it is inverted, or the result would be
    // relative to an old pose.
    pose_->UpdateJoint(j->parent);
    return IKTransform::Compose(pose_->GetJoint(j->parent)->global.Inverse(), model);
}

void IKJointChain::SetRootTransform(const IKTransform& model, IKConstraint* anchor) {
    if (links_.empty()) return;
    const std::int32_t root = links_[0].joint;
    IKTransform local = ToLocal(root, model);
    // A component beyond 1 in size cannot belong to a unit quaternion, so the root falls back to
    // no rotation.
    if (OutsideUnit(local.rotation)) local.rotation = M::Quaternion(0, 0, 0, 1);
    // With an anchor, the root joint takes only the rotation here. The position goes to the anchor
    // as a target, and both targets are first moved from model space to world space by the pose's
    // model transform.
    if (anchor) {
        pose_->SetJointRotation(root, local.rotation);
        const IKTransform& world = pose_->GetModelTransform();
        anchor->SetTargetRotation(world.rotation.multiply(model.rotation));
        anchor->SetTargetPosition(world.TransformPoint(model.translation));
    } else {
        pose_->SetJointLocal(root, local);
    }
}

// ---- Solver base ----

IKSolver::IKSolver(IKLayer* layer, const IKDataSolver& entry, IKConstraint* anchor) : layer_(layer), anchor_(anchor) {
    IKPoseBuffer* pose = layer_->GetPoseBuffer();
    // The chain starts empty: the main joint is where climbing stops, and it gets a link only when
    // a named joint leads up to it or is the main joint itself.
    chain_ = new IKJointChain(pose, pose->JointIndexOfName(entry.mainJoint));
    for (const char* name : entry.chain) {
        const std::int32_t joint = pose->JointIndexOfName(name);
        if (joint < 0) {
            IKReport("[IKSolver] chain joint \"%s\" is not in the pose buffer: left out", name ? name : "");
            continue;
        }
        if (chain_) chain_->AddChainJoint(joint);
    }
    // Leaves room for four more constraints, which AddAnchorConstraint can append after
    // construction.
    constraints_.reserve(entry.constraints.size() + 4);
    const auto* skeleton = pose->GetSkeleton();
    for (const IKDataConstraint& d : entry.constraints) {
        if (d.skipped) continue;
        const std::int32_t node = d.joint && skeleton ? skeleton->FindJointIndex(d.joint) : -1;
        IKConstraint* c = IKConstraint::CreateConstraintFromData(layer_, pose->JointIndexOfNode(node), node, d);
        if (c) constraints_.push_back(c);
    }
}

// Constraints and chain are owned and deleted here. The anchor passed to the constructor is not
// deleted through anchor_.
IKSolver::~IKSolver() {
    for (IKConstraint* c : constraints_) delete c;
    delete chain_;
}

IKConstraint* IKSolver::GetConstraint(std::int32_t index) const {
    return index >= 0 && index < GetCount() ? constraints_[std::size_t(index)] : nullptr;
}

ISO::IIKConstraint* IKSolver::Get(std::int32_t index) const { return GetConstraint(index); }

ISO::IIKConstraintIterator* IKSolver::GetConstraintsByNode(std::int32_t nodeIndex) {
    // All three walk getters restart and return the same iterator member, so starting a second
    // walk on this solver ends the first. Nested walks need index access through Get.
    iterator_.Start(this, ISO::kIKWalkNone, ISO::kIKNoKind, nodeIndex);
    return &iterator_;
}

ISO::IIKConstraintIterator* IKSolver::GetConstraintsByKind(std::int32_t kind) {
    iterator_.Start(this, ISO::kIKWalkNone, kind, -1);
    return &iterator_;
}

ISO::IIKConstraintIterator* IKSolver::GetConstraints(std::int32_t mode) {
    iterator_.Start(this, mode, ISO::kIKNoKind, -1);
    return &iterator_;
}

// The new constraint joins constraints_, so this solver updates it, solves with it and deletes it;
// the returned pointer must not outlive the solver.
IKConstraint* IKSolver::AddAnchorConstraint(std::int32_t joint) {
    IKPoseBuffer* pose = layer_->GetPoseBuffer();
    const IKJoint* j = pose->GetJoint(joint);
    IKConstraint* c = IKConstraint::CreateConstraint(layer_, joint, j ? j->node : -1, ISO::kIKPose);
    if (c) constraints_.push_back(c);
    return c;
}

// Such a rotation is written straight onto its joint in ApplyX instead of becoming an error row.
// Update and Iterate both use this test, which keeps the goal count and the rows in step.
bool IKSolver::HeldOnNamedJoint(const IKConstraint& c) const {
    return c.IsRotationHeld() && chain_ && chain_->IsNamed(c.GetJointIndex());
}

void IKSolver::Update(const std::int32_t* ticks) {
    IKConstraint* rootConstraint = nullptr;
    // The first constraint on joint 0 is taken as the root constraint.
    for (IKConstraint* c : constraints_) {
        if (c->GetJointIndex() == 0) {
            rootConstraint = c;
            break;
        }
    }
    // The role makes the root constraint and the anchor exclusive: after the main solver the root
    // constraint acts, before it the anchor does. Other roles leave both as they are. This comes
    // before the loop below, so the counts see the new enabled states.
    if (role_ == kIKRoleAfterMain) {
        if (rootConstraint) rootConstraint->SetEnabled(true);
        if (anchor_) anchor_->SetEnabled(false);
    } else if (role_ == kIKRoleBeforeMain) {
        if (rootConstraint) rootConstraint->SetEnabled(false);
        if (anchor_) anchor_->SetEnabled(true);
    }
    positions_ = freeRotations_ = heldRotations_ = 0;
    // Disabled constraints are updated too, but add no goal. One that affects both position and
    // rotation counts once in each group.
    for (IKConstraint* c : constraints_) {
        c->Update(ticks);
        if (!c->IsEnabled()) continue;
        if (c->AffectsPosition()) ++positions_;
        if (c->AffectsRotation()) ++(HeldOnNamedJoint(*c) ? heldRotations_ : freeRotations_);
    }
}

void IKSolver::Solve() {
    for (IKConstraint* c : constraints_) c->PreSolve();
}

void IKSolver::PostSolve() {
    for (IKConstraint* c : constraints_) c->PostSolve();
}

// ---- Joint-chain solver ----

JikSolver::JikSolver(IKLayer* layer, const IKDataSolver& entry, IKConstraint* anchor) : IKSolver(layer, entry, anchor) {
    // Link 0 has six unknowns, three for position and three for angles, and each further link has
    // three angles. Four links give n = 15 and np = 16; link j above 0 uses x[3j + 3] to x[3j +
    // 5], so link 1 starts at 6.
    n_ = 3 * std::int32_t(chain_ ? chain_->GetLinks().size() : 0) + 3;
    np_ = Pad4(n_);
    x_.assign(std::size_t(np_), 0.0f);
    // The padding columns keep weight zero, so they add nothing when loops run over np instead of
    // n.
    w_.assign(std::size_t(np_), 0.0f);
    lower_.assign(std::size_t(np_), -kFloatMax);
    upper_.assign(std::size_t(np_), kFloatMax);
    rows_.reserve(constraints_.capacity());
    LoadWeights();
}

// A larger weight makes the step favour that unknown, and a zero weight freezes it.
void JikSolver::LoadWeights() {
    if (!chain_ || chain_->GetLinks().empty()) return;
    IKPoseBuffer* pose = layer_->GetPoseBuffer();
    const auto& links = chain_->GetLinks();
    for (std::size_t j = 0; j < links.size(); ++j) {
        const M::Vector& p = pose->GetJoint(links[j].joint)->preset.current;
        const float v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            if (j == 0) {
                // Root position is kept in units scaled by 1000, and so is its weight. The floor
                // of 1 leaves the root a little movable: 0.5 becomes 500, while 0 becomes 1.
                w_[std::size_t(a)] = std::max(1000.0f * v[a], 1.0f);
                w_[std::size_t(3 + a)] = v[a];
            } else {
                w_[3 * j + 3 + std::size_t(a)] = v[a];
            }
        }
    }
}

void JikSolver::Update(const std::int32_t* ticks) {
    IKSolver::Update(ticks);
    LoadWeights();
    // Resetting to the largest float lets the first step pass the growth test in Solve and makes
    // Iterate begin with halved position errors.
    best_ = kFloatMax;
    if (positions_ + freeRotations_ <= 0 || !chain_) return;
    IKPoseBuffer* pose = layer_->GetPoseBuffer();
    const auto& links = chain_->GetLinks();
    // Link 0 is left out because Solve reads the root itself, in model space; these angles are
    // local to the parent joint.
    for (std::size_t j = 1; j < links.size(); ++j) {
        const M::Vector e = EulerOf(pose->GetJoint(links[j].joint)->local.rotation);
        x_[3 * j + 3] = e.x, x_[3 * j + 4] = e.y, x_[3 * j + 5] = e.z;
    }
}

// For two goals and n = 15, m is 6, mp is 8 and np is 16, so the sum is 8 + 16 + 96 + 96 + 48 + 16
// + 16 = 296 floats. It must match the layout that Step carves out of the buffer.
std::size_t JikSolver::ScratchFloats(std::int32_t k) const {
    const std::size_t m = std::size_t(3 * k), mp = std::size_t(Pad4(3 * k)), np = std::size_t(np_);
    // e, d, J, Jw, A, two vectors of m and one of n.
    return mp + np + m * np + m * np + m * mp + 2 * mp + np;
}

void JikSolver::Solve() {
    // The constraints' PreSolve runs even when there is nothing to iterate.
    IKSolver::Solve();
    iterations_ = 0;
    const std::int32_t k = positions_ + freeRotations_;
    if (k < 1 || !chain_ || chain_->GetLinks().empty()) return;
    alignas(16) float scratch[kScratchBytes / sizeof(float)];
    if (ScratchFloats(k) > sizeof scratch / sizeof(float)) {
        if (!saidTooLarge_)
            IKReport("[JikSolver] %d goals over %d degrees of freedom need more than %zu bytes: not solved", k, n_,
                     kScratchBytes);
        saidTooLarge_ = true;
        return;
    }
    IKPoseBuffer* pose = layer_->GetPoseBuffer();
    const std::int32_t root = chain_->GetLinks()[0].joint;
    // The root is read here and not in Update, so changes made to it between the two calls are the
    // starting point.
    pose->UpdateJoint(root);
    const IKTransform& g = pose->GetJoint(root)->global;
    x_[0] = 1000.0f * g.translation.x, x_[1] = 1000.0f * g.translation.y, x_[2] = 1000.0f * g.translation.z;
    const M::Vector e = EulerOf(g.rotation);
    x_[3] = e.x, x_[4] = e.y, x_[5] = e.z;
    float previous = best_;
    for (std::int32_t i = 0; i < kMaxIterations; ++i) {
        if (!Iterate(scratch, k)) break;
        ++iterations_;
        // A step longer than the one before means the iteration has stopped settling. With squared
        // lengths 9, 4, 5 the loop ends after the third step, which stays applied.
        if (best_ > previous) break;
        previous = best_;
    }
}

bool JikSolver::Iterate(float* scratch, std::int32_t k) {
    IKPoseBuffer* pose = layer_->GetPoseBuffer();
    float* e = scratch;
    rows_.clear();
    // Position rows come first, then rotation rows. Entry b of rows_ describes e[3b] to e[3b + 2],
    // and Step pairs them by that index.
    for (IKConstraint* c : constraints_) {
        if (!c->IsEnabled() || !c->AffectsPosition()) continue;
        // The scratch buffer was sized for k goals, so further rows would run into the areas
        // behind it.
        if (std::int32_t(rows_.size()) >= k) break;
        const std::int32_t joint = c->GetJointIndex();
        pose->UpdateJoint(joint);
        const IKJoint* j = pose->GetJoint(joint);
        const M::Vector t = c->GetModelTargetPosition();
        const M::Vector at = j ? j->global.translation : M::Vector(0, 0, 0, 1);
        float* row = e + 3 * rows_.size();
        // While the last step was 2 or longer (best_ is its squared length), only half the
        // distance is asked for, which damps large moves. A target 0.01 away gives an error of 10,
        // or 5 when halved.
        const float half = best_ >= 4.0f ? 0.5f : 1.0f;
        row[0] = 1000.0f * (t.x - at.x) * half;
        row[1] = 1000.0f * (t.y - at.y) * half;
        row[2] = 1000.0f * (t.z - at.z) * half;
        rows_.push_back({joint, true});
    }
    for (IKConstraint* c : constraints_) {
        if (!c->IsEnabled() || !c->AffectsRotation() || HeldOnNamedJoint(*c)) continue;
        if (std::int32_t(rows_.size()) >= k) break;
        const std::int32_t joint = c->GetJointIndex();
        pose->UpdateJoint(joint);
        const IKJoint* j = pose->GetJoint(joint);
        const M::Quaternion qc = j ? j->global.rotation : M::Quaternion(0, 0, 0, 1);
        M::Quaternion qt = c->GetModelTargetRotation();
        // q and -q are the same rotation; matching the sign to the current one makes the error
        // turn the short way round.
        if (qc.x * qt.x + qc.y * qt.y + qc.z * qt.z + qc.w * qt.w < 0.0f) qt = M::Quaternion(-qt.x, -qt.y, -qt.z, -qt.w);
        // Multiplying by the inverse on the right gives an error axis in model space, the space of
        // the Jacobian's axes.
        const M::Quaternion qd = qt.multiply(qc.conjugate());
        // acos(w) is half the turn: 90 degrees gives about 0.785. The full angle is used only once
        // the last step is shorter than 0.1.
        float angle = std::acos(qd.w);
        if (best_ < 0.01f) angle *= 2.0f;
        float* row = e + 3 * rows_.size();
        row[0] = row[1] = row[2] = 0.0f;
        const float length = std::sqrt(qd.x * qd.x + qd.y * qd.y + qd.z * qd.z);
        // Rounding can push w just past 1 and make acos NaN, and no turn has no axis. Both cases
        // leave a zero error.
        if (!std::isnan(angle) && length > 0.0f) {
            row[0] = qd.x / length * angle;
            row[1] = qd.y / length * angle;
            row[2] = qd.z / length * angle;
        }
        rows_.push_back({joint, false});
    }
    // The counts and the walks agree (held rotations off the named joints count as free),
    // so fewer rows only means a constraint changed since Update: solve what is there.
    const std::int32_t blocks = std::int32_t(rows_.size());
    if (blocks < 1) return false;
    if (!Finite(e, 3 * blocks)) {
        if (!saidNaN_) IKReport("[JikSolver] the error is not a number: the solve ends for this frame");
        saidNaN_ = true;
        return false;
    }
    return Step(scratch, blocks);
}

bool JikSolver::Step(float* scratch, std::int32_t k) {
    IKPoseBuffer* pose = layer_->GetPoseBuffer();
    const auto& links = chain_->GetLinks();
    const std::int32_t m = 3 * k, mp = Pad4(m), n = n_, np = np_;
    float* e = scratch;
    float* d = e + mp;
    float* J = d + np;
    float* Jw = J + std::size_t(m) * std::size_t(np);
    float* A = Jw + std::size_t(m) * std::size_t(np);
    float* t = A + std::size_t(m) * std::size_t(mp);
    float* s = t + mp;
    float* c = s + mp;
    // Only columns that move a goal are filled below, so the rest must start at zero. The other
    // areas are written before they are read.
    std::fill(J, J + std::size_t(m) * std::size_t(np), 0.0f);

    // Model positions and rotations of the links, read once per step.
    const std::int32_t root = links[0].joint;
    pose->UpdateJoint(root);
    const IKJoint* rootJoint = pose->GetJoint(root);
    for (std::int32_t b = 0; b < k; ++b) {
        const Row& r = rows_[std::size_t(b)];
        const IKJoint* effector = pose->GetJoint(r.joint);
        if (!effector) continue;
        pose->UpdateJoint(r.joint);
        const M::Vector pk = effector->global.translation;
        float* rowx = J + std::size_t(3 * b) * std::size_t(np);
        float* rowy = rowx + np;
        float* rowz = rowy + np;
        const auto put = [&](std::int32_t column, const M::Vector& v) {
            rowx[column] = v.x, rowy[column] = v.y, rowz[column] = v.z;
        };
        // The ancestor mask holds one bit per joint, so joint indices must stay below 64.
        const bool underRoot = (effector->ancestors & (std::uint64_t(1) << root)) != 0;
        if (underRoot) {
            M::Vector axes[3];
            // The root's angles in x are in model space, so its axes are seen through an identity
            // parent.
            FactorAxes(M::Quaternion(0, 0, 0, 1), &x_[3], axes);
            if (r.position) {
                // Errors and root position share the factor 1000, so moving the root by one unit
                // moves the goal by one.
                rowx[0] = rowy[1] = rowz[2] = 1.0f;
                const M::Vector arm(pk.x - rootJoint->global.translation.x, pk.y - rootJoint->global.translation.y,
                                    pk.z - rootJoint->global.translation.z, 0.0f);
                for (int a = 0; a < 3; ++a) {
                    // A turn moves a point by axis cross arm. About z with an arm of (0.5, 0, 0)
                    // this is (0, 0.5, 0), stored as 500 per radian.
                    const M::Vector v = Cross(axes[a], arm);
                    put(3 + a, M::Vector(1000.0f * v.x, 1000.0f * v.y, 1000.0f * v.z, 0.0f));
                }
            } else {
                for (int a = 0; a < 3; ++a) put(3 + a, axes[a]);
            }
        }
        for (std::size_t l = 1; l < links.size(); ++l) {
            const std::int32_t lj = links[l].joint;
            const bool ancestor = (effector->ancestors & (std::uint64_t(1) << lj)) != 0;
            // Turning a joint does not move its own origin, so its own columns stay zero for a
            // position goal; a rotation goal does use them.
            if (!ancestor || (r.position && lj == r.joint)) continue;
            const IKJoint* link = pose->GetJoint(lj);
            // A link's angles are local, so its axes are carried to model space by the parent's
            // global rotation.
            const M::Quaternion parent =
                link->parent >= 0 ? pose->GetJoint(link->parent)->global.rotation : M::Quaternion(0, 0, 0, 1);
            M::Vector axes[3];
            FactorAxes(parent, &x_[3 * l + 3], axes);
            for (int a = 0; a < 3; ++a) {
                if (r.position) {
                    const M::Vector arm(pk.x - link->global.translation.x, pk.y - link->global.translation.y,
                                        pk.z - link->global.translation.z, 0.0f);
                    const M::Vector v = Cross(axes[a], arm);
                    put(std::int32_t(3 * l + 3) + a, M::Vector(1000.0f * v.x, 1000.0f * v.y, 1000.0f * v.z, 0.0f));
                } else {
                    put(std::int32_t(3 * l + 3) + a, axes[a]);
                }
            }
        }
    }
    // Scales each column by its unknown's weight; the same matrix later maps the solved goals back
    // to a step.
    for (std::int32_t i = 0; i < m; ++i)
        for (std::int32_t j = 0; j < np; ++j) Jw[i * np + j] = J[i * np + j] * w_[std::size_t(j)];
    // A = J Jw^T, symmetric: the upper triangle once, mirrored.
    for (std::int32_t i = 0; i < m; ++i) {
        for (std::int32_t j = i; j < m; ++j) {
            float sum = 0.0f;
            for (std::int32_t q = 0; q < np; ++q) sum += J[i * np + q] * Jw[j * np + q];
            A[i * mp + j] = A[j * mp + i] = sum;
        }
    }
    for (std::int32_t i = 0; i < m; ++i)
        if (!Finite(A + i * mp, m)) {
            if (!saidNaN_) IKReport("[JikSolver] the system is not a number: the solve ends for this frame");
            saidNaN_ = true;
            return false;
        }
    // Gauss-Jordan without pivoting; a zero pivot is taken as 1.
    for (std::int32_t i = 0; i < m; ++i) {
        float pivot = A[i * mp + i];
        if (pivot == 0.0f) pivot = 1.0f;
        A[i * mp + i] = 1.0f;
        const float inv = Reciprocal(pivot);
        for (std::int32_t j = 0; j < m; ++j) A[i * mp + j] *= inv;
        for (std::int32_t r = 0; r < m; ++r) {
            if (r == i) continue;
            const float f = A[r * mp + i];
            A[r * mp + i] = 0.0f;
            for (std::int32_t j = 0; j < m; ++j) A[r * mp + j] -= f * A[i * mp + j];
        }
    }
    // c is the move that brings x within its limits. The limits are set to the whole float range,
    // so it is zero for finite x.
    for (std::int32_t j = 0; j < n; ++j)
        c[j] = std::min(std::max(x_[std::size_t(j)], lower_[std::size_t(j)]), upper_[std::size_t(j)]) - x_[std::size_t(j)];
    // d = Jw^T (A (e - J c)) + c.
    for (std::int32_t i = 0; i < m; ++i) {
        float sum = 0.0f;
        for (std::int32_t j = 0; j < n; ++j) sum += J[i * np + j] * c[j];
        // The error left once the limit move is made; the weighted solution has to cover only this
        // part.
        t[i] = e[i] - sum;
    }
    for (std::int32_t i = 0; i < m; ++i) {
        float sum = 0.0f;
        for (std::int32_t j = 0; j < m; ++j) sum += A[i * mp + j] * t[j];
        s[i] = sum;
    }
    float length2 = 0.0f;
    for (std::int32_t j = 0; j < n; ++j) {
        float sum = c[j];
        for (std::int32_t i = 0; i < m; ++i) sum += Jw[i * np + j] * s[i];
        d[j] = sum;
        length2 += sum * sum;
    }
    // Checked before x_ changes, so a failed step leaves both x_ and the pose as they were.
    if (!Finite(d, n)) {
        if (!saidNaN_) IKReport("[JikSolver] the step is not a number: the solve ends for this frame");
        saidNaN_ = true;
        return false;
    }
    for (std::int32_t j = 0; j < n; ++j) x_[std::size_t(j)] += d[j];
    ApplyX();
    // The squared step length mixes scaled positions and radians. Solve compares it with the
    // previous one, and Iterate picks its damping from it.
    best_ = length2;
    return true;
}

void JikSolver::ApplyX() {
    IKPoseBuffer* pose = layer_->GetPoseBuffer();
    const auto& links = chain_->GetLinks();
    IKTransform root;
    root.rotation = M::Quaternion::fromEuler(x_[3], x_[4], x_[5]);
    root.translation = M::Vector(x_[0] / 1000.0f, x_[1] / 1000.0f, x_[2] / 1000.0f, 1.0f);
    // The root goes first, since the joints below it are placed relative to it.
    chain_->SetRootTransform(root, anchor_);
    for (std::size_t l = 1; l < links.size(); ++l)
        pose->SetJointRotation(links[l].joint, M::Quaternion::fromEuler(x_[3 * l + 3], x_[3 * l + 4], x_[3 * l + 5]));
    // Held rotations come after all the angles are written, because their model-space targets
    // become local through the parents' new transforms.
    for (IKConstraint* c : constraints_) {
        if (!c->IsEnabled() || !c->AffectsRotation() || !HeldOnNamedJoint(*c)) continue;
        const std::int32_t b = c->GetJointIndex();
        pose->UpdateJoint(b);
        IKTransform held = pose->GetJoint(b)->global;
        held.rotation = c->GetModelTargetRotation();
        const IKTransform local = chain_->ToLocal(b, held);
        pose->SetJointRotation(b, local.rotation);
        const std::int32_t l = chain_->LinkOf(b);
        // Writing the imposed angles back to x keeps the next Jacobian and step based on the pose
        // as it now stands.
        if (l >= 0) {
            const M::Vector e = EulerOf(local.rotation);
            x_[std::size_t(3 * l + 3)] = e.x, x_[std::size_t(3 * l + 4)] = e.y, x_[std::size_t(3 * l + 5)] = e.z;
        }
    }
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
