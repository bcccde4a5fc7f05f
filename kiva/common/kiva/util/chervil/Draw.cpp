/*
 * Turns pixel rectangles, outlines, arrows and strings into immediate draws. PrepareDrawing fills
 * gResources from the render interface's utility and has to run with a device before the first
 * draw. The public draw calls then pass through SetDrawMode, which closes the open mode and sets
 * up the next one when the mode changes. The mode and the scissor rectangle persist between calls,
 * so the order of shape, clip and text calls matters, and SetDrawMode(kDrawNone) ends a run.
 * Scroll bars are built from bevel boxes and arrows.
 */
#include <kiva/util/chervil/Draw.h>

#include <kiva/util/chervil/Desktop.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <algorithm>

namespace Varn::Kiva::Util::Chervil {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
using RI::Util::ScreenPixelVertex;
using TextManager = RI::Util::DebugText::DebugTextManager;

// What the device is set up for now. SetDrawMode compares against it, so a write from elsewhere
// would skip a set-up or leave a text batch open.
std::int32_t drawMode = kDrawNone;

namespace {

constexpr std::uint32_t kLineStrip = 1, kTriangleStrip = 5;
// PrepareDrawing multiplies this by the vertex size, because the printer is given a size in bytes.
constexpr std::uint32_t kTextCapacity = 65536;  // glyph vertices
constexpr std::uint32_t kSourceAlpha = 6, kInverseSourceAlpha = 7;

// Taken from the render interface's debug utility at PrepareDrawing.
struct Resources {
    // Borrowed from the utility and not freed here; null until PrepareDrawing has run with a
    // device.
    RI::VertexDeclaration* declaration = nullptr;
    RI::VertexShader* vertexShader = nullptr;
    RI::PixelShader* pixelShader = nullptr;
    // Counting from 1 lets 0 mean "none"; ShapeSetUp subtracts 1 to get the real register.
    std::uint32_t scaleConstant = 0;  // 1-based register; 0 none
};
Resources gResources;
// Not cleared again, so a later PrepareDrawing makes no second utility even when Get still returns
// null.
bool gMadeUtility = false;

// A colour in fractions of 255. Shading may push a channel above 1; ToByte brings it back when the
// vertex is made.
struct Rgba {
    float r, g, b, a;
};

// Clamps before converting, since a float outside the byte range has no defined conversion. The
// fraction is dropped: 0.5 gives 127.5 and becomes 127.
std::uint8_t ToByte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); }
Rgba Unit(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
}
// Alpha stays as it is, so shaded edges are as opaque as the body. Grey 128 plus 0.1 becomes 153;
// scaled by 0.6 it becomes 76.
Rgba Add(const Rgba& c, float d) { return {c.r + d, c.g + d, c.b + d, c.a}; }
Rgba Scale(const Rgba& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// Positions are narrowed to 16 bits, so they must lie within -32768 to 32767.
ScreenPixelVertex Vertex(std::int32_t x, std::int32_t y, const Rgba& c) {
    return {std::int16_t(x), std::int16_t(y), {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}};
}
// Takes the low byte of a channel without clamping: 256 would become 0. Callers must keep colours
// within 0 to 255 here, unlike in the Rgba overload.
ScreenPixelVertex Vertex(std::int32_t x, std::int32_t y, std::int32_t r, std::int32_t g, std::int32_t b,
                         std::int32_t a) {
    return {std::int16_t(x), std::int16_t(y), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)}};
}

// The count is in vertices, not triangles or lines: a strip of 4 is two triangles. Callers pass
// local arrays, so the data has to be consumed before this returns.
void Draw(std::uint32_t type, const ScreenPixelVertex* vertices, std::uint32_t count) {
    RI::DrawPrimitiveUP(type, count, gResources.declaration, sizeof(ScreenPixelVertex), vertices);
}

