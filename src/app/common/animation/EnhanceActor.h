// What the partial motion player, the facial controller and the enhance controller reach of
// their scene actor: its motion layers, state values, records and posted commands. The scene
// actor implements it; everything runs on the thread that updates the scene actors.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::animation {

struct FacialPose {
    ::Varn::Kiva::Engine::Math::Vector translation{0, 0, 0, 1};
    ::Varn::Kiva::Engine::Math::Vector scale{1, 1, 1, 1};
    ::Varn::Kiva::Engine::Math::Quaternion rotation{};
};

// The character's facial parameter animation ("f_facialparam"): one curve set per facial
// joint, found by the hash of the joint's name, sampled at an expression frame.
class FacialAnimation {
public:
    virtual ~FacialAnimation() = default;
    // The joint's curve set and its channel mask (bits 0-2 translation, 4-6 scale, 8
    // rotation); null when the animation has none for the hash.
    virtual const void* findCurveSet(std::uint32_t nameHash, std::int16_t& mask) const = 0;
    // The set's curves at the frame into the channels they drive; default-pose curves are
    // not sampled.
    virtual void sample(const void* curveSet, float frame, FacialPose& pose) const = 0;
};

// The facial joints of the actor's model.
class FacialSkeleton {
public:
    virtual ~FacialSkeleton() = default;
    virtual std::int32_t findJoint(const char* name) const = 0;  // -1 when absent
    virtual bool readPose(std::int32_t joint, FacialPose& out) const = 0;
    virtual void writePose(std::int32_t joint, const FacialPose& pose) = 0;
    // Adds to the joint's second and third rotation angles (radians).
    virtual void addRotationAngles(std::int32_t joint, float second, float third) = 0;
};

// One motion layer of the actor's motion-layer container.
class PartialLayer {
public:
    static constexpr std::int32_t kPlaying = 1;
    static constexpr std::int32_t kEnded = 3;
    virtual ~PartialLayer() = default;
    virtual void setPriority(std::uint8_t priority) = 0;
    virtual void setPlayOption(std::int32_t value) = 0;
    virtual void setSecondOption(std::int32_t value) = 0;
    virtual void setBlendMode(std::uint32_t code) = 0;
    virtual std::uint32_t blendMode() const = 0;
    virtual std::int32_t trackCount() const = 0;
    virtual void setTrackEnabled(std::int32_t track, bool on) = 0;
    virtual void setTrackWeight(std::int32_t track, float weight) = 0;
    virtual float trackWeight(std::int32_t track) const = 0;
    virtual void startInStep(float phase) = 0;
    virtual float currentFrame() const = 0;
    virtual float endFrame() const = 0;
    virtual bool isLooping() const = 0;
    virtual std::int32_t state() const = 0;
    virtual void stop() = 0;  // state 3 at once
    virtual void setWeight(float weight) = 0;
    // The second byte of the motion's marker of that id; false when the motion has none.
    virtual bool markerLength(std::int32_t id, std::uint8_t& length) const = 0;
    // The name of the layer's motion resource.
    virtual FixedName motionName() const = 0;
};

// One record row as bytes (flag words in the machine's order); null when the row is missing.
struct EnhanceRecord {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    bool exists() const { return bytes != nullptr; }
    std::uint8_t byteAt(std::uint32_t offset) const { return offset < size ? bytes[offset] : 0; }
    // The 32-bit word at a byte offset; 0 past the row.
    std::uint32_t wordAt(std::uint32_t offset) const;
    bool bitAt(std::uint32_t wordOffset, std::int32_t bit) const { return (wordAt(wordOffset) >> bit) & 1u; }
};

// Reads one lip-sync resource's bytes while the loader keeps them in place.
class LipSyncVisitor {
public:
    virtual ~LipSyncVisitor() = default;
    virtual void visit(const std::uint8_t* data, std::uint32_t size) = 0;
};

