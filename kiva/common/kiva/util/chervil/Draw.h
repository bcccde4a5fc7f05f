// The debug UI toolkit's drawing layer, the only toolkit code that sets device states: shapes
// (8-byte screen-pixel vertices through the render interface) and text (the debug text
// printer), switched lazily so consecutive shapes or texts share one set-up. Every state is
// set through the render interface's cached setters. Coordinates are screen pixels.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Util::Chervil {

enum DrawMode : std::int32_t { kDrawNone = 0, kDrawShapes = 1, kDrawText = 2 };
extern std::int32_t drawMode;

// Takes the render interface's debug utility and text printer, making each once when absent
// (nothing without a device).
void PrepareDrawing();

void SetDrawMode(std::int32_t mode);
void SetClipRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void DrawFocusFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void FillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t r, std::int32_t g,
              std::int32_t b, std::int32_t a);
// flags: bit 0 sunken, bit 1 no outline, bit 2 no darkened lower edge.
void DrawBevelBox(std::int32_t flags, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a);
void DrawHorizontalScrollBar(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::int32_t position, std::int32_t page, std::int32_t total, bool firstArrowPressed,
                             bool secondArrowPressed, std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a);
void DrawVerticalScrollBar(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::int32_t position, std::int32_t page, std::int32_t total, bool firstArrowPressed,
                           bool secondArrowPressed, std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a);
void DrawText(std::int32_t x, std::int32_t y, const char* text, std::int32_t r, std::int32_t g, std::int32_t b,
              std::int32_t a);
std::int32_t GetTextWidth(const char* text);
std::int32_t GetTextHeight(const char* text);

}  // namespace Varn::Kiva::Util::Chervil
