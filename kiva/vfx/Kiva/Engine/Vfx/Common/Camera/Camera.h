// The effects cameras: BaseCamera, the perspective camera of the effect screens, with up to 16
// camera modifiers through which effects shake, roll or zoom the view; SphereCamera, an orbit
// camera; D2Camera, a pixel-exact camera for 2-D effects (with its defaults the plane z = 0
// maps to a 1280 x 720 screen, one unit a pixel, origin in the centre). The projections are
// Math::makeScreenTransform's. Main thread only.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/ICamera.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Camera {

class BaseCamera;

// One modifier slot of a camera. Active only while its disable mask is 0; bit 1 (value 2)
// marks a slot no effect has claimed. A locked modifier's mask is never changed.
struct CameraModifier {
    static constexpr std::uint8_t kUnclaimed = 2;
    BaseCamera* camera = nullptr;
    std::uint8_t disableMask = 0;
    std::uint8_t locked = 0;
    ::Varn::Kiva::Engine::Math::Vector offset{0, 0, 0, 0};  // added to the view translation
    float roll = 0.0f;  // radians about the view axis
    float fov = 0.0f;   // radians; replaces the projection's field of view
};

class BaseCamera : public IVfxObject::ICamera, public Object {
public:
    BaseCamera();
    // Modifier storage comes from the effects memory (category 1); a failed allocation stops
    // the program with the cause.
    BaseCamera(IVfxObject::ICameraSet* screenItem, std::uint32_t cameraId, std::uint8_t modifierCount);
    ~BaseCamera() override;
    BaseCamera(const BaseCamera&) = delete;
    BaseCamera& operator=(const BaseCamera&) = delete;

    std::int32_t Update() override;
    IVfxObject::ICameraSet* GetScreenItem() override { return screenItem_; }
    bool IsDirty() override { return dirty_ != 0; }
    const Matrix44* GetViewMatrix() override { return &finalView_; }
    const Matrix44* GetProjectionMatrix() override { return &finalProjection_; }
    const Matrix44* GetBaseViewMatrix() override { return &view_; }
    const Matrix44* GetBaseProjectionMatrix() override { return &projection_; }
    const Vector* GetUp() override { return &up_; }
    const Vector* GetEye() override { return &eye_; }
    const Vector* GetTarget() override { return &target_; }
    float GetAspect() override { return aspect_; }
    float GetFov() override { return fov_; }
    float GetNear() override { return near_; }
    float GetFar() override { return far_; }
    std::uint32_t GetWidth() override { return width_; }
    std::uint32_t GetHeight() override { return height_; }
    std::uint32_t GetCameraId() override { return cameraId_; }
    void SetViewMatrix(const Matrix44& matrix) override;
    void SetProjectionMatrix(const Matrix44& matrix) override;
    void SetUp(const Vector& up) override;
    void SetEye(const Vector& eye) override;
    void SetTarget(const Vector& target) override;
    void SetAspect(float aspect) override;
    void SetFov(float radians) override;
    // With a screen item the value goes to the item, which sets it on both its cameras.
    void SetNear(float value) override;
    void SetFar(float value) override;
    void SetWidth(std::uint32_t pixels) override;
    void SetHeight(std::uint32_t pixels) override;
    void SetNearDirect(void* caller, float value) override;
    void SetFarDirect(void* caller, float value) override;

    std::uint16_t GetDirtyMask() const { return dirty_; }
    std::uint8_t GetModifierCount() const { return modifierCount_; }
    bool HasActiveModifier() const { return hasActiveModifier_; }
    // Null for an index not below the count or with bit 7 set.
    CameraModifier* GetModifier(std::uint32_t index);
    // On one modifier, or on all; locked modifiers are skipped.
    void SetModifierBits(std::uint8_t mask, std::uint32_t index);
    void ClearModifierBits(std::uint8_t mask, std::uint32_t index);
    void SetModifierBits(std::uint8_t mask);
    void ClearModifierBits(std::uint8_t mask);
    void LockModifier(std::uint32_t index);
    void UnlockModifier(std::uint32_t index);
    // Drops its own modifiers and uses the other camera's, without owning them; the other
    // camera must outlive this one's use of them.
    void ShareModifiers(BaseCamera& other);
    // Matrices, vectors, parameters, size, dirty mask and the two owner fields; not the
    // screen item, the id or the modifiers. Then Update.
    void CopyFrom(const BaseCamera& other);

