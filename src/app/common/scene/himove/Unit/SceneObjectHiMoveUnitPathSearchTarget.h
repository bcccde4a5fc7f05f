// The target unit of the path-find controls: its begin step builds the route (one search
// step a call, true once the route is complete) and its update step has the route checked
// and the solver choose the point to head for, answering move, or wait while the route is
// searched again. The records through which the controls hand it their points.
#pragma once
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchSolver.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchStorage.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTarget.h>

#include <cstdint>

namespace vireo::scene {

// The init and update records refer to a point the control owns.
class HiMovePathSearchTargetInitArgInfo final : public HiMoveTargetInitArgInfoBase {
public:
    explicit HiMovePathSearchTargetInitArgInfo(Vector* point) : point_(point) {}
    std::int32_t getTargetPosition(Vector* out) override;
    std::int32_t setTargetPosition(const Vector& v) override;
    std::int32_t getKind() const override { return 1; }

private:
    Vector* point_;
};

class HiMovePathSearchTargetUpdateArgInfo final : public HiMoveTargetUpdateArgInfoBase {
public:
    explicit HiMovePathSearchTargetUpdateArgInfo(Vector* point) : point_(point) {}
    std::int32_t getTargetPosition(Vector* out) override;
    std::int32_t setTargetPosition(const Vector& v) override;
    std::int32_t getKind() const override { return 1; }

private:
    Vector* point_;
};

// The point to head for.
class HiMovePathSearchTargetInfo final : public HiMoveTargetInfoBase {
public:
    bool isValid() const override { return true; }
    std::int32_t getTargetPosition(Vector* out) override {
        *out = position;
        return 1;
    }
    std::int32_t setTargetPosition(const Vector& v) override {
        position = v;
        return 1;
    }
    std::int32_t getKind() const override { return 1; }

    Vector position{0.0f, 0.0f, 0.0f, 1.0f};
};

class HiMovePathSearchTarget final : public HiMoveTargetBase {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    static constexpr std::int32_t kKind = 1;
    // The control's second flag byte: a special node at hand (bit 2), force the route check
    // (bit 3), force a new goal node (bit 4, also the solver's re-plan request).
    static constexpr std::uint8_t kSpecialNode = 0x04;
    static constexpr std::uint8_t kForceCheck = 0x08;
    static constexpr std::uint8_t kReplan = 0x10;

    // Takes the solver (null: no verdicts, every update moves straight on).
    HiMovePathSearchTarget(std::int32_t capacity, HiMovePathSearchTargetStorageSolver* solver);
    ~HiMovePathSearchTarget() override;
    HiMovePathSearchTarget(const HiMovePathSearchTarget&) = delete;
    HiMovePathSearchTarget& operator=(const HiMovePathSearchTarget&) = delete;

    // One build step toward the init record's point; 1 once the route is complete (the
    // solver then starts on it). A search without path sets the control's failed and
    // no-path options and stops the owner.
    std::int32_t begin(SceneObject* owner, SceneObjectTargetMove* control, HiMoveTargetInitArgInfoBase* args) override;
    // 3 (wait, info = the final target) while the route must be searched again; else the
    // solver's verdict: 1 with info = the point to head for; without a route the final
    // target straight on, 3 when a wall stands between.
    std::int32_t update(SceneObject* owner, SceneObjectTargetMove* control, HiMoveTargetInfoBase* info,
                        HiMoveTargetUpdateArgInfoBase* args) override;
    void cancelSearch() override { route_.cancelBuild(); }
    std::int32_t getKind() const override { return kKind; }
    HiMoveTargetStorageManagerBase* getStorageManager() override { return &route_; }
    HiMoveTargetStorageSolverBase* getSolver() override { return solver_; }
    PathSearchStorageManager& route() { return route_; }

private:
    std::int32_t moveStraight(SceneObject* owner, HiMoveTargetInfoBase* info, const Vector& target);

    PathSearchStorageManager route_;
    HiMovePathSearchTargetStorageSolver* solver_;
    std::int32_t step_ = 0;
    HiMoveInstanceCounted<HiMoveCounter::PathSearchTarget> counted_;
};

}  // namespace vireo::scene
