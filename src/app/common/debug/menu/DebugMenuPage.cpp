/*
 * Releases what the debug-menu pages own when they are destroyed, and resets the weather override
 * when its page closes. Task nodes leave the scheduler's table before their memory is freed, or
 * the table would keep links to deleted nodes.
 */
#include <app/common/debug/menu/DebugMenuPage.h>

#include <app/common/debug_draw/WeatherOverride.h>
#include <app/common/gui/GuiApi.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Memory/Space.h>

namespace Common = ::Varn::Kiva::Engine::Common;

namespace vireo::DebugMenu {

void unlinkTaskNode(Common::TaskNode& node) {
    Common::TaskScheduler* scheduler = Common::GetTaskScheduler();
    Common::TaskTable* table = scheduler != nullptr ? scheduler->GetTable() : nullptr;
    if (table == nullptr) return;
    table->Lock();
    node.Unlink();
    table->Unlock();
}

DebugMenuPageEffect::~DebugMenuPageEffect() {
    if (task == nullptr) return;
    unlinkTaskNode(*task);
    delete task;
    task = nullptr;
}

void DebugMenuPageWeatherConfig::onClose() { debug::weatherOverrideSwitch = 0; }

DebugMenuPageGreyConfig::~DebugMenuPageGreyConfig() {
    for (void*& block : allocations) {
        // The owning space is the one recorded before the block.
        if (block != nullptr) ::Varn::Kiva::Engine::Memory::FreeBlock(block);
        block = nullptr;
    }
}

DebugMenuPageGui::~DebugMenuPageGui() {
    if (tasks != nullptr) {
        // Both nodes live inside one record, so both must be unlinked before the single delete.
        for (Common::TaskNode& node : tasks->nodes) unlinkTaskNode(node);
        delete tasks;
        tasks = nullptr;
    }
    // 0 is a valid screen id; only negative values mean there is none.
    if (screen >= 0) gui::api::destroyProduct(screen, true);
    screen = -1;
}

}  // namespace vireo::DebugMenu
