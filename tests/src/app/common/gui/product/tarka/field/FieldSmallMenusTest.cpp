// The code dial, the direction board, the member-change notice and the colosseum page over
// fixture resources: what the player sees and what the scripts read back.
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/component/GuiBattleFaceIcon.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/BookMenu.h>
#include <app/common/gui/product/tarka/field/CodeInputMenu.h>
#include <app/common/gui/product/tarka/field/DirectionBoardMenu.h>
#include <app/common/gui/product/tarka/field/InformationMenu.h>
#include <app/common/gui/product/tarka/field/InformationParser.h>
#include <app/common/gui/product/tarka/field/MemberChangeMenu.h>
#include <app/common/gui/product/tarka/field/TimeTableMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>
#include <writers/GuiResourceWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../../GuiPackageFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;
namespace tf = tarka::field;

// Bare component that the other builders start from. The id is what the tests later pass to
// findById; a parent of -1 makes the component a root, so one resource can hold several
// independent trees.
gr::Component node(std::uint32_t type, std::int32_t id, std::int32_t parent, float x = 0.0f, float y = 0.0f) {
    gr::Component c;
    c.type = type;
    c.id = id;
    c.parentId = parent;
    c.position[0] = x;
    c.position[1] = y;
    return c;
}

// A text component with a 200 x 20 box. Its text stays unset here, so whatever labelText reads
// back from it was put there by the screen under test.
gr::Component label(std::int32_t id, std::int32_t parent) {
    gr::Component c = node(5, id, parent);
    gr::TextStyle style;
    style.boxWidth = 200;
    style.boxHeight = 20;
    c.tail = gr::textStyle(style);
    return c;
}

// An image component of a size: the part is the primitive itself.
void image(gr::Resource& r, std::int32_t id, std::int32_t parent, std::int32_t w, std::int32_t h, float x = 0.0f,
           float y = 0.0f) {
    gr::Component c = node(0, id, parent, x, y);
    // The tail names the part by id + 100000, and the part pushed below must carry the same
    // number, or the component would have no primitive to show. The offset keeps part ids apart
    // from the component ids, which are all much smaller.
    c.tail = gr::primitiveTail(id + 100000);
    r.components.push_back(c);
    gr::Image img;
    img.texture = "none";
    img.width = w;
    img.height = h;
    r.parts.push_back(gr::Part{0, id + 100000, gr::imagePart(img)});
}

// The dial (2770: its size graphic 2778 of 400 x 200, the title and each place's labels, frame
// and marks; the frames loop once the dial is open) and the board (2746: frames, picture box
// of 100 x 60, labels and the side parts), in one resource.
std::vector<std::uint8_t> fieldParts() {
    gr::Resource r;
    r.components.push_back(node(1, 2770, -1));
    image(r, 2778, 2770, 400, 200);
    r.components.push_back(label(2798, 2770));
    // One row for each place of the dial, in the order reference label, dialled digit label,
    // frame, up mark, down mark. The dial tests rely on these columns: 2801 shows the reference
    // digit, 2800 the dialled one, 2808 is highlighted, and 2844 and 2846 answer to up and down.
    const std::int32_t places[4][5] = {{2801, 2800, 2808, 2844, 2846},
                                       {2802, 2805, 2809, 2849, 2851},
                                       {2803, 2806, 2810, 2854, 2856},
                                       {2804, 2807, 2811, 2859, 2861}};
    for (const auto& p : places) {
        r.components.push_back(label(p[0], 2770));
        r.components.push_back(label(p[1], 2770));
        gr::Component frame = node(1, p[2], 2770);
        // A loop of 20 steps that holds its value at 1.0: nothing changes on screen, but the
        // action can be seen playing, which is how the tests tell which place is highlighted.
        frame.actions.push_back(gr::straightAction("loop", 12, 1.0f, 1.0f, 20));
        frame.actions.push_back(gr::straightAction("nor_in", 12, 1.0f, 1.0f, 1));
        frame.actions.push_back(gr::straightAction("push", 12, 1.0f, 1.0f, 20));
        r.components.push_back(frame);
        for (int m = 3; m < 5; ++m) {
            gr::Component mark = node(1, p[m], 2770);
            mark.actions.push_back(gr::straightAction("push", 12, 1.0f, 1.0f, 20));
            r.components.push_back(mark);
        }
    }
    r.components.push_back(node(1, 2746, -1));
    r.components.push_back(node(1, 2754, 2746));
    // The offset inside the parent matters: the board test expects each frame's primitive to be
    // stretched to the board less twice this offset, so (4, 6) gives outerWidth - 8 and
    // outerHeight - 12, and (2, 3) on 27550 gives width - 4.
    image(r, 27540, 2754, 10, 10, 4.0f, 6.0f);
    // Position (16, 12) is the margin between the outer and the inner frame. Counted on both sides
    // it is the 32 by which outerWidth exceeds width in the board test.
    r.components.push_back(node(1, 2755, 2754, 16.0f, 12.0f));
    image(r, 27550, 2755, 10, 10, 2.0f, 3.0f);
    image(r, 2758, 2755, 100, 60);
    for (std::int32_t id : {2760, 2768, 2769, 2767, 2766}) r.components.push_back(label(id, 2755));
    for (std::int32_t id : {2974, 2975, 2976}) r.components.push_back(node(1, id, 2746));
    return gr::writeResource(r).bytes;
}

// The notice: the frame 1215 (a short entrance) with its captions; both layouts' member parts,
// face placeholders, name and text labels and second parts.
std::vector<std::uint8_t> memberParts() {
    gr::Resource r;
    gr::Component frame = node(1, 1215, -1);
    // Three steps from 0 to 1, so the entrance ends quickly and the notice can go on to close
    // within the test's limited number of frames.
    frame.actions.push_back(gr::straightAction("nor_in", 12, 0.0f, 1.0f, 3));
    r.components.push_back(frame);
    for (std::int32_t id : {1219, 1220, 1221}) r.components.push_back(label(id, 1215));
    // One row for each layout, in the order member part, face placeholder, name label, text label,
    // second part. The member part and the second part are both roots; the other three hang under
    // the member part. The notice test checks that only one of the two layouts ends up in the
    // screen.
    const std::int32_t layouts[2][5] = {{1177, 1188, 1191, 1190, 1213}, {1192, 1200, 1203, 1204, 1214}};
    for (const auto& l : layouts) {
        r.components.push_back(node(1, l[0], -1));
        image(r, l[1], l[0], 64, 64);
        r.components.push_back(label(l[2], l[0]));
        r.components.push_back(label(l[3], l[0]));
        r.components.push_back(node(1, l[4], -1));
    }
    return gr::writeResource(r).bytes;
}

// Sound port that records the names it is asked to play and nothing else; stops are dropped, and
// no battle is reported. Tests compare the recorded names, or just their number, with the moves
// they made.
class SoundLog final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    bool isHeld() override { return false; }
    bool battleAcceptsCommands() override { return false; }
    std::int32_t battleStep() override { return -1; }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        // Swapping with an empty vector hands over the log and clears it in one step, so each call
        // returns only the sounds played since the call before. Tests use a bare take() to discard
        // sounds they don't want to count.
        out.swap(played);
        return out;
    }
    std::vector<std::string> played;
};

