// The scene control of "field_camera": each scene frame it copies the field camera's matrix,
// aim and projection into the scene camera, smoothed by the parameter set's rates (forward,
// back, running) and, when a script asks, once more towards the camera object's present
// matrix. It runs on the scene's thread and takes the field camera's lock.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cstdint>

namespace vireo::field {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

class CameraObjectController : public scene::SceneObjectControl<CameraObjectController, scene::SceneCamera> {
public:
    CameraObjectController(const Matrix44& start, const Vector& aim, float fieldOfView, float nearClip, float farClip);

    void update(scene::SceneCamera* camera, std::int32_t row, std::int32_t zero) override;
    // Attaching resets the camera to the start matrix.
    void onAttach(scene::SceneCamera* camera) override { reset(camera); }
    void reset(scene::SceneCamera* camera);

    const Matrix44& current() const { return current_; }
    const Vector& cameraVelocity() const { return cameraVelocity_; }

private:
    void applyProjection_(scene::SceneCamera* camera);
    static void placeCamera_(scene::SceneCamera* camera, const Matrix44& m);

    Matrix44 start_;
    Matrix44 current_;
    Matrix44 previous_;
    float fieldOfView_;
    float near_;
    float far_;
    Vector aim_;
    Vector previousAim_;
    Vector cameraVelocity_{0.0f, 0.0f, 0.0f, 0.0f};
    Vector aimVelocity_{0.0f, 0.0f, 0.0f, 0.0f};
};

// Makes the control in a slot of the scene's control table and answers its handle; -1
// without a scene. The scene owns the control; scene::api::SetObjectParent attaches it.
std::int32_t createCameraObjectController(const Matrix44& start, const Vector& aim, float fieldOfView,
                                          float nearClip, float farClip);

}  // namespace vireo::field
