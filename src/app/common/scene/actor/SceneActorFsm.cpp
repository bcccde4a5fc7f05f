// The actor state-machine context, its script bridge and the native machine registry.
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/actor/SceneActorNativeFsmLocal.h>

#include <cmath>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/core/SceneSingletons.h>
#include <util/lib_gf/GfStaticLock.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vireo::scene {

namespace {
// Runs an actor's state machine and decides for each event whether native code or a script answers
// it. Binding reads the character's class text and picks the script class and the native machine.
// Setters, the frame tick and state changes all go through sendEvent, which asks the registry
// first and calls the script otherwise, under one shared script lock. The context keeps current
// and previous state blocks, a history of states, and two register banks, of which only bank A is
// cleared on a state change.
constexpr const char* kReportFile = "src/app/common/scene/SceneActorFsm";
constexpr std::uint32_t kRolePlanner = 21;
constexpr std::int32_t kCharaSpecTable = 1;
constexpr std::int32_t kClassColumn = 22;

// Both hooks can be replaced while in use: each user loads the pointer once and then tests and
// calls that same copy.
std::atomic<FsmScriptInvoker> gInvoker{nullptr};
std::atomic<FsmClassTextSource> gClassTextSource{nullptr};
struct FsmScriptLockTag {};

// An installed source takes the place of the datasheet. False means that no row could be read;
// true with an empty text means that the row names no class, which bindScript answers with the
// base class.
bool readClassText(const FixedName& charaName, const char** text) {
    if (FsmClassTextSource source = gClassTextSource.load()) return source(charaName, text);
    SceneDataSheet* sheet = getCurrentDataSheet();
    ds::Datasheet* table = sheet ? sheet->getTable(kCharaSpecTable) : nullptr;
    const std::uint8_t* row = table ? table->findRecord(charaName) : nullptr;
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (!row || !manager) return false;
    const char* s = manager->getString(row, kClassColumn, 0);
    *text = s ? s : "";
    return true;
}

std::int32_t sceneTime() {
    const Scene* scene = Scene::getInstance();
    return scene ? static_cast<std::int32_t>(scene->totalMsScaled()) : 0;
}

// These four machines serve all actors, so anything belonging to one actor has to live in its
// context.
PcDefaultNativeFsm gPc;
EmDefaultNativeFsm gEm;
EmFlyNativeFsm gEmFly;
TreasureDefaultNativeFsm gTreasure;
// The order is fixed by findIndex, which returns 0, 1 and 3 as plain numbers for its prefix
// matches.
INativeFsm* const kMachineTable[NativeFsmRegistry::kMachines] = {&gPc, &gEm, &gEmFly, &gTreasure};
}  // namespace

void setFsmScriptInvoker(FsmScriptInvoker invoker) {
    gInvoker.store(invoker);
}
void setFsmClassTextSource(FsmClassTextSource source) {
    gClassTextSource.store(source);
}
// One lock for all contexts, so script calls of different actors run one after another.
ThreadUtil::MutexEx* fsmScriptLock() {
    return Gf::GfStaticLock<FsmScriptLockTag, ThreadUtil::MutexEx>::record();
}

namespace {
// The context of the live actor whose script id is scriptId; null for an id no actor has.
ActorFsmContext* scriptActorContext(std::int32_t scriptId) {
    Scene* scene = Scene::getInstance();
    // The id is checked against the actor budget before it is used as an index for a handle.
    if (!scene || scriptId < 0 || scriptId >= Scene::kObjectBudgets[kSceneObjectActor]) return nullptr;
    SceneActor* actor = scene->findActor(scene->getTypeHandle(kSceneObjectActor, scriptId));
    ActorFsmContext* context = actor ? actor->fsmContext : nullptr;
    // A context not bound to its actor has no script to ask anything.
    return context && context->scriptId == scriptId && context->actorHandle() == actor->handle() ? context : nullptr;
}
}  // namespace

