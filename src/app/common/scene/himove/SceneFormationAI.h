// One group member's place around its leader: the follow slot (a distance and a bearing from
// the leader, redrawn at random), the waits and looks that break the following, and the
// tuning that the built-in defaults give.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

class SceneObject;
class SceneActor;
class SceneObjectTargetMove;

// What the formation asks of the field, installed by the game. Without it (one log line) the
// player may not act and the field integers read 0.
struct FormationFieldServices {
    bool (*playerMayAct)() = nullptr;
    std::int32_t (*fieldInt)(std::int32_t index) = nullptr;
    float (*fieldFloat)(std::int32_t index) = nullptr;
    // The field player's position; false without a player.
    bool (*playerPosition)(Varn::Kiva::Engine::Math::Vector* out) = nullptr;
};
void setFormationFieldServices(const FormationFieldServices& services);
// The services as installed (null members where none).
FormationFieldServices formationFieldServices();

class SceneFormationAI {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;

    class Param {
    public:
        Param() { setDefaults(); }
        virtual ~Param() = default;
        void setDefaults();
        float engageDistance = 0.0f;
        float nearDistance = 0.0f;
        std::uint8_t followWaitChance = 0;
        std::uint8_t nearWaitChance = 0;
        std::uint8_t farWaitChance = 0;
        std::uint8_t lookRatio = 0;
        float minFollowDistance = 0.0f;
        float followDistanceRange = 0.0f;
        float waitBase = 0.0f;
        float waitRange = 0.0f;
    };

    struct AttackEntry {
        FixedName motion{};
        float a = 0.0f;
        std::uint8_t b = 0;
        float c = 0.0f;
        float d = 0.0f;
    };

    // Activities
    static constexpr std::int8_t kIdle = 0;
    static constexpr std::int8_t kFollowing = 1;
    static constexpr std::int8_t kWaiting = 2;
    static constexpr std::int8_t kLooking = 3;
    // Flags
    static constexpr std::uint32_t kNearWaitStarted = 1u << 0;
    static constexpr std::uint32_t kNoWalkMotion = 1u << 1;
    static constexpr std::uint32_t kInitialised = 1u << 3;
    static constexpr std::uint32_t kWalks = 1u << 6;
    static constexpr std::uint32_t kLeaderVisible = 1u << 7;
    static constexpr std::uint32_t kSpecAttacks = 1u << 8;
    static constexpr std::uint32_t kGuardPoint = 1u << 9;
    static constexpr std::uint32_t kReturning = 1u << 10;
    static constexpr std::uint32_t kStanding = 1u << 11;
    static constexpr std::uint32_t kShortDistances = 1u << 13;
    static constexpr std::uint32_t kWatchPlayer = 1u << 14;
    static constexpr std::uint32_t kPlayerStored = 1u << 15;
    static constexpr std::uint32_t kAlertSent = 1u << 16;
    static constexpr std::uint32_t kChasePlayer = 1u << 17;
    static constexpr std::uint32_t kRoaming = 1u << 18;
    static constexpr std::uint32_t kLeaderOutside = 1u << 19;

    SceneFormationAI();
    void reset();
    ~SceneFormationAI() { release(); }
    void enableGuardPoint() { flags |= kGuardPoint; }
    void enableShortDistances() { flags |= kShortDistances; }
    void markNoWalkMotion() { flags |= kNoWalkMotion; }
    void setChasePlayer(bool on) { flags = on ? (flags | kChasePlayer) : (flags & ~kChasePlayer); }
    // Parameter 65: the guard point (x, y, z) and its radius (w, at least 10).
    void setGuardPoint(const Vector& v);
    // Parameter 66.
    void enableWatchPlayer() { flags |= kWatchPlayer; }

