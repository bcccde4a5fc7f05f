// The main window's menu bar: a fixed tree of File, Graphics and Control (and Debug in builds
// with debug facilities), captions from the localization manager in the current language,
// check marks from the option handlers. Menu commands that the window procedure receives are
// queued (any thread) and run on the main thread inside the frame, followed by one rebuild and
// one change callback per batch. One instance is published at a time.
//
// Menu row names and their identifiers (the row number, 0-49) are fixed: "File" 0 ...
// "Control_ConfirmButtonLayout_Normal" 47, "Debug" 48, "Debug_About" 49.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Fw/ConfigurationOption.h>
#include <Kiva/Engine/Memory/Object.h>
#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {

class LocalizationManager;

class MenuManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    using ChangeCallback = void (*)(MenuManager* manager);
    static constexpr std::uint32_t kQueueCapacity = 64;
    static constexpr std::int32_t kRowCount = 50;

    MenuManager();
    ~MenuManager() override;

    // Creates the localization manager and keeps the menu bar (a plat::window menu handle;
    // not owned: program entry destroys it). The bar is kept even when the creation failed.
    void SetMenuBar(void* menuBar);
    void* GetMenuBar() const { return menuBar; }
    // Hands the UTF-16 caption text to the localization manager.
    void LoadTexts(const char16_t* text);
    // Empties the bar (last item first; popups take their submenus along).
    void Clear();
    // Clear, build the tree again, and tell the graphics manager that the menu changed.
    void Rebuild();
    // Stores the language's FNV-1 hash and rebuilds, only when it differs from the current one.
    void SetLanguage(const char* name);
    std::uint32_t GetLanguage() const { return language; }
    // Any thread. False (and a log line) when the queue is full.
    bool PushCommand(std::uint32_t id);
    // Main thread, once per frame: runs the queued commands in arrival order through the
    // handlers that hang on their menu items; then, when there were any, one Rebuild and one
    // change callback. A handler may push further commands; they run in the same call.
    void ProcessCommands();
    void SetChangeCallback(ChangeCallback callback) { changeCallback = callback; }
    void RunChangeCallback();
    // Clear, forget the bar, delete the localization manager.
    void Finalize();

    LocalizationManager* GetLocalization() const { return localization; }
    // How often Rebuild ran (for tests and statistics).
    std::uint32_t GetRebuildCount() const { return rebuildCount; }

private:
    void AddPopup(const char* name);
    void AddItem(const char* name, OptionHandler handler);
    void BeginSubmenu();
    void EndSubmenu();
    void BuildTree();

    LocalizationManager* localization = nullptr;
    void* menuBar = nullptr;
    std::uint32_t language = 0;  // 0: none yet, every caption "*"
    plat::os::CriticalSection lock;  // guards the queue
    std::uint32_t queue[kQueueCapacity] = {};
    std::uint32_t head = 0, count = 0;
    std::int64_t currentMenu = 0;
    std::int32_t position = -1;
    std::uint16_t nextId = 0xFFFF;
    ChangeCallback changeCallback = nullptr;
    std::uint32_t rebuildCount = 0;
};

MenuManager* GetMenuManager();

// The handlers of the three items that are not options: restart and quit ask the framework to
// end (posting WM_CLOSE with wParam -1 or 0), about shows the build tag in a message box. They
// never report their row as current.
bool MenuRestart(bool apply);
bool MenuQuit(bool apply);
bool MenuAbout(bool apply);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
