// The field API for NPC AI: AI factors (ids checked by slot and generation, so a stale or
// out-of-range id from a script does nothing), binding factors to objects, the AI's flag bits
// and masks, and AI items queued on an object's AI. An object without an AI counts as absent:
// its functions change nothing and answer 0 (items: 0; an AI that is not active: -1).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::field::ai {
struct FieldAiFactor;
}

namespace vireo::field::api {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// ---- AI factors ----
// 0 when the pool is full or no field object manager exists.
std::uint32_t CreateAiFactor(std::int32_t kind, std::int32_t generator, const Matrix44& matrix, float radius,
                             std::int32_t target, std::uint16_t value16, std::int32_t valueA, std::int32_t valueB,
                             std::uint32_t flags);
// The fixed generators CreateAiFactor names.
enum AiFactorGenerator : std::int32_t { kPointGenerator = 0, kPlayerGenerator, kOriginGenerator, kObjectGenerator };
std::int32_t ReleaseAiFactor(std::uint32_t id);  // 0
void ReleaseAiFactorIfSet(std::uint32_t id);
std::uint32_t CreatePointAiFactor(const Matrix44& matrix, float radius, std::int32_t target, std::uint16_t value16,
                                  std::int32_t valueA, std::int32_t valueB, std::uint32_t flags);
std::uint32_t CreatePlayerAiFactor();  // 0 without a player scene object
void ReleasePlayerAiFactor(std::uint32_t id);
std::int32_t SetPlayerAiFactorParams(std::int32_t value, float distance);
std::uint32_t CreateOriginAiFactor();
std::int32_t SetOriginAiFactorParams(std::int64_t a, std::int64_t b, std::int32_t value);
std::uint32_t CreateObjectAiFactor(std::int32_t id);  // 0 when absent
bool IsAiFactorRegistered(const FixedName& key);
// False when no factor has the key or it is bound already.
bool BindAiFactor(const FixedName& key, std::intptr_t boundValue, std::int32_t extraFlag);
ai::FieldAiFactor* UnbindAiFactor(const FixedName& key);
// Flag 2: a marked factor 12 units away or more, taken by chance, its matrix turned half a
// turn; flag 4: a free idle factor of type 1 at least 20 units away, reserved, its matrix as
// is; otherwise a free factor, reserved with bit 7, its matrix turned half a turn. Nothing is
// written without a match.
void FindAiFactorNear(FixedName* outKey, Matrix44* outMatrix, const Vector& position, float radius,
                      std::int32_t flags);
// Binds the factor to the object's scene handle when the AI's mask bytes accept it (wait byte
// 30 with keep), else releases it as ReleaseObjectAiFactor; a missing object, AI or factor
// empties the key.
void BindObjectAiFactor(std::int32_t id, FixedName* key, std::int32_t keep);
ai::FieldAiFactor* ReleaseObjectAiFactor(std::int32_t id, FixedName* key, std::int32_t keep);
std::int32_t ApplyAiFactorToObject(std::int32_t id, std::uint32_t factorId);  // 1 for a stale factor
bool IsAiFactorActive(std::int32_t id, std::uint32_t factorId, std::int32_t ignored);
std::int32_t RemoveObjectAiFactor(std::int32_t id, std::uint32_t factorId);  // 1 removed, 0 not
std::int32_t CancelObjectAiEntries(std::int32_t id, std::int32_t keyValue);
bool HasObjectAiEntry(std::int32_t id, std::int32_t keyValue);
bool HasAiEntryKind43To47(std::int32_t id);  // key values 44..47
bool HasAiEntryKind47(std::int32_t id);

// ---- AI state and masks ----
void ResetObjectAi(std::int32_t id);
void HoldObjectAi(std::int32_t id);
void UnholdObjectAi(std::int32_t id);
std::int32_t GetObjectAiFlags(std::int32_t id);  // byte 0 of the control word, signed
void SetObjectAiFlags(std::int32_t id, std::uint32_t bits);
std::uint32_t GetObjectAiStateFlags(std::int32_t id);
void SetObjectAiMask(std::int32_t id, std::int32_t clear, std::uint32_t bits);
void ClearObjectAiMaskBits(std::int32_t id, std::uint32_t bits);
std::uint32_t SetObjectAiViewBits(std::int32_t id, std::uint32_t bits);
std::uint32_t ClearObjectAiViewBits(std::int32_t id, std::uint32_t bits);
std::uint32_t RestoreObjectAiViewBits(std::int32_t id);
void SetObjectAiFlag31(std::int32_t id, std::int32_t value);
void SetObjectAiFlag30(std::int32_t id, std::int32_t value);
std::int32_t GetObjectAiFlag30(std::int32_t id);
void SetObjectAiFlag13(std::int32_t id, std::int32_t value);
std::int32_t IsObjectAiFlag0(std::int32_t id);
std::uint32_t GetObjectAiSchedule(std::int32_t id);
// Whether the AI's schedule is past the step with that value (false without an AI).
bool IsObjectAiPast(std::int32_t id, std::int32_t step, std::int32_t value);
// A measure the object's scene actor computes from the four arguments; 0 when absent (the
// scene offers no such measure yet: 0, said once).
float GetObjectActorMeasure(std::int32_t id, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
// For an object with AI, its scene handle and the value go to the field damage manager with
// flag 1; 0 without one (the damage manager is not built: 0, said once).
std::int32_t DamageObject(std::int32_t id, std::int32_t value);

// ---- AI items: each takes the common tail C, D, E, the order, G, the option word, F, I, H ----
struct AiItemTail {
    float c = 0.0f;
    std::int32_t d = 0, e = 0, order = 0, g = 0;
    std::uint32_t option = 0;
    std::int32_t f = 0, i = 0;
    std::int16_t h = 0;
};
std::int32_t QueueAiItem16(std::int32_t id, float a, const AiItemTail& tail);
std::int32_t QueueAiItem15(std::int32_t id, std::int64_t p, std::int64_t q, float a, const AiItemTail& tail);
std::int32_t QueueAiItemAtMatrix(std::int32_t id, Matrix44 matrix, float b, const AiItemTail& tail);
std::int32_t QueueAiItemAtMatrixForObject(std::int32_t id, Matrix44 matrix, std::int32_t target, float a, float b,
                                          const AiItemTail& tail);
std::int32_t QueueAiItemOption4(std::int32_t id, const AiItemTail& tail);
std::int32_t QueueAiItemOption4ForObject(std::int32_t id, std::int32_t target, float a, const AiItemTail& tail);
std::int32_t QueueAiItemOption1(std::int32_t id, const AiItemTail& tail);
std::int32_t QueueAiItemOption1ForObject(std::int32_t id, std::int32_t target, float a, const AiItemTail& tail);
std::int32_t QueueAiItemAtPosition(std::int32_t id, Vector position, float a, float b, const AiItemTail& tail);
std::int32_t QueueAiItemAtObject(std::int32_t id, std::int32_t target, float a, float b, const AiItemTail& tail);
std::int32_t QueueAiItem11AtPosition(std::int32_t id, Vector position, float a, const AiItemTail& tail);
std::int32_t QueueAiItem11AtObject(std::int32_t id, std::int32_t target, float a, const AiItemTail& tail);
std::int32_t QueueAiItem12ForObject(std::int32_t id, std::int32_t target, const AiItemTail& tail);
std::int32_t QueueAiItem18(std::int32_t id, const AiItemTail& tail);
std::int32_t QueueAiItem19(std::int32_t id, Vector position, float a, const AiItemTail& tail);
std::int32_t QueueAiItem21(std::int32_t id, const AiItemTail& tail);

}  // namespace vireo::field::api
