// Scene elements: small records attached to an object (constraints, sounds, effects,
// callbacks, actor models). The scene keeps them in its element table and per-type tables;
// an element knows its handle, type, per-type index and owner (-1: it hangs on the world).
// The start operations of the sound and effect layers answer "absent" until they land.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::scene {

class SceneObject;

enum SceneElementType : std::int32_t {
    kSceneElementConstraint = 0,
    kSceneElementSound = 1,
    kSceneElementEffect = 2,
    kSceneElementCallback = 3,
    kSceneElementActor = 4,
};
constexpr std::int32_t kSceneElementTypeCount = 5;

class SceneElement {
public:
    static constexpr std::uint32_t kFlagReleased = 0x10;

    explicit SceneElement(std::int32_t type) : type_(type) {}
    virtual ~SceneElement() = default;
    SceneElement(const SceneElement&) = delete;
    SceneElement& operator=(const SceneElement&) = delete;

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

class SceneElementConstraint : public SceneElement {
public:
    SceneElementConstraint() : SceneElement(kSceneElementConstraint) {}
    // The bound object (-1 none) with the two values of its binding, and the offset and
    // target matrices the constraint applies.
    void setTarget(std::int32_t object, std::int32_t second, std::int32_t third) {
        target = object;
        secondValue = second;
        thirdValue = third;
    }
    std::int32_t target = -1;
    std::int32_t secondValue = 0;
    std::int32_t thirdValue = 0;
    Varn::Kiva::Engine::Math::Matrix44 offsetMatrix;
    Varn::Kiva::Engine::Math::Matrix44 targetMatrix;
};
class SceneElementSound : public SceneElement {
public:
    SceneElementSound() : SceneElement(kSceneElementSound) {}
};
class SceneElementEffect : public SceneElement {
public:
    SceneElementEffect() : SceneElement(kSceneElementEffect) {}
};
class SceneElementCallback : public SceneElement {
public:
    SceneElementCallback() : SceneElement(kSceneElementCallback) {}
    // The record its updates work from: the value, the target, the float, its state and two
    // counters. setup fills the three values, makes the state 1 and clears the counters.
    struct Record {
        std::int32_t value = 0;
        std::int32_t target = -1;
        float level = 0.0f;
        std::int32_t state = 0;
        std::int32_t counters[2] = {0, 0};
    };
    void setup(std::int32_t value, std::int32_t target, float level) {
        record = Record{value, target, level, 1, {0, 0}};
    }
    Record record;
};
class SceneElementActor : public SceneElement {
public:
    SceneElementActor() : SceneElement(kSceneElementActor) {}
    // The resource key of the models it shows; releaseModel answers whether it had one
    // (no model is ever loaded until the actor layer lands).
    FixedName key{};
    bool releaseModel() { return false; }
    // The names of the models it shows (three, or one in the first place).
    FixedName modelNames[3] = {};
};

}  // namespace vireo::scene
