/*
 * Runs battle events as static methods of script classes and turns their results into integers or
 * names. The on... methods pick an event id and mostly go through fireAll or fireOn to fire, which
 * looks the id up in the event table, publishes the event's self in a shared context, builds the
 * arguments and calls the bound class. A few hooks call a fixed class directly and need no bound
 * class. The context has to be created before scripts can ask for their self; without it events
 * still run, but unlocked and with no self to query.
 */
#include <app/common/battle/script/BattleScriptBridge.h>

#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaIterator.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleObject.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/VmRegion.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vireo::battle {

namespace {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
namespace java = lang::java;

// Called with the scene id as its first argument, whether or not a scene class is bound.
constexpr const char kCommonClass[] = "btl/scene/btsc_common";
constexpr const char kBattleClass[] = "btl/sys/BattleScript";

// The position is the event id, so an entry inserted or moved changes which method the numbers
// used below reach: onMain fires 8, which is "OnMain" here. The text is the method name looked up
// in the script class. Name entries make fire hand back a text instead of an integer.
constexpr BattleScriptEvent kEvents[kBattleScriptEventCount] = {
    {"OnNa", BattleScriptResult::Number},
    {"OnInitFirst", BattleScriptResult::Number},
    {"OnInit", BattleScriptResult::Number},
    {"OnRelease", BattleScriptResult::Number},
    {"OnActivate", BattleScriptResult::Number},
    {"OnDeactivate", BattleScriptResult::Number},
    {"OnBattleStart", BattleScriptResult::Number},
    {"OnBattleEnd", BattleScriptResult::Number},
    {"OnMain", BattleScriptResult::Number},
    {"OnEventStart", BattleScriptResult::Number},
    {"OnEventEnd", BattleScriptResult::Number},
    {"OnScriptClip", BattleScriptResult::Number},
    {"OnScriptMessage", BattleScriptResult::Number},
    {"OnDead", BattleScriptResult::Number},
    {"OnAlive", BattleScriptResult::Number},
    {"OnDamageSourceCounterCheck", BattleScriptResult::Number},
    {"OnDamageSourceHit", BattleScriptResult::Number},
    {"OnDamageSourceStrike", BattleScriptResult::Number},
    {"OnExecuteAbility", BattleScriptResult::Number},
    {"OnReplaceAbility", BattleScriptResult::Name},
    {"OnBattleReady", BattleScriptResult::Number},
    {"OnChangeChainState", BattleScriptResult::Number},
    {"OnStartCharaState", BattleScriptResult::Number},
    {"OnEndCharaState", BattleScriptResult::Number},
    {"OnReplaceDamageSource", BattleScriptResult::Name},
    {"OnBreakStart", BattleScriptResult::Number},
    {"OnBreakEnd", BattleScriptResult::Number},
    {"OnModelInit", BattleScriptResult::Number},
    {"OnFirstReplaceAbility", BattleScriptResult::Name},
    {"OnReplaceCameraSequence", BattleScriptResult::Name},
    {"OnActivateEnd", BattleScriptResult::Number},
    {"OnTutorialPause", BattleScriptResult::Number},
    {"OnDeadFirst", BattleScriptResult::Number},
    {"OnCinematicBattleClip", BattleScriptResult::Number},
    {"OnOffsetStageMatrix", BattleScriptResult::Number},
    {"OnBaseBattleResult", BattleScriptResult::Number},
    {"OnPCGuardSuccess", BattleScriptResult::Number},
    {"OnBreakValAdd", BattleScriptResult::Number},
    {"OnProcDurask", BattleScriptResult::Number},
    {"OnStyleChnage", BattleScriptResult::Number},
    {"OnQvtEmpty", BattleScriptResult::Number},
    {"OnUseAbility", BattleScriptResult::Number},
    {"OnShortageQVT", BattleScriptResult::Number},
};

// Null until createBattleScriptContext and again after destroyBattleScriptContext; code that uses
// it tests for that first.
BattleScriptContext* g_context = nullptr;

bool classExists(const char* path) { return path[0] != '\0' && java::JavaVm::classExists(path) != 0; }

// Appends the value as a host argument unless it is empty; answers the new count.
int addArgument(java::VmHostArg* args, int count, const BattleScriptValue& v) {
    // An empty value takes no position. With a1 empty and a2 holding 7, the 7 becomes the argument
    // right after the leading handle or scene id.
    switch (v.kind) {
    case 0: return count;
    case 3: {
        // The float travels as its raw bits rather than converted: 1.0f is passed as 0x3F800000.
        std::uint32_t bits;
        std::memcpy(&bits, &v.payload.f, sizeof bits);
        args[count] = {java::kHostFloat, bits, nullptr};
        break;
    }
    // A null text still counts as an argument, so the ones after it keep their positions.
    case 4: args[count] = {java::kHostString, 0, v.payload.text != nullptr ? v.payload.text : ""}; break;
    default: args[count] = {java::kHostInt, static_cast<std::uint32_t>(v.payload.i), nullptr}; break;
    }
    return count + 1;
}

// A static call of className; the integer result, or a heap copy of the String result for
// name calls (null when nothing ran or the method answered null).
std::int32_t callStatic(const char* className, const char* method, const java::VmHostArg* args, int count,
                        bool wantsName, char** name) {
    java::VmContext* context = java::JavaVm::acquireContext(java::kPoolAny);
    java::VmSlot result{};
    const int rc = java::callByName(context, className, method, args, count, &result,
                                    wantsName ? java::kHostString : java::kHostInt);
    std::int32_t answer = 0;
    // Any other result code leaves the answer 0, which the caller can't tell from a method that
    // returned 0.
    if (rc == java::kCallDone) {
        if (wantsName) {
            const char* text = result.value != 0 ? java::vmText(static_cast<java::VmAddr>(result.value)) : nullptr;
            // The text is reached through a script machine address, so it is copied while the
            // context is still held. If malloc fails, *name keeps the null that fire put there.
            if (text != nullptr) {
                const std::size_t size = std::strlen(text) + 1;
                *name = static_cast<char*>(std::malloc(size));
                if (*name != nullptr) std::memcpy(*name, text, size);
            }
        } else {
            answer = static_cast<std::int32_t>(result.value);
        }
    }
    java::JavaVm::releaseContext(context);
    return answer;
}

// The handle of the character behind an object: a character gives its own, a damage source its
// owner's, anything else -1. For a damage source with handle 40 owned by 7 this is 7, while the
// script's first argument is still 40.
std::int32_t ownerHandleOf(BattleObject* self) {
    if (self == nullptr) return -1;
    if (self->asBattleChara() != nullptr) return self->getHandle();
    if (BattleDamageSource* source = self->asBattleDamageSource()) return source->owner;
    return -1;
}

BattleScriptValue intValue(std::int32_t v) { return BattleScriptValue::ofInt(v); }

}  // namespace

