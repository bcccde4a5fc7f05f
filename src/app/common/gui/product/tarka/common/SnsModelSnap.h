// "#SnsModelSnap": an invisible screen of the social-network menu. While the menu is open it
// makes the last photograph ("#backup", social-network picture 998) available through a loader
// on a worker thread, captures the menu's 3-D model view once, and asks for the "#backup"
// picture to be put back into the capture when the menu leaves. It uses the main menu's model
// viewer when there is a main menu, else one of its own. Created closed and registered; the
// menu opens it and destroys it. GUI thread, under the manager's lock (the loader's worker
// aside).
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common {
class Thread;
}

namespace vireo::gui {
class GuiModelViewer;
class IGuiSnapshotBackupListener;
struct GuiLoadRequest;
}  // namespace vireo::gui

namespace vireo::gui::tarka::common {

// The worker that makes the backup picture: it runs the backup job on its own "KivaThread" and
// marks itself done under its lock. Deleting it asks the job to stop and joins the thread
// first, so the job never outlives it.
class SnsBackupLoader {
public:
    // The job: returns once its work is done or the loader asks it to stop.
    using Job = void (*)(SnsBackupLoader& loader);

    explicit SnsBackupLoader(Job job);
    ~SnsBackupLoader();
    SnsBackupLoader(const SnsBackupLoader&) = delete;
    SnsBackupLoader& operator=(const SnsBackupLoader&) = delete;

    bool isDone();
    // The job's side: true once the loader is being deleted.
    bool isStopping();
    // The job's side: what ends a wait of the job when the loader is deleted (null: nothing),
    // called under the loader's lock; called at once when the loader is already stopping.
    void setCancel(void (*cancel)(void* context), void* context);

private:
    static void entry(void* self);

    plat::os::CriticalSection lock_;
    Varn::Kiva::Engine::Common::Thread* thread_ = nullptr;
    Job job_;
    void (*cancel_)(void*) = nullptr;
    void* cancelContext_ = nullptr;
    bool done_ = false;
    bool stopping_ = false;
};

class SnsModelSnap : public GuiProduct {
public:
    enum SnapState : std::int32_t {
        kWaitActive = 0,        // until the screen is active
        kWaitViewer = 1,        // until the viewer is not loading
        kLoadingBackup = 2,     // the loader runs
        kCaptureRequested = 3,  // until the viewer may go back to its default view
        kViewerReset = 4,
        kIdle = 5,  // until the menu closes
        kFinished = 6,
    };
    static constexpr std::int32_t kBackupPicture = 998;
    static constexpr const char* kBackupPackage = "fb998";
    static constexpr const char* kBackupTexture = "#backup";
    static constexpr std::int32_t kCaptureSortId = 12;
    // The camera control's flags the snap sets (yaw kept, wide).
    static constexpr std::uint32_t kCameraFlags = 0x6;

    explicit SnsModelSnap(std::uint32_t drawLayer);
    ~SnsModelSnap() override;

    void update(float ms) override;
    void draw(std::int32_t pass) override;
    void open(bool immediate, bool withInput) override;

    // The menu starts closing: the viewer back to its default view; before the snap started
    // nothing is captured.
    void onMenuStopping();
    // Drops the picture and begins again.
    void restart();
    // Around the photo camera: the renderer's draw environment back to the scene's, and to the
    // GUI's again.
    void useSceneEnvironment();
    void useGuiEnvironment();

    // Not owned.
    void setSnapshotListener(IGuiSnapshotBackupListener* listener) { listener_ = listener; }
    std::int32_t snapState() const { return snap_; }
    GuiModelViewer* viewer() const { return viewer_; }
    bool ownsViewer() const { return ownViewer_; }
    SnsBackupLoader* loader() const { return loader_; }
    GuiLoadRequest* backupPicture() const { return picture_; }
    bool usesSceneEnvironment() const { return sceneEnvironment_; }

    // The job every loader runs; null puts the game's back (tests install their own).
    static void setBackupJob(SnsBackupLoader::Job job);

private:
    void releasePicture();

    std::int32_t snap_ = kWaitActive;
    GuiModelViewer* viewer_ = nullptr;
    GuiLoadRequest* picture_ = nullptr;
    SnsBackupLoader* loader_ = nullptr;
    IGuiSnapshotBackupListener* listener_ = nullptr;
    bool ownViewer_ = false;
    bool sceneEnvironment_ = false;
};

}  // namespace vireo::gui::tarka::common
