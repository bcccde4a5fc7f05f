#include <app/common/GameMain/startup/GameMainStateServices.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/debug/GameDebug.h>
#include <app/common/debug/MemoryLeakChecker.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/io/Hid.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/sound/BusManager.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_sys/DelegateQueue.h>

namespace vireo {

void GameMainStateServices::setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float fadeSeconds) {
    // The buses come with the game's sound module.
    if (!game_->Services().sound) return absent("the sound buses");
    sound::setBusVolume(layer, bus, volume, fadeSeconds);
}

std::uint32_t GameMainStateServices::optionFlags() { return game_->GetOptionFlags(); }

void GameMainStateServices::setApplicationFlags(std::uint32_t mask, bool on) { game_->SetFlags(mask, on); }

void GameMainStateServices::setOptionFlags(std::uint32_t mask, bool on) { game_->SetOptionFlags(mask, on); }

bool GameMainStateServices::shuttingDown() {
    return (game_->GetFlags() & (AppGame::FLAG_SHUTDOWN | AppGame::FLAG_SHUTDOWN_REQUEST)) != 0;
}

// A game ended from a pause resumes all that the pause stopped (the GUI's screens among it),
// so that the title after it takes the pad again.
void GameMainStateServices::releaseApplicationPause() {
    game_->SetPause(false, AppGame::kPauseGui | AppGame::kPauseCinema);
}

void GameMainStateServices::pushFrameRateMode(std::int32_t mode) { game_->PushFrameRateMode(mode); }

void GameMainStateServices::popFrameRateMode() { game_->PopFrameRateMode(); }

void GameMainStateServices::resetInput() {
    if (io::Hid* hid = io::getHid()) hid->resetInput();
}

// The leak check brackets every game.
void GameMainStateServices::gameBegins() {
    if (debug::MemoryLeakChecker* checker = game_->GetMemoryLeakChecker()) checker->takeLeakSnapshot();
}

void GameMainStateServices::gameEnds() {
    if (debug::MemoryLeakChecker* checker = game_->GetMemoryLeakChecker()) checker->checkLeaks();
}

void GameMainStateServices::clearLoadStatus() {
    if (main::SaveDataCreator* creator = game_->GetSaveDataCreator()) creator->clearLoadStatus();
}

void GameMainStateServices::setLoadStatus(std::int32_t status) {
    if (main::SaveDataCreator* creator = game_->GetSaveDataCreator()) creator->setLoadStatus(status);
}

void GameMainStateServices::setSkipWorldStateOnLoad() {
    main::SaveDataCreator::setSkipWorldStateOnLoad(game_->GetSaveDataCreator());
}

std::int32_t GameMainStateServices::loadStep() {
    main::SaveDataCreator* creator = game_->GetSaveDataCreator();
    if (!creator) return absent("the main save creator"), -1;
    const std::int32_t result = creator->updateLoad();
    // A load that failed goes back to the title: the mark its start showed goes too.
    if (result < 0) gui::api::hideNowLoading(0);
    return result;
}

void GameMainStateServices::clearZonePending() {
    if (zone::ZoneInterface* zones = game_->GetZoneInterface()) zones->clearPending();
}

// The field script stops with the game; the zone itself goes in the disposal that follows.
void GameMainStateServices::runZoneShutdownStep() {
    if (zone::ZoneInterface* zones = game_->GetZoneInterface()) zones->releaseFieldScript();
    if (main::MainStateMachine* machine = game_->GetMainStateMachine()) machine->fireTrigger(main::TRIGGER_DISPOSE);
}

void GameMainStateServices::requestZoneDisposal() {
    if (zone::ZoneInterface* zones = game_->GetZoneInterface()) zones->requestZoneRelease();
}

bool GameMainStateServices::zoneDisposalPending() {
    zone::ZoneInterface* zones = game_->GetZoneInterface();
    return zones != nullptr && zones->zoneReleasePending();
}

// Without a field root there is no field to reset yet.
void GameMainStateServices::resetFieldRoot() {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->resetField();
}

void GameMainStateServices::resetShutters() {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) objects->shutters().clear();
}

void GameMainStateServices::runYarisugiSetUp() { debug::runDebugSetup(); }

void GameMainStateServices::setCinemaEnabled(bool on) {
    // The main states switch whether cinemas may be made (the zone switches it again once its
    // field is ready); the play switch stays as the controller set it, or no cinema made in
    // the field would ever play.
    if (cinema::CinemaController* cinema = game_->GetCinemaController()) cinema->setZoneSync(on);
}

void GameMainStateServices::setCinemaDebug(bool on) {
    if (cinema::CinemaController* cinema = game_->GetCinemaController()) cinema->setCinemaDebugMode(on);
}

void GameMainStateServices::clearGuiFilters() { gui::api::clearAllFilters(false); }

void GameMainStateServices::clearGuiState() {
    // The whole state; the resident screens made at the GUI's start (the finger cursor, the
    // key guide, the help window) keep their ids, as they stay on screen.
    if (gui::GuiManager* manager = gui::api::getGuiManager()) {
        gui::GuiManagerHold hold(manager);
        manager->resetStateKeepingLiveScreens();
    }
}

void GameMainStateServices::cancelDebugMenus() {
    // The product makes no prototype menu manager: nothing is open then.
    if (PrototypeMenu::getPrototypeMenuManager()) PrototypeMenu::cancelAllWindows();
}

void GameMainStateServices::releaseGuiScreens() {
    if (gui::GuiManager* manager = gui::getGuiManager()) manager->destroyAllScreens();
    gui::api::clearAllFilters(true);
}

void GameMainStateServices::setGuiMenuTestMode() { gui::api::startMenuTest(); }

// The title group on the first loader: the title packs, the title effect pack, then the GUI
// is told and takes the title resources.
void GameMainStateServices::queueTitleLoad() {
    if (loader::AsyncLoaderManager* loaders = game_->GetAsyncLoaderManager())
        if (loader::AsyncLoader* first = loaders->loader(0)) first->requestGuiGroup(0, 0, nullptr, true);
}

// What other threads queued for the main thread runs now, twice, so the calls it queued run too.
void GameMainStateServices::drainMainQueue() {
    if (DelegateQueue* queue = game_->GetMainQueue()) {
        queue->run();
        queue->run();
    }
}

bool GameMainStateServices::hasFileListLoader() { return game_->GetAsyncLoaderManager() != nullptr; }
void GameMainStateServices::queueFileList() { game_->QueueExtraPackage(); }
bool GameMainStateServices::fileListIdle() { return game_->ExtraPackageIdle(); }
void GameMainStateServices::removeFileList() { game_->ReleaseExtraPackage(); }

void GameMainStateServices::setMemoryBudgetState(std::int32_t state) {
    if (AppGameMemoryStateChecker* checker = game_->GetMemoryStateChecker()) checker->setState(state);
}

}  // namespace vireo
