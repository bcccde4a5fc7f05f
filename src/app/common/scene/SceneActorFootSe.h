// The foot-sound listener of a scene actor: limb records fed to the engine's motion analyser,
// the per-foot contact bit that either the height test or the scene actor (manual contact
// mode) decides, the skip of the next foot sound and the special-motion mark. The action
// player owns it and sets it up from the model's "fsb" resource. Scene-actor thread only.
#pragma once
#include <Kiva/Engine/Sd/FootStep/AutoSeMotionAnalyzer.h>

#include <cstdint>

namespace vireo::scene {

class SceneActorActionPlayer;

struct FootLimbRecord {
    std::int32_t footElement = -1;
    // The second wing element for the winged kind.
    float heightThreshold = 0.0f;
    std::int32_t lowerJoint = -1;
    std::int32_t upperJoint = -1;
    std::int32_t upperArm = -1;
    std::int32_t forearm = -1;
    std::uint32_t contact = 0;
    float lastX = 0.0f, lastY = 0.0f, lastZ = 0.0f;
    std::uint8_t stillLastFrame = 0;
    float cooldown = 0.0f;
};

class BaseFootSeEventListener {
public:
    using Analyzer = ::Varn::Kiva::Engine::Sd::FootStep::AutoSeMotionAnalyzer;

    static constexpr std::uint32_t kManualContact = 1u << 0;
    static constexpr std::uint32_t kSoundsEnabled = 1u << 1;
    static constexpr std::uint32_t kEffectsEnabled = 1u << 2;
    static constexpr std::uint32_t kSkipNextSound = 1u << 3;
    static constexpr std::uint32_t kNoGroundTest = 1u << 13;
    static constexpr std::uint32_t kSpecialMotion = 1u << 18;
    static constexpr std::uint32_t kMaxLimbs = 7;

    BaseFootSeEventListener();
    BaseFootSeEventListener(const BaseFootSeEventListener&) = delete;
    BaseFootSeEventListener& operator=(const BaseFootSeEventListener&) = delete;

    virtual bool isMuted() const;
    virtual ~BaseFootSeEventListener();
    virtual void update(std::uint32_t frameStep) = 0;
    virtual void onFootEvent(std::int32_t footElement, float x, float y, float z, std::int32_t event,
                             float volume) = 0;
    virtual void onArmEvent(float x, float y, float z, std::int32_t event, float strength,
                            std::int32_t forearm) = 0;
    virtual void onWingEvent(float x, float y, float z, std::int32_t event, float strength) = 0;
    virtual void reset(bool keepHistory);
    virtual std::int32_t spawnFootEffect(std::int32_t mode) = 0;
    virtual void setManualContact(bool on);
    virtual bool isManualContact() const { return (flags_ & kManualContact) != 0; }

    // Sets the contact bit of the first limb whose foot is the named element of the owner's
    // engine actor; in the two scripted-contact states a planted foot also turns manual mode
    // on. Nothing without an owner, engine actor or matching limb.
    void setFootContact(const char* elementName, bool on);
    // The same once the name is resolved, with the actor's current state.
    void setFootContactElement(std::int32_t element, bool on, std::int32_t rootState);
    void classifyMotion(const char* motionName);

    // Allocates the limb records for a resource of entryCount entries: at most seven, as the
    // flag word's three bits hold; a larger count is reported once. Returns the count kept.
    std::uint32_t allocateLimbs(std::uint32_t entryCount);
    // The movement test of one foot at p: sets the contact bit on the frame the foot is first
    // still, clears it on every other, and keeps p as the foot's last position.
    bool trackFoot(std::uint32_t limb, float x, float y, float z, float threshold);

    void setOwner(SceneActorActionPlayer* owner) { owner_ = owner; }
    SceneActorActionPlayer* owner() const { return owner_; }
    std::uint32_t flags() const { return flags_; }
    void setFlagBits(std::uint32_t bits, bool on) { flags_ = on ? flags_ | bits : flags_ & ~bits; }
    std::uint32_t limbCount() const { return (flags_ >> 4) & 7u; }
    std::uint32_t racialType() const { return (flags_ >> 7) & 63u; }
    void setRacialType(std::uint32_t type) { flags_ = (flags_ & ~(63u << 7)) | ((type & 63u) << 7); }
    FootLimbRecord* limbs() { return limbs_; }
    const FootLimbRecord* limbs() const { return limbs_; }
    Analyzer& analyzer() { return analyzer_; }

protected:
    void freeLimbs();

    SceneActorActionPlayer* owner_ = nullptr;
    FootLimbRecord* limbs_ = nullptr;
    Analyzer analyzer_;
    std::uint32_t flags_ = 0;
};

// The joint names of a limb record of a racial type: lower and upper joint, then the arm of the
// same side (upper arm, forearm); null where the record takes none. False when the entry name
// (or, for the six-legged kind, the record index) matches no row.
struct FootLimbJointNames {
    const char* lower = nullptr;
    const char* upper = nullptr;
    const char* upperArm = nullptr;
    const char* forearm = nullptr;
};
bool footLimbJointNames(std::uint32_t racialType, std::uint32_t record, const char* entryName,
                        FootLimbJointNames* out);

class FootSeEventListener : public BaseFootSeEventListener {
public:
    void update(std::uint32_t frameStep) override;
    void onFootEvent(std::int32_t footElement, float x, float y, float z, std::int32_t event,
                     float volume) override;
    void onArmEvent(float x, float y, float z, std::int32_t event, float strength, std::int32_t forearm) override;
    void onWingEvent(float x, float y, float z, std::int32_t event, float strength) override;
    std::int32_t spawnFootEffect(std::int32_t mode) override;
};

}  // namespace vireo::scene
