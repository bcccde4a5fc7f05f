// The music pages over the field object manager's music managers: the layers' requests and
// states, the play and stop lines, and the schedule table drawn by its own manager.
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/MusicViewers.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldBGMScheduleManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <util/lib_sys/DebugOptions.h>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
namespace field = ::vireo::field;

// Each test fills the music managers directly, lets one page update and draw, and compares the
// recorded text. A test without a field object manager covers the empty case.
class MusicViewerTest : public ViewerManagerTest {
protected:
    void TearDown() override {
        // The viewers go before the field object manager whose music managers they read, and the
        // pointer is cleared so that later tear-down never meets a deleted object.
        delete manager_;
        manager_ = nullptr;
        field::FieldObjectManager::destroy();
        ViewerManagerTest::TearDown();
    }
    // Opens one page, runs a single update and draw, and folds each line into "text@y", with y
    // counted from the page's top edge at 16. A line drawn at y 18 becomes "...@2". Position and
    // colour are checked here, so the tests compare only strings.
    std::vector<std::string> Show(ViewerKind kind) {
        manager_->setViewerEnabled(kind, true);
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        std::vector<std::string> texts;
        for (const Line& line : Lines()) {
            EXPECT_EQ(line.x, 32 + 4);
            EXPECT_EQ(line.color, Rgba(224, 224, 224, 255));
            texts.push_back(line.text + "@" + std::to_string(line.y - 16));
        }
        return texts;
    }
};

TEST_F(MusicViewerTest, WithoutTheFieldTheLayerPagePrintsItsHeaderOnly) {
    EXPECT_EQ(Show(ViewerKind::BGMLayer), std::vector<std::string>{"BGM Layer Name  BGM ResourceID  BGM LayerState@2"});
    EXPECT_EQ(manager_->getViewer(ViewerKind::BGMLayer)->getWidth(), 304u);
    // The height doesn't shrink with the content: 88 is seven lines of 12 plus 4, the full layer
    // page, though only the header is drawn here.
    EXPECT_EQ(manager_->getViewer(ViewerKind::BGMLayer)->getHeight(), 88u);
    // The schedule page likewise draws nothing without its manager.
    ::vireo::debug::testing::takeDrawnTexts();
    manager_->setViewerEnabled(ViewerKind::BGM, true);
    manager_->update();
    manager_->draw();
    EXPECT_TRUE(::vireo::debug::testing::takeDrawnTexts().empty());
}

TEST_F(MusicViewerTest, TheLayerPageShowsRequestsStatesAndThePlayAndStopLines) {
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    field::FieldBGMPriorityManager& music = objects->bgmPriority();
    // Layer 0 cancels a load: its pending request shows. Layer 1 plays. Layer 2 is held.
    music.m_layers[0].m_state = field::FieldBGMLayer::LOAD_WAIT;
    // With a cancel pending the row shows m_cancelBgmName rather than m_bgmName, so "bgm_old" must
    // not appear in the expected lines.
    music.m_layers[0].m_cancelPending = 1;
    music.m_layers[0].m_bgmName = FixedName::fromText("bgm_old");
    music.m_layers[0].m_cancelBgmName = FixedName::fromText("bgm_pending");
    music.m_layers[1].m_state = field::FieldBGMLayer::PLAYING;
    // Twenty characters go in and fifteen come out, "bgm_a_very_long", which keeps the 16-wide
    // column separated from the state.
    music.m_layers[1].m_bgmName = FixedName::fromText("bgm_a_very_long_name");
    music.m_layers[2].m_state = field::FieldBGMLayer::STOP;
    // The held flag wins over the STOP state: the row reads "Handling".
    music.m_layers[2].m_held = 1;
    // Layers run from 0 to 2, so 3 is the first index that prints "NO LAYER".
    music.m_playBgmLayer = 3;
    music.m_stopBgmLayer = 1;
    music.m_playBgm = FixedName::fromText("bgm_town");
    music.m_stopBgm = FixedName{};
    const std::vector<std::string> expected = {
        "BGM Layer Name  BGM ResourceID  BGM LayerState@2",
        "durask          bgm_pending     load cancel     @14",
        "cinema          bgm_a_very_long playing         @26",
        "field                           Handling        @38",
        "playLayer: NO LAYER  stopLayer: cinema@50",
        "now playBGM: bgm_town@62",
        "now stopBGM: @74",
    };
    EXPECT_EQ(Show(ViewerKind::BGMLayer), expected);

    music.m_stopBgm = FixedName::fromText("bgm_field");
    // The timer is printed only beside a stop name, with three decimals; the empty name above left
    // the line bare.
    music.m_stopTimer = 1.25f;
    manager_->update();
    probe::clearJournal();
    manager_->draw();
    EXPECT_EQ(Lines().back().text, "now stopBGM: bgm_field(1.250)");
}

TEST_F(MusicViewerTest, TheSchedulePageIsTheScheduleManagersOwnTableAtTheClientOrigin) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // The member initialiser saves the whole option word before the constructor body sets the
        // switch, and the destructor puts it back even when an ASSERT leaves the test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    field::FieldBGMScheduleManager& schedule = objects->bgmSchedule();
    schedule.m_areaCount = 1;
    schedule.m_areas[0].m_areaKey = FixedName::fromText("plains");
    ::vireo::debug::testing::takeDrawnTexts();
    // The page's corner is at 32, 16 and its client area starts 2 further in, hence 34, 18.
    // Drawing there directly gives the reference text.
    schedule.drawDebugPage(0, 34.0f, 18.0f);
    const std::vector<std::string> own = ::vireo::debug::testing::takeDrawnTexts();
    // Without this check two empty lists would compare equal at the end and the test would prove
    // nothing.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own[0].substr(0, 8), "  IdName");
    manager_->setViewerEnabled(ViewerKind::BGM, true);
    manager_->update();
    EXPECT_EQ(manager_->getViewer(ViewerKind::BGM)->getWidth(), 704u);
    EXPECT_EQ(manager_->getViewer(ViewerKind::BGM)->getHeight(), 88u);
    manager_->draw();
    EXPECT_EQ(::vireo::debug::testing::takeDrawnTexts(), own);
}

}  // namespace
}  // namespace viewer_test
