/*
 * Lets callers that hold only object ids and factor ids or keys work on NPC AI. Each call looks up
 * the object manager, the object and its AI afresh, so nothing is cached here and a missing link
 * turns into a neutral answer. Factor functions go to the manager's factor pool, the state
 * functions edit bits in the AI's words, and the item functions fill a parameter record and pass
 * it through queue, where the common tail is added. View mask changes are also sent on to the
 * scene actor.
 */
#include <app/common/field/FieldApiAi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/ai/FieldAi.h>
#include <app/common/field/ai/FieldAiFactorManager.h>
#include <app/common/scene/api/SceneApi.h>

namespace vireo::field::api {
namespace {

using ai::FieldAi;
using ai::FieldAiFactor;
using ai::FieldAiFactorManager;

constexpr std::int32_t kViewParam = 20;
constexpr std::uint8_t kKeepWait = 30;

// Null until the object manager exists; callers test it before touching the pool.
FieldAiFactorManager* factors() {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects ? &objects->aiFactors() : nullptr;
}

FieldObject* record(std::int32_t id) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects ? objects->getObject(id) : nullptr;
}

// Null both for an unknown id and for an object without an AI, so callers cannot tell the two
// apart.
FieldAi* aiOf(std::int32_t id) {
    FieldObject* object = record(id);
    return object ? object->ai : nullptr;
}

ai::FieldAiFactorGenerator* generatorOf(FieldAiFactorManager& m, std::int32_t g) {
    switch (g) {
        case kPointGenerator: return &m.pointGenerator;
        case kPlayerGenerator: return &m.playerGenerator;
        case kOriginGenerator: return &m.originGenerator;
        case kObjectGenerator: return &m.objectGenerator;
        // An unknown generator number is passed on to createFactor as null, not refused here.
        default: return nullptr;
    }
}

Matrix44 identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

void setBit(std::uint32_t& word, std::uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; }

// The AI's own mask is already changed when this runs. Without a scene instance the result is 0,
// but the stored change remains.
std::uint32_t sendViewMask(std::int32_t id, const FieldAi& a) {
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return handle == -1 ? 0u : scene::api::SetActorParam(handle, kViewParam, std::int32_t(a.viewMask));
}

// Common end of the item functions. It overwrites c to i with the tail's values, so callers may
// set only the target, matrix, a, b, p and q beforehand; anything they put in the tail's fields is
// lost.
std::int32_t queue(std::int32_t id, std::int32_t kind, std::uint32_t optionBits, ai::FieldAiItemParams params,
                   const AiItemTail& tail, bool takesI = true) {
    FieldAi* a = aiOf(id);
    if (!a) return 0;
    params.c = tail.c;
    params.d = tail.d;
    params.e = tail.e;
    params.g = tail.g;
    // The function's own bits are added to the caller's: tail option 0x10 with optionBits 2 gives
    // 0x12.
    params.option = tail.option | optionBits;
    params.f = tail.f;
    params.i = takesI ? tail.i : 0;
    params.h = tail.h;
    return a->queueItem(kind, tail.order, params, 0);
}

// Resolves the target object id to a layout instance with second argument 1, where the acting
// object itself is looked up with 0.
ai::FieldAiItemParams withTarget(std::int32_t target) {
    ai::FieldAiItemParams p;
    p.target = GetObjectLayoutInstance(target, 1);
    return p;
}

Matrix44 targetMatrix(std::int32_t handle) {
    // Starts from identity so that a handle of -1 still gives a usable matrix.
    Matrix44 m = identity();
    if (handle != -1) scene::api::GetObjectMatrix(handle, &m);
    return m;
}

Matrix44 atPosition(const Vector& p) {
    Matrix44 m = identity();
    // Row 3 holds the translation; w is forced to 1 whatever the caller's vector carries.
    m[3] = Vector(p.x, p.y, p.z, 1.0f);
    return m;
}

}  // namespace

std::uint32_t CreateAiFactor(std::int32_t kind, std::int32_t generator, const Matrix44& matrix, float radius,
                             std::int32_t target, std::uint16_t value16, std::int32_t valueA, std::int32_t valueB,
                             std::uint32_t flags) {
    FieldAiFactorManager* m = factors();
    return m ? m->createFactor(kind, generatorOf(*m, generator), matrix, radius, target, value16, valueA, valueB, flags)
             : 0u;
}