    // Two owner fields carried by CopyFrom and read by nobody here.
    std::uint16_t ownerWord = 0;
    std::uint8_t ownerByte = 0;

protected:
    void Initialize_(IVfxObject::ICameraSet* screenItem, std::uint32_t cameraId, std::uint8_t modifierCount);
    void RefreshActive_();
    void FreeModifiers_();

    Matrix44 view_, projection_, finalView_, finalProjection_;
    Vector up_, eye_, target_;
    IVfxObject::ICameraSet* screenItem_ = nullptr;
    float aspect_ = 0, fov_ = 0, near_ = 0, far_ = 0;
    std::uint32_t width_ = 0, height_ = 0;
    bool ownsModifiers_ = false;
    std::uint16_t dirty_ = 0;
    std::uint32_t cameraId_ = 0;
    bool hasActiveModifier_ = false;
    std::uint8_t modifierCount_ = 0;
    CameraModifier** modifiers_ = nullptr;
};

// Orbits its target: the eye lies at distance d, elevation e and azimuth a (degrees) as
// target + (d cos e sin a, d sin e, d cos e cos a).
class SphereCamera final : public BaseCamera {
public:
    SphereCamera();
    void SetDistance(float distance);
    void SetElevation(float degrees);
    void SetAzimuth(float degrees);
    void SetTarget(const Vector& target) override;
    float GetDistance() const { return distance_; }
    float GetElevation() const { return elevation_; }
    float GetAzimuth() const { return azimuth_; }

private:
    void PlaceEye_();
    float elevation_ = 0.0f, azimuth_ = 0.0f, distance_ = 10.0f;
};

class D2Camera final : public IVfxObject::ICamera, public Object {
public:
    D2Camera();
    std::int32_t Update() override;
    IVfxObject::ICameraSet* GetScreenItem() override { return nullptr; }
    bool IsDirty() override { return dirty_ != 0; }
    const Matrix44* GetViewMatrix() override { return &view_; }
    const Matrix44* GetProjectionMatrix() override { return &projection_; }
    const Matrix44* GetBaseViewMatrix() override { return &view_; }
    const Matrix44* GetBaseProjectionMatrix() override { return &projection_; }
    const Vector* GetUp() override;
    const Vector* GetEye() override { return &eye_; }
    const Vector* GetTarget() override { return &target_; }
    float GetAspect() override { return aspect_; }
    float GetFov() override { return fov_; }
    float GetNear() override { return near_; }
    float GetFar() override { return far_; }
    std::uint32_t GetWidth() override { return width_; }
    std::uint32_t GetHeight() override { return height_; }
    std::uint32_t GetCameraId() override { return 1; }
    void SetViewMatrix(const Matrix44&) override {}
    void SetProjectionMatrix(const Matrix44&) override {}
    void SetUp(const Vector&) override {}
    void SetEye(const Vector& eye) override;
    void SetTarget(const Vector& target) override;
    void SetAspect(float aspect) override;
    void SetFov(float radians) override;
    void SetNear(float value) override;
    void SetFar(float value) override;
    void SetWidth(std::uint32_t pixels) override;
    void SetHeight(std::uint32_t pixels) override;
    void SetNearDirect(void*, float value) override { SetNear(value); }
    void SetFarDirect(void*, float value) override { SetFar(value); }
    // Pixels; moves the projection's centre.
    void SetScreenOffset(float x, float y);
    std::uint16_t GetDirtyMask() const { return dirty_; }

private:
    Matrix44 view_, projection_;
    Vector eye_, target_;
    float aspect_, fov_, near_, far_;
    float offsetX_ = 0.0f, offsetY_ = 0.0f;
    std::uint32_t width_, height_;
    std::uint16_t dirty_;
};

}  // namespace Varn::Kiva::Engine::Vfx::Common::Camera