// Runs on each entry into shape mode and opens the scissor to the whole screen. A clip from
// SetClipRect therefore ends when text is drawn in between, and must be set again for the shapes
// that follow.
void ShapeSetUp() {
    RI::SetScissorRect(0, 0, screenWidth, screenHeight);
    RI::setScissorTestEnable(true);
    RI::SetDepthEnable(false);
    RI::SetAlphaBlendEnable(true);
    RI::SetCullMode(0);
    RI::SetBlendFactors(kSourceAlpha, kInverseSourceAlpha, kSourceAlpha, kInverseSourceAlpha);
    // Gives the shader the size of one pixel as a fraction of the screen, 1/1280 for a width of
    // 1280. The lower limit of 1 prevents a division by zero, and a changed screen size is picked
    // up at the next entry into this mode.
    if (gResources.scaleConstant && RI::GetDevice()) {
        const float scale[4] = {1.0f / float(std::max(1, screenWidth)), 1.0f / float(std::max(1, screenHeight)), 0.0f,
                                0.0f};
        RI::GetDevice()->SetVertexShaderConstantF(gResources.scaleConstant - 1, scale, 1);
    }
    if (gResources.vertexShader)
        RI::renderSetVertexShader(gResources.vertexShader);
    else
        RI::ApplyDefaultVertexShader();
    if (gResources.pixelShader)
        RI::renderSetPixelShader(gResources.pixelShader);
    else
        RI::ApplyDefaultPixelShader();
}

// The triangle of an arrow in the halved colour.
void Arrow(const std::int32_t points[6], std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    // Does not select shape mode itself; the scroll bars draw a bevel box just before it, which
    // does.
    const ScreenPixelVertex v[3] = {Vertex(points[0], points[1], r / 2, g / 2, b / 2, a),
                                    Vertex(points[2], points[3], r / 2, g / 2, b / 2, a),
                                    Vertex(points[4], points[5], r / 2, g / 2, b / 2, a)};
    Draw(kTriangleStrip, v, 3);
}

// Thumb start and length along a track; a total below 1 counts as 1 and a negative track as
// empty, so no bar divides by zero or draws an inverted thumb. False: no thumb.
bool Thumb(std::int32_t track, std::int32_t position, std::int32_t page, std::int32_t total, std::int32_t* start,
           std::int32_t* length) {
    // The outputs stay untouched here, so the callers must not use them after false.
    if (track <= 0) return false;
    const std::int64_t t = std::max(total, 1);
    // The products are 64-bit, as position times track can exceed 32 bits. With track 200,
    // position 50, page 25 and total 100 the thumb starts at 100 and is 50 long; a tiny page still
    // gets 6 pixels.
    std::int64_t s = std::int64_t(position) * track / t;
    std::int64_t l = std::max<std::int64_t>(std::int64_t(page) * track / t, 6);
    // The minimum length can push the thumb past the end. With track 200, position 990, page 10
    // and total 1000, start 198 plus length 6 is too far, so the start becomes 194. A negative
    // start is raised to 0 below.
    if (s + l > track) s = track - l;
    *start = std::int32_t(std::max<std::int64_t>(s, 0));
    *length = std::int32_t(l);
    return true;
}

}  // namespace

void PrepareDrawing() {
    // Cleared before the device test, so pointers from an earlier device are not kept when there
    // is none now.
    gResources = Resources{};
    // Without a device there is nothing to draw with, and shaders made now would stay empty.
    if (!RI::GetDevice()) return;
    RI::Util::Utility* utility = RI::Util::Utility::Get();
    if (!utility && !gMadeUtility) {
        gMadeUtility = true;  // one attempt only
        utility = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.RenderInterface")) RI::Util::Utility();
    }
    if (utility) {
        gResources.declaration = utility->GetScreenPixelDeclaration();
        gResources.vertexShader = utility->GetScreenPixelVertexShader();
        gResources.pixelShader = utility->GetScreenPixelPixelShader();
        gResources.scaleConstant = utility->GetScreenScaleConstant();
    }
    // The new printer's address is not stored: later calls reach it through Get, so construction
    // has to register it.
    if (!TextManager::Get())
        new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.RenderInterface"))
            TextManager(kTextCapacity * sizeof(RI::Util::DebugText::TextVertex));
}

