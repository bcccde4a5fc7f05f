// The scene API's actor queries and operations: identity and names, parameters and state
// words, the action controller's parts (indexes checked against the 30 parts), the locked
// reads, the actor commands, the delay in frames and the nearest-actor search. A stale handle
// or an object that is not an actor gives each function's default.
#include <app/common/scene/ActorMotionComponent.h>
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneApi.h>
#include <app/common/scene/SceneApiLocal.h>
#include <app/common/scene/SceneAttachPointTables.h>
#include <app/common/scene/SceneObjectHandle.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <string>

namespace vireo::scene::api {

using namespace detail;

namespace {
// Answers reads and small writes on one actor by resolving the handle with detail::actor and
// falling back to a default when that gives null. Plain fields are read directly, while
// GetActorParam and the clip getters hold a Locked guard during the read. Changes meant for the
// command stream go through postChecked, whose result is returned as it is. Part functions call
// partInside before partOf, which does no range check of its own. FindNearestActors works on a
// whole object list of the scene instead of one handle.
constexpr const char* kReportFile = "src/app/common/scene/SceneApi";

// The length is bounded because a name that fills all kSize characters has no terminating zero.
std::string nameText(const FixedName& name) {
    return std::string(name.chars, strnlen(name.chars, FixedName::kSize));
}

// Part indexes come from scripts: one outside the controller's 30 parts is reported and
// answered with the function's default instead of reaching the part table.
bool partInside(std::int32_t part, const char* call,
                std::int32_t last = SceneActorActionController::kParts - 1) {
    // The last index is inclusive: with the default, part 29 passes and part 30 is reported and
    // refused.
    if (part >= 0 && part <= last) return true;
    debugPrintf("[Scene] %s: part %d (0..%d)\n", call, part, last);
    return false;
}

// Null covers three cases: no actor, an actor without a controller, and a part the controller does
// not have. The index must already be in range.
SceneActorActionPlayer* partOf(SceneActor* a, std::int32_t part) {
    return a && a->actionController ? a->actionController->getPart(part) : nullptr;
}

// The bit must be 0 to 31; a larger shift of a 32-bit word is undefined.
bool bitOf(std::uint32_t word, std::int32_t bit) {
    return ((word >> bit) & 1u) != 0;
}
}  // namespace

// ---- Identity and names ----
std::int32_t GetActorCharaKind(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    if (!a) return -1;
    // The kind of the root of the riding chain; bounded, since riders could form a loop.
    for (std::int32_t steps = 0; steps < Scene::kObjectBudgets[kSceneObjectActor]; ++steps) {
        // Each step moves to the actor riding the current one. If A carries B and B carries C, a
        // call for A answers C's kind. In a loop the walk ends after as many steps as the actor
        // budget and answers for the actor it stands on then.
        const SceneActor* next = a->liveRider();
        if (!next) break;
        a = next;
    }
    return a->characterKind;
}

bool IsActorKind5Or32769(std::int32_t object) {
    // The kind is that of the last rider in the chain, so an actor of another kind that carries a
    // kind 5 rider also answers true.
    const std::int32_t kind = GetActorCharaKind(object);
    return kind == 5 || kind == 32769;
}

std::int32_t GetActorCharaSpecId(std::int32_t object, std::int32_t* out) {
    const SceneActor* a = detail::actor(object);
    *out = a ? a->charaSpecId : -1;
    // A stale handle still writes the output, as -1, so the caller's own value does not survive
    // the call.
    return *out;
}

std::int32_t GetActorCharaSpecName(std::int32_t object, FixedName* out) {
    const SceneActor* a = detail::actor(object);
    // On a stale handle the output keeps what the caller put there, unlike GetActorCharaSpecId,
    // which overwrites it. The result 0 is the only sign.
    if (!a) return 0;
    *out = a->charaSpec;
    return 1;
}

std::int32_t GetActorBaseSpecName(std::int32_t object, FixedName* out) {
    const SceneActor* a = detail::actor(object);
    if (!a) return 0;
    *out = a->baseCharaSpec;
    return 1;
}

void SetActorThirdName(std::int32_t object, const FixedName& name) {
    if (SceneActor* a = detail::actor(object)) a->thirdName = name;
}

void GetActorFourthName(std::int32_t object, FixedName* out) {
    const SceneActor* a = detail::actor(object);
    *out = a ? a->fourthName : FixedName{};
}

void GetActorAltName(std::int32_t object, FixedName* out) {
    *out = FixedName{};
    const SceneActor* a = detail::actor(object);
    if (!a) return;
    // The actor's own alternative name wins; the spec record is only looked at when that name is
    // empty.
    if (!a->altName.isEmpty()) {
        *out = a->altName;
        return;
    }
    // Otherwise the data sheet's text for the spec record's name index, which needs the
    // record: without one the name stays empty.
    if (a->charaSpecRow) {
        // The flag is one for the whole program, not one per actor, so the line appears once
        // however many actors ask.
        static bool logged = false;
        if (!logged) {
            logged = true;
            debugPrintf("[Scene] the spec record's name text is not built yet\n");
        }
    }
}

void SetActorAltName(std::int32_t object, const std::uint32_t words[4]) {
    SceneActor* a = detail::actor(object);
    if (!a) return;
    // Copies the raw bytes of the words in memory order, FixedName::kSize of them, so the array
    // must cover a whole name. No conversion or check of the text takes place.
    std::memcpy(a->altName.chars, words, FixedName::kSize);
}

void SetActorNameAndValues(std::int32_t object, const FixedName& name, float value, std::int32_t x,
                           std::int32_t y) {
    SceneActor* a = detail::actor(object);
    if (!a) return;
    a->nameAndValues.name = name;
    a->nameAndValues.value = value;
    a->nameAndValues.a = x;
    a->nameAndValues.b = y;
}

void ClearActorNameAndValues(std::int32_t object) {
    // Only the name is cleared; the value and the two integers keep their last contents, so a
    // reader should test the name before using them.
    if (SceneActor* a = detail::actor(object)) a->nameAndValues.name = FixedName{};
}

const char* GetActorNameText(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    // Hands out the actor's own text, not a copy, so the pointer should not be kept beyond the
    // actor's life.
    return a ? a->displayName : nullptr;
}

bool IsActorBusy(std::int32_t object) {
    Scene* scene = Scene::getInstance();
    // Checks for a missing scene itself and answers false then, so it can be called before the
    // scene exists.
    const SceneActor* a = scene ? scene->findActor(object) : nullptr;
    if (!a) return false;
    // Any one of the three signs is enough: an engine actor, bit 14 of state word 3 or bit 30 of
    // the collision word.
    return GetKivaActor(object) != nullptr || bitOf(a->stateWords[3], 14) || bitOf(a->collisionWord, 30);
}

bool IsActorRiding(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a && a->ridingTarget != -1;
}

bool IsActorCarrying(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    // A rider deleted without getting off is no longer carried.
    return a && a->liveRider() != nullptr;
}

std::int32_t GetActorSpecRecordValue(std::int32_t object, std::int32_t code) {
    const SceneActor* a = detail::actor(object);
    if (!a) return -1;
    if (a->charaSpecRow) {
        // The spec sheet's value selection is the actor layer's.
        static bool logged = false;
        if (!logged) {
            logged = true;
            debugPrintf("[Scene] the chara spec record's value selection is not built yet\n");
        }
    }
    return code;
}

float GetActorSizeValue(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    // The x component is the same value FindNearestActors uses as the actor's radius; a stale
    // handle answers 0.5.
    return a ? a->objectSize.x : 0.5f;
}

// ---- Parameters and state words ----
std::int32_t GetActorParam(std::int32_t object, std::int32_t code) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0;
    // This comes after the handle check, so codes 1 to 3 stop the program only for a live actor; a
    // stale handle has already answered 0.
    if (code >= 1 && code <= 3) plat::os::fatal("[Scene] GetActorParam: code %d cannot be read", code);
    Locked guard(a);
    // May be null; codes 36 and 38 test it before use and answer 0 without a component.
    const ActorMotionComponent* motion = a->motionComponent;
    switch (code) {
        case 0:
            return bitOf(a->collisionWord, 27);
        case 7:
            return bitOf(a->stateWords[3], 6);
        case 8:
            return bitOf(a->stateWords[3], 9);
        case 28:
            return bitOf(a->stateWords[4], 29);
        case 30:
            return bitOf(a->stateWords[4], 30);
        case 31:
            return bitOf(a->stateWords[4], 31);
        case 32:
            return bitOf(a->stateWords[5], 0);
        case 36:
            // The kind comes from the end of the riding chain, while the float belongs to this
            // actor's own component. The comparison is strict: 30.0 answers 0 and 30.5 answers 1.
            // GetActorCharaKind resolves the handle again while the guard is held.
            return GetActorCharaKind(object) == 32815 && motion && motion->bank1.floats[0] > 30.0f ? 1 : 0;
        case 38:
            return GetActorCharaKind(object) == 42 && motion && motion->bank1.ints[2] == 0 ? 1 : 0;
        case 40:
            return bitOf(a->collisionWord, 25);
        case 34:
            // The one code that gives a whole word; the other handled codes give 0 or 1.
            return static_cast<std::int32_t>(a->optionWord);
        default:
            // An unknown code looks the same to the caller as a stale handle or a clear bit.
            return 0;
    }
}

