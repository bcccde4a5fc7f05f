// The physics side of one action player: three flag words, a kind, the feature mask its
// per-frame update folds from its masks, and a weight accumulator. The physics instance,
// joint expressions and partial motions behind it are bound by the physics layer; until
// then the operations that would drive them change only this record (each says so once).
#pragma once
#include <cstdint>

namespace vireo::scene {

class SceneActorActionPlayer;

class ActorPhysicsState {
public:
    // Bit 4 of any flag word keeps the physics objects disabled.
    static constexpr std::uint32_t kDisabledBit = 1u << 4;
    static constexpr std::int32_t kFlagWords = 3;

    // Set-up flags: the owner's object flag 28 and the character family's physics flag.
    static constexpr std::uint32_t kSetUpObjectFlag28 = 1u << 0;
    static constexpr std::uint32_t kSetUpFamily = 1u << 1;

    // player: the owning action player; controller: the engine actor's physics controller
    // (null: none); mainPart: the player is part 0.
    void setUp(SceneActorActionPlayer* player, void* controller, bool mainPart, std::uint32_t flags);
    // One frame: the feature mask becomes the fold of the ground mask, the accumulator's mask
    // and the flag words' enabled state; the accumulator starts empty again.
    void update(const std::int32_t* elapsedTicks);
    void updateAttachment();
    void setSpeed(float speed);
    void restartContactAnimation(bool extra);
    void stopPartialMotions();
    // The reset flag set with its weight.
    void resetFlags(std::uint32_t set, float weight);
    // Lets the controller go and clears every word; the kind stays.
    void release();

    // Words 0-2; another word reads 0 and takes nothing.
    std::uint32_t flagWord(std::int32_t word) const;
    void setFlagBits(std::int32_t word, std::uint32_t mask, bool on);
    bool disabled() const;

    std::int32_t kind() const { return kind_; }
    void setKind(std::int32_t kind) { kind_ = kind; }
    void setGroundMask(std::uint32_t mask) { groundMask_ = mask; }
    void addWeight(std::uint32_t mask, float amount);
    std::uint32_t accumulatedMask() const { return accumulatedMask_; }
    float accumulatedWeight() const { return accumulatedWeight_; }
    std::uint32_t featureMask() const { return featureMask_; }
    float speed() const { return speed_; }
    bool isSetUp() const { return player_ != nullptr; }
    bool isMainPart() const { return mainPart_; }
    std::uint32_t setUpFlags() const { return setUpFlags_; }
    std::uint32_t resetSet() const { return resetSet_; }
    float resetWeight() const { return resetWeight_; }
    // Active: set up over a controller and not disabled.
    bool isActive() const { return controller_ != nullptr && !disabled(); }

private:
    SceneActorActionPlayer* player_ = nullptr;
    void* controller_ = nullptr;
    bool mainPart_ = false;
    std::uint32_t setUpFlags_ = 0;
    std::uint32_t flags_[kFlagWords] = {0, 0, 0};
    std::int32_t kind_ = 0;
    std::uint32_t groundMask_ = 0;
    std::uint32_t accumulatedMask_ = 0;
    float accumulatedWeight_ = 0.0f;
    std::uint32_t featureMask_ = 0;
    float speed_ = 1.0f;
    std::uint32_t resetSet_ = 0;
    float resetWeight_ = 0.0f;
};

}  // namespace vireo::scene
