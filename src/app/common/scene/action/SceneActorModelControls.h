// The switchboard between one action part's engine model and the controllers that refine its
// pose: it creates the joint expression, ground fit, foot adjuster, aiming pose, sway, fat
// adjuster and wand controllers and its own contact lean and move joint controls, switches
// the part's physics objects by the first letter of their names, and decides by a 32-bit
// feature mask which of all these are on. The situation selects a default mask; three
// disable masks of the owner and the global one of scene command 135 switch features off for
// a while, and features come back when those bits clear because they stay requested. The
// action part embeds one, sets it up when its engine actor is bound and releases it with the
// actor. A missing joint, resource, physics controller or controller is skipped without a
// message. It also keeps the part's IK target list, the IK target limit group applied last and
// the ground mask the engine actor's hook sets. The thread that updates the scene; the
// registry takes its own lock.
#pragma once
#include <app/common/scene/action/ActorIkTargetList.h>
#include <app/common/scene/action/IKTargetLimitResourceNode.h>
#include <app/common/scene/action/SceneActorModelJointControls.h>
#include <app/common/scene/action/SceneActorModelRegistry.h>
#include <app/common/scene/action/SceneActorOverlapController.h>
#include <app/common/scene/action/SceneActorPhysicsObjects.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {
class PhysicsController;
}
namespace vireo::animation {
class ChainJoints;
class JointChainBinder;
class JointChainSource;
class DefaultJointExpressionController;
class FatAdjuster;
class FootAdjuster;
class GroundActor;
class GroundFitController;
class GroundRays;
class JointExpressionController;
class JointExpressionResourceNode;
class JointSway;
class PombitWand;
class RandomJointSway;
class TargettingPoseController;
class TargettingPoseHost;
}  // namespace vireo::animation

namespace vireo::scene {

class SceneActor;
class SceneActorActionPlayer;
class SceneActorGround;
class SceneActorJointHost;
class SceneActorAimHost;

// What a set-up is handed: the part's collaborators (each may be null: absent), borrowed for
// the controls' life, and the facts about its actor that choose the controllers.
struct SceneActorModelControlsParts {
    animation::PoseJoints* joints = nullptr;
    SceneActorPhysicsObjects* physics = nullptr;
    animation::ChainJoints* chains = nullptr;
    animation::JointChainSource* chainSource = nullptr;
    animation::GroundActor* ground = nullptr;
    animation::GroundRays* rays = nullptr;
    float radius = 0.3f, height = 1.6f;
    animation::TargettingPoseHost* aiming = nullptr;
    SceneActorJointControlHost* jointHost = nullptr;
    GroundJointPairHost* groundPairs = nullptr;
    const animation::JointExpressionResourceNode* expression = nullptr;
    const std::uint8_t* enhanceRow = nullptr;  // the part's "r_enhance" row, or null
    const char* partName = "";
    SceneActor* actor = nullptr;  // receives the "p" objects' collision bodies
    void* mainPartUserData = nullptr;
    std::int32_t handle = -1;
    bool playerOrParty = false;
    bool player = false;
    std::uint32_t secondFlags = 0;  // 0x1000: the player's foot adjuster and sway
    std::uint32_t motionFlags = 0;  // 0x800000: the reduced default mask, deferred chain restarts
};

class SceneActorModelControls final : public OverlapCollisionRules {
public:
    enum Feature : std::uint32_t {
        kChains = 0x1,
        kIObjects = 0x2,
        kGroundFit = 0x4,
        kRegistry = 0x10,
        kHObjects = 0x20,
        kOObjects = 0x40,
        kJointExpression = 0x80,
        kContactLean = 0x100,
        kMoveJoint = 0x200,
        kAObjects = 0x400,
        kFObjects = 0x800,
        kTargetting = 0x1000,
        kFootAdjuster = 0x2000,
        kGroundPairs = 0x4000,
        kPObjects = 0x8000,
        kXObjects = 0x10000,
        kExpressionBlend = 0x20000,
        kRandomSway = 0x40000,
        kFootOption = 0x80000,
        kIkReset = 0x100000,
        kIkConstraints = 0x200000,
        kRegistryOption = 0x400000,
        kFatWeight = 0x1000000,
        kSituationZero = 0x80000000u,
    };
    enum ModelFlag : std::uint8_t {
        kHasF = 0x01,
        kHasB = 0x04,
        kHasD = 0x08,
        kAlternateSet = 0x10,
        kHasChains = 0x20,
        kChestOffset = 0x40,
        kNoGroundFit = 0x80,
    };
    static constexpr std::int32_t kCollisionGroupContact = 7;
    static constexpr std::int32_t kCollisionGroupOverlap = 20;

    SceneActorModelControls();
    ~SceneActorModelControls() override;
    SceneActorModelControls(const SceneActorModelControls&) = delete;
    SceneActorModelControls& operator=(const SceneActorModelControls&) = delete;

