// The fat adjuster window over a real engine actor whose action part 0 holds the adjuster.
#include "DebugWindowFixture.h"

#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/animation/FatAdjuster.h>
#include <app/common/debug/window/FatAdjusterWindow.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>

#include <cmath>
#include <optional>

namespace debug_window_test {
namespace {

using vireo::debug::FatAdjusterWindow;
constexpr float kPi = 3.1415927f;

// Ties action part 0 to a real actor, so that the window can find the adjuster from the actor
// alone. Tests then work in both directions: they set the adjuster or the model and read the
// window's texts, or click the window and read the values back.
class FatAdjusterWindowTest : public DebugWindowTest {
protected:
    void SetUp() override {
        DebugWindowTest::SetUp();
        actor_ = AddActor("hero");
        controller_.emplace();
        part_ = controller_->getPart(0);
        ASSERT_NE(nullptr, part_);
        part_->bindEngineActor(actor_);
        part_->setEngineActorUserData(true);  // as the scene does once the actor is its own
        // The lookup gets nothing but the actor, so it has to come after the two calls that tie
        // the part to it.
        adjuster_ = vireo::debug::findFatAdjuster(actor_);
        ASSERT_NE(nullptr, adjuster_);
    }
    void TearDown() override {
        ch::Shutdown();
        // A test that has already unbound the part sets part_ to null to skip this. Otherwise the
        // unbinding must come before the base TearDown, which destroys the actor.
        if (part_) part_->bindEngineActor(nullptr);
        controller_.reset();
        DebugWindowTest::TearDown();
    }
    // The adjuster keeps radians while the window shows whole degrees, so tests convert on the way
    // in and when comparing.
    static float Degrees(float d) { return d * kPi / 180.0f; }