// Sets up a running GUI manager with the packages, texts and sound log that the field screens
// need. A test makes a screen, advances time with frame(), and reads the results through the api
// functions, labelText(), sounds and reports().
class FieldSmallMenusTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        packages()["system"] =
            package({{"gr103", systemWindowBytes()}, {"gr_btlparts01", fieldParts()}, {"gr_memchg", memberParts()}});
        // The product ids are created ahead of the manager and destroyed after it in TearDown; the
        // packages are registered before either, so the manager finds them when it initializes.
        ASSERT_TRUE(createProductIds());
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        setGuiSoundPort(&sounds);
        texts_ = plainTable({{"$code_title", "Code"},
                             {"$code_unknown", "?"},
                             {"$mbchg_fix01", "Party"},
                             {"$mbchg_fix02", "left"},
                             {"$mbchg_fix03", "joined"},
                             {"$mbchg_name01", "Aria"},
                             {"$mbchg_name02", "Guest"}});
        // The table lives in a member, so its bytes stay in place for the whole test whether or
        // not the loader keeps pointing into them.
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        // One frame lets the start-up work run; then the sound log and the captured output are
        // emptied, so a test sees only what it causes itself.
        frame();
        sounds.take();
        capture_.Clear();
    }
    void TearDown() override {
        // The port points at a member of this fixture, so it is taken away first and nothing can
        // play into the log while the manager shuts down. The manager is terminated before it is
        // deleted, and the ids go last.
        setGuiSoundPort(nullptr);
        manager->terminate();
        api::resetTextTable();
        delete manager;
        setGuiManager(nullptr);
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    std::string reports() {
        // Reading also clears the capture: a second call returns only newer output, so a test that
        // needs two checks on the same output must keep the returned string.
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    static std::string labelText(GuiProduct* screen, std::int32_t id) {
        auto* l = dynamic_cast<GuiLabel*>(GuiActionObject::findById(screen->getRoot(), id));
        return l && l->textId ? std::string(l->textId) : std::string("<none>");
    }
    tf::CodeInputMenu* openDial(float x, float y, float z, const char* text) {
        const std::int32_t id = api::showCodeInputMenu(x, y, z, text, false);
        // The screen is looked up after one frame, while the dial is still opening; tests that
        // need the open dial must run more frames. The result is null if the id belongs to no
        // dial, so callers assert on it.
        frame();
        return dynamic_cast<tf::CodeInputMenu*>(manager->findProduct(id, true));
    }

    GuiManager* manager = nullptr;
    SoundLog sounds;
    plat::os::testing::DebugOutputCapture capture_;

private:
    std::vector<std::uint8_t> texts_;
};

// ---- the code dial ----

TEST_F(FieldSmallMenusTest, TheDialWrapsOnAPressAndHoldsAtTheEndsOnARepeat) {
    tf::CodeInputMenu* dial = openDial(0.0f, 0.0f, 0.0f, "0");
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_an_op"});
    // Shared by both tables below. In the first, start and expected are digits and up chooses
    // between up and down; in the second they are cursor places and up chooses between right and
    // left.
    struct Case {
        const char* what;
        std::int32_t start;
        bool up, repeat;
        std::int32_t expected;
    };
    // Digits run from 0 to 9. A tap goes round the end, so 9 becomes 0 and 0 becomes 9, while a
    // held key stays where it is, so holding a direction cannot run past the end by accident.
    const Case dials[] = {
        {"hold up on 8", 8, true, true, 9},  {"hold up on 9", 9, true, true, 9},  {"tap up on 9", 9, true, false, 0},
        {"tap down on 0", 0, false, false, 9}, {"hold down on 0", 0, false, true, 0}, {"tap up on 3", 3, true, false, 4},
    };
    for (const Case& c : dials) {
        SCOPED_TRACE(c.what);
        std::int32_t digits[4] = {c.start, 0, 0, 0};
        // The digits are put in directly, with -1 leaving the cursor where it stands; the last
        // check of this test shows that, since the cursor is still on place 2 after the same call.
        dial->enter(-1, digits);
        c.up ? dial->onUp(c.repeat) : dial->onDown(c.repeat);
        EXPECT_EQ(dial->digit(0), c.expected);
        EXPECT_EQ(labelText(dial, 2800), std::to_string(c.expected));
        const std::vector<std::string> played = sounds.take();
        // A press that changes nothing makes no sound, so "hold up on 9" must leave the log empty,
        // while "tap up on 9" wraps to 0 and plays once.
        EXPECT_EQ(played.size(), c.expected == c.start ? 0u : 1u);
        if (!played.empty()) {
            EXPECT_EQ(played[0], "system_an_c1");
        }
        auto* mark = GuiActionObject::findById(dial->getRoot(), c.up ? 2844 : 2846);
        if (c.expected != c.start) {
            EXPECT_TRUE(mark->isActionPlaying(6));
        }
    }
    // The cursor has four places, 0 to 3, and follows the same rule as the digits: a tap wraps
    // between 3 and 0, a repeat stops at either end.
    const Case moves[] = {
        {"hold right from 0", 0, true, true, 1}, {"hold right on 3", 3, true, true, 3}, {"tap right on 3", 3, true, false, 0},
        {"tap left on 0", 0, false, false, 3},   {"hold left on 0", 0, false, true, 0},
    };
    for (const Case& c : moves) {
        SCOPED_TRACE(c.what);
        while (dial->cursor() != c.start) dial->onRight(false);
        // Walking the cursor to its start place made sounds of its own; they are dropped here so
        // that the count below belongs to the one move being tested.
        sounds.take();
        c.up ? dial->onRight(c.repeat) : dial->onLeft(c.repeat);
        EXPECT_EQ(dial->cursor(), c.expected);
        EXPECT_EQ(sounds.take().size(), c.expected == c.start ? 0u : 1u);
    }
    // Only the place under the cursor is dialled.
    while (dial->cursor() != 2) dial->onRight(false);
    std::int32_t zero[4] = {};
    dial->enter(-1, zero);
    dial->onUp(false);
    // Filled with 7 beforehand, so an output the call failed to write would show up in the
    // comparison with 0, 0, 1, 0.
    std::int32_t out[4] = {7, 7, 7, 7};
    api::getCodeInputDigits(dial->getId(), &out[0], &out[1], &out[2], &out[3]);
    EXPECT_EQ(std::vector<std::int32_t>(out, out + 4), (std::vector<std::int32_t>{0, 0, 1, 0}));
}

TEST_F(FieldSmallMenusTest, TheDialShowsItsReferenceDigitsAndHighlightsThePlaceOnceOpen) {
    // The four reference values arrive as three numbers and a text. Negative numbers stand for
    // unknown and read "?", 5 reads "5", and the text "0" is parsed as a digit.
    tf::CodeInputMenu* dial = openDial(-1.0f, 5.0f, -3.0f, "0");
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(labelText(dial, 2801), "?");
    EXPECT_EQ(labelText(dial, 2802), "5");
    EXPECT_EQ(labelText(dial, 2803), "?");
    EXPECT_EQ(labelText(dial, 2804), "0");
    // A fourth word that is not a number is unknown too.
    tf::CodeInputMenu* other = openDial(1.0f, 2.0f, 3.0f, "$dial");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->referenceDigit(3), -1);
    // Centred by its size graphic on the 1280 x 720 screen.
    GuiActionObject* board = GuiActionObject::findById(dial->getRoot(), 2770);
    // Half of the 400 x 200 size graphic is taken from the middle of the screen: 640 - 200 = 440
    // and 360 - 100 = 260.
    EXPECT_FLOAT_EQ(board->position.x, 640.0f - 200.0f);
    EXPECT_FLOAT_EQ(board->position.y, 360.0f - 100.0f);
    // The wait is bounded, and the assertion after it checks the state, so a dial that never opens
    // fails the test instead of hanging it.
    for (int i = 0; i < 10 && dial->dialState() == tf::CodeInputMenu::kDialOpening; ++i) frame();
    ASSERT_EQ(dial->dialState(), tf::CodeInputMenu::kDialling);
    EXPECT_TRUE(GuiActionObject::findById(dial->getRoot(), 2808)->isActionPlaying(6));
    EXPECT_FALSE(GuiActionObject::findById(dial->getRoot(), 2809)->isActionPlaying(6));
    // The highlight is tied to the cursor: the frame that was left must stop looping as the next
    // one starts, with no frame needed in between.
    dial->onRight(false);
    EXPECT_FALSE(GuiActionObject::findById(dial->getRoot(), 2808)->isActionPlaying(6));
    EXPECT_TRUE(GuiActionObject::findById(dial->getRoot(), 2809)->isActionPlaying(6));
}

