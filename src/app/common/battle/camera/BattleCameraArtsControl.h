// The arts camera's control: whether a sequence plays and which, its flag word (bit 25 the arts
// were reset, bit 26 a request was accepted) and the camera state it can hand to the main
// camera. The battle steers it with scene messages to its control object (0 a sequence by name,
// 1 the owner, 2 the target, 4 a followed damage source, 5 two state words, 6 the main camera's
// scene object, 7 a character's replaced scene object, 10 the arts mode entered). The sequences'
// camera paths are not built: while one plays the camera frames the target's scene object.
#pragma once
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <atomic>
#include <cstdint>

namespace vireo::battle::camarts {

class BattleCameraArtsControl : public scene::SceneObjectControl<BattleCameraArtsControl, scene::SceneCamera> {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;

    BattleCameraArtsControl();
    ~BattleCameraArtsControl() override;

    bool isPlaying() const { return playing; }
    const FixedName& currentSequence() const { return sequence; }
    // The state the arts camera shows now; false while it has none to give.
    bool currentCameraState(Vector* position, Vector* lookAt, float* angle) const;
    void setFlagBit(std::int32_t bit) { flagWord |= 1u << bit; }

    void notify(std::int32_t kind, const scene::SceneValue16& first, const scene::SceneValue16& second) override;
    void update(scene::SceneCamera* camera, std::int32_t row, std::int32_t zero) override;

    bool playing = false;
    FixedName sequence{};
    std::uint32_t flagWord = 0;
    bool hasState = false;
    Vector statePosition{};
    Vector stateLookAt{};
    float stateAngle = 0.0f;

    // What the messages set, as the control last read them.
    std::int32_t owner = -1;
    std::int32_t target = -1;
    std::int32_t followedSource = -1;
    std::int32_t stateWords[2] = {0, 0};
    std::int32_t mainCameraObject = -1;
    std::int32_t sequenceValue = 0;
    std::int32_t entries = 0;
    // The scene object of the target, given by the battle with the target (-1 none).
    std::atomic<std::int32_t> targetObject{-1};

private:
    mutable ThreadUtil::MutexEx stateLock_;
};

}  // namespace vireo::battle::camarts
