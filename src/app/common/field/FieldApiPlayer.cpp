/*
 * The field API functions here fetch the player controller, field root or field camera at the
 * moment of the call, test the pointer and forward, so no pointer is kept between calls. A path
 * search runs in steps under one four-word key: request it, query it or read its waypoint, then
 * release it. StartFieldCamera builds on GetPlayerMatrix and picks one of three sources for the
 * camera. SetNavigationMapFlag differs from its neighbours in going to a host hook.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>

#include <cstring>

namespace vireo::field::api {
namespace {

constexpr std::int32_t kDefaultPathWeight = 100;
constexpr std::int32_t kNavigationFlags = 63;
constexpr float kPi = 3.1415927f;
constexpr float kAbsentCameraFov = 60.0f;  // what a view without a field camera shows

Matrix44 identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

std::uint32_t playerState() {
    PlayerController* player = PlayerController::getInstance();
    return player ? player->stateFlags() : 0;
}

}  // namespace

void GetPlayerMatrix(Matrix44* out) {
    PlayerController* player = PlayerController::getInstance();
    if (!player) {
        *out = identity();
        return;
    }
    // The 16 floats are copied over as raw bytes, so Matrix44 must keep the same element order as
    // copyWorldMatrix.
    float m[16];
    player->copyWorldMatrix(m);
    std::memcpy(out, m, sizeof m);
}

std::int32_t GetPlayerReadyFlags() {
    const PlayerController* player = PlayerController::getInstance();
    return player ? player->readyFlags() : 0;
}

std::int32_t GetPlayerStateBit2() {
    // With state 0x14, bits 2 and 4 set, the shift gives 5 and the mask gives 1.
    return (playerState() >> 2) & 1u;
}

std::int32_t GetPlayerStateBit4() {
    return (playerState() >> 4) & 1u;
}

std::uint32_t ChangePlayerRequestCount(std::int32_t up) {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return 0;
    // Any non-zero up gives 2 * 1 - 1 = 1 and zero gives -1, so the size of up does not matter.
    // The counter moves before the player is looked up, so it keeps count without one.
    root->changeRequestCounter(2 * (up != 0 ? 1 : 0) - 1);
    const PlayerController* player = PlayerController::getInstance();
    // -1 covers both a missing controller and a controller without a scene object.
    const std::int32_t handle = player ? player->playerHandle() : -1;
    if (handle == -1) return 0;
    // The parameter is a level: a counter going from 2 to 1 writes 1 again, and 0 is written once
    // it is no longer above 0.
    return scene::api::SetActorParam(handle, 6, root->requestCounter() > 0 ? 1 : 0);
}

void RequestPlayerPathSearch(const std::uint32_t key[4], const Vector& target, std::uint32_t options) {
    PlayerController* player = PlayerController::getInstance();
    if (!player) return;
    const float point[4] = {target.x, target.y, target.z, target.w};
    player->requestPathSearch(key, point, kDefaultPathWeight, options, 0);
}

std::int32_t QueryPathSearch(const std::uint32_t key[4], std::uint8_t* out) {
    *out = 0;
    PlayerController* player = PlayerController::getInstance();
    // A missing controller reads as a failed search, not as 0.
    if (!player) return PlayerController::kPathFailed;
    // The query also takes a matrix buffer; its content is dropped here and read in
    // GetPathSearchWaypoint.
    float scratch[16];
    return player->queryPathSearch(key, out, scratch, nullptr, false);
}

void GetPathSearchWaypoint(Vector* out, const std::uint32_t key[4]) {
    PlayerController* player = PlayerController::getInstance();
    // Without a controller out keeps its former value, so the caller sets a default beforehand.
    if (!player) return;
    std::uint8_t byte = 0;
    float m[16];
    // Starting from the identity means that a query which writes no matrix yields the point (0, 0,
    // 0, 1).
    const Matrix44 id = identity();
    std::memcpy(m, &id, sizeof m);
    player->queryPathSearch(key, &byte, m, nullptr, false);
    *out = Vector(m[12], m[13], m[14], m[15]);
}

std::int32_t ReleasePathSearch(const std::uint32_t key[4]) {
    PlayerController* player = PlayerController::getInstance();
    return player ? player->releasePathSearchEntry(key) : 0;
}

std::int32_t SetCameraParameterSet(const FixedName& name) {
    FieldCameraController* camera = FieldCameraController::getInstance();
    if (!camera) return 0;
    // The set is selected before its parameters are applied. The result is 0 on both paths and
    // tells the caller nothing.
    camera->setParameterSet(name);
    camera->applyParameters();
    return 0;
}

void StartFieldCamera(std::uint32_t flags, const Matrix44* matrix, const float* fov, std::int32_t blend) {
    FieldCameraController* camera = FieldCameraController::getInstance();
    if (!camera) return;
    Matrix44 player;
    GetPlayerMatrix(&player);
    // A matrix without a fov, or the reverse, counts as neither and falls through to the scene
    // camera.
    if (matrix && fov) {
        camera->resumeFieldCamera(flags, matrix, fov, blend, &player);
        return;
    }
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.zoneCameraHandOver && hooks.zoneCameraHandOver() && scene::Scene::getInstance()) {
        const std::int32_t handle = scene::api::GetCurrentCameraHandle(nullptr);
        Matrix44 from;
        // The tests run from cheap to final: a handle, a live camera, then its matrix, which is
        // used only when the call reports success.
        if (handle != -1 && scene::api::IsCameraLive(handle) && scene::api::GetObjectMatrix(handle, &from)) {
            // The scene keeps the half angle in radians; the field camera takes full degrees.
            const float degrees = scene::api::GetCameraFov(handle, 0) * 180.0f / kPi * 2.0f;
            camera->resumeFieldCamera(flags, &from, &degrees, blend, &player);
            return;
        }
    }
    // The caller's flags and blend are dropped here too; they count only together with a matrix.
    camera->resumeFieldCamera(0, nullptr, nullptr, 0, nullptr);
}

void ResetCameraBehind(const Matrix44& matrix) {
    if (FieldCameraController* camera = FieldCameraController::getInstance()) camera->resetWithRequest(0, matrix);
}

float GetCameraFov() {
    FieldCameraController* camera = FieldCameraController::getInstance();
    return camera ? camera->getFieldOfView() : kAbsentCameraFov;
}

void GetFieldCameraMatrix(Matrix44* out) {
    FieldCameraController* camera = FieldCameraController::getInstance();
    if (camera)
        camera->getCameraMatrix(out, nullptr);
    else
        *out = identity();
}

// The refresh is the camera's forced reset on its next update; bit 17 also cuts the blend short.
void RequestCameraRefresh(std::int32_t setBit17) {
    FieldCameraController* camera = FieldCameraController::getInstance();
    if (!camera) return;
    camera->setForceReset(true);
    if (setBit17) camera->requestCut(true);
}

void SaveNavigationTarget() {
    if (FieldInterface* root = FieldInterface::getInstance()) root->navigationMap().saveTarget();
}

void RestoreNavigationTarget() {
    if (FieldInterface* root = FieldInterface::getInstance()) root->navigationMap().restoreTarget();
}

void SetNavigationMapContext(std::int32_t context) {
    if (FieldInterface* root = FieldInterface::getInstance()) root->navigationMap().setContext(context);
}

void SetNavigationMapFlag(std::int32_t index, std::int32_t value) {
    // The unsigned cast turns -1 into 4294967295, so one comparison rejects both negative and too
    // large indices.
    if (std::uint32_t(index) >= std::uint32_t(kNavigationFlags)) return;
    const FieldHostHooks hooks = fieldHostHooks();
    if (hooks.setNaviMapFlag)
        hooks.setNaviMapFlag(index, value);
    else
        sayAbsentOnce("the database's navigation-map flags");
}

}  // namespace vireo::field::api
