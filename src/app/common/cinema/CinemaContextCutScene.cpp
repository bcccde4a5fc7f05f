/*
 * Plays a schedule through an engine cutscene object that is created, driven and released in
 * operate. The context's own calls only queue operations, or wait for them, and keep small state
 * machines of their own. play fetches the data, posts PLAY and then waits for
 * kFlagSchedulerFinished, which is set by the listener at the schedule's end or by END. scene_ is
 * non-null just between PLAY and END, and the other operations depend on it. The chained kind
 * shares this machinery but replaces load, play and update with shorter ones.
 */
#include "CinemaContext.h"

#include "CinemaController.h"

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleRegister.h>

#include <atomic>
#include <cstring>

namespace vireo::cinema {
namespace {
using ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer;
using ::Varn::Kiva::Engine::Math::Matrix44;
}  // namespace

// --- the cutscene object's listener ---

void CinemaContextListener::OnEnd(CutSceneObject* /*object*/, std::uint64_t /*frame*/) {
    context_->flags |= CinemaContext::kFlagSchedulerFinished;
}

// The cinema listener is told the value but cannot change it; the proposed block is returned as it
// came.
std::int32_t CinemaContextListener::OnSelectNextBlock(CutSceneObject* /*object*/, std::int32_t proposed) {
    if (context_->listener != nullptr) {
        context_->listener->onSchedulerValue(proposed);
    }
    return proposed;
}

// --- cutscene kind ---

CinemaContextCutScene::~CinemaContextCutScene() {
    // Operations a script thread posted for this context and the main thread has not run
    // yet would reach freed memory: they go with it.
    if (DelegateQueue* queue = services().mainQueue()) {
        for (std::uintptr_t op = kOpPlay; op <= kOpSkipBlock; ++op) {
            // One operation can be queued several times, for example a check from each isSettled
            // call, so cancel is repeated until the pending count stops falling.
            for (;;) {
                const std::uint16_t before = queue->getPendingCount();
                queue->cancel(&runOperation, reinterpret_cast<std::uintptr_t>(this), op, 0);
                if (queue->getPendingCount() == before) {
                    break;
                }
            }
        }
    }
    // A context deleted while its cutscene still runs (the controller going away) ends it.
    if (scene_ != nullptr) {
        callAndWait(kOpEnd);
    }
}

std::uintptr_t CinemaContextCutScene::runOperation(std::uintptr_t context, std::uintptr_t operation, std::uintptr_t) {
    return reinterpret_cast<CinemaContextCutScene*>(context)->operate(static_cast<Operation>(operation));
}

// Without a main queue the operation runs at once on the calling thread. With one, its effects may
// come after the return, so callers must not count on them yet.
void CinemaContextCutScene::post(Operation operation) {
    if (DelegateQueue* queue = services().mainQueue()) {
        queue->post(&runOperation, nullptr, reinterpret_cast<std::uintptr_t>(this),
                    static_cast<std::uintptr_t>(operation));
    } else {
        operate(operation);
    }
}

void CinemaContextCutScene::callAndWait(Operation operation) {
    if (DelegateQueue* queue = services().mainQueue()) {
        queue->call(&runOperation, nullptr, reinterpret_cast<std::uintptr_t>(this),
                    static_cast<std::uintptr_t>(operation));
    } else {
        operate(operation);
    }
}

std::uintptr_t CinemaContextCutScene::operate(Operation operation) {
    if (operation == kOpPlay) {
        // A second PLAY must not replace a running object, which would then lose its release.
        if (scene_ != nullptr) {
            return 0;
        }
        debugPrintf("PLAY cut scene scheduler\n");
        CutScenePlayer* player = CutScenePlayer::GetInstance();
        const std::int32_t hour = services().worldHour();
        CutSceneObject* object =
            player != nullptr ? player->CreateObject(cutSceneData_, taskId, hour, nullptr) : nullptr;
        if (object == nullptr) {
            plat::os::fatal("the cutscene object of <%s> cannot be created", name.c_str());
        }
        // A negative register value leaves the world clock alone; 0 and above override it until
        // END clears it.
        if (auto* registers = object->GetScheduleRegister(); registers != nullptr && registers->GetNumber0() >= 0) {
            services().setWorldClockOverride(registers->GetNumber0());
        }
        // Sound is set up for a whole play, not for a block start. END makes the same test on
        // blockName, so the name must not change in between or the two calls no longer pair up.
        if (blockName.isEmpty()) {
            services().cutSoundSetup(name, object);
        }
        // The listener is attached before the start, so an end reported early still reaches the
        // context.
        schedulerListener_ = new CinemaContextListener(this);
        object->AddListener(schedulerListener_);
        Matrix44 base;
        // Copies all 16 floats as raw bytes, so origin must keep the element order of Matrix44.
        std::memcpy(static_cast<void*>(&base), origin, sizeof origin);
        object->SetOriginMatrix(base);
        if (blockName.isEmpty()) {
            debugPrintf("Normal PLAY cut scene scheduler\n");
            object->Play();
        } else {
            // The engine's block start takes the block name alone; blockParameter stays with
            // the context for the live events that read it.
            debugPrintf("Block PLAY cut scene scheduler\n");
            object->PlayBlock(blockName.c_str());
        }
        object->SetUserData(this);
        scene_ = object;
        setIdle(false);
        fieldHandle_ = services().takeFieldHandle();
        if (listener != nullptr) {
            listener->onStarted();
        }
        return 1;
    }
    // Before PLAY and after END there is no object, so the operations below do nothing. That makes
    // a second END harmless, as when quit posts one and end then calls for another.
    if (scene_ == nullptr) {
        return 0;
    }
    switch (operation) {
    case kOpQuit:
        debugPrintf("QUIT cut scene scheduler\n");
        scene_->RequestStop();
        setIdle(true);
        return 1;
    case kOpSkip:
        debugPrintf("SKIP cut scene scheduler\n");
        scene_->RequestSkip();
        setIdle(true);
        return 1;
    case kOpEnd: {
        debugPrintf("END cut scene scheduler\n");
        services().clearWorldClockOverride();
        scene_->SetStatus(kEndedStatus, 1);
        // The listener is taken off the object before it is deleted below, and the user data is
        // cleared before the object goes back to the player, so neither keeps a pointer into this
        // context's side.
        scene_->RemoveListener(schedulerListener_);
        scene_->ClearReferences();
        if (blockName.isEmpty()) {
            services().cutSoundEventEnd(name, scene_);
        }
        scene_->SetUserData(nullptr);
        if (CutScenePlayer* player = CutScenePlayer::PeekInstance()) {
            player->ReleaseObject(scene_);
        }
        scene_ = nullptr;
        delete schedulerListener_;
        schedulerListener_ = nullptr;
        // The schedule is over with its object: a cinema quit while it played goes on to its
        // exit instead of waiting for an end its listener can no longer hear.
        flags |= kFlagSchedulerFinished;
        setIdle(true);
        services().releaseFieldHandle(fieldHandle_);
        fieldHandle_ = 0;
        services().cutsceneEnded();
        return 1;
    }
    case kOpQuery:
        return scene_->IsPlaying() ? 1 : 0;
    case kOpPauseOn:
    case kOpPauseOff:
        if (scene_->GetStatus() != kEndedStatus) {
            if (operation == kOpPauseOn) {
                debugPrintf("PAUSE ON cut scene scheduler\n");
                scene_->Pause();
            } else {
                debugPrintf("PAUSE OFF cut scene scheduler\n");
                scene_->Play();
            }
        }
        return 1;
    case kOpCheck:
        // Settled means ended, or playing for more than 300000 ticks; exactly 300000 is not
        // enough. finished_ is not reset here, so a later pause does not undo it.
        if (scene_->GetStatus() == kEndedStatus || (scene_->IsPlaying() && scene_->GetPlayTicks() > kSettleTicks)) {
            finished_ = true;
        }
        return finished_ ? 1 : 0;
    case kOpSkipBlock:
    {
        debugPrintf("SKIP BLOCK cut scene scheduler\n");
        // The engine's cutscene object offers no skip of the current block yet.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) {
            debugPrintf("[cinema] block skip: not built yet in the cutscene object\n");
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Takes at least three calls: one to begin, one that finds the data ready, one that answers 1. The
// last sets the state back to 0, so a further call starts the wait again.
std::int32_t CinemaContextCutScene::load() {
    switch (loadState_) {
    case 0:
        loadStart_ = services().elapsedMs();
        loadState_ = 1;
        return 0;
    case 1:
        if (services().cutsceneDataReady(name)) {
            loadState_ = 2;
        }
        return 0;
    default:
        loadState_ = 0;
        return 1;
    }
}

// posted_ is set even when the data is not there yet, so it means that play has begun and not that
// an object exists. The caller stays in its state on false and fetches again on the next call.
bool CinemaContextCutScene::fetchAndPost() {
    cutSceneData_ = services().cutsceneData(name);
    posted_ = true;
    if (cutSceneData_ == nullptr) {
        return false;
    }
    post(kOpPlay);
    return true;
}

bool CinemaContextCutScene::play() {
    switch (playState_) {
    case 0:
        playState_ = 1;
        return false;
    case 1:
        if (fetchAndPost()) {
            playState_ = 2;
        }
        return false;
    case 2:
        if ((flags & kFlagSchedulerFinished) != 0) {
            playState_ = 3;
        }
        return false;
    default:
        return true;
    }
}

// The check is posted, so its answer may show up only in a later call. Once finished_ is set no
// more checks are queued.
bool CinemaContextCutScene::isSettled() {
    if (!finished_) {
        post(kOpCheck);
    }
    return finished_;
}

void CinemaContextCutScene::end() {
    debugPrintf("cinema context name <%s> [%s]\n", name.c_str(), getKindName());
    if (posted_) {
        callAndWait(kOpEnd);
    }
}

// Posts the full END without waiting, unlike end. END sets the finished flag, which lets play move
// on to its last state.
void CinemaContextCutScene::quit() {
    if (posted_) {
        post(kOpEnd);
    }
}

void CinemaContextCutScene::setPause(bool on) {
    post(on ? kOpPauseOn : kOpPauseOff);
}

void CinemaContextCutScene::skip() {
    // Before play has begun the request is dropped, and the skip flag stays unset too.
    if (posted_) {
        flags |= kFlagSkipRequested;
        post(kOpSkip);
    }
}

void CinemaContextCutScene::skipBlock() {
    post(kOpSkipBlock);
}

// --- chained kind ---

ChainedCinemaContextCutScene::~ChainedCinemaContextCutScene() {
    controller_->onChainedContextGone(this);
}

// Answers loaded at once; missing data is waited for in play, which retries the fetch.
std::int32_t ChainedCinemaContextCutScene::load() {
    loadState_ = 0;
    return 1;
}

bool ChainedCinemaContextCutScene::play() {
    if (playState_ == 0) {
        if (fetchAndPost()) {
            playState_ = 1;
        }
        return false;
    }
    return (flags & kFlagSchedulerFinished) != 0;
}

// State 0 marks the context loaded, 1 plays and 2 ends. changed tells whether the last call moved
// the state.
bool ChainedCinemaContextCutScene::update() {
    const std::int32_t entryState = state;
    switch (state) {
    case 0:
        loaded = 1;
        state = 1;
        break;
    case 1:
        if (play()) {
            state = 2;
        }
        break;
    default:
        // Asked again on each update until the controller agrees. The task id is then released and
        // set to 0, so it is not kept after its release.
        if (controller_->endChained(this, &exitRecord)) {
            main::ScriptTaskIdServer::releaseId(taskId);
            taskId = 0;
            changed = false;
            return true;
        }
        break;
    }
    changed = state != entryState;
    return false;
}

}  // namespace vireo::cinema
