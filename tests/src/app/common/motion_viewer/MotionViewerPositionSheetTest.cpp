// The position thread's sheet from the data folder: "r_debug" registered through the data-sheet
// loader for the look-up, released after it; a sheet loaded already stays loaded.
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/DatasheetLoader.h>
#include <util/lib_gf/FileIdProbe.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/motion_viewer/MotionViewer.h>

#include "../io/IoFixture.h"
#include "../scene/SceneFixture.h"
#include "KvqWriter.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vireo::motionviewer {
namespace {

// Runs the viewer's jump to a debug position with real loader objects and an "r_debug" sheet
// packed in memory. debugSheet makes the sheet's bytes, SetUp registers them as a pack and wires
// up the loaders and a scene, and the test starts the jump and lets handedOn update the viewer
// until the work is done. The row's position must then be in the viewer's placement, and the
// datasheet manager must hold the sheet only if it was loaded before the jump.
FixedName N(const char* text) { return FixedName::fromText(text); }

std::vector<std::uint8_t> debugSheet() {
    std::string text = "sheet r_debug\nversion 1\n";
    for (const char* field : MotionViewer::kDebugSheetFields) text += std::string("field ") + field + "\n";
    // The last three numbers are the x, y and z that the test expects in placement[3].
    text += "row dbg_pc_pos_0000 0 3 0 \"porch\" 4.5 0.25 -8\n";
    pack::KvqSheet sheet;
    std::string error;
    // EXPECT and not ASSERT, since ASSERT returns without a value and so needs a void function.
    EXPECT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    return bytes;
}

class MotionViewerPositionSheetTest : public io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        loader::createLoaderRecordPools();
        main::initScriptTaskIds(0);
        ds::DatasheetManager::createInstance();
        const std::uint64_t id = ::FileIdProbe::makeFileId(3, N("r_debug"), 0, nullptr);
        ASSERT_EQ(io::kAddListOk, registerPack(io::test::buildOrFail({io::test::entry(id, debugSheet(), false, "db/r_debug.bin")}),
                                               0, "sys/viewer_img.bin"));
        controller_->setDefaultMethodIndex(io::kMethodImage);
        loaders_ = new loader::AsyncLoaderManager;
        chr_ = new loader::ChrLoader(loaders_);
        loader::AsyncLoadServices services;
        services.chrLoader = chr_;
        services.datasheetLoader = &sheets_;
        loaders_->setServices(services);
        loader::ChrLoader::install(chr_);
        scene::setSceneTaskIdServerFactory([]() -> scene::SceneTaskIdServer* { return new scene::test::TestTaskIds; });
        scene_ = new scene::Scene;
    }
    // The scene goes before its factory is cleared, and the installed ChrLoader is withdrawn
    // before it is deleted. loaders_ goes before chr_ because its services point at chr_.
    void TearDown() override {
        delete scene_;
        scene::setSceneTaskIdServerFactory(nullptr);
        loader::ChrLoader::install(nullptr);
        delete loaders_;
        delete chr_;
        ds::DatasheetManager::destroyInstance();
        main::testing::resetScriptTaskIds();
        ControllerFixture::TearDown();
    }
    // Updates the viewer until it reaches the main menu, and gives up after ten seconds so that a
    // stalled look-up fails the test instead of hanging it. The inner block lets go of the lock
    // before the update and the sleep, so that the position thread can take it.
    static bool handedOn(MotionViewer& viewer) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                ThreadUtil::MutexExLock held(&viewer.lock);
                // No character to re-centre on: the hand-on goes to the main menu.
                if (viewer.state == MotionViewer::kStateMainMenu) return true;
            }
            if (std::chrono::steady_clock::now() > end) return false;
            viewer.update(33);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static bool sheetLoaded() { return ds::DatasheetManager::instance()->find(N("r_debug")) != nullptr; }

    loader::DatasheetLoader sheets_;
    // Null until SetUp gets that far: if its ASSERT fails, TearDown still runs, and deleting null
    // does nothing.
    loader::AsyncLoaderManager* loaders_ = nullptr;
    loader::ChrLoader* chr_ = nullptr;
    scene::Scene* scene_ = nullptr;
};

TEST_F(MotionViewerPositionSheetTest, TheSheetIsRegisteredForTheLookUpAndReleasedAfterIt) {
    MotionViewer viewer;
    ASSERT_FALSE(sheetLoaded());
    viewer.changeState(MotionViewer::kStateJumpStart, 0);
    ASSERT_TRUE(handedOn(viewer));
    EXPECT_FLOAT_EQ(viewer.placement[3].x, 4.5f);
    EXPECT_FLOAT_EQ(viewer.placement[3].y, 0.25f);
    EXPECT_FLOAT_EQ(viewer.placement[3].z, -8.0f);
    EXPECT_FALSE(sheetLoaded()) << "released after the look-up";

    // Loaded by someone else: used where it is and left loaded.
    ASSERT_EQ(0, sheets_.loadSheet(N("r_debug"), FixedName{}, MotionViewer::kDebugSheetSchema));
    // Wipes the first jump's result: placement[3].x goes back to 0, so finding 4.5 again proves
    // that the second look-up ran.
    viewer.placement.setIdentity();
    viewer.changeState(MotionViewer::kStateJumpStart, 0);
    ASSERT_TRUE(handedOn(viewer));
    EXPECT_FLOAT_EQ(viewer.placement[3].x, 4.5f);
    EXPECT_TRUE(sheetLoaded());
}

}  // namespace
}  // namespace vireo::motionviewer