// Answers 0 whether or not a factor was released, so the result says nothing about success.
std::int32_t ReleaseAiFactor(std::uint32_t id) {
    if (FieldAiFactorManager* m = factors()) m->releaseFactor(id);
    return 0;
}

void ReleaseAiFactorIfSet(std::uint32_t id) {
    // Id 0 is what the create functions return on failure, so their result can be passed back
    // unchecked.
    if (id != 0) ReleaseAiFactor(id);
}

std::uint32_t CreatePointAiFactor(const Matrix44& matrix, float radius, std::int32_t target, std::uint16_t value16,
                                  std::int32_t valueA, std::int32_t valueB, std::uint32_t flags) {
    return CreateAiFactor(0, kPointGenerator, matrix, radius, target, value16, valueA, valueB, flags);
}

std::uint32_t CreatePlayerAiFactor() {
    PlayerController* player = PlayerController::getInstance();
    // Both the controller and its scene handle are needed, since the matrix is read from the
    // player next.
    if (!player || player->playerHandle() == -1) return 0;
    float w[16];
    player->copyWorldMatrix(w);
    Matrix44 m;
    // Copies the 16 floats row by row: r = 3 takes w[12] to w[15], the row used for translation.
    for (int r = 0; r < 4; ++r) m[r] = Vector(w[r * 4], w[r * 4 + 1], w[r * 4 + 2], w[r * 4 + 3]);
    return CreateAiFactor(0, kPlayerGenerator, m, 10.0f, -1, 255, 0, -1, 0);
}

void ReleasePlayerAiFactor(std::uint32_t id) {
    ReleaseAiFactorIfSet(id);
    // Runs for id 0 as well, so the player parameters return to 1 and 10.0 even when no factor had
    // been created.
    SetPlayerAiFactorParams(1, 10.0f);
}

std::int32_t SetPlayerAiFactorParams(std::int32_t value, float distance) {
    if (FieldAiFactorManager* m = factors()) {
        m->playerParamInt = value;
        m->playerParamFloat = distance;
    }
    return 0;
}

std::uint32_t CreateOriginAiFactor() { return CreateAiFactor(0, kOriginGenerator, identity(), 10.0f, -1, 255, 0, -1, 0); }

std::int32_t SetOriginAiFactorParams(std::int64_t a, std::int64_t b, std::int32_t value) {
    if (FieldAiFactorManager* m = factors()) {
        m->originParams[0] = a;
        m->originParams[1] = b;
        m->originParamInt = value;
    }
    return 0;
}

std::uint32_t CreateObjectAiFactor(std::int32_t id) {
    // Only the object has to exist, not its AI. If it has no layout instance, the factor is made
    // at the identity matrix with target -1.
    if (!record(id)) return 0;
    const std::int32_t handle = GetObjectLayoutInstance(id, 0);
    return CreateAiFactor(0, kObjectGenerator, targetMatrix(handle), 15.0f, handle, 10, 15, -1, 0);
}

bool IsAiFactorRegistered(const FixedName& key) {
    FieldAiFactorManager* m = factors();
    return m && m->findByKey(key) != nullptr;
}

bool BindAiFactor(const FixedName& key, std::intptr_t boundValue, std::int32_t extraFlag) {
    FieldAiFactorManager* m = factors();
    FieldAiFactor* f = m ? m->findByKey(key) : nullptr;
    // A bound factor is refused even if it already holds the same value; release it first to bind
    // it again.
    if (!f || f->bound != FieldAiFactor::kFree) return false;
    f->bound = boundValue;
    f->busy = 0;
    if (extraFlag) f->flags |= FieldAiFactor::kFlagBindExtra;
    return true;
}

// Frees the factor whoever holds it, since no bound value is compared, and returns null only when
// the key finds nothing.
ai::FieldAiFactor* UnbindAiFactor(const FixedName& key) {
    FieldAiFactorManager* m = factors();
    FieldAiFactor* f = m ? m->findByKey(key) : nullptr;
    if (!f) return nullptr;
    f->busy = 0;
    f->flags &= ~FieldAiFactor::kFlagBindExtra;
    f->bound = FieldAiFactor::kFree;
    return f;
}

void FindAiFactorNear(FixedName* outKey, Matrix44* outMatrix, const Vector& position, float radius,
                      std::int32_t flags) {
    // Without a manager neither output is written, so callers should set them beforehand to
    // recognise no match.
    if (FieldAiFactorManager* m = factors()) m->findDestinationPoint(position, radius, flags, outKey, outMatrix, true);
}