class EnhanceActor {
public:
    virtual ~EnhanceActor() = default;

    // Records and motions, read once when the enhance controller is made.
    // Whether the actor's action set has a motion of that name.
    virtual bool findMotion(const FixedName& name) const = 0;
    // The actor's "r_charaspec" and "r_enhance_act" rows by its spec name, and its row of the
    // resident enhance-availability sheet.
    virtual EnhanceRecord charaSpecRecord() const { return {}; }
    virtual EnhanceRecord enhanceWeightRecord() const { return {}; }
    virtual EnhanceRecord availabilityRecord() const { return {}; }
    // Scene-object role 1.
    virtual bool isPlayer() const { return false; }

    // Motion layers.
    virtual bool hasLayerContainer() const = 0;
    // Whether the action pack holds a motion resource of that name for the actor's spec.
    virtual bool hasMotionResource(const FixedName& name) const = 0;
    // A new layer for the motion in the container; null on failure.
    virtual PartialLayer* createLayer(const FixedName& name) = 0;
    virtual void releaseLayer(PartialLayer* layer) = 0;
    // The current action node's phase value; -1 without a current action.
    virtual float currentActionPhase() const = 0;

    // State.
    virtual bool partialMotionLocked() const = 0;
    virtual std::int32_t motionStateValue() const = 0;
    virtual std::int32_t currentMotionId() const = 0;
    virtual bool eventLocked() const = 0;
    virtual bool ridesOrCarries() const = 0;
    virtual bool hasRider() const = 0;
    virtual std::uint32_t motionFlagWord() const = 0;
    virtual std::int32_t charaKind() const = 0;
    // The current posture motion's name; empty without one.
    virtual FixedName postureMotion() const = 0;

    // Context of the enhance controller's picks.
    // The idle posture code (-1 none) and its count.
    virtual std::int32_t idlePosture(std::int32_t& count) const {
        count = 0;
        return -1;
    }
    virtual bool isPlayingAction(const FixedName& name) const {
        (void)name;
        return false;
    }
    // The scene data sheet's weather code (1 fair, 2 rain, 3 cold).
    virtual std::int32_t weatherCode() const { return 1; }
    // The world clock's hour (0-23) and the world state's environment index (0-4).
    virtual std::int32_t worldHour() const { return 12; }
    virtual std::int32_t environmentIndex() const { return 0; }
    // Whether the game's main state machine is in state 17.
    virtual bool mainStateIs17() const { return false; }

    // What the enhance controller asks of the actor.
    // Scene command 145 for the actor.
    virtual void postCommand145(std::int32_t value, std::int32_t flag) = 0;
    // Scene command 250: play the named motion with the option bits; executed in the scene's
    // command phase, which hands it back to the controller.
    virtual void postEnhanceMotion(const FixedName& name, std::uint32_t options) = 0;
    // The three posture blend values to 1.0 and the fourth blending to 1 over 0.2 seconds.
    virtual void resetPostureBlend() {}
    // Motion flag bit 24 for this frame.
    virtual void markEnhancementPlaying() {}
    // Visits the actor's lip-sync resource of that name; false when there is none.
    virtual bool visitLipSync(const FixedName& name, LipSyncVisitor& visitor) {
        (void)name, (void)visitor;
        return false;
    }

    // Face.
    // The facial joints of the actor's model; null without a model.
    virtual FacialSkeleton* facialSkeleton() { return nullptr; }
    // The action pack's "f_facialparam" for the actor's spec; null when absent.
    virtual FacialAnimation* requestFacialAnimation() { return nullptr; }
    // Whether the actor's facial motion has an active facial track at its current time.
    virtual bool facialTrackActive() const { return false; }
    // Whether the actor's facial motion plays a clip, and the clip's motion name.
    virtual bool facialClipPlaying(FixedName& motion) const {
        (void)motion;
        return false;
    }
};

}  // namespace vireo::animation
