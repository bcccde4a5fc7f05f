// The field camera as far as the field's input reaches it: the right-stick input handed over
// each frame, kept under the camera's lock. One camera, made with the field root; getInstance
// is null without one. The camera's moves and parameter sets live above this least form.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo::field {

class FieldCameraController {
public:
    static FieldCameraController* getInstance();
    static FieldCameraController* create();
    static void destroy();

    // Any thread.
    void setStickInput(const Varn::Kiva::Engine::Math::Vector& stick);
    Varn::Kiva::Engine::Math::Vector stickInput();

    // ---- The field API's entry points (start, stop, resume, parameter sets, reset behind a
    // matrix, the matrix, the field of view, the state word and the refresh request), each
    // under the camera's lock. Least form: the values are kept; the camera's moves are not
    // built yet. ----
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    static constexpr std::uint32_t kStateView = 1u << 4, kStateRefresh = 1u << 17;
    static constexpr std::uint32_t kStartNoBlend = 4;
    static constexpr float kDefaultFov = 60.0f;
    // Ends a running camera, then starts; unless flag 4 is set it takes the matrix and the
    // field of view it is given (those that are given).
    void start(std::uint32_t flags, const Matrix44* matrix, const float* fov, std::int32_t blend,
               const Matrix44* playerMatrix);
    void stop();
    void resume();
    bool isRunning();
    // Selects the parameter set (the empty name is "fc_pc_common") with the mount's set
    // "fc_pc_gln"; answers the apply step's result (0).
    std::int32_t setParameterSet(const FixedName& name);
    FixedName parameterSetName();
    void resetBehind(std::int32_t mode, const Matrix44& matrix);
    void getCameraMatrix(Matrix44* out);
    float getFov();
    void setStateBit(std::uint32_t mask, bool on);
    std::uint32_t stateWord();
    void requestRefresh(bool setBit17);
    std::uint8_t refreshByte();
    // The last start's arguments as the camera took them (what the API handed over).
    struct StartRecord {
        std::uint32_t flags = 0;
        bool hasMatrix = false, hasFov = false, hasPlayerMatrix = false;
        Matrix44 matrix{};
        float fov = 0.0f;
        std::int32_t blend = 0;
        std::int32_t count = 0;
    };
    StartRecord lastStart();

    ~FieldCameraController();
    FieldCameraController(const FieldCameraController&) = delete;
    FieldCameraController& operator=(const FieldCameraController&) = delete;

private:
    FieldCameraController();
    ThreadUtil::MutexEx* lock_ = nullptr;
    Varn::Kiva::Engine::Math::Vector stick_;
    Matrix44 matrix_ = identity();
    float fov_ = kDefaultFov;
    std::uint32_t state_ = 0;
    std::uint8_t refresh_ = 0;
    bool running_ = false;
    FixedName parameterSet_{};
    StartRecord lastStart_;
    static Matrix44 identity() {
        Matrix44 m;
        m.setIdentity();
        return m;
    }
};

}  // namespace vireo::field
