#include <app/common/main/SaveSlotManager.h>

#include <atomic>

#include <Kiva/Engine/Memory/EngineLog.h>

namespace vireo::main {
namespace {

std::atomic<SaveSlotManager*> gManager{nullptr};
std::atomic<bool> gNoted{false};

}  // namespace

SaveSlotManager* getSaveSlotManager() {
    SaveSlotManager* m = gManager.load();
    if (!m && !gNoted.exchange(true))
        Varn::Kiva::Engine::EngineLog("[SaveSlot] no save-slot manager in this build\n", 5);
    return m;
}

void setSaveSlotManager(SaveSlotManager* manager) { gManager.store(manager); }

}  // namespace vireo::main
