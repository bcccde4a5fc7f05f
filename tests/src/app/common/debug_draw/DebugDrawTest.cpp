/*
 * The tests drive the debug drawing along its two routes: text and lines queued for the frame,
 * which drawPrintedText sends out and empties, and wrappers that draw at once inside a layer mode
 * (1 for primitives, 2 for text, 0 for none). Many calls do nothing unless the debug-draw switch
 * is on, and the queues, tables and option words are process-wide, so fixtures set them up and put
 * them back around each test. What reached the device is read from the probe's journal after mode
 * 0 has closed the open batch. Further sections cover a camera link over a loopback socket, timed
 * markers and messages, text layout, an overlap queue and a sample recorder.
 */
#include <app/common/debug_draw/DebugDraw.h>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vireo::debug;

// Two empty callbacks whose addresses differ, so a lookup can show which one was stored under a
// name.
void drawA(std::int32_t) {}
void drawB(std::int32_t) {}

// The registered groups live outside the fixture and are emptied before and after each test. The
// whole option word is saved, not just the switch, so the other bits also come back unchanged.
class DebugDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::debug::testing::resetDrawGroups();
        // Saved before the next line changes the switch; the other order would restore the changed
        // word.
        saved_ = vireo::debugOptionWord(vireo::kDebugDrawWord);
        vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    }
    void TearDown() override {
        vireo::debug::testing::resetDrawGroups();
        vireo::debug::testing::takeDrawnTexts();
        vireo::setDebugOptionWord(vireo::kDebugDrawWord, saved_);
    }
    std::uint32_t saved_ = 0;
};

// The cases run in order and build on each other: the second "Common" is refused because the first
// is there. A name of 32 characters is taken and one of 33 is not; empty and null names are
// refused.
TEST_F(DebugDrawTest, GroupsAreLimitedInNumberAndNameLength) {
    const std::string longest(32, 'n');
    struct Case {
        std::string name;
        bool added;
    } cases[] = {{"Common", true}, {"Common", false}, {"", false}, {longest, true}, {longest + "x", false}};
    for (const Case& c : cases) EXPECT_EQ(registerDrawGroup(c.name.c_str(), drawA), c.added) << c.name;
    EXPECT_FALSE(registerDrawGroup(nullptr, drawA));
    // "Common" and the 32-character name are already registered, so g0 to g5 bring the count to 2
    // + 6 = 8. "ninth" is then refused for number, not for its name.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(registerDrawGroup(("g" + std::to_string(i)).c_str(), drawB));
    EXPECT_FALSE(registerDrawGroup("ninth", drawB));  // 8 exist
    EXPECT_EQ(findDrawGroup("Common"), &drawA);
    EXPECT_EQ(findDrawGroup("g5"), &drawB);
    EXPECT_EQ(findDrawGroup("ninth"), nullptr);
}

TEST_F(DebugDrawTest, TextCallsKeepTheirLinesInOrder) {
    vireo::debug::testing::takeDrawnTexts();  // lines other tests left
    DebugDraw::drawText(1.0f, 2.0f, 0xFFFFFFFFu, "first");
    DebugDraw::printLine("second", -1);
    const auto lines = vireo::debug::testing::takeDrawnTexts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second");
    // Taking the lines also empties the list, so a second take finds nothing.
    EXPECT_TRUE(vireo::debug::testing::takeDrawnTexts().empty());
}

// A screen text keeps 231 bytes; a Shift_JIS pair that would lose its second byte goes whole.
TEST_F(DebugDrawTest, LongTextsAreCutWithoutSplittingAPair) {
    vireo::debug::testing::takeDrawnTexts();
    const std::string plain(300, 'a');
    // Counted from 0, the last byte kept is 230. The lead byte would fit there and its partner
    // would not, so the cut falls back to 230 bytes. "bbb" is a separate literal because a hex
    // escape would swallow the following b's as more digits.
    const std::string pairs = std::string(230, 'a') + "\x82\xa0" + "bbb";  // the pair at 230-231
    // One byte earlier the pair fills bytes 229 and 230 and just fits, so it stays and only "bbb"
    // is lost.
    const std::string exact = std::string(229, 'a') + "\x82\xa0" + "bbb";  // the pair at 229-230
    DebugDraw::drawText(0.0f, 0.0f, 0xFFFFFFFFu, plain.c_str());
    DebugDraw::printLine(pairs.c_str(), -1);
    DebugDraw::printLine(exact.c_str(), -1);
    // Exactly 231 bytes: the longest text that passes without a cut.
    DebugDraw::printLine(std::string(231, 'c').c_str(), -1);
    const auto lines = vireo::debug::testing::takeDrawnTexts();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(231, 'a'));
    EXPECT_EQ(lines[1], std::string(230, 'a'));
    EXPECT_EQ(lines[2], std::string(229, 'a') + "\x82\xa0");
    EXPECT_EQ(lines[3], std::string(231, 'c'));
}

TEST(DebugDrawHelpers, DoubleByteCodes) {
    // The edges of the accepted ranges: a lead byte alone from 0x81 to 0x9f or 0xe0 to 0xef, and
    // whole codes from 0x8140 to 0x9ffc and from 0xe040 to 0xeffc.
    for (std::uint32_t code : {0x81u, 0x9fu, 0xe0u, 0xefu, 0x8140u, 0x9ffcu, 0xe040u, 0xeffcu})
        EXPECT_TRUE(DebugDraw::isDoubleByteCode(code)) << std::hex << code;
    // Neighbours one step outside those edges, such as 0x80, 0xa0, 0x813f and 0x9ffd, with a few
    // codes further off. 0x100 is above one byte but has no valid lead byte.
    for (std::uint32_t code : {0x00u, 0x41u, 0x80u, 0xa0u, 0xdfu, 0xf0u, 0xffu, 0x100u, 0x813fu, 0x9ffdu, 0xa040u,
                               0xe03fu, 0xeffdu, 0xf040u})
        EXPECT_FALSE(DebugDraw::isDoubleByteCode(code)) << std::hex << code;
}

}  // namespace

// ---- The drawing wrappers over the engine's debug utility ----

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>
#include <util/lib_sys/DebugOptions.h>

namespace {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = Varn::Kiva::Engine::Math;
namespace probe = plat::gpu::testing;

// Gives the wrappers a device inside an open frame and scene, a 320 x 240 target, and the two
// engine objects that primitives and text go through. The debug-draw switch is left to the tests;
// TearDown turns it off whatever they did. Later fixtures derive from this one and must call its
// SetUp first and its TearDown last.
class DebugDrawWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::BeginFrame();
        target_ = RI::CreateTexture2D(320, 240, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        RI::SetColorTarget(0, target_->levelSurface);
        RI::BeginScene();
        // Made after the device and inside the scene. Tests read these objects directly to see the
        // nesting depths and the stored vertices.
        utility_ = new (Varn::Kiva::Engine::Memory::MakeTag("Test")) RI::Util::Utility();
        text_ = new (Varn::Kiva::Engine::Memory::MakeTag("Test")) RI::Util::DebugText::DebugTextManager(1200);
        // Last in SetUp, so the commands issued so far do not count as the test's own.
        probe::clearJournal();
    }
    void TearDown() override {
        // Closing the mode flushes the open batch through the text manager and the utility, so it
        // has to come before both are deleted. The target is likewise unbound before it is
        // destroyed.
        DebugDraw::selectLayerMode(0);
        vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, false);
        delete text_;
        delete utility_;
        RI::EndScene();
        RI::SetColorTarget(0, nullptr);
        RI::DestroyTexture(target_);
        RI::Finalize();
        probe::reset();
    }
    // Counts indexed and plain draws alike, since the shapes are not all sent the same way. A
    // batch that is still open does not show here until its mode is closed.
    static std::size_t DrawCount() {
        std::size_t n = 0;
        for (const probe::Entry& e : probe::journal())
            n += e.op == probe::Op::DrawUser || e.op == probe::Op::DrawIndexedUser;
        return n;
    }
    // Calls the wrappers one after another, mixing text and primitives, so one run crosses a
    // change of mode as well. The caller decides through the switch whether anything comes of it.
    static void DrawEverything() {
        const float c[4] = {1, 1, 0, 1};
        Math::Matrix44 m;
        m.setIdentity();
        const Math::Vector p(0, 0, 5, 1), axis(0, 1, 0, 0), extent(1, 1, 1, 0);
        DebugDraw::drawText2D(1, 2, "debug", c);
        DebugDraw::drawRectangle(0, 0, 10, 10, c, 1);
        DebugDraw::drawLine2D(0, 0, 10, 10, c);
        DebugDraw::drawSphere(m, 1.0f, c, true);
        DebugDraw::drawMarkerAt(p, 0.5f, c, false);
        DebugDraw::drawCylinder(p, axis, 2.0f, 0.5f, c, true);
        DebugDraw::drawBox(m, extent, c, true);
        DebugDraw::drawAxes(m, 1.0f);
        DebugDraw::drawLine(p, Math::Vector(1, 1, 1, 1), c);
        DebugDraw::selectLayerMode(0);  // closing the text mode flushes what it holds
    }
    RI::Texture* target_ = nullptr;
    RI::Util::Utility* utility_ = nullptr;
    RI::Util::DebugText::DebugTextManager* text_ = nullptr;
};

}  // namespace

TEST_F(DebugDrawWrappers, NothingDrawsWhileDebugDrawingIsOff) {
    DrawEverything();
    EXPECT_EQ(DrawCount(), 0u);
    // The mode stays 0 as well: with the switch off a wrapper leaves without opening a batch that
    // someone would have to close.
    EXPECT_EQ(DebugDraw::layerMode(), 0u);
}

// Follows the mode through a text and a line. The depths show that just one kind of batch is open
// at a time: text 1 and primitives 0, then the reverse.
TEST_F(DebugDrawWrappers, EachSelectsItsModeAndDraws) {
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    const float c[4] = {1, 1, 0, 1};
    DebugDraw::drawText2D(3, 4, "x", c);
    EXPECT_EQ(DebugDraw::layerMode(), 2u);
    EXPECT_EQ(utility_->TextDepth(), 1u);
    DebugDraw::drawLine2D(0, 0, 5, 5, c);  // leaves the text mode first: no fatal nesting
    EXPECT_EQ(DebugDraw::layerMode(), 1u);
    EXPECT_EQ(utility_->TextDepth(), 0u);
    EXPECT_EQ(utility_->PrimitiveDepth(), 1u);
    // Drops what the text and the line above have sent, so the count of 16 belongs to
    // DrawEverything alone.
    probe::clearJournal();
    DrawEverything();
    // text 1, rectangle 1, line 1, sphere 1, marker sphere 1, cylinder 3, box 4 strips,
    // axes 3, line 1
    EXPECT_EQ(DrawCount(), 16u);
}

