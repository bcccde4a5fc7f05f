#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>

#include <Kiva/Engine/Fw/FwLocal.h>

namespace Varn::Kiva::Engine::Fw::Framework::Draw {
namespace {

std::atomic<bool> gNoted{false};

void NoteNoRenderer() {
    Detail::LogAbsentOnce(gNoted, "[FrameworkDrawManager] no renderer in this build: draw passes skipped\n");
}

}  // namespace

void FrameworkDrawManager::AttachWorld(::Varn::Kiva::Engine::Common::ISceneObject::IWorld*) { NoteNoRenderer(); }
void FrameworkDrawManager::Finalize() { NoteNoRenderer(); }

}  // namespace Varn::Kiva::Engine::Fw::Framework::Draw
