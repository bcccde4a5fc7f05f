// The field's received-item message "#FldRMsg": one notice in the upper part of the field
// screen, an item's name (types 2-5, centred) or an announcement (x 98), each in its own tree
// of the "gr_btlparts01" resource at y 126. The tree's label shows the text; a nine-grid
// background is fitted to it; newer resources show one of the two item icons. The notice
// stays its time less 1,000 ms once active, then closes and goes (auto-destroyed). With the
// large font item notices are drawn 4/3 the size. A tree missing from the resource leaves an
// empty notice that still closes and goes.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiLabel;

class GuiFieldReceiveMessage : public GuiProduct {
public:
    GuiFieldReceiveMessage();
    // type: the notice kind; value: its display time in milliseconds; name: the received
    // item's text id (16 bytes).
    void setUp(std::int32_t type, std::int32_t value, const char name[16]);
    std::int32_t type() const { return type_; }
    std::int32_t value() const { return value_; }
    const char* receivedName() const { return name_; }
    // The text id and the parts id of a kind, and whether it is centred.
    static const char* kindText(std::int32_t kind);
    static std::int32_t kindParts(std::int32_t kind);
    static bool isItemKind(std::int32_t kind) { return kind >= 2 && kind <= 5; }
    GuiLabel* label() const { return label_; }
    const GuiString& text() const { return text_; }

    void updateOpening(float ms) override;
    void updateActive(float ms) override;
    void onManagerNotify(std::int32_t a, std::int32_t b, std::int32_t c) override;

private:
    std::int32_t type_ = 0;
    std::int32_t value_ = 0;
    char name_[17] = {};
    GuiString text_;
    GuiLabel* label_ = nullptr;
    float elapsed_ = 0.0f;
    float displayTime_ = 0.0f;
};

}  // namespace vireo::gui