TEST_F(FieldSmallMenusTest, TheDialRecordsItsAnswerAndStaysReadableAfterClosing) {
    for (const bool decide : {true, false}) {
        SCOPED_TRACE(decide ? "decide" : "cancel");
        tf::CodeInputMenu* dial = openDial(1.0f, 2.0f, 3.0f, "4");
        ASSERT_NE(dial, nullptr);
        const std::int32_t id = dial->getId();
        // While the player has not answered, the result is -1; afterwards it is 0 for decide and 1
        // for cancel, so a script can poll this one value.
        EXPECT_EQ(api::getCodeInputResult(id), -1);
        // Turns the first digit from 0 to 1. The dial is still opening, and the 1 must still be
        // readable after both a decide and a cancel.
        dial->onUp(false);
        // Taken in any state, the opening one too; no sound of its own.
        sounds.take();
        decide ? dial->onDecide() : dial->onCancel();
        EXPECT_TRUE(sounds.take().empty());
        // Long enough for the closing to finish. The product must still be found afterwards,
        // because the scripts read the result and the digits from the closed dial and then destroy
        // it themselves.
        for (int i = 0; i < 120; ++i) frame();
        EXPECT_EQ(manager->findProduct(id, true), dial) << "not destroyed by its closing";
        EXPECT_TRUE(api::isProductClosed(id));
        EXPECT_EQ(api::getCodeInputResult(id), decide ? 0 : 1);
        std::int32_t out[4] = {};
        api::getCodeInputDigits(id, &out[0], &out[1], &out[2], &out[3]);
        EXPECT_EQ(out[0], 1);
        // The destruction is asked for here and checked one frame later, so the test does not
        // depend on whether the product goes at once or in the next update.
        api::destroyProduct(id, false);
        frame();
        EXPECT_EQ(manager->findProduct(id, true), nullptr);
    }
    // A missing id leaves the outputs as they were.
    std::int32_t out[4] = {5, 6, 7, 8};
    api::getCodeInputDigits(98765, &out[0], &out[1], &out[2], &out[3]);
    // 5 + 6 + 7 + 8 is 26, so the sum shows that the outputs were not cleared. The call reports
    // the unknown id instead of failing silently.
    EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 26);
    EXPECT_NE(reports().find("GuiProduct<98765>は見つからない！！"), std::string::npos);
}

// ---- the direction board ----

TEST(DirectionBoardLayout, SizesItselfToItsTextsAndCentres) {
    tf::DirectionBoardSizes s;
    // Only title, text and picture are set; the side labels and the bottom label keep size 0, so
    // their share of each sum below is 0.
    s.titleW = 100, s.titleH = 20, s.textW = 300, s.textH = 20;
    s.pictureW = 100, s.pictureH = 60;
    s.marginX = 16, s.marginY = 12;
    tf::DirectionBoardLayout l = tf::layOutDirectionBoard(s, 1280, 720);
    // The width is the larger of two rows. The text row needs 300 + 80 = 380; the picture row
    // needs the picture's 100, twice the wider side label, here 0, and 120, which is only 220.
    EXPECT_EQ(l.width, 380);  // the texts win over the picture row: 300 + 80
    EXPECT_EQ(l.height, 60 + 0 + 20 + 20 + 100);
    // The centre line of the picture row lies at title 20 + text 20 + half the picture 30 + 60 =
    // 130. The picture and the side labels are centred on it by subtracting half their own height.
    EXPECT_EQ(l.middleRow, 20 + 20 + 30 + 60);
    EXPECT_EQ(l.outerWidth, 380 + 32);
    EXPECT_EQ(l.outerHeight, 200 + 24);
    // Centring uses the outer size with its margins: half of 412 is 206 and half of 224 is 112, so
    // the board stands at (434, 248).
    EXPECT_EQ(l.boardX, 640 - 206);
    EXPECT_EQ(l.boardY, 360 - 112);
    EXPECT_EQ(l.titleX, 190 - 50);
    EXPECT_EQ(l.textY, 20 + 40);
    EXPECT_EQ(l.pictureX, 190 - 50);
    EXPECT_EQ(l.pictureY, 130 - 30);

    // Long side labels widen the board symmetrically by the longer one.
    s.leftW = 200, s.leftH = 20, s.rightW = 50, s.rightH = 20;
    l = tf::layOutDirectionBoard(s, 1280, 720);
    // Now the picture row wins: 100 + 2 x 200 + 120 = 620. Counting the longer label on both sides
    // keeps the picture in the middle even though the right label is only 50 wide.
    EXPECT_EQ(l.width, 100 + 400 + 120);
    EXPECT_EQ(l.rightX, 620 / 2 + 50 + 20);
    // Both labels stand 20 away from the picture. The right one starts at 310 + 50 + 20 = 380; the
    // left one ends 20 before the picture, so its own width of 200 is taken off as well and it
    // starts at 40.
    EXPECT_EQ(l.leftX, 310 - 50 - 200 - 20);
    EXPECT_EQ(l.leftY, l.middleRow - 10);

    // Halving rounds down; the picture row is at least 120 wide.
    s = {};
    // Odd sizes on an odd screen show the integer division: 7 / 2 is 3, so the title starts at 57,
    // and 1281 / 2 is 640, so with no margins the board starts at 580.
    s.titleW = 7, s.titleH = 5;
    l = tf::layOutDirectionBoard(s, 1281, 721);
    EXPECT_EQ(l.width, 120);
    EXPECT_EQ(l.titleX, 60 - 3);
    EXPECT_EQ(l.middleRow, 5 + 0 + 0 + 60);
    EXPECT_EQ(l.boardX, 640 - 60);
    s.bottomW = 9, s.bottomH = 3;
    l = tf::layOutDirectionBoard(s, 1280, 720);
    // The bottom label is placed from the lower edge upwards, its own height of 3 and a gap of 20,
    // and not from the picture row down.
    EXPECT_EQ(l.bottomY, l.height - 3 - 20);
}

TEST_F(FieldSmallMenusTest, TheBoardHidesWhatItsTextsLackAndClosesOnDecide) {
    // Both an empty string and a null pointer must count as no text. Only the first and the last
    // entry hold words, so the title is shown and, of the three side parts, only 2976 stays
    // visible.
    const char* texts[5] = {"North gate", "", nullptr, "", "Harbour"};
    const std::int32_t id = api::showDirectionBoardMenu(texts);
    frame();
    auto* board = dynamic_cast<tf::DirectionBoardMenu*>(manager->findProduct(id, true));
    ASSERT_NE(board, nullptr);
    GuiComponent* root = board->getRoot();
    EXPECT_TRUE(GuiActionObject::findById(root, 2758)->flags & kObjectHidden) << "no text: no picture";
    EXPECT_TRUE(GuiActionObject::findById(root, 2974)->flags & kObjectHidden);
    EXPECT_TRUE(GuiActionObject::findById(root, 2975)->flags & kObjectHidden);
    EXPECT_FALSE(GuiActionObject::findById(root, 2976)->flags & kObjectHidden);
    EXPECT_EQ(labelText(board, 2760), "North gate");
    const tf::DirectionBoardLayout& l = board->layout();
    // The picture's height still counts in the middle row.
    EXPECT_GE(l.height, 60 + 100);
    // The right label, the picture box and the board stand where the layout puts them.
    EXPECT_FLOAT_EQ(GuiActionObject::findById(root, 2766)->position.x, float(l.rightX));
    EXPECT_FLOAT_EQ(GuiActionObject::findById(root, 2758)->position.x, float(l.pictureX));
    EXPECT_FLOAT_EQ(GuiActionObject::findById(root, 2746)->position.x, float(l.boardX));
    // The frames' primitives are stretched to the board.
    auto* outer = dynamic_cast<GuiPrimitiveRectangle*>(GuiActionObject::findById(root, 27540));
    auto* inner = dynamic_cast<GuiPrimitiveRectangle*>(GuiActionObject::findById(root, 27550));
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    // The primitive starts 4 to the right and 6 down inside its frame and keeps the same distance
    // on the far side, hence 2 x 4 and 2 x 6 less than the outer size.
    EXPECT_EQ(outer->width, l.outerWidth - 8);
    EXPECT_EQ(outer->height, l.outerHeight - 12);
    EXPECT_EQ(inner->width, l.width - 4);
    EXPECT_EQ(l.outerWidth, l.width + 32);
    // Time for the board to open before it is decided. One frame after the decide the board is
    // ended, and the closing itself runs in the frames that follow.
    for (int i = 0; i < 30; ++i) frame();
    board->onDecide();
    frame();
    EXPECT_EQ(board->boardState(), tf::DirectionBoardMenu::kEnded);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(api::isProductClosed(id));
}

