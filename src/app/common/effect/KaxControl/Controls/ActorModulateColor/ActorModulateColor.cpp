/*
 * Writes a colour and alpha to the actor bound to an effect, with the actor hidden behind a small
 * adapter so that the layer rules need no engine types. Construct prepares a white restore colour
 * and checks the record; the second pass and destruct then share one path, which finds the actor,
 * rereads the record and calls apply under the context lock. The two differ in the restoring flag,
 * the colour source and the intensity override. Neither the adapter nor the record is kept between
 * calls, so a changed actor index takes effect at the next pass.
 */
#include "ActorModulateColor.h"

#include "../../../IVireoVfxActor.h"
#include "../Utility.h"

#include <Kiva/Engine/Common/ISceneObject/IVfxActor.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstddef>

namespace vireo::effect::KaxControl::Controls::ActorModulateColor {

bool apply(ModulateTarget* actor, const ModulateRecord& record, const ApplyInput& input) {
    if (!actor) return false;
    // A negative group means the whole actor, so a mesh-group record still tints everything when
    // the actor answers -1.
    const std::int32_t group = (record.flags & kOneMeshGroup) ? actor->meshGroup() : -1;
    const bool refusesReturn = actor->refusesColourReturn();
    Vector colour = input.colour;
    float alpha = actor->refusesAlphaFade() ? 1.0f : colour.w;
    bool write = true;
    // A refused return suppresses the write but not the rest: the layer is still claimed here and
    // released at the end.
    if (input.restoring && (refusesReturn || (record.flags & kNoRestore))) write = false;
    if (input.effectDisabled) {
        colour = Vector(1, 1, 1, 1);
        alpha = 1.0f;
    }
    // Leaving before the claim keeps an inactive control from touching the actor's layer as well
    // as its colour.
    if (input.inactive) return false;
    actor->claimLayer(record.layer, record.layer);
    // The comparison follows the claim and lets an equal layer write: with record layer 3, a
    // current layer of 5 blocks the colour and intensity, while 3 lets them through.
    if (write && !(actor->currentLayer() > record.layer)) {
        if (group < 0)
            actor->setColour(colour, alpha);
        else
            actor->setGroupColour(group, colour, alpha);
        // The override wins, then the record's value, then 0 when the reference resolved to null.
        if (record.hasIntensity)
            actor->setIntensity(input.intensityOverride ? *input.intensityOverride
                                                        : (record.intensity ? record.intensity->x : 0.0f));
    }
    // The layer is released even if the colour was not written, otherwise it would go on covering
    // lower layers after the control is gone.
    if (input.restoring) actor->claimLayer(record.layer, 0);
    return true;
}

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;

class VfxActorTarget final : public ModulateTarget {
public:
    VfxActorTarget(IVireoVfxActor& actor, IVireoVfxActor::IEffect* effect) : actor_(actor), effect_(effect) {}
    // The answer is cut to 32 bits and read as signed, so 0xffffffff becomes -1, the value apply
    // takes for the whole model.
    std::int32_t meshGroup() override {
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(actor_.getParameter(kVfxParamMeshMask, reinterpret_cast<std::uintptr_t>(effect_))));
    }
    bool refusesColourReturn() override { return actor_.getParameter(kVfxParamAttachOption, 0) != 0; }
    bool refusesAlphaFade() override {
        return actor_.getParameter(kVfxParamFadeMark, reinterpret_cast<std::uintptr_t>(effect_)) != 0;
    }
    void claimLayer(std::uint8_t layer, std::uint8_t value) override { actor_.raiseStateByte(layer, value); }
    std::uint8_t currentLayer() override { return actor_.getStateByte(); }
    void setColour(const Vector& colour, float alpha) override {
        actor_.setColor(colour);
        actor_.setAlpha(alpha);
    }
    // Without a drawable the group keeps its colour. The array passes colour.w unchanged; a
    // refused fade shows in the separate alpha, which is set second.
    void setGroupColour(std::int32_t group, const Vector& colour, float alpha) override {
        IVireoVfxActor::DrawableObject* drawable = actor_.getDrawable();
        if (!drawable) return;
        const float c[4] = {colour.x, colour.y, colour.z, colour.w};
        drawable->SetGroupColour(c, static_cast<std::uint32_t>(group));
        drawable->SetGroupAlpha(alpha, static_cast<std::uint32_t>(group));
    }
    void setIntensity(float) override {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect actor colour: the effect actor takes no intensity\n");
    }

private:
    // Neither the actor nor the effect is owned, so a target must not outlive them; run builds one
    // per call and drops it on return.
    IVireoVfxActor& actor_;
    IVireoVfxActor::IEffect* effect_;
};

