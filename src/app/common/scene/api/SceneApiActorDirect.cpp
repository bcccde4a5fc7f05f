// The scene API's direct object and actor operations: one resolution and one call on the
// calling thread, without a command. Rows marked locked hold the actor's own (re-entrant)
// lock around the member call; the others take no lock. A stale handle gives each row's
// fixed default. The main part's controller block and part 0's controllers are not there
// yet: the rows over them answer as an actor without them.
#include <app/common/animation/FacialController.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <app/common/scene/core/SceneLocal.h>

#include <atomic>
#include <vector>

namespace vireo::scene::api {

using namespace detail;

namespace {
// Flag bits are numbered straight through consecutive 32-bit words, so a bit of a later word is
// written as its word's offset plus its place in that word. kSecondWord + 21 is bit 53 for
// testFlagBit and setFlagBit.
constexpr std::int64_t kSecondWord = 32;
constexpr std::int64_t kThirdWord = 64;

std::int32_t charaKind(std::int32_t object) {
    return GetActorCharaKind(object);
}

// Runs the member under the actor's own lock; the default when the handle gives no actor.
template <class R, class F>
R lockedCall(std::int32_t object, R defaultResult, F member) {
    // The handle is resolved before the lock is taken, so a stale one returns the default without
    // locking. R is fixed by both the default and the caller's use, so a member with nothing to
    // report still has to return a dummy value such as 0.
    SceneActor* a = detail::actor(object);
    if (!a) return defaultResult;
    a->lock();
    // The result is copied into a local while the lock is held, so the caller gets the value as it
    // stood under the lock. The unlock is a plain call after the member, so the member has to
    // return normally.
    const R result = member(*a);
    a->unlock();
    return result;
}
}  // namespace

// ---- Objects ----

std::int32_t IsObjectRunning(std::int32_t object) {
    // A stale handle answers 0, the same as a paused object, so 0 alone does not prove that the
    // object exists.
    SceneObject* o = detail::object(object);
    return o && (o->flags() & SceneObject::kFlagPaused) == 0 ? 1 : 0;
}

std::int32_t IsObjectActive(std::int32_t object) {
    SceneObject* o = detail::object(object);
    return o && (o->flags() & SceneObject::kFlagActive) != 0 ? 1 : 0;
}

// The hidden flag is a bit number tested through testFlagBit, whereas the paused and active flags
// above are masks applied to flags(). The two kinds of constant cannot be swapped.
std::int32_t IsObjectVisible(std::int32_t object) {
    SceneObject* o = detail::object(object);
    return o && !o->testFlagBit(SceneObject::kFlagBitHidden) ? 1 : 0;
}

// Tests bit 53 of the whole flag set, which is bit 21 of the second word. A stale handle answers
// 0, as if the bit were set.
std::int32_t IsObjectFlag21Clear(std::int32_t object) {
    SceneObject* o = detail::object(object);
    return o && !o->testFlagBit(kSecondWord + 21) ? 1 : 0;
}

// Bit 5 has no word offset, so it lies in the first flag word, unlike the second-word bit tested
// above.
bool IsObjectFlag5Clear(std::int32_t object) {
    SceneObject* o = detail::object(object);
    return o && !o->testFlagBit(5);
}

void SetActorModelFlag(std::int32_t object, bool) {
    if (detail::actor(object)) scene::detail::logAbsentOnce("the main part's model flag");
}

void ResetActorActionPart(std::int32_t object) {
    if (detail::actor(object)) scene::detail::logAbsentOnce("the first action part's state holder");
}

void ResetActorActionController(std::int32_t object) {
    if (detail::actor(object)) scene::detail::logAbsentOnce("the action controller reset");
}

void SetActorMotionMode(std::int32_t object, std::int32_t mode) {
    // Modes outside 0 to 2 are dropped before the handle is even resolved, so the actor keeps its
    // previous mode.
    if (mode < 0 || mode > 2) return;
    lockedCall(object, 0, [mode](SceneActor& a) {
        a.movementMode = mode;
        return 0;
    });
}

std::int32_t GetActorMotionMode(std::int32_t object) {
    // The default of -1 lies outside the 0 to 2 that SetActorMotionMode accepts, which lets a
    // caller tell a stale handle from a mode set there.
    return lockedCall(object, -1, [](SceneActor& a) { return a.movementMode; });
}

void SetActorExpressionNow(std::int32_t object, std::int32_t code, std::int32_t row) {
    lockedCall(object, 0, [code, row](SceneActor& a) {
        a.setExpression(code, row);
        return 0;
    });
}

void SetActorExpressionWeight(std::int32_t object, std::int32_t index, float weight, std::int32_t row) {
    // The entry is bounded here: a row byte or an index from a script must not reach past
    // the face's table.
    constexpr std::int64_t kChannels = animation::FacialRig::kChannels;
    // Row and index are flattened into one table position in 64-bit arithmetic, so a large index
    // cannot overflow the sum. Just the low byte of the row counts, so row 256 means row 0. An
    // index past the last channel runs on into the next row: row 1 with index kChannels + 2 lands
    // on row 2, channel 2.
    const std::int64_t entry = static_cast<std::int64_t>(row & 0xFF) * kChannels + index;
    if (entry < 0 || entry >= animation::FacialController::kRows * kChannels) return;
    lockedCall(object, 0, [entry, weight](SceneActor& a) {
        // The position is split again into channel (remainder) and row (quotient). Because it was
        // checked to be non-negative and below the table's size, both parts are in range, even
        // when the index given was not within one row.
        a.setExpressionValue(static_cast<std::int32_t>(entry % kChannels), weight,
                             static_cast<std::int32_t>(entry / kChannels));
        return 0;
    });
}

void LadderPlace045(std::int32_t object) {
    if (SceneActor* a = detail::actor(object)) a->alignToLadder();
}
void LadderPlace195(std::int32_t object) {
    if (SceneActor* a = detail::actor(object)) a->probeLadderTop();
}
void LadderPlaceBelow(std::int32_t object) {
    if (SceneActor* a = detail::actor(object)) a->probeLadderBottom();
}
void LedgePlace(std::int32_t object) {
    if (SceneActor* a = detail::actor(object)) a->probeLedgeTop();
}
void SetActorLedgeValue(std::int32_t object, float value) {
    SceneActor* a = detail::actor(object);
    // An actor without an action controller has nowhere to keep the value, so the call then does
    // nothing.
    if (a && a->actionController) a->actionController->ledgeValue = value;
}
bool PlaceActorHandOnWall(std::int32_t object, float yawOffset, float height, float reach) {
    SceneActor* a = detail::actor(object);
    return a != nullptr && a->placeHandOnWall(yawOffset, height, reach);
}

namespace {
// Atomic because the testing hook at the end of the file may replace the source while another
// thread is asking for a control kind. Null means that no source is installed.
std::atomic<testing::ActorControlKindSource> gControlKindSource{nullptr};
}  // namespace

std::int32_t GetActorControlKind(std::int32_t object) {
    if (!detail::actor(object)) return 1;
    // The pointer is loaded once into a local, so the one tested is the one called even if the
    // source is replaced in between. The handle was checked first, so the source is not asked
    // about an actor that did not resolve.
    if (testing::ActorControlKindSource source = gControlKindSource.load()) return source(object);
    scene::detail::logAbsentOnce("the actor's control component");
    return 1;
}

// Either hold bit alone still lets the matrix through; the write is skipped just when bits 62 and
// 64 of the flag set are both set.
void SetObjectMatrixUnlessHeld(std::int32_t object, const Matrix44& matrix) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    // Held: both hold bits set (second word bit 30, third word bit 0).
    if (o->testFlagBit(kSecondWord + 30) && o->testFlagBit(kThirdWord + 0)) return;
    o->setMatrix(matrix, 0, 1);
}

