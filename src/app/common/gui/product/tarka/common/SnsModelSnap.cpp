/*
 * Takes a picture for the post in steps, with the state in snap_ as the only thread through them.
 * Update waits until the screen is active, readies the model viewer, runs a worker task that turns
 * the screen capture into a registered package, tells the listener and then requests a new
 * capture. Draw carries the two steps that belong to a drawn frame: putting the viewer back to its
 * default view after that request, and reporting the backup as released once the screen is
 * closing. The viewer is borrowed from the main menu when there is one, else made on the first
 * open and owned here.
 */
#include <app/common/gui/product/tarka/common/SnsModelSnap.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/product/tarka/common/IGuiSnapshotBackupListener.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/loader/MemoryPackage.h>
#include <app/common/sns/PhotoJobs.h>
#include <util/lib_sys/DebugLog.h>
#include <plat/os/Sync.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <memory>

namespace vireo::gui::tarka::common {
namespace {

// The pointer must be the one handed to setCancel together with this function, since the cast
// checks nothing.
void cancelSnapshotJob(void* job) { static_cast<sns::SnapshotTextureJob*>(job)->cancel(); }

// The game's work: the screen capture's pixels (the photograph the camera left in it) are read
// into a picture stream and registered as the package "fb998", whose texture "#backup" the
// GUI makes on the main thread; the job ends once it has. A read that fails or is cut still
// registers the package, without pixels. The picture lives in the package: the job answers
// none of its own.
sns::SnapshotPicture* gameBackupJob(sns::SnapshotJob& owner) {
    // The GUI hears of the registered picture on the main thread, never on this one.
    const ThreadUtil::GameThreadScope gameThread;
    // May be null; the read then counts as -1 and takes the same path as a failed one.
    std::unique_ptr<sns::PhotoPictureReader> reader(snsScreenCaptureReader());
    plat::os::CriticalSection lock;
    sns::WaitCondition condition(&lock);
    loader::PictureStream stream;
    {
        // Declared after the reader, lock and condition it uses, so it is destroyed before them;
        // the inner block also ends it before the stream is completed.
        sns::SnapshotTextureJob job(&lock, &condition, reader.get());
        owner.setCancel(&cancelSnapshotJob, &job);
        SnsPictureStream adapter(stream);
        const std::int32_t read = reader ? job.read(adapter) : -1;
        // The job lives on this stack, so its pointer is withdrawn from the owner before the block
        // destroys it.
        owner.setCancel(nullptr, nullptr);
        if (read <= 0) {
            debugPrintf("[SNS] the backup picture's pixels were not read (%d)\n", read);
            stream.releaseBuffer();
        }
    }
    if (owner.isCancelled()) return nullptr;
    std::uint8_t* header = loader::takePackageHeader();
    if (header)
        sns::writePhotoPackageHeader(header, SnsModelSnap::kBackupTexture, sns::kSnapshotWidth, sns::kSnapshotHeight);
    stream.complete();
    // Shared, not a local: a cancelled wait leaves this function while the registration may still
    // hold the flag.
    auto registered = std::make_shared<std::atomic<bool>>(false);
    const std::int32_t length = stream.handleSize();
    // Anything but 0 is a failure; only then is the header given back here, and the stream keeps
    // its buffer because detach is not reached.
    if (loader::registerMemoryPackage(FixedName::fromText(SnsModelSnap::kBackupPackage), length, stream.handle(), header,
                                      loader::kPictureCategory, registered) != 0) {
        debugPrintf("[SNS] the backup picture could not be registered\n");
        loader::givePackageHeader(header);
        return nullptr;
    }
    stream.detach();
    // The texture exists once the main thread has had the registration.
    while (!registered->load() && !owner.isCancelled()) ThreadUtil::sleep(10);
    return nullptr;
}

sns::SnapshotJob::Work gJob = &gameBackupJob;

bool isClosingOrClosed(const GuiProduct& screen) {
    return screen.stateByte() == GuiProduct::kClosing || screen.stateByte() == GuiProduct::kClosed;
}

}  // namespace

// Null brings the game's own work back. The value is read when update creates the task, so a
// change counts from the next run.
void SnsModelSnap::setBackupJob(sns::SnapshotJob::Work work) { gJob = work ? work : &gameBackupJob; }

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
    // Must come before the viewer is deleted, because restoring the GUI environment goes through
    // it.
    if (sceneEnvironment_) useGuiEnvironment();
    if (ownViewer_) {
        viewer_->hide();
        delete viewer_;
    }
    viewer_ = nullptr;
    task_.destroy();
    releasePicture();
}

