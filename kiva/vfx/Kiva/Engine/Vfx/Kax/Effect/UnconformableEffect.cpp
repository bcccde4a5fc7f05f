/*
 * Creates and runs an effect that advances its unit tree by time but draws only a box around its
 * data's bounds. CreateEffect_Static_ hands out an object only when both allocation and
 * construction worked. After that UpdateTime_ moves the tree on and ends the effect when its life
 * control stops running, while DrawConstruct_ adds the box ahead of the base class's drawing.
 */
#include <Kiva/Engine/Vfx/Common/Debug/DebugShapes.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/UnconformableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax {

namespace {
constexpr std::int16_t kLifeControlId = -3;
}

UnconformableEffect* UnconformableEffect::CreateEffect_Static_(BaseUpdatableEffect* parent, std::uint32_t callerWord,
                                                               const Data::BaseLeaf* leaf, Leaf* resolver) {
    auto* effect =
        new (std::nothrow) UnconformableEffect(leaf, parent, Common::Memory::kCategoryKax, callerWord, resolver);
    if (!effect) {
        Common::Io::Printer::GetInstance()->Print(1, "[CreateEffect_Static_] can't allocate memory error");
        return nullptr;
    }
    // The constructor cannot return a failure, so the error state is asked for right after it; a
    // half-built effect is deleted and the caller gets null.
    if (HasConstructionError()) {
        delete effect;
        Common::Io::Printer::GetInstance()->Print(1, "[CreateEffect_Static_] construct error.");
        return nullptr;
    }
    return effect;
}

void UnconformableEffect::DrawConstruct_() {
    // The debug state manager's flag bit 0 hides the box.
    const Manager* manager = Manager::GetInstance();
    const Debug::StateManager* debug = manager ? manager->GetStateManager() : nullptr;
    // Only a state manager that says no suppresses the box; without a manager or state manager it
    // is drawn whenever a core exists.
    RenderInterface::ICore* core = debug && !debug->AreUnconformableBoxesShown() ? nullptr : RenderInterface::GetCore();
    if (core) {
        core->SetVertexShader(nullptr);
        core->SetPixelShader(nullptr);
        core->SetTexture(0, nullptr);
        if (const Data::Effect* data = GetEffectData()) {
            static const float kRed[4] = {1, 0, 0, 1};
            Common::Debug::DrawBox(data->GetBoundsMin(), data->GetBoundsMax(), GetResultMatrix(), kRed, false);
        }
    }
    BaseUpdatableEffect::DrawConstruct_();
}

std::int32_t UnconformableEffect::UpdateTime_(std::int32_t step) {
    // An effect that is not playing does not age: neither the elapsed time nor the units move.
    if (!Has(kStatePlaying)) return kStepFine;
    AdvanceElapsed(step);
    if (!root_) return kStepFine;
    root_->UpdateTime(step, false, false);
    root_->RunCalcHandlers(step, false);
    // The life control decides when the effect ends, so a tree without one stops the program
    // instead of playing on forever.
    if (!root_->FindControlById(kLifeControlId, false)) Common::Io::StopProgram("Id_Life が見つからない");
    if (Control::IsLifeRunning(root_)) {
        accumulatedAlpha = Control::GetResultColor(root_).w;
        return kStepFine;
    }
    // Stop comes first, then the life-ended state is set, and the return value tells the caller
    // that this step was the last.
    Stop();
    SetBoth(kStateLifeEnded);
    return kStepLifeOver;
}

bool UnconformableEffect::PreDraw_() { Common::Io::StopProgram("???"); }

}  // namespace Varn::Kiva::Engine::Vfx::Kax
