/*
 * Applies an engine cutscene's requests on a schedule actor to the cinema actor behind it. Most
 * methods first turn the schedule actor into a pool index with resolveCinemaActor, where a
 * negative value means none, and then call the cinema API with it. The sound, readiness and joint
 * methods go one step further, from the index to a scene object, where -1 means none. Sound
 * requests for an actor outside the pool fall back to the engine's own body. Nothing is kept
 * between calls except two flags that limit messages to one.
 */
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/cutclip/CutClipVireoProxyActor.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/sound/driver/SoundControllerProxy.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace vireo::cinema {

namespace {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

constexpr const char* kSource = "CinemaCutSceneListener";
constexpr std::uint32_t kRoleProgrammer = 3, kRoleEvent = 20, kRoleScene = 22, kRolePlanner = 23;
std::atomic<bool> gActionPartSaid{false};
std::atomic<bool> gNamedSoundSaid{false};

// The engine log's form of a cinema listener warning: the text with "\n", in 1,024 bytes.
void engineWarning(int level, const char* format, int value) {
    // snprintf gets one byte less than the array, so its text is at most 1,022 characters and
    // strcat has room for the newline and the terminator.
    char line[1024];
    std::snprintf(line, sizeof line - 1, format, value);
    std::strcat(line, "\n");
    ::Varn::Kiva::Engine::EngineLog(line, level);
}

const char* typeName(const Sched::IScheduleActor* actor) {
    const auto* base = dynamic_cast<const Sched::ActorBase*>(actor);
    return base ? base->GetType().Name() : "";
}

const char* actorName(const Sched::IScheduleActor* actor) {
    const auto* engine = actor ? actor->GetIActor() : nullptr;
    const char* name = engine ? engine->GetName() : nullptr;
    return name ? name : "";
}

// The scene and its object for a sound operation, each missing one reported at its line.
bool soundTarget(const Sched::IScheduleActor* actor, int noActorLine, int noSceneLine) {
    // The actor is checked before the scene, so when both are missing only the actor is reported.
    // The two line arguments let each caller's report carry its own numbers.
    if (!actor || !actor->GetIActor()) {
        reportDebugError(nullptr, kSource, noActorLine, kRoleProgrammer,
                         "IScheduleActor から ISceneObject:IActor が取得できない。 actorName=[%s]", actorName(actor));
        return false;
    }
    if (!scene::Scene::getInstance()) {
        reportDebugError(nullptr, kSource, noSceneLine, kRoleScene, "Sceneインスタンスが破棄されている");
        return false;
    }
    return true;
}

// The scene object of a bound cinema actor, the two missing steps reported at their lines.
bool boundSceneActor(std::int32_t index, int noObjectLine, int noActorLine) {
    // Two separate failures are told apart: the cinema actor may have no scene object, or have one
    // that is not an actor. Callers rule out a negative index before this.
    const std::int32_t object = api::GetActorSceneObject(index);
    if (object == -1) {
        reportDebugError(nullptr, kSource, noObjectLine, kRoleProgrammer, "SceneObjectが取得できない");
        return false;
    }
    if (!scene::api::IsActor(object)) {
        reportDebugError(nullptr, kSource, noActorLine, kRoleProgrammer, "SceneObject -> SceneActor の変換ができない");
        return false;
    }
    return true;
}

}  // namespace

std::int32_t CutCharacterListener::resolveCinemaActor(const IScheduleActor* actor) {
    // A game proxy keeps the name of the cinema actor it lends from its bind on, before its
    // character's engine actor exists; that actor's own name is its model's, not the cinema's.
    if (const auto* proxy = dynamic_cast<const cutclip::VireoProxyActor*>(actor); proxy && !proxy->boundName.isEmpty())
        return api::FindActorIndex(proxy->boundName);
    // Reached by actors that are not game proxies and by a proxy with an empty bound name.
    const auto* engine = actor ? actor->GetIActor() : nullptr;
    const char* name = engine ? engine->GetName() : nullptr;
    if (!name) return -1;
    return api::FindActorIndex(FixedName::fromText(name, std::strlen(name)));
}

bool CutCharacterListener::ConstrainActor(IClip*, IScheduleActor* actor, IScheduleActor* target, std::int32_t joint,
                                          const Vector& offsetPosition, const Vector& offsetRotation,
                                          std::int32_t option) {
    // The type name has 10 characters and up to 15 are compared, so the terminator takes part and
    // only an exact match gives 0: ProxyActor2 fails at the eleventh character. The two results
    // are joined with OR, so compared is 0 only when both actors match.
    const int compared = std::strncmp(typeName(actor), "ProxyActor", 15) | std::strncmp(typeName(target), "ProxyActor", 15);
    if (compared != 0) return true;
    const std::int32_t constrained = resolveCinemaActor(actor);
    const std::int32_t holder = resolveCinemaActor(target);
    // The answer is false for two proxies even when one of them has no cinema actor and nothing is
    // constrained.
    if (constrained >= 0 && holder >= 0) {
        // The holder comes first here, the reverse of this method's own parameters. The offsets
        // travel in a command of their own to the constrained actor.
        api::ConstrainActor(holder, constrained, joint, option);
        api::SendActorCommand198(constrained, offsetPosition, offsetRotation);
    }
    return false;
}

void CutCharacterListener::UnconstrainActor(IClip*, IScheduleActor* actor) {
    api::SendActorCommand126(resolveCinemaActor(actor));
}

// The game's bind clips bind and unbind proxies and the cinema actor pool makes models: an
// engine clip asking for them is a schedule the game cannot play.
bool CutCharacterListener::BindProxyActor(IClip*, IScheduleActor*) {
    plat::os::fatal("[CinemaCutSceneListener] BindProxyActor is the game's bind clip's");
}
bool CutCharacterListener::UnbindProxyActor(IClip*, IScheduleActor*) {
    plat::os::fatal("[CinemaCutSceneListener] UnbindProxyActor is the game's unbind clip's");
}
void CutCharacterListener::CreateModel(IClip*, IScheduleActor*) {
    plat::os::fatal("[CinemaCutSceneListener] CreateModel: cinema actors come from the actor pool");
}
void CutCharacterListener::DeleteModel(IClip*, IScheduleActor*) {
    plat::os::fatal("[CinemaCutSceneListener] DeleteModel: cinema actors go back to the actor pool");
}

bool CutCharacterListener::IsVisible(IClip*, IScheduleActor* actor) {
    const std::int32_t index = resolveCinemaActor(actor);
    return index >= 0 && api::IsActorStateClear(index);
}

void CutCharacterListener::SetVisible(IClip*, IScheduleActor* actor, bool visible) {
    const std::int32_t index = resolveCinemaActor(actor);
    if (index < 0) {
        engineWarning(2, "[WARNING] SetVisible() [CinemaActorHandle < 0] %d", index);
        return;
    }
    // SetVisibleWithAttached makes the same two calls with 1 in place of 0.
    if (visible)
        api::ResumeActor(index, 0);
    else
        api::PauseActor(index, 0);
}

void CutCharacterListener::SetVisibleWithAttached(IClip*, IScheduleActor* actor, Scheduler*, bool on) {
    const std::int32_t index = resolveCinemaActor(actor);
    if (on)
        api::ResumeActor(index, 1);
    else
        api::PauseActor(index, 1);
}

CutCharacterListener::Vector CutCharacterListener::GetPosition(IClip*, IScheduleActor* actor) {
    Matrix44 matrix;
    // Without a cinema actor nothing overwrites the identity, and the fourth row read below is
    // then (0, 0, 0, 1).
    matrix.setIdentity();
    const std::int32_t index = resolveCinemaActor(actor);
    if (index >= 0) api::GetActorMatrix(index, &matrix);
    return matrix[3];
}

void CutCharacterListener::SetPosition(IClip*, IScheduleActor* actor, const Vector& position, bool immediate) {
    api::SetActorPosition(resolveCinemaActor(actor), position, immediate ? 1 : 0);
}

// The result is not a rotation quaternion: x, y and z hold Euler angles and w is 0. It can go back
// through SetRotation, which reads the same three slots and ignores w, but quaternion arithmetic
// on it gives wrong rotations.
CutCharacterListener::Quaternion CutCharacterListener::GetRotation(IClip*, IScheduleActor* actor) {
    Matrix44 matrix;
    matrix.setIdentity();
    const std::int32_t index = resolveCinemaActor(actor);
    if (index >= 0) api::GetActorMatrix(index, &matrix);
    Vector angles;
    matrix.toEuler(angles);
    return Quaternion{angles.x, angles.y, angles.z, 0.0f};
}

void CutCharacterListener::SetRotation(IClip*, IScheduleActor* actor, const Quaternion& angles) {
    Matrix44 rotation;
    rotation.makeRotationEuler(angles.x, angles.y, angles.z);
    api::SetActorRotation(resolveCinemaActor(actor), rotation);
}

CutCharacterListener::Vector CutCharacterListener::GetScale(IClip*, IScheduleActor* actor) {
    Vector vector{0.0f, 0.0f, 0.0f, 0.0f};
    api::GetActorVector(resolveCinemaActor(actor), &vector);
    return vector;
}

void CutCharacterListener::SetScale(IClip*, IScheduleActor* actor, const Vector& vector) {
    api::SetActorVector(resolveCinemaActor(actor), vector);
}

bool CutCharacterListener::IsActorReady(IClip*, IScheduleActor* actor) {
    const std::int32_t index = resolveCinemaActor(actor);
    // Each step is taken only if the one before succeeded, so an unbound actor, a missing scene
    // object or one without an action controller answers false instead of being followed through
    // null.
    const std::int32_t object = index < 0 ? -1 : api::GetActorSceneObject(index);
    scene::SceneActor* target = object == -1 ? nullptr : scene::api::FindActor(object);
    if (!target || !target->actionController) return false;
    // A cinema actor binds the character's main part.
    const scene::SceneActorActionPlayer* part = target->actionController->getPart(0);
    return part && part->isActive();
}

void CutCharacterListener::SetFootSoundEnabled(IClip*, IScheduleActor*, bool) {
    if (!gActionPartSaid.exchange(true))
        debugPrintf("[CinemaCutSceneListener] no operation of the action parts takes the cinema's part value yet\n");
}

void CutCharacterListener::CheckConstrainJoint(IClip* clip, IScheduleActor* actor, const char* elementId,
                                               const ::Varn::Kiva::Engine::Sd::Driver::SoundController* sound,
                                               ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) {
    // No sound means nothing to bind and is passed over in silence, while a missing element name
    // is reported.
    if (!sound) return;
    if (!elementId || elementId[0] == '\0') {
        reportDebugError(nullptr, kSource, 432, kRolePlanner,
                         "%s():  SE bind error. There is no element of the bind object. elementId=[%s]",
                         "vireo::cinema::CutCharacterListener::BindConstrainSE", elementId ? elementId : "");
        return;
    }
    // The scene must exist even for an actor outside the pool: the fallback to the engine's body
    // comes after this check.
    if (!soundTarget(actor, 437, 442)) return;
    const std::int32_t index = resolveCinemaActor(actor);
    if (index < 0) {
        Base::CheckConstrainJoint(clip, actor, elementId, sound, node);
        return;
    }
    if (!boundSceneActor(index, 458, 463)) return;
    // The scene actor keeps its own reference on the sound through the handle.
    const char* name = node ? node->GetName() : nullptr;
    // Built before the lock, so the actor is locked only while the sound is added. A node without
    // a name, or no node, gives the handle an empty name.
    const sound::SoundHandle handle(sound::driver::createSoundControllerProxy(sound->GetId()),
                                    FixedName::fromText(name ? name : ""));
    if (scene::SceneActor* target = scene::api::FindActor(api::GetActorSceneObject(index))) {
        // The lock is released by hand, so a return placed between these calls would leave the
        // actor locked.
        target->lock();
        target->bindSe(handle, FixedName::fromText(elementId, std::strlen(elementId)));
        target->unlock();
    }
}

void CutCharacterListener::CharacterHook23(IClip* clip, IScheduleActor* actor, const char* name, float value) {
    if (!soundTarget(actor, 478, 483)) return;
    const std::int32_t index = resolveCinemaActor(actor);
    if (index < 0) {
        Base::CharacterHook23(clip, actor, name, value);
        return;
    }
    if (!boundSceneActor(index, 495, 500)) return;
    if (!gNamedSoundSaid.exchange(true))
        debugPrintf("[CinemaCutSceneListener] the scene actors have no named sound operation yet\n");
}

std::int32_t CutCharacterListener::GetJointIndex(IClip*, IScheduleActor*, const char* name) {
    // The scene does not name elements to cinemas yet, so every name is one it does not know.
    reportDebugError(nullptr, kSource, 658, kRoleEvent, "カットからのエレメントID指定<%s>が腐ってます。",
                     name ? name : "");
    return 0;
}

// The matrix in out is written only by the last call, so false leaves it as the caller passed it.
bool CutCharacterListener::GetJointMatrix(IClip*, IScheduleActor* actor, std::int32_t index, Matrix44& out) {
    auto* engine = actor ? actor->GetIActor() : nullptr;
    if (!engine) return false;
    // GetJointIndex answers 0 for a name it cannot resolve, so a 0 here can come from such a
    // failed lookup. It is reported, but the matrix of node 0 is still read if the later checks
    // pass.
    if (index == 0)
        reportDebugError(nullptr, kSource, 673, kRoleEvent, "カットからのエレメントIDインデックス<%d>が腐ってます。", 0);
    const std::int32_t object = api::GetActorSceneObject(resolveCinemaActor(actor));
    if (object == -1) {
        char line[1024];
        std::snprintf(line, sizeof line, "[GetHierarchyWorldMatrixByIndex] ActorからObjectHandleが取得できません。%s",
                      actorName(actor));
        ::Varn::Kiva::Engine::EngineLog(line, 3);
        return false;
    }
    // The index comes from schedule data: one outside the actor's hierarchy reads nothing.
    if (index < 0 || index >= engine->GetJointCount()) {
        reportDebugError(nullptr, kSource, 673, kRoleEvent, "カットからのエレメントIDインデックス<%d>が腐ってます。",
                         index);
        return false;
    }
    scene::api::GetObjectNodeMatrix(object, &out, index);
    return true;
}

}  // namespace vireo::cinema