// key is both input and output: it keeps its value only when the factor was bound, and an emptied
// key tells the caller it got none. It must point to a valid name.
void BindObjectAiFactor(std::int32_t id, FixedName* key, std::int32_t keep) {
    FieldAi* a = aiOf(id);
    FieldAiFactorManager* m = factors();
    FieldAiFactor* f = a && m ? m->findByKey(*key) : nullptr;
    if (!f) {
        *key = FixedName{};
        return;
    }
    // Bits 8 to 15 and 16 to 23 of the control word are exclusion masks: control 0x00020100 gives
    // low 1 and high 2, so a factor with bit 0 in maskLow or bit 1 in maskHigh is turned down.
    const std::uint8_t maskLow = std::uint8_t(a->control >> 8), maskHigh = std::uint8_t(a->control >> 16);
    if ((f->maskLow & maskLow) || (f->maskHigh & maskHigh)) {
        // The refused factor is set free and its key emptied, so a reservation made while
        // searching does not linger unless keep is set.
        ReleaseObjectAiFactor(id, key, keep);
        return;
    }
    f->bound = GetObjectLayoutInstance(id, 0);
    f->wait = keep ? kKeepWait : 0;
}

// Leaves the key alone when the AI or factor is missing, unlike BindObjectAiFactor, which empties
// it.
ai::FieldAiFactor* ReleaseObjectAiFactor(std::int32_t id, FixedName* key, std::int32_t keep) {
    FieldAiFactorManager* m = factors();
    FieldAiFactor* f = aiOf(id) && m ? m->findByKey(*key) : nullptr;
    if (!f) return nullptr;
    *key = FixedName{};
    f->bound = FieldAiFactor::kFree;
    f->busy = 0;
    // With keep, the reserved bit stays set although the factor is no longer bound.
    if (!keep) f->flags &= ~FieldAiFactor::kFlagReserved7;
    return f;
}

std::int32_t ApplyAiFactorToObject(std::int32_t id, std::uint32_t factorId) {
    FieldAiFactorManager* m = factors();
    // The factor is checked before the object: a stale factor answers 1, while a missing AI
    // answers 0, the same as success.
    if (!m || !m->getFactor(factorId)) return 1;
    FieldAi* a = aiOf(id);
    if (!a) return 0;
    a->currentFactor = factorId;
    return 0;
}

bool IsAiFactorActive(std::int32_t id, std::uint32_t factorId, std::int32_t) {
    FieldAiFactorManager* m = factors();
    const FieldAiFactor* f = aiOf(id) && m ? m->getFactor(factorId) : nullptr;
    // Tests whether the factor's target is still known to the scene; the object needs an AI, but
    // that AI's current factor is not compared.
    return f && scene::api::IsKnownId(std::uint32_t(f->target));
}

std::int32_t RemoveObjectAiFactor(std::int32_t id, std::uint32_t factorId) {
    FieldAi* a = aiOf(id);
    return a && a->removeEntryOfFactor(factorId) ? 1 : 0;
}

std::int32_t CancelObjectAiEntries(std::int32_t id, std::int32_t keyValue) {
    if (FieldAi* a = aiOf(id)) a->removeEntriesWithKey(keyValue);
    return 0;
}

bool HasObjectAiEntry(std::int32_t id, std::int32_t keyValue) {
    FieldAi* a = aiOf(id);
    return a && a->hasEntry(keyValue);
}

bool HasAiEntryKind43To47(std::int32_t id) {
    FieldAi* a = aiOf(id);
    return a && a->hasEntryIn(43, 48);
}

bool HasAiEntryKind47(std::int32_t id) { return HasObjectAiEntry(id, 47); }

void ResetObjectAi(std::int32_t id) {
    if (FieldAi* a = aiOf(id)) a->reset();
}

void HoldObjectAi(std::int32_t id) {
    if (FieldAi* a = aiOf(id)) {
        // The hold bit is set before the reset, so the reset already runs on a held AI.
        // UnholdObjectAi only clears the bit and does not reset again.
        a->control |= FieldAi::kControlHold;
        a->reset();
    }
}

void UnholdObjectAi(std::int32_t id) {
    if (FieldAi* a = aiOf(id)) a->control &= ~FieldAi::kControlHold;
}

std::int32_t GetObjectAiFlags(std::int32_t id) {
    FieldAi* a = aiOf(id);
    // The cast through int8 extends the sign: a low byte of 0x80 comes back as -128, so test
    // single bits rather than comparing with 0x80.
    return a ? std::int32_t(std::int8_t(a->control & 0xFFu)) : 0;
}

