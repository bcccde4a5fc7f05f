// The solvers that need no iteration: the root solver (moves the root joint where the
// layer's root adjust asks), the two-joint limb solver, the twist solver (shares a joint's
// rotation with the chain joints above it) and the one-joint solver.
#pragma once
#include <Kiva/Engine/Fw/SceneObject/ik/IKSolver.h>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

class RootSolver final : public IKSolver {
public:
    RootSolver(IKLayer* layer, const IKDataSolver& entry, IKConstraint* anchor);
    void Solve() override;
    // Puts c's joint at c's model-space target; false (root unmoved) when the local rotation
    // or translation is not a number.
    bool MoveRoot(IKConstraint& c);

private:
    bool saidNaN_ = false;
};

class OneJointIKSolver final : public IKSolver {
public:
    using IKSolver::IKSolver;
    void Solve() override;
    void PostSolve() override;

private:
    void SolveJoints();
};

class TwoJointIKSolver final : public IKSolver {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using IKSolver::IKSolver;
    void Update(const std::int32_t* ticks) override;
    void Solve() override;
    void PostSolve() override;

    const Vector& GetBendNormal() const { return normal_; }

private:
    bool LimbEnabled() const;
    void SolveLimb();

    std::int32_t upper_ = -1;
    std::int32_t middle_ = -1;
    std::int32_t effector_ = -1;
    IKConstraint* limb_ = nullptr;
    Vector target_{0, 0, 0, 1};
    Vector normal_{0, 0, 0, 0};
};

class TwistSolver final : public IKSolver {
public:
    using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;
    TwistSolver(IKLayer* layer, const IKDataSolver& entry, IKConstraint* anchor);
    void Update(const std::int32_t* ticks) override;
    void Solve() override;

    float GetTwistRatio() const { return ratio_; }
    // Approach steps run by the last Solve.
    std::int32_t GetLastSteps() const { return steps_; }

private:
    void Distribute(std::int32_t joint, const Quaternion& target);

    float ratio_;
    IKConstraint* twist_ = nullptr;
    std::int32_t steps_ = 0;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