// The pointer is cleared even without a load manager, so a repeated call does nothing.
void SnsModelSnap::releasePicture() {
    if (!picture_) return;
    if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releaseRequest(picture_);
    picture_ = nullptr;
}

void SnsModelSnap::open(bool immediate, bool withInput) {
    // Made once: later opens find the pointer set and reuse the same viewer.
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

// One state at most is passed per call, so a run is spread over several frames. For example, a
// viewer that is not loading still needs one update to be prepared and a second to start the task.
void SnsModelSnap::update(float ms) {
    // A borrowed viewer is not updated here.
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
            // A task that cannot be had, or whose thread does not start, counts as finished.
            task_.create(gJob);
            task_.start();
            snap_ = kLoadingBackup;
        }
        break;
    case kLoadingBackup:
        if (task_.isFinished()) {
            // The result is taken before the task is destroyed. The game's work answers null,
            // another work may answer a picture.
            sns::SnapshotPictureManager::release(task_.takeResult());
            task_.destroy();
            if (listener_) listener_->onBackupReady(kBackupTexture);
            // The job's picture: made at run time, so had loaded.
            releasePicture();
            if (GuiLoadManager* loads = GuiLoadManager::instance())
                picture_ = loads->requestSnsPicture(kBackupPicture, true);
            api::requestSnap(kCaptureSortId, 0, 0, -1);
            snap_ = kCaptureRequested;
        }
        break;
    // Reached only through draw, so the viewer has had its default view applied before the screen
    // counts as idle.
    case kViewerReset: snap_ = kIdle; break;
    default: break;
    }
    GuiProduct::update(ms);
    // Repeated on each update while the closing screen is idle; it ends when draw moves the state
    // to finished.
    if (snap_ == kIdle && isClosingOrClosed(*this)) filter::GuiSnapManager::requestBackupRestore();
}

void SnsModelSnap::draw(std::int32_t pass) {
    if (pass != 0) return;
    // Holds the state while the viewer loads; without a viewer the step passes at once.
    if (snap_ == kCaptureRequested && (!viewer_ || !viewer_->isLoading())) {
        if (viewer_) viewer_->applyDefaultView();
        snap_ = kViewerReset;
    } else if (snap_ == kIdle && isClosingOrClosed(*this)) {
        // Reported once per run, since the state leaves idle right after.
        if (listener_) listener_->onBackupReleased();
        snap_ = kFinished;
    }
    GuiProduct::draw(0);
}

void SnsModelSnap::onMenuStopping() {
    if (viewer_) viewer_->applyDefaultView();
    // A run that has not begun is dropped here; one under way keeps its state and goes on through
    // update and draw.
    if (snap_ == kWaitActive) snap_ = kFinished;
}

// The listener hears of the release before the task and picture go. The run then begins again at
// the next update that finds the screen active with a viewer.
void SnsModelSnap::restart() {
    if (listener_) listener_->onBackupReleased();
    task_.destroy();
    releasePicture();
    snap_ = kWaitActive;
}

void SnsModelSnap::useSceneEnvironment() {
    if (!viewer_ || sceneEnvironment_) return;
    viewer_->restoreSceneEnvironment();
    // Remembered so that the destructor knows to put the GUI environment back.
    sceneEnvironment_ = true;
}

void SnsModelSnap::useGuiEnvironment() {
    if (!viewer_) return;
    viewer_->applyGuiEnvironment();
    sceneEnvironment_ = false;
}

}  // namespace vireo::gui::tarka::common