void SetObjectAiFlags(std::int32_t id, std::uint32_t bits) {
    // Adds bits only; ClearObjectAiMaskBits is the call that removes them from this byte.
    if (FieldAi* a = aiOf(id)) a->control |= bits & 0xFFu;
}

std::uint32_t GetObjectAiStateFlags(std::int32_t id) {
    FieldAi* a = aiOf(id);
    return a ? a->stateFlags : 0u;
}

void SetObjectAiMask(std::int32_t id, std::int32_t clear, std::uint32_t bits) {
    FieldAi* a = aiOf(id);
    if (!a) return;
    // Writes the same byte into both exclusion masks that BindObjectAiFactor reads: bits 0x05
    // becomes 0x00050500. clear 0 adds them, any other value removes them.
    const std::uint32_t both = (bits & 0xFFu) << 8 | (bits & 0xFFu) << 16;
    a->control = clear == 0 ? a->control | both : a->control & ~both;
}

void ClearObjectAiMaskBits(std::int32_t id, std::uint32_t bits) {
    // Acts on byte 0, the flags byte, and not on the two mask bytes that SetObjectAiMask changes.
    if (FieldAi* a = aiOf(id)) a->control &= ~(bits & 0xFFu);
}

// Returns what the scene answers for the new mask, not the mask itself.
std::uint32_t SetObjectAiViewBits(std::int32_t id, std::uint32_t bits) {
    FieldAi* a = aiOf(id);
    if (!a) return 0;
    a->viewMask |= bits;
    return sendViewMask(id, *a);
}

std::uint32_t ClearObjectAiViewBits(std::int32_t id, std::uint32_t bits) {
    FieldAi* a = aiOf(id);
    if (!a) return 0;
    a->viewMask &= ~bits;
    return sendViewMask(id, *a);
}

std::uint32_t RestoreObjectAiViewBits(std::int32_t id) {
    FieldAi* a = aiOf(id);
    if (!a) return 0;
    // Drops every bit set or cleared since, going back to the AI's stored default.
    a->viewMask = a->viewDefault;
    return sendViewMask(id, *a);
}

void SetObjectAiFlag31(std::int32_t id, std::int32_t value) {
    if (FieldAi* a = aiOf(id)) setBit(a->control, 1u << 31, value != 0);
}

void SetObjectAiFlag30(std::int32_t id, std::int32_t value) {
    FieldAi* a = aiOf(id);
    if (!a) return;
    setBit(a->control, 1u << 30, value != 0);
    // Entries with key 42 are cancelled whether the bit is being set or cleared, even if it does
    // not change.
    CancelObjectAiEntries(id, 42);
}

std::int32_t GetObjectAiFlag30(std::int32_t id) {
    FieldAi* a = aiOf(id);
    return a && (a->control & (1u << 30)) ? 1 : 0;
}

void SetObjectAiFlag13(std::int32_t id, std::int32_t value) {
    // Bit 13 lives in the second word, as does the bit IsObjectAiFlag0 reads; bits 30 and 31 above
    // are in the control word.
    if (FieldAi* a = aiOf(id)) setBit(a->second, 1u << 13, value != 0);
}

std::int32_t IsObjectAiFlag0(std::int32_t id) {
    FieldAi* a = aiOf(id);
    return a && (a->second & 1u) ? 1 : 0;
}

std::uint32_t GetObjectAiSchedule(std::int32_t id) {
    FieldAi* a = aiOf(id);
    return a ? a->schedule : 0u;
}

bool IsObjectAiPast(std::int32_t id, std::int32_t step, std::int32_t value) {
    const FieldAi* a = aiOf(id);
    return a && a->isPast(step, value);
}

float GetObjectActorMeasure(std::int32_t id, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    if (GetObjectLayoutInstance(id, 0) == -1) return 0.0f;
    sayAbsentOnce("the scene actor's measure");
    return 0.0f;
}

std::int32_t DamageObject(std::int32_t id, std::int32_t) {
    if (!aiOf(id) || GetObjectLayoutInstance(id, 0) == -1) return 0;
    sayAbsentOnce("the field damage manager");
    return 0;
}

std::int32_t QueueAiItem16(std::int32_t id, float a, const AiItemTail& tail) {
    ai::FieldAiItemParams p;
    p.a = a;
    // The last argument drops the tail's i: kind 16 is queued with i at 0 whatever the caller
    // filled in.
    return queue(id, 16, 0, p, tail, false);
}

