#include "CinemaController.h"
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <app/common/cinema/CinemaContextAutomatic.h>

#include <plat/os/Process.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/VireoFootLandClip.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::cinema {
namespace {

using ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer;

constexpr const char* kSource = "CinemaController";
constexpr std::uint32_t kRoleEvent = 20;
constexpr std::uint32_t kLastExitStep = 11;

bool inZoneBand(std::int32_t state) { return state >= 64 && state <= 73; }

CinemaController* gController = nullptr;

}  // namespace

CinemaController* getCinemaController() {
    return gController;
}

void setCinemaController(CinemaController* controller) {
    gController = controller;
}

CinemaController::CinemaController(CinemaServices* services)
    : services_(services != nullptr ? services : &defaultServices_), cameraManager_(services_) {
    cameraManager_.setController(this);
}

void CinemaController::onInitialize() {
    createGenerator();
    createAutomaticScheduler();
    if (clipsRegistered_) return;
    CutScenePlayer* player = CutScenePlayer::GetInstance();
    if (player == nullptr) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "the cutscene player is missing: no game clips");
        return;
    }
    cutclip::registerProxyActor(player->GetActorFactory());
    cutclip::registerGameClips(player->GetClipFactory());
    ::vireo::clip::registerVireoFootLandClip(player->GetClipFactory());
    clipsRegistered_ = true;
}

CinemaController::~CinemaController() {
    removeListeners();
    for (CinemaContext*& slot : running_) {
        if (slot != nullptr) {
            CinemaContext* context = slot;
            slot = nullptr;
            if (context->next != nullptr || context->prev != nullptr || head_ == context) {
                removeContext(context);
            }
            delete context;
        }
    }
    while (head_ != nullptr) {
        CinemaContext* context = head_;
        removeContext(context);
        delete context;
    }
}

bool CinemaController::lookUpSuccession(const FixedName& name, SuccessionRow* row) const {
    if (services_->findSuccession(name, row)) {
        return true;
    }
    return services_->findSuccession(FixedName::fromText("suc_default"), row);
}

void CinemaController::beginEvent() {
    if (eventDepth_ <= 0) {
        cameraManager_.createCameras();
    }
    if (eventDepth_ < kEventDepthMax) {
        ++eventDepth_;
    }
}

void CinemaController::endEvent() {
    --eventDepth_;
    if (eventDepth_ <= 0) {
        cameraManager_.destroyCameras();
    }
}

