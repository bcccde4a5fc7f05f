/*
 * Keeps a single manager behind a file-level pointer, with no lock. Creation destroys the earlier
 * instance first, so pointers obtained before it must not be used afterwards; the getter gives
 * null while none exists.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VfxResourceModelManager.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

namespace {

VfxResourceModelManager* instance = nullptr;

}  // namespace

VfxResourceModelManager* VfxResourceModelManager::CreateGlobalInstance_Static() {
    DestroyGlobalInstance_Static();
    void* block = Common::Memory::Malloc(
        sizeof(VfxResourceModelManager), Common::Memory::kCategoryMustFix, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxResourceModelManager::CreateGlobalInstance_Static",
        "kiva/vfx/Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VfxResourceModelManager", __LINE__);
    // Must stop here, since the next line constructs into the block.
    if (!block) Common::Io::StopProgram("[VfxResourceModelManager] alloc error.");
    instance = new (block) VfxResourceModelManager;
    instance->word = 0;
    return instance;
}

VfxResourceModelManager* VfxResourceModelManager::GetGlobalInstance() { return instance; }

void VfxResourceModelManager::DestroyGlobalInstance_Static() {
    if (!instance) return;
    // Placement new was used, so the destructor is called by hand and the block returns to the
    // allocator it came from.
    instance->~VfxResourceModelManager();
    Common::Memory::Free(instance);
    instance = nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
