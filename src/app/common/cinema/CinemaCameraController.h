// The camera commands: scene-object controls attached to a cinema camera's scene object that
// blend into or out of the camera, set its look-at frame, field of view or projection, or move
// it along a spline path. Each runs in the scene update, ends by detaching itself and gives
// back the script task id it holds. Commands live in the camera manager's fixed pool of 32
// slots and never on the general heap; the scene's delete of a finished command returns its
// slot.
#pragma once
#include <app/common/cinema/CinemaCameraManager.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo::cinema {

class CinemaCameraPath;

class ICinemaCameraThreadIdDistribute {
public:
    virtual ~ICinemaCameraThreadIdDistribute() = default;
    virtual std::uint64_t getThreadId() const = 0;
};

// What every command carries, linked in the manager's list of running commands.
struct CinemaCameraCommandState {
    CinemaCameraManager* manager = nullptr;
    CinemaCamera* camera = nullptr;
    // The cinema context that activated the camera; cleared when the context goes.
    const void* owner = nullptr;
    std::uint64_t threadId = 0;
    std::uint32_t taskId = 0;
    bool hasTask = false;
    // Set by the manager (from a script thread): the command ends at its next update without
    // applying anything.
    std::atomic<bool> cancelled{false};
    // Set by its first update in the scene: from then on a later command replaces it.
    std::atomic<bool> started{false};
    CinemaCameraCommandState* prev = nullptr;
    CinemaCameraCommandState* next = nullptr;
    scene::SceneObjectControlBase* record = nullptr;

    // Gives the held task id back once.
    void releaseTask();
};

// Detaches the command from its camera object, clears the camera's control and gives the
// task id back.
void endCameraCommand(CinemaCameraCommandState& state, scene::SceneObjectControlBase& record);

template <class T>
class CinemaCameraController : public scene::SceneObjectControlBase,
                               public scene::SceneObjectControl<T, scene::SceneCamera>,
                               public ICinemaCameraThreadIdDistribute,
                               public CinemaCameraCommandState {
public:
    // Placed only in a pool slot; the scene's delete returns the slot.
    static void* operator new(std::size_t, void* slot) noexcept { return slot; }
    static void operator delete(void* storage) noexcept;
    static void operator delete(void*, void*) noexcept {}

    std::uint64_t getThreadId() const override { return threadId; }
    void update(scene::SceneCamera* object, std::int32_t, std::int32_t) final {
        started = true;
        if (cancelled) {
            end();
            return;
        }
        static_cast<T*>(this)->run(object);
    }

protected:
    CinemaCameraController(CinemaCameraManager& m, CinemaCamera& c);
    ~CinemaCameraController() override;
    void end() { endCameraCommand(*this, *this); }
};

class CinemaCameraControllerActivate;
class CinemaCameraControllerMove;
class CinemaCameraControllerSetMatrix;
class CinemaCameraControllerSetFov;
class CinemaCameraControllerSetProjection;
extern template class CinemaCameraController<CinemaCameraControllerActivate>;
extern template class CinemaCameraController<CinemaCameraControllerMove>;
extern template class CinemaCameraController<CinemaCameraControllerSetMatrix>;
extern template class CinemaCameraController<CinemaCameraControllerSetFov>;
extern template class CinemaCameraController<CinemaCameraControllerSetProjection>;

// Blends into the camera's stored view from the scene's current one, or leaves the camera.
class CinemaCameraControllerActivate final : public CinemaCameraController<CinemaCameraControllerActivate> {
public:
    CinemaCameraControllerActivate(CinemaCameraManager& m, CinemaCamera& c, const void* owner, bool active,
                                   std::int32_t curve, float duration, std::int32_t startTime,
                                   std::int32_t waitUntil);
    void run(scene::SceneCamera* object);

    bool active;
    std::int32_t curve;
    float duration;
    std::int32_t startTime;
    std::int32_t waitUntil;
    std::int32_t state = 0;
    ::Varn::Kiva::Engine::Math::Matrix44 startMatrix{};
    float startFov = 60.0f;
};

// Moves the camera along its path, optionally shifted by two followed objects.
class CinemaCameraControllerMove final : public CinemaCameraController<CinemaCameraControllerMove> {
public:
    static constexpr float kFollowDelayMs = 200.0f;

    CinemaCameraControllerMove(CinemaCameraManager& m, CinemaCamera& c, CinemaCameraPath* path,
                               const CinemaCameraFollowRecord* follow, bool followDelayed);
    ~CinemaCameraControllerMove() override;
    void run(scene::SceneCamera* object);
    // The smoothing of a followed value toward new over a time step of s ms.
    static void smooth(float value[3], const float previous[3], float stepMs);

    CinemaCameraPath* path;
    bool follow;
    bool followDelayed;
    CinemaCameraFollowRecord followRecords[2];
    float previousEye[3] = {0, 0, 0};
    float previousTarget[3] = {0, 0, 0};
    std::int32_t startTime = 0;
};

class CinemaCameraControllerSetMatrix final : public CinemaCameraController<CinemaCameraControllerSetMatrix> {
public:
    CinemaCameraControllerSetMatrix(CinemaCameraManager& m, CinemaCamera& c, const float eye[3],
                                    const float target[3], const float up[3]);
    void run(scene::SceneCamera* object);
    float eye[3];
    float target[3];
    float up[3];
};

class CinemaCameraControllerSetFov final : public CinemaCameraController<CinemaCameraControllerSetFov> {
public:
    CinemaCameraControllerSetFov(CinemaCameraManager& m, CinemaCamera& c, float fov);
    void run(scene::SceneCamera* object);
    float fov;
};

class CinemaCameraControllerSetProjection final
    : public CinemaCameraController<CinemaCameraControllerSetProjection> {
public:
    CinemaCameraControllerSetProjection(CinemaCameraManager& m, CinemaCamera& c, float fov, float nearClip,
                                        float farClip, float third);
    void run(scene::SceneCamera* object);
    float fov;
    float nearClip;
    float farClip;
    float third;
};

// The curve of an activation blend at t in [0, 1]: 1 ease out, 2 ease in, 3 ease in and out,
// anything else linear.
float activationCurve(std::int32_t curve, float t);

}  // namespace vireo::cinema