    // Once in the AI's life: the radius, the follow distance, the walk motion test, the AI
    // tuning row and the attack motions the actor has.
    void init(SceneActor& actor, const Vector& leader);
    // The actor's "r_aispec" row (reported when missing); the built-in tuning meanwhile.
    void loadAiSpec(const SceneActor& actor);
    // A new follow slot around the leader, or a wait on the fourth pick of an update.
    void pickFollowSlot(SceneObject* owner, const Vector& leader);
    void startWait(SceneActor* actor);
    void startLook(SceneActor* actor);
    // A wait chance c hits 1 time in (1000 - 10 c); 0 never.
    static bool chanceHits(std::uint8_t c);
    // The follow distance's bounds: minimum (+ range) + radius, both 2.0 lower with short distances.
    float lowerFollowBound() const;
    float upperFollowBound() const;
    void beginUpdate() { slotPicks = 0; }
    // Nothing hit along the direction over radius + 0.5 in the physics world.
    bool isPathClear(const SceneActor& actor, const Vector& from, const Vector& direction) const;
    // +1 more room along the direction, -1 against it, 0 when the larger room is within the
    // radius + 0.5; false when both rooms are equal.
    bool chooseTurnSide(const SceneActor& actor, const Vector& from, const Vector& direction, float* answer) const;
    // True while waits may start from the slot pick and the wait decisions.
    bool waitsMayStart() const;
    // One frame of the member; true when the AI took care of the step (the move part makes
    // its ordinary step toward the goal otherwise).
    bool update(SceneObject* owner, SceneObjectTargetMove* control);
    // Walk (true) or run; the move type changes at most every 0.5 s of the decision timer.
    bool setGait(SceneActor& actor, bool walk);
    // The roam machine of mode 0 (around the anchor) or 1 (away from the leader); the next
    // state, *stands while it keeps the member still.
    std::int32_t stepRoam(std::int32_t mode, std::int32_t state, SceneObject* owner, SceneObjectTargetMove* control,
                          bool* stands, const SceneObject* leader = nullptr);
    // Gives back the roam's path request, if one is registered.
    void release();

    std::int8_t activity = kIdle;
    std::uint8_t attackCount = 0;
    std::uint32_t flags = 0;
    float activityTime = 0.0f;
    float activityTimer = 0.0f;
    float followDistance = 0.0f;
    std::uint32_t followTime = 0, followRandomTime = 0, followEnd = 0;
    std::uint32_t stopTime = 0, stopRandomTime = 0, stopEnd = 0;
    std::int32_t followPhase = 0;
    float phaseTimer = 0.0f;
    std::int32_t followsPlayer = 0;
    float lastLeaderX = 0.0f, lastLeaderZ = 0.0f;
    float slotX = 0.0f, slotZ = 0.0f;
    float radius = 1.0f;
    float speedFactor = 1.0f;
    float speedRamp = 0.0f;
    float decisionTimer = 0.0f;
    float guardRadius = 0.0f;
    Vector guardPoint{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint8_t attackEntry = 0;
    std::uint8_t slotPicks = 0;
    AttackEntry attacks[4];
    Param param;
    Vector lastMoveDirection{0.0f, 0.0f, 0.0f, 1.0f};
    Vector storedPlayer{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t roamStates[2] = {0, 0};
    FixedName pathKey{};
    Vector roamAnchor{0.0f, 0.0f, 0.0f, 1.0f};
    Vector roamDestination{0.0f, 0.0f, 0.0f, 1.0f};
    float roamDuration = 0.0f;

private:
    bool formationStep(SceneObject* owner, SceneObjectTargetMove* control);
    bool stand(SceneObject* owner, SceneActor& actor);
    float leaderMotionX_ = 0.0f, leaderMotionZ_ = 0.0f;
    // Player watching; true while it holds the member still.
    bool watchStep(SceneObject* owner, SceneActor& actor, const Vector& p);
    // Now and then a line from above the member toward the leader: bit 7 while it reaches the
    // leader's own body; losing sight asks the target unit to plan its path again.
    void lineTest(const SceneActor& leader, const Vector& p, SceneObjectTargetMove* control);
    // The guard point; true when it decided the frame (*answer the AI's answer).
    bool guardStep(SceneObject* owner, SceneActor& actor, SceneObjectTargetMove* control, const Vector& l,
                   const Vector& p, float fx, float fz, bool* answer);
    bool runActivity(SceneObject* owner, SceneActor& actor, SceneObjectTargetMove* control, const Vector& leader,
                     const Vector& p, const Vector& d, float dist2, float turnFactor);
    bool steer(SceneObject* owner, SceneActor& actor, SceneObjectTargetMove* control, const Vector& v,
               const Vector& d, float dist2, float turnFactor);
};

// The text into the name, at most 15 characters.
void copyActionName(FixedName* out, const char* text);
// The prefix followed by the text ("%s%s"), at most 15 characters.
FixedName prefixedActionName(const FixedName& prefix, const char* text);

}  // namespace vireo::scene