// Valid ids run from 0 to kBattleScriptEventCount - 1; any other gives null, which fire treats as
// nothing to run.
const BattleScriptEvent* battleScriptEvent(std::int32_t eventId) {
    if (eventId < 0 || eventId >= kBattleScriptEventCount) return nullptr;
    return &kEvents[eventId];
}

// Tries the base path first and the DLC folder second, so a base class wins over a DLC class of
// the same name. Kind "scene", name "btsc00001" and folder "d01" give "btl/scene/btsc00001", then
// "btldlc/d01/scene/btsc00001". A null or empty folder skips the second try.
bool resolveBattleScriptClass(char* out, std::size_t size, const char* kind, const char* dlcFolder,
                              const char* name) {
    if (out == nullptr || size == 0) return false;
    // A path cut short by the buffer would name another class, so it is never tried.
    int n = std::snprintf(out, size, "btl/%s/%s", kind, name);
    if (n >= 0 && static_cast<std::size_t>(n) < size && classExists(out)) return true;
    if (dlcFolder != nullptr && dlcFolder[0] != '\0') {
        n = std::snprintf(out, size, "btldlc/%s/%s/%s", dlcFolder, kind, name);
        if (n >= 0 && static_cast<std::size_t>(n) < size && classExists(out)) return true;
    }
    // On failure the buffer still holds the last path tried, so it is emptied and can't be taken
    // for a found class.
    out[0] = '\0';
    return false;
}

