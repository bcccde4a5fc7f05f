// The game's camera listener: cutscene cameras named through the cinema camera manager's 12
// named ids and placed through its cameras, handed on to the world's camera of the same name.
// A name that finds no free id makes no camera (null; the world's cameras are not touched).
// Cameras activate for the cinema context that owns the clip's schedule (none: no owner).
// Scheduler thread.
#pragma once
#include <Kiva/Engine/Cut/Listeners/CutCameraListener.h>

#include <cstdint>

namespace vireo::cinema {

class CinemaCameraManager;

// The blocks the camera listener hands over with scene command 199 come from the global heap
// under this label and go back through deleteBoundCameraBlock.
inline constexpr const char* kBoundCameraBlockLabel = "Vireo.Cinema.BoundCamera";
void deleteBoundCameraBlock(void* block);
// Blocks handed over and not yet deleted (a leak or a double delete shows here).
std::int32_t liveBoundCameraBlocks();
// A clip that goes away (released or destroyed) withdraws its hand-overs still waiting in the
// scene's list: their command then reaches no clip and only frees the block. The scene asks
// before it touches the clip: whether the clip has one that is not withdrawn, and whether
// this block is. Any thread.
void withdrawBoundCameraHandOvers(const void* clip);
bool boundCameraClipWaiting(const void* clip);
bool boundCameraBlockWaiting(const void* block);

class CutCameraListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutCameraListener {
public:
    using Base = ::Varn::Kiva::Engine::Cut::Listeners::CutCameraListener;
    // The manager must outlive the listener.
    explicit CutCameraListener(CinemaCameraManager& cameras) : cameras_(cameras) {}
    ~CutCameraListener() override = default;

    // "CutCam%8p" of the clip, at most size - 1 characters.
    std::int32_t MakeCameraName(IClip* clip, IScheduleActor* actor, ResourceReference* reference, char* buffer,
                                std::size_t size) override;
    // value2 (value for the simple form) non-zero turns collision on for the new id.
    ICamera* CreateCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* name,
                          std::int32_t value1, std::int32_t value2) override;
    ICamera* CreateCameraSimple(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* name,
                                std::int32_t value) override;
    // Only names the manager holds.
    ICamera* FindCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* name) override;
    void DeleteCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* name) override;
    void SetCameraActive(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                         std::int32_t active) override;
    void SetCameraLookAt(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                         const Vector& position, const Vector& target, const Vector& up) override;
    void SetCameraMatrix(IClip*, IScheduleActor*, ICamera*, const char*, const Matrix44&) override {}
    bool SetCameraLens(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name, float nearClip,
                       float farClip, float aspect, float fieldOfView) override;
    void SetCameraProjection(IClip*, IScheduleActor*, ICamera*, const char*, const Matrix44&) override {}
    void OnCameraSwitching(IClip*, IScheduleActor*, ResourceReference*, ICamera*, const char*, const std::int64_t*,
                           const CutCameraParameter*, const CutCameraParameter*) override {}
    void OnCameraActive(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                        std::int32_t flag) override;
    void OnCameraDeactive(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name) override;
    // Hands the record's leading bytes over to the scene in a new block with command 199, which
    // applies it back to the clip in the scene's update and frees it (true). Without a scene
    // nothing would run the command: no block, and the clip places the camera itself (false).
    bool ApplyBoundCamera(IClip* clip, Scheduler* schedule, const BoundCameraRecord& record) override;

    // The world cameras' priority the cutscene gives a camera it creates (4) or makes simply (2).
    static constexpr std::int32_t kCreatedMode = 4, kSimpleMode = 2;

private:
    ICamera* create(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* name,
                    std::int32_t mode, bool collision);
    std::int32_t idOf(const char* name) const;

    CinemaCameraManager& cameras_;
};

}  // namespace vireo::cinema