std::uint32_t CinemaController::createCinema(std::int32_t kind, const FixedName* name, const FixedName* succession,
                                             CinemaListener* listener, const float* origin,
                                             const FixedName* exitMethod, const FixedName* controlClass,
                                             const FixedName* argument, const AutomaticRequest* automaticRequest) {
    const FixedName cinemaName = name != nullptr ? *name : FixedName{};
    const FixedName successionName = succession != nullptr ? *succession : FixedName{};
    debugPrintf("createCinema <%s> - 0 %d msec\n", cinemaName.c_str(), static_cast<int>(services_->elapsedMs()));
    if ((flags_ & kCreationLocked) != 0) {
        plat::os::fatal("createCinema <%s> while cinema creation is locked", cinemaName.c_str());
    }

    bool parentWithoutTrigger = false;
    if (controlClass != nullptr && !controlClass->isEmpty()) {
        if (const CinemaContext* parent = findContext(*controlClass)) {
            SuccessionRow parentRow;
            if (!lookUpSuccession(parent->succession, &parentRow) || parentRow.triggerOnEnter() < 0) {
                parentWithoutTrigger = true;
            }
        }
    }
    beginEvent();
    const std::uint32_t id = issueId();

    auto fail = [&]() -> std::uint32_t {
        debugPrintf("createCinema not-created\n");
        endEvent();
        releaseId(id);
        return 0;
    };
    if (!isZoneSync()) {
        return fail();
    }
    if (findContext(cinemaName) != nullptr) {
        debugPrintf("[cinema] <%s> is already exist.\n", cinemaName.c_str());
        return fail();
    }
    // A kind no context exists for is refused here, before the succession's counts and
    // trigger are touched. The live events (kind 3) come with their own context.
    if (kind < 0 || kind > 3) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "unknown cinema kind %d <%s>",
                         static_cast<int>(kind), cinemaName.c_str());
        return fail();
    }

    debugPrintf("[cinema] createCinema <%s> succession <%s>\n", cinemaName.c_str(), successionName.c_str());
    SuccessionRow row;
    if (!lookUpSuccession(successionName, &row)) {
        plat::os::fatal("succession row \"suc_default\" is missing");
    }
    const FixedName previousSuccession = lastSuccession_;
    lastSuccession_ = successionName;
    if (row.eventSkipAble()) {
        ++skippableCount_;
    }
    auto undoSuccession = [&]() {
        lastSuccession_ = previousSuccession;
        if (row.eventSkipAble()) {
            --skippableCount_;
        }
    };
    if (row.triggerOnEnter() >= 0 && !services_->sendZoneTrigger(row.triggerOnEnter(), successionName)) {
        if (!parentWithoutTrigger) {
            plat::os::fatal("zone refused the entry trigger %d of <%s>", static_cast<int>(row.triggerOnEnter()),
                            cinemaName.c_str());
        }
        undoSuccession();
        return fail();
    }
    if (findContext(cinemaName) != nullptr) {
        undoSuccession();
        return fail();
    }

    CinemaContext* context = nullptr;
    if (kind == 0) {
        context = new CinemaContextScript(this);
    } else if (kind == 1) {
        context = new CinemaContextCutScene(this);
        services_->markSceneSheetCutscene();
    } else if (kind == 2) {
        context = new ChainedCinemaContextCutScene(this);
    } else {
        context = new CinemaContextAutomatic(
            this, automaticRequest ? static_cast<const LiveEventDescription*>(automaticRequest->description) : nullptr);
    }
    if ((flags_ & kAutoStartGuard) != 0) {
        setFlag(kAutoStartViolation, true);
        context->flags |= CinemaContext::kFlagAutoStarted;
        reportDebugError(nullptr, kSource, 1122, kRoleEvent,
                         "AutoCinema以外でCinemaが自動起動がされています。危険です！！<%s>", cinemaName.c_str());
    }
    if (row.triggerOnEnter() >= 0) {
        context->fileHold = true;
        context->appHold = kind == 1;
        if (row.rideOffGalloon()) {
            context->standbyMethod =
                standbyOverride_.isEmpty() ? FixedName::fromText("default_gloon") : standbyOverride_;
            FixedName::clear(standbyOverride_);
        }
    }
    if (argument != nullptr) {
        context->argument = *argument;
        context->flags |= CinemaContext::kFlagArgument;
    }
    if (row.eventSkipAble()) {
        context->flags |= CinemaContext::kFlagSkippable;
    }
    if (origin != nullptr) {
        std::memcpy(context->origin, origin, sizeof context->origin);
    }
    context->listener = listener;
    if (exitMethod != nullptr) {
        context->exitMethod = *exitMethod;
    }
    context->enterBlendTime = row.blendTimeOnEnter();
    context->exitBlendTime = row.blendTimeOnExit();
    context->name = cinemaName;
    context->controlClass = (controlClass != nullptr && !controlClass->isEmpty())
                                ? *controlClass
                                : FixedName::fromText("cinema_ctrl");
    if (automaticRequest != nullptr) {
        context->blockName = automaticRequest->blockName;
        context->blockParameter = automaticRequest->blockParameter;
    }
    context->succession = successionName;

    context->prepare();
    context->taskId = id;
    for (CinemaContext*& slot : running_) {
        if (slot == nullptr) {
            slot = context;
            context->running = true;
            break;
        }
    }
    context->prev = tail_;
    context->next = nullptr;
    if (tail_ != nullptr) {
        tail_->next = context;
    } else {
        head_ = context;
    }
    tail_ = context;
    ++count_;
    ++createdCount_;
    services_->cinemaNameBegins(cinemaName);
    debugPrintf("createCinema taskid return end%u\n", id);
    return id;
}

