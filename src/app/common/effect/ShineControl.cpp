/*
 * Turns each call into either a lone disable, leaving the parameters alone, or an enable followed
 * by the values, keeping no state.
 */
#include <app/common/effect/ShineControl.h>

#include <app/common/effect/EffectServices.h>

namespace vireo::effect {

void applyShineControl(bool active, const ShineControlValues* values) {
    IEffectServices& services = effectServices();
    if (!active || !values) {
        services.setShineEnabled(false);
        return;
    }
    services.setShineEnabled(true);
    services.setShineParameters(values->values);
}

}  // namespace vireo::effect
