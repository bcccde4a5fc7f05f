// The drawing context of a window: selection hands back the previous object, deletion is
// refused while an object is selected, and every primitive is recorded with the pen, brush
// and font in effect.
#include <gtest/gtest.h>
#include <plat/window/Draw.h>
#include <plat/window/DrawTesting.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>

#include <string>

namespace {

namespace pw = plat::window;
namespace rig = plat::window::testing;

// Gives each test one popup window. The rig is reset before the test as well as after it, so
// nothing left over can enter the object counts or the drawing journal.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        // The class comes first because createWindow refers to it by name.
        ASSERT_TRUE(pw::registerClass("Test.Draw", &pw::defWindowProc));
        window = pw::createWindow("Test.Draw", "", pw::style::kPopup, 0, 0, 320, 200, 0);
        ASSERT_NE(0, window);
    }
    void TearDown() override { rig::reset(); }
    pw::Window window = 0;
};

TEST_F(DrawTest, PrimitivesCarryTheSelectedObjects) {
    const pw::DrawContext dc = pw::getDrawContext(window);
    ASSERT_NE(0, dc);
    // Drawn before anything is selected, so the first journal record shows the defaults: a pen of
    // width 1 and a brush that is not hollow.
    ASSERT_TRUE(pw::lineTo(dc, 5, 6));  // initial pen, from (0, 0)
    const pw::DrawObject pen = pw::createPen(2, pw::rgb(128, 0, 0));
    const pw::DrawObject font = pw::createFont(13, pw::kCharsetShiftJis, pw::kFixedPitch, "face");
    const pw::DrawObject oldBrush = pw::selectObject(dc, pw::getStockObject(pw::StockObject::kHollowBrush));
    const pw::DrawObject oldPen = pw::selectObject(dc, pen);
    const pw::DrawObject oldFont = pw::selectObject(dc, font);
    EXPECT_NE(0, oldBrush);
    EXPECT_NE(0, oldPen);
    EXPECT_NE(0, oldFont);
    // The pen and the font count; the stock brush does not.
    EXPECT_EQ(2, rig::liveDrawObjects());
    EXPECT_FALSE(pw::deleteObject(pen));  // still selected

    ASSERT_TRUE(pw::ellipse(dc, 10, 20, 30, 40));
    // Moving leaves no journal record. It only sets where the next line starts, so that line's box
    // is 1, 2, 3, 4.
    ASSERT_TRUE(pw::moveTo(dc, 1, 2));
    ASSERT_TRUE(pw::lineTo(dc, 3, 4));
    pw::Point extent{};
    ASSERT_TRUE(pw::getTextExtent(dc, "abcd", 4, &extent));
    // Four characters at a height of 13 measure 4 * 13 / 2 = 26 wide. Halving the height to a
    // whole 6 for each character first would give 24.
    EXPECT_EQ((pw::Point{26, 13}), extent);
    // The count, not the end of the string, limits the text: the journal holds "abcd".
    ASSERT_TRUE(pw::textOut(dc, 7, 8, "abcdef", 4));

    // Putting the old objects back hands back the pen and the font and deselects them, which is
    // what lets the deletions below succeed.
    EXPECT_EQ(pen, pw::selectObject(dc, oldPen));
    EXPECT_EQ(font, pw::selectObject(dc, oldFont));
    pw::selectObject(dc, oldBrush);
    EXPECT_TRUE(pw::deleteObject(pen));
    EXPECT_TRUE(pw::deleteObject(font));
    EXPECT_FALSE(pw::deleteObject(font));
    EXPECT_EQ(0, rig::liveDrawObjects());
    // A context is released only through its own window. The refused call leaves it open for the
    // right one that follows.
    EXPECT_FALSE(pw::releaseDrawContext(window + 1, dc));
    EXPECT_TRUE(pw::releaseDrawContext(window, dc));
    EXPECT_FALSE(pw::lineTo(dc, 0, 0));
    EXPECT_EQ(0, rig::openDrawContexts());

    // Read after the release: the records outlive the context they were drawn through.
    const auto j = rig::drawJournal();
    ASSERT_EQ(4u, j.size());
    EXPECT_EQ(rig::DrawRecord::kLine, j[0].kind);
    EXPECT_EQ((pw::Rect{0, 0, 5, 6}), j[0].box);
    EXPECT_EQ(1, j[0].penWidth);
    EXPECT_FALSE(j[0].hollowBrush);
    EXPECT_EQ(rig::DrawRecord::kEllipse, j[1].kind);
    EXPECT_EQ((pw::Rect{10, 20, 30, 40}), j[1].box);
    EXPECT_EQ(2, j[1].penWidth);
    EXPECT_EQ(pw::rgb(128, 0, 0), j[1].penColour);
    EXPECT_TRUE(j[1].hollowBrush);
    EXPECT_EQ((pw::Rect{1, 2, 3, 4}), j[2].box);
    EXPECT_EQ(rig::DrawRecord::kText, j[3].kind);
    EXPECT_EQ("abcd", j[3].text);
    EXPECT_EQ("face", j[3].fontFace);
    EXPECT_EQ(13, j[3].fontHeight);
    EXPECT_EQ(pw::kCharsetShiftJis, j[3].charset);
    EXPECT_EQ(pw::kFixedPitch, j[3].pitch);
    EXPECT_EQ(window, j[3].window);
}

TEST_F(DrawTest, UnknownWindowsAndObjectsAreRefused) {
    EXPECT_EQ(0, pw::getDrawContext(window + 100));
    EXPECT_EQ(0, pw::selectObject(12345, pw::getStockObject(pw::StockObject::kHollowBrush)));
    const pw::DrawContext dc = pw::getDrawContext(window);
    EXPECT_EQ(0, pw::selectObject(dc, 999999));
    EXPECT_FALSE(pw::deleteObject(999999));
    EXPECT_TRUE(pw::deleteObject(pw::getStockObject(pw::StockObject::kHollowBrush)));  // stock stays
    pw::Point size{};
    EXPECT_FALSE(pw::getTextExtent(dc, nullptr, 3, &size));
    EXPECT_FALSE(pw::textOut(dc, 0, 0, "x", -1));
    // The context taken above is still open here, so reset itself has to close it.
    rig::reset();
    EXPECT_EQ(0, rig::openDrawContexts());
    EXPECT_TRUE(rig::drawJournal().empty());
}

}  // namespace