// The id is kept even when no such class exists, because callSceneCommon passes it to the common
// class regardless. The number is padded to five digits: 123 gives "btl/scene/btsc00123".
bool BattleScriptBridge::bindScene(std::int32_t id) {
    sceneId = id;
    char path[kBattleScriptClassNameSize];
    std::snprintf(path, sizeof path, "btl/scene/btsc%05d", id);
    return bindClass(path);
}

bool BattleScriptBridge::bindClass(const char* path) {
    // A length equal to the buffer size is refused too, as the terminator needs a byte; this is
    // what lets the strcpy below fit. A failed bind also drops the class bound before, so events
    // don't go on reaching the old one.
    if (path == nullptr || std::strlen(path) >= sizeof className || !classExists(path)) {
        clear();
        return false;
    }
    std::strcpy(className, path);
    bridgeFlags |= kBound;
    return true;
}

// Both flags go together, so a class bound later has to pass through onInit before onMain runs it.
// The scene id and the two values stay.
void BattleScriptBridge::clear() {
    className[0] = '\0';
    bridgeFlags &= ~(kBound | kInitialised);
}

// Only 0 and 1 are valid; any other index is a fatal error, not a default answer.
std::int32_t BattleScriptBridge::value(std::int32_t index) const {
    if (index < 0 || index > 1) plat::os::fatal("[BattleScriptBridge] value index %d", static_cast<int>(index));
    return values[index];
}

void BattleScriptBridge::setValue(std::int32_t index, std::int32_t v) {
    if (index < 0 || index > 1) plat::os::fatal("[BattleScriptBridge] value index %d", static_cast<int>(index));
    values[index] = v;
}

// Runs one event on the bound class with self as its subject; a null self means the scene. An
// unbound bridge or unknown id gives integer 0. For a Name event the answer has kind 18 and may
// hold a heap text, or null if the script gave none, so the caller must pass it to
// resetScriptValue, as fireAll and fireOn do.
BattleScriptValue BattleScriptBridge::fire(std::int32_t eventId, BattleObject* self, const BattleScriptValue& a1,
                                           const BattleScriptValue& a2, const BattleScriptValue& a3,
                                           const BattleScriptValue& a4) {
    BattleScriptValue answer = intValue(0);
    const BattleScriptEvent* event = battleScriptEvent(eventId);
    if (!isBound() || event == nullptr) return answer;
    BattleScriptContext* context = g_context;
    // Held for the whole script call, so events from different threads don't overwrite each
    // other's self. The contextLock is taken only for the short copies, which leaves the
    // battleScriptSelf functions free to read while the script runs.
    if (context != nullptr) ThreadUtil::MutexEx::lock(&context->callLock);

    // The previous self is kept in this frame and put back after the call, so an event that was
    // already running finds its own self again.
    Matrix44 savedMatrix{};
    BattleObject* savedObject = nullptr;
    BattleScriptBridge* savedBridge = nullptr;
    std::int32_t savedHandle = -1;
    const std::int32_t handle = ownerHandleOf(self);
    if (context != nullptr) {
        ThreadUtil::MutexExLock guard(&context->contextLock);
        savedMatrix = context->selfMatrix;
        savedObject = context->selfObject;
        savedBridge = context->selfBridge;
        savedHandle = context->selfHandle;
        context->selfObject = self;
        context->selfBridge = this;
        // With a null self the matrix isn't touched, so the script sees the one already there: the
        // enclosing event's, or the identity set at creation.
        if (self != nullptr) self->getLayoutMatrix(context->selfMatrix);
        context->selfHandle = handle;
    }

    java::VmHostArg args[5];
    int count = 0;
    // The first argument is the object's own handle, or -1 for the scene. onDamageSourceHit on
    // handle 12 with 3, 0 and 5 calls the method with (12, 3, 0, 5). The array's five places are
    // this one plus the four optional values.
    args[count++] = {java::kHostInt, static_cast<std::uint32_t>(self != nullptr ? self->getHandle() : -1), nullptr};
    count = addArgument(args, count, a1);
    count = addArgument(args, count, a2);
    count = addArgument(args, count, a3);
    count = addArgument(args, count, a4);

    if (event->result == BattleScriptResult::Name) {
        char* name = nullptr;
        callStatic(className, event->method, args, count, true, &name);
        answer.kind = 18;
        answer.payload.text = name;
    } else {
        answer.payload.i = callStatic(className, event->method, args, count, false, nullptr);
    }

    if (context != nullptr) {
        {
            // Restored before callLock is released; otherwise the next event could save this one's
            // self as the state to return to.
            ThreadUtil::MutexExLock guard(&context->contextLock);
            context->selfMatrix = savedMatrix;
            context->selfObject = savedObject;
            context->selfBridge = savedBridge;
            context->selfHandle = savedHandle;
        }
        ThreadUtil::MutexEx::unlock(&context->callLock);
    }
    return answer;
}

