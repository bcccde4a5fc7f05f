// The camera and cinema pages: the world's current camera as a row with its matrix and name
// colour, the cinema controller's contexts in up to twenty rows, and the row colour of names.
#include "ViewerFixture.h"
#include "WorldDouble.h"

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/CameraViewers.h>
#include <app/common/debug_terminal/Shell.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;

// Keeps the text lines of the latest redraw in lines_, so a test can change the world or the
// cinema contexts, redraw and compare.
class CameraViewerTest : public ViewerManagerTest {
protected:
    // The manager and its pages go before the world pointer is cleared and the base is torn down.
    // Nulling manager_ keeps a later delete of it from freeing it twice.
    void TearDown() override {
        delete manager_;
        manager_ = nullptr;
        lv::testing::setWorld(nullptr);
        ViewerManagerTest::TearDown();
    }
    // The journal is cleared first, so lines_ and Rects() hold one frame and not the sum of all
    // redraws.
    void Redraw() {
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        lines_ = Lines();
    }
    std::vector<Line> lines_;
};

// The hue-sector conversion written out once more, to check the page's against.
std::uint32_t Expected(const char* name) {
    // Hash bits 20 and up give the hue in whole degrees, the lowest two bits a value of 0.875,
    // 0.75, 0.625 or 0.5. For degree 90 and value 0.875, hue * 6 is 1.5: sector 1, f 0.5, p
    // 0.4375, q 0.65625. Row 1 of the table is {q, v, p}, which becomes the bytes 167, 223, 111.
    const std::uint32_t h = ::vireo::debug::terminal::hashDebugName(name);
    const double hue = double((h >> 20) % 360) / 360.0, s = 0.5, v = 0.875 - 0.125 * double(h & 3);
    // The hue stays below 1 (at most 359/360), so the sector is 0 to 5 and never runs past the
    // table.
    const int sector = int(hue * 6);
    const double f = hue * 6 - sector, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    auto byte = [](double c) { return int(float(c) * 255.0f); };
    return Rgba(byte(rgb[sector][0]), byte(rgb[sector][1]), byte(rgb[sector][2]), 255);
}

TEST(RowColor, FollowsTheHashsHueAndValueAndIsTransparentForNoName) {
    // A null name gives 0, alpha included; the empty string in the list below is hashed like any
    // other text.
    EXPECT_EQ(lv::rowColor(nullptr), 0u);
    for (const char* name : {"pc_hero", "npc_0001", "", "cam_main", "lbg_rock", "a", "zz_long_actor_name"}) {
        SCOPED_TRACE(name);
        const std::uint32_t got = lv::rowColor(name), want = Expected(name);
        // Channels are compared one by one with a tolerance of 1, because truncating to a byte can
        // differ by one step when the arithmetic is done in another precision.
        for (int shift : {0, 8, 16, 24}) EXPECT_NEAR(int(got >> shift & 255), int(want >> shift & 255), 1);
    }
}

TEST_F(CameraViewerTest, TheCurrentCameraIsOneRowWithItsMatrixAndANameCutTo19) {
    World world;
    Camera camera;
    camera.name = "camera_name_of_25_chars__";
    // The cells differ within and across rows, so a transposed or shifted matrix would change the
    // text. Cell [0][2] is minus zero, which prints as -0.00; the expected text below therefore
    // passes -0.0.
    for (int r = 0; r < 4; ++r) camera.view[r] = {float(r), float(r) + 0.5f, -float(r), 100.0f + float(r)};
    world.cameras.active = &camera;
    lv::testing::setWorld(&world);
    manager_->setViewerEnabled(ViewerKind::CameraList, true);
    Redraw();
    auto* page = static_cast<lv::CameraList*>(manager_->getViewer(ViewerKind::CameraList));
    EXPECT_EQ(page->getWidth(), 998u);
    EXPECT_EQ(page->getHeight(), 12u + 16u);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0].text.substr(0, 30), "  Name                  Pri  S");
    EXPECT_EQ(lines_[0].x, 32 + 2);
    EXPECT_EQ(lines_[0].y, 16 + 2);
    char expect[256];
    std::snprintf(expect, sizeof expect,
                  "  %-20s  %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f "
                  "%7.2f",
                  "camera_name_of_25_c", 0.0, 0.5, -0.0, 100.0, 1.0, 1.5, -1.0, 101.0, 2.0, 2.5, -2.0, 102.0, 3.0, 3.5,
                  -3.0, 103.0);
    EXPECT_EQ(lines_[1].text, expect);
    EXPECT_EQ(lines_[1].y, 16 + 14);
    EXPECT_EQ(lines_[1].color, Rgba(224, 224, 224, 255));
    // The row's swatch beside it, in the colour of the full name.
    bool swatch = false;
    // The rectangles are searched because the journal can hold others besides the swatch. The
    // colour comes from the uncut name; the 19 characters shown would hash differently.
    for (const Rect& r : Rects())
        swatch = swatch || (r.x == 34 && r.y == 30 && r.w == 5 && r.h == 11 && r.color == lv::rowColor(camera.name.c_str()));
    EXPECT_TRUE(swatch);
    // No camera: an empty row with a transparent swatch.
    world.cameras.active = nullptr;
    Redraw();
    EXPECT_EQ(page->rowCount(), 1);
    EXPECT_EQ(page->row(0)->color, 0u);
}

