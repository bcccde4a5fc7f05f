// The scene API's actor queries and operations: identity and names, parameters and state
// words, the action controller's parts (indexes checked against the 30 parts), the locked
// reads, the actor commands, the delay in frames and the nearest-actor search. A stale handle
// or an object that is not an actor gives each function's default.
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/action/SceneActorOverlapController.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <app/common/scene/action/SceneAttachPointTables.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <string>

namespace vireo::scene::api {

using namespace detail;

namespace {
constexpr const char* kReportFile = "src/app/common/scene/SceneApi";

// The length is bounded because a name may use all 16 bytes with no terminator; reading it as a
// plain C string could then run past the end.
std::string nameText(const FixedName& name) {
    return std::string(name.chars, strnlen(name.chars, FixedName::kSize));
}

// Part indexes come from scripts: one outside the controller's 30 parts is reported and
// answered with the function's default instead of reaching the part table.
bool partInside(std::int32_t part, const char* call,
                std::int32_t last = SceneActorActionController::kParts - 1) {
    // Both ends count as inside, so the default range is 0 to 29 and part 30 is reported. Callers
    // test the actor first, which keeps a stale handle from causing a report about its part
    // number.
    if (part >= 0 && part <= last) return true;
    debugPrintf("[Scene] %s: part %d (0..%d)\n", call, part, last);
    return false;
}

// Folds the three ways of having no part, namely no actor, no controller and no such part, into
// one null. The index is not checked here: callers pass a constant, a loop index or one they have
// already checked.
SceneActorActionPlayer* partOf(SceneActor* a, std::int32_t part) {
    return a && a->actionController ? a->actionController->getPart(part) : nullptr;
}

// Asks the controller for entry 0 among its active parts, which need not be part 0 of the table.
// Callers must expect null.
SceneActorActionPlayer* firstActivePart(SceneActor* a) {
    return a && a->actionController ? a->actionController->activePart(0) : nullptr;
}

// Reads the controller's mainPart pointer and not table entry 0, so it follows a part taken over
// through adoptPart as well as the actor's own.
SceneActorActionPlayer* mainPartOf(const SceneActor* a) {
    return a && a->actionController ? a->actionController->mainPart : nullptr;
}

// An actor-side operation this API forwards to that the actor layer does not offer yet.
void absent(const char* what) {
    scene::detail::logAbsentOnce(what);
}

// The controller operations the actor layer has not built: resolved, then said once.
void controllerAbsent(std::int32_t object, const char* what) {
    // Speaks up only when the call would have had something to act on; a stale handle or an actor
    // without a controller stays silent.
    SceneActor* a = detail::actor(object);
    if (a && a->actionController) absent(what);
}

// The bit has to be 0 to 31, since a larger shift is undefined for a 32-bit word. A word of 0x4000
// with bit 14 gives true.
bool bitOf(std::uint32_t word, std::int32_t bit) {
    return ((word >> bit) & 1u) != 0;
}
}  // namespace

// ---- Identity and names ----
std::int32_t GetActorCharaKind(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->getCharaKind() : -1;
}

bool IsActorKind5Or32769(std::int32_t object) {
    // A stale handle arrives here as -1, which matches neither kind, so no separate test is
    // needed.
    const std::int32_t kind = GetActorCharaKind(object);
    return kind == 5 || kind == 32769;
}

std::int32_t GetActorCharaSpecId(std::int32_t object, std::int32_t* out) {
    // The result is both stored and returned, so out must be a valid pointer even when the caller
    // uses only the return value.
    const SceneActor* a = detail::actor(object);
    *out = a ? a->charaSpecId : -1;
    return *out;
}

std::int32_t GetActorCharaSpecName(std::int32_t object, FixedName* out) {
    const SceneActor* a = detail::actor(object);
    // Leaves out untouched on failure, whereas GetActorSpecName clears it first. A caller of this
    // one has to check the result before reading the name.
    if (!a) return 0;
    *out = a->charaSpecName;
    return 1;
}

std::int32_t GetActorBaseSpecName(std::int32_t object, FixedName* out) {
    const SceneActor* a = detail::actor(object);
    // Same contract as GetActorCharaSpecName: out is written only when 1 is returned. The name
    // comes from the actor's extraName.
    if (!a) return 0;
    *out = a->extraName;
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
    // The actor's own alternative name wins over the spec record. The out name was emptied at the
    // start, so the ways out below leave it empty.
    if (!a->altName.isEmpty()) {
        *out = a->altName;
        return;
    }
    // Otherwise the data sheet's text for the spec record's name index, which needs the
    // record: without one the name stays empty.
    if (a->charaSpecRow) {
        // The flag is static, so the notice appears once for the whole run and not once for each
        // actor.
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
    // Takes the four words as 16 raw bytes. No terminator is added, so readers of altName must
    // bound the length as nameText does.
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
    // Only the name is emptied; value, a and b keep what SetActorNameAndValues stored last. An
    // empty name is therefore the sign that the rest is not to be used.
    if (SceneActor* a = detail::actor(object)) a->nameAndValues.name = FixedName{};
}

// Hands out the actor's own text and not a copy, so do not keep the pointer beyond the actor. Null
// means there is no such actor.
const char* GetActorNameText(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a ? a->displayName : nullptr;
}

const char* GetObjectDisplayName(std::int32_t object) { return GetActorNameText(object); }

bool IsActorBusy(std::int32_t object) {
    Scene* scene = Scene::getInstance();
    const SceneActor* a = scene ? scene->findActor(object) : nullptr;
    if (!a) return false;
    const SceneActorActionPlayer* main = mainPartOf(a);
    // Any one of three signs is enough: an engine actor on the main part, bit 14 of state word 3
    // or bit 30 of the collision word. An actor with no main part can still be busy through the
    // two bits.
    return (main && main->getEngineActor()) || bitOf(a->stateWords[3], 14) || bitOf(a->collisionWord, 30);
}

bool IsActorOnGround(std::int32_t object) {
    const SceneActorActionPlayer* main = mainPartOf(detail::actor(object));
    const SceneActorCharacterProxy* proxy = main ? main->characterProxy() : nullptr;
    // Whatever is missing counts as standing on the ground: no actor, no main part, no proxy or a
    // proxy without a body. False needs a proxy with a body whose ground flag is clear, so true
    // does not prove that the actor exists.
    return !proxy || !proxy->HasBody() || proxy->HasFlag(SceneActorCharacterProxy::kOnGround);
}

bool IsActorRiding(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    // A ridingTarget of -1 means no mount, so handle 0 would count as a target.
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
    // The x size also serves as the actor's radius in FindNearestActors. A stale handle gives 0.5
    // and not 0, so callers still get a usable extent.
    return a ? a->objectSize.x : 0.5f;
}

// ---- Parameters and state words ----
std::int32_t GetActorParam(std::int32_t object, std::int32_t code) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0;
    // Comes after the handle test, so code 2 on a stale handle returns 0 while on a live actor it
    // is fatal.
    if (code >= 1 && code <= 3) plat::os::fatal("[Scene] GetActorParam: code %d cannot be read", code);
    // The guard holds the actor's lock through the whole switch, so the words and the motion
    // values are read under one hold.
    Locked guard(a);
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
            // Needs the kind, a motion component and a value strictly above 30: exactly 30.0 gives
            // 0. The && chain binds before the ?:, so a missing component also gives 0 and its
            // values are not read.
            return GetActorCharaKind(object) == 32815 && motion && motion->bank1.floats[0] > 30.0f ? 1 : 0;
        case 38:
            // Here a zero in the motion value gives 1. A missing component still gives 0, because
            // it is tested first.
            return GetActorCharaKind(object) == 42 && motion && motion->bank1.ints[2] == 0 ? 1 : 0;
        case 40:
            return bitOf(a->collisionWord, 25);
        case 34:
            // Returns the complete option word where the other cases return 0 or 1, so a set top
            // bit makes the result negative.
            return static_cast<std::int32_t>(a->optionWord);
        default:
            // An unknown code gives 0, which looks the same as a clear bit.
            return 0;
    }
}

