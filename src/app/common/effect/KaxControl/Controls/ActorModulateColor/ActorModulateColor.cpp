#include "ActorModulateColor.h"

namespace vireo::effect::KaxControl::Controls::ActorModulateColor {

bool apply(ModulateTarget* actor, const ModulateRecord& record, const ApplyInput& input) {
    if (!actor) return false;
    const std::int32_t group = (record.flags & kOneMeshGroup) ? actor->meshGroup() : -1;
    const bool refusesReturn = actor->refusesColourReturn();
    Vector colour = input.colour;
    float alpha = actor->refusesAlphaFade() ? 1.0f : colour.w;
    bool write = true;
    if (input.restoring && (refusesReturn || (record.flags & kNoRestore))) write = false;
    if (input.effectDisabled) {
        colour = Vector(1, 1, 1, 1);
        alpha = 1.0f;
    }
    if (input.inactive) return false;
    actor->claimLayer(record.layer, record.layer);
    if (write && !(actor->currentLayer() > record.layer)) {
        if (group < 0)
            actor->setColour(colour, alpha);
        else
            actor->setGroupColour(group, colour, alpha);
        if (record.hasIntensity)
            actor->setIntensity(input.intensityOverride ? *input.intensityOverride
                                                        : (record.intensity ? record.intensity->x : 0.0f));
    }
    if (input.restoring) actor->claimLayer(record.layer, 0);
    return true;
}

}  // namespace vireo::effect::KaxControl::Controls::ActorModulateColor