void SetObjectStateBit3(std::int32_t object) {
    SceneObject* o = detail::object(object);
    if (!o) return;
    o->setFlagBit(kSecondWord + 3, true);
    // The object flag is set for any kind of object, while the disable bit exists on actors alone,
    // hence the asActor test.
    if (SceneActor* a = o->asActor()) a->setDisableBit(6, true);
}

// Clears the object flag alone and leaves an actor's disable bit 6 as it is. The resolved object
// is handed back, null for a stale handle, so a caller can go on with it without resolving again.
SceneObject* ClearObjectStateBit3(std::int32_t object) {
    SceneObject* o = detail::object(object);
    if (o) o->setFlagBit(kSecondWord + 3, false);
    return o;
}

std::int32_t IsSceneFlag14Clear() {
    return TestSceneFlag(14) ? 0 : 1;
}

// ---- Actor queries ----

std::int32_t IsActorReady(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    return a && a->isReady() ? 1 : 0;
}

std::int32_t IsActorMotionFlag0(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    // The default here is 1, not 0: a stale handle and an actor without a motion component both
    // answer as if the bit were set.
    if (!a || !a->motionComponent) return 1;
    return (a->motionComponent->flags[0] & 1u) != 0 ? 1 : 0;
}

std::int32_t IsActorFlag23(std::int32_t object) {
    const SceneActor* a = detail::actor(object);
    return a && (a->stateWords[0] & (1u << 23)) != 0 ? 1 : 0;
}

