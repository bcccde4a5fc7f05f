// The arts camera's control as far as the battle reaches it: whether a sequence plays and
// which, its flag word (bit 25 the arts were reset, bit 26 a request was accepted) and the
// camera state it can hand to the main camera. The battle steers it with scene messages to its
// control object; the sequences themselves are not built yet, so nothing here moves a camera.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::battle::camarts {

class BattleCameraArtsControl {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;

    bool isPlaying() const { return playing; }
    const FixedName& currentSequence() const { return sequence; }
    // The state the arts camera shows now; false while it has none to give.
    bool currentCameraState(Vector* position, Vector* lookAt, float* angle) const {
        if (!hasState) return false;
        *position = statePosition;
        *lookAt = stateLookAt;
        *angle = stateAngle;
        return true;
    }
    void setFlagBit(std::int32_t bit) { flagWord |= 1u << bit; }

    bool playing = false;
    FixedName sequence{};
    std::uint32_t flagWord = 0;
    bool hasState = false;
    Vector statePosition{};
    Vector stateLookAt{};
    float stateAngle = 0.0f;
};

}  // namespace vireo::battle::camarts