std::int32_t GetActorNamePlateField(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    // Bit 3 of state word 5 decides which of the two getters may answer; the other returns 0. The
    // field itself is shared, in bits 19 to 21 of state word 3.
    if (!a || bitOf(a->stateWords[5], 3)) return 0;
    // Shifts the three bits down and masks them, giving 0 to 7: a word of 0x00280000 gives 5.
    return static_cast<std::int32_t>((a->stateWords[3] >> 19) & 0x7);
}

std::int32_t GetActorNamePlateFieldAlt(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    // The opposite test to GetActorNamePlateField, so for one state of the actor at most one of
    // the pair is non-zero.
    if (!a || !bitOf(a->stateWords[5], 3)) return 0;
    return static_cast<std::int32_t>((a->stateWords[3] >> 19) & 0x7);
}

namespace {
// The stale argument is the answer for a handle without an actor. It is a parameter because the
// callers below differ: bit 18 of word 3 reads as 0 then, the others as 1.
std::int32_t stateBit(std::int32_t object, std::int32_t word, std::int32_t bit, std::int32_t stale) {
    const SceneActor* a = detail::actor(object);
    return a ? (bitOf(a->stateWords[word], bit) ? 1 : 0) : stale;
}
}  // namespace
std::int32_t IsActorState3Bit18(std::int32_t object) {
    return stateBit(object, 3, 18, 0);
}
// Returns 1 for a stale handle as well as for a set bit, so the result alone does not show that
// the actor exists.
std::int32_t IsActorState3Bit15(std::int32_t object) {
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
    // Extends the sign of the 6-bit field without a branch, giving -32 to 31. A field of 0x3F
    // becomes 0x1F after the XOR and then -1; 0x1F becomes 0x3F and then 31.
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
    // The three setters here share command 188 and are told apart by the first operand: 39 for
    // this field, 35 and 37 for the two display name forms.
    return postChecked(188, object, i32(39), i32(value));
}

