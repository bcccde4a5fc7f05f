#include <Kiva/Engine/Fw/Menu/MenuManager.h>

#include <cstdio>

#include <Kiva/Engine/Fw/FwLocal.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {
namespace {

MenuManager* gManager = nullptr;
std::atomic<bool> gTreeNoted{false};
std::atomic<bool> gCommandNoted{false};

}  // namespace

MenuManager::MenuManager() { gManager = this; }

MenuManager::~MenuManager() {
    if (gManager == this) gManager = nullptr;
}

MenuManager* GetMenuManager() { return gManager; }

void MenuManager::LoadTexts(const char16_t*) {
    Detail::LogAbsentOnce(gTreeNoted, "[MenuManager] no window menu in this build: menu tree and captions skipped\n");
}

void MenuManager::Rebuild() {
    Detail::LogAbsentOnce(gTreeNoted, "[MenuManager] no window menu in this build: menu tree and captions skipped\n");
}

bool MenuManager::PushCommand(std::uint32_t id) {
    plat::os::ScopedCriticalSection guard(lock_);
    if (count_ == kQueueCapacity) {
        char text[96];
        std::snprintf(text, sizeof text, "[MenuManager] command queue full: command %u dropped\n", id);
        ::Varn::Kiva::Engine::EngineLog(text, 2);
        return false;
    }
    queue_[(head_ + count_) % kQueueCapacity] = id;
    ++count_;
    return true;
}

void MenuManager::ProcessCommands() {
    bool ran = false;
    lock_.Enter();
    while (count_ != 0) {
        head_ = (head_ + 1) % kQueueCapacity;
        --count_;
        lock_.Leave();
        // The handlers hang on the menu items, which do not exist yet.
        Detail::LogAbsentOnce(gCommandNoted, "[MenuManager] no window menu in this build: menu commands dropped\n");
        ran = true;
        lock_.Enter();
    }
    lock_.Leave();
    if (!ran) return;
    Rebuild();
    RunChangeCallback();
}

void MenuManager::RunChangeCallback() {
    if (changeCallback_) changeCallback_(this);
}

void MenuManager::Finalize() { menuBar_ = nullptr; }

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