std::int32_t GetActorAttributeField(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0;
    // Bits 2 to 7 hold a signed six-bit number. The xor and subtraction below extend its sign: raw
    // 0x1F stays 31, raw 0x20 becomes -32 and raw 0x3F becomes -1. A plain mask would return 63
    // for the last one.
    const std::int32_t field = static_cast<std::int32_t>((a->attributeWord >> 2) & 0x3F);
    return (field ^ 0x20) - 0x20;
}

float GetActorMoveSpeed(std::int32_t object, bool run) {
    const SceneActor* a = detail::actor(object);
    return a ? a->familyMoveSpeed(run ? 2 : 1) : 0.0f;
}

// The field's party AI group keeps no records here: every actor answers its own bits and mask.
std::int32_t GetActorPartyAiBits(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    return a ? a->getPartyAiGroupBits0() : 0;
}

std::int32_t GetActorPartyAiMask(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    return a ? a->getPartyAiGroupBits1() : 0;
}

std::int32_t GetActorMainPartKind(std::int32_t object) {
    // The main part's controller block is the actor layer's: without it the kind is the
    // default, as for a stale handle.
    (void)object;
    return 1;
}

// The character kind decides first, with two inclusive ranges. For other kinds, bit 2 of the
// motion component's first flag word decides, and an actor without that component answers 0.
std::int32_t IsActorKindSpecialA(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0;
    const std::int32_t kind = charaKind(object);
    if ((kind >= 4 && kind <= 6) || (kind >= 0x8000 && kind <= 0x8002)) return 1;
    return a->motionComponent && (a->motionComponent->flags[0] & 0x4u) != 0 ? 1 : 0;
}

std::int32_t IsActorKind33Or35Or36(std::int32_t object) {
    const std::int32_t kind = charaKind(object);
    return kind == 33 || kind == 35 || kind == 36 ? 1 : 0;
}

std::int32_t IsActorKind49Or51(std::int32_t object) {
    const std::int32_t kind = charaKind(object);
    return kind == 49 || kind == 51 ? 1 : 0;
}

std::int32_t IsActorKind40(std::int32_t object) {
    return charaKind(object) == 40 ? 1 : 0;
}

std::int32_t IsActorKind52(std::int32_t object) {
    return charaKind(object) == 52 ? 1 : 0;
}

// The upper end is 0x8033, inclusive, so the range covers 36 kinds although the name gives just
// its start.
std::int32_t IsActorKindInRange8010(std::int32_t object) {
    const std::int32_t kind = charaKind(object);
    return kind >= 0x8010 && kind <= 0x8033 ? 1 : 0;
}

// The digits in the name are hexadecimal: the kind compared is 196608 in decimal.
std::int32_t IsActorKind30000(std::int32_t object) {
    return charaKind(object) == 0x30000 ? 1 : 0;
}

std::int32_t IsActorKind30000Slot0(std::int32_t object) {
    // The motion slot is read just for an actor of this kind, as the kind test comes first and
    // ends the check otherwise.
    return IsActorKind30000(object) && GetActorMotionSlot(object, 0) == 1 ? 1 : 0;
}

