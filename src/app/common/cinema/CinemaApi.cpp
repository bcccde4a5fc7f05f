#include <app/common/cinema/CinemaApi.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/scene/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::cinema::api {

namespace {

namespace sapi = ::vireo::scene::api;

CinemaActorPool* pool() {
    CinemaController* controller = getCinemaController();
    return controller ? &controller->actorPool() : nullptr;
}

std::int32_t objectOf(std::int32_t index) {
    CinemaActorPool* actors = pool();
    return actors ? actors->getSceneObject(index) : -1;
}

std::atomic<bool> gStateSaid{false};

}  // namespace

std::int32_t CreateActor(const FixedName& name, const FixedName& spec, std::uint32_t flags) {
    CinemaActorPool* actors = pool();
    return actors ? actors->create(name, spec, flags, 0) : -1;
}

void ReleaseActor(std::int32_t index) {
    if (CinemaActorPool* actors = pool()) actors->release(index);
}

std::int32_t FindActorIndex(const FixedName& name) {
    CinemaActorPool* actors = pool();
    return actors ? actors->findByName(name) : -1;
}

std::int32_t GetActorSceneObject(std::int32_t index) { return objectOf(index); }

void GetActorName(std::int32_t index, FixedName* out) {
    if (!out) return;
    CinemaActorPool* actors = pool();
    *out = actors ? actors->getName(index) : FixedName{};
}

void ConstrainActor(std::int32_t indexA, std::int32_t indexB, std::int32_t value, std::int32_t flag) {
    const std::int32_t a = objectOf(indexA);
    const std::int32_t b = objectOf(indexB);
    if (a != -1 && b != -1) sapi::SetObjectConstraint(b, a, value, 0, flag);
}

void SendActorCommand126(std::int32_t index) {
    const std::int32_t object = objectOf(index);
    if (object != -1) sapi::ClearObjectConstraint(object, 0);
}

void SendActorCommand198(std::int32_t index, const Vector& first, const Vector& second) {
    const std::int32_t object = objectOf(index);
    if (object != -1) sapi::SetObjectConstraintOffset(object, first, second, 0);
}

void PauseActor(std::int32_t index, std::uint32_t value) {
    const std::int32_t object = objectOf(index);
    if (object != -1) sapi::PauseObject(object, value);
}

void ResumeActor(std::int32_t index, std::uint32_t value) {
    const std::int32_t object = objectOf(index);
    if (object != -1) sapi::ResumeObject(object, value);
}

bool IsActorStateClear(std::int32_t index) {
    if (objectOf(index) == -1) return false;
    if (!gStateSaid.exchange(true)) debugPrintf("[cinema] the scene does not answer an object's state yet\n");
    return false;
}

void SetActorPosition(std::int32_t index, const Vector& position, std::int32_t flag) {
    const std::int32_t object = objectOf(index);
    if (object == -1) return;
    sapi::SetObjectPosition(object, position, flag);
    if (flag == 0) sapi::SetObjectFlag(object, 37);
}

void GetActorMatrix(std::int32_t index, Matrix44* out) {
    const std::int32_t object = objectOf(index);
    if (object == -1 || !out) return;
    if (sapi::GetObjectMatrix(object, out) == 0) out->setIdentity();
}

void SetActorRotation(std::int32_t index, const Matrix44& rotation) {
    const std::int32_t object = objectOf(index);
    if (object == -1) return;
    const Vector rows[3] = {rotation[0], rotation[1], rotation[2]};
    sapi::SetObjectRotation(object, rows, 0);
    sapi::SetObjectFlag(object, 38);
}

void SetActorVector(std::int32_t index, const Vector& vector) {
    const std::int32_t object = objectOf(index);
    if (object != -1) sapi::SetObjectRequestedPosition(object, vector);
}

void GetActorVector(std::int32_t index, Vector* out) {
    const std::int32_t object = objectOf(index);
    if (object != -1 && out) sapi::GetObjectExtraVector(object, out);
}

}  // namespace vireo::cinema::api
