// The scene data sheet as the application holds it. The sheet sits below the loader and the
// application, so this frame service carries it for them: made by the resident initialiser
// once the resident sheets are loaded, its frame update run by the application's interval
// step and its debug draw by the debug back-buffer row, a save section while it lives, and
// told the resource manager's missing resources from the end of a map load to the map's
// deletion. One at a time; made and destroyed under the application lock.
#pragma once
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/ResourceManager.h>

#include <cstdint>
#include <mutex>

namespace vireo {
class AppGame;
namespace scene {
class SceneDataSheet;
}

class SceneDataSheetService final : public AppGameFrameInterface<SceneDataSheetService> {
public:
    // Makes the data sheet over the loaded sheets (a missing one stops the program, naming
    // it) and publishes it as the current data sheet; joins game's save sections (null game:
    // none) and hands the map load and deletion their resource-error hooks.
    explicit SceneDataSheetService(AppGame* game);
    // The resource manager stops telling the sheet, the errors still in its ring are
    // reported, the sheet leaves the save sections and the current-data-sheet global, then
    // it goes.
    ~SceneDataSheetService() override;
    SceneDataSheetService(const SceneDataSheetService&) = delete;
    SceneDataSheetService& operator=(const SceneDataSheetService&) = delete;

    // The sheet's frame update with the frame's ticks (0 without them).
    void onInterval(std::int32_t* ticks) override;
    void onDebugDraw() override;

    scene::SceneDataSheet* sheet() const { return sheet_; }
    // The current resource manager tells the sheet's ring its missing resources; false
    // without a resource manager. Once only, however often it is asked.
    bool listenForResourceErrors();
    void stopListeningForResourceErrors();
    bool isListeningForResourceErrors();

    // The service that exists, or null.
    static SceneDataSheetService* current();

private:
    class Forwarder final : public loader::MissingResourceListener {
    public:
        explicit Forwarder(scene::SceneDataSheet* sheet) : sheet_(sheet) {}
        void onMissingResource(std::uint32_t role, const char* typeText, const char* name,
                               const char* startNodeName) override;

    private:
        scene::SceneDataSheet* sheet_;
    };

    AppGame* game_;
    scene::SceneDataSheet* sheet_;
    Forwarder forwarder_;
    std::mutex listenLock_;
    loader::ResourceManager* listeningTo_ = nullptr;  // under listenLock_
};

}  // namespace vireo
