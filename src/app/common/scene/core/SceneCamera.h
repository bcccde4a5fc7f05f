// What the scene's camera code needs from the layers above it (the engine screen, the debug
// tools, the engine views, the listener, the effect pools). The game installs one object
// (setCameraServices); until then every answer is "absent": a screen of no size, no debug
// pad, no engine camera. Called on the main thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

class ISceneCameraServices {
public:
    virtual ~ISceneCameraServices() = default;
    // The engine screen's size in pixels; 0 when there is no screen.
    virtual std::uint32_t screenWidth() { return 0; }
    virtual std::uint32_t screenHeight() { return 0; }
    // The application's debug flag word (0x1000: the debug camera may be used).
    virtual std::uint32_t appDebugFlags() { return 0; }
    // Whether a debug pad exists, and whether it reports the button bit this frame.
    virtual bool hasDebugPad() { return false; }
    virtual bool debugPadPressed(std::uint32_t /*bit*/) { return false; }
    // The debug pad's game-input switch: 0 takes the pad from the game, 1 gives it back.
    virtual void setDebugPadGameInput(std::int32_t /*on*/) {}
    // The system time in milliseconds.
    virtual std::uint32_t systemMilliseconds();
    // The global debug-text switch (bit 21 of debug option word 0).
    virtual bool debugTextOn();
    // The debug text printer: one line at pixel (x, y) for this frame.
    virtual void drawDebugText(const char* /*text*/, float /*x*/, float /*y*/, const float /*rgba*/[4]) {}
    // The engine driver camera "drv_cam": its mode (1 normal, 3 debug-driven).
    virtual void setDriverCameraMode(std::int32_t /*mode*/) {}
    // The field's player camera: whether it blocks the sway ("field_camera" only).
    virtual bool isPlayerCameraSwayBlocked() { return false; }

    // What the camera evaluation feeds each frame.
    // The scene's engine camera: whether it exists, and its view and projection.
    virtual bool hasEngineCamera() { return false; }
    virtual void setEngineView(const Varn::Kiva::Engine::Math::Matrix44& /*view*/,
                               const Varn::Kiva::Engine::Math::Matrix44& /*projection*/) {}
    // The GUI's camera-live bit.
    virtual void setGuiCameraLive(bool /*live*/) {}
    // A screen-environment switch of the scene API.
    virtual void setScreenEnvSwitch(std::int32_t /*index*/, bool /*on*/, std::int32_t /*flag*/) {}
    // The game sound's listener: placed at the camera (with its sound-aim point, or null), or reset.
    virtual void placeListener(const Varn::Kiva::Engine::Math::Matrix44& /*camera*/,
                               const Varn::Kiva::Engine::Math::Vector* /*aim*/) {}
    virtual void resetListener() {}
    // The listener's position; false (out untouched) without a listener.
    virtual bool listenerPosition(Varn::Kiva::Engine::Math::Vector& /*out*/) { return false; }
    // The main state machine's state (-1 when there is none) and the special view mode.
    virtual std::int32_t mainState() { return -1; }
    virtual bool specialViewMode() { return false; }
    // The application's listener point, written with a mode and a weight.
    virtual void setListenerPoint(const Varn::Kiva::Engine::Math::Vector& /*point*/, std::int32_t /*mode*/,
                                  float /*weight*/) {}
    // The effect pools: the focus record (sent, cleared) and the camera of the frame.
    virtual void sendEffectFocus(float /*distance*/) {}
    virtual void clearEffectFocus() {}
    virtual void setEffectCamera(const Varn::Kiva::Engine::Math::Vector& /*position*/,
                                 const Varn::Kiva::Engine::Math::Vector& /*direction*/,
                                 const Varn::Kiva::Engine::Math::Vector& /*up*/, float /*fov*/,
                                 float /*subFov*/) {}
    // The scene data sheet's screen-environment camera input.
    virtual void setScreenEnvCamera(const Varn::Kiva::Engine::Math::Matrix44& /*camera*/) {}
    // The field-battle record (false: none) and the camera matrix the field-battle service keeps.
    virtual bool fieldBattleInfo(std::uint32_t* /*flags*/, std::int32_t* /*id*/) { return false; }
    virtual void fieldBattleCameraMatrix(Varn::Kiva::Engine::Math::Matrix44& out) { out.setIdentity(); }

    // The engine screen manager's main view camera: whether it exists and is ready, and its
    // setters in the order the scene calls them.
    virtual bool mainViewCameraReady() { return false; }
    virtual void setViewNearFar(float /*nearPlane*/, float /*farPlane*/) {}
    virtual void setViewMatrix(const Varn::Kiva::Engine::Math::Matrix44& /*view*/) {}
    virtual void setViewFieldOfView(float /*fov*/, float /*third*/) {}
    virtual void setViewProjection(const Varn::Kiva::Engine::Math::Matrix44& /*projection*/) {}
    virtual void setViewVectors(const Varn::Kiva::Engine::Math::Vector /*vectors*/[3]) {}
    // The driver camera's view matrix (identity without one).
    virtual void driverCameraView(Varn::Kiva::Engine::Math::Matrix44& out) { out.setIdentity(); }
};

// Borrowed until replaced; null restores the absent services.
void setCameraServices(ISceneCameraServices* services);
ISceneCameraServices& cameraServices();

// Maps a point through a view-projection matrix to screen pixels: 0 (out untouched) when the
// point's w is not above 0, else 1 with out = ((x + 1) / 2 width, (1 - y) / 2 height).
std::int32_t projectPoint(float out[2], const Varn::Kiva::Engine::Math::Vector& point,
                          const Varn::Kiva::Engine::Math::Matrix44& viewProjection);

}  // namespace vireo::scene
