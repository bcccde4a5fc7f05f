// Scene elements: small attachments of one scene object (its owner) that give it something
// for a while: a matrix constraint to another object, a positional sound, a visual effect, a
// proximity watch raising trigger events, a second model. The scene creates them (id =
// generation << 16 | slot), keeps them in its element table and per-kind lists, updates them
// once a frame kind by kind (0..4) on its update thread and deletes them through command 3.
// The sound and effect layers answer "no sound" and "no effect" until they land.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
namespace Controllers {
class ScheduleController;
}
}  // namespace Varn::Kiva::Engine::Fw::SceneObject
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IScheduleObject;
}

namespace vireo::scene {

class SceneObject;
class SceneElementSound;
class SceneElementEffect;
class SceneElementCallback;
class SceneElementConstraint;
class SceneElementActor;

enum SceneElementType : std::int32_t {
    kSceneElementConstraint = 0,
    kSceneElementSound = 1,
    kSceneElementEffect = 2,
    kSceneElementCallback = 3,
    kSceneElementActor = 4,
};
constexpr std::int32_t kSceneElementTypeCount = 5;
// The kind of the null element, which no scene holds.
constexpr std::int32_t kSceneElementNone = -1;

class SceneElement {
public:
    static constexpr std::uint32_t kFlagReleased = 0x10;

    // Bit 0 play option 2, bit 1 follow the owner, bit 2 follow one of its joints (with bit 1),
    // bit 3 play option 4, bit 5 the sound was heard at least once.
    static constexpr std::uint32_t kFlagOption2 = 0x1;
    static constexpr std::uint32_t kFlagFollowOwner = 0x2;
    static constexpr std::uint32_t kFlagFollowJoint = 0x4;
    static constexpr std::uint32_t kFlagOption4 = 0x8;
    static constexpr std::uint32_t kFlagSoundHeard = 0x20;

    explicit SceneElement(std::int32_t type) : type_(type) {}
    virtual ~SceneElement() = default;
    SceneElement(const SceneElement&) = delete;
    SceneElement& operator=(const SceneElement&) = delete;

    // Once a frame with the frame step in milliseconds; nothing in the base.
    virtual void update(std::int32_t /*stepMs*/) {}
    // From the owner's setPaused; nothing in the base.
    virtual void setPaused(bool /*paused*/) {}
    virtual SceneElementSound* asSound() { return nullptr; }
    virtual SceneElementEffect* asEffect() { return nullptr; }
    virtual SceneElementCallback* asCallback() { return nullptr; }
    virtual SceneElementConstraint* asConstraint() { return nullptr; }
    virtual SceneElementActor* asActor() { return nullptr; }

    // Start operations of the sound and effect elements; false (one log line) until those
    // layers land.
    virtual bool start(std::int32_t value, float level);

    std::int32_t handle() const { return handle_; }
    std::int32_t type() const { return type_; }
    std::uint16_t typeIndex() const { return typeIndex_; }
    std::int32_t ownerHandle() const { return ownerHandle_; }
    void setOwnerHandle(std::int32_t handle) { ownerHandle_ = handle; }
    std::uint32_t flags() const { return flags_; }
    void setFlagBits(std::uint32_t bits, bool on) { flags_ = on ? flags_ | bits : flags_ & ~bits; }
    SceneElement* ownerNext() const { return ownerNext_; }

private:
    friend class Scene;
    friend class SceneObject;

    SceneElement* typeNext_ = nullptr;
    SceneElement* typePrev_ = nullptr;
    SceneElement* ownerNext_ = nullptr;
    SceneElement* ownerPrev_ = nullptr;
    SceneObject* owner_ = nullptr;
    std::int32_t type_;
    std::uint16_t typeIndex_ = 0;
    std::int32_t handle_ = -1;
    std::int32_t ownerHandle_ = -1;
    std::uint32_t flags_ = 0;
};

// The element of kind -1 (no links, no handle, no owner), made at start-up: what the
// by-handle lookup that never answers null gives for a handle no element has.
SceneElement& nullSceneElement();

// Kind 0: drives the owner's matrix from another object's. Modes: 1 position, 2 axes, 3 the
// whole matrix, 4 aim the forward row at the target, 5 roll toward it; 0 and others none.
class SceneElementConstraint : public SceneElement {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    SceneElementConstraint();
    SceneElementConstraint* asConstraint() override { return this; }
    void setup(std::int32_t mode, std::int32_t target, std::int32_t joint);
    void setInnerOffset(const Matrix44& m) { innerOffset = m; }
    void setOuterOffset(const Matrix44& m) { outerOffset = m; }
    // Nothing while the target is gone.
    void update(std::int32_t stepMs) override;