// ---- the member-change notice ----

TEST_F(FieldSmallMenusTest, TheNoticeTakesItsLayoutAndMemberFromTables) {
    // Member 1's custom name is stored through this database, so the instance must exist before a
    // notice is made, and is destroyed once the last one is deleted.
    db::DatabaseMenu::createInstance();
    struct Case {
        std::int32_t kind, member;
        std::int32_t memberParts, secondParts;
        const char* name;  // null: the resource's
        const char* text;
        const char* report;
    };
    // Kind 0 uses the first layout with "joined"; kind 1 the second with "left". A kind outside
    // these two, above or below, is reported and then shown like kind 1. A member outside the
    // table is reported too, and only the name and the face are left as the resource has them.
    const Case cases[] = {
        {0, 0, 1177, 1213, "Aria", "joined", nullptr},
        {1, 0, 1192, 1214, "Aria", "left", nullptr},
        {1, 1, 1192, 1214, "Guest", "left", nullptr},  // no custom name stored
        {0, 2, 1177, 1213, nullptr, "joined", "定義されていないメンバーです！<2>"},
        {0, -1, 1177, 1213, nullptr, "joined", "定義されていないメンバーです！<-1>"},
        {3, 0, 1192, 1214, "Aria", "left", "定義されていない変更種別です！<3>"},
        {-2, 0, 1192, 1214, "Aria", "left", "定義されていない変更種別です！<-2>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.member));
        // The notice is built directly and never given to the manager, so the constructor alone
        // must choose the layout, set the texts and make the reports. For the same reason the test
        // deletes it itself.
        auto* notice = new tf::MemberChangeMenu(c.kind, c.member);
        const std::string out = reports();
        // Both reports begin with the same words, so searching for that common beginning is enough
        // to show that a valid case raised neither of them.
        if (c.report)
            EXPECT_NE(out.find(c.report), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("定義されていない"), std::string::npos) << out;
        EXPECT_EQ(notice->layout().memberParts, c.memberParts);
        GuiComponent* root = notice->getRoot();
        ASSERT_NE(GuiActionObject::findById(root, c.memberParts), nullptr);
        ASSERT_NE(GuiActionObject::findById(root, c.secondParts), nullptr);
        // The unused layout must not be in the tree at all; being hidden would not do.
        EXPECT_EQ(GuiActionObject::findById(root, c.memberParts == 1177 ? 1192 : 1177), nullptr);
        EXPECT_EQ(labelText(notice, 1220), "Party");
        EXPECT_EQ(labelText(notice, c.memberParts == 1177 ? 1190 : 1204), c.text);
        const std::string name = labelText(notice, c.memberParts == 1177 ? 1191 : 1203);
        EXPECT_EQ(name, c.name ? c.name : "<none>");
        // A known member's face replaces the placeholder; an unknown one keeps it.
        const std::int32_t placeholder = c.memberParts == 1177 ? 1188 : 1200;
        if (c.name) {
            ASSERT_NE(notice->faceIcon(), nullptr);
            EXPECT_EQ(notice->faceIcon()->getFaceId(), c.member == 0 ? 4 : 37);
            // The icon takes over the 64 x 64 size of the placeholder image and hangs under the
            // same member part; the placeholder is then gone from the tree.
            EXPECT_EQ(notice->faceIcon()->width, 64);
            EXPECT_EQ(notice->faceIcon()->getParent(), GuiActionObject::findById(root, c.memberParts));
            EXPECT_EQ(GuiActionObject::findById(root, placeholder), nullptr);
        } else {
            EXPECT_EQ(notice->faceIcon(), nullptr);
            EXPECT_NE(GuiActionObject::findById(root, placeholder), nullptr);
        }
        delete notice;
    }
    // A stored custom name is member 1's.
    db::setShortText("Kiwi");
    auto* custom = new tf::MemberChangeMenu(0, 1);
    EXPECT_EQ(labelText(custom, 1191), "Kiwi");
    delete custom;
    db::DatabaseMenu::destroyInstance();
}

TEST_F(FieldSmallMenusTest, TheNoticePlaysItsEntranceThenGoesAndASecondRequestReopensIt) {
    ASSERT_EQ(api::showMemberChangeMenu(0, 0), 0);
    const std::int32_t id = api::getProductIdByName(FixedName::fromText("#MemberChange"));
    ASSERT_GE(id, 0);
    // The sound belongs to the request itself: it is in the log before a single frame has run.
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_member"});
    frame();
    auto* notice = dynamic_cast<tf::MemberChangeMenu*>(manager->findProduct(id, true));
    ASSERT_NE(notice, nullptr);
    // A request made while a notice is alive succeeds without creating a second one. The id stays
    // the same, and value 0 is still the first request's 0 although this call asks for kind 1 and
    // member 1.
    EXPECT_EQ(api::showMemberChangeMenu(1, 1), 0);
    EXPECT_EQ(api::getProductIdByName(FixedName::fromText("#MemberChange")), id) << "the live notice, again";
    EXPECT_EQ(notice->value(0), 0);
    std::int32_t frames = 0;
    // The notice needs no input: it plays its entrance, closes and is removed by the manager. The
    // limit of 600 frames of 0.05 seconds, 30 seconds in all, turns a notice that never goes into
    // a failure.
    while (manager->findProduct(id, true) && frames < 600) {
        frame(0.05f);
        ++frames;
    }
    EXPECT_EQ(manager->findProduct(id, true), nullptr) << "closes after its entrance and goes";
    // The same with an unknown member: reported, still shown, still gone.
    api::showMemberChangeMenu(0, 2);
    EXPECT_NE(reports().find("定義されていないメンバーです！<2>"), std::string::npos);
    // The first notice is gone by now, so this is a new product and its id has to be asked for
    // again.
    const std::int32_t second = api::getProductIdByName(FixedName::fromText("#MemberChange"));
    ASSERT_GE(second, 0);
    for (frames = 0; manager->findProduct(second, true) && frames < 600; ++frames) frame(0.05f);
    EXPECT_EQ(manager->findProduct(second, true), nullptr);
}

// ---- the colosseum page ----

std::uint32_t packBout(std::uint32_t colosseum, std::uint32_t h0, std::uint32_t m0, std::uint32_t h1, std::uint32_t m1,
                       bool special = false) {
    // Packs one bout into a word: colosseum in bits 0 to 3, opening hour from bit 4, minute from
    // bit 9, closing hour from bit 15, minute from bit 20. Nothing is masked, so a value must fit
    // its field: below 16 for the colosseum, 32 for hours and 64 for minutes. 9:05 puts 144 and
    // 2560 into the word.
    return colosseum | h0 << 4 | m0 << 9 | h1 << 15 | m1 << 20 | (special ? tf::TsyColosseumMenu::kSpecialBit : 0u);
}

TEST(ColosseumSlots, FourBoutsAtMostAndASpecialBoutEndsTheListInSlotOne) {
    struct Case {
        const char* what;
        std::vector<tf::ColosseumRow> rows;
        std::int32_t offered;
        bool shown[4];
        bool special[4];
        bool marked[4];
        // The return value of the planner. It isn't always the number of shown slots: when a
        // special bout ends the list it is 1, even with two slots shown.
        std::int32_t placed;
    };
    const auto row = [](std::int32_t id, std::uint32_t packed) {
        tf::ColosseumRow r;
        r.rowId = id;
        r.packed = packed;
        return r;
    };
    const std::uint32_t day = packBout(2, 9, 5, 21, 30);
    // In the first case row 2 belongs to another colosseum and is skipped, rows 1, 3, 4 and 5 fill
    // the slots and row 6 finds no room. The offered id 4 is then the third slot, the only one
    // marked. With -1 as the offered id, each shown slot in these cases is marked.
    const Case cases[] = {
        {"five of the colosseum, one of another",
         {row(1, day), row(2, packBout(3, 1, 0, 2, 0)), row(3, day), row(4, day), row(5, day), row(6, day)},
         4,
         {true, true, true, true},
         {},
         {false, false, true, false},
         4},
        {"first one special", {row(1, packBout(2, 0, 0, 0, 0, true)), row(2, day)}, -1, {false, true, false, false},
         {false, true, false, false}, {false, true, false, false}, 1},
        {"special after two", {row(1, day), row(2, day), row(3, packBout(2, 0, 0, 0, 0, true)), row(4, day)}, -1,
         {true, true, false, false}, {false, true, false, false}, {true, true, false, false}, 1},
        {"none of the colosseum", {row(1, packBout(5, 1, 0, 2, 0))}, -1, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tf::ColosseumSlot slots[4];
        // The 2 is the colosseum asked for. A special bout goes to slot 1 whatever came before:
        // after two ordinary bouts it replaces the second, leaves the first in slot 0 and stops
        // the search, so row 4 isn't placed.
        EXPECT_EQ(tf::planColosseumSlots(c.rows.data(), std::int32_t(c.rows.size()), 2, c.offered, slots), c.placed);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(slots[i].shown, c.shown[i]);
            EXPECT_EQ(slots[i].special, c.special[i]);
            // The mark is compared only for slots that are shown; for the others its value is left
            // open.
            if (slots[i].shown) {
                EXPECT_EQ(slots[i].marked, c.marked[i]);
            }
        }
    }
    tf::ColosseumRow one = row(9, day);
    tf::ColosseumSlot slots[4];
    tf::planColosseumSlots(&one, 1, 2, -1, slots);
    // Hours and minutes are both padded to two digits, so 9 and 5 read "09:05".
    EXPECT_STREQ(slots[0].hours, "09:05-21:30");
}

TEST_F(FieldSmallMenusTest, TheColosseumReadsTheAnswerGivenInItsQuestion) {
    auto* page = new tf::TsyColosseumMenu(nullptr, 1, -1);
    manager->addProduct(page);
    page->open(false, true);
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(page->pageState(), tf::TsyColosseumMenu::kInput);
    // "No" (the second choice), then "yes": each answer closes the question and is read.
    for (const std::int32_t answer : {1, 0}) {
        SCOPED_TRACE(answer);
        page->onDecide();
        // The question is a product of its own, reached through the id the page keeps. It is
        // looked up afresh in each round because every decide on the page opens a new window.
        auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(page->questionId(), true));
        ASSERT_NE(window, nullptr);
        // The window gets time to open before it is given a cursor move and a decide.
        for (int i = 0; i < 30; ++i) frame();
        if (answer == 1) window->cursorDown();
        window->decide();
        // "No" leads back to waiting for input, so the second round can ask again; "yes" ends the
        // page. The order of the answers therefore matters, as nothing more can be asked after a
        // "yes".
        const std::int32_t awaited = answer == 1 ? tf::TsyColosseumMenu::kInput : tf::TsyColosseumMenu::kDone;
        for (int i = 0; i < 200 && page->pageState() != awaited; ++i) frame();
        EXPECT_EQ(page->pageState(), awaited);
        EXPECT_EQ(page->questionId(), -1);
        // The result stays undecided at -1 after a "no" and becomes 0 only with the "yes".
        EXPECT_EQ(api::getTsyColosseumResult(), answer == 1 ? -1 : 0);
    }
}