// The block holds the record's data offset in its first four bytes and the inactive flag in byte
// 4. On failure it returns before writing to record or inactive, so callers must check the result
// first.
bool readRecord(const void* work, ModulateRecord& record, bool& inactive) {
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (!block || size < kParameterSize) return false;
    const std::uint8_t* r = controlDataAt(work, readU32(block), kRecordSize);
    if (!r) return false;
    record.flags = r[0];
    record.hasIntensity = r[1];
    record.layer = r[2];
    record.intensity = record.hasIntensity ? resolveValue(work, readU32(r + 4)) : nullptr;
    inactive = block[4] != 0;
    return true;
}

void run(void* work, bool restoring) {
    auto* w = static_cast<ModulateWork*>(work);
    std::unique_ptr<ModulateTarget> actor = actorTarget(work);
    ModulateRecord record;
    bool inactive = false;
    if (!actor || !readRecord(work, record, inactive)) return;
    ApplyInput input;
    input.inactive = inactive;
    input.restoring = restoring;
    // ApplyInput keeps a pointer to this value, so it has to live until apply has returned.
    const float one = 1.0f;
    if (restoring) {
        input.colour = w->restore;
        input.intensityOverride = &one;
    } else {
        input.colour = w->colour ? *w->colour : Vector(1, 1, 1, 1);
    }
    S::LockContext_Static(work);
    apply(actor.get(), record, input);
    S::UnlockContext_Static(work);
}

}  // namespace

std::unique_ptr<ModulateTarget> targetOf(IVireoVfxActor& actor, IVireoVfxActor::IEffect* effect) {
    return std::make_unique<VfxActorTarget>(actor, effect);
}

std::unique_ptr<ModulateTarget> actorTarget(const void* work) {
    const auto* w = static_cast<const ModulateWork*>(work);
    // The low byte alone counts: a linked value of 0x102 selects actor 2. A missing link selects
    // actor 0.
    const std::uint32_t index = w->actorIndex ? static_cast<std::uint8_t>(*w->actorIndex) : 0;
    // The cast gives null for an actor of another kind, and the control then does nothing.
    auto* engine = dynamic_cast<Varn::Kiva::Engine::Common::ISceneObject::IVfxActor*>(S::GetActor_Static(work, index));
    auto* actor = engine ? reinterpret_cast<IVireoVfxActor*>(engine->GetParameter(kVfxParamGameView, 0)) : nullptr;
    if (!actor) return nullptr;
    // The actor's questions take the effect's scene-side interface.
    IVireoVfxActor::IEffect* effect = Varn::Kiva::Engine::KivaVfx::Kax::ToSceneEffect(S::GetEffect_Static(work));
    return targetOf(*actor, effect);
}

bool constructSlot(void* work) {
    auto* w = static_cast<ModulateWork*>(work);
    // Set before the record is checked, so the restore colour is defined even when construction
    // fails.
    w->restore = Vector(1, 1, 1, 1);
    ModulateRecord record;
    bool inactive = false;
    if (!readRecord(work, record, inactive)) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    return true;
}

void destructSlot(void* work) { run(work, true); }
void secondPassSlot(void* work) { run(work, false); }

void describe(ControlModule& module) {
    module.workSize = sizeof(ModulateWork);
    module.workAlignment = 16;
    // 2 to the power 4 is the 16 above; both follow the alignas of ModulateWork and have to change
    // with it.
    module.alignmentExponent = 4;
    module.parameterTableOffset = offsetof(ModulateWork, colour);
    module.parameterCount = 0;
    // The two links are the adjacent pointers colour and actorIndex, so their order in
    // ModulateWork must match the link order.
    module.staticLinkOffset = offsetof(ModulateWork, colour);
    module.staticLinkCount = 2;
    module.expressionLinkOffset = sizeof(ModulateWork);
    module.expressionLinkCount = 0;
    module.flags = 0x40003;  // CalcAfter
    module.eventMask = 4;
    setControlSignature(module, 2, 0, kParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.destruct = destructSlot;
    module.handlers.secondPass = secondPassSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ActorModulateColor