bool fsmScriptPlayAction(std::int32_t scriptId, const FixedName& name, bool loop) {
    ActorFsmContext* context = scriptActorContext(scriptId);
    if (!context || name.isEmpty()) return false;
    return native::Ops(*context).playMotion(name.c_str(), loop, false, false);
}

bool fsmScriptRequestState(std::int32_t scriptId, std::int32_t state, std::int32_t argument) {
    ActorFsmContext* context = scriptActorContext(scriptId);
    if (!context) return false;
    // The true returned below says only that the actor was found and the request passed on, not
    // that the state has changed.
    native::Ops(*context).request(state, argument);
    return true;
}

// ---- Native machines and their registry ----

void INativeFsm::invoke(ActorFsmContext& context, const FsmScriptValue* args, std::int32_t count,
                        FsmScriptValue* result) {
    *result = {};
    // The arguments are laid out as in sendEvent: script id, state, event, value. The state picks
    // the handler, which gets event and value. Too few arguments or a state without a handler
    // leave the result at 0.
    if (count < 4 || !args) return;
    if (Handler handler = handlerFor(args[1].value)) result->value = handler(context, args[2].value, args[3].value);
}

std::int32_t EmDefaultNativeFsm::queryActor(const ActorFsmContext& context) const {
    const Scene* scene = Scene::getInstance();
    const SceneObject* object = scene ? scene->findObject(context.actorHandle()) : nullptr;
    // A missing scene or object also gives 0, so the answer alone does not tell that case apart.
    return object ? static_cast<std::int32_t>(object->flags() >> 31) : 0;
}

INativeFsm* NativeFsmRegistry::machine(std::int32_t index) {
    // Index -1, a context without a native machine, gives null here, and the registry's invoke
    // then leaves a result of 0.
    return index >= 0 && index < kMachines ? kMachineTable[index] : nullptr;
}

std::int32_t NativeFsmRegistry::findIndex(const char* text) {
    if (!text) return -1;
    // Full names come first; machine 2 can be reached only this way.
    for (std::int32_t i = 0; i < kMachines; ++i)
        if (std::strcmp(kMachineTable[i]->name(), text) == 0) return i;
    // Otherwise characters 4 and 5 decide, as in "fsm_pc_x", which gives 0. The length test keeps
    // both reads inside the text and also turns down a bare "fsm_pc", which has exactly six
    // characters.
    if (std::strlen(text) <= 6) return -1;
    if (text[4] == 'p' && text[5] == 'c') return 0;
    if (text[4] == 'e' && text[5] == 'm') return 1;
    if (text[4] == 't' && text[5] == 'r') return 3;
    return -1;
}