TEST_F(FieldSmallMenusTest, TheColosseumAsksBeforeItAnswersAndReportsWithoutItsPage) {
    // With no page to ask, the result is the same -1 as for a page still undecided; the report is
    // what tells the two apart.
    EXPECT_EQ(api::getTsyColosseumResult(), -1);
    EXPECT_NE(reports().find("闘技場メニューが存在しないのに、闘技場出場状況を調べた"), std::string::npos);
    auto* page = new tf::TsyColosseumMenu(nullptr, 1, -1);
    manager->addProduct(page);
    page->open(false, true);
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(page->pageState(), tf::TsyColosseumMenu::kInput);
    // "No": back to input, still undecided; a window destroyed from outside does the same.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        page->onDecide();
        ASSERT_EQ(page->pageState(), tf::TsyColosseumMenu::kAsking);
        const std::int32_t question = page->questionId();
        ASSERT_GE(question, 0);
        EXPECT_NE(manager->findProductByName("colosseumYesNo", true), nullptr);
        // Neither round gives an answer: the first closes the question through the api, the second
        // destroys it. The page must take both as "no" and must not wait for a window that is
        // gone.
        if (round == 0) {
            frame();
            api::closeProduct(question, true);
        } else {
            api::destroyProduct(question, true);
        }
        for (int i = 0; i < 10 && page->pageState() != tf::TsyColosseumMenu::kInput; ++i) frame();
        EXPECT_EQ(page->pageState(), tf::TsyColosseumMenu::kInput);
        EXPECT_EQ(page->questionId(), -1);
        EXPECT_EQ(api::getTsyColosseumResult(), -1);
    }
    // Cancel needs no question: the result is 1 at once and the cancel sound is the last one
    // played, while the state reaches kDone only by the next frame.
    page->onCancel();
    EXPECT_EQ(api::getTsyColosseumResult(), 1);
    EXPECT_EQ(sounds.take().back(), "menu_cancel2");
    page->onDecide();  // only while waiting for input
    EXPECT_EQ(page->questionId(), -1);
    frame();
    EXPECT_EQ(page->pageState(), tf::TsyColosseumMenu::kDone);
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// ---- the book menu ----

