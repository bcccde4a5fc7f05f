/*
 * Keeps each cutscene camera in two places under one name: an id in the cinema camera manager,
 * which supplies the matrices, and a camera in the world, which receives them. Creation registers
 * the name first, and later calls look the id up again by name, so no id is stored here.
 * Bound-camera records take another path: each is copied into a heap block, listed in gHandOvers
 * and given to the scene, and stays listed until deleteBoundCameraBlock. A mutex guards that list
 * because its functions may be called from any thread.
 */
#include <app/common/cinema/CutCameraListener.h>

#include <app/common/cinema/CinemaCameraManager.h>
#include <app/common/cinema/CinemaListeners.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GlobalNew.h>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/Plugins/ICutCameraListener.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vireo::cinema {

namespace {

using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

std::atomic<bool> gBoundSaid{false};
std::atomic<std::int32_t> gLiveBlocks{0};

// One block on its way to the scene. Both pointers serve only as keys for comparison and are not
// followed here, so an entry may outlive its clip.
struct HandOver {
    const void* clip;
    const void* block;
    bool withdrawn;
};
std::mutex gHandOverLock;
std::vector<HandOver> gHandOvers;

FixedName nameOf(const char* text) { return FixedName::fromText(text ? text : ""); }

Matrix44 matrixOf(const float m[16]) {
    Matrix44 out;
    for (int r = 0; r < 4; ++r) out[r] = Vector{m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]};
    return out;
}

const void* ownerOf(CutCameraListener::IClip* clip) {
    return clip ? cinemaContextOf(clip->GetScheduler()) : nullptr;
}

}  // namespace

std::int32_t CutCameraListener::MakeCameraName(IClip* clip, IScheduleActor*, ResourceReference*, char* buffer,
                                               std::size_t size) {
    if (!buffer || size == 0) return 0;
    std::memset(buffer, 0, size);
    // The clip's address keeps the names of two camera clips apart.
    const int n = std::snprintf(buffer, size, "CutCam%8p", static_cast<const void*>(clip));
    if (n < 0) return 0;
    // snprintf returns the length the full text would have had. A text of 16 characters in a
    // buffer of 10 is cut to 9, and 9 is returned.
    return static_cast<std::size_t>(n) < size ? n : static_cast<std::int32_t>(size - 1);
}

std::int32_t CutCameraListener::idOf(const char* name) const { return name ? cameras_.findName(nameOf(name)) : -1; }

CutCameraListener::ICamera* CutCameraListener::create(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                                      const char* name, std::int32_t mode, bool collision) {
    if (!name) return nullptr;
    // A name that finds no id makes no camera, so no world camera is left without its id.
    const std::int32_t id = cameras_.registerName(nameOf(name));
    if (id < 0) return nullptr;
    // The Base calls go past this class's own FindCamera, whose id check is not needed after the
    // registration. A world camera that already has the name is reused, and its priority is
    // overwritten with the new mode.
    ICamera* camera = Base::FindCamera(clip, actor, reference, name);
    if (!camera) camera = Base::CreateCamera(clip, actor, reference, name, 0, 0);
    if (camera) camera->SetPriority(mode);
    // Can only turn collision on: false leaves the id's setting as it is.
    if (collision) cameras_.setCollision(id);
    return camera;
}

CutCameraListener::ICamera* CutCameraListener::CreateCamera(IClip* clip, IScheduleActor* actor,
                                                            ResourceReference* reference, const char* name,
                                                            std::int32_t, std::int32_t value2) {
    return create(clip, actor, reference, name, kCreatedMode, value2 != 0);
}

CutCameraListener::ICamera* CutCameraListener::CreateCameraSimple(IClip* clip, IScheduleActor* actor,
                                                                  ResourceReference* reference, const char* name,
                                                                  std::int32_t value) {
    return create(clip, actor, reference, name, kSimpleMode, value != 0);
}

CutCameraListener::ICamera* CutCameraListener::FindCamera(IClip* clip, IScheduleActor* actor,
                                                          ResourceReference* reference, const char* name) {
    return idOf(name) >= 0 ? Base::FindCamera(clip, actor, reference, name) : nullptr;
}

void CutCameraListener::DeleteCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                     const char* name) {
    if (!name) return;
    // Asked through Base so that a world camera is deleted even when the manager does not hold its
    // name; the manager's name is removed in either case.
    if (Base::FindCamera(clip, actor, reference, name)) Base::DeleteCamera(clip, actor, reference, name);
    cameras_.removeName(nameOf(name));
}

void CutCameraListener::SetCameraActive(IClip*, IScheduleActor*, ICamera* camera, const char*, std::int32_t) {
    if (camera) camera->SetPriority(kCreatedMode);
}

