// The route of the path-find controls: route points that hold only a map path node id and a
// link id (positions are looked up in the map's path nodes when asked), and the storage
// manager with its fixed point array, count and cursor.
//
// The builder finds the path nodes under the start and goal points, posts a search between
// them to the scene's request list under the owner's name, polls it, copies the found chain
// into the route and tells when the route must be searched again.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsTargetStorageManager.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstdint>

namespace vireo::scene {

class HiMoveTargetStorage {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    virtual ~HiMoveTargetStorage() = default;
    virtual std::int32_t getKind() const = 0;
    // The point's position (w = 1); false when there is none.
    virtual bool getPosition(Vector* out) const = 0;
    virtual bool getWeight(float* out) const = 0;
    virtual std::int32_t getNodeId() const = 0;
    virtual void setNodeId(std::int32_t id) = 0;
    virtual std::int32_t getLinkId() const = 0;
    virtual void setLinkId(std::int32_t id) = 0;
};

class PathDataLocalStorageBase : public HiMoveTargetStorage {
public:
    bool getPosition(Vector*) const override { return false; }
    bool getWeight(float*) const override { return false; }
    std::int32_t getNodeId() const override { return -1; }
    void setNodeId(std::int32_t) override {}
    std::int32_t getLinkId() const override { return -1; }
    void setLinkId(std::int32_t) override {}
};

// A route point: node id block << 20 | index (-1 none) and the link taken to it (-1 none).
class PathDataLocalStorageOnlyNodeId final : public PathDataLocalStorageBase {
public:
    static constexpr std::int32_t kKind = 1;
    std::int32_t getKind() const override { return kKind; }
    // The node's position from the current data sheet's path search; (0, 0, 0, 1) and false
    // when the sheet, its search or the node is absent.
    bool getPosition(Vector* out) const override;
    // 1.0 for every point; true when the node exists.
    bool getWeight(float* out) const override;
    std::int32_t getNodeId() const override { return nodeId_; }
    void setNodeId(std::int32_t id) override { nodeId_ = id; }
    std::int32_t getLinkId() const override { return linkId_; }
    void setLinkId(std::int32_t id) override { linkId_ = id; }

private:
    std::int32_t nodeId_ = -1;
    std::int32_t linkId_ = -1;
    HiMoveInstanceCounted<HiMoveCounter::PathDataLocalStorageOnlyNodeId> counted_;
};

class PathSearchStorageManager;
class PathSearchRequestList;
class SceneActor;

// The path messages of the builder print only while this debug switch is set.
constexpr int kPathDiagnosticsWord = 2;
constexpr std::uint32_t kPathDiagnosticsSwitch = 1u << 12;

class PathSearchStorageBuilder final : public PathSearchStorageBuilderBase {
public:
    using PathSearchStorageBuilderBase::build;
    using PathSearchStorageBuilderBase::check;
    using PathSearchStorageBuilderBase::poll;
    static constexpr std::int32_t kRequestLimit = 100;
    // Search states.
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kWanted = 1;
    static constexpr std::int32_t kPosted = 2;
    static constexpr std::int32_t kFinished = 3;
    static constexpr std::int32_t kFinishedDirect = 4;
    // poll answers.
    static constexpr std::int32_t kPollWaiting = 0;
    static constexpr std::int32_t kPollReady = 2;

    PathSearchStorageBuilder() = default;
    ~PathSearchStorageBuilder() override;
    PathSearchStorageBuilder(const PathSearchStorageBuilder&) = delete;
    PathSearchStorageBuilder& operator=(const PathSearchStorageBuilder&) = delete;

    // check answers.
    static constexpr std::int32_t kCheckNoNode = 0;
    static constexpr std::int32_t kCheckKeep = 1;
    static constexpr std::int32_t kCheckRebuild = 2;

