// The foot-sound listener of a scene actor: limb records fed to the engine's motion analyser,
// the per-foot contact bit that either the height test or the scene actor (manual contact
// mode) decides, the skip of the next foot sound and the special-motion mark. The action
// player owns it and sets it up from the model's "fsb" resource. Scene-actor thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Sd/FootStep/AutoSeMotionAnalyzer.h>
#include <app/common/sound/driver/SoundControllerProxy.h>

#include <cstdint>

namespace vireo::scene {

class SceneActorActionPlayer;
class SceneObject;

// What the foot sounds ask of the layers above the scene; the game installs them. A null
// play goes to the game's sound interface; a null effect request is absent (-1); a null zone
// state is never the encounter.
struct FootSeHooks {
    void (*playFootSe)(sound::SoundHandle* out, const FixedName& pack, std::int32_t entry, float volume,
                       const float position[4], std::uint8_t flag) = nullptr;
    std::int32_t (*requestFootStepEffect)(SceneObject* object, std::int32_t event, const FixedName& material,
                                          const float position[4], const float orientation[4],
                                          std::int32_t mode) = nullptr;
    std::int32_t (*zoneState)() = nullptr;
};
void setFootSeHooks(const FootSeHooks& hooks);
const FootSeHooks& footSeHooks();

// The analyser's three results of one frame: foot, arm and wing (kind, limb, strength).
struct FootFrameEvents {
    ::Varn::Kiva::Engine::Sd::FootStep::AutoSeResult foot, arm, wing;
};

// What the per-frame analysis reads of the actor once, for the event steps.
struct FootFrameState {
    std::int32_t rootState = -1;
    float seconds = 0.0f;        // the frame's time step
    float volumeFactor = 1.0f;   // the character row's volume coefficient
    bool riding = false;         // the player rides its mount
    bool alwaysSound = false;    // the player's foot events always sound
};

// What the contact decision of one foot reads of the actor.
struct FootFeedState {
    float moveThreshold = 0.01f;
    std::int32_t locomotionMode = 0;
    std::int32_t rootState = -1;
    bool battlePlayer = false;  // a battle runs and the actor is the player
    bool groundTest = true;
};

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
    virtual std::int32_t spawnFootEffect(SceneObject* object, const FixedName& material, const float position[4],
                                         const float orientation[4], std::int32_t mode) = 0;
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

// The arm-swing sounds a listener keeps following their forearm.
struct ArmSeSlot {
    sound::SoundHandle handle;
    const BaseFootSeEventListener* owner = nullptr;
    std::int32_t element = -1;
    std::uint32_t sequence = 0;
    bool active = false;

    void clear();
    // Clears a slot whose sound ended; else moves the sound to the element of the owner's
    // engine actor.
    void follow();
};

// The sound entry of a foot, arm or wing event; -1 for an event outside the table.
std::int32_t footEventToSoundIndex(std::int32_t event);
// The entry on water ground; -1 where water plays nothing.
std::int32_t footWaterSoundIndex(std::int32_t event, bool inWater);

class FootSeEventListener : public BaseFootSeEventListener {
public:
    static constexpr float kFootCooldown = 1.0f / 3.0f;
    static constexpr std::uint32_t kArmSlots = 4;

    void update(std::uint32_t frameStep) override;
    void onFootEvent(std::int32_t footElement, float x, float y, float z, std::int32_t event,
                     float volume) override;
    void onArmEvent(float x, float y, float z, std::int32_t event, float strength, std::int32_t forearm) override;
    void onWingEvent(float x, float y, float z, std::int32_t event, float strength) override;
    std::int32_t spawnFootEffect(SceneObject* object, const FixedName& material, const float position[4],
                                 const float orientation[4], std::int32_t mode) override;

    // One frame: the owner's feet, arms or wings fed to the analyser, the analysis, then the
    // events it found.
    void analyzeFrame(std::uint32_t frameStep);
    // The contact decision of foot limb at p (lower and upper joints may be null), handed to
    // the analyser with the positions. True in contact.
    bool feedFoot(std::uint32_t limb, const ::Varn::Kiva::Engine::Math::Vector& p,
                  const ::Varn::Kiva::Engine::Math::Vector* lower, const ::Varn::Kiva::Engine::Math::Vector* upper,
                  float refY, const FootFeedState& state);
    // The event steps after the analysis: cooldowns, the state gates, then the foot, arm and
    // wing events.
    void dispatchEvents(const FootFrameEvents& events, const FootFrameState& state);
    // Keeps a handle following the element: a free slot, or the oldest evicted with a fade.
    void trackArmSe(std::int32_t element, const sound::SoundHandle& handle);
    const ArmSeSlot& armSlot(std::uint32_t i) const { return armSlots_[i]; }
    // The body's Euler angles as the analyser takes them; false without an engine actor.
    bool getBodyOrientation(::Varn::Kiva::Engine::Math::Vector* out) const;
    bool usesGroundTest(std::int32_t rootState) const;
    // The world position of an element of the owner's engine actor; false (origin) without.
    bool elementPosition(std::int32_t element, float out[4]) const;

private:
    SceneActorActionPlayer* soundPart() const;
    // An arm or wing swing's sound from the character's pack; false when nothing was played.
    bool playSwingSe(float x, float y, float z, std::int32_t event, float strength, sound::SoundHandle* handle);
    // The sound steps of a foot event; false when one of them ends it before anything plays.
    bool playFootEvent(SceneActorActionPlayer* part, std::int32_t event, std::int32_t entry, float volume,
                       const float position[4]);

    ArmSeSlot armSlots_[kArmSlots];
    float orientation_[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // the body's, this frame
};

}  // namespace vireo::scene
