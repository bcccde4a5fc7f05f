/*
 * Plays numbered copies of one effect on an actor and keeps their handles so that they can be
 * destroyed later. The actor is checked before the old effects are cleared, so a bad name changes
 * nothing.
 */
#include "FieldSimpleEffectGenerator.h"

#include "FieldHalcyraDownEffectManager.h"

#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldSimpleEffectGenerator";
constexpr std::uint32_t kRoleFieldPlanner = 18;

}  // namespace

void FieldSimpleEffectGenerator::showConsumedDays(const FixedName& actor, std::int32_t count) {
    if (count > kMaxEffects) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "消費余命日数<%d>の対応エフェクトはない！",
                         count);
        count = kMaxEffects;
    }
    const std::int32_t object = scene::api::FindObjectByName(actor);
    if (object < 0) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "アクター<%s>が有効ではない？",
                         FixedName::fromText(actor.chars, 15).chars);
        return;
    }
    clearEffects();
    FieldDownEffectServices* effects = fieldDownEffectServices();
    if (effects == nullptr) return;
    for (std::int32_t i = 0; i < count && i < kMaxEffects; ++i) {
        // Each copy gets its own number: a count of 3 plays 0x200000, 0x200001 and 0x200002.
        const std::int32_t h = effects->playOnActor(kFirstEffectNumber + i, kEffectResource, object);
        // Failures are folded to -1, the one value clearEffects takes as an empty place.
        handles_[i] = h < 0 ? -1 : h;
    }
}

void FieldSimpleEffectGenerator::clearEffects() {
    FieldDownEffectServices* effects = nullptr;
    for (std::int32_t& h : handles_) {
        if (h == -1) continue;
        // The services are fetched only once a live handle turns up, so clearing an empty
        // generator, as its destructor may do, does not ask for them.
        if (effects == nullptr) effects = fieldDownEffectServices();
        if (effects != nullptr) effects->destroyEffect(h);
        h = -1;
    }
}

}  // namespace vireo::field