// A shelf of 32 places whose books have the thickness of their name's last digit.
class ShelfDouble final : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    bool hasBookshelf() override { return true; }
    void getShelfBook(std::int32_t place, char name16[16]) override {
        // Clearing first means that an empty place and a place outside the shelf both read as an
        // empty name. The name fills up to 16 bytes and need not end in a zero, so readers must
        // bound their comparisons.
        std::memset(name16, 0, 16);
        if (place >= 0 && place < 32) std::memcpy(name16, places[place].chars, 16);
    }
    std::int32_t countShelfBook(const char* name16) override {
        std::int32_t n = 0;
        // The comparison is limited to 16 characters for names without a terminator. The first
        // test keeps empty places out of the count, and the resulting bool adds 0 or 1.
        for (const FixedName& p : places) n += p.chars[0] != '\0' && std::strncmp(p.chars, name16, 16) == 0;
        return n;
    }
    std::int32_t shelfBookCount() override {
        std::int32_t n = 0;
        for (const FixedName& p : places) n += p.chars[0] != '\0';
        return n;
    }
    std::int32_t shelfCapacity() override { return capacity; }
    std::int32_t shelfThickness() override {
        std::int32_t t = 0;
        for (const FixedName& p : places) t += thickness(p.chars);
        return t;
    }
    bool canSwapShelfBook(const char* newName16, const char* oldName16) override {
        for (const FixedName& p : places)
            if (std::strncmp(p.chars, oldName16, 16) == 0)
                return capacity >= shelfThickness() - thickness(oldName16) + thickness(newName16);
        return false;
    }
    bool setShelfBook(const char* name16, std::int32_t place) override {
        // Only the place and the name are checked here. Thickness isn't, and a book already in the
        // place is overwritten, so the caller has to ask about the room first.
        if (place < 0 || place >= 32 || name16[0] == '\0') return false;
        places[place] = FixedName::fromText(name16);
        return true;
    }
    bool clearShelfBook(std::int32_t place) override {
        if (place < 0 || place >= 32) return false;
        places[place] = FixedName{};
        return true;
    }
    void compactShelf() override {
        // Moves the books forward in their old order. The write index never passes the read index,
        // so no book is overwritten before it is read; the places left behind the last book are
        // then emptied.
        std::int32_t to = 0;
        for (std::int32_t i = 0; i < 32; ++i)
            if (places[i].chars[0] != '\0') places[to++] = places[i];
        for (; to < 32; ++to) places[to] = FixedName{};
    }
    void setAutoShelving(bool on) override { autoShelving = on; }
    static std::int32_t thickness(const char* name) {
        const std::size_t n = strnlen(name, 16);
        // The last character is read as a digit, so "b4" is 4 thick, and an empty place adds
        // nothing to the shelf's sum. Names in these tests must therefore end in a digit.
        return n == 0 ? 0 : name[n - 1] - '0';
    }
    FixedName places[32]{};
    std::int32_t capacity = 20;
    bool autoShelving = true;
};

// The books sheet's rows b1..b9 and the bag's counts of them.
class BookSourcesDouble final : public tf::BookSources {
public:
    IGuiFieldInterface* shelf() override { return &shelfDouble; }
    std::int32_t bookRowCount() override { return std::int32_t(rows.size()); }
    FixedName bookRowName(std::int32_t row) override { return FixedName::fromText(rows[std::size_t(row)].c_str()); }
    // Indexing the map adds an entry of 0 for a book it has not seen, so an unowned book simply
    // counts as none.
    std::int32_t ownedCount(const FixedName& book) override { return bag[book.c_str()]; }
    bool removeOne(const FixedName& book) override {
        if (bag[book.c_str()] <= 0) return false;
        --bag[book.c_str()];
        return true;
    }
    bool addOne(const FixedName& book) override {
        // Lets a test make the return of one particular book fail while every other book is still
        // accepted.
        if (refuse == book.c_str()) return false;
        ++bag[book.c_str()];
        return true;
    }
    std::string refuse;  // a book the bag does not take back
    const char* itemText(const FixedName&, std::int32_t) override { return nullptr; }
    ShelfDouble shelfDouble;
    std::vector<std::string> rows = {"b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9"};
    std::map<std::string, std::int32_t> bag;
};

// Adds a shelf and a bag to the small-menu fixture. Tests fill both, make the page, and then drive
// it with exchange().
class BookMenuTest : public FieldSmallMenusTest {
protected:
    tf::BookMenu* makePage() {
        // The page is given the address of a fixture member. That member outlives the page,
        // because TearDown deletes the manager before the fixture's members are destroyed.
        auto* page = new tf::BookMenu(nullptr, &sources);
        manager->addProduct(page);
        frame();
        return page;
    }
    void shelve(std::int32_t place, const char* name) { sources.shelfDouble.places[place] = FixedName::fromText(name); }
    // Decide on the command, then a shelf row, then an item row.
    void exchange(tf::BookMenu* page, std::int32_t shelfRow, std::int32_t itemRow) {
        // After an exchange the page stays on the shelf list, so only the first call of a test has
        // a command to decide on.
        if (page->pageState() == tf::BookMenu::kCommands) page->onDecide();
        // A wrap waits for the list's scroll to end.
        for (int i = 0; i < 400 && page->shelfCursor() != shelfRow; ++i) {
            // One press and one frame for each turn, since a press during a scroll may have no
            // effect yet. The cursor wraps, so pressing down reaches any row, also one above the
            // present one.
            page->onDown(false);
            frame();
        }
        ASSERT_EQ(page->shelfCursor(), shelfRow);
        page->onDecide();
        ASSERT_EQ(page->pageState(), tf::BookMenu::kChooseBook);
        for (int i = 0; i < 400 && page->itemCursor() != itemRow; ++i) {
            page->onDown(false);
            frame();
        }
        ASSERT_EQ(page->itemCursor(), itemRow);
        page->onDecide();
        // A refused exchange ends the same way as a successful one: back on the shelf list with no
        // slot selected. Whether books moved is for the calling test to check. An assertion
        // failing in here leaves only this helper, and the test goes on.
        EXPECT_EQ(page->pageState(), tf::BookMenu::kChoosePlace);
        EXPECT_EQ(page->selectedSlot(), -1);
    }
    BookSourcesDouble sources;
};

TEST_F(BookMenuTest, TheShelfListHasFiveSpareRowsAndTheCursorThirteenAtLeast) {
    shelve(0, "b2"), shelve(1, "b3"), shelve(2, "b4");
    tf::BookMenu* page = makePage();
    // Three books and five spare rows give 8 rows, but the cursor and the bar work with at least
    // 13. From 13 rows on the two agree, as with the 35 rows of the full shelf further down.
    EXPECT_EQ(page->shelfList().count, 8);
    ASSERT_NE(page->shelfScrollBar(), nullptr);
    EXPECT_EQ(page->shelfScrollBar()->total, 13) << "the bar counts the rows the cursor reaches";
    EXPECT_EQ(page->itemScrollBar(), nullptr) << "made with the item list";
    EXPECT_FALSE(sources.shelfDouble.autoShelving) << "no automatic shelving while the page is open";
    // The text shows the room left: the shelf's 20 less 2 + 3 + 4.
    EXPECT_STREQ(page->capacityText(), "11");
    page->onDecide();
    sounds.take();
    for (int i = 0; i < 12; ++i) page->onDown(false);
    EXPECT_EQ(page->shelfCursor(), 12);
    page->onDown(true);
    EXPECT_EQ(page->shelfCursor(), 12) << "a repeat stops at the end";
    page->onDown(false);
    EXPECT_EQ(page->shelfCursor(), 0) << "a press wraps";
    page->onUp(false);
    EXPECT_EQ(page->shelfCursor(), 12);
    // 12 steps, the held press at the end and the two wraps make 15. Unlike the code dial, this
    // list sounds even when the held key leaves the cursor where it is.
    EXPECT_EQ(sounds.take().size(), 15u) << "every move sounds";
}

