// The debug UI toolkit's drawing layer read back from the device journal, and the text,
// button and check box.
#include "ChervilFixture.h"

#include <kiva/util/chervil/Controls.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <functional>

namespace chervil_test {
namespace {

// Primitive codes as the journal's type field records them; the outline checks and the fill checks
// below compare against these.
constexpr std::uint32_t kDeviceLineStrip = 3, kDeviceTriangleStrip = 5;

// Red goes in the top byte and alpha in the lowest, so expected values read as RRGGBBAA: the
// channels 0x39, 0x39, 0x39, 0xB0 pack to 0x393939B0.
std::uint32_t Rgba(const ShapeVertex& v) {
    return std::uint32_t(v.colour[0]) << 24 | std::uint32_t(v.colour[1]) << 16 | std::uint32_t(v.colour[2]) << 8 |
           v.colour[3];
}

// A channel as the shaded primitives make it: as a fraction, plus add, times scale, clamped.
std::uint8_t Shade(std::uint8_t channel, float add, float scale) {
    // The add comes before the scale, the clamp before the return to bytes, and the final cast
    // truncates. Channel 0x20 (32) with scale 0.6 gives 19.2 and so 19; channel 250 with +0.1
    // passes 1.0 and stops at 255.
    return std::uint8_t(std::clamp((float(channel) / 255.0f + add) * scale, 0.0f, 1.0f) * 255.0f);
}
// The alpha is fixed at 0xB0 because shading leaves alpha alone, and that is the alpha the first
// bevel case draws with.
std::uint32_t Grey(std::uint8_t c) { return std::uint32_t(c) << 24 | std::uint32_t(c) << 16 | std::uint32_t(c) << 8 | 0xB0; }

// Scissor rectangles sent for the whole screen: one per shape set-up.
int ShapeSetUps() {
    int n = 0;
    // The rectangle must match the full screen exactly, so a narrower clip, like the one the
    // scissor test sets, is not counted.
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetScissorRect && e.rect == plat::gpu::Rect{0, 0, 1024, 768}) ++n;
    return n;
}

TEST_F(ChervilTest, ShapesShareOneSetUpUntilTextComesBetween) {
    // The fixture leaves the draw mode at none and the journal empty, so the first fill has to set
    // the state up and the second finds it in place.
    ch::FillRect(0, 0, 10, 10, 1, 2, 3, 4);
    ch::FillRect(20, 0, 10, 10, 1, 2, 3, 4);
    EXPECT_EQ(1, ShapeSetUps());
    probe::clearJournal();
    // Dropping to no mode makes the next fill set up again. The text then takes the device over,
    // so the last fill needs a second set-up, which makes two.
    ch::SetDrawMode(ch::kDrawNone);
    ch::FillRect(0, 0, 10, 10, 1, 2, 3, 4);
    ch::DrawText(0, 20, "text", 255, 255, 255, 255);
    ch::FillRect(0, 40, 10, 10, 1, 2, 3, 4);
    EXPECT_EQ(2, ShapeSetUps());
    // The text was drawn when the shapes came back.
    bool text = false;
    // Vertex size tells the two kinds of draw apart: glyph vertices take 12 bytes, shape vertices
    // 8.
    for (const probe::Entry& e : Entries(probe::Op::DrawUser)) text = text || e.stride == 12;
    EXPECT_TRUE(text);
    // The shape state: blending on, depth and culling off, the toolkit's shaders and scale.
    const RI::RenderStateRecord& cache = RI::RenderStateCache();
    // The last call was a fill, so the cache still holds the shape state. Another text draw or
    // mode change before these checks would alter what they read.
    EXPECT_EQ(1, cache.alphaBlend);
    EXPECT_EQ(0, cache.zEnable);
    EXPECT_EQ(0u, cache.cullMode);
    EXPECT_EQ(1, cache.scissor);
    EXPECT_EQ(utility_->GetScreenPixelVertexShader(), RI::GetCurrentVertexShader());
    EXPECT_EQ(utility_->GetScreenPixelPixelShader(), RI::GetCurrentPixelShader());
    // The search below subtracts 1 to get from the utility's number to the journal's register
    // index, so zero has to be ruled out first or the index would wrap.
    ASSERT_NE(0u, utility_->GetScreenScaleConstant());
    bool scale = false;
    for (const probe::Entry& e : Entries(probe::Op::SetVertexShaderConstant))
        scale = scale || (e.index == utility_->GetScreenScaleConstant() - 1 && e.floats.size() >= 2 &&
                          e.floats[0] == 1.0f / 1024.0f && e.floats[1] == 1.0f / 768.0f);
    EXPECT_TRUE(scale);
}

TEST_F(ChervilTest, Primitives) {
    // Each case draws once and checks the recorded vertices and primitive types. An ASSERT inside
    // a check leaves only that lambda, so the later cases still run.
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::function<void(const std::vector<std::vector<ShapeVertex>>&, const std::vector<std::uint32_t>&)> check;
    } cases[] = {
        {"a raised bevel box is lighter on top and darker below, lit at the top-left",
         [] { ch::DrawBevelBox(0, 10, 20, 30, 40, 0x20, 0x20, 0x20, 0xB0); },
         [](const auto& shapes, const auto& types) {
             // A bevel box is three draws in a fixed order: the shaded fill, the light edge, then
             // the dark edge. The indices below depend on that order.
             ASSERT_EQ(3u, shapes.size());
             EXPECT_EQ(kDeviceTriangleStrip, types[0]);
             // Vertices 0 and 1 are the top edge, 2 and 3 the bottom. On top, 32 plus 0.1 of 255
             // is 57.5, truncated to 57 (0x39); below, 0x1C is 28, which fits 32 x 0.9 = 28.8
             // truncated.
             EXPECT_EQ(0x393939B0u, Rgba(shapes[0][0]));
             EXPECT_EQ(0x393939B0u, Rgba(shapes[0][1]));
             EXPECT_EQ(0x1C1C1CB0u, Rgba(shapes[0][2]));
             EXPECT_EQ(0x1C1C1CB0u, Rgba(shapes[0][3]));
             // The fill's far corner is position plus size: 10 + 30 = 40 and 20 + 40 = 60.
             EXPECT_EQ(40, shapes[0][3].x);
             EXPECT_EQ(60, shapes[0][3].y);
             EXPECT_EQ(kDeviceLineStrip, types[1]);
             EXPECT_EQ(Grey(Shade(0x20, 0.4f, 1.0f)), Rgba(shapes[1][0]));  // light: + 0.4
             EXPECT_EQ(Grey(Shade(0x20, 0.0f, 0.6f)), Rgba(shapes[2][0]));  // dark: x 0.6
             // The same value as a literal, 32 x 0.6 = 19.2 cut to 19 (0x13), so an error shared
             // by Shade and the toolkit would still show.
             EXPECT_EQ(0x131313B0u, Rgba(shapes[2][0]));
         }},
        {"a channel of 250 with +0.1 clamps at 255; sunken boxes swap the edges",
         [] { ch::DrawBevelBox(1, 0, 0, 10, 10, 250, 10, 250, 255); },
         [](const auto& shapes, const auto&) {
             ASSERT_EQ(3u, shapes.size());
             EXPECT_EQ(0xFA0AFAFFu, Rgba(shapes[0][0]));  // sunken: upper is the colour itself
             // This check draws a second box itself, so the first one's entries must go before
             // Shapes() is read again. The vertices in shapes are copies and survive the clearing.
             ch::SetDrawMode(ch::kDrawNone);
             probe::clearJournal();
             ch::DrawBevelBox(6, 0, 0, 10, 10, 250, 10, 250, 255);  // no outline, no darkening
             const auto again = Shapes();
             ASSERT_EQ(1u, again.size());
             // Red and blue pass 255 and clamp to 0xFF, while green becomes 10 + 25.5 = 35.5, cut
             // to 35 (0x23). The bottom vertices keep the plain colour in this style.
             EXPECT_EQ(0xFF23FFFFu, Rgba(again[0][0]));
             EXPECT_EQ(0xFF23FFFFu, Rgba(again[0][1]));
             EXPECT_EQ(0xFA0AFAFFu, Rgba(again[0][2]));
         }},
        {"the focus frame is a five-vertex strip in 0xCC",
         [] { ch::DrawFocusFrame(5, 6, 10, 20); },
         [](const auto& shapes, const auto& types) {
             ASSERT_EQ(1u, shapes.size());
             EXPECT_EQ(kDeviceLineStrip, types[0]);
             ASSERT_EQ(5u, shapes[0].size());
             // The frame lies on the last pixels inside the rectangle, 5 + 10 - 1 = 14 and 6 + 20
             // - 1 = 25, and the fifth point repeats the first to close the strip.
             const std::int16_t xs[5] = {5, 14, 14, 5, 5}, ys[5] = {6, 6, 25, 25, 6};
             for (int i = 0; i < 5; ++i) {
                 EXPECT_EQ(xs[i], shapes[0][i].x);
                 EXPECT_EQ(ys[i], shapes[0][i].y);
                 EXPECT_EQ(0xCCCCCCCCu, Rgba(shapes[0][i]));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is left before the journal is cleared, so anything that leaving it still draws
        // is thrown away and each case begins with a fresh set-up.
        ch::SetDrawMode(ch::kDrawNone);
        probe::clearJournal();
        c.draw();
        std::vector<std::uint32_t> types;
        const auto shapes = Shapes(&types);
        c.check(shapes, types);
    }
}

// The thumb of a 100 x 12 horizontal bar (track 76 from x = 12), the last three shape draws.
TEST_F(ChervilTest, ScrollBarThumbs) {
    struct Case {
        const char* name;
        std::int32_t width, position, page, total;
        // A bar without track and thumb has 8 draws against 12 for a full one. Three of the
        // missing four are the thumb's bevel box, which leaves one for the track.
        int draws;                     // shape draws of the whole bar
        std::int16_t thumbX, thumbEnd;  // -1: no thumb
    } cases[] = {
        {"a page at least the total fills the track", 100, 0, 10, 10, 12, 12, 88},
        {"page 1 of 1000 still draws 6 pixels", 100, 0, 1, 1000, 12, 12, 18},
        {"a thumb past the end is moved back", 100, 95, 10, 100, 12, 81, 88},
        {"the middle", 100, 50, 10, 100, 12, 50, 57},
        {"total 0 divides by nothing", 100, 5, 1, 0, 12, 12, 88},
        {"a bar shorter than its arrows draws no track and no thumb", 10, 5, 1, 0, 8, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch::SetDrawMode(ch::kDrawNone);
        probe::clearJournal();
        ch::DrawHorizontalScrollBar(0, 0, c.width, 12, c.position, c.page, c.total, false, false, 0x40, 0x40, 0x40,
                                    0xFF);
        const auto shapes = Shapes();
        ASSERT_EQ(std::size_t(c.draws), shapes.size());
        for (const auto& s : shapes)
            if (s.size() == 4) {
                // In a four-vertex strip, vertices 0 and 1 are the left and right ends of the top
                // edge; a negative width would put them the wrong way round.
                EXPECT_LE(s[0].x, s[1].x);  // no inverted box
            }
        // The 10 pixel bar cannot hold its two 12 pixel arrows, so there is no thumb to measure
        // and the index below would land on an arrow.
        if (c.thumbX < 0) continue;
        // The thumb is drawn last and its fill comes first of its three draws.
        const auto& thumb = shapes[shapes.size() - 3];
        // For position 50 and page 10 of 100, the start is 12 + 76 x 50 / 100 = 50 and the length
        // 7.6 cut to 7, ending at 57. Position 95 would start at 84 and end at 91, past the
        // track's end at 88, so it moves back to 81.
        EXPECT_EQ(c.thumbX, thumb[0].x);
        EXPECT_EQ(c.thumbEnd, thumb[1].x);
    }
    // The vertical bar turns the same figures by a quarter; a pressed arrow is sunken.
    ch::SetDrawMode(ch::kDrawNone);
    probe::clearJournal();
    ch::DrawVerticalScrollBar(0, 0, 12, 100, 95, 10, 100, true, false, 0x40, 0x40, 0x40, 0xFF);
    const auto shapes = Shapes();
    ASSERT_EQ(12u, shapes.size());
    // Index 9 is again the thumb's fill, third from last of 12. Vertices 0 and 2 give its top and
    // bottom, the same 81 and 88 as the horizontal bar at position 95.
    EXPECT_EQ(81, shapes[9][0].y);
    EXPECT_EQ(88, shapes[9][2].y);
    // Draw 0 is the fill of the first arrow. Unpressed, its upper edge would be lightened to 0x59
    // (64 + 25.5, truncated).
    EXPECT_EQ(Rgba(shapes[0][0]), 0x404040FFu);  // sunken: upper is the colour itself
}

TEST_F(ChervilTest, TheScissorRectangleReachesTheDeviceAndTheCache) {
    ch::SetClipRect(5, 6, 7, 8);
    const auto rects = Entries(probe::Op::SetScissorRect);
    ASSERT_FALSE(rects.empty());
    // The clip call takes position and size, the device takes edges: 5 + 7 = 12 and 6 + 8 = 14.
    // The last entry is the one in force.
    EXPECT_EQ((plat::gpu::Rect{5, 6, 12, 14}), rects.back().rect);
    const std::int32_t* cached = RI::RenderStateCache().scissorRect;
    EXPECT_EQ(5, cached[0]);
    EXPECT_EQ(6, cached[1]);
    EXPECT_EQ(12, cached[2]);
    EXPECT_EQ(14, cached[3]);
}

// One object can be registered as both click and action listener, so a test can compare the two
// kinds of notification. Action values are kept in order of arrival.
struct Counter : ch::ClickEvent, ch::ActionEvent {
    void OnClick(ch::Component*) override { ++clicks; }
    void OnCancel(ch::Component*) override { ++cancels; }
    void OnAction(ch::Component*, std::int32_t value) override { values.push_back(value); }
    int clicks = 0, cancels = 0;
    std::vector<int> values;
};

// The first vertex x of each glyph quad the printer drew.
std::vector<std::int16_t> GlyphXs() {
    std::vector<std::int16_t> xs;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op != probe::Op::DrawUser || e.stride != 12) continue;
        // A quad is six 12-byte vertices, so the step is 72 bytes and only the first vertex of
        // each glyph is read. The x is copied out because the byte buffer promises no alignment
        // for a 16-bit read.
        for (std::size_t at = 0; at + 12 <= e.vertices.size(); at += 12 * 6) {
            std::int16_t x;
            std::memcpy(&x, e.vertices.data() + at, 2);
            xs.push_back(x);
        }
    }
    return xs;
}

TEST_F(ChervilTest, Controls) {
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"a two-character button is 18 x 18 with its label at (3, 3)",
         [] {
             // A character is 6 x 12 pixels and the border 3 on each side: 2 x 6 + 6 = 18 across
             // and 12 + 6 = 18 down.
             ch::Button b("ab");
             EXPECT_EQ(18, b.width);
             EXPECT_EQ(18, b.height);
             EXPECT_EQ(3, b.label.x);
             EXPECT_EQ(3, b.label.y);
             EXPECT_EQ(18, b.frame.width);
             EXPECT_TRUE(b.focusable);
         }},
        {"press, move off and release report one click",
         [] {
             // Declared before the button, so it is destroyed after it and the registered listener
             // pointers stay valid for the button's whole life.
             Counter counter;
             ch::Button b("ab");
             b.id = 7;
             b.x = b.y = 50;
             b.AddClickListener(&counter);
             b.AddActionListener(&counter);
             ch::desktop->Add(&b);
             PointAt(55, 55);
             Step();
             rig::setMouseButton(0, true);
             Step();
             // The pressed look has two parts: the frame takes the sunken style and the label
             // moves one pixel, from 3 to 4.
             EXPECT_EQ(&b, ch::capture);
             EXPECT_EQ(1, b.frame.style);
             EXPECT_EQ(4, b.label.x);
             // This is well outside the 18 pixel button at (50, 50). The release still reaches it
             // because it holds the capture.
             PointAt(500, 500);
             Step();
             rig::setMouseButton(0, false);
             Step();
             EXPECT_EQ(1, counter.clicks);
             EXPECT_EQ(std::vector<int>({7}), counter.values);
             EXPECT_EQ(nullptr, ch::capture);
             EXPECT_EQ(0, b.frame.style);
             EXPECT_EQ(3, b.label.x);
             // The button lives on this lambda's stack, so it leaves the desktop before it goes
             // out of scope.
             ch::desktop->Remove(&b);
         }},
        {"held decide on a focused button clicks at once, 21 updates later, then every 7",
         [] {
             Counter counter;
             ch::Button b("ab");
             b.AddClickListener(&counter);
             ch::desktop->Add(&b);
             b.RequestFocus();
             PadButton(5, true);
             std::vector<int> seen;
             // The first click comes in update 1, the first repeat at 1 + 21 = 22, then 29 and 36.
             // Stopping at 36 covers two of the shorter intervals.
             for (int update = 1; update <= 36; ++update) {
                 const int before = counter.clicks;
                 Step();
                 if (counter.clicks != before) seen.push_back(update);
             }
             EXPECT_EQ(std::vector<int>({1, 22, 29, 36}), seen);
             EXPECT_EQ(0, b.frame.style);  // no pressed look
             // Decide is let go before cancel is pressed, so the next step carries the cancel
             // alone.
             PadButton(5, false);
             PadButton(6, true);
             Step();
             EXPECT_EQ(1, counter.cancels);
             PadButton(6, false);
             ch::desktop->Remove(&b);
         }},
        {"a focused button's frame is drawn in the halved colour, then restored",
         [] {
             ch::Button b("ab");
             b.x = b.y = 10;
             ch::desktop->Add(&b);
             b.RequestFocus();
             ch::SetDrawMode(ch::kDrawNone);
             probe::clearJournal();
             ch::desktop->Draw(0, 0, 0, 0, 1024, 768);
             const auto drawn = Shapes();
             ch::SetDrawMode(ch::kDrawNone);
             probe::clearJournal();
             // The reference is a plain box at the button's place and size with 0x20 halved to
             // 0x10, drawn after the button's vertices have been copied out.
             ch::DrawBevelBox(0, 10, 10, 18, 18, 0x10, 0x10, 0x10, 0xB0);
             const auto expected = Shapes();
             // A focused button may draw more than its frame, so only the first three draws are
             // compared.
             ASSERT_GE(drawn.size(), 3u);
             ASSERT_EQ(3u, expected.size());
             for (int i = 0; i < 3; ++i)
                 for (std::size_t v = 0; v < expected[i].size(); ++v)
                     EXPECT_EQ(Rgba(expected[i][v]), Rgba(drawn[i][v]));
             EXPECT_EQ((ch::Colour{0x20, 0x20, 0x20, 0xB0}), b.frame.colour);
             ch::desktop->Remove(&b);
         }},
        {"setting the current text again does not resize",
         [] {
             ch::Text t("abc");
             EXPECT_EQ(18, t.width);
             // A size unlike the text's natural 18 x 12 makes an unwanted resize visible. New text
             // does resize: four characters give 24 x 12.
             t.SetSize(50, 20);
             t.SetText("abc");
             EXPECT_EQ(50, t.width);
             EXPECT_EQ(20, t.height);
             t.SetText("abcd");
             EXPECT_EQ(24, t.width);
             EXPECT_EQ(12, t.height);
             ch::Text empty;
             EXPECT_EQ(nullptr, empty.GetText());
         }},
        {"a centred text 12 wide in 30 is drawn 9 pixels in; right-aligned 18",
         [] {
             for (std::int32_t alignment : {2, 3}) {
                 ch::Text t;
                 t.alignment = alignment;
                 t.SetText("ab");
                 // The size is set after the text, because setting new text shrinks the control to
                 // fit it and would leave no room to align in.
                 t.SetSize(30, 12);
                 ch::SetDrawMode(ch::kDrawNone);
                 probe::clearJournal();
                 t.Draw(100, 50, 0, 0, 1024, 768);
                 // Text is held back until the draw mode changes, so without this the journal
                 // would have no glyphs to read.
                 ch::SetDrawMode(ch::kDrawNone);
                 const auto xs = GlyphXs();
                 ASSERT_EQ(2u, xs.size());
                 // The spare width is 30 - 12 = 18: half of it gives 100 + 9 = 109, all of it 118.
                 // The second glyph follows 6 pixels on.
                 EXPECT_EQ(alignment == 2 ? 109 : 118, xs[0]);
                 EXPECT_EQ(alignment == 2 ? 115 : 124, xs[1]);
             }
         }},
        {"clicking a check box's caption toggles it; listeners get 1 then 0",
         [] {
             Counter counter;
             ch::CheckBox box;
             box.SetText("hello");
             box.AddActionListener(&counter);
             ch::desktop->Add(&box);
             for (int i = 0; i < 2; ++i) {
                 EXPECT_TRUE(ch::desktop->OnLeftButtonDown(25, 5));  // on the caption
                 // A press on the caption is captured by the box as a whole; a press on the mark,
                 // further down, is captured by the mark. Both toggle the same state.
                 EXPECT_EQ(&box, ch::capture);
                 EXPECT_TRUE(ch::desktop->OnLeftButtonUp(25, 5));
             }
             EXPECT_EQ(std::vector<int>({1, 0}), counter.values);
             EXPECT_FALSE(box.ticked);
             // The mark itself, then the decide button.
             EXPECT_TRUE(ch::desktop->OnLeftButtonDown(3, 3));
             EXPECT_EQ(&box.mark, ch::capture);
             EXPECT_TRUE(ch::desktop->OnLeftButtonUp(3, 3));
             EXPECT_TRUE(box.ticked);
             EXPECT_STREQ("X", box.mark.label.GetText());
             // The box was ticked by the click on the mark, so the decide button unticks it and
             // listeners receive a final 0.
             box.OnDecideRepeat();
             EXPECT_EQ(std::vector<int>({1, 0, 1, 0}), counter.values);
             box.SetTicked(true);  // no notification
             EXPECT_EQ(4u, counter.values.size());
             ch::desktop->Remove(&box);
         }},
        {"a new check box is 12 x 18; with five characters 47 x 18, caption at (17, 3)",
         [] {
             ch::CheckBox box;
             EXPECT_EQ(12, box.width);
             EXPECT_EQ(18, box.height);
             box.SetText("abcde");
             // The mark is 12 wide and the caption begins 5 pixels after it, at 17; five
             // characters add 30, which makes 47.
             EXPECT_EQ(47, box.width);
             EXPECT_EQ(18, box.height);
             EXPECT_EQ(17, box.caption.x);
             EXPECT_EQ(3, box.caption.y);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        // The case's controls are gone by now, so these globals must not carry pointers to them
        // into the next case. The pad table is emptied so that no button stays held.
        ch::capture = ch::focus = nullptr;
        ch::debugPadStateTable() = {};
    }
}

}  // namespace
}  // namespace chervil_test
