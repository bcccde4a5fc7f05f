// What the enhance animation controller of a scene actor's main part reaches of the actor:
// its records, state values and motion component, the commands it posts (145 and 250), the
// part's lip-sync data and face. Partial motions play as additive actions of the part, one
// slot each; their schedules carry no markers yet, so they fade by the default length. The
// face is the engine model's skeleton, posed from the spec's facial parameter motion.
// Borrows the actor and the part for its life; the thread that updates the actor.
#pragma once
#include <app/common/animation/EnhanceActor.h>

namespace Varn::Kiva::Engine::Dw::Animation {
class IMotionCurveContainer;
}

namespace vireo::scene {

class SceneActor;
class SceneActorActionPlayer;
struct ActionSlot;

// The neighbours the host reaches, installed once at start-up; a null hook is absent.
struct EnhanceServices {
    // Visits the lip-sync data of that name (a voice's chunk or an entry of the action pack's
    // lip-sync pack); false when there is none.
    bool (*visitLipSync)(const FixedName& pack, const FixedName& name, animation::LipSyncVisitor& visitor) = nullptr;
    // The facial joints of the part's model (null: the engine model's own skeleton) and its
    // "f_facialparam" animation, borrowed for the part's life; null when absent.
    animation::FacialSkeleton* (*facialSkeleton)(SceneActorActionPlayer* part) = nullptr;
    animation::FacialAnimation* (*facialAnimation)(SceneActorActionPlayer* part) = nullptr;
    // Without that hook: the curves of the part's "f_facialparam" motion, read through the
    // part's own adapter; null when absent.
    const Varn::Kiva::Engine::Dw::Animation::IMotionCurveContainer* (*facialCurves)(SceneActorActionPlayer* part) =
        nullptr;
    // The world state's environment index (0-4); null: 0.
    std::int32_t (*environmentIndex)() = nullptr;
    // The spec's row of the game database's enhance-availability sheet; none (null or an
    // empty record): the motions resolve by name.
    animation::EnhanceRecord (*availabilityRecord)(const FixedName& spec) = nullptr;
};
void setEnhanceServices(const EnhanceServices& services);
const EnhanceServices& enhanceServices();

// The facial joints of a part's engine model: its skeleton's local poses, looked up at each
// call, so that a part bound to another engine actor (or none) is followed; an index outside
// the skeleton reads false and writes nothing.
class SceneActorFacialJoints final : public animation::FacialSkeleton {
public:
    explicit SceneActorFacialJoints(SceneActorActionPlayer* part) : part_(part) {}
    bool hasSkeleton() const;
    std::int32_t findJoint(const char* name) const override;
    bool readPose(std::int32_t joint, animation::FacialPose& out) const override;
    void writePose(std::int32_t joint, const animation::FacialPose& pose) override;
    // Into the joint's rotation offset (angles about y and z).
    void addRotationAngles(std::int32_t joint, float second, float third) override;

private:
    SceneActorActionPlayer* part_;
};

// A facial parameter motion's curves as the face samples them: a joint's curve set is the
// target whose name hashes to the joint's hash, with the target's channel mask; translation
// and scale curves give floats, the rotation curve a quaternion, and default-pose curves leave
// the channel as it was. Euler curves are passed over (the face drives no Euler channel).
// Borrows the curves; rebinding forgets the sets handed out.
class SceneActorFacialAnimation final : public animation::FacialAnimation {
public:
    static constexpr std::int32_t kSets = 43;
    void bind(const Varn::Kiva::Engine::Dw::Animation::IMotionCurveContainer* curves);
    const Varn::Kiva::Engine::Dw::Animation::IMotionCurveContainer* curves() const { return curves_; }
    const void* findCurveSet(std::uint32_t nameHash, std::int16_t& mask) const override;
    void sample(const void* curveSet, float frame, animation::FacialPose& pose) const override;

private:
    struct Set {
        void* const* curves = nullptr;
        std::uint16_t count = 0;
        std::uint16_t mask = 0;
    };
    const Varn::Kiva::Engine::Dw::Animation::IMotionCurveContainer* curves_ = nullptr;
    mutable Set sets_[kSets];
    mutable std::int32_t setCount_ = 0;
};

// One partial motion as an additive action slot of the part. The slot is looked up again at
// each call: once the part has released it the layer reads as ended.
class SceneActorPartialLayer final : public animation::PartialLayer {
public:
    static constexpr std::int32_t kTracks = 16;
    void bind(SceneActorActionPlayer* part, ActionSlot* slot, const FixedName& name);
    void unbind() { part_ = nullptr, slot_ = nullptr; }
    bool inUse() const { return part_ != nullptr; }