// A debug-menu label in the rectangle form keeps its name and value and loses its markup:
// "ab@_cd@s5" stores the glyphs of "abcd" and its five spaces, not those of the marks.
TEST_F(DebugDrawWrappers, RectangleTextsLayTheirMarkupOut) {
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    const float c[4] = {1, 1, 1, 1};
    const Math::Vector a(0, 0, 0, 1), b(200, 16, 0, 1);
    const auto glyphs = [&](const char* text) {
        // Closing the mode first empties the stored vertices. Without it the second call would
        // count the first text's glyphs too and the comparisons would mean nothing.
        DebugDraw::selectLayerMode(0);
        DebugDraw::drawText2D(a, b, 3, text, c);
        return text_->StoredVertices();
    };
    // Nine characters, four letters and five spaces, written out by hand as the reference for the
    // marked-up form.
    const std::uint32_t plain = glyphs("abcd     ");
    ASSERT_GT(plain, 0u);
    EXPECT_EQ(glyphs("ab@_cd@s5"), plain);
    // Four letters against five characters: "@_" disappears completely, while a bare "_" is drawn
    // like any other character.
    EXPECT_LT(glyphs("ab@_cd"), glyphs("ab_cd")) << "the mark's characters stay out";
}

// Selecting the open mode again keeps its batch: two texts are one draw at the close, and a
// change of mode ends the old one before the new one begins.
TEST_F(DebugDrawWrappers, TheSameModeTwiceKeepsTheOpenBatch) {
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    const float c[4] = {1, 1, 1, 1};
    DebugDraw::drawText2D(1, 2, "a", c);
    DebugDraw::drawText2D(9, 2, "b", c);
    EXPECT_EQ(utility_->TextDepth(), 1u);
    // Text is collected while its mode stays open, so the device has seen nothing although two
    // texts were given.
    EXPECT_EQ(DrawCount(), 0u);  // nothing flushed yet
    DebugDraw::selectLayerMode(2);
    EXPECT_EQ(utility_->TextDepth(), 1u);
    EXPECT_EQ(DrawCount(), 0u);
    // The count of 1 read after this call is the batch of "a" and "b" together; with a draw for
    // each text it would be 2.
    DebugDraw::selectLayerMode(1);  // text ends (one draw of both glyphs), primitives begin
    EXPECT_EQ(DrawCount(), 1u);
    EXPECT_EQ(utility_->TextDepth(), 0u);
    EXPECT_EQ(utility_->PrimitiveDepth(), 1u);
    DebugDraw::selectLayerMode(1);
    EXPECT_EQ(utility_->PrimitiveDepth(), 1u);
    DebugDraw::selectLayerMode(0);
    EXPECT_EQ(utility_->PrimitiveDepth(), 0u);
    EXPECT_EQ(DebugDraw::layerMode(), 0u);
}

// The rectangle form places the text by its anchor cell, 6 pixels a byte and 12 high.
TEST(DebugDrawHelpers, RectangleTextsArePlacedByTheirAlignment) {
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    vireo::debug::testing::takeDrawnTextBoxes();
    const float c[4] = {1, 1, 1, 1};
    // A rectangle 100 wide and 40 high. "abcd" measures 4 x 6 = 24 by 12, which leaves 76 across
    // and 28 down to distribute.
    const Math::Vector a(10, 20, 0, 1), b(110, 60, 0, 1);
    // Alignments 0 to 8 run through a 3 x 3 grid row by row. For 4, the middle, x is 10 + 76 / 2 =
    // 48 and y is 20 + 28 / 2 = 34; for 8 both take the full rest, 86 and 48. Values outside the
    // grid, -1 and 9, behave like 0.
    struct Case {
        std::int32_t alignment;
        float x, y;
    } cases[] = {{0, 10, 20}, {4, 48, 34}, {5, 86, 34}, {8, 86, 48}, {6, 10, 48}, {-1, 10, 20}, {9, 10, 20}};
    for (const Case& k : cases) DebugDraw::drawText2D(a, b, k.alignment, "abcd", c);
    DebugDraw::drawText2D(a, b, 0, nullptr, c);
    const auto texts = vireo::debug::testing::takeDrawnTextBoxes();
    ASSERT_EQ(texts.size(), std::size(cases)) << "no text for null";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].x, cases[i].x) << cases[i].alignment;
        EXPECT_EQ(texts[i].y, cases[i].y) << cases[i].alignment;
    }
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, false);
    DebugDraw::drawText2D(a, b, 0, "off", c);
    EXPECT_TRUE(vireo::debug::testing::takeDrawnTextBoxes().empty());
    // This test has no fixture to clean up after it, so it drains the ordinary text list itself.
    vireo::debug::testing::takeDrawnTexts();
}

// Three sources in order of precedence: 1280 x 720 when nothing is set, then the configured
// screen, then the override, which wins although the configuration is still in place.
TEST(DebugDrawHelpers, TheViewportIsTheOverrideElseTheConfiguredScreen) {
    namespace Fw = Varn::Kiva::Engine::Fw::Framework;
    float v[4];
    DebugDraw::getViewport(v);
    // Holds only if no configuration is set when the test starts, so a test that sets one has to
    // take it back, as this one does at its end.
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0, 0, 1280, 720})) << "before a configuration";
    Fw::InitialConfiguration configuration(0, nullptr);
    configuration.screenWidth = 1600;
    configuration.screenHeight = 900;
    Fw::SetInitialConfiguration(&configuration);
    EXPECT_EQ(getScreenWidth(), 1600);
    EXPECT_EQ(getScreenHeight(), 900);
    DebugDraw::getViewport(v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0, 0, 1600, 900}));
    const float override[4] = {5, 6, 70, 80};
    vireo::debug::testing::setViewportOverride(override);
    DebugDraw::getViewport(v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{5, 6, 70, 80}));
    // Both settings are process-wide and were given pointers to locals, so they are withdrawn
    // before those locals go out of scope.
    vireo::debug::testing::setViewportOverride(nullptr);
    Fw::SetInitialConfiguration(nullptr);
}

TEST(DebugDrawHelpers, ColourAndAnchors) {
    const float c[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    const std::uint32_t packed = DebugDraw::toColor32(c);
    // The first component lands in the lowest byte: 0.2 x 255 = 51 = 0x33, 0.4 gives 0x66, 0.6
    // gives 0x99 and 1.0 gives 0xFF at the top.
    EXPECT_EQ(packed, 0xFF996633u);  // bytes 33 66 99 FF
    // The types pick a point on a 3 x 3 grid over 100 x 50. Type 4 is the middle, 50 and 25; 9 and
    // 200 are outside the grid and fall back to the top left corner.
    struct Case {
        std::uint32_t type;
        float x, y;
    } cases[] = {{0, 0, 0}, {1, 50, 0}, {2, 100, 0}, {4, 50, 25}, {8, 100, 50}, {9, 0, 0}, {200, 0, 0}};
    for (const Case& k : cases) {
        // The position 7, 7 is overwritten by the anchor plus the offsets, while the size is added
        // to: 10 + 3 = 13 and 20 + 4 = 24. For type 4 the position becomes 51, 27.
        float rect[4] = {7, 7, 10, 20};
        DebugDraw::anchorRect(rect, k.type, 100.0f, 50.0f, 1.0f, 2.0f, 3.0f, 4.0f);
        EXPECT_EQ(rect[0], k.x + 1.0f) << k.type;
        EXPECT_EQ(rect[1], k.y + 2.0f) << k.type;
        EXPECT_EQ(rect[2], 13.0f);
        EXPECT_EQ(rect[3], 24.0f);
    }
    EXPECT_EQ(DebugDraw::addTimedPosition(1.0f, Math::Vector(), c, 1.0f, 0), nullptr);
    // No framework here, so no effects world to switch.
    EXPECT_FALSE(DebugDraw::setEffectsRunning(false));
    EXPECT_FALSE(DebugDraw::setEffectsRunning(true));
}

// Printed text waits for the frame: the heading first, then each line 12 pixels further down
// and each placed text at its place, in its colour (0xAARRGGBB given, red first drawn), all
// in one draw of the debug text; the queue is empty afterwards.
TEST_F(DebugDrawWrappers, PrintedTextIsDrawnUnderTheHeadingAndOnlyOnce) {
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    // The print position survives from one test to the next. Without the reset the expected rows
    // 16 and 28 would depend on what ran before.
    DebugDraw::resetPrintLine();
    DebugDraw::printLine("ab", std::int32_t(0xff50ff80u));
    DebugDraw::drawText(100.0f, 50.0f, 0x80112233u, "c");
    DebugDraw::printLine("d", -1);
    // Nothing has been drawn yet; the journal is cleared so that the draws found below come from
    // drawPrintedText.
    probe::clearJournal();
    DebugDraw::drawPrintedText("H");
    std::vector<probe::Entry> draws;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::DrawUser) draws.push_back(e);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].stride, 12u);
    // Five glyphs of six vertices at 12 bytes make 360 bytes. A sixth glyph or a missing one shows
    // here before the offsets below are used.
    ASSERT_EQ(draws[0].vertices.size(), 5u * 6 * 12);  // H, a, b, c, d: six vertices each
    struct Glyph {
        std::int16_t x, y;
        std::uint8_t colour[4];
    };
    // The heading stands at 16 - 12 = 4. "b" is one cell of 6 pixels right of "a", at 38. "d" is
    // at 16 + 12 = 28: the text placed at 100, 50 in between did not move the print position.
    const Glyph expected[5] = {{32, 4, {255, 255, 255, 255}},  // the heading, above the first line
                               {32, 16, {0x50, 0xff, 0x80, 0xff}},
                               {38, 16, {0x50, 0xff, 0x80, 0xff}},
                               {100, 50, {0x11, 0x22, 0x33, 0x80}},
                               {32, 28, {255, 255, 255, 255}}};
    for (int g = 0; g < 5; ++g) {
        SCOPED_TRACE(g);
        const std::uint8_t* v = draws[0].vertices.data() + g * 6 * 12;  // the glyph's first corner
        std::int16_t x, y;
        // The vertices are plain bytes, so the coordinates are copied out rather than read through
        // a cast pointer, which would break the aliasing rules.
        std::memcpy(&x, v, 2);
        std::memcpy(&y, v + 2, 2);
        EXPECT_EQ(x, expected[g].x);
        EXPECT_EQ(y, expected[g].y);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[4 + i], expected[g].colour[i]) << i;
    }
    probe::clearJournal();
    // A null heading draws none, and the queue was emptied by the first call, so a second pass has
    // nothing to send.
    DebugDraw::drawPrintedText(nullptr);
    EXPECT_EQ(DrawCount(), 0u);
}

