/*
 * Ties the scene data sheet's life to the application: the constructor claims the one global slot,
 * publishes the sheet and installs the map hooks, and the destructor takes all of this back. The
 * hooks are plain functions without an argument, so they reach the service through the atomic
 * pointer. A map load thereby starts the listening and a map deletion ends it; in between, missing
 * resources pass from the resource manager through the forwarder into the sheet's error ring.
 */
#include <app/common/GameMain/scene/SceneDataSheetService.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapDelete.h>
#include <app/common/scene/datasheet/SceneDataSheetMapLoad.h>
#include <plat/os/Process.h>

#include <atomic>

namespace vireo {
namespace {
std::atomic<SceneDataSheetService*> gService{nullptr};

void registerResourceErrors() {
    if (SceneDataSheetService* service = gService.load()) service->listenForResourceErrors();
}

void dropResourceErrors() {
    if (SceneDataSheetService* service = gService.load()) service->stopListeningForResourceErrors();
}

// Each hook set is read, changed in one field and written back, so the hooks others have placed in
// its remaining fields survive.
void installResourceErrorHooks(bool on) {
    scene::MapLoadHooks load = scene::mapLoadHooks();
    load.registerResourceErrorEvents = on ? &registerResourceErrors : nullptr;
    scene::setMapLoadHooks(load);
    scene::MapDeleteHooks deletion = scene::mapDeleteHooks();
    deletion.dropResourceErrorEvents = on ? &dropResourceErrors : nullptr;
    scene::setMapDeleteHooks(deletion);
}
}  // namespace

void SceneDataSheetService::Forwarder::onMissingResource(std::uint32_t role, const char* typeText,
                                                         const char* name, const char* startNodeName) {
    sheet_->resourceErrors.onResourceEvent(role, typeText, name, startNodeName);
}

SceneDataSheetService::SceneDataSheetService(AppGame* game)
    : game_(game), sheet_(new scene::SceneDataSheet()), forwarder_(sheet_) {
    SceneDataSheetService* none = nullptr;
    // The exchange succeeds only from null, and it comes before the sheet is published, so a
    // second service stops here without replacing the current data sheet.
    if (!gService.compare_exchange_strong(none, this))
        plat::os::fatal("[SceneDataSheet] a second scene data sheet was made while the first lives");
    scene::setCurrentDataSheet(sheet_);
    if (game_) game_->RegisterSerializer(sheet_);
    installResourceErrorHooks(true);
}

SceneDataSheetService::~SceneDataSheetService() {
    // The hooks go first: a map load that ran after the next line could otherwise start the
    // listening again.
    installResourceErrorHooks(false);
    stopListeningForResourceErrors();
    // Errors told after the last debug draw are reported now: the ring must be empty when
    // the sheet goes.
    sheet_->drainResourceErrors();
    if (game_) game_->UnregisterSerializer(sheet_);
    scene::setCurrentDataSheet(nullptr);
    delete sheet_;
    sheet_ = nullptr;
    gService.store(nullptr);
}

SceneDataSheetService* SceneDataSheetService::current() { return gService.load(); }

void SceneDataSheetService::onInterval(std::int32_t* ticks) { sheet_->onFrameUpdate(ticks ? *ticks : 0); }

void SceneDataSheetService::onDebugDraw() { sheet_->onDebugDraw(); }

bool SceneDataSheetService::listenForResourceErrors() {
    std::lock_guard<std::mutex> hold(listenLock_);
    // A repeated call leaves the one registration in place, so a single removal is enough to end
    // it.
    if (listeningTo_) return true;
    loader::ResourceManager* manager = loader::getResourceManager();
    if (!manager) return false;
    manager->addMissingListener(&forwarder_);
    listeningTo_ = manager;
    return true;
}

void SceneDataSheetService::stopListeningForResourceErrors() {
    std::lock_guard<std::mutex> hold(listenLock_);
    if (!listeningTo_) return;
    // The forwarder is taken from the manager it was added to, which need not be the current one
    // by now.
    listeningTo_->removeMissingListener(&forwarder_);
    listeningTo_ = nullptr;
}

bool SceneDataSheetService::isListeningForResourceErrors() {
    std::lock_guard<std::mutex> hold(listenLock_);
    return listeningTo_ != nullptr;
}

void AppGame::CreateSceneDataSheet() {
    if (sceneDataSheet_) return;
    sceneDataSheet_ = new SceneDataSheetService(this);
    services_.dataSheet = sceneDataSheet_;
}

void AppGame::releaseSceneDataSheet() {
    if (!sceneDataSheet_) return;
    // The published pointer is cleared before the delete, so services_ does not hold a destroyed
    // service.
    services_.dataSheet = nullptr;
    delete sceneDataSheet_;
    sceneDataSheet_ = nullptr;
}

}  // namespace vireo