std::int32_t GetActorNamePlateField(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    // Bit 3 of state word 5 decides which of the two name plate getters answers: this one when it
    // is clear, the Alt one when it is set. The other gives 0, so for a given state at most one of
    // them is non-zero.
    if (!a || bitOf(a->stateWords[5], 3)) return 0;
    // The field is bits 19 to 21, giving 0 to 7. A word of 0x00280000 shifted right by 19 is 5.
    return static_cast<std::int32_t>((a->stateWords[3] >> 19) & 0x7);
}

std::int32_t GetActorNamePlateFieldAlt(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    if (!a || !bitOf(a->stateWords[5], 3)) return 0;
    return static_cast<std::int32_t>((a->stateWords[3] >> 19) & 0x7);
}

namespace {
// The caller chooses the answer for a stale handle, because the queries below differ in it: state
// 3 bit 18 reads as clear for a missing actor, the others as set.
std::int32_t stateBit(std::int32_t object, std::int32_t word, std::int32_t bit, std::int32_t stale) {
    const SceneActor* a = detail::actor(object);
    return a ? (bitOf(a->stateWords[word], bit) ? 1 : 0) : stale;
}
}  // namespace
std::int32_t IsActorState3Bit18(std::int32_t object) {
    return stateBit(object, 3, 18, 0);
}
std::int32_t IsActorState3Bit15(std::int32_t object) {
    // A missing actor answers 1 here, so a result of 1 does not prove that the actor exists.
    return stateBit(object, 3, 15, 1);
}
std::int32_t IsActorState3Bit16(std::int32_t object) {
    return stateBit(object, 3, 16, 1);
}
std::int32_t IsActorState5Bit3(std::int32_t object) {
    return stateBit(object, 5, 3, 1);
}
std::int32_t IsActorState5Bit4(std::int32_t object) {
    return stateBit(object, 5, 4, 1);
}

