/*
 * Gives callers plain functions over the cinema controller, its actor pool, its camera manager,
 * the automatic camera and the cutscene player. The cinema, actor and camera functions look the
 * controller up afresh on each call and keep no pointer, so a controller that comes or goes
 * between calls needs no handling by the caller. Actor calls turn a slot index into a pool entry
 * or a scene object and then forward to that actor or to the scene functions. Skips come in two
 * forms: one runs at once, the other goes through the controller's main queue and ends in the same
 * direct function.
 */
#include <app/common/cinema/CinemaApi.h>

#include <app/common/animation/MotionPlayParam.h>

#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <app/common/scene/api/SceneApi.h>

namespace vireo::cinema::api {

namespace {

namespace sapi = ::vireo::scene::api;

// The pointer leads into the controller itself, so it must not be kept beyond the call that asked
// for it.
CinemaActorPool* pool() {
    CinemaController* controller = getCinemaController();
    return controller ? &controller->actorPool() : nullptr;
}

// Shared by the actor functions that talk to the scene directly. The one value -1 covers both a
// missing controller and whatever slot the pool answers -1 for, so callers need a single test.
std::int32_t objectOf(std::int32_t index) {
    CinemaActorPool* actors = pool();
    return actors ? actors->getSceneObject(index) : -1;
}

// Null has two causes here, no controller or a controller whose services have no main queue; the
// posting functions treat both alike and run the skip directly.
DelegateQueue* mainQueueOf(CinemaController* controller) {
    return controller ? controller->services().mainQueue() : nullptr;
}

// Fits SkipCinemas to the queue's three-word call; none of the words is used, and its answer is
// passed back as the result.
DelegateQueue::Word postedSkips(DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) {
    return DelegateQueue::Word(SkipCinemas());
}

// The name travels in a block of the queue's work heap, freed by the call that reads it.
DelegateQueue::Word postedSkipBlock(DelegateQueue::Word queueWord, DelegateQueue::Word nameWord,
                                    DelegateQueue::Word) {
    // The words arrive in the order PostSkipCinemaBlock posts them: the queue first, because the
    // name must go back to the heap of the same queue it was taken from.
    auto* queue = reinterpret_cast<DelegateQueue*>(queueWord);
    auto* name = reinterpret_cast<FixedName*>(nameWord);
    SkipCinemaBlock(*name);
    // Freed only after the skip has read the name. SkipCinemaBlock looks the controller up again
    // when the call runs, and the block is given back even if there is no controller by then.
    queue->freeWork(name, 0);
    return 0;
}

}  // namespace

// The arguments go to createCinema unchanged. A caller should test the answer for 0 before using
// it as a task id.
std::uint32_t RequestCinema(std::int32_t kind, const FixedName* name, const FixedName* succession,
                            CinemaListener* listener, const float* origin, const FixedName* exitMethod,
                            const FixedName* controlClass, const FixedName* argument,
                            const CinemaController::AutomaticRequest* automaticRequest) {
    CinemaController* controller = getCinemaController();
    return controller ? controller->createCinema(kind, name, succession, listener, origin, exitMethod, controlClass,
                                                 argument, automaticRequest)
                      : 0;
}

void QuitCinema(const FixedName& name) {
    if (CinemaController* controller = getCinemaController()) controller->quitCinema(name);
}

void SetCinemaPlayEnabled(std::uint32_t value) {
    if (CinemaController* controller = getCinemaController()) controller->setPlayEnabled(value);
}

// The flags word is masked with the play bit alone, so other bits that happen to be set do not
// make this true.
bool IsCinemaPlayEnabled() {
    CinemaController* controller = getCinemaController();
    return controller && (controller->flags() & CinemaController::kPlayEnabled) != 0;
}

bool HasSkippableCinema() {
    CinemaController* controller = getCinemaController();
    return controller && controller->hasSkippable();
}

// Walks the controller's linked contexts and stops at the first idle one; an empty list answers
// false.
bool HasIdleCinema() {
    CinemaController* controller = getCinemaController();
    if (!controller) return false;
    for (const CinemaContext* c = controller->firstContext(); c; c = c->next) {
        if (c->isIdle()) return true;
    }
    return false;
}

// The same walk as HasIdleCinema, testing the kind instead of the idle state, so an automatic
// cinema counts whether or not it is idle.
bool HasAutomaticCinema() {
    CinemaController* controller = getCinemaController();
    if (!controller) return false;
    for (const CinemaContext* c = controller->firstContext(); c; c = c->next) {
        if (c->getKind() == 3) return true;
    }
    return false;
}

// Peeks rather than asking for the instance, so a mere question never creates the player. A player
// that exists but holds no objects counts as not playing.
bool IsCutscenePlaying() {
    using ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer;
    CutScenePlayer* player = CutScenePlayer::PeekInstance();
    return player && player->GetObjectCount() > 0;
}

// Asks the id server directly, so unlike its neighbours it does not depend on a controller.
bool IsScriptTaskAlive(std::uint32_t taskId) { return main::ScriptTaskIdServer::isValidId(taskId); }

// The 0 is returned with or without a controller and says nothing about whether a cinema was
// skipped.
std::int32_t SkipCinemas() {
    if (CinemaController* controller = getCinemaController()) controller->skipCinemas(true);
    return 0;
}

// With a queue the skip happens later, so a caller must not expect the cinemas to be gone on
// return.
void PostSkipCinemas() {
    if (DelegateQueue* queue = mainQueueOf(getCinemaController())) {
        queue->postQueued(&postedSkips, nullptr);
    } else {
        // Without a queue the skip runs here, on the caller's own thread; if the controller itself
        // is missing this does nothing.
        SkipCinemas();
    }
}

void SkipCinemaBlock(const FixedName& name) {
    if (CinemaController* controller = getCinemaController()) controller->skipBlock(name);
}

// Takes the same fallback as PostSkipCinemas, but has a name to carry along.
void PostSkipCinemaBlock(const FixedName& name) {
    DelegateQueue* queue = mainQueueOf(getCinemaController());
    if (!queue) {
        SkipCinemaBlock(name);
        return;
    }
    // The queued call runs after this function may have returned, when the caller's name may no
    // longer exist, so a copy is posted instead of the reference. From here the block belongs to
    // postedSkipBlock, which frees it.
    auto* copy = static_cast<FixedName*>(queue->allocWork(sizeof(FixedName), 0));
    *copy = name;
    // Queue first, copy second: postedSkipBlock casts the words back by position, so both ends
    // must change together.
    queue->postQueued(&postedSkipBlock, nullptr, reinterpret_cast<DelegateQueue::Word>(queue),
                reinterpret_cast<DelegateQueue::Word>(copy));
}

// The subject and the scheduled mark are cleared here, ahead of the scheduler's own reset, so
// reset already runs with both empty.
void ResetAutomaticScheduler() {
    CinemaAutomaticScheduler* scheduler = getAutomaticScheduler();
    if (!scheduler) return;
    scheduler->currentSubject = FixedName{};
    scheduler->scheduled = 0;
    scheduler->reset();
}

void ResetAutomaticCamera() { resetGenerator(); }

void ResetAutomatic() {
    ResetAutomaticScheduler();
    ResetAutomaticCamera();
}

void SetAutomaticSchedulerName(const FixedName& name) {
    if (CinemaAutomaticScheduler* scheduler = getAutomaticScheduler()) scheduler->setExpectedEventName(name);
}

// Reads the generator's field as it stands and changes nothing; 0 can therefore mean either no
// generator or a stored value of 0.
std::uint32_t GetAutomaticCameraState() {
    CinemaAutomaticCameraGenerator* generator = getAutomaticCameraGenerator();
    return generator ? generator->sideChosen : 0;
}

::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer* SetCutscenePlayerValue(std::int32_t value) {
    using ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer;
    // GetInstance is used here, not PeekInstance as in IsCutscenePlaying, because this call may
    // bring the player into being.
    CutScenePlayer* player = CutScenePlayer::GetInstance();
    if (!player) return nullptr;
    if (auto* block = player->GetSchedulerParameter())
        block->gameValue = value;
    else
        debugPrintf("[cinema] SetCutscenePlayerValue: the cutscene player has no parameter block yet\n");
    // The player is returned even when the value was dropped, so a non-null answer does not prove
    // that the value was stored.
    return player;
}

// Both halves are written on each call with a non-null out, so nothing from an earlier use of the
// pair remains. For example, a first text of "a" and a null second give "a" and the empty name.
void MakeNamePair(NamePair* out, const char* first, const char* second) {
    if (!out) return;
    out->first = first ? FixedName::fromText(first) : FixedName{};
    out->second = second ? FixedName::fromText(second) : FixedName{};
}

// The pool's fourth argument is fixed at 0. The index returned is the handle the other actor
// functions take.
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

// Without a controller the empty name is still written, so out never keeps an old name; only a
// null out is skipped.
void GetActorName(std::int32_t index, FixedName* out) {
    if (!out) return;
    CinemaActorPool* actors = pool();
    *out = actors ? actors->getName(index) : FixedName{};
}

// Both indices are resolved before anything is sent, so one missing object leaves the other actor
// untouched.
void ConstrainActor(std::int32_t indexA, std::int32_t indexB, std::int32_t value, std::int32_t flag) {
    const std::int32_t a = objectOf(indexA);
    const std::int32_t b = objectOf(indexB);
    // The order turns round here: the scene call takes the constrained object first.
    // ConstrainActor(3, 7, ...) passes the object of slot 7, then that of slot 3.
    if (a != -1 && b != -1) sapi::SetObjectConstraint(b, a, value, 0, flag);
}

// This and the actor calls below hand the pool a small function to run on the actor of that slot,
// which leaves the check of the index to the pool in one place.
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

// The false handed to withActor is the answer when there is no actor to ask, so false does not by
// itself mean that the flag is set.
bool IsActorStateClear(std::int32_t index) {
    const CinemaActorPool* actors = pool();
    return actors && actors->withActor(index, false, [](const CinemaActor& a) { return a.isFlag5Clear(); });
}

void SetActorPosition(std::int32_t index, const Vector& position, std::int32_t flag) {
    if (const CinemaActorPool* actors = pool())
        actors->withActor(index, [&](const CinemaActor& a) { a.setPosition(position, flag); });
}

// The null test on out comes before the pool is asked, since the inner call passes the pointer
// straight on. A caller that needs a known value should fill the matrix first.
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

// The 0 given to withActor and the 0 of the missing pool are the same answer, so a caller has one
// failure value to check. The request may be null.
std::uint32_t PlayActorAction(std::int32_t index, const FixedName& action,
                              const ::vireo::animation::MotionPlayParam* request) {
    const CinemaActorPool* actors = pool();
    return actors ? actors->withActor(index, std::uint32_t{0},
                                      [&](const CinemaActor& a) { return a.playMotion(action, request); })
                  : 0;
}

void SendActorCommand96(std::int32_t index, const FixedName& name, std::int32_t value) {
    if (const CinemaActorPool* actors = pool())
        actors->withActor(index, [&](const CinemaActor& a) { a.postCommand96(name, value); });
}

// The object test comes first and cuts the expression short, so the scene is never asked about
// object -1.
bool TestActorValue(std::int32_t index, std::int32_t value) {
    const std::int32_t object = objectOf(index);
    return object != -1 && sapi::TestActorValue(object, value);
}

// Parts count from 1 but mask bits from 0, hence the shift by part - 1. A mask of 5 reaches parts
// 1 and 3, and a value of 0x1FF is sent as 0xFF. Mask bits above bit 3 have no effect.
void SetActorPartCommand18(std::int32_t index, std::uint32_t mask, std::int32_t value) {
    const std::int32_t object = objectOf(index);
    if (object == -1) return;
    for (std::int32_t part = 1; part <= 4; ++part)
        if (mask & (1u << (part - 1))) sapi::PostCommand18(object, part, value & 0xFF);
}

// Switching off also plays a motion, a different one, rather than merely stopping the first. Parts
// outside the mask keep what they have.
void SetActorIdleMotions(std::int32_t index, std::uint32_t mask, bool on) {
    const std::int32_t object = objectOf(index);
    if (object == -1) return;
    const FixedName name = FixedName::fromText(on ? "idle1" : "z_idle1");
    const std::int32_t mode = on ? 1 : 2;
    ::vireo::animation::MotionPlayParam record;
    // One record serves all the chosen parts; it is filled once before the loop and not changed in
    // it.
    record.flags = 0x80;
    for (std::int32_t part = 0; part < 4; ++part) {
        if ((mask & (1u << part)) == 0) continue;
        // The two calls count parts differently: the motion takes 1 to 4, the value after it 0 to
        // 3. With a mask of 6, the pairs sent are 2 and 1, then 3 and 2.
        sapi::PostCommand95(object, part + 1, name, record);
        sapi::SetActorPartValue2(object, part, mode);
    }
}

void SendActorCommand192(std::int32_t index, std::int32_t value, std::int32_t flag) {
    const std::int32_t object = objectOf(index);
    if (object != -1) sapi::SetActorDrawMask(object, static_cast<std::uint32_t>(value), flag);
}

void SendActorCommand192Tagged(std::int32_t index, std::int32_t value, std::int32_t flag) {
    const std::int32_t object = objectOf(index);
    if (object != -1) sapi::PostCommand192Tagged(object, value, flag);
}

// Without an object the -1 goes both to out and to the return value, so a caller may read either;
// out may be null on this path.
std::int32_t GetActorFsmValue(std::int32_t* out, std::int32_t index, const ::vireo::scene::ActorFsmQuery& query) {
    const std::int32_t object = objectOf(index);
    if (object == -1) {
        if (out) *out = -1;
        return -1;
    }
    return sapi::GetActorFsmValue(out, object, query);
}

// False without an object means the entry was not handed to the scene at all.
bool AddActorFsmEntry(std::int32_t index, ::vireo::scene::ActorFsmEntry* entry) {
    const std::int32_t object = objectOf(index);
    return object != -1 && sapi::AddActorFsmEntry(object, entry);
}

void RemoveActorFsmEntry(std::int32_t index, ::vireo::scene::ActorFsmEntry* entry) {
    const std::int32_t object = objectOf(index);
    if (object != -1) sapi::RemoveActorFsmEntry(object, entry);
}

namespace {
// The camera counterpart of pool: the manager is a part of the controller and is not to be kept
// between calls.
CinemaCameraManager* cameras() {
    CinemaController* controller = getCinemaController();
    return controller != nullptr ? &controller->cameraManager() : nullptr;
}
}  // namespace

void ActivateCamera(std::int32_t id, std::int32_t duration, std::int32_t curve, bool primary, bool collision,
                    std::int32_t delay, std::int32_t extra) {
    if (CinemaCameraManager* m = cameras()) m->activate(nullptr, id, duration, curve, true, primary, collision, delay, extra);
}

// Uses the same activate call as ActivateCamera with the on argument false; primary is fixed at
// true, collision at false, and delay and extra at 0.
void DeactivateCamera(std::int32_t id, std::int32_t duration, std::int32_t curve) {
    if (CinemaCameraManager* m = cameras()) m->activate(nullptr, id, duration, curve, false, true, false, 0, 0);
}

void SetCameraLookAt(std::int32_t id, const float eye[3], const float target[3], const float up[3]) {
    if (CinemaCameraManager* m = cameras()) m->setLookAt(id, eye, target, up);
}

void SetCameraFov(std::int32_t id, float fov) {
    if (CinemaCameraManager* m = cameras()) m->setFov(id, fov);
}

void SetCameraPrimary(std::int32_t id, bool on) {
    if (CinemaCameraManager* m = cameras()) m->setPrimary(id, on);
}

void CancelOtherCameraCommands(std::int32_t id) {
    if (CinemaCameraManager* m = cameras()) m->cancelOthers(id);
}

void SetCameraEffect(std::int32_t id, bool on) {
    if (CinemaCameraManager* m = cameras()) m->setEffect(id, on);
}

void SetCameraMode(std::int32_t id, std::int32_t value) {
    if (CinemaCameraManager* m = cameras()) m->setMode(id, value);
}

// The key arrays travel as pointer and count pairs, so each count must match its own array.
std::uint32_t MoveCamera(std::int32_t id, const float* eyeKeys, std::int32_t eyeCount, const float* targetKeys,
                         std::int32_t targetCount, const float* upKeys, std::int32_t upCount, const float* fovKeys,
                         std::int32_t fovCount, const float* timeKeys, std::int32_t timeCount, std::int32_t duration,
                         const CinemaCameraFollowRecord* follow, bool followDelayed) {
    CinemaController* controller = getCinemaController();
    if (controller == nullptr) return 0;
    // The id is drawn before the move because the move carries it. A non-zero answer therefore
    // shows that a controller existed, not that the move was accepted.
    const std::uint32_t task = controller->issueId();
    controller->cameraManager().move(id, eyeKeys, eyeCount, targetKeys, targetCount, upKeys, upCount, fovKeys,
                                     fovCount, timeKeys, timeCount, task, true, duration, follow, followDelayed);
    return task;
}

void TakeOverFieldCamera() {
    if (CinemaCameraManager* m = cameras()) m->takeOverFieldCamera();
}

}  // namespace vireo::cinema::api

namespace vireo::cinema {
// The rate is passed on as given, with no clamping here.
void setSchedulerRate(float rate) {
    using ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer;
    // Asked every frame of a slowed battle: only a player that exists is slowed, none is made.
    if (CutScenePlayer* player = CutScenePlayer::PeekInstance()) player->SetSpeed(rate);
}
}  // namespace vireo::cinema
