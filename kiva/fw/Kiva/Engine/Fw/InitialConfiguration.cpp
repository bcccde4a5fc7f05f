#include <Kiva/Engine/Fw/InitialConfiguration.h>

namespace Varn::Kiva::Engine::Fw::Framework {
namespace {
InitialConfiguration* gInitial = nullptr;
}

InitialConfiguration* GetInitialConfiguration() { return gInitial; }
void SetInitialConfiguration(InitialConfiguration* configuration) { gInitial = configuration; }

}  // namespace Varn::Kiva::Engine::Fw::Framework
