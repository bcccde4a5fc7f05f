// The cinematic battle mode's prompt and result texts over a writer-made "gr_cinematic": the
// command text of each kind, the mirrored placement, the prompt's in, single loop and out,
// the result's second and the states in which it closes, and the screens without the parts.
#include "../../GuiWindowResources.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiBattleCinematicCommandText.h>

#include <vector>

namespace vireo::gui::test {
namespace {

// The frame count goes in twice, as the action's length and again, cast to unsigned, as the last
// argument, so the two can't drift apart. Flags stay 0 unless given, and only the loop passes 1.
grw::Action fade(const char* name, float from, float to, std::int32_t frames, std::uint32_t flags = 0) {
    return grw::straightAction(name, 12, from, to, frames, flags, std::uint32_t(frames));
}

// The order of the actions matters, because the tests ask for them by number: isActionPlaying(1)
// is the in, 2 the loop and 3 the out. A label made without actions, such as caption 195, can't
// answer those checks.
grw::Component label(std::int32_t id, std::int32_t parent, bool withActions) {
    grw::Component c = guiNode(5, id, parent);
    c.tail = grw::textStyle(grw::TextStyle{});
    if (withActions)
        c.actions = {fade("in", 0.0f, 1.0f, 6), fade("loop", 1.0f, 0.5f, 10, 1), fade("out", 1.0f, 0.0f, 6)};
    return c;
}

// Prompt 193 (command label 194 first, with the actions; caption 195); results 116, 117, 199
// and 201, each a frame with a label carrying the actions.
grw::Resource cinematicParts() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 193, -1));
    r.components.push_back(label(194, 193, true));
    r.components.push_back(label(195, 193, false));
    // Multiplying by ten gives the labels ids of their own (1160, 1170, 1990, 2010), clear of the
    // frames and of 193 to 195. The tests don't look these up; they reach a result's label as the
    // first child of its frame.
    for (const std::int32_t id : {116, 117, 199, 201}) {
        r.components.push_back(guiNode(1, id, -1));
        r.components.push_back(label(id * 10, id, true));
    }
    return r;
}

class GuiCinematicCommandTextTest : public GuiSystemWindowTest {
protected:
    // withParts is read here, before the base SetUp, so a derived fixture has to change it before
    // calling this one. The "system" package is likewise filled first, and "gr103" goes in either
    // way.
    void SetUp() override {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries = {{"gr103", systemWindowBytes()}};
        if (withParts) entries.push_back({"gr_cinematic", grw::writeResource(cinematicParts()).bytes});
        packages()["system"] = package(entries);
        GuiSystemWindowTest::SetUp();
    }
    // Gives null when no product has the id, which is why most tests assert on the result before
    // using it. The cast is unchecked and relies on kAccessor belonging to this screen class
    // alone. The pointer is good only while the manager keeps the product.
    GuiBattleCinematicCommandText* text(std::int32_t id) {
        GuiProduct* p = manager->findProduct(id, true);
        return p ? static_cast<GuiBattleCinematicCommandText*>(p->getAccessor(GuiBattleCinematicCommandText::kAccessor))
                 : nullptr;
    }
    // Null covers three cases: no such id below the part, an object that isn't a component, and a
    // component that isn't a label.
    static GuiLabel* labelOf(GuiActionObject* part, std::int32_t id) {
        GuiActionObject* found = GuiActionObject::findById(part, id);
        return found && found->asComponent() ? dynamic_cast<GuiLabel*>(found->asComponent()) : nullptr;
    }
    // y is fixed at 300, which is the root height the prompt test expects. Fields not set here
    // keep the defaults of the struct.
    static CinematicCommandPlacement placement(std::uint8_t first, std::int16_t x, std::uint32_t flags) {
        CinematicCommandPlacement p;
        p.first = first;
        p.x = x;
        p.y = 300;
        p.flags = flags;
        return p;
    }
    bool withParts = true;
};

TEST_F(GuiCinematicCommandTextTest, TheCommandTextFollowsTheKindTheAlternateBitAndTheTextSet) {
    // The rows pin the boundary of the first byte: with flags 7, 0x10 gives h08 but 0x0F gives
    // h09a. Some kinds ignore that byte, as flags 1 gives h02 for both 0x10 and 0x00. Adding 0x800
    // to 7 moves to h10, and adding 8 to 1 moves from h02 to h01. The mode in bits 8 and up leaves
    // the text alone: 0x203 reads the same as 3.
    struct Case {
        std::uint8_t first;
        std::uint32_t flags;
        const char* text;
    } cases[] = {
        {0x10, 7 | 0x800, "$abcb_com_h10"}, {0x00, 7 | 0x800, "$abcb_com_h10"}, {0x10, 7, "$abcb_com_h08"},
        {0x0F, 7, "$abcb_com_h09a"},        {0x20, 3, "$abcb_com_h06"},         {0x00, 3, "$abcb_com_h07a"},
        {0x10, 1, "$abcb_com_h02"},         {0x00, 1, "$abcb_com_h02"},         {0x00, 5, "$abcb_com_h05a"},
        {0x10, 9, "$abcb_com_h01"},         {0x00, 0x203, "$abcb_com_h07a"},    {0x00, 0, "$abcb_com_h03a"},
    };
    // The first byte is cast to int for the failure message, since a uint8_t would be streamed as
    // a character.
    for (const Case& c : cases)
        EXPECT_STREQ(GuiBattleCinematicCommandText::commandTextOf(placement(c.first, 0, c.flags)), c.text)
            << int(c.first) << " " << c.flags;
}