// Fires the event on the scene's class and, when broadcasting, on the characters the iterator
// yields. The answer comes from the scene alone; what the characters return is dropped. An unbound
// scene answers 0 but doesn't stop the broadcast.
std::int32_t BattleScriptBridge::fireAll(std::int32_t eventId, bool broadcast, const BattleScriptValue& a1,
                                         const BattleScriptValue& a2, const BattleScriptValue& a3,
                                         const BattleScriptValue& a4) {
    std::int32_t answer = 0;
    if (isBound()) {
        BattleScriptValue result = fire(eventId, nullptr, a1, a2, a3, a4);
        // A name has no integer form here, so it counts as 0; the reset comes after the value has
        // been read.
        answer = result.kind == 18 ? 0 : result.asInt();
        resetScriptValue(result);
    }
    BattleMain* battle = broadcast ? BattleMain::instance() : nullptr;
    if (battle != nullptr) {
        // The battle lock covers the whole walk, not each step, and is taken only after the
        // scene's own call has returned.
        ThreadUtil::MutexExLock guard(&battle->lock);
        for (BattleCharaIterator it(0, 0); it.current != nullptr; it.next())
            it.current->fireScriptEvent(eventId, a1, a2, a3, a4);
    }
    return answer;
}

// Goes straight to callStatic, so it doesn't publish a self or take callLock, and needs no bound
// class. In scene 123, onDead for handle 7 calls OnDeadCommon with (123, 7).
std::int32_t BattleScriptBridge::callSceneCommon(const char* methodName, const BattleScriptValue& a1,
                                                 const BattleScriptValue& a2, const BattleScriptValue& a3,
                                                 const BattleScriptValue& a4) {
    if (!classExists(kCommonClass)) return 0;
    java::VmHostArg args[5];
    int count = 0;
    args[count++] = {java::kHostInt, static_cast<std::uint32_t>(sceneId), nullptr};
    count = addArgument(args, count, a1);
    count = addArgument(args, count, a2);
    count = addArgument(args, count, a3);
    count = addArgument(args, count, a4);
    return callStatic(kCommonClass, methodName, args, count, false, nullptr);
}

// Doesn't set kInitialised, so onMain stays silent until onInit has run as well.
std::int32_t BattleScriptBridge::onInitFirst() { return fireAll(1, false); }

std::int32_t BattleScriptBridge::onInit() {
    // The common hook runs before the scene's own OnInit, and also for a scene without a class.
    callSceneCommon("OnInitCommon");
    if (!isBound()) return 0;
    const std::int32_t r = fireAll(2, false);
    // Set only after OnInit has returned and whatever it answered, so an onMain that comes during
    // it does nothing.
    bridgeFlags |= kInitialised;
    return r;
}

std::int32_t BattleScriptBridge::onBattleReady() { return fireAll(20, false); }
std::int32_t BattleScriptBridge::onBattleStart() { return fireAll(6, false); }

std::int32_t BattleScriptBridge::onMain() {
    if ((bridgeFlags & (kBound | kInitialised)) != (kBound | kInitialised)) return 0;
    return fireAll(8, false);
}

