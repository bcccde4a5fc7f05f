// What the partial motion player, the facial controller and the enhance controller reach of
// their scene actor: its motion layers, state values, records and posted commands. The scene
// actor implements it; everything runs on the thread that updates the scene actors.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::animation {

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

class EnhanceActor {
public:
    virtual ~EnhanceActor() = default;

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
};

}  // namespace vireo::animation