void CinemaController::removeContext(CinemaContext* context) {
    if (context->prev != nullptr) {
        context->prev->next = context->next;
    } else if (head_ == context) {
        head_ = context->next;
    }
    if (context->next != nullptr) {
        context->next->prev = context->prev;
    } else if (tail_ == context) {
        tail_ = context->prev;
    }
    context->next = context->prev = nullptr;
    --count_;
}

void CinemaController::fillFreeSlot(std::int32_t slot) {
    // A context created while the table was full waits in the list; it takes the first slot
    // that frees so that it is stepped and its id, depth and cameras are released.
    for (CinemaContext* c = head_; c != nullptr; c = c->next) {
        if (!c->running) {
            running_[slot] = c;
            c->running = true;
            return;
        }
    }
}

void CinemaController::stepSlot(std::int32_t slot) {
    CinemaContext* context = running_[slot];
    bool finished = context->update();
    while (!finished && context->changed) {
        debugPrintf("cinema update again\n");
        finished = context->update();
    }
    if (finished) {
        running_[slot] = nullptr;
        if (context->next != nullptr || context->prev != nullptr || head_ == context) {
            removeContext(context);
        }
        delete context;
        fillFreeSlot(slot);
    }
}

void CinemaController::onChainedContextGone(const CinemaContext* context) {
    if (chainedState_ != 0 && context->name == chainedRunning_) {
        chainedState_ = 0;
        chainedStopRequest_ = 0;
        chainedFlag_ = 0;
        FixedName::clear(chainedPrepared_);
        FixedName::clear(chainedRunning_);
    }
}

void CinemaController::update() {
    if ((flags_ & kSuspended) != 0) {
        return;
    }
    // The prepared chained cutscene is loaded once its data is ready.
    if (chainedState_ == 1 && services_->cutsceneDataReady(chainedPrepared_)) {
        chainedState_ = 3;
    }
    if ((flags_ & kAutoStartViolation) != 0) {
        reportDebugError(nullptr, kSource, 632, kRoleEvent,
                         "AutoCinema以外でCinemaが自動起動がされています。危険です！！！！");
    }
    for (std::int32_t slot = 0; slot < kRunningSlots; ++slot) {
        if (running_[slot] != nullptr) {
            stepSlot(slot);
        }
    }
    // The live event's subjects keep their cinema state while a cutscene object exists.
    CinemaAutomaticScheduler* scheduler = getAutomaticScheduler();
    CutScenePlayer* player = CutScenePlayer::PeekInstance();
    if (scheduler && player && player->GetObjectCount() > 0) scheduler->refreshSubjects();
}

void CinemaController::processSkips() {
    if (!services_->fieldReady()) {
        return;
    }
    bool entrySkipRequested = false;
    for (CinemaContext* c = head_; c != nullptr; c = c->next) {
        if (!c->isSkipRequested() && (c->flags & CinemaContext::kFlagSkippable) != 0 && c->isInPlayPhase()) {
            c->skip();
        }
        SuccessionRow row;
        if (lookUpSuccession(c->succession, &row) && row.triggerOnEnter() >= 0 && c->isSkipRequested()) {
            entrySkipRequested = true;
        }
    }
    if (entrySkipRequested && services_->zoneState() == kStateEventOnFieldIdle) {
        services_->sendZoneTrigger(kTriggerLiveSkipRequest, FixedName{});
    }
}

