/*
 * Runs one cinema as a state machine that update() advances by at most one state per call:
 * loading, an optional zone wait, a scene prepare, an optional standby script, play() and the exit
 * steps. A failed load or disabled play goes to the exit without calling play(). The script kind's
 * play() has substates of its own and polls a script context until the script ends or a stop is
 * requested. Characters are kept as actor ids in slots marked by a bitmap, and the destructor
 * returns those still held to the controller's actor pool.
 */
#include "CinemaContext.h"

#include "CinemaController.h"
#include "CinemaFadeRequest.h"

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::cinema {
namespace {
constexpr const char* kSource = "CinemaController";
constexpr std::uint32_t kRoleEvent = 20;
constexpr std::int32_t kPoolStandby = 2;
constexpr std::int32_t kPoolScript = 3;
}  // namespace

CinemaContext::CinemaContext(CinemaController* controller) : controller_(controller) {}

CinemaContext::~CinemaContext() {
    releaseAllCharacters();
    // Cameras and their commands keep no pointer to a context that is gone.
    controller_->cameraManager().clearOwner(this);
    if (exitRecord.script != nullptr) {
        services().releaseScriptContext(exitRecord.script);
        exitRecord.script = nullptr;
    }
}

CinemaServices& CinemaContext::services() const {
    return controller_->services();
}

std::int32_t CinemaContext::addCharacter(const CharacterRequest& request) {
    std::int32_t slot = -1;
    for (std::int32_t k = 0; k < kMaxCharacters && slot < 0; ++k) {
        // One bit per slot in 32-bit words: slot 37 is bit 5 of word 1. A characters_ entry means
        // something only while its bit is set.
        if ((characterUsed_[k / 32] >> (k % 32) & 1u) == 0) {
            slot = k;
        }
    }
    if (slot < 0) {
        reportDebugError(nullptr, kSource, 2081, kRoleEvent, "１シネマあたりのキャラ最大数(%d)をオーバーしました。",
                         static_cast<int>(kMaxCharacters));
        return -1;
    }
    std::uint32_t requestFlags = request.flags;
    if (listener != nullptr && listener->wantsPartyNames()) {
        requestFlags |= kRequestPartyNames;
    }
    const std::int32_t id = controller_->actorPool().create(request.name, request.spec, requestFlags, request.value);
    if (id < 0) {
        return id;
    }
    // The slot is claimed only after the pool has made the actor, so a failed create leaves the
    // bitmap and the count unchanged.
    characterUsed_[slot / 32] |= 1u << (slot % 32);
    characters_[slot] = id;
    ++characterCount_;
    return id;
}

// Clears the slots that hold the id, but releases the actor once, after the loop. An id this
// context does not hold is ignored, which also covers releaseCharacterByName(), whose lookup goes
// through the controller's pool and not this context's slots.
void CinemaContext::releaseCharacter(std::int32_t id) {
    bool held = false;
    for (std::int32_t k = 0; k < kMaxCharacters; ++k) {
        if ((characterUsed_[k / 32] >> (k % 32) & 1u) != 0 && characters_[k] == id) {
            characterUsed_[k / 32] &= ~(1u << (k % 32));
            --characterCount_;
            held = true;
        }
    }
    if (held) {
        controller_->actorPool().release(id);
    }
}

void CinemaContext::releaseCharacterByName(const FixedName& actorName) {
    const std::int32_t id = controller_->actorPool().findByName(actorName);
    if (id >= 0) {
        releaseCharacter(id);
    }
}

void CinemaContext::releaseAllCharacters() {
    std::int32_t ids[kMaxCharacters];
    std::int32_t count = 0;
    for (std::int32_t k = 0; k < kMaxCharacters; ++k) {
        if ((characterUsed_[k / 32] >> (k % 32) & 1u) != 0) {
            ids[count++] = characters_[k];
        }
    }
    // The ids are copied out and the slots emptied before the first release, so the context no
    // longer lists an actor while the pool releases it.
    for (std::uint32_t& word : characterUsed_) {
        word = 0;
    }
    characterCount_ = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        controller_->actorPool().release(ids[k]);
    }
}