// Closes the old mode before opening the new one, which keeps the printer's Begin and End paired.
// Without a printer the mode still changes and the text is skipped. kDrawNone only closes.
void SetDrawMode(std::int32_t mode) {
    if (mode == drawMode) return;
    if (drawMode == kDrawShapes) {
        RI::setScissorTestEnable(false);
    } else if (drawMode == kDrawText) {
        if (TextManager* text = TextManager::Get()) text->End();
        RI::setScissorTestEnable(false);
    }
    if (mode == kDrawShapes) {
        ShapeSetUp();
    } else if (mode == kDrawText) {
        // Leaving shape mode has just turned the test off, so text needs it on again. This path
        // sets no rectangle.
        RI::setScissorTestEnable(true);
        if (TextManager* text = TextManager::Get()) text->Begin();
    }
    drawMode = mode;
}

void SetClipRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // Must come first: entering shape mode resets the scissor to the whole screen and would wipe
    // out a rectangle set before it.
    SetDrawMode(kDrawShapes);
    // The setter takes edges, not a size: x 10 with width 100 gives a right edge of 110.
    RI::SetScissorRect(x, y, x + width, y + height);
}

void DrawFocusFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    SetDrawMode(kDrawShapes);
    // Used for alpha too, giving a light grey at 80% opacity (204 of 255).
    const std::int32_t c = 0xCC;
    // The first corner is repeated to close the strip. The far corners are one pixel in, so x 10
    // with width 20 runs from 10 to 29 and stays inside the rectangle.
    const ScreenPixelVertex v[5] = {Vertex(x, y, c, c, c, c), Vertex(x + width - 1, y, c, c, c, c),
                                    Vertex(x + width - 1, y + height - 1, c, c, c, c),
                                    Vertex(x, y + height - 1, c, c, c, c), Vertex(x, y, c, c, c, c)};
    Draw(kLineStrip, v, 5);
}

void FillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t r, std::int32_t g,
              std::int32_t b, std::int32_t a) {
    SetDrawMode(kDrawShapes);
    // Corners go in zigzag order, as a triangle strip needs; going round the rectangle instead
    // would leave part of it unfilled.
    const ScreenPixelVertex v[4] = {Vertex(x, y, r, g, b, a), Vertex(x + width, y, r, g, b, a),
                                    Vertex(x, y + height, r, g, b, a), Vertex(x + width, y + height, r, g, b, a)};
    Draw(kTriangleStrip, v, 4);
}

void DrawBevelBox(std::int32_t flags, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    SetDrawMode(kDrawShapes);
    const Rgba c = Unit(r, g, b, a);
    // The fill runs from a lighter top to a darker bottom. Grey 128 gives 153 above and 115 below;
    // when sunken the top stays at 128.
    const Rgba upper = flags & 1 ? c : Add(c, 0.1f);
    const Rgba lower = flags & 4 ? c : Scale(c, 0.9f);
    const ScreenPixelVertex fill[4] = {Vertex(x, y, upper), Vertex(x + width, y, upper), Vertex(x, y + height, lower),
                                       Vertex(x + width, y + height, lower)};
    Draw(kTriangleStrip, fill, 4);
    if (flags & 2) return;
    const Rgba light = Add(c, 0.4f), dark = Scale(c, 0.6f);
    // Swapping the two edge colours is what makes a sunken box look pressed: dark moves to the top
    // and left, light to the bottom and right.
    const Rgba& first = flags & 1 ? dark : light;
    const Rgba& second = flags & 1 ? light : dark;
    const ScreenPixelVertex topLeft[3] = {Vertex(x, y + height, first), Vertex(x, y, first),
                                          Vertex(x + width, y, first)};
    Draw(kLineStrip, topLeft, 3);
    const ScreenPixelVertex bottomRight[3] = {Vertex(x + width, y, second), Vertex(x + width, y + height, second),
                                              Vertex(x, y + height, second)};
    Draw(kLineStrip, bottomRight, 3);
}

