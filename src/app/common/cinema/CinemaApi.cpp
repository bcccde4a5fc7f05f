#include <app/common/cinema/CinemaApi.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/scene/SceneApi.h>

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

std::int32_t GetActorSceneObject(std::int32_t index) {
    return objectOf(index);
}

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
    if (const CinemaActorPool* actors = pool())
        actors->withActor(index, [](const CinemaActor& a) { a.postCommand126(); });
}

void SendActorCommand198(std::int32_t index, const Vector& first, const Vector& second) {
    if (const CinemaActorPool* actors = pool())
        actors->withActor(index, [&](const CinemaActor& a) { a.postCommand198(first, second); });
}

void PauseActor(std::int32_t index, std::uint32_t value) {
    if (const CinemaActorPool* actors = pool())
        actors->withActor(index, [&](const CinemaActor& a) { a.pause(value); });
}

void ResumeActor(std::int32_t index, std::uint32_t value) {
    if (const CinemaActorPool* actors = pool())
        actors->withActor(index, [&](const CinemaActor& a) { a.resume(value); });
}

bool IsActorStateClear(std::int32_t index) {
    const CinemaActorPool* actors = pool();
    return actors && actors->withActor(index, false, [](const CinemaActor& a) { return a.isFlag5Clear(); });
}

void SetActorPosition(std::int32_t index, const Vector& position, std::int32_t flag) {
    if (const CinemaActorPool* actors = pool())
        actors->withActor(index, [&](const CinemaActor& a) { a.setPosition(position, flag); });
}

void GetActorMatrix(std::int32_t index, Matrix44* out) {
    const CinemaActorPool* actors = pool();
    if (actors && out) actors->withActor(index, [&](const CinemaActor& a) { a.getMatrix(out); });
}

void SetActorRotation(std::int32_t index, const Matrix44& rotation) {
    if (const CinemaActorPool* actors = pool())
        actors->withActor(index, [&](const CinemaActor& a) { a.setOverrideMatrix(rotation); });
}

void SetActorVector(std::int32_t index, const Vector& vector) {
    if (const CinemaActorPool* actors = pool())
        actors->withActor(index, [&](const CinemaActor& a) { a.setVector(vector); });
}

void GetActorVector(std::int32_t index, Vector* out) {
    const CinemaActorPool* actors = pool();
    if (actors && out) actors->withActor(index, [&](const CinemaActor& a) { a.getVector(out); });
}

}  // namespace vireo::cinema::api
