/*
 * Asks a death zone's own script class for its drop count, passing the zone's name as the
 * argument.
 */
#include <app/common/GameMain/field/GameItemDropServices.h>

#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/JavaVm.h>

namespace vireo {

std::int32_t GameItemDropServices::deathZoneCount(const FixedName& zone) {
    if (zone.isEmpty()) return 0;
    const lang::java::VmHostArg name{lang::java::kHostString, 0, zone.c_str()};
    lang::java::VmSlot result{};
    const int rc =
        lang::java::JavaVm::callClassMethod(zone.c_str(), "scm_dz_tre", &name, 1, &result, lang::java::kHostInt);
    // The result counts only after a completed call; a paused or failed one gives 0.
    return rc == lang::java::kCallDone ? static_cast<std::int32_t>(result.value) : 0;
}

}  // namespace vireo