    // From the part's engine actor and physics controller (either may be null).
    void setUp(SceneActorActionPlayer* part, ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::PhysicsController* controller,
               bool mainPart, bool extra);
    void setUp(SceneActorActionPlayer* part, const SceneActorModelControlsParts& parts, bool mainPart, bool extra);
    void release();
    bool isSetUp() const { return setUp_; }

    void setSituation(std::int32_t code);
    // 101 for situation 3 with the alternate chain set, else the code stored.
    std::int32_t situation() const;
    void applySituationMask(std::uint32_t bits);
    static std::uint32_t defaultMask(std::int32_t situation, std::uint8_t modelFlags, std::uint32_t motionFlags);
    void enableFeatures(std::uint32_t bits, std::int32_t option, float blend);
    void disableFeatures(std::uint32_t bits, std::int32_t option, float blend);

    void update(std::int64_t ticks);
    void runControllers(std::int64_t ticks);
    // False suspends; whether now suspended.
    bool setActive(bool on);
    void setTimeScale(float scale);
    void updateTargetting(std::uint32_t milliseconds);

    void enablePhysicsObject(std::int32_t object, std::int32_t option, float blend);
    void enablePhysicsObjectByName(const char* name, std::int32_t option, float blend);
    // An index filter of 0 or more takes only the objects whose names end in that two-digit
    // number (names of two characters or fewer are always taken).
    void switchLetterGroup(char letter, bool on, bool hold, std::int32_t option, float blend, bool restore,
                           std::int32_t filter);
    void switchXObject(std::int32_t index, bool on, std::int32_t option, float blend) {
        switchLetterGroup('x', on, false, option, blend, false, index);
    }
    void resetLetterGroup(char letter, std::uint32_t objectMask);
    void setSubPartState(char letter, std::int32_t state);
    void setSubPartStates(std::uint32_t featureBits, std::int32_t state);

    // The next update moves the "c" chain objects by the joint's movement since now, times scale.
    void setChainWarp(std::int32_t joint, float scale);
    // Only with chains: wind on (or off) every chain object of the current set, at
    // min(1, frame milliseconds x 0.032 x the physics rate); the option on every b, c and d object.
    void setChainWind(const float wind[4], const float* parameters, float frameMilliseconds, std::int32_t slot);
    void resetChainWind(std::int32_t slot);
    void setChainOption(std::int32_t value);
    // The hair input of every sub-part of every "h" object whose first state query answers false.
    void setHairInput(const void* data, std::int32_t option, float value);
    // The binder is made on the first bind.
    void bindJointChain(const char* first, const char* second);
    void disableJointChain();
    animation::JointChainBinder* chainBinder() const { return binder_.get(); }

    bool acceptsContact() const { return situation_ != 3; }
    // The overlap controller's rules: overlapping pairs pass only in situation 3.
    bool ignoresOverlapPair() const override { return acceptsContact(); }
    bool isOverlapObject(std::int32_t object, std::int32_t kind) const override;
    // For an "f" object: its bodies take collision group 20 and the object as their shape's
    // user value. Whether it did.
    bool registerOverlapBodies(std::int32_t object) override;
    void setContactTimer(float frames);
    void setContactSwing(bool on);
    bool isContactActive() const;
    void setContactSide(bool side);

    // The owner's settings.
    std::uint32_t disableMasks[3] = {0, 0, 0};  // C, B, A
    float chainBlend = 0.0f;
    std::uint8_t modelFlags = 0;
    float chestOffset = 0.0f;
    std::uint32_t pendingFeatureResets = 0;
    std::uint32_t pendingObjectResets = 0;

    std::uint32_t featuresOn() const { return featuresOn_; }
    std::uint32_t featuresRequested() const { return featuresRequested_; }
    std::uint32_t objectsActive() const { return objectsActive_; }
    std::uint32_t objectsRequested() const { return objectsRequested_; }
    std::uint32_t appliedDisableMask() const { return appliedDisableMask_; }
    // The current chain set: 'c', or in situation 3 'd' or 'b' as the model has them.
    char chainSet() const;
    bool suspended() const { return suspended_ != 0; }
    std::int32_t jointIndex(std::int32_t which) const { return joints5_[which]; }
    SceneActorModelRegistry::Entry* registryEntry() const { return registry_; }
    animation::JointExpressionController* jointExpression() const { return expression_.get(); }
    animation::GroundFitController* groundFit() const { return groundFit_.get(); }
    animation::FootAdjuster* footAdjuster() const { return foot_.get(); }
    animation::TargettingPoseController* targettingPose() const { return targetting_.get(); }
    animation::FatAdjuster* fatAdjuster() const { return fat_.get(); }
    animation::PombitWand* wand() const { return wand_.get(); }
    animation::RandomJointSway* randomSway() const { return randomSway_.get(); }
    animation::JointSway* jointSway() const { return sway_.get(); }
    ContactLeanControl* contactLean() const { return contactLean_.get(); }
    MoveAnimJointControl* moveJoint() const { return moveJoint_.get(); }
    GroundJointPairControl* groundJointPairs() const { return groundPairs_.get(); }
    // The sub-part records' enable byte and first state byte of an "h" or "i" object.
    bool subPartState(std::int32_t object, std::int32_t subPart, std::uint8_t& enable, std::uint8_t& state) const;
    // Each controller step of runControllers appends its name while a journal is set.
    void setJournal(std::vector<const char*>* journal) { journal_ = journal; }