// Lines given outside the frame's scene wait in the frame's line list while debug drawing
// is on and are drawn, one line each, with the printed text; the list is empty afterwards.
TEST_F(DebugDrawWrappers, ScreenLinesWaitForTheFrameAndAreDrawnOnce) {
    const float c[4] = {1, 0, 0, 1};
    // Given with the switch off, this line is lost, not kept for later: the two lines found
    // further down are the ones added after switching on.
    DebugDraw::addScreenLine(0, 0, 10, 10, c);
    EXPECT_TRUE(DebugDraw::screenLines().empty()) << "debug drawing is off";
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    DebugDraw::addScreenLine(0, 0, 160, 120, c);
    DebugDraw::addScreenLine(5, 6, 7, 8, c);
    // A copy of the list, so its values can still be read once the draw has emptied the original.
    const std::vector<DebugDraw::ScreenLine> lines = DebugDraw::screenLines();
    ASSERT_EQ(lines.size(), 2u);
    // Field checks at opposite ends of the second line: x0 comes from the first argument, 5, and
    // y1 from the fourth, 8.
    EXPECT_EQ(lines[1].x0, 5.0f);
    EXPECT_EQ(lines[1].y1, 8.0f);
    EXPECT_EQ(DrawCount(), 0u) << "nothing is drawn before the frame's text";
    DebugDraw::drawPrintedText(nullptr);
    std::vector<probe::Entry> draws;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::DrawUser) draws.push_back(e);
    ASSERT_EQ(draws.size(), 2u);
    for (const probe::Entry& e : draws) {
        // The entry's value is the primitive count. One line with two vertices in each draw means
        // that the two lines were sent separately, not merged.
        EXPECT_EQ(e.value, 1u) << "one line";
        EXPECT_EQ(e.vertices.size(), 2u * e.stride);
    }
    EXPECT_TRUE(DebugDraw::screenLines().empty());
    probe::clearJournal();
    // A second pass sends nothing, which shows that the first one used the list up.
    DebugDraw::drawPrintedText(nullptr);
    EXPECT_EQ(DrawCount(), 0u);
}

// On the performing device the printed text reaches the pixels: without a font the glyph
// cell of "H" is drawn in the default (all-white) texture, 12 x 12 pixels above the first line.
TEST_F(DebugDrawWrappers, PrintedTextReachesThePixelsOnVulkan) {
    ASSERT_EQ(plat::gpu::deviceBackend(), plat::gpu::Backend::Vulkan) << "no Vulkan device";
    // An opaque black background, so that white pixels can come only from the glyph drawn next.
    RI::Clear(1, std::array<float, 4>{0, 0, 0, 1}.data(), 1.0f, 0);
    DebugDraw::drawPrintedText("H");
    const plat::gpu::Surface* pixels = target_->levelSurface->surface;
    std::size_t white = 0, whiteOutside = 0;
    // The scan covers 56 x 40 pixels, more than the cell itself, so a glyph that is shifted or too
    // large is counted in whiteOutside instead of going unnoticed.
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 56; ++x) {
            const plat::gpu::Color c = pixels->ReadPixel(x, y);
            const bool isWhite = c.r > 0.99f && c.g > 0.99f && c.b > 0.99f;
            // The cell spans x 32 to 43 and y 4 to 15, with the upper bounds excluded: 12 x 12 =
            // 144 pixels, the count expected below.
            const bool inside = x >= 32 && x < 44 && y >= 4 && y < 16;
            white += isWhite && inside;
            whiteOutside += isWhite && !inside;
        }
    EXPECT_EQ(white, 144u);
    EXPECT_EQ(whiteOutside, 0u);
}

#include <app/common/debug_draw/CameraExportLink.h>

#include <chrono>
#include <future>
#include <thread>