void DrawHorizontalScrollBar(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::int32_t position, std::int32_t page, std::int32_t total, bool firstArrowPressed,
                             bool secondArrowPressed, std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    // What is left between the two square arrow buttons: width 200 and height 16 leave 168. It can
    // be zero or negative in a small bar, and then neither track nor thumb is drawn.
    const std::int32_t track = width - 2 * height;
    // Serves both as the sunken flag of the button and as a one-pixel shift of its arrow, so the
    // two move together.
    const std::int32_t o1 = firstArrowPressed ? 1 : 0, o2 = secondArrowPressed ? 1 : 0;
    const std::int32_t h = height;
    DrawBevelBox(o1, x, y, h, h, r, g, b, a);
    // The tip is at a quarter of the square and the base at three quarters. For h 16 that is (4,
    // 8), (12, 2) and (12, 13).
    const std::int32_t left[6] = {x + h / 4 + o1,     y + h / 2 + o1,     x + h * 3 / 4 + o1,
                                  y + h / 6 + o1,     x + h * 3 / 4 + o1, y + h * 5 / 6 + o1};
    Arrow(left, r, g, b, a);
    if (track > 0) DrawBevelBox(3, x + h, y, track, h, 2 * r / 3, 2 * g / 3, 2 * b / 3, a);
    DrawBevelBox(o2, x + width - h, y, h, h, r, g, b, a);
    const std::int32_t right[6] = {x + width + o2 - h / 4,     y + h / 2 + o2,
                                   x + width + o2 - h * 3 / 4, y + h / 6 + o2,
                                   x + width + o2 - h * 3 / 4, y + h * 5 / 6 + o2};
    Arrow(right, r, g, b, a);
    std::int32_t start = 0, length = 0;
    // Thumb measures from the start of the track, so the first button's size is added. It is drawn
    // last to lie over the track.
    if (Thumb(track, position, page, total, &start, &length)) DrawBevelBox(0, x + h + start, y, length, h, r, g, b, a);
}

void DrawVerticalScrollBar(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::int32_t position, std::int32_t page, std::int32_t total, bool firstArrowPressed,
                           bool secondArrowPressed, std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    const std::int32_t w = width;
    // The horizontal bar with its axes swapped. Height 100 and width 16 leave 68; position 50,
    // page 25 and total 100 then put a thumb of 17 at y + 16 + 34.
    const std::int32_t track = height - 2 * w;
    const std::int32_t o1 = firstArrowPressed ? 1 : 0, o2 = secondArrowPressed ? 1 : 0;
    DrawBevelBox(o1, x, y, w, w, r, g, b, a);
    const std::int32_t up[6] = {x + w / 2 + o1, y + w / 4 + o1,     x + w / 6 + o1,
                                y + w * 3 / 4 + o1, x + w * 5 / 6 + o1, y + w * 3 / 4 + o1};
    Arrow(up, r, g, b, a);
    if (track > 0) DrawBevelBox(3, x, y + w, w, track, 2 * r / 3, 2 * g / 3, 2 * b / 3, a);
    DrawBevelBox(o2, x, y + height - w, w, w, r, g, b, a);
    const std::int32_t down[6] = {x + w / 2 + o2,     y + height + o2 - w / 4,     x + w / 6 + o2,
                                  y + height + o2 - w * 3 / 4, x + w * 5 / 6 + o2, y + height + o2 - w * 3 / 4};
    Arrow(down, r, g, b, a);
    std::int32_t start = 0, length = 0;
    if (Thumb(track, position, page, total, &start, &length)) DrawBevelBox(0, x, y + w + start, w, length, r, g, b, a);
}

void DrawText(std::int32_t x, std::int32_t y, const char* text, std::int32_t r, std::int32_t g, std::int32_t b,
              std::int32_t a) {
    SetDrawMode(kDrawText);
    const Rgba c = Unit(r, g, b, a);
    // Red goes in the lowest byte and alpha in the highest: opaque red is 0xFF0000FF. Going
    // through Unit and ToByte clamps channels outside 0 to 255.
    const std::uint32_t packed = std::uint32_t(ToByte(c.r)) | std::uint32_t(ToByte(c.g)) << 8 |
                                 std::uint32_t(ToByte(c.b)) << 16 | std::uint32_t(ToByte(c.a)) << 24;
    if (TextManager* printer = TextManager::Get()) printer->Print(text, float(x), float(y), packed);
}

std::int32_t GetTextWidth(const char* text) { return text ? std::int32_t(TextManager::TextWidth(text)) : 0; }
// A fixed line height. The text is not read, so null or an empty string also gives 12.
std::int32_t GetTextHeight(const char*) { return 12; }

}  // namespace Varn::Kiva::Util::Chervil