// The page's one command is a menu list row the cursor stands beside; up and down wrap on it
// and sound though nothing moves, and the decide hands the cursor to the shelf list.
TEST_F(BookMenuTest, TheExchangeCommandIsAOneRowMenuListTheCursorStandsBeside) {
    tf::BookMenu* page = makePage();
    GuiMainMenuList* commands = page->commandList();
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(commands->count(), 1);
    EXPECT_EQ(commands->cursor(), 0);
    EXPECT_EQ(commands->getCursorId(), 0);
    EXPECT_FLOAT_EQ(commands->position.x, 0.0f);
    EXPECT_FLOAT_EQ(commands->position.y, 120.0f);
    ASSERT_NE(commands->itemText(0), nullptr);
    ASSERT_NE(commands->itemText(0)->textId, nullptr);
    // "本棚を入れ替える" as the game's Shift-JIS texts hold it.
    EXPECT_STREQ(commands->itemText(0)->textId, "\x96{\x92I\x82\xF0\x93\xFC\x82\xEA\x91\xD6\x82\xA6\x82\xE9");
    sounds.take();
    page->onDown(false);
    page->onUp(true);
    EXPECT_EQ(commands->cursor(), 0) << "one row: the wrap comes back to it";
    EXPECT_EQ(sounds.take().size(), 2u) << "each press sounds";
    const GuiActionObject::Vector row = listCursorPoint(*commands);
    GuiActionObject::Vector rect;
    page->getCursorRect(&rect);
    // The page's cursor takes its height from the list's own cursor point and stands to the left
    // of it, so moving the list moves the cursor too.
    EXPECT_FLOAT_EQ(rect.y, row.y) << "beside the command row";
    EXPECT_LT(rect.x, row.x);
    EXPECT_EQ(commands->activeStyle(), 1);
    EXPECT_EQ(commands->cursorFrame(), nullptr);
    page->onDecide();
    ASSERT_EQ(page->pageState(), tf::BookMenu::kChoosePlace);
    // Style 1 is the command being chosen, style 2 the one already decided; a cursor frame exists
    // only in the second case, as the page's cursor has by then moved down to the shelf list.
    EXPECT_EQ(commands->activeStyle(), 2) << "the decided command keeps its look while the shelf list is used";
    EXPECT_NE(commands->cursorFrame(), nullptr);
    page->getCursorRect(&rect);
    EXPECT_GT(rect.y, 200.0f) << "beside the shelf list's first row";
}

TEST_F(BookMenuTest, ExchangesMoveBooksBetweenTheBagAndTheShelf) {
    shelve(0, "b2"), shelve(1, "b3"), shelve(2, "b4");
    // "b2", "b3" and "b4" are each owned once and shelved once, so the item list leaves them out
    // and holds just "b1" and "b9".
    sources.bag = {{"b1", 1}, {"b2", 1}, {"b3", 1}, {"b4", 1}, {"b9", 1}};
    tf::BookMenu* page = makePage();
    EXPECT_STREQ(page->capacityText(), "11");
    // An empty shelf row for "b1" (the item list's first row).
    exchange(page, 5, 0);
    ASSERT_NE(page->itemList(), nullptr);
    EXPECT_EQ(page->itemList()->count, 2);  // b1 and b9 were not shelved
    EXPECT_STREQ(sources.shelfDouble.places[5].c_str(), "b1");
    EXPECT_STREQ(page->shelfList().names[5].c_str(), "b1");
    // The row is emptied and not removed, so the list keeps its two rows and "b9" stays in row 1
    // for the later exchange.
    EXPECT_TRUE(page->itemList()->names[0].isEmpty());
    EXPECT_EQ(sources.bag["b1"], 0);
    EXPECT_STREQ(page->capacityText(), "10");
    // Shelved "b2" for the now empty item row: back in the bag, in that row; its place empty.
    exchange(page, 0, 0);
    EXPECT_TRUE(sources.shelfDouble.places[0].isEmpty());
    EXPECT_STREQ(page->itemList()->names[0].c_str(), "b2");
    EXPECT_EQ(sources.bag["b2"], 2);
    EXPECT_STREQ(page->capacityText(), "12");
    // "b9" would take the shelf past its capacity: nothing changes.
    sources.shelfDouble.capacity = 13;  // 8 - 3 + 9 = 14
    exchange(page, 1, 1);
    EXPECT_STREQ(sources.shelfDouble.places[1].c_str(), "b3");
    EXPECT_EQ(sources.bag["b9"], 1);
    EXPECT_STREQ(page->itemList()->names[1].c_str(), "b9");
    // Leaving packs the shelf to the front and turns automatic shelving on again.
    page->onDecide();
    page->onCancel();
    EXPECT_EQ(page->pageState(), tf::BookMenu::kChoosePlace) << "the item list stays";
    EXPECT_NE(page->itemList(), nullptr);
    page->onCancel();
    EXPECT_EQ(page->pageState(), tf::BookMenu::kCommands);
    page->onCancel();
    EXPECT_EQ(page->pageState(), tf::BookMenu::kClosing);
    // Before leaving, the books stood in places 1, 2 and 5; packing keeps that order and puts them
    // in 0, 1 and 2.
    EXPECT_STREQ(sources.shelfDouble.places[0].c_str(), "b3");
    EXPECT_STREQ(sources.shelfDouble.places[1].c_str(), "b4");
    EXPECT_STREQ(sources.shelfDouble.places[2].c_str(), "b1");
    EXPECT_TRUE(sources.shelfDouble.places[3].isEmpty());
    EXPECT_TRUE(sources.shelfDouble.autoShelving);
    EXPECT_EQ(sounds.take().back(), "menu_cancel2");
}

TEST_F(BookMenuTest, AShelfRowPastTheThirtyTwoPlacesIsRefusedBeforeTheBookLeavesTheBag) {
    for (std::int32_t i = 0; i < 30; ++i) shelve(i, "b1");
    // Room enough for any thickness here, so that only the number of places can cause the refusal.
    sources.shelfDouble.capacity = 1000;
    // All thirty "b1" are on the shelf, which leaves "b5" as the first item row.
    sources.bag = {{"b1", 30}, {"b5", 1}};
    tf::BookMenu* page = makePage();
    EXPECT_EQ(page->shelfList().count, 35);
    EXPECT_EQ(page->shelfScrollBar()->total, 35);
    // With five spare rows the list shows 35 rows for 32 places, so row 33 can be chosen but has
    // no place behind it.
    exchange(page, 33, 0);
    EXPECT_EQ(sources.bag["b5"], 1) << "the book stays in the bag";
    EXPECT_STREQ(page->itemList()->names[0].c_str(), "b5");
    EXPECT_EQ(sources.shelfDouble.shelfBookCount(), 30);
    // An empty place within the shelf still takes it.
    exchange(page, 31, 0);
    EXPECT_STREQ(sources.shelfDouble.places[31].c_str(), "b5");
    EXPECT_EQ(sources.bag["b5"], 0);
}

TEST_F(BookMenuTest, ABagThatRefusesTheShelvedBookKeepsBothAsTheyWere) {
    shelve(0, "b2");
    sources.bag = {{"b2", 1}, {"b3", 1}};
    sources.refuse = "b2";
    tf::BookMenu* page = makePage();
    // The thickness allows this swap: 2 - 2 + 3 is well below 20. It fails only when "b2" is to go
    // back to the bag, by which time "b3" has already been taken out and has to be returned.
    exchange(page, 0, 0);
    EXPECT_STREQ(sources.shelfDouble.places[0].c_str(), "b2");
    EXPECT_EQ(sources.bag["b3"], 1) << "the new book went back";
    EXPECT_STREQ(page->itemList()->names[0].c_str(), "b3");
    EXPECT_STREQ(page->shelfList().names[0].c_str(), "b2");
    // Still 20 - 2: the shelf counts as it did before the attempt.
    EXPECT_STREQ(page->capacityText(), "18");
}

