// A matrix that rides with the camera and turns smoothly towards the direction the camera
// moves in: small moves (standing) and large ones (cuts) only let the current turn finish.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::MatrixCameraMoveVec {

struct CameraMoveParameters {
    float maxMove = 0.0f;
    float minMove = 0.0f;
    std::int32_t blendTime = 0;  // ticks
    std::uint8_t rotationOrder = 0;
};
inline constexpr std::uint32_t kCameraMoveParameterSize = 13;
bool readCameraMoveParameters(const std::uint8_t* bytes, std::uint32_t size, CameraMoveParameters& out);

struct CameraMoveState {
    Vector lastPosition{0, 0, 0, 1};
    Vector current{0, 0, -1, 0};
    Vector previous{0, 0, -1, 0};
    Vector target{0, 0, -1, 0};
    std::int32_t counter = 0;
    bool firstFrame = true;
};

// One update of s ticks for the camera's view matrix: the movement in camera space picks the
// target, and the current direction is the slerp of previous towards target by counter /
// blend time.
void step(CameraMoveState& state, const CameraMoveParameters& p, const Matrix44& view, std::int32_t ticks);

// scale x rotation (angles in the order) x the turn of (0, 0, 1) onto the current direction x
// translation, followed by the camera's world matrix (the view's inverse). Null inputs: none.
Matrix44 compose(const CameraMoveState& state, const CameraMoveParameters& p, const Matrix44& view,
                 const Vector* translation, const Vector* angles, const Vector* scale);

// The work after the engine's header: the output matrix the engine reads, the turn state and
// the three static links (translation, rotation angles, scale).
struct alignas(16) CameraMoveWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Matrix44 output;
    CameraMoveState state;
    const Vector* links[3];
};

bool constructSlot(void* work);
// Calc steps by the time step, CalcAfter by 0; both compose the output.
bool calcSlot(void* work, std::int32_t step);
void secondPassSlot(void* work);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::MatrixCameraMoveVec