// The text id travels as a name in the record's last slot, where command 188 reads names.
std::uint32_t SetActorDisplayName(std::int32_t object, const FixedName& textId) {
    // The 0 holds the place of the second operand so that the name lands in the slot after it.
    // Dropping it would move the name forward.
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
    // Also proves that the controller exists, since partOf gives null without one. The reference
    // taken from it below relies on this test.
    if (!partOf(a, part)) return false;
    // The part's two spec names: its current and its base chara spec.
    const SceneActorActionController& c = *a->actionController;
    *out = nameFlag != 0 ? c.getPartBaseSpecName(part) : c.getPartSpecName(part);
    // A part with an empty name counts as a failure too, so true promises a usable name in out.
    return !out->isEmpty();
}

std::int32_t GetActorPartValue(std::int32_t object, std::int32_t part) {
    SceneActor* a = detail::actor(object);
    if (!a || !partInside(part, "GetActorPartValue")) return -1;
    if (partOf(a, part)) absent("an action part's value word");
    return -1;
}

SceneKivaActor* GetActorPartKivaActor(std::int32_t object, std::int32_t part) {
    SceneActor* a = detail::actor(object);
    if (!a || !partInside(part, "GetActorPartKivaActor")) return nullptr;
    const SceneActorActionPlayer* p = partOf(a, part);
    // The cast gives null when the part holds no engine actor or one of another class, so callers
    // have one test for both.
    return p ? dynamic_cast<SceneKivaActor*>(p->getEngineActor()) : nullptr;
}

// The four factors are the first active part's fade weights.
float GetActorFirstPartFactor(std::int32_t object) {
    const SceneActorActionPlayer* first = firstActivePart(detail::actor(object));
    // With no active part the factor is 0.0, which a caller cannot tell from a product that has
    // reached zero.
    return first ? first->fadeProduct() : 0.0f;
}

float GetActorFirstPartFactorAt(std::int32_t object, std::int32_t index) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0.0f;
    // The index is checked here, before it reaches getFadeWeight. The actor is tested earlier, so
    // a stale handle gives 0.0 with no message.
    if (index < 0 || index > 3) {
        debugPrintf("[Scene] GetActorFirstPartFactorAt: factor %d (0..3)\n", index);
        return 0.0f;
    }
    const SceneActorActionPlayer* first = firstActivePart(a);
    return first ? first->getFadeWeight(index) : 0.0f;
}

void SetActorPartsState(std::int32_t object, std::int32_t index, std::int32_t value) {
    SceneActor* a = detail::actor(object);
    if (!a || !a->actionController) return;
    // Only a positive index is range-checked, because zero and negative numbers select the whole
    // range below.
    if (index > 0 && !partInside(index, "SetActorPartsState")) return;
    // Index 5 covers just part 5; index 0 or -1 covers parts 1 to 29. Part 0 cannot be reached
    // through this function in either form.
    const std::int32_t first = index > 0 ? index : 1;
    const std::int32_t last = index > 0 ? index : SceneActorActionController::kParts - 1;
    for (std::int32_t p = first; p <= last; ++p)
        if (partOf(a, p)) a->setPartState(p, value != 0);
}

std::int32_t GetActorPartAttachPoint(std::int32_t object, std::int32_t* out, std::int32_t part) {
    *out = 0;
    SceneActor* a = detail::actor(object);
    if (!a || !partInside(part, "GetActorPartAttachPoint") || !partOf(a, part)) return 0;
    const FixedName& partName = a->actionController->getPartSpecName(part);
    // The search starts at 1 because 0 in out means no match, and it stops at the first hit.
    // Entries 1 to 206 are compared as FixedName, the form in which the part keeps its name.
    for (std::int32_t i = 1; i < 207; ++i)
        if (FixedName::fromText(attach_tables::kNames[i]) == partName) {
            *out = i;
            break;
        }
    // Reports that the part exists, not that a point was found: a part whose name is not in the
    // table gives 1 with out left at 0.
    return 1;
}

void SetActorPartAttach(std::int32_t object, std::int32_t part, std::int32_t point) {
    SceneActor* a = detail::actor(object);
    if (!a) return;
    // A bad part goes to fatal here, where the queries above report it and return a default. It is
    // tested after the handle, so a stale actor with a bad part returns quietly.
    if (part < 0 || part > 29) plat::os::fatal("[Scene] SetActorPartAttach: part %d (0..29)", part);
    // The actor reports a point outside its table and attaches nothing.
    a->attachPartToMainAt(part, point);
}