// Held to the same two flags as onMain, but fires "OnTutorialPause" instead of "OnMain".
std::int32_t BattleScriptBridge::onHeldMain() {
    if ((bridgeFlags & (kBound | kInitialised)) != (kBound | kInitialised)) return 0;
    return fireAll(31, false);
}

std::int32_t BattleScriptBridge::onBattleEnd() {
    // The scene's own end event runs first, and its answer is the one returned; the hook's result
    // is dropped.
    const std::int32_t r = fireAll(7, false);
    // The battle-wide result hook runs whether or not the scene has a class.
    if (classExists(kBattleClass)) {
        // C++ has no arrays of length zero, so one unused element stands in and the count of 0
        // tells the call to pass nothing.
        const java::VmHostArg none[1] = {};
        callStatic(kBattleClass, "OnBaseBattleResult", none, 0, false, nullptr);
    }
    return r;
}

// Needs only the battle-wide class, not a bound scene. The script gets exactly these four
// arguments, without a leading scene id or self handle, and a null ability arrives as an empty
// string.
std::int32_t BattleScriptBridge::onNotice(std::int32_t kind, std::int32_t chara, std::int32_t value,
                                         const char* ability) {
    if (!classExists(kBattleClass)) return 0;
    const java::VmHostArg args[4] = {{java::kHostInt, static_cast<std::uint32_t>(kind), nullptr},
                                     {java::kHostInt, static_cast<std::uint32_t>(chara), nullptr},
                                     {java::kHostInt, static_cast<std::uint32_t>(value), nullptr},
                                     {java::kHostString, 0, ability != nullptr ? ability : ""}};
    return callStatic(kBattleClass, "OnNotice", args, 4, false, nullptr);
}

std::int32_t BattleScriptBridge::onEventStart() { return fireAll(9, false); }
std::int32_t BattleScriptBridge::onEventEnd() { return fireAll(10, false); }

std::int32_t BattleScriptBridge::onScriptMessage(std::int32_t a0, std::int32_t a1, std::int32_t a2,
                                                 std::int32_t a3) {
    return fireAll(12, false, intValue(a0), intValue(a1), intValue(a2), intValue(a3));
}

namespace {
// The counterpart of fireAll for events about one object: that object becomes the self, and
// nothing is broadcast. It answers 0 for an unbound bridge or a name result, and frees the value
// fire returned.
std::int32_t fireOn(BattleScriptBridge& bridge, std::int32_t eventId, BattleObject* object,
                    const BattleScriptValue& a1 = {}, const BattleScriptValue& a2 = {},
                    const BattleScriptValue& a3 = {}) {
    if (!bridge.isBound()) return 0;
    BattleScriptValue result = bridge.fire(eventId, object, a1, a2, a3);
    const std::int32_t answer = result.kind == 18 ? 0 : result.asInt();
    resetScriptValue(result);
    return answer;
}
}  // namespace

// The common class hears of it first, with the handle or -1 for a null object, even if the scene
// has no class. Only the scene's answer is returned.
std::int32_t BattleScriptBridge::onDead(BattleObject* object) {
    callSceneCommon("OnDeadCommon", intValue(object != nullptr ? object->getHandle() : -1));
    return fireOn(*this, 13, object);
}

// Same order as onDead; the common method is called "OnRaiseCommon", while the scene's is
// "OnAlive".
std::int32_t BattleScriptBridge::onAlive(BattleObject* object) {
    callSceneCommon("OnRaiseCommon", intValue(object != nullptr ? object->getHandle() : -1));
    return fireOn(*this, 14, object);
}

std::int32_t BattleScriptBridge::onDamageSourceHit(BattleObject* object, std::int32_t a0, std::int32_t a1,
                                                   std::int32_t a2) {
    return fireOn(*this, 16, object, intValue(a0), intValue(a1), intValue(a2));
}

std::int32_t BattleScriptBridge::onBreakStart(BattleObject* object, std::int32_t a0) {
    return fireOn(*this, 25, object, intValue(a0));
}

std::int32_t BattleScriptBridge::onBreakEnd(BattleObject* object, std::int32_t a0) {
    return fireOn(*this, 26, object, intValue(a0));
}

