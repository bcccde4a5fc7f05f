#include <app/common/GameMain/gui/GameGuiHooks.h>
#include <app/common/GameMain/gui/GameGuiFieldInterface.h>

#include <app/common/GameMain/gui/GameGuiSoundPort.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/title/GuiTitleMovieViewMenu.h>
#include <app/common/gui/product/tarka/field/InstallMenu.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/prototype/MenuText.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/zone/ZonePackage.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/zone/ZoneInterface.h>

#include <cstdint>

namespace vireo {

void installGameGuiHooks() {
    // The GUI's fades hide the world (screen-environment switch 4) while one covers the frame.
    gui::GuiFadeFilter::setWorldSwitch([](bool shown) { scene::api::SetScreenEnvSwitch(shown ? 1 : 0, 4, 1u); });
    // A filter that covers the whole frame hides the GUI beneath (screen-environment switch 3).
    gui::GuiManager::setGuiScreenSwitch([](bool on) { scene::api::SetScreenEnvSwitch(on ? 1 : 0, 3, 1u); });
    // The pause background captures earlier in the frame while a cutscene plays.
    gui::filter::GuiPauseFilter::setCutsceneQuery(&cinema::api::IsCutscenePlaying);
    // The GUI's pause-choice and battle-result sequences reach the main state machine's deny
    // counter, the save-data creator and the zone (the field has no pause-choice notice).
    gui::GuiManager::SequenceHooks sequences;
    sequences.changeDenyCounter = [](bool release) {
        AppGame* game = getAppGame();
        if (main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr) machine->deny(release);
    };
    sequences.denyCounter = []() -> std::int32_t {
        AppGame* game = getAppGame();
        main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr;
        return machine ? machine->getDenyCounter() : 0;
    };
    sequences.setSaveBusy = [](bool busy) {
        AppGame* game = getAppGame();
        if (main::SaveDataCreator* creator = game ? game->GetSaveDataCreator() : nullptr) creator->setBusy(busy);
    };
    sequences.sendZoneTrigger = [](std::int32_t trigger) {
        AppGame* game = getAppGame();
        if (zone::ZoneInterface* zones = game ? game->GetZoneInterface() : nullptr)
            zones->stateMachine().sendTrigger(zone::ZoneTrigger(trigger));
    };
    gui::GuiManager::setSequenceHooks(sequences);
    // The title's chapter viewer: the zone's image archive, the first loader, its digest
    // cutscenes (alive while their task is) and the movie player, which counts as under way
    // once a cutscene draws or when none was started.
    gui::GuiTitleMovieViewMenu::Services viewer;
    viewer.openArchive = &zone::openZonePackage;
    viewer.closeArchive = &zone::closeZonePackage;
    viewer.loader = []() -> loader::AsyncLoader* {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game ? game->GetAsyncLoaderManager() : nullptr;
        return loaders ? loaders->loader(0) : nullptr;
    };
    viewer.runCutscene = [](const char* cutscene, const char* setting) -> std::uint32_t {
        cinema::CinemaController* c = cinema::getCinemaController();
        if (!c) return 0;
        const FixedName n = FixedName::fromText(cutscene), s = FixedName::fromText(setting);
        return c->createCinema(0, &n, &s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    };
    viewer.isCutsceneRunning = [](std::uint32_t id) { return main::ScriptTaskIdServer::isValidId(id); };
    viewer.isMovieReady = []() {
        cinema::CinemaController* c = cinema::getCinemaController();
        return cinema::api::IsCutscenePlaying() || !c || !c->hasContexts();
    };
    gui::GuiTitleMovieViewMenu::setServices(viewer);
    // The install page: the loader's install command and the field data loader's status.
    gui::tarka::field::InstallMenu::Services install;
    install.request = [](std::uint32_t subCode) -> std::uint32_t {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game ? game->GetAsyncLoaderManager() : nullptr;
        return loaders && game->GetFieldDataLoader() ? loaders->requestInstall(subCode) : 0;
    };
    install.readStatus = [](loader::InstallStatus* out) {
        AppGame* game = getAppGame();
        loader::FieldDataLoader* field = game ? game->GetFieldDataLoader() : nullptr;
        if (!field) return false;
        *out = field->getInstallStatus();
        return true;
    };
    gui::tarka::field::InstallMenu::setServices(install);
    // The main menu's closing hand-over reloads the current character set on the first loader
    // (command 8) and waits for its task.
    static gui::GuiMainMenu::Switches menuSwitches = gui::GuiMainMenu::defaultSwitches();
    menuSwitches.pushBattleCommand = []() -> std::uint32_t {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game ? game->GetAsyncLoaderManager() : nullptr;
        loader::AsyncLoader* first = loaders ? loaders->loader(0) : nullptr;
        return first ? first->requestCharasetReload(nullptr) : 0;
    };
    gui::GuiMainMenu::setSwitches(&menuSwitches);
    // The main menu and a credit roll keep the prototype menus off the first pad while they live.
    gui::GuiManager::setPrototypeMenuBlock([](bool on) { PrototypeMenu::setPadZeroInputBlocked(on ? 1 : 0); });
    // The prototype menus' texts: "$" ids from the GUI's text tables, and the game's text
    // converted for the debug font they draw with.
    PrototypeMenu::setMenuTextLookup(&gui::api::copyText);
    PrototypeMenu::setMenuTextConverter(&gui::util::convertMenuText);
    // The zone's state (the main menu's closing hand-over and its cancel read it), and the
    // request that takes the zone out of its main-menu state.
    gui::GuiManager::setZoneStateSource([]() -> std::int32_t {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zones = game ? game->GetZoneInterface() : nullptr;
        return zones ? zones->getZoneState() : -1;
    });
    gui::GuiManager::setMainMenuLeave([]() -> bool {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zones = game ? game->GetZoneInterface() : nullptr;
        return zones && zones->stateMachine().requestMainMenuUninit();
    });
    // The menu sounds' held state and the battle's values behind the danger and Vantor screens.
    installGameGuiPorts();
    installPostPositionServices();
    installSnsCameraProbes();
    installQuestGuiServices();
    installConfigMenuServices();
    installGuiScriptCalls();
}

}  // namespace vireo