TEST_F(GuiCinematicCommandTextTest, APromptIsPlacedMirroredAndLabelled) {
    const std::int32_t id = api::showCinematicPrompt(placement(0, 400, 3 | (2u << 8)));
    GuiBattleCinematicCommandText* screen = text(id);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getDrawLayer(), 6u);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kOpening);
    EXPECT_FLOAT_EQ(screen->getRoot()->position.x, 400.0f);
    EXPECT_FLOAT_EQ(screen->getRoot()->position.y, 300.0f);
    GuiActionObject* prompt = screen->prompt();
    ASSERT_NE(prompt, nullptr);
    // Mirroring moves the prompt part and not the root, which stays at the placement's 400, 300;
    // this offset is relative to the root.
    EXPECT_FLOAT_EQ(prompt->position.x, 240.0f);
    EXPECT_FLOAT_EQ(prompt->position.y, 10.0f);
    GuiLabel* command = labelOf(prompt, 194);
    GuiLabel* caption = labelOf(prompt, 195);
    ASSERT_TRUE(command && caption);
    EXPECT_STREQ(command->textId, "");  // no text table here: the ids resolve to nothing
    EXPECT_FLOAT_EQ(command->scaleX, 1.0f);
    // Another mode does not mirror; enlarged, both labels grow by 1.125.
    manager->setLargeFont(true);
    // The large font is switched on before this prompt is shown, so the scale is checked on a
    // screen built with it.
    screen = text(api::showCinematicPrompt(placement(0, 400, 3 | (1u << 8))));
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->prompt()->position.x, 0.0f);
    EXPECT_FLOAT_EQ(labelOf(screen->prompt(), 194)->scaleX, 1.125f);
    EXPECT_FLOAT_EQ(labelOf(screen->prompt(), 195)->scaleY, 1.125f);
    manager->setLargeFont(false);
}

TEST_F(GuiCinematicCommandTextTest, APromptPlaysInOneLoopAndOutByItself) {
    const std::int32_t id = api::showCinematicPrompt(placement(0x10, 200, 1));
    GuiBattleCinematicCommandText* screen = text(id);
    ASSERT_NE(screen, nullptr);
    // The first child is label 194, because cinematicParts writes it ahead of 195. Swapping the
    // two would leave this test watching a label with no actions.
    GuiActionObject* first = screen->prompt()->getFirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isActionPlaying(1));
    bool looped = false, out = false;
    // The loop's sighting is latched, since it is no longer playing by the time the out is seen.
    // The cap of 120 frames makes a loop that never ends fail the test instead of hanging it.
    for (int i = 0; i < 120 && !out; ++i) {
        frame();
        looped = looped || first->isActionPlaying(2);
        out = first->isActionPlaying(3);
    }
    EXPECT_TRUE(looped);
    ASSERT_TRUE(out) << "the single loop ends by itself";
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_FALSE(screen->prompt()->isAnyActionPlaying(0));
    EXPECT_FALSE(first->isActionPlaying(2)) << "the loop is not played again";
    EXPECT_NE(manager->findProduct(id, true), nullptr) << "its owner closes the screen";

    // Cut short: closing the prompt plays its out at once.
    GuiBattleCinematicCommandText* second = text(api::showCinematicPrompt(placement(0, 0, 5)));
    // A single frame leaves the in still running, so the close has to stop action 1 and start
    // action 3 without passing through the loop.
    frame();
    api::closeCinematicPrompt(second->getId());
    EXPECT_TRUE(second->prompt()->getFirstChild()->isActionPlaying(3));
    EXPECT_FALSE(second->prompt()->getFirstChild()->isActionPlaying(1));
}