bool IsActorPartAttachedAt(std::int32_t object, std::int32_t part, std::int32_t point) {
    SceneActor* a = detail::actor(object);
    if (!a) return false;
    if (part < 0 || part > 29 || point < 0 || point > 206)
        plat::os::fatal("[Scene] IsActorPartAttachedAt: part %d (0..29) at point %d (0..206)", part, point);
    // Attached as SetActorPartAttach attaches: constrained to the main part at the point's
    // element (point 0 is point 2), compared in the part's 16-byte form of the name.
    const SceneActorActionPlayer* p = partOf(a, part);
    const SceneActorActionPlayer* main = mainPartOf(a);
    // Being attached somewhere is not enough: the constraint must lead to this actor's main part
    // before the element names are compared.
    if (!p || !main || p->constraintTarget() != main) return false;
    // Point 0 is looked up as 2, so asking about 0 and about 2 gives the same answer for the same
    // part.
    const char* element = SceneActorActionPlayer::getAttachPointName(point == 0 ? 2 : point);
    // A point without an element name gives null, which is tested first so that it does not reach
    // fromText.
    return element && p->constraintElement() == FixedName::fromText(element);
}

std::int32_t CountActorPartsWithSpec(std::int32_t object, const FixedName& spec) {
    const SceneActor* a = detail::actor(object);
    if (!a) return 0;
    std::int32_t n = 0;
    // Starts at 1, so part 0 is left out of the count even when its spec matches. The cast only
    // serves partOf, which takes a non-const actor; nothing is changed.
    for (std::int32_t p = 1; p < SceneActorActionController::kParts; ++p)
        if (partOf(const_cast<SceneActor*>(a), p) && a->actionController->getPartSpecName(p) == spec) ++n;
    return n;
}

void BorrowActorWeapon(std::int32_t object, std::int32_t source, std::int32_t part) {
    if (object == -1) return;
    SceneActor* receiver = detail::actor(object);
    SceneActor* giver = detail::actor(source);
    if (!receiver || !giver) return;
    // Follows the two handle tests, so a stale receiver or giver ends the call without a report
    // about the part number.
    if (!partInside(part, "BorrowActorWeapon")) return;
    // Taken before the giver's part is looked up and held until the hand-over is done or
    // abandoned. The guard releases it on each return below.
    Locked guard(receiver);
    if (!giver->actionController) return;
    // When the giver lacks the part, the error is reported and the receiver's main part stays as
    // it was.
    if (!partOf(giver, part)) {
        reportDebugError(nullptr, kReportFile, __LINE__, 9, "<%s>武器を持っていません",
                         nameText(receiver->name()).c_str());
        return;
    }
    // The giver keeps owning the part; the receiver's controller shows it as its main part
    // (and refuses, reported, while it has weapon parts of its own).
    if (receiver->actionController) receiver->actionController->adoptPart(giver->actionController->getPart(part));
}

// The controller keeps no floats yet: every actor answers the stale value.
float GetActorControllerFloat(std::int32_t object) {
    controllerAbsent(object, "the action controller's stored values");
    return 1.0f;
}

float GetActorControllerFloat2(std::int32_t object) {
    controllerAbsent(object, "the action controller's stored values");
    return 1.0f;
}

// ---- Locked operations ----
std::int32_t SetActorStateValue(std::int32_t object, std::int32_t, std::int32_t, void*) {
    Scene* scene = sceneFor("SetActorStateValue");
    if (!scene) return 0;
    scene->lock(Scene::kActorCallLock);
    SceneActor* a = scene->findActor(object);
    if (a) {
        // Read and written while the actor call lock is held, so two threads in this function
        // cannot both find it unset.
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
    // The handle is tested before the guard is made, so the lock is taken on a live actor only.
    // The default of 1 is not a read value.
    if (!a) return 1;
    Locked guard(a);
    // The level is the low four bits of the clip word, so it ranges from 0 to 15 and the bits
    // above are dropped.
    return static_cast<std::int32_t>(a->clipWord & 0xF);
}

float GetActorClipScale1(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    // The first scale defaults to 1.0 while the second and third default to 0.0. Keep that
    // difference if the three are ever merged.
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
    // The operands are not in parameter order: both floats go first and the integer goes last.
    return postChecked(212, object, f32(a), f32(b), i32(value));
}
std::uint32_t SetActorPartFade(std::int32_t object, std::int32_t part, float time, std::int32_t valueNumber) {
    // The part is sent as given, without the range check that the direct part functions make.
    return postChecked(213, object, i32(part), f32(time), i32(valueNumber));
}
std::uint32_t SetActorPartBit44(std::int32_t object, std::int32_t part) {
    return postChecked(214, object, i32(part));
}
std::uint32_t PostCommand217(std::int32_t object, std::int32_t byte) {
    // Keeps the low eight bits only: -1 is sent as 255 and 0x1FF as 255 too.
    return postChecked(217, object, i32(byte & 0xFF));
}

// ---- Other direct operations ----
std::int32_t SetActorDelayFrames(std::int32_t object, std::int32_t frames) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0;
    constexpr std::int32_t kDefaultDelayFrames = 6;
    // A negative count stands for the default of 6 frames; 0 is kept as a real delay of no frames.
    const std::int32_t f = frames < 0 ? kDefaultDelayFrames : frames;
    // Counts 30 frames to the second, so the default of 6 becomes 200 ms. Multiplying first keeps
    // small counts: 1 frame gives 33 ms, where dividing first would give 0. The product must fit
    // 32 bits, so a count has to stay at or below 2147483.
    a->setTimedId(f * 1000 / 30);  // the actor's timed operation takes milliseconds
    return 1;
}

