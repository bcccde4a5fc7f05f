/*
 * Hands the context to ShaderManager, which does the construction and teardown.
 */
#include <Kiva/Engine/Vfx/Kax/Resource/Manager.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

Manager::Manager(Context* context) : ShaderManager(context) {}

Manager::~Manager() = default;

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
