// The scene API's entry of property clips: the record's operands handed to the actor.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cstring>

namespace vireo::scene::api {

namespace {
// Builds the number byte by byte, lowest byte first, so the record needs no alignment and the
// host's byte order does not matter: 10 27 00 00 in hex gives 0x2710, or 10000. Widening to
// unsigned first keeps the shift by 24 out of the sign bit.
std::int32_t readS32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
}  // namespace

// Reads up to byte 51 of the record, so it must hold at least 52 bytes. A null record, no scene
// and no actor all give 0, which a caller cannot tell from a handler that returned 0.
std::int32_t DoActorProperty(std::int32_t object, std::int32_t part, std::int32_t property,
                             const std::uint8_t* record) {
    if (!record) return 0;
    ActionPropOperands operands;
    operands.number = readS32(record + 28);
    operands.value = static_cast<std::uint32_t>(readS32(record + 32));
    char name[17] = {};
    std::memcpy(name, record + 36, 16);  // 16 bytes without a terminator when all are used
    operands.name = FixedName::fromText(name);
    Scene* scene = Scene::getInstance();
    if (!scene) return 0;
    // Lookup and call share one lock, so the pointer is used under the same hold that found it.
    // The missing actor is handled inside the expression, so that both cases reach the unlock.
    scene->lock(Scene::kActorCallLock);
    SceneActor* actor = scene->findActor(object);
    const std::int32_t result = actor ? actor->onActionProperty(part, property, operands) : 0;
    scene->unlock(Scene::kActorCallLock);
    return result;
}

}  // namespace vireo::scene::api

#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::scene::api {

std::uint32_t SetActorSpeedFactor(std::int32_t object, float factor, std::int32_t blend) {
    return detail::postChecked(99, object, detail::f32(factor), detail::i32(blend));
}

void SetActorActionEndCancel(std::int32_t object, std::int32_t value) {
    Scene* scene = Scene::getInstance();
    SceneActor* actor = scene ? scene->findActor(object) : nullptr;
    if (!actor) return;
    actor->lock();
    // The controller is tested after the actor's lock is taken, so the test and the call see the
    // same state.
    if (actor->actionController) actor->actionController->setActionEndCancel(value);
    actor->unlock();
}

float GetActorFloatParam2(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->secondFloat : 0.0f;
}
float GetActorFloatParam3(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->thirdFloat : 0.0f;
}

}  // namespace vireo::scene::api

namespace vireo::scene {

// Needs no scene or actor: the name is looked up through the action player's static function.
std::int32_t findAttachPointIndex(const char* name) {
    return SceneActorActionPlayer::findAttachPoint(name);
}

}  // namespace vireo::scene
