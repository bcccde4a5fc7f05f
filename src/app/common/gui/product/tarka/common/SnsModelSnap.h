// "#SnsModelSnap": an invisible screen of the social-network menu. While the menu is open it
// makes the last photograph ("#backup", social-network picture 998) available through the
// snapshot task, whose job runs on the task's own thread, captures the menu's 3-D model view once, and asks for the "#backup"
// picture to be put back into the capture when the menu leaves. It uses the main menu's model
// viewer when there is a main menu, else one of its own. Created closed and registered; the
// menu opens it and destroys it. GUI thread, under the manager's lock (the loader's worker
// aside).
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/sns/SnapshotTask.h>

#include <cstdint>

namespace vireo::gui {
class GuiModelViewer;
class IGuiSnapshotBackupListener;
struct GuiLoadRequest;
}  // namespace vireo::gui

namespace vireo::gui::tarka::common {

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
    // Whether the snapshot task that makes the backup is held (from its start to its end).
    bool hasSnapshotTask() const { return !task_.isNull(); }
    GuiLoadRequest* backupPicture() const { return picture_; }
    bool usesSceneEnvironment() const { return sceneEnvironment_; }

    // The work of every backup's snapshot job; null puts the game's back (tests install their
    // own). It returns once done or cancelled.
    static void setBackupJob(sns::SnapshotJob::Work work);

private:
    void releasePicture();

    std::int32_t snap_ = kWaitActive;
    GuiModelViewer* viewer_ = nullptr;
    GuiLoadRequest* picture_ = nullptr;
    SnapshotTaskHandle task_;
    IGuiSnapshotBackupListener* listener_ = nullptr;
    bool ownViewer_ = false;
    bool sceneEnvironment_ = false;
};

}  // namespace vireo::gui::tarka::common