    void setPriority(std::uint8_t priority) override;
    void setPlayOption(std::int32_t value) override;
    void setSecondOption(std::int32_t value) override { second_ = value; }
    void setBlendMode(std::uint32_t code) override { blend_ = code; }
    std::uint32_t blendMode() const override { return blend_; }
    std::int32_t trackCount() const override;
    void setTrackEnabled(std::int32_t track, bool on) override;
    void setTrackWeight(std::int32_t track, float weight) override;
    float trackWeight(std::int32_t track) const override;
    // The action started playing when the slot was taken.
    void startInStep(float) override {}
    float currentFrame() const override;
    float endFrame() const override;
    bool isLooping() const override;
    std::int32_t state() const override;
    void stop() override;
    void setWeight(float weight) override;
    bool markerLength(std::int32_t, std::uint8_t&) const override { return false; }
    FixedName motionName() const override { return name_; }

private:
    ActionSlot* live() const;
    SceneActorActionPlayer* part_ = nullptr;
    ActionSlot* slot_ = nullptr;
    FixedName name_{};
    std::uint32_t blend_ = 0;
    std::int32_t second_ = 0;
    float weights_[kTracks]{};
};

class SceneActorEnhanceHost final : public animation::EnhanceActor {
public:
    SceneActorEnhanceHost(SceneActor* actor, SceneActorActionPlayer* part) : actor_(actor), part_(part) {}

    bool findMotion(const FixedName& name) const override;
    animation::EnhanceRecord charaSpecRecord() const override;
    animation::EnhanceRecord enhanceWeightRecord() const override;
    animation::EnhanceRecord availabilityRecord() const override;
    bool isPlayer() const override;

    bool hasLayerContainer() const override;
    bool hasMotionResource(const FixedName& name) const override;
    animation::PartialLayer* createLayer(const FixedName& name) override;
    void releaseLayer(animation::PartialLayer* layer) override;
    float currentActionPhase() const override;

    bool partialMotionLocked() const override { return false; }
    std::int32_t motionStateValue() const override;
    std::int32_t currentMotionId() const override;
    bool eventLocked() const override;
    bool ridesOrCarries() const override;
    bool hasRider() const override;
    std::uint32_t motionFlagWord() const override;
    std::int32_t charaKind() const override;
    FixedName postureMotion() const override { return {}; }

    bool isPlayingAction(const FixedName& name) const override;
    std::int32_t weatherCode() const override;
    std::int32_t worldHour() const override;
    std::int32_t environmentIndex() const override;

    void postCommand145(std::int32_t value, std::int32_t flag) override;
    void postEnhanceMotion(const FixedName& name, std::uint32_t options) override;
    void markEnhancementPlaying() override;
    bool visitLipSync(const FixedName& name, animation::LipSyncVisitor& visitor) override;

    animation::FacialSkeleton* facialSkeleton() override;
    animation::FacialAnimation* requestFacialAnimation() override;

private:
    SceneActor* actor_;
    SceneActorActionPlayer* part_;
    SceneActorFacialJoints face_{part_};
    SceneActorFacialAnimation facialCurves_;
    // As many as the partial motion player has slots.
    SceneActorPartialLayer layers_[8];
};

}  // namespace vireo::scene