class Successions final : public ::vireo::cinema::CinemaServices {
public:
    bool findSuccession(const FixedName&, ::vireo::cinema::SuccessionRow* row) override {
        // No entry or exit trigger, no waiting state, user control 1.
        *row = ::vireo::cinema::SuccessionRow{};
        // Assigning a fresh row first discards what the caller's row held. The shifts then fill
        // four nine-bit fields with ones, two in each word.
        row->words[0] = 1u << 7 | 0x1FFu << 9 | 0x1FFu << 18;
        row->words[1] = 0x1FFu | 0x1FFu << 9;
        return true;
    }
};

TEST_F(CameraViewerTest, CinemaContextsListTwentyAtMostAndTwentyMakeThePage406Wide) {
    ::vireo::initDebugLog();
    ::vireo::main::initScriptTaskIds(1);
    // Declared outside the inner block, so it outlives the controller that holds its address.
    Successions services;
    {
        ::vireo::cinema::CinemaController controller(&services);
        controller.setZoneSync(true);
        ::vireo::cinema::setCinemaController(&controller);
        manager_->setViewerEnabled(ViewerKind::CinemaContextList, true);
        lv::Component* page = manager_->getViewer(ViewerKind::CinemaContextList);
        Redraw();
        ASSERT_EQ(lines_.size(), 1u) << "no contexts: the header only";
        EXPECT_EQ(lines_[0].text, "CinemaContextName ProxyName");
        EXPECT_EQ(page->getWidth(), 202u);
        EXPECT_EQ(page->getHeight(), 16u);
        auto create = [&](const std::string& name) {
            const FixedName n = FixedName::fromText(name.c_str()), s = FixedName::fromText("suc"),
                            c = FixedName::fromText("ctl_class");
            // ASSERT_NE returns from the lambda alone, so after a failed creation the test goes on
            // and the line counts below fail too.
            ASSERT_NE(controller.createCinema(0, &n, &s, nullptr, nullptr, nullptr, &c, nullptr, nullptr), 0u);
        };
        for (int i = 0; i < 20; ++i) create("ctx" + std::to_string(i));
        Redraw();
        // Twenty rows double the width, 202 + 2 + 202 = 406, although the twentieth still stands
        // below the nineteenth, as its y of 258 shows.
        EXPECT_EQ(page->getWidth(), 406u);
        EXPECT_EQ(page->getHeight(), 12u * 20 + 16);
        ASSERT_EQ(lines_.size(), 21u);
        char expect[64];
        std::snprintf(expect, sizeof expect, "%-16s  %-16s", "ctx0", "ctl_class");
        EXPECT_EQ(lines_[1].text, expect);
        EXPECT_EQ(lines_[20].y, 16 + 14 + 12 * 19);
        create("ctx20");
        Redraw();
        EXPECT_EQ(lines_.size(), 21u) << "the twenty-first is not listed";
        // The page is switched off and the global pointer cleared while the controller still
        // exists; it is destroyed at the end of this block, before the task ids are reset.
        manager_->setViewerEnabled(ViewerKind::CinemaContextList, false);
        ::vireo::cinema::setCinemaController(nullptr);
    }
    ::vireo::main::testing::resetScriptTaskIds();
}

}  // namespace
}  // namespace viewer_test
