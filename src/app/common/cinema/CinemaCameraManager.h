// The 32 cinema cameras that cutscenes, cinema scripts and live events direct the view
// through, with 12 named ids, the saved view of the last deactivated camera and the count of
// camera users that hold the view. Camera ids are 0..31; any other id (the -1 of "none"
// included) makes an operation do nothing and a getter answer its default.
#pragma once
#include <app/common/cinema/CinemaServices.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <atomic>
#include <cstdint>

namespace vireo::cinema {

struct CinemaCamera {
    static constexpr std::uint32_t kActive = 0x01;
    static constexpr std::uint32_t kPrimary = 0x02;
    static constexpr std::uint32_t kCollision = 0x04;
    static constexpr std::uint32_t kMatrixSet = 0x08;
    static constexpr std::uint32_t kScriptHeld = 0x10;

    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float fov = 60.0f;
    float nearClip = 0.1f;
    float farClip = 1000.0f;
    float aspect = 16.0f / 9.0f;
    std::int32_t sceneObject = -1;
    std::int32_t activeControl = -1;
    std::int32_t index = 0;
    const void* owner = nullptr;
    std::uint32_t flags = 0;
};

class CinemaCameraManager {
public:
    static constexpr std::int32_t kCameraCount = 32;
    static constexpr std::int32_t kNameCount = 12;
    static constexpr std::int32_t kFirstNamedId = 12;
    static constexpr float kCollisionRadius = 0.2f;

    explicit CinemaCameraManager(CinemaServices* services);
    ~CinemaCameraManager();
    CinemaCameraManager(const CinemaCameraManager&) = delete;
    CinemaCameraManager& operator=(const CinemaCameraManager&) = delete;

    // Scene objects "cinemacam%03d"; an object the scene cannot make leaves its id unusable.
    void createCameras();
    void destroyCameras();
    bool hasCamera(std::int32_t id) const;

    // The camera's state: owner, primary (cleared on every other active camera), active and
    // collision flags; currentCamera follows the last activated one. The blend itself is the
    // Activate command's.
    void activate(const void* owner, std::int32_t id, std::int32_t duration, std::int32_t curve, bool active,
                  bool primary, bool collision, std::int32_t delay, std::int32_t extra);
    void setPrimary(std::int32_t id, bool on);
    void setCollision(std::int32_t id);
    void setFov(std::int32_t id, float fov);
    float getFov(std::int32_t id) const;
    std::uint32_t getFlags(std::int32_t id) const;
    const void* getOwner(std::int32_t id) const;
    std::int32_t currentCamera() const { return currentCamera_; }
    // Held cameras of a script cinema make running moves jump to their end.
    void holdForScript(const void* owner, bool release);
    std::int32_t countActive(const void* owner) const;
    bool isCinemaCamera(std::int32_t sceneHandle) const;
    // A context going away stops owning any camera.
    void clearOwner(const void* owner);
    void storeSavedView(const float* matrix, float fov);
    bool hasSavedView() const { return (managerFlags_ & 0x02u) != 0; }

    // The look-at frame from eye to target (the camera's world matrix, flag kMatrixSet) and
    // the projection values; the moves toward them are the camera commands'. With the
    // collision flag the eye is first pulled out of the geometry the field camera's sweeps
    // meet (radius kCollisionRadius); an eye on its target keeps its place.
    void setLookAt(std::int32_t id, const float eye[3], const float target[3], const float up[3]);
    void setProjection(std::int32_t id, float fov, float nearClip, float farClip, float aspect);
    // The stored world matrix, rows of four (false: no such camera, out untouched).
    bool getMatrix(std::int32_t id, float out[16]) const;
    // The depth 0..1 perspective of the stored projection (fov in degrees, near at least
    // 0.1), rows of four (false: no such camera, out untouched).
    bool getProjectionMatrix(std::int32_t id, float out[16]) const;

    std::int32_t registerName(const FixedName& name);
    std::int32_t findName(const FixedName& name) const;
    void removeName(const FixedName& name);

    // The first user holding the view and the last one leaving it post scene command 17.
    void beginOverride();
    void endOverride();
    std::int32_t overrideCount() const { return overrideCount_.load(); }

private:
    CinemaCamera* camera(std::int32_t id) const;
    // The eye and look point corrected for collision (cameraLock_ held).
    void correctForCollision(const CinemaCamera& c, float eye[3], float target[3]);

    CinemaServices* services_;
    CinemaCamera* cameras_[kCameraCount] = {};
    FixedName names_[kNameCount] = {};
    std::uint32_t nameUsed_ = 0;
    std::int32_t nameCount_ = 0;
    std::atomic<std::int32_t> overrideCount_{0};
    float savedMatrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float savedFov_ = 60.0f;
    std::uint32_t managerFlags_ = 0;
    std::int32_t currentCamera_ = -1;
    mutable ThreadUtil::MutexEx cameraLock_{};
};

}  // namespace vireo::cinema
