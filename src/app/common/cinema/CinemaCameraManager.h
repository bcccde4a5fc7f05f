// The 32 cinema cameras that cutscenes, cinema scripts and live events direct the view
// through, with 12 named ids, the saved view of the last deactivated camera and the count of
// camera users that hold the view. Camera ids are 0..31; any other id (the -1 of "none"
// included) makes an operation do nothing and a getter answer its default.
#pragma once
#include <app/common/cinema/CinemaServices.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo::scene {
class SceneObjectControlBase;
}

namespace vireo::cinema {

class CinemaController;
struct CinemaCameraCommandState;

// The followed object of a move: its scene object's name and the position the path was made
// against (the caller's record may carry more behind these).
struct CinemaCameraFollowRecord {
    FixedName object{};
    float reference[4] = {0, 0, 0, 1};
};

struct CinemaCamera {
    static constexpr std::uint32_t kActive = 0x01;
    static constexpr std::uint32_t kPrimary = 0x02;
    static constexpr std::uint32_t kCollision = 0x04;
    static constexpr std::uint32_t kMatrixSet = 0x08;
    static constexpr std::uint32_t kScriptHeld = 0x10;

    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float lookTarget[3] = {0, 0, 0};
    float eye[3] = {0, 0, 0};
    float target[3] = {0, 0, -1};
    float up[3] = {0, 1, 0};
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
    static constexpr std::int32_t kCommandSlots = 32;
    static constexpr std::size_t kCommandSlotSize = 768;
    static constexpr std::int32_t kCommandGroup = 5;

    explicit CinemaCameraManager(CinemaServices* services);
    ~CinemaCameraManager();
    CinemaCameraManager(const CinemaCameraManager&) = delete;
    CinemaCameraManager& operator=(const CinemaCameraManager&) = delete;

    // The controller whose contexts own cameras (their activation flag and camera counts).
    void setController(CinemaController* controller) { controller_ = controller; }
    CinemaController* controller() const { return controller_; }

    // Scene objects "cinemacam%03d"; an object the scene cannot make leaves its id unusable.
    void createCameras();
    void destroyCameras();
    bool hasCamera(std::int32_t id) const;

    // The camera's state: owner, primary (cleared on every other active camera), active and
    // collision flags; currentCamera follows the last activated one. The blend is the Activate
    // command it starts: duration and delay in ms of scene time, a duration at or below 0
    // snaps.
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
    // A context going away stops owning any camera or pending command.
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

    // A spline move over the keys ((x, y, z) triples for eye, target and up; fov count 0: no
    // fov curve), duration in ms of scene time. The first keys are stored at once. A missing
    // camera, a curve with no key or a full command pool refuses the move: the path is not
    // kept and a held task id is given back at once. The command's control id, or -1.
    std::int32_t move(std::int32_t id, const float* eyeKeys, std::int32_t eyeCount, const float* targetKeys,
                      std::int32_t targetCount, const float* upKeys, std::int32_t upCount, const float* fovKeys,
                      std::int32_t fovCount, const float* timeKeys, std::int32_t timeCount, std::uint32_t taskId,
                      bool hasTask, std::int32_t durationMs, const CinemaCameraFollowRecord* follow,
                      bool followDelayed);
    // Every running command on another camera ends at its next update without applying.
    void cancelOthers(std::int32_t id);
    void setEffect(std::int32_t id, bool on);
    void setMode(std::int32_t id, std::int32_t value);
    // The automatic cinema's camera takes the field camera's view and becomes active.
    void takeOverFieldCamera();
    std::int32_t activeControl(std::int32_t id) const;
    bool getLookTarget(std::int32_t id, float out[3]) const;
    std::int32_t runningCommands() const;
    std::int32_t usedCommandSlots() const;

    // The command pool and running list (commands only).
    void* takeCommandSlot();
    static void freeCommandSlot(void* storage);
    void linkCommand(CinemaCameraCommandState* command);
    void unlinkCommand(CinemaCameraCommandState* command);
    // A command's frame of its move, stored as the camera's (flag kMatrixSet), with its fov.
    void storeCommandFrame(CinemaCamera& c, const float eye[3], const float target[3], const float up[3],
                           const float* fov);
    ThreadUtil::MutexEx* cameraLock() const { return &cameraLock_; }
    CinemaServices* services() const { return services_; }

    std::int32_t registerName(const FixedName& name);
    std::int32_t findName(const FixedName& name) const;
    void removeName(const FixedName& name);

    // The first user holding the view and the last one leaving it post scene command 17 and
    // count once among the field camera's cinema camera users.
    void beginOverride();
    void endOverride();
    std::int32_t overrideCount() const { return overrideCount_.load(); }

private:
    CinemaCamera* camera(std::int32_t id) const;
    // The eye and look point corrected for collision (cameraLock_ held).
    void correctForCollision(const CinemaCamera& c, float eye[3], float target[3]);
    // Puts the command on the camera's scene object in place of its current one, or beside it
    // while the current one has not run yet (cameraLock_ held); -1, the command gone, without
    // a scene or a camera object.
    std::int32_t attachCommand(CinemaCamera& c, scene::SceneObjectControlBase* command);
    // Whether the running command of that scene control has had its first update (true when
    // no running command has it).
    bool hasStarted(std::int32_t control) const;
    void dropAllCommands();

    struct CommandSlot {
        CinemaCameraManager* manager = nullptr;
        std::int32_t index = 0;
        alignas(16) unsigned char storage[kCommandSlotSize];
    };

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
    mutable ThreadUtil::MutexEx controllerLock_{};
    CinemaController* controller_ = nullptr;
    CommandSlot commandSlots_[kCommandSlots];
    std::uint32_t commandUsed_ = 0;
    std::int32_t commandCount_ = 0;
    CinemaCameraCommandState* runningHead_ = nullptr;
    std::int32_t runningCount_ = 0;
};

}  // namespace vireo::cinema
