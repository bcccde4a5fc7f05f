// The solver of the path-find controls: each frame it walks the route waypoint by waypoint,
// tests the line of sight to the point it heads for, tries a shortcut when the view is
// blocked, tells the actor the attributes of the nodes ahead (bit 0 a drop, bit 2 a
// special node), and answers the point to move to or that the goal is reached.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsTargetStorageManager.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstdint>

namespace vireo::scene {

class PathSearchStorageManager;
class SceneActor;

// What the waypoint step reads of the owner and its control.
struct HiMovePathSolverOwner {
    SceneActor* actor = nullptr;  // null: no owner actor; its path-node attribute word is written
    Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    float sizeX = 0.5f;
    std::int32_t moveStyle = 0;  // 0: the goal is the final target, else the last node
    Varn::Kiva::Engine::Math::Vector target{0.0f, 0.0f, 0.0f, 1.0f};  // the final target
};

// What the waypoint step tells the control.
struct HiMovePathSolverAnswer {
    Varn::Kiva::Engine::Math::Vector movePoint{0.0f, 0.0f, 0.0f, 1.0f};
    bool reached = false;  // the final target is reached
    bool replan = false;   // a node without position, or a far goal at the last node
    bool rebegin = false;  // the view back along the route is lost: begin again
    bool specialNode = false;  // a special node (attribute bit 2) is at hand
};

class HiMovePathSearchTargetStorageSolver final : public HiMoveTargetStorageSolverBase {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using HiMoveTargetStorageSolverBase::start;
    using HiMoveTargetStorageSolverBase::verdict;
    static constexpr std::int32_t kVerdictMove = 1;
    static constexpr std::int32_t kVerdictNoPath = 2;
    // The layout collision the sight and shortcut rays test.
    static constexpr std::uint32_t kSightMask = 0x80060004u;

    HiMovePathSearchTargetStorageSolver() = default;

    // Sight mode 0, no final approach, the route's cursor on its first point; 1.
    std::int32_t start(PathSearchStorageManager* route);
    // 2 when the cursor is off the route or there is no owner actor; else the waypoint step
    // fills answer and the verdict is 1.
    std::int32_t verdict(const HiMovePathSolverOwner& owner, PathSearchStorageManager* route,
                         HiMovePathSolverAnswer* answer);
    // Whether the view from from to to is blocked. It is tested only when mode differs from
    // the last test's or on the actor's interval frame (20, 10 while hurried, 3 urgent);
    // otherwise the view counts as free. Beyond 20.0 it is blocked, within 0.01 free.
    bool isSightBlocked(const SceneActor* actor, const Vector& from, const Vector& to, std::uint8_t mode, bool urgent);

    bool inFinalApproach() const { return (solverFlags_ & kFinalApproach) != 0; }
    const Vector& approachPoint() const { return approachPoint_; }

private:
    static constexpr std::uint8_t kFinalApproach = 0x02;
    void startFinalApproach(const HiMovePathSolverOwner& owner, const Vector& current, PathSearchStorageManager* route,
                            HiMovePathSolverAnswer* answer);

    Vector approachPoint_{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint8_t solverFlags_ = 0;
    std::uint8_t sightMode_ = 0;
    HiMoveInstanceCounted<HiMoveCounter::PathSearchTargetStorageSolver> counted_;
};

}  // namespace vireo::scene
