#include <app/common/gui/product/tarka/common/SnsModelSnap.h>

#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiLoadManager.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiModelViewer.h>
#include <app/common/gui/IGuiSnapshotBackupListener.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/loader/MemoryPackage.h>
#include <app/common/sns/PhotoJobs.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <memory>

namespace vireo::gui::tarka::common {
namespace {

void cancelSnapshotJob(void* job) { static_cast<sns::SnapshotTextureJob*>(job)->cancel(); }

// The game's job: the screen capture's pixels (the photograph the camera left in it) are read
// into a picture stream and registered as the package "fb998", whose texture "#backup" the
// GUI makes on the main thread; the loader is done once it has. A read that fails or is
// cut still registers the package, without pixels.
void gameBackupJob(SnsBackupLoader& owner) {
    std::unique_ptr<sns::PhotoPictureReader> reader(snsScreenCaptureReader());
    plat::os::CriticalSection lock;
    sns::WaitCondition condition(&lock);
    loader::PictureStream stream;
    {
        sns::SnapshotTextureJob job(&lock, &condition, reader.get());
        owner.setCancel(&cancelSnapshotJob, &job);
        SnsPictureStream adapter(stream);
        const std::int32_t read = reader ? job.read(adapter) : -1;
        owner.setCancel(nullptr, nullptr);
        if (read <= 0) {
            debugPrintf("[SNS] the backup picture's pixels were not read (%d)\n", read);
            stream.releaseBuffer();
        }
    }
    if (owner.isStopping()) return;
    std::uint8_t* header = loader::takePackageHeader();
    if (header)
        sns::writePhotoPackageHeader(header, SnsModelSnap::kBackupTexture, sns::kSnapshotWidth, sns::kSnapshotHeight);
    stream.complete();
    auto registered = std::make_shared<std::atomic<bool>>(false);
    const std::int32_t length = stream.handleSize();
    if (loader::registerMemoryPackage(FixedName::fromText(SnsModelSnap::kBackupPackage), length, stream.handle(), header,
                                      loader::kPictureCategory, registered) != 0) {
        debugPrintf("[SNS] the backup picture could not be registered\n");
        loader::givePackageHeader(header);
        return;
    }
    stream.detach();
    // The texture exists once the main thread has had the registration.
    while (!registered->load() && !owner.isStopping()) ThreadUtil::sleep(10);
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
        if (cancel_) cancel_(cancelContext_);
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

void SnsBackupLoader::setCancel(void (*cancel)(void*), void* context) {
    plat::os::ScopedCriticalSection hold(lock_);
    cancel_ = cancel;
    cancelContext_ = context;
    if (stopping_ && cancel_) cancel_(cancelContext_);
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
            if (listener_) listener_->onBackupReady(kBackupTexture);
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
