// A screen with no logic of its own: an empty root under which scripts and callers put the
// parts of resources, by parts id, and the texts of its labels (16 parts ids at most).
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <memory>
#include <vector>

namespace vireo::gui {

class GuiGeneralProduct : public GuiProduct {
public:
    static constexpr std::size_t kMaxTexts = 16;

    explicit GuiGeneralProduct(const char* name);
    // A label part shows the text (a literal or "$" id, option the conversion flag), kept in
    // one string per parts id; a 17th parts id is reported and ignored. A font label takes
    // the resolved text too. Other parts, or none, are left alone.
    void setText(std::int32_t partsId, const char* text, std::int32_t option);

private:
    struct Text {
        std::int32_t partsId;
        GuiString string;
    };
    GuiString* textFor(std::int32_t partsId);

    std::vector<std::unique_ptr<Text>> texts_;
    std::vector<std::unique_ptr<Text>> fontTexts_;
};

}  // namespace vireo::gui
