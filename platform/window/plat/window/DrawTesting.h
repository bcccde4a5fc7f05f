// The drawing rig: the primitives drawn into window contexts since the last clear.
#pragma once
#include <plat/window/Draw.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::window::testing {

struct DrawRecord {
    enum Kind { kLine, kEllipse, kText } kind = kLine;
    Window window = 0;
    Rect box{};         // a line from (left, top) to (right, bottom); an ellipse's box; text at (left, top)
    std::string text;   // the bytes drawn
    std::int32_t penWidth = 1;
    std::uint32_t penColour = 0;  // the initial pen: 1 pixel black
    bool hollowBrush = false;     // the initial brush is white
    std::string fontFace;         // the initial font: "System", height 16
    std::int32_t fontHeight = 16;
    std::uint8_t charset = 0;
    std::uint8_t pitch = 0;
};

std::vector<DrawRecord> drawJournal();
// Forgets the journal, the contexts and the objects.
void clearDrawing();
// Pens and fonts created and not deleted.
std::int32_t liveDrawObjects();
// Contexts not released.
std::int32_t openDrawContexts();

}  // namespace plat::window::testing