bool CinemaController::finishCinema(CinemaContext* context, CinemaExitRecord* record) {
    if (record->step() >= kLastExitStep) {
        return false;
    }
    SuccessionRow row;
    const bool hasRow = lookUpSuccession(context->succession, &row);
    switch (record->step()) {
    case 0:
        record->exitMethod = context->exitMethod;
        record->controlClass = context->controlClass;
        record->name = context->name;
        record->succession = context->succession;
        if (hasRow && row.triggerOnEnter() >= 0) {
            record->word |= CinemaExitRecord::kFlagEntryTrigger;
        }
        context->quit();
        record->setStep(1);
        return false;
    case 1:
        if (context->listener != nullptr) {
            context->listener->onExit(record);
            if (context->listener->releasesZoneListener()) {
                record->word |= CinemaExitRecord::kFlagListenerCount;
            }
        }
        context->end();
        if (context->next != nullptr || context->prev != nullptr || head_ == context) {
            removeContext(context);
        }
        if ((context->flags & CinemaContext::kFlagSkippable) != 0) {
            --skippableCount_;
        }
        context->afterSkip();
        record->setStep(2);
        return false;
    case 2:
        if (hasRow && row.fieldActiveFlag()) {
            record->word |= CinemaExitRecord::kFlagFieldActive;
        }
        if (hasRow && row.userControlMode() == 0) {
            record->word |= CinemaExitRecord::kFlagUserControl;
            services_->raiseUserControlLock();
        }
        record->exitTrigger = hasRow ? row.triggerOnExit() : -1;
        if (record->exitTrigger < 0) {
            record->setStep(6);
        } else {
            record->setStep(inZoneBand(row.zoneStateWait()) ? 4 : 3);
        }
        return false;
    case 3:
        if (!inZoneBand(services_->zoneState())) {
            record->setStep(4);
        }
        return false;
    case 4:
        if (!isZoneSync()) {
            record->setStep(6);
        } else if (services_->sendZoneTrigger(record->exitTrigger, record->succession)) {
            record->word |= CinemaExitRecord::kFlagTriggerSent;
            services_->raiseDenyCounter();
            record->setStep(6);
        }
        return false;
    case 5:
        if (!isZoneSync()) {
            record->setStep(7);
        } else if (services_->zoneState() == record->exitState) {
            services_->raiseDenyCounter();
            record->word |= CinemaExitRecord::kFlagExitReached;
            record->setStep(7);
        }
        return false;
    case 6:
        record->exitState = hasRow ? row.zoneStateExit() : -1;
        if (record->exitState < 0) {
            record->setStep(7);
        } else {
            record->word |= CinemaExitRecord::kFlagSysEnd;
            record->setStep(5);
        }
        return false;
    case 7:
        if (record->exitMethod.isEmpty()) {
            record->setStep(9);
            return false;
        }
        record->script = services_->takeScriptContext(2);
        if (record->script == nullptr) {
            plat::os::fatal("no script context for the exit of <%s>", record->name.c_str());
        }
        record->setStep(8);
        return false;
    case 8: {
        context->inExitCall = true;
        inScriptCall_ = true;
        const bool done = services_->runScript(record->script, record->controlClass, record->exitMethod, nullptr);
        inScriptCall_ = false;
        if (done) {
            services_->releaseScriptContext(record->script);
            record->script = nullptr;
            record->setStep(9);
        }
        return false;
    }
    case 9: {
        if ((record->word & CinemaExitRecord::kFlagSysEnd) != 0) {
            services_->callStatic(record->name, FixedName::fromText("_sys_cinema_end"));
        }
        if ((record->word & CinemaExitRecord::kFlagUserControl) != 0) {
            services_->lowerUserControlLock();
        }
        if ((record->word & CinemaExitRecord::kFlagFieldActive) != 0 && record->succession != lastSuccession_) {
            SuccessionRow last;
            if (lookUpSuccession(lastSuccession_, &last) && last.triggerOnEnter() >= 0 &&
                last.userControlMode() == 0) {
                reportDebugError(nullptr, kSource, 1482, kRoleEvent,
                                 "successionがやばい。<%s>起動がfieldactiveなのはおかしい。", record->name.c_str());
            }
        }
        if (createdCount_ > 0) {
            --createdCount_;
        }
        services_->cinemaNameEnds(record->name);
        if ((record->word & CinemaExitRecord::kFlagListenerCount) != 0) {
            services_->lowerZoneListenerCount();
        }
        record->setStep(10);
        return false;
    }
    default:
        if ((record->word & CinemaExitRecord::kFlagExitReached) != 0) {
            services_->lowerDenyCounter();
        }
        if ((record->word & CinemaExitRecord::kFlagTriggerSent) != 0) {
            services_->lowerDenyCounter();
        }
        endEvent();
        record->setStep(kLastExitStep);
        return true;
    }
}