bool NativeFsmRegistry::handlesEvent(ActorFsmContext& context, std::int32_t state, std::int32_t event) {
    // This query has a side effect: for event 2, in any state, float register 7 of bank B grows by
    // 0.032 per millisecond up to 128. Frames of 16 ms add 0.512 and reach the cap after 4000 ms.
    // Asking twice about the same tick counts the frame twice.
    if (event == 2) {
        const Scene* scene = Scene::getInstance();
        const float step = scene ? static_cast<float>(scene->frameMsScaled()) : 0.0f;
        context.setFloatB(7, std::min(context.getFloatB(7) + 0.032f * step, 128.0f));
    }
    switch (state) {
        // These states are native for every event.
        case 33: case 34: case 35: case 36: case 49: case 50: case 51: case 52: case 0x30000:
            return true;
        // These states are native only for the tick, the leave event and the sector events. In
        // state 1, for example, 0x10200 runs natively, while the enter events 0 and 1 and the
        // marker event 0x10401 go to the script.
        case 0: case 1: case 2: case 3: case 4: case 6: case 10: case 11: case 13: case 42: case 0x301:
        case 0x303: case 0x8000: case 0x8002: case 0x8011: case 0x8014: case 0x8017: case 0x801A:
        case 0x801D: case 0x8023: case 0x8025: case 0x8026: case 0x8027: case 0x802F: case 0x8031:
        case 0x8032:
            switch (event) {
                case 2: case 3: case 0x10200: case 0x10201: case 0x10202: case 0x10203: case 0x10400:
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

void NativeFsmRegistry::invoke(ActorFsmContext& context, std::int32_t index, const FsmScriptValue* args,
                               std::int32_t count, FsmScriptValue* result) {
    *result = {};
    if (INativeFsm* m = machine(index)) m->invoke(context, args, count, result);
}

// ---- The context ----

ActorFsmContext::ActorFsmContext() {
    std::fill(history_, history_ + 2 * kHistory, -1);
    // Points at the second half so that kHistory entries can be read from it, all -1 before the
    // first state.
    newest_ = &history_[kHistory];
    clearStateRegisters();
    clearBankB();
}

void ActorFsmContext::bindScript(const FixedName& charaName, std::int32_t actorHandle) {
    charaName_ = charaName;
    actorHandle_ = actorHandle;
    const char* text = nullptr;
    // On failure the class name and machine index keep their earlier values, though name and
    // handle are already the new ones.
    if (!readClassText(charaName, &text)) return;
    const char* cls = (text && text[0] != '\0') ? text : "btl/fsm/FsmBase";
    std::memset(className_, 0, sizeof className_);
    // Copying one byte less than the cleared buffer keeps the name terminated; a longer one is
    // cut.
    std::strncpy(className_, cls, sizeof className_ - 1);
    // Either class stops tick from sending event 2 and running the timers; other events still
    // arrive.
    if (std::strcmp(cls, "fsm_gimmic") == 0) noFrameUpdate_ = gimmick_ = 1;
    if (std::strcmp(cls, "fsm_treasure_box") == 0) noFrameUpdate_ = 1;
    // Looks up the text as read, not the base class put in for an empty one, so an actor without a
    // class text gets no machine by prefix.
    nativeIndex_ = NativeFsmRegistry::findIndex(text ? text : "");
}

std::int32_t ActorFsmContext::callScript(const char* cls, const char* method, const FsmScriptValue* args,
                                         std::int32_t count) {
    FsmScriptValue result{};
    if (FsmScriptInvoker invoker = gInvoker.load())
        invoker(cls, method, args, count, &result);
    else
        detail::logAbsentOnce("the script bridge of the actors' state machines (no invoker is installed)");
    // Without an invoker the result is 0, which changeState does not take for the -1 of a failed
    // script call.
    return result.value;
}

void ActorFsmContext::setInitialized(std::int32_t flag) {
    // Stored before the script runs, so procOnInit already finds the context marked. Each non-zero
    // call runs the script again.
    initialized_ = flag;
    if (flag != 0) callOnInit();
}

std::int32_t ActorFsmContext::callOnInit() {
    if (className_[0] == '\0') return 0;
    const FsmScriptValue args[1] = {{0, scriptId}};
    ThreadUtil::MutexExLock guard(fsmScriptLock());
    return callScript(className_, "procOnInit", args, 1);
}

std::int32_t ActorFsmContext::sendEvent(std::int32_t event, std::int32_t value) {
    // A suspended context drops the event completely, without setting the marks below.
    if (flags_ & kFlagSuspended) return 0;
    const FsmScriptValue args[4] = {{0, scriptId}, {0, current_.state}, {0, event}, {0, value}};
    // Marked before the class check and the dispatch, so the handler sees the mark and a context
    // without a class still records it.
    if (event == 0x10000) flags_ |= kFlagMotionEnd;
    if (event == 0x10003) flags_ |= kFlagEvent10003;
    if (className_[0] == '\0') return 0;
    ThreadUtil::MutexExLock guard(fsmScriptLock());
    // Asked under the lock because the question itself may write a register. Once the registry
    // claims an event the script is not called, even if the machine index is -1 and the result is
    // just 0.
    if (NativeFsmRegistry::handlesEvent(*this, current_.state, event)) {
        FsmScriptValue result{};
        NativeFsmRegistry::invoke(*this, nativeIndex_, args, 4, &result);
        return result.value;
    }
    return callScript(className_, "procTrg", args, 4);
}

void ActorFsmContext::changeState(std::int32_t state, std::int32_t argument, bool forgetPrevious) {
    if (flags_ & kFlagSuspended) return;
    // The leave event goes out while the old state is still current and its bank A registers are
    // intact. State -1 means there is nothing to leave.
    if (current_.state != -1) sendEvent(3, 0);
    previous_.state = forgetPrevious ? -1 : current_.state;
    previous_.argument = forgetPrevious ? 0 : current_.argument;
    // Slot 1 holds the scene time at which a state was entered. It is passed on even when the
    // previous state is forgotten.
    previous_.values23[1] = current_.values23[1];
    current_.state = state;
    current_.argument = argument;
    current_.values23[1] = sceneTime();
    clearStateRegisters();
    pushHistory(state);
    std::int32_t result;
    {
        const FsmScriptValue args[1] = {{0, scriptId}};
        ThreadUtil::MutexExLock guard(fsmScriptLock());
        result = callScript("btl/fsm/FsmContext", "apiInitStateWork", args, 1);
    }
    // A failure is reported, but the change goes on and the enter events are still sent.
    if (result == -1)
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "apiInitStateWork failed: state %d <%s>", state, charaName_.c_str());
    if (state != -1) {
        // Events 0 and 1 come after the registers are cleared and the script's state work is set
        // up, so values written by the enter handlers last into the first tick.
        sendEvent(0, 0);
        sendEvent(1, 0);
    }
}

std::int32_t ActorFsmContext::tick(std::int32_t step) {
    if ((flags_ & kFlagSuspended) || noFrameUpdate_) return 0;
    // Timers advance before event 2, so the handler's times include this frame. They stand still
    // while the context is suspended.
    current_.moveKindTime += step;
    current_.directionQuadrantTime += step;
    current_.turnSectorTime += step;
    current_.generalTimer += step;
    lastFrameStep = step;
    return current_.state != -1 ? sendEvent(2, 0) : 0;
}

std::int32_t ActorFsmContext::runNativeHandler(std::int32_t state, std::int32_t event) {
    // Never falls back to the script: an event the registry does not claim gives 0. The state
    // passed in need not be the current one, and the script lock is not taken here.
    if (className_[0] == '\0' || !NativeFsmRegistry::handlesEvent(*this, state, event)) return 0;
    const FsmScriptValue args[4] = {{0, scriptId}, {0, state}, {0, event}, {0, 0}};
    FsmScriptValue result{};
    NativeFsmRegistry::invoke(*this, nativeIndex_, args, 4, &result);
    return result.value;
}

void ActorFsmContext::pushHistory(std::int32_t state) {
    // Each state is written twice, kHistory apart, while the index runs downwards. newest_ can
    // thus be read forwards, newest first, without wrapping: after a push at kHistory - 1, the
    // next entry is the upper copy of the one pushed at 0.
    history_[historyIndex_] = state;
    history_[historyIndex_ + kHistory] = state;
    newest_ = &history_[historyIndex_];
    historyIndex_ = historyIndex_ == 0 ? kHistory - 1 : historyIndex_ - 1;
}

// ---- Setters that raise events ----

void ActorFsmContext::setMoveKind(std::int32_t kind) {
    // Setting the same kind again sends no event and lets its timer run on.
    if (kind == current_.moveKind) return;
    previous_.moveKind = current_.moveKind;
    previous_.moveKindTime = current_.moveKindTime;
    current_.moveKind = kind;
    current_.moveKindTime = 0;
    sendEvent(0x10002, 0);
}

void ActorFsmContext::setStance(std::int32_t stance, bool notify, std::int32_t value) {
    if (stance == current_.stance) return;
    previous_.stance = current_.stance;
    current_.stance = stance;
    if (notify) sendEvent(0x20000, value);
}

// Shared by the half, quadrant and octant sectors through a member pointer; only the quadrant has
// a timer to save and restart.
void ActorFsmContext::setSector(std::int32_t StateBlock::*field, std::int32_t sector, bool notify) {
    if (current_.*field != sector) {
        previous_.*field = current_.*field;
        current_.*field = sector;
        if (field == &StateBlock::directionQuadrant) {
            previous_.directionQuadrantTime = current_.directionQuadrantTime;
            current_.directionQuadrantTime = 0;
        }
        if (notify) sendEvent(0x10400, 0);
    }
    // Sent on every notifying call, changed or not. Going from 1 to -1 sends 0x10400 and then
    // 0x10201; repeating -1 sends only 0x10201.
    if (notify) sendEvent(sector == -1 ? 0x10201 : 0x10200, 0);
}

void ActorFsmContext::setDirectionHalf(std::int32_t sector, bool notify) {
    setSector(&StateBlock::directionHalf, sector, notify);
}
void ActorFsmContext::setDirectionQuadrant(std::int32_t sector, bool notify) {
    setSector(&StateBlock::directionQuadrant, sector, notify);
}
void ActorFsmContext::setDirectionOctant(std::int32_t sector, bool notify) {
    setSector(&StateBlock::directionOctant, sector, notify);
}

void ActorFsmContext::setTurnSector(std::int32_t sector, bool notify) {
    if (sector != current_.turnSector) {
        previous_.turnSector = current_.turnSector;
        previous_.turnSectorTime = current_.turnSectorTime;
        current_.turnSector = sector;
        current_.turnSectorTime = 0;
    }
    if (notify) sendEvent(sector == -1 ? 0x10203 : 0x10202, 0);
}

std::int32_t ActorFsmContext::turnSectorOf(float angle) {
    constexpr float kPi = 3.1415927410125732f;
    // The added eighth of a turn centres sector 0 on angle 0. Angle 0 gives 0.5 and sector 0, a
    // quarter turn gives 1.5 and sector 1, and minus a quarter turn wraps to 3.5 and sector 3.
    const float wrapped = std::fmod(angle + kPi / 4.0f, 2.0f * kPi);
    const float turned = wrapped < 0.0f ? wrapped + 2.0f * kPi : wrapped;
    const float quarter = turned / (kPi / 2.0f);
    // Not a number, or an angle too large to wrap: out of range.
    if (!(quarter >= 0.0f && quarter < 5.0f)) return 0;
    std::int32_t sector = static_cast<std::int32_t>(quarter);
    // A wrap just short of a full turn can round up to it: still the last quadrant.
    if (sector == 4) sector = 3;
    // The rear quadrant is split by sign: 3.0 gives sector 2 and -3.0 gives 4. This must follow
    // the rounding step above, which would otherwise turn the rear 4 into 3.
    if (sector == 2 && angle < 0.0f) sector = 4;
    if (sector >= 5) sector = 0;
    return sector;
}

void ActorFsmContext::setMarker(std::int32_t value) {
    // Only a real change raises the event, so the falling marker reports the start and end of a
    // fall, not each frame of it.
    if (value == current_.marker) return;
    previous_.marker = current_.marker;
    current_.marker = value;
    sendEvent(0x10401, 0);
}

// ---- Registers ----

bool ActorFsmContext::bankIndexOk(std::int32_t i, std::int32_t size) const {
    // A bad index is reported and refused: setters then write nothing and getters return a
    // default. Index 8 in a bank of 8 is reported as outside 0..7.
    if (i >= 0 && i < size) return true;
    reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner, "fsm register %d outside 0..%d <%s>", i,
                     size - 1, charaName_.c_str());
    return false;
}

void ActorFsmContext::setIntA(std::int32_t i, std::int32_t v) {
    if (bankIndexOk(i, 8)) bankA_.ints[i] = v;
}
void ActorFsmContext::addIntA(std::int32_t i, std::int32_t v) {
    if (bankIndexOk(i, 8)) bankA_.ints[i] += v;
}
std::int32_t ActorFsmContext::getIntA(std::int32_t i) const {
    return bankIndexOk(i, 8) ? bankA_.ints[i] : 0;
}
void ActorFsmContext::setFloatA(std::int32_t i, float v) {
    if (bankIndexOk(i, 8)) bankA_.floats[i] = v;
}
float ActorFsmContext::getFloatA(std::int32_t i) const {
    return bankIndexOk(i, 8) ? bankA_.floats[i] : 0.0f;
}
void ActorFsmContext::setVectorA(std::int32_t i, const Varn::Kiva::Engine::Math::Vector& v) {
    if (bankIndexOk(i, 4)) bankA_.vectors[i] = v;
}
void ActorFsmContext::setVectorAName(std::int32_t i, const FixedName& name) {
    // The name's bytes lie over the vector in the same slot, so the last writer wins, and a
    // FixedName must not be larger than a Vector.
    if (bankIndexOk(i, 4)) std::memcpy(static_cast<void*>(&bankA_.vectors[i]), &name, sizeof name);
}
Varn::Kiva::Engine::Math::Vector ActorFsmContext::getVectorA(std::int32_t i) const {
    return bankIndexOk(i, 4) ? bankA_.vectors[i] : Varn::Kiva::Engine::Math::Vector{0.0f, 0.0f, 0.0f, 1.0f};
}
FixedName ActorFsmContext::getVectorAName(std::int32_t i) const {
    if (!bankIndexOk(i, 4)) return FixedName{};
    char bytes[FixedName::kSize];
    std::memcpy(bytes, static_cast<const void*>(&bankA_.vectors[i]), sizeof bytes);
    // The length is bounded because the slot may hold a plain vector with no terminator. A cleared
    // slot starts with a zero byte and reads as an empty name.
    return FixedName::fromText(bytes, strnlen(bytes, FixedName::kMaxLength));
}
void ActorFsmContext::setIntB(std::int32_t i, std::int32_t v) {
    if (bankIndexOk(i, 8)) bankB_.ints[i] = v;
}
std::int32_t ActorFsmContext::getIntB(std::int32_t i) const {
    return bankIndexOk(i, 8) ? bankB_.ints[i] : 0;
}
void ActorFsmContext::setFloatB(std::int32_t i, float v) {
    if (bankIndexOk(i, 8)) bankB_.floats[i] = v;
}
float ActorFsmContext::getFloatB(std::int32_t i) const {
    return bankIndexOk(i, 8) ? bankB_.floats[i] : 0.0f;
}
void ActorFsmContext::setVectorB(std::int32_t i, const Varn::Kiva::Engine::Math::Vector& v) {
    if (bankIndexOk(i, 4)) bankB_.vectors[i] = v;
}
Varn::Kiva::Engine::Math::Vector ActorFsmContext::getVectorB(std::int32_t i) const {
    return bankIndexOk(i, 4) ? bankB_.vectors[i] : Varn::Kiva::Engine::Math::Vector{0.0f, 0.0f, 0.0f, 1.0f};
}
void ActorFsmContext::setNameSlot(std::int32_t i, const FixedName& name) {
    // Name slots belong to neither bank, and a state change leaves them alone.
    if (bankIndexOk(i, 4)) nameSlots_[i] = name;
}
FixedName ActorFsmContext::getNameSlot(std::int32_t i) const {
    return bankIndexOk(i, 4) ? nameSlots_[i] : FixedName{};
}

void ActorFsmContext::clearStateRegisters() {
    for (std::int32_t& v : bankA_.ints) v = 0;
    for (float& v : bankA_.floats) v = 0.0f;
    // Cleared vectors get w = 1, the same value getVectorA returns for a bad index.
    for (auto& v : bankA_.vectors) v = {0.0f, 0.0f, 0.0f, 1.0f};
}

// Not called on a state change, so bank B carries values from one state to the next. Its vectors
// start with w = 0, unlike those of bank A.
void ActorFsmContext::clearBankB() {
    bankB_ = RegisterBank{};
    for (auto& v : bankB_.vectors) v = {0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace vireo::scene