namespace camera_export_link_test {

using vireo::debug::CameraExportLink;
namespace net = plat::net;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// A listening tool on a loopback port, and the link connected to it.
class CameraExportLinkTest : public ::testing::Test {
protected:
    // Binding to port 0 lets the system choose a free port, which localAddress then reads back.
    // The link can connect before the accept is called, on this same thread, because a listening
    // socket queues incoming connections.
    void SetUp() override {
        listener_ = net::createTcpSocket();
        ASSERT_NE(listener_, net::kInvalidSocket);
        ASSERT_TRUE(net::bindSocket(listener_, net::loopback(0)));
        ASSERT_TRUE(net::listenOn(listener_, 1));
        net::Address bound;
        ASSERT_TRUE(net::localAddress(listener_, &bound));
        ASSERT_TRUE(link_.connect(net::loopback(bound.port)));
        tool_ = net::acceptConnection(listener_, nullptr, 5000);
        ASSERT_NE(tool_, net::kInvalidSocket);
    }
    void TearDown() override {
        // The link goes first, then the tool's end, then the listener. The tool's socket is tested
        // because an ASSERT in SetUp may have stopped before the accept, and TearDown runs all the
        // same.
        link_.disconnect();
        if (tool_ != net::kInvalidSocket) net::closeSocket(tool_);
        net::closeSocket(listener_);
    }
    static Matrix44 OriginCamera() {
        Matrix44 m;
        m.setIdentity();  // right +x, up +y, forward +z, at the origin
        return m;
    }
    // Reads from the tool's side until a line ends or 5 s pass, in pieces of at most piece bytes.
    std::string ReadLine(std::size_t piece) {
        std::string got;
        char buffer[64];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((got.empty() || got.back() != '\n') && std::chrono::steady_clock::now() < deadline) {
            // At most 64 bytes at a time, whatever piece says, and at most 100 ms of waiting, so
            // that the deadline is looked at again. A negative result just goes round the loop; 0
            // means the other side has closed, and ends it.
            const int n = net::receive(tool_, buffer, std::min(piece, sizeof buffer), 100);
            if (n > 0) got.append(buffer, std::size_t(n));
            if (n == 0) break;
        }
        return got;
    }
    net::Socket listener_ = net::kInvalidSocket, tool_ = net::kInvalidSocket;
    CameraExportLink link_;
};

// The text for a camera at the origin looking along +z with 60 degrees: the centre of interest is
// the position plus forward, 0 0 1. The angle is written as 53.333, which is 60 x 8 / 9.
constexpr const char* kOriginCommand =
    "camera -e -position 0.000 0.000 0.000 -worldCenterOfInterest 0.000 0.000 1.000 -worldUp 0.000 1.000 0.000 "
    "-horizontalFieldOfView 53.333 -horizontalFilmAperture 1.280 -verticalFilmAperture 0.72 persp;\n";

TEST_F(CameraExportLinkTest, TheRingKeepsFifteenAndAClosedSocketQueuesNothing) {
    // The return value tells the caller whether the entry was taken: true for 0 to 14 and false
    // for 15. A full ring refuses the new entry and does not overwrite an old one.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(link_.push(OriginCamera(), float(i)), i < 15) << i;
    EXPECT_EQ(link_.count(), 15);
    CameraExportLink::Entry e{};
    ASSERT_TRUE(link_.pop(e));
    EXPECT_EQ(e.fovDegrees, 0.0f);  // the oldest first; the sixteenth was the one dropped
    // The pop made room for one, so a push works again and the ring is back at fifteen.
    EXPECT_TRUE(link_.push(OriginCamera(), 99.0f));
    // Emptied before disconnecting, so the refusal that follows is due to the closed socket and
    // not to a full ring.
    link_.clear();
    link_.disconnect();
    EXPECT_FALSE(link_.connected());
    EXPECT_FALSE(link_.push(OriginCamera(), 1.0f));
    EXPECT_EQ(link_.count(), 0);
    EXPECT_FALSE(link_.sendNext());
}

TEST_F(CameraExportLinkTest, TheCommandIsTheCameraAsTheToolsTextAndArrivesWholeInSmallPieces) {
    char text[CameraExportLink::kCommandBytes];
    const CameraExportLink::Entry origin{OriginCamera(), 60.0f};
    // The returned length leaves out the terminating zero, like strlen.
    EXPECT_EQ(CameraExportLink::formatCommand(origin, text), std::strlen(kOriginCommand));
    EXPECT_STREQ(text, kOriginCommand);
    // A moved, turned camera: the centre of interest is position + forward, up is the up row.
    Matrix44 m = OriginCamera();
    // Row 1 is up, row 2 forward and row 3 the position. With forward 0 -1 0 the centre of
    // interest is 1.5, 2 - 1 = 1, -3.25. The angle of 90 is written as 80, the same 8 / 9.
    m.row[1] = {0.0f, 0.0f, 1.0f, 0.0f};
    m.row[2] = {0.0f, -1.0f, 0.0f, 0.0f};
    m.row[3] = {1.5f, 2.0f, -3.25f, 1.0f};
    CameraExportLink::formatCommand({m, 90.0f}, text);
    EXPECT_NE(std::strstr(text, "-position 1.500 2.000 -3.250 -worldCenterOfInterest 1.500 1.000 -3.250 "
                                "-worldUp 0.000 0.000 1.000 -horizontalFieldOfView 80.000 "),
              nullptr)
        << text;

    ASSERT_TRUE(link_.push(OriginCamera(), 60.0f));
    // sendNext waits for the tool's reply, so it runs on a thread of its own while this one plays
    // the tool. Called here directly it would wait for an answer that nobody could send.
    auto sender = std::async(std::launch::async, [&] { return link_.sendNext(); });
    // Read in pieces of seven bytes, the command spans many receives and still has to come out
    // complete and in order.
    EXPECT_EQ(ReadLine(7), kOriginCommand);  // a tool reading 7 bytes at a time
    // The answer is what releases the sender; the wait on the future then has a bound, so a sender
    // that stays stuck is reported as a failure.
    ASSERT_EQ(net::sendAll(tool_, "ok\n", 3), 3);
    ASSERT_EQ(sender.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(sender.get());
    EXPECT_EQ(link_.count(), 0);
}

TEST_F(CameraExportLinkTest, ASilentToolHoldsUpNeitherThePushesNorTheSenderForLong) {
    ASSERT_TRUE(link_.push(OriginCamera(), 60.0f));
    auto sender = std::async(std::launch::async, [&] { return link_.sendNext(); });
    EXPECT_EQ(ReadLine(256), kOriginCommand);  // the tool takes the command and never answers
    // The sender waits for the reply outside the lock: the scene's pushes go on meanwhile.
    auto pusher = std::async(std::launch::async, [&] {
        for (int i = 0; i < 5; ++i)
            if (!link_.push(OriginCamera(), float(i))) return false;
        return true;
    });
    ASSERT_EQ(pusher.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(pusher.get());
    // The reply wait ends after a second.
    ASSERT_EQ(sender.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // A missing reply does not count as a failed send: the command went out, and sendNext returns
    // true.
    EXPECT_TRUE(sender.get());
    // The entry that was sent has left the ring and the five pushed during the wait are in it: 1 -
    // 1 + 5.
    EXPECT_EQ(link_.count(), 5);
}

// The socket is closed while the sender thread waits on it for a silent tool's reply: the
// close wakes the wait and waits for the sender, so no wait is left on a closed number (the
// thread sanitizer reported the close racing the receive). Without the wake the sender would
// sleep out the whole reply wait.
TEST_F(CameraExportLinkTest, ADisconnectWakesTheSenderWaitingForAReplyAndClosesAfterIt) {
    ASSERT_TRUE(link_.push(OriginCamera(), 60.0f));
    auto sender = std::async(std::launch::async, [&] { return link_.sendNext(); });
    EXPECT_EQ(ReadLine(256), kOriginCommand);  // the sender is past its send, waiting
    // Called from this thread while the sender sits in its receive. Reading the whole command
    // first makes sure that the sender has got that far.
    link_.disconnect();
    EXPECT_FALSE(link_.connected());
    // Half the reply wait is the limit. A sender that was not woken would need the full time and
    // miss it, so the check tells a wake from a timeout.
    ASSERT_EQ(sender.wait_for(std::chrono::milliseconds(CameraExportLink::kReplyWaitMs / 2)),
              std::future_status::ready);
    EXPECT_TRUE(sender.get());
    char buffer[8];
    // A receive of 0 bytes is the orderly end of a TCP connection, so the link's side was really
    // closed and not just marked as such.
    EXPECT_EQ(net::receive(tool_, buffer, sizeof buffer, 5000), 0);  // the tool sees the end
}

TEST(CameraExportLinkAloneTest, NoToolListeningLeavesTheSocketClosed) {
    // Binding and closing again yields a port number that was free a moment ago and has no
    // listener, so the connect is refused without depending on a fixed number.
    net::Socket probe = net::createTcpSocket();
    ASSERT_TRUE(net::bindSocket(probe, net::loopback(0)));
    net::Address free;
    ASSERT_TRUE(net::localAddress(probe, &free));
    net::closeSocket(probe);  // nobody listens on this port now
    CameraExportLink link;
    EXPECT_FALSE(link.connect(net::loopback(free.port)));
    EXPECT_FALSE(link.connected());
    // A link that failed to connect takes no entries, the same as one that was disconnected.
    EXPECT_FALSE(link.push(Matrix44(), 1.0f));
}

// The scene pushes on the main thread while the link takes entries on its own: each entry
// arrives once, in order, whatever the interleaving. The bound is one only a stuck ring
// reaches: on a loaded machine either thread may wait long for a core.
TEST_F(CameraExportLinkTest, APusherAndTheSenderThreadPassEveryEntryInOrder) {
    // Far more entries than the ring's fifteen places, so the positions wrap round many times and
    // both the full and the empty case can turn up.
    constexpr int kEntries = 2000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Shared by both threads, hence atomic. The vector needs no lock: the sender thread alone
    // touches it until the join.
    std::atomic<bool> late{false};
    std::vector<float> taken;
    // This thread pops entries itself in place of sendNext, so the ring is tested without the
    // socket's timing. It stops at the full count or when the other side gives up.
    std::thread sender([&] {
        CameraExportLink::Entry e{};
        while (static_cast<int>(taken.size()) < kEntries && !late.load())
            if (link_.pop(e))
                taken.push_back(e.fovDegrees);
            else
                std::this_thread::yield();
    });
    Matrix44 m;
    m.setIdentity();
    for (int i = 0; i < kEntries;) {
        // The index moves on only after a push was accepted, so a full ring delays an entry but
        // does not skip it.
        if (link_.push(m, float(i)))
            ++i;
        else
            std::this_thread::yield();  // full: let the sender run
        if (std::chrono::steady_clock::now() > deadline) {
            late.store(true);
            break;
        }
    }
    // Joined before anything is checked: it ends the other thread's use of the vector, and a
    // failing ASSERT would otherwise leave the function with the thread still running.
    sender.join();
    ASSERT_FALSE(late.load());
    ASSERT_EQ(static_cast<int>(taken.size()), kEntries);
    // The values are whole numbers well inside the exact range of a float, so they can be compared
    // for equality. Position i holding i shows order, completeness and no repeats at once.
    for (int i = 0; i < kEntries; ++i) ASSERT_EQ(taken[i], float(i));
    EXPECT_EQ(link_.count(), 0);
}

}  // namespace camera_export_link_test

// ---- Timed position markers and the text list's lock ----

#include <plat/os/Clock.h>

#include <thread>

namespace debug_draw_timers_test {

using vireo::debug::DebugDraw;
namespace Math = Varn::Kiva::Engine::Math;

// The marker table is process-wide, so it is emptied on both sides. The manual clock moves only
// when a test advances it, which makes the expiry exact to the millisecond. The base SetUp runs
// first to provide the device that the markers are drawn on.
class PositionTimerTest : public DebugDrawWrappers {
protected:
    void SetUp() override {
        DebugDrawWrappers::SetUp();
        DebugDraw::drawPositionTimer().clear();
        vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    }
    void TearDown() override {
        DebugDraw::drawPositionTimer().clear();
        DebugDrawWrappers::TearDown();
    }
    plat::os::testing::ManualClock clock_;
    const Math::Vector from_{1, 2, 3, 1}, to_{4, 5, 6, 1};
};

TEST_F(PositionTimerTest, MarkersFillTheFirstFreeSlotsUntilAllSixtyFourAreUsed) {
    DebugDraw::PositionTimer* first = DebugDraw::addDebugPositionTimer(1000, from_, to_, "n", "t");
    ASSERT_NE(first, nullptr);
    // The two points have different coordinates, so these checks show which argument went where: y
    // = 2 is from the first and z = 6 from the second.
    EXPECT_EQ(first->position.y, 2.0f);
    EXPECT_EQ(first->target.z, 6.0f);
    // The colour is not passed in. Four components that add up to 4 are the full white used as the
    // default.
    EXPECT_EQ(first->colour[0] + first->colour[1] + first->colour[2] + first->colour[3], 4.0f);
    // Starts at 1 because the first marker already holds a slot: 63 more make 64, and the next one
    // gets null.
    for (int i = 1; i < 64; ++i) ASSERT_NE(DebugDraw::addDebugPositionTimer(1000, from_, to_, "n", "t"), nullptr) << i;
    EXPECT_EQ(DebugDraw::addDebugPositionTimer(1000, from_, to_, "full", "t"), nullptr);
    EXPECT_EQ(DebugDraw::drawPositionTimer().usedCount(), 64);
    // Names and texts are cut, not overrun.
    DebugDraw::drawPositionTimer().clear();
    const std::string longText(200, 'x');
    DebugDraw::PositionTimer* cut = DebugDraw::addDebugPositionTimer(10, from_, to_, longText.c_str(), longText.c_str());
    ASSERT_NE(cut, nullptr);
    // The name keeps 31 characters and the text 63, each with its terminating zero, although both
    // were given the same 200.
    EXPECT_EQ(std::string(cut->name), std::string(31, 'x'));
    EXPECT_EQ(std::string(cut->text), std::string(63, 'x'));
}

TEST_F(PositionTimerTest, NothingIsRecordedWhileDebugDrawingIsOff) {
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, false);
    // Callers have to expect null here as well as for a full table, and no slot is used up.
    EXPECT_EQ(DebugDraw::addDebugPositionTimer(1000, from_, to_, "n", "t"), nullptr);
    EXPECT_EQ(DebugDraw::drawPositionTimer().usedCount(), 0);
}

TEST_F(PositionTimerTest, AMarkerDrawsUntilItsTimeIsUpAndItsSlotIsThenFree) {
    ASSERT_NE(DebugDraw::addDebugPositionTimer(500, from_, to_, "short", ""), nullptr);
    ASSERT_NE(DebugDraw::addDebugPositionTimer(2000, from_, to_, "long", ""), nullptr);
    EXPECT_EQ(DebugDraw::drawPositionTimer().draw(), 2);
    // The markers leave a mode open. Closing it sends the batched part to the device, so the count
    // below is complete.
    DebugDraw::selectLayerMode(0);
    EXPECT_GT(DrawCount(), 0u);  // lines and spheres reached the device
    // At 499 ms both markers are still drawn; one more millisecond reaches 500 and the short one
    // is gone. The end time itself no longer belongs to the marker's life.
    clock_.AdvanceMilliseconds(499);
    EXPECT_EQ(DebugDraw::drawPositionTimer().draw(), 2);
    clock_.AdvanceMilliseconds(1);
    EXPECT_EQ(DebugDraw::drawPositionTimer().draw(), 1);
    // The draw that finds a marker expired also frees its slot, so the table shrinks without a
    // separate clean-up call.
    EXPECT_EQ(DebugDraw::drawPositionTimer().usedCount(), 1);
    // The freed slot is the first again.
    DebugDraw::PositionTimer* again = DebugDraw::addDebugPositionTimer(100, from_, to_, "again", "");
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->name, "again");
    // The clock now stands at 500 + 1500 = 2000: the long marker ends exactly here, and "again",
    // due at 600, ended before.
    clock_.AdvanceMilliseconds(1500);
    EXPECT_EQ(DebugDraw::drawPositionTimer().draw(), 0);
    probe::clearJournal();
    DebugDraw::drawPositionTimer().draw();
    DebugDraw::selectLayerMode(0);
    EXPECT_EQ(DrawCount(), 0u);
}

// Four threads print at once and the debug pass takes the list meanwhile: every line is kept
// or taken exactly once and none is torn (the list's lock). Bounded: 4 x 50 lines.
TEST(DebugTextListLockTest, PrintsFromSeveralThreadsAreKeptWhole) {
    const std::uint32_t saved = vireo::debugOptionWord(vireo::kDebugDrawWord);
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    vireo::debug::testing::takeDrawnTexts();
    std::vector<std::string> seen;
    std::atomic<bool> done{false};
    // Takes lines while the others print, so that the list is emptied in the middle of their work.
    // Until the join this thread alone writes to seen.
    std::thread taker([&] {
        while (!done.load()) {
            auto part = vireo::debug::testing::takeDrawnTexts();
            seen.insert(seen.end(), part.begin(), part.end());
        }
    });
    std::vector<std::thread> printers;
    for (int t = 0; t < 4; ++t)
        printers.emplace_back([t] {
            // Numbers are t x 100 + i, so thread 2 prints 200 to 249. No two lines are the same,
            // and a text found twice must have been taken twice.
            for (int i = 0; i < 50; ++i) DebugDraw::printLine(("line-" + std::to_string(t * 100 + i)).c_str(), -1);
        });
    // The order counts: first the printers finish, then the taker is told to stop and joined, and
    // the last take below collects what came in after its final round.
    for (std::thread& p : printers) p.join();
    done.store(true);
    taker.join();
    auto rest = vireo::debug::testing::takeDrawnTexts();
    seen.insert(seen.end(), rest.begin(), rest.end());
    ASSERT_EQ(seen.size(), 200u);
    // Sorted first because std::unique finds only neighbouring duplicates.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    // A torn line would not start with the prefix; together with the count of 200 and the missing
    // duplicates, this shows that the lines arrived whole.
    for (const std::string& line : seen) EXPECT_EQ(line.rfind("line-", 0), 0u) << line;
    vireo::setDebugOptionWord(vireo::kDebugDrawWord, saved);
}

}  // namespace debug_draw_timers_test

// ---- The text layout in a rectangle ----

namespace debug_text_layout_test {

using vireo::debug::DebugDraw;
namespace Math = Varn::Kiva::Engine::Math;

// A laid-out piece with its own copy of the text. Coordinates are compared exactly, which works
// because the expected positions are whole numbers.
struct Piece {
    std::string text;
    float x, y;
    bool operator==(const Piece& o) const { return text == o.text && x == o.x && y == o.y; }
};
// Lets a failed comparison print the pieces as text and position instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Piece& p) { return os << '"' << p.text << "\"@" << p.x << ',' << p.y; }

// Lays the text out in a rectangle starting at 0, 0. The pieces hold just an offset and a length
// into the expanded buffer, which is local, so the texts are copied out before returning.
std::vector<Piece> Layout(const std::string& text, std::int32_t alignment, float x1 = 100.0f, float y1 = 100.0f) {
    char expanded[DebugDraw::kExpandedBytes];
    DebugDraw::LaidOutPiece pieces[DebugDraw::kMaxPieces];
    const std::int32_t n = DebugDraw::layoutText(text.c_str(), 0.0f, 0.0f, x1, y1, alignment, expanded, pieces);
    std::vector<Piece> out;
    for (std::int32_t p = 0; p < n; ++p)
        out.push_back({std::string(expanded + pieces[p].offset, pieces[p].length), pieces[p].x, pieces[p].y});
    return out;
}

TEST(DebugTextLayoutTest, MarkupAndAlignmentPlaceThePieces) {
    const struct {
        std::string text;
        std::int32_t alignment;
        std::vector<Piece> pieces;
    } cases[] = {
        {"ab@s3cd", 2, {{"ab   cd", 58, 0}}},             // seven columns at the right edge
        {"abc", 4, {{"abc", 41, 44}}},                     // centred both ways
        {"abc", 6, {{"abc", 0, 88}}},                      // bottom left
        {"abc", 9, {{"abc", 0, 0}}},                       // no such alignment: the origin
        {"ab@_cd", -1, {{"abcd", 0, 0}}},                  // ... with the pieces joined
        {"ab@_cd@_ef", 0, {{"ab", 0, 0}, {"cd", 44, 0}, {"ef", 88, 0}}},  // two marks share the gap
        {"ab@tc", 0, {{"ab      c", 0, 0}}},              // to the next multiple of 8 columns
        {"abcdefgh@tc", 0, {{"abcdefgh        c", 0, 0}}},
        {"a@@b@xc", 0, {{"a@bxc", 0, 0}}},                // "@" and a character: the character
        {"\x82\xa0", 2, {{"\x82\xa0", 88, 0}}},            // a pair is two columns
        {"abc@", 0, {{"abc", 0, 0}}},                     // a lone "@" at the end is dropped
        {"abc\x82", 0, {{"abc", 0, 0}}},                  // and so is a lone lead byte
        {"", 1, {{"", 50, 0}}},
    };
    // A tab moves on even from a multiple of eight: "ab" gets six spaces to reach column 8, while
    // "abcdefgh" already stands there and gets eight more. An empty text still yields one empty
    // piece, placed by its alignment.
    for (const auto& c : cases) EXPECT_EQ(Layout(c.text, c.alignment), c.pieces) << c.text << " / " << c.alignment;
}

TEST(DebugTextLayoutTest, LongTextsAreRefusedAndLongExpansionsCutAtTheBuffer) {
    // 895 bytes are the longest text accepted; one more and nothing is laid out at all, rather
    // than a shortened text.
    EXPECT_TRUE(Layout(std::string(896, 'a'), 0).empty());
    ASSERT_EQ(Layout(std::string(895, 'a'), 0).size(), 1u);
    // Spaces without end, and many tab stops, stop at the buffer's end (1,023 characters).
    for (const std::string& text : {std::string("@s99999"), std::string("x@s4294967296999"), [] {
             std::string t;
             // 400 marks are 800 bytes, short enough to be accepted, but they ask for 3,200
             // columns.
             for (int i = 0; i < 400; ++i) t += "@t";
             return t;
         }()}) {
        const std::vector<Piece> pieces = Layout(text, 0);
        ASSERT_EQ(pieces.size(), 1u) << text.substr(0, 16);
        // The length has to be 1,023 in each case. The count 4294967296999 is 1,000 x 2^32 + 999,
        // so arithmetic that wrapped at 32 bits would give 999 spaces and a text of just 1,000
        // characters.
        EXPECT_EQ(pieces[0].text.size(), DebugDraw::kExpandedBytes - 1) << text.substr(0, 16);
    }
    // A pair that would not fit whole is left out.
    const std::vector<Piece> pair = Layout("@s1022\x82\xa0", 0);
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].text, std::string(1022, ' '));
}