std::int32_t GetActorLevelByte(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->levelByte : 0;
}
std::int32_t GetActorStateField6(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    if (!a) return 0;
    const std::int32_t field = static_cast<std::int32_t>((a->attributeWord >> 2) & 0x3F);
    // Extends the sign of the six-bit field taken from bits 2 to 7. A raw 0x3F becomes 31 after
    // the xor and -1 after the subtraction, and 0x1F becomes 63 and then 31, so the range is -32
    // to 31.
    return (field ^ 0x20) - 0x20;
}
std::int32_t GetActorValueU16(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->valueU16 : 0;
}
std::int32_t GetActorValueS8(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->valueS8 : 0;
}
std::int32_t GetActorValue32(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->value32 : 0;
}
float GetActorFloatA(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->floatValues[0] : 0.0f;
}
float GetActorFloatB(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->floatValues[1] : 0.0f;
}
float GetActorFloatC(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->floatValues[2] : 0.0f;
}

std::uint32_t SetActorNamePlateField(std::int32_t object, std::int32_t value) {
    // Command 188 is shared by three setters and its first value tells them apart: 39 here, 35 and
    // 37 for the two display name forms.
    return postChecked(188, object, i32(39), i32(value));
}

// The text id travels as a name in the record's last slot, where command 188 reads names.
std::uint32_t SetActorDisplayName(std::int32_t object, const FixedName& textId) {
    // The zero only fills the second slot, so that the name lands in the slot where the command
    // looks for it.
    return postChecked(188, object, i32(35), i32(0), SceneValue16::ofName(textId));
}
std::uint32_t SetActorDisplayNameText(std::int32_t object, const FixedName& textId) {
    return postChecked(188, object, i32(37), i32(0), SceneValue16::ofName(textId));
}

