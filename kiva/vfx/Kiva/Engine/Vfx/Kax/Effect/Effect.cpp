/*
 * Runs an effect through its passes, from creation to the end of its life. UpdateTime_ scales the
 * step, stores it in lastStep and advances the root unit, so it has to run before UpdateUnits_,
 * which steps the units of process list 3 by that value. UpdateUnits_ then lets new units from
 * list 1 catch up and moves them to list 3, so they are not stepped twice in one pass. Failures
 * travel up as kStepMemoryDrain, and an ended life as kStepLifeOver. PreDraw_ works separately on
 * list 7 and empties it.
 */
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cinttypes>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

constexpr std::int16_t kLifeControlId = -3;
using UnitTag = List::Tag<Unit::UnitNode>;

}  // namespace

Effect* Effect::CreateEffect_Static_(BaseUpdatableEffect* parent, std::uint32_t callerWord, const Data::BaseLeaf* leaf,
                                     Leaf* resolver) {
    const std::uint32_t category = resolver ? resolver->GetMemoryCategory() : Common::Memory::kCategoryKax;
    Effect* effect = new (std::nothrow) Effect(leaf, parent, category, callerWord, resolver);
    if (!effect) {
        Out()->Print(1, "[CreateEffect_Static_] can't allocate memory error");
        return nullptr;
    }
    // A constructor cannot return a failure, so the error state is read right after it and a
    // half-built effect is deleted here.
    if (HasConstructionError()) {
        delete effect;
        Out()->Print(1, "[CreateEffect_Static_] construct error.");
        return nullptr;
    }
    return effect;
}

Effect::Effect(const Data::BaseLeaf* leaf, BaseUpdatableEffect* parent, std::uint32_t category, std::uint32_t callerWord,
               Leaf* resolver)
    : BaseUpdatableEffect(leaf, parent, category, callerWord, resolver) {}

Effect::~Effect() = default;

void Effect::DrawConstruct_() {
    if (data_ && data_->HasBoundsDisplay()) {
        if (Dw::RenderInterface::Util::Utility* utility = Dw::RenderInterface::Util::Utility::Get()) {
            const float white[4] = {1, 1, 1, 1};
            const Math::Matrix44 world = GetResultMatrix();
            utility->DrawBox(data_->GetBoundsMin(), data_->GetBoundsMax(), &world, white, false);
        }
    }
    if (root_) root_->DebugDrawControls();
    BaseUpdatableEffect::DrawConstruct_();
}

void Effect::Set2DPosition(const Math::Vector& position) {
    SetBoth(kStatePositioned2D);
    position2D_ = position;
    if (Has(kStateHas2DCamera)) Update2DCamera_();
}

void Effect::Set2DOffset(const Math::Vector& offset) {
    offset2D_ = offset;
    if (Has(kStateHas2DCamera)) Update2DCamera_();
}

void Effect::Update2DCamera_() {
    Common::Camera::D2Camera* camera = Get2DCamera();
    if (!camera) return;
    // Position and offset are simply added: x 100 with offset -20 puts the camera at 80. The z and
    // w parts are not used.
    camera->SetScreenOffset(position2D_.x + offset2D_.x, position2D_.y + offset2D_.y);
    camera->Update();
}

std::int32_t Effect::UpdateTime_(std::int32_t step) {
    // The cast drops the fraction: step 15 at scale 0.5 gives 7. The scaled value is used from
    // here on, including for the elapsed time.
    const std::int32_t scaled = Has(kStateSpeedScaled) ? static_cast<std::int32_t>(step * speedScale) : step;
    AdvanceElapsed(scaled);
    lastStep = scaled;
    if (!root_) return kStepFine;
    // The unscaled step is tested, so a call with step 0 leaves the once-only pass pending for a
    // later call.
    if (step != 0 && Has(kStateRootOncePending)) {
        root_->RunRootOncePass();
        ClearBoth(kStateRootOncePending);
    }
    root_->UpdateTime(scaled, false, false);
    root_->RunCalcHandlers(scaled, false);
    // The root must own a life control, since the next test decides by it whether the effect goes
    // on.
    if (!root_->FindControlById(kLifeControlId, false)) Common::Io::StopProgram("missing Id_Life");
    if (Control::IsLifeRunning(root_)) {
        // A running life normally continues. It is cut short just when update flag 1 is set and
        // the elapsed time exceeds kFinishKillTime; a time exactly at the limit still continues.
        if (!TestUpdateFlags(1) || elapsedTime <= kFinishKillTime) return kStepFine;
        Out()->Print(1, "[Effect(x%08" PRIxPTR ")] kax engine killed this effect. %s", Address(this), GetDataName());
    }
    Stop();
    SetBoth(kStateLifeEnded);
    return kStepLifeOver;
}