    // The ground under point: a ray from 2.0 above it, straight down over 20. A start point
    // within 0.2 (horizontally and vertically) of the last one reuses that hit. False when
    // nothing is hit; meshIndex and block are -1 for ground that is no path mesh.
    bool findGround(const Varn::Kiva::Engine::Math::Vector& point, bool start, std::int32_t* meshIndex,
                    std::int32_t* block, PathRayHit* hit);
    // The node a walk from point starts at (one that can be seen from it); -1 none. With an
    // actor, its node cache answers within 2.0 on the same mesh, and a node found is cached;
    // an actor riding another has none.
    std::int32_t findStartNodeAt(const Varn::Kiva::Engine::Math::Vector& point, SceneActor* actor = nullptr);
    // The node under a goal point: a target actor's node cache within 2.0 on the same mesh,
    // else the last one found within 1.0 on the same block and mesh; a node found is cached
    // in both. -1 none.
    std::int32_t findGoalNodeAt(const Varn::Kiva::Engine::Math::Vector& point, SceneActor* target = nullptr);
    void clearGroundCache() { groundCache_.valid = false; }

    // A search from the node under start to the node under goal for owner (its name is the
    // key). Without either node no request is made and a posted one is cancelled; the
    // messages say which, only while the diagnostics switch is set. targetName names the
    // goal's object, empty without one. ownerActor and targetActor: whose node caches the
    // start and goal nodes use.
    // False when a node is missing.
    bool build(const FixedName& owner, const Varn::Kiva::Engine::Math::Vector& start,
               const Varn::Kiva::Engine::Math::Vector& goal, const FixedName& targetName,
               SceneActor* ownerActor = nullptr, SceneActor* targetActor = nullptr);
    // Whether the route to target must be searched again: forced, or on the owner's interval
    // frame (recheckInterval), the goal node is looked up again; no node 0, a new goal node
    // (or forceGoal) 2, else 1. Without an actor 1.
    std::int32_t check(const SceneActor* actor, const Varn::Kiva::Engine::Math::Vector& ownerPosition,
                       const Varn::Kiva::Engine::Math::Vector& target, bool forceLookUp, bool forceGoal);
    // The re-test interval in 1/32 s for a target distance away: 30 near, 300 from 30 on.
    static std::uint32_t recheckInterval(float distance);

    // A search from start to goal for key (the owner's name). The same node needs no search
    // (finished at once); a new goal drops a posted request and starts anew; the same goal
    // lets the running or finished search go on.
    void buildBetween(const FixedName& key, std::int32_t start, std::int32_t goal);
    // One poll of the search; route is filled when the path is found. Answers 2 once the path
    // is ready, else 0; failed is set when the search found no path.
    std::int32_t poll(PathSearchStorageManager* route, const Varn::Kiva::Engine::Math::Vector& ownerPosition,
                      const Varn::Kiva::Engine::Math::Vector& travel, std::uint32_t required,
                      std::uint32_t forbidden, bool* failed);
    // The masks a search posts: an allowed mask sharing no bit with the start node's own
    // attributes is widened by them (widened is set), and bits 23-25 never go out.
    static std::uint32_t postedMasks(std::uint32_t allowed, std::uint32_t startAttributes, std::uint32_t* forbidden,
                                     bool* widened);
    static constexpr std::uint32_t kNeverPostedBits = 0x7u << 23;
    // Drops a posted request; idle.
    void cancel();
    // Fills route with the chain from start along the search's next-node links, up to the
    // goal, a link of -1, a node linked to itself (reported) or a node outside the path data
    // (reported); the leading nodes that lie behind the owner are dropped.
    static void copyFoundPath(PathSearchStorageManager* route, SceneIndexPathSearch* search, std::uint32_t start,
                              std::uint32_t goal, const Varn::Kiva::Engine::Math::Vector& ownerPosition,
                              const Varn::Kiva::Engine::Math::Vector& travel);

    std::int32_t searchState = kIdle;
    std::int32_t goalNode = -1;
    std::int32_t startNode = -1;
    FixedName requestKey{};
    // Set when the last posted search widened the allowed mask to its start node.
    bool maskWidened = false;

private:
    struct GroundCache {
        bool valid = false;
        Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        std::int32_t meshIndex = -1;
        std::int32_t block = -1;
        PathRayHit hit{};
    };
    struct GoalCache {
        Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        std::int32_t block = -1;
        std::int16_t meshIndex = -1;
        std::int32_t node = -1;
    };
    static PathSearchRequestList* requests();
    GroundCache groundCache_{};
    GoalCache goalCache_{};
    HiMoveInstanceCounted<HiMoveCounter::PathSearchStorageBuilder> counted_;
};

class PathSearchStorageManager final : public HiMoveTargetStorageManagerBase {
public:
    // The path-find controls' route length.
    static constexpr std::int32_t kDefaultCapacity = 100;

