// The battle's cameras: the battle objects over the five camera slots' scene cameras and the
// controls the scene runs on them. The main camera's control follows its look-at character from
// behind and above, or shows a view handed over by the arts camera; the skill-cinema and the
// cinematic battle mode controls keep what they were told (their camera paths come with the
// cinemas they serve).
#pragma once
#include <app/common/battle/main/BattleObject.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <atomic>
#include <cstdint>

namespace vireo::battle {

// The main battle camera's control. Messages: 0 the leader, 1 the look-at character, 3 a party
// position's member, 5 and 6 a handed-over eye and look-at point, 7 its angle, 14 the main mode
// left (0) or entered (1); the others are counted.
class BattleCameraControl : public scene::SceneObjectControl<BattleCameraControl, scene::SceneCamera> {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    static constexpr float kFollowHeight = 2.5f;
    static constexpr float kFollowDistance = 6.0f;
    static constexpr float kLookHeight = 1.0f;

    void notify(std::int32_t kind, const scene::SceneValue16& first, const scene::SceneValue16& second) override;
    void update(scene::SceneCamera* camera, std::int32_t row, std::int32_t zero) override;

    // The look-at character's scene object, given by the battle with message 1 (-1 none).
    std::atomic<std::int32_t> lookAtObject{-1};

    std::int32_t lookAtChara = -1;
    std::int32_t leader = -1;
    std::int32_t partyMembers[3] = {-1, -1, -1};
    bool active = false;
    bool handedOver = false;
    Vector handedEye{0.0f, 0.0f, 0.0f, 1.0f};
    Vector handedLook{0.0f, 0.0f, 0.0f, 1.0f};
    float handedAngle = 0.0f;
    std::int32_t otherMessages = 0;

    // What the battle scripts asked of the camera (their native calls), kept for the camera's
    // scripted behaviour: the script camera's matrix, half view angle and extra value, the
    // releases of the fixed and the second scripted camera, parameters 0..8, four angles, a
    // move record and a handed-over object.
    struct ScriptRequests {
        Varn::Kiva::Engine::Math::Matrix44 matrix{};
        float halfAngle = 0.0f;
        std::int32_t extra = 0;
        std::int32_t cameraSets = 0;
        std::int32_t releases[2] = {};
        float parameters[9] = {};
        float angles[4] = {};
        float move[4] = {};
        std::int32_t handedObject = -1;
        std::int32_t handedValue = 0;
    } script;
};

// The skill cinema's camera control: the messages it was sent, counted.
class BattleCameraSkillCinemaControl
    : public scene::SceneObjectControl<BattleCameraSkillCinemaControl, scene::SceneCamera> {
public:
    void notify(std::int32_t kind, const scene::SceneValue16& first, const scene::SceneValue16& second) override;
    void update(scene::SceneCamera*, std::int32_t, std::int32_t) override {}
    std::int32_t lastKind = -1;
    std::int32_t messages = 0;
    // The skill cinema a script asked for (command 68) and its value.
    FixedName skillName{};
    std::int32_t skillValue = 0;
};

// The cinematic battle mode's camera control; the scene owns it.
class BattleCameraCinematicBattleControl
    : public scene::SceneObjectControl<BattleCameraCinematicBattleControl, scene::SceneCamera> {
public:
    void notify(std::int32_t kind, const scene::SceneValue16& first, const scene::SceneValue16& second) override;
    void update(scene::SceneCamera*, std::int32_t, std::int32_t) override {}
    std::int32_t lastKind = -1;
    std::int32_t messages = 0;
};

// A battle camera: the battle object over one slot's scene camera and its control.
class BattleCamera : public BattleObject {
public:
    BattleCamera(std::int32_t type, std::int32_t sceneObject, std::int32_t controlId)
        : type_(type), controlId_(controlId) {
        sceneObjectHandle = sceneObject;
    }
    std::int32_t getHandle() const override { return handle(); }
    std::int32_t type() const { return type_; }
    std::int32_t controlId() const { return controlId_; }

private:
    std::int32_t type_;
    std::int32_t controlId_;
};

// The main, cinematic battle mode and skill cinema cameras.
class BattleCameraMain final : public BattleCamera {
public:
    BattleCameraMain(std::int32_t type, std::int32_t sceneObject, std::int32_t controlId,
                     scene::ISceneObjectControl* control)
        : BattleCamera(type, sceneObject, controlId), control_(control) {}
    scene::ISceneObjectControl* control() const { return control_; }

private:
    scene::ISceneObjectControl* control_;
};

class BattleCameraArts final : public BattleCamera {
public:
    BattleCameraArts(std::int32_t sceneObject, std::int32_t controlId, scene::ISceneObjectControl* control)
        : BattleCamera(1, sceneObject, controlId), control_(control) {}
    scene::ISceneObjectControl* control() const { return control_; }

private:
    scene::ISceneObjectControl* control_;
};

}  // namespace vireo::battle