// ---- Action controller and parts ----
bool GetActorActionValue(std::int32_t object, FixedName* out, std::int32_t part, std::int32_t nameFlag) {
    *out = FixedName{};
    SceneActor* a = detail::actor(object);
    if (!a || !partInside(part, "GetActorActionValue")) return false;
    // The name is stored on the actor rather than in the part, so this check keeps a spec from
    // being reported for a part that is not there.
    if (!partOf(a, part)) return false;
    *out = a->partSpecs[part][nameFlag != 0 ? 1 : 0];
    // A part whose name is empty also answers false, so whenever the result is false the output is
    // an empty name.
    return !out->isEmpty();
}

std::int32_t GetActorPartValue(std::int32_t object, std::int32_t part) {
    SceneActor* a = detail::actor(object);
    if (!a || !partInside(part, "GetActorPartValue")) return -1;
    // The parts' own value word belongs to the actor layer; a part answers as absent.
    return -1;
}

SceneKivaActor* GetActorPartKivaActor(std::int32_t object, std::int32_t part) {
    SceneActor* a = detail::actor(object);
    if (!a || !partInside(part, "GetActorPartKivaActor")) return nullptr;
    // No part carries an engine actor until the actor layer lands.
    return nullptr;
}

float GetActorFirstPartFactor(std::int32_t) {
    // The active-part list is the actor layer's: it is empty here.
    return 0.0f;
}

float GetActorFirstPartFactorAt(std::int32_t object, std::int32_t index) {
    if (!detail::actor(object)) return 0.0f;
    if (index < 0 || index > 3) {
        debugPrintf("[Scene] GetActorFirstPartFactorAt: factor %d (0..3)\n", index);
        return 0.0f;
    }
    return 0.0f;  // the active-part list is empty
}

void SetActorPartsState(std::int32_t object, std::int32_t index, std::int32_t value) {
    SceneActor* a = detail::actor(object);
    if (!a || !a->actionController) return;
    // Zero and negative indexes skip the check because they are valid here and stand for all
    // parts.
    if (index > 0 && !partInside(index, "SetActorPartsState")) return;
    // Index 4 gives the range 4 to 4, while 0 or -1 gives 1 to 29. Part 0 is therefore never
    // changed by this function.
    const std::int32_t first = index > 0 ? index : 1;
    const std::int32_t last = index > 0 ? index : SceneActorActionController::kParts - 1;
    for (std::int32_t p = first; p <= last; ++p)
        if (partOf(a, p)) a->setPartState(p, value != 0);
}