std::int32_t HasActorMotion(std::int32_t object, const FixedName& motion) {
    SceneActor* a = detail::actor(object);
    return a && a->hasMotion(motion, false) ? 1 : 0;
}

// There are two different defaults: a stale handle gives 0 and a null name gives -1. The null test
// also keeps findNodeIndex from being called without a name.
std::int32_t GetActorNodeIndex(std::int32_t object, const char* node) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0;
    if (!node) return -1;
    // The node table is the main part's engine actor's: -1 without one.
    return a->findNodeIndex(node);
}

std::int32_t GetActorNodeMatrix(std::int32_t object, std::int32_t node, Matrix44* out) {
    SceneActor* a = detail::actor(object);
    return a && a->getNodeMatrix(node, out) ? 1 : 0;
}

// The output must point to a valid name, as it is written without a null test. A stale handle
// leaves it untouched, so the caller should fill it beforehand.
void GetActorModelName(std::int32_t object, FixedName* out) {
    if (SceneActor* a = detail::actor(object)) *out = a->modelName;
}

std::int32_t CheckActorWeaponInReady(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    // Any current motion id other than 0 answers 0 at once. Past that, an actor that is not a
    // player answers 1, and a player answers 1 just when its motions do not include the one named
    // below.
    if (!a || GetActorMotionId(object) != 0) return 0;
    if (!a->isPlayer(false)) return 1;
    // Built once, on the first call that gets this far, and shared by later calls.
    static const FixedName kWeaponIn = FixedName::fromText("z_wep_in");
    return a->hasMotion(kWeaponIn, false) ? 0 : 1;
}

namespace {
constexpr std::int32_t kMainPartStateBit20 = 32 + 20;  // the controller counts state bits from 32
}

std::int32_t IsActorMainPartBit20(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    return a && a->actionController && a->actionController->testMainPartFlag(kMainPartStateBit20) ? 1 : 0;
}

// The 1 returned means that the handle resolved, not that the bit had been set; an actor without a
// controller also returns 1.
std::int32_t ClearActorMainPartBit20(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    if (!a) return 0;
    if (a->actionController) a->actionController->setMainPartFlag(kMainPartStateBit20, false);
    return 1;
}

bool TestActorValue(std::int32_t object, std::int32_t n) {
    SceneActor* a = detail::actor(object);
    // The range test protects the shift below, which is undefined for a negative count or one of
    // 32 and more. With stateFlags at 0x20, n = 5 gives true and n = 4 gives false.
    if (!a || !a->actionController || n < 0 || n > 31) return false;
    return (a->actionController->stateFlags >> n) & 1u;
}

std::int32_t CreateActorDebugViewer(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    SceneActorActionPlayer* main = a && a->actionController ? a->actionController->mainPart : nullptr;
    // A player that already keeps a history answers 0, so 1 means that this very call switched it
    // on.
    if (!main || main->hasHistory()) return 0;
    return main->enableHistory() ? 1 : 0;
}

void SetActorFadeByTime(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t milliseconds) {
    if (SceneActor* actor = detail::actor(object)) actor->fadeEdgeIn(static_cast<std::uint32_t>(a), b, milliseconds);
}

void SetActorFadeOffByTime(std::int32_t object, std::int32_t a, std::int32_t milliseconds) {
    if (SceneActor* actor = detail::actor(object)) actor->fadeEdgeOut(a, milliseconds);
}

void SetActorFadeFull(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c,
                      std::int32_t milliseconds) {
    if (SceneActor* actor = detail::actor(object))
        actor->fadeEdgeKindIn(static_cast<std::uint8_t>(a), static_cast<std::uint32_t>(b), c, milliseconds);
}

// ---- Actor setters without a lock ----

void SetActorCollisionGroup(std::int32_t object, std::int32_t value) {
    if (SceneActor* a = detail::actor(object)) a->actorCollisionGroup = value;
}

