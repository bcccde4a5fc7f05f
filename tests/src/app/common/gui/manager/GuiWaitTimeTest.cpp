// The waiting time and the colour correction through the field's interface on the GUI frame
// object, and the unit box.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/ports/GuiFieldInterface.h>

#include <cstring>
#include <string>
#include <vector>

#include "../GuiFixture.h"

namespace vireo::gui::test {
namespace wait_time_test {

// Checks three api calls: the one that passes waiting time, the colour correction and the unit
// box. ClockField stands in for the field, giving fixed answers and recording what it was asked,
// so a test can check both the result and the request. The api calls are not handed the frame
// object; they reach the GuiInterface the test has built, and through its fieldInterfaceB the
// field. The field is a local of the test, so the pointer is cleared before the frame is deleted.
class ClockField : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return true; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    bool readFieldGlobalInt(std::int32_t entry, std::int32_t* out) override {
        // Other entries are refused with *out untouched, so asking for a wrong entry leaves the
        // clock still and fails the first two rows.
        if (entry != 119 || !hasParameter) return false;
        *out = minutes;
        return true;
    }
    bool questBoardHasEntries() override { return boardEntries; }
    bool advanceWorldClock(std::int64_t ticks) override {
        advanced.push_back(ticks);
        return true;
    }
    float colorCorrectTone(float lightness) override {
        toned.push_back(lightness);
        return 0.25f;
    }
    float colorCorrectFactor(const char* outfit16, std::int32_t node) override {
        // The name may fill all 16 bytes with no terminator, so strnlen bounds the read. Name and
        // node are joined to be checked as one string, as in "pc_outfit/7".
        asked = std::string(outfit16, strnlen(outfit16, 16)) + "/" + std::to_string(node);
        return 0.5f;
    }
    std::vector<float> toned;
    std::string asked;
    std::int32_t minutes = 30;
    bool hasParameter = true;
    bool boardEntries = false;
    std::vector<std::int64_t> advanced;
};

class GuiWaitTimeTest : public GuiHeapTest {};

TEST_F(GuiWaitTimeTest, TheWaitingTimeMovesTheClockUnlessTheBoardHoldsEntries) {
    api::passWaitTime();  // no GUI frame object: nothing
    auto* frame = new GuiInterface();
    api::passWaitTime();  // no field: nothing
    ClockField field;
    frame->fieldInterfaceB = &field;
    struct Case {
        std::int32_t minutes;
        bool hasParameter, boardEntries;
        std::vector<std::int64_t> advanced;
    } cases[] = {
        {30, true, false, {22500000}},  // 30 in-game minutes
        {1, true, false, {750000}},
        {30, true, true, {}},   // the board holds entries
        {30, false, false, {}}, // no such parameter
    };
    for (const Case& c : cases) {
        field.minutes = c.minutes;
        field.hasParameter = c.hasParameter;
        field.boardEntries = c.boardEntries;
        // One field serves all the rows; without the clear, row two would hold 22500000 as well as
        // its own 750000.
        field.advanced.clear();
        api::passWaitTime();
        EXPECT_EQ(field.advanced, c.advanced) << c.minutes << " " << c.boardEntries;
    }
    frame->fieldInterfaceB = nullptr;
    delete frame;
}

TEST_F(GuiWaitTimeTest, ColoursTakeTheFieldsCurveAndTheNodesFactor) {
    using Varn::Kiva::Engine::Math::Vector;
    Vector out;
    // Without a field: the lightness kept, factor 1, alpha 1.
    api::convColorCorrect(FixedName::fromText("pc_outfit"), 7, Vector(0.2f, 0.4f, 0.6f, 0.3f), &out);
    EXPECT_NEAR(out.x, 0.2f, 1e-5f);
    EXPECT_NEAR(out.y, 0.4f, 1e-5f);
    EXPECT_NEAR(out.z, 0.6f, 1e-5f);
    // The alpha passed in was 0.3, so 1 shows that it is replaced, not carried through.
    EXPECT_EQ(out.w, 1.0f);
    auto* frame = new GuiInterface();
    ClockField field;
    frame->fieldInterfaceB = &field;
    // Red at lightness 0.5 through a curve that answers 0.25, then halved.
    api::convColorCorrect(FixedName::fromText("pc_outfit"), 7, Vector(1.0f, 0.0f, 0.0f, 1.0f), &out);
    EXPECT_EQ(field.toned, (std::vector<float>{0.5f}));
    EXPECT_EQ(field.asked, "pc_outfit/7");
    // Pure red at lightness 0.25 is (0.5, 0, 0), and the factor 0.5 brings it to 0.25.
    EXPECT_NEAR(out.x, 0.25f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
    EXPECT_EQ(out.w, 1.0f);
    frame->fieldInterfaceB = nullptr;
    delete frame;
}

TEST(GuiUnitBoxTest, TheUnitBoxSpansMinusOneToOne) {
    Varn::Kiva::Engine::Math::Vector box[2];
    api::unitBox(box);
    EXPECT_EQ(box[0].x, -1.0f);
    EXPECT_EQ(box[0].y, -1.0f);
    EXPECT_EQ(box[0].z, -1.0f);
    EXPECT_EQ(box[0].w, 1.0f);
    EXPECT_EQ(box[1].x, 1.0f);
    EXPECT_EQ(box[1].y, 1.0f);
    EXPECT_EQ(box[1].z, 1.0f);
    EXPECT_EQ(box[1].w, 1.0f);
}

}  // namespace wait_time_test
}  // namespace vireo::gui::test
