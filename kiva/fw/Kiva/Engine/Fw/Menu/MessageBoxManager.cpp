#include <Kiva/Engine/Fw/Menu/MessageBoxManager.h>

#include <Kiva/Engine/Fw/FwLocal.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {
namespace {

MessageBoxManager* gManager = nullptr;
std::atomic<bool> gNoted{false};

void NoteNoWindows() {
    Detail::LogAbsentOnce(gNoted, "[MessageBoxManager] no window system in this build: message boxes are not shown\n");
}

}  // namespace

MessageBoxManager::MessageBoxManager() { gManager = this; }

MessageBoxManager::~MessageBoxManager() {
    if (gManager == this) gManager = nullptr;
}

MessageBoxManager* GetMessageBoxManager() { return gManager; }

void MessageBoxManager::Start() { NoteNoWindows(); }

void MessageBoxManager::Show(const char* caption, const char* text) {
    if (!caption || !text) return;
    NoteNoWindows();
}

void MessageBoxManager::Stop() {}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
