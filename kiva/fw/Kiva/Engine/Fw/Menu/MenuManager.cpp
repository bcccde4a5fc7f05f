/*
 * Builds the menu tree depth first with a cursor made of the current menu, the position in it and
 * the next identifier. Each item carries its option handler as data, so a queued command needs
 * just its identifier to reach the handler through the menu. Called with false, a handler reports
 * whether its row is current, which sets the check mark; called with true, it applies the choice.
 * SetMenuBar and LoadTexts must come before SetLanguage for captions to be found, since neither of
 * them rebuilds the menu.
 */
#include <Kiva/Engine/Fw/Menu/MenuManager.h>

#include <cstdio>
#include <string>

#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Menu/LocalizationManager.h>
#include <Kiva/Engine/Fw/Menu/MessageBoxManager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/window/Menu.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {
namespace {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace pw = ::plat::window;

MenuManager* gManager = nullptr;

pw::Menu AsMenu(void* handle) { return pw::Menu(reinterpret_cast<std::intptr_t>(handle)); }

const char16_t kStar[] = u"*";

}  // namespace

bool MenuRestart(bool apply) {
    if (apply) {
        if (Framework* app = GetApplication()) app->RequestExit(true);
    }
    return false;
}

bool MenuQuit(bool apply) {
    if (apply) {
        if (Framework* app = GetApplication()) app->RequestExit(false);
    }
    return false;
}

bool MenuAbout(bool apply) {
    if (apply) {
        const InitialConfiguration* start = GetInitialConfiguration();
        if (MessageBoxManager* boxes = GetMessageBoxManager(); boxes && start && start->buildTag)
            boxes->Show("About", start->buildTag);
    }
    return false;
}

MenuManager::MenuManager() { gManager = this; }

MenuManager::~MenuManager() {
    if (gManager == this) gManager = nullptr;
    delete localization;
}

MenuManager* GetMenuManager() { return gManager; }

void MenuManager::SetMenuBar(void* bar) {
    // A later call keeps the existing localization manager with its loaded texts and changes just
    // the bar.
    if (!localization) {
        localization = new (Mem::MakeTag("Kiva.Fw.Framework")) LocalizationManager();
        if (!localization) ::Varn::Kiva::Engine::EngineLog("[MenuManager] cannot create the localization manager: captions show \"*\"\n", 1);
    }
    menuBar = bar;
}

void MenuManager::LoadTexts(const char16_t* text) {
    if (localization) localization->Load(text);
}

void MenuManager::Clear() {
    if (!menuBar) return;
    const pw::Menu bar = AsMenu(menuBar);
    // Deleting from the end keeps the indices of the remaining items valid.
    for (std::int32_t i = pw::getMenuItemCount(bar) - 1; i >= 0; --i) pw::deleteMenu(bar, std::uint32_t(i), true);
}

void MenuManager::AddPopup(const char* name) {
    ++position;
    // A popup uses up a number although none is set on its item, so the identifiers count every
    // row: File takes 0, File_Reboot 1, File_Quit 2 and Graphics 3.
    ++nextId;
    pw::MenuItemInfo info;
    info.fields = pw::MenuItemInfo::kText;
    info.text = localization ? localization->GetText(language, name) : kStar;
    pw::insertMenuItem(currentMenu, position, info);
}

void MenuManager::AddItem(const char* name, OptionHandler handler) {
    ++position;
    ++nextId;
    pw::MenuItemInfo info;
    info.fields = pw::MenuItemInfo::kText | pw::MenuItemInfo::kId | pw::MenuItemInfo::kData | pw::MenuItemInfo::kChecked;
    info.text = localization ? localization->GetText(language, name) : kStar;
    info.id = nextId;
    info.data = reinterpret_cast<std::uintptr_t>(handler);
    info.checked = handler && handler(false);
    pw::insertMenuItem(currentMenu, position, info);
}

void MenuManager::BeginSubmenu() {
    const pw::Menu submenu = pw::createPopupMenu();
    pw::MenuItemInfo info;
    info.fields = pw::MenuItemInfo::kSubmenu;
    info.submenu = submenu;
    // Hangs the submenu on the item at position, so AddPopup must come directly before this call.
    pw::setMenuItemInfo(currentMenu, std::uint32_t(position), true, info);
    currentMenu = submenu;
    position = -1;
}

