// The window menu's owner: queues the menu commands that the window procedure receives and
// runs them inside the frame. The menu tree, its captions and the option handlers arrive with
// the window menu; until then Rebuild and LoadTexts do nothing and queued commands are
// dropped, each noted once in the engine log. One instance is published at a time.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>
#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {

class MenuManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    using ChangeCallback = void (*)(MenuManager* manager);
    static constexpr std::uint32_t kQueueCapacity = 64;

    MenuManager();
    ~MenuManager() override;

    // Not owned; program entry destroys the menu bar.
    void SetMenuBar(void* menuBar) { menuBar_ = menuBar; }
    void* GetMenuBar() const { return menuBar_; }
    void LoadTexts(const char16_t* text);
    void Rebuild();
    // Any thread. False (and a log line) when the queue is full.
    bool PushCommand(std::uint32_t id);
    // Main thread, once per frame: runs the queued commands; then, when there were any,
    // rebuilds the menu and runs the change callback.
    void ProcessCommands();
    void SetChangeCallback(ChangeCallback callback) { changeCallback_ = callback; }
    void RunChangeCallback();
    void Finalize();

private:
    void* menuBar_ = nullptr;
    plat::os::CriticalSection lock_;  // guards the queue
    std::uint32_t queue_[kQueueCapacity] = {};
    std::uint32_t head_ = 0, count_ = 0;
    ChangeCallback changeCallback_ = nullptr;
};

MenuManager* GetMenuManager();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