std::int32_t GetActorPartAttachPoint(std::int32_t object, std::int32_t* out, std::int32_t part) {
    *out = 0;
    SceneActor* a = detail::actor(object);
    if (!a || !partInside(part, "GetActorPartAttachPoint") || !partOf(a, part)) return 0;
    // The part's first name is compared with the attach point names, and the first match gives the
    // point's index.
    const FixedName& partName = a->partSpecs[part][0];
    // Starts at 1 because 0 in the output means that no point matched.
    for (std::int32_t i = 1; i < 207; ++i)
        if (FixedName::fromText(attach_tables::kNames[i]) == partName) {
            *out = i;
            break;
        }
    // The result says only that the part exists. A part whose name matches no attach point also
    // answers 1, with the output left at 0.
    return 1;
}

void SetActorPartAttach(std::int32_t object, std::int32_t part, std::int32_t point) {
    SceneActor* a = detail::actor(object);
    if (!a) return;
    if (part < 0 || part > 29) plat::os::fatal("[Scene] SetActorPartAttach: part %d (0..29)", part);
    (void)point;
    // The controller's attach operation is the actor layer's.
    static bool logged = false;
    if (!logged) {
        logged = true;
        debugPrintf("[Scene] attaching an action part to a point is not built yet\n");
    }
}

bool IsActorPartAttachedAt(std::int32_t object, std::int32_t part, std::int32_t point) {
    SceneActor* a = detail::actor(object);
    if (!a) return false;
    // Indexes outside the ranges stop the program here instead of being reported by partInside,
    // but only for a live actor, since a stale handle returns first.
    if (part < 0 || part > 29 || point < 0 || point > 206)
        plat::os::fatal("[Scene] IsActorPartAttachedAt: part %d (0..29) at point %d (0..206)", part, point);
    return false;  // no part is attached while the controller keeps no attachments
}

std::int32_t CountActorPartsWithSpec(std::int32_t object, const FixedName& spec) {
    const SceneActor* a = detail::actor(object);
    if (!a) return 0;
    std::int32_t n = 0;
    // Part 0 is left out of the count. The const_cast is there because partOf takes a non-const
    // actor; nothing is changed through it.
    for (std::int32_t p = 1; p < SceneActorActionController::kParts; ++p)
        if (partOf(const_cast<SceneActor*>(a), p) && a->partSpecs[p][0] == spec) ++n;
    return n;
}

void BorrowActorWeapon(std::int32_t object, std::int32_t source, std::int32_t part) {
    if (object == -1) return;
    SceneActor* receiver = detail::actor(object);
    SceneActor* giver = detail::actor(source);
    if (!receiver || !giver) return;
    // Must come before the partOf call below, which passes the index on to the controller
    // unchecked.
    if (!partInside(part, "BorrowActorWeapon")) return;
    Locked guard(receiver);
    if (!giver->actionController) return;
    if (!partOf(giver, part)) {
        reportDebugError(nullptr, kReportFile, __LINE__, 9, "<%s>武器を持っていません",
                         nameText(receiver->name()).c_str());
        return;
    }
    // Handing a part between controllers is the actor layer's.
    static bool logged = false;
    if (!logged) {
        logged = true;
        debugPrintf("[Scene] handing an action part between actors is not built yet\n");
    }
}

// The controller keeps no floats yet: every actor answers the stale value.
float GetActorControllerFloat(std::int32_t) {
    return 1.0f;
}

float GetActorControllerFloat2(std::int32_t) {
    return 1.0f;
}

// ---- Locked operations ----
std::int32_t SetActorStateValue(std::int32_t object, std::int32_t, std::int32_t, void*) {
    Scene* scene = Scene::getInstance();
    // Takes the scene's own actor-call lock before the lookup, not the actor's lock. Both outcomes
    // run to the one unlock at the end, so an early return added in between would leave the lock
    // held. A Scene must exist, as the pointer is used without a test.
    scene->lock(Scene::kActorCallLock);
    SceneActor* a = scene->findActor(object);
    if (a) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            debugPrintf("[Scene] an actor's state change is not built yet\n");
        }
    }
    scene->unlock(Scene::kActorCallLock);
    return 0;
}

std::int32_t GetActorClipLevel(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    if (!a) return 1;
    Locked guard(a);
    // Only the low four bits are the level, so a live actor answers 0 to 15. The value is computed
    // before the guard goes out of scope.
    return static_cast<std::int32_t>(a->clipWord & 0xF);
}

