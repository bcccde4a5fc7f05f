// The effects engine's camera and the set of cameras one screen keeps. A camera stores its
// parameters, marks what changed in a 16-bit dirty mask and rebuilds its matrices in Update;
// matrix and vector getters return the camera's own storage. Main thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class ICamera;

// The cameras of one screen (the screen item).
class ICameraSet {
public:
    virtual ~ICameraSet() = default;
    virtual ICamera* GetCamera(std::uint32_t index) = 0;  // of the current buffer
    // Both cameras, through their direct setters.
    virtual void SetNear(float value) = 0;
    virtual void SetFar(float value) = 0;
    virtual void UpdateFromEngine() = 0;
    virtual void PushToEngine() = 0;
    virtual void ApplyToEngine(std::uint32_t index) = 0;
    virtual void ApplyToRenderer(std::uint32_t index) = 0;
    virtual ICamera* GetCameraOfBuffer(std::uint32_t index) = 0;  // the same as GetCamera
    virtual ICamera* GetOtherCamera(std::uint32_t index) = 0;     // of the other buffer
    virtual bool IsActive() = 0;
    virtual void SetActive(bool on) = 0;
    virtual std::int32_t GetScreenId() = 0;
};

// Dirty mask bits.
namespace CameraDirty {
constexpr std::uint16_t kInitial = 0x01, kUp = 0x02, kEye = 0x04, kTarget = 0x08, kAspect = 0x10, kFov = 0x20,
                        kNearFar = 0x40, kSize = 0x80, kScreenOffset = 0x100, kViewSet = 0x1000,
                        kProjectionSet = 0x2000, kAll = 0xff;
}  // namespace CameraDirty

class ICamera {
public:
    virtual ~ICamera() = default;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    virtual std::int32_t Update() = 0;  // 0
    virtual ICameraSet* GetScreenItem() = 0;
    virtual bool IsDirty() = 0;
    virtual const Matrix44* GetViewMatrix() = 0;        // with the modifiers
    virtual const Matrix44* GetProjectionMatrix() = 0;  // with the modifiers
    virtual const Matrix44* GetBaseViewMatrix() = 0;
    virtual const Matrix44* GetBaseProjectionMatrix() = 0;
    virtual const Vector* GetUp() = 0;
    virtual const Vector* GetEye() = 0;
    virtual const Vector* GetTarget() = 0;
    virtual float GetAspect() = 0;
    virtual float GetFov() = 0;  // radians
    virtual float GetNear() = 0;
    virtual float GetFar() = 0;
    virtual std::uint32_t GetWidth() = 0;   // pixels
    virtual std::uint32_t GetHeight() = 0;  // pixels
    virtual std::uint32_t GetCameraId() = 0;
    // A matrix set directly is kept by the next Update.
    virtual void SetViewMatrix(const Matrix44& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix44& matrix) = 0;
    virtual void SetUp(const Vector& up) = 0;
    virtual void SetEye(const Vector& eye) = 0;
    virtual void SetTarget(const Vector& target) = 0;
    virtual void SetAspect(float aspect) = 0;
    virtual void SetFov(float radians) = 0;
    virtual void SetNear(float value) = 0;
    virtual void SetFar(float value) = 0;
    virtual void SetWidth(std::uint32_t pixels) = 0;
    virtual void SetHeight(std::uint32_t pixels) = 0;
    // The caller word (the screen item) is not used.
    virtual void SetNearDirect(void* caller, float value) = 0;
    virtual void SetFarDirect(void* caller, float value) = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