TEST_F(BookMenuTest, MoreThanOneHundredTwentyEightBooksAreCutWithAReport) {
    // 129 books, one more than the list holds. Counting the rows and filling the list are separate
    // steps, and each makes a report with its own wording.
    sources.bag = {{"b1", 100}, {"b2", 29}};
    tf::BookMenu* page = makePage();
    EXPECT_EQ(page->countBookRows(tf::BookListImpl::kItems), 128);
    EXPECT_NE(reports().find("本の数は128を超えていますよ！"), std::string::npos);
    // The first decide takes the command, the second a shelf row; only the latter builds the item
    // list.
    page->onDecide();
    page->onDecide();
    ASSERT_NE(page->itemList(), nullptr);
    EXPECT_EQ(page->itemList()->count, 128);
    // "b1" fills rows 0 to 99 and "b2" rows 100 to 127, so the one book cut off is the last "b2".
    EXPECT_STREQ(page->itemList()->names[127].c_str(), "b2");
    EXPECT_NE(reports().find("本の数は128を超えています！"), std::string::npos);
    // Below the cut nothing is reported.
    sources.bag = {{"b1", 3}};
    // The rows are counted from the bag on each call, so the smaller bag shows at once although
    // the open list was built from the larger one.
    EXPECT_EQ(page->countBookRows(tf::BookListImpl::kItems), 3);
    EXPECT_EQ(reports().find("128"), std::string::npos);
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// ---- the timetable page ----

TEST_F(FieldSmallMenusTest, TheTimetableTakesCancelOnceAndOnlyWhenOpen) {
    auto* page = new tf::TimeTableMenu(nullptr, 2);
    manager->addProduct(page);
    // The help text's name is made from the table number in the constructor, so it can be read
    // before the page has run a frame; the page numbered 7 below is never given to the manager at
    // all.
    EXPECT_STREQ(page->helpId(), "$fl_st_table_2");
    frame();
    page->onCancel();  // not open yet: ignored
    EXPECT_EQ(page->readiness(), tf::TimeTableMenu::kWaiting);
    EXPECT_TRUE(sounds.take().empty());
    page->open(false, true);
    for (int i = 0; i < 5 && page->readiness() == tf::TimeTableMenu::kWaiting; ++i) frame();
    // Cancel counts only between kReady and kLeft. The early one above changed neither state nor
    // sound, and the second one below finds the page already left.
    ASSERT_EQ(page->readiness(), tf::TimeTableMenu::kReady);
    page->onCancel();
    EXPECT_EQ(page->readiness(), tf::TimeTableMenu::kLeft);
    EXPECT_EQ(page->stateByte(), GuiProduct::kClosing) << "without a main menu the page closes itself";
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_cancel2"});
    page->onCancel();
    EXPECT_TRUE(sounds.take().empty()) << "once only";
    auto* other = new tf::TimeTableMenu(nullptr, 7);
    EXPECT_STREQ(other->helpId(), "$fl_st_table_7");
    delete other;
}

// ---- the information page ----

TEST(InformationRows, EachTextSplitsAtItsBreaksAndEveryEntryEndsBlank) {
    char title[] = "Spring@rfestival", time[] = "04/01", info[] = "Lanterns at the gate";
    char second[] = "Maintenance";
    tf::InformationEntry entries[2];
    // The second entry gets neither title nor time, and null fields must produce no rows: it adds
    // only its info row and the blank one.
    entries[0].title = title, entries[0].time = time, entries[0].info = info;
    entries[1].info = second;
    tf::InformationListImpl rows;
    rows.build(entries, 2);
    ASSERT_EQ(rows.rowCount(), 5 + 2);
    // Kind 0 is a title row, 1 the time, 2 the info text and -1 the blank row that ends an entry.
    // "@r" splits the first title into two rows of the same kind.
    const std::int32_t kinds[] = {0, 0, 1, 2, -1, 2, -1};
    const char* texts[] = {"Spring", "festival", "04/01", "Lanterns at the gate", "", "Maintenance", ""};
    for (std::int32_t i = 0; i < rows.rowCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.row(i)->kind, kinds[i]);
        char out[256];
        // The return value is true for title rows only, so it says what kind of row was read and
        // not whether the read succeeded.
        EXPECT_EQ(rows.rowText(i, out, sizeof out), kinds[i] == 0);
        EXPECT_STREQ(out, texts[i]);
    }
    // A row points back into the caller's array, so the entries must stay in place as long as the
    // rows are used. Both halves of a split title lead to the same entry.
    EXPECT_EQ(rows.row(1)->entry, &entries[0]);
    char out[256] = "x";
    // Row 7 is one past the last. The call returns false and still clears the buffer, so the
    // earlier "x" must be gone.
    EXPECT_FALSE(rows.rowText(7, out, sizeof out));
    EXPECT_STREQ(out, "");
    // A long piece is cut at 255 characters; a new build forgets the old rows.
    std::string longText(300, 'w');
    entries[0] = {};
    entries[0].info = longText.data();
    rows.build(entries, 1);
    ASSERT_EQ(rows.rowCount(), 2);
    rows.rowText(0, out, sizeof out);
    // 255 characters and the ending zero fill the buffer of 256 exactly.
    EXPECT_EQ(std::strlen(out), 255u);
    rows.build(nullptr, 0);
    EXPECT_EQ(rows.rowCount(), 0);
}

TEST_F(FieldSmallMenusTest, TheInformationPageScrollsItsRowsAndLeavesOnce) {
    auto* page = new tf::InformationMenu(nullptr);
    manager->addProduct(page);
    frame();
    ASSERT_TRUE(page->listBuilt());
    tf::InformationList* list = page->list();
    EXPECT_EQ(list->impl.rowCount(), 0) << "no downloaded information";
    ASSERT_NE(list->scrollBar, nullptr);
    // With no rows there is nothing to scroll, so the bar exists but is hidden; it appears once
    // the list has its thirty rows.
    EXPECT_TRUE(list->scrollBar->flags & kObjectHidden);
    EXPECT_FLOAT_EQ(list->position.x + list->scrollBar->position.x, 112.0f);
    // Thirty rows: ten entries of a title, a time and the blank row.
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i) texts.push_back("title " + std::to_string(i));
    std::vector<tf::InformationEntry> entries(10);
    char time[] = "today";
    // The pointers are taken only after all the titles have been added: a growing vector moves its
    // strings, and short ones keep their characters inside the object, so earlier pointers would
    // dangle.
    for (int i = 0; i < 10; ++i) entries[std::size_t(i)].title = texts[std::size_t(i)].data(), entries[std::size_t(i)].time = time;
    list->impl.build(entries.data(), 10);
    // The rows are changed behind the list's back, so the list is reset before its cells and its
    // bar are compared with the new rows.
    list->resetToTop();
    ASSERT_EQ(list->impl.rowCount(), 30);
    EXPECT_FALSE(list->scrollBar->flags & kObjectHidden);
    EXPECT_EQ(list->scrollBar->total, 30);
    auto* first = dynamic_cast<GuiLabel*>(list->cellAt(0)->getFirstChild());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->textId, "title 0");
    page->open(false, true);
    frame();
    sounds.take();
    // viewTop() gives the row a scroll is heading for as soon as the key is pressed, while top
    // follows over several frames. Each scroll is allowed to end before the next key.
    const auto settle = [&] {
        for (int i = 0; i < 30; ++i) frame(0.016f);
    };
    page->onUp(true);
    EXPECT_EQ(list->viewTop(), 0u) << "a repeat stops at the top";
    EXPECT_TRUE(sounds.take().empty());
    page->onUp(false);
    // The last top row is 6, which shows rows 6 to 29, so 24 rows fit in the view.
    EXPECT_EQ(list->viewTop(), 6u) << "a press wraps to the end";
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_cusor2"});
    settle();
    EXPECT_EQ(list->top, 6u);
    page->onDown(false);
    EXPECT_EQ(list->viewTop(), 0u) << "and back over the end";
    settle();
    page->onDown(false);
    EXPECT_EQ(list->viewTop(), 1u);
    settle();
    page->onRight();
    // A full page on from row 1 would pass the end, so the view stops at the last top row, 6; the
    // left key then returns from 6 to 0. Paging has a sound of its own.
    EXPECT_EQ(list->viewTop(), 6u);
    EXPECT_EQ(sounds.take().back(), "menu_page");
    settle();
    page->onLeft();
    EXPECT_EQ(list->viewTop(), 0u);
    settle();
    sounds.take();
    page->onCancel();
    page->onCancel();
    EXPECT_TRUE(page->isClosing());
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_cancel2"}) << "cancel twice closes once";
    page->onDown(false);
    // From row 0 a press would otherwise move to row 1, so an unchanged top shows that the closing
    // page ignores its keys.
    EXPECT_EQ(list->viewTop(), 0u) << "nothing once closing";
}

}  // namespace
}  // namespace vireo::gui::test