    std::int32_t mode = 0;
    std::int32_t target = -1;
    std::int32_t joint = 0;  // 0: the target's global matrix
    Matrix44 innerOffset;
    Matrix44 outerOffset;
};

// Kind 1: a 3-D sound at the owner. Until the sound layer lands every play answers "no
// sound" (an invalid handle), so the element never sees its sound and never deletes itself.
class SceneElementSound : public SceneElement {
public:
    // The held sound: valid while it plays.
    struct SoundHandle {
        bool valid = false;
        std::uint8_t key[16] = {};
    };
    SceneElementSound() : SceneElement(kSceneElementSound) {}
    ~SceneElementSound() override;
    SceneElementSound* asSound() override { return this; }
    // Options as the effect element's; a copy of the new handle.
    SoundHandle play(const FixedName& soundKey, std::int32_t joint, std::uint32_t options, std::int32_t flag);
    void stop();
    // Follows the owner while the sound is valid; asks the scene to release the element on
    // the first update after a sound that was heard has ended.
    void update(std::int32_t stepMs) override;

    SoundHandle sound;
    std::int32_t joint = 0;
};

// Kind 2: a visual effect at or on the owner. Play mode 0 plays on every part of an actor
// owner, sets the owner's object flag 39 and pauses the owner 1,850 ms later. Until the
// effect layer lands every play answers "no effect" (-1).
class SceneElementEffect : public SceneElement {
public:
    static constexpr std::int32_t kAllPartsPauseMs = 1850;
    static constexpr std::int64_t kFlagBitAllPartsEffect = 39;
    SceneElementEffect() : SceneElement(kSceneElementEffect) {}
    ~SceneElementEffect() override;
    SceneElementEffect* asEffect() override { return this; }
    // The effect handle (-1 none); a playing effect is stopped first.
    std::int32_t play(const FixedName& effectName, std::int32_t joint, std::int32_t parameter, std::uint32_t options,
                      std::int32_t playMode);
    void stop();
    // The effect's end: posts command 3 for this element.
    void onEffectEnd();
    void update(std::int32_t stepMs) override;

    std::int32_t effect = -1;
    std::int32_t playMode = -1;
    std::int32_t elapsedMs = 0;

private:
    void pauseOwner();
};

// Kind 3: watches the distance between the owner and another object and raises 21 on the
// owner when it comes within the radius and 22 when it leaves (through the owner's element
// bindings). The first update after watch only arms it. Flags bits 0..2 are the enabled
// events of the row (state 1: 21, 22, 26).
class SceneElementCallback : public SceneElement {
public:
    SceneElementCallback() : SceneElement(kSceneElementCallback) {}
    SceneElementCallback* asCallback() override { return this; }
    void watch(std::int32_t callbackId, std::int32_t watchedObject, float radius);
    // The event row of the state.
    std::int32_t getEventCount() const;
    std::int32_t getEventCode(std::int32_t index) const;
    std::int32_t findEventIndex(std::int32_t code) const;  // -1 when absent
    // A code outside the row stops the program. The enabled count.
    std::int32_t enableEvent(std::int32_t code);
    std::int32_t disableEvent(std::int32_t code);
    std::int32_t enabledEventCount() const { return enabledEvents; }
    void update(std::int32_t stepMs) override;

    std::int32_t callbackState = 0;
    std::int32_t callbackId = -1;
    std::int32_t watched = -1;
    float radius = 0.0f;
    std::int32_t armed = 0;
    float lastDistance = 0.0f;
    std::int32_t enabledEvents = 0;
};

// Kind 4: a second model with its own motion, placed on the owner; its engine actor is named
// "elemact%d.%s" (element id, model name) and made in the current engine world from the model
// resource the action players' services find. Its motion is a schedule of its own schedule
// controller, looked up in the motion set as an action, then as a motion, falling back to
// "idle1"; it loops at the scene's speed.
class SceneElementActor : public SceneElement {
public:
    using EngineActor = ::Varn::Kiva::Engine::Fw::SceneObject::Actor;
    using MotionController = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::ScheduleController;
    using MotionLayer = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObject;

    SceneElementActor() : SceneElement(kSceneElementActor) {}
    ~SceneElementActor() override { releaseModel(); }
    SceneElementActor* asActor() override { return this; }
    // The engine actor's name for a model: "elemact%d.%s"; cut to fit size.
    void engineName(const char* modelName, char* out, std::size_t size) const;
    // Makes the model and plays motionName; what playMotion answers (0 also when there is no
    // model: a missing resource and a model that cannot be made are reported, role 14).
    std::int32_t load(const char* modelName, const char* motionSetName, const char* motionName);
    // 1 when a motion of the name (or "idle1") was found and started, else 0 (the model keeps
    // what it played before).
    std::int32_t playMotion(const char* motionName);
    void setVisible(bool visible);
    // Whether there was a model.
    bool releaseModel();
    void setPaused(bool paused) override;
    // Places the model on the owner (identity without one) and plays at the scene's speed.
    void update(std::int32_t stepMs) override;
    // The resource key of the models it shows.
    FixedName key{};
    // The names of the models it shows (three, or one in the first place).
    FixedName modelNames[3] = {};
    FixedName motionSetName{};
    FixedName modelName{};
    FixedName attachName{};
    EngineActor* model = nullptr;
    MotionController* motion = nullptr;
    MotionLayer* motionLayer = nullptr;
};

}  // namespace vireo::scene
