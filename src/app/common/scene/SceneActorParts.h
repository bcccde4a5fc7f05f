// The records a scene actor embeds: a request to play an action, the queue entries of
// pending requests, the timed value overrides, the edge (outline) fades and the action
// controller as far as the actor reaches it before its parts exist.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

class SceneActor;

// How one action is to be played; the controller reads it unchanged.
struct ActionRequest {
    std::uint32_t flags = 0;
    std::uint32_t flags2 = 0;
    std::int32_t loopLimit = -1;
    float startFrame = 0.0f;
    float speed = 1.0f;
    float blend = 0.0f;
    std::int32_t enhanceId = 0;
    std::uint8_t enhanceByteA = 0xFF;
    std::uint8_t enhanceByteB = 0xFF;
    std::int32_t actionParameter = 0;
    std::int32_t cutInId = -1;
    std::int32_t cutInOffset = -1;

    // Bit 18: the value of the state machine's event 4.
    static constexpr std::uint32_t kFlagEventValue = 1u << 18;
    // Any of bits 13, 14, 31: played at once by requestActionWithParameters.
    static constexpr std::uint32_t kFlagsPlayAtOnce = 0x80006000u;
    // Any of bits 13, 14, 21: no action-change event from playActionDirect.
    static constexpr std::uint32_t kFlagsNoChangeEvent = 0x206000u;
};

// One queued request. The listener is told of the outcome; it is a whole pointer.
struct PendingActionRequest {
    FixedName actionId{};
    std::int32_t targetHandle = -1;
    void* listener = nullptr;
    ActionRequest parameters{};
};

// A float override with the id that set it and the scene time it was set at.
struct SceneActorTimedValue {
    float value = 0.0f;
    std::int32_t id = 0;
    std::int64_t time = 0;
};

// Up to eight fades of the model's edge strength, each for one kind, group and set of part
// bits. Nothing runs the fades here: the record only keeps them and places new ones.
class SceneActorEdgeAnimationManager {
public:
    static constexpr std::int32_t kEntries = 8;
    static constexpr std::uint8_t kEveryKind = 255;
    // The smallest normal float: the shortest fade and the limit below which a target is 0.
    static constexpr float kMinDuration = 1.17549435e-38f;

    struct EdgeFade {
        std::uint8_t active = 0;
        std::uint8_t restartMark = 0;
        std::uint8_t kind = kEveryKind;
        std::int32_t group = 0;
        std::uint32_t partMask = 0;
        float from = 0.0f;
        float to = 0.0f;
        float duration = kMinDuration;
        float elapsed = 0.0f;
        // from + (to - from) x min(elapsed / duration, 1).
        float currentValue() const;
    };

    SceneActorEdgeAnimationManager() { reset(); }
    virtual ~SceneActorEdgeAnimationManager() = default;

    void reset();
    // The entry index used, or a negative value when no entry could be had; also a
    // non-negative 0 when nothing needed an entry.
    std::int32_t addFade(std::uint8_t kind, std::int32_t group, std::uint32_t partMask, float to, float seconds);
    // The first inactive entry; with all active, the group-0 entry that has run longest (a
    // later one winning a tie); -1 when no entry has group 0.
    std::int32_t findFreeEntry() const;

    const EdgeFade& entry(std::int32_t i) const { return entries_[i]; }
    EdgeFade& entry(std::int32_t i) { return entries_[i]; }

private:
    EdgeFade entries_[kEntries];
};

class SceneActorActionPlayer;

// The actor's action controller: its parts are action players (part 0 the main part), made
// by createPart and deleted with the controller. Without a main part every forward answers
// its neutral value. It keeps what the actor hands it: owner, listener and the model offset.
class SceneActorActionController {
public:
    static constexpr std::int32_t kParts = 30;
    SceneActorActionController() = default;
    ~SceneActorActionController();
    SceneActorActionController(const SceneActorActionController&) = delete;
    SceneActorActionController& operator=(const SceneActorActionController&) = delete;

    // Both bits set: the model offset applies.
    static constexpr std::uint32_t kOffsetBits = 0x3;

    SceneActor* owner = nullptr;
    void* callbackListener = nullptr;
    std::int32_t ownerHandle = -1;
    std::uint32_t offsetFlags = 0;
    Varn::Kiva::Engine::Math::Matrix44 modelOffset = identity();
    Varn::Kiva::Engine::Math::Matrix44 modelOffsetInverse = identity();
    std::int32_t liveMark = 0;

    // The main part plays the action: 1 when it plays, 0 otherwise (and without a main part).
    std::int32_t playAction(const FixedName& id, std::int32_t cutIn, const ActionRequest& request, void* listener);
    std::int32_t partCount() const;
    // The part at index (0-29), made once; null outside the range.
    SceneActorActionPlayer* createPart(std::int32_t index);
    // Every part's per-frame update (actor and scene milliseconds).
    void updateParts(std::uint32_t actorMs, std::uint32_t sceneMs);
    SceneActorActionPlayer* getPart(std::int32_t index) const {
        return index >= 0 && index < kParts ? parts_[index] : nullptr;
    }

    static Varn::Kiva::Engine::Math::Matrix44 identity() {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        return m;
    }

private:
    SceneActorActionPlayer* parts_[kParts] = {};
};

}  // namespace vireo::scene