bool CinemaController::endChained(CinemaContext* context, CinemaExitRecord* record) {
    context->quit();
    if (context->listener != nullptr) {
        context->listener->onExit(record);
    }
    context->end();
    if (context->next != nullptr || context->prev != nullptr || head_ == context) {
        removeContext(context);
        endEvent();
    }
    return true;
}

CinemaContext* CinemaController::findContext(const FixedName& name) const {
    for (CinemaContext* c = head_; c != nullptr; c = c->next) {
        if (c->name == name) {
            return c;
        }
    }
    return nullptr;
}

CinemaContext* CinemaController::findContextFromPlayer(const FixedName& name) const {
    CinemaContext* c = findContext(name);
    if (c != nullptr) {
        c->flags |= CinemaContext::kFlagSchedulerFinished;
    }
    return c;
}

bool CinemaController::quitCinema(const FixedName& name) {
    CinemaContext* c = findContext(name);
    if (c == nullptr) {
        return false;
    }
    c->quit();
    return true;
}

bool CinemaController::isCinemaIdle(const FixedName& name) const {
    const CinemaContext* c = findContext(name);
    return c != nullptr && c->isIdle();
}

void CinemaController::skipCinema(const FixedName& name) {
    if (CinemaContext* c = findContext(name)) {
        c->skip();
    }
}

void CinemaController::skipCinemas(bool onlySkippable) {
    for (CinemaContext* c = head_; c != nullptr; c = c->next) {
        if (!c->isSkipRequested() && (!onlySkippable || (c->flags & CinemaContext::kFlagSkippable) != 0)) {
            c->skip();
        }
    }
}

void CinemaController::skipBlock(const FixedName& name) {
    for (CinemaContext* c = head_; c != nullptr; c = c->next) {
        if (c->name == name) {
            c->skipBlock();
        }
    }
}

bool CinemaController::allContextsReady() const {
    for (CinemaContext* c = head_; c != nullptr; c = c->next) {
        if (!c->isSettled()) {
            return false;
        }
    }
    return true;
}

bool CinemaController::hasRunning() const {
    for (const CinemaContext* c : running_) {
        if (c != nullptr) {
            return true;
        }
    }
    return false;
}

void CinemaController::prepareChainedCinema(const FixedName& name) {
    if (chainedState_ != 0) {
        reportDebugError(nullptr, kSource, 1608, kRoleEvent, "すでにChainedCinema実行中 <%s>", chainedPrepared_.c_str());
        return;
    }
    chainedState_ = 1;
    chainedPrepared_ = name;
    chainedStopRequest_ = 0;
    chainedFlag_ = 0;
}

bool CinemaController::requestChainedStop() {
    if (chainedState_ == 0) {
        reportDebugError(nullptr, kSource, 1632, kRoleEvent, "ChainedCinemaは読み込まれていない");
        return false;
    }
    chainedStopRequest_ = 1;
    chainedFlag_ = 1;
    return true;
}

void CinemaController::startChainedCinema() {
    if (chainedState_ != 3) {
        reportDebugError(nullptr, kSource, 1823, kRoleEvent, "startChainedCinemaが呼ばれたが実行できる状態でない<-%s->",
                         chainedRunning_.c_str());
        return;
    }
    chainedRunning_ = chainedPrepared_;
    chainedState_ = 4;
}

void CinemaController::updateActiveCameraCount(CinemaContext* context, bool on) {
    if (context == nullptr) {
        return;
    }
    const std::int32_t count = cameraManager_.countActive(context);
    if (context->activeCameraCount >= 0 && count == context->activeCameraCount) {
        return;
    }
    context->activeCameraCount = count;
    bool listed = false;
    for (const CinemaContext* c = head_; c != nullptr; c = c->next) {
        listed = listed || c == context;
    }
    if (listed && context->listener != nullptr) {
        if (on) {
            context->listener->onCamerasActive(count);
        } else {
            context->listener->onCamerasInactive(count);
        }
    }
}