    SO::Actor* actor_ = nullptr;
    std::optional<vireo::scene::SceneActorActionController> controller_;
    vireo::scene::SceneActorActionPlayer* part_ = nullptr;
    vireo::animation::FatAdjuster* adjuster_ = nullptr;
};

TEST_F(FatAdjusterWindowTest, TheWindowShowsItsRowsUnderTheirHeadings) {
    auto* window = Open(new FatAdjusterWindow(actor_));
    EXPECT_STREQ("FatControl [hero]", window->title.GetText());
    EXPECT_STREQ("Force Adjust", window->forceAdjust.caption.GetText());
    // Values are padded on the left to ten characters: five blanks before "+0.00", nine before
    // "0".
    EXPECT_STREQ("     +0.00", window->fatScale.valueText.GetText());
    EXPECT_EQ(0.0f, window->fatScale.minimum);
    EXPECT_EQ(1.0f, window->fatScale.maximum);
    EXPECT_EQ(0.01f, window->fatScale.smallStep);
    EXPECT_EQ(0.1f, window->fatScale.largeStep);
    // Each angle control's row: its label, then the control; the heading before the first of
    // its group.
    const char* labels[] = {" RotX", " RotY", " RotZ", " RotZ", " RotX", " RotY", " RotZ", " RotZ"};
    // A null entry means no heading: the row continues the group above it. Uparm groups have three
    // angles, Foarm groups one.
    const char* headings[] = {"Left Uparm", nullptr, nullptr, "Left Foarm", "Right Uparm", nullptr, nullptr,
                              "Right Foarm"};
    for (int i = 0; i < FatAdjusterWindow::kAngles; ++i) {
        SCOPED_TRACE(i);
        const ch::NumericIntUpDown& control = window->angles[i];
        EXPECT_EQ(-180, control.minimum);
        EXPECT_EQ(180, control.maximum);
        EXPECT_EQ(1, control.smallStep);
        EXPECT_EQ(10, control.largeStep);
        EXPECT_STREQ("         0", control.valueText.GetText());
        const ch::Container* row = control.parent;
        ASSERT_NE(nullptr, row);
        EXPECT_STREQ(labels[i], static_cast<const ch::Text*>(row->GetChild(0))->GetText());
        const ch::Container& client = window->client;
        std::int32_t at = -1;
        for (std::int32_t c = 0; c < client.GetChildCount(); ++c)
            if (client.GetChild(c) == row) at = c;
        // Also guards the lookup below: -1 means the row was not found, and 0 would leave nothing
        // before it to read.
        ASSERT_GT(at, 0);
        // A heading is a Text placed directly in the client, while a row is a container, so the
        // cast gives null when another row comes before.
        const auto* before = dynamic_cast<const ch::Text*>(client.GetChild(at - 1));
        if (headings[i]) {
            ASSERT_NE(nullptr, before);
            EXPECT_STREQ(headings[i], before->GetText());
        } else {
            EXPECT_EQ(nullptr, before);  // the row above
        }
    }
}

TEST_F(FatAdjusterWindowTest, StepsStopAtTheRangeAndTellOnlyChanges) {
    auto* window = Open(new FatAdjusterWindow(actor_));
    adjuster_->setMaximumAngle(0, Degrees(175.0f));
    Step();
    ASSERT_STREQ("       175", window->angles[0].valueText.GetText());
    // The large step is 10, so 175 would go to 185; the control stops at 180 and writes that.
    Click(window->angles[0].fastUpButton);
    EXPECT_STREQ("       180", window->angles[0].valueText.GetText());
    EXPECT_FLOAT_EQ(Degrees(180.0f), adjuster_->maximumAngles()[0]);
    // Within half a degree the control keeps 180; a press that changes nothing writes nothing.
    adjuster_->setMaximumAngle(0, Degrees(179.8f));
    Click(window->angles[0].fastUpButton);
    EXPECT_STREQ("       180", window->angles[0].valueText.GetText());
    // Had the second press written its clamped 180, the 179.8 set behind the control's back would
    // be lost.
    EXPECT_FLOAT_EQ(Degrees(179.8f), adjuster_->maximumAngles()[0]);
}

TEST_F(FatAdjusterWindowTest, AnglesShowOnlyWhenHalfADegreeOrMoreOffTruncated) {
    auto* window = Open(new FatAdjusterWindow(actor_));
    // The order of the cases matters, as each angle is compared with the number left by the one
    // before. 0.3 is less than half a degree from the initial 0 and changes nothing. 45.7 is far
    // off and is cut to 45, and -45.7 is cut towards zero to -45.
    struct Case {
        float degrees;
        const char* text;
    } cases[] = {{0.3f, "         0"}, {45.7f, "        45"}, {-45.7f, "       -45"}, {45.2f, "        45"},
                 {0.6f, "         0"}, {-120.0f, "      -120"}};
    // After 45 the angle 0.6 is far off: the control takes it, truncated to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        adjuster_->setMaximumAngle(7, Degrees(c.degrees));
        Step();
        EXPECT_STREQ(c.text, window->angles[7].valueText.GetText());
    }
}

TEST_F(FatAdjusterWindowTest, EachRowWritesItsOwnAngleSlot) {
    auto* window = Open(new FatAdjusterWindow(actor_));
    // The slot written by each row, in window order. The rows go arm by arm, but the slots keep
    // both upper arms first: the left forearm, row 3, writes slot 6, and the right upper arm, rows
    // 4 to 6, writes slots 3 to 5.
    const int slots[] = {0, 1, 2, 6, 3, 4, 5, 7};
    for (int i = 0; i < FatAdjusterWindow::kAngles; ++i) {
        SCOPED_TRACE(i);
        Click(window->angles[i].upButton);  // +1 degree
        // All eight slots are checked, so a write that also touches a neighbour fails too.
        for (int s = 0; s < 8; ++s)
            EXPECT_FLOAT_EQ(s == slots[i] ? Degrees(1.0f) : 0.0f, adjuster_->maximumAngles()[s]) << s;
        // Back to zero for the next round. The step lets the control follow, since 0 is a full
        // degree away from the 1 it shows.
        adjuster_->setMaximumAngle(slots[i], 0.0f);
        Step();
    }
}

TEST_F(FatAdjusterWindowTest, ForceAdjustHoldsChannelZeroAtFullWeightWhileTicked) {
    auto* window = Open(new FatAdjusterWindow(actor_));
    EXPECT_STREQ("Fat Weight 0.000000", window->weightText.GetText());
    EXPECT_STREQ("Fat Enable 0,0", window->enableText.GetText());
    Click(window->forceAdjust.mark);
    ASSERT_TRUE(window->forceAdjust.IsTicked());
    EXPECT_TRUE(adjuster_->isChannelActive(0));
    EXPECT_EQ(1.0f, adjuster_->getWeight());
    // Another writer lowers the weight while the box is ticked; one update is enough for the
    // window to put it back to 1.
    adjuster_->setWeight(0, 0.25f, 0.0f);
    Step();
    EXPECT_EQ(1.0f, adjuster_->getWeight());  // re-applied
    Step();
    EXPECT_STREQ("Fat Weight 1.000000", window->weightText.GetText());
    EXPECT_STREQ("Fat Enable 1,0", window->enableText.GetText());
    Click(window->forceAdjust.mark);
    ASSERT_FALSE(window->forceAdjust.IsTicked());
    // The same write with the box cleared must survive both updates, and the text then follows the
    // adjuster.
    adjuster_->setWeight(0, 0.25f, 0.0f);
    Step();
    Step();
    EXPECT_EQ(0.25f, adjuster_->getWeight());
    EXPECT_STREQ("Fat Weight 0.250000", window->weightText.GetText());
}

TEST_F(FatAdjusterWindowTest, TheFatScaleControlMirrorsAndWritesTheModel) {
    auto* window = Open(new FatAdjusterWindow(actor_));
    SO::ModelObject* model = actor_->GetModelObject();
    ASSERT_NE(nullptr, model);
    // The control shows the model's scale limited to 0 to 1, but the model keeps its own value:
    // 1.4 reads as +1.00 and stays 1.4.
    struct Case {
        float model;
        const char* text;
    } cases[] = {{0.5f, "     +0.50"}, {1.4f, "     +1.00"}, {-0.2f, "     +0.00"}, {0.25f, "     +0.25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        model->SetFatScale(c.model);
        Step();
        EXPECT_STREQ(c.text, window->fatScale.valueText.GetText());
        EXPECT_EQ(c.model, model->GetFatScale());  // showing it writes nothing back
    }
    // Relies on the last case having left 0.25; the large step of 0.1 makes it 0.35.
    Click(window->fatScale.fastUpButton);
    EXPECT_FLOAT_EQ(0.35f, model->GetFatScale());
    EXPECT_STREQ("     +0.35", window->fatScale.valueText.GetText());
}

TEST_F(FatAdjusterWindowTest, TheWindowClosesWhenItsActorLeavesAndActsOnNothingAfter) {
    auto* window = Open(new FatAdjusterWindow(actor_));
    part_->bindEngineActor(nullptr);
    RemoveActor(actor_);
    // A press handled before the window's update in the same toolkit update.
    window->angles[3].upButton.OnDecideRepeat();
    window->fatScale.upButton.OnDecideRepeat();
    EXPECT_TRUE(OnDesktop(window));
    Step();
    EXPECT_FALSE(OnDesktop(window));
    // The part was unbound above, so TearDown must not do it again.
    part_ = nullptr;
}

}  // namespace
}  // namespace debug_window_test
