#include <app/common/gui/product/tarka/common/SnsModelSnap.h>

#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiLoadManager.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiModelViewer.h>
#include <app/common/gui/IGuiSnapshotBackupListener.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui::tarka::common {
namespace {

// The game's job: the capture's pixels become picture 998 through the run-time picture
// stream, which is not built; the picture is still had (without pixels), as after a failed
// read.
void gameBackupJob(SnsBackupLoader&) {
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[SNS] the backup picture's pixels: the run-time picture stream is absent\n");
}

SnsBackupLoader::Job gJob = &gameBackupJob;

bool isClosingOrClosed(const GuiProduct& screen) {
    return screen.stateByte() == GuiProduct::kClosing || screen.stateByte() == GuiProduct::kClosed;
}

}  // namespace

SnsBackupLoader::SnsBackupLoader(Job job) : job_(job) {
    thread_ = new Varn::Kiva::Engine::Common::Thread();
    thread_->SetArgumentEntry(&SnsBackupLoader::entry, this);
    // The engine's defaults: "KivaThread", 65,536 bytes, the caller's priority.
    Varn::Kiva::Engine::Common::ThreadParameters parameters;
    if (!thread_->Start(parameters)) {
        debugPrintf("[SNS] the backup picture's thread did not start\n");
        delete thread_;
        thread_ = nullptr;
        plat::os::ScopedCriticalSection hold(lock_);
        done_ = true;
    }
}

SnsBackupLoader::~SnsBackupLoader() {
    {
        plat::os::ScopedCriticalSection hold(lock_);
        stopping_ = true;
    }
    if (thread_) {
        thread_->Join();
        delete thread_;
    }
}

void SnsBackupLoader::entry(void* self) {
    auto* loader = static_cast<SnsBackupLoader*>(self);
    if (loader->job_) loader->job_(*loader);
    plat::os::ScopedCriticalSection hold(loader->lock_);
    loader->done_ = true;
}

bool SnsBackupLoader::isDone() {
    plat::os::ScopedCriticalSection hold(lock_);
    return done_;
}

bool SnsBackupLoader::isStopping() {
    plat::os::ScopedCriticalSection hold(lock_);
    return stopping_;
}

void SnsModelSnap::setBackupJob(SnsBackupLoader::Job job) { gJob = job ? job : &gameBackupJob; }

SnsModelSnap::SnsModelSnap(std::uint32_t drawLayer) : GuiProduct("#SnsModelSnap") {
    setDrawLayer(drawLayer);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    setFocusable(false);
    setRoot(new GuiComponent());
    GuiManager* manager = getGuiManager();
    if (auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr)
        viewer_ = menu->getModelViewer();
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getRoot()->setOwnerProduct(this);
    if (manager) manager->addProduct(this);
}

SnsModelSnap::~SnsModelSnap() {
    if (sceneEnvironment_) useGuiEnvironment();
    if (ownViewer_) {
        viewer_->hide();
        delete viewer_;
    }
    viewer_ = nullptr;
    delete loader_;
    loader_ = nullptr;
    releasePicture();
}

void SnsModelSnap::releasePicture() {
    if (!picture_) return;
    if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releaseRequest(picture_);
    picture_ = nullptr;
}

void SnsModelSnap::open(bool immediate, bool withInput) {
    if (!viewer_) {
        viewer_ = new GuiPcModelViewer(std::int32_t(getDrawLayer()));
        ownViewer_ = true;
    }
    viewer_->resetView();
    viewer_->setCameraParam(0);
    viewer_->getCameraControl()->flags |= kCameraFlags;
    viewer_->show();
    GuiProduct::open(immediate, withInput);
}

void SnsModelSnap::update(float ms) {
    if (ownViewer_ && viewer_) viewer_->update(ms);
    switch (snap_) {
    case kWaitActive:
        if (isActive() && viewer_) {
            viewer_->prepareForCapture();
            snap_ = kWaitViewer;
        }
        break;
    case kWaitViewer:
        if (!viewer_ || !viewer_->isLoading()) {
            loader_ = new SnsBackupLoader(gJob);
            snap_ = kLoadingBackup;
        }
        break;
    case kLoadingBackup:
        if (loader_ && loader_->isDone()) {
            if (listener_) listener_->onBackupReady("#backup");
            // The job's picture: made at run time, so had loaded.
            releasePicture();
            if (GuiLoadManager* loads = GuiLoadManager::instance())
                picture_ = loads->requestSnsPicture(kBackupPicture, true);
            delete loader_;
            loader_ = nullptr;
            api::requestSnap(kCaptureSortId, 0, 0, -1);
            snap_ = kCaptureRequested;
        }
        break;
    case kViewerReset: snap_ = kIdle; break;
    default: break;
    }
    GuiProduct::update(ms);
    if (snap_ == kIdle && isClosingOrClosed(*this)) filter::GuiSnapManager::requestBackupRestore();
}

void SnsModelSnap::draw(std::int32_t pass) {
    if (pass != 0) return;
    if (snap_ == kCaptureRequested && (!viewer_ || !viewer_->isLoading())) {
        if (viewer_) viewer_->applyDefaultView();
        snap_ = kViewerReset;
    } else if (snap_ == kIdle && isClosingOrClosed(*this)) {
        if (listener_) listener_->onBackupReleased();
        snap_ = kFinished;
    }
    GuiProduct::draw(0);
}

void SnsModelSnap::onMenuStopping() {
    if (viewer_) viewer_->applyDefaultView();
    if (snap_ == kWaitActive) snap_ = kFinished;
}

void SnsModelSnap::restart() {
    if (listener_) listener_->onBackupReleased();
    delete loader_;
    loader_ = nullptr;
    releasePicture();
    snap_ = kWaitActive;
}

void SnsModelSnap::useSceneEnvironment() {
    if (!viewer_ || sceneEnvironment_) return;
    viewer_->restoreSceneEnvironment();
    sceneEnvironment_ = true;
}

void SnsModelSnap::useGuiEnvironment() {
    if (!viewer_) return;
    viewer_->applyGuiEnvironment();
    sceneEnvironment_ = false;
}

}  // namespace vireo::gui::tarka::common