TEST(DebugTextLayoutTest, TheRectangleFormQueuesEachPieceAsScreenText) {
    const std::uint32_t saved = vireo::debugOptionWord(vireo::kDebugDrawWord);
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    vireo::debug::testing::takeDrawnTexts();
    // The mark splits the text into two pieces, and each becomes an entry of its own in the
    // screen-text list.
    DebugDraw::drawText(Math::Vector(0, 0, 0, 1), Math::Vector(100, 100, 0, 1), 0, "left@_right", 0xFFFFFFFFu);
    // 900 bytes are over the limit of the layout, so this call adds no entry, and the list below
    // ends with "right".
    DebugDraw::drawText(Math::Vector(0, 0, 0, 1), Math::Vector(100, 100, 0, 1), 0, std::string(900, 'z').c_str(),
                        0xFFFFFFFFu);
    EXPECT_EQ(vireo::debug::testing::takeDrawnTexts(), (std::vector<std::string>{"left", "right"}));
    vireo::setDebugOptionWord(vireo::kDebugDrawWord, saved);
}

}  // namespace debug_text_layout_test

// ---- The on-screen messages in the debug pass ----

#include <util/lib_sys/ScreenMessages.h>

namespace debug_draw_messages_test {

using vireo::debug::DebugDraw;

// Adds the message list to the drawing fixture. The messages depend on a switch in another option
// word, which is turned on here and off again in TearDown; the list itself is emptied on both
// sides.
class ScreenMessageDrawTest : public DebugDrawWrappers {
protected:
    void SetUp() override {
        DebugDrawWrappers::SetUp();
        vireo::testing::clearScreenMessages();
        vireo::debug::testing::takeDrawnTexts();
        vireo::setDebugOptionBits(vireo::kDebugReportsWord, vireo::kDebugReportsSwitch, true);
    }
    void TearDown() override {
        vireo::setDebugOptionBits(vireo::kDebugReportsWord, vireo::kDebugReportsSwitch, false);
        vireo::testing::clearScreenMessages();
        DebugDrawWrappers::TearDown();
    }
    // The first corner of each glyph drawn: x, y and the colour's bytes as one word.
    static std::vector<std::array<std::uint32_t, 3>> Glyphs() {
        std::vector<std::array<std::uint32_t, 3>> out;
        for (const probe::Entry& e : probe::journal()) {
            // Other draws have another stride. Reading them in 12-byte vertices would give
            // meaningless numbers, so they are skipped.
            if (e.op != probe::Op::DrawUser || e.stride != 12) continue;
            // Steps of 72 bytes, six vertices to a glyph, reading just the first of each. The
            // bound leaves out an incomplete glyph at the end.
            for (std::size_t g = 0; g + 6 * 12 <= e.vertices.size(); g += 6 * 12) {
                std::int16_t x, y;
                std::uint32_t c;
                std::memcpy(&x, e.vertices.data() + g, 2);
                std::memcpy(&y, e.vertices.data() + g + 2, 2);
                std::memcpy(&c, e.vertices.data() + g + 4, 4);
                out.push_back({std::uint32_t(x), std::uint32_t(y), c});
            }
        }
        return out;
    }
    plat::os::testing::ManualClock clock_;
};

TEST_F(ScreenMessageDrawTest, ListedMessagesAreDrawnAtTheirRowsUntilTheirEndTime) {
    vireo::setScreenMessageDisplayHeight(240);  // (240 - 32) / 24 = 8 rows
    vireo::addScreenMessage("ab", 0xff6666ffu, 1000, reinterpret_cast<const void*>(1));
    probe::clearJournal();
    DebugDraw::drawPrintedText(nullptr);
    const auto glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0][0], 32u);
    // Row 8 gives 8 x 24 + 16 = 208, and the text starts at x 32 like the printed lines. The
    // second glyph is one cell further, at 38.
    EXPECT_EQ(glyphs[0][1], std::uint32_t(8 * 24 + 16));
    EXPECT_EQ(glyphs[0][2], 0xff6666ffu);  // red in the low byte, as listed
    EXPECT_EQ(glyphs[1][0], 38u);
    // Drawn again next frame while it lasts; not after its end time.
    probe::clearJournal();
    DebugDraw::drawPrintedText(nullptr);
    EXPECT_EQ(Glyphs().size(), 2u);
    // With the reports switched off nothing is drawn, though the message is still listed.
    vireo::setDebugOptionBits(vireo::kDebugReportsWord, vireo::kDebugReportsSwitch, false);
    probe::clearJournal();
    DebugDraw::drawPrintedText(nullptr);
    EXPECT_EQ(DrawCount(), 0u);
    // Switched on again before the clock moves, so that the missing draw below can be due only to
    // the end time.
    vireo::setDebugOptionBits(vireo::kDebugReportsWord, vireo::kDebugReportsSwitch, true);
    // The message was given 1,000 ms. At exactly that age it is no longer drawn.
    clock_.AdvanceMilliseconds(1000);
    probe::clearJournal();
    DebugDraw::drawPrintedText(nullptr);
    EXPECT_EQ(DrawCount(), 0u);
}

}  // namespace debug_draw_messages_test