// Swaps a party role's name for the character name the services pair with it, only when the
// listener asks for party names. A name starting with 'E' is translated forward before the lookup
// and back after it; if the way back fails, the caller gets the original name.
FixedName CinemaContext::mapPartyName(const FixedName& actorName) const {
    if (listener == nullptr || !listener->wantsPartyNames()) {
        return actorName;
    }
    FixedName mapped = actorName;
    const bool enemyName = actorName.c_str()[0] == 'E';
    if (enemyName) {
        FixedName forward;
        if (services().translateName(actorName, false, &forward)) {
            mapped = forward;
        }
    }
    const std::int32_t members = services().partyMemberCount();
    for (std::int32_t m = 0; m < members; ++m) {
        for (std::int32_t index = 0; index < 2; ++index) {
            FixedName role;
            FixedName character;
            if (services().partyMemberNames(m, index, &role, &character) && role == mapped) {
                mapped = character;
            }
        }
    }
    if (enemyName) {
        FixedName back;
        return services().translateName(mapped, true, &back) ? back : actorName;
    }
    return mapped;
}

// Returns true only from the final state, once the task id is released and the zone told of the
// end. The fullest route is 0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 6, 13, 14, so the numbers do not
// give the order of execution.
bool CinemaContext::update() {
    if ((flags & kFlagAutoStarted) != 0) {
        reportDebugError(nullptr, kSource, 1931, kRoleEvent,
                         "AutoCinema以外でCinemaが自動起動がされています。危険です！！<%s>", name.c_str());
    }
    const std::int32_t entryState = state;
    switch (state) {
    case 0:
        loaded = 0;
        state = 1;
        break;
    case 1: {
        const std::int32_t c = load();
        // Zero means still loading and keeps state 1. A negative result also moves on, but with
        // loaded at 0, which makes state 4 choose the exit instead of play.
        if (c != 0) {
            loaded = c > 0 ? 1 : 0;
            SuccessionRow row;
            const bool hasRow = services().findSuccession(succession, &row);
            // A missing row or a negative zoneStateWait() means there is no zone state to wait
            // for, so state 2 is passed over.
            state = (hasRow && row.zoneStateWait() >= 0) ? 2 : 3;
        }
        break;
    }
    case 2: {
        SuccessionRow row;
        // State 1 enters here only after finding this row, so the lookup is simply repeated.
        // Without zone sync the wait ends at once.
        services().findSuccession(succession, &row);
        if (!controller_->isZoneSync() || services().zoneState() == row.zoneStateWait()) {
            state = 3;
        }
        break;
    }
    case 3:
        if (listener == nullptr || listener->isReadyToPlay(this)) {
            state = 4;
        }
        break;
    case 4:
        if ((controller_->flags() & CinemaController::kPlayEnabled) != 0) {
            state = loaded != 0 ? 7 : 6;
        } else {
            state = 5;
        }
        break;
    case 5:
        if (listener != nullptr) {
            // With play disabled play() never runs, so the start is announced to the listener
            // here.
            listener->onStarted();
        }
        state = 6;
        break;
    case 6:
        flags |= kFlagExitBegun;
        services().zoneCinemaBegin(&exitRecord.word);
        state = 13;
        break;
    case 7:
        if (services().zoneReadyForEvent()) {
            debugPrintf("createCinema - 1 %d msec\n", static_cast<int>(services().elapsedMs()));
            flags |= kFlagPlayPhase;
            state = 8;
        }
        break;
    case 8:
        prepareTask = services().postScenePrepare();
        state = 9;
        break;
    case 9:
        // The id of the posted prepare serves as its completion signal: the state holds until the
        // task id server no longer counts it as valid.
        if (!main::ScriptTaskIdServer::isValidId(prepareTask)) {
            state = 10;
        }
        break;
    case 10:
        if (standbyMethod.isEmpty()) {
            state = 12;
        } else {
            standbyScript = services().takeScriptContext(kPoolStandby);
            if (standbyScript == nullptr) {
                plat::os::fatal("no script context for the standby of <%s>", name.c_str());
            }
            services().linkScriptContext(standbyScript, this);
            state = 11;
        }
        break;
    case 11:
        // Polled once per update until it reports the end; the context must stay taken until then.
        if (services().runScript(standbyScript, FixedName::fromText("cinema_standby"), standbyMethod, nullptr)) {
            services().releaseScriptContext(standbyScript);
            standbyScript = nullptr;
            state = 12;
        }
        break;
    case 12:
        if (play()) {
            state = 6;
        }
        break;
    case 13:
        if (controller_->finishCinema(this, &exitRecord)) {
            if (listener != nullptr) {
                listener->onFinished();
            }
            state = 14;
        }
        break;
    default:
        // Reached in state 14. The exit record word filled by zoneCinemaBegin() in state 6 is
        // handed back here, so it has to survive the states between.
        main::ScriptTaskIdServer::releaseId(taskId);
        taskId = 0;
        services().zoneCinemaEnd(&exitRecord.word);
        changed = false;
        return true;
    }
    // Tells whether this call moved the state; a call that only waited leaves it false.
    changed = state != entryState;
    return false;
}

