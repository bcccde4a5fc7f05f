// The field-AI factor with which the heroine is registered: for a character near the
// registration it decides whether and how the character notices her (resting, calling for
// help, her costume, a photo pose) and gives it the matching reaction goal. The player's state
// is read as one snapshot under the player controller's lock; the field AI and the player go
// through AwarenessHost. Field AI update thread.
#pragma once
#include <cstdint>

namespace vireo::field {

// The player's side, read at once.
struct PlayerAwareness {
    float restTimer = 0.0f;
    bool guiState = false;
    float nearestEnemyDistance = 100.0f;
    bool wideNotice = false, costumeLa00 = false, costumeZe00 = false, riding = false;
    std::int32_t motionState = 0, actorState = 0, firstMotionSlot = 0, restMarker = 0;
    float worldMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The character asked about.
struct AwarenessSubject {
    const void* npc = nullptr;  // the field AI's character, handed back to addReactionGoal
    std::int32_t objectKind = 0;
    bool hasAiRecord = false, aiActive = true;
    std::uint32_t aiFlags = 0;    // the AI record's flags (0x200 walking, 0x400 riding keep it away)
    std::uint32_t kindFlags = 0;  // the character's kind flags
    std::int32_t aiItemAnswer = -1;
    bool isCycleNpc = false;
    float size = 1.0f;
    float position[3] = {0, 0, 0};
    bool hasGoal = false;
    std::int32_t goalKind = 0, goalSubKind = 0;
    float* goalWaitTime = nullptr;
};

struct AwarenessRegistration {
    float position[3] = {0, 0, 0};
    float radius = 15.0f;
    std::int32_t owner = -2;
};

struct ReactionGoal {
    std::int32_t kind = 0, weight = 0, owner = 0, mode = 0;
    float firstDistance = 0.0f, secondDistance = 0.0f, wait = 0.0f;
    std::uint32_t flags = 0;
    std::int32_t values[4] = {0, 0, 0, 0};
    std::int32_t target = 0, extra = 0, markerTask = 0, restMarker = 0;
    bool hasTargetMatrix = false;
    float targetMatrix[16] = {};
};

class AwarenessHost {
public:
    virtual ~AwarenessHost() = default;
    // The player's state; read under the player controller's lock.
    virtual void readPlayer(PlayerAwareness* out) = 0;
    virtual bool sceneFlag6() = 0;
    // A random whole number below n.
    virtual std::uint32_t random(std::uint32_t n) = 0;
    // The nearest field marker's task id for a rest; false when none is found.
    virtual bool nearestRestMarker(const float position[3], std::int32_t* task) = 0;
    virtual void addReactionGoal(const void* npc, const ReactionGoal& goal) = 0;
};

// The host in use (never null); null installs the field's own (the player controller under
// its lock; the field AI's goals are not reachable yet and are said absent once).
AwarenessHost& awarenessHost();
void setAwarenessHost(AwarenessHost* host);

class UnaggPlayerFactor {
public:
    enum Reaction : std::int32_t { kNone = 0, kNotice = 1, kRest = 2, kCostume = 1000 };
    bool test(const AwarenessRegistration& registration, AwarenessSubject& npc);
    void apply(const AwarenessRegistration& registration, const AwarenessSubject& npc);

    std::int32_t reaction() const { return reaction_; }
    std::int32_t closeCount() const { return closeCount_; }
    void setCloseCount(std::int32_t n) { closeCount_ = n; }
    bool helpFlag() const { return helpFlag_; }
    bool photoFlag() const { return photoFlag_; }

private:
    bool costumeReaction();

    std::int32_t closeCount_ = 0;
    std::int32_t reaction_ = kNone;
    std::uint32_t lastKindFlags_ = 0;
    bool helpFlag_ = false, photoFlag_ = false;
    PlayerAwareness player_;
};

}  // namespace vireo::field