// ---- The overlap queue ----

#include <Kiva/Engine/Memory/EngineLog.h>

namespace debug_overlap_queue_test {

using vireo::debug::DebugOverlapQueue;
using vireo::debug::DebugOverlapRecord;
namespace Math = Varn::Kiva::Engine::Math;

// At namespace scope because the engine's log hook is a plain function pointer and cannot carry a
// reference to the test.
std::vector<std::pair<std::string, int>> gLog;
int keepLog(const char* text, int level) {
    gLog.emplace_back(text, level);
    return 0;
}

// Empties the one shared queue and diverts the engine's log into gLog. The old callback is put
// back first in TearDown, so later messages do not end up in the test's list.
class OverlapQueueTest : public DebugDrawWrappers {
protected:
    void SetUp() override {
        DebugDrawWrappers::SetUp();
        vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
        // Two stores have to be emptied: clear deals with the added shapes, and drawQueued uses up
        // the frame's records. In TearDown this comes before the base deletes the objects used for
        // drawing.
        queue().clear();
        queue().drawQueued();
        saved_ = Varn::Kiva::Engine::engineLogCallback;
        Varn::Kiva::Engine::engineLogCallback = &keepLog;
        gLog.clear();
    }
    void TearDown() override {
        Varn::Kiva::Engine::engineLogCallback = saved_;
        queue().clear();
        queue().drawQueued();
        DebugDrawWrappers::TearDown();
    }
    static DebugOverlapQueue& queue() { return DebugOverlapQueue::instance(); }
    Varn::Kiva::Engine::EngineLogFunction saved_ = nullptr;
};

TEST_F(OverlapQueueTest, ThirtyTwoShapesFillTheTableUntilCleared) {
    const Math::Vector a(0, 0, 0, 1), b(1, 0, 0, 1);
    // Indexes 0 to 31 fill the table. The refused 33rd leaves the count at 32, and clear makes
    // room from the start.
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(queue().add(a, b, 0.5f, 1, 2, i)) << i;
    EXPECT_FALSE(queue().add(a, b, 0.5f, 1, 2, 32));
    EXPECT_EQ(queue().addedCount(), 32);
    queue().clear();
    EXPECT_EQ(queue().addedCount(), 0);
    EXPECT_TRUE(queue().add(a, b, 0.5f, 1, 2, 0));
}

TEST_F(OverlapQueueTest, EachRecordPastTheThirtySecondOfAFrameIsDroppedWithOneWarning) {
    DebugOverlapRecord r;
    r.to = Math::Vector(0, 0, 5, 1);
    r.radius = 0.25f;
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(queue().drawOverlap(r)) << i;
    EXPECT_TRUE(gLog.empty());
    // Two records over the limit, two warnings: the message comes once for each dropped record,
    // not once a frame.
    EXPECT_FALSE(queue().drawOverlap(r));
    EXPECT_FALSE(queue().drawOverlap(r));
    ASSERT_EQ(gLog.size(), 2u);
    EXPECT_EQ(gLog[0].second, 3);
    // rfind with position 0 tests just the start of the text, so the check is on a prefix and not
    // on a match somewhere inside.
    EXPECT_EQ(gLog[0].first.rfind("[warning]\x83\x49\x81\x5b", 0), 0u);
    EXPECT_NE(gLog[0].first.find("[DebugOverlapDraw::DrawOverlap()]\n\n"), std::string::npos);
    // The debug pass draws the frame's records and frees their slots for the next frame.
    probe::clearJournal();
    // The result is the number drawn: 32, without the two that were refused.
    EXPECT_EQ(queue().drawQueued(), 32);
    vireo::debug::DebugDraw::selectLayerMode(0);
    EXPECT_GT(DrawCount(), 0u);
    EXPECT_EQ(queue().queuedCount(), 0);
    EXPECT_TRUE(queue().drawOverlap(r));
    // The accepted record added no warning, so the log still holds the two from before.
    EXPECT_EQ(gLog.size(), 2u);
}

}  // namespace debug_overlap_queue_test

// ---- The viewer sample recorder ----

namespace debug_sample_recorder_test {

using vireo::debug::ViewerSampleRecorder;
namespace Math = Varn::Kiva::Engine::Math;

// The trigger is shared by all recorders, so TearDown clears it in case a test has left it set.
// The recorder itself is new for each test.
class SampleRecorderTest : public ::testing::Test {
protected:
    void TearDown() override { ViewerSampleRecorder::setTrigger(false); }
    // One triggered step at 20 frames a second under a threshold of 30.
    void Step(const Math::Vector& sample, std::int32_t threshold = 30) {
        ViewerSampleRecorder::setTrigger(true);
        recorder_.step(1050000, 1000000, threshold, sample);
        EXPECT_FALSE(ViewerSampleRecorder::trigger());
    }
    ViewerSampleRecorder recorder_;
};

TEST_F(SampleRecorderTest, AResetStoresOneAndAFarSampleStartsAgain) {
    recorder_.step(1050000, 1000000, 30, Math::Vector(1, 0, 0, 0));  // no trigger: nothing
    EXPECT_EQ(recorder_.count, 0);
    Step(Math::Vector(1, 0, 0, 0));
    EXPECT_EQ(recorder_.count, 1);
    // The first stored sample uses the reset up; from here on samples are compared with those
    // already kept.
    EXPECT_FALSE(recorder_.reset);
    Step(Math::Vector(0, 1, 0, 0));  // 90 degrees from the first, 1.41 from the anchor
    EXPECT_EQ(recorder_.count, 2);
    // The direction is about 11 degrees from the first sample (0.2 over 1.0), too close to add
    // anything, so the count stays at 2 although the step was triggered.
    Step(Math::Vector(1.0f, 0.2f, 0, 0));  // within 60 degrees of the first
    EXPECT_EQ(recorder_.count, 2);
    Step(Math::Vector(3.5f, 0, 0, 0));  // 2.5 from the anchor: a new start
    // Starting again drops both earlier samples: the far one becomes the anchor and the first
    // entry.
    EXPECT_EQ(recorder_.count, 1);
    EXPECT_EQ(recorder_.anchor.x, 3.5f);
    EXPECT_EQ(recorder_.samples[0].x, 3.5f);
}

TEST_F(SampleRecorderTest, EighteenAreTheMostAndAFastFrameRecordsNothing) {
    // The state is set by hand, which saves finding eighteen directions that lie far enough apart.
    recorder_.reset = false;
    recorder_.count = 18;
    Step(Math::Vector(0, 0, 1, 0));
    EXPECT_EQ(recorder_.count, 18);  // the 19th refused
    // 20 frames a second at or above a threshold of 20 or less: nothing; threshold 0: no limit.
    recorder_.count = 0;
    recorder_.reset = true;
    // The rate of 20 is not below the threshold of 20, so nothing is stored, and the pending reset
    // is still there for the next call.
    Step(Math::Vector(1, 0, 0, 0), 20);
    EXPECT_EQ(recorder_.count, 0);
    // The same rate with threshold 0 is recorded: zero turns the limit off instead of refusing
    // every frame.
    Step(Math::Vector(1, 0, 0, 0), 0);
    EXPECT_EQ(recorder_.count, 1);
    // Equal frame times read as rate 0: recorded.
    ViewerSampleRecorder::setTrigger(true);
    recorder_.reset = true;
    // Both times are 5, so the difference is 0. The rate then counts as 0, below the threshold,
    // and no division by zero takes place.
    recorder_.step(5, 5, 30, Math::Vector(2, 0, 0, 0));
    EXPECT_EQ(recorder_.count, 1);
}

}  // namespace debug_sample_recorder_test

// ---- The frame's screen-text list and the print position ----

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace debug_screen_text_test {

using vireo::debug::DebugDraw;
using vireo::debug::DebugTextEntry;

// Works on the text list and the print position alone, without a device. Both are process-wide, so
// they are reset on both sides, and the option word is saved whole.
class ScreenTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = vireo::debugOptionWord(vireo::kDebugDrawWord);
        vireo::debug::testing::takeDrawnTexts();
        DebugDraw::resetPrintLine();
    }
    void TearDown() override {
        vireo::debug::testing::takeDrawnTexts();
        DebugDraw::resetPrintLine();
        vireo::setDebugOptionWord(vireo::kDebugDrawWord, saved_);
    }
    // Turns just the debug-draw bit on or off; the rest of the word is left as it is.
    static void drawing(bool on) { vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, on); }
    std::uint32_t saved_ = 0;
};

TEST_F(ScreenTextTest, PrintedLinesGoDownFromTheTopTwelvePixelsApart) {
    drawing(true);
    DebugDraw::printLine("one", -1);
    DebugDraw::printLine("two", 0x80102030);
    // printSameLine uses the current position without moving it, so "beside" and the line after it
    // share y 40.
    DebugDraw::printSameLine("beside", -1);
    DebugDraw::printLine("three", -1);
    const std::vector<DebugTextEntry> list = DebugDraw::screenTexts();
    ASSERT_EQ(list.size(), 4u);
    const struct {
        std::int32_t x, y;
        std::uint32_t colour;
        const char* text;
    } expected[] = {{32, 16, 0xFFFFFFFFu, "one"}, {32, 28, 0x80102030u, "two"}, {32, 40, 0xFFFFFFFFu, "beside"},
                    {32, 40, 0xFFFFFFFFu, "three"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].x, expected[i].x);
        EXPECT_EQ(list[i].y, expected[i].y);
        EXPECT_EQ(list[i].colour, expected[i].colour);
        EXPECT_STREQ(list[i].text, expected[i].text);
    }
    // Three calls of printLine from 16: 16 + 3 x 12 = 52. The fourth text, "beside", adds nothing.
    EXPECT_EQ(DebugDraw::printPosition(), 52);
    DebugDraw::resetPrintLine();
    EXPECT_EQ(DebugDraw::printPosition(), 16);
}

