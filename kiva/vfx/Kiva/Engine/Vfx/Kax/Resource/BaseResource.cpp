/*
 * Guards deletion of engine-side objects with their shared flag, and copies in their ids.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/Resource/BaseResource.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

void BaseResource::Destroy(BaseResource* object) {
    if (!object) return;
    if (object->IsShared()) Common::Io::StopProgram("not delete this instance.");
    Common::DeleteObject(object);
}

// Reads sizeof id_ bytes whatever the source holds, so id must not be null or shorter.
void BaseResource::SetId(const std::uint8_t* id) { std::memcpy(id_, id, sizeof id_); }

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