float GetActorClipScale1(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    // The first scale answers 1.0 for a stale handle, while the second and third answer 0.0.
    if (!a) return 1.0f;
    Locked guard(a);
    return a->clipScales[0];
}
float GetActorClipScale2(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0.0f;
    Locked guard(a);
    return a->clipScales[1];
}
float GetActorClipScale3(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0.0f;
    Locked guard(a);
    return a->clipScales[2];
}

// ---- Actor commands ----
std::uint32_t PostCommand212(std::int32_t object, std::int32_t value, float a, float b) {
    // The order in the record differs from the parameter list: the two floats go first and the
    // integer last.
    return postChecked(212, object, f32(a), f32(b), i32(value));
}
std::uint32_t SetActorPartFade(std::int32_t object, std::int32_t part, float time, std::int32_t valueNumber) {
    return postChecked(213, object, i32(part), f32(time), i32(valueNumber));
}
std::uint32_t SetActorPartBit44(std::int32_t object, std::int32_t part) {
    return postChecked(214, object, i32(part));
}

// ---- Other direct operations ----
std::int32_t SetActorDelayFrames(std::int32_t object, std::int32_t frames) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0;
    constexpr std::int32_t kDefaultDelayFrames = 6;
    const std::int32_t f = frames < 0 ? kDefaultDelayFrames : frames;
    // Converts at 30 frames a second, multiplying first so that little is lost: 1 frame gives 33
    // ms, 10 give 333 and the default 6 gives 200. Zero frames stay 0. The product fits 32 bits up
    // to 2147483 frames.
    a->delayMilliseconds = f * 1000 / 30;
    return 1;
}

std::int32_t QueryActorValue(std::int32_t object, std::int32_t type, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t) {
    if (!detail::actor(object)) return 0;
    // Type 0 is the motion's elapsed frames; the other types answer 0, the same as a stale handle.
    if (type == 0) return GetActorMotionElapsedFrames(object);
    // The actor's other value queries are the actor layer's.
    return 0;
}

std::int32_t GetActorBoundary(std::int32_t object, Vector* out) {
    *out = {0.0f, 0.0f, 0.0f, 1.0f};
    // The move control keeps no boundary entry yet, so no actor has one to give.
    return 0;
}

void ResetActorMachineValue(std::int32_t object, std::int32_t) {
    SceneActor* a = detail::actor(object);
    if (!a) return;
    // The controller's second value and the motion driver's value are the actor layer's; the
    // component's flag bit 2 is kept here.
    if (a->motionComponent) a->motionComponent->flags[0] |= 1u << 2;
}

void SetActorLinkValue(std::int32_t object, std::int32_t value) {
    if (SceneActor* a = detail::actor(object)) a->linkValue = value;
}
std::int32_t GetActorLinkValue(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->linkValue : 0;
}
void SetActorByteValue(std::int32_t object, std::int32_t value) {
    // Keeps the low eight bits only: 256 is stored as 0 and -1 as 255.
    if (SceneActor* a = detail::actor(object)) a->byteValue = static_cast<std::uint8_t>(value);
}
// The action controller takes the bind value and pointer when the actor layer gives it a
// place for them; the actor keeps both.
void SetActorBindValue(std::int32_t object, std::int32_t value) {
    if (SceneActor* a = detail::actor(object)) a->bindValue = value;
}
void SetActorBindPointer(std::int32_t object, void* pointer) {
    if (SceneActor* a = detail::actor(object)) a->bindPointer = pointer;
}

std::int32_t GetActorCurrentMotionId(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    // The value -1 stands for a stale handle as well as for an actor without a motion component.
    return a && a->motionComponent ? a->motionComponent->record[0] : -1;
}