// With debug drawing off nothing is collected (addScreenText excepted), and the print
// position still moves.
TEST_F(ScreenTextTest, NothingIsCollectedWhileDebugDrawingIsOff) {
    drawing(false);
    const float c[4] = {1, 0, 0, 1};
    DebugDraw::drawScreenText(1, 2, "a", 0xFFFFFFFFu);
    DebugDraw::drawScreenText(1, 2, "b", c);
    DebugDraw::drawScreenText(1, 2, "c", 1, 1, 1, 1);
    DebugDraw::drawText(1, 2, 0xFFFFFFFFu, "d");
    DebugDraw::printLine("e", -1);
    DebugDraw::printLine("f", -1);
    DebugDraw::drawText(Varn::Kiva::Engine::Math::Vector(0, 0, 0, 1), Varn::Kiva::Engine::Math::Vector(100, 100, 0, 1),
                        0, "g", 0xFFFFFFFFu);
    EXPECT_TRUE(DebugDraw::screenTexts().empty());
    EXPECT_TRUE(vireo::debug::testing::takeDrawnTexts().empty());
    // Two calls of printLine move the position to 16 + 24 = 40 although neither text was kept, so
    // switching the drawing on later does not shift the rows of that frame.
    EXPECT_EQ(DebugDraw::printPosition(), 40);
    // Goes in regardless of the switch. The coordinates are cut towards zero: 5.75 becomes 5 and
    // -3.5 becomes -3, where rounding down would give -4.
    DebugDraw::addScreenText(5.75f, -3.5f, "kept", 0x01020304u);
    const auto list = DebugDraw::screenTexts();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].x, 5);
    EXPECT_EQ(list[0].y, -3);
    EXPECT_EQ(list[0].colour, 0x01020304u);
}

TEST_F(ScreenTextTest, FloatColoursAndLongTexts) {
    drawing(true);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    DebugDraw::drawScreenText(0, 0, "r", red);
    DebugDraw::drawScreenText(0, 0, "g", 0.0f, 1.0f, 0.0f, 0.5f);
    DebugDraw::drawScreenText(0, 0, std::string(300, 'x').c_str(), 0xFFFFFFFFu);
    const auto list = DebugDraw::screenTexts();
    ASSERT_EQ(list.size(), 3u);
    // Screen texts hold their colour as 0xAARRGGBB, so red sits above green and blue. toColor32
    // packs the other way round, with the first component in the lowest byte.
    EXPECT_EQ(list[0].colour, 0xFFFF0000u);
    // An alpha of 0.5 is 127.5 of 255 and is rounded up to 128 = 0x80.
    EXPECT_EQ(list[1].colour, 0x8000FF00u);
    EXPECT_EQ(std::string(list[2].text), std::string(231, 'x'));
    // 231 characters and the terminating zero take 232 bytes; with 12 more for the position and
    // the colour that makes 244. A change of the entry's layout stops the build here.
    static_assert(sizeof(DebugTextEntry) == 244);
}

// A frame whose list is never drawn keeps 4,096 texts and says so once; the next frame starts
// a fresh list.
TEST_F(ScreenTextTest, AFrameKeepsAtMostItsLimitAndSaysSoOnce) {
    drawing(true);
    // The log has to be set up and its switch turned on, or the message about the limit would not
    // reach the capture.
    vireo::initDebugLog();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    // Ten more than the limit, so a message for each refused text would be counted ten times
    // below, not once.
    for (std::size_t i = 0; i < DebugDraw::kFrameTextLimit + 10; ++i) DebugDraw::drawScreenText(0, 0, "t", 0xFFFFFFFFu);
    EXPECT_EQ(DebugDraw::screenTexts().size(), DebugDraw::kFrameTextLimit);
    std::string said = capture.Text();
    std::size_t count = 0;
    // Counts the matches by searching on from one character after the last hit; a plain find would
    // tell only whether the message is there at all.
    for (std::size_t at = said.find("screen texts this frame"); at != std::string::npos;
         at = said.find("screen texts this frame", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << said;
    DebugDraw::drawPrintedText(nullptr);  // no text manager: the list is emptied all the same
    EXPECT_TRUE(DebugDraw::screenTexts().empty());
    // After the list was emptied a new text is taken again, so reaching the limit does not block
    // the frames that follow.
    DebugDraw::drawScreenText(0, 0, "next", 0xFFFFFFFFu);
    EXPECT_EQ(DebugDraw::screenTexts().size(), 1u);
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
}

}  // namespace debug_screen_text_test

// ---- Render states, draw modes and immediate drawing through the stand-in's journal ----

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

namespace debug_render_state_test {

using vireo::debug::DebugDraw;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;

// Adds two readers for the device journal. Both return the last value sent, as a state may be set
// more than once. They use 64 bits so that -1, for nothing sent, differs from 0xFFFFFFFF, which is
// a real value for the blend factor and the border colour.
class RenderStateTest : public DebugDrawWrappers {
protected:
    // The last value sent for a render state; -1 when none was.
    static std::int64_t sent(std::uint32_t state) {
        std::int64_t value = -1;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::SetRenderState && e.index == state) value = e.value;
        return value;
    }
    static std::int64_t sampler(std::uint32_t stage, std::uint32_t type) {
        std::int64_t value = -1;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::SetSamplerState && e.index == stage && e.type == type) value = e.value;
        return value;
    }
};

TEST_F(RenderStateTest, TheResetSendsTheDebugPassDefaults) {
    // Moves several states away from the defaults first, so that the reset has something to undo.
    RI::SetAlphaTestEnable(true);
    RI::SetCullMode(1);
    RI::setZWriteEnable(true);
    RI::SetScissorRect(1, 2, 3, 4);
    probe::clearJournal();
    DebugDraw::resetRenderState();
    // The point size is a float, but a render state carries a 32-bit word, so the expected value
    // is the bit pattern of 1.0.
    std::uint32_t one;
    const float f = 1.0f;
    std::memcpy(&one, &f, 4);
    const struct {
        std::uint32_t state;
        std::int64_t value;
        const char* what;
    } states[] = {
        {15, 0, "alpha test"},           {27, 1, "alpha blend"},       {193, 0xFFFFFFFF, "blend factor"},
        {171, 1, "blend op add"},        {209, 1, "alpha blend op add"}, {168, 15, "colour writes"},
        {22, 1, "no culling"},           {23, 4, "less-or-equal"},     {14, 0, "depth writes"},
        {7, 0, "depth test"},            {52, 0, "stencil"},           {185, 0, "two-sided stencil"},
        {56, 8, "stencil always"},       {189, 8, "ccw stencil always"}, {57, 0, "stencil reference"},
        {58, 0, "stencil mask"},         {59, 0, "stencil write mask"}, {8, 3, "solid fill"},
        {154, one, "point size 1.0"},    {156, 1, "point sprites"},    {175, 0, "slope-scaled depth bias"},
        {195, 0, "depth bias"},          {174, 0, "scissor test"},
    };
    for (const auto& s : states) EXPECT_EQ(sent(s.state), s.value) << s.what;
    EXPECT_EQ(sampler(0, 9), 0) << "maximum mip level";
    EXPECT_EQ(sampler(0, 10), 1) << "maximum anisotropy";
    EXPECT_EQ(sampler(0, 4), 0xFFFFFFFF) << "border colour";
    bool scissor = false, texture = false;
    for (const probe::Entry& e : probe::journal()) {
        // Each further entry overwrites the result, so what counts is the last rectangle and the
        // last texture sent, as with the states above.
        if (e.op == probe::Op::SetScissorRect)
            scissor = e.rect.left == 0 && e.rect.top == 0 && e.rect.right == 0 && e.rect.bottom == 0;
        if (e.op == probe::Op::SetTexture && e.index == 0) texture = e.object == RI::GetDefaultTexture()->texture;
    }
    EXPECT_TRUE(scissor);
    EXPECT_TRUE(texture);
    // The records read back the same.
    const RI::RenderStateRecord& r = RI::RenderStateCache();
    EXPECT_EQ(r.alphaTest, 0);
    EXPECT_EQ(r.alphaBlend, 1);
    EXPECT_EQ(r.zWrite, 0);
    EXPECT_EQ(r.zEnable, 0);
    // The record keeps the engine's own numbering, in which no culling is 0, while the device was
    // sent 1 for the same state.
    EXPECT_EQ(r.cullMode, 0u);
    EXPECT_EQ(RI::SamplerCache()[0].borderColor, 0xFFFFFFFFu);
}

TEST_F(RenderStateTest, AlphaTestIndexesPickTheEightComparisons) {
    for (std::int32_t index = 0; index < 8; ++index) {
        probe::clearJournal();
        DebugDraw::setAlphaTest(index, 1.0f);
        // The device's comparisons count from 1, so index 0 is sent as 1 and index 7 as 8. The
        // reference 1.0 is sent as 255.
        EXPECT_EQ(sent(25), index + 1) << index;
        EXPECT_EQ(sent(24), 255) << index;
    }
    DebugDraw::setAlphaTest(4, 0.5f);
    // 0.5 x 255 = 127.5 is cut to 127 here, not rounded up.
    EXPECT_EQ(sent(24), 127);
    probe::clearJournal();
    DebugDraw::setAlphaTest(8, 1.0f);  // outside the table: nothing
    DebugDraw::setAlphaTest(-1, 1.0f);
    // The journal was cleared before the two calls, so -1 means that neither index sent a
    // comparison. An index outside the table leaves the earlier state in force.
    EXPECT_EQ(sent(25), -1);
}

// The same rules as for selectLayerMode, here through setDrawMode and endDrawMode. The depths
// prove the order: a text batch begun inside an open primitive batch would leave both at 1.
TEST_F(RenderStateTest, DrawModesEndTheOldBeforeBeginningTheNew) {
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    DebugDraw::setDrawMode(1);
    EXPECT_EQ(utility_->PrimitiveDepth(), 1u);
    DebugDraw::setDrawMode(2);
    EXPECT_EQ(utility_->PrimitiveDepth(), 0u);
    EXPECT_EQ(utility_->TextDepth(), 1u);
    DebugDraw::setDrawMode(2);  // the same mode: nothing
    EXPECT_EQ(utility_->TextDepth(), 1u);
    DebugDraw::endDrawMode();
    EXPECT_EQ(utility_->TextDepth(), 0u);
    EXPECT_EQ(DebugDraw::layerMode(), 0u);
    EXPECT_FALSE(DebugDraw::isDebugPassMode4());
    // The pass mode belongs to the engine and is separate from the layer mode. It is set back to 0
    // afterwards because the fixture does not do it.
    RI::SetDebugPassMode(4);
    EXPECT_TRUE(DebugDraw::isDebugPassMode4());
    RI::SetDebugPassMode(0);
}

