/*
 * Keeps one process-wide manager pointer, published atomically and not owned here.
 */
#include <app/common/main/SaveSlotManager.h>

#include <atomic>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace vireo::main {
namespace {

std::atomic<SaveSlotManager*> gManager{nullptr};
::Varn::Kiva::Engine::SaidOnce gNoted;

}  // namespace

SaveSlotManager* getSaveSlotManager() {
    SaveSlotManager* m = gManager.load();
    if (!m && gNoted.First())
        Varn::Kiva::Engine::EngineLog("[SaveSlot] no save-slot manager in this build\n", 5);
    return m;
}

void setSaveSlotManager(SaveSlotManager* manager) { gManager.store(manager); }

// Compare and clear are one atomic step, so an owner going late leaves a manager published after
// it in place.
void withdrawSaveSlotManager(SaveSlotManager* manager) { gManager.compare_exchange_strong(manager, nullptr); }

}  // namespace vireo::main