// ---- Search ----
namespace {
// The role mask bit of a role; -1: never matches.
std::int32_t roleBit(std::int32_t role) {
    // Roles 2 and 3 share bit 2, so a mask of 0x4 accepts both, while role 4 needs 0x8 and role 5
    // needs 0x10. Bit 0 selects nothing.
    switch (role) {
        case 1:
        case 2:
            return role;
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
            return 4;
        default:
            return -1;
    }
}
}  // namespace

// Fills the output from nearest to farthest by walking the whole list once for each place and
// taking the closest candidate not yet chosen. The work grows with maximum times the list length.
// The output needs room for maximum entries, and a maximum of 0 or less writes nothing and returns
// 0.
std::int32_t FindNearestActors(std::int32_t* out, std::int32_t maximum, const NearestActorQuery& query) {
    Scene* scene = Scene::getInstance();
    // The position is read once, so each pass measures from the same point. The centre handle has
    // to resolve to an object and the Scene has to exist, as neither is tested.
    const Vector centre = SceneObjectHandle::resolve(query.centre)->getWorldPosition();
    std::int32_t written = 0;
    for (std::int32_t k = 0; k < maximum; ++k) {
        // Marks the place as empty until a candidate is found. When the search runs short, this -1
        // stays behind the last handle, and the entries after it are not written.
        out[k] = -1;
        float best = 0.0f;
        for (SceneObject* o = scene->getTypeList(query.kindList).first; o; o = o->listNext()) {
            const std::int32_t bit = roleBit(o->role());
            // The negative test must come first, because a shift by -1 is undefined.
            if (bit < 0 || ((query.roleMask >> bit) & 1u) == 0) continue;
            SceneActor* a = o->asActor();
            // A charaKind of -1 accepts all kinds, including objects that are not actors, which
            // the body test below then drops. The kind compared is the actor's own, not that of
            // its riders.
            if (query.charaKind != -1 && (!a || a->characterKind != query.charaKind)) continue;
            // The centre handle as given: -2 does not exclude the player itself.
            if (o->handle() == query.centre) continue;
            bool taken = false;
            // Only the places before k are compared, since the later ones have not been written by
            // this call.
            for (std::int32_t j = 0; j < k && !taken; ++j) taken = out[j] == o->handle();
            if (taken) continue;
            const Vector p = o->getWorldPosition();
            const float dy = p.y - centre.y;
            // The height limits are inclusive, and height plays no part in the distance, which is
            // measured on x and z only.
            if (dy < -query.halfHeight || dy > query.halfHeight) continue;
            // A materialised actor with its collision body; its radius is the size block's.
            if (!a || !a->hasBody()) continue;
            const float dx = p.x - centre.x, dz = p.z - centre.z;
            const float d2 = dx * dx + dz * dz;
            const float reach = a->objectSize.x + query.extraRadius;
            // Squares are compared to avoid a square root. With a radius of 0.5 and an extra 2.5
            // the reach is 3: offsets of 2 and 2 give 8, which is below 9 and passes, while 3 and
            // 0 give exactly 9 and fail. The negated form also drops a distance that is not a
            // number.
            if (!(d2 < reach * reach)) continue;
            // At equal distance the object earlier in the list keeps the place, and the other can
            // take the next one. The -1 test makes the first candidate win whatever best holds.
            if (out[k] == -1 || d2 < best) {
                out[k] = o->handle();
                best = d2;
            }
        }
        // If this pass found nobody, later passes would apply the same tests and find nobody
        // either, so the search ends.
        if (out[k] == -1) break;
        ++written;
    }
    return written;
}

bool IsActorCancelBitSet(std::int32_t object) {
    static bool said = false;
    // The line is logged once for the whole program, so the object number in it is merely the
    // first one asked about.
    if (!said) {
        said = true;
        debugPrintf("[scene] actors keep no cancel bit yet: object %d reads not cancellable\n", int(object));
    }
    return false;
}

std::int32_t GetActorActionCode(std::int32_t object) {
    static bool said = false;
    if (!said) {
        said = true;
        debugPrintf("[scene] actors keep no action code yet: object %d reads 0\n", int(object));
    }
    return 0;
}

}  // namespace vireo::scene::api
