// A small drawing context for a window, in the GDI manner the debug views speak: pens, a
// stock hollow brush and fonts selected into the context (selecting hands back what was
// there), lines, ellipses, text extent and text. The stand-in draws nothing; it records each
// primitive with the pen, brush and font in effect, and the rig (DrawTesting.h) reads them.
// A font's characters are half its height wide and as high as it, so a text's extent is
// (length x height / 2, height).
#pragma once
#include <plat/window/Window.h>

#include <cstdint>

namespace plat::window {

using DrawContext = std::int64_t;  // 0: none
using DrawObject = std::int64_t;   // 0: none

constexpr std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

enum class StockObject { kHollowBrush };
constexpr std::uint8_t kCharsetShiftJis = 128;
constexpr std::uint8_t kFixedPitch = 1;

// 0 for an unknown window. Each context is released once.
DrawContext getDrawContext(Window window);
bool releaseDrawContext(Window window, DrawContext dc);

DrawObject getStockObject(StockObject which);
DrawObject createPen(std::int32_t width, std::uint32_t colour);  // solid
DrawObject createFont(std::int32_t height, std::uint8_t charset, std::uint8_t pitch, const char* face);
// The object of the same kind that was selected before (its initial one at first); 0 for an
// unknown context or object.
DrawObject selectObject(DrawContext dc, DrawObject object);
// False for an unknown object or one still selected in a context; stock objects stay.
bool deleteObject(DrawObject object);

bool moveTo(DrawContext dc, std::int32_t x, std::int32_t y);
bool lineTo(DrawContext dc, std::int32_t x, std::int32_t y);  // from the current point; moves it
bool ellipse(DrawContext dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
bool getTextExtent(DrawContext dc, const char* text, std::int32_t length, Point* size);
bool textOut(DrawContext dc, std::int32_t x, std::int32_t y, const char* text, std::int32_t length);

}  // namespace plat::window