std::int32_t SetActorAttributeBits(std::int32_t object, std::int32_t value) {
    // Replaces bits 28 and 29 with the low two bits of the value and sets bit 26, keeping the
    // rest, including the field GetActorAttributeField reads. On a zero word, 3 gives 0x34000000;
    // a value of 5 is stored as 1.
    if (SceneActor* a = detail::actor(object))
        a->attributeWord = (a->attributeWord & ~(0x3u << 28)) | ((static_cast<std::uint32_t>(value) & 0x3u) << 28) |
                           (1u << 26);
    return 0;
}

std::uint32_t PlayActorMotionMode3(std::int32_t object, std::int32_t value) {
    if (!detail::actor(object)) return 0;
    return PlayActorMotion(object, 0x30000, value, 1);
}

void SetActorMotionValueMode(std::int32_t object) {
    if (detail::actor(object)) PostCommand145(object, 0xc0000, 0);
}

// ---- Locked calls ----

std::int32_t CallActorNoop(std::int32_t object) {
    // Takes and releases the actor's lock without touching the actor, so at most it waits for
    // another thread that holds the lock.
    return lockedCall(object, 0, [](SceneActor&) { return 0; });
}

void ClearActorMotionSlots(std::int32_t object) {
    lockedCall(object, 0, [](SceneActor& a) {
        // The component is tested inside the lock, together with its use.
        if (a.motionComponent) a.motionComponent->clearBank1();
        return 0;
    });
}

// The main part's physics weight: an actor without the physics block weighs in fully.
float GetActorPhysicsWeight(std::int32_t object) {
    return lockedCall(object, 1.0f, [](SceneActor&) { return 1.0f; });
}

// ---- Forwarding ----

std::int32_t GetActorMotionCountAlias(std::int32_t object) {
    return GetActorMotionCount(object);
}
std::int32_t GetActorCharaKindAlias(std::int32_t object) {
    return GetActorCharaKind(object);
}
std::int32_t GetActorMotionSlotAlias(std::int32_t object, std::int32_t index) {
    return GetActorMotionSlot(object, index);
}
void SetActorMotionSlot2Alias(std::int32_t object, std::int32_t index, std::int32_t value) {
    SetActorMotionSlot2(object, index, value);
}
float GetActorControllerFloatAlias(std::int32_t object) {
    return GetActorControllerFloat(object);
}
float GetActorControllerFloat2Alias(std::int32_t object) {
    return GetActorControllerFloat2(object);
}
std::int32_t GetActorMotionSlotForKind770(std::int32_t object) {
    // Kinds other than 770 give -1 without their slot being read.
    return GetActorCharaKindAlias(object) == 770 ? GetActorMotionSlotAlias(object, 0) : -1;
}

bool IsActorAirborne(std::int32_t object) {
    return lockedCall(object, false, [](SceneActor& a) {
        // The root state and the jump test are read under one lock, so both describe the same
        // moment. The state range is 0x8000 to 0x8002, inclusive.
        const std::int32_t s = a.getRootState();
        return a.isJumping() || (s >= 32768 && s <= 32770);
    });
}

bool IsActorLanding(std::int32_t object) {
    return lockedCall(object, false, [](SceneActor& a) { return a.getRootState() == 40; });
}

// The field camera's names of two camera parameters: its user flag is bit 3 of the camera's
// flag word (the sound-aim point) and its character fade the camera's effect block.
std::int32_t SetCameraUserFlag(std::int32_t camera, std::int32_t on) {
    SetCameraSoundAim(camera, on);
    return 0;
}

std::int32_t SetCameraCharacterAlpha(std::int32_t camera, std::int32_t enable, float distanceMin, float distanceMax,
                                     float distanceMinPc, float distanceMaxPc, float fade, std::int32_t extra) {
    // The order of these five values is the order in which the effect block receives them. The
    // array lives on this call's stack.
    const float values[5] = {distanceMin, distanceMax, distanceMinPc, distanceMaxPc, fade};
    SetCameraEffectBlock(camera, enable, values, extra);
    return 0;
}

}  // namespace vireo::scene::api

namespace vireo::scene::testing {
void setActorControlKindSource(ActorControlKindSource source) {
    // Storing null removes the source, after which GetActorControlKind answers its default of 1
    // for a live actor too.
    api::gControlKindSource.store(source);
}
}  // namespace vireo::scene::testing