    explicit PathSearchStorageManager(std::int32_t capacity);
    ~PathSearchStorageManager() override;
    PathSearchStorageManager(const PathSearchStorageManager&) = delete;
    PathSearchStorageManager& operator=(const PathSearchStorageManager&) = delete;

    std::int32_t getKind() const { return 0; }
    using HiMoveTargetStorageManagerBase::buildStep;
    using HiMoveTargetStorageManagerBase::checkRoute;
    // One build step of the route for owner at ownerPosition. A rebuild (asked, or left set)
    // starts a search toward target; a null target could not be had: reported, and rebuild
    // stays set for the next step. Then one poll of the search: a ready path marks the route
    // finished. Answers 1 while the route is complete.
    std::int32_t buildStep(const FixedName& owner, const Vector& ownerPosition, const Vector* target,
                           bool rebuildRequest, const Vector& travel, std::uint32_t required,
                           std::uint32_t forbidden, bool* failed, SceneActor* actor = nullptr,
                           SceneActor* targetActor = nullptr);
    // The builder's check of the route against target (PathSearchStorageBuilder::check).
    std::int32_t checkRoute(const SceneActor* actor, const Vector& ownerPosition, const Vector& target,
                            bool forceLookUp, bool forceGoal);
    // Drops the route and the builder's posted request: count 0, cursor 0, builder idle.
    void cancelBuild();
    PathSearchStorageBuilder* getBuilder() { return builder_; }

    void resetCursor() override { cursor_ = 0; }
    bool movePrev() override;
    bool moveNext() override;
    bool isCursorValid() const { return cursor_ >= 0 && cursor_ < count_; }
    void moveFirst() override;
    void moveLast() override;
    std::int32_t getCursor() const { return cursor_; }

    void setGoalValue(const Vector& value);
    void clearGoalValue() { goalSet_ = 0; }
    bool hasGoalValue() const { return goalSet_ != 0; }
    Vector getGoalValue() const override { return goal_; }

    // Copies the ids of the point at the cursor into a route point of kind 1; any other kind
    // is a caller error and stops the program.
    bool copyCurrentPoint(HiMoveTargetStorage* out) const;
    // The peeks hand out the peeked point's position and put cursor and state back: a move
    // here shifts the cursor even when it runs off the route, so undoing by moves would not.
    void copyCurrent(Vector* out) const override;
    bool peekPrev(Vector* out) override { return peekAt(-1, out); }
    bool peekNext(Vector* out) override { return peekAt(1, out); }
    bool peekAfterNext(Vector* out) override { return peekAt(2, out); }

    // Positions (weight in w) of the first min(n, count) points; writes the cursor. Returns
    // the number exported.
    std::int32_t exportPoints(Vector* out, std::int32_t n, std::int32_t* cursor) const;
    // The point heading for: the cursor's, but point 1 while the cursor is on the start of a
    // longer route and the last point once past the end. Zero vector for an empty route.
    Vector getCurrentPosition() const override;
    Vector getLastPosition() const override;

    void allocatePoints(std::int32_t n);
    void releasePoints();
    // i outside the array stops the program.
    PathDataLocalStorageOnlyNodeId& getPoint(std::int32_t i) const;
    void setPoint(std::int32_t i, std::int32_t nodeId, std::int32_t linkId);
    std::int32_t getCount() const { return count_; }
    void setCount(std::int32_t n) { count_ = n; }
    void addCount(std::int32_t n) { count_ += n; }
    std::int32_t getCapacity() const { return capacity_; }
    void setCapacity(std::int32_t n) { capacity_ = n; }
    bool needsRebuild() const { return rebuild_ != 0; }
    bool isFinished() const { return finished_ != 0; }

private:
    bool peekAt(std::int32_t offset, Vector* out);

    std::int32_t cursor_ = 0;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    PathDataLocalStorageOnlyNodeId* points_ = nullptr;
    PathSearchStorageBuilder* builder_ = nullptr;
    std::int32_t rebuild_ = 1;
    std::int32_t finished_ = 0;
    std::int32_t goalSet_ = 0;
    Vector goal_{0.0f, 0.0f, 0.0f, 0.0f};
    HiMoveInstanceCounted<HiMoveCounter::PathSearchStorageManager> counted_;
};

}  // namespace vireo::scene
