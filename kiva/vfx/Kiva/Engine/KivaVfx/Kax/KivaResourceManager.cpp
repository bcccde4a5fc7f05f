/*
 * Passes the context on to the effects engine's resource manager and adds no behaviour of its own.
 */
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceManager.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Resource {

KivaResourceManager::KivaResourceManager(::Varn::Kiva::Engine::Vfx::Kax::Context* context) : Manager(context) {}

KivaResourceManager::~KivaResourceManager() = default;

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Resource