void CutCameraListener::SetCameraLookAt(IClip*, IScheduleActor*, ICamera* camera, const char* name,
                                        const Vector& position, const Vector& target, const Vector& up) {
    const std::int32_t id = idOf(name);
    const float eye[3] = {position.x, position.y, position.z};
    const float aim[3] = {target.x, target.y, target.z};
    const float top[3] = {up.x, up.y, up.z};
    cameras_.setLookAt(id, eye, aim, top);
    float frame[16];
    if (!camera || !cameras_.getMatrix(id, frame)) return;
    Matrix44 view;
    // The world camera takes a view matrix, the inverse of the camera's placement, so the
    // manager's matrix is inverted before it is passed on.
    matrixOf(frame).inverseRigid(view);
    camera->SetViewMatrix(view);
}

bool CutCameraListener::SetCameraLens(IClip*, IScheduleActor*, ICamera* camera, const char* name, float nearClip,
                                      float farClip, float aspect, float fieldOfView) {
    const std::int32_t id = idOf(name);
    cameras_.setProjection(id, fieldOfView, nearClip, farClip, aspect);
    float projection[16];
    if (camera && cameras_.getProjectionMatrix(id, projection)) camera->SetProjectionMatrix(matrixOf(projection));
    return true;
}

void CutCameraListener::OnCameraActive(IClip* clip, IScheduleActor*, ICamera*, const char* name, std::int32_t flag) {
    // Only the low byte of flag counts: 0x101 passes true, 0x100 passes false.
    cameras_.activate(ownerOf(clip), idOf(name), 0, 0, true, false, (flag & 0xFF) != 0, 0, 0);
}

void CutCameraListener::OnCameraDeactive(IClip* clip, IScheduleActor*, ICamera*, const char* name) {
    cameras_.activate(ownerOf(clip), idOf(name), 0, 0, false, false, false, 0, 0);
}

bool CutCameraListener::ApplyBoundCamera(IClip* clip, Scheduler* schedule, const BoundCameraRecord& record) {
    if (!clip || !schedule) return false;
    if (!scene::Scene::getInstance()) {
        if (!gBoundSaid.exchange(true))
            debugPrintf("[CinemaCutSceneListener] no scene runs the bound-camera command: clips place the camera\n");
        return false;
    }
    void* block = allocateTagged(BoundCameraRecord::kHandOverLength, kBoundCameraBlockLabel);
    if (!block) return false;
    gLiveBlocks.fetch_add(1);
    std::memcpy(block, static_cast<const void*>(&record), BoundCameraRecord::kHandOverLength);
    {
        // The entry must be in the list before the scene gets the block, or
        // boundCameraBlockWaiting could answer false for a live hand-over. The lock ends before
        // ApplyCameraClip, since deleteBoundCameraBlock takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(gHandOverLock);
        gHandOvers.push_back({static_cast<const void*>(clip), block, false});
    }
    scene::api::ApplyCameraClip(clip, schedule, block);
    return true;
}

void deleteBoundCameraBlock(void* block) {
    if (!block) return;
    {
        std::lock_guard<std::mutex> lock(gHandOverLock);
        // The entry goes before the memory does: once freed, the address may be given to a new
        // block, whose entry a late erase would remove.
        std::erase_if(gHandOvers, [block](const HandOver& h) { return h.block == block; });
    }
    gLiveBlocks.fetch_sub(1);
    ::operator delete(block);
}

// Marks the entries instead of erasing them, because the blocks are still with the scene;
// deleteBoundCameraBlock erases them. Matching is by address, so the pointer must be the one the
// clip has as an IClip.
void withdrawBoundCameraHandOvers(const void* clip) {
    std::lock_guard<std::mutex> lock(gHandOverLock);
    for (HandOver& h : gHandOvers)
        if (h.clip == clip) h.withdrawn = true;
}

bool boundCameraClipWaiting(const void* clip) {
    std::lock_guard<std::mutex> lock(gHandOverLock);
    return std::any_of(gHandOvers.begin(), gHandOvers.end(),
                       [clip](const HandOver& h) { return h.clip == clip && !h.withdrawn; });
}

// Needed beside the clip question: a new clip can get the address of a withdrawn one, and then
// only the block tells the old hand-over from the new.
bool boundCameraBlockWaiting(const void* block) {
    std::lock_guard<std::mutex> lock(gHandOverLock);
    return std::any_of(gHandOvers.begin(), gHandOvers.end(),
                       [block](const HandOver& h) { return h.block == block && !h.withdrawn; });
}

std::int32_t liveBoundCameraBlocks() { return gLiveBlocks.load(); }

}  // namespace vireo::cinema
