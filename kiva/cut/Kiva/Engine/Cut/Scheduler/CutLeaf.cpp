/*
 * Finds the engine-side actor an effect follows by letting the scheduler resolve the identifier
 * first and the effect listener of the "Leaf" holder second.
 */
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutEffectListener.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutLeaf.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Cut::Scheduler {

::Varn::Kiva::Engine::Common::ISceneObject::IVfxActor* CutLeaf::GetActor(const std::uint8_t* bytes) const {
    if (!scheduler_ || !bytes) return nullptr;
    // Assembled byte by byte, so the source needs no alignment; bytes 01 02 00 00 give 0x0201 =
    // 513.
    const std::uint32_t e = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                            static_cast<std::uint32_t>(bytes[2]) << 16 |
                            static_cast<std::uint32_t>(bytes[3]) << 24;
    // The result isn't tested here: the listener receives it together with the identifier and has
    // the last word.
    IScheduleActor* actor = scheduler_->ResolveEffectActor(e);
    const ClipListenerHolderContainer* holders = scheduler_->GetClipListenerHolders();
    Plugins::IClipListenerHolder* holder = holders ? holders->Find("Leaf") : nullptr;
    Plugins::ICutEffectListener* listener = holder ? holder->GetEffectListener() : nullptr;
    if (!listener) {
        ::Varn::Kiva::Engine::EngineLog("CutLeaf::GetActor : EffectListenerが取得できない\n", 3);
        return nullptr;
    }
    return listener->GetVfxActor(scheduler_, actor, e);
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
