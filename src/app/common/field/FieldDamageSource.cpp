/*
 * Ignores all arguments: registration hands out handle 0 and updates do nothing. The atomic
 * exchange lets a single caller print the notice, even when several threads register at once.
 */
#include <app/common/field/FieldDamageSource.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {

namespace {
std::atomic<bool> gSaid{false};
}  // namespace

std::int32_t registerFieldDamageSource(std::int32_t, const FixedName&, const FixedName&, const FixedName&,
                                       const FieldDamageSourceVolume&, bool, bool) {
    if (!gSaid.exchange(true)) debugPrintf("[field] the field AI takes no damage sources yet\n");
    return 0;
}

void updateFieldDamageSource(std::int32_t, const FieldDamageSourceVolume&) {}

}  // namespace vireo::field
