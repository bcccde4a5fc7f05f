// The field camera as far as the field's input reaches it: the right-stick input handed over
// each frame, kept under the camera's lock. One camera, made with the field root; getInstance
// is null without one. The camera's moves and parameter sets live above this least form.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::field {

class FieldCameraController {
public:
    static FieldCameraController* getInstance();
    static FieldCameraController* create();
    static void destroy();

    // Any thread.
    void setStickInput(const Varn::Kiva::Engine::Math::Vector& stick);
    Varn::Kiva::Engine::Math::Vector stickInput();

    ~FieldCameraController();
    FieldCameraController(const FieldCameraController&) = delete;
    FieldCameraController& operator=(const FieldCameraController&) = delete;

private:
    FieldCameraController();
    ThreadUtil::MutexEx* lock_ = nullptr;
    Varn::Kiva::Engine::Math::Vector stick_;
};

}  // namespace vireo::field
