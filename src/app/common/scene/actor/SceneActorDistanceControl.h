// The actors' distance levels: every frame, in two passes, each actor far from both the
// player and the camera loses detail level by level (seven bits of its distance flags) and
// gets each level back as soon as either point comes within that level's distance again. The
// same object keeps the jump store, which nothing fills. Exactly one exists in the program.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo::scene {

class SceneActor;
class SceneObject;

struct SceneJumpTargetInfo {
    virtual ~SceneJumpTargetInfo() = default;
    Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t targetInstance = 0xFFFFFFFFu;
    float value = -1.0f;
    std::uint16_t index = 0xFFFF;
};

class SceneActorDistanceControl {
public:
    static constexpr std::int32_t kLevels = 7;
    static constexpr std::int32_t kJumpEntries = 3;

    // A second instance stops the program.
    SceneActorDistanceControl();
    ~SceneActorDistanceControl();
    SceneActorDistanceControl(const SceneActorDistanceControl&) = delete;
    SceneActorDistanceControl& operator=(const SceneActorDistanceControl&) = delete;
    // Creates the one instance under a program-wide lock when none exists; it lives until
    // the program ends.
    static SceneActorDistanceControl* ensureInstance();
    static SceneActorDistanceControl* instance();

    void restoreNearActors();
    void cullFarActors();
    // The squared-distance threshold of a level for radius r (double from the float radius).
    static float threshold(std::int32_t level, float radius, bool wideRange);

    // The jump store: nothing fills it (the object command's set and clear do nothing).
    void setJumpTarget(const SceneObject*, bool) {}
    void clearJumpTarget(const SceneObject*) {}
    void clearJumpTargetsOf(std::uint32_t layoutInstance);
    // 1 with out filled (w 1.0) for the first position owned by layoutInstance; 0, out untouched.
    std::int32_t getJumpPosition(std::uint32_t layoutInstance, float out[4]);

    std::uint32_t physicsMask = 0x410;

private:
    void farAction(SceneActor& actor, std::int32_t level);
    void nearAction(SceneActor& actor, std::int32_t level);

    struct JumpPosition {
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::uint32_t owner = 0xFFFFFFFFu;
    };
    ThreadUtil::MutexEx lock_;
    SceneJumpTargetInfo targets_[kJumpEntries];
    JumpPosition positions_[kJumpEntries];
};

}  // namespace vireo::scene
