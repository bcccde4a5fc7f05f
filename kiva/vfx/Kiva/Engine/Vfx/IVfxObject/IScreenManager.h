// The screens of an effects context as the host sees them: screens by id (the engine
// camera's index in the world's camera list), the current one, and how screen cameras follow
// the engine's. Main thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class ICamera;
}

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class ICamera;

class IScreenManager {
public:
    virtual ~IScreenManager() = default;
    // A second screen of one id stops the program; false only when memory ran out.
    virtual bool AddScreen(std::int32_t id) = 0;
    virtual void RemoveScreen(std::int32_t id) = 0;
    // Full: the camera steps too (engine and renderer matrices, camera updates, the calc-after
    // pass). False for an unknown id.
    virtual bool SelectScreen(std::int32_t id, bool full) = 0;
    virtual void CopyScreenCameras(std::int32_t destinationId, std::int32_t sourceId) = 0;
    // Bit 0: screen cameras follow the engine camera; bit 1: the engine camera receives them back.
    virtual void SetCameraMode(std::uint8_t mode) = 0;
    // Camera 0 of the screen at the world camera's position, or null.
    virtual ICamera* FindCameraOfWorldCamera(const ::Varn::Kiva::Engine::Common::ISceneObject::ICamera* camera) = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