std::int32_t QueryActorValue(std::int32_t object, std::int32_t type, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t) {
    // Tested first so that a stale handle gives 0 for each type and causes no notice.
    if (!detail::actor(object)) return 0;
    if (type == 0) return GetActorMotionElapsedFrames(object);
    absent("the actor's value queries by type");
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
    // The cast keeps the low byte, so 300 is stored as 44.
    if (SceneActor* a = detail::actor(object)) a->byteValue = static_cast<std::uint8_t>(value);
}
// The action controller takes the bind value and pointer when the actor layer gives it a
// place for them; the actor keeps both.
void SetActorBindValue(std::int32_t object, std::int32_t value) {
    if (SceneActor* a = detail::actor(object)) a->bindValue = value;
}
void SetActorBindPointer(std::int32_t object, void* pointer) {
    // Only the address is stored, so what it points to must live as long as anything may still
    // read it through the actor.
    if (SceneActor* a = detail::actor(object)) a->bindPointer = pointer;
}

std::int32_t GetActorCurrentMotionId(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    // Returns -1 both for a stale handle and for an actor without a motion component.
    return a && a->motionComponent ? a->motionComponent->record[0] : -1;
}

// ---- Search ----
namespace {
// The role mask bit of a role; -1: never matches.
std::int32_t roleBit(std::int32_t role) {
    // Roles 2 and 3 share bit 2, so a mask of 0x4 accepts both; role 4 uses bit 3 and role 5 bit
    // 4. Role 0 and anything above 5 give -1, which the search must test before it shifts.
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
// Where an object stands: an actor's placement, not the stand-in position its ground cast reads.
Vector standingAt(SceneObject* o) {
    if (!o->asActor()) return o->getWorldPosition();
    Matrix44 m;
    o->getMatrix(&m);
    // The fourth row of the matrix holds the translation, which is the placement.
    return m.row[3];
}
}  // namespace

// Picks the nearest actors by repeated passes: pass k walks the whole list and keeps the closest
// match not chosen before, so the handles come out nearest first. The cost grows with maximum
// times the list length, so keep maximum small. Callers should go by the returned count.
std::int32_t FindNearestActors(std::int32_t* out, std::int32_t maximum, const NearestActorQuery& query) {
    Scene* scene = sceneFor("FindNearestActors");
    if (!scene) {
        // Without a scene every slot is set to -1, so a caller that scans the array instead of
        // using the count finds nothing.
        for (std::int32_t k = 0; k < maximum; ++k) out[k] = -1;
        return 0;
    }
    const Vector centre = standingAt(SceneObjectHandle::resolve(query.centre));
    std::int32_t written = 0;
    for (std::int32_t k = 0; k < maximum; ++k) {
        out[k] = -1;
        // Has no meaning until out[k] holds a handle; the test further down therefore looks at
        // out[k] before comparing.
        float best = 0.0f;
        for (SceneObject* o = scene->getTypeList(query.kindList).first; o; o = o->listNext()) {
            const std::int32_t bit = roleBit(o->role());
            // The negative test must come first, as shifting by -1 is undefined.
            if (bit < 0 || ((query.roleMask >> bit) & 1u) == 0) continue;
            SceneActor* a = o->asActor();
            // A charaKind of -1 accepts any kind. With a particular kind asked for, an object that
            // is not an actor is dropped here, before getCharaKind is called on it.
            if (query.charaKind != -1 && (!a || a->getCharaKind() != query.charaKind)) continue;
            // The centre handle as given: -2 does not exclude the player itself.
            if (o->handle() == query.centre) continue;
            bool taken = false;
            // Looks through the slots filled by earlier passes. Without it each pass would find
            // the same nearest actor again.
            for (std::int32_t j = 0; j < k && !taken; ++j) taken = out[j] == o->handle();
            if (taken) continue;
            const Vector p = standingAt(o);
            const float dy = p.y - centre.y;
            // The height band includes its ends: with halfHeight 2, a difference of exactly 2
            // passes and 2.1 does not. Height plays no part in the distance below.
            if (dy < -query.halfHeight || dy > query.halfHeight) continue;
            // A materialised actor with its collision body; its radius is the size block's.
            if (!a || !a->hasBody()) continue;
            const float dx = p.x - centre.x, dz = p.z - centre.z;
            const float d2 = dx * dx + dz * dz;
            // The reach depends on the candidate, so a larger actor is found from farther away. A
            // radius of 0.5 with 3 extra gives 3.5: an actor 3.4 away passes (11.56 against
            // 12.25), one at exactly 3.5 does not.
            const float reach = a->objectSize.x + query.extraRadius;
            // Squared distances avoid a square root. Written as a negated "less than", the test
            // also drops a distance that is not a number.
            if (!(d2 < reach * reach)) continue;
            // The strict comparison lets the earlier one in the list win a tie; the other then
            // takes the next slot.
            if (out[k] == -1 || d2 < best) {
                out[k] = o->handle();
                best = d2;
            }
        }
        // A pass without a match means later passes would find none either. This slot holds -1,
        // and the slots after it are not written.
        if (out[k] == -1) break;
        ++written;
    }
    return written;
}


// ---- Identity from the spec ----
std::int32_t GetActorSpecName(std::int32_t object, FixedName* out) {
    *out = FixedName{};
    const SceneActor* a = detail::actor(object);
    if (!a) return 0;
    *out = a->charaSpecName;
    return 1;
}

bool IsActorSpecName(std::int32_t object, const FixedName& name) {
    const SceneActor* a = detail::actor(object);
    // A stale handle gives false for any name, an empty one included.
    return a && a->charaSpecName == name;
}

std::int32_t GetActorSpecRecordName(std::int32_t object, FixedName* out) {
    const SceneActor* a = detail::actor(object);
    // Returns before out is cleared, so a stale handle leaves the caller's name as it was; with an
    // actor the name is emptied and 1 is returned.
    if (!a) return 0;
    *out = FixedName{};
    // The name text comes from the data sheet's string table through the record.
    if (a->charaSpecRow) absent("the spec record's name text");
    return 1;
}

float GetActorSpecSixteenths(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    if (a && a->charaSpecRow) absent("the spec record's sixteenths value");
    return 0.0f;
}

// ---- Action part 0, the main part and the controller's own values ----
std::int32_t IsActorPart0Bit1(std::int32_t object) {
    const SceneActorActionPlayer* part0 = partOf(detail::actor(object), 0);
    // Tests bit 1 of part 0's own state word, not of the actor's state words. Here & and && bind
    // before ?:, so a missing part gives 0.
    return part0 && bitOf(part0->stateWord(), 1) ? 1 : 0;
}

std::int32_t GetActorPart0AnimState(std::int32_t object) {
    if (partOf(detail::actor(object), 0)) absent("part 0's animation-controller state");
    return 1;
}

std::int32_t GetActorPart0Ready(std::int32_t object) {
    if (partOf(detail::actor(object), 0)) absent("part 0's attachment readiness");
    return 1;
}

bool IsAnyActorPartSet(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    if (!a) return false;
    // Unlike the count by spec, this includes part 0, and it stops at the first part that holds an
    // engine actor.
    for (std::int32_t p = 0; p < SceneActorActionController::kParts; ++p) {
        const SceneActorActionPlayer* part = partOf(a, p);
        if (part && part->getEngineActor()) return true;
    }
    return false;
}

std::int32_t GetActorControllerMode(std::int32_t object) {
    if (mainPartOf(detail::actor(object))) absent("the main part's controller mode");
    return 0;
}

void PushActorActionPair(std::int32_t object, std::int32_t, std::int32_t) {
    controllerAbsent(object, "the action controller's pair stack");
}
void ResetActorActionPairs(std::int32_t object) {
    controllerAbsent(object, "the action controller's pair stack");
}
void PassActorPartsValue(std::int32_t object, std::int32_t) {
    controllerAbsent(object, "the per-part value passes");
}
void PassAllActorsPartsValue(std::int32_t) {
    Scene* scene = sceneFor("PassAllActorsPartsValue");
    if (!scene) return;
    for (SceneObject* o = scene->getTypeList(kSceneObjectActor).first; o; o = o->listNext())
        controllerAbsent(o->handle(), "the per-part value passes");
}
void SetActorActionStates(std::int32_t state) {
    Scene* scene = sceneFor("SetActorActionStates");
    if (!scene) return;
    // Held for the whole walk, since the loop follows the links of the object list and a change to
    // it midway could break the chain.
    scene->lock(Scene::kObjectTableLock);
    for (SceneObject* o = scene->getTypeList(kSceneObjectActor).first; o; o = o->listNext()) {
        // Objects without the active flag keep their old state code. There is no later pass here
        // that would bring them up to date.
        if ((o->flags() & SceneObject::kFlagActive) == 0) continue;
        if (SceneActor* a = o->asActor(); a && a->actionController) a->actionController->setStateCode(state);
    }
    scene->unlock(Scene::kObjectTableLock);
}
void PassActorPartsValue2(std::int32_t object, std::int32_t) {
    controllerAbsent(object, "the per-part value passes");
}

void RefreshActorActiveParts(std::int32_t object) {
    if (SceneActor* a = detail::actor(object)) a->refreshParts();
}

void SetActorPart0RecordValue(std::int32_t object, std::int32_t) {
    if (partOf(detail::actor(object), 0)) absent("part 0's value record");
}

void* GetActorFootSound(std::int32_t object) {
    const SceneActorActionPlayer* part0 = partOf(detail::actor(object), 0);
    // Handed out as an untyped pointer that still belongs to the part. Null means there is no part
    // 0, or that the part returned no listener.
    return part0 ? part0->footSeListener() : nullptr;
}

void SetActorFootLand(std::int32_t object, const char* jointName, bool on) {
    if (SceneActor* a = detail::actor(object)) a->setFootLand(jointName, on);
}

void SetActorFootLandAll(std::int32_t object, bool on) {
    if (SceneActor* a = detail::actor(object)) a->setFootLandAll(on);
}

bool IsActorControllerSettled(std::int32_t object) {
    if (firstActivePart(detail::actor(object))) absent("the first active part's counter and ratio");
    return false;
}

void ApplyActorPart0Named(std::int32_t object, const char*, void*, float) {
    if (partOf(detail::actor(object), 0)) absent("part 0's named operation");
}

std::int32_t SetActorControllerFloat(std::int32_t object, float) {
    controllerAbsent(object, "the action controller's stored values");
    return 0;
}
std::int32_t SetActorControllerValue(std::int32_t object, std::int32_t) {
    controllerAbsent(object, "the action controller's stored values");
    return 0;
}
std::int32_t SetActorControllerValue2(std::int32_t object, std::int32_t) {
    controllerAbsent(object, "the action controller's stored values");
    return 0;
}
std::int32_t CopyActorControllerValueA(std::int32_t object) {
    controllerAbsent(object, "the action controller's stored values");
    return 0;
}
std::int32_t CopyActorControllerValueB(std::int32_t object) {
    controllerAbsent(object, "the action controller's stored values");
    return 0;
}
std::int32_t CopyActorControllerValueC(std::int32_t object) {
    controllerAbsent(object, "the action controller's stored values");
    return 0;
}

// ---- Locked main-part operations ----
namespace {
void lockedAbsent(std::int32_t object, const char* what) {
    SceneActor* a = detail::actor(object);
    if (!a) return;
    // Created after the handle test, because there is nothing to lock without an actor.
    Locked guard(a);
    absent(what);
}
}  // namespace

void ReadActorMainPartData(std::int32_t object, void*) {
    lockedAbsent(object, "the main part's data copy-out");
}
void ReadActorMainPartData2(std::int32_t object, void*) {
    lockedAbsent(object, "the main part's data copy-out");
}
void ResetActorMainPartState(std::int32_t object) {
    lockedAbsent(object, "the main part's reset through its engine actor");
}
void SetActorMovementData(std::int32_t object, const void*) {
    lockedAbsent(object, "the actor's movement data");
}

// ---- Queries by type and further direct operations ----
namespace {
// The result does not depend on whether the actor exists: the handle decides only about the
// notice. Callers that need an answer other than 0 pass it as the last argument.
std::int32_t actorAbsent(std::int32_t object, const char* what, std::int32_t result = 0) {
    if (detail::actor(object)) absent(what);
    return result;
}
}  // namespace

std::int32_t QueryActorState(std::int32_t object, std::int32_t) {
    return actorAbsent(object, "the actor's state query by type");
}
std::int32_t QueryActorKind(std::int32_t object, std::int32_t) {
    return actorAbsent(object, "the actor's second query by type");
}

std::int32_t GetObjectMainPartStatusA(std::int32_t object) {
    SceneObject* o = detail::object(object);
    // Resolves any kind of object first and then asks whether it is an actor, so a valid handle to
    // something else is quiet and gives 0.
    if (o && o->asActor()) absent("the main part's status queries");
    return 0;
}
std::int32_t GetObjectMainPartStatusB(std::int32_t object) {
    return GetObjectMainPartStatusA(object);
}

void GetActorPlacementInfo(std::int32_t object, FixedName* name, std::int32_t* a, std::int32_t* b,
                           std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                           std::int32_t*) {
    *name = FixedName{};
    *a = 0;
    *b = 0;
    // By now name, a and b have been cleared. The six unnamed pointers are not touched, so the
    // caller has to give those variables their own start values.
    actorAbsent(object, "the actor's placement record");
}

void SetActorControllerPair(std::int32_t object, std::int32_t, float) {
    controllerAbsent(object, "the action controller's pair setter");
}

std::int32_t GetActorControllerData(std::int32_t object, std::int32_t* out, const void*) {
    *out = 0;
    controllerAbsent(object, "the action controller's data query");
    return 0;
}

std::int32_t GetActorMainPartVector(std::int32_t object, Vector*) {
    if (mainPartOf(detail::actor(object))) absent("the main part's vector");
    return 0;
}

std::int32_t TestActorControllerFlag(std::int32_t object, std::int32_t) {
    controllerAbsent(object, "the action controller's flag test");
    return 0;
}

void DropActorHeight(std::int32_t object) {
    actorAbsent(object, "the actor's ground placement");
}
void SnapActorToGroundNow(std::int32_t object) {
    actorAbsent(object, "the actor's ground placement");
}
void SnapActorToFloor(std::int32_t object) {
    actorAbsent(object, "the actor's ground placement");
}
std::int32_t ProbeActorGround(std::int32_t object, float, float, float) {
    return actorAbsent(object, "the actor's ground probe");
}

void SetActorSlotValue(std::int32_t object, std::int32_t) {
    actorAbsent(object, "the actor's slot value operation");
}
std::int32_t ApplyActorPairValue(std::int32_t object, std::int32_t, std::int32_t) {
    return actorAbsent(object, "the actor's pair operation");
}

// Both only resolve the actor: its operations behind them are empty.
std::int32_t CallActorNothing(std::int32_t object) {
    // The returned pointer is dropped on purpose; the call has no other effect in this function.
    detail::actor(object);
    return 0;
}
std::int32_t CallActorNothingWithValue(std::int32_t object, std::int32_t) {
    detail::actor(object);
    return 0;
}

std::int32_t IsActorByteFlag0(std::int32_t object) {
    return actorAbsent(object, "the actor's flag byte");
}

void SetActorOverlapBody(std::int32_t object, const FixedName& body, std::int32_t on) {
    const SceneActor* a = detail::actor(object);
    // The last argument is the one difference from SetActorOverlapBodyAnyName, which passes true.
    // No actor and no overlap controller are both ignored without a message.
    if (SceneActorOverlapController* overlap = a ? a->getOverlapController() : nullptr)
        overlap->setShapesActiveByName(body.c_str(), on != 0, false);
}
void SetActorOverlapBodyAnyName(std::int32_t object, const FixedName& body, std::int32_t on) {
    const SceneActor* a = detail::actor(object);
    if (SceneActorOverlapController* overlap = a ? a->getOverlapController() : nullptr)
        overlap->setShapesActiveByName(body.c_str(), on != 0, true);
}

// ---- Foot sounds ----
std::int32_t SetLinkedActorFootSound(const ISceneObjectLinkProvider* engineObject, std::int32_t, std::int32_t) {
    const std::int32_t handle = GetLinkedObjectHandle(engineObject);
    // The -1 test comes first, so an engine object with no linked handle is not looked up as an
    // actor.
    if (handle != -1 && partOf(detail::actor(handle), 0)) absent("part 0's foot-sound component");
    return 0;
}
std::int32_t SetLinkedActorFootSoundMute(const ISceneObjectLinkProvider* engineObject, std::int32_t) {
    const std::int32_t handle = GetLinkedObjectHandle(engineObject);
    if (handle != -1 && partOf(detail::actor(handle), 0)) absent("part 0's foot-sound component");
    return 0;
}
void SetActorPart0Value(std::int32_t object, std::int32_t) {
    if (partOf(detail::actor(object), 0)) absent("part 0's value operation");
}
void ResetActorFootSound(std::int32_t object) {
    if (partOf(detail::actor(object), 0)) absent("part 0's foot-sound component");
}

// The actor keeps no cancel bit yet: not cancellable, said once.
bool IsActorCancelBitSet(std::int32_t object) {
    if (detail::actor(object)) absent("the actor's cancel bit");
    return false;
}

std::int32_t GetActorActionCode(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    if (!a) return -1;
    // Keeps two cases apart: -1 for no actor and 0 for an actor without a controller.
    return a->actionController ? a->actionController->actionCode : 0;
}

namespace {
// The status word's bit 0: the part's current main action ran out (its slot marked ended or
// its schedule stopped), or none plays.
bool currentActionEnded(const SceneActorActionPlayer* part) {
    // A missing part and a part without a current slot both count as ended, so a caller waiting
    // for the end is not left waiting on nothing.
    const ActionSlot* slot = part ? part->currentSlot() : nullptr;
    if (!slot) return true;
    if ((slot->flags & ActionSlot::kEnded) != 0) return true;
    // A slot that is not marked ended and has no clip counts as still running. With a clip, state
    // 3 is the one taken as the end.
    return slot->clip != nullptr && slot->clip->GetState() == 3;
}
}  // namespace

bool IsActorActionEnded(std::int32_t object, std::int32_t bit) {
    SceneActor* a = detail::actor(object);
    if (!a) return false;
    // Only bit 0 has an answer here; any other bit gives false. A live actor without a controller
    // has no part 0 and so counts as ended, while a stale handle has already returned false.
    return bit == 0 && currentActionEnded(partOf(a, 0));
}

bool IsActorMotionEnded(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    SceneActorActionPlayer* main = mainPartOf(a);
    // Looks at the main part, not part 0, and a stale handle gives true because it has no main
    // part. The other two queries answer false in that case, so they are not interchangeable.
    return main == nullptr || currentActionEnded(main);
}

bool IsActorActionDone(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    // Gives the same answer as IsActorActionEnded with bit 0: the actor must exist, and a missing
    // part 0 counts as done.
    return a != nullptr && currentActionEnded(partOf(a, 0));
}

}  // namespace vireo::scene::api