std::int32_t BattleScriptBridge::onBreakValAdd(BattleObject* object, std::int32_t a0, std::int32_t a1) {
    return fireOn(*this, 37, object, intValue(a0), intValue(a1));
}

std::int32_t BattleScriptBridge::onDeadFirst(BattleObject* object) { return fireOn(*this, 32, object); }

// The one handler here that broadcasts, so the characters get the event even if the scene has no
// class.
std::int32_t BattleScriptBridge::onCinematicBattleClip(std::int32_t a0, std::int32_t a1, std::int32_t a2,
                                                       std::int32_t a3) {
    return fireAll(33, true, intValue(a0), intValue(a1), intValue(a2), intValue(a3));
}

// Fired with no object, so the script sees -1 before the four values: 5, 1, 0, 2 arrive as (-1, 5,
// 1, 0, 2).
std::int32_t BattleScriptBridge::onGuardSuccess(std::int32_t a0, std::int32_t a1, std::int32_t a2,
                                                std::int32_t a3) {
    return fireAll(36, false, intValue(a0), intValue(a1), intValue(a2), intValue(a3));
}

std::int32_t BattleScriptBridge::onDurask() { return fireAll(38, false); }
std::int32_t BattleScriptBridge::onStyleChange() { return fireAll(39, false); }
std::int32_t BattleScriptBridge::onQvtEmpty() { return fireAll(40, false); }
std::int32_t BattleScriptBridge::onShortageQvt() { return fireAll(42, false); }

std::int32_t BattleScriptBridge::onUseAbility(std::int32_t a0, std::int32_t a1, std::int32_t a2,
                                              std::int32_t a3) {
    return fireAll(41, false, intValue(a0), intValue(a1), intValue(a2), intValue(a3));
}

// A second call keeps the existing context. The pointer is published last, because other functions
// lock through it as soon as it isn't null.
void createBattleScriptContext() {
    if (g_context != nullptr) return;
    auto* context = new BattleScriptContext();
    context->selfMatrix.setIdentity();
    ThreadUtil::MutexEx::prepare(&context->contextLock);
    ThreadUtil::MutexEx::create(&context->contextLock);
    ThreadUtil::MutexEx::prepare(&context->callLock);
    ThreadUtil::MutexEx::create(&context->callLock);
    g_context = context;
}

// Must not be called while an event is running, since fire holds callLock throughout. Without a
// context it does nothing, so a repeated call is harmless.
void destroyBattleScriptContext() {
    BattleScriptContext* context = g_context;
    if (context == nullptr) return;
    // destroy stops the program while a lock is still held.
    ThreadUtil::MutexEx::destroy(&context->contextLock);
    ThreadUtil::MutexEx::destroy(&context->callLock);
    // Cleared before the delete, so later queries take their no-context path.
    g_context = nullptr;
    delete context;
}

bool battleScriptContextExists() { return g_context != nullptr; }

// The subject of the running event; null for a scene event or without a context. The lock covers
// only the reading of the pointer, not the use of the object afterwards.
BattleObject* battleScriptSelfObject() {
    if (g_context == nullptr) return nullptr;
    ThreadUtil::MutexExLock guard(&g_context->contextLock);
    return g_context->selfObject;
}

BattleScriptBridge* battleScriptSelfBridge() {
    if (g_context == nullptr) return nullptr;
    ThreadUtil::MutexExLock guard(&g_context->contextLock);
    return g_context->selfBridge;
}

// For a damage source this is the owner's handle, not the one passed as the script's first
// argument. A scene event gives -1, as does a missing context.
std::int32_t battleScriptSelfHandle() {
    if (g_context == nullptr) return -1;
    ThreadUtil::MutexExLock guard(&g_context->contextLock);
    return g_context->selfHandle;
}

// Copied out under the lock, so the caller never gets a matrix that fire is halfway through
// replacing.
void battleScriptSelfMatrix(Matrix44& out) {
    if (g_context == nullptr) {
        out.setIdentity();
        return;
    }
    ThreadUtil::MutexExLock guard(&g_context->contextLock);
    out = g_context->selfMatrix;
}

}  // namespace vireo::battle