void CinemaController::enterMovieMode(const FixedName& movieName) {
    std::uint32_t word = 0;
    if (services_->movieRecordWord(movieName, &word) && (word & (1u << 25)) != 0) {
        setFlag(kMovieModeByRecord, true);
    }
    if ((flags_ & kMovieMode) == 0) {
        setFlag(kMovieMode, true);
        services_->setMovieRequestHold(1);
        services_->setLoaderRunWord(0);
    }
}

void CinemaController::leaveMovieMode() {
    setFlag(kMovieModeByRecord, false);
    if ((flags_ & kMovieMode) != 0) {
        setFlag(kMovieMode, false);
        services_->setMovieRequestHold(0);
        services_->setLoaderRunWord(1);
    }
}

std::int32_t CinemaController::listContexts(ListRow* out) const {
    std::int32_t n = 0;
    for (const CinemaContext* c = head_; c != nullptr && n < kListRows; c = c->next) {
        out[n].name = c->name;
        out[n].controlClass = c->controlClass;
        ++n;
    }
    return n;
}

void CinemaController::formatDebugLine(char* out, std::size_t size) const {
    if (size == 0) {
        return;
    }
    out[0] = '\0';
    if (head_ == nullptr) {
        return;
    }
    std::size_t used = static_cast<std::size_t>(std::snprintf(out, size, "CINEMA "));
    if (used >= size) {
        out[size - 1] = '\0';
        return;
    }
    for (const CinemaContext* c = head_; c != nullptr; c = c->next) {
        const std::size_t piece = std::strlen(c->name.c_str()) + 3;  // "[" name "] "
        if (used + piece >= size) {
            break;
        }
        used += static_cast<std::size_t>(std::snprintf(out + used, size - used, "[%s] ", c->name.c_str()));
    }
    if (const CinemaAutomaticCameraGenerator* generator = getAutomaticCameraGenerator()) {
        const char* kind = CinemaAutomaticCameraGenerator::kindName(generator->lastKind);
        if (used + std::strlen(kind) + 13 < size) {
            std::snprintf(out + used, size - used, "AUTO CAMERA[%s]", kind);
        }
    }
}

void CinemaController::onPause(std::uint32_t /*flags*/) {
    for (CinemaContext* c = head_; c != nullptr; c = c->next) {
        c->setPause(true);
    }
}

void CinemaController::onResume(std::uint32_t /*flags*/) {
    for (CinemaContext* c = head_; c != nullptr; c = c->next) {
        c->setPause(false);
    }
}

void CinemaController::onTerminate() {
    setZoneSync(false);
    stopAll();
    destroyAutomaticScheduler();
    deleteGenerator();
}

void CinemaController::onDebugDraw() {
    if ((debugOptionWord(0) & (1u << 21)) == 0) {
        return;
    }
    if (standbyOverride_ == FixedName::fromText("ride_off_gloon")) {
        debug::DebugDraw::printLine("*** Ride on Galloon !!!", static_cast<std::int32_t>(0xff8000ffu));
    }
    if (head_ != nullptr) {
        char line[kDebugLineSize];
        formatDebugLine(line, sizeof line);
        debug::DebugDraw::printLine(line, static_cast<std::int32_t>(0xff80ffffu));
    }
}

void CinemaController::stopAll() {
    for (CinemaContext* c = head_; c != nullptr; c = c->next) {
        c->quit();
    }
}

bool CinemaController::knowsTask(std::uint32_t id) const {
    if (id == 0) {
        return false;
    }
    for (const CinemaContext* c = head_; c != nullptr; c = c->next) {
        if (c->taskId == id) {
            return true;
        }
    }
    return false;
}

}  // namespace vireo::cinema