std::int32_t QueueAiItem15(std::int32_t id, std::int64_t pValue, std::int64_t q, float a, const AiItemTail& tail) {
    ai::FieldAiItemParams p;
    p.p = pValue;
    p.q = q;
    p.a = a;
    return queue(id, 15, 0, p, tail);
}

std::int32_t QueueAiItemAtMatrix(std::int32_t id, Matrix44 matrix, float b, const AiItemTail& tail) {
    ai::FieldAiItemParams p;
    p.m = matrix;
    p.b = b;
    // The pairs that follow share a pattern: kind 0 without a target object, kind 1 with one, and
    // option bit 2, 4 or 1 telling the variants apart.
    return queue(id, 0, 2, p, tail);
}

std::int32_t QueueAiItemAtMatrixForObject(std::int32_t id, Matrix44 matrix, std::int32_t target, float a, float b,
                                          const AiItemTail& tail) {
    ai::FieldAiItemParams p = withTarget(target);
    p.m = matrix;
    p.a = a;
    p.b = b;
    return queue(id, 1, 2, p, tail);
}

std::int32_t QueueAiItemOption4(std::int32_t id, const AiItemTail& tail) { return queue(id, 0, 4, {}, tail); }

std::int32_t QueueAiItemOption4ForObject(std::int32_t id, std::int32_t target, float a, const AiItemTail& tail) {
    ai::FieldAiItemParams p = withTarget(target);
    p.a = a;
    return queue(id, 1, 4, p, tail);
}

std::int32_t QueueAiItemOption1(std::int32_t id, const AiItemTail& tail) { return queue(id, 0, 1, {}, tail); }

std::int32_t QueueAiItemOption1ForObject(std::int32_t id, std::int32_t target, float a, const AiItemTail& tail) {
    ai::FieldAiItemParams p = withTarget(target);
    p.a = a;
    return queue(id, 1, 1, p, tail);
}

std::int32_t QueueAiItemAtPosition(std::int32_t id, Vector position, float a, float b, const AiItemTail& tail) {
    ai::FieldAiItemParams p;
    p.m = atPosition(position);
    p.a = a;
    p.b = b;
    return queue(id, 10, 0, p, tail);
}

std::int32_t QueueAiItemAtObject(std::int32_t id, std::int32_t target, float a, float b, const AiItemTail& tail) {
    ai::FieldAiItemParams p = withTarget(target);
    // The target's matrix is read once, here, after withTarget has resolved the handle; this
    // function does not refresh it if the target moves later.
    p.m = targetMatrix(p.target);
    p.a = a;
    p.b = b;
    return queue(id, 10, 0, p, tail);
}

std::int32_t QueueAiItem11AtPosition(std::int32_t id, Vector position, float a, const AiItemTail& tail) {
    ai::FieldAiItemParams p;
    p.m = atPosition(position);
    p.a = a;
    // Kind 11 carries option bit 0x400 in both its forms, whereas kind 10 adds no bit of its own.
    return queue(id, 11, 0x400, p, tail);
}

std::int32_t QueueAiItem11AtObject(std::int32_t id, std::int32_t target, float a, const AiItemTail& tail) {
    ai::FieldAiItemParams p = withTarget(target);
    p.m = targetMatrix(p.target);
    p.a = a;
    return queue(id, 11, 0x400, p, tail);
}

std::int32_t QueueAiItem12ForObject(std::int32_t id, std::int32_t target, const AiItemTail& tail) {
    // Passes the target's handle without a matrix, so the matrix keeps the record's default.
    return queue(id, 12, 0x800, withTarget(target), tail);
}

std::int32_t QueueAiItem18(std::int32_t id, const AiItemTail& tail) { return queue(id, 18, 0, {}, tail); }

std::int32_t QueueAiItem19(std::int32_t id, Vector position, float a, const AiItemTail& tail) {
    ai::FieldAiItemParams p;
    // Writes only the translation row and keeps the caller's w; the other rows stay as the
    // record's defaults, unlike atPosition, which starts from identity.
    p.m[3] = position;
    p.a = a;
    return queue(id, 19, 0, p, tail);
}

std::int32_t QueueAiItem21(std::int32_t id, const AiItemTail& tail) { return queue(id, 21, 0, {}, tail); }

}  // namespace vireo::field::api
