// The world's camera container and its matrix cameras. The active camera is the one with the
// smallest priority read as unsigned (the last of equal ones wins), so the default -1 only
// wins among unprioritised cameras. The slave camera lives outside the list. Cameras come
// from the scene-object space; the container owns them all.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

namespace Varn::Kiva::Engine::Fw::SceneObject {

class CameraContainer;

class MatrixCamera : public ::Varn::Kiva::Engine::Common::ISceneObject::ICamera, public SceneObjectMemoryObject {
public:
    MatrixCamera(CameraContainer* container, const char* name);
    ~MatrixCamera() override = default;
    MatrixCamera(const MatrixCamera&) = delete;
    MatrixCamera& operator=(const MatrixCamera&) = delete;

    ::Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* GetContainer() override;
    const char* GetName() const override { return name_.c_str(); }
    // Stores the priority, then the container picks its active camera again.
    void SetPriority(std::int32_t priority) override;
    std::int32_t GetPriority() const override { return priority_; }
    void SetViewMatrix(const Math::Matrix44& matrix) override;
    const Math::Matrix44& GetViewMatrix() const override { return view_; }
    void SetProjectionMatrix(const Math::Matrix44& matrix) override;
    const Math::Matrix44& GetProjectionMatrix() const override { return projection_; }
    std::int32_t GetIndex() override;
    float GetValue() const override { return value_; }
    void SetValue(float value) override { value_ = value; }
    // Set once either matrix has been given.
    bool MatricesSet() const { return matricesSet_ != 0; }

private:
    CameraContainer* container_;
    std::string name_;
    Math::Matrix44 view_;
    Math::Matrix44 projection_;
    std::int32_t priority_ = -1;
    std::uint8_t matricesSet_ = 0;
    float value_ = 7.0f;
};

class CameraContainer : public ::Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer,
                        public SceneObjectMemoryObject {
public:
    using ICamera = ::Varn::Kiva::Engine::Common::ISceneObject::ICamera;

    CameraContainer();
    // Destroys the slave camera, then every camera of the list.
    ~CameraContainer() override;
    CameraContainer(const CameraContainer&) = delete;
    CameraContainer& operator=(const CameraContainer&) = delete;

    // Null (nothing added) when the space is exhausted.
    ICamera* CreateCamera(const char* name) override;
    // Removes the camera from the list (when it is there) and deletes it; null does nothing.
    // Pass only cameras of this container.
    void DestroyCamera(ICamera* camera) override;
    // "SlaveCamera"; a second call first deletes the slave camera it replaces.
    ICamera* CreateSlaveCamera() override;
    void DestroySlaveCamera() override;
    ICamera* FindCamera(const char* name) override;  // exact bytes; null when none
    std::int32_t GetActiveCameraCount() override;    // 0, 1, or 2 with a slave camera
    std::int32_t GetCameraIndex(const ICamera* camera) override;
    ICamera* GetActiveCamera(std::int32_t index) override;  // 0 active, 1 slave, else null
    void SelectActiveCamera() override;
    ICamera* GetMainCamera() override { return active_; }
    ICamera* GetSlaveCamera() override { return slave_; }

    std::size_t GetCameraCount() const { return cameras_.size(); }

private:
    std::vector<MatrixCamera*> cameras_;
    MatrixCamera* active_ = nullptr;
    MatrixCamera* slave_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
