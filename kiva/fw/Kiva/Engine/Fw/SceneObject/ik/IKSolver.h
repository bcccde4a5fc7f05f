// The solver base that every IK solver shares (its joint chain, its constraints, the anchor
// it was given and its role in the layer's order) and the joint-chain solver JikSolver,
// which meets every position and rotation goal of its constraints at once with a weighted
// Jacobian pseudo-inverse over Euler-angle degrees of freedom, up to 20 steps a frame.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IIKController.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKTransform.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

class IKConstraint;
class IKLayer;
class IKPoseBuffer;
class IKSolver;

namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;

// Roles: the layer solves the highest first.
enum IKSolverRole : std::int32_t {
    kIKRoleAfterMain = 0,
    kIKRoleMain = 1,
    kIKRoleBeforeMain = 2,
    kIKRoleRootAfterMain = 3,
};

// The walk over one solver's constraints: by mode, by kind (mode 0, node -1) or by node.
class IKSolverIterator final : public ISO::IIKConstraintIterator {
public:
    void Start(const IKSolver* solver, std::int32_t mode, std::int32_t kind, std::int32_t node);
    void Next() override;
    bool IsValid() const override;
    ISO::IIKConstraint* Get() const override;

private:
    bool Matches(std::size_t position) const;
    void Seek(std::size_t from);

    const IKSolver* solver_ = nullptr;
    std::size_t position_ = 0;
    std::int32_t mode_ = 0;
    std::int32_t kind_ = ISO::kIKNoKind;
    std::int32_t node_ = -1;
};

class IKJointChain : public SceneObjectMemoryObject {
public:
    struct Link {
        std::int32_t joint;
        std::int32_t parentLink;  // -1 for the chain root
    };

    IKJointChain(IKPoseBuffer* pose, std::int32_t mainJoint) : pose_(pose), main_(mainJoint) {}

    // Names joint and adds its link with the links above it up to the main joint (or the top
    // of the pose buffer). A joint outside the buffer is skipped.
    void AddChainJoint(std::int32_t joint);
    // T, a model-space transform of joint, as the joint's local transform.
    IKTransform ToLocal(std::int32_t joint, const IKTransform& model) const;
    // Places link 0's joint at model-space T: through the anchor when there is one, else by
    // replacing its local transform.
    void SetRootTransform(const IKTransform& model, IKConstraint* anchor);

    std::int32_t LinkOf(std::int32_t joint) const;
    bool IsNamed(std::int32_t joint) const;
    const std::vector<Link>& GetLinks() const { return links_; }
    const std::vector<std::int32_t>& GetNamed() const { return named_; }
    std::int32_t GetMainJoint() const { return main_; }
    IKPoseBuffer* GetPoseBuffer() const { return pose_; }

private:
    void AddLink(std::int32_t joint);

    IKPoseBuffer* pose_;
    std::int32_t main_;
    std::vector<Link> links_;
    std::vector<std::int32_t> named_;
};

class IKSolver : public ISO::IIKSolver, public SceneObjectMemoryObject {
public:
    // Builds the chain and the entry's constraints; a constraint that cannot be made is left out.
    IKSolver(IKLayer* layer, const IKDataSolver& entry, IKConstraint* anchor);
    ~IKSolver() override;
    IKSolver(const IKSolver&) = delete;
    IKSolver& operator=(const IKSolver&) = delete;

    std::int32_t GetCount() const override { return std::int32_t(constraints_.size()); }
    ISO::IIKConstraint* Get(std::int32_t index) const override;
    ISO::IIKConstraintIterator* GetConstraintsByNode(std::int32_t nodeIndex) override;
    ISO::IIKConstraintIterator* GetConstraintsByKind(std::int32_t kind) override;
    ISO::IIKConstraintIterator* GetConstraints(std::int32_t mode) override;
    void Update(const std::int32_t* ticks) override;
    void Solve() override;
    void PostSolve() override;

    // A pose constraint on joint, appended to this solver's constraints; null when it cannot be made.
    IKConstraint* AddAnchorConstraint(std::int32_t joint);
    IKConstraint* GetConstraint(std::int32_t index) const;
    IKConstraint* GetAnchor() const { return anchor_; }
    std::int32_t GetRole() const { return role_; }
    void SetRole(std::int32_t role) { role_ = role; }
    std::int32_t GetPositionCount() const { return positions_; }
    // Held rotations on joints the chain does not name count as free goals.
    std::int32_t GetFreeRotationCount() const { return freeRotations_; }
    std::int32_t GetHeldRotationCount() const { return heldRotations_; }
    IKJointChain& GetChain() { return *chain_; }
    IKLayer* GetLayer() const { return layer_; }

protected:
    bool HeldOnNamedJoint(const IKConstraint& c) const;

    IKSolverIterator iterator_;
    IKJointChain* chain_ = nullptr;
    IKLayer* layer_;
    std::vector<IKConstraint*> constraints_;
    IKConstraint* anchor_;
    std::int32_t positions_ = 0;
    std::int32_t freeRotations_ = 0;
    std::int32_t heldRotations_ = 0;
    std::int32_t role_ = kIKRoleAfterMain;
};

class JikSolver final : public IKSolver {
public:
    // The scratch area of one solve, floats only; a problem that does not fit is skipped.
    static constexpr std::size_t kScratchBytes = 8368;
    static constexpr std::int32_t kMaxIterations = 20;

    JikSolver(IKLayer* layer, const IKDataSolver& entry, IKConstraint* anchor);

    void Update(const std::int32_t* ticks) override;
    void Solve() override;

    std::int32_t GetDofCount() const { return n_; }
    const float* GetX() const { return x_.data(); }
    const float* GetWeights() const { return w_.data(); }
    float GetBestStep() const { return best_; }
    // Iterations run by the last Solve.
    std::int32_t GetLastIterations() const { return iterations_; }
    // Floats one solve of k goals needs.
    std::size_t ScratchFloats(std::int32_t k) const;

private:
    struct Row {
        std::int32_t joint;
        bool position;
    };
    void LoadWeights();
    // False when the error or the step is not a number: the pose stays as before it.
    bool Iterate(float* scratch, std::int32_t k);
    bool Step(float* scratch, std::int32_t k);
    void ApplyX();

    std::int32_t n_;
    std::int32_t np_;  // n padded to four
    std::vector<float> x_, w_, lower_, upper_;
    std::vector<Row> rows_;  // reserved once: no allocation per frame
    float best_ = 3.4028235e38f;
    std::int32_t iterations_ = 0;
    bool saidTooLarge_ = false;
    bool saidNaN_ = false;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