    // The part's IK target list (its owner is the part's scene actor). A main part's update
    // runs the list's cleanup and drive once a frame while it has an owner.
    ActorIkTargetList& ikTargets() { return ikTargets_; }
    // The IK target limit group applied last (255: none). A group is applied only when it
    // differs from that one; true when the node applied it.
    static constexpr std::uint8_t kNoLimitGroup = 255;
    std::uint8_t appliedLimitGroup() const { return appliedLimitGroup_; }
    bool applyLimitGroup(const IKTargetLimitResourceNode* node, IIkLimitJoints& joints, std::int32_t group);
    // The physics objects of the controller's instance (0 without one); the one named sets or
    // clears its bit in the list's eligibility mask (enabling is refused while bit 4 of a
    // disable mask or of the global one is set; false when the name is not found).
    std::int32_t objectCount() const;
    bool setObjectEligible(const char* name, bool on);
    // The instance's float value (its rate B): 0.0 without a physics controller.
    float instanceValue() const;
    void setInstanceValue(float value);
    // The ground features the engine actor's ground hook asks for; the next update folds them
    // with the requested features into the feature mask.
    void setGroundMask(std::uint32_t mask) { groundMask_ = mask; }
    std::uint32_t groundMask() const { return groundMask_; }
    std::uint32_t featureMask() const { return featureMask_; }

private:
    struct SubPart {
        std::uint8_t enable = 1;
        std::uint8_t hMarker = 0;
        std::uint8_t state[4] = {0, 0, 0, 0};
    };
    std::uint32_t disableMask() const;
    bool hasController(std::uint32_t bit) const;
    void turn(std::uint32_t bit, bool on, float blend);
    void switchChains(bool on, bool hold, std::int32_t option, float blend, bool restore);
    void resetFeatures(std::uint32_t bits);
    void updateKinematic();
    void note(const char* step) {
        if (journal_) journal_->push_back(step);
    }
    char letterOf(std::int32_t object) const;

    SceneActorActionPlayer* part_ = nullptr;
    SceneActorModelControlsParts parts_;
    std::int32_t situation_ = 0;
    std::uint32_t appliedDisableMask_ = 0;
    SceneActorModelRegistry::Entry* registry_ = nullptr;
    std::unique_ptr<animation::GroundFitController> groundFit_;
    std::unique_ptr<animation::JointExpressionController> expression_;
    std::unique_ptr<ContactLeanControl> contactLean_;
    std::unique_ptr<MoveAnimJointControl> moveJoint_;
    std::unique_ptr<GroundJointPairControl> groundPairs_;
    std::unique_ptr<animation::TargettingPoseController> targetting_;
    std::unique_ptr<animation::FootAdjuster> foot_;
    std::unique_ptr<animation::JointSway> sway_;
    std::unique_ptr<animation::RandomJointSway> randomSway_;
    std::unique_ptr<animation::FatAdjuster> fat_;
    std::unique_ptr<animation::PombitWand> wand_;
    std::unique_ptr<animation::JointChainBinder> binder_;
    std::uint32_t objectsActive_ = 0, objectsRequested_ = 0;
    std::uint32_t featuresOn_ = 0, featuresRequested_ = 0;
    std::uint8_t suspended_ = 0;
    std::int8_t kinematicMode_ = -1;
    std::int32_t chainWarpJoint_ = -1;
    ::Varn::Kiva::Engine::Math::Vector chainWarpPosition_{0, 0, 0, 1};
    float chainWarpScale_ = 0.0f;
    std::int32_t joints5_[5] = {-1, -1, -1, -1, -1};  // L_uparm, R_uparm, chest_b, chest_a, trans
    std::vector<std::vector<SubPart>> subParts_;
    std::vector<const char*>* journal_ = nullptr;
    // The engine-side collaborators of the engine set-up, owned.
    std::unique_ptr<animation::PoseJoints> ownJoints_;
    std::unique_ptr<SceneActorPhysicsObjects> ownPhysics_;
    // The main part's ground view and rays: the foot adjuster's and the ground fit's.
    std::unique_ptr<SceneActorGround> ownGround_;
    // The main part's contact lean and move joint host.
    std::unique_ptr<SceneActorJointHost> ownJointHost_;
    // The main part's aiming pose host.
    std::unique_ptr<SceneActorAimHost> ownAimHost_;
    // The engine set-up's physics controller, borrowed (null: none).
    ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::PhysicsController* controller_ = nullptr;
    bool mainPart_ = false;
    ActorIkTargetList ikTargets_;
    std::uint8_t appliedLimitGroup_ = kNoLimitGroup;
    std::uint32_t groundMask_ = 0;
    std::uint32_t featureMask_ = 0;
    bool setUp_ = false;
};

}  // namespace vireo::scene