std::int32_t Effect::UpdateUnits_() {
    bool failed = false;
    const UnitTag* tag = GetUnitProcessList(3).Head();
    while (tag) {
        Unit::UnitNode* unit = tag->owner;
        // The next tag is read before the unit is worked on, so the walk survives the unit leaving
        // the list when it ends.
        tag = tag->next;
        const std::int32_t result = unit->UpdateTime(lastStep, false, true);
        bool ended = result != Unit::kUpdateRunning;
        // Any result other than running or ended is a failure. The unit is marked as ended too,
        // and the remaining units still get their step before the failure is reported.
        if (result != Unit::kUpdateRunning && result != Unit::kUpdateEnded) failed = true;
        if (!ended) {
            unit->RunCalcHandlers(lastStep, false);
            // Tested after the handlers, so a request they raise takes effect in this same step.
            // The bit is cleared once read, and a unit that is ending skips its pending
            // generation.
            if (unit->endRequest & 1) {
                unit->endRequest = static_cast<std::uint8_t>(unit->endRequest & ~1);
                ended = true;
            } else if ((unit->GetFlags() & Unit::UnitNode::kGenerationPending) &&
                       !unit->GenerationStep(lastStep, false, false)) {
                failed = ended = true;
            }
        }
        if (ended) unit->MarkEnded(true);
    }
    if (failed) return kStepMemoryDrain;
    return UpdateStep();
}

void Effect::CalcAfterUnits_() {
    for (const UnitTag* tag = GetUnitProcessList(3).Head(); tag; tag = tag->next) tag->owner->RunSecondPass();
}

std::int32_t Effect::UpdateStep() {
    // A non-zero result is a failure and returns early, leaving the genesis entries as they are.
    if (const std::int32_t result = UpdateNewUnits_()) return result;
    ResetGenesisInfo_();
    return kStepFine;
}

std::int32_t Effect::UpdateNewUnits_() {
    const UnitTag* tag = GetUnitProcessList(1).Head();
    while (tag) {
        Unit::UnitNode* unit = tag->owner;
        tag = tag->next;
        if (!(unit->GetFlags() & Unit::UnitNode::kNew)) continue;
        ClearUnitFlags_(unit, Unit::UnitNode::kNew);
        // A unit without a parent just loses its new flag, because AddUnitProcess refuses to put
        // it into list 3.
        if (!unit->GetParent()) continue;
        // Time and last step are saved first because the calls below may change them. With time 30
        // and last step 10, the graphs are computed at 0, the unit is updated by 0, the graphs are
        // computed at 30 and the unit is updated by 10.
        const std::int32_t t = unit->GetTime();
        const std::int32_t step = unit->GetLastStep();
        unit->CalcGraphs(0, true, 0);
        unit->RunCalcHandlers(0, false);
        if (t != 0 && unit->UpdateTime(0, false, true) != Unit::kUpdateRunning) return kStepMemoryDrain;
        if (unit->GetUnitData()->GetFlags() & Control::kModuleFlagSecondKindGraphs) unit->CalcGraphsAfter(step, false, t);
        unit->CalcGraphs(step, false, t);
        const std::int32_t result = unit->UpdateTime(step, false, true);
        const bool ended = result == Unit::kUpdateEnded;
        if (result != Unit::kUpdateRunning && !ended) return kStepMemoryDrain;
        unit->RunCalcHandlers(step, false);
        if (ended) {
            unit->MarkEnded(false);
            continue;
        }
        if ((unit->GetFlags() & Unit::UnitNode::kGenerationPending) && !unit->GenerationStep(0, false, false))
            return kStepMemoryDrain;
        // Just units that survived the catch-up get here. From the next UpdateUnits_ on they are
        // stepped with the rest.
        RemoveUnitProcess(1, unit);
        AddUnitProcess(3, unit);
    }
    return kStepFine;
}

bool Effect::PreDraw_() {
    if (GetUnitProcessList(7).IsEmpty()) return true;
    SetBoth(kStateDrawing);
    bool ready = true;
    // The call stands left of && so that each queued unit is run even after one has failed.
    for (const UnitTag* tag = GetUnitProcessList(7).Head(); tag; tag = tag->next)
        ready = tag->owner->DrawConstructControls() && ready;
    while (const UnitTag* tag = GetUnitProcessList(7).Head()) RemoveUnitProcess(7, tag->owner);
    return ready;
}

void Effect::ResetGenesisInfo_() {
    for (std::int16_t& v : genesis_) v = -1;
}


}  // namespace Varn::Kiva::Engine::Vfx::Kax