// Quads and their outlines are flat 2-D draws: the filled one a fan of four corners, the
// outline a closed strip of five, a wide outline four filled bands.
TEST_F(RenderStateTest, QuadsAndOutlinesDrawTheirCorners) {
    // x and y in turn, going round the rectangle: 10, 10 then 50, 10 then 50, 30 then 10, 30. The
    // outline needs them in this order, since it joins neighbours.
    const float corners[8] = {10, 10, 50, 10, 50, 30, 10, 30};
    DebugDraw::drawQuad(corners, 0xFFFFFFFFu, 1);
    DebugDraw::selectLayerMode(0);
    EXPECT_EQ(DrawCount(), 0u);  // debug drawing off
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    const struct {
        int kind;  // 0 filled quad, 1 outline, 2 wide outline
        std::size_t draws, vertices;
    } cases[] = {{0, 1, 4}, {1, 1, 5}, {2, 4, 4}};
    // The closed strip repeats its first corner, which gives five vertices for four corners. At
    // width 4 the outline is no longer a line: each side becomes a filled band with four vertices,
    // so four draws.
    for (const auto& c : cases) {
        probe::clearJournal();
        if (c.kind == 0) DebugDraw::drawQuad(corners, 0xFF00FF00u, 1);
        if (c.kind == 1) DebugDraw::drawQuadOutline(corners, 0xFF00FF00u, 1.0f);
        if (c.kind == 2) DebugDraw::drawQuadOutline(corners, 0xFF00FF00u, 4.0f);
        // Closes the batch before the journal is read, so that draws still held back are counted
        // for this case and not for the next.
        DebugDraw::selectLayerMode(0);
        std::size_t draws = 0;
        for (const probe::Entry& e : probe::journal()) {
            if (e.op != probe::Op::DrawUser) continue;
            ++draws;
            EXPECT_EQ(e.vertices.size() / e.stride, c.vertices) << c.kind;
        }
        EXPECT_EQ(draws, c.draws) << c.kind;
    }
}

}  // namespace debug_render_state_test

// ---- Timed messages and the on-screen message list through the debug drawing ----

namespace debug_timed_messages_test {

using vireo::debug::DebugDraw;
namespace Math = Varn::Kiva::Engine::Math;

// Empties both message lists and the log state around each test and holds time still with a manual
// clock, so messages expire only when a test moves it.
class TimedMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The death tests below fork a process. In this style the child starts the test program
        // afresh, which is the sound way when other threads may be running.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        vireo::initDebugLog();
        vireo::debug::testing::clearTimedMessages();
        vireo::testing::clearScreenMessages();
        vireo::testing::resetDebugLog();
        savedLog_ = vireo::debugOptionWord(vireo::kDebugLogWord);
    }
    void TearDown() override {
        vireo::debug::testing::clearTimedMessages();
        vireo::testing::clearScreenMessages();
        vireo::testing::resetDebugLog();
        vireo::setDebugOptionWord(vireo::kDebugLogWord, savedLog_);
    }
    // Collects the occupied rows from row 0 on and leaves the empty ones out, so an index in the
    // result is a row number only as long as there is no gap before it.
    static std::vector<vireo::ScreenMessage> listed() {
        std::vector<vireo::ScreenMessage> out;
        for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
            vireo::ScreenMessage m;
            if (vireo::getScreenMessage(row, &m)) out.push_back(m);
        }
        return out;
    }
    plat::os::testing::ManualClock clock_;
    std::uint32_t savedLog_ = 0;
};

TEST_F(TimedMessageTest, MessagesLastUntilTheirEndTimeAndAreFreedThen) {
    DebugDraw::TimedMessage* a = DebugDraw::addTimedMessage(Math::Vector(10, 20, 0, 0), 0xFF00FF00u, "first", 500, 7);
    DebugDraw::TimedMessage* b = DebugDraw::addTimedMessage(Math::Vector(30, 40, 0, 0), 0xFFFF0000u, "second", 1000, 8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The messages form a doubly linked list in the order they were added.
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->previous, a);
    EXPECT_EQ(b->endMs - b->startMs, 1000u);
    EXPECT_EQ(a->value, 7);
    auto views = vireo::debug::timedMessages();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].text, "first");
    EXPECT_EQ(views[0].x, 10.0f);
    EXPECT_EQ(views[1].colour, 0xFFFF0000u);
    // Reaches the end time of the first message exactly, and it is gone from the next view. Its
    // pointer is no longer used after this; the second one, due at 1,000, is still good and can be
    // freed by hand.
    clock_.AdvanceMilliseconds(500);
    views = vireo::debug::timedMessages();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].text, "second");
    DebugDraw::freeTimedMessage(b);
    EXPECT_TRUE(vireo::debug::timedMessages().empty());
    // Freeing null is allowed and does nothing.
    DebugDraw::freeTimedMessage(nullptr);
}

TEST_F(TimedMessageTest, ACentredMessageStandsAboutTheScreenCentre) {
    // 1280 x 720 without a configuration: four characters are moved left 12 and up 6.
    DebugDraw::TimedMessage* m = DebugDraw::addCentredMessage("abcd", 100, 0);
    ASSERT_NE(m, nullptr);
    // Half the width of four characters, 4 x 6 / 2 = 12, and half the height of 12, which puts the
    // message at 628, 354.
    EXPECT_EQ(m->position[0], 640.0f - 12.0f);
    EXPECT_EQ(m->position[1], 360.0f - 6.0f);
}

// The debug heap holds 8,192 bytes: messages past it are not shown, and freed ones make room.
TEST_F(TimedMessageTest, AFullDebugHeapShowsNothingMore) {
    std::vector<DebugDraw::TimedMessage*> made;
    // The bound just keeps the loop finite. To hold 1,000 messages in 8,192 bytes, each could take
    // eight bytes at most, less than its text alone, so null comes first.
    for (int i = 0; i < 1000; ++i) {
        DebugDraw::TimedMessage* m = DebugDraw::addTimedMessage(Math::Vector(), 0, "a text of some length", 1000, i);
        if (m == nullptr) break;
        made.push_back(m);
    }
    ASSERT_FALSE(made.empty());
    EXPECT_LT(made.size(), 1000u);
    EXPECT_EQ(DebugDraw::addTimedMessage(Math::Vector(), 0, "x", 1000, 0), nullptr);
    // One message is given back, and its space is enough for the short text that was refused a
    // moment before.
    DebugDraw::freeTimedMessage(made.back());
    EXPECT_NE(DebugDraw::addTimedMessage(Math::Vector(), 0, "x", 1000, 0), nullptr);
}

TEST_F(TimedMessageTest, ShownMessagesTakeTheirRowsOnceAndFreeThemAtTheirEndTime) {
    vireo::setScreenMessageDisplayHeight(720);  // (720 - 32) / 24 = 28 rows
    EXPECT_EQ(vireo::screenMessageRowCount(), 28);
    DebugDraw::showMessage("same", 1000, 0xFF0000FFu, true);
    // The same text again while the first is still listed takes no second row.
    DebugDraw::showMessage("same", 1000, 0xFF0000FFu, true);
    auto rows = listed();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].x, 32);
    // The first message stands at 28 x 24 + 16 = 688, and the next one 12 pixels higher at 676:
    // the list grows upwards.
    EXPECT_EQ(rows[0].y, 28 * 24 + 16);
    EXPECT_EQ(rows[0].colour, 0xFF0000FFu);
    DebugDraw::showMessage("other", 2000, 0xFF0000FFu, true);
    EXPECT_EQ(listed()[1].y, 28 * 24 - 12 + 16);
    clock_.AdvanceMilliseconds(1000);
    // At 1,000 ms the row of "same" is free and is filled first, so the newest message comes
    // before "other", which keeps its row until 2,000.
    DebugDraw::showMessage("third", 1000, 0xFF0000FFu, true);  // takes the first row again
    rows = listed();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].text, "third");
    EXPECT_STREQ(rows[1].text, "other");
}

TEST_F(TimedMessageTest, AMessageThatIsNotQuietIsPrintedAndQueuedForTheWarningFile) {
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    DebugDraw::showMessage("loud", 1000, 0, false);
    EXPECT_NE(capture.Text().find("<loud>\n"), std::string::npos) << capture.Text();
    EXPECT_EQ(vireo::testing::queuedWarningLines(), 0u);  // word 1 bit 16 clear
    // The log switch alone prints the message; queuing it for the file needs this second bit as
    // well, so the count goes from 0 to 1 with "noted".
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kWarningFileSwitch, true);
    DebugDraw::showMessage("noted", 1000, 0, false);
    EXPECT_EQ(vireo::testing::queuedWarningLines(), 1u);
    // Cleared so that the search for "hushed" looks only at what the quiet call has printed.
    capture.Clear();
    DebugDraw::showMessage("hushed", 1000, 0, true);
    EXPECT_EQ(vireo::testing::queuedWarningLines(), 1u);
    EXPECT_EQ(capture.Text().find("hushed"), std::string::npos);
    // Quiet affects the log and the file, not the screen: all three messages are listed.
    EXPECT_EQ(listed().size(), 3u);
}

TEST_F(TimedMessageTest, ScreenHeightsOutsideTheListAreHandled) {
    // 20 is less than the margin of 32, so the division leaves no row, and the message is dropped
    // without an error.
    vireo::setScreenMessageDisplayHeight(20);  // no row at all
    DebugDraw::showMessage("none", 1000, 0, true);
    EXPECT_TRUE(listed().empty());
    vireo::setScreenMessageDisplayHeight(8000);  // 332 rows: more than the list holds
    // (8000 - 32) / 24 = 332 rows. The program stops with that number in its message instead of
    // writing past the list; the call runs in the child process, so the test goes on.
    EXPECT_DEATH(DebugDraw::showMessage("too many", 1000, 0, true), "332");
}

TEST_F(TimedMessageTest, TakingTheDebugLockTwiceOnOneThreadStopsTheProgram) {
    // A second take on the same thread would otherwise wait for itself without end. Stopping with
    // a message that names the lock turns that into something visible, and it means that code
    // holding the lock must not call anything that takes it again.
    EXPECT_DEATH(vireo::debug::testing::takeDebugLockTwice(), "debug lock");
}

}  // namespace debug_timed_messages_test
