/*
 * Builds a model's IK set-up from its data and runs it: the pose buffer comes first, then the
 * solvers in data order, of which the first joint-chain solver becomes the main one. Later solvers
 * get an anchor constraint on that main solver. Per frame, UpdateSolvers advances the solvers, and
 * Solve orders them by role, solves them all and then post-solves them all. Constraint walks share
 * a single iterator, through which ray ids are handed out, rays counted, constraints reset and
 * debug shapes drawn. The preset tables at the top are converted once from the same data.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKAnalyticSolvers.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKSolver.h>
#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>

#include <cstring>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;
namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;

namespace {

// The data stores these numbers, and the constructor refuses any above kLastSolverType, so a new
// type has to move that last entry too.
enum SolverType : std::uint8_t {
    kRootSolver = 0,
    kJointChainSolver = 1,
    kTwoJointSolver = 2,
    kTwistSolver = 3,
    kOneJointSolver = 4,
    kLastSolverType = kOneJointSolver,
};

std::int32_t NodeOf(const IKLayer::Skeleton* skeleton, const char* name) {
    return skeleton && name ? skeleton->FindJointIndex(name) : -1;
}

}  // namespace

// ---- Presets ----

IKPresetData::IKPresetData(const IKData& data, const Skeleton* skeleton) {
    items_.reserve(data.presetItems.size());
    // An entry whose joint is unknown still gets its slot, with node -1. Dropping it would shift
    // the items behind it, and the presets address items by first index and count.
    for (const IKDataJointValue& v : data.presetItems) items_.push_back({v.x, v.y, v.z, NodeOf(skeleton, v.joint)});
    presets_.reserve(data.presets.size());
    for (const IKDataPreset& p : data.presets) presets_.push_back({p.name, p.firstItem, p.itemCount});
    angleSets_.reserve(data.angleSets.size());
    for (const IKDataAngleSet& a : data.angleSets) {
        AngleSet set{a.name, {}};
        // Degrees to radians: 90 becomes about 1.5708.
        for (int i = 0; i < 4; ++i) set.radians[i] = float(a.degrees[i]) * 3.1415927f / 180.0f;
        angleSets_.push_back(set);
    }
    fatScales_.reserve(data.fatScales.size());
    for (const IKDataJointValue& v : data.fatScales) fatScales_.push_back({v.x, v.y, v.z, NodeOf(skeleton, v.joint)});
}

// Of two presets with the same name the earlier one is found. Bytes behind the end of a short name
// count as well, so both names must be padded alike.
std::int32_t IKPresetData::FindPreset(const FixedName& name) const {
    for (std::size_t i = 0; i < presets_.size(); ++i)
        if (std::memcmp(presets_[i].name.chars, name.chars, FixedName::kSize) == 0) return std::int32_t(i);
    return -1;
}

const IKPresetData::Preset* IKPresetData::GetPreset(std::int32_t index) const {
    return index >= 0 && index < GetPresetCount() ? &presets_[std::size_t(index)] : nullptr;
}

// ---- Layer ----

IKLayer::IKLayer(const IKDataLayer& layer, const IKData& data, ModelObject* model, Skeleton* skeleton,
                 IKPresetData* presets)
    : model_(model), presets_(presets) {
    // The pose buffer has to exist before any solver, because the loop below looks up joints in it
    // and the solvers are given this layer.
    pose_ = new IKPoseBuffer(skeleton, data.jointNames);
    if (!pose_ || !pose_->IsValid()) {
        valid_ = false;
        return;
    }
    solvers_.reserve(layer.solvers.size());
    for (const IKDataSolver& entry : layer.solvers) {
        // Checked before the switch, so its default case can only mean kOneJointSolver.
        if (entry.type > kLastSolverType) {
            IKReport("[IKLayer] solver type %u is unknown: IK data refused", unsigned(entry.type));
            valid_ = false;
            return;
        }
        const std::int32_t joint = pose_->JointIndexOfName(entry.mainJoint);
        // Null for the main solver and those before it, since main_ is not set yet. With root,
        // chain, two-joint in the data, only the two-joint solver gets an anchor on the chain.
        IKConstraint* anchor = main_ ? main_->AddAnchorConstraint(joint) : nullptr;
        IKSolver* solver = nullptr;
        switch (entry.type) {
        case kRootSolver: solver = new RootSolver(this, entry, anchor); break;
        case kJointChainSolver: solver = new JikSolver(this, entry, anchor); break;
        case kTwoJointSolver: solver = new TwoJointIKSolver(this, entry, anchor); break;
        case kTwistSolver: solver = new TwistSolver(this, entry, anchor); break;
        default: solver = new OneJointIKSolver(this, entry, anchor); break;
        }
        if (!solver) {
            IKReport("[IKLayer] a solver could not be allocated: IK data refused");
            valid_ = false;
            return;
        }
        if (!main_) {
            // Only the first chain solver becomes main. Those ahead of it are marked to run before
            // it, and those after it keep the role they were constructed with.
            if (entry.type == kJointChainSolver) {
                main_ = solver;
                solver->SetRole(kIKRoleMain);
            } else if (solver->GetRole() != kIKRoleMain) {
                solver->SetRole(kIKRoleBeforeMain);
            }
        }
        // Stored as soon as it is built: if a later entry is refused, the destructor still frees
        // this one.
        solvers_.push_back(solver);
    }
}

// The layer owns its solvers, pose buffer and ray caster, but neither the model nor the presets.
// The solvers go first, while the pose buffer they work on still exists.
IKLayer::~IKLayer() {
    for (IKSolver* s : solvers_) delete s;
    delete pose_;
    delete raycast_;
}

IKSolver* IKLayer::GetSolverAt(std::int32_t index) const {
    return index >= 0 && index < GetSolverCount() ? solvers_[std::size_t(index)] : nullptr;
}

ISO::IIKSolver* IKLayer::GetSolver(std::int32_t index) const { return GetSolverAt(index); }

// The three walks return the same iterator_, so starting one restarts whichever was handed out
// before. Finish a walk before asking for another, and do not keep the pointer.
ISO::IIKConstraintIterator* IKLayer::GetConstraintsByNode(std::int32_t nodeIndex) {
    iterator_.Start(this, ISO::kIKWalkNone, ISO::kIKNoKind, nodeIndex);
    return &iterator_;
}

ISO::IIKConstraintIterator* IKLayer::GetConstraintsByKind(std::int32_t kind) {
    iterator_.Start(this, ISO::kIKWalkNone, kind, -1);
    return &iterator_;
}

ISO::IIKConstraintIterator* IKLayer::GetConstraints(std::int32_t mode) {
    iterator_.Start(this, mode, ISO::kIKNoKind, -1);
    return &iterator_;
}

// Takes ownership: the previous ray caster is deleted unless the same one is passed again.
void IKLayer::SetRaycast(Raycast* raycast) {
    if (raycast_ != raycast) delete raycast_;
    raycast_ = raycast;
    std::int32_t id = 0;
    // Each constraint takes the ids it needs and returns the next free one: starting at 0, one
    // with two probes takes 0 and 1, and the next begins at 2.
    for (auto* walk = GetConstraints(ISO::kIKWalkAll); walk->IsValid(); walk->Next())
        id = walk->Get()->AssignRaycastIds(id);
}

// Covers the same walk as the numbering in SetRaycast, so the sum is the size of the id range when
// each constraint takes as many ids as it counts.
std::int32_t IKLayer::GetRaycastCount() {
    std::int32_t count = 0;
    for (auto* walk = GetConstraints(ISO::kIKWalkAll); walk->IsValid(); walk->Next())
        count += walk->Get()->GetRaycastCount();
    return count;
}

void IKLayer::ResetConstraints() {
    for (auto* walk = GetConstraints(ISO::kIKWalkAll); walk->IsValid(); walk->Next()) walk->Get()->Reset();
}

void IKLayer::UpdateSolvers(const std::int32_t* ticks) {
    for (IKSolver* s : solvers_) s->Update(ticks);
}

void IKLayer::Solve() {
    // Insertion sort by role, highest first; equal roles keep their order.
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        IKSolver* s = solvers_[i];
        std::size_t j = i;
        // The strict comparison keeps equal roles in order: roles 1, 3, 3 become 3, 3, 1 with the
        // two 3s unswapped. The new order stays in solvers_, so GetSolverAt indexes and later
        // walks follow it.
        for (; j > 0 && solvers_[j - 1]->GetRole() < s->GetRole(); --j) solvers_[j] = solvers_[j - 1];
        solvers_[j] = s;
    }
    for (IKSolver* s : solvers_) s->Solve();
    // A separate pass, so that no post-solve step runs before the last solver has finished.
    for (IKSolver* s : solvers_) s->PostSolve();
}

void IKLayer::DrawDebug(std::int32_t level, const float colour[4]) {
    Util::Utility* draw = Util::Utility::Get();
    if (draw) {
        static const float kKhaki[4] = {0.941176f, 0.901961f, 0.54902f, 1.0f};
        const IKTransform& model = pose_->GetModelTransform();
        for (std::int32_t j = pose_->GetJointCount() - 1; j >= 0; --j) {
            IKJoint& joint = *pose_->GetJoint(j);
            if (joint.parent >= 0) {
                IKJoint& parent = *pose_->GetJoint(joint.parent);
                draw->DrawLine(model.TransformPoint(parent.animated.translation),
                               model.TransformPoint(joint.animated.translation), kKhaki);
                const M::Vector& p = parent.preset.current;
                // Mean square of the joint's preset values, used to fade the bone: (1, 0.5, 0)
                // gives about 0.42. At 0 the line is opaque black, at 1 it has the full colour and
                // alpha passed in.
                const float f = (p.x * p.x + p.y * p.y + p.z * p.z) / 3.0f;
                const float faded[4] = {colour[0] * f, colour[1] * f, colour[2] * f, 1.0f + (colour[3] - 1.0f) * f};
                draw->DrawLine(pose_->GetJointWorldPosition(joint.parent), pose_->GetJointWorldPosition(j), faded);
            }
            // Brings joint.global up to date before the axes are drawn from it.
            pose_->UpdateJoint(j);
            draw->DrawAxes(IKTransform::Compose(model, joint.global).ToMatrix(), 0.025f);
        }
    }
    // Outside the draw check above; each constraint fetches the drawing utility for itself.
    for (auto* walk = GetConstraints(ISO::kIKWalkAll); walk->IsValid(); walk->Next())
        if (walk->Get()->IsEnabled()) walk->Get()->DrawDebug(level);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