// --- script kind ---

CinemaContextScript::~CinemaContextScript() {
    if (script_ != nullptr) {
        services().releaseScriptContext(script_);
        script_ = nullptr;
    }
}

void CinemaContextScript::prepare() {
    script_ = services().takeScriptContext(kPoolScript);
    if (script_ != nullptr) services().linkScriptContext(script_, this);
    startTime_ = services().elapsedMs();
    startTimeSet_ = true;
}

bool CinemaContextScript::isSettled() {
    if (!startTimeSet_) {
        return false;
    }
    const std::uint32_t now = services().elapsedMs();
    // If the clock reads earlier than the start, the wait begins again from now. Otherwise the
    // unsigned difference would wrap: start 5000 and now 200 would give 4294962496 and count as
    // settled at once.
    if (now < startTime_) {
        startTime_ = now;
    }
    return now - startTime_ > kSettleMs;
}

void CinemaContextScript::end() {
    debugPrintf("cinema context name <%s> [%s]\n", name.c_str(), getKindName());
    if (script_ != nullptr) {
        services().releaseScriptContext(script_);
        // Cleared so that the destructor does not release the same context again.
        script_ = nullptr;
    }
}

// Runs substates in one call for as long as they advance, and returns false at the first that has
// to wait. The first call therefore announces the start and also gives the script its first run.
bool CinemaContextScript::play() {
    for (;;) {
        const std::uint32_t before = substate();
        switch (before) {
        case 0:
            if (listener != nullptr) {
                listener->onStarted();
            }
            setIdle(false);
            setSubstate(1);
            break;
        case 1:
            // A requested stop is tested first, so runScript() is not called again after quit().
            if ((scriptFlags_ & kScriptStopRequested) != 0 ||
                services().runScript(script_, controlClass, name, (flags & kFlagArgument) != 0 ? &argument : nullptr)) {
                setSubstate(2);
            }
            break;
        default:
            if ((scriptFlags_ & kScriptSkipped) != 0) {
                // Undoes what skip() set up: the camera hold is released and the talk manager
                // leaves its skip mode.
                controller_->cameraManager().holdForScript(this, true);
                // Title screens and tests run without a field talk manager.
                if (controller_->talkManager != nullptr) {
                    controller_->talkManager->leaveSkip();
                }
            }
            scriptFlags_ |= kScriptEnded;
            setIdle(true);
            return true;
        }
        if (substate() == before) {
            return false;
        }
    }
}

// Only records the stop; the next play() call that finds the script running moves on to the
// closing substate and returns true.
void CinemaContextScript::quit() {
    if (script_ != nullptr) {
        services().stopScript(script_);
    }
    scriptFlags_ |= kScriptStopRequested;
}

void CinemaContextScript::setPause(bool on) {
    if (script_ != nullptr) {
        services().pauseScript(script_, on);
    }
}

// Leaves the substate alone, so play() still has to see the script end before it closes the skip.
void CinemaContextScript::skip() {
    if (script_ != nullptr) {
        services().abortScript(script_);
    }
    flags |= kFlagSkipRequested;
    controller_->cameraManager().holdForScript(this, false);
    // Once play() has ended, no later pass would call leaveSkip(), so skip mode is entered only
    // before that.
    if ((scriptFlags_ & kScriptEnded) == 0 && controller_->talkManager != nullptr) {
        controller_->talkManager->enterSkip();
    }
    if (fade_.type >= 0 && fade_.target >= 0 && services().fadeActive(fade_.target)) {
        // A fade still active on its target is issued again with time 0 in place of its remaining
        // run.
        fade_.time = 0;
        issueFade();
    }
    scriptFlags_ |= kScriptSkipped;
}

void CinemaContextScript::setFade(const Fade& fade) {
    // Kept as well as issued, because skip() needs the same type, target and parameter to issue it
    // again.
    fade_ = fade;
    issueFade();
}

void CinemaContextScript::issueFade() {
    FadeRequest request;
    request.kind = fade_.type;
    request.layer = fade_.target;
    request.mode = fade_.parameter;
    request.time = float(fade_.time);
    performFadeRequest(request, services());
}

}  // namespace vireo::cinema