TEST_F(GuiCinematicCommandTextTest, AResultShowsForASecondWhileTheScreenIsOpen) {
    const std::int32_t id = api::showCinematicPrompt(placement(0, 0, 1));
    GuiBattleCinematicCommandText* screen = text(id);
    ASSERT_NE(screen, nullptr);
    api::addCinematicResult(id, 3);
    GuiActionObject* result = screen->result();
    ASSERT_NE(result, nullptr);
    // Result types don't follow the order of the part ids: type 3 shows part 201, while type 4
    // further down shows 199.
    EXPECT_EQ(result->partsId, 201);
    EXPECT_EQ(screen->resultTime(), 1000);
    for (int i = 0; i < 30; ++i) frame();  // 480 ms
    // A second result neither replaces it nor restarts the second.
    api::addCinematicResult(id, 1);
    EXPECT_EQ(screen->result(), result);
    // 1000 less 480 leaves about 520, under the limit; a restarted timer would still be near 1000.
    EXPECT_LT(screen->resultTime(), 600);
    // At 16 ms a frame the remaining 520 takes 33 frames, within the cap of 40. The step doesn't
    // divide 1000 evenly, so the exact 0 expected next means the time is clamped and not left
    // negative.
    for (int i = 0; i < 40 && screen->resultTime() > 0; ++i) frame();
    EXPECT_EQ(screen->resultTime(), 0);
    EXPECT_TRUE(result->getFirstChild()->isActionPlaying(3));

    // A result screen made with its type.
    GuiBattleCinematicCommandText* typed = text(api::showCinematicResult(placement(0, 0, 0), 4));
    ASSERT_NE(typed, nullptr);
    ASSERT_NE(typed->result(), nullptr);
    EXPECT_EQ(typed->result()->partsId, 199);

    // A result shown while the screen closes is not closed by the timer.
    const std::int32_t late = api::showCinematicPrompt(placement(0, 0, 1));
    GuiBattleCinematicCommandText* closing = text(late);
    for (int i = 0; i < 10 && closing->stateByte() != GuiProduct::kActive; ++i) frame();
    // The qualified call bypasses virtual dispatch, so an override in the screen's own class
    // doesn't run and only the base close takes effect.
    closing->GuiProduct::close(false);  // the screen alone, as a close under way
    ASSERT_EQ(closing->stateByte(), GuiProduct::kClosing);
    api::addCinematicResult(late, 2);
    ASSERT_NE(closing->result(), nullptr);
    // One update of 1000 ms uses up the whole second at once. The time still reaches 0 while
    // closing, but the result must stay in its in and not start its out.
    closing->update(1000.0f);
    EXPECT_EQ(closing->resultTime(), 0);
    EXPECT_TRUE(closing->result()->getFirstChild()->isActionPlaying(1));
    EXPECT_FALSE(closing->result()->getFirstChild()->isActionPlaying(3));
    // Types outside 1-4 and 0 build nothing.
    EXPECT_EQ(text(api::showCinematicResult(placement(0, 0, 0), 0))->result(), nullptr);
    // The result is read straight from the returned screen, so an unknown type must still open a
    // screen, just one with no result part.
    EXPECT_EQ(text(api::showCinematicResult(placement(0, 0, 0), 5))->result(), nullptr);
}

TEST_F(GuiCinematicCommandTextTest, ClosingTheScreenClosesBothPartsAndItGoes) {
    const std::int32_t id = api::showCinematicPrompt(placement(0, 0, 1));
    GuiBattleCinematicCommandText* screen = text(id);
    api::addCinematicResult(id, 2);
    // Waits for the active state, unlike the late result above, so that the finish starts from a
    // fully open screen holding both a prompt and a result.
    for (int i = 0; i < 10 && screen->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(screen->stateByte(), GuiProduct::kActive);
    api::finishCinematicCommandText(id);
    EXPECT_TRUE(screen->prompt()->getFirstChild()->isActionPlaying(3));
    EXPECT_TRUE(screen->result()->getFirstChild()->isActionPlaying(3));
    // The lookup goes by id because the screen pointer must not be used once the product has gone.
    // Thirty frames leave room for both outs to play.
    for (int i = 0; i < 30 && manager->findProduct(id, true); ++i) frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
}

class GuiCinematicWithoutPartsTest : public GuiCinematicCommandTextTest {
protected:
    // The flag has to be cleared before the base SetUp, which builds the package from it;
    // afterwards "gr_cinematic" would already be in.
    void SetUp() override {
        withParts = false;
        GuiCinematicCommandTextTest::SetUp();
    }
};

TEST_F(GuiCinematicWithoutPartsTest, ScreensOpenWithAnEmptyRoot) {
    const std::int32_t prompt = api::showCinematicPrompt(placement(0, 100, 1));
    GuiBattleCinematicCommandText* screen = text(prompt);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->prompt(), nullptr);
    EXPECT_EQ(screen->getRoot()->getFirstChild(), nullptr);
    EXPECT_EQ(screen->stateByte(), GuiProduct::kOpening);
    // With no part to show, adding a result must not start the timer either, so the time stays 0.
    api::addCinematicResult(prompt, 1);
    EXPECT_EQ(screen->result(), nullptr);
    EXPECT_EQ(screen->resultTime(), 0);
    // The screen has to reach active by itself here, as there is no in action to wait for.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(screen->stateByte(), GuiProduct::kActive);
}

}  // namespace
}  // namespace vireo::gui::test
