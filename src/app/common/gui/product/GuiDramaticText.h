// The dramatic text "#dramatic": the big lines of a scene, kept as the text ids it is given
// (16 bytes each) with the value it was made with; it opens and closes through the screen
// base. The HUD's own drawing is not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vireo::gui {

class GuiDramaticText : public GuiProduct {
public:
    GuiDramaticText();
    void setValue(std::int32_t value) { value_ = value; }
    std::int32_t value() const { return value_; }
    // The text id's first 16 bytes (an id of 16 bytes keeps no terminator of its own).
    void addLine(const char* textId);
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::int32_t value_ = 0;
    std::vector<std::string> lines_;
};

}  // namespace vireo::gui