void MenuManager::EndSubmenu() {
    // The open submenus are always the last items on the way down from the bar.
    pw::Menu menu = AsMenu(menuBar);
    // Closing Graphics_Presentation walks from the bar to the Graphics menu, whose last submenu is
    // the current one, so Graphics becomes current again. Position then names its last item, and
    // the next one added lands behind it.
    for (;;) {
        const std::int32_t items = pw::getMenuItemCount(menu);
        if (items <= 0) break;
        const pw::Menu last = pw::getSubMenu(menu, items - 1);
        if (last == currentMenu || last == 0) break;
        menu = last;
    }
    currentMenu = menu;
    position = pw::getMenuItemCount(menu) - 1;
}

void MenuManager::BuildTree() {
    const ConfigurationOption* options = GetConfigurationOptions();
    // The ranges passed below are inclusive row numbers of the option table, so a change to that
    // table's order must be matched in BuildTree.
    auto items = [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t row = first; row <= last; ++row) {
            // The joined name must equal a key of the caption text, or the item shows "*".
            const std::string name = std::string(options[row].key) + "_" + options[row].value;
            AddItem(name.c_str(), options[row].handler);
        }
    };
    auto group = [&](const char* name, std::int32_t first, std::int32_t last) {
        AddPopup(name);
        BeginSubmenu();
        items(first, last);
        EndSubmenu();
    };

    AddPopup("File");
    BeginSubmenu();
    AddItem("File_Reboot", &MenuRestart);
    AddItem("File_Quit", &MenuQuit);
    EndSubmenu();

    AddPopup("Graphics");
    BeginSubmenu();
    group("Graphics_Presentation", 0, 1);
    group("Graphics_Resolution", 2, 12);
    group("Graphics_Scaling", 13, 15);
    group("Graphics_ColorCorrection", 16, 17);
    group("Graphics_Glare", 18, 19);
    group("Graphics_DepthOfField", 20, 21);
    group("Graphics_Shadowing", 22, 23);
    group("Graphics_Lighting", 24, 25);
    group("Graphics_TextureFiltering", 26, 27);
    group("Graphics_FrameRate", 28, 29);
    EndSubmenu();

    AddPopup("Control");
    BeginSubmenu();
    group("Control_ConfirmButtonLayout", 30, 31);
    EndSubmenu();

    if (DebugFacilitiesEnabled()) {
        AddPopup("Debug");
        BeginSubmenu();
        AddItem("Debug_About", &MenuAbout);
        EndSubmenu();
    }
}

void MenuManager::Rebuild() {
    ++rebuildCount;
    Clear();
    currentMenu = AsMenu(menuBar);
    position = -1;
    // The 16-bit counter wraps to 0 at its first increment, which gives File the identifier 0.
    nextId = 0xFFFF;
    if (menuBar) BuildTree();
    if (Graphics::GraphicsManager* graphics = Graphics::GetGraphicsManager()) graphics->menuChanged = true;
}

void MenuManager::SetLanguage(const char* name) {
    const std::uint32_t hash = NameHash(name);
    if (hash == language) return;
    language = hash;
    Rebuild();
}

bool MenuManager::PushCommand(std::uint32_t id) {
    plat::os::ScopedCriticalSection guard(lock);
    if (count == kQueueCapacity) {
        char text[96];
        std::snprintf(text, sizeof text, "[MenuManager] command queue full: command %u dropped\n", id);
        ::Varn::Kiva::Engine::EngineLog(text, 2);
        return false;
    }
    // The slot wraps around the ring: with head 62 and count 3 the command goes to slot 65 % 64 =
    // 1.
    queue[(head + count) % kQueueCapacity] = id;
    ++count;
    return true;
}

void MenuManager::ProcessCommands() {
    lock.Enter();
    if (count == 0) {
        lock.Leave();
        return;
    }
    while (count != 0) {
        const std::uint32_t id = queue[head];
        // The entry leaves the queue before its handler runs, so even after a full queue the
        // handler has room to push a command.
        head = (head + 1) % kQueueCapacity;
        --count;
        lock.Leave();
        // Never run a handler under the lock: it may push further commands.
        pw::MenuItemInfo info;
        if (menuBar && pw::getMenuItemInfo(AsMenu(menuBar), id, false, &info) && info.data) {
            reinterpret_cast<OptionHandler>(info.data)(true);
        }
        lock.Enter();
    }
    lock.Leave();
    // Runs after the lock is released, and also when no command of the batch found a handler. A
    // command pushed from here on waits for the next call.
    Rebuild();
    RunChangeCallback();
}

void MenuManager::RunChangeCallback() {
    if (changeCallback) changeCallback(this);
}

void MenuManager::Finalize() {
    // Clear does nothing without a bar, so it must run before the bar is forgotten. Setting
    // localization to null below keeps the destructor from deleting it twice.
    Clear();
    menuBar = nullptr;
    delete localization;
    localization = nullptr;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
